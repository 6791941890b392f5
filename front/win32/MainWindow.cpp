#include "front/win32/MainWindow.h"

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "app/ContrastRange.h"
#include "ui/Dpi.h"
#include "ui/LedImages.h"
#include "ui/win32/Dpi.h"
#include "ui/win32/GdiHandles.h"
#include "ui/win32/LedControl.h"
#include "ui/win32/ProgressControl.h"
#include "ui/win32/SpinEditControl.h"
#include "front/win32/StandardControls.h"
#include "ui/win32/TextFit.h"

namespace ovg::win32 {
namespace {

using Kind = ui::MainControlKind;
using FontId = ui::MainFontId;
using ControlSpec = ui::MainControlSpec;
using Design = ui::MainWindowDesign;
constexpr MainControlId kWindow = ui::kIdMainWindow;

constexpr COLORREF kPanelFace = static_cast<COLORREF>(Design::kPanelFace);
constexpr int kStatusPanel0Width = Design::kStatusPanel0Width;
constexpr int kStatusPanel1Width = Design::kStatusPanel1Width;
constexpr int kHostedLeftMargin = Design::kHostedLeftMargin;
constexpr int kHostedTopMargin = Design::kHostedTopMargin;
constexpr int kProgressWidth = Design::kProgressWidth;
constexpr int kHostedHeightLess = Design::kHostedHeightLess;
constexpr int kComboItemHeight = Design::kComboItemHeight;
// The drop-down list's height includes its list.
constexpr int kComboListHeight = 200;

// Single fixed border with the system menu and the close button only.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = WS_EX_CONTROLPARENT;

// Containers pass the notifications of their children on to the window, as
// if the children were the window's own.
LRESULT CALLBACK ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR main) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_DRAWITEM:
      return SendMessageA(reinterpret_cast<HWND>(main), message, wParam, lParam);
    case WM_ERASEBKGND: {
      // A group box paints only its frame and caption; its inside takes the
      // colour the window gives the container.
      auto dc = reinterpret_cast<HDC>(wParam);
      auto brush = reinterpret_cast<HBRUSH>(
          SendMessageA(reinterpret_cast<HWND>(main), WM_CTLCOLORSTATIC, wParam, reinterpret_cast<LPARAM>(window)));
      RECT client{};
      GetClientRect(window, &client);
      FillRect(dc, &client, brush);
      return 1;
    }
    default:
      return DefSubclassProc(window, message, wParam, lParam);
  }
}

void SetArgs(ui::win32::ControlArgs& args, const ControlSpec& spec, HWND parent) {
  args.Parent = parent;
  args.Id = spec.id;
  args.X = spec.left;
  args.Y = spec.top;
  args.Width = spec.width;
  args.Height = spec.height;
  if (spec.kind == Kind::Spin) args.Style |= WS_TABSTOP;
}

}  // namespace

// The custom controls seen through the interfaces the window's logic uses.
// Members of MainWindow::Impl, so not in the anonymous namespace: a class
// with external linkage may not hold one where the file is compiled as part
// of another (the build compiles a target's sources together).
namespace main_window {

class LampAdapter final : public ILamp {
 public:
  void Attach(ui::win32::LedControl* led) { led_ = led; }
  void SetStatus(bool on) override { led_->SetStatus(on); }
  bool Status() const override { return led_->Status(); }

 private:
  ui::win32::LedControl* led_ = nullptr;
};

class ProgressAdapter final : public IProgressBar {
 public:
  void Attach(ui::win32::ProgressControl* bar) { bar_ = bar; }
  void SetMaximum(std::int32_t maximum) override { bar_->SetMaximum(maximum); }
  void SetPosition(std::int32_t position) override { bar_->SetPosition(position); }
  std::int32_t Maximum() const override { return bar_->Maximum(); }
  std::int32_t Position() const override { return bar_->Position(); }

