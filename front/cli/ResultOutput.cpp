/*
 * Turns gauge results into output text. ResultJson builds one JSON object per result through
 * record::JsonObject. SummaryTable lays the results out in padded columns, and OutcomeCounts
 * prints one count line for each result kind.
 */
#include "front/cli/ResultOutput.h"

#include <algorithm>
#include <cstdio>

#include "record/JsonWriter.h"

namespace ovg::cli {
namespace {

record::JsonObject VersionsJson(const Versions& v) {
  // An unknown version is null.
  return record::JsonObject()
      .AddTextOrNull("bootloader", record::RecordedVersion(v.boot))
      .AddTextOrNull("bios", record::RecordedVersion(v.bios))
      .AddTextOrNull("database", record::RecordedVersion(v.database));
}

}  // namespace

std::string ResultJson(const GaugeResult& r) {
  const std::vector<std::string> written = Written(r);
  record::JsonObject json;
  json.Add("serial", r.listedName);
  json.AddTextOrNull("port", r.port);
  json.Add("command", ActionName(r.command))
      .Add("before", VersionsJson(r.before))
      .Add("after", VersionsJson(r.after))
      .Add("written", written);
  // failed_in and contrast_set are always present and are null when no part failed or the contrast
  // was not set, so every object carries the same keys.
  if (r.failedIn != UpdatePart::None) {
    json.Add("failed_in", PartName(r.failedIn));
  } else {
    json.AddNull("failed_in");
  }
  json.Add("clock_set", r.clockSet);
  if (r.contrastSet >= 0) {
    json.Add("contrast_set", r.contrastSet);
  } else {
    json.AddNull("contrast_set");
  }
  // result is "ok" when ok() holds, otherwise "busy" when busy() holds, and "failed" in every
  // other case.
  json.Add("result", r.ok() ? "ok" : (r.busy() ? "busy" : "failed")).Add("message", r.message).Add("seconds", r.seconds, 2);
  json.AddTextOrNull("record_id", r.recordId)
      .AddTextOrNull("bios_signer", r.biosSigner)
      .AddTextOrNull("database_signer", r.databaseSigner)
      .AddTextOrNull("completes", r.completes);
  return json.Text();
}

std::string SummaryTable(const std::vector<GaugeResult>& results) {
  const std::vector<std::string> heads{"SERIAL", "BEFORE", "AFTER", "RESULT", "SECONDS"};
  std::vector<std::vector<std::string>> rows;
  for (const auto& r : results) {
    // BEFORE and AFTER each join the BIOS and database versions with a slash, for example "1.4/7".
    rows.push_back({gauge::Label(r.listedName, r.port), r.before.bios + "/" + r.before.database, r.after.bios + "/" + r.after.database,
                    r.message, record::Seconds(r.seconds)});
  }
  // Each width starts at its header's length and grows to the longest cell in that column, so it
  // is never smaller than any cell and the subtractions below cannot wrap.
  std::vector<std::size_t> widths;
  for (const auto& head : heads) widths.push_back(head.size());
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  auto line = [&](const std::vector<std::string>& cells) {
    std::string text;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      std::string cell = cells[c];
      // The last column is a number: right-aligned; the others padded.
      if (c + 1 == cells.size()) {
        // The last column is padded on the left with no gap after it: with width 7, "12.5" gets
        // three spaces in front.
        text += std::string(widths[c] - cell.size(), ' ') + cell;
      } else {
        // Every other column is padded to its width plus two spaces of gap: with width 10, "A1" is
        // followed by ten spaces.
        text += cell + std::string(widths[c] - cell.size() + 2, ' ');
      }
    }
    return text + "\n";
  };
  std::string table = line(heads);
  for (const auto& row : rows) table += line(row);
  return table;
}

std::string OutcomeCounts(const std::map<ResultKind, int>& counts) {
  std::string text = "RESULT       GAUGES\n";
  // The map iterates in ResultKind order; each line puts the name left-aligned in 12 columns and
  // the count right-aligned in 6.
  for (const auto& [kind, count] : counts) {
    char line[64];
    std::snprintf(line, sizeof line, "%-12s %6d\n", ResultKindName(kind), count);
    text += line;
  }
  return text;
}

}  // namespace ovg::cli
