#include "front/cli/GaugeHandle.h"

namespace ovg::cli {

GaugeHandle::GaugeHandle(HidPlatform& platform, std::string path) : platform_(platform) { Reopen(path); }

GaugeHandle::~GaugeHandle() { Close(); }

void GaugeHandle::Close() {
  if (handle_ == kInvalidHidHandle) return;
  platform_.Close(handle_);
  handle_ = kInvalidHidHandle;
}

bool GaugeHandle::Reopen(const std::string& path) {
  Close();
  path_ = path;
  // Feature reports need read and write access; a query-only handle would
  // only fail them one by one.
  handle_ = platform_.Open(path_, HidOpenAccess::ReadWrite);
  return IsOpen();
}

bool GaugeHandle::GetFeature(void* buffer, std::int32_t length) {
  return IsOpen() && platform_.GetFeature(handle_, buffer, length);
}

bool GaugeHandle::SetFeature(void* buffer, std::int32_t length) {
  return IsOpen() && platform_.SetFeature(handle_, buffer, length);
}

}  // namespace ovg::cli
