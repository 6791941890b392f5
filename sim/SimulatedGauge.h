#pragma once
// A gauge in software, answering the three feature reports the way the device
// does: command report 2 (SetFeature), data report 1 (SetFeature to send a
// block, GetFeature to read a reply) and status report 3 (GetFeature).
//
// What it holds:
//   - an info block (signature "ER14", boot-loader version at 32-33, the
//     tool version it requires at 34-35), a key source block and a settings
//     block, all freely editable so tests can carry any header bytes;
//   - a BIOS area starting at flash address 0x4000 and a data flash of
//     528-byte pages, which tests compare with the carried images;
//   - the six clock fields, the display contrast and the stored contrast.
//
// How it tells the requests apart:
//   - 1/0 reads the info block and starts the handshake; the next 1/x with
//     x == Crc16(info reply) ^ 0x6D29 answers it and releases the key source
//     block (8/58); any other answer is refused and the key stays locked.
//     1/5 ends an update run: only then does a freshly written BIOS or
//     database count as installed.
//   - A data report written since the last command is the block that command
//     acts on. So 6/0/0 with a block pending programs data flash page 0, and
//     6/0/0 with nothing pending reads the data version block. 4/2, 4/1 and
//     6/page refuse to run without a pending block.
//   - 4/2/0x4000 prepares a BIOS write only after the handshake and only when
//     the pending block descrambles to an image header ("ER14", an end
//     address at 48 inside the BIOS area); 14 erases
//     the BIOS only after a prepare; 4/1/address programs only after an erase.
//   - Status 0/0/0 changes nothing: the status report always describes the
//     request before it (result, and length of the last reply).
//
// Faults are armed per kind of report and count matching reports from the
// moment they are armed. A vanished gauge fails every report until
// Reconnect(), which behaves like a power cycle: the handshake, any write in
// progress and a restart not yet begun are forgotten, the flash contents are
// kept.
//
// Power cut: the gauge keeps only what is in its flash. The BIOS area and the
// data flash hold whatever was programmed before the power went, block for
// block, and a BIOS or database being rewritten stays marked as not
// installed, because only the closing command 1/5 marks it installed: until
// an update ends with that command the gauge identifies with a BIOS header or
// data version block of erased flash, which the updater shows as "NO BIOS" /
// "NO DATA". Everything the gauge holds in RAM is gone: the handshake and the
// released key, the erase preparation and the erase itself as a step of a
// run, a pending data report, a database write left open, a restart under
// way, the display contrast (the stored one is in flash). The clock runs on
// its own cell and keeps its fields. A cut at a report is the gauge losing
// power as that report arrives: it is not acted on, and the host sees it
// fail. Without power the gauge answers nothing; a transport that carries it
// takes it off its bus (OnPowerCut) and, when the power is back
// (RestorePower), puts it on again as a new device with the same serial
// number. A power cut has nothing to do with the RestartPlan: the gauge comes
// back plainly, with what its flash holds.
//
// Restart: a real gauge restarts after the closing command 1/5 into what it
// now holds. It answers that command, then answers nothing more, leaves the
// bus and comes back as a new device. The gauge decides what it reports when
// it is back (its RestartPlan, faults included); the transport that carries
// it (in-memory platform, kernel HID device, the Windows stand-in) takes it
// off its bus and back on at the plan's times. A gauge whose transport sets
// no OnRestart handler carries on without restarting.
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/BiosScrambler.h"
#include "app/ImageLayout.h"
#include "base/FeatureReports.h"

