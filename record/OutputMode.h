#pragma once
// Standard output as the records are written to it: byte for byte. Windows'
// C library would turn each line end inside a field into CR LF; there the
// stream is switched to binary, elsewhere nothing changes. record/linux and
// record/win32 implement it.
#include <cstdio>

namespace ovg::record {

void WriteBytesAsGiven(std::FILE* out);

}  // namespace ovg::record
