// The two formats ovgauge reads before any cryptography sees them: the DER
// of an ECDSA signature as openssl writes it (CNG takes its two integers as
// r || s), and the one public key block of a PEM file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "signing/ImageSignature.h"

namespace ovg::signing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An integer of n bytes, the first one first, the others 0x11.
Bytes Integer(std::size_t n, std::uint8_t first) {
  Bytes value(n, 0x11);
  if (n > 0) value[0] = first;
  return value;
}

Bytes Der(const Bytes& r, const Bytes& s) {
  Bytes der{0x30, static_cast<std::uint8_t>(4 + r.size() + s.size()), 0x02, static_cast<std::uint8_t>(r.size())};
  der.insert(der.end(), r.begin(), r.end());
  der.push_back(0x02);
  der.push_back(static_cast<std::uint8_t>(s.size()));
  der.insert(der.end(), s.begin(), s.end());
  return der;
}

// r || s as each should read: 32 bytes each, right-aligned.
Bytes Raw(Bytes r, Bytes s) {
  Bytes raw;
  for (Bytes* part : {&r, &s}) {
    while (part->size() > 32 && part->front() == 0) part->erase(part->begin());
    raw.insert(raw.end(), 32 - part->size(), 0);
    raw.insert(raw.end(), part->begin(), part->end());
  }
  return raw;
}

TEST(SignatureFormat, EcdsaDerReadsAsOpensslWritesItAndNothingElse) {
  struct Case {
    const char* what;
    Bytes der;
    bool valid;
  };
  const Bytes r = Integer(32, 0x7f), s = Integer(32, 0x01);
  // A value with its top bit set gets a 0x00 before it (about half of what
  // openssl writes); a short one is padded on the left.
  const Bytes high = [] {
    Bytes v = Integer(33, 0x00);
    v[1] = 0x80;
    return v;
  }();
  Bytes trailing = Der(r, s);
  trailing.push_back(0);
  Bytes longer = Der(r, s);
  longer[1] += 1;
  Bytes wrongTag = Der(r, s);
  wrongTag[2] = 0x03;
  Bytes cut = Der(r, s);
  cut.resize(cut.size() - 1);
  const Case cases[] = {
      {"two 32-byte integers", Der(r, s), true},
      {"an integer with its sign byte", Der(high, s), true},
      {"a short integer", Der(Integer(20, 0x05), high), true},
      {"a needless leading zero", Der(Integer(33, 0x00), s), false},
      {"a negative integer", Der(Integer(32, 0x80), s), false},
      {"an integer larger than P-256's", Der(Integer(33, 0x01), s), false},
      {"an empty integer", Der(Bytes{}, s), false},
      {"a byte after the sequence", trailing, false},
      {"a sequence longer than its bytes", longer, false},
      {"another tag than INTEGER", wrongTag, false},
      {"cut short", cut, false},
      {"nothing", Bytes{}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto raw = EcdsaP256RawSignature(c.der);
    ASSERT_EQ(raw.has_value(), c.valid);
    if (!raw) continue;
    const Bytes rPart(c.der.begin() + 4, c.der.begin() + 4 + c.der[3]);
    const Bytes sPart(c.der.begin() + 6 + c.der[3], c.der.end());
    EXPECT_EQ(*raw, Raw(rPart, sPart));
  }
}

TEST(SignatureFormat, AKeyFileHoldsOnePublicKeyBlock) {
  const std::string key =
      "-----BEGIN PUBLIC KEY-----\n"
      "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE54U0HXPu12pXEDH6NXbDlwWa3WG+\n"
      "Tda1SWQY0k9jPyc4lNLnpsF0qLLbWv3fvlqPbuPaLb3cziKc6gI/+YKZPA==\n"
      "-----END PUBLIC KEY-----\n";
  struct Case {
    const char* what;
    std::string text;
    const char* reason;  // nullptr: the key block is found
  };
  const Case cases[] = {
      {"one key", key, nullptr},
      {"a note before the key", "Vendor key, 2026\n" + key, nullptr},
      {"two keys", key + key, "holds 2 keys"},
      {"a private key", "-----BEGIN EC PRIVATE KEY-----\nAAAA\n-----END EC PRIVATE KEY-----\n", "is a private key"},
      {"a certificate", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", "holds a CERTIFICATE"},
      {"an RSA key in its own format", "-----BEGIN RSA PUBLIC KEY-----\nAAAA\n-----END RSA PUBLIC KEY-----\n",
       "is an RSA key"},
      {"a block without its end", key.substr(0, key.find("-----END")), "is not a PEM public key"},
      {"text", "just text\n", "is not a PEM public key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string reason;
    const auto block = OnePublicKeyBlock(c.text, reason);
    if (c.reason == nullptr) {
      ASSERT_TRUE(block) << reason;
      EXPECT_EQ(*block, key);
    } else {
      EXPECT_FALSE(block);
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
  }
}

}  // namespace
}  // namespace ovg::signing
