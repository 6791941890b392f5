#include "ui/win32/TextFit.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>

#include "ui/Dpi.h"
#include "ui/win32/Dpi.h"
#include "ui/win32/Gdi.h"

namespace ovg::ui::win32 {
namespace {

// The classic check box glyph at 96 dpi. Some systems report a smaller
// SM_CXMENUCHECK than the glyph their check boxes draw (Wine: 11 against 13).
constexpr int kClassicCheckGlyph = 13;
// The button control keeps one pixel free on either side of its text.
constexpr int kTextMargin = 1;

// The width of the check box glyph the control draws at `dpi`.
int CheckGlyphWidth(HWND checkBox, HDC dc, int dpi) {
  int glyph = std::max(SystemMetricForDpi(SM_CXMENUCHECK, dpi), ScaleToDpi(kClassicCheckGlyph, dpi));
  if (HTHEME theme = OpenThemeData(checkBox, L"BUTTON")) {
    SIZE part{};
    if (SUCCEEDED(GetThemePartSize(theme, dc, BP_CHECKBOX, CBS_UNCHECKEDNORMAL, nullptr, TS_DRAW, &part))) {
      glyph = static_cast<int>(part.cx);
    }
    CloseThemeData(theme);
  }
  return glyph;
}

int EstimatedCheckBoxWidth(HWND checkBox, int dpi) {
  char text[256] = "";
  const int length = GetWindowTextA(checkBox, text, sizeof text);
  ScopedGetDc dc(checkBox);
  if (!dc.Get()) return 0;
  ScopedSelect font(dc.Get(), reinterpret_cast<HGDIOBJ>(SendMessageA(checkBox, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32A(dc.Get(), text, length, &extent);
  int digit = 0;
  GetCharWidth32A(dc.Get(), '0', '0', &digit);
  return CheckGlyphWidth(checkBox, dc.Get(), dpi) + digit / 2 + 2 * kTextMargin + static_cast<int>(extent.cx);
}

// The column after the last one in which the control, printed `width` wide,
// differs from its background (its top right pixel); 0 if it printed nothing.
int PrintedRight(HWND control, int width, int height) {
  DibCanvas canvas(width, height);
  if (!canvas.Valid()) return 0;
  RECT all{0, 0, width, height};
  FillRect(canvas.Dc(), &all, GetSysColorBrush(COLOR_BTNFACE));
  SendMessageA(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT | PRF_ERASEBKGND);
  Bitmap picture;
  canvas.CopyTo(picture);
  const TColor background = picture.GetColor(width - 1, 0);
  for (int x = width - 1; x >= 0; --x) {
    for (int y = 0; y < height; ++y) {
      if (picture.GetColor(x, y) != background) return x + 1;
    }
  }
  return 0;
}

}  // namespace

int TextWidthIn(HWND control, const std::string& text) {
  ScopedGetDc dc(control);
  if (!dc.Get()) return 0;
  ScopedSelect font(dc.Get(), reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32A(dc.Get(), text.c_str(), static_cast<int>(text.size()), &extent);
  return static_cast<int>(extent.cx);
}

int CheckBoxWidthForText(HWND checkBox, int dpi) {
  const int estimate = EstimatedCheckBoxWidth(checkBox, dpi);
  RECT client{};
  GetClientRect(checkBox, &client);
  // Twice the estimate leaves room for any system's box and gap; the control
  // is not redrawn on the screen while it has that width.
  const int roomy = 2 * estimate + ScaleToDpi(32, dpi);
  constexpr UINT kQuietly = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW;
  SetWindowPos(checkBox, nullptr, 0, 0, roomy, client.bottom, kQuietly);
  const int drawn = PrintedRight(checkBox, roomy, client.bottom);
  SetWindowPos(checkBox, nullptr, 0, 0, client.right, client.bottom, kQuietly);
  return drawn > 0 ? drawn : estimate;
}

}  // namespace ovg::ui::win32
