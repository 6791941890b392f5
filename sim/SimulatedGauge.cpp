/*
 * Implements SimulatedGauge, an in-memory gauge that answers HID feature reports as the updater
 * sends them. SetFeature decodes command and data reports and consults the armed faults through
 * CheckFaults; on a pass, Execute dispatches the command to a handler that sets result_ and
 * perhaps a reply. GetFeature returns the status (result and reply length) or the reply block.
 * Commands must come in order: a handshake over the info block releases the key source; BIOS
 * writing needs prepare, erase and program in turn; the end-of-update info command makes what was
 * written valid and may schedule a restart through OnRestart. Vanishing, power cuts and restarts
 * clear the session state, and reports can be recorded for Commands and DataWrites to read back.
 */
#include "sim/SimulatedGauge.h"

#include <algorithm>
#include <cstring>

#include "app/GaugeProtocol.h"

namespace ovg {
namespace {

// Deterministic pseudo-random bytes, so contents never hide behind zeros
// and every run sees the same gauge.
class ByteSource {
 public:
  // The same seed always gives the same byte sequence.
  explicit ByteSource(std::uint64_t seed) : state_(seed) {}
  std::uint8_t Next() {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint8_t>(z ^ (z >> 31));
  }
  std::vector<std::uint8_t> Bytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (auto& b : bytes) b = Next();
    return bytes;
  }

 private:
  std::uint64_t state_;
};

// The same serial always seeds the same contents; the seed feeds the gauge's info, key source,
// settings and filler bytes.
std::uint64_t SeedOf(const std::u16string& text) {
  std::uint64_t seed = 0xC0FFEE;
  for (char16_t c : text) seed = seed * 131 + c;
  return seed;
}

// An image with the header layout of the carried ones: "ER14", version bytes
// at the given offset, and for a BIOS its end address at 48.
std::vector<std::uint8_t> MakeOldImage(std::size_t size, std::size_t versionOffset, std::uint8_t major,
                                       std::uint8_t minor, std::uint64_t seed, bool withEndAddress) {
  ByteSource source(seed);
  // The bytes start pseudo-random; only the header fields below are then written over them.
  auto image = source.Bytes(size);
  std::memcpy(image.data(), kSignature, kSignatureLength);
  image[versionOffset] = major;
  image[versionOffset + 1] = minor;
  if (withEndAddress) {
    image[versionOffset + 2] = 0;
    // The end address is the start address plus the image size, so a 40000-byte image ends 40000
    // bytes past kBiosStartAddress.
    WriteLittleEndian32(image.data() + kBiosEndAddressOffset, static_cast<std::uint32_t>(kBiosStartAddress + size));
  }
  return image;
}

// An unset field matches any value, so a match with only code 4 set matches every command with
// code 4.
bool Matches(const CommandMatch& match, const SentCommand& command) {
  return (!match.code || *match.code == command.code) && (!match.value16 || *match.value16 == command.value16) &&
         (!match.value32 || *match.value32 == command.value32);
}

}  // namespace

// The BIOS and data flash areas start erased, as 0xFF. The bytes are drawn in a fixed order (info,
// key source, settings, filler), so reordering the draws changes every gauge's contents. The info
// block carries the signature at 0, a 12-character name at 4 and the versions at 32 to 35.
SimulatedGauge::SimulatedGauge(std::u16string serialNumber)
    : serialNumber_(std::move(serialNumber)),
      bios_(kBiosCapacity, 0xFF),
      dataFlash_(kDataFlashCapacity, 0xFF) {
  ByteSource source(SeedOf(serialNumber_));
  info_ = source.Bytes(48);
  std::memcpy(info_.data(), kSignature, kSignatureLength);
  std::memcpy(info_.data() + 4, "Orvane-Gauge", 12);
  SetBootLoaderVersion(1, 2);
  SetRequiredToolVersion(1, 0);
  keySource_ = source.Bytes(58);
  settings_ = source.Bytes(16);
  for (auto& b : filler_) b = source.Next();
}

