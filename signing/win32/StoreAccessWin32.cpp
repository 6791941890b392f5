// Who may write into the trust store on Windows: the folder's and each key's
// access control list may let only the administrators, the system (and its
// installer) and the user running ovgauge write; an entry that lets anyone
// else write (Users, Everyone, another account) makes it untrusted, as a key
// file others can write is on Linux. A file without an access control list
// (a FAT stick) lets everyone write, and is refused too.
// clang-format off
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include <cstdlib>
#include <memory>

#include "signing/ImageSignature.h"

namespace ovg::signing {
namespace {

// What lets an entry change a file or a folder's content or its rights.
constexpr ACCESS_MASK kWriting = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER |
                                 DELETE | GENERIC_WRITE | GENERIC_ALL;

struct LocalFreeDeleter {
  void operator()(void* p) const { LocalFree(p); }
};

std::string SidName(PSID sid) {
  char name[256], domain[256];
  DWORD nameSize = sizeof name, domainSize = sizeof domain;
  SID_NAME_USE use;
  std::string text;
  if (LookupAccountSidA(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) {
    text = domain[0] != '\0' ? std::string(domain) + "\\" + name : std::string(name);
  }
  char* sidText = nullptr;
  if (ConvertSidToStringSidA(sid, &sidText)) {
    text += text.empty() ? std::string(sidText) : " (" + std::string(sidText) + ")";
    LocalFree(sidText);
  }
  return text.empty() ? "an unknown account" : text;
}

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) { return IsWellKnownSid(sid, type) != FALSE; }

// The user running ovgauge.
std::unique_ptr<BYTE[]> CurrentUser() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::unique_ptr<BYTE[]> user(size > 0 ? new BYTE[size] : nullptr);
  if (!user || !GetTokenInformation(token, TokenUser, user.get(), size, &size)) user.reset();
  CloseHandle(token);
  return user;
}

bool Trusted(PSID sid, PSID user) {
  if (IsWellKnown(sid, WinBuiltinAdministratorsSid) || IsWellKnown(sid, WinLocalSystemSid) ||
      IsWellKnown(sid, WinCreatorOwnerSid)) {
    return true;
  }
  // The system's installer: NT SERVICE\TrustedInstaller.
  PSID installer = nullptr;
  if (ConvertStringSidToSidA("S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", &installer)) {
    const bool same = EqualSid(sid, installer) != FALSE;
    LocalFree(installer);
    if (same) return true;
  }
  return user != nullptr && EqualSid(sid, user) != FALSE;
}

}  // namespace

std::string WritableByOthers(const std::string& path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD status = GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                             nullptr, &dacl, nullptr, &descriptor);
  if (status != ERROR_SUCCESS) return "its access rights cannot be read (error " + std::to_string(status) + ")";
  std::unique_ptr<void, LocalFreeDeleter> owned(descriptor);
  if (dacl == nullptr) return "it has no access control list: everyone can write it";
  const auto userToken = CurrentUser();
  PSID user = userToken ? reinterpret_cast<TOKEN_USER*>(userToken.get())->User.Sid : nullptr;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACE_HEADER* header = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) continue;
    // Entries that only pass on to what the folder holds do not apply to it.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
    PSID sid = &allowed->SidStart;
    if ((allowed->Mask & kWriting) != 0 && !Trusted(sid, user)) {
      return SidName(sid) + " can write it (only the administrators may)";
    }
  }
  return {};
}

std::string DefaultTrustStore() {
  const char* programData = std::getenv("ProgramData");
  return std::string(programData != nullptr && *programData != '\0' ? programData : "C:\\ProgramData") +
         "\\OVGauge\\keys";
}

}  // namespace ovg::signing
