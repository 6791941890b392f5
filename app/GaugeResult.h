#pragma once
// What one gauge's run did, as data: the record behind its result line, the
// summary, the JSON object of --json, the service record of --log and the
// journal's entry. Whatever records a result takes it from here; nothing
// reads a result back from a text shown.
#include <chrono>
#include <string>

#include "app/GaugeIdentity.h"
#include "app/GaugeUpdater.h"

namespace ovg {

// What a front end asks of one gauge.
enum class GaugeAction { Identify, Update, Set };

// "info", "update", "set": the names --json, --log and the journal use.
const char* ActionName(GaugeAction action);

// How a run ended, one kind for each way a record may need to be told apart.
enum class ResultKind {
  Updated,      // update: an image written, the closing command sent
  UpToDate,     // update: nothing to write; clock and contrast as chosen
  Identified,   // info: the gauge identified
  Set,          // set: clock and contrast as chosen
  Failed,       // a report, a write or the check after the update failed
  Refused,      // nothing was sent that changes the gauge: it was not accepted
                // (wrong answer, a newer tool needed, an image it cannot take,
                // no access to its node, not connected)
  Busy,         // another program held it: nothing was sent
  Interrupted,  // a stop request ended the run before it was over
};

// "updated", "up_to_date", "identified", "set", "failed", "refused", "busy",
// "interrupted".
const char* ResultKindName(ResultKind kind);
// Whether the run did what it was asked to.
constexpr bool Succeeded(ResultKind kind) {
  return kind == ResultKind::Updated || kind == ResultKind::UpToDate || kind == ResultKind::Identified ||
         kind == ResultKind::Set;
}

// What info found: the images an update compares with, where they come from
// and which of them it would write.
struct GaugeInfo {
  std::string carriedBios, carriedDatabase;
  bool biosFromFile = false, databaseFromFile = false;
  bool writesBios = false, writesDatabase = false;
  // It shows NO BIOS or NO DATA: an update was stopped halfway.
  bool updateAgain = false;
};

struct GaugeResult {
  GaugeAction command = GaugeAction::Identify;
  // The name the gauge is listed under: its serial number, or
  // gauge::kSerialMissing for one that has none.
  std::string listedName;
  std::string port;     // the USB port it is plugged into; empty when unknown
  Versions before;
  Versions after;       // "?" where a run stopped half-way left it unknown
  // From the updater's record of the run: the images written completely,
  // and the part it was in when it failed.
  bool wroteBios = false;
  bool wroteDatabase = false;
  // The SHA-256 (64 lower-case hex digits) of each image written completely;
  // empty for an image not written.
  std::string biosSha256;
  std::string databaseSha256;
  UpdatePart failedIn = UpdatePart::None;
  bool clockSet = false;
  int contrastSet = -1;  // the contrast set, -1 when it was left alone
  // After an update: the gauge was identified again (after holds what it
  // showed then).
  bool checkedAfter = false;
  ResultKind kind = ResultKind::Failed;
  std::string message;  // "OK", or why the run failed
  std::string advice;   // what may help, for a message that needs it
  GaugeInfo info;       // info only
  double seconds = 0;
  // When the run was concluded, on the wall clock.
  std::chrono::system_clock::time_point finishedAt{};
  // The record's own identity, a random UUID ("8-4-4-4-12" lower-case hex)
  // given when the run is concluded: a record delivered twice, or kept in
  // several places, is still one record.
  std::string recordId;
  // Who vouches for each image written: the SHA-256 (64 lower-case hex
  // digits) of the signing key's public key in DER, kSignerCarried or
  // kSignerUnsigned; empty for an image not written.
  std::string biosSigner;
  std::string databaseSigner;
  // The recordId of the update whose check this record completes (a gauge
  // back from its restart after the run stopped waiting); empty otherwise.
  std::string completes;

  bool ok() const { return Succeeded(kind); }
  bool busy() const { return kind == ResultKind::Busy; }
  // Concludes the run: its kind, its message and the moment, and gives the
  // record its identity unless it has one.
  void Conclude(ResultKind how, std::string text);
};

// The signer of an image the program carries, and of a file taken without
// a signature (--allow-unsigned).
inline constexpr const char* kSignerCarried = "carried";
inline constexpr const char* kSignerUnsigned = "unsigned";

// A new random record identity, as GaugeResult::recordId holds it.
std::string NewRecordId();

// "bios", "database", "clock and contrast", "closing"; empty for None.
const char* PartName(UpdatePart part);

// Whatever keeps a concluded result: the service log, the journal, the
// summary. Record is called once per result, from the thread that concluded
// it, before the result is shown anywhere; a keeper that several runs share
// takes its own lock.
class ResultRecorder {
 public:
  virtual void Record(const GaugeResult& result) = 0;

 protected:
  ~ResultRecorder() = default;
};

}  // namespace ovg
