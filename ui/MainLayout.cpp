/*
 * Holds the main window's fonts and controls as constant tables and answers lookups by a linear
 * search over them. The only computed size is FittedWidth. It scales the design width to the
 * display's dpi and, for check boxes and value labels, lets the width grow up to the right limit
 * that DesignRightLimit finds among controls in the same container and rows.
 */
#include "ui/MainLayout.h"

#include <algorithm>

#include "ui/Dpi.h"

namespace ovg::ui {
namespace {

constexpr TColor kNavyText = clNavy;
constexpr TColor kMaroonText = clMaroon;
constexpr TColor kBlackText = clBlack;
constexpr TColor kDefault = kDefaultTextColor;
using K = MainControlKind;
using F = MainFontId;

constexpr MainFontSpec kFonts[] = {
    {F::Window, "MS Sans Serif", -11, false, FontCharset::Default},
    {F::CaptionBold, "Tahoma", -11, true, FontCharset::Ansi},
    {F::Combo, "Tahoma", -12, false, FontCharset::Ansi},
    {F::CheckBox, "Tahoma", -11, false, FontCharset::Ansi},
    {F::PanelButton, "Verdana", -11, true, FontCharset::Ansi},
    {F::StatusBar, "Tahoma", -11, true, FontCharset::Default},
};

// DesignRightLimit reads neighbours from this table, so moving an entry changes how far a check
// box or value label to its left may grow.
constexpr MainControlSpec kLayout[] = {
    {kIdGroupBox1, kIdMainWindow, K::GroupBox, 0, 4, 349, 53, "[Update Version ]", F::CaptionBold, kBlackText},
    {kIdLabel1, kIdGroupBox1, K::CaptionLabel, 8, 16, 81, 16, "Bios-Version:", F::CaptionBold, kNavyText},
    {kIdLabBiosVersion, kIdGroupBox1, K::ValueLabel, 96, 16, 89, 16, "---", F::CaptionBold, kMaroonText},
    {kIdLabel3, kIdGroupBox1, K::CaptionLabel, 8, 32, 81, 16, "Database:", F::CaptionBold, kNavyText},
    {kIdLabDfVersion, kIdGroupBox1, K::ValueLabel, 96, 32, 65, 16, "---", F::CaptionBold, kMaroonText},

    {kIdGroupBox2, kIdMainWindow, K::GroupBox, 0, 59, 349, 62, "[ Orvane-Gauge Serial + Version]", F::CaptionBold,
     kDefault},
    {kIdCbDevices, kIdGroupBox2, K::ComboList, 8, 26, 145, 22, "", F::Combo, kDefault},
    {kIdLed, kIdGroupBox2, K::Lamp, 160, 29, 17, 17, "", F::Window, kDefault},
    {kIdLabel2, kIdGroupBox2, K::CaptionLabel, 216, 10, 65, 16, "Bootloader:", F::CaptionBold, kNavyText},
    {kIdLabSDBoot, kIdGroupBox2, K::ValueLabel, 288, 10, 49, 16, "---", F::CaptionBold, kMaroonText},
    {kIdLabel4, kIdGroupBox2, K::CaptionLabel, 200, 26, 81, 16, "Bios-Version:", F::CaptionBold, kNavyText},
    {kIdLabSDBios, kIdGroupBox2, K::ValueLabel, 288, 26, 49, 16, "---", F::CaptionBold, kMaroonText},
    {kIdLabel5, kIdGroupBox2, K::CaptionLabel, 200, 42, 81, 16, "Database:", F::CaptionBold, kNavyText},
    {kIdLabSDDb, kIdGroupBox2, K::ValueLabel, 288, 42, 49, 16, "---", F::CaptionBold, kMaroonText},

    {kIdPanel1, kIdMainWindow, K::Panel, 0, 169, 349, 41, "", F::Window, kDefault},
    {kIdButExit, kIdPanel1, K::Button, 264, 8, 75, 25, "EXIT", F::PanelButton, kDefault},
    {kIdButStart, kIdPanel1, K::Button, 8, 8, 241, 25, "START UPDATE", F::PanelButton, kDefault},

    {kIdGroupAdmin, kIdMainWindow, K::GroupBox, 0, 123, 349, 46, "[ Additional Configuration]", F::CaptionBold,
     kDefault},
    {kIdChkClockSet, kIdGroupAdmin, K::Check, 56, 18, 65, 17, "Set Clock", F::CheckBox, kDefault},
    {kIdChkContrast, kIdGroupAdmin, K::Check, 136, 18, 81, 17, "Set Contrast", F::CheckBox, kDefault},
    {kIdSpinContrast, kIdGroupAdmin, K::Spin, 232, 16, 57, 21, "0", F::CaptionBold, kDefault},
    {kIdButSet, kIdGroupAdmin, K::Button, 304, 15, 30, 23, "SET", F::CaptionBold, kDefault},
};

// Where a control that grows to the right must stop, at 96 dpi.
int DesignRightLimit(const MainControlSpec& spec) {
  // The window itself has no entry in the table, so a top-level control keeps the client width. A
  // control inside a container stops at the container's width less its frame, for example 349 - 2
  // = 347.
  int limit = MainWindowDesign::kClientWidth;
  if (const MainControlSpec* container = MainControlSpecOf(spec.parent)) {
    limit = container->width - MainWindowDesign::kContainerFrame;
  }
  for (const MainControlSpec& other : kLayout) {
    // Rows are shared only where each control starts above the other's bottom, so touching edges
    // do not count. Tops 10 and 26 with height 16 share no row.
    const bool sameRows = other.top < spec.top + spec.height && spec.top < other.top + other.height;
    // Only controls that start at or beyond this one's right edge limit it. Set Clock (56 + 65 =
    // 121) is stopped at 136 by Set Contrast, the nearest of Set Contrast, the spin edit and SET.
    if (&other != &spec && other.parent == spec.parent && sameRows && other.left >= spec.left + spec.width) {
      limit = std::min(limit, other.left);
    }
  }
  return limit;
}

}  // namespace

std::span<const MainControlSpec> MainLayout() { return kLayout; }
std::span<const MainFontSpec> MainFonts() { return kFonts; }

const MainControlSpec* MainControlSpecOf(MainControlId id) {
  for (const MainControlSpec& spec : kLayout) {
    if (spec.id == id) return &spec;
  }
  return nullptr;
}

const MainFontSpec& MainFontOf(MainFontId id) {
  for (const MainFontSpec& spec : kFonts) {
    if (spec.id == id) return spec;
  }
  // An id that is not in the table gets the first font, Window.
  return kFonts[0];
}

ScreenPoint CentredIn(int areaLeft, int areaTop, int areaWidth, int areaHeight, int width, int height) {
  // The halves are truncated toward zero. An area 1000 wide and a window 351 wide put x at
  // areaLeft + 324. A window wider than its area starts left of the area.
  return {areaLeft + (areaWidth - width) / 2, areaTop + (areaHeight - height) / 2};
}

bool GrowsToFitText(const MainControlSpec& spec) {
  return spec.kind == MainControlKind::Check || spec.kind == MainControlKind::ValueLabel;
}

int FittedWidth(const MainControlSpec& spec, int needed, int dpi) {
  const int design = ScaleToDpi(spec.width, dpi);
  if (!GrowsToFitText(spec)) return design;
  // Each edge is scaled on its own before subtracting, so the room is the gap between the
  // positions where the scaled left edge and the scaled limit actually land.
  const int room = ScaleToDpi(DesignRightLimit(spec), dpi) - ScaleToDpi(spec.left, dpi);
  // Needed is capped by the room, and the result is never below the design width. For Set Clock at
  // 96 dpi with needed 90, the room is 136 - 56 = 80, and the result is max(65, 80) = 80.
  return std::max(design, std::min(needed, room));
}

}  // namespace ovg::ui
