/*
 * Puts the TSpinEdit model behind a Qt frame that holds a borderless line edit and a drawn spin
 * button. LineEditField lets the model read and set the edit's text and selection. The frame's
 * event filter turns the edit's keys, wheel and focus changes into model calls, and the button
 * widget forwards its mouse events in device pixels. The model answers through its platform
 * callbacks: beeps, focus, button repaints, and a repeat timer whose ticks drive the button's
 * auto-repeat.
 */
#include "front/qt/SpinEditWidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace ovg::qt {

void LineEditField::SetText(const std::string& text) {
  // The line edit reports the change (textChanged) before this returns.
  edit_.setText(QString::fromStdString(text));
  // setText leaves the caret at the end; moving it to 0 shows the start of a long value.
  edit_.setCursorPosition(0);
}

int LineEditField::SelStart() const {
  // Without a selection the start is the caret and the length is 0.
  return edit_.hasSelectedText() ? edit_.selectionStart() : edit_.cursorPosition();
}

int LineEditField::SelLength() const { return edit_.hasSelectedText() ? edit_.selectionLength() : 0; }

void LineEditField::SetSel(int start, int length) {
  // A zero or negative length only moves the caret, which clears any selection.
  if (length > 0) {
    edit_.setSelection(start, length);
  } else {
    edit_.setCursorPosition(start);
  }
}

// The spin button: the model's picture of its two halves, in device pixels.
class SpinButtonWidget final : public QWidget {
 public:
  explicit SpinButtonWidget(SpinEditWidget& owner) : QWidget(&owner), owner_(owner), colors_(*this) {
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  ui::DiagonalSpinButton& Button() { return owner_.model_->Button(); }
  // Positions are floored into device pixels: at ratio 1.5, a click at x 3.9 lands on device pixel
  // 5.
  int ToDevice(qreal logical) const { return static_cast<int>(std::floor(logical * devicePixelRatioF())); }

  void paintEvent(QPaintEvent*) override {
    Button().SetSide(DevicePixels(*this, width()));
    ui::Bitmap picture;
    Button().Render(picture, colors_, true);
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), ToImage(picture, devicePixelRatioF()));
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    // The side is set again before each press, so the model's hit test matches the button's
    // current size.
    Button().SetSide(DevicePixels(*this, width()));
    Button().MouseDown(ToDevice(event->position().x()), ToDevice(event->position().y()));
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    Button().MouseMove(ToDevice(event->position().x()), ToDevice(event->position().y()));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) Button().MouseUp();
  }
  void leaveEvent(QEvent*) override {
    // Moving to -1, -1 clears the hover when the pointer leaves, unless a press is being tracked.
    if (!Button().Tracking()) Button().MouseMove(-1, -1);
  }

 private:
  SpinEditWidget& owner_;
  PaletteColors colors_;
};

SpinEditWidget::SpinEditWidget(QWidget* parent, double minValue, double maxValue)
    : QFrame(parent),
      edit_(new QLineEdit(this)),
      field_(*edit_),
      repeat_([this] { model_->Button().RepeatTick(); }) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setLineWidth(2);
  edit_->setFrame(false);
  edit_->setAlignment(Qt::AlignCenter);
  // The frame filters the edit's events, so keys, wheel and focus reach the model before the edit
  // sees them.
  edit_->installEventFilter(this);
  button_ = new SpinButtonWidget(*this);
  setFocusProxy(edit_);

  ui::TSpinEdit::Platform platform;
  platform.Edit = &field_;
  platform.RepeatTimer = &repeat_;
  platform.Beep = [] { QApplication::beep(); };
  platform.TakeFocus = [this] {
    if (edit_->isEnabled()) edit_->setFocus(Qt::MouseFocusReason);
  };
  // Enter and Escape would press the window's default and cancel buttons;
  // the main window has neither.
  platform.DialogKey = [](ui::SpinKey) {};
  platform.InvalidateButton = [this] { button_->update(); };
  model_ = std::make_unique<ui::TSpinEdit>(std::move(platform));
  model_->SetAlignment(ui::TSpinAlignment::taCenter);
  model_->SetMinValue(minValue);
  model_->SetMaxValue(maxValue);
  model_->SetValue(0);
  // Each text change, whether typed or set through SetText, tells the model.
  QObject::connect(edit_, &QLineEdit::textChanged, this, [this] { model_->Change(); });
}

