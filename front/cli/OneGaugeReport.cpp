/*
 * Prints one gauge's report as lines of text: status texts and progress go to the human stream,
 * failures and warnings to err, and identify results to out, as text or as one JSON object. On a
 * terminal a progress line is rewritten in place with a carriage return and left without its line
 * end, so every method that prints anything else first calls EndProgressLine. Each public method
 * holds the mutex for its whole body, and the private helpers run under that lock. With quiet set,
 * Status and ShowProgress print nothing.
 */
#include "front/cli/OneGaugeReport.h"

#include "record/JsonWriter.h"

namespace ovg::cli {
namespace {

std::string VersionsLine(const std::string& head, const Versions& v) {
  return head + ": bootloader " + v.boot + ", BIOS " + v.bios + ", database " + v.database;
}

}  // namespace

// Closes an open progress line so the next text starts on a line of its own; when no progress line
// is open it does nothing. The caller holds the mutex.
void OneGaugeReport::EndProgressLine() {
  if (!progressLineOpen_) return;
  std::fputc('\n', streams_.human);
  progressLineOpen_ = false;
}

void OneGaugeReport::Status(int, const std::string& text) {
  std::lock_guard lock(mutex_);
  if (quiet_) return;
  EndProgressLine();
  // The text is kept so that later progress lines name the step, and the tenths gate is reset so
  // that a new step prints its first tenth again when the output is not a terminal.
  phase_ = text;
  tenths_.Reset();
  std::fprintf(streams_.human, "%s\n", text.c_str());
  std::fflush(streams_.human);
}

void OneGaugeReport::ShowProgress(int, const Progress& p) {
  std::lock_guard lock(mutex_);
  if (quiet_) return;
  // Casting to long long matches the %lld conversions, whatever the width of the fields in
  // Progress.
  const auto position = static_cast<long long>(p.position);
  const auto maximum = static_cast<long long>(p.maximum);
  if (streams_.terminal) {
    // The carriage return with no line end lets the next call draw over this line, and %3d keeps
    // the percentage three columns wide.
    std::fprintf(streams_.human, "\r  %s: %lld of %lld bytes, %3d%%", phase_.c_str(), position, maximum, p.percent);
    progressLineOpen_ = true;
  } else if (tenths_.Passes(p.percent)) {
    std::fprintf(streams_.human, "  %s: %lld of %lld bytes, %d%%\n", phase_.c_str(), position, maximum, p.percent);
  }
  std::fflush(streams_.human);
}

void OneGaugeReport::EndProgress(int) {
  std::lock_guard lock(mutex_);
  EndProgressLine();
  // Resetting here means the next write's tenths start over from the beginning.
  tenths_.Reset();
}

void OneGaugeReport::UpdateBegins(int, const GaugeResult& result) {
  std::lock_guard lock(mutex_);
  EndProgressLine();
  // Prints the versions before the update, for example "Gauge <label>: bootloader a, BIOS b,
  // database c".
  std::fprintf(streams_.human, "%s\n", VersionsLine("Gauge " + gauge::Label(result.listedName, result.port), result.before).c_str());
  std::fflush(streams_.human);
}

void OneGaugeReport::Note(const std::string& line) {
  std::lock_guard lock(mutex_);
  EndProgressLine();
  std::fprintf(streams_.human, "%s\n", line.c_str());
  std::fflush(streams_.human);
}

void OneGaugeReport::Finish(int, const GaugeResult& r) {
  std::lock_guard lock(mutex_);
  EndProgressLine();
  // The after-line is printed whenever the gauge was read back, even when the run failed.
  if (r.checkedAfter) {
    std::fprintf(streams_.human, "%s\n", VersionsLine("Gauge " + gauge::Label(r.listedName, r.port) + " now", r.after).c_str());
  }
  // The cases are tried in order: a failure first, then identify, then set, then an update whose
  // gauge was not read back, and otherwise a completed update.
  if (!r.ok()) {
    PrintFailure(r);
  } else if (r.command == GaugeAction::Identify) {
    PrintInfo(r);
  } else if (r.command == GaugeAction::Set) {
    std::string done = r.clockSet ? "clock set" : "";
    // A negative contrastSet means the contrast was not set. For example, clockSet true with
    // contrast 5 gives "clock set, contrast 5", and clockSet false with contrast 5 gives "contrast
    // 5".
    if (r.contrastSet >= 0) done += (done.empty() ? "contrast " : ", contrast ") + std::to_string(r.contrastSet);
    std::fprintf(streams_.human, "Gauge %s: %s\n", gauge::Label(r.listedName, r.port).c_str(), done.c_str());
  } else if (!r.checkedAfter) {
    // The run ended well but the versions could not be checked, so its message goes to err as a
    // warning instead of "Update complete.".
    std::fprintf(streams_.err, "ovgauge: warning: %s\n", r.message.c_str());
  } else {
    std::fprintf(streams_.human, "Update complete.\n");
  }
  // Finish may write to either stream, so both are flushed.
  std::fflush(streams_.human);
  std::fflush(streams_.err);
}

void OneGaugeReport::PrintFailure(const GaugeResult& r) {
  std::fprintf(streams_.err, "ovgauge: %s\n", r.message.c_str());
  // Advice, when there is any, goes indented under the message.
  if (!r.advice.empty()) std::fprintf(streams_.err, "  %s\n", r.advice.c_str());
}

void OneGaugeReport::PrintInfo(const GaugeResult& r) {
  const Versions& v = r.before;
  const GaugeInfo& i = r.info;
  // In JSON mode the result is one object on out and nothing else.
  if (json_) {
    std::vector<std::string> writes;
    if (i.writesBios) writes.emplace_back("bios");
    if (i.writesDatabase) writes.emplace_back("database");
    // "carried" holds the versions an update compares with and writes,
    // "image_files" which of them come from --bios and --database.
    record::JsonObject json;
    // A gauge listed as kSerialMissing gets an empty serial string.
    json.Add("serial", r.listedName == gauge::kSerialMissing ? std::string() : r.listedName);
    json.AddTextOrNull("port", r.port);
    json.Add("gauge", record::JsonObject().Add("bootloader", v.boot).Add("bios", v.bios).Add("database", v.database))
            .Add("carried", record::JsonObject().Add("bios", i.carriedBios).Add("database", i.carriedDatabase))
            .Add("image_files", record::JsonObject().Add("bios", i.biosFromFile).Add("database", i.databaseFromFile))
            .Add("update_writes", writes)
            .Add("up_to_date", writes.empty())
            .Add("needs_update_again", i.updateAgain);
    std::fprintf(streams_.out, "%s\n", json.Text().c_str());
    return;
  }
  std::FILE* out = streams_.out;
  std::fprintf(out, "Gauge %s\n", gauge::Label(r.listedName, r.port).c_str());
  std::fprintf(out, "  Bootloader:   %s\n", v.boot.c_str());
  // %-8s pads the version to eight columns, so the parentheses of the two rows line up.
  std::fprintf(out, "  Bios-Version: %-8s (%s %s)\n", v.bios.c_str(), i.biosFromFile ? "file" : "carried",
               i.carriedBios.c_str());
  std::fprintf(out, "  Database:     %-8s (%s %s)\n", v.database.c_str(), i.databaseFromFile ? "file" : "carried",
               i.carriedDatabase.c_str());
  if (i.writesBios || i.writesDatabase) {
    std::fprintf(out, "An update writes:%s%s\n", i.writesBios ? " BIOS" : "", i.writesDatabase ? " database" : "");
  } else {
    std::fprintf(out, "Up to date: an update writes nothing (--all writes both images)\n");
  }
  if (i.updateAgain) std::fprintf(out, "The last update of this gauge did not end: an update writes it again\n");
}

}  // namespace ovg::cli
