/*
 * Saves and restores a window's state, position and size in a settings storage, under a per-form
 * path. Loaded hooks the window's show, close-query and destroy slots and chains to the handlers
 * they held before. The first show restores the placement; a permitted close query saves it, and
 * so does destroy when nothing was saved yet. Keys live under path_, whose form-name placeholder
 * becomes the window's name once loading is over. Position keys are written both with and without
 * a virtual-desktop-size suffix, and reads prefer the suffixed one. Every save and restore runs
 * inside update brackets, so the storage flushes at most once.
 */
#include "storage/FormPlacement.h"

#include <vector>

namespace ovg {

namespace {

constexpr const char* kFormNamePlaceholder = "%FORM_NAME%";

// Holds an update bracket of the storage for a scope, so a group of writes
// costs one file write however the scope is left.
class UpdateBracket {
 public:
  explicit UpdateBracket(TCustomAppStorage& storage) : storage_(storage) { storage_.BeginUpdate(); }
  ~UpdateBracket() {
    try {
      storage_.EndUpdate();
    } catch (...) {
      // The flush reports its own failures; nothing may escape a destructor.
    }
  }
  UpdateBracket(const UpdateBracket&) = delete;
  UpdateBracket& operator=(const UpdateBracket&) = delete;

 private:
  TCustomAppStorage& storage_;
};

// Splits "a,b, c" into words at commas and blanks; runs of separators count
// as one.
std::vector<std::string> SplitWords(const std::string& text) {
  // Unlike the options' list splitting, this drops empty words, so ",5" yields just 5 and word 1
  // is then 5.
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ',' || c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Word n (from 1) as an integer, or the fallback when it is missing or is
// not a number.
std::int32_t WordAsInt(const std::vector<std::string>& words, std::size_t n, std::int32_t fallback) {
  std::int32_t value = 0;
  // Example: with words {"10","x"}, asking for word 2 fails to convert "x" and returns the
  // fallback, as does asking for word 3.
  if (n == 0 || n > words.size() || !TryTextToInt32(words[n - 1], value)) return fallback;
  return value;
}

// FourNumbers(1,2,3,4) gives "1,2,3,4", the form SplitWords and WordAsInt read back.
std::string FourNumbers(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(d);
}

}  // namespace

// Only a placement with an owner starts with the state, size and location options. The path starts
// as the placeholder with a trailing backslash.
TFormPlacement::TFormPlacement(IPlacementWindow* owner, const IPlacementScreen& screen)
    : owner_(owner), screen_(screen) {
  if (owner_ != nullptr) {
    options_ = {TPlacementOption::fpState, TPlacementOption::fpSize, TPlacementOption::fpLocation};
  }
  SetAppStoragePath(kFormNamePlaceholder);
}

// Handing back the slots and leaving the client list keep both the window and the storage from
// calling into this object after it is gone.
TFormPlacement::~TFormPlacement() {
  RestoreEventSlots();
  if (storage_ != nullptr) storage_->RemoveClient(this);
}

// As a client, this object gets AppStorageDestroyed when the storage dies, which clears storage_.
void TFormPlacement::SetAppStorage(TCustomAppStorage* storage) {
  if (storage_ == storage) return;
  if (storage_ != nullptr) storage_->RemoveClient(this);
  storage_ = storage;
  if (storage_ != nullptr) storage_->AddClient(this);
}

void TFormPlacement::AppStorageDestroyed(TCustomAppStorage* storage) {
  if (storage_ == storage) storage_ = nullptr;
}

void TFormPlacement::SetAppStoragePath(const std::string& path) {
  path_ = path;
  // "Forms" becomes "Forms\"; an empty path stays empty.
  if (!path_.empty() && path_.back() != '\\') path_ += '\\';
  if (!loading_) ResolveFormName();
}

void TFormPlacement::ResolveFormName() {
  if (owner_ == nullptr) return;
  const std::string placeholder = kFormNamePlaceholder;
  // The search resumes after the inserted name, so a name that contains the placeholder is not
  // replaced again. Example: "%FORM_NAME%\" with the name Main becomes "Main\". Once replaced, the
  // path no longer follows later renames of the window.
  for (auto pos = path_.find(placeholder); pos != std::string::npos; pos = path_.find(placeholder, pos)) {
    const std::string name = owner_->Name();
    path_.replace(pos, placeholder.size(), name);
    pos += name.size();
  }
}

// With path_ "Main\", KeyPath("Flags") gives "Main\Flags".
std::string TFormPlacement::KeyPath(const std::string& key) const {
  return TCustomAppStorage::NormalizePath({path_, key});
}

// A 1920 by 1080 desktop gives "(1920x1080)", so the key becomes NormPos(1920x1080).
std::string TFormPlacement::DesktopSuffix() const {
  const TSize desktop = screen_.VirtualDesktopSize();
  return std::string("(") + std::to_string(desktop.cx) + "x" + std::to_string(desktop.cy) + ")";
}

void TFormPlacement::Raise(const TNotifyEvent& event) {
  if (event) event(this);
}

// --- event hooks -------------------------------------------------------------

void TFormPlacement::Loaded() {
  loading_ = false;
  ResolveFormName();
  // Without hooked_, a second Loaded would save this object's own handlers as the previous ones,
  // and each event would then call itself.
  if (owner_ == nullptr || hooked_) return;
  prevShow_ = owner_->OnShowSlot();
  prevCloseQuery_ = owner_->OnCloseQuerySlot();
  prevDestroy_ = owner_->OnDestroySlot();
  owner_->OnShowSlot() = TNotifyEvent::Bind<&TFormPlacement::FormShow>(this);
  owner_->OnCloseQuerySlot() = TCloseQueryEvent::Bind<&TFormPlacement::FormCloseQuery>(this);
  owner_->OnDestroySlot() = TNotifyEvent::Bind<&TFormPlacement::FormDestroy>(this);
  hadMaximizeButton_ = owner_->HasMaximizeButton();
  hooked_ = true;
}

void TFormPlacement::RestoreEventSlots() {
  if (!hooked_ || owner_ == nullptr) return;
  // Hand back only the slots that still hold our handlers; one that the
  // window rebound since then is left alone.
  if (owner_->OnShowSlot() == TNotifyEvent::Bind<&TFormPlacement::FormShow>(this)) owner_->OnShowSlot() = prevShow_;
  if (owner_->OnCloseQuerySlot() == TCloseQueryEvent::Bind<&TFormPlacement::FormCloseQuery>(this)) {
    owner_->OnCloseQuerySlot() = prevCloseQuery_;
  }
  if (owner_->OnDestroySlot() == TNotifyEvent::Bind<&TFormPlacement::FormDestroy>(this)) {
    owner_->OnDestroySlot() = prevDestroy_;
  }
  hooked_ = false;
}

void TFormPlacement::FormShow(void* sender) {
  // A restore failure goes to the window's handler, so the earlier show handler still runs.
  if (active_ && storage_ != nullptr && !restored_) {
    try {
      RestoreWindowPlacement();
    } catch (const std::exception& e) {
      owner_->HandleException(e);
    }
  }
  if (prevShow_) prevShow_(sender);
}

void TFormPlacement::FormCloseQuery(void* sender, bool& canClose) {
  // The earlier handler runs first so it can refuse the close. A save happens only if the close is
  // still allowed and the window has a handle.
  if (prevCloseQuery_) prevCloseQuery_(sender, canClose);
  if (canClose && active_ && storage_ != nullptr && owner_ != nullptr && owner_->HandleAllocated()) {
    try {
      SaveWindowPlacement();
    } catch (const std::exception& e) {
      owner_->HandleException(e);
    }
  }
}

void TFormPlacement::FormDestroy(void* sender) {
  // A save made at close query sets saved_ and so skips this one.
  if (active_ && storage_ != nullptr && !saved_) {
    destroying_ = true;
    try {
      SaveWindowPlacement();
    } catch (const std::exception& e) {
      owner_->HandleException(e);
    }
    destroying_ = false;
  }
  if (prevDestroy_) prevDestroy_(sender);
}

// --- save --------------------------------------------------------------------

void TFormPlacement::SaveWindowPlacement() {
  if (storage_ == nullptr) return;
  // Here and in WritePlacement the brackets nest; per the storage, only closing the outermost one
  // may flush.
  UpdateBracket bracket(*storage_);
  ResolveFormName();
  Raise(BeforeSavePlacement);
  if (versionCheck_ != TFormPlacementVersionCheck::fpvcNocheck) {
    storage_->WriteInteger(KeyPath("FormVersion"), version_);
  }
  Raise(OnSavePlacement);
  SavePlacement();
  Raise(AfterSavePlacement);
  // saved_ stays false when any step above throws.
  saved_ = true;
}

void TFormPlacement::SavePlacement() { WritePlacement(); }

// A window that was never restored does not overwrite the stored placement with its current one.
void TFormStorage::SavePlacement() {
  if (Restored()) TFormPlacement::SavePlacement();
}

void TFormPlacement::WritePlacement() {
  // With active control as the only option there is nothing about the window itself to write.
  if (owner_ == nullptr || options_ == TPlacementOptions{TPlacementOption::fpActiveControl}) return;
  UpdateBracket bracket(*storage_);
  TWindowPlacement placement;
  placement.length = 44;
  owner_->GetPlacement(placement);
  // A main window of a minimized application is recorded with the minimized show command whatever
  // its own state is.
  if (owner_->IsMainWindow() && owner_->ApplicationMinimized()) placement.showCmd = kSwShowMinimized;
  if (options_.Has(TPlacementOption::fpState)) {
    storage_->WriteInteger(KeyPath("ShowCmd"), static_cast<std::int32_t>(placement.showCmd));
  }
  if (options_.Has(TPlacementOption::fpSize) || options_.Has(TPlacementOption::fpLocation)) {
    const std::string suffix = DesktopSuffix();
    storage_->WriteInteger(KeyPath("Flags"), static_cast<std::int32_t>(placement.flags));
    storage_->WriteInteger(KeyPath("PixelsPerInch"), screen_.PixelsPerInch());
    const std::string minMax = FourNumbers(placement.ptMinPosition.x, placement.ptMinPosition.y,
                                           placement.ptMaxPosition.x, placement.ptMaxPosition.y);
    storage_->WriteString(KeyPath(std::string("MinMaxPos") + suffix), minMax);
    // The unsuffixed copy always holds the latest save, which serves as the fallback on a desktop
    // of another size.
    storage_->WriteString(KeyPath("MinMaxPos"), minMax);
    const TRect& r = placement.rcNormalPosition;
    const std::string norm = FourNumbers(r.left, r.top, r.right, r.bottom);
    storage_->WriteString(KeyPath(std::string("NormPos") + suffix), norm);
    storage_->WriteString(KeyPath("NormPos"), norm);
  }
}

// --- restore -----------------------------------------------------------------

void TFormPlacement::RestoreWindowPlacement() {
  if (storage_ == nullptr) return;
  ResolveFormName();
  {
    UpdateBracket bracket(*storage_);
    saved_ = false;
    // A missing FormVersion reads as 0. With version_ 2 and the greater-or-equal check, 0 < 2, so
    // the stored placement is skipped.
    const std::int32_t stored = storage_->ReadInteger(KeyPath("FormVersion"), 0);
    bool use = false;
    switch (versionCheck_) {
      case TFormPlacementVersionCheck::fpvcNocheck:
        use = true;
        break;
      case TFormPlacementVersionCheck::fpvcCheckGreaterEqual:
        use = stored >= version_;
        break;
      case TFormPlacementVersionCheck::fpvcCheckEqual:
        use = stored == version_;
        break;
    }
    if (use) {
      Raise(BeforeRestorePlacement);
      ReadPlacement();
      restored_ = true;
      Raise(OnRestorePlacement);
      Raise(AfterRestorePlacement);
    }
    // Even a rejected version counts as restored, so a later show does not retry and TFormStorage
    // may save.
    restored_ = true;
  }
  UpdateMaximizedPosition();
}

void TFormPlacement::ReadPlacement() {
  if (owner_ == nullptr || options_ == TPlacementOptions{TPlacementOption::fpActiveControl}) return;
  UpdateBracket bracket(*storage_);
  TWindowPlacement placement;
  placement.length = 44;
  owner_->GetPlacement(placement);
  // The show command before any change is the default when no ShowCmd is stored.
  const std::uint32_t fallbackShowCmd = placement.showCmd;
  // Applying the record must not show a window that is not shown yet.
  if (!owner_->IsVisible()) placement.showCmd = kSwHide;

  const bool size = options_.Has(TPlacementOption::fpSize);
  const bool location = options_.Has(TPlacementOption::fpLocation);
  if (size || location) {
    const std::string suffix = DesktopSuffix();
    auto readPosition = [&](const std::string& key) {
      const std::string withSuffix = KeyPath(key + suffix);
      // A value stored at the current desktop size wins; otherwise the last save at any size is
      // used.
      return storage_->ValueStored(withSuffix) ? storage_->ReadString(withSuffix, {})
                                               : storage_->ReadString(KeyPath(key), {});
    };
    bool found = false;
    placement.flags = static_cast<std::uint32_t>(
        storage_->ReadInteger(KeyPath("Flags"), static_cast<std::int32_t>(placement.flags)));

    const std::string minMax = readPosition("MinMaxPos");
    if (!minMax.empty()) {
      found = true;
      const auto words = SplitWords(minMax);
      // Words 1 and 2 are the minimized position and words 3 and 4 the maximized one, each applied
      // only under its option.
      if (location) placement.ptMinPosition = {WordAsInt(words, 1, 0), WordAsInt(words, 2, 0)};
      if (size) placement.ptMaxPosition = {WordAsInt(words, 3, 0), WordAsInt(words, 4, 0)};
    }

    const std::string norm = readPosition("NormPos");
    if (!norm.empty()) {
      found = true;
      const auto words = SplitWords(norm);
      const std::int32_t w1 = WordAsInt(words, 1, owner_->Left());
      const std::int32_t w2 = WordAsInt(words, 2, owner_->Top());
      // A missing right or bottom edge keeps the window's own width or
      // height rather than producing a meaningless rectangle.
      const std::int32_t w3 = WordAsInt(words, 3, w1 + owner_->Width());
      const std::int32_t w4 = WordAsInt(words, 4, w2 + owner_->Height());
      TRect& r = placement.rcNormalPosition;
      // Example: stored "100,50,900,650" on a window at 10,20 sized 300x200. Size only keeps 10,20
      // and gives right 810, bottom 620. Location only gives 100,50,400,250.
      r.left = location ? w1 : owner_->Left();
      r.top = location ? w2 : owner_->Top();
      if (size) {
        r.right = r.left + w3 - w1;
        r.bottom = r.top + w4 - w2;
      } else {
        r.right = r.left + owner_->Width();
        r.bottom = r.top + owner_->Height();
      }
    }

    if (found) {
      // A placement saved at another pixel density is not scaled: it is
      // ignored as a whole.
      found = storage_->ReadInteger(KeyPath("PixelsPerInch"), screen_.PixelsPerInch()) == screen_.PixelsPerInch();
    }
    const TRect& r = placement.rcNormalPosition;
    // The top-left and bottom-right corners must both lie on a monitor. Otherwise no position or
    // size is applied, though the state below is still read.
    if (found && r.left < r.right && screen_.PointOnMonitor({r.left, r.top}) &&
        screen_.PointOnMonitor({r.right - 1, r.bottom - 1})) {
      const TPosition position = owner_->Position();
      // The position mode changes so that the window's own positioning does not override the parts
      // being restored.
      if (size && location) {
        owner_->SetPositionMode(TPosition::poDesigned);
      } else if (size) {
        if (position == TPosition::poDefault) owner_->SetPositionMode(TPosition::poDefaultPosOnly);
      } else if (position == TPosition::poDefault) {
        owner_->SetPositionMode(TPosition::poDefaultSizeOnly);
      } else if (position != TPosition::poDesigned) {
        owner_->SetPositionMode(TPosition::poDesigned);
      }
      owner_->SetPlacement(placement);
    }
  }

  if (options_.Has(TPlacementOption::fpState)) {
    // A main window the system places by default opens maximized.
    TWindowState state = TWindowState::wsNormal;
    if (owner_->IsMainWindow() && owner_->Position() == TPosition::poDefault) state = TWindowState::wsMaximized;
    // Stored values fall into groups read as normal, minimized or maximized; any other value keeps
    // the default chosen above.
    switch (storage_->ReadInteger(KeyPath("ShowCmd"), static_cast<std::int32_t>(fallbackShowCmd))) {
      case 1:
      case 5:
      case 9:
        state = TWindowState::wsNormal;
        break;
      case 2:
      case 6:
      case 7:
        state = TWindowState::wsMinimized;
        break;
      case 3:
        state = TWindowState::wsMaximized;
        break;
      default:
        break;
    }
    if (state == TWindowState::wsMinimized && owner_->IsMainWindow()) {
      // The application starts minimized to the taskbar; the window itself
      // keeps its normal state for when it is restored.
      owner_->SetWindowStateField(TWindowState::wsNormal);
      owner_->PostApplicationMinimize();
      // Returning here skips both SetWindowState and Update.
      return;
    }
    owner_->SetWindowState(state);
  }
  owner_->Update();
}

// Sets the maximized position to minus the border width and height metrics of the window's border
// style, or 0,0 without a border. It then reapplies the placement, hidden if the window is not
// visible.
void TFormPlacement::UpdateMaximizedPosition() {
  if (owner_ == nullptr || !owner_->HandleAllocated() || loading_) return;
  TWindowPlacement placement;
  placement.length = 44;
  owner_->GetPlacement(placement);
  if (!owner_->IsVisible()) placement.showCmd = kSwHide;
  int xMetric = 0;
  int yMetric = 0;
  switch (owner_->BorderStyle()) {
    case TFormBorderStyle::bsSingle:
    case TFormBorderStyle::bsToolWindow:
      xMetric = kSmCxBorder;
      yMetric = kSmCyBorder;
      break;
    case TFormBorderStyle::bsSizeable:
    case TFormBorderStyle::bsSizeToolWin:
      xMetric = kSmCxFrame;
      yMetric = kSmCyFrame;
      break;
    case TFormBorderStyle::bsDialog:
      xMetric = kSmCxDlgFrame;
      yMetric = kSmCyDlgFrame;
      break;
    case TFormBorderStyle::bsNone:
      break;
  }
  placement.ptMaxPosition = {xMetric != 0 ? -screen_.SystemMetric(xMetric) : 0,
                             yMetric != 0 ? -screen_.SystemMetric(yMetric) : 0};
  owner_->SetPlacement(placement);
}

}  // namespace ovg
