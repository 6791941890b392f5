#pragma once
// Where each listed gauge can be opened now, for the gauge threads: the main
// thread fills it after every change pass of the HID controller, a gauge
// thread looks its gauge up when it opens it again (after an update the
// gauge may restart and come back under another path).
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ovg::cli {

struct GaugeEntry {
  std::string key;   // the serial number, or the path of a gauge without one
  std::string name;  // the name it is listed under
  std::string path;
};

class GaugeDirectory {
 public:
  void Replace(std::vector<GaugeEntry> entries);
  std::optional<std::string> PathOf(const std::string& key) const;
  std::vector<GaugeEntry> Entries() const;

 private:
  mutable std::mutex mutex_;
  std::vector<GaugeEntry> entries_;
};

}  // namespace ovg::cli