namespace ovg {

enum class ReportKind {
  Command,     // SetFeature of report 2
  DataWrite,   // SetFeature of report 1
  DataRead,    // GetFeature of report 1
  StatusRead,  // GetFeature of report 3
};

// Picks commands by code and, where given, by their values.
struct CommandMatch {
  std::optional<std::uint8_t> code = std::nullopt;
  std::optional<std::uint16_t> value16 = std::nullopt;
  std::optional<std::uint32_t> value32 = std::nullopt;
};

struct SentCommand {
  std::uint8_t code = 0;
  std::uint16_t value16 = 0;
  std::uint32_t value32 = 0;
  friend bool operator==(const SentCommand&, const SentCommand&) = default;
};

// One report as the gauge saw it: what the host sent, or what the gauge
// returned (the buffer after the get). ok is the result the host received.
struct ReportRecord {
  bool set = false;  // SetFeature (host to gauge) or GetFeature
  std::uint8_t reportId = 0;
  std::vector<std::uint8_t> bytes;
  bool ok = false;
};

// How a gauge comes back from its restart after the closing command.
enum class RestartFault {
  None,              // with the versions it now holds
  NeverReturns,      // it stays off the bus
  KeepsOldVersions,  // the new images did not take: it reports what it held before the run
  LosesSerial,       // without a serial number
  BackAsAnother,     // under another serial number (RestartPlan::backAs), as if another gauge took its place
  RestartsAgain,     // back, but it starts once more at the first report it is sent, and is back again
};

// When and how the gauge restarts; the transport keeps the times.
struct RestartPlan {
  // From the answer to the closing command until it leaves the bus.
  std::chrono::milliseconds leaveAfter{50};
  // From leaving the bus until it is back (a late return is a long one).
  std::chrono::milliseconds returnAfter{300};
  RestartFault fault = RestartFault::None;
  // The serial number it is back under, for BackAsAnother.
  std::u16string backAs;
};

// The replies whose length field tests may want to stretch.
enum class GaugeBlock { Info, KeySource, Settings, BiosHeader, DataVersion };

class SimulatedGauge final : public FeatureReportDevice {
 public:
  static constexpr std::size_t kReplySize = 1025;
  // Non-zero results the gauge answers with.
  static constexpr std::uint16_t kUnknownCommand = 1;
  static constexpr std::uint16_t kOutOfSequence = 2;
  static constexpr std::uint16_t kBadParameter = 3;
  static constexpr std::uint16_t kRefused = 4;  // default of RefuseCommand
  // The byte the gauge sends after the 1024-byte payload of a data reply.
  static constexpr std::uint8_t kTrailingReplyByte = 0xEE;

  // A blank gauge: default info, key source and settings blocks, BIOS area
  // and data flash erased (so it identifies with "NO BIOS" and "NO DATA").
  explicit SimulatedGauge(std::u16string serialNumber = u"OVG-SIM-0001");

  // A gauge holding an older BIOS (1.4) and an older database (0.9).
  static void MakeNeedingBothImages(SimulatedGauge& gauge);
  // A gauge holding exactly the given images.
  static void MakeUpToDate(SimulatedGauge& gauge, std::span<const std::uint8_t> bios,
                           std::span<const std::uint8_t> flash);
  // A gauge whose BIOS is erased and whose database is the given image.
  static void MakeWithoutBios(SimulatedGauge& gauge, std::span<const std::uint8_t> flash);

  bool GetFeature(void* buffer, std::int32_t length) override;
  bool SetFeature(void* buffer, std::int32_t length) override;

  // --- What the gauge carries ----------------------------------------------
  const std::u16string& SerialNumber() const { return serialNumber_; }
  void SetSerialNumber(std::u16string serial) { serialNumber_ = std::move(serial); }
  // The reply bytes of 1/0, 8/58 and 5/256; edit them to carry any header.
  std::vector<std::uint8_t>& InfoBlock() { return info_; }
  std::vector<std::uint8_t>& KeySourceBlock() { return keySource_; }
  std::vector<std::uint8_t>& SettingsBlock() { return settings_; }
  const std::vector<std::uint8_t>& InfoBlock() const { return info_; }
  const std::vector<std::uint8_t>& KeySourceBlock() const { return keySource_; }
  const std::vector<std::uint8_t>& SettingsBlock() const { return settings_; }
  void SetBootLoaderVersion(std::uint8_t major, std::uint8_t minor);
  void SetRequiredToolVersion(std::uint8_t major, std::uint8_t minor);
  // The key the gauge descrambles BIOS blocks with (from its key source).
  BlockKey Key() const;

  // Writes an image into the BIOS area from 0x4000 (rest erased) as an
  // installed BIOS.
  void LoadBios(std::span<const std::uint8_t> image);
  void EraseBios();
  // Writes an image into the data flash from page 0 (rest erased) as an
  // installed database.
  void LoadDataFlash(std::span<const std::uint8_t> image);
  void EraseDataFlash();
  // Puts back what the flash held when the gauge was last seen (both areas
  // whole, and whether each image counts as installed), as a gauge that was
  // without power in between holds it.
  void RestoreFlash(std::span<const std::uint8_t> bios, bool biosInstalled, std::span<const std::uint8_t> flash,
                    bool databaseInstalled);
  // The BIOS area from address 0x4000, and the data flash from page 0.
  std::span<const std::uint8_t> Bios() const { return bios_; }
  std::span<const std::uint8_t> DataFlash() const { return dataFlash_; }
  // Whether the area begins with exactly these bytes.
  bool HoldsBios(std::span<const std::uint8_t> image) const;
  bool HoldsDataFlash(std::span<const std::uint8_t> image) const;
  // Whether the BIOS / database counts as installed (not erased, no write
  // left unfinished without 1/5).
  bool BiosInstalled() const { return biosValid_; }
  bool DatabaseInstalled() const { return dataValid_; }

