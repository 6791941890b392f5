/*
 * Holds the latest list of gauge entries behind a mutex, replaced whole and looked up by key.
 */
#include "cli/GaugeDirectory.h"

namespace ovg::cli {

void GaugeDirectory::Replace(std::vector<GaugeEntry> entries) {
  std::lock_guard lock(mutex_);
  // The whole list is swapped under the lock, so a reader sees either the old pass or the new one.
  entries_ = std::move(entries);
}

std::optional<std::string> GaugeDirectory::PathOf(const std::string& key) const {
  std::lock_guard lock(mutex_);
  // The last listed wins, as in the lists.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->key == key) return it->path;
  }
  return std::nullopt;
}

std::vector<GaugeEntry> GaugeDirectory::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

}  // namespace ovg::cli
