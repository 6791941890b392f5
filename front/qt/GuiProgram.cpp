/*
 * Builds the Qt window for the portable window program. MakeWindow binds the program's handlers to
 * the window's events, gives the platform the window and its callbacks, and centres the window.
 * ShowMainWindow then shows it, minimized when the restored placement asks for that.
 */
#include "front/qt/GuiProgram.h"

#include <QGuiApplication>
#include <QScreen>

#include "ui/MainLayout.h"

namespace ovg::qt {

GuiProgram::GuiProgram(HidPlatform& hid)
    : screen_(window_),
      placementWindow_("Main", window_),
      program_(*this, platform_, hid, nullptr, placementWindow_, screen_) {}

GuiProgram::~GuiProgram() = default;

MainControls& GuiProgram::MakeWindow() {
  MainWindowEvents events;
  BindWindowEvents(events, program_);
  window_.SetEvents(std::move(events));
  platform_.SetMainWindow(&window_);
  platform_.SetOnNoAccess([this](const std::string& status, const std::string& hint) {
    window_.SetStatusHint(QString::fromStdString(status), QString::fromStdString(hint));
  });
  platform_.SetOnRetryTick([this] { program_.RetryTimerTick(); });
  placementWindow_.OnException = [this](const std::exception& error) { program_.ShowError(error.what()); };

  // Centred on the screen; a restored placement moves it.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    const ui::ScreenPoint centred =
        ui::CentredIn(area.left(), area.top(), area.width(), area.height(), window_.width(), window_.height());
    window_.move(centred.x, centred.y);
  }
  return window_.Controls();
}

void GuiProgram::ShowMainWindow() {
  if (placementWindow_.PendingState() == TWindowState::wsMinimized) {
    window_.showMinimized();
  } else {
    window_.show();
  }
}

}  // namespace ovg::qt
