// Identification against a gauge whose every reply comes from the fuzz input:
// each data reply (up to 1025 bytes, the rest a filler byte), each status
// report with any result and any length field, and transport failures of
// either. The updater must never read or write past its areas, and what it
// keeps must be exactly what the length fields allow.
//
// Input layout, one piece per report the host reads, in order:
//   data read:   flags byte (0xFF: the read fails; otherwise the filler),
//                16-bit count (mod 1026), then count reply bytes
//   status read: flags byte (0xFF: the read fails), then 5 reply bytes
// Command and data reports sent by the host always succeed.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/CarriedImages.h"
#include "app/GaugeUpdater.h"
#include "base/Exception.h"
#include "fuzz/FuzzInput.h"

namespace ovg::fuzz {
namespace {

constexpr std::uint8_t kFails = 0xFF;

class SilentHost final : public GaugeHost, public HostPlatform {
 public:
  void SetStatusText(const std::string& text) override { status = text; }
  void SetBootLabel(const std::string&) override {}
  void SetBiosLabel(const std::string&) override {}
  void SetDatabaseLabel(const std::string&) override {}
  void SetProgressMax(std::int64_t) override {}
  void SetProgressPosition(std::int64_t) override {}
  bool CtrlKeyDown() override { return false; }
  bool ClockChecked() override { return true; }
  bool ContrastChecked() override { return true; }
  int ContrastValue() override { return 20; }
  LocalDateTime Now() override { return {2013, 7, 14, 9, 5, 30, 0}; }
  void PumpMessages() override {}
  void Sleep(unsigned) override {}
  void Beep(unsigned) override {}
  std::string status;
};

// What the host must keep of a block: the area as it was (zeros, fresh
// updater) overwritten with the first min(length, area, 1024) reply bytes.
template <std::size_t N>
std::array<std::uint8_t, N> Expected(const std::array<std::uint8_t, 1025>& reply, std::size_t length) {
  std::array<std::uint8_t, N> area{};
  std::copy_n(reply.begin(), std::min({length, N, kPayloadSize}), area.begin());
  return area;
}

class ScriptedGauge final : public FeatureReportDevice {
 public:
  explicit ScriptedGauge(FuzzInput& input) : input_(input) {}

  bool SetFeature(void* buffer, std::int32_t length) override {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    if (bytes[0] == kCommandReportId && length == kCommandReportLength) {
      lastCode_ = bytes[1];
      // A new request (anything but the status request) starts a new block.
      if (lastCode_ != cmd::kStatus) {
        blockCode_ = lastCode_;
        blockValue16_ = static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8);
        dataRead_ = false;
      }
    }
    return true;
  }

  bool GetFeature(void* buffer, std::int32_t length) override {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    const std::uint8_t flags = input_.Byte();
    if (bytes[0] == kDataReportId) {
      Check(length == kDataReportLength, "data read of the wrong length");
      const std::size_t count = input_.Word() % (kDataReportLength + 1);
      if (flags == kFails) return false;
      std::array<std::uint8_t, kDataReportLength> reply;
      reply.fill(flags);
      input_.Bytes(reply.data(), count);
      std::copy(reply.begin(), reply.end(), bytes);
      lastReply_ = reply;
      dataRead_ = true;
      return true;
    }
    Check(bytes[0] == kStatusReportId && length == kStatusReportLength, "unknown report read");
    std::array<std::uint8_t, kStatusReportLength> status{};
    input_.Bytes(status.data(), status.size());
    if (flags != kFails) {
      std::copy(status.begin(), status.end(), bytes);
      lengthField_ = static_cast<std::uint16_t>(status[2] | status[3] << 8);
    }
    // The status fetched right after a block's data read decides how much
    // of that block the host keeps.
    if (dataRead_ && lastCode_ == cmd::kStatus) NoteBlock();
    return flags != kFails;
  }

  // Set when the status after that block was fetched.
  bool infoSeen = false, settingsSeen = false, biosHeaderSeen = false;
  std::uint16_t infoCrc = 0;
  std::array<std::uint8_t, GaugeUpdater::kInfoBlockSize> info{};
  std::array<std::uint8_t, GaugeUpdater::kSettingsBlockSize> settings{};
  std::array<std::uint8_t, GaugeUpdater::kBiosHeaderBlockSize> biosHeader{};

 private:
  void NoteBlock() {
    dataRead_ = false;
    const std::size_t length = lengthField_;
    if (blockCode_ == cmd::kInfo && blockValue16_ == 0) {
      infoSeen = true;
      infoCrc = Crc16(lastReply_.data(), std::min(length, kPayloadSize));
      info = Expected<GaugeUpdater::kInfoBlockSize>(lastReply_, length);
    } else if (blockCode_ == cmd::kSettings) {
      settingsSeen = true;
      settings = Expected<GaugeUpdater::kSettingsBlockSize>(lastReply_, length);
    } else if (blockCode_ == cmd::kReadBiosHeader) {
      biosHeaderSeen = true;
      biosHeader = Expected<GaugeUpdater::kBiosHeaderBlockSize>(lastReply_, length);
    }
  }

  FuzzInput& input_;
  std::uint8_t lastCode_ = 0;
  std::uint8_t blockCode_ = 0;
  std::uint16_t blockValue16_ = 0;
  bool dataRead_ = false;
  std::uint16_t lengthField_ = 0;
  std::array<std::uint8_t, kDataReportLength> lastReply_{};
};

}  // namespace
}  // namespace ovg::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ovg;
  using namespace ovg::fuzz;
  FuzzInput input(data, size);
  SilentHost host;
  GaugeUpdater updater(host, host, OpenCarriedImage(CarriedImage::Bios), OpenCarriedImage(CarriedImage::Flash));
  ScriptedGauge gauge(input);
  updater.SetCurrentDevice(&gauge);
  const bool identified = updater.IdentifyDevice();

  if (gauge.infoSeen) {
    Check(updater.InfoCrc() == gauge.infoCrc, "info checksum over the wrong bytes");
    Check(updater.InfoBlock() == gauge.info, "info block kept wrongly");
  }
  if (gauge.settingsSeen) Check(updater.SettingsBlock() == gauge.settings, "settings block kept wrongly");
  if (gauge.biosHeaderSeen) Check(updater.BiosHeaderBlock() == gauge.biosHeader, "BIOS header kept wrongly");
  if (identified) {
    // Any status result and any clock refusal: SET either completes or
    // raises the tool's own error, nothing else.
    try {
      updater.RunSet();
    } catch (const Exception&) {
    }
  }
  return 0;
}
