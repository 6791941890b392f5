// Entry of ovgauge-gui, the updater's window on the Linux desktop: the
// window with its components over the machine's hidraw nodes, hot-plug
// notices from the udev monitor in the event loop, until the window closes.
#include <QApplication>

#include <cstdio>

#include "hid/linux/LinuxHidPlatform.h"
#include "qt/GuiProgram.h"
#include "qt/HotPlugNotifier.h"

namespace {

// Qt aborts when it finds no display to open; say why and what works instead.
bool DisplayNamed() {
  return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
  if (!DisplayNamed()) {
    std::fprintf(stderr,
                 "ovgauge-gui: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                 "  Start it from a desktop session, or use the command-line updater: ovgauge update\n");
    return 1;
  }
  QApplication application(argc, argv);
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