  // Clock field by index (0 seconds, 1 minutes, 2 hours, 3 day, 6 month,
  // 7 year); empty until set.
  std::optional<std::uint32_t> ClockField(std::size_t index) const { return clock_.at(index); }
  // 20/contrast/argument and the contrast stored with 5/v/w.
  std::optional<std::uint16_t> DisplayContrast() const { return displayContrast_; }
  std::optional<std::uint32_t> DisplayContrastArgument() const { return displayContrastArgument_; }
  std::optional<std::uint8_t> StoredContrast() const { return storedContrast_; }
  int UpdateRunsEnded() const { return updateRunsEnded_; }

  // --- Faults --------------------------------------------------------------
  // The n-th report of the kind from now on fails (transport failure).
  void FailReport(ReportKind kind, int nth = 1);
  // The n-th matching command report from now on fails in transport.
  void FailCommand(CommandMatch match, int nth = 1);
  // The n-th matching command from now on is refused with this result.
  void RefuseCommand(CommandMatch match, std::uint16_t result = kRefused, int nth = 1);
  // The gauge vanishes at the n-th report of the kind (or matching command)
  // from now on: that report and every later one fails until Reconnect().
  void VanishAt(ReportKind kind, int nth);
  void VanishAtCommand(CommandMatch match, int nth = 1);
  void ClearFaults() { faults_.clear(); }
  // Overrides the length field the status report gives after this block.
  void SetReplyLength(GaugeBlock block, std::uint16_t length);
  // A gauge that puts the report ID in byte 0 of its replies, shifting the
  // payload by one.
  void SetEchoesReportId(bool echo) { echoesReportId_ = echo; }

  bool Present() const { return present_; }
  void Vanish();
  void Reconnect();

  // --- Power ---------------------------------------------------------------
  // The power goes at the n-th report of the kind (or matching command) from
  // now on, counted like VanishAt: that report fails and is not acted on.
  void PowerCutAt(ReportKind kind, int nth);
  void PowerCutAtCommand(CommandMatch match, int nth = 1);
  // The power goes now: RAM is lost, the flash kept (see above). Calls
  // OnPowerCut once; a gauge already without power is left as it is.
  void CutPower();
  // The power is back: the gauge starts afresh from its flash and answers
  // again. The transport then puts it on its bus.
  void RestorePower();
  bool Powered() const { return powered_; }
  int PowerCuts() const { return powerCuts_; }
  // Set by a transport that takes the gauge off its bus when its power goes
  // (as with OnVanish); called on the thread of the report, or of CutPower().
  // Without it the gauge stays where it is and answers nothing until
  // RestorePower().
  std::function<void()> OnPowerCut;

  // --- Restart after the closing command -----------------------------------
  RestartPlan& PlannedRestart() { return restartPlan_; }
  const RestartPlan& PlannedRestart() const { return restartPlan_; }
  // Set by a transport that can take the gauge off its bus and back: called
  // once, on the thread of the report, when the gauge has answered the
  // closing command and the status report after it. From then on the gauge
  // answers nothing until FinishRestart().
  std::function<void()> OnRestart;
  bool Restarting() const { return restarting_; }
  // Time passes without a report. A gauge whose closing command was answered
  // restarts on its own even when the host never reads the status after it
  // (a host killed in between): its restart begins now if it has not yet.
  void LetTimePass() { BeginRestartIfDue(); }
  // The gauge has started again: forgets the handshake and applies the
  // plan's fault. False when the plan says it never comes back (it then stays
  // silent); true when the transport is to put it on the bus again, with
  // SerialNumber() as it now is.
  bool FinishRestart();
  int Restarts() const { return restarts_; }
  // Called once each time the gauge vanishes, e.g. to unplug it from an
  // in-memory HID platform.
  std::function<void()> OnVanish;