void SimulatedGauge::MakeNeedingBothImages(SimulatedGauge& gauge) {
  // Fixed versions: BIOS 1.4 and database 0.9.
  gauge.LoadBios(MakeOldImage(40000, kBiosVersionOffset, 1, 4, 0xB105, true));
  gauge.LoadDataFlash(MakeOldImage(300000, kFlashVersionOffset, 0, 9, 0xDA7A, false));
}

void SimulatedGauge::MakeUpToDate(SimulatedGauge& gauge, std::span<const std::uint8_t> bios,
                                  std::span<const std::uint8_t> flash) {
  gauge.LoadBios(bios);
  gauge.LoadDataFlash(flash);
}

void SimulatedGauge::MakeWithoutBios(SimulatedGauge& gauge, std::span<const std::uint8_t> flash) {
  gauge.EraseBios();
  gauge.LoadDataFlash(flash);
}

void SimulatedGauge::SetBootLoaderVersion(std::uint8_t major, std::uint8_t minor) {
  // at() throws if info_ is shorter than 34 bytes.
  info_.at(32) = major;
  info_.at(33) = minor;
}

void SimulatedGauge::SetRequiredToolVersion(std::uint8_t major, std::uint8_t minor) {
  info_.at(34) = major;
  info_.at(35) = minor;
}

// keySource_ is copied into an array of exactly kKeySourceBytes: zero-filled where it is shorter,
// cut off where it is longer.
BlockKey SimulatedGauge::Key() const {
  std::array<std::uint8_t, kKeySourceBytes> source{};
  std::copy_n(keySource_.begin(), std::min(keySource_.size(), source.size()), source.begin());
  return ComputeBlockKey(source.data());
}

void SimulatedGauge::LoadBios(std::span<const std::uint8_t> image) {
  std::fill(bios_.begin(), bios_.end(), 0xFF);
  // The rest of the area stays 0xFF, and a longer image is cut to the area's size.
  std::copy_n(image.begin(), std::min(image.size(), bios_.size()), bios_.begin());
  biosValid_ = true;
}

void SimulatedGauge::EraseBios() {
  std::fill(bios_.begin(), bios_.end(), 0xFF);
  biosValid_ = false;
}

void SimulatedGauge::LoadDataFlash(std::span<const std::uint8_t> image) {
  std::fill(dataFlash_.begin(), dataFlash_.end(), 0xFF);
  std::copy_n(image.begin(), std::min(image.size(), dataFlash_.size()), dataFlash_.begin());
  dataValid_ = true;
}

void SimulatedGauge::EraseDataFlash() {
  std::fill(dataFlash_.begin(), dataFlash_.end(), 0xFF);
  dataValid_ = false;
}

// The validity flags are set as given, not from the contents, so a half-written image can be
// restored as not installed.
void SimulatedGauge::RestoreFlash(std::span<const std::uint8_t> bios, bool biosInstalled,
                                  std::span<const std::uint8_t> flash, bool databaseInstalled) {
  std::fill(bios_.begin(), bios_.end(), 0xFF);
  std::copy_n(bios.begin(), std::min(bios.size(), bios_.size()), bios_.begin());
  biosValid_ = biosInstalled;
  std::fill(dataFlash_.begin(), dataFlash_.end(), 0xFF);
  std::copy_n(flash.begin(), std::min(flash.size(), dataFlash_.size()), dataFlash_.begin());
  dataValid_ = databaseInstalled;
}

bool SimulatedGauge::HoldsBios(std::span<const std::uint8_t> image) const {
  // Compares only the image's length from the start of the area, whatever biosValid_ says; an
  // image longer than the area never matches.
  return image.size() <= bios_.size() && std::equal(image.begin(), image.end(), bios_.begin());
}

bool SimulatedGauge::HoldsDataFlash(std::span<const std::uint8_t> image) const {
  return image.size() <= dataFlash_.size() && std::equal(image.begin(), image.end(), dataFlash_.begin());
}

// --- Faults ------------------------------------------------------------------

void SimulatedGauge::FailReport(ReportKind kind, int nth) {
  // nth becomes the fault's countdown; the result field is used only by Refuse.
  faults_.push_back({kind, std::nullopt, nth, Outcome::FailTransport, 0});
}

void SimulatedGauge::FailCommand(CommandMatch match, int nth) {
  faults_.push_back({ReportKind::Command, match, nth, Outcome::FailTransport, 0});
}

