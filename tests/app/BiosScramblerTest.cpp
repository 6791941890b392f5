#include <gtest/gtest.h>

#include <array>
#include <set>

#include "app/BiosScrambler.h"
#include "app/GaugeProtocol.h"

namespace ovg {
namespace {

using ScrambledBlock = std::array<std::uint8_t, kBiosBlockSize>;

TEST(BiosScrambler, DescramblingUndoesScramblingForAnyKey) {
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::uint8_t>(seed >> 16);
  };
  for (int round = 0; round < 20; ++round) {
    BlockKey key;
    for (auto& k : key) k = next();
    ScrambledBlock plain;
    for (auto& b : plain) b = next();
    ScrambledBlock block = plain;
    ScrambleBiosBlock(block.data(), key);
    EXPECT_NE(block, plain);
    DescrambleBiosBlock(block.data(), key);
    ASSERT_EQ(block, plain) << "round " << round;
  }
}

// With a zero key and a zero block only the two additive terms remain:
// byte i becomes i/3 - i/5 (mod 256).
TEST(BiosScrambler, AdditiveTermsWithAZeroKey) {
  struct Case {
    std::size_t position;
    std::uint8_t value;
  };
  const Case cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {5, 0}, {15, 2}, {510, 68}, {511, 68}};
  ScrambledBlock block{};
  ScrambleBiosBlock(block.data(), BlockKey{});
  for (const auto& c : cases) EXPECT_EQ(block[c.position], c.value) << "position " << c.position;
  // 511 / 3 = 170 is added, 511 / 5 = 102 subtracted: the order matters
  // once a key byte sits between them.
  BlockKey key{};
  key[0] = 0x01;  // the key byte of the second exclusive-or at positions 7, 15, ..., 511
  ScrambledBlock one{};
  ScrambleBiosBlock(one.data(), key);
  EXPECT_EQ(one[511], static_cast<std::uint8_t>((170 ^ 0x01) - 102));
}

// Which key byte meets which position: the first exclusive-or walks key[0]
// to key[7] in steps of 16 bytes, the second runs key[7] down to key[0] over
// every 8 bytes.
TEST(BiosScrambler, KeyBytesReachTheirPositions) {
  ScrambledBlock zero{};
  ScrambleBiosBlock(zero.data(), BlockKey{});
  for (std::size_t k = 0; k < 8; ++k) {
    BlockKey key{};
    key[k] = 0x80;  // a high bit, so it survives the additions unmistakably
    ScrambledBlock block{};
    ScrambleBiosBlock(block.data(), key);
    std::set<std::size_t> touched;
    for (std::size_t i = 0; i < kBiosBlockSize; ++i) {
      if (block[i] != zero[i]) touched.insert(i);
    }
    for (std::size_t i = 0; i < kBiosBlockSize; ++i) {
      const bool first = ((i >> 4) & 7) == k;
      const bool second = 7 - (i & 7) == k;
      // Both exclusive-ors with the same high bit cancel out.
      EXPECT_EQ(touched.count(i) == 1, first != second) << "key byte " << k << " position " << i;
    }
  }
}

// Each key word is the Crc16 of one 12-byte window of the key source:
// bytes 2-13, 0-11, 3-14 and 1-12. Changing one source byte changes exactly
// the words whose windows hold it.
TEST(BlockKey, EachWordCoversItsWindowOfTheKeySource) {
  struct Case {
    std::size_t byte;
    std::array<bool, 4> changes;
  };
  const Case cases[] = {
      {0, {false, true, false, false}},  {1, {false, true, false, true}}, {2, {true, true, false, true}},
      {3, {true, true, true, true}},     {11, {true, true, true, true}}, {12, {true, false, true, true}},
      {13, {true, false, true, false}}, {14, {false, false, true, false}}, {15, {false, false, false, false}},
  };
  std::array<std::uint8_t, 64> source;
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(0x30 + i);
  const BlockKey base = ComputeBlockKey(source.data());
  EXPECT_EQ(base[0] | base[1] << 8, Crc16(source.data() + 2, 12));
  for (const auto& c : cases) {
    auto changed = source;
    changed[c.byte] ^= 0x5A;
    const BlockKey key = ComputeBlockKey(changed.data());
    for (std::size_t word = 0; word < 4; ++word) {
      const bool differs = key[2 * word] != base[2 * word] || key[2 * word + 1] != base[2 * word + 1];
      EXPECT_EQ(differs, c.changes[word]) << "source byte " << c.byte << " word " << word;
    }
  }
}

}  // namespace
}  // namespace ovg
