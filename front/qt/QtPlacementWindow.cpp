/*
 * Maps the placement storage's window and screen queries onto a Qt widget. Placements are read
 * from the frame geometry and applied by moving the widget. A state set while the window is hidden
 * is kept in state_ and reported until the window shows; after that, Qt answers. Screen queries go
 * to QGuiApplication and to the window's device-pixel ratio.
 */
#include "front/qt/QtPlacementWindow.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

#include "base/Exception.h"
#include "ui/Dpi.h"

namespace ovg::qt {

bool QtPlacementWindow::GetPlacement(TWindowPlacement& placement) const {
  const QRect frame = window_.frameGeometry();
  placement.flags = 0;
  placement.showCmd = window_.isMinimized() ? kSwShowMinimized : kSwShowNormal;
  // The rectangle is left, top, right, bottom, with right and bottom one past the frame: a 300 by
  // 200 frame at (10, 20) gives (10, 20, 310, 220).
  placement.rcNormalPosition = {frame.left(), frame.top(), frame.left() + frame.width(),
                                frame.top() + frame.height()};
  return true;
}

// The window has a fixed size: only its place moves.
bool QtPlacementWindow::SetPlacement(const TWindowPlacement& placement) {
  window_.move(placement.rcNormalPosition.left, placement.rcNormalPosition.top);
  // A hidden window is only moved here; minimizing is applied only to a window already shown.
  if (window_.isVisible() && placement.showCmd == kSwShowMinimized) window_.showMinimized();
  return true;
}

TWindowState QtPlacementWindow::WindowState() const {
  if (!window_.isVisible()) return state_;
  if (window_.isMinimized()) return TWindowState::wsMinimized;
  if (window_.isMaximized()) return TWindowState::wsMaximized;
  return TWindowState::wsNormal;
}

void QtPlacementWindow::SetWindowState(TWindowState state) {
  state_ = state;
  // A window not shown yet takes the state when it is first shown.
  if (!window_.isVisible()) return;
  if (state == TWindowState::wsMinimized) {
    window_.showMinimized();
  } else {
    window_.showNormal();
  }
}

void QtPlacementWindow::PostApplicationMinimize() {
  // Queued, the minimize runs from the event loop after the current handler returns, not inside
  // it.
  QMetaObject::invokeMethod(&window_, [window = &window_] { window->showMinimized(); }, Qt::QueuedConnection);
}

void QtPlacementWindow::HandleException(const std::exception& error) {
  if (OnException) OnException(error);
}

TSize QtPlacementScreen::VirtualDesktopSize() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  const QRect desktop = screen->virtualGeometry();
  return {desktop.width(), desktop.height()};
}

// The frame belongs to the window manager; Qt does not know its metrics.
int QtPlacementScreen::SystemMetric(int) const { return 0; }

bool QtPlacementScreen::PointOnMonitor(TPoint point) const {
  return QGuiApplication::screenAt(QPoint(point.x, point.y)) != nullptr;
}

int QtPlacementScreen::PixelsPerInch() const {
  // At a device-pixel ratio of 1.5 this gives 96 times 1.5, or 144.
  return static_cast<int>(std::lround(ui::kDesignDpi * window_.devicePixelRatioF()));
}

}  // namespace ovg::qt
