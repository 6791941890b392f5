/*
 * Builds the texts shown for a gauge node that exists but cannot be opened, taking the udev rule
 * name and group name from build-time macros.
 */
#include "hid/linux/AccessAdvice.h"

namespace ovg::linux_hid {

std::string UdevRuleName() { return OVG_UDEV_RULE_NAME; }

std::string AccessAdvice(const std::string& lineBreak) {
  return "Either the udev rule " + UdevRuleName() + " is not installed (see README), or you are not the user" +
         lineBreak + "at the machine (a remote login does not get the access): add yourself to the group " +
         OVG_GAUGE_GROUP + lineBreak + "(sudo adduser $USER " + OVG_GAUGE_GROUP + ", then log in again).";
}

std::string NoAccessStatusText(const std::string& devicePath) {
  const std::size_t slash = devicePath.find_last_of('/');
  // Only the last path component is named: "/dev/hidraw3" gives "No access to hidraw3", and a path
  // without a slash is shown whole.
  return "No access to " + (slash == std::string::npos ? devicePath : devicePath.substr(slash + 1));
}

}  // namespace ovg::linux_hid
