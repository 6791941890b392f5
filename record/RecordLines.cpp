/*
 * Formats one result for the records: the images it wrote, its versions with unknown ones blanked,
 * its seconds, its line of text, and its --log line with the CSV quoting left to CsvLine and
 * RecordCsvLine.
 */
#include "record/RecordLines.h"

#include <cstdio>

#include "record/RecordTime.h"
#include "record/TextFields.h"

namespace ovg::record {
namespace {

// "bios database": the parts written, for a CSV field.
std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) text += (text.empty() ? "" : " ") + part;
  return text;
}

}  // namespace

std::vector<std::string> Written(const GaugeResult& r) {
  std::vector<std::string> written;
  // BIOS is always listed before the database, whatever order they were written in.
  if (r.wroteBios) written.emplace_back("bios");
  if (r.wroteDatabase) written.emplace_back("database");
  return written;
}

std::string RecordedVersion(const std::string& version) {
  // Both markers of an unknown version become empty, so the journal leaves the field out and the
  // CSV column stays blank.
  return version == "?" || version == gauge::kNoVersion ? std::string() : version;
}

std::string Seconds(double seconds) {
  char text[32];
  // One decimal: 2.34 seconds gives "1.2"-style text, here "2.3".
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

std::string ResultLine(const GaugeResult& r) {
  // The message of a gauge another program held names the gauge itself.
  std::string line = r.busy() ? r.message : gauge::Label(r.listedName, r.port) + ": " + r.message;
  // Versions are added only to a result that is ok. An Update must also have been checked after
  // writing; other commands always get them.
  if (r.ok() && (r.checkedAfter || r.command != GaugeAction::Update)) line += ", BIOS " + r.after.bios + ", database " + r.after.database;
  return line + " (" + Seconds(r.seconds) + " s)";
}

std::string ServiceRecordHeader(std::span<const std::string_view> columns) {
  // The column names as one CSV line. For kHeaderCurrent that is 22 names followed by CR LF.
  return CsvLine(std::vector<std::string>(columns.begin(), columns.end())) + "\r\n";
}

std::string ServiceRecordLine(const GaugeResult& r, const std::string& bench, const std::string& program) {
  // The columns of record::kHeaderCurrent, in its order.
  return RecordCsvLine({RecordTime(r.finishedAt), ActionName(r.command), r.listedName, RecordedVersion(r.before.boot),
                        RecordedVersion(r.before.bios), RecordedVersion(r.before.database),
                        RecordedVersion(r.after.bios), RecordedVersion(r.after.database), r.clockSet ? "yes" : "no",
                        r.contrastSet >= 0 ? std::to_string(r.contrastSet) : "no", r.message, Joined(Written(r)),
                        r.port, ResultKindName(r.kind), r.biosSha256, r.databaseSha256, bench, program, r.recordId,
                        r.biosSigner, r.databaseSigner, r.completes}) +
         "\r\n";
}

}  // namespace ovg::record
