#pragma once
// The gauge work, written once for every front end: identification of the
// current gauge, the update run (BIOS, database, then clock and contrast)
// and the SET action. It keeps everything it learns about the gauge between
// these calls; the front end reaches the screen through a GaugeHost and the
// platform through a HostPlatform.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/BiosScrambler.h"
#include "app/GaugeHost.h"
#include "app/GaugeIdentity.h"
#include "app/GaugeProtocol.h"
#include "app/HostPlatform.h"
#include "app/ImageHeader.h"
#include "app/PowerGuard.h"
#include "app/ReadOnlyStream.h"

namespace ovg {

// Texts the gauge work shows.
namespace text {
inline constexpr const char* kWrongInfo = "Wrong Info: ";
inline constexpr const char* kUpToDate = "Your Orvane-Gauge is up to date";
inline constexpr const char* kNoBios = "NO BIOS";
inline constexpr const char* kNoData = "NO DATA";
inline constexpr const char* kWritingBios = "Writing Bios";
inline constexpr const char* kWritingDatabase = "Writing Database";
inline constexpr const char* kSettingClock = "Setting Clock";
inline constexpr const char* kOk = "OK";
inline constexpr const char* kBiosUploadError = "Bios upload Error";
inline constexpr const char* kBiosEraseError = "Biosflash Erase Error";
inline constexpr const char* kBiosflashUploadError = "Biosflash upload Error";
inline constexpr const char* kBiosProgramError = "Biosflash Program Error";
inline constexpr const char* kDataflashUploadError = "Dataflash Upload Error";
inline constexpr const char* kDataflashProgramError = "Dataflash Program Error";
inline constexpr const char* kClockSetError = "Clock set error";
// An image the gauge cannot take, refused before anything is sent; the
// reason follows ("BIOS image has the end address ...").
inline constexpr const char* kBiosImage = "BIOS image ";
inline constexpr const char* kDatabaseImage = "Database image ";
}  // namespace text

// The contrast word (contrast twice, the second copy XOR 0x24) and the value
// that stores it in the gauge's settings.
std::uint16_t ContrastWord(int contrast);
std::uint32_t ContrastStoreValue(std::uint16_t word);

// How an update run ended.
enum class RunEnd {
  NotStarted,  // a run was already going on
  Completed,   // the writes, the SET action and the closing command went out
  Failed,      // an error stopped it; its message is in the status panel
};

// The parts of an update run, in their order.
enum class UpdatePart {
  None,
  Bios,      // the BIOS image
  Flash,     // the FLASH image (the gauge's database), as in flashPart, flashWritten
  Set,       // clock and contrast
  Closing,   // the closing command
};

// The versions a gauge showed, as its three labels show them: "v1.4",
// "NO BIOS", "---" where nothing is known.
struct Versions {
  std::string boot = gauge::kNoVersion, bios = gauge::kNoVersion, database = gauge::kNoVersion;
};

// What the SET action did.
struct SetOutcome {
  bool clockSet = false;
  bool contrastSet = false;
};

// What one update run did: which images it set out to write, which it wrote
// completely, the part it was in when an error stopped it, how it ended.
// Front ends take what was written from here, never from status texts.
struct UpdateOutcome {
  bool biosPart = false;
  bool flashPart = false;
  bool biosWritten = false;
  bool flashWritten = false;
  SetOutcome set;
  UpdatePart failedIn = UpdatePart::None;
  RunEnd end = RunEnd::NotStarted;
};

class GaugeUpdater {
 public:
  static constexpr std::size_t kInfoBlockSize = 48;
  // The gauge's reply to 2/0, laid out like an image header (its versions at
  // 12-14) but read as a 256-byte block; the image's own header is
  // kBiosHeaderLength.
  static constexpr std::size_t kBiosHeaderBlockSize = 256;
  static constexpr std::size_t kSettingsBlockSize = 16;
  static constexpr std::size_t kDataVersionSize = 16;

  // Takes the two carried images for the life of the updater and reads the
  // versions they carry.
  GaugeUpdater(GaugeHost& host, HostPlatform& platform, std::unique_ptr<ReadOnlyStream> biosStream,
               std::unique_ptr<ReadOnlyStream> flashStream);

  const CarriedVersions& Carried() const { return carried_; }