SpinEditWidget::~SpinEditWidget() {
  // The timer is stopped and the filter removed before the child edit is destroyed, so no tick or
  // event reaches the model during teardown.
  repeat_.Stop();
  edit_->removeEventFilter(this);
}

QWidget& SpinEditWidget::Button() { return *button_; }

QString SpinEditWidget::RangeText() const {
  return QString::fromStdString(ui::SpinRangeText(model_->MinValue(), model_->MaxValue()));
}

void SpinEditWidget::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  Layout();
}

// The button is a square at the right end of the client area, its side the
// field's height less 4; the text ends two pixels before it.
void SpinEditWidget::Layout() {
  const QRect client = contentsRect();
  const int side = ui::TSpinEdit::ButtonSide(height());
  const int textWidth = ui::TSpinEdit::TextAreaWidth(client.width(), side);
  // A very narrow field could give a negative text width, which is clamped to 0.
  edit_->setGeometry(client.left(), client.top(), std::max(textWidth, 0), client.height());
  // client.right() is the last pixel column, so right() + 1 - side puts the button flush against
  // the right edge.
  button_->setGeometry(client.right() + 1 - side, client.top(), side, side);
}

bool SpinEditWidget::EditKey(QKeyEvent& event) {
  ui::SpinKey key = ui::SpinKey::Other;
  switch (event.key()) {
    case Qt::Key_Up: key = ui::SpinKey::Up; break;
    case Qt::Key_Down: key = ui::SpinKey::Down; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: key = ui::SpinKey::Enter; break;
    case Qt::Key_Escape: key = ui::SpinKey::Escape; break;
    default: break;
  }
  // The model's answer decides whether the edit still sees the arrow, Enter or Escape key.
  if (key != ui::SpinKey::Other) return model_->KeyDown(key);
  if (event.matches(QKeySequence::Paste) || event.matches(QKeySequence::Cut)) {
    // A cut or paste the model allows is left to the line edit; otherwise the field beeps and the
    // key is swallowed.
    if (model_->CanCutOrPaste()) return false;
    QApplication::beep();
    return true;
  }
  // Characters go through the model, which drops what a whole number may not hold.
  const QString text = event.text();
  // Keys that carry no single character, and Ctrl or Alt combinations, go to the edit unchanged.
  if (text.size() != 1 || (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
  const char16_t unit = text.at(0).unicode();
  // Characters beyond Latin-1 cannot pass as one char and are dropped.
  if (unit > 0xFF) return true;
  return !model_->KeyPress(static_cast<char>(unit));
}

bool SpinEditWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != edit_) return QFrame::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress:
      return EditKey(static_cast<QKeyEvent&>(*event));
    case QEvent::Wheel:
      // The wheel goes only to the model, as its vertical delta.
      model_->Wheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
      return true;
    case QEvent::FocusIn:
      // The state of the left button tells the model whether a click brought the focus.
      model_->FocusEntered((QApplication::mouseButtons() & Qt::LeftButton) != 0);
      break;
    case QEvent::FocusOut:
      if (auto error = model_->FocusLost()) {
        const QString text = QString::fromStdString(*error);
        // The refocus and the error box are queued, so they run after the focus change finishes
        // rather than inside its handler.
        QMetaObject::invokeMethod(
            this,
            [this, text] {
              edit_->setFocus();
              QMessageBox::critical(window(), window()->windowTitle(), text);
            },
            Qt::QueuedConnection);
      }
      break;
    default:
      break;
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace ovg::qt
