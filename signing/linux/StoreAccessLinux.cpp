// Who may write into the trust store on Linux: its owner (root, or the user
// running ovgauge for a store of their own) and nobody else, as ssh asks of
// a key file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "signing/ImageSignature.h"
#include "signing/linux/TrustStoreFolder.h"

namespace ovg::signing {

std::string WritableByOthers(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::string("cannot be examined: ") + std::strerror(errno);
  if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
    return "it belongs to user " + std::to_string(st.st_uid) + ", neither root nor the user running ovgauge";
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return std::string("others than its owner can write it (mode ") + mode + "; chmod go-w " + path + ")";
  }
  return {};
}

std::string DefaultTrustStore() { return kTrustStoreFolder; }

}  // namespace ovg::signing