void SimulatedGauge::RefuseCommand(CommandMatch match, std::uint16_t result, int nth) {
  faults_.push_back({ReportKind::Command, match, nth, Outcome::Refuse, result});
}

void SimulatedGauge::VanishAt(ReportKind kind, int nth) {
  faults_.push_back({kind, std::nullopt, nth, Outcome::Vanish, 0});
}

void SimulatedGauge::VanishAtCommand(CommandMatch match, int nth) {
  faults_.push_back({ReportKind::Command, match, nth, Outcome::Vanish, 0});
}

void SimulatedGauge::PowerCutAt(ReportKind kind, int nth) {
  faults_.push_back({kind, std::nullopt, nth, Outcome::PowerCut, 0});
}

void SimulatedGauge::PowerCutAtCommand(CommandMatch match, int nth) {
  faults_.push_back({ReportKind::Command, match, nth, Outcome::PowerCut, 0});
}

void SimulatedGauge::SetReplyLength(GaugeBlock block, std::uint16_t length) {
  // at() throws for a block outside the override table.
  lengthOverride_.at(static_cast<std::size_t>(block)) = length;
}

// Every armed fault that applies counts down, and it fires and is removed when it reaches zero, so
// each fault fires once. A fault with a match applies only to a command report. When several fire
// together, the first decides, unless a later one vanishes or cuts the power while the current
// outcome does not lose the gauge. Refuse then Vanish gives Vanish; Vanish then PowerCut stays
// Vanish. Losing faults are removed as well.
SimulatedGauge::Outcome SimulatedGauge::CheckFaults(ReportKind kind, const SentCommand* command,
                                                    std::uint16_t& result) {
  Outcome outcome = Outcome::Pass;
  for (auto it = faults_.begin(); it != faults_.end();) {
    const bool applies = it->kind == kind && (!it->match || (command != nullptr && Matches(*it->match, *command)));
    if (applies && --it->remaining == 0) {
      // The first fault to fire decides; losing the gauge (it vanishes or
      // its power goes) outweighs everything.
      const bool gone = outcome == Outcome::Vanish || outcome == Outcome::PowerCut;
      if (outcome == Outcome::Pass || (!gone && (it->outcome == Outcome::Vanish || it->outcome == Outcome::PowerCut))) {
        outcome = it->outcome;
        result = it->result;
      }
      it = faults_.erase(it);
    } else {
      ++it;
    }
  }
  return outcome;
}

void SimulatedGauge::Vanish() {
  // A second call does nothing, so OnVanish runs once per disappearance.
  if (!present_) return;
  present_ = false;
  if (OnVanish) OnVanish();
}

void SimulatedGauge::Reconnect() {
  present_ = true;
  // Plugged in again, it starts afresh: a restart the closing command asked
  // for is moot.
  restartDue_ = false;
  restartingAgain_ = false;
  ResetSession();
}

// The flash contents and the stored contrast survive the cut; only what is held in RAM is cleared.
// Each cut counts once, because an unpowered gauge returns at once.
void SimulatedGauge::CutPower() {
  if (!powered_) return;
  powered_ = false;
  ++powerCuts_;
  // RAM: the session, a restart the closing command started, what a restart
  // would have gone back to, the contrast on the display.
  ResetSession();
  restartDue_ = false;
  restarting_ = false;
  restartingAgain_ = false;
  heldBeforeRun_.reset();
  displayContrast_.reset();
  displayContrastArgument_.reset();
  if (OnPowerCut) OnPowerCut();
}

// The restart flags were already cleared by CutPower, so only the session needs resetting here.
void SimulatedGauge::RestorePower() {
  powered_ = true;
  present_ = true;
  ResetSession();
}

