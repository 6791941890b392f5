// The cryptography of image signatures on Linux: OpenSSL's libcrypto.
#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstring>
#include <memory>

#include "signing/ImageSignature.h"

namespace ovg::signing {
namespace {

// Deleters let unique_ptr free each OpenSSL object on every return path.
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// An EC key counts as P-256 only when its group name reads back as prime256v1; a group name that
// cannot be read counts as another curve.
KeyKind KindOf(EVP_PKEY* key) {
  switch (EVP_PKEY_get_base_id(key)) {
    case EVP_PKEY_EC: {
      char group[64] = {};
      std::size_t length = 0;
      if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &length) != 1) {
        return KeyKind::EcdsaOtherCurve;
      }
      return std::strcmp(group, SN_X9_62_prime256v1) == 0 ? KeyKind::EcdsaP256 : KeyKind::EcdsaOtherCurve;
    }
    case EVP_PKEY_RSA:
    case EVP_PKEY_RSA_PSS:
      return KeyKind::Rsa;
    case EVP_PKEY_ED25519:
      return KeyKind::Ed25519;
    default:
      return KeyKind::Other;
  }
}

}  // namespace

std::optional<PublicKey> DecodePublicKeyPem(std::string_view pemBlock) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pemBlock.data(), static_cast<int>(pemBlock.size())));
  if (!bio) return std::nullopt;
  // Reads the first public key of the memory block; LoadKey hands over only the one block
  // OnePublicKeyBlock kept.
  Pkey key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!key) return std::nullopt;
  unsigned char* der = nullptr;
  // Re-encodes the key as DER SubjectPublicKeyInfo into a buffer OpenSSL allocates, freed after
  // the copy.
  const int length = i2d_PUBKEY(key.get(), &der);
  if (length <= 0) return std::nullopt;
  PublicKey decoded{KindOf(key.get()), std::vector<std::uint8_t>(der, der + length)};
  OPENSSL_free(der);
  return decoded;
}

bool VerifyEcdsaP256Sha256(const PublicKey& key, std::span<const std::uint8_t> data,
                           std::span<const std::uint8_t> derSignature, std::span<const std::uint8_t>) {
  const unsigned char* der = key.der.data();
  Pkey pkey(d2i_PUBKEY(nullptr, &der, static_cast<long>(key.der.size())));
  // The key is parsed again from DER and its curve checked again before use.
  if (!pkey || KindOf(pkey.get()) != KeyKind::EcdsaP256) return false;
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, pkey.get()) != 1) return false;
  // DigestVerify hashes data with SHA-256 itself; only a return of 1 is a match, so errors count
  // as failure.
  return EVP_DigestVerify(context.get(), derSignature.data(), derSignature.size(), data.data(), data.size()) == 1;
}

}  // namespace ovg::signing
