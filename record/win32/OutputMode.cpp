/*
 * Flushes pending output, then turns off CR-LF translation on the stream.
 */
#include "record/OutputMode.h"

#include <fcntl.h>
#include <io.h>

namespace ovg::record {

void WriteBytesAsGiven(std::FILE* out) {
  std::fflush(out);
  _setmode(_fileno(out), _O_BINARY);
}

}  // namespace ovg::record
