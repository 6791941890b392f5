#pragma once
// The check after an update, the same for one gauge and for several: the
// gauge, identified again, must show the versions of the images written.
#include <chrono>
#include <string>

#include "app/GaugeUpdater.h"
#include "cli/GaugeResult.h"

namespace ovg::cli {

// How long an update waits for the gauge to come back after its closing
// command, should it restart and leave the bus for a moment.
inline constexpr auto kReturnWait = std::chrono::seconds(10);

// Written and closed, but the gauge was not seen again within kReturnWait.
inline constexpr const char* kNotBackToBeChecked =
    "the gauge did not come back within 10 seconds after the update; its new versions could not be checked";
static_assert(kReturnWait == std::chrono::seconds(10), "kNotBackToBeChecked names the wait");

// It came back, but as a gauge without serial number: whether it is this one
// cannot be told.
inline constexpr const char* kBackWithoutSerial = "the gauge came back without its serial number after the update";

inline std::string NotIdentifiedAfterUpdate(const std::string& reason) {
  return "the gauge could not be identified after the update: " + reason;
}

// Empty when the freshly identified gauge holds the updater's images;
// otherwise the failure message.
inline std::string CheckUpdatedVersions(const GaugeUpdater& updater, const Versions& after) {
  if (!updater.BiosUpdateNeeded() && !updater.FlashUpdateNeeded()) return {};
  const auto& images = updater.Carried();
  return "the gauge shows BIOS " + after.bios + " and database " + after.database + " after the update, not " +
         FormatVersion(images.BiosImageVersion[0], images.BiosImageVersion[1]) + " and " +
         FormatVersion(images.FlashImageVersion[0], images.FlashImageVersion[1]);
}

}  // namespace ovg::cli