  // The gauge every report goes to; not owned. None means nothing is sent.
  void SetCurrentDevice(FeatureReportDevice* device);
  FeatureReportDevice* CurrentDevice() const { return currentDevice_; }
  // What keeps the machine awake while RunUpdate writes, and the name of the
  // gauge it writes; not owned. None holds nothing.
  void SetPowerGuard(PowerGuard* guard, std::string gaugeName);

  // Reads the gauge's info, key source, settings, BIOS header and database
  // version; fills the three labels and decides which images are out of
  // date. False when a report failed or the gauge was refused (the reason,
  // if any, in the status panel).
  bool IdentifyDevice();
  // What the last identification showed: the labels it filled, and the
  // status text it gave (the reason of a failure; empty where it gave none).
  const Versions& Shown() const { return shown_; }
  const std::string& IdentifyMessage() const { return said_; }

  // One START UPDATE run: the out-of-date images (both with Ctrl down), then
  // the SET action and the closing command. An image the gauge cannot take
  // (ImageCheck), whatever its header says, fails the run before the first
  // report. An error of the family
  // ovg::Exception ends the run with the error beep and its message in the
  // status panel; the result tells which parts ran and how the run ended.
  // An error of any other family passes on; LastUpdateOutcome() then tells which parts
  // had begun.
  UpdateOutcome RunUpdate();
  const UpdateOutcome& LastUpdateOutcome() const { return lastOutcome_; }
  // The SET action: clock and contrast as chosen. Throws ovg::Exception
  // "Clock set error" when the gauge refuses a clock field. Without a current
  // gauge it does nothing.
  SetOutcome RunSet();
  bool BiosUpdateNeeded() const { return biosUpdateNeeded_; }
  bool FlashUpdateNeeded() const { return flashUpdateNeeded_; }
  std::uint16_t InfoCrc() const { return infoCrc_; }
  const BlockKey& Key() const { return blockKey_; }
  const std::array<std::uint8_t, kInfoBlockSize>& InfoBlock() const { return infoBlock_; }
  const std::array<std::uint8_t, kSettingsBlockSize>& SettingsBlock() const { return settingsBlock_; }
  const std::array<std::uint8_t, kBiosHeaderBlockSize>& BiosHeaderBlock() const { return biosHeaderBlock_; }

 private:
  // Copies the first length bytes of the last reply into an area, never
  // more than the area or the 1024-byte reply holds.
  template <std::size_t N>
  void KeepReply(std::array<std::uint8_t, N>& area, std::size_t length) const;
  bool ReadBlock(std::uint8_t code, std::uint16_t value16);
  // Throws ovg::Exception when a gauge cannot take an image the run writes.
  void RefuseUnfitImages() const;
  void WriteBios();
  void WriteFlash();
  // Pauses after a step: repaint, then a short sleep.
  void EndStep();
  // Identification's status text, kept as it is shown.
  void Say(const std::string& text);

  GaugeHost& host_;
  HostPlatform& platform_;
  std::unique_ptr<ReadOnlyStream> biosStream_;
  std::unique_ptr<ReadOnlyStream> flashStream_;
  CarriedVersions carried_;
  FeatureReportDevice* currentDevice_ = nullptr;
  PowerGuard* powerGuard_ = nullptr;
  std::string gaugeName_;
  GaugeProtocol protocol_;

  Payload receiveBuffer_{};
  std::uint16_t infoCrc_ = 0;
  BlockKey blockKey_{};
  std::array<std::uint8_t, kInfoBlockSize> infoBlock_{};
  std::array<std::uint8_t, kBiosHeaderBlockSize> biosHeaderBlock_{};
  std::array<std::uint8_t, kSettingsBlockSize> settingsBlock_{};
  std::array<std::uint8_t, kDataVersionSize> dataVersion_{};
  Versions shown_;
  std::string said_;
  bool biosUpdateNeeded_ = false;
  bool flashUpdateNeeded_ = false;
  // Source of every data report of an update. Never cleared: a block or page
  // only overwrites the bytes it reads, the rest keeps what earlier writes
  // left there.
  Payload transferBuffer_{};
  bool running_ = false;
  UpdateOutcome lastOutcome_;
};

}  // namespace ovg
