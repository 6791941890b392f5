/*
 * Implements the control wrappers, each forwarding to Win32 calls or messages on its stored
 * handle. DropDownList maps the portable list interface onto combo box messages, in which a
 * negative index means no entry. StatusPanel keeps its own copy of the text it sets.
 */
#include "front/win32/StandardControls.h"

#include <commctrl.h>

#include <vector>

namespace ovg::win32 {

std::string WindowText(HWND window) {
  // A zero or negative length gives an empty string, as for a failed call.
  const int length = GetWindowTextLengthA(window);
  if (length <= 0) return {};
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  const int copied = GetWindowTextA(window, buffer.data(), length + 1);
  // The copied count is used, not the earlier length, since the text may have shrunk between the
  // two calls.
  return std::string(buffer.data(), static_cast<std::size_t>(copied > 0 ? copied : 0));
}

void WindowTextControl::SetText(const std::string& text) {
  SetWindowTextA(window_, text.c_str());
  // The handler runs after every SetText, even when the text is unchanged.
  if (onTextChanged_) onTextChanged_();
}

void CheckBox::SetChecked(bool checked) {
  SendMessageA(window_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool CheckBox::Checked() const { return SendMessageA(window_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void DropDownList::Clear() { SendMessageA(window_, CB_RESETCONTENT, 0, 0); }

int DropDownList::Add(const std::string& text, void* object) {
  const auto index = static_cast<int>(SendMessageA(window_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
  // A negative result (CB_ERR or CB_ERRSPACE) means the string was not added, so no object is
  // attached.
  if (index >= 0) SendMessageA(window_, CB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(object));
  return index;
}

int DropDownList::Count() const { return static_cast<int>(SendMessageA(window_, CB_GETCOUNT, 0, 0)); }

std::string DropDownList::ItemText(int index) const {
  const auto length = SendMessageA(window_, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  // CB_ERR is returned for an index out of range.
  if (length == CB_ERR || length <= 0) return {};
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  SendMessageA(window_, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
  return std::string(buffer.data());
}

void* DropDownList::ItemObject(int index) const {
  const auto data = SendMessageA(window_, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  return data == CB_ERR ? nullptr : reinterpret_cast<void*>(data);
}

void DropDownList::SetItemObject(int index, void* object) {
  SendMessageA(window_, CB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(object));
}

// CB_ERR (-1) when nothing is selected, which Text treats as an empty string.
int DropDownList::ItemIndex() const { return static_cast<int>(SendMessageA(window_, CB_GETCURSEL, 0, 0)); }

void DropDownList::SetItemIndex(int index) { SendMessageA(window_, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

std::string DropDownList::Text() const {
  const int index = ItemIndex();
  return index < 0 ? std::string() : ItemText(index);
}

void StatusPanel::SetText(const std::string& text) {
  text_ = text;
  SendMessageA(statusBar_, SB_SETTEXTA, static_cast<WPARAM>(panel_), reinterpret_cast<LPARAM>(text_.c_str()));
}

}  // namespace ovg::win32
