#pragma once
// The indicator lamp on the Qt desktop: the TLED model composes the lamp on
// the widget's background at the display's scale; the widget shows that
// picture and tells screen readers what the lamp means.
#include <QWidget>

#include <memory>
#include <string>

#include "front/qt/QtTimer.h"
#include "ui/Led.h"
#include "ui/LedImages.h"

namespace ovg::qt {

class LedWidget final : public QWidget {
 public:
  explicit LedWidget(QWidget* parent);
  ~LedWidget() override;

  ui::TLED& Model() { return *model_; }
  void SetStatusTexts(std::string onText, std::string offText);
  // What a screen reader says: the on or the off text.
  QString StatusText() const;
  // The side of the lamp picture in device pixels, as last painted.
  int PictureSide() const { return images_.Side(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Changed();

  ui::ScaledLedImages images_{ui::TableLedImages::Instance()};
  QtTimer blink_;
  std::unique_ptr<ui::TLED> model_;
  std::string onText_, offText_;
};

}  // namespace ovg::qt
