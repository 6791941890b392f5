#pragma once
// The placement storage's window and screen over Win32: the placement
// record, visibility and monitors come from the system; what belongs to the
// window framework (positioning mode, form and border style, the pending
// window state, the event slots) is held here for the window to set.
#include <windows.h>

#include <string>

#include "storage/PlacementWindow.h"

namespace ovg {

class TWin32PlacementWindow : public IPlacementWindow {
 public:
  using TExceptionEvent = Event<void(const std::exception& error)>;

  explicit TWin32PlacementWindow(std::string name, HWND handle = nullptr) : name_(std::move(name)), handle_(handle) {}

  HWND Handle() const { return handle_; }
  void SetHandle(HWND handle) { handle_ = handle; }
  void SetMainWindow(bool isMain) { isMain_ = isMain; }
  void SetBorderStyle(TFormBorderStyle style) { borderStyle_ = style; }
  // The caption of the error box when no OnException handler is set.
  void SetApplicationTitle(std::string title) { title_ = std::move(title); }
  // The show command that the pending window state asks for at the first
  // showing: SW_SHOWNORMAL, SW_SHOWMINIMIZED or SW_SHOWMAXIMIZED.
  int ShowCommandForState() const;

  TExceptionEvent OnException;

  std::string Name() const override { return name_; }
  bool HandleAllocated() const override { return handle_ != nullptr; }
  int Left() const override { return Rect().left; }
  int Top() const override { return Rect().top; }
  int Width() const override { return Rect().right - Rect().left; }
  int Height() const override { return Rect().bottom - Rect().top; }

  bool GetPlacement(TWindowPlacement& placement) const override;
  bool SetPlacement(const TWindowPlacement& placement) override;
  bool IsVisible() const override { return handle_ != nullptr && IsWindowVisible(handle_) != FALSE; }
  bool IsIconic() const override { return handle_ != nullptr && ::IsIconic(handle_) != FALSE; }

  TPosition Position() const override { return position_; }
  void SetPositionMode(TPosition position) override { position_ = position; }
  TFormBorderStyle BorderStyle() const override { return borderStyle_; }
  // The program's window has no maximize button.
  bool HasMaximizeButton() const override { return false; }
  TWindowState WindowState() const override;
  void SetWindowState(TWindowState state) override;
  void SetWindowStateField(TWindowState state) override { state_ = state; }

  bool IsMainWindow() const override { return isMain_; }
  bool ApplicationMinimized() const override;
  void PostApplicationMinimize() override;
  void Update() override;
  void HandleException(const std::exception& error) override;

  TNotifyEvent& OnShowSlot() override { return onShow_; }
  TCloseQueryEvent& OnCloseQuerySlot() override { return onCloseQuery_; }
  TNotifyEvent& OnDestroySlot() override { return onDestroy_; }

 private:
  RECT Rect() const;
  // The window that minimizes the application: the window itself.
  HWND AppWindow() const { return handle_; }

  std::string name_;
  HWND handle_ = nullptr;
  std::string title_;
  TPosition position_ = TPosition::poDesktopCenter;
  TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSingle;
  TWindowState state_ = TWindowState::wsNormal;
  bool isMain_ = true;
  TNotifyEvent onShow_;
  TCloseQueryEvent onCloseQuery_;
  TNotifyEvent onDestroy_;
};

class TWin32Screen : public IPlacementScreen {
 public:
  TSize VirtualDesktopSize() const override;
  int SystemMetric(int index) const override { return GetSystemMetrics(index); }
  bool PointOnMonitor(TPoint point) const override;
  int PixelsPerInch() const override;
};

}  // namespace ovg
