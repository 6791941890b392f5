#pragma once
// Thin wrappers that present the standard Windows controls of the main
// window through the portable control interfaces.
#include <windows.h>

#include <functional>
#include <string>

#include "app/MainControls.h"

namespace ovg::win32 {

std::string WindowText(HWND window);

class WindowTextControl final : public ITextControl {
 public:
  explicit WindowTextControl(HWND window = nullptr) : window_(window) {}
  void Attach(HWND window) { window_ = window; }
  // Called after every new text, so the window can make room for it.
  void OnTextChanged(std::function<void()> handler) { onTextChanged_ = std::move(handler); }
  void SetText(const std::string& text) override;
  std::string Text() const override { return WindowText(window_); }

 private:
  HWND window_;
  std::function<void()> onTextChanged_;
};

class PushButton final : public IButton {
 public:
  explicit PushButton(HWND window = nullptr) : window_(window) {}
  void Attach(HWND window) { window_ = window; }
  HWND Handle() const { return window_; }
  void SetEnabled(bool enabled) override { EnableWindow(window_, enabled ? TRUE : FALSE); }
  bool Enabled() const override { return IsWindowEnabled(window_) != FALSE; }
  void SetFocus() override { ::SetFocus(window_); }

 private:
  HWND window_;
};

class CheckBox final : public ICheckBox {
 public:
  explicit CheckBox(HWND window = nullptr) : window_(window) {}
  void Attach(HWND window) { window_ = window; }
  void SetChecked(bool checked) override;
  bool Checked() const override;

 private:
  HWND window_;
};

// A drop-down list (CBS_DROPDOWNLIST) whose entries carry an object each.
class DropDownList final : public IDeviceList {
 public:
  explicit DropDownList(HWND window = nullptr) : window_(window) {}
  void Attach(HWND window) { window_ = window; }
  void Clear() override;
  int Add(const std::string& text, void* object) override;
  int Count() const override;
  std::string ItemText(int index) const override;
  void* ItemObject(int index) const override;
  void SetItemObject(int index, void* object) override;
  int ItemIndex() const override;
  void SetItemIndex(int index) override;
  std::string Text() const override;

 private:
  HWND window_;
};

// One panel of a status bar; the text is kept here as well, because the
// control hands it back only through a buffer of a size we must guess.
class StatusPanel final : public ITextControl {
 public:
  StatusPanel(HWND statusBar = nullptr, int panel = 0) : statusBar_(statusBar), panel_(panel) {}
  void Attach(HWND statusBar, int panel) {
    statusBar_ = statusBar;
    panel_ = panel;
  }
  void SetText(const std::string& text) override;
  std::string Text() const override { return text_; }

 private:
  HWND statusBar_;
  int panel_;
  std::string text_;
};

}  // namespace ovg::win32
