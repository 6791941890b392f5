#pragma once
// The per-gauge block key and the scrambling of one 512-byte BIOS block.
#include <array>
#include <cstddef>
#include <cstdint>

#include "app/ImageLayout.h"  // kBiosBlockSize

namespace ovg {

// Bytes of the key source block the key is computed from.
constexpr std::size_t kKeySourceBytes = 15;

using BlockKey = std::array<std::uint8_t, 8>;

// Four little-endian Crc16 values over overlapping windows of the key source
// block: bytes 2-13, 0-11, 3-14 and 1-12.
BlockKey ComputeBlockKey(const std::uint8_t* keySource);

// Scrambles bytes 0..511 in place. Depends only on the byte position and the
// key, not on the block's address.
void ScrambleBiosBlock(std::uint8_t* block, const BlockKey& key);
// The gauge's inverse; the simulated gauge uses it to store plain bytes.
void DescrambleBiosBlock(std::uint8_t* block, const BlockKey& key);

}  // namespace ovg
