#pragma once
// The gauges connected to this machine, kept up to date from the HID
// controller's change notices the same way the window's gauge list is: on
// every change the claimed gauges go back to the controller and the plugged
// ones are claimed and listed again by serial number.
#include <cstdint>
#include <string>
#include <vector>

#include "app/GaugeLister.h"
#include "hid/HidControllerClass.h"

namespace ovg::cli {

class GaugeList {
 public:
  explicit GaugeList(THidDeviceController& controller);
  ~GaugeList();
  GaugeList(const GaugeList&) = delete;
  GaugeList& operator=(const GaugeList&) = delete;

  const std::vector<ListedGauge>& Gauges() const { return gauges_; }
  // Number of change passes seen so far.
  int Passes() const { return passes_; }
  // Interfaces that were seen but could not be opened for reading and
  // writing (permissions): their paths.
  const std::vector<std::string>& Inaccessible() const { return inaccessible_; }
  // The gauge with this serial number (or text); null when none is listed.
  const ListedGauge* Find(const std::string& serial) const;

 private:
  void DeviceChange(void* sender);
  bool Enumerate(THidDevice* device, std::int32_t index);
  void ReleaseAll();

  THidDeviceController& controller_;
  std::vector<ListedGauge> gauges_;
  std::vector<std::string> inaccessible_;
  int passes_ = 0;
};

}  // namespace ovg::cli
