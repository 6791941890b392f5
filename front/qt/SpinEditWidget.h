#pragma once
// The contrast field on the Qt desktop: a line edit and the diagonal spin
// button inside a sunken frame. Every rule of the field (which keys it
// takes, cropping, stepping, the button's halves and repeats) is the
// TSpinEdit model's; this widget forwards keys, the wheel, focus and mouse
// to it and shows the button's picture at the display's scale.
#include <QFrame>
#include <QLineEdit>

#include <memory>

#include "front/qt/ModelPicture.h"
#include "front/qt/QtTimer.h"
#include "ui/EditField.h"
#include "ui/SpinEdit.h"

namespace ovg::qt {

// The model's edit field over a QLineEdit.
class LineEditField final : public ui::EditField {
 public:
  explicit LineEditField(QLineEdit& edit) : edit_(edit) {}
  std::string Text() const override { return edit_.text().toStdString(); }
  void SetText(const std::string& text) override;
  int SelStart() const override;
  int SelLength() const override;
  void SetSel(int start, int length) override;

 private:
  QLineEdit& edit_;
};

class SpinButtonWidget;

class SpinEditWidget final : public QFrame {
 public:
  SpinEditWidget(QWidget* parent, double minValue, double maxValue);
  ~SpinEditWidget() override;

  ui::TSpinEdit& Model() { return *model_; }
  const ui::TSpinEdit& Model() const { return *model_; }
  QLineEdit& Edit() { return *edit_; }
  QWidget& Button();
  // What a screen reader says of the range: "Value from 0 to 47".
  QString RangeText() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class SpinButtonWidget;
  void Layout();
  bool EditKey(QKeyEvent& event);

  QLineEdit* edit_ = nullptr;
  SpinButtonWidget* button_ = nullptr;
  LineEditField field_;
  QtTimer repeat_;
  std::unique_ptr<ui::TSpinEdit> model_;
};

}  // namespace ovg::qt
