/*
 * Joins the TSpinEdit model to Win32 windows. Win32EditField serves the model's text and selection
 * from the inner EDIT, or from a pending string before it exists. SpinButtonWindow passes paint,
 * size, mouse and repeat-timer messages to the model's DiagonalSpinButton. SpinEditControl creates
 * the container, the EDIT and the button, lays them out, and subclasses the EDIT so that keys,
 * wheel, clipboard and focus go through the model first. The model calls back through its Platform
 * callbacks, and an error found when the field loses focus is stored, then shown later through a
 * posted message.
 */
#include "ui/win32/SpinEditControl.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <windowsx.h>

#include <cstdio>
#include <vector>

#include "ui/win32/Gdi.h"

namespace ovg::ui::win32 {
namespace {

// A private message to the container; it shows the stored exit error once focus handling is over.
constexpr UINT kReportExitError = WM_APP + 1;
// SetWindowSubclass and RemoveWindowSubclass must both name this id with EditProc.
constexpr UINT_PTR kEditSubclassId = 1;

}  // namespace

std::string Win32EditField::Text() const {
  // Before the EDIT exists, text lives in pending_, which starts as "0"; Create hands it to the
  // EDIT as its first text.
  if (!edit_) return pending_;
  const int length = GetWindowTextLengthA(edit_);
  // One byte more than the length, for the terminating zero that GetWindowTextA writes.
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
  GetWindowTextA(edit_, buffer.data(), length + 1);
  return std::string(buffer.data());
}

void Win32EditField::SetText(const std::string& text) {
  if (!edit_) {
    pending_ = text;
    return;
  }
  // The EDIT reports the change (EN_CHANGE) before this returns.
  SetWindowTextA(edit_, text.c_str());
  // Puts the caret at the start with nothing selected after each programmatic change.
  SendMessageA(edit_, EM_SETSEL, 0, 0);
}

int Win32EditField::SelStart() const {
  if (!edit_) return 0;
  DWORD start = 0, end = 0;
  // Offsets are in characters: with "12.5" and "2." selected, start is 1 and end is 3.
  SendMessageA(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(start);
}

int Win32EditField::SelLength() const {
  if (!edit_) return 0;
  DWORD start = 0, end = 0;
  SendMessageA(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // The length is end minus start, 2 in that example, and 0 when nothing is selected.
  return static_cast<int>(end - start);
}

void Win32EditField::SetSel(int start, int length) {
  // Turns a length into an end offset: SetSel(1, 2) selects offsets 1 to 3.
  if (edit_) SendMessageA(edit_, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(start + length));
}

bool SpinButtonWindow::Create(HWND parent) {
  if (!RegisterControlClass(kClassName, 0)) return false;
  ControlArgs args;
  args.Parent = parent;
  args.Style = WS_CHILD | WS_VISIBLE;
  if (!CreateControl(kClassName, 0, args)) return false;
  // Until the timer has this handle, its Start does nothing.
  timer_.SetWindow(hwnd_);
  return true;
}

LRESULT SpinButtonWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // The button model lives in the owner's TSpinEdit; this class is a friend, so it may read
  // model_.
  DiagonalSpinButton& button = owner_.model_->Button();
  switch (message) {
    // No erase: the painted picture covers the window, and erasing first would flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      ScopedPaint paint(hwnd_);
      Bitmap picture;
      // The half under the pointer lights up only with visual styles, as the
      // desktop's own buttons do.
      button.Render(picture, Win32SystemColors::Instance(), IsAppThemed() != FALSE);
      BlitBitmap(paint.Get(), 0, 0, picture);
      return 0;
    }
    case WM_SIZE:
      // Only the width is used: the button is a square of that side.
      button.SetSide(LOWORD(lParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // With the capture, the release still arrives here when the pointer has left the button.
      SetCapture(hwnd_);
      button.MouseDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOUSEMOVE:
      if (!trackingLeave_) {
        // A leave request fires once; WM_MOUSELEAVE clears trackingLeave_, so the next move asks
        // again.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd_, 0};
        trackingLeave_ = TrackMouseEvent(&track) != 0;
      }
      button.MouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOUSELEAVE:
      trackingLeave_ = false;
      // Unless a press is being tracked, a point outside the window clears the hover highlight.
      if (!button.Tracking()) button.MouseMove(-1, -1);
      return 0;
    case WM_LBUTTONUP:
      button.MouseUp();
      // ReleaseCapture sends WM_CAPTURECHANGED, so MouseUp runs a second time.
      if (GetCapture() == hwnd_) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window also ends the press.
      button.MouseUp();
      return 0;
    case WM_TIMER:
      if (wParam == timer_.Id()) {
        button.RepeatTick();
        return 0;
      }
      break;
    case WM_DESTROY:
      // KillTimer needs the live handle, so the timer stops before the window goes.
      timer_.Stop();
      break;
  }
  return ControlWindow::HandleMessage(message, wParam, lParam);
}

SpinEditControl::SpinEditControl() {
  TSpinEdit::Platform platform;
  platform.Edit = &field_;
  platform.RepeatTimer = &repeatTimer_;
  // Type 0 (MB_OK) plays the default system sound.
  platform.Beep = [] { MessageBeep(0); };
  platform.TakeFocus = [this] {
    if (edit_ && IsWindowEnabled(edit_)) SetFocus(edit_);
  };
  platform.DialogKey = [this](SpinKey key) { DialogKey(key); };
  platform.InvalidateButton = [this] {
    if (button_.Handle()) InvalidateRect(button_.Handle(), nullptr, FALSE);
  };
  model_ = std::make_unique<TSpinEdit>(std::move(platform));
}

SpinEditControl::~SpinEditControl() {
  // The EDIT may already be gone, destroyed with its parent window.
  if (edit_ && IsWindow(edit_)) RemoveWindowSubclass(edit_, &SpinEditControl::EditProc, kEditSubclassId);
}

std::unique_ptr<SpinEditControl> SpinEditControl::Create(const CreateArgs& args) {
  if (!RegisterControlClass(kClassName, 0)) return nullptr;
  std::unique_ptr<SpinEditControl> control(new SpinEditControl());
  // The tab stop belongs to the EDIT inside; the container lets dialog
  // navigation into its children.
  ControlArgs outer = args;
  // The tab stop moves to the EDIT in the style built below.
  outer.Style &= ~static_cast<DWORD>(WS_TABSTOP);
  // WS_EX_CONTROLPARENT lets dialog navigation step into the child EDIT.
  if (!control->CreateControl(kClassName, WS_EX_CLIENTEDGE | WS_EX_CONTROLPARENT, outer)) return nullptr;

  DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | (args.Style & WS_TABSTOP);
  if (args.Alignment == TSpinAlignment::taCenter) editStyle |= ES_CENTER;
  if (args.Alignment == TSpinAlignment::taRightJustify) editStyle |= ES_RIGHT;
  // The EDIT starts at zero size; Layout gives it its place once the font is set.
  control->edit_ = CreateWindowExA(0, "EDIT", control->field_.Text().c_str(), editStyle, 0, 0, 0, 0,
                                   control->hwnd_, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!control->edit_ || !control->button_.Create(control->hwnd_)) return nullptr;
  // From here on, field_ reads and writes the real EDIT and no longer pending_.
  control->field_.SetWindow(control->edit_);
  // The control's pointer rides along as the subclass data and comes back as `self` in EditProc.
  SetWindowSubclass(control->edit_, &SpinEditControl::EditProc, kEditSubclassId,
                    reinterpret_cast<DWORD_PTR>(control.get()));
  // FALSE: no redraw yet, since Layout follows.
  if (args.Font) SendMessageA(control->edit_, WM_SETFONT, reinterpret_cast<WPARAM>(args.Font), FALSE);
  control->Layout();

  TSpinEdit& spin = *control->model_;
  spin.SetAlignment(args.Alignment);
  spin.SetMinValue(args.MinValue);
  spin.SetMaxValue(args.MaxValue);
  spin.SetValue(args.Value);
  // The value is the text of the field inside; the container's text gives
  // screen readers the range it may take.
  SetWindowTextA(control->hwnd_, SpinRangeText(args.MinValue, args.MaxValue).c_str());
  return control;
}

void SpinEditControl::SetReadOnly(bool on) {
  model_->SetReadOnly(on);
  if (edit_) SendMessageA(edit_, EM_SETREADONLY, on ? TRUE : FALSE, 0);
}

// The button is a square as high as the client area at its right end; the
// text ends two pixels before it.
void SpinEditControl::Layout() {
  RECT window, client;
  GetWindowRect(hwnd_, &window);
  GetClientRect(hwnd_, &client);
  // The side comes from the outer height, border included; the text width comes from the client
  // width.
  const int side = TSpinEdit::ButtonSide(window.bottom - window.top);
  const int textWidth = TSpinEdit::TextAreaWidth(client.right, side);
  // A very narrow control would give a negative width; it is clamped to 0.
  MoveWindow(edit_, 0, 0, textWidth > 0 ? textWidth : 0, client.bottom, TRUE);
  if (button_.Handle()) MoveWindow(button_.Handle(), client.right - side, 0, side, side, TRUE);
}

// Enter clicks the window's default button and Escape its cancel button,
// as the dialog manager would.
void SpinEditControl::DialogKey(SpinKey key) {
  HWND root = GetAncestor(hwnd_, GA_ROOT);
  if (!root) return;
  HWND target = nullptr;
  if (key == SpinKey::Enter) {
    const LRESULT id = SendMessageA(root, DM_GETDEFID, 0, 0);
    // DM_GETDEFID returns DC_HASDEFID in the high word, with the button id in the low word.
    if (HIWORD(id) == DC_HASDEFID) target = GetDlgItem(root, LOWORD(id));
  } else if (key == SpinKey::Escape) {
    target = GetDlgItem(root, IDCANCEL);
  }
  // A disabled button is not clicked, just as the dialog manager would not.
  if (target && IsWindowEnabled(target)) SendMessageA(target, BM_CLICK, 0, 0);
}

LRESULT SpinEditControl::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // The EDIT reports its changes to its parent, this container; the model then reacts to the
      // new text.
      if (reinterpret_cast<HWND>(lParam) == edit_ && HIWORD(wParam) == EN_CHANGE) {
        model_->Change();
        return 0;
      }
      break;
    case WM_SIZE:
      if (edit_) Layout();
      return 0;
    case WM_SETFOCUS:
      // Focus given to the container passes straight on to the EDIT.
      if (edit_) SetFocus(edit_);
      return 0;
    case WM_ENABLE:
      // The children follow the container's enabled state.
      if (edit_) EnableWindow(edit_, static_cast<BOOL>(wParam));
      if (button_.Handle()) EnableWindow(button_.Handle(), static_cast<BOOL>(wParam));
      return 0;
    case WM_SETFONT:
      // The EDIT keeps the font; the container forwards both setting and reading it.
      if (edit_) SendMessageA(edit_, WM_SETFONT, wParam, lParam);
      return 0;
    case WM_GETFONT:
      return edit_ ? SendMessageA(edit_, WM_GETFONT, 0, 0) : 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      // The parent decides the field's colours, as for a plain EDIT.
      return SendMessageA(GetParent(hwnd_), message, wParam, lParam);
    case kReportExitError: {
      // A copy, because the box takes the focus, and a new FocusLost could overwrite exitError_
      // while the box is open.
      const std::string text = exitError_;
      if (edit_) SetFocus(edit_);
      HWND root = GetAncestor(hwnd_, GA_ROOT);
      char caption[256] = "";
      // The caption is the top window's title, cut to 255 characters.
      if (root) GetWindowTextA(root, caption, sizeof caption);
      MessageBoxA(root, text.c_str(), caption, MB_OK | MB_ICONERROR);
      return 0;
    }
  }
  return ControlWindow::HandleMessage(message, wParam, lParam);
}

LRESULT CALLBACK SpinEditControl::EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR self) {
  (void)edit;
  return reinterpret_cast<SpinEditControl*>(self)->HandleEditMessage(message, wParam, lParam);
}

