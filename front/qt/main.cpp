// Entry of ovgauge-gui, the updater's window on the Linux desktop: the
// window with its components over the machine's hidraw nodes, hot-plug
// notices from the udev monitor in the event loop, until the window closes.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hid/linux/LinuxHidPlatform.h"
#include "front/qt/GuiProgram.h"
#include "front/qt/HotPlugNotifier.h"
#include "front/qt/SharedMemoryBuffers.h"

namespace {

constexpr const char* kInstead =
    "  Start it from a desktop session, or use the command-line updater: ovgauge update\n";

bool DisplayNamed() {
  return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The display the session names, as a person would look it up.
std::string NamedDisplays() {
  std::string named;
  for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM"}) {
    if (qEnvironmentVariableIsEmpty(variable)) continue;
    if (!named.empty()) named += ", ";
    named += std::string(variable) + "=" + qEnvironmentVariable(variable).toStdString();
  }
  return named;
}

// While the application connects to the display, Qt's own lines are held
// back: when no platform can open the display, Qt ends the program with an
// abort and advice to reinstall it, which fits no case here. The first
// reason Qt gave goes into the program's own message instead, and the
// program ends with status 1.
std::string firstReason;
QtMessageHandler passOn = nullptr;
struct HeldMessage {
  QtMsgType type;
  std::string category, text;
};
std::vector<HeldMessage> held;

void WhileConnecting(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const std::string text = message.toStdString();
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "ovgauge-gui: cannot open the window on the display (%s)%s%s.\n%s",
                 NamedDisplays().c_str(), firstReason.empty() ? "" : ": ", firstReason.c_str(), kInstead);
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (firstReason.empty() && (type == QtWarningMsg || type == QtCriticalMsg)) firstReason = text.substr(0, text.find('\n'));
  held.push_back({type, context.category != nullptr ? context.category : "", text});
}

// A Wayland session gets the window natively, an X session through X; where
// both are named Wayland comes first and X is tried should it fail. A
// platform named by the user stands.
void PreferWayland() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "wayland;xcb");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!DisplayNamed()) {
    std::fprintf(stderr,
                 "ovgauge-gui: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n%s",
                 kInstead);
    return 1;
  }
  PreferWayland();
  ovg::qt::UseSharedMemoryBuffersOnly();
  passOn = qInstallMessageHandler(WhileConnecting);
  QApplication application(argc, argv);
  qInstallMessageHandler(passOn);
  for (const HeldMessage& message : held) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
    qt_message_output(message.type, context, QString::fromStdString(message.text));
  }
  held.clear();
#ifdef OVG_DESKTOP_ID
  // The packaged desktop entry's name, by which the desktop shows the
  // window's name and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(OVG_DESKTOP_ID));
#endif
  ovg::linux_hid::LinuxHidPlatform hid;
  ovg::qt::GuiProgram program(hid);
  ovg::qt::HotPlugNotifier notifier(hid);
  program.Start();
  return QApplication::exec();
}
