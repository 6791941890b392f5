#pragma once
// The main window's layout: every control's kind, container, place and size
// in pixels at 96 pixels per inch, its text, font and text colour, and the
// status bar with the progress bar in its second panel. Each front end
// creates its controls from this one table and scales it to its display.
#include <cstddef>
#include <span>

#include "ui/Color.h"

namespace ovg::ui {

// Control identifiers, also the order in which keyboard focus visits them.
// The Windows program uses them as its control IDs.
enum MainControlId : int {
  kIdGroupBox1 = 100,
  kIdLabel1,
  kIdLabBiosVersion,
  kIdLabel3,
  kIdLabDfVersion,
  kIdGroupBox2,
  kIdCbDevices,
  kIdLed,
  kIdLabel2,
  kIdLabSDBoot,
  kIdLabel4,
  kIdLabSDBios,
  kIdLabel5,
  kIdLabSDDb,
  kIdPanel1,
  kIdButExit,
  kIdButStart,
  kIdGroupAdmin,
  kIdChkClockSet,
  kIdChkContrast,
  kIdSpinContrast,
  kIdButSet,
  kIdSBar,
  kIdPBar,
};
// The container of the top-level controls: the window itself.
inline constexpr MainControlId kIdMainWindow = static_cast<MainControlId>(0);

enum class MainFontId { Window, CaptionBold, Combo, CheckBox, PanelButton, StatusBar };
enum class FontCharset { Default, Ansi };

// A font by name and height in pixels at 96 pixels per inch (negative: the
// character height without internal leading).
struct MainFontSpec {
  MainFontId id;
  const char* face;
  int height;
  bool bold;
  FontCharset charset;
};

enum class MainControlKind { GroupBox, Panel, CaptionLabel, ValueLabel, ComboList, Lamp, Button, Check, Spin };

// No colour of its own: the control's default text colour.
inline constexpr TColor kDefaultTextColor = 0x1FFFFFFF;

struct MainControlSpec {
  MainControlId id;
  MainControlId parent;  // kIdMainWindow: the window itself
  MainControlKind kind;
  int left, top, width, height;
  const char* text;
  MainFontId font;
  TColor textColor;
};

struct MainWindowDesign {
  static constexpr int kClientWidth = 349;
  static constexpr int kClientHeight = 229;
  // The panel's face, RGB (225, 225, 225).
  static constexpr TColor kPanelFace = 0xE1E1E1;
  // Status bar: panel 0 is 250 wide (messages), panel 1 is 50 wide and hosts
  // the progress bar at its left margin (3) and top margin (2).
  static constexpr int kStatusBarHeight = 19;
  static constexpr int kStatusPanel0Width = 250;
  static constexpr int kStatusPanel1Width = 50;
  static constexpr int kHostedLeftMargin = 3;
  static constexpr int kHostedTopMargin = 2;
  static constexpr int kProgressWidth = 91;
  // A hosted control is as high as the status bar's client area less this.
  static constexpr int kHostedHeightLess = 4;
  static constexpr int kComboItemHeight = 14;
  // A group box's frame takes this much of its inside at each edge.
  static constexpr int kContainerFrame = 2;
  // What screen readers hear of the lamp.
  static constexpr const char* kLampOnText = "Gauge identified";
  static constexpr const char* kLampOffText = "No gauge identified";
};

// The progress bar in the status bar's second panel, as the window is
// loaded: navy to blue, solid, at 50 of 0..100, its caption not drawn, on
// the status bar's face and in its text colour.
struct MainProgressDesign {
  TColor startColor;
  TColor endColor;
  bool solid;
  int position;
  const char* caption;
  TColor face;
  TColor textColor;
};
inline constexpr MainProgressDesign kMainProgress{clNavy, clBlue, true, 50, "pBar", clBtnFace, clBlack};

// Where a window of width x height stands centred in an area of the screen
// (its work area, where the toolkit tells it): the top-left corner.
struct ScreenPoint {
  int x = 0;
  int y = 0;
};
ScreenPoint CentredIn(int areaLeft, int areaTop, int areaWidth, int areaHeight, int width, int height);

// In creation order, which is also the Tab order.
std::span<const MainControlSpec> MainLayout();
std::span<const MainFontSpec> MainFonts();
const MainControlSpec* MainControlSpecOf(MainControlId id);
const MainFontSpec& MainFontOf(MainFontId id);

// A check box or value label whose text needs more than its design width
// grows to the right, from the same left edge, as far as its neighbour (the
// nearest control to its right in the same container whose rows it shares,
// or else the container's frame); should even that be too little, it stops
// there, since covering the neighbour would hide more than the last letters.
// Never narrower than the design. `needed` and the result are pixels at `dpi`.
bool GrowsToFitText(const MainControlSpec& spec);
int FittedWidth(const MainControlSpec& spec, int needed, int dpi);

}  // namespace ovg::ui
