#pragma once
// What the gauge protocol needs of a device: HID feature-report get and set.
// The buffer's byte 0 is the report ID, the length includes that byte, and on
// a successful get the buffer holds, from byte 0 on, the bytes the device
// returned for the report. The result is the only error report.
#include <cstdint>

namespace ovg {

class FeatureReportDevice {
 public:
  virtual bool GetFeature(void* buffer, std::int32_t length) = 0;
  virtual bool SetFeature(void* buffer, std::int32_t length) = 0;

 protected:
  ~FeatureReportDevice() = default;
};

}  // namespace ovg
