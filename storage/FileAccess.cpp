// The portable half of the file services: the parts of a file name (over
// the platform's delimiters and roots) and the replacing write.
#include "storage/FileAccess.h"

#include <algorithm>

#include "storage/StorageErrors.h"
#include "storage/TempFile.h"

namespace ovg::files {

namespace {

// The last delimiter after the path's root; npos when there is none.
std::size_t LastDelimiterAfterRoot(const std::string& path, std::size_t root) {
  for (std::size_t i = path.size(); i > root; --i) {
    if (IsPathDelimiter(path[i - 1])) return i - 1;
  }
  return std::string::npos;
}

}  // namespace

std::string ExtractFileDir(const std::string& path) {
  const std::size_t root = RootLength(path);
  const std::size_t pos = LastDelimiterAfterRoot(path, root);
  return path.substr(0, pos == std::string::npos ? root : pos);
}

std::string ExtractFileName(const std::string& path) {
  const std::size_t root = RootLength(path);
  const std::size_t pos = LastDelimiterAfterRoot(path, root);
  return path.substr(pos == std::string::npos ? root : pos + 1);
}

std::string WithTrailingDelimiter(std::string dir) {
  if (!dir.empty() && !IsPathDelimiter(dir.back())) dir += PathDelimiter();
  return dir;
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
