#pragma once
// The window program on the Qt desktop: the portable window program
// (app/WindowProgram.h) over the Qt window, its platform services and its
// placement, with the HID controller over a HID platform (the machine's
// hidraw nodes, or the in-memory one in tests). The program entry and the
// tests both start the window through this.
#include "app/WindowProgram.h"
#include "front/qt/MainWindow.h"
#include "front/qt/QtMainPlatform.h"
#include "front/qt/QtPlacementWindow.h"

namespace ovg::qt {

class GuiProgram final : private IWindowShell {
 public:
  explicit GuiProgram(HidPlatform& hid);
  ~GuiProgram();
  GuiProgram(const GuiProgram&) = delete;
  GuiProgram& operator=(const GuiProgram&) = delete;

  // Loads the window's components, runs FormCreate, restores the placement,
  // runs FormShow and shows the window. The controller's first notice is
  // delivered later, by the event loop.
  void Start() { program_.Start(); }

  MainWindow& Window() { return window_; }
  TMain& Main() { return program_.Main(); }
  QtMainPlatform& Platform() { return platform_; }
  THidDeviceController& HidCtrl() { return program_.HidCtrl(); }
  TAppIniFileStorage& Settings() { return program_.Settings(); }

 private:
  // IWindowShell
  MainControls& MakeWindow() override;
  void Created(const std::string& applicationTitle) override { (void)applicationTitle; }
  void ShowMainWindow() override;

  QtMainPlatform platform_;
  MainWindow window_;
  QtPlacementScreen screen_;
  QtPlacementWindow placementWindow_;
  WindowProgram program_;
};

}  // namespace ovg::qt
