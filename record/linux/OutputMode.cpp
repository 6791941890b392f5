#include "record/OutputMode.h"

namespace ovg::record {

// Bytes are written as given on Linux already.
void WriteBytesAsGiven(std::FILE*) {}

}  // namespace ovg::record
