#include "app/WindowProgram.h"

#include <algorithm>

#include "app/MainIniFile.h"
#include "base/Exception.h"

namespace ovg {

WindowProgram::WindowProgram(IWindowShell& shell, IMainPlatform& platform, HidPlatform& hid, HidCallQueue* hidQueue,
                             IPlacementWindow& placementWindow, const IPlacementScreen& screen)
    : shell_(shell),
      platform_(platform),
      placementWindow_(placementWindow),
      hidCtrl_(hid, hidQueue, /*loading=*/true),
      formStorage1_(&placementWindow, screen) {}

WindowProgram::~WindowProgram() {
  // The storage flushes once more when it goes, after this object's own
  // members: a failure then has nobody left to tell.
  iniFile_.OnError = TAppStorageErrorEvent();
  iniFile_.OnLoadError = TAppStorageErrorEvent();
  // The window's logic hands its gauges back before the controller goes.
  main_.reset();
}

void WindowProgram::Start() {
  starting_ = true;
  // Loading the window's description: the components get their settings
  // before anything reaches the file or the devices.
  iniFile_.BeginLoading();
  ConfigureMainIniFile(iniFile_);
  formStorage1_.BeginLoading();
  formStorage1_.SetAppStorage(&iniFile_);
  formStorage1_.SetAppStoragePath("Main\\");
  hidCtrl_.SetOnNoticeError(THidNoticeErrorEvent::Bind<&WindowProgram::NoticeError>(this));
  iniFile_.OnError = TAppStorageErrorEvent::Bind<&WindowProgram::SettingsNotSaved>(this);
  // A settings file that cannot be read gives the defaults and one message,
  // and is not written over: what it holds may still be wanted.
  iniFile_.OnLoadError = TAppStorageErrorEvent::Bind<&WindowProgram::SettingsUnreadable>(this);

  controls_ = &shell_.MakeWindow();
  main_ = std::make_unique<TMain>(*controls_, platform_, hidCtrl_, iniFile_);
  placementWindow_.OnShowSlot() = TNotifyEvent::Bind<&TMain::FormShow>(main_.get());

  // End of loading: the storage reads its (still unnamed) file, the
  // placement storage takes over the window's show, close and destroy
  // events, and the HID controller may run passes from now on.
  iniFile_.Loaded();
  formStorage1_.Loaded();
  hidCtrl_.EndLoading();
  Handle(&TMain::FormCreate);
  shell_.Created(main_->ApplicationTitle());

  RaiseShow();
  shell_.ShowMainWindow();
  starting_ = false;
  std::vector<std::string> messages;
  messages.swap(startMessages_);
  for (const std::string& text : messages) platform_.ShowErrorBox(text, main_->ApplicationTitle());
}

void WindowProgram::RaiseShow() {
  // The placement storage restores the window's place, then the window's
  // own show handler runs; an error in either is shown, and showing goes on.
  try {
    if (placementWindow_.OnShowSlot()) placementWindow_.OnShowSlot()(this);
  } catch (const Exception& error) {
    ShowError(error.Message());
  }
}

void WindowProgram::ShowError(const std::string& message) {
  if (sessionEnding_) return;
  const std::string text = ErrorBoxText(message);
  if (starting_) {
    // Each step that meets the same fault fails with the same text.
    if (std::find(startMessages_.begin(), startMessages_.end(), text) == startMessages_.end()) {
      startMessages_.push_back(text);
    }
    return;
  }
  platform_.ShowErrorBox(text, main_ != nullptr ? main_->ApplicationTitle() : std::string());
}

void WindowProgram::Handle(void (TMain::*handler)(void*)) {
  if (main_ == nullptr) return;
  try {
    (main_.get()->*handler)(this);
  } catch (const Exception& error) {
    ShowError(error.Message());
  }
}

bool WindowProgram::CloseQuery() {
  // Not while reports are going out, whichever way the close was asked for:
  // the window gone, a person may pull a gauge that is half written (EXIT is
  // disabled for the same reason).
  if (main_ != nullptr && main_->Busy()) {
    ITextControl& status = *controls_->StatusPanel;
    if (status.Text() != kCloseRefusedText) statusBeforeRefusal_ = status.Text();
    status.SetText(kCloseRefusedText);
    return false;
  }
  closing_ = std::make_unique<files::SettingsCloseLock>(iniFile_.FullFileName(), files::kCloseLockTimeoutMs);
  bool canClose = true;
  if (placementWindow_.OnCloseQuerySlot()) placementWindow_.OnCloseQuerySlot()(this, canClose);
  if (!canClose) closing_.reset();
  return canClose;
}

// The placement went to the storage when the window was asked to close; the
// four settings go now. A file that could not be written is said once, with
// where it should have been.
void WindowProgram::Close() {
  Handle(&TMain::FormClose);
  if (settingsError_.empty()) return;
  const std::string text = "The settings could not be saved in " + iniFile_.FullFileName() + ": " + settingsError_;
  settingsError_.clear();
  ShowError(text);
}

void WindowProgram::Destroy() {
  if (placementWindow_.OnDestroySlot()) placementWindow_.OnDestroySlot()(this);
}

void WindowProgram::ButStartClick() {
  Handle(&TMain::ButStartClick);
  AfterGaugeAction();
}

void WindowProgram::ButSetClick() {
  Handle(&TMain::ButSetClick);
  AfterGaugeAction();
}

// A gauge action has returned. Where the last word of the status panel was
// a refused close, the action's own last message comes back: the result
// matters more than why the window stayed. A write that made the session
// wait has ended, so the session may end again.
void WindowProgram::AfterGaugeAction() {
  if (main_ == nullptr || main_->Busy()) return;
  ITextControl& status = *controls_->StatusPanel;
  if (status.Text() == kCloseRefusedText) status.SetText(statusBeforeRefusal_);
  statusBeforeRefusal_.clear();
  if (!sessionEndBlocked_) return;
  sessionEndBlocked_ = false;
  shell_.AllowSessionEnd();
}

void WindowProgram::ButExitClick() { Handle(&TMain::ButExitClick); }

void WindowProgram::RetryTimerTick() {
  if (main_ != nullptr) main_->Guarded([this] { main_->RetryTimerTick(); });
}

bool WindowProgram::SessionEndQuery() {
  if (main_ != nullptr && main_->Busy()) {
    shell_.BlockSessionEnd(kSessionEndBlockedText);
    sessionEndBlocked_ = true;
    return false;
  }
  AfterGaugeAction();
  return true;
}

void WindowProgram::SessionEnds() {
  sessionEnding_ = true;
  platform_.CloseMainWindow();
}

void WindowProgram::NoticeError(THidDeviceController*, const Exception& error) { ShowError(error.Message()); }

void WindowProgram::SettingsUnreadable(void*, const std::string& message) { ShowError(message); }

void WindowProgram::SettingsNotSaved(void*, const std::string& message) { settingsError_ = message; }

}  // namespace ovg