// Returns false when the power is off or the plan is NeverReturns; otherwise the gauge is back
// with a fresh session.
bool SimulatedGauge::FinishRestart() {
  // The power went during the restart: the gauge comes back only with it.
  if (!powered_) return false;
  restarting_ = false;
  restartDue_ = false;
  ++restarts_;
  ResetSession();
  switch (restartPlan_.fault) {
    case RestartFault::None:
      break;
    case RestartFault::NeverReturns:
      present_ = false;
      return false;
    case RestartFault::KeepsOldVersions:
      // Puts back the images saved at the run's first erase or write; if nothing was written, the
      // gauge keeps what it had.
      if (heldBeforeRun_) {
        bios_ = std::move(heldBeforeRun_->bios);
        dataFlash_ = std::move(heldBeforeRun_->dataFlash);
        biosValid_ = heldBeforeRun_->biosValid;
        dataValid_ = heldBeforeRun_->dataValid;
      }
      break;
    case RestartFault::LosesSerial:
      serialNumber_.clear();
      break;
    case RestartFault::BackAsAnother:
      serialNumber_ = restartPlan_.backAs;
      break;
    case RestartFault::RestartsAgain:
      // The first start goes wrong: the host's first report finds it
      // starting once more (as after the closing command), the second
      // start holds.
      restartingAgain_ = !restartingAgain_;
      // The first FinishRestart sets both flags, so the next report starts a second restart. The
      // second FinishRestart flips restartingAgain_ back to false and the gauge stays up.
      restartDue_ = restartingAgain_;
      break;
  }
  // Not reached for NeverReturns, which returns first.
  heldBeforeRun_.reset();
  return true;
}

void SimulatedGauge::KeepHeldImages() {
  // Only the first call in a run saves, so the snapshot is the images from before the run's first
  // erase or database write.
  if (!heldBeforeRun_) heldBeforeRun_ = HeldImages{bios_, dataFlash_, biosValid_, dataValid_};
}

void SimulatedGauge::ResetSession() {
  awaitingAnswer_ = false;
  keyReleased_ = false;
  biosPrepared_ = false;
  biosErased_ = false;
  dataWriteOpen_ = false;
  pendingData_ = false;
  result_ = 0;
  replyLength_ = 0;
}

// --- Reports -----------------------------------------------------------------

bool SimulatedGauge::Record(bool set, std::uint8_t reportId, const std::uint8_t* bytes, std::int32_t length,
                            bool ok) {
  // Returns ok, so callers can return its result directly.
  if (!keepsRecords_) return ok;
  ReportRecord record;
  record.set = set;
  record.reportId = reportId;
  if (length > 0) record.bytes.assign(bytes, bytes + length);
  record.ok = ok;
  records_.push_back(std::move(record));
  return ok;
}

bool SimulatedGauge::SetFeature(void* buffer, std::int32_t length) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  // The report id is recorded from bytes[0] only when there is a byte to read.
  if (!present_ || !powered_ || restarting_ || bytes == nullptr || length <= 0) return Record(true, bytes && length > 0 ? bytes[0] : 0, bytes, bytes ? length : 0, false);

  std::uint16_t refusal = 0;
  if (bytes[0] == kCommandReportId && length == kCommandReportLength) {
    // Byte 1 is the code, bytes 2 and 3 are value16 and bytes 4 to 7 are value32, all
    // little-endian. Bytes 0x00 0x44 at positions 2 and 3 give value16 0x4400.
    const SentCommand command{bytes[1], static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8),
                              static_cast<std::uint32_t>(bytes[4]) | static_cast<std::uint32_t>(bytes[5]) << 8 |
                                  static_cast<std::uint32_t>(bytes[6]) << 16 |
                                  static_cast<std::uint32_t>(bytes[7]) << 24};
    switch (CheckFaults(ReportKind::Command, &command, refusal)) {
      case Outcome::FailTransport:
        return Record(true, bytes[0], bytes, length, false);
      case Outcome::Vanish:
        Record(true, bytes[0], bytes, length, false);
        Vanish();
        return false;
      case Outcome::PowerCut:
        Record(true, bytes[0], bytes, length, false);
        CutPower();
        return false;
      case Outcome::Refuse:
        // A refused command other than status discards any pending data block. The refusal becomes
        // the result, with no reply.
        if (command.code != cmd::kStatus) pendingData_ = false;
        result_ = refusal;
        replyLength_ = 0;
        return Record(true, bytes[0], bytes, length, true);
      case Outcome::Pass:
        // If a restart is due, the report begins it and fails instead of running.
        if (BeginRestartIfDue()) return Record(true, bytes[0], bytes, length, false);
        Execute(command);
        // The closing command's status is still answered; then the gauge
        // starts again.
        if (command.code == cmd::kInfo && command.value16 == cmd::kEndOfUpdate && command.value32 == 0) {
          // A restart is due only if OnRestart is set; without one, the saved images are dropped
          // because no restart will use them.
          restartDue_ = static_cast<bool>(OnRestart);
          if (!restartDue_) heldBeforeRun_.reset();
        }
        return Record(true, bytes[0], bytes, length, true);
    }
  }
  if (bytes[0] == kDataReportId && length == kDataReportLength) {
    switch (CheckFaults(ReportKind::DataWrite, nullptr, refusal)) {
      case Outcome::Vanish:
        Record(true, bytes[0], bytes, length, false);
        Vanish();
        return false;
      case Outcome::PowerCut:
        Record(true, bytes[0], bytes, length, false);
        CutPower();
        return false;
      case Outcome::FailTransport:
      case Outcome::Refuse:
        return Record(true, bytes[0], bytes, length, false);
      case Outcome::Pass:
        if (BeginRestartIfDue()) return Record(true, bytes[0], bytes, length, false);
        // The payload after the report id waits for the next command, which takes it through
        // pendingData_.
        std::memcpy(pending_.data(), bytes + 1, pending_.size());
        pendingData_ = true;
        return Record(true, bytes[0], bytes, length, true);
    }
  }
  // A report this gauge does not have, or the wrong length for it.
  return Record(true, bytes[0], bytes, length, false);
}

