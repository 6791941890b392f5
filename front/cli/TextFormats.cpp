/*
 * Formats bytes as upper-case hexadecimal pairs separated by spaces, and adds the full length when
 * the dump is cut short.
 */
#include "front/cli/TextFormats.h"

#include <cstdio>

namespace ovg::cli {

std::string HexBytes(const std::uint8_t* bytes, std::size_t length, std::size_t maxBytes) {
  std::string out;
  const std::size_t shown = length < maxBytes ? length : maxBytes;
  // Four characters hold the leading space, the two digits and the terminator.
  char hex[4];
  for (std::size_t i = 0; i < shown; ++i) {
    std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : " %02X", bytes[i]);
    out += hex;
  }
  // For example, length 40 with maxBytes 32 prints 32 bytes followed by " ... (40 bytes)".
  if (shown < length) out += " ... (" + std::to_string(length) + " bytes)";
  return out;
}

}  // namespace ovg::cli
