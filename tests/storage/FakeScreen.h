#pragma once
// A screen and a window for the placement storage's tests: monitors are
// rectangles, and the window keeps its placement record the way the system
// does (SetPlacement with show command 0 leaves a hidden window hidden).
#include <algorithm>
#include <string>
#include <vector>

#include "storage/PlacementWindow.h"

namespace ovg::test {

class FakeScreen : public IPlacementScreen {
 public:
  std::vector<TRect> monitors{{0, 0, 1920, 1080}};
  int pixelsPerInch = 96;

  TSize VirtualDesktopSize() const override {
    TRect box = monitors.front();
    for (const auto& m : monitors) {
      box.left = std::min(box.left, m.left);
      box.top = std::min(box.top, m.top);
      box.right = std::max(box.right, m.right);
      box.bottom = std::max(box.bottom, m.bottom);
    }
    return {box.right - box.left, box.bottom - box.top};
  }
  int SystemMetric(int index) const override {
    switch (index) {
      case kSmCxBorder:
      case kSmCyBorder:
        return 1;
      case kSmCxDlgFrame:
      case kSmCyDlgFrame:
        return 3;
      case kSmCxFrame:
      case kSmCyFrame:
        return 4;
      default:
        return 0;
    }
  }
  bool PointOnMonitor(TPoint p) const override {
    return std::any_of(monitors.begin(), monitors.end(), [&](const TRect& m) {
      return p.x >= m.left && p.x < m.right && p.y >= m.top && p.y < m.bottom;
    });
  }
  int PixelsPerInch() const override { return pixelsPerInch; }
};

class FakeWindow : public IPlacementWindow {
 public:
  FakeWindow() {
    // Where centring a 357 x 256 window puts it on a 1920 x 1080 desktop.
    placement.showCmd = kSwShowNormal;
    placement.ptMinPosition = {-1, -1};
    placement.ptMaxPosition = {-1, -1};
    placement.rcNormalPosition = {785, 411, 1142, 667};
  }

  TWindowPlacement placement;
  bool visible = false;
  bool appMinimized = false;
  TPosition position = TPosition::poDesktopCenter;
  TFormBorderStyle borderStyle = TFormBorderStyle::bsSingle;
  TWindowState state = TWindowState::wsNormal;
  std::vector<TWindowState> appliedStates;
  int minimizePosts = 0;
  std::vector<std::string> errors;

  TNotifyEvent onShow;
  TCloseQueryEvent onCloseQuery;
  TNotifyEvent onDestroy;

  // What the window framework does: the show event comes before the window
  // becomes visible; closing asks first.
  void Show() {
    if (onShow) onShow(this);
    visible = true;
  }
  bool CloseQuery() {
    bool canClose = true;
    if (onCloseQuery) onCloseQuery(this, canClose);
    return canClose;
  }
  void Destroy() {
    if (onDestroy) onDestroy(this);
  }

  std::string Name() const override { return "Main"; }
  bool HandleAllocated() const override { return true; }
  int Left() const override { return placement.rcNormalPosition.left; }
  int Top() const override { return placement.rcNormalPosition.top; }
  int Width() const override { return placement.rcNormalPosition.right - placement.rcNormalPosition.left; }
  int Height() const override { return placement.rcNormalPosition.bottom - placement.rcNormalPosition.top; }

  bool GetPlacement(TWindowPlacement& out) const override {
    // A minimized application hides its main window behind the taskbar
    // button, so the window's own record still says "normal".
    out = placement;
    return true;
  }
  bool SetPlacement(const TWindowPlacement& in) override {
    const std::uint32_t shown = placement.showCmd;
    placement = in;
    if (in.showCmd == kSwHide) placement.showCmd = shown;  // stays as it was
    return true;
  }
  bool IsVisible() const override { return visible; }
  bool IsIconic() const override { return false; }

  TPosition Position() const override { return position; }
  void SetPositionMode(TPosition p) override { position = p; }
  TFormBorderStyle BorderStyle() const override { return borderStyle; }
  bool HasMaximizeButton() const override { return false; }
  TWindowState WindowState() const override { return state; }
  void SetWindowState(TWindowState s) override {
    state = s;
    appliedStates.push_back(s);
  }
  void SetWindowStateField(TWindowState s) override { state = s; }

  bool IsMainWindow() const override { return true; }
  bool ApplicationMinimized() const override { return appMinimized; }
  void PostApplicationMinimize() override { ++minimizePosts; }
  void Update() override {}
  void HandleException(const std::exception& error) override { errors.push_back(error.what()); }

  TNotifyEvent& OnShowSlot() override { return onShow; }
  TCloseQueryEvent& OnCloseQuerySlot() override { return onCloseQuery; }
  TNotifyEvent& OnDestroySlot() override { return onDestroy; }
};

}  // namespace ovg::test