bool SimulatedGauge::GetFeature(void* buffer, std::int32_t length) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  if (!present_ || !powered_ || restarting_ || bytes == nullptr || length <= 0) return Record(false, bytes && length > 0 ? bytes[0] : 0, bytes, bytes ? length : 0, false);

  std::uint16_t unused = 0;
  const std::uint8_t id = bytes[0];
  // Status can only be read; data is read only at its exact report length.
  const bool status = bytes[0] == kStatusReportId && length == kStatusReportLength;
  const bool data = bytes[0] == kDataReportId && length == kDataReportLength;
  if (!status && !data) return Record(false, id, bytes, length, false);

  switch (CheckFaults(status ? ReportKind::StatusRead : ReportKind::DataRead, nullptr, unused)) {
    case Outcome::Vanish:
      Record(false, id, bytes, length, false);
      Vanish();
      return false;
    case Outcome::PowerCut:
      Record(false, id, bytes, length, false);
      CutPower();
      return false;
    case Outcome::FailTransport:
    case Outcome::Refuse:
      return Record(false, id, bytes, length, false);
    case Outcome::Pass:
      break;
  }

  // A data read begins a due restart and fails. A status read is answered first and begins it
  // afterwards, so the closing command's status still arrives.
  if (!status && BeginRestartIfDue()) return Record(false, id, bytes, length, false);
  if (status) {
    // The result, then the reply length, each little-endian: a result of 0x0102 gives the bytes 02
    // 01.
    const std::uint8_t fields[4] = {static_cast<std::uint8_t>(result_), static_cast<std::uint8_t>(result_ >> 8),
                                    static_cast<std::uint8_t>(replyLength_),
                                    static_cast<std::uint8_t>(replyLength_ >> 8)};
    // With the id echoed, the fields follow it at byte 1; otherwise they start at byte 0 and byte
    // 4 is zeroed.
    if (echoesReportId_) {
      bytes[0] = kStatusReportId;
      std::memcpy(bytes + 1, fields, 4);
    } else {
      std::memcpy(bytes, fields, 4);
      bytes[4] = 0;
    }
  } else if (echoesReportId_) {
    bytes[0] = kDataReportId;
    // Copies kPayloadSize bytes after the id. Without the echo, the whole reply_, payload and
    // trailing byte, goes from byte 0.
    std::memcpy(bytes + 1, reply_.data(), kPayloadSize);
  } else {
    std::memcpy(bytes, reply_.data(), reply_.size());
  }
  Record(false, id, bytes, length, true);
  if (status) BeginRestartIfDue();
  return true;
}

