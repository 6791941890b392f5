#pragma once
// The gradient progress bar on the Qt desktop: the TSpecialProgress model
// composes the bar at the widget's size in device pixels; a paint is one
// copy of that picture.
#include <QWidget>

#include <memory>

#include "front/qt/ModelPicture.h"
#include "ui/SpecialProgress.h"

namespace ovg::qt {

class ProgressWidget final : public QWidget {
 public:
  explicit ProgressWidget(QWidget* parent);

  ui::TSpecialProgress& Model() { return *model_; }
  const ui::TSpecialProgress& Model() const { return *model_; }
  // What a screen reader says: how far the bar is, as a percentage.
  QString PercentText() const { return QString::fromStdString(ui::PercentText(model_->PercentDone())); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Changed();

  PaletteColors colors_{*this};
  std::unique_ptr<ui::TSpecialProgress> model_;
  int lastPercent_ = -1;
};

}  // namespace ovg::qt
