#include "record/ServiceLog.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "record/RecordTime.h"
#include "record/LogFile.h"
#include "record/RecordLines.h"
#include "record/ServiceRecord.h"

namespace ovg::record {
namespace {

// Every header of ours is shorter; a first line longer than this is not one.
constexpr std::size_t kHeaderLookahead = 1024;

// Another program may set the file aside between this one's open and its
// lock; it then begins the file anew. A few rounds are plenty.
constexpr int kOpenAttempts = 5;

// The first line of the bytes, without its line end; whole is false when
// no line end was found.
std::string FirstLine(const std::string& bytes, bool& whole) {
  const auto end = bytes.find('\n');
  whole = end != std::string::npos;
  std::string line = bytes.substr(0, whole ? end + 1 : bytes.size());
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

bool IsOlderHeader(const std::string& line) {
  const std::string headers[] = {ServiceRecordHeader(record::kHeaderResults), ServiceRecordHeader(record::kHeaderWritten),
                                 ServiceRecordHeader(record::kHeaderPort), ServiceRecordHeader(record::kHeaderBench)};
  return std::any_of(std::begin(headers), std::end(headers), [&](const std::string& h) { return h == line + "\r\n"; });
}

// "records.csv" set aside as "records.2026-12-14-071648.csv", or with -2,
// -3... when that name is taken.
std::filesystem::path AsideName(const std::string& file) {
  const std::filesystem::path path(file);
  const std::tm now = LocalTime(std::time(nullptr));
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &now);
  for (int n = 1;; ++n) {
    const std::string suffix = n == 1 ? "" : "-" + std::to_string(n);
    auto aside = path;
    aside.replace_filename(path.stem().string() + "." + stamp + suffix + path.extension().string());
    std::error_code ec;
    if (!std::filesystem::exists(aside, ec)) return aside;
  }
}

}  // namespace

ServiceLog::ServiceLog(std::string file, std::string program, std::FILE* err)
    : file_(std::move(file)), err_(err), bench_(BenchName()), program_(std::move(program)) {}

void ServiceLog::Record(const GaugeResult& result) {
  std::string reason;
  if (!Append(ServiceRecordLine(result, bench_, program_), reason)) {
    std::fprintf(err_, "ovgauge: the record of %s could not be written to the log file %s: %s\n",
                 result.listedName.c_str(), file_.c_str(), reason.c_str());
    std::fflush(err_);
    failing_ = true;
    return;
  }
  if (failing_) {
    std::fprintf(err_, "ovgauge: records are written to the log file %s again\n", file_.c_str());
    std::fflush(err_);
    failing_ = false;
  }
}

bool ServiceLog::Append(const std::string& line, std::string& reason) {
  const std::string header = ServiceRecordHeader(record::kHeaderCurrent);
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    LogFile log(file_);
    if (!log.Opened() || !log.Lock()) {
      reason = log.Error();
      return false;
    }
    // Set aside by another program while this one waited: begin again.
    if (!log.StillAtPath()) continue;
    const std::int64_t size = log.Size();
    if (size < 0) {
      reason = log.Error();
      return false;
    }
    std::string text;
    if (size == 0) {
      text = header;
    } else {
      bool whole = false;
      const std::string first = FirstLine(log.Read(0, kHeaderLookahead), whole);
      if (!whole || first + "\r\n" != header) {
        if (!SetAside(first, reason)) return false;
        continue;
      }
      // A line cut off by a crash stays on its own line, not joined to this
      // record.
      if (log.Read(size - 1, 1) != "\n") text = "\r\n";
    }
    text += line;
    if (!log.Append(text, size) || (size == 0 && !log.SyncFolder())) {
      reason = log.Error();
      return false;
    }
    return true;
  }
  reason = "another program keeps setting it aside";
  return false;
}

bool ServiceLog::SetAside(const std::string& firstLine, std::string& reason) {
  const auto aside = AsideName(file_);
  std::error_code ec;
  std::filesystem::rename(file_, aside, ec);
  if (ec) {
    reason = "it begins with another header and cannot be set aside: " + ec.message();
    return false;
  }
  const char* why = IsOlderHeader(firstLine) ? "has the columns of an earlier ovgauge"
                                            : "does not begin with the header of ovgauge's records";
  std::fprintf(err_, "ovgauge: the log file %s %s; it is kept as %s and a new one is begun\n", file_.c_str(), why,
               aside.string().c_str());
  std::fflush(err_);
  return true;
}

}  // namespace ovg::record
