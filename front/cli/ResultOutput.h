#pragma once
// The ways a gauge's result leaves the program: a JSON object, a row of the
// summary table, a service record in the --log file.
#include <string>
#include <vector>

#include "app/GaugeResult.h"

namespace ovg::cli {

// "bios", "database": the images the run wrote completely, as --json,
// --log and the journal name them.
std::vector<std::string> Written(const GaugeResult& result);

// One line of JSON, without the line end.
std::string ResultJson(const GaugeResult& result);

// The table printed at the end of a run over several gauges: serial,
// versions before and after, result and seconds, in columns.
std::string SummaryTable(const std::vector<GaugeResult>& results);

// One line of text for a finished gauge ("OVG-SIM-0001: OK, BIOS v1.5,
// database v1.0, 2.3 s").
std::string ResultLine(const GaugeResult& result);

// Appends one CSV record per result (a header first when the file is new or
// empty). False when the file cannot be written.
bool AppendServiceRecords(const std::string& file, const std::vector<GaugeResult>& results);

}  // namespace ovg::cli
