#pragma once
// The window program: the main window's components assembled in the order
// the window's description loads them (the settings storage, the placement
// storage, the HID controller, then the window's logic TMain), its start,
// the close query, the close and the messages a person must see. The Windows
// program and the Linux window both run this one program; each toolkit
// supplies the window, its controls and platform services, and a small shell
// for what only it can do.
#include <memory>
#include <string>
#include <vector>

#include "app/MainControls.h"
#include "app/MainPlatform.h"
#include "app/WindowEvents.h"
#include "app/uMain.h"
#include "hid/HidControllerClass.h"
#include "hid/HidDispatcher.h"
#include "storage/AppIniStorage.h"
#include "storage/FileAccess.h"
#include "storage/FormPlacement.h"
#include "storage/PlacementWindow.h"

namespace ovg {

// What a toolkit does for the window program.
class IWindowShell {
 public:
  // Makes the window and its controls, hidden, with its events bound to the
  // program, centred on the screen (a restored placement moves it later).
  virtual MainControls& MakeWindow() = 0;
  // FormCreate has run: the application title is known.
  virtual void Created(const std::string& applicationTitle) = 0;
  // Shows the window the first time, in the state the placement storage
  // left for its first showing.
  virtual void ShowMainWindow() = 0;
  // While a gauge is being written the desktop session must not end: the
  // reason the system shows the person, and its withdrawal. Only a system
  // that asks the program before the session ends has anything to do here.
  virtual void BlockSessionEnd(const std::string& reason) { (void)reason; }
  virtual void AllowSessionEnd() {}

 protected:
  ~IWindowShell() = default;
};

class WindowProgram {
 public:
  // What the status panel says when a close is refused while a gauge is
  // being written (an update or SET).
  static constexpr const char* kCloseRefusedText = "Please wait: the gauge is being written";
  // What the system shows of the program when it asks to end the session
  // during a write.
  static constexpr const char* kSessionEndBlockedText =
      "An Orvane-Gauge is being updated. Ending the session now would leave it half written.";

  // Everything handed in must outlive the program. The queue, when given,
  // is where the HID controller's work from other threads waits for the
  // window's thread.
  WindowProgram(IWindowShell& shell, IMainPlatform& platform, HidPlatform& hid, HidCallQueue* hidQueue,
                IPlacementWindow& placementWindow, const IPlacementScreen& screen);
  ~WindowProgram();
  WindowProgram(const WindowProgram&) = delete;
  WindowProgram& operator=(const WindowProgram&) = delete;

  // Loads the components, makes the window, runs FormCreate, restores the
  // placement, runs FormShow and shows the window; a message that arose on
  // the way is shown once the window is there, each text once. The HID
  // controller's first notice is delivered later, by the message loop.
  void Start();

  // --- The window's events, as the shell receives them -------------------------
  // Whether the window may close: never while a gauge is being written (the
  // status panel says why); otherwise the settings lock is taken and the
  // placement storage writes the window's place.
  bool CloseQuery();
  // The window closes: the four settings are written, and a file that could
  // not be written is said once.
  void Close();
  void Destroy();
  void ButStartClick();
  void ButSetClick();
  void ButExitClick();
  void RetryTimerTick();
  // The system asks whether the session may end: not while a gauge is
  // being written.
  bool SessionEndQuery();
  // The session ends now. The system ends the process after this without a
  // close, so the window is closed here as its close box closes it, which
  // writes its place and the settings.
  void SessionEnds();

  // Shows an error in the program's error box with the application title.
  void ShowError(const std::string& message);

  TMain& Main() { return *main_; }
  THidDeviceController& HidCtrl() { return hidCtrl_; }
  TAppIniFileStorage& Settings() { return iniFile_; }

 private:
  void RaiseShow();
  void Handle(void (TMain::*handler)(void*));
  void AfterGaugeAction();
  void NoticeError(THidDeviceController* sender, const Exception& error);
  void SettingsUnreadable(void* sender, const std::string& message);
  void SettingsNotSaved(void* sender, const std::string& message);

  IWindowShell& shell_;
  IMainPlatform& platform_;
  IPlacementWindow& placementWindow_;
  MainControls* controls_ = nullptr;
  // Held from the close query until the settings storage's last flush, when
  // it is destroyed after it: another instance closing at the same moment
  // waits, so the file ends as one of them wrote it whole.
  std::unique_ptr<files::SettingsCloseLock> closing_;
  TAppIniFileStorage iniFile_;
  THidDeviceController hidCtrl_;
  TFormStorage formStorage1_;
  std::unique_ptr<TMain> main_;
  // Until the window is shown, messages wait here, each text once: a box
  // before the window would stand apart from it.
  bool starting_ = false;
  std::vector<std::string> startMessages_;
  // The last failure to write the settings file, told once the window closes.
  std::string settingsError_;
  // What the status panel said before a refused close took its place.
  std::string statusBeforeRefusal_;
  bool sessionEndBlocked_ = false;
  // From the session's end on, no message is shown: nobody is left to read
  // it, and a box would only hold the end up.
  bool sessionEnding_ = false;
};

// Binds the events every window's event table has to the program.
inline void BindWindowEvents(WindowEvents& events, WindowProgram& program) {
  events.OnCloseQuery = [&program] { return program.CloseQuery(); };
  events.OnClose = [&program] { program.Close(); };
  events.OnDestroy = [&program] { program.Destroy(); };
  events.ButStartClick = [&program] { program.ButStartClick(); };
  events.ButSetClick = [&program] { program.ButSetClick(); };
  events.ButExitClick = [&program] { program.ButExitClick(); };
}

}  // namespace ovg
