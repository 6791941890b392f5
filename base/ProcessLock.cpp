// The portable half of the lock between programs: its Windows name, and
// moving a held lock from one owner to another.
#include "base/ProcessLock.h"

#include <utility>

namespace ovg::ipc {

std::string LockObjectName(const LockTarget& target) {
  const char* space = target.scope == LockScope::Machine ? "Global\\" : "Local\\";
  return space + LockBaseName(target);
}

std::string LockBaseName(const LockTarget& target) {
  // FNV-1a over the path in lower case with '/' as '\': paths that name the
  // same file name the same lock. Device paths hold no '/', so their names
  // are the ones the gauge lock always had.
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : target.path) {
    char folded = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (folded == '/') folded = '\\';
    hash ^= static_cast<unsigned char>(folded);
    hash *= 1099511628211ull;
  }
  char digits[17];
  for (int i = 15; i >= 0; --i, hash >>= 4) digits[i] = "0123456789abcdef"[hash & 15];
  digits[16] = 0;
  return std::string("OVGauge_Up.") + target.use + "." + digits;
}

ProcessLock::ProcessLock(ProcessLock&& other) noexcept
    : outcome_(std::exchange(other.outcome_, Outcome::Unavailable)), handle_(std::exchange(other.handle_, -1)) {}

ProcessLock& ProcessLock::operator=(ProcessLock&& other) noexcept {
  if (this != &other) {
    Release();
    outcome_ = std::exchange(other.outcome_, Outcome::Unavailable);
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

ProcessLock::~ProcessLock() { Release(); }

}  // namespace ovg::ipc