 private:
  ui::win32::ProgressControl* bar_ = nullptr;
};

class SpinAdapter final : public ISpinValue {
 public:
  void Attach(ui::win32::SpinEditControl* spin) { spin_ = spin; }
  void SetValue(double value) override { spin_->SetValue(value); }
  double Value() const override { return spin_->Model().Value(); }
  std::int32_t AsInteger() const override { return spin_->AsInteger(); }
  bool HasFocus() const override {
    const HWND focus = GetFocus();
    return focus != nullptr && (focus == spin_->Handle() || IsChild(spin_->Handle(), focus));
  }

 private:
  ui::win32::SpinEditControl* spin_ = nullptr;
};

}  // namespace main_window

struct MainWindow::Impl {
  HINSTANCE instance = nullptr;
  MainWindowEvents events;
  std::map<int, HWND> controls;
  std::map<HWND, ui::TColor> textColors;  // as designed
  std::map<FontId, Font> fonts;
  Brush panelBrush;
  COLORREF panelFace = 0;

  WindowTextControl caption, labBiosVersion, labDfVersion, labSDBoot, labSDBios, labSDDb;
  StatusPanel statusPanel;
  DropDownList devices;
  PushButton butStart, butSet, butExit;
  CheckBox chkClockSet, chkContrast;
  std::unique_ptr<ui::win32::LedControl> led;
  std::unique_ptr<ui::win32::ProgressControl> bar;
  std::unique_ptr<ui::win32::SpinEditControl> spinEdit;
  main_window::LampAdapter lamp;
  main_window::ProgressAdapter progress;
  main_window::SpinAdapter spin;
  MainControls controlSet;

  int dpi = ui::kDesignDpi;

  HFONT FontOf(FontId id) { return fonts.at(id).Get(); }
  int Scaled(int designPixels) const { return ui::ScaleToDpi(designPixels, dpi); }
  HWND Control(MainControlId id) const {
    const auto it = controls.find(id);
    return it == controls.end() ? nullptr : it->second;
  }
  void FitToText(const ControlSpec& spec) const;
  void FitToText(MainControlId id) const;
};

