// Updates a simulated gauge that needs both carried images through the
// updater's gauge work, printing what the window would show, and checks that
// the gauge holds the carried images afterwards.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "app/CarriedImages.h"
#include "app/GaugeUpdater.h"
#include "sim/SimulatedGauge.h"

namespace {

using namespace ovg;

class ConsoleHost final : public GaugeHost {
 public:
  // The console host prints each label the window would show.
  void SetStatusText(const std::string& text) override { std::printf("status: %s\n", text.c_str()); }
  void SetBootLabel(const std::string& text) override { std::printf("  boot loader  %s\n", text.c_str()); }
  void SetBiosLabel(const std::string& text) override { std::printf("  BIOS         %s\n", text.c_str()); }
  void SetDatabaseLabel(const std::string& text) override { std::printf("  database     %s\n", text.c_str()); }
  void SetProgressMax(std::int64_t maximum) override {
    maximum_ = maximum;
    shownTenth_ = 0;
  }
  void SetProgressPosition(std::int64_t position) override {
    // Positions before SetProgressMax, or at or below zero, print nothing.
    if (maximum_ <= 0 || position <= 0) return;
    // One line per tenth of the way.
    const std::int64_t tenth = std::min<std::int64_t>(10, position * 10 / maximum_);
    if (tenth > shownTenth_) {
      shownTenth_ = tenth;
      std::printf("  %3lld%%\n", static_cast<long long>(tenth * 10));
    }
  }
  void SetStartEnabled(bool) override {}
  void SetExitEnabled(bool) override {}
  bool CtrlDown() override { return false; }
  // Both boxes are checked and the contrast is 20, so the update also sets the clock and stores
  // the contrast printed at the end.
  bool ClockChecked() override { return true; }
  bool ContrastChecked() override { return true; }
  int ContrastValue() override { return 20; }
  LocalDateTime Now() override {
    const std::time_t now = std::time(nullptr);
    const std::tm local = *std::localtime(&now);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 0};
  }
  void PumpMessages() override {}
  // Sleeping does nothing, so the simulated run needs no real waiting.
  void Sleep(unsigned) override {}
  void ErrorBeep() override { std::printf("(error beep)\n"); }

 private:
  std::int64_t maximum_ = 0;
  std::int64_t shownTenth_ = 0;
};

// Reads the whole carried image into memory for the byte-for-byte comparison after the update.
std::vector<std::uint8_t> ReadAll(CarriedImage which) {
  auto stream = OpenCarriedImage(which);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream->Size()));
  stream->Read(bytes.data(), bytes.size());
  return bytes;
}

bool Run() {
  ConsoleHost host;
  GaugeUpdater updater(host, OpenCarriedImage(CarriedImage::Bios), OpenCarriedImage(CarriedImage::Flash));
  const CarriedVersions& carried = updater.Carried();
  std::printf("%s: carries BIOS %s, database %s\n", carried.TitleText.c_str(),
              FormatVersion(carried.BiosImageVersion[0], carried.BiosImageVersion[1]).c_str(),
              FormatVersion(carried.FlashImageVersion[0], carried.FlashImageVersion[1]).c_str());

  SimulatedGauge gauge;
  // Gives the gauge fixed old images, so both the BIOS and the database need writing.
  SimulatedGauge::MakeNeedingBothImages(gauge);
  updater.SetCurrentDevice(&gauge);
  std::printf("Simulated gauge %s:\n", std::string(gauge.SerialNumber().begin(), gauge.SerialNumber().end()).c_str());
  if (!updater.IdentifyDevice()) {
    std::printf("identification failed\n");
    return false;
  }
  if (!updater.RunUpdate()) return false;

  std::printf("After the update:\n");
  // A second identification shows the versions the gauge reports after the update.
  if (!updater.IdentifyDevice()) return false;
  // Compared against the carried images read afresh, not against what the updater sent.
  const bool biosSame = gauge.HoldsBios(ReadAll(CarriedImage::Bios));
  const bool flashSame = gauge.HoldsDataFlash(ReadAll(CarriedImage::Flash));
  std::printf("Holds the carried BIOS byte for byte: %s\n", biosSame ? "yes" : "no");
  std::printf("Holds the carried database byte for byte: %s\n", flashSame ? "yes" : "no");
  // Clock fields are numbered as in ClockCommand: 0 seconds, 1 minutes, 2 hours, 3 day, 6 month, 7
  // year. They print as hh:mm:ss dd.mm.yyyy.
  std::printf("Clock %02u:%02u:%02u %02u.%02u.%u, contrast %u\n", *gauge.ClockField(2), *gauge.ClockField(1),
              *gauge.ClockField(0), *gauge.ClockField(3), *gauge.ClockField(6), *gauge.ClockField(7),
              static_cast<unsigned>(gauge.StoredContrast().value_or(0)));
  return biosSame && flashSame;
}

}  // namespace

// Exits with 0 only when both images match.
int main() { return Run() ? 0 : 1; }