  // --- Records -------------------------------------------------------------
  const std::vector<ReportRecord>& Records() const { return records_; }
  void ClearRecords() { records_.clear(); }
  // A gauge run thousands of times over (sweeps, benchmarks) need not keep
  // a copy of every report: with false, nothing more is recorded.
  void KeepRecords(bool keep) { keepsRecords_ = keep; }
  // The command reports the gauge received (transport failures left out).
  std::vector<SentCommand> Commands() const;
  // The payloads of the data reports the gauge received, in order.
  std::vector<std::vector<std::uint8_t>> DataWrites() const;

 private:
  enum class Outcome { Pass, FailTransport, Refuse, Vanish, PowerCut };
  struct Fault {
    ReportKind kind;
    std::optional<CommandMatch> match;
    int remaining;
    Outcome outcome;
    std::uint16_t result;
  };

  Outcome CheckFaults(ReportKind kind, const SentCommand* command, std::uint16_t& result);
  bool Record(bool set, std::uint8_t reportId, const std::uint8_t* bytes, std::int32_t length, bool ok);
  void Execute(const SentCommand& command);
  // Replies with the content (then filler bytes); the length field becomes
  // the content's size unless a test overrides it.
  void PrepareReply(std::span<const std::uint8_t> content, GaugeBlock block);
  void PrepareEmptyReply();
  std::vector<std::uint8_t> BiosHeaderReply() const;
  std::vector<std::uint8_t> DataVersionReply() const;

  // Each returns the command's result.
  std::uint16_t InfoCommand(const SentCommand& command);
  std::uint16_t BiosCommand(const SentCommand& command, bool hasBlock);
  std::uint16_t BiosPrepare(const SentCommand& command, bool hasBlock);
  std::uint16_t BiosProgram(const SentCommand& command, bool hasBlock);
  std::uint16_t DataFlashCommand(const SentCommand& command, bool hasBlock);
  std::uint16_t SettingsCommand(const SentCommand& command);
  std::uint16_t ClockCommand(const SentCommand& command);
  std::uint16_t KeySourceCommand(const SentCommand& command);
  std::uint16_t EraseCommand();
  std::uint16_t ContrastCommand(const SentCommand& command);
  // Keeps what the gauge holds before a run's first write, for a restart
  // that comes back with it.
  void KeepHeldImages();
  // Starts the restart the closing command asked for; true when it did.
  bool BeginRestartIfDue();
  void ResetSession();

  std::u16string serialNumber_;
  std::vector<std::uint8_t> info_;
  std::vector<std::uint8_t> keySource_;
  std::vector<std::uint8_t> settings_;
  std::vector<std::uint8_t> bios_;
  std::vector<std::uint8_t> dataFlash_;
  bool biosValid_ = false;
  bool dataValid_ = false;
  bool dataWriteOpen_ = false;

  std::array<std::optional<std::uint32_t>, 8> clock_{};
  std::optional<std::uint16_t> displayContrast_;
  std::optional<std::uint32_t> displayContrastArgument_;
  std::optional<std::uint8_t> storedContrast_;
  int updateRunsEnded_ = 0;

  // Session state: what the host has done since the gauge was plugged in.
  bool awaitingAnswer_ = false;
  std::uint16_t expectedAnswer_ = 0;
  bool keyReleased_ = false;
  bool biosPrepared_ = false;
  bool biosErased_ = false;
  bool pendingData_ = false;
  std::array<std::uint8_t, 1024> pending_{};
  std::array<std::uint8_t, kReplySize> reply_{};
  std::array<std::uint8_t, kReplySize> filler_{};
  std::uint16_t result_ = 0;
  std::uint16_t replyLength_ = 0;

  std::array<std::optional<std::uint16_t>, 5> lengthOverride_{};
  bool echoesReportId_ = false;
  bool present_ = true;
  bool powered_ = true;
  int powerCuts_ = 0;
  RestartPlan restartPlan_;
  bool restartDue_ = false;
  std::atomic<bool> restarting_{false};
  int restarts_ = 0;
  struct HeldImages {
    std::vector<std::uint8_t> bios, dataFlash;
    bool biosValid, dataValid;
  };
  std::optional<HeldImages> heldBeforeRun_;
  // A RestartsAgain gauge is back from its first start and starts again.
  bool restartingAgain_ = false;
  std::vector<Fault> faults_;
  std::vector<ReportRecord> records_;
  bool keepsRecords_ = true;
};

}  // namespace ovg