bool SimulatedGauge::BeginRestartIfDue() {
  if (!restartDue_) return false;
  restartDue_ = false;
  // While restarting_ is set, every report fails until FinishRestart.
  restarting_ = true;
  OnRestart();
  return true;
}

std::vector<SentCommand> SimulatedGauge::Commands() const {
  std::vector<SentCommand> commands;
  for (const auto& r : records_) {
    // Refused commands were recorded as ok, so they are listed too; failed or misshapen reports
    // are not.
    if (!r.set || !r.ok || r.reportId != kCommandReportId || r.bytes.size() != kCommandReportLength) continue;
    const auto& b = r.bytes;
    commands.push_back({b[1], static_cast<std::uint16_t>(b[2] | b[3] << 8),
                        static_cast<std::uint32_t>(b[4]) | static_cast<std::uint32_t>(b[5]) << 8 |
                            static_cast<std::uint32_t>(b[6]) << 16 | static_cast<std::uint32_t>(b[7]) << 24});
  }
  return commands;
}

std::vector<std::vector<std::uint8_t>> SimulatedGauge::DataWrites() const {
  std::vector<std::vector<std::uint8_t>> writes;
  for (const auto& r : records_) {
    if (r.set && r.ok && r.reportId == kDataReportId && r.bytes.size() == kDataReportLength) {
      // The payload only, without the report id byte.
      writes.emplace_back(r.bytes.begin() + 1, r.bytes.end());
    }
  }
  return writes;
}

// --- Commands ----------------------------------------------------------------

void SimulatedGauge::Execute(const SentCommand& command) {
  // The status request only fetches what the previous request left.
  if (command.code == cmd::kStatus) return;
  // Taken and cleared here, so a data block serves only the next command. Status returns earlier
  // and does not use up the block.
  const bool hasBlock = pendingData_;
  pendingData_ = false;
  // Commands that prepare no reply report a length of zero.
  replyLength_ = 0;
  switch (command.code) {
    case cmd::kInfo:
      result_ = InfoCommand(command);
      break;
    case cmd::kReadBiosHeader:
      // The header read takes no arguments; any value is refused.
      if (command.value16 != 0 || command.value32 != 0) {
        result_ = kBadParameter;
        break;
      }
      PrepareReply(BiosHeaderReply(), GaugeBlock::BiosHeader);
      result_ = 0;
      break;
    case cmd::kSetClock:
      result_ = ClockCommand(command);
      break;
    case cmd::kBios:
      result_ = BiosCommand(command, hasBlock);
      break;
    case cmd::kSettings:
      result_ = SettingsCommand(command);
      break;
    case cmd::kDataFlash:
      result_ = DataFlashCommand(command, hasBlock);
      break;
    case cmd::kKeySource:
      result_ = KeySourceCommand(command);
      break;
    case cmd::kEraseBios:
      result_ = EraseCommand();
      break;
    case cmd::kContrast:
      result_ = ContrastCommand(command);
      break;
    default:
      result_ = kUnknownCommand;
      break;
  }
}

void SimulatedGauge::PrepareReply(std::span<const std::uint8_t> content, GaugeBlock block) {
  // The filler keeps the unused bytes from being zeros, and the trailing byte follows the payload.
  reply_ = filler_;
  std::copy_n(content.begin(), std::min(content.size(), kPayloadSize), reply_.begin());
  reply_[kPayloadSize] = kTrailingReplyByte;
  const auto& override = lengthOverride_.at(static_cast<std::size_t>(block));
  // With no override, the length is the content's, at most kPayloadSize: 48 for the info block.
  replyLength_ = override ? *override : static_cast<std::uint16_t>(std::min(content.size(), kPayloadSize));
}

void SimulatedGauge::PrepareEmptyReply() {
  reply_.fill(0);
  replyLength_ = 0;
}

std::vector<std::uint8_t> SimulatedGauge::BiosHeaderReply() const {
  // A BIOS erased or left half-written reads as erased flash.
  if (!biosValid_) return std::vector<std::uint8_t>(256, 0xFF);
  // The first 256 bytes of the area, the same length as the erased case.
  return std::vector<std::uint8_t>(bios_.begin(), bios_.begin() + 256);
}

