#pragma once
// Detached signatures of image files: an image given with --bios or
// --database is written only with a signature by a key of the bench's trust
// store. The format is what stock OpenSSL makes, nothing of ours:
//
//   openssl dgst -sha256 -sign vendor.key -out BIOS.bin.sig BIOS.bin
//
// an ECDSA signature on the P-256 curve over SHA-256, in DER, and the public
// keys as PEM ("-----BEGIN PUBLIC KEY-----"), one per file. The reading of
// the files, the trust store's rules and the messages are here; the
// cryptography is the system's own (signing/linux: libcrypto, signing/win32:
// CNG), behind the few functions at the end.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ovg::signing {

// The suffix of a signature beside its image (BIOS.bin.sig), and of the key
// files the trust store takes (vendor.pem).
inline constexpr std::string_view kSignatureSuffix = ".sig";
inline constexpr std::string_view kKeySuffix = ".pem";
// A DER ECDSA P-256 signature is at most 72 bytes; a file much larger is not
// one, and is refused before it is read.
inline constexpr std::uintmax_t kLargestSignature = 1024;

// What a key file holds, as the system's cryptography reads it.
enum class KeyKind { EcdsaP256, EcdsaOtherCurve, Rsa, Ed25519, Other };

struct PublicKey {
  KeyKind kind = KeyKind::Other;
  std::vector<std::uint8_t> der;  // the SubjectPublicKeyInfo
};

struct TrustedKey {
  std::string file;         // the key's file in the store
  std::string fingerprint;  // SHA-256 of the DER public key, 64 hex digits
  PublicKey key;
};

struct TrustStore {
  std::string folder;
  std::vector<TrustedKey> keys;
};

// The bench's trust store: Linux /etc/ovgauge/keys, Windows
// %ProgramData%\OVGauge\keys.
std::string DefaultTrustStore();

// Reads every key (*.pem) of the folder. Refuses (nothing, and error holds
// one line naming the folder or key file and why) a folder that is missing,
// unreadable, empty or writable by others than the administrator or its
// owner, and any key file that is not one ECDSA P-256 public key, is
// writable by others, or is a link leading outside the folder.
std::optional<TrustStore> LoadTrustStore(const std::string& folder, std::string& error);

// The key of the store that made signature over data: its fingerprint, or
// nothing with reason ("is not a signature ...", "does not match ...") when
// none did; the caller names the signature's file before the reason.
std::optional<std::string> FindSigner(const TrustStore& store, std::span<const std::uint8_t> data,
                                      std::span<const std::uint8_t> signature, std::string& reason);

// Reads a signature file, refusing one of 0 bytes or larger than a signature
// can be before it is read whole. On failure reason says why.
std::optional<std::vector<std::uint8_t>> ReadSignatureFile(const std::string& path, std::string& reason);

// The fingerprint a record names a signer by: SHA-256 of the DER public key,
// as "openssl pkey -pubin -outform DER | sha256sum" prints it.
std::string Fingerprint(const PublicKey& key);

// The two integers of a DER ECDSA signature (SEQUENCE of INTEGER r, s), each
// as 32 big-endian bytes: r || s. Nothing when the bytes are not exactly one
// such signature with values that fit P-256.
std::optional<std::vector<std::uint8_t>> EcdsaP256RawSignature(std::span<const std::uint8_t> der);

// The one "BEGIN PUBLIC KEY" block of a PEM text; nothing with reason when
// the text holds none, a private key, or more than one.
std::optional<std::string> OnePublicKeyBlock(std::string_view text, std::string& reason);

// ---- Bound per system ----

// Decodes one PEM public key block; nothing when it is not a public key.
std::optional<PublicKey> DecodePublicKeyPem(std::string_view pemBlock);
// Whether the signature is an ECDSA P-256 over SHA-256 signature of data by
// key. It comes in both forms the systems take: the DER a file holds, and
// its two integers as r || s (EcdsaP256RawSignature).
bool VerifyEcdsaP256Sha256(const PublicKey& key, std::span<const std::uint8_t> data,
                           std::span<const std::uint8_t> derSignature, std::span<const std::uint8_t> rawSignature);
// Why a folder or file of the store cannot be trusted for who may write it
// (empty: only the administrator, or the owner running the tool, can).
std::string WritableByOthers(const std::string& path);

}  // namespace ovg::signing
