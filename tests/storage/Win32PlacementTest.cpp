// The placement storage over real Win32 windows (needs a display: the
// Windows tests run under Xvfb).
#include <gtest/gtest.h>

#include <memory>

#include "support/Files.h"
#include "support/TempFolder.h"
#include "storage/AppIniStorage.h"
#include "storage/FormPlacement.h"
#include "storage/win32/Win32PlacementWindow.h"

namespace ovg {
namespace {

using test::ReadBytes;
using test::TempFolder;

// Owns a plain STATIC window of 357 by 256 pixels at the given place; handle_ stays null when
// creation fails, and the destructor then does nothing.
class Win32Window {
 public:
  Win32Window(int x, int y) {
    handle_ = CreateWindowExA(0, "STATIC", "Main", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, x, y, 357, 256, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  ~Win32Window() {
    if (handle_ != nullptr) DestroyWindow(handle_);
  }
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;
  HWND Handle() const { return handle_; }

 private:
  HWND handle_;
};

// Wires a file storage at a custom path to a form storage for the window, with the path "Main\\"
// inside the settings.
struct Placement {
  Placement(const std::string& file, TWin32PlacementWindow& window, const TWin32Screen& screen) {
    storage = std::make_unique<TAppIniFileStorage>();
    storage->SetAutoFlush(true);
    storage->SetAutoReload(true);
    storage->SetLocation(TFileLocation::flCustom);
    storage->SetFileName(file);
    placement = std::make_unique<TFormStorage>(&window, screen);
    placement->BeginLoading();
    placement->SetAppStorage(storage.get());
    placement->SetAppStoragePath("Main\\");
    placement->Loaded();
  }
  // storage is declared before placement, so it is destroyed after it: placement keeps only the
  // raw pointer taken in the constructor.
  std::unique_ptr<TAppIniFileStorage> storage;
  std::unique_ptr<TFormStorage> placement;
};

RECT WindowRect(HWND handle) {
  RECT r{};
  GetWindowRect(handle, &r);
  return r;
}

TEST(Win32Placement, ARealWindowGoesBackWhereItWasClosed) {
  TempFolder folder;
  const std::string file = folder.File("OVGauge_Up.ini");
  TWin32Screen screen;
  // The test needs a monitor under 10,10, and a point far off every monitor must be told apart
  // from it.
  ASSERT_TRUE(screen.PointOnMonitor({10, 10}));
  EXPECT_FALSE(screen.PointOnMonitor({-100000, -100000}));

  {
    // This first window lives in its own block, so it, its placement and its storage are gone
    // before the file is read below.
    Win32Window real(100, 100);
    ASSERT_NE(real.Handle(), nullptr) << "no window: is there a display?";
    TWin32PlacementWindow window("Main", real.Handle());
    Placement run(file, window, screen);
    window.OnShowSlot()(real.Handle());
    // Moves the window without resizing it: at 357 by 256 its rectangle becomes 200,150 to
    // 557,406, the four numbers expected in the file.
    SetWindowPos(real.Handle(), nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    bool canClose = true;
    // The close query is called with canClose true, and Saved is checked right after it.
    window.OnCloseQuerySlot()(real.Handle(), canClose);
    EXPECT_TRUE(run.placement->Saved());
  }
  const std::string text = ReadBytes(file);
  const TSize desktop = screen.VirtualDesktopSize();
  // The key name carries the virtual desktop's size, e.g. "(1024x768)" after NormPos for a 1024 by
  // 768 desktop.
  const std::string suffix = std::string("(") + std::to_string(desktop.cx) + "x" + std::to_string(desktop.cy) + ")";
  EXPECT_NE(text.find(std::string("NormPos") + suffix + "=200,150,557,406\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string("PixelsPerInch=") + std::to_string(screen.PixelsPerInch()) + "\r\n"), std::string::npos);

  // A second window made at 0,0 reads the same file; showing it must move it to the saved
  // rectangle.
  Win32Window real(0, 0);
  TWin32PlacementWindow window("Main", real.Handle());
  Placement run(file, window, screen);
  window.OnShowSlot()(real.Handle());
  const RECT r = WindowRect(real.Handle());
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 150);
  EXPECT_EQ(r.right, 557);
  EXPECT_EQ(r.bottom, 406);
  EXPECT_EQ(window.Position(), TPosition::poDesigned);
  EXPECT_FALSE(window.IsVisible());  // restoring does not show the window
}

}  // namespace
}  // namespace ovg
