#pragma once
// The fonts and brushes of the main window and its secondary windows, owned
// by the same RAII holder the controls use (ui/win32/Gdi.h).
#include <windows.h>

#include "ui/win32/Gdi.h"

namespace ovg::win32 {

using Font = ui::win32::GdiObject<HFONT>;
using Brush = ui::win32::GdiObject<HBRUSH>;

// A font by name and height in pixels (negative: character height without
// internal leading), as the window description gives them.
inline Font MakeFont(const char* face, int height, bool bold, BYTE charset) {
  return Font(CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, charset,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                          face));
}

}  // namespace ovg::win32
