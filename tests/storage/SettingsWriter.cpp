// Runs the main window's close sequence on one settings file again and
// again until it is killed: ovg_settings_writer FILE. It continues the
// numbering from the place stored in the file, so every sequence it writes
// is new.
//
// ovg_settings_writer FILE N READY GO closes once, as sequence N, at the
// moment the file GO appears, after creating READY: two of them close at
// the same moment, like two instances of the program.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "CloseSequence.h"
#include "storage/IniFiles.h"
#include "storage/FileAccess.h"

namespace {

int Run(int argc, char** argv) {
  if (argc == 5) {
    std::ofstream(argv[3]) << "ready\n";
    // Polled, not spun: two writers and the test spinning would starve each
    // other of a two-core machine's processors.
    while (!ovg::files::PathExists(argv[4])) std::this_thread::sleep_for(std::chrono::microseconds(100));
    // Pauses of random length between the steps, as a window takes
    // between its close messages, let the two closes interleave in every
    // order.
    const long n = std::strtol(argv[2], nullptr, 10);
    std::mt19937 random(static_cast<unsigned>(n));
    std::uniform_int_distribution<int> pause(0, 4000);
    ovg::test::RunCloseSequence(argv[1], n,
                                   [&] { std::this_thread::sleep_for(std::chrono::microseconds(pause(random))); });
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: ovg_settings_writer FILE [N READY GO]\n");
    return 2;
  }
  const std::string file = argv[1];
  ovg::TMemIniFile stored;
  stored.SetText(ovg::files::PathExists(file) ? ovg::files::ReadWholeFile(file) : std::string());
  long n = ovg::test::SequenceOfPlace(stored.ReadString("Main", "NormPos", "")) + 1;
  for (;;) ovg::test::RunCloseSequence(file, n++);
}

}  // namespace

// A failed write ends the writer with its message and status 3, so the test
// shows why rather than a bare abort.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ovg_settings_writer: %s\n", e.what());
    return 3;
  }
}
