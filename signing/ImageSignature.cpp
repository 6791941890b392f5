/*
 * Loads the bench's trust store and checks detached image signatures against it. LoadTrustStore
 * checks the folder and lists its *.pem files in sorted order. It passes each file to LoadKey,
 * which checks links, file type and write rights, reads at most 64 KiB, takes the one PEM public
 * key block and decodes it through the per-system DecodePublicKeyPem. A single bad key refuses the
 * whole store. FindSigner turns a DER signature into r || s once and tries each key's
 * VerifyEcdsaP256Sha256 in store order. Every failure leaves a one-line reason meant to follow a
 * file name.
 */
#include "signing/ImageSignature.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/FileBytes.h"
#include "base/Sha256.h"

namespace ovg::signing {
namespace {

namespace fs = std::filesystem;

// A PEM public key is a few hundred bytes; a key file much larger is not one.
constexpr std::uintmax_t kLargestKeyFile = 64u << 10;
// PEM markers: a block opens with kBegin, its label runs to the next kDash, and its end line is
// kEnd, the label and kDash.
constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDash = "-----";

// Reads a small file whole, refusing one larger than most bytes.
std::optional<std::vector<std::uint8_t>> ReadSmallFile(const std::string& path, std::uintmax_t most,
                                                       std::string& reason) {
  auto bytes = ReadFileBytes(path, most, reason);
  // Whatever the reader returns, a result above most bytes is turned into a refusal here, so the
  // limit holds in this function too.
  if (bytes && bytes->size() > most) {
    reason = "is larger than " + std::to_string(most) + " bytes";
    return std::nullopt;
  }
  return bytes;
}

// An empty string means the kind is accepted; only EcdsaP256 yields one, and LoadKey relies on
// that to leave reason empty.
std::string KindReason(KeyKind kind) {
  switch (kind) {
    case KeyKind::EcdsaP256:
      return {};
    case KeyKind::EcdsaOtherCurve:
      return "is an ECDSA key on another curve than P-256 (prime256v1), the only one image signatures use";
    case KeyKind::Rsa:
      return "is an RSA key; image signatures are ECDSA P-256 (prime256v1)";
    case KeyKind::Ed25519:
      return "is an Ed25519 key; image signatures are ECDSA P-256 (prime256v1)";
    case KeyKind::Other:
      break;
  }
  return "is a key of a kind image signatures do not use (they are ECDSA P-256)";
}

bool Inside(const fs::path& file, const fs::path& folder) {
  // Only a file directly in the folder counts, so a link into a subfolder of the store has another
  // parent and is refused; LoadKey passes the canonical target and canonical root.
  return file.has_parent_path() && file.parent_path() == folder;
}

// One key file of the store, checked in the order a workshop would fix it.
std::optional<TrustedKey> LoadKey(const fs::path& path, const fs::path& storeRoot, std::string& reason) {
  std::error_code ec;
  // symlink_status looks at the link itself; canonical then follows the whole chain and fails when
  // any step of it is missing.
  const auto linkStatus = fs::symlink_status(path, ec);
  if (fs::is_symlink(linkStatus)) {
    const fs::path target = fs::canonical(path, ec);
    if (ec) {
      reason = "is a link that leads nowhere";
      return std::nullopt;
    }
    if (!Inside(target, storeRoot)) {
      reason = "is a link leading outside the trust store (to " + target.string() + ")";
      return std::nullopt;
    }
  }
  const auto status = fs::status(path, ec);
  if (fs::is_directory(status)) {
    reason = "is a folder, not a key";
    return std::nullopt;
  }
  // When status failed, ec is set and this test is passed over; the file goes on to the
  // write-rights check, which gives its own reason when the path cannot be examined.
  if (!ec && !fs::is_regular_file(status)) {
    reason = "is not a regular file";
    return std::nullopt;
  }
  if (std::string why = WritableByOthers(path.string()); !why.empty()) {
    reason = "is not trusted: " + why;
    return std::nullopt;
  }
  const auto bytes = ReadSmallFile(path.string(), kLargestKeyFile, reason);
  if (!bytes) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  const auto block = OnePublicKeyBlock(text, reason);
  if (!block) return std::nullopt;
  auto key = DecodePublicKeyPem(*block);
  if (!key) {
    reason = "is not a public key that can be read";
    return std::nullopt;
  }
  // Assigning here also empties reason for a P-256 key, so a loaded key leaves no reason behind.
  if (reason = KindReason(key->kind); !reason.empty()) return std::nullopt;
  TrustedKey trusted{path.string(), Fingerprint(*key), std::move(*key)};
  return trusted;
}

}  // namespace

// The DER is hashed rather than the PEM text, so line wrapping or surrounding text in the file
// does not change the fingerprint.
std::string Fingerprint(const PublicKey& key) { return Sha256Hex(key.der); }

std::optional<std::string> OnePublicKeyBlock(std::string_view text, std::string& reason) {
  std::optional<std::string> found;
  int blocks = 0;
  // Each BEGIN marker counts as a block, even a broken one; a bad label returns its own reason at
  // once, before the count is compared.
  for (std::size_t at = text.find(kBegin); at != std::string_view::npos; at = text.find(kBegin, at + 1)) {
    ++blocks;
    const std::size_t labelStart = at + kBegin.size();
    const std::size_t labelEnd = text.find(kDash, labelStart);
    // A marker without closing dashes, like a block without its end line below, stops the scan;
    // the block count and found then decide the result.
    if (labelEnd == std::string_view::npos) break;
    const std::string_view label = text.substr(labelStart, labelEnd - labelStart);
    if (label.find("PRIVATE KEY") != std::string_view::npos) {
      reason = "is a private key; the trust store takes public keys only (openssl pkey -in KEY -pubout -out KEY.pem)";
      return std::nullopt;
    }
    if (label == "RSA PUBLIC KEY") {
      reason = KindReason(KeyKind::Rsa);
      return std::nullopt;
    }
    if (label != "PUBLIC KEY") {
      reason = "holds a " + std::string(label) + ", not a public key (-----BEGIN PUBLIC KEY-----)";
      return std::nullopt;
    }
    // For the label PUBLIC KEY the end line is -----END PUBLIC KEY-----; the block kept runs from
    // the BEGIN marker through it, plus a newline.
    const std::string endLine = std::string(kEnd) + std::string(label) + std::string(kDash);
    const std::size_t end = text.find(endLine, labelEnd);
    if (end == std::string_view::npos) break;
    found = std::string(text.substr(at, end + endLine.size() - at)) + "\n";
  }
  // found keeps only the last whole block, so two blocks are refused here rather than one chosen:
  // two PUBLIC KEY blocks give "holds 2 keys".
  if (blocks > 1) {
    reason = "holds " + std::to_string(blocks) + " keys; put each key in a file of its own";
    return std::nullopt;
  }
  if (!found) {
    reason = "is not a PEM public key (-----BEGIN PUBLIC KEY-----)";
    return std::nullopt;
  }
  return found;
}

std::optional<std::vector<std::uint8_t>> EcdsaP256RawSignature(std::span<const std::uint8_t> der) {
  constexpr std::size_t kIntegerBytes = 32;
  std::size_t at = 0;
  auto byte = [&](std::uint8_t& out) {
    if (at >= der.size()) return false;
    out = der[at++];
    return true;
  };
  std::uint8_t tag = 0, length = 0;
  // SEQUENCE, short-form length (a P-256 signature is at most 72 bytes).
  if (!byte(tag) || tag != 0x30 || !byte(length) || length >= 0x80 || at + length != der.size()) return std::nullopt;
  std::vector<std::uint8_t> raw(2 * kIntegerBytes, 0);
  for (std::size_t part = 0; part < 2; ++part) {
    // Each INTEGER needs a nonzero short-form length that fits inside the bytes left.
    if (!byte(tag) || tag != 0x02 || !byte(length) || length == 0 || length >= 0x80 || at + length > der.size()) {
      return std::nullopt;
    }
    std::span<const std::uint8_t> value = der.subspan(at, length);
    at += length;
    // DER: positive, and no leading zero that is not needed for the sign.
    if (value[0] & 0x80) return std::nullopt;
    if (value.size() > 1 && value[0] == 0 && !(value[1] & 0x80)) return std::nullopt;
    while (!value.empty() && value[0] == 0) value = value.subspan(1);
    if (value.empty() || value.size() > kIntegerBytes) return std::nullopt;
    // Values are right-aligned in their 32-byte half: a 31-byte s is copied to offset 2*32-31 =
    // 33, leaving raw[32] zero.
    std::copy(value.begin(), value.end(), raw.begin() + static_cast<std::ptrdiff_t>((part + 1) * kIntegerBytes - value.size()));
  }
  // A third element inside the SEQUENCE is refused here.
  if (at != der.size()) return std::nullopt;
  return raw;
}

std::optional<TrustStore> LoadTrustStore(const std::string& folder, std::string& error) {
  const std::string named = "the trust store " + folder;
  std::error_code ec;
  const auto status = fs::status(folder, ec);
  // status with an error code does not throw; when it fails, exists is false and the message
  // carries the system's reason.
  if (!fs::exists(status)) {
    error = named + " is missing (" + (ec ? ec.message() : "no such folder") +
            "): make it and install the public key of the images' signer there";
    return std::nullopt;
  }
  if (!fs::is_directory(status)) {
    error = named + " is not a folder";
    return std::nullopt;
  }
  if (std::string why = WritableByOthers(folder); !why.empty()) {
    error = named + " is not trusted: " + why;
    return std::nullopt;
  }
  const fs::path root = fs::canonical(folder, ec);
  if (ec) {
    error = named + " cannot be read: " + ec.message();
    return std::nullopt;
  }
  std::vector<fs::path> files;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only names ending in .pem with something before the suffix are taken; hidden files and a
    // file named just .pem are passed over.
    if (name.empty() || name[0] == '.' || name.size() <= kKeySuffix.size() ||
        name.compare(name.size() - kKeySuffix.size(), kKeySuffix.size(), kKeySuffix) != 0) {
      continue;
    }
    files.push_back(it->path());
  }
  // An error while listing refuses the store instead of keeping the keys listed so far.
  if (ec) {
    error = named + " cannot be read: " + ec.message();
    return std::nullopt;
  }
  // Sorting fixes both which failing key is reported and the order in which FindSigner tries the
  // keys.
  std::sort(files.begin(), files.end());
  TrustStore store{folder, {}};
  for (const auto& file : files) {
    std::string reason;
    auto key = LoadKey(file, root, reason);
    if (!key) {
      error = "the key " + file.string() + " " + reason;
      return std::nullopt;
    }
    store.keys.push_back(std::move(*key));
  }
  if (store.keys.empty()) {
    error = named + " holds no key (" + std::string(kKeySuffix) +
            " file): install the public key of the images' signer there";
    return std::nullopt;
  }
  return store;
}

