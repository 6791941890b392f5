// Runs the main window's close sequence on one settings file again and
// again until it is killed: ovg_settings_writer FILE. It continues the
// numbering from the place stored in the file, so every sequence it writes
// is new.
#include <cstdio>
#include <string>

#include "CloseSequence.h"
#include "storage/IniFiles.h"
#include "storage/FileAccess.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ovg_settings_writer FILE\n");
    return 2;
  }
  const std::string file = argv[1];
  ovg::TMemIniFile stored;
  stored.SetText(ovg::files::PathExists(file) ? ovg::files::ReadWholeFile(file) : std::string());
  long n = ovg::testing::SequenceOfPlace(stored.ReadString("Main", "NormPos", "")) + 1;
  for (;;) ovg::testing::RunCloseSequence(file, n++);
}
