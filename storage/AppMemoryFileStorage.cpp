#include "storage/AppMemoryFileStorage.h"

#include <exception>

#include "storage/FileAccess.h"
#include "storage/StorageErrors.h"

namespace ovg {

namespace {

// Appends the default extension to a name that has none ("settings" or
// "settings.").
std::string WithDefaultExtension(const std::string& name, const std::string& ext) {
  if (name.empty() || ext.empty()) return name;
  const std::string base = files::ExtractFileName(name);
  const auto dot = base.rfind('.');
  if (dot == std::string::npos) return name + "." + ext;
  if (dot + 1 == base.size()) return name + ext;
  return name;
}

}  // namespace

std::string TCustomAppMemoryFileStorage::ComputeFullFileName() {
  if (fileName_.empty() && location_ != TFileLocation::flCustom) return {};
  // File-name placeholders are not supported: a name passes unchanged.
  const std::string& name = fileName_;
  std::string full;
  switch (location_) {
    case TFileLocation::flCustom:
      full = name;
      if (OnGetFileName) OnGetFileName(this, full);
      break;
    case TFileLocation::flWindows:
      full = files::WithTrailingDelimiter(files::SystemDirectory()) + files::ExtractFileName(name);
      break;
    case TFileLocation::flTemp:
      full = files::WithTrailingDelimiter(files::TempDirectory()) + files::ExtractFileName(name);
      break;
    case TFileLocation::flExeFile:
      full = files::WithTrailingDelimiter(files::ExeDirectory()) + files::ExtractFileName(name);
      break;
    case TFileLocation::flUserFolder:
      full = files::WithTrailingDelimiter(files::UserDataDirectory()) +
             (files::IsAbsolutePath(name) ? files::ExtractFileName(name) : name);
      break;
  }
  return full;
}

void TCustomAppMemoryFileStorage::ChangeFileSettings(const std::string& name, TFileLocation location) {
  const bool quiet = IsLoading() || IsUpdating();
  if (!quiet && ComputeFullFileName() != fullFileName_) {
    // The settings changed since the name in use was computed: the document
    // still belongs to that file.
    Flush();
  }
  fileName_ = WithDefaultExtension(name, DefaultExtension());
  location_ = location;
  unreadable_ = false;
  fullFileName_ = ComputeFullFileName();
  fileReadOnly_ = !fullFileName_.empty() && files::IsReadOnlyFile(fullFileName_);
  if (!quiet) Reload();
}

void TCustomAppMemoryFileStorage::SetFileName(const std::string& name) {
  if (name == fileName_) return;
  ChangeFileSettings(name, location_);
}

void TCustomAppMemoryFileStorage::SetLocation(TFileLocation location) {
  if (location == location_) return;
  ChangeFileSettings(fileName_, location);
}

bool TCustomAppMemoryFileStorage::NeedsReload() const {
  if (IsUpdating() || IsLoading() || unreadable_) return false;
  if (loaded_ && !AutoReload()) return false;
  // Something that is not a regular file has no age; until it has been read
  // once, every access tries again.
  if (!loaded_ && files::PathExists(fullFileName_)) return true;
  return files::FileAge(fullFileName_) != fileAge_;
}

void TCustomAppMemoryFileStorage::Reload() {
  if (IsUpdating()) return;
  const std::int32_t age = files::FileAge(fullFileName_);
  const bool readOnly = !fullFileName_.empty() && files::IsReadOnlyFile(fullFileName_);
  if (!fullFileName_.empty() && files::PathExists(fullFileName_)) {
    // A file that cannot be read throws before its age is recorded, and the
    // document counts as not loaded, so the next access tries again instead
    // of writing the old document over the file.
    try {
      LoadFromFile(fullFileName_);
    } catch (const EFOpenError& error) {
      loaded_ = false;
      if (!OnLoadError) throw;
      unreadable_ = true;
      ClearDocument();
      OnLoadError(this, error.Message());
      return;
    } catch (...) {
      loaded_ = false;
      throw;
    }
  } else {
    ClearDocument();
  }
  loaded_ = true;
  fileReadOnly_ = readOnly;
  fileAge_ = age;
}

void TCustomAppMemoryFileStorage::Flush() {
  // A document that was never loaded from the file (still being set up, or
  // the file could not be read) must not replace what the file holds.
  if (fullFileName_.empty() || ReadOnly() || !loaded_) return;
  try {
    const std::string dir = files::ExtractFileDir(fullFileName_);
    if (!dir.empty() && !files::PathExists(dir)) files::ForceDirectories(dir);
    SaveToFile(fullFileName_);
  } catch (const std::exception& e) {
    ReportError(e.what());
  }
}

}  // namespace ovg
