#include "front/qt/MainWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <iterator>

#include "app/ContrastRange.h"
#include "front/qt/Accessibility.h"
#include "front/qt/ControlAdapters.h"
#include "front/qt/LedWidget.h"
#include "front/qt/ModelPicture.h"
#include "front/qt/ProgressWidget.h"
#include "front/qt/SpinEditWidget.h"
#include "ui/Dpi.h"

namespace ovg::qt {
namespace {

using Kind = ui::MainControlKind;
using Design = ui::MainWindowDesign;

QFont MakeFont(ui::MainFontId id) {
  const ui::MainFontSpec& spec = ui::MainFontOf(id);
  QFont font(QString::fromLatin1(spec.face));
  // A negative height is the character height without internal leading:
  // Qt's pixel size, the em.
  font.setPixelSize(spec.height < 0 ? -spec.height : spec.height);
  font.setBold(spec.bold);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// A group box as the desktop of the window's design draws it: an etched
// frame whose top line runs through the middle of the caption, the caption
// a little in from the left, the inside free for the controls' own places.
constexpr const char* kGroupBoxStyle =
    "QGroupBox { border: 2px groove palette(mid); margin-top: 6px; }"
    "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 7px; padding: 0 1px; }";

// The designed colour as far as it reads on what is behind the control, in
// its own hue otherwise (ui::ReadableOn).
void SetTextColor(QWidget& widget, ui::TColor designed, ui::TColor background) {
  const QColor color = ToQColor(ui::ReadableOn(designed, background));
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  widget.setPalette(palette);
}

// The status bar's messages are designed black.
constexpr ui::TColor kStatusTextColor = ui::clBlack;

}  // namespace

void InstallFontSubstitutes() {
  QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                             {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")});
  QFont::insertSubstitutions(QStringLiteral("Verdana"), {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}

struct MainWindow::Impl {
  MainWindowEvents events;
  std::map<int, QWidget*> controls;
  QLabel* statusPanel = nullptr;
  LedWidget* lamp = nullptr;
  ProgressWidget* bar = nullptr;
  SpinEditWidget* spin = nullptr;

  std::unique_ptr<WindowCaption> caption;
  std::map<int, std::unique_ptr<LabelText>> labels;
  std::unique_ptr<LabelText> status;
  std::unique_ptr<DeviceListControl> devices;
  std::unique_ptr<ButtonControl> butStart, butSet, butExit;
  std::unique_ptr<CheckControl> chkClockSet, chkContrast;
  std::unique_ptr<LampControl> lampControl;
  std::unique_ptr<ProgressControl> progress;
  std::unique_ptr<SpinControl> spinControl;
  MainControls controlSet;
  QString hintStatus;

  template <class T>
  T& As(ui::MainControlId id) const {
    return *static_cast<T*>(controls.at(id));
  }
};

MainWindow::MainWindow() : impl_(std::make_unique<Impl>()) {
  InstallFontSubstitutes();
  InstallAccessibility();
  setObjectName(QStringLiteral("Main"));
  // A single fixed border with the window menu and the close button only.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(Design::kClientWidth, Design::kClientHeight);
  setWindowTitle(QStringLiteral("Main"));
  setFont(MakeFont(ui::MainFontId::Window));
  CreateControls();
  CreateStatusBar();

  Impl& c = *impl_;
  c.caption = std::make_unique<WindowCaption>(*this);
  for (ui::MainControlId id : {ui::kIdLabBiosVersion, ui::kIdLabDfVersion, ui::kIdLabSDBoot, ui::kIdLabSDBios,
                               ui::kIdLabSDDb}) {
    // The value labels' texts come from the gauge, after the layout.
    c.labels[id] = std::make_unique<LabelText>(c.As<QLabel>(id), [this, id] { FitToText(id); });
  }
  c.status = std::make_unique<LabelText>(*c.statusPanel, [this] { StatusChanged(); });
  c.devices = std::make_unique<DeviceListControl>(c.As<QComboBox>(ui::kIdCbDevices));
  c.butStart = std::make_unique<ButtonControl>(c.As<QPushButton>(ui::kIdButStart));
  c.butSet = std::make_unique<ButtonControl>(c.As<QPushButton>(ui::kIdButSet));
  c.butExit = std::make_unique<ButtonControl>(c.As<QPushButton>(ui::kIdButExit));
  c.chkClockSet = std::make_unique<CheckControl>(c.As<QCheckBox>(ui::kIdChkClockSet));
  c.chkContrast = std::make_unique<CheckControl>(c.As<QCheckBox>(ui::kIdChkContrast));
  c.lampControl = std::make_unique<LampControl>(*c.lamp);
  c.progress = std::make_unique<ProgressControl>(*c.bar);
  c.spinControl = std::make_unique<SpinControl>(*c.spin);

  MainControls& m = c.controlSet;
  m.Caption = c.caption.get();
  m.LabBiosVersion = c.labels[ui::kIdLabBiosVersion].get();
  m.LabDfVersion = c.labels[ui::kIdLabDfVersion].get();
  m.LabSDBoot = c.labels[ui::kIdLabSDBoot].get();
  m.LabSDBios = c.labels[ui::kIdLabSDBios].get();
  m.LabSDDb = c.labels[ui::kIdLabSDDb].get();
  m.StatusPanel = c.status.get();
  m.cbDevices = c.devices.get();
  m.Led = c.lampControl.get();
  m.pBar = c.progress.get();
  m.ButStart = c.butStart.get();
  m.ButSet = c.butSet.get();
  m.ButExit = c.butExit.get();
  m.chkClockSet = c.chkClockSet.get();
  m.chkContrast = c.chkContrast.get();
  m.spinContrast = c.spinControl.get();
  c.butStart->SetEnabled(false);
  ApplyColors();

  const std::pair<ui::MainControlId, std::function<void()> MainWindowEvents::*> clicks[] = {
      {ui::kIdButStart, &MainWindowEvents::ButStartClick},
      {ui::kIdButSet, &MainWindowEvents::ButSetClick},
      {ui::kIdButExit, &MainWindowEvents::ButExitClick},
  };
  for (const auto& [id, handler] : clicks) {
    connect(&c.As<QPushButton>(id), &QPushButton::clicked, this, [this, handler = handler] {
      const auto& event = impl_->events.*handler;
      if (event) event();
    });
  }
}

MainWindow::~MainWindow() = default;

void MainWindow::SetEvents(MainWindowEvents events) { impl_->events = std::move(events); }
MainControls& MainWindow::Controls() { return impl_->controlSet; }
QLabel& MainWindow::StatusPanel() const { return *impl_->statusPanel; }
LedWidget& MainWindow::Lamp() const { return *impl_->lamp; }
ProgressWidget& MainWindow::Bar() const { return *impl_->bar; }
SpinEditWidget& MainWindow::Spin() const { return *impl_->spin; }

QWidget* MainWindow::Control(ui::MainControlId id) const {
  const auto it = impl_->controls.find(id);
  return it == impl_->controls.end() ? nullptr : it->second;
}

// In the table's order, which Qt's focus chain follows for the Tab key.
void MainWindow::CreateControls() {
  Impl& c = *impl_;
  for (const ui::MainControlSpec& spec : ui::MainLayout()) {
    QWidget* parent = spec.parent == ui::kIdMainWindow ? this : c.controls.at(spec.parent);
    const QString text = QString::fromLatin1(spec.text);
    QWidget* control = nullptr;
    switch (spec.kind) {
      case Kind::GroupBox:
        control = new QGroupBox(text, parent);
        control->setStyleSheet(QString::fromLatin1(kGroupBoxStyle));
        break;
      case Kind::Panel: {
        auto* panel = new QFrame(parent);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);  // lowered outer bevel
        panel->setAutoFillBackground(true);  // its face: ApplyColors
        control = panel;
        break;
      }
      case Kind::CaptionLabel:
      case Kind::ValueLabel: {
        auto* label = new QLabel(text, parent);
        label->setAlignment(Qt::AlignVCenter |
                            (spec.kind == Kind::CaptionLabel ? Qt::AlignRight : Qt::AlignLeft));
        control = label;
        break;
      }
      case Kind::ComboList: {
        auto* list = new QComboBox(parent);
        list->setAccessibleName(QStringLiteral("Gauge"));
        control = list;
        break;
      }
      case Kind::Lamp:
        c.lamp = new LedWidget(parent);
        c.lamp->SetStatusTexts(Design::kLampOnText, Design::kLampOffText);
        control = c.lamp;
        break;
      case Kind::Button: {
        auto* button = new QPushButton(text, parent);
        button->setAutoDefault(false);
        button->installEventFilter(this);
        control = button;
        break;
      }
      case Kind::Check:
        control = new QCheckBox(text, parent);
        break;
      case Kind::Spin:
        c.spin = new SpinEditWidget(parent, gauge::kContrastMin, gauge::kContrastMax);
        c.spin->setAccessibleName(QStringLiteral("Contrast"));
        control = c.spin;
        break;
    }
    control->setFont(MakeFont(spec.font));
    control->setGeometry(spec.left, spec.top, spec.width, spec.height);
    c.controls[spec.id] = control;
  }
  for (const ui::MainControlSpec& spec : ui::MainLayout()) FitToText(spec.id);
}

// The status bar at the window's bottom edge: panel 0 holds the messages,
// panel 1 the progress bar at its margins, as high as the bar less 4.
void MainWindow::CreateStatusBar() {
  Impl& c = *impl_;
  auto* statusBar = new QFrame(this);
  statusBar->setGeometry(0, Design::kClientHeight - Design::kStatusBarHeight, Design::kClientWidth,
                         Design::kStatusBarHeight);
  statusBar->setFont(MakeFont(ui::MainFontId::StatusBar));
  // The panels' sunken frames: messages, the progress bar's panel, the rest.
  const int panelEdges[] = {0, Design::kStatusPanel0Width, Design::kStatusPanel0Width + Design::kStatusPanel1Width,
                            Design::kClientWidth};
  for (int i = 0; i + 1 < static_cast<int>(std::size(panelEdges)); ++i) {
    auto* panel = new QFrame(statusBar);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(panelEdges[i], 0, panelEdges[i + 1] - panelEdges[i] - 2, Design::kStatusBarHeight);
  }
  c.statusPanel = new QLabel(statusBar);
  c.statusPanel->setGeometry(1, 1, Design::kStatusPanel0Width - 4, Design::kStatusBarHeight - 2);
  c.statusPanel->setIndent(2);
  c.statusPanel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // No accessible name of its own: a label's name is its text, the one way
  // Qt's AT-SPI bridge lets a screen reader hear the message (with a name
  // set, the message is nowhere on the accessibility bus).
  c.bar = new ProgressWidget(statusBar);
  c.bar->setAccessibleName(QStringLiteral("Progress"));
  ui::TSpecialProgress& bar = c.bar->Model();
  bar.BeginLoading();
  bar.SetStartColor(ui::kMainProgress.startColor);
  bar.SetEndColor(ui::kMainProgress.endColor);
  bar.SetSolid(ui::kMainProgress.solid);
  bar.SetPosition(ui::kMainProgress.position);
  bar.SetCaption(ui::kMainProgress.caption);
  bar.SetColor(ui::kMainProgress.face);
  bar.EndLoading();
  c.bar->setGeometry(Design::kStatusPanel0Width + Design::kHostedLeftMargin, Design::kHostedTopMargin,
                     Design::kProgressWidth, Design::kStatusBarHeight - Design::kHostedHeightLess);
  c.controls[ui::kIdSBar] = statusBar;
  c.controls[ui::kIdPBar] = c.bar;
}

// The designed colours where they suit the desktop's palette: the panel's
// light face only on a light desktop, each designed text colour only where
// it reads on what is behind it. Again whenever the palette changes.
void MainWindow::ApplyColors() {
  Impl& c = *impl_;
  const ui::TColor desktop = ToColor(palette().color(QPalette::Window));
  // A style sheet keeps the palette its widgets had when it was set: set
  // again (before the text colours, which it would undo), the group boxes
  // and what they hold take the new one.
  for (const ui::MainControlSpec& spec : ui::MainLayout()) {
    if (spec.kind != Kind::GroupBox) continue;
    QWidget& box = c.As<QWidget>(spec.id);
    box.setStyleSheet(QString());
    box.setStyleSheet(QString::fromLatin1(kGroupBoxStyle));
  }
  const ui::TColor panelFace = ui::FillFollowing(Design::kPanelFace, desktop);
  QWidget& panel = c.As<QWidget>(ui::kIdPanel1);
  QPalette panelPalette = panel.palette();
  panelPalette.setColor(QPalette::Window, ToQColor(panelFace));
  panel.setPalette(panelPalette);
  // What is behind a control is the panel's face or the window's: the group
  // boxes are not filled. (Not the parent's palette: on a change Qt tells
  // the window before its children.)
  for (const ui::MainControlSpec& spec : ui::MainLayout()) {
    if (spec.textColor == ui::kDefaultTextColor) continue;
    QWidget& control = c.As<QWidget>(spec.id);
    SetTextColor(control, spec.textColor, control.parentWidget() == &panel ? panelFace : desktop);
  }
  SetTextColor(*c.controls.at(ui::kIdSBar), kStatusTextColor, desktop);
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  const bool paletteChanged =
      event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange;
  if (paletteChanged && !applyingColors_) {
    applyingColors_ = true;
    ApplyColors();
    applyingColors_ = false;
  }
}

void MainWindow::SetStatusHint(const QString& status, const QString& hint) {
  impl_->hintStatus = status;
  impl_->statusPanel->setToolTip(hint);
  impl_->statusPanel->setAccessibleDescription(hint);
}

QString MainWindow::StatusHint() const { return impl_->statusPanel->toolTip(); }

void MainWindow::StatusChanged() {
  if (impl_->statusPanel->text() == impl_->hintStatus) return;
  impl_->hintStatus.clear();
  impl_->statusPanel->setToolTip({});
  impl_->statusPanel->setAccessibleDescription({});
}

// A check box or value label grows to show its text whole, as far as the
// layout allows (ui::FittedWidth), in the window's design pixels.
void MainWindow::FitToText(ui::MainControlId id) {
  const ui::MainControlSpec* spec = ui::MainControlSpecOf(id);
  QWidget* control = Control(id);
  if (spec == nullptr || control == nullptr || !ui::GrowsToFitText(*spec)) return;
  int needed = control->sizeHint().width();
  if (auto* label = qobject_cast<QLabel*>(control)) {
    needed = label->fontMetrics().horizontalAdvance(label->text()) + 1;
  }
  control->resize(ui::FittedWidth(*spec, needed, ui::kDesignDpi), spec->height);
}

// Enter presses the focused button, as Space does.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* button = qobject_cast<QPushButton*>(watched);
    if (button != nullptr && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
      if (button->isEnabled()) button->click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  Impl& c = *impl_;
  if (c.events.OnCloseQuery && !c.events.OnCloseQuery()) {
    event->ignore();
    return;
  }
  if (c.events.OnClose) c.events.OnClose();
  event->accept();
  if (!destroyed_) {
    destroyed_ = true;
    if (c.events.OnDestroy) c.events.OnDestroy();
  }
}

}  // namespace ovg::qt
