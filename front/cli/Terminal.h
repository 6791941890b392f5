#pragma once
// Whether a standard stream is a terminal that takes the cursor movements of
// the live progress lines.
namespace ovg::cli {

// fd 1 or 2. On Windows the console is switched to process them; a console
// that cannot (before Windows 10) counts as no terminal, and gets plain lines.
bool IsLiveTerminal(int fd);

}  // namespace ovg::cli
