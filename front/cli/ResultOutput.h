#pragma once
// The ways a gauge's result leaves the program: a JSON object, a row of the
// summary table. (Its line of text and its service record:
// record/RecordLines.h.)
#include <map>
#include <string>
#include <vector>

#include "app/GaugeResult.h"
#include "record/RecordLines.h"

namespace ovg::cli {

using record::ResultLine;
using record::Written;

// One line of JSON, without the line end.
std::string ResultJson(const GaugeResult& result);

// The table printed at the end of a run over several gauges: serial,
// versions before and after, result and seconds, in columns.
std::string SummaryTable(const std::vector<GaugeResult>& results);

// The closing count of a watch: how many gauges' runs ended each way, one
// kind a line under "RESULT  GAUGES".
std::string OutcomeCounts(const std::map<ResultKind, int>& counts);

}  // namespace ovg::cli
