#pragma once
// What to tell a user whose gauge node exists but cannot be opened for
// reading and writing. The command line prints it on standard error, the
// window shows it in its status bar: the same words, one text.
#include <string>

namespace ovg::linux_hid {

// The fix: the package's udev rule, or the group it gives the nodes to.
// Its lines are joined with `lineBreak` ("\n  " on a terminal, " " where it
// must be one line).
std::string AccessAdvice(const std::string& lineBreak);

// The udev rule's file name.
std::string UdevRuleName();

// The window's status text for such a node.
std::string NoAccessStatusText(const std::string& devicePath);

}  // namespace ovg::linux_hid
