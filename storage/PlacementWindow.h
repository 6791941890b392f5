#pragma once
// What the window placement storage needs of a window and of the screen.
// The Win32 implementation is in storage/win32; tests use a fake screen.
#include <cstdint>
#include <exception>
#include <string>

#include "base/Event.h"

namespace ovg {

struct TPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct TSize {
  std::int32_t cx = 0;
  std::int32_t cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

// The window-placement record with the layout of the Windows one (44 bytes).
struct TWindowPlacement {
  std::uint32_t length = 44;
  std::uint32_t flags = 0;    // bit 0: minimized position set, bit 1: restore to maximized
  std::uint32_t showCmd = 0;  // 0 hidden, 1 normal, 2 minimized, 3 maximized, ...
  TPoint ptMinPosition;
  TPoint ptMaxPosition;
  TRect rcNormalPosition;
};

// Show commands and system metrics that the placement storage names.
constexpr std::uint32_t kSwHide = 0;
constexpr std::uint32_t kSwShowNormal = 1;
constexpr std::uint32_t kSwShowMinimized = 2;
constexpr std::uint32_t kSwShowMaximized = 3;
constexpr int kSmCxBorder = 5;
constexpr int kSmCyBorder = 6;
constexpr int kSmCxDlgFrame = 7;
constexpr int kSmCyDlgFrame = 8;
constexpr int kSmCxFrame = 32;
constexpr int kSmCyFrame = 33;

enum class TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

using TCloseQueryEvent = Event<void(void* sender, bool& canClose)>;

// The screen the windows live on.
class IPlacementScreen {
 public:
  virtual ~IPlacementScreen() = default;
  // Width and height of the bounding box of all monitors.
  virtual TSize VirtualDesktopSize() const = 0;
  // The system metric of that index (border sizes).
  virtual int SystemMetric(int index) const = 0;
  // True when the point lies on a monitor.
  virtual bool PointOnMonitor(TPoint point) const = 0;
  virtual int PixelsPerInch() const = 0;
};

// The window whose placement is kept.
class IPlacementWindow {
 public:
  virtual ~IPlacementWindow() = default;

  // The component name of the window ("Main").
  virtual std::string Name() const = 0;
  virtual bool HandleAllocated() const = 0;
  virtual int Left() const = 0;
  virtual int Top() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  virtual bool GetPlacement(TWindowPlacement& placement) const = 0;
  virtual bool SetPlacement(const TWindowPlacement& placement) = 0;
  virtual bool IsVisible() const = 0;
  virtual bool IsIconic() const = 0;

  // Changes the positioning mode without re-creating the window.
  virtual TPosition Position() const = 0;
  virtual void SetPositionMode(TPosition position) = 0;
  virtual TFormBorderStyle BorderStyle() const = 0;
  virtual bool HasMaximizeButton() const = 0;
  virtual TWindowState WindowState() const = 0;
  // Applies a state to the window (or records it for the first showing).
  virtual void SetWindowState(TWindowState state) = 0;
  // Records a state without applying it.
  virtual void SetWindowStateField(TWindowState state) = 0;

  // The application's main window (or no main window exists yet).
  virtual bool IsMainWindow() const = 0;
  virtual bool ApplicationMinimized() const = 0;
  // Posts the minimize system command to the application's window.
  virtual void PostApplicationMinimize() = 0;
  // Processes pending painting.
  virtual void Update() = 0;
  // The application's handler for an exception that an event hook caught.
  virtual void HandleException(const std::exception& error) = 0;

  // The window's event slots, which the placement storage takes over.
  virtual TNotifyEvent& OnShowSlot() = 0;
  virtual TCloseQueryEvent& OnCloseQuerySlot() = 0;
  virtual TNotifyEvent& OnDestroySlot() = 0;
};

}  // namespace ovg
