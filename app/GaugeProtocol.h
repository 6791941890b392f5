#pragma once
// The gauge's command protocol: three HID feature reports.
//
//   command report  ID 2,    8 bytes: code, 16-bit value, 32-bit value
//   data report     ID 1, 1025 bytes: 1024 payload bytes
//   status report   ID 3,    5 bytes: 16-bit result, 16-bit reply length
//
// All multi-byte fields are little-endian. In a reply read with GetFeature
// the gauge's payload starts at byte 0, where the request carried the ID.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/FeatureReports.h"

namespace ovg {

constexpr std::uint8_t kDataReportId = 1;
constexpr std::uint8_t kCommandReportId = 2;
constexpr std::uint8_t kStatusReportId = 3;
constexpr std::int32_t kDataReportLength = 1025;
constexpr std::int32_t kCommandReportLength = 8;
constexpr std::int32_t kStatusReportLength = 5;
constexpr std::size_t kPayloadSize = 1024;

using Payload = std::array<std::uint8_t, kPayloadSize>;

// The commands the updater sends (code, and where fixed, the 16-bit value).
namespace cmd {
constexpr std::uint8_t kStatus = 0;          // 0/0/0: result and reply length of the last request
constexpr std::uint8_t kInfo = 1;            // 1/0: read the info block; 1/InfoCrc^0x6D29: answer it; 1/5: end of run
constexpr std::uint16_t kInfoAnswerXor = 0x6D29;
constexpr std::uint16_t kEndOfUpdate = 5;
constexpr std::uint8_t kReadBiosHeader = 2;  // 2/0
constexpr std::uint8_t kSetClock = 3;        // 3/field index/value
constexpr std::uint8_t kBios = 4;            // 4/2/0x4000: prepare; 4/1/address: program a block
constexpr std::uint16_t kBiosPrepare = 2;
constexpr std::uint16_t kBiosProgram = 1;
constexpr std::uint8_t kSettings = 5;        // 5/256: read the settings block; 5/v/w: store the contrast
constexpr std::uint16_t kReadSettingsValue = 256;
constexpr std::uint8_t kDataFlash = 6;       // 6/0/0 after a read: data version block; 6/0/page: program a page
constexpr std::uint8_t kKeySource = 8;       // 8/58: read the key source block
constexpr std::uint16_t kKeySourceValue = 58;
constexpr std::uint8_t kEraseBios = 14;      // 14/0/0
constexpr std::uint8_t kContrast = 20;       // 20/contrast/settings bytes 8-9
}  // namespace cmd

// Reflected CRC-16, polynomial 0xA481 (reflected form), initial value 0, no
// final exclusive-or, bit by bit.
std::uint16_t Crc16(const std::uint8_t* data, std::size_t length);

// Fills an 8-byte command report.
std::array<std::uint8_t, kCommandReportLength> MakeCommandReport(std::uint8_t code, std::uint16_t value16,
                                                                 std::uint32_t value32);

// The five report operations over one device. The last command report and
// the last status report stay readable after each call: identification reads
// the reply length from the status report.
class GaugeProtocol {
 public:
  // The device every report goes to; none means every operation fails
  // without sending anything.
  void SetDevice(FeatureReportDevice* device) { device_ = device; }
  FeatureReportDevice* Device() const { return device_; }

  bool SendCommand(std::uint8_t code, std::uint16_t value16, std::uint32_t value32);
  bool WriteDataReport(const std::uint8_t* source);
  // On success copies bytes 0..1023 of the 1025-byte reply to destination
  // (the last byte the gauge sends is never seen); on failure leaves the
  // destination alone.
  bool ReadDataReport(std::uint8_t* destination);
  // 0 success, -1 transport failure, anything else the gauge's refusal.
  std::int16_t ExecCommand(std::uint8_t code, std::uint16_t value16, std::uint32_t value32);
  void ReadStatus();

  const std::array<std::uint8_t, kCommandReportLength>& CommandReport() const { return commandReport_; }
  const std::array<std::uint8_t, kStatusReportLength>& StatusReport() const { return statusReport_; }
  // Status bytes 2-3: the length of the gauge's reply to the preceding request.
  std::uint16_t StatusReplyLength() const;

 private:
  FeatureReportDevice* device_ = nullptr;
  std::array<std::uint8_t, kCommandReportLength> commandReport_{};
  std::array<std::uint8_t, kStatusReportLength> statusReport_{};
};

}  // namespace ovg
