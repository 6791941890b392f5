/*
 * On Linux a descriptor counts as a live terminal when isatty accepts it.
 */
#include "front/cli/Terminal.h"

#include <unistd.h>

namespace ovg::cli {

bool IsLiveTerminal(int fd) { return isatty(fd) != 0; }

}  // namespace ovg::cli
