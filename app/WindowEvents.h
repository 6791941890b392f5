#pragma once
// The events every window's event table has, whatever draws the window; the
// window program binds them (BindWindowEvents).
#include <functional>

namespace ovg {

struct WindowEvents {
  std::function<bool()> OnCloseQuery;  // false keeps the window open
  std::function<void()> OnClose;
  std::function<void()> OnDestroy;
  std::function<void()> ButStartClick;
  std::function<void()> ButSetClick;
  std::function<void()> ButExitClick;
};

}  // namespace ovg
