// ovgauge history on a collector's journal: 1,000,000 records from 50
// benches over 20 days, as systemd-journal-remote stores them (one file per
// bench). The journal files are made once, from export text, into the build
// folder and reused. Each case runs the real ovgauge as a user would and
// measures the whole process: wall time and its peak resident memory.
//
//   build/linux/bench/ovg_history_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "record/ServiceRecord.h"
#include "record/TextFields.h"
#include "record/history/HistoryTime.h"

namespace {

namespace fs = std::filesystem;
using namespace ovg::record;

constexpr int kBenches = 50;
constexpr int kRecordsPerBench = 20000;
constexpr int kDays = 20;
// Gauges come back: 250,000 serial numbers over 1,000,000 records.
constexpr int kSerials = 250000;
// 2026-11-24T00:00:00Z, the first day.
constexpr long long kFirstDay = 1795478400;
constexpr const char* kJournalRemote = "/lib/systemd/systemd-journal-remote";

std::string SerialOf(int bench, int record) {
  // A fixed scramble, so the same gauge turns up on several benches.
  const unsigned long long mixed = (static_cast<unsigned long long>(bench) * 20011ULL + record) * 2654435761ULL;
  char serial[16];
  std::snprintf(serial, sizeof serial, "OVG-%06llu", mixed % kSerials);
  return serial;
}

std::string BenchName(int bench) {
  char name[16];
  std::snprintf(name, sizeof name, "bench-%02d", bench);
  return name;
}

// One record of the collector, as the benches' keepers wrote it.
struct Generated {
  long long us;  // its moment, microseconds since 1970
  long long monotonicUs;
  std::string serial;
  std::string port;
  bool failed;
};

template <typename Take>
void ForEachRecord(int bench, Take take) {
  const long long spacingUs = 1000000LL * 86400 * kDays / kRecordsPerBench;
  for (int i = 0; i < kRecordsPerBench; ++i) {
    take(Generated{kFirstDay * 1000000 + i * spacingUs + bench * 1000, 1000000LL + i * spacingUs, SerialOf(bench, i),
                   "1-1." + std::to_string(i % 4 + 1), i % 50 == 7});
  }
}

// Each record's own id, as a UUID made from its two moments (unique per record).
std::string RecordIdOf(const Generated& r) {
  char id[40];
  std::snprintf(id, sizeof id, "%08llx-0000-4000-8000-%012llx", static_cast<unsigned long long>(r.monotonicUs % 0xFFFFFFFF),
                static_cast<unsigned long long>(r.us) & 0xFFFFFFFFFFFFULL);
  return id;
}

// The record's values under the current --log header, which the journal's
// fields follow one for one (an unknown version is empty).
std::vector<std::string> Values(const Generated& r, const std::string& bench) {
  return {ovg::record::history::LocalIsoTime(r.us / 1000000),
          "update",
          r.serial,
          "v1.0",
          "v1.4",
          "v1.0",
          r.failed ? "" : "v1.5",
          r.failed ? "" : "v1.1",
          "yes",
          "20",
          r.failed ? "Biosflash Program Error" : "OK",
          r.failed ? "" : "bios database",
          r.port,
          r.failed ? "failed" : "updated",
          r.failed ? "" : std::string(64, 'a'),
          r.failed ? "" : std::string(64, 'b'),
          bench,
          "1.4.0",
          RecordIdOf(r),
          r.failed ? "" : "carried",
          r.failed ? "" : "carried",
          ""};
}

// One bench's records in the export format, with the fields journald adds to
// a service's entry.
void WriteJournalExport(std::FILE* out, int bench) {
  const std::string host = BenchName(bench);
  char bootId[33];
  std::snprintf(bootId, sizeof bootId, "%032x", bench + 1);
  ForEachRecord(bench, [&](const Generated& r) {
    const auto kind = r.failed ? ovg::ResultKind::Failed : ovg::ResultKind::Updated;
    std::fprintf(out,
                 "__REALTIME_TIMESTAMP=%lld\n__MONOTONIC_TIMESTAMP=%lld\n_BOOT_ID=%s\n_MACHINE_ID=%s\n"
                 "_HOSTNAME=%s\n_SYSTEMD_UNIT=ovgauge-watch.service\n_COMM=ovgauge\n_PID=%d\n_UID=995\n"
                 "SYSLOG_IDENTIFIER=ovgauge\nPRIORITY=%d\nMESSAGE_ID=%.*s\nMESSAGE=%s: %s (2.3 s)\n",
                 r.us, r.monotonicUs, bootId, bootId, host.c_str(), 400 + bench, r.failed ? 3 : 6,
                 static_cast<int>(MessageId(kind).size()), MessageId(kind).data(), r.serial.c_str(),
                 r.failed ? "Biosflash Program Error" : "OK, BIOS v1.5, database v1.1");
    const auto values = Values(r, host);
    const std::string_view names[] = {kFieldTime,       kFieldCommand,        kFieldSerial,     kFieldBootloader,
                                      kFieldBiosBefore, kFieldDatabaseBefore, kFieldBiosAfter,  kFieldDatabaseAfter,
                                      kFieldClockSet,   kFieldContrastSet,    kFieldMessage,    kFieldWritten,
                                      kFieldPort,       kFieldResult,         kFieldBiosSha256, kFieldDatabaseSha256,
                                      {},               {},                   kFieldRecordId,   kFieldBiosSigner,
                                      kFieldDatabaseSigner, kFieldCompletes};
    for (std::size_t f = 0; f < std::size(names); ++f) {
      // Bench and program: the journal's own _HOSTNAME, and below.
      if (names[f].empty()) continue;
      if (values[f].empty()) continue;
      std::fprintf(out, "%.*s=%s\n", static_cast<int>(names[f].size()), names[f].data(), values[f].c_str());
    }
    std::fprintf(out, "%.*s=%d\n%.*s=1.4.0\n%.*s=2.3\n\n", static_cast<int>(kFieldFormat.size()), kFieldFormat.data(),
                 kRecordFormat, static_cast<int>(kFieldVersion.size()), kFieldVersion.data(),
                 static_cast<int>(kFieldSeconds.size()), kFieldSeconds.data());
  });
}

// The same 1,000,000 records in one --log file, as a bench that kept them
// all in CSV would have them.
const fs::path& CsvLog() {
  static const fs::path file = [] {
    const fs::path path = fs::path(OVG_HISTORY_COLLECTOR).parent_path() / "records.csv";
    if (fs::exists(path)) return path;
    fs::create_directories(path.parent_path());
    const fs::path partial = path.string() + ".partial";
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (out == nullptr) throw std::runtime_error("cannot write " + partial.string());
    std::fprintf(out, "%s\r\n", ovg::record::CsvLine({kHeaderCurrent.begin(), kHeaderCurrent.end()}).c_str());
    for (int bench = 0; bench < kBenches; ++bench) {
      ForEachRecord(bench, [&](const Generated& r) {
        std::fprintf(out, "%s\r\n", ovg::record::CsvLine(Values(r, BenchName(bench))).c_str());
      });
    }
    std::fclose(out);
    fs::rename(partial, path);
    return path;
  }();
  return file;
}

// The collector's /var/log/journal/remote, made once.
const fs::path& Collector() {
  static const fs::path folder = [] {
    const fs::path dir = fs::path(OVG_HISTORY_COLLECTOR);
    const fs::path done = dir / "complete";
    if (fs::exists(done)) return dir;
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (int bench = 0; bench < kBenches; ++bench) {
      const std::string command = std::string(kJournalRemote) + " --output='" +
                                  (dir / ("remote-" + BenchName(bench) + ".journal")).string() + "' - 2>/dev/null";
      std::FILE* remote = popen(command.c_str(), "w");
      if (remote == nullptr) throw std::runtime_error("cannot run " + command);
      WriteJournalExport(remote, bench);
      if (pclose(remote) != 0) throw std::runtime_error(command + " failed");
    }
    std::fclose(std::fopen(done.c_str(), "w"));
    return dir;
  }();
  return folder;
}

struct Run {
  double seconds = 0;
  long peakKiB = 0;  // the whole resident set at its largest (the kernel's)
  // Sampled every few milliseconds: the program's own memory (heap and
  // stack) and the journal files' pages sd-journal maps, which the kernel
  // may drop and read again.
  long peakAnonKiB = 0;
  long peakFileKiB = 0;
  int status = -1;
};

// "RssAnon:" and "RssFile:" of /proc/PID/status, in KiB.
void SampleMemory(pid_t pid, Run& run) {
  std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (status == nullptr) return;
  char line[256];
  long kib = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "RssAnon: %ld", &kib) == 1) run.peakAnonKiB = std::max(run.peakAnonKiB, kib);
    if (std::sscanf(line, "RssFile: %ld", &kib) == 1) run.peakFileKiB = std::max(run.peakFileKiB, kib);
  }
  std::fclose(status);
}

