// The settings file when the program is killed outright while it writes
// it: a child process runs the main window's close sequence again and again
// through the real storage classes and is killed at a random moment, many
// times over. After every kill the file must hold exactly what the last
// completed flush wrote: the content before the child started, or one of
// the states the child's flushes produce (new placement, then each of the
// four values in turn), never a torn, empty or missing file, and no more
// than the one temporary file a kill can leave, which the next write clears.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "CloseSequence.h"
#include "support/Files.h"
#include "support/TempFolder.h"
#include "support/Wait.h"
#include "storage/FileAccess.h"
#include "storage/IniFiles.h"

namespace ovg {
namespace {

using test::ChildProcess;
using test::ClosingValue;
using test::kClosingKeys;
using test::ReadBytes;
using test::TempFolder;

#ifdef _WIN32
// Starting a process under Wine takes a good part of a second.
constexpr int kTrials = 60;
constexpr int kPairs = 20;
const std::string kWriter = files::ExeDirectory() + "ovg_settings_writer.exe";
#else
constexpr int kTrials = 1000;
constexpr int kPairs = 500;
const std::string kWriter = files::ExeDirectory() + "ovg_settings_writer";
#endif

// A settings file as a complete write leaves it.
struct Settings {
  std::string layout;  // every section and key name, in file order
  long place = -1;     // the sequence whose placement it holds
  std::array<std::string, 4> values;
};

// Nullopt for text that no write of the storage produces: the storage
// renders a document in one canonical form, so a torn or mixed file fails
// the comparison with its own rendering.
std::optional<Settings> Parse(const std::string& text) {
  TMemIniFile document;
  document.SetText(text);
  if (text.empty() || document.GetText() != text) return std::nullopt;
  Settings settings;
  for (int s = 0; s < document.SectionCount(); ++s) {
    settings.layout += '[';
    settings.layout += document.SectionName(s);
    settings.layout += ']';
    const THashedStringList& lines = document.SectionLines(s);
    for (int i = 0; i < lines.Count(); ++i) settings.layout += THashedStringList::NameOf(lines[i]) + ";";
  }
  settings.place = test::SequenceOfPlace(document.ReadString("Main", "NormPos", ""));
  for (std::size_t i = 0; i < kClosingKeys.size(); ++i) {
    settings.values[i] = document.ReadString("CONFIG", kClosingKeys[i], "<missing>");
  }
  return settings;
}

// How many of the four values the sequence that wrote now's placement had
// written, when now is a state a child's flushes can reach from before;
// nullopt otherwise. Sequence k writes its placement, then the values in
// order; the values it has not reached are those of sequence k - 1, or,
// for the child's first sequence, those of before.
std::optional<std::size_t> ValuesWritten(const Settings& before, const Settings& now) {
  if (now.layout != before.layout || now.place <= before.place) return std::nullopt;
  const long k = now.place;
  for (std::size_t written = 0; written <= kClosingKeys.size(); ++written) {
    bool matches = true;
    for (std::size_t i = 0; i < kClosingKeys.size() && matches; ++i) {
      const std::string expected =
          i < written ? ClosingValue(i, k) : (k == before.place + 1 ? before.values[i] : ClosingValue(i, k - 1));
      matches = now.values[i] == expected;
    }
    if (matches) return written;
  }
  return std::nullopt;
}

long MicrosecondsSince(std::chrono::steady_clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
}

// A kill is no power loss: what reaches the disk is not under test, only
// what the process leaves. A memory-backed folder, where there is one, makes
// forcing to disk free and the trials quick.
std::filesystem::path QuickFolderBase() {
  std::error_code error;
  if (std::filesystem::is_directory("/dev/shm", error)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

TEST(KilledWriter, LeavesTheLastCompleteSettingsAndNothingTheNextStartTripsOver) {
  TempFolder folder(QuickFolderBase());
  const std::string file = folder.File("OVGauge_Up.ini");
  test::RunCloseSequence(file, 0);

  // Kill moments spread from before the child's first write into its
  // second close sequence: the time to its first change of the file plus
  // one sequence, measured here.
  auto start = std::chrono::steady_clock::now();
  test::RunCloseSequence(file, 1);
  const long oneSequence = MicrosecondsSince(start);
  long firstChange = 0;
  {
    const std::string before = ReadBytes(file);
    start = std::chrono::steady_clock::now();
    ChildProcess child(kWriter, {file});
    while (ReadBytes(file) == before && MicrosecondsSince(start) < 20'000'000) {
    }
    firstChange = MicrosecondsSince(start);
    child.Kill();
  }
  ASSERT_TRUE(Parse(ReadBytes(file)).has_value()) << "calibration run left a broken file";
  const long window = firstChange + oneSequence;

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> moment(0, window);
  std::map<std::string, int> outcomes;
  int killedRunning = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    const std::string beforeText = ReadBytes(file);
    const auto before = Parse(beforeText);
    ASSERT_TRUE(before.has_value());
    {
      ChildProcess child(kWriter, {file});
      test::SleepMicroseconds(moment(random));
      killedRunning += child.Kill() ? 1 : 0;
    }
    const std::string text = ReadBytes(file);
    const auto now = Parse(text);
    ASSERT_TRUE(now.has_value()) << "trial " << trial << " (seed " << seed << ") left a file no write produces:\n"
                                 << text;
    if (text == beforeText) {
      ++outcomes["unchanged"];
    } else {
      const auto written = ValuesWritten(*before, *now);
      ASSERT_TRUE(written.has_value()) << "trial " << trial << " (seed " << seed << "): from\n"
                                       << beforeText << "to a state the child cannot have flushed:\n"
                                       << text;
      ++outcomes[*written == kClosingKeys.size() ? "a complete sequence last"
                                                 : "placement and " + std::to_string(*written) + " of 4 values"];
    }
    // A kill between creating the temporary file and renaming it leaves
    // that file behind; the next write clears it, so there is never more.
    const auto entries = folder.Entries();
    ASSERT_LE(entries.size(), 2u) << "trial " << trial << ": temporary files pile up";
    if (entries.size() == 2) ++outcomes["a temporary file left until the next write"];
  }

  // The next start reads the file and writes it again; then the file is
  // alone in its folder.
  const long next = Parse(ReadBytes(file))->place + 1;
  test::RunCloseSequence(file, next);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"OVGauge_Up.ini"});
  EXPECT_EQ(Parse(ReadBytes(file))->values[0], ClosingValue(0, next));

