#pragma once
// The pictures the control models compose, as Qt images: a model draws in
// device pixels, and the image tells the painter how many of them make one
// of the widget's own, so the picture lands crisp at any scale.
#include <QColor>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <cmath>

#include "ui/Bitmap.h"

namespace ovg::qt {

// The widget's size in device pixels.
inline int DevicePixels(const QWidget& widget, int logical) {
  return static_cast<int>(std::lround(logical * widget.devicePixelRatioF()));
}

inline QImage ToImage(const ui::Bitmap& picture, qreal devicePixelRatio) {
  // Bitmap pixels are 0x00RRGGBB, which is QImage's RGB32 layout.
  QImage image(reinterpret_cast<const uchar*>(picture.Bits()), picture.Width(), picture.Height(),
               picture.Width() * 4, QImage::Format_RGB32);
  QImage copy = image.copy();
  // Qt's RGB32 wants 0xFF in the top byte, where the models leave 0: on a
  // surface with an alpha channel (Wayland's) the picture would land as a
  // transparent hole.
  for (int y = 0; y < copy.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(copy.scanLine(y));
    for (int x = 0; x < copy.width(); ++x) line[x] |= 0xFF000000u;
  }
  copy.setDevicePixelRatio(devicePixelRatio);
  return copy;
}

inline ui::TColor ToColor(const QColor& color) {
  return ui::MakeRgb(static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
                     static_cast<std::uint8_t>(color.blue()));
}

// The desktop's system colours, as the widget's palette has them.
class PaletteColors final : public ui::SystemColors {
 public:
  explicit PaletteColors(const QWidget& widget) : widget_(widget) {}
  ui::TColor SystemColor(int index) const override {
    const QPalette& palette = widget_.palette();
    switch (index) {
      case 8: return ToColor(palette.color(QPalette::WindowText));
      case 15: return ToColor(palette.color(QPalette::Window));
      case 16: return ToColor(palette.color(QPalette::Mid));
      case 20: return ToColor(palette.color(QPalette::Light));
      case 21: return ToColor(palette.color(QPalette::Shadow));
      default: return ui::ClassicSystemColors::Instance().SystemColor(index);
    }
  }

 private:
  const QWidget& widget_;
};

inline QColor ToQColor(ui::TColor color) { return QColor(ui::RedOf(color), ui::GreenOf(color), ui::BlueOf(color)); }

}  // namespace ovg::qt
