#pragma once
// What the main window's logic needs of its controls (of the platform:
// app/MainPlatform.h). The Windows program implements these over real
// windows; tests and other front ends implement them in memory.
#include <cstdint>
#include <string>

namespace ovg {

class ITextControl {
 public:
  virtual void SetText(const std::string& text) = 0;
  virtual std::string Text() const = 0;

 protected:
  ~ITextControl() = default;
};

class IButton {
 public:
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetFocus() = 0;

 protected:
  ~IButton() = default;
};

class ICheckBox {
 public:
  virtual void SetChecked(bool checked) = 0;
  virtual bool Checked() const = 0;

 protected:
  ~ICheckBox() = default;
};

// The drop-down list of gauges: entries of text, each with an attached object.
class IDeviceList {
 public:
  virtual void Clear() = 0;
  virtual int Add(const std::string& text, void* object) = 0;
  virtual int Count() const = 0;
  virtual std::string ItemText(int index) const = 0;
  virtual void* ItemObject(int index) const = 0;
  virtual void SetItemObject(int index, void* object) = 0;
  virtual int ItemIndex() const = 0;
  virtual void SetItemIndex(int index) = 0;
  // The selected entry's text, empty when nothing is selected.
  virtual std::string Text() const = 0;

 protected:
  ~IDeviceList() = default;
};

class IProgressBar {
 public:
  virtual void SetMaximum(std::int32_t maximum) = 0;
  virtual void SetPosition(std::int32_t position) = 0;
  virtual std::int32_t Maximum() const = 0;
  virtual std::int32_t Position() const = 0;

 protected:
  ~IProgressBar() = default;
};

class ILamp {
 public:
  virtual void SetStatus(bool on) = 0;
  virtual bool Status() const = 0;

 protected:
  ~ILamp() = default;
};

class ISpinValue {
 public:
  virtual void SetValue(double value) = 0;
  virtual double Value() const = 0;
  // The value truncated toward zero.
  virtual std::int32_t AsInteger() const = 0;
  // Whether the keyboard focus is in the field, where a person may be typing
  // a value. Controls without a keyboard (in memory) never have it.
  virtual bool HasFocus() const { return false; }

 protected:
  ~ISpinValue() = default;
};

// The controls of the main window that the logic reads and writes.
struct MainControls {
  ITextControl* Caption = nullptr;  // the window caption
  ITextControl* LabBiosVersion = nullptr;
  ITextControl* LabDfVersion = nullptr;
  ITextControl* LabSDBoot = nullptr;
  ITextControl* LabSDBios = nullptr;
  ITextControl* LabSDDb = nullptr;
  ITextControl* StatusPanel = nullptr;  // first panel of the status bar
  IDeviceList* cbDevices = nullptr;
  ILamp* Led = nullptr;
  IProgressBar* pBar = nullptr;
  IButton* ButStart = nullptr;
  IButton* ButSet = nullptr;
  IButton* ButExit = nullptr;
  ICheckBox* chkClockSet = nullptr;
  ICheckBox* chkContrast = nullptr;
  ISpinValue* spinContrast = nullptr;
};

}  // namespace ovg
