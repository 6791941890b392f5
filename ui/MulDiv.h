#pragma once
// a * b / c in 64-bit arithmetic, rounded to the nearest whole number with
// halves away from zero; -1 when c is 0 or the result does not fit in 32 bits.
// This is the rounding of the platform's MulDiv, which the progress bar's
// geometry depends on, so the portable code and the Windows program agree.
#include <cstdint>

namespace ovg::ui {

// The same rounding on 64-bit operands, for callers whose differences of two
// ints may not fit in an int; the caller keeps a * b within 64 bits.
constexpr std::int64_t MulDivRounded(std::int64_t a, std::int64_t b, std::int64_t c) {
  const std::int64_t product = a * b;
  const std::int64_t half = (c < 0 ? -c : c) / 2;
  // Moving the numerator half a divisor away from zero, then truncating
  // toward zero, rounds halves away from zero whatever the signs.
  return (product < 0 ? product - half : product + half) / c;
}

constexpr int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const std::int64_t result = MulDivRounded(a, b, c);
  if (result > INT32_MAX || result < INT32_MIN) return -1;
  return static_cast<int>(result);
}

}  // namespace ovg::ui