std::vector<std::uint8_t> SimulatedGauge::DataVersionReply() const {
  if (!dataValid_) return std::vector<std::uint8_t>(16, 0xFF);
  return std::vector<std::uint8_t>(dataFlash_.begin(), dataFlash_.begin() + 16);
}

std::uint16_t SimulatedGauge::InfoCommand(const SentCommand& command) {
  // Checked first, so during a handshake a value16 equal to expectedAnswer_ counts as the answer,
  // even if it is 0 or kEndOfUpdate.
  if (command.value32 == 0 && awaitingAnswer_ && command.value16 == expectedAnswer_) {
    awaitingAnswer_ = false;
    keyReleased_ = true;
    PrepareEmptyReply();
    return 0;
  }
  if (command.value32 == 0 && command.value16 == 0) {
    // A new handshake: the key stays locked until this info block is answered.
    PrepareReply(info_, GaugeBlock::Info);
    // The CRC covers the reported reply length, so an override of the info length also changes the
    // expected answer.
    const std::size_t crcLength = std::min<std::size_t>(replyLength_, kPayloadSize);
    expectedAnswer_ = static_cast<std::uint16_t>(Crc16(reply_.data(), crcLength) ^ cmd::kInfoAnswerXor);
    awaitingAnswer_ = true;
    keyReleased_ = false;
    return 0;
  }
  if (command.value32 == 0 && command.value16 == cmd::kEndOfUpdate) {
    // End of the run: what was written is now what the gauge runs.
    if (biosErased_) biosValid_ = true;
    if (dataWriteOpen_) dataValid_ = true;
    biosPrepared_ = false;
    biosErased_ = false;
    dataWriteOpen_ = false;
    ++updateRunsEnded_;
    PrepareEmptyReply();
    return 0;
  }
  // A wrong answer ends the handshake.
  awaitingAnswer_ = false;
  keyReleased_ = false;
  PrepareEmptyReply();
  return kBadParameter;
}

std::uint16_t SimulatedGauge::KeySourceCommand(const SentCommand& command) {
  // Even a released key is refused for the wrong arguments, before the sequence is checked.
  if (command.value16 != cmd::kKeySourceValue || command.value32 != 0) return kBadParameter;
  if (!keyReleased_) {
    PrepareEmptyReply();
    return kOutOfSequence;
  }
  PrepareReply(keySource_, GaugeBlock::KeySource);
  return 0;
}

std::uint16_t SimulatedGauge::BiosCommand(const SentCommand& command, bool hasBlock) {
  if (command.value16 == cmd::kBiosPrepare) return BiosPrepare(command, hasBlock);
  if (command.value16 == cmd::kBiosProgram) return BiosProgram(command, hasBlock);
  return kBadParameter;
}

std::uint16_t SimulatedGauge::BiosPrepare(const SentCommand& command, bool hasBlock) {
  // Needs a released key and a pending block, and the address must be the start of the BIOS.
  if (!keyReleased_ || !hasBlock) return kOutOfSequence;
  if (command.value32 != kBiosStartAddress) return kBadParameter;
  // The first block must descramble to an image header that fits the BIOS
  // area, or the host has the wrong key and everything it programs would be
  // garbage.
  std::array<std::uint8_t, kBiosBlockSize> block;
  std::copy_n(pending_.begin(), block.size(), block.begin());
  DescrambleBiosBlock(block.data(), Key());
  const std::uint32_t end = ReadLittleEndian32(block.data() + kBiosEndAddressOffset);
  // The descrambled header needs the signature and an end address above the start and no higher
  // than kBiosAreaEnd. An end equal to kBiosStartAddress, an empty image, is refused.
  if (std::memcmp(block.data(), kSignature, kSignatureLength) != 0 || end <= kBiosStartAddress || end > kBiosAreaEnd) {
    return kBadParameter;
  }
  biosPrepared_ = true;
  return 0;
}

std::uint16_t SimulatedGauge::EraseCommand() {
  if (!biosPrepared_) return kOutOfSequence;
  // The images are saved before the erase, so KeepsOldVersions can bring back the BIOS from before
  // the run.
  KeepHeldImages();
  EraseBios();
  biosErased_ = true;
  return 0;
}

