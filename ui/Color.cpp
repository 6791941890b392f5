#include "ui/Color.h"

#include <algorithm>
#include <cmath>

namespace ovg::ui {

TColor ClassicSystemColors::SystemColor(int index) const {
  switch (index) {
    case 8: return MakeRgb(0, 0, 0);            // window text
    case 15: return MakeRgb(192, 192, 192);     // button face
    case 16: return MakeRgb(128, 128, 128);     // button shadow
    case 20: return MakeRgb(255, 255, 255);     // button highlight
    case 21: return MakeRgb(64, 64, 64);        // 3D dark shadow
    default: return MakeRgb(0, 0, 0);
  }
}

const ClassicSystemColors& ClassicSystemColors::Instance() {
  static const ClassicSystemColors colors;
  return colors;
}

TColor ResolveColor(TColor color, const SystemColors& colors) {
  if (IsSystemColor(color)) return colors.SystemColor(static_cast<int>(color & 0xFF)) & 0xFFFFFF;
  return color & 0xFFFFFF;
}

namespace {

double LinearChannel(std::uint8_t value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct Hsl {
  double h, s, l;  // hue in turns, saturation and lightness 0..1
};

Hsl ToHsl(TColor rgb) {
  const double r = RedOf(rgb) / 255.0, g = GreenOf(rgb) / 255.0, b = BlueOf(rgb) / 255.0;
  const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
  Hsl out{0, 0, (hi + lo) / 2};
  const double d = hi - lo;
  if (d <= 0) return out;
  out.s = d / (1 - std::fabs(2 * out.l - 1));
  if (hi == r) {
    out.h = std::fmod((g - b) / d + 6, 6) / 6;
  } else if (hi == g) {
    out.h = ((b - r) / d + 2) / 6;
  } else {
    out.h = ((r - g) / d + 4) / 6;
  }
  return out;
}

TColor FromHsl(const Hsl& c) {
  const double chroma = (1 - std::fabs(2 * c.l - 1)) * c.s;
  const double h6 = c.h * 6;
  const double x = chroma * (1 - std::fabs(std::fmod(h6, 2) - 1));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h6) % 6) {
    case 0: r = chroma, g = x; break;
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    default: r = chroma, b = x; break;
  }
  const double m = c.l - chroma / 2;
  const auto byte = [m](double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround((v + m) * 255), 0L, 255L));
  };
  return MakeRgb(byte(r), byte(g), byte(b));
}

// The colour of `hue`'s hue and saturation with the lightness nearest its
// own, towards `target` (0 or 1), that reaches `minimum` on `background`;
// none where even the far end does not.
bool NearestReadable(const Hsl& hue, double target, TColor background, double minimum, TColor& out) {
  Hsl far = hue;
  far.l = target;
  if (ContrastRatio(FromHsl(far), background) < minimum) return false;
  // Along one hue each channel grows with the lightness, and so does the
  // contrast away from the background: the least change is found by halving.
  double near = hue.l, reach = target;
  for (int i = 0; i < 24; ++i) {
    Hsl mid = hue;
    mid.l = (near + reach) / 2;
    if (ContrastRatio(FromHsl(mid), background) >= minimum) {
      reach = mid.l;
    } else {
      near = mid.l;
    }
  }
  far.l = reach;
  out = FromHsl(far);
  return true;
}

}  // namespace

double RelativeLuminance(TColor rgb) {
  return 0.2126 * LinearChannel(RedOf(rgb)) + 0.7152 * LinearChannel(GreenOf(rgb)) +
         0.0722 * LinearChannel(BlueOf(rgb));
}

double ContrastRatio(TColor a, TColor b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsLight(TColor rgb) { return ContrastRatio(rgb, clBlack) >= ContrastRatio(rgb, clWhite); }

TColor ReadableOn(TColor designed, TColor background, double minimum) {
  designed &= 0xFFFFFF;
  background &= 0xFFFFFF;
  if (ContrastRatio(designed, background) >= minimum) return designed;
  const Hsl hue = ToHsl(designed);
  // Away from the background first: lighter text on a dark desktop.
  const double away = IsLight(background) ? 0.0 : 1.0;
  TColor out = 0;
  if (NearestReadable(hue, away, background, minimum, out)) return out;
  if (NearestReadable(hue, 1.0 - away, background, minimum, out)) return out;
  return ContrastRatio(clBlack, background) >= ContrastRatio(clWhite, background) ? clBlack : clWhite;
}

TColor FillFollowing(TColor designed, TColor desktop) {
  designed &= 0xFFFFFF;
  desktop &= 0xFFFFFF;
  return IsLight(designed) == IsLight(desktop) ? designed : desktop;
}

}  // namespace ovg::ui
