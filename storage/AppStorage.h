#pragma once
// The typed settings storage: values addressed by backslash-separated paths
// ("DEVICE", "Main\Flags"), read and written through string primitives that
// a concrete storage supplies.
//
//   TCustomAppStorage            paths, typed reads and writes, options,
//                                update bracket, automatic reload and flush
//   TCustomAppMemoryFileStorage  the file behind an in-memory document
//
// A storage that is being set up by its owner (between BeginLoading and
// Loaded) neither reloads nor flushes; Loaded loads the document.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "base/Event.h"

namespace ovg {

class TCustomAppStorage;

// "Report this error text": the storage's swallowed write failures.
using TAppStorageErrorEvent = Event<void(void* sender, const std::string& message)>;
// Lets the owner change the full file name the storage computed.
using TAppStorageFileNameEvent = Event<void(void* sender, std::string& fileName)>;

// Told when a storage it refers to is destroyed, so the reference can be
// cleared.
class IAppStorageClient {
 public:
  virtual void AppStorageDestroyed(TCustomAppStorage* storage) = 0;

 protected:
  ~IAppStorageClient() = default;
};

// The storage's conversion options.
class TCustomAppStorageOptions {
 public:
  TCustomAppStorageOptions();
  virtual ~TCustomAppStorageOptions() = default;

  // Comma- or blank-separated lists of the texts read as true and false;
  // the first entry of each is what booleans are written as. A list whose
  // first entry is empty turns BooleanAsString off.
  const std::string& BooleanStringTrueValues() const { return trueValues_; }
  void SetBooleanStringTrueValues(const std::string& values);
  const std::string& BooleanStringFalseValues() const { return falseValues_; }
  void SetBooleanStringFalseValues(const std::string& values);

  // Takes effect only while both lists have a non-empty first entry.
  bool BooleanAsString() const { return booleanAsString_; }
  void SetBooleanAsString(bool value);

  bool DefaultIfReadConvertError() const { return defaultIfReadConvertError_; }
  void SetDefaultIfReadConvertError(bool value) { defaultIfReadConvertError_ = value; }
  bool DefaultIfValueNotExists() const { return defaultIfValueNotExists_; }
  void SetDefaultIfValueNotExists(bool value) { defaultIfValueNotExists_ = value; }

  std::string DefaultTrueString() const;   // first true entry, trimmed
  std::string DefaultFalseString() const;  // first false entry, trimmed
  bool IsValueTrueString(const std::string& text) const;
  bool IsValueFalseString(const std::string& text) const;

  // Splits a list at commas and blanks; blanks around a comma belong to it,
  // so "TRUE, YES, Y" gives TRUE, YES and Y and ",X" gives "" and X.
  static std::vector<std::string> SplitList(const std::string& values);

 private:
  bool BothListsUsable() const;

  // A list as it is used: its first entry trimmed, and its non-empty
  // entries upper-cased for comparison. Kept with the text, as every
  // boolean read consults both lists.
  struct ParsedList {
    std::string first;
    std::vector<std::string> upper;
  };
  static ParsedList Parse(const std::string& values);

  std::string trueValues_ = "TRUE, YES, Y";
  std::string falseValues_ = "FALSE, NO, N";
  ParsedList trueList_ = Parse(trueValues_);
  ParsedList falseList_ = Parse(falseValues_);
  bool booleanAsString_ = true;
  bool defaultIfReadConvertError_ = false;
  bool defaultIfValueNotExists_ = true;
};

// Integer text conversion of the settings file: optional leading blanks and
// sign, then decimal digits, or up to eight significant hexadecimal digits
// after "$", "x", "X", "0x" or "0X" taken as a 32-bit pattern. Returns false
// for anything else, including a decimal outside the signed 32-bit range.
bool TryTextToInt32(const std::string& text, std::int32_t& value);

class TCustomAppStorage {
 public:
  virtual ~TCustomAppStorage();
  TCustomAppStorage(const TCustomAppStorage&) = delete;
  TCustomAppStorage& operator=(const TCustomAppStorage&) = delete;

