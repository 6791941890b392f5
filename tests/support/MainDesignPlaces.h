#pragma once
// Places of the main window's 96-dpi design that every front end's layout
// test checks, each in its container: the corners of the window, the lamp,
// the contrast field and the progress bar in its panel. A check box or value
// label may be wider, to show its text whole; a height of -1 is not checked
// (the drop-down list's and the hosted progress bar's follow their fonts).
#include "ui/MainLayout.h"

namespace ovg::test {

struct DesignPlace {
  ui::MainControlId id;
  int left, top, width, height;
  bool mayGrow = false;
};

inline constexpr DesignPlace kMainDesignPlaces[] = {
    {ui::kIdGroupBox1, 0, 4, 349, 53},        {ui::kIdLabel1, 8, 16, 81, 16},
    {ui::kIdGroupBox2, 0, 59, 349, 62},       {ui::kIdCbDevices, 8, 26, 145, -1},
    {ui::kIdLed, 160, 29, 17, 17},            {ui::kIdLabSDDb, 288, 42, 49, 16, true},
    {ui::kIdGroupAdmin, 0, 123, 349, 46},     {ui::kIdChkContrast, 136, 18, 81, 17, true},
    {ui::kIdSpinContrast, 232, 16, 57, 21},   {ui::kIdButSet, 304, 15, 30, 23},
    {ui::kIdPanel1, 0, 169, 349, 41},         {ui::kIdButExit, 264, 8, 75, 25},
    {ui::kIdButStart, 8, 8, 241, 25},         {ui::kIdPBar, 253, 2, 91, -1},
};

}  // namespace ovg::test
