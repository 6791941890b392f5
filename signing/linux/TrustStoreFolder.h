#pragma once
// The bench's trust store on Linux. The package makes the folder (its
// postinst reads the path from here), empty and writable by root alone.
namespace ovg::signing {

inline constexpr const char* kTrustStoreFolder = "/etc/ovgauge/keys";

}  // namespace ovg::signing
