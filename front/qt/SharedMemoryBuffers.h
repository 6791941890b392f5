#pragma once
// The window draws nothing but pixels, which Qt on Wayland hands to the
// compositor in shared memory. Unless told otherwise, Qt also loads its EGL
// client buffer integration when the first window shows, and with it EGL,
// Mesa's renderer and LLVM: some 50 MB resident that the window never uses.

namespace ovg::qt {

// Before the QApplication is made: no client buffer integration, unless the
// user has named one in QT_WAYLAND_CLIENT_BUFFER_INTEGRATION. Qt answers the
// request with two warnings that it could not load "none"; they are what was
// asked for, not a fault, and are left out of the program's output.
void UseSharedMemoryBuffersOnly();

}  // namespace ovg::qt
