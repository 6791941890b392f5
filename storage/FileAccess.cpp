// The portable half of the file services: path text and the replacing write.
#include "storage/FileAccess.h"

#include <algorithm>

#include "storage/StorageErrors.h"
#include "storage/TempFile.h"

namespace ovg::files {

bool IsPathDelimiter(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

char PathDelimiter() {
#ifdef _WIN32
  return '\\';
#else
  return '/';
#endif
}

namespace {
std::size_t LastDelimiter(const std::string& path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsPathDelimiter(path[i - 1])) return i - 1;
#ifdef _WIN32
    if (path[i - 1] == ':') return i - 1;
#endif
  }
  return std::string::npos;
}
}  // namespace

std::string ExtractFileDir(const std::string& path) {
  const std::size_t pos = LastDelimiter(path);
  if (pos == std::string::npos) return {};
#ifdef _WIN32
  // "C:\x.ini" lives in "C:\", not in "C:".
  if (path[pos] == ':' || (pos > 0 && path[pos - 1] == ':')) return path.substr(0, pos + 1);
#endif
  if (pos == 0) return path.substr(0, 1);
  return path.substr(0, pos);
}

std::string ExtractFileName(const std::string& path) {
  const std::size_t pos = LastDelimiter(path);
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

bool IsAbsolutePath(const std::string& path) {
#ifdef _WIN32
  if (path.size() >= 2 && IsPathDelimiter(path[0]) && IsPathDelimiter(path[1])) return true;
  return path.size() >= 3 && path[1] == ':' && IsPathDelimiter(path[2]);
#else
  return !path.empty() && path[0] == '/';
#endif
}

SettingsCloseLock::SettingsCloseLock(const std::string& path, int timeoutMs)
    : lock_(ipc::ProcessLock::Take(SettingsLockTarget(path), ipc::LockMode::Exclusive, timeoutMs)) {}

void ReplaceFileContents(const std::string& path, std::string_view content, const WriteHook& hook) {
  // Small chunks, so that a failure can strike in the middle of the content.
  constexpr std::size_t kChunk = 512;
  detail::TempFile temp(path);
  try {
    for (std::size_t offset = 0; offset < content.size(); offset += kChunk) {
      if (hook) hook(offset);
      const std::size_t size = std::min(kChunk, content.size() - offset);
      temp.Write(content.data() + offset, size);
    }
    temp.Commit();
  } catch (const EFCreateError&) {
    throw;
  } catch (const std::exception& e) {
    throw EFCreateError(CreateErrorText(path, e.what()));
  }
}

}  // namespace ovg::files
