// The cryptography of image signatures on Windows: crypt32 decodes the PEM's
// SubjectPublicKeyInfo, CNG (bcrypt) hashes and verifies. Both are system
// DLLs: ovgauge.exe stays one file.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
#include <wincrypt.h>
// clang-format on

#include <cstring>

#include "signing/ImageSignature.h"

namespace ovg::signing {
namespace {

// Bytes in each P-256 coordinate and in each of r and s.
constexpr std::size_t kP256Bytes = 32;
// The OIDs of a SubjectPublicKeyInfo's algorithm, and P-256's curve as the
// DER parameters of an EC key (OID 1.2.840.10045.3.1.7).
constexpr const char* kOidRsa = "1.2.840.113549.1.1.1";
constexpr const char* kOidRsaPss = "1.2.840.113549.1.1.10";
constexpr const char* kOidEd25519 = "1.3.101.112";
constexpr BYTE kP256Parameters[] = {0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07};

// The decoded SubjectPublicKeyInfo, freed with LocalFree.
struct DecodedInfo {
  // Allocated by CryptDecodeObjectEx under CRYPT_DECODE_ALLOC_FLAG and released when the holder
  // leaves scope.
  CERT_PUBLIC_KEY_INFO* info = nullptr;
  ~DecodedInfo() {
    if (info != nullptr) LocalFree(info);
  }
};

bool Decode(const std::vector<std::uint8_t>& der, DecodedInfo& decoded) {
  DWORD size = 0;
  // With the alloc flag the system allocates the structure into decoded.info, and size receives
  // its length.
  return CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, der.data(), static_cast<DWORD>(der.size()),
                             CRYPT_DECODE_ALLOC_FLAG, nullptr, &decoded.info, &size) != FALSE;
}

KeyKind KindOf(const CERT_PUBLIC_KEY_INFO& info) {
  const char* oid = info.Algorithm.pszObjId;
  if (oid == nullptr) return KeyKind::Other;
  if (std::strcmp(oid, szOID_ECC_PUBLIC_KEY) == 0) {
    const auto& parameters = info.Algorithm.Parameters;
    // The curve parameters must match byte for byte; any other curve, or absent parameters, counts
    // as another curve.
    const bool p256 = parameters.cbData == sizeof kP256Parameters &&
                      std::memcmp(parameters.pbData, kP256Parameters, sizeof kP256Parameters) == 0;
    return p256 ? KeyKind::EcdsaP256 : KeyKind::EcdsaOtherCurve;
  }
  if (std::strcmp(oid, kOidRsa) == 0 || std::strcmp(oid, kOidRsaPss) == 0) return KeyKind::Rsa;
  if (std::strcmp(oid, kOidEd25519) == 0) return KeyKind::Ed25519;
  return KeyKind::Other;
}

struct Algorithm {
  BCRYPT_ALG_HANDLE handle = nullptr;
  // handle stays null on failure, and callers check it before use.
  explicit Algorithm(LPCWSTR name) {
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&handle, name, nullptr, 0))) handle = nullptr;
  }
  ~Algorithm() {
    if (handle != nullptr) BCryptCloseAlgorithmProvider(handle, 0);
  }
};

struct Key {
  BCRYPT_KEY_HANDLE handle = nullptr;
  // Destroys the imported key on each return after the import.
  ~Key() {
    if (handle != nullptr) BCryptDestroyKey(handle);
  }
};

}  // namespace

std::optional<PublicKey> DecodePublicKeyPem(std::string_view pemBlock) {
  DWORD size = 0;
  // The first call, with no buffer, returns the decoded size; CRYPT_STRING_BASE64HEADER takes the
  // text with its BEGIN and END lines.
  if (!CryptStringToBinaryA(pemBlock.data(), static_cast<DWORD>(pemBlock.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                            &size, nullptr, nullptr) ||
      size == 0) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> der(size);
  if (!CryptStringToBinaryA(pemBlock.data(), static_cast<DWORD>(pemBlock.size()), CRYPT_STRING_BASE64HEADER,
                            der.data(), &size, nullptr, nullptr)) {
    return std::nullopt;
  }
  // The second call sets size to the bytes actually written.
  der.resize(size);
  DecodedInfo decoded;
  if (!Decode(der, decoded)) return std::nullopt;
  KeyKind kind = KindOf(*decoded.info);
  // CNG takes the point uncompressed (0x04, X, Y), as openssl writes it.
  const auto& point = decoded.info->PublicKey;
  // A P-256 key whose point is not 65 bytes starting with 0x04 is marked Other, so LoadKey refuses
  // it when loading instead of every verification failing.
  if (kind == KeyKind::EcdsaP256 && (point.cbData != 1 + 2 * kP256Bytes || point.pbData[0] != 0x04)) {
    kind = KeyKind::Other;
  }
  return PublicKey{kind, std::move(der)};
}

bool VerifyEcdsaP256Sha256(const PublicKey& key, std::span<const std::uint8_t> data,
                           std::span<const std::uint8_t>, std::span<const std::uint8_t> rawSignature) {
  DecodedInfo decoded;
  if (!Decode(key.der, decoded) || KindOf(*decoded.info) != KeyKind::EcdsaP256) return false;
  const auto& point = decoded.info->PublicKey;
  if (point.cbData != 1 + 2 * kP256Bytes || point.pbData[0] != 0x04 || rawSignature.size() != 2 * kP256Bytes) {
    return false;
  }
  // The public blob is the header followed by X and Y, 32 bytes each, without the leading 0x04.
  std::vector<BYTE> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 2 * kP256Bytes);
  // The magic marks an ECDSA P-256 public key, and the length is that of one coordinate.
  BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, static_cast<ULONG>(kP256Bytes)};
  std::memcpy(blob.data(), &header, sizeof header);
  std::memcpy(blob.data() + sizeof header, point.pbData + 1, 2 * kP256Bytes);

  Algorithm ecdsa(BCRYPT_ECDSA_P256_ALGORITHM);
  Algorithm sha256(BCRYPT_SHA256_ALGORITHM);
  if (ecdsa.handle == nullptr || sha256.handle == nullptr) return false;
  Key imported;
  if (!BCRYPT_SUCCESS(BCryptImportKeyPair(ecdsa.handle, nullptr, BCRYPT_ECCPUBLIC_BLOB, &imported.handle, blob.data(),
                                          static_cast<ULONG>(blob.size()), 0))) {
    return false;
  }
  // CNG verifies a digest, so the SHA-256 of data is computed here first.
  BYTE hash[32];
  BCRYPT_HASH_HANDLE hashing = nullptr;
  if (!BCRYPT_SUCCESS(BCryptCreateHash(sha256.handle, &hashing, nullptr, 0, nullptr, 0, 0))) return false;
  const bool hashed =
      BCRYPT_SUCCESS(BCryptHashData(hashing, const_cast<PUCHAR>(data.data()), static_cast<ULONG>(data.size()), 0)) &&
      BCRYPT_SUCCESS(BCryptFinishHash(hashing, hash, sizeof hash, 0));
  // The hash object is destroyed whether hashing succeeded or not.
  BCryptDestroyHash(hashing);
  if (!hashed) return false;
  // No padding info is given, since ECDSA takes none; only a successful call is a match.
  return BCRYPT_SUCCESS(BCryptVerifySignature(imported.handle, nullptr, hash, sizeof hash,
                                              const_cast<PUCHAR>(rawSignature.data()),
                                              static_cast<ULONG>(rawSignature.size()), 0));
}

}  // namespace ovg::signing
