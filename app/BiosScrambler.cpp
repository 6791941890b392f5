/*
 * Derives an eight-byte key from four Crc16 values over a key source block, then scrambles or
 * restores one BIOS block in place with that key.
 */
#include "app/BiosScrambler.h"

#include "app/GaugeProtocol.h"

namespace ovg {

BlockKey ComputeBlockKey(const std::uint8_t* keySource) {
  const std::uint16_t crcs[4] = {Crc16(keySource + 2, 12), Crc16(keySource + 0, 12), Crc16(keySource + 3, 12),
                                 Crc16(keySource + 1, 12)};
  BlockKey key{};
  for (std::size_t i = 0; i < 4; ++i) {
    key[2 * i] = static_cast<std::uint8_t>(crcs[i]);
    key[2 * i + 1] = static_cast<std::uint8_t>(crcs[i] >> 8);
  }
  return key;
}

void ScrambleBiosBlock(std::uint8_t* block, const BlockKey& key) {
  for (std::size_t i = 0; i < kBiosBlockSize; ++i) {
    std::uint8_t b = block[i];
    // For i = 20, the steps are: XOR with key[1], add 6, XOR with key[3], subtract 4.
    b = static_cast<std::uint8_t>(b ^ key[(i >> 4) & 7]);
    b = static_cast<std::uint8_t>(b + i / 3);
    b = static_cast<std::uint8_t>(b ^ key[7 - (i & 7)]);
    b = static_cast<std::uint8_t>(b - i / 5);
    block[i] = b;
  }
}

void DescrambleBiosBlock(std::uint8_t* block, const BlockKey& key) {
  for (std::size_t i = 0; i < kBiosBlockSize; ++i) {
    std::uint8_t b = block[i];
    // Undoes the four scramble steps in reverse order, each replaced by its inverse: add for
    // subtract, subtract for add, and the same XOR.
    b = static_cast<std::uint8_t>(b + i / 5);
    b = static_cast<std::uint8_t>(b ^ key[7 - (i & 7)]);
    b = static_cast<std::uint8_t>(b - i / 3);
    b = static_cast<std::uint8_t>(b ^ key[(i >> 4) & 7]);
    block[i] = b;
  }
}

}  // namespace ovg
