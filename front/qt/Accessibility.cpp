/*
 * Gives Qt's accessibility layer an interface for each of the three custom widgets. A factory
 * matches the object by its type and wraps it, so the lamp reports its status text, the progress
 * bar a percent in a fixed 0 to 100 range, and the spin field its model's value, limits and step,
 * with writes going back into that model. Registration happens once, guarded by a function-local
 * static.
 */
#include "front/qt/Accessibility.h"

#include <QAccessibleWidget>

#include "front/qt/LedWidget.h"
#include "front/qt/ProgressWidget.h"
#include "front/qt/SpinEditWidget.h"

namespace ovg::qt {
namespace {

class LampAccessible final : public QAccessibleWidget {
 public:
  explicit LampAccessible(LedWidget* lamp) : QAccessibleWidget(lamp, QAccessible::Indicator) {}
  QString text(QAccessible::Text t) const override {
    // Name and value both give the lamp's on or off text, so a reader hears the state as soon as
    // it names the control.
    if (t == QAccessible::Name || t == QAccessible::Value) return Lamp()->StatusText();
    return QAccessibleWidget::text(t);
  }

 private:
  LedWidget* Lamp() const { return static_cast<LedWidget*>(widget()); }
};

// A read-only value: setCurrentValue does nothing.
class ProgressAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit ProgressAccessible(ProgressWidget* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}
  void* interface_cast(QAccessible::InterfaceType type) override {
    // Only the value interface is answered here; any other type falls back to the widget's own
    // handling.
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Bar()->PercentText();
    return QAccessibleWidget::text(t);
  }
  QVariant currentValue() const override { return Bar()->Model().PercentDone(); }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return 100; }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  ProgressWidget* Bar() const { return static_cast<ProgressWidget*>(widget()); }
};

class SpinAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit SpinAccessible(SpinEditWidget* spin) : QAccessibleWidget(spin, QAccessible::SpinBox) {}
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text t) const override {
    // The value text is what the edit shows, while currentValue gives the model's integer; the
    // description carries the range text.
    if (t == QAccessible::Value) return Spin()->Edit().text();
    if (t == QAccessible::Description) return Spin()->RangeText();
    return QAccessibleWidget::text(t);
  }
  QVariant currentValue() const override { return Spin()->Model().AsInteger(); }
  // A screen reader's write goes in as a double through the model's SetValue, so any clamping or
  // rounding is the model's.
  void setCurrentValue(const QVariant& value) override { Spin()->Model().SetValue(value.toDouble()); }
  QVariant maximumValue() const override { return Spin()->Model().MaxValue(); }
  QVariant minimumValue() const override { return Spin()->Model().MinValue(); }
  QVariant minimumStepSize() const override { return Spin()->Model().Increment(); }

 private:
  SpinEditWidget* Spin() const { return static_cast<SpinEditWidget*>(widget()); }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
  // Tries each widget type in turn. Any other object gets nullptr, leaving Qt to its usual
  // interfaces.
  if (auto* lamp = dynamic_cast<LedWidget*>(object)) return new LampAccessible(lamp);
  if (auto* bar = dynamic_cast<ProgressWidget*>(object)) return new ProgressAccessible(bar);
  if (auto* spin = dynamic_cast<SpinEditWidget*>(object)) return new SpinAccessible(spin);
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  // The static's initializer runs the registration once per process however many windows call
  // this; the flag itself is unused.
  static const bool installed = [] {
    QAccessible::installFactory(&Factory);
    return true;
  }();
  (void)installed;
}

}  // namespace ovg::qt