// Runs ovgauge with its standard output into outFile.
Run Ovgauge(const std::vector<std::string>& args, const fs::path& outFile) {
  std::vector<char*> argv{const_cast<char*>(OVGAUGE_PATH)};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Run run;
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, WNOHANG, &usage) == 0) {
    SampleMemory(child, run);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKiB = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

long Lines(const fs::path& file) {
  std::FILE* in = std::fopen(file.c_str(), "r");
  long lines = 0;
  for (int c; in != nullptr && (c = std::fgetc(in)) != EOF;) lines += c == '\n';
  if (in != nullptr) std::fclose(in);
  return lines;
}

// Runs history on the given source and filters, once per iteration.
void Measure(benchmark::State& state, const std::vector<std::string>& args) {
  const fs::path out = fs::path(OVG_HISTORY_COLLECTOR).parent_path() / "history-bench-output";
  Run run;
  for (auto _ : state) {
    run = Ovgauge(args, out);
    if (run.status != 0) state.SkipWithError("ovgauge history failed");
    state.SetIterationTime(run.seconds);
  }
  state.counters["peak_MiB"] = static_cast<double>(run.peakKiB) / 1024.0;
  state.counters["anon_MiB"] = static_cast<double>(run.peakAnonKiB) / 1024.0;
  state.counters["mapped_MiB"] = static_cast<double>(run.peakFileKiB) / 1024.0;
  state.counters["lines_out"] = static_cast<double>(Lines(out));
}

void History(benchmark::State& state, std::vector<std::string> args) {
  if (!fs::exists(kJournalRemote)) {
    state.SkipWithError("systemd-journal-remote (Debian package systemd-journal-remote) is not installed");
    return;
  }
  args.insert(args.begin(), {"history", "--directory", Collector().string()});
  Measure(state, args);
}

void HistoryCsv(benchmark::State& state, std::vector<std::string> args) {
  args.insert(args.begin(), {"history", "--log", CsvLog().string()});
  Measure(state, args);
}

// One gauge's history across all 50 benches: found through the journal's
// index of OVGAUGE_SERIAL.
BENCHMARK_CAPTURE(History, OneSerial, {"--serial", SerialOf(7, 1234)})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(History, OneSerialJson, {"--serial", SerialOf(7, 1234), "--json"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
// One bench's day, then every bench's day, exported as CSV: 1,000 and 50,000
// records.
BENCHMARK_CAPTURE(History, OneBenchsDayCsv,
                  {"--bench", "bench-07", "--since", "2026-12-01T00:00:00Z", "--until", "2026-12-01T23:59:59Z",
                   "--csv"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(History, AllBenchesDayCsv,
                  {"--since", "2026-12-01T00:00:00Z", "--until", "2026-12-01T23:59:59Z", "--csv"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// Every record of the collector as a table: all 1,000,000 through one
// process, to show that memory does not grow with them.
BENCHMARK_CAPTURE(History, WholeCollectorTable, {})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// The same records in one --log file: no index there, every line is read.
BENCHMARK_CAPTURE(HistoryCsv, OneSerial, {"--serial", SerialOf(7, 1234)})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(HistoryCsv, AllBenchesDayCsv,
                  {"--since", "2026-12-01T00:00:00Z", "--until", "2026-12-01T23:59:59Z", "--csv"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
