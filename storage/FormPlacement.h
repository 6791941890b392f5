#pragma once
// Saves and restores a window's position, size and show state in a settings
// storage. It takes over the window's show, close-query and destroy events
// (chaining to the handlers that were there), restores at the first show and
// saves at close, or at destruction when the window was not closed.
//
// Keys under AppStoragePath: "FormVersion", "ShowCmd", "Flags",
// "PixelsPerInch", "MinMaxPos" and "NormPos"; the two position keys are
// written twice, with the virtual desktop size as a suffix ("NormPos(1920x1080)")
// and without, and a restore prefers the suffixed one.
#include <cstdint>
#include <string>

#include "storage/AppStorage.h"
#include "storage/PlacementWindow.h"

namespace ovg {

enum class TPlacementOption : std::uint8_t { fpState, fpSize, fpLocation, fpActiveControl };

class TPlacementOptions {
 public:
  constexpr TPlacementOptions() = default;
  constexpr TPlacementOptions(std::initializer_list<TPlacementOption> options) {
    for (auto o : options) bits_ |= Bit(o);
  }
  constexpr bool Has(TPlacementOption o) const { return (bits_ & Bit(o)) != 0; }
  constexpr std::uint8_t Bits() const { return bits_; }
  friend constexpr bool operator==(TPlacementOptions, TPlacementOptions) = default;

 private:
  static constexpr std::uint8_t Bit(TPlacementOption o) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(o));
  }
  std::uint8_t bits_ = 0;
};

enum class TFormPlacementVersionCheck { fpvcNocheck, fpvcCheckGreaterEqual, fpvcCheckEqual };

class TFormPlacement : protected IAppStorageClient {
 public:
  // owner may be null (then Options is empty); screen must outlive this.
  TFormPlacement(IPlacementWindow* owner, const IPlacementScreen& screen);
  virtual ~TFormPlacement();
  TFormPlacement(const TFormPlacement&) = delete;
  TFormPlacement& operator=(const TFormPlacement&) = delete;

  // Owner set-up: Loaded takes over the window's events.
  void BeginLoading() { loading_ = true; }
  void Loaded();

  bool Active() const { return active_; }
  void SetActive(bool value) { active_ = value; }
  TCustomAppStorage* AppStorage() const { return storage_; }
  void SetAppStorage(TCustomAppStorage* storage);
  // Always ends with a backslash; "%FORM_NAME%" stands for the window's name.
  const std::string& AppStoragePath() const { return path_; }
  void SetAppStoragePath(const std::string& path);
  TPlacementOptions Options() const { return options_; }
  void SetOptions(TPlacementOptions options) { options_ = options; }
  std::int32_t Version() const { return version_; }
  void SetVersion(std::int32_t version) { version_ = version; }
  TFormPlacementVersionCheck VersionCheck() const { return versionCheck_; }
  void SetVersionCheck(TFormPlacementVersionCheck check) { versionCheck_ = check; }

  void SaveWindowPlacement();
  void RestoreWindowPlacement();

  bool Saved() const { return saved_; }
  bool Restored() const { return restored_; }
  // The storage path of a key: NormalizePath(AppStoragePath, key).
  std::string KeyPath(const std::string& key) const;
  // "(%dx%d)" of the virtual desktop size.
  std::string DesktopSuffix() const;

  TNotifyEvent BeforeSavePlacement;
  TNotifyEvent OnSavePlacement;
  TNotifyEvent AfterSavePlacement;
  TNotifyEvent BeforeRestorePlacement;
  TNotifyEvent OnRestorePlacement;
  TNotifyEvent AfterRestorePlacement;

 protected:
  // Saves the placement proper; TFormStorage guards it.
  virtual void SavePlacement();
  void WritePlacement();
  void ReadPlacement();
  void UpdateMaximizedPosition();

  void AppStorageDestroyed(TCustomAppStorage* storage) override;

  IPlacementWindow* owner_;
  const IPlacementScreen& screen_;

 private:
  void ResolveFormName();
  void Raise(const TNotifyEvent& event);
  void RestoreEventSlots();

  void FormShow(void* sender);
  void FormCloseQuery(void* sender, bool& canClose);
  void FormDestroy(void* sender);

  TCustomAppStorage* storage_ = nullptr;
  std::string path_ = "%FORM_NAME%\\";
  TPlacementOptions options_;
  std::int32_t version_ = 0;
  TFormPlacementVersionCheck versionCheck_ = TFormPlacementVersionCheck::fpvcCheckGreaterEqual;
  bool active_ = true;
  bool loading_ = false;
  bool saved_ = false;
  bool restored_ = false;
  bool destroying_ = false;
  bool hooked_ = false;
  bool hadMaximizeButton_ = false;

  TNotifyEvent prevShow_;
  TCloseQueryEvent prevCloseQuery_;
  TNotifyEvent prevDestroy_;
};

// The placement storage the main window uses: it writes the placement only
// after it has restored one, so a window whose placement was never restored
// does not overwrite the stored one.
class TFormStorage : public TFormPlacement {
 public:
  using TFormPlacement::TFormPlacement;

 protected:
  void SavePlacement() override;
};

}  // namespace ovg
