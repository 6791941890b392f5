#pragma once
// A gauge's result as the records write it: the images it wrote, its line
// of text (the journal entry's MESSAGE, and what ovgauge prints for it) and
// its line of the --log file under the header written now.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/GaugeResult.h"

namespace ovg::record {

// "bios", "database": the images the run wrote completely, as --json,
// --log and the journal name them.
std::vector<std::string> Written(const GaugeResult& result);

// A version as the records keep it: empty where it is unknown (the "---"
// of a gauge that showed none, the "?" a run that stopped half-way leaves).
std::string RecordedVersion(const std::string& version);

// "1.2": seconds as the line and the table show them.
std::string Seconds(double seconds);

// One line of text for a finished gauge ("OVG-SIM-0001: OK, BIOS v1.5,
// database v1.0, 2.3 s").
std::string ResultLine(const GaugeResult& result);

// A header line of the --log file (CSV, CR LF at its end): the columns of
// the header written now, or of one written before.
std::string ServiceRecordHeader(std::span<const std::string_view> columns);
// The --log file's record of one result under the header written now (CR LF
// at its end; RecordCsvLine): bench is the host name, program the version
// that wrote it.
std::string ServiceRecordLine(const GaugeResult& result, const std::string& bench, const std::string& program);

}  // namespace ovg::record
