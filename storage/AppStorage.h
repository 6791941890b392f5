#pragma once
// The typed settings storage, TCustomAppStorage: values addressed by
// backslash-separated paths ("DEVICE", "Main\Flags"), read and written
// through string primitives that a concrete storage supplies; the options
// (storage/AppStorageOptions.h), the update bracket, automatic reload and
// flush. The file behind an in-memory document is the next layer
// (storage/AppMemoryFileStorage.h).
//
// A storage that is being set up by its owner (between BeginLoading and
// Loaded) neither reloads nor flushes; Loaded loads the document.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "base/Event.h"
#include "storage/AppStorageOptions.h"

namespace ovg {

class TCustomAppStorage;

// "Report this error text": the storage's swallowed write failures.
using TAppStorageErrorEvent = Event<void(void* sender, const std::string& message)>;

// Told when a storage it refers to is destroyed, so the reference can be
// cleared.
class IAppStorageClient {
 public:
  virtual void AppStorageDestroyed(TCustomAppStorage* storage) = 0;

 protected:
  ~IAppStorageClient() = default;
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

}  // namespace ovg
