#pragma once
// The Linux HID platform's notices in Qt's event loop: a socket notifier on
// each descriptor the platform waits on (its posted-notice eventfd and the
// udev monitor) dispatches them when one becomes readable; nothing polls.
#include <QObject>
#include <QSocketNotifier>

#include <memory>
#include <vector>

namespace ovg::linux_hid {
class LinuxHidPlatform;
}

namespace ovg::qt {

class HotPlugNotifier final : public QObject {
 public:
  // Call once the HID controller has started the platform's notifications.
  explicit HotPlugNotifier(linux_hid::LinuxHidPlatform& platform);
  ~HotPlugNotifier() override;

 private:
  void Dispatch();

  linux_hid::LinuxHidPlatform& platform_;
  std::vector<std::unique_ptr<QSocketNotifier>> notifiers_;
};

}  // namespace ovg::qt
