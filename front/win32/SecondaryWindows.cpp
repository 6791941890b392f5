/*
 * Builds the two secondary windows. One is a log window whose client area is filled by a read-only
 * multi-line edit control; the other is a caption-only tool window holding an icon placeholder and
 * one label. Each constructor registers its class once per instance and passes `this` as the
 * creation parameter, and the static window procedure gets the object back from GWLP_USERDATA,
 * stored at WM_NCCREATE. Sizes and font heights are scaled from 96-pixel-per-inch design values to
 * the desktop's density, which is read once per value.
 */
#include "front/win32/SecondaryWindows.h"

#include <commctrl.h>

#include <vector>

#include "ui/Dpi.h"
#include "ui/win32/Dpi.h"
#include "front/win32/StandardControls.h"

namespace ovg::win32 {
namespace {

// A class that is already registered, for example by an earlier object of the same type, is left
// as it is. Registering it again would fail. The result of RegisterClassExA is not checked.
void RegisterOnce(HINSTANCE instance, const char* className, WNDPROC proc) {
  WNDCLASSEXA wc{};
  if (GetClassInfoExA(instance, className, &wc)) return;
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = className;
  RegisterClassExA(&wc);
}

// The two windows are made at the desktop's density, from sizes designed at
// 96 pixels per inch; screen positions stay as they are.
int Scaled(int designPixels) { return ui::ScaleToDpi(designPixels, ui::win32::SystemDpi()); }

}  // namespace

// The font height is scaled like the sizes, so at 192 pixels per inch the 594-pixel design width
// is passed as about 1188.
TDebug::TDebug(HINSTANCE instance) : font_(MakeFont("Courier New", Scaled(-11), false, ANSI_CHARSET)) {
  // `this` travels as lpParam so WindowProc can store it at WM_NCCREATE. A WM_SIZE sent during
  // creation still finds memo_ null, which is why WM_SIZE tests it.
  RegisterOnce(instance, kClassName, &TDebug::WindowProc);
  // Position 1165, 59 and outer size 594 x 554, as the developer left it.
  window_ = CreateWindowExA(0, kClassName, "Debug", WS_OVERLAPPEDWINDOW, 1165, 59, Scaled(594), Scaled(554), nullptr, nullptr,
                            instance, this);
  // The memo takes the client size, which is the outer size less the frame. Later resizes reach it
  // through WM_SIZE.
  RECT client{};
  GetClientRect(window_, &client);
  memo_ = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0,
                          client.right, client.bottom, window_, nullptr, instance, nullptr);
  SendMessageA(memo_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
  // Subclass id 1 carries `this` as reference data, and MemoProc receives it as `self`.
  SetWindowSubclass(memo_, &TDebug::MemoProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

TDebug::~TDebug() {
  if (window_ != nullptr) DestroyWindow(window_);
}

void TDebug::Show() { ShowWindow(window_, SW_SHOW); }

// The whole text is read and written back for each line, so the cost grows with the log. The CRLF
// separator is added only when the memo already has text, so the first line has no leading break.
void TDebug::AddLine(const std::string& text) {
  std::string all = Text();
  if (!all.empty()) all += "\r\n";
  all += text;
  SetWindowTextA(memo_, all.c_str());
}

void TDebug::MemoDblClick() { SetWindowTextA(memo_, ""); }

std::string TDebug::Text() const { return WindowText(memo_); }

// Messages that come before WM_NCCREATE find GWLP_USERDATA still zero, so `self` is null for them.
LRESULT CALLBACK TDebug::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrA(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
  }
  auto* self = reinterpret_cast<TDebug*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_SIZE:
      // The low and high words of lParam are the new client width and height.
      if (self != nullptr && self->memo_ != nullptr) MoveWindow(self->memo_, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_CLOSE:
      // Closing the debug window only hides it.
      ShowWindow(window, SW_HIDE);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK TDebug::MemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
  if (message == WM_LBUTTONDBLCLK) {
    // The double-click is consumed and never reaches the edit control's default handling.
    reinterpret_cast<TDebug*>(self)->MemoDblClick();
    return 0;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

TMsgBox::TMsgBox(HINSTANCE instance) : font_(MakeFont("Verdana", Scaled(-11), false, ANSI_CHARSET)) {
  RegisterOnce(instance, kClassName, &TMsgBox::WindowProc);
  const DWORD style = WS_POPUP | WS_CAPTION;  // tool window, no border icons
  // The 295 x 123 design size is the client area. AdjustWindowRectEx grows it to the outer size,
  // and left and top become negative, so the width is right minus left.
  RECT bounds{0, 0, Scaled(295), Scaled(123)};
  AdjustWindowRectEx(&bounds, style, FALSE, WS_EX_TOOLWINDOW);
  // Without WS_VISIBLE the window is created hidden, at the default position.
  window_ = CreateWindowExA(WS_EX_TOOLWINDOW, kClassName, "MsgBox", style, CW_USEDEFAULT, CW_USEDEFAULT,
                            bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr, nullptr, instance, this);
  // Img: a 32 x 32 transparent image at 16, 16 (empty until a message is shown).
  CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON, Scaled(16), Scaled(16), Scaled(32), Scaled(32),
                  window_, nullptr, instance, nullptr);
  infoLabel_ = CreateWindowExA(0, "STATIC", "InfoLabel", WS_CHILD | WS_VISIBLE, Scaled(72), Scaled(8), Scaled(200),
                               Scaled(16), window_, nullptr, instance, nullptr);
  SendMessageA(infoLabel_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
}

TMsgBox::~TMsgBox() {
  if (window_ != nullptr) DestroyWindow(window_);
}

void TMsgBox::FormShow() {
  // The focus would go to a component named "But1"; the window has none.
}

LRESULT CALLBACK TMsgBox::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrA(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
  }
  auto* self = reinterpret_cast<TMsgBox*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // FormShow runs only when the window is being shown (wParam TRUE), not when it is hidden.
  if (message == WM_SHOWWINDOW && wParam != FALSE && self != nullptr) self->FormShow();
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace ovg::win32
