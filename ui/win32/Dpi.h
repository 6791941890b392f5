#pragma once
// Pixels per inch of windows and the process's DPI awareness. The calls for
// per-monitor DPI exist only on newer systems: they are bound at run time,
// and on older ones every window has the desktop's single density.
#include <windows.h>

namespace ovg::ui::win32 {

// Declares the process per-monitor DPI aware (version 2) where the manifest's
// setting was not honoured; older systems get system-wide awareness.
void EnablePerMonitorDpiAwareness();

// The pixels per inch of the window's monitor as the window sees it.
int WindowDpi(HWND window);
// The desktop's pixels per inch, for sizes computed before a window exists.
int SystemDpi();

// A system metric (SM_*) for a window at `dpi`; where the system has no
// per-density metrics, the desktop's value scaled to `dpi`.
int SystemMetricForDpi(int index, int dpi);

// AdjustWindowRectEx with the frame of a window at `dpi`.
void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi);

}  // namespace ovg::ui::win32
