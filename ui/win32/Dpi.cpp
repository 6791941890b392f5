/*
 * Looks up user32's per-monitor DPI functions by name and keeps them in one function-local static
 * that is built on first use. Each public call uses the bound function when it exists and
 * otherwise falls back. The fallbacks are system-wide awareness, the screen DC's LOGPIXELSY, the
 * desktop metric scaled with MulDiv, and plain AdjustWindowRectEx.
 */
#include "ui/win32/Dpi.h"

namespace ovg::ui::win32 {
namespace {

using SigSetProcessDpiAwarenessContext = BOOL(WINAPI*)(HANDLE);
using SigSetProcessDPIAware = BOOL(WINAPI*)();
using SigGetDpiForWindow = UINT(WINAPI*)(HWND);
using SigGetDpiForSystem = UINT(WINAPI*)();
using SigGetSystemMetricsForDpi = int(WINAPI*)(int, UINT);
using SigAdjustWindowRectExForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, a pseudo handle.
const HANDLE kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));

// The user interface library's DPI entry points, looked up once; a missing
// one stays null and its caller falls back.
struct DpiFunctions {
  SigSetProcessDpiAwarenessContext SetProcessDpiAwarenessContext = nullptr;
  SigSetProcessDPIAware SetProcessDPIAware = nullptr;
  SigGetDpiForWindow GetDpiForWindow = nullptr;
  SigGetDpiForSystem GetDpiForSystem = nullptr;
  SigGetSystemMetricsForDpi GetSystemMetricsForDpi = nullptr;
  SigAdjustWindowRectExForDpi AdjustWindowRectExForDpi = nullptr;

  DpiFunctions() {
    HMODULE user = GetModuleHandleA("user32.dll");
    // GetModuleHandleA does not load the library: if user32 is not loaded yet, every pointer stays
    // null and every call takes its fallback.
    if (user == nullptr) return;
    Bind(user, "SetProcessDpiAwarenessContext", SetProcessDpiAwarenessContext);
    Bind(user, "SetProcessDPIAware", SetProcessDPIAware);
    Bind(user, "GetDpiForWindow", GetDpiForWindow);
    Bind(user, "GetDpiForSystem", GetDpiForSystem);
    Bind(user, "GetSystemMetricsForDpi", GetSystemMetricsForDpi);
    Bind(user, "AdjustWindowRectExForDpi", AdjustWindowRectExForDpi);
  }

  template <class Sig>
  static void Bind(HMODULE module, const char* name, Sig& function) {
    // GetProcAddress returns null for an export the system lacks, which leaves that entry null;
    // the cast through void* turns its generic pointer into the typed signature.
    function = reinterpret_cast<Sig>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }

  static const DpiFunctions& Instance() {
    // A function-local static is initialised once, on the first call from any of the functions
    // below, and that initialisation is thread-safe in C++11.
    static const DpiFunctions functions;
    return functions;
  }
};

}  // namespace

void EnablePerMonitorDpiAwareness() {
  const DpiFunctions& f = DpiFunctions::Instance();
  // Fails harmlessly when the manifest already set the awareness.
  if (f.SetProcessDpiAwarenessContext) {
    // When the newer call exists, its result is ignored and the older call is not tried, so a
    // refusal leaves the awareness as it was.
    f.SetProcessDpiAwarenessContext(kPerMonitorAwareV2);
    return;
  }
  if (f.SetProcessDPIAware) f.SetProcessDPIAware();
}

int SystemDpi() {
  const DpiFunctions& f = DpiFunctions::Instance();
  if (f.GetDpiForSystem) return static_cast<int>(f.GetDpiForSystem());
  const HDC screen = GetDC(nullptr);
  // 96 stands in when no screen DC is available, and also when the device reports zero or less.
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

int WindowDpi(HWND window) {
  const DpiFunctions& f = DpiFunctions::Instance();
  if (f.GetDpiForWindow && window) {
    const UINT dpi = f.GetDpiForWindow(window);
    // A zero result, as for a window the call cannot resolve, falls through to the desktop's
    // value.
    if (dpi != 0) return static_cast<int>(dpi);
  }
  return SystemDpi();
}

int SystemMetricForDpi(int index, int dpi) {
  const DpiFunctions& f = DpiFunctions::Instance();
  if (f.GetSystemMetricsForDpi) return f.GetSystemMetricsForDpi(index, static_cast<UINT>(dpi));
  // Example: a metric of 20 at a desktop density of 96, asked for 144, gives MulDiv(20, 144, 96) =
  // 30.
  return MulDiv(GetSystemMetrics(index), dpi, SystemDpi());
}

void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi) {
  const DpiFunctions& f = DpiFunctions::Instance();
  // When the per-density call is missing or fails, the plain call adjusts the rectangle at the
  // desktop's density instead.
  if (f.AdjustWindowRectExForDpi && f.AdjustWindowRectExForDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi)))
    return;
  AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

}  // namespace ovg::ui::win32
