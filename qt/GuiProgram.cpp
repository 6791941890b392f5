#include "qt/GuiProgram.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/MainIniFile.h"
#include "base/Exception.h"

namespace ovg::qt {

GuiProgram::GuiProgram(HidPlatform& hid)
    : hidCtrl_(hid, nullptr, /*loading=*/true),
      screen_(window_),
      placementWindow_("Main", window_),
      formStorage1_(&placementWindow_, screen_) {}

GuiProgram::~GuiProgram() {
  // The storage flushes once more when it goes, after this object's own
  // members: a failure then has nobody left to tell.
  iniFile_.OnError = TAppStorageErrorEvent();
  // The window's logic hands its gauges back before the controller goes.
  main_.reset();
}

void GuiProgram::Start() {
  platform_.SetStarting(true);
  // Loading the window's description: the components get their settings
  // before anything reaches the file or the devices.
  iniFile_.BeginLoading();
  ConfigureMainIniFile(iniFile_);
  formStorage1_.BeginLoading();
  formStorage1_.SetAppStorage(&iniFile_);
  formStorage1_.SetAppStoragePath("Main\\");

  MainWindowEvents events;
  events.OnCloseQuery = [this] {
    // Not while reports are going out: closing then would leave the gauge
    // half written (EXIT is disabled for the same reason).
    if (main_ != nullptr && main_->Busy()) return false;
    closing_ = std::make_unique<files::SequenceLock>(iniFile_.FullFileName(), files::kCloseLockTimeoutMs);
    bool canClose = true;
    if (placementWindow_.OnCloseQuerySlot()) placementWindow_.OnCloseQuerySlot()(&window_, canClose);
    if (!canClose) closing_.reset();
    return canClose;
  };
  events.OnClose = [this] { Close(); };
  events.OnDestroy = [this] {
    if (placementWindow_.OnDestroySlot()) placementWindow_.OnDestroySlot()(&window_);
  };
  events.ButStartClick = [this] { Guarded(&TMain::ButStartClick); };
  events.ButSetClick = [this] { Guarded(&TMain::ButSetClick); };
  events.ButExitClick = [this] { Guarded(&TMain::ButExitClick); };
  window_.SetEvents(std::move(events));
  platform_.SetMainWindow(&window_);
  platform_.SetOnNoAccess([this](const std::string& status, const std::string& hint) {
    window_.SetStatusHint(QString::fromStdString(status), QString::fromStdString(hint));
  });
  platform_.SetOnRetryTick([this] {
    if (main_ != nullptr) main_->Guarded([this] { main_->RetryTimerTick(); });
  });
  hidCtrl_.SetOnNoticeError(THidNoticeErrorEvent::Bind<&GuiProgram::NoticeError>(this));
  iniFile_.OnError = TAppStorageErrorEvent::Bind<&GuiProgram::SettingsError>(this);

  main_ = std::make_unique<TMain>(window_.Controls(), platform_, hidCtrl_, iniFile_);
  placementWindow_.OnShowSlot() = TNotifyEvent::Bind<&TMain::FormShow>(main_.get());
  placementWindow_.OnException = [this](const std::exception& error) {
    platform_.ShowErrorBox(ErrorBoxText(error.what()), main_->ApplicationTitle());
  };

  // End of loading: the storage reads its (still unnamed) file, the
  // placement storage takes over the window's show, close and destroy
  // events, and the HID controller may run passes from now on.
  iniFile_.Loaded();
  formStorage1_.Loaded();
  hidCtrl_.EndLoading();
  Guarded(&TMain::FormCreate);

  // Centred on the screen; a restored placement moves it.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    window_.move(area.left() + (area.width() - window_.width()) / 2,
                 area.top() + (area.height() - window_.height()) / 2);
  }
  RaiseShow();
  platform_.SetStarting(false);
  if (placementWindow_.PendingState() == TWindowState::wsMinimized) {
    window_.showMinimized();
  } else {
    window_.show();
  }
}

void GuiProgram::RaiseShow() {
  // The placement storage restores the window's place, then the window's
  // own show handler runs; an error in either is shown, and showing goes on.
  try {
    if (placementWindow_.OnShowSlot()) placementWindow_.OnShowSlot()(&window_);
  } catch (const Exception& error) {
    platform_.ShowErrorBox(ErrorBoxText(error.Message()), main_->ApplicationTitle());
  }
}

void GuiProgram::Guarded(void (TMain::*handler)(void*)) {
  if (main_ != nullptr) main_->Guarded([this, handler] { (main_.get()->*handler)(&window_); });
}

void GuiProgram::SettingsError(void*, const std::string& message) { settingsError_ = message; }

// The placement went to the storage when the window was asked to close; the
// four settings go now. A file that could not be written is said once, with
// where it should have been.
void GuiProgram::Close() {
  Guarded(&TMain::FormClose);
  if (settingsError_.empty()) return;
  const std::string text = "The settings could not be saved in " + iniFile_.FullFileName() + ": " + settingsError_;
  settingsError_.clear();
  platform_.ShowErrorBox(ErrorBoxText(text), main_->ApplicationTitle());
}

void GuiProgram::NoticeError(THidDeviceController*, const Exception& error) {
  platform_.ShowErrorBox(ErrorBoxText(error.Message()), main_ ? main_->ApplicationTitle() : "");
}

}  // namespace ovg::qt
