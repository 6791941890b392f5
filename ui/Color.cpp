#include "ui/Color.h"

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

}  // namespace ovg::ui
