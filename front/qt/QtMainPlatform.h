#pragma once
// The platform services of the main window's logic on a Qt desktop: the
// event loop for pumping, the desktop's bell for the error beep, the Ctrl
// key as the input event being handled saw it, the settings in the user's
// configuration folder.
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainPlatform.h"
#include "power/SystemPowerGuard.h"

class QWidget;

namespace ovg::qt {

class QtMainPlatform final : public QObject, public IMainPlatform {
 public:
  QtMainPlatform();
  ~QtMainPlatform() override;

  // The main window, as the owner of the error box and what EXIT closes.
  void SetMainWindow(QWidget* window) { window_ = window; }
  // Runs whenever messages are pumped, after the pending events.
  void SetOnPump(std::function<void()> onPump) { onPump_ = std::move(onPump); }
  // Error boxes go here instead of a dialog (tests, and no window yet).
  void SetOnErrorBox(std::function<void(const std::string&, const std::string&)> onErrorBox) {
    onErrorBox_ = std::move(onErrorBox);
  }
  // Told the status and the one-line hint for a node the user may not open.
  void SetOnNoAccess(std::function<void(const std::string&, const std::string&)> onNoAccess) {
    onNoAccess_ = std::move(onNoAccess);
  }
  // Runs at each tick of the retry timer.
  void SetOnRetryTick(std::function<void()> onRetryTick) { onRetryTick_ = std::move(onRetryTick); }
  int Beeps() const { return beeps_; }

  void PumpMessages() override;
  void Sleep(unsigned milliseconds) override;
  void Beep(unsigned type) override;
  bool CtrlKeyDown() override;
  LocalDateTime Now() override;
  std::string ExecutablePath() override;
  std::vector<std::string> Arguments() override;
  bool TopLevelWindowExists(const std::string& windowClass) override;
  bool CopyFileReplacing(const std::string& from, const std::string& to) override;
  bool DirectoryExists(const std::string& path) override;
  void ShowErrorBox(const std::string& text, const std::string& caption) override;
  void CloseMainWindow() override;
  std::string SettingsFolder(const std::string& exeDir) override;
  std::string NoAccessMessage(const std::string& devicePath) override;
  void StartRetryTimer(unsigned intervalMs) override;
  void StopRetryTimer() override;
  PowerGuard* Power() override { return power_.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_ = nullptr;
  std::function<void()> onPump_;
  std::function<void(const std::string&, const std::string&)> onErrorBox_;
  std::function<void(const std::string&, const std::string&)> onNoAccess_;
  std::function<void()> onRetryTick_;
  QTimer retryTimer_;
  Qt::KeyboardModifiers modifiers_;
  int beeps_ = 0;
  std::unique_ptr<PowerGuard> power_ = MakeSystemPowerGuard("ovgauge-gui", {});
};

}  // namespace ovg::qt
