#pragma once
// The --log file as the system holds it, for one record at a time: opened
// for reading and appending (created when missing), locked against every
// other program that appends to it, written in one call and forced to disk.
// record/linux and record/win32 implement it.
#include <cstdint>
#include <string>
#include <string_view>

namespace ovg::record {

class LogFile {
 public:
  // Opens the file, creating it when missing; Error() says why it could not.
  explicit LogFile(const std::string& path);
  // Closes the file, which ends the lock.
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  bool Opened() const;
  // Waits for the lock that every ovgauge appending to the file takes, and
  // holds it until the file is closed.
  bool Lock();
  // Whether the path still names the file held: another program may have set
  // it aside while this one waited for the lock.
  bool StillAtPath() const;
  // The file's size; -1 on failure.
  std::int64_t Size();
  // Up to count bytes from offset; empty on failure.
  std::string Read(std::int64_t offset, std::size_t count);
  // Writes text at the end, which is at size, in one call, and forces it to
  // disk. A write cut short (a full disk) is taken back, so that no partial
  // line stays behind.
  bool Append(std::string_view text, std::int64_t size);
  // Forces the folder's entry of the file to disk, after the file was begun
  // (where the system needs it: a new file's name is not on disk with its
  // content on Linux).
  bool SyncFolder();

  // The system's reason for the last failure.
  const std::string& Error() const { return error_; }

 private:
  std::string path_;
  std::intptr_t handle_ = -1;
  std::string error_;
};

// The name the machine goes by on its network: the bench a record comes from.
std::string BenchName();

}  // namespace ovg::record
