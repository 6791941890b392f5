#pragma once
// The main window with its components, as the Windows program assembles
// them: the settings storage, the placement storage and the HID controller
// over a HID platform (the machine's hidraw nodes, or the in-memory one in
// tests), then the window's logic TMain. The program entry and the tests
// both start the window through this.
#include <memory>
#include <string>

#include "app/uMain.h"
#include "hid/HidControllerClass.h"
#include "qt/MainWindow.h"
#include "qt/QtMainPlatform.h"
#include "qt/QtPlacementWindow.h"
#include "storage/AppIniStorage.h"
#include "storage/FileAccess.h"
#include "storage/FormPlacement.h"

namespace ovg::qt {

class GuiProgram {
 public:
  explicit GuiProgram(HidPlatform& hid);
  ~GuiProgram();
  GuiProgram(const GuiProgram&) = delete;
  GuiProgram& operator=(const GuiProgram&) = delete;

  // Loads the window's components, runs FormCreate, restores the placement,
  // runs FormShow and shows the window. The controller's first notice is
  // delivered later, by the event loop.
  void Start();

  MainWindow& Window() { return window_; }
  TMain& Main() { return *main_; }
  QtMainPlatform& Platform() { return platform_; }
  THidDeviceController& HidCtrl() { return hidCtrl_; }
  TAppIniFileStorage& Settings() { return iniFile_; }

 private:
  void RaiseShow();
  void Guarded(void (TMain::*handler)(void*));
  void NoticeError(THidDeviceController* sender, const Exception& error);
  void SettingsError(void* sender, const std::string& message);
  void Close();

  // Held from the close query until the settings storage's last flush, when
  // it is destroyed after it: another instance closing at the same moment
  // waits, so the file ends as one of them wrote it whole.
  std::unique_ptr<files::SequenceLock> closing_;
  QtMainPlatform platform_;
  MainWindow window_;
  TAppIniFileStorage iniFile_;
  THidDeviceController hidCtrl_;
  QtPlacementScreen screen_;
  QtPlacementWindow placementWindow_;
  TFormStorage formStorage1_;
  std::unique_ptr<TMain> main_;
  // The last failure to write the settings file, told once the window closes.
  std::string settingsError_;
};

}  // namespace ovg::qt
