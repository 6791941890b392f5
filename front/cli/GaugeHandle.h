#pragma once
// A gauge opened on a handle of its own, for the thread that updates it.
//
// The HID controller and its devices belong to the main thread: every change
// pass there releases and reclaims the listed gauges, closing their handles.
// A gauge that is being updated on another thread therefore gets a handle
// that only that thread uses and closes, so that a pass for another gauge
// never touches it, and a gauge that vanishes simply fails its next report.
#include <string>

#include "base/FeatureReports.h"
#include "hid/HidPlatform.h"

namespace ovg::cli {

class GaugeHandle final : public FeatureReportDevice {
 public:
  GaugeHandle(HidPlatform& platform, std::string path);
  ~GaugeHandle();
  GaugeHandle(const GaugeHandle&) = delete;
  GaugeHandle& operator=(const GaugeHandle&) = delete;

  bool IsOpen() const { return handle_ != kInvalidHidHandle; }
  // Opens the path again, e.g. after the gauge restarted under a new one.
  bool Reopen(const std::string& path);

  bool GetFeature(void* buffer, std::int32_t length) override;
  bool SetFeature(void* buffer, std::int32_t length) override;

 private:
  void Close();

  HidPlatform& platform_;
  std::string path_;
  HidHandle handle_ = kInvalidHidHandle;
};

}  // namespace ovg::cli
