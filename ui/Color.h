#pragma once
// Colour values as the window descriptions store them.
//
// A TColor with top byte 0 is an RGB value laid out 0x00BBGGRR (red in the
// lowest byte), so 0x800000 is navy. With top byte 0xFF the low byte is the
// index of a desktop system colour, which only the platform knows: drawing
// code resolves such values through a SystemColors object.
#include <cstdint>

namespace ovg::ui {

using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;

inline constexpr TColor kSystemColorFlag = 0xFF000000;
inline constexpr TColor clWindowText = kSystemColorFlag | 8;
inline constexpr TColor clBtnFace = kSystemColorFlag | 15;
inline constexpr TColor clBtnShadow = kSystemColorFlag | 16;
inline constexpr TColor clBtnHighlight = kSystemColorFlag | 20;
inline constexpr TColor cl3DDkShadow = kSystemColorFlag | 21;

constexpr TColor MakeRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
constexpr std::uint8_t RedOf(TColor c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t GreenOf(TColor c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t BlueOf(TColor c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }
constexpr bool IsSystemColor(TColor c) { return (c & 0xFF000000) == kSystemColorFlag; }

// The desktop's system colours. The Windows skin asks GetSysColor; tests and
// the Linux build use the fixed table of ClassicSystemColors.
class SystemColors {
 public:
  virtual ~SystemColors() = default;
  // RGB value (0x00BBGGRR) of system colour `index` (COLOR_BTNFACE is 15...).
  virtual TColor SystemColor(int index) const = 0;
};

// The classic desktop scheme: fixed values, so pictures are reproducible.
class ClassicSystemColors final : public SystemColors {
 public:
  TColor SystemColor(int index) const override;
  static const ClassicSystemColors& Instance();
};

// RGB value of any colour; a system colour goes through `colors`.
TColor ResolveColor(TColor color, const SystemColors& colors);

// Readability of text on the desktop's colours. Luminance and contrast are
// those of the web's accessibility guidelines: contrast runs from 1:1 (the
// same colour) to 21:1 (black on white), and body text wants 4.5:1.
inline constexpr double kReadableContrast = 4.5;
double RelativeLuminance(TColor rgb);
double ContrastRatio(TColor a, TColor b);
// Nearer white than black: text on it is drawn dark.
bool IsLight(TColor rgb);

// The designed text colour where it reads on `background`; otherwise the
// same hue, made just as much lighter or darker as it takes to reach
// `minimum` (on a dark desktop navy becomes a light blue). Where no
// lightness of the hue reaches it, the better of black and white.
TColor ReadableOn(TColor designed, TColor background, double minimum = kReadableContrast);

// The designed fill of an area where it suits the desktop, that is where
// both are light or both dark; otherwise the desktop's own fill, so a light
// panel does not stand out of a dark or high-contrast desktop.
TColor FillFollowing(TColor designed, TColor desktop);

}  // namespace ovg::ui
