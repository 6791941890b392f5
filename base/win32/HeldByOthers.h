#pragma once
// Another process may hold a file for a moment: a second instance of the
// program replacing it, a virus scanner or the search indexer reading it,
// a reader of a file that is being replaced (the system refuses to replace a
// file while anyone has it open, whatever it shares).
#include <windows.h>

namespace ovg::win32 {

// Calls attempt until it returns true. A refusal because another holds the
// file (a sharing or lock violation, and with accessDeniedToo an access
// denied) is tried again every 10 ms for up to budgetMs before it counts;
// any other error counts at once. attempt returns true when done, false with
// the system's error set when not; so does this.
template <class Attempt>
bool RetryWhileHeldByOthers(Attempt attempt, bool accessDeniedToo, DWORD budgetMs = 1000) {
  for (DWORD waited = 0;; waited += 10) {
    if (attempt()) return true;
    const DWORD error = GetLastError();
    const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                      (accessDeniedToo && error == ERROR_ACCESS_DENIED);
    if (!held || waited >= budgetMs) {
      SetLastError(error);
      return false;
    }
    Sleep(10);
  }
}

}  // namespace ovg::win32
