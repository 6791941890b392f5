#pragma once
// The display contrasts offered to the user: the window's contrast field and
// ovgauge's --contrast take the same range and start from the same value.
#include <cstdint>

namespace ovg::gauge {

constexpr std::int32_t kContrastMin = 0;
constexpr std::int32_t kContrastMax = 47;
// What a gauge gets when nobody chose otherwise.
constexpr std::int32_t kDefaultContrast = 20;

}  // namespace ovg::gauge
