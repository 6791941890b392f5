/*
 * Wraps the TSpecialProgress model in a widget. The model calls back through Invalidate whenever
 * it changes, which schedules a repaint and, when the percentage moved, tells screen readers. A
 * paint gives the model the widget's size in device pixels and copies whatever picture the model
 * returns.
 */
#include "front/qt/ProgressWidget.h"

#include <QAccessible>
#include <QPainter>

#include "front/qt/ModelPicture.h"

namespace ovg::qt {

ProgressWidget::ProgressWidget(QWidget* parent) : QWidget(parent) {
  ui::TSpecialProgress::Platform platform;
  platform.Colors = &colors_;
  platform.Invalidate = [this] { Changed(); };
  model_ = std::make_unique<ui::TSpecialProgress>(std::move(platform));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ProgressWidget::Changed() {
  update();
  const int percent = model_->PercentDone();
  // Invalidations that leave the percentage unchanged repaint the bar but send screen readers
  // nothing.
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent event(this, percent);
    QAccessible::updateAccessibility(&event);
  }
}

void ProgressWidget::paintEvent(QPaintEvent*) {
  // The model composes anew only when its size or something it shows changed.
  model_->SetClientSize(DevicePixels(*this, width()), DevicePixels(*this, height()));
  if (const ui::Bitmap* picture = model_->Paint()) {
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), ToImage(*picture, devicePixelRatioF()));
  }
}

}  // namespace ovg::qt
