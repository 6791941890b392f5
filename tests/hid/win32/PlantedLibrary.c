/* A stand-in library that the binding must never load: it is copied beside
   the test executable under the names of the HID and setup libraries, and
   its export tells whether a loaded module is this file. */
__declspec(dllexport) int OvgPlantedLibrary(void) { return 1; }