std::uint16_t SimulatedGauge::BiosProgram(const SentCommand& command, bool hasBlock) {
  if (!biosErased_ || !hasBlock) return kOutOfSequence;
  const std::uint32_t address = command.value32;
  // address < start is tested first, so the subtractions cannot wrap. Start + 2 × kBiosBlockSize
  // is accepted, start + 1 is misaligned, and the last block allowed starts at kBiosCapacity -
  // kBiosBlockSize.
  if (address < kBiosStartAddress || (address - kBiosStartAddress) % kBiosBlockSize != 0 ||
      address - kBiosStartAddress > kBiosCapacity - kBiosBlockSize) {
    return kBadParameter;
  }
  std::array<std::uint8_t, kBiosBlockSize> block;
  std::copy_n(pending_.begin(), block.size(), block.begin());
  DescrambleBiosBlock(block.data(), Key());
  std::copy(block.begin(), block.end(), bios_.begin() + (address - kBiosStartAddress));
  return 0;
}

std::uint16_t SimulatedGauge::DataFlashCommand(const SentCommand& command, bool hasBlock) {
  if (command.value16 != 0) return kBadParameter;
  if (!hasBlock) {
    // Without a block, only page 0 reads the database version, its first 16 bytes.
    if (command.value32 != 0) return kOutOfSequence;
    PrepareReply(DataVersionReply(), GaugeBlock::DataVersion);
    return 0;
  }
  if (command.value32 >= kDataFlashPages) return kBadParameter;
  // A database being rewritten is not installed until the run ends.
  KeepHeldImages();
  dataValid_ = false;
  dataWriteOpen_ = true;
  // The block fills page value32: page 3 starts at 3 × kFlashPageSize.
  std::copy_n(pending_.begin(), kFlashPageSize, dataFlash_.begin() + command.value32 * kFlashPageSize);
  return 0;
}

std::uint16_t SimulatedGauge::SettingsCommand(const SentCommand& command) {
  if (command.value16 == cmd::kReadSettingsValue && command.value32 == 0) {
    PrepareReply(settings_, GaugeBlock::Settings);
    return 0;
  }
  // Storing the contrast: the word carries the contrast twice (the second
  // copy masked with 0x24) and the value repeats the word, as a check.
  const std::uint8_t low = static_cast<std::uint8_t>(command.value16);
  const std::uint8_t high = static_cast<std::uint8_t>(command.value16 >> 8);
  // For contrast 0x10: low 0x10, high 0x34, value16 0x3410 and value32 0x865F000A, since 0x3410 +
  // 0x524F = 0x865F.
  if (low > 0x3F || high != (low ^ 0x24) || (command.value32 & 0xFFFF) != 0x000A ||
      (command.value32 >> 16) != static_cast<std::uint32_t>(command.value16) + 0x524F) {
    return kBadParameter;
  }
  // The stored contrast survives power cuts; the display contrast does not.
  storedContrast_ = low;
  return 0;
}

std::uint16_t SimulatedGauge::ClockCommand(const SentCommand& command) {
  struct Range {
    std::uint32_t low, high;
  };
  // Seconds, minutes, hours, day, weekday, (unused), month, year.
  static constexpr Range kRanges[8] = {{0, 59}, {0, 59}, {0, 23},  {1, 31},
                                       {0, 6},  {0, 0xFFFFFFFF}, {1, 12}, {2000, 2099}};
  if (command.value16 >= 8) return kBadParameter;
  const Range range = kRanges[command.value16];
  // value16 picks the field. Year 2024 in field 7 is accepted and 2100 refused; field 5 takes any
  // value.
  if (command.value32 < range.low || command.value32 > range.high) return kBadParameter;
  clock_[command.value16] = command.value32;
  return 0;
}

std::uint16_t SimulatedGauge::ContrastCommand(const SentCommand& command) {
  if (command.value16 > 0x3F) return kBadParameter;
  // Held only in RAM; CutPower clears it.
  displayContrast_ = command.value16;
  displayContrastArgument_ = command.value32;
  return 0;
}

}  // namespace ovg