LRESULT SpinEditControl::HandleEditMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE: {
      LRESULT code = DefSubclassProc(edit_, message, wParam, lParam);
      // Enter reaches the field even under a dialog manager; the field then
      // hands it to the window itself.
      auto* msg = reinterpret_cast<const MSG*>(lParam);
      // Without DLGC_WANTMESSAGE, IsDialogMessage would keep Enter from the EDIT.
      if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_KEYDOWN: {
      SpinKey key = SpinKey::Other;
      if (wParam == VK_UP) key = SpinKey::Up;
      if (wParam == VK_DOWN) key = SpinKey::Down;
      if (wParam == VK_RETURN) key = SpinKey::Enter;
      if (wParam == VK_ESCAPE) key = SpinKey::Escape;
      if (key != SpinKey::Other && model_->KeyDown(key)) {
        // Enter's WM_KEYDOWN is followed by WM_CHAR '\r', which is dropped here after the model
        // has used the key.
        swallowReturnChar_ = key == SpinKey::Enter;
        return 0;
      }
      break;
    }
    case WM_CHAR:
      if (wParam == '\r' && swallowReturnChar_) {
        swallowReturnChar_ = false;
        return 0;
      }
      // Codes above 0xFF do not fit a char and are dropped, as are characters the model refuses.
      if (wParam > 0xFF || !model_->KeyPress(static_cast<char>(wParam))) return 0;
      break;
    case WM_MOUSEWHEEL:
      // The raw delta is passed on, which is a multiple of 120 per notch on a standard wheel.
      model_->Wheel(GET_WHEEL_DELTA_WPARAM(wParam));
      return 0;
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
      if (!model_->CanCutOrPaste()) {
        MessageBeep(0);
        return 0;
      }
      break;
    case WM_SETFOCUS: {
      const LRESULT result = DefSubclassProc(edit_, message, wParam, lParam);
      // A held left button means the focus came from a click.
      model_->FocusEntered(GetKeyState(VK_LBUTTON) < 0);
      return result;
    }
    case WM_KILLFOCUS: {
      const LRESULT result = DefSubclassProc(edit_, message, wParam, lParam);
      // Taking the focus back inside WM_KILLFOCUS would fight the window
      // manager: the report goes through the message queue.
      if (auto error = model_->FocusLost()) {
        exitError_ = *error;
        PostMessageA(hwnd_, kReportExitError, 0, 0);
      }
      return result;
    }
  }
  // All other messages get the EDIT's own handling.
  return DefSubclassProc(edit_, message, wParam, lParam);
}

}  // namespace ovg::ui::win32
