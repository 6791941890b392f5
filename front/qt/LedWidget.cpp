/*
 * Wires a TLED model to a Qt widget. The constructor gives the model the image cache, a blink
 * timer that toggles it, a minimized test and a repaint callback, then sets default colours and
 * switches it on. Each paint rescales the images when the widget's device-pixel size has changed,
 * then composes the lamp on the background.
 */
#include "front/qt/LedWidget.h"

#include <QAccessible>
#include <QPainter>

#include "front/qt/ModelPicture.h"

namespace ovg::qt {

LedWidget::LedWidget(QWidget* parent) : QWidget(parent), blink_([this] { model_->ToggleTimer(); }) {
  ui::TLED::Platform platform;
  platform.Images = &images_;
  platform.BlinkTimer = &blink_;
  platform.IsAppMinimized = [this] { return window()->isMinimized(); };
  platform.Invalidate = [this] { Changed(); };
  model_ = std::make_unique<ui::TLED>(std::move(platform));
  model_->SetColorOn(ui::TLED::kDefaultColorOn);
  model_->SetColorOff(ui::TLED::kDefaultColorOff);
  model_->SetStatus(true);
}

// The blink callback reaches into model_, which is destroyed before the timer, so the timer is
// stopped first.
LedWidget::~LedWidget() { blink_.Stop(); }

void LedWidget::SetStatusTexts(std::string onText, std::string offText) {
  onText_ = std::move(onText);
  offText_ = std::move(offText);
  Changed();
}

QString LedWidget::StatusText() const { return QString::fromStdString(model_->Status() ? onText_ : offText_); }

void LedWidget::Changed() {
  if (!model_) return;  // the model invalidates while it is built
  setAccessibleName(StatusText());
  update();
}

// The lamp's pictures are taken at the widget's size in device pixels, then
// stamped onto the widget's background through the mask.
void LedWidget::paintEvent(QPaintEvent*) {
  const qreal ratio = devicePixelRatioF();
  const int width = DevicePixels(*this, this->width()), height = DevicePixels(*this, this->height());
  // The square side follows the shorter edge: 20 by 14 device pixels gives 14. Images reload only
  // when that side changes.
  const int side = std::min(width, height);
  if (side != images_.Side()) {
    images_.SetSide(side);
    model_->ReloadImages();
  }
  ui::Bitmap picture(width, height, ToColor(palette().color(backgroundRole())));
  model_->Compose(picture);
  QPainter painter(this);
  painter.drawImage(QPointF(0, 0), ToImage(picture, ratio));
}

}  // namespace ovg::qt
