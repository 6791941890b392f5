/*
 * Turns one gauge result into the journal's entry. PriorityOf ranks the result's kind as a syslog
 * level, and JournalFields lists the fields as "NAME=value" in a fixed order, MESSAGE first. The
 * text line, the versions and the images written come from RecordLines, and the field names from
 * ServiceRecord.
 */
#include "record/JournalEntry.h"

#include <cstdio>

#include "record/RecordTime.h"
#include "record/RecordLines.h"
#include "record/ServiceRecord.h"

namespace ovg::record {

JournalPriority PriorityOf(ResultKind kind) {
  // The four kinds that succeeded break out of the switch and end at Info, as does any value the
  // switch does not name.
  switch (kind) {
    case ResultKind::Failed:
      return JournalPriority::Error;
    case ResultKind::Refused:
      return JournalPriority::Warning;
    case ResultKind::Busy:
    case ResultKind::Interrupted:
      return JournalPriority::Notice;
    case ResultKind::Updated:
    case ResultKind::UpToDate:
    case ResultKind::Identified:
    case ResultKind::Set:
      break;
  }
  return JournalPriority::Info;
}

std::vector<std::string> JournalFields(const GaugeResult& r, const std::string& program) {
  std::vector<std::string> fields;
  // Each field passes through here, so an empty value never becomes a field. PRIORITY, the format
  // and the clock field are never empty.
  auto add = [&](std::string_view name, const std::string& value) {
    if (!value.empty()) fields.push_back(std::string(name) + "=" + value);
  };
  add("MESSAGE", ResultLine(r));
  add("MESSAGE_ID", std::string(record::MessageId(r.kind)));
  add("PRIORITY", std::to_string(static_cast<int>(PriorityOf(r.kind))));
  add(record::kFieldFormat, std::to_string(record::kRecordFormat));
  add(record::kFieldSerial, r.listedName);
  add(record::kFieldPort, r.port);
  add(record::kFieldCommand, ActionName(r.command));
  add(record::kFieldResult, ResultKindName(r.kind));
  add(record::kFieldMessage, r.message);
  // An unknown version is left out, as every empty value.
  add(record::kFieldBootloader, RecordedVersion(r.before.boot));
  add(record::kFieldBiosBefore, RecordedVersion(r.before.bios));
  add(record::kFieldDatabaseBefore, RecordedVersion(r.before.database));
  add(record::kFieldBiosAfter, RecordedVersion(r.after.bios));
  add(record::kFieldDatabaseAfter, RecordedVersion(r.after.database));
  std::string written;
  // The images written, joined by blanks: both give "bios database", none gives empty and the
  // field is dropped.
  for (const auto& part : Written(r)) written += (written.empty() ? "" : " ") + part;
  add(record::kFieldWritten, written);
  add(record::kFieldBiosSha256, r.biosSha256);
  add(record::kFieldDatabaseSha256, r.databaseSha256);
  add(record::kFieldFailedIn, PartName(r.failedIn));
  add(record::kFieldClockSet, r.clockSet ? "yes" : "no");
  // A negative contrastSet means no contrast was set and is sent as "no"; 40 is sent as "40".
  add(record::kFieldContrastSet, r.contrastSet >= 0 ? std::to_string(r.contrastSet) : "no");
  char seconds[32];
  // Two decimals, so 2.3 seconds is sent as "2.30", while the result line shows one decimal.
  std::snprintf(seconds, sizeof seconds, "%.2f", r.seconds);
  add(record::kFieldSeconds, seconds);
  add(record::kFieldTime, RecordTime(r.finishedAt));
  add(record::kFieldVersion, program);
  add(record::kFieldRecordId, r.recordId);
  add(record::kFieldBiosSigner, r.biosSigner);
  add(record::kFieldDatabaseSigner, r.databaseSigner);
  add(record::kFieldCompletes, r.completes);
  return fields;
}

}  // namespace ovg::record
