#pragma once
// history --verify-key: the seals of journal files (the journal's Forward
// Secure Sealing) checked with the verification key "journalctl
// --setup-keys" printed on the bench. journalctl checks them (sd-journal has
// no call for it, and the sealing is the journal's own, not ours); here is
// what a key looks like, which files a source holds and the verdict on each
// file in plain words.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ovg::record::history {

// A verification key as "journalctl --setup-keys" prints it: the seed in
// four groups of six hex digits joined by '-', a '/', then the start and the
// length of the sealing interval, in hex, joined by '-'.
bool IsVerificationKey(std::string_view text);

// An example of the form, for messages (no bench's key).
inline constexpr std::string_view kExampleKey = "1a2b3c-4d5e6f-7a8b9c-0d1e2f/1c9a2b4-35a4e900";

// --verify-key's value: the key itself, or a file that holds it (alone on
// its line). error is one line when it is neither.
struct KeyReading {
  std::string key;
  std::string error;
};
KeyReading ReadVerificationKey(const std::string& keyOrFile);

// The journal files (*.journal, *.journal~) in a folder and in the folders
// right below it (a machine's journal folder), sorted: what
// journalctl --directory reads.
std::vector<std::string> JournalFilesIn(const std::string& directory);

// This machine's own journal files (its persistent and its runtime journal,
// not a collector's files kept beside them): what history reads by default.
std::vector<std::string> LocalJournalFiles();

enum class Seals {
  Verified,   // every seal holds
  NotSealed,  // the file carries no seals (written without the sealing key)
  Altered,    // a seal or a hash does not match, the file is cut short or is no journal file
  Unreadable, // the file cannot be opened or read
};

struct SealVerdict {
  std::string file;
  Seals seals = Seals::Unreadable;
  std::string why;  // Altered and Unreadable: the reason, in plain words or journalctl's
};

// What a journal file's header (the journal's documented file format) says
// of it, read from its first bytes.
struct JournalHeader {
  bool journal = false;       // it begins with the journal's signature
  bool sealed = false;        // the compatible flag "sealed" is set
  std::uint64_t wholeSize = 0;  // header and arena: the size the file has at least
};
JournalHeader ParseJournalHeader(std::string_view bytes);

// The journal's header, as much of it as is read.
inline constexpr std::size_t kJournalHeaderBytes = 104;

// The program that checks the seals (journalctl), found before any file is
// checked. error is one line when it cannot run here.
struct SealChecker {
  std::string program;
  std::string error;
};
SealChecker FindSealChecker();

// journalctl --verify on one file: its exit status (-1: it did not run) and
// everything it printed.
struct CheckerRun {
  int status = -1;
  std::string output;
};
CheckerRun RunSealChecker(const SealChecker& checker, const std::string& file, const std::string& key);

// The verdict on one file: its header read here, its seals and hashes
// checked by journalctl.
SealVerdict CheckSeals(const SealChecker& checker, const std::string& file, const std::string& key);

// One line (without "ovgauge: " nor line end) for a verdict.
std::string VerdictLine(const SealVerdict& verdict);

}  // namespace ovg::record::history
