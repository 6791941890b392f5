#pragma once
// The file behind a storage's in-memory document, TCustomAppMemoryFileStorage:
// where the file is (its location rule and full file name), whether it may
// be written, when the document is loaded from it and written back.
#include <cstdint>
#include <string>

#include "storage/AppStorage.h"

namespace ovg {

// Lets the owner change the full file name the storage computed.
using TAppStorageFileNameEvent = Event<void(void* sender, std::string& fileName)>;

enum class TFileLocation { flCustom, flWindows, flTemp, flExeFile, flUserFolder };

class TCustomAppMemoryFileStorage : public TCustomAppStorage {
 public:
  TFileLocation Location() const { return location_; }
  void SetLocation(TFileLocation location);
  // A name without an extension gets DefaultExtension(): "settings" and
  // "settings." both become "settings.ini". A new name flushes the document
  // to the file in use (if that changes) and loads it from the new file.
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& name);
  // The path actually read and written.
  const std::string& FullFileName() const { return fullFileName_; }

  bool IsLoaded() const { return loaded_; }
  // The file age at the last Reload (-1: no file then).
  std::int32_t RecordedFileAge() const { return fileAge_; }

  virtual std::string DefaultExtension() const { return {}; }

  void Flush() override;
  void Reload() override;

  TAppStorageFileNameEvent OnGetFileName;
  // When set, a file that exists but cannot be read is told here once, with
  // the file-open error's text, instead of failing the access: the document
  // stays empty, so every read gives its default, and nothing is written
  // over that file until another name is set. Unset, the error reaches the
  // caller of every access that tries the file.
  TAppStorageErrorEvent OnLoadError;

 protected:
  using TCustomAppStorage::TCustomAppStorage;

  bool GetPhysicalReadOnly() const override { return fileReadOnly_; }
  bool NeedsReload() const override;

  std::string ComputeFullFileName();
  // The document behind the file: emptied, loaded from and saved to a file.
  // Loading throws EFOpenError; saving throws the file errors that Flush
  // swallows.
  virtual void ClearDocument() = 0;
  virtual void LoadFromFile(const std::string& fileName) = 0;
  virtual void SaveToFile(const std::string& fileName) = 0;

 private:
  void ChangeFileSettings(const std::string& name, TFileLocation location);

  std::string fileName_;
  std::string fullFileName_;
  TFileLocation location_ = TFileLocation::flExeFile;
  std::int32_t fileAge_ = -1;
  bool loaded_ = false;
  bool fileReadOnly_ = false;
  bool unreadable_ = false;
};

}  // namespace ovg
