/*
 * Each adapter keeps a reference to its Qt widget, so the widget must outlive it. Calls are
 * forwarded to that widget or, for the lamp, progress bar and spin field, to the widget's model.
 * Text crosses between std::string and QString on every call. A label adapter can also run a
 * callback after each SetText, which lets the window resize or react once the new text is in
 * place.
 */
#pragma once
// The window's Qt controls seen through the interfaces the window's logic
// uses (app/MainControls.h). They only read and write the controls.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>

#include "app/MainControls.h"
#include "front/qt/LedWidget.h"
#include "front/qt/ProgressWidget.h"
#include "front/qt/SpinEditWidget.h"

namespace ovg::qt {

class LabelText final : public ITextControl {
 public:
  explicit LabelText(QLabel& label, std::function<void()> changed = {})
      : label_(label), changed_(std::move(changed)) {}
  void SetText(const std::string& text) override {
    label_.setText(QString::fromStdString(text));
    // Runs only after the label holds the new text, so the callback can measure or compare it.
    if (changed_) changed_();
  }
  std::string Text() const override { return label_.text().toStdString(); }

 private:
  QLabel& label_;
  std::function<void()> changed_;
};

class WindowCaption final : public ITextControl {
 public:
  explicit WindowCaption(QWidget& window) : window_(window) {}
  void SetText(const std::string& text) override { window_.setWindowTitle(QString::fromStdString(text)); }
  std::string Text() const override { return window_.windowTitle().toStdString(); }

 private:
  QWidget& window_;
};

class ButtonControl final : public IButton {
 public:
  explicit ButtonControl(QPushButton& button) : button_(button) {}
  void SetEnabled(bool enabled) override { button_.setEnabled(enabled); }
  bool Enabled() const override { return button_.isEnabled(); }
  void SetFocus() override { button_.setFocus(Qt::OtherFocusReason); }

 private:
  QPushButton& button_;
};

class CheckControl final : public ICheckBox {
 public:
  explicit CheckControl(QCheckBox& box) : box_(box) {}
  void SetChecked(bool checked) override { box_.setChecked(checked); }
  bool Checked() const override { return box_.isChecked(); }

 private:
  QCheckBox& box_;
};

// Entries of the drop-down list carry their object as item data.
class DeviceListControl final : public IDeviceList {
 public:
  explicit DeviceListControl(QComboBox& box) : box_(box) {}
  void Clear() override { box_.clear(); }
  int Add(const std::string& text, void* object) override {
    // The object pointer travels as an integer in the item's data; ItemObject casts it back. The
    // list never owns or frees it.
    box_.addItem(QString::fromStdString(text), QVariant::fromValue(reinterpret_cast<quintptr>(object)));
    // A combo box selects its first entry by itself; the list's owner selects.
    if (box_.count() == 1) box_.setCurrentIndex(-1);
    // The new entry is always last, so its index is count minus one, for example 0 for the first
    // entry added.
    return box_.count() - 1;
  }
  int Count() const override { return box_.count(); }
  std::string ItemText(int index) const override { return box_.itemText(index).toStdString(); }
  void* ItemObject(int index) const override {
    return reinterpret_cast<void*>(box_.itemData(index).value<quintptr>());
  }
  void SetItemObject(int index, void* object) override {
    box_.setItemData(index, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
  }
  int ItemIndex() const override { return box_.currentIndex(); }
  // An out-of-range index, say 5 in a list of 3, clears the selection to -1 instead of being
  // handed to Qt.
  void SetItemIndex(int index) override { box_.setCurrentIndex(index >= 0 && index < box_.count() ? index : -1); }
  // With nothing selected the result is empty, not whatever the combo box would report.
  std::string Text() const override { return box_.currentIndex() >= 0 ? box_.currentText().toStdString() : ""; }

 private:
  QComboBox& box_;
};

class LampControl final : public ILamp {
 public:
  explicit LampControl(LedWidget& lamp) : lamp_(lamp) {}
  // The state lives in the lamp's model, whose invalidate callback repaints the widget.
  void SetStatus(bool on) override { lamp_.Model().SetStatus(on); }
  bool Status() const override { return lamp_.Model().Status(); }

 private:
  LedWidget& lamp_;
};

class ProgressControl final : public IProgressBar {
 public:
  explicit ProgressControl(ProgressWidget& bar) : bar_(bar) {}
  void SetMaximum(std::int32_t maximum) override { bar_.Model().SetMaximum(maximum); }
  void SetPosition(std::int32_t position) override { bar_.Model().SetPosition(position); }
  std::int32_t Maximum() const override { return bar_.Model().Maximum(); }
  std::int32_t Position() const override { return bar_.Model().Position(); }

 private:
  ProgressWidget& bar_;
};

class SpinControl final : public ISpinValue {
 public:
  explicit SpinControl(SpinEditWidget& spin) : spin_(spin) {}
  void SetValue(double value) override { spin_.Model().SetValue(value); }
  double Value() const override { return spin_.Model().Value(); }
  // Rounding to an integer is left to the model.
  std::int32_t AsInteger() const override { return spin_.Model().AsInteger(); }
  // The window's focus, active or not: where typing goes once it is.
  bool HasFocus() const override {
    // A focused child, such as the field's inner edit, counts too through isAncestorOf; a null
    // focus widget matches neither test.
    const QWidget* focus = spin_.window()->focusWidget();
    return focus == &spin_ || spin_.isAncestorOf(focus);
  }

 private:
  SpinEditWidget& spin_;
};

}  // namespace ovg::qt
