/*
 * Builds the gauge's command, data and status feature reports and moves them through the device
 * set on the protocol. ExecCommand is the request path: SendCommand stores and sends the command
 * report, then a GetFeature on the status report fetches the gauge's answer into statusReport_,
 * which StatusReplyLength reads later. Both stored reports outlive the call, so a later reader
 * sees the last command and the last status.
 */
#include "app/GaugeProtocol.h"

#include <cstring>

namespace ovg {

std::uint16_t Crc16(const std::uint8_t* data, std::size_t length) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    crc = static_cast<std::uint16_t>(crc ^ data[i]);
    for (int bit = 0; bit < 8; ++bit) {
      // Each byte is folded into the low end and shifted out one bit at a time, so the low bit of
      // the register is always the next bit processed.
      crc = (crc & 1u) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA481u) : static_cast<std::uint16_t>(crc >> 1);
    }
  }
  return crc;
}

std::array<std::uint8_t, kCommandReportLength> MakeCommandReport(std::uint8_t code, std::uint16_t value16,
                                                                 std::uint32_t value32) {
  // Example: code 4, value16 0x0002, value32 0x4000 gives 02 04 02 00 00 40 00 00.
  return {kCommandReportId,
          code,
          static_cast<std::uint8_t>(value16),
          static_cast<std::uint8_t>(value16 >> 8),
          static_cast<std::uint8_t>(value32),
          static_cast<std::uint8_t>(value32 >> 8),
          static_cast<std::uint8_t>(value32 >> 16),
          static_cast<std::uint8_t>(value32 >> 24)};
}

bool GaugeProtocol::SendCommand(std::uint8_t code, std::uint16_t value16, std::uint32_t value32) {
  // Stored before the device check, so CommandReport shows the request even when nothing was sent.
  commandReport_ = MakeCommandReport(code, value16, value32);
  if (device_ == nullptr) return false;
  return device_->SetFeature(commandReport_.data(), kCommandReportLength);
}

bool GaugeProtocol::WriteDataReport(const std::uint8_t* source) {
  std::array<std::uint8_t, kDataReportLength> report;
  report[0] = kDataReportId;
  std::memcpy(report.data() + 1, source, kPayloadSize);
  if (device_ == nullptr) return false;
  return device_->SetFeature(report.data(), kDataReportLength);
}

bool GaugeProtocol::ReadDataReport(std::uint8_t* destination) {
  std::array<std::uint8_t, kDataReportLength> report{};
  report[0] = kDataReportId;
  if (device_ == nullptr || !device_->GetFeature(report.data(), kDataReportLength)) return false;
  std::memcpy(destination, report.data(), kPayloadSize);
  return true;
}

std::int16_t GaugeProtocol::ExecCommand(std::uint8_t code, std::uint16_t value16, std::uint32_t value32) {
  if (!SendCommand(code, value16, value32)) return -1;
  // The request carries the status ID in byte 0; the reply overwrites the buffer from byte 0 with
  // the result.
  statusReport_[0] = kStatusReportId;
  statusReport_[1] = 0;
  if (!device_->GetFeature(statusReport_.data(), kStatusReportLength)) return -1;
  // Example: reply bytes 0xFE 0xFF form 0xFFFE, which is returned as -2.
  return static_cast<std::int16_t>(statusReport_[0] | statusReport_[1] << 8);
}

void GaugeProtocol::ReadStatus() { ExecCommand(cmd::kStatus, 0, 0); }

std::uint16_t GaugeProtocol::StatusReplyLength() const {
  return static_cast<std::uint16_t>(statusReport_[2] | statusReport_[3] << 8);
}

}  // namespace ovg