// A check box or value label whose text needs more than its design width
// grows to the right as the layout allows (ui::FittedWidth).
void MainWindow::Impl::FitToText(const ControlSpec& spec) const {
  HWND control = Control(spec.id);
  if (!control || !ui::GrowsToFitText(spec)) return;
  const int needed = spec.kind == Kind::Check ? ui::win32::CheckBoxWidthForText(control, dpi)
                                              : ui::win32::TextWidthIn(control, WindowText(control));
  const int width = ui::FittedWidth(spec, needed, dpi);
  RECT current{};
  GetWindowRect(control, &current);
  if (current.right - current.left == width) return;
  SetWindowPos(control, nullptr, 0, 0, width, Scaled(spec.height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(control, nullptr, TRUE);
}

void MainWindow::Impl::FitToText(MainControlId id) const {
  if (const ControlSpec* spec = ui::MainControlSpecOf(id)) FitToText(*spec);
}

namespace {

std::map<FontId, Font> MakeFonts(int dpi) {
  std::map<FontId, Font> fonts;
  for (const ui::MainFontSpec& spec : ui::MainFonts()) {
    const BYTE charset = spec.charset == ui::FontCharset::Ansi ? ANSI_CHARSET : DEFAULT_CHARSET;
    fonts.emplace(spec.id, MakeFont(spec.face, ui::ScaleToDpi(spec.height, dpi), spec.bold, charset));
  }
  return fonts;
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance) : impl_(std::make_unique<Impl>()) {
  impl_->instance = instance;
  impl_->fonts = MakeFonts(impl_->dpi);
}

MainWindow::~MainWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
}

HWND MainWindow::Control(MainControlId id) const { return impl_->Control(id); }

MainControls& MainWindow::Controls() { return impl_->controlSet; }

void MainWindow::Create(MainWindowEvents events) {
  impl_->events = std::move(events);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &MainWindow::WindowProc;
  wc.hInstance = impl_->instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hIcon = LoadIcon(impl_->instance, MAKEINTRESOURCE(1));
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kClassName;
  RegisterClassExA(&wc);

  // Created at the design size; ApplyDpi below gives every control and the
  // window the size for the window's monitor.
  RECT bounds{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&bounds, kWindowStyle, FALSE, kWindowExStyle);
  window_ = CreateWindowExA(kWindowExStyle, kClassName, "Main", kWindowStyle, 0, 0, bounds.right - bounds.left,
                            bounds.bottom - bounds.top, nullptr, nullptr, impl_->instance, this);
  if (window_ == nullptr) throw std::runtime_error("cannot create the main window");
  SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(impl_->FontOf(FontId::Window)), FALSE);

  for (const ControlSpec& spec : ui::MainLayout()) {
    HWND parent = spec.parent == kWindow ? window_ : Control(spec.parent);
    const char* windowClass = "STATIC";
    DWORD controlStyle = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
    switch (spec.kind) {
      case Kind::GroupBox:
        windowClass = "BUTTON";
        controlStyle |= BS_GROUPBOX;
        exStyle = WS_EX_CONTROLPARENT;
        break;
      case Kind::Panel:
        controlStyle |= SS_NOTIFY;
        exStyle = WS_EX_CONTROLPARENT | WS_EX_STATICEDGE;  // lowered outer bevel
        break;
      case Kind::CaptionLabel:
        controlStyle |= SS_RIGHT | SS_CENTERIMAGE;
        break;
      case Kind::ValueLabel:
        controlStyle |= SS_LEFT | SS_CENTERIMAGE;
        break;
      case Kind::ComboList:
        windowClass = "COMBOBOX";
        controlStyle |= CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
        break;
      case Kind::Lamp:
        break;
      case Kind::Button:
        windowClass = "BUTTON";
        controlStyle |= BS_PUSHBUTTON | WS_TABSTOP;
        break;
      case Kind::Check:
        windowClass = "BUTTON";
        controlStyle |= BS_AUTOCHECKBOX | WS_TABSTOP;
        break;
      case Kind::Spin:
        windowClass = "EDIT";
        controlStyle |= ES_CENTER | WS_TABSTOP;
        exStyle = WS_EX_CLIENTEDGE;
        break;
    }
    if (spec.kind == Kind::Lamp) {
      ui::win32::LedControl::CreateArgs args;
      SetArgs(args, spec, parent);
      impl_->led = ui::win32::LedControl::Create(args);
      impl_->controls[spec.id] = impl_->led ? impl_->led->Handle() : nullptr;
      continue;
    }
    if (spec.kind == Kind::Spin) {
      ui::win32::SpinEditControl::CreateArgs args;
      SetArgs(args, spec, parent);
      args.MinValue = gauge::kContrastMin;
      args.MaxValue = gauge::kContrastMax;
      args.Alignment = ui::TSpinAlignment::taCenter;
      args.Font = impl_->FontOf(spec.font);
      impl_->spinEdit = ui::win32::SpinEditControl::Create(args);
      impl_->controls[spec.id] = impl_->spinEdit ? impl_->spinEdit->Handle() : nullptr;
      continue;
    }
    const int controlHeight = spec.kind == Kind::ComboList ? spec.height + kComboListHeight : spec.height;
    HWND control = CreateWindowExA(exStyle, windowClass, spec.text, controlStyle, spec.left, spec.top, spec.width,
                                   controlHeight, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)),
                                   impl_->instance, nullptr);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(impl_->FontOf(spec.font)), FALSE);
    if (spec.textColor != ui::kDefaultTextColor) impl_->textColors[control] = spec.textColor;
    if (spec.kind == Kind::GroupBox || spec.kind == Kind::Panel) {
      SetWindowSubclass(control, &ContainerProc, 1, reinterpret_cast<DWORD_PTR>(window_));
    }
    if (spec.kind == Kind::ComboList) SendMessageA(control, CB_SETITEMHEIGHT, 0, kComboItemHeight);
    impl_->controls[spec.id] = control;
  }

  HWND statusBar = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdSBar)), impl_->instance, nullptr);
  SendMessageA(statusBar, WM_SETFONT, reinterpret_cast<WPARAM>(impl_->FontOf(FontId::StatusBar)), FALSE);
  int parts[2] = {kStatusPanel0Width, kStatusPanel0Width + kStatusPanel1Width};
  SendMessageA(statusBar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
  impl_->controls[kIdSBar] = statusBar;

  // The progress bar lives in panel 1: left at the widths of the panels
  // before it plus the panel's left margin, top at its top margin, as high as
  // the status bar's client area less 4.
  RECT statusClient{};
  GetClientRect(statusBar, &statusClient);
  ui::win32::ProgressControl::CreateArgs barArgs;
  barArgs.Parent = statusBar;
  barArgs.Id = kIdPBar;
  barArgs.X = kStatusPanel0Width + kHostedLeftMargin;
  barArgs.Y = kHostedTopMargin;
  barArgs.Width = kProgressWidth;
  barArgs.Height = (statusClient.bottom - statusClient.top) - kHostedHeightLess;
  barArgs.StartColor = ui::kMainProgress.startColor;
  barArgs.EndColor = ui::kMainProgress.endColor;
  barArgs.Solid = ui::kMainProgress.solid;
  barArgs.Position = ui::kMainProgress.position;
  barArgs.Caption = ui::kMainProgress.caption;
  barArgs.Color = ui::kMainProgress.face;
  barArgs.FontColor = ui::kMainProgress.textColor;
  barArgs.Font = impl_->FontOf(FontId::StatusBar);
  impl_->bar = ui::win32::ProgressControl::Create(barArgs);
  impl_->controls[kIdPBar] = impl_->bar ? impl_->bar->Handle() : nullptr;

  auto& c = *impl_;
  c.caption.Attach(window_);
  c.labBiosVersion.Attach(Control(kIdLabBiosVersion));
  c.labDfVersion.Attach(Control(kIdLabDfVersion));
  c.labSDBoot.Attach(Control(kIdLabSDBoot));
  c.labSDBios.Attach(Control(kIdLabSDBios));
  c.labSDDb.Attach(Control(kIdLabSDDb));
  c.statusPanel.Attach(statusBar, 0);
  c.devices.Attach(Control(kIdCbDevices));
  c.butStart.Attach(Control(kIdButStart));
  c.butSet.Attach(Control(kIdButSet));
  c.butExit.Attach(Control(kIdButExit));
  c.chkClockSet.Attach(Control(kIdChkClockSet));
  c.chkContrast.Attach(Control(kIdChkContrast));
  // The value labels' texts come from the gauge, after the layout.
  for (auto [label, id] : {std::pair{&c.labBiosVersion, kIdLabBiosVersion}, std::pair{&c.labDfVersion, kIdLabDfVersion},
                           std::pair{&c.labSDBoot, kIdLabSDBoot}, std::pair{&c.labSDBios, kIdLabSDBios},
                           std::pair{&c.labSDDb, kIdLabSDDb}}) {
    label->OnTextChanged([&c, id = id] { c.FitToText(id); });
  }
  c.lamp.Attach(c.led.get());
  c.progress.Attach(c.bar.get());
  c.spin.Attach(c.spinEdit.get());
  c.butStart.SetEnabled(false);
  if (c.led) c.led->SetStatusTexts(Design::kLampOnText, Design::kLampOffText);

  ApplyDpi(ui::win32::WindowDpi(window_), nullptr);
  // Centred on the desktop's work area.
  RECT work{}, frame{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(window_, &frame);
  const ui::ScreenPoint centred = ui::CentredIn(work.left, work.top, work.right - work.left, work.bottom - work.top,
                                                frame.right - frame.left, frame.bottom - frame.top);
  SetWindowPos(window_, nullptr, centred.x, centred.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  MainControls& m = c.controlSet;
  m.Caption = &c.caption;
  m.LabBiosVersion = &c.labBiosVersion;
  m.LabDfVersion = &c.labDfVersion;
  m.LabSDBoot = &c.labSDBoot;
  m.LabSDBios = &c.labSDBios;
  m.LabSDDb = &c.labSDDb;
  m.StatusPanel = &c.statusPanel;
  m.cbDevices = &c.devices;
  m.Led = &c.lamp;
  m.pBar = &c.progress;
  m.ButStart = &c.butStart;
  m.ButSet = &c.butSet;
  m.ButExit = &c.butExit;
  m.chkClockSet = &c.chkClockSet;
  m.chkContrast = &c.chkContrast;
  m.spinContrast = &c.spin;
}

int MainWindow::Dpi() const { return impl_->dpi; }

// Every length of the layout scaled from its 96-dpi design value; new fonts
// are given to the controls before the old ones are deleted.
void MainWindow::ApplyDpi(int dpi, const RECT* suggested) {
  Impl& c = *impl_;
  c.dpi = dpi > 0 ? dpi : ui::kDesignDpi;
  std::map<FontId, Font> fonts = MakeFonts(c.dpi);
  auto setFont = [&](HWND control, FontId id) {
    if (control) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(fonts.at(id).Get()), FALSE);
  };
  setFont(window_, FontId::Window);
  for (const ControlSpec& spec : ui::MainLayout()) {
    HWND control = Control(spec.id);
    if (!control) continue;
    const int height = spec.kind == Kind::ComboList ? spec.height + kComboListHeight : spec.height;
    if (spec.kind != Kind::Lamp) setFont(control, spec.font);
    MoveWindow(control, c.Scaled(spec.left), c.Scaled(spec.top), c.Scaled(spec.width), c.Scaled(height), FALSE);
    if (spec.kind == Kind::ComboList) SendMessageA(control, CB_SETITEMHEIGHT, 0, c.Scaled(kComboItemHeight));
  }
  // Measured once every control has its new font.
  for (const ControlSpec& spec : ui::MainLayout()) c.FitToText(spec);
  if (c.led) c.led->SetLampSide(c.Scaled(ui::kLedImageSize));

  if (HWND statusBar = Control(kIdSBar)) {
    setFont(statusBar, FontId::StatusBar);
    int parts[2] = {c.Scaled(kStatusPanel0Width), c.Scaled(kStatusPanel0Width + kStatusPanel1Width)};
    SendMessageA(statusBar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
  }
  c.fonts = std::move(fonts);

  // The window's client area at the new density, its top-left corner where
  // the system suggests (a move to another monitor) or where it is.
  RECT frame{};
  GetWindowRect(window_, &frame);
  if (suggested) frame = *suggested;
  const int clientWidth = c.Scaled(kClientWidth), clientHeight = c.Scaled(kClientHeight);
  RECT bounds{0, 0, clientWidth, clientHeight};
  ui::win32::AdjustWindowRectForDpi(bounds, kWindowStyle, kWindowExStyle, c.dpi);
  int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  SetWindowPos(window_, nullptr, frame.left, frame.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  // Where the frame drawn differs from the one computed (a system that keeps
  // the frame at the desktop's density), the difference is made up.
  RECT client{};
  GetClientRect(window_, &client);
  if (client.right != clientWidth || client.bottom != clientHeight) {
    width += clientWidth - client.right;
    height += clientHeight - client.bottom;
    SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  PlaceProgressBar();
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

// The status bar sizes itself to its font at the window's bottom edge; the
// progress bar follows it in panel 1.
void MainWindow::PlaceProgressBar() {
  HWND statusBar = Control(kIdSBar);
  HWND bar = Control(kIdPBar);
  if (!statusBar || !bar) return;
  SendMessageA(statusBar, WM_SIZE, 0, 0);
  RECT statusClient{};
  GetClientRect(statusBar, &statusClient);
  const Impl& c = *impl_;
  MoveWindow(bar, c.Scaled(kStatusPanel0Width + kHostedLeftMargin), c.Scaled(kHostedTopMargin),
             c.Scaled(kProgressWidth), (statusClient.bottom - statusClient.top) - c.Scaled(kHostedHeightLess), TRUE);
}

void MainWindow::Close() { SendMessageA(window_, WM_CLOSE, 0, 0); }

namespace {

BOOL CALLBACK TellSystemColorsChanged(HWND child, LPARAM) {
  SendMessageA(child, WM_SYSCOLORCHANGE, 0, 0);
  return TRUE;
}

}  // namespace

// The system tells only top-level windows of a colour change; the controls
// hear of it from their window: the common controls (the status bar) and
// our own, whose pictures hold colours resolved when they were drawn.
void MainWindow::FollowSystemColors() {
  EnumChildWindows(window_, &TellSystemColorsChanged, 0);
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

LRESULT CALLBACK MainWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self == nullptr || self->window_ == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  return self->HandleMessage(message, wParam, lParam);
}

LRESULT MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  auto& events = impl_->events;
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
          case kIdButStart:
            if (events.ButStartClick) events.ButStartClick();
            return 0;
          case kIdButSet:
            if (events.ButSetClick) events.ButSetClick();
            return 0;
          case kIdButExit:
            if (events.ButExitClick) events.ButExitClick();
            return 0;
          default:
            break;
        }
      }
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      auto dc = reinterpret_cast<HDC>(wParam);
      auto control = reinterpret_cast<HWND>(lParam);
      // The designed colours as far as they suit the desktop's (a dark or
      // high-contrast scheme): the panel's light face only on a light
      // face colour, each text colour only where it reads on its ground.
      const COLORREF face = GetSysColor(COLOR_BTNFACE);
      HWND parent = GetParent(control);
      const bool onPanel = control == Control(kIdPanel1) || parent == Control(kIdPanel1);
      COLORREF ground = face;
      if (onPanel) {
        ground = static_cast<COLORREF>(ui::FillFollowing(kPanelFace, face));
        if (!impl_->panelBrush || impl_->panelFace != ground) {
          impl_->panelBrush = Brush{CreateSolidBrush(ground)};
          impl_->panelFace = ground;
        }
      }
      // A text without a colour of its own takes the desktop's window text,
      // not the device context's black, which a dark scheme would swallow.
      const auto color = impl_->textColors.find(control);
      SetTextColor(dc, color != impl_->textColors.end()
                           ? static_cast<COLORREF>(ui::ReadableOn(color->second, ground))
                           : GetSysColor(COLOR_WINDOWTEXT));
      SetBkMode(dc, TRANSPARENT);
      SetBkColor(dc, ground);
      return reinterpret_cast<LRESULT>(onPanel ? impl_->panelBrush.Get() : GetSysColorBrush(COLOR_BTNFACE));
    }
    case kWakeMessage:
      if (events.OnWake) events.OnWake();
      return 0;
    case WM_TIMER:
      if (events.OnTimer) events.OnTimer(wParam);
      return 0;
    case DM_GETDEFID: {
      // The dialog manager asks which button Enter presses: the focused
      // one, as Space does; elsewhere none.
      HWND focus = GetFocus();
      for (MainControlId id : {kIdButStart, kIdButExit, kIdButSet}) {
        if (focus != nullptr && focus == Control(id) && IsWindowEnabled(focus)) return MAKELRESULT(id, DC_HASDEFID);
      }
      return 0;
    }
    case WM_DPICHANGED:
      // Moved to a monitor of another density: the system's suggested place,
      // the layout and fonts at the new density.
      ApplyDpi(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_QUERYENDSESSION:
      return events.OnQueryEndSession && !events.OnQueryEndSession() ? FALSE : TRUE;
    case WM_ENDSESSION:
      // FALSE: another program kept the session, and so does this one.
      if (wParam && events.OnEndSession) events.OnEndSession();
      return 0;
    case WM_SYSCOLORCHANGE:
      FollowSystemColors();
      return 0;
    case WM_CLOSE:
      if (events.OnCloseQuery && !events.OnCloseQuery()) return 0;
      if (events.OnClose) events.OnClose();
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      if (events.OnDestroy) events.OnDestroy();
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window_, message, wParam, lParam);
}

}  // namespace ovg::win32
