// Entry of the Windows program: the window program (app/WindowProgram.h)
// over the Win32 window.
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>

#include "app/WindowProgram.h"
#include "front/win32/Win32MainPlatform.h"
#include "hid/win32/WinHidPlatform.h"
#include "storage/win32/Win32PlacementWindow.h"
#include "ui/win32/Dpi.h"
#include "front/win32/MainWindow.h"
#include "front/win32/SecondaryWindows.h"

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

// The window program over the Win32 window, its platform services and its
// placement, with the HID controller over the system's HID libraries; then
// the debug and message box windows, hidden, then the message loop until
// the main window closes. Members are destroyed in the opposite order.
class Program final : private IWindowShell {
 public:
  explicit Program(HINSTANCE instance)
      : instance_(instance),
        window_(instance),
        placementWindow_("Main"),
        program_(*this, platform_, hidPlatform_, &hidQueue_, placementWindow_, screen_) {}

  int Run() {
    program_.Start();
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) platform_.Dispatch(message);
    return static_cast<int>(message.wParam);
  }

 private:
  MainControls& MakeWindow() override {
    win32::MainWindowEvents events;
    BindWindowEvents(events, program_);
    events.OnWake = [this] { hidQueue_.RunPending(); };
    events.OnTimer = [this](UINT_PTR id) {
      if (id == win32::Win32MainPlatform::kRetryTimerId) program_.RetryTimerTick();
    };
    events.OnQueryEndSession = [this] { return program_.SessionEndQuery(); };
    events.OnEndSession = [this] { program_.SessionEnds(); };

    window_.Create(std::move(events));
    HWND handle = window_.Handle();
    placementWindow_.SetHandle(handle);
    placementWindow_.OnException = TWin32PlacementWindow::TExceptionEvent::Bind<&Program::PlacementError>(this);
    screen_.SetWindow(handle);
    platform_.SetMainWindow(handle);
    platform_.SetOnPump([this] { hidQueue_.RunPending(); });
    hidQueue_.SetWake([handle] { PostMessageA(handle, win32::MainWindow::kWakeMessage, 0, 0); });
    return window_.Controls();
  }

  void Created(const std::string& applicationTitle) override {
    placementWindow_.SetApplicationTitle(applicationTitle);
    debug_ = std::make_unique<win32::TDebug>(instance_);
    msgBox_ = std::make_unique<win32::TMsgBox>(instance_);
    program_.Main().SetDebugWindow(debug_.get());
  }

  // The placement storage may change how the window first shows (its stored
  // state), so the show command is asked only now.
  void ShowMainWindow() override {
    ::ShowWindow(window_.Handle(), placementWindow_.ShowCommandForState());
    UpdateWindow(window_.Handle());
  }

  void BlockSessionEnd(const std::string& reason) override {
    const std::wstring text(reason.begin(), reason.end());
    ShutdownBlockReasonCreate(window_.Handle(), text.c_str());
  }
  void AllowSessionEnd() override { ShutdownBlockReasonDestroy(window_.Handle()); }

  void PlacementError(const std::exception& error) { program_.ShowError(error.what()); }

  HINSTANCE instance_;
  win32::Win32MainPlatform platform_;
  win32::MainWindow window_;
  win32::WinHidPlatform hidPlatform_;
  HidCallQueue hidQueue_;
  MainWindowScreen screen_;
  TWin32PlacementWindow placementWindow_;
  // Made after FormCreate; they outlive the window's logic, which refers
  // to the debug window.
  std::unique_ptr<win32::TDebug> debug_;
  std::unique_ptr<win32::TMsgBox> msgBox_;
  WindowProgram program_;
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  // Before the first window: the manifest asks for per-monitor awareness,
  // this covers systems that do not read that part of it.
  ovg::ui::win32::EnablePerMonitorDpiAwareness();
  INITCOMMONCONTROLSEX init{sizeof init, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&init);
  // The first showing follows the stored placement, not the show command.
  (void)showCommand;
  Program program(instance);
  return program.Run();
}
