#include "front/qt/HotPlugNotifier.h"

#include "hid/linux/LinuxHidPlatform.h"

namespace ovg::qt {

HotPlugNotifier::HotPlugNotifier(linux_hid::LinuxHidPlatform& platform) : platform_(platform) {
  for (int fd : platform_.PollFds()) {
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, [this] { Dispatch(); });
    notifiers_.push_back(std::move(notifier));
  }
}

HotPlugNotifier::~HotPlugNotifier() = default;

// A pass pumps the event loop while it identifies a gauge; notices that
// arrive meanwhile stay in their descriptors until it has ended, instead of
// starting a pass inside the pass, which the controller would drop.
void HotPlugNotifier::Dispatch() {
  for (auto& notifier : notifiers_) notifier->setEnabled(false);
  platform_.DispatchNotifications();
  for (auto& notifier : notifiers_) notifier->setEnabled(true);
}

}  // namespace ovg::qt
