#pragma once
// The ways a gauge's result leaves the program: a JSON object, a row of the
// summary table, a service record in the --log file.
#include <map>
#include <span>
#include <string>
#include <string_view>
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

// The closing count of a watch: how many gauges' runs ended each way, one
// kind a line under "RESULT  GAUGES".
std::string OutcomeCounts(const std::map<ResultKind, int>& counts);

// One line of text for a finished gauge ("OVG-SIM-0001: OK, BIOS v1.5,
// database v1.0, 2.3 s").
std::string ResultLine(const GaugeResult& result);

// A header line of the --log file (CSV, CR LF at its end): the columns of
// the header written now, or of one written before.
std::string ServiceRecordHeader(std::span<const std::string_view> columns);
// The --log file's record of one result under the header written now (CR LF
// at its end): bench is the host name, program the version that wrote it.
std::string ServiceRecordLine(const GaugeResult& result, const std::string& bench, const std::string& program);

}  // namespace ovg::cli
