/*
 * Decides which journal files --verify-key lets through. A key, typed or read from a file, is
 * checked for its shape, and JournalFilesIn lists a directory's journal files. CheckSeals reads
 * each file's header itself to turn away non-journals and cut files, then runs the checker and
 * maps the outcome to a Seals verdict. VerdictLine words that verdict for the user.
 */
#include "record/history/JournalSeals.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace ovg::record::history {
namespace {

namespace fs = std::filesystem;

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The hex digits at the front of text, taken off it; how many.
std::size_t TakeHex(std::string_view& text) {
  std::size_t n = 0;
  while (n < text.size() && IsHex(text[n])) ++n;
  text.remove_prefix(n);
  return n;
}

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string KeyForm() {
  return "the line journalctl --setup-keys printed, like " + std::string(kExampleKey);
}

// Why a file cannot be opened, in plain words.
std::string OpenError(int error) {
  // Given errno right after a failed open, or EISDIR from callers that never open a directory.
  switch (error) {
    case ENOENT:
      return "there is no such file";
    case EACCES:
    case EPERM:
      return "this user may not read it";
    case EISDIR:
      return "it is a directory";
    default:
      return std::strerror(error);
  }
}

std::uint64_t LittleEndian(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  // The lowest address is the lowest byte: bytes 01 02 give 0x0201.
  for (std::size_t i = size; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The first line journalctl gave as a reason.
std::string FirstLine(const std::string& output) {
  std::string_view rest = output;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view line = Trimmed(rest.substr(0, end));
    if (!line.empty()) return std::string(line);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return "it gave no reason";
}

}  // namespace

bool IsVerificationKey(std::string_view text) {
  // Four groups of exactly six hex digits joined by '-', then '/', hex digits, '-', and hex digits
  // that are not all zero, with nothing before or after.
  for (int group = 0; group < 4; ++group) {
    if (group > 0) {
      if (text.empty() || text.front() != '-') return false;
      text.remove_prefix(1);
    }
    if (TakeHex(text) != 6) return false;
  }
  if (text.empty() || text.front() != '/') return false;
  text.remove_prefix(1);
  if (TakeHex(text) == 0 || text.empty() || text.front() != '-') return false;
  text.remove_prefix(1);
  // The interval is never 0.
  const std::string_view interval = text;
  if (TakeHex(text) == 0 || !text.empty()) return false;
  return interval.find_first_not_of('0') != std::string_view::npos;
}

KeyReading ReadVerificationKey(const std::string& keyOrFile) {
  KeyReading reading;
  // Text shaped like a key is taken as the key before any file of that name is looked for.
  if (IsVerificationKey(keyOrFile)) {
    reading.key = keyOrFile;
    return reading;
  }
  std::error_code ec;
  if (!fs::exists(keyOrFile, ec)) {
    reading.error = "--verify-key: '" + keyOrFile + "' is neither a verification key nor a file that holds one (" +
                    KeyForm() + ")";
    return reading;
  }
  std::ifstream in;
  if (!fs::is_directory(keyOrFile, ec)) in.open(keyOrFile, std::ios::binary);
  if (!in.is_open()) {
    reading.error = "--verify-key: cannot read the key file " + keyOrFile + ": " +
                    OpenError(fs::is_directory(keyOrFile, ec) ? EISDIR : errno);
    return reading;
  }
  // A key is some 50 characters: more is no key file.
  std::string text(4096, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  const std::string_view key = Trimmed(text);
  if (!IsVerificationKey(key)) {
    reading.error = "--verify-key: " + keyOrFile + " holds no verification key: it should hold " + KeyForm();
    return reading;
  }
  reading.key = std::string(key);
  return reading;
}

std::vector<std::string> JournalFilesIn(const std::string& directory) {
  std::vector<std::string> files;
  std::error_code ec;
  const auto take = [&](const fs::directory_entry& entry) {
    const auto extension = entry.path().extension();
    if (extension == ".journal" || extension == ".journal~") files.push_back(entry.path().string());
  };
  // Scans the directory and one level of subdirectories; errors stay in error codes, so a missing
  // or unreadable directory just gives fewer files or none.
  for (const auto& entry : fs::directory_iterator(directory, ec)) {
    take(entry);
    std::error_code inner;
    if (!entry.is_directory(inner)) continue;
    for (const auto& below : fs::directory_iterator(entry.path(), inner)) take(below);
  }
  // Path order, whatever order the listing gave.
  std::sort(files.begin(), files.end());
  return files;
}

JournalHeader ParseJournalHeader(std::string_view bytes) {
  // The journal file format: the signature, then the compatible and the
  // incompatible flags (le32 each), ..., header_size and arena_size (le64)
  // at 88 and 96.
  constexpr std::string_view kSignature = "LPKSHHRH";
  constexpr std::uint32_t kCompatibleSealed = 1;
  JournalHeader header;
  // 16 bytes and the signature make it a journal; the seal flag is bit 0 of the compatible flags
  // at byte 8.
  if (bytes.size() < 16 || bytes.substr(0, kSignature.size()) != kSignature) return header;
  header.journal = true;
  header.sealed = (LittleEndian(bytes, 8, 4) & kCompatibleSealed) != 0;
  // Only a full header gives the whole size; otherwise it keeps its default.
  if (bytes.size() >= kJournalHeaderBytes) header.wholeSize = LittleEndian(bytes, 88, 8) + LittleEndian(bytes, 96, 8);
  return header;
}

SealVerdict CheckSeals(const SealChecker& checker, const std::string& file, const std::string& key) {
  // Unreadable covers failures to open or read; once the header is read, any rejection is Altered,
  // except a checker that did not run.
  SealVerdict verdict{file, Seals::Unreadable, {}};
  std::error_code ec;
  std::ifstream in;
  const bool directory = fs::is_directory(file, ec);
  if (!directory) in.open(file, std::ios::binary);
  if (!in.is_open()) {
    verdict.why = OpenError(directory ? EISDIR : errno);
    return verdict;
  }
  std::string bytes(kJournalHeaderBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A short file sets only eof and fail, not bad, so it goes on with the bytes gcount reports.
  if (in.bad()) {
    verdict.why = std::strerror(errno);
    return verdict;
  }
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  const JournalHeader header = ParseJournalHeader(bytes);
  const auto size = fs::file_size(file, ec);
  verdict.seals = Seals::Altered;
  if (!header.journal) {
    verdict.why = "it is no journal file";
    return verdict;
  }
  // A failed file_size sets ec and skips this test.
  if (!ec && size < header.wholeSize) {
    verdict.why = "it is cut short: " + std::to_string(size) + " of its " + std::to_string(header.wholeSize) + " bytes";
    return verdict;
  }
  const CheckerRun run = RunSealChecker(checker, file, key);
  if (run.status < 0) {
    verdict.seals = Seals::Unreadable;
    verdict.why = "journalctl did not run: " + FirstLine(run.output);
  } else if (run.status != 0) {
    verdict.why = "journalctl --verify: " + FirstLine(run.output);
  } else {
    // Exit 0 gives Verified only if the header's seal flag is set; an unsealed file passes the
    // checker but, as NotSealed, its records stay out.
    verdict.seals = header.sealed ? Seals::Verified : Seals::NotSealed;
  }
  return verdict;
}

std::string VerdictLine(const SealVerdict& verdict) {
  switch (verdict.seals) {
    case Seals::Verified:
      return verdict.file + ": verified";
    case Seals::NotSealed:
      return verdict.file + ": not sealed (it carries no seals to check); its records are not shown";
    case Seals::Altered:
      return verdict.file + ": altered or damaged (" + verdict.why + "); its records are not shown";
    case Seals::Unreadable:
      return verdict.file + ": cannot be read (" + verdict.why + "); its records are not shown";
  }
  // Reached only for a value outside the four enumerators.
  return verdict.file;
}

}  // namespace ovg::record::history
