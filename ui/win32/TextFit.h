#pragma once
// How wide a standard control must be to show its text whole, measured with
// the font the control really has and what the control itself draws beside
// the text. The design widths were made for the designer's fonts; a system
// that substitutes a wider face, or rounds the scaled fonts up, needs more.
#include <windows.h>

#include <string>

namespace ovg::ui::win32 {

// Width of `text` in the control's font (WM_GETFONT).
int TextWidthIn(HWND control, const std::string& text);

// Client width a check box at `dpi` needs for its window text. Systems
// differ in the box they draw and the gap they leave after it (Wine's themed
// check box ends its text 2 to 4 pixels further right than the classic rule
// of box, half a digit and a pixel of margin gives), so the control is asked
// to draw itself with room to spare into a bitmap, and the width is where its
// drawing ends. Should it draw nothing there, that classic rule is used, with
// the theme's part as the box when themed.
int CheckBoxWidthForText(HWND checkBox, int dpi);

}  // namespace ovg::ui::win32
