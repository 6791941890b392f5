#pragma once
// The spin edit as a container window with a 3D border holding a
// borderless EDIT (the text, subclassed for key filtering, arrow keys,
// wheel and focus) and the diagonal spin button at the right end.
#include <windows.h>

#include <memory>
#include <string>

#include "ui/SpinEdit.h"
#include "ui/win32/ControlWindow.h"
#include "ui/win32/Timers.h"

namespace ovg::ui::win32 {

// The model's EditField over a real EDIT control.
class Win32EditField final : public EditField {
 public:
  void SetWindow(HWND edit) { edit_ = edit; }
  std::string Text() const override;
  void SetText(const std::string& text) override;
  int SelStart() const override;
  int SelLength() const override;
  void SetSel(int start, int length) override;

 private:
  HWND edit_ = nullptr;
  std::string pending_ = "0";  // text before the window exists
};

class SpinEditControl;

class SpinButtonWindow final : public ControlWindow {
 public:
  static constexpr const char* kClassName = "OvgSpinButton";
  SpinButtonWindow(SpinEditControl& owner, WindowTimer& timer) : owner_(owner), timer_(timer) {}
  bool Create(HWND parent);

 private:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  SpinEditControl& owner_;
  WindowTimer& timer_;
  bool trackingLeave_ = false;
};

class SpinEditControl final : public ControlWindow {
 public:
  static constexpr const char* kClassName = "OvgSpinEdit";

  struct CreateArgs : ControlArgs {
    CreateArgs() {
      Width = 121;
      Height = 21;
      Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    }
    double MinValue = 0, MaxValue = 0, Value = 0;
    TSpinAlignment Alignment = TSpinAlignment::taLeftJustify;
    HFONT Font = nullptr;  // not owned
  };

  static std::unique_ptr<SpinEditControl> Create(const CreateArgs& args);
  ~SpinEditControl() override;

  TSpinEdit& Model() { return *model_; }
  int AsInteger() const { return model_->AsInteger(); }
  void SetValue(double value) { model_->SetValue(value); }
  // Read-only for the user: the EDIT refuses typing, the model refuses
  // steps with the error beep.
  void SetReadOnly(bool on);
  HWND EditHandle() const { return edit_; }
  HWND ButtonHandle() const { return button_.Handle(); }

 private:
  friend class SpinButtonWindow;
  SpinEditControl();
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  static LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                   DWORD_PTR self);
  LRESULT HandleEditMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Layout();
  void DialogKey(SpinKey key);

  Win32EditField field_;
  WindowTimer repeatTimer_{1};
  std::unique_ptr<TSpinEdit> model_;
  SpinButtonWindow button_{*this, repeatTimer_};
  HWND edit_ = nullptr;
  bool swallowReturnChar_ = false;
  std::string exitError_;
};

}  // namespace ovg::ui::win32
