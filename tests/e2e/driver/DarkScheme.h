#pragma once
// A dark desktop scheme, as a high-contrast theme sets the system colours:
// what the end-to-end tests switch to, from the test and from inside the
// program under test (DarkSchemeLibrary.cpp).
#include <windows.h>

#include <utility>

namespace ovg::e2e {

inline constexpr std::pair<int, COLORREF> kDarkScheme[] = {
    {COLOR_BTNFACE, RGB(0, 0, 0)},         {COLOR_WINDOW, RGB(0, 0, 0)},
    {COLOR_WINDOWTEXT, RGB(255, 255, 255)}, {COLOR_BTNTEXT, RGB(255, 255, 255)},
    {COLOR_3DLIGHT, RGB(128, 128, 128)},   {COLOR_BTNHIGHLIGHT, RGB(192, 192, 192)},
    {COLOR_BTNSHADOW, RGB(128, 128, 128)}, {COLOR_3DDKSHADOW, RGB(64, 64, 64)},
    {COLOR_GRAYTEXT, RGB(0, 255, 0)},
};

}  // namespace ovg::e2e
