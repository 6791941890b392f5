#pragma once
// Passes feature reports on to a device and prints each one in hexadecimal:
// what the host sent, and what the device returned. With several gauges at
// work each line names its gauge.
#include <cstdio>
#include <string>

#include "base/FeatureReports.h"
#include "front/cli/TextFormats.h"

namespace ovg::cli {

class TracingDevice final : public FeatureReportDevice {
 public:
  TracingDevice(FeatureReportDevice& device, std::FILE* out, std::string gauge = {})
      : device_(device), out_(out), prefix_(gauge.empty() ? "" : gauge + " ") {}

  bool GetFeature(void* buffer, std::int32_t length) override {
    const bool ok = device_.GetFeature(buffer, length);
    Print("get", buffer, length, ok);
    return ok;
  }
  bool SetFeature(void* buffer, std::int32_t length) override {
    const bool ok = device_.SetFeature(buffer, length);
    Print("set", buffer, length, ok);
    return ok;
  }

 private:
  void Print(const char* direction, const void* buffer, std::int32_t length, bool ok) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::fprintf(out_, "trace %s%s %4d %s: %s\n", prefix_.c_str(), direction, length, ok ? "ok  " : "FAIL",
                 HexBytes(bytes, static_cast<std::size_t>(length)).c_str());
  }

  FeatureReportDevice& device_;
  std::FILE* out_;
  std::string prefix_;
};

}  // namespace ovg::cli
