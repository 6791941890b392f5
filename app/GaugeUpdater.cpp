/*
 * Reads a gauge's info, key, settings, BIOS header and database version blocks, then writes the
 * BIOS and database images and the clock and contrast settings over feature reports through
 * protocol_. IdentifyDevice must come first in a run. It sets the block key that WriteBios
 * scrambles with, the settings bytes that RunSet sends back, and the flags that pick the parts
 * RunUpdate writes. RunUpdate then goes through the image checks, the BIOS, the database, RunSet
 * and the closing command in that order. At each step it records in part which step a throw came
 * from.
 */
#include "app/GaugeUpdater.h"

#include <algorithm>

#include "app/ImageCheck.h"
#include "base/Exception.h"

namespace ovg {
namespace {

// A version byte of 10 or more cannot be a real version: the area is erased.
bool Unset(std::uint8_t major, std::uint8_t minor) { return major >= 10 || minor >= 10; }

}  // namespace

// Only the low six bits count. For contrast 10, low is 0x0A and low ^ 0x24 is 0x2E, so the word is
// 0x2E0A.
std::uint16_t ContrastWord(int contrast) {
  const auto low = static_cast<std::uint8_t>(contrast & 0x3F);
  return static_cast<std::uint16_t>(low | (low ^ 0x24) << 8);
}

// The shift binds before the OR, so the sum lands in the upper half. For word 0x2E0A, 0x2E0A +
// 0x524F = 0x8059, giving 0x8059000A; the largest word, 0x3F3F, still sums within 16 bits.
std::uint32_t ContrastStoreValue(std::uint16_t word) {
  return 0x000Au | (static_cast<std::uint32_t>(word) + 0x524Fu) << 16;
}

GaugeUpdater::GaugeUpdater(GaugeHost& host, HostPlatform& platform, std::unique_ptr<ReadOnlyStream> biosStream,
                           std::unique_ptr<ReadOnlyStream> flashStream)
    : host_(host), platform_(platform), biosStream_(std::move(biosStream)), flashStream_(std::move(flashStream)) {
  // Read once here; every later comparison and the BIOS loop's end address use these carried
  // values.
  carried_ = ReadCarriedVersions(*biosStream_, *flashStream_);
}

// The updater and its protocol must point at the same device; RunSet does nothing while it is
// null.
void GaugeUpdater::SetCurrentDevice(FeatureReportDevice* device) {
  currentDevice_ = device;
  protocol_.SetDevice(device);
}

void GaugeUpdater::SetPowerGuard(PowerGuard* guard, std::string gaugeName) {
  powerGuard_ = guard;
  gaugeName_ = std::move(gaugeName);
}

template <std::size_t N>
void GaugeUpdater::KeepReply(std::array<std::uint8_t, N>& area, std::size_t length) const {
  // Capped by the requested length, the area and the receive buffer, whichever is least; bytes of
  // the area past the count keep what they held before.
  const std::size_t count = std::min({length, N, receiveBuffer_.size()});
  std::copy_n(receiveBuffer_.begin(), count, area.begin());
}

bool GaugeUpdater::ReadBlock(std::uint8_t code, std::uint16_t value16) {
  // Callers read StatusReplyLength only after this returns true, so the status read comes after
  // the data report.
  if (!protocol_.SendCommand(code, value16, 0) || !protocol_.ReadDataReport(receiveBuffer_.data())) return false;
  protocol_.ReadStatus();
  return true;
}

// said_ keeps the last text this updater showed through Say.
void GaugeUpdater::Say(const std::string& text) {
  said_ = text;
  host_.SetStatusText(text);
}

bool GaugeUpdater::IdentifyDevice() {
  // Cleared first, so a failed identification leaves no labels or text from an earlier gauge.
  shown_ = Versions{};
  said_.clear();
  if (!ReadBlock(cmd::kInfo, 0)) return false;
  // The gauge's length can be anything; the checksum never reads past the
  // reply, the copy never past the info area.
  const std::size_t infoLength = std::min<std::size_t>(protocol_.StatusReplyLength(), receiveBuffer_.size());
  infoCrc_ = Crc16(receiveBuffer_.data(), infoLength);
  KeepReply(infoBlock_, infoLength);

  std::string signature;
  // At most four bytes, stopping at a zero byte.
  for (std::size_t i = 0; i < 4 && infoBlock_[i] != 0; ++i) signature.push_back(static_cast<char>(infoBlock_[i]));
  if (signature != kSignature) {
    Say(text::kWrongInfo + signature);
    return false;
  }
  shown_.boot = FormatVersion(infoBlock_[32], infoBlock_[33]);
  host_.SetBootLabel(shown_.boot);
  // Two bytes read as one level: bytes 1 and 2 give 18, which must not exceed the carried
  // ToolLevel.
  const int requiredLevel = infoBlock_[34] * 16 + infoBlock_[35];
  if (requiredLevel > carried_.ToolLevel) {
    Say("Setup Tool " + FormatVersion(infoBlock_[34], infoBlock_[35]) + "x or newer required!");
    return false;
  }

  // Answering the info block releases the key source block.
  if (!protocol_.SendCommand(cmd::kInfo, static_cast<std::uint16_t>(infoCrc_ ^ cmd::kInfoAnswerXor), 0) ||
      !protocol_.ReadDataReport(receiveBuffer_.data())) {
    return false;
  }
  if (!ReadBlock(cmd::kKeySource, cmd::kKeySourceValue)) return false;
  // WriteBios scrambles every block with this key, so an update needs an identification that got
  // this far.
  blockKey_ = ComputeBlockKey(receiveBuffer_.data());

  if (!ReadBlock(cmd::kSettings, cmd::kReadSettingsValue)) return false;
  // RunSet builds its contrast command from bytes 8 and 9 of this block.
  KeepReply(settingsBlock_, protocol_.StatusReplyLength());

  if (!ReadBlock(cmd::kReadBiosHeader, 0)) return false;
  KeepReply(biosHeaderBlock_, protocol_.StatusReplyLength());
  // A byte of 10 or more, such as an erased 0xFF, shows NO BIOS instead of a version.
  shown_.bios = Unset(biosHeaderBlock_[12], biosHeaderBlock_[13]) ? text::kNoBios
                                                                 : FormatVersion(biosHeaderBlock_[12], biosHeaderBlock_[13]);
  host_.SetBiosLabel(shown_.bios);
  // The update need is the carried version bytes against the header's bytes from offset 12 on, not
  // the label shown.
  biosUpdateNeeded_ = !std::equal(carried_.BiosImageVersion.begin(), carried_.BiosImageVersion.end(),
                                  biosHeaderBlock_.begin() + 12);

  if (!ReadBlock(cmd::kDataFlash, 0)) return false;
  KeepReply(dataVersion_, dataVersion_.size());
  shown_.database = Unset(dataVersion_[4], dataVersion_[5]) ? text::kNoData
                                                             : FormatVersion(dataVersion_[4], dataVersion_[5]);
  host_.SetDatabaseLabel(shown_.database);
  // The carried database version is compared with the bytes from offset 4 of the version reply.
  flashUpdateNeeded_ = !std::equal(carried_.FlashImageVersion.begin(), carried_.FlashImageVersion.end(),
                                   dataVersion_.begin() + 4);

  // Still true when an update is needed, without an up-to-date message.
  if (!biosUpdateNeeded_ && !flashUpdateNeeded_) Say(text::kUpToDate);
  return true;
}

UpdateOutcome GaugeUpdater::RunUpdate() {
  // A click that reaches a message pump of a running update starts nothing.
  if (running_) return UpdateOutcome{};
  lastOutcome_ = UpdateOutcome{};
  const bool ctrl = platform_.CtrlKeyDown();
  running_ = true;
  // With Ctrl held, both parts are written even when the versions match.
  lastOutcome_.biosPart = biosUpdateNeeded_ || ctrl;
  lastOutcome_.flashPart = flashUpdateNeeded_ || ctrl;
  // The outcome stays Failed unless the closing command is reached.
  lastOutcome_.end = RunEnd::Failed;
  UpdatePart part = UpdatePart::None;
  // Held from before the first report to after the closing command, and
  // dropped however the run ends: a machine that suspends or shuts down in
  // between leaves the gauge half written.
  std::unique_ptr<PowerHold> awake;
  try {
    // A refusal throws before the power hold and before any report, so failedIn stays None.
    RefuseUnfitImages();
    if (powerGuard_ != nullptr) awake = powerGuard_->Hold(UpdateHoldReason(gaugeName_));
    if (lastOutcome_.biosPart) {
      part = UpdatePart::Bios;
      WriteBios();
      lastOutcome_.biosWritten = true;
    }
    if (lastOutcome_.flashPart) {
      part = UpdatePart::Flash;
      WriteFlash();
      lastOutcome_.flashWritten = true;
    }
    part = UpdatePart::Set;
    // SET runs inside every update, so a clock error throws into the catch below with part Set.
    lastOutcome_.set = RunSet();
    part = UpdatePart::Closing;
    protocol_.ExecCommand(cmd::kInfo, cmd::kEndOfUpdate, 0);
    part = UpdatePart::None;
    lastOutcome_.end = RunEnd::Completed;
  } catch (const Exception& error) {
    // An Exception ends the run here: a beep, its message shown and the outcome returned; any
    // other throw resets progress and running_ and goes on to the caller.
    lastOutcome_.failedIn = part;
    platform_.Beep(kBeepError);
    host_.SetStatusText(error.Message());
  } catch (...) {
    lastOutcome_.failedIn = part;
    host_.SetProgressPosition(0);
    running_ = false;
    throw;
  }
  host_.SetProgressPosition(0);
  running_ = false;
  return lastOutcome_;
}

void GaugeUpdater::RefuseUnfitImages() const {
  // The BIOS loop runs to the header's end address: one that is not the
  // image's end would send blocks past it (stale transfer buffer bytes) or
  // past the BIOS area. Whoever supplied the stream, it gets the same rule
  // as the carried images and image files.
  if (lastOutcome_.biosPart) {
    // Both checks come before the first write, so a bad database image stops even the BIOS part.
    if (const auto reason = CheckImage(CarriedImage::Bios, *biosStream_); !reason.empty()) {
      throw Exception(text::kBiosImage + reason);
    }
  }
  if (lastOutcome_.flashPart) {
    if (const auto reason = CheckImage(CarriedImage::Flash, *flashStream_); !reason.empty()) {
      throw Exception(text::kDatabaseImage + reason);
    }
  }
}

void GaugeUpdater::EndStep() {
  host_.SetStatusText(text::kOk);
  host_.SetProgressPosition(0);
  platform_.PumpMessages();
  // Each write step ends with OK shown, progress at zero, the message pump run and Sleep(100).
  platform_.Sleep(100);
}

void GaugeUpdater::WriteBios() {
  host_.SetStatusText(text::kWritingBios);
  platform_.PumpMessages();
  std::uint32_t address = kBiosStartAddress;
  biosStream_->SetPosition(0);
  host_.SetProgressMax(biosStream_->Size());
  while (carried_.BiosEndAddress > address) {
    // The position shown is the end of the block about to be sent.
    host_.SetProgressPosition(biosStream_->Position() + static_cast<std::int64_t>(kBiosBlockSize));
    platform_.PumpMessages();
    biosStream_->Read(transferBuffer_.data(), kBiosBlockSize);
    ScrambleBiosBlock(transferBuffer_.data(), blockKey_);
    // Only the first block is sent, then prepare and erase are sent before it, and it is sent once
    // more to be programmed.
    if (address == kBiosStartAddress) {
      if (!protocol_.WriteDataReport(transferBuffer_.data())) throw Exception(text::kBiosUploadError);
      if (protocol_.ExecCommand(cmd::kBios, cmd::kBiosPrepare, address) != 0) throw Exception(text::kBiosUploadError);
      if (protocol_.ExecCommand(cmd::kEraseBios, 0, 0) != 0) throw Exception(text::kBiosEraseError);
    }
    if (!protocol_.WriteDataReport(transferBuffer_.data())) throw Exception(text::kBiosflashUploadError);
    const std::int16_t result = protocol_.ExecCommand(cmd::kBios, cmd::kBiosProgram, address);
    // The address moves on before the result is checked, so each block is programmed at the
    // address it was read for.
    address += kBiosBlockSize;
    if (result != 0) throw Exception(text::kBiosProgramError);
  }
  EndStep();
}

void GaugeUpdater::WriteFlash() {
  host_.SetStatusText(text::kWritingDatabase);
  platform_.PumpMessages();
  // Pages are numbered from 0 in stream order until the position reaches the stream's size.
  std::uint16_t page = 0;
  flashStream_->SetPosition(0);
  host_.SetProgressMax(flashStream_->Size());
  while (flashStream_->Position() < flashStream_->Size()) {
    host_.SetProgressPosition(flashStream_->Position() + static_cast<std::int64_t>(kFlashPageSize));
    platform_.PumpMessages();
    flashStream_->Read(transferBuffer_.data(), kFlashPageSize);
    if (!protocol_.WriteDataReport(transferBuffer_.data())) throw Exception(text::kDataflashUploadError);
    const std::int16_t result = protocol_.ExecCommand(cmd::kDataFlash, 0, page);
    ++page;
    if (result != 0) throw Exception(text::kDataflashProgramError);
  }
  EndStep();
}

SetOutcome GaugeUpdater::RunSet() {
  SetOutcome outcome;
  // Without a device the outcome shows nothing set.
  if (currentDevice_ == nullptr) return outcome;
  if (host_.ClockChecked()) {
    host_.SetStatusText(text::kSettingClock);
    platform_.PumpMessages();
    const LocalDateTime now = platform_.Now();
    const std::pair<std::uint16_t, int> fields[] = {{0, now.Second}, {1, now.Minute}, {2, now.Hour},
                                                    {3, now.Day},    {6, now.Month},  {7, now.Year}};
    for (const auto& [index, value] : fields) {
      // Any nonzero reply for one field throws; fields before it stay set.
      if (protocol_.ExecCommand(cmd::kSetClock, index, static_cast<std::uint32_t>(value)) != 0) {
        throw Exception(text::kClockSetError);
      }
    }
    EndStep();
    outcome.clockSet = true;
  }
  if (host_.ContrastChecked()) {
    // Bytes 8 and 9 of the settings block, low byte first: 0x34 and 0x12 give 0x1234.
    const std::uint32_t settingsWord = settingsBlock_[8] | static_cast<std::uint32_t>(settingsBlock_[9]) << 8;
    protocol_.ExecCommand(cmd::kContrast, static_cast<std::uint16_t>(host_.ContrastValue()), settingsWord);
    const std::uint16_t word = ContrastWord(host_.ContrastValue());
    protocol_.ExecCommand(cmd::kSettings, word, ContrastStoreValue(word));
    // Marked set whatever the two commands returned.
    outcome.contrastSet = true;
  }
  return outcome;
}

}  // namespace ovg
