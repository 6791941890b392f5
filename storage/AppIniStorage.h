#pragma once
// The settings storage over an INI document mirrored to one file.
//
//   TCustomAppIniStorage  maps a path to a section and a key
//   TAppIniFileStorage    loads and saves the document as an INI file
//
// "Main\Flags" is key "Flags" of section "Main"; a path with no section,
// such as "DEVICE", uses DefaultSection, and so does a section that begins
// with "." ("..sub" while DefaultSection is "CONFIG" becomes "CONFIG.sub").
#include <memory>
#include <string>

#include "storage/AppMemoryFileStorage.h"
#include "storage/FileAccess.h"
#include "storage/IniFiles.h"

namespace ovg {

class TAppFileStorageOptions : public TCustomAppStorageOptions {};
class TAppIniStorageOptions : public TAppFileStorageOptions {};

class TCustomAppIniStorage : public TCustomAppMemoryFileStorage {
 public:
  const std::string& DefaultSection() const { return defaultSection_; }
  void SetDefaultSection(const std::string& section) { defaultSection_ = section; }

  std::string DefaultExtension() const override { return "ini"; }

  TAppIniStorageOptions& StorageOptions() {
    return static_cast<TAppIniStorageOptions&>(TCustomAppStorage::StorageOptions());
  }

  // The whole document as file text, and replacing it from such text.
  std::string AsString() const { return document_.GetText(); }
  void SetAsString(const std::string& text) { document_.SetText(text); }
  // The document as it stands in memory, for looking through its sections
  // and lines.
  const TAppMemIniFile& Document() const { return document_; }

 protected:
  TCustomAppIniStorage();

  void SplitKeyPath(const std::string& path, std::string& key, std::string& valueName) const override;
  bool ValueStoredInt(const std::string& path) override;
  std::string DoReadString(const std::string& path, const std::string& def) override;
  void DoWriteString(const std::string& path, const std::string& value) override;
  bool DoReadStored(const std::string& path, std::string& value) override;

  // One value of the document; the section is resolved against
  // DefaultSection first, and an unresolvable one throws EAppStorageError.
  std::string ReadValue(const std::string& section, const std::string& key);
  void WriteValue(const std::string& section, const std::string& key, const std::string& value);

  TAppMemIniFile& IniFile() { return document_; }

 private:
  std::string ResolveSection(const std::string& section) const;

  std::string defaultSection_;
  TAppMemIniFile document_;
};

class TAppIniFileStorage : public TCustomAppIniStorage {
 public:
  TAppIniFileStorage() = default;
  // Flushes once more when FlushOnDestroy is set.
  ~TAppIniFileStorage() override;

  // Fault injection for tests: called before each chunk of a file write.
  void SetWriteHook(files::WriteHook hook) { writeHook_ = std::move(hook); }

 protected:
  void ClearDocument() override;
  void LoadFromFile(const std::string& fileName) override;
  void SaveToFile(const std::string& fileName) override;

 private:
  files::WriteHook writeHook_;
};

}  // namespace ovg