  std::printf("%d kills (%d of a running writer) at random moments within %ld us, seed %u:\n", kTrials,
              killedRunning, window, seed);
  for (const auto& [outcome, count] : outcomes) std::printf("  %5d  %s\n", count, outcome.c_str());
}

// Two instances of the program closing at the same moment: both run the
// close sequence on the one settings file. It must end as the whole file
// of one of them (its placement and its four values), never a mixture of
// the two, never empty or torn.
TEST(TwoClosingWriters, LeaveTheWholeFileOfOne) {
  TempFolder folder(QuickFolderBase());
  const std::string file = folder.File("OVGauge_Up.ini");
  test::RunCloseSequence(file, 0);
  std::map<std::string, int> outcomes;
  for (int trial = 0; trial < kPairs; ++trial) {
    const long first = 1000 + 2L * trial;
    const std::vector<long> sequences{first, first + 1};
    // As at a real close, the file was last written long ago: each writer's
    // next access after its first flush sees a newer file and reads it in.
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    const std::string go = folder.File("go");
    std::vector<std::unique_ptr<ChildProcess>> writers;
    for (long n : sequences) {
      const std::string ready = folder.File("ready-" + std::to_string(n));
      writers.push_back(std::make_unique<ChildProcess>(kWriter, std::vector<std::string>{
                                                                      file, std::to_string(n), ready, go}));
    }
    // Both wait for the signal; then they close together.
    for (long n : sequences) {
      const std::string ready = folder.File("ready-" + std::to_string(n));
      ASSERT_TRUE(test::WaitFor([&] { return files::PathExists(ready); }, std::chrono::seconds(60),
                                std::chrono::milliseconds(1)))
          << "writer " << n << " never got ready";
    }
    std::ofstream(go) << "go\n";
    for (auto& writer : writers) ASSERT_EQ(writer->Wait(), 0);
    std::filesystem::remove(go);
    for (long n : sequences) std::filesystem::remove(folder.File("ready-" + std::to_string(n)));

    const std::string text = ReadBytes(file);
    const auto now = Parse(text);
    ASSERT_TRUE(now.has_value()) << "trial " << trial << " left a file no write produces:\n" << text;
    const bool oneWhole = (now->place == sequences[0] || now->place == sequences[1]) && [&] {
      for (std::size_t i = 0; i < kClosingKeys.size(); ++i) {
        if (now->values[i] != ClosingValue(i, now->place)) return false;
      }
      return true;
    }();
    EXPECT_TRUE(oneWhole) << "trial " << trial << " mixed the writers " << sequences[0] << " and " << sequences[1]
                          << ":\n" << text;
    ++outcomes[!oneWhole ? "mixed" : now->place == sequences[0] ? "the first's whole file" : "the second's whole file"];
  }
  std::printf("%d pairs of writers closing at once:\n", kPairs);
  for (const auto& [outcome, count] : outcomes) std::printf("  %5d  %s\n", count, outcome.c_str());
}

}  // namespace
}  // namespace ovg
