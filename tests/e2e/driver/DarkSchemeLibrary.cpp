// A library that, loaded into a running program, switches the desktop to
// the dark scheme from inside that program. Windows shares the system
// colours between all programs; Wine keeps a copy in each process, which
// only a change made in that process updates. A change made only by the
// test reaches the program's windows as WM_SYSCOLORCHANGE, but the program
// would still read the old colours; made here, the program reads the new
// ones, as it would on Windows.
#include <windows.h>

#include <iterator>

#include "driver/DarkScheme.h"

namespace {

DWORD WINAPI SetDarkScheme(void*) {
  int indexes[std::size(ovg::e2e::kDarkScheme)];
  COLORREF colours[std::size(ovg::e2e::kDarkScheme)];
  for (std::size_t i = 0; i < std::size(ovg::e2e::kDarkScheme); ++i) {
    indexes[i] = ovg::e2e::kDarkScheme[i].first;
    colours[i] = ovg::e2e::kDarkScheme[i].second;
  }
  return SetSysColors(static_cast<int>(std::size(indexes)), indexes, colours) ? 0 : 1;
}

}  // namespace

// Not in DllMain itself, which runs under the loader's lock: the change is
// told to every window, the program's own among them, and waits for them.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (HANDLE thread = CreateThread(nullptr, 0, &SetDarkScheme, nullptr, 0, nullptr)) CloseHandle(thread);
  }
  return TRUE;
}
