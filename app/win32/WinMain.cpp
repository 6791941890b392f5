// Entry of the Windows program: the main window with its components (the
// settings storage, the placement storage and the HID controller), then the
// debug and message box windows, hidden, then the message loop until the
// main window closes.
#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "app/uMain.h"
#include "app/win32/Win32MainPlatform.h"
#include "base/Exception.h"
#include "hid/HidControllerClass.h"
#include "hid/win32/WinHidPlatform.h"
#include "storage/AppIniStorage.h"
#include "storage/FileAccess.h"
#include "storage/FormPlacement.h"
#include "storage/win32/Win32PlacementWindow.h"
#include "ui/win32/Dpi.h"
#include "ui/win32/MainWindow.h"
#include "ui/win32/SecondaryWindows.h"

namespace {

using namespace ovg;

// The placement's pixels per inch are those of the main window's monitor,
// which with per-monitor awareness may differ from the desktop's.
class MainWindowScreen final : public TWin32Screen {
 public:
  void SetWindow(HWND window) { window_ = window; }
  int PixelsPerInch() const override { return ui::win32::WindowDpi(window_); }

 private:
  HWND window_ = nullptr;
};

// The main window and everything it owns, in the order they are created;
// they are destroyed in the opposite order.
class Program {
 public:
  explicit Program(HINSTANCE instance)
      : instance_(instance),
        window_(instance),
        hidCtrl_(hidPlatform_, &hidQueue_, /*loading=*/true),
        placementWindow_("Main"),
        formStorage1_(&placementWindow_, screen_) {}

  int Run(int showCommand) {
    // Loading the window's description: the components get their settings
    // before anything reaches the file or the devices.
    iniFile_.BeginLoading();
    ConfigureMainIniFile(iniFile_);
    formStorage1_.BeginLoading();
    formStorage1_.SetAppStorage(&iniFile_);
    formStorage1_.SetAppStoragePath("Main\\");

    win32::MainWindowEvents events;
    events.OnCreate = [this] { Guarded([this] { main_->FormCreate(&window_); }); };
    events.OnShow = [this] { RaiseShow(); };
    events.OnCloseQuery = [this] {
      // The close writes the settings file from here to the storage's last
      // flush; another instance closing at the same moment waits, so the
      // file ends as one of them wrote it whole.
      closing_ = std::make_unique<files::SequenceLock>(iniFile_.FullFileName(), files::kCloseLockTimeoutMs);
      bool canClose = true;
      if (placementWindow_.OnCloseQuerySlot()) placementWindow_.OnCloseQuerySlot()(&window_, canClose);
      if (!canClose) closing_.reset();
      return canClose;
    };
    events.OnClose = [this] { Guarded([this] { main_->FormClose(&window_); }); };
    events.OnDestroy = [this] {
      if (placementWindow_.OnDestroySlot()) placementWindow_.OnDestroySlot()(&window_);
    };
    events.ButStartClick = [this] { Guarded([this] { main_->ButStartClick(&window_); }); };
    events.ButSetClick = [this] { Guarded([this] { main_->ButSetClick(&window_); }); };
    events.ButExitClick = [this] { Guarded([this] { main_->ButExitClick(&window_); }); };
    events.OnWake = [this] { hidQueue_.RunPending(); };
    events.OnTimer = [this](UINT_PTR id) {
      if (id == win32::Win32MainPlatform::kRetryTimerId) Guarded([this] { main_->RetryTimerTick(); });
    };

    window_.Create(std::move(events));
    HWND handle = window_.Handle();
    placementWindow_.SetHandle(handle);
    screen_.SetWindow(handle);
    platform_.SetMainWindow(handle);
    platform_.SetOnPump([this] { hidQueue_.RunPending(); });
    hidQueue_.SetWake([handle] { PostMessageA(handle, win32::MainWindow::kWakeMessage, 0, 0); });
    hidCtrl_.SetOnNoticeError(THidNoticeErrorEvent::Bind<&Program::NoticeError>(this));

    main_ = std::make_unique<TMain>(window_.Controls(), platform_, hidCtrl_, iniFile_);
    placementWindow_.OnShowSlot() = TNotifyEvent::Bind<&TMain::FormShow>(main_.get());
    placementWindow_.SetApplicationTitle("Main");

    // End of loading: the storage reads its (still unnamed) file, the
    // placement storage takes over the window's show, close and destroy
    // events, and the HID controller may run passes from now on.
    iniFile_.Loaded();
    formStorage1_.Loaded();
    hidCtrl_.EndLoading();
    window_.RaiseCreate();
    placementWindow_.SetApplicationTitle(main_->ApplicationTitle());

    debug_ = std::make_unique<win32::TDebug>(instance_);
    msgBox_ = std::make_unique<win32::TMsgBox>(instance_);
    main_->SetDebugWindow(debug_.get());

    // Showing: the placement storage may change how the window first shows
    // (its stored state), so the show command is asked after the event.
    (void)showCommand;
    RaiseShow();
    ShowWindow(handle, placementWindow_.ShowCommandForState());
    UpdateWindow(handle);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) platform_.Dispatch(message);
    return static_cast<int>(message.wParam);
  }

  ~Program() {
    // The window logic hands its gauges back before the controller goes.
    main_.reset();
  }

 private:
  void RaiseShow() {
    // The placement storage restores the window's place, then the window's
    // own show handler runs; an error in either is shown, and showing goes on.
    try {
      if (placementWindow_.OnShowSlot()) placementWindow_.OnShowSlot()(&window_);
    } catch (const Exception& error) {
      platform_.ShowErrorBox(ErrorBoxText(error.Message()), main_->ApplicationTitle());
    }
  }

  void Guarded(const std::function<void()>& handler) {
    if (main_) main_->Guarded(handler);
  }

  void NoticeError(THidDeviceController*, const Exception& error) {
    platform_.ShowErrorBox(ErrorBoxText(error.Message()), main_ ? main_->ApplicationTitle() : "");
  }

  HINSTANCE instance_;
  win32::Win32MainPlatform platform_;
  win32::MainWindow window_;
  // Held from the close query on; it outlives the storage's last flush.
  std::unique_ptr<files::SequenceLock> closing_;
  TAppIniFileStorage iniFile_;
  win32::WinHidPlatform hidPlatform_;
  HidCallQueue hidQueue_;
  THidDeviceController hidCtrl_;
  MainWindowScreen screen_;
  TWin32PlacementWindow placementWindow_;
  TFormStorage formStorage1_;
  std::unique_ptr<TMain> main_;
  std::unique_ptr<win32::TDebug> debug_;
  std::unique_ptr<win32::TMsgBox> msgBox_;
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  // Before the first window: the manifest asks for per-monitor awareness,
  // this covers systems that do not read that part of it.
  ovg::ui::win32::EnablePerMonitorDpiAwareness();
  INITCOMMONCONTROLSEX init{sizeof init, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&init);
  Program program(instance);
  return program.Run(showCommand);
}