  // Joins path parts: starts at the last part that begins with a backslash
  // (or the first part), drops empty and "." segments, lets ".." remove the
  // segment before it, and joins with single backslashes.
  static std::string NormalizePath(std::initializer_list<std::string> parts);
  static std::string NormalizePath(const std::vector<std::string>& parts);

  std::string ReadString(const std::string& path, const std::string& def = {});
  void WriteString(const std::string& path, const std::string& value);
  std::int32_t ReadInteger(const std::string& path, std::int32_t def = 0);
  void WriteInteger(const std::string& path, std::int32_t value);
  bool ReadBoolean(const std::string& path, bool def = false);
  void WriteBoolean(const std::string& path, bool value);
  bool ValueStored(const std::string& path);

  // Inside a bracket neither reload nor flush happens; closing the outermost
  // one flushes when AutoFlush is set.
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return updateCount_ > 0; }
  int UpdateCount() const { return updateCount_; }

  virtual void Flush() = 0;
  virtual void Reload() = 0;

  // Owner set-up: between BeginLoading and Loaded property changes neither
  // flush nor reload; Loaded reloads unless a bracket is open.
  void BeginLoading() { loading_ = true; }
  void Loaded();
  bool IsLoading() const { return loading_; }

  bool AutoFlush() const { return autoFlush_; }
  void SetAutoFlush(bool value) { autoFlush_ = value; }
  bool AutoReload() const { return autoReload_; }
  void SetAutoReload(bool value) { autoReload_ = value; }
  bool FlushOnDestroy() const { return flushOnDestroy_; }
  void SetFlushOnDestroy(bool value) { flushOnDestroy_ = value; }
  // Read-only by property or because the file is; writes are then ignored.
  bool ReadOnly() const;
  void SetReadOnly(bool value) { readOnly_ = value; }

  TCustomAppStorageOptions& StorageOptions() { return *options_; }
  const TCustomAppStorageOptions& StorageOptions() const { return *options_; }

  TAppStorageErrorEvent OnError;

  void AddClient(IAppStorageClient* client);
  void RemoveClient(IAppStorageClient* client);

 protected:
  explicit TCustomAppStorage(std::unique_ptr<TCustomAppStorageOptions> options);

  // "\" + the normalized path; the form every primitive below receives.
  static std::string ResolvePath(const std::string& path);
  // Splits a resolved path into its folder (section) and value name (key).
  virtual void SplitKeyPath(const std::string& path, std::string& key, std::string& valueName) const;

  // String primitives of a concrete storage, on resolved paths.
  virtual bool ValueStoredInt(const std::string& path) = 0;
  virtual std::string DoReadString(const std::string& path, const std::string& def) = 0;
  virtual void DoWriteString(const std::string& path, const std::string& value) = 0;
  // The stored text at a resolved path, or false when nothing is stored
  // there: ValueStoredInt and DoReadString in one look-up.
  virtual bool DoReadStored(const std::string& path, std::string& value) = 0;

  // True when the medium behind the storage cannot be written.
  virtual bool GetPhysicalReadOnly() const { return false; }
  virtual bool NeedsReload() const { return false; }
  virtual bool NeedsFlush() const;
  void ReloadIfNeeded();
  void FlushIfNeeded();

  // Hands a swallowed failure to OnError.
  void ReportError(const std::string& message);
  // Tells clients that the storage goes away. Called by the most derived
  // class's destructor, before its own state is torn down.
  void NotifyClientsDestroyed();

 private:
  // The text a typed read works on: what is stored at the resolved path;
  // for a missing value false when the caller's default is the answer,
  // otherwise the storage's answer given defText.
  bool ReadText(const std::string& resolved, const std::string& defText, std::string& text);
  std::int32_t ReadIntegerFromText(const std::string& text, std::int32_t def) const;

  std::unique_ptr<TCustomAppStorageOptions> options_;
  std::vector<IAppStorageClient*> clients_;
  int updateCount_ = 0;
  bool changedInUpdate_ = false;  // a write or delete inside the open bracket
  bool loading_ = false;
  bool autoFlush_ = false;
  bool autoReload_ = false;
  bool flushOnDestroy_ = true;
  bool readOnly_ = false;
};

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
  // The file could not be read and is left alone (see OnLoadError).
  bool FileUnreadable() const { return unreadable_; }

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
