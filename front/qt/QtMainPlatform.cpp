/*
 * Implements the main window logic's platform services on Qt. An application-wide event filter
 * records the modifier keys of each key or mouse press and release, so CtrlKeyDown answers for the
 * input being handled. Pumping, the retry timer, error boxes and no-access reports are passed to
 * callbacks the window sets, with a message box when no error callback is set. Paths from the
 * logic use backslashes and are turned into slash-separated paths before any filesystem call.
 */
#include "front/qt/QtMainPlatform.h"

#include <QApplication>
#include <QDateTime>
#include <QInputEvent>
#include <QMessageBox>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

#include "app/GaugeIdentity.h"
#include "hid/linux/AccessAdvice.h"
#include "storage/FileAccess.h"

namespace ovg::qt {

// The settings live in a folder of the tool's own under the user's
// configuration folder ($XDG_CONFIG_HOME, by default ~/.config).
constexpr const char* kSettingsSubfolder = "ovgauge/";

QtMainPlatform::QtMainPlatform() {
  // Filtering the whole application, not one widget, catches input to any window or dialog.
  qApp->installEventFilter(this);
  connect(&retryTimer_, &QTimer::timeout, this, [this] {
    if (onRetryTick_) onRetryTick_();
  });
}

QtMainPlatform::~QtMainPlatform() {
  // The QApplication may already be gone when this object is destroyed, so the filter is removed
  // only while one exists.
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

// Every input event carries the modifier keys as they were when it was
// made; the last one seen is the state "while the current message is handled".
bool QtMainPlatform::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
      // Only the modifiers are kept and the event goes on unchanged; other events, such as mouse
      // moves, leave the last state in place.
      modifiers_ = static_cast<QInputEvent*>(event)->modifiers();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void QtMainPlatform::PumpMessages() {
  // Pending input and paints are handled without waiting for new events, so the callback sees
  // their results.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (onPump_) onPump_();
}

void QtMainPlatform::Sleep(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void QtMainPlatform::Beep(unsigned) {
  ++beeps_;
  QApplication::beep();
}

bool QtMainPlatform::CtrlKeyDown() { return (modifiers_ & Qt::ControlModifier) != 0; }

LocalDateTime QtMainPlatform::Now() {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate date = now.date();
  const QTime time = now.time();
  return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec()};
}

std::string QtMainPlatform::ExecutablePath() { return QCoreApplication::applicationFilePath().toStdString(); }

std::vector<std::string> QtMainPlatform::Arguments() {
  std::vector<std::string> arguments;
  const QStringList all = QCoreApplication::arguments();
  // Index 0 is the program itself and is left out, so the logic gets only the user's arguments.
  for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toStdString());
  return arguments;
}

// The developer branch looks for a window of the Windows IDE: never here.
bool QtMainPlatform::TopLevelWindowExists(const std::string&) { return false; }

namespace {

// The window's logic joins its paths with the Windows separator.
std::filesystem::path LocalPath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace

bool QtMainPlatform::CopyFileReplacing(const std::string& from, const std::string& to) {
  std::error_code error;
  // copy_file can return false without setting an error when nothing was copied, so success needs
  // both a true result and no error code.
  return std::filesystem::copy_file(LocalPath(from), LocalPath(to), std::filesystem::copy_options::overwrite_existing,
                                    error) &&
         !error;
}

bool QtMainPlatform::DirectoryExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(LocalPath(path), error);
}

void QtMainPlatform::ShowErrorBox(const std::string& text, const std::string& caption) {
  // The text always goes to stderr, whether a callback or a dialog handles it.
  std::fprintf(stderr, "ovgauge-gui: %s\n", text.c_str());
  if (onErrorBox_) {
    onErrorBox_(text, caption);
    return;
  }
  // With no main window set, window_ is null and the box has no parent.
  QMessageBox::critical(window_, QString::fromStdString(caption), QString::fromStdString(text));
}

void QtMainPlatform::CloseMainWindow() {
  if (window_ != nullptr) window_->close();
}

std::string QtMainPlatform::SettingsFolder(const std::string&) {
  return files::UserDataDirectory() + kSettingsSubfolder;
}

std::string QtMainPlatform::NoAccessMessage(const std::string& devicePath) {
  const std::string status = linux_hid::NoAccessStatusText(devicePath);
  const std::string hint = linux_hid::AccessAdvice(" ");
  // The status is returned to the logic, while stderr gets the full access-denied text with the
  // hint, and onNoAccess_ gets the status and the hint.
  std::fprintf(stderr, "ovgauge-gui: %s. %s\n", gauge::AccessDeniedText(devicePath).c_str(), hint.c_str());
  if (onNoAccess_) onNoAccess_(status, hint);
  return status;
}

void QtMainPlatform::StartRetryTimer(unsigned intervalMs) { retryTimer_.start(static_cast<int>(intervalMs)); }

void QtMainPlatform::StopRetryTimer() { retryTimer_.stop(); }

}  // namespace ovg::qt
