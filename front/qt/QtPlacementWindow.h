#pragma once
// The placement storage's window and screen over a Qt top-level widget. The
// window's place is its frame's top-left corner and size in Qt's
// device-independent pixels; where the display server does not let a window
// place itself (Wayland), the move is ignored and size and state still apply.
#include <QWidget>

#include <functional>
#include <string>

#include "storage/PlacementWindow.h"

namespace ovg::qt {

class QtPlacementWindow final : public IPlacementWindow {
 public:
  QtPlacementWindow(std::string name, QWidget& window) : name_(std::move(name)), window_(window) {}

  // Errors of the hooked events go here.
  std::function<void(const std::exception&)> OnException;
  // The state the first showing takes.
  TWindowState PendingState() const { return state_; }

  std::string Name() const override { return name_; }
  bool HandleAllocated() const override { return true; }
  int Left() const override { return window_.frameGeometry().left(); }
  int Top() const override { return window_.frameGeometry().top(); }
  int Width() const override { return window_.frameGeometry().width(); }
  int Height() const override { return window_.frameGeometry().height(); }

  bool GetPlacement(TWindowPlacement& placement) const override;
  bool SetPlacement(const TWindowPlacement& placement) override;
  bool IsVisible() const override { return window_.isVisible(); }
  bool IsIconic() const override { return window_.isMinimized(); }

  TPosition Position() const override { return position_; }
  void SetPositionMode(TPosition position) override { position_ = position; }
  TFormBorderStyle BorderStyle() const override { return TFormBorderStyle::bsSingle; }
  bool HasMaximizeButton() const override { return false; }
  TWindowState WindowState() const override;
  void SetWindowState(TWindowState state) override;
  void SetWindowStateField(TWindowState state) override { state_ = state; }

  bool IsMainWindow() const override { return true; }
  bool ApplicationMinimized() const override { return window_.isMinimized(); }
  void PostApplicationMinimize() override;
  void Update() override { window_.update(); }
  void HandleException(const std::exception& error) override;

  TNotifyEvent& OnShowSlot() override { return onShow_; }
  TCloseQueryEvent& OnCloseQuerySlot() override { return onCloseQuery_; }
  TNotifyEvent& OnDestroySlot() override { return onDestroy_; }

 private:
  std::string name_;
  QWidget& window_;
  TPosition position_ = TPosition::poDesktopCenter;
  TWindowState state_ = TWindowState::wsNormal;
  TNotifyEvent onShow_;
  TCloseQueryEvent onCloseQuery_;
  TNotifyEvent onDestroy_;
};

// The screens as Qt knows them; a window's pixels per inch are 96 times its
// device-pixel ratio, so a placement kept at one scale is not applied at another.
class QtPlacementScreen final : public IPlacementScreen {
 public:
  explicit QtPlacementScreen(const QWidget& window) : window_(window) {}
  TSize VirtualDesktopSize() const override;
  int SystemMetric(int index) const override;
  bool PointOnMonitor(TPoint point) const override;
  int PixelsPerInch() const override;

 private:
  const QWidget& window_;
};

}  // namespace ovg::qt