std::optional<std::vector<std::uint8_t>> ReadSignatureFile(const std::string& path, std::string& reason) {
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    reason = "is missing";
    return std::nullopt;
  }
  auto bytes = ReadSmallFile(path, kLargestSignature, reason);
  if (!bytes) {
    if (reason.rfind("is larger", 0) == 0) reason += ", too large to be a signature";
    return std::nullopt;
  }
  if (bytes->empty()) {
    reason = "is empty";
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::string> FindSigner(const TrustStore& store, std::span<const std::uint8_t> data,
                                      std::span<const std::uint8_t> signature, std::string& reason) {
  // The DER is parsed once, and both forms go to every key, so each system's verifier gets the
  // form it takes.
  const auto raw = EcdsaP256RawSignature(signature);
  if (!raw) {
    reason = "is not a signature (an ECDSA P-256 signature in DER, as openssl dgst -sha256 -sign writes)";
    return std::nullopt;
  }
  for (const auto& trusted : store.keys) {
    // The first key in sorted file order that verifies is the signer named.
    if (VerifyEcdsaP256Sha256(trusted.key, data, signature, *raw)) return trusted.fingerprint;
  }
  reason = "does not match the image with any key of the trust store " + store.folder +
           ": signed by a key not trusted here, or the signature of another file";
  return std::nullopt;
}

}  // namespace ovg::signing
