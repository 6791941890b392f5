#pragma once
// What the main window's logic needs of the platform beyond its controls
// (app/MainControls.h): the Windows program's shell implements it over
// Win32, the Linux window's over Qt, the tests in memory.
#include <string>
#include <vector>

#include "app/HostPlatform.h"
#include "app/PowerGuard.h"

namespace ovg {

// The platform services the main window's logic uses beyond those it shares
// with the gauge work.
class IMainPlatform : public HostPlatform {
 public:
  virtual std::string ExecutablePath() = 0;
  // Command-line arguments after the program name.
  virtual std::vector<std::string> Arguments() = 0;
  virtual bool TopLevelWindowExists(const std::string& windowClass) = 0;
  // Copies a file, replacing the destination; the result is whether it worked.
  virtual bool CopyFileReplacing(const std::string& from, const std::string& to) = 0;
  virtual bool DirectoryExists(const std::string& path) = 0;
  // The framework's top-level error box: text, caption, error icon.
  virtual void ShowErrorBox(const std::string& text, const std::string& caption) = 0;
  virtual void CloseMainWindow() = 0;
  // The folder of the settings file, given the executable's; the Windows
  // program keeps it beside the executable, a Linux desktop in the user's
  // configuration folder.
  virtual std::string SettingsFolder(const std::string& exeDir) { return exeDir; }
  // What the status panel says of a listed gauge whose node the user may not
  // open for reading and writing; empty leaves it to the message of a gauge
  // that does not answer.
  virtual std::string NoAccessMessage(const std::string& devicePath) {
    (void)devicePath;
    return {};
  }
  // A repeating timer whose ticks reach TMain::RetryTimerTick from the
  // message loop; starting it again restarts it.
  virtual void StartRetryTimer(unsigned intervalMs) = 0;
  virtual void StopRetryTimer() = 0;
  // What keeps the machine awake while an update writes the gauge; none
  // holds nothing.
  virtual PowerGuard* Power() { return nullptr; }

 protected:
  ~IMainPlatform() = default;
};

}  // namespace ovg
