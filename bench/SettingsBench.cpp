// Loading the settings file as the program does at start, and one write
// (which reaches the file at once), over a file as the program leaves it.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "storage/AppIniStorage.h"
#include "support/MainSettings.h"
#include "support/TempFolder.h"

namespace ovg::bench {
namespace {

const char* kSettingsText =
    "[Main]\r\nFormVersion=0\r\nFlags=0\r\nShowCmd=1\r\nPixelsPerInch=96\r\n"
    "MinMaxPos=-1,-1,-1,-1\r\nNormPos=100,100,560,420\r\n\r\n"
    "[CONFIG]\r\nDEVICE=OVG-SIM-0001\r\nSETCLOCK=TRUE\r\nSETCONTRAST=TRUE\r\nCONTRAST=20\r\n\r\n";

// The settings file as the program leaves it, in the given folder.
std::string SettingsFile(const test::TempFolder& folder) {
  const std::string file = folder.File("OVGauge_Up.ini");
  std::ofstream(file, std::ios::binary | std::ios::trunc) << kSettingsText;
  return file;
}

void BM_SettingsLoadAndRead(benchmark::State& state) {
  const test::TempFolder folder;
  const std::string file = SettingsFile(folder);
  for (auto _ : state) {
    auto storage = test::OpenMainSettings(file);
    storage->SetFlushOnDestroy(false);
    benchmark::DoNotOptimize(storage->ReadString("DEVICE"));
    benchmark::DoNotOptimize(storage->ReadBoolean("SETCLOCK", true));
    benchmark::DoNotOptimize(storage->ReadBoolean("SETCONTRAST", true));
    benchmark::DoNotOptimize(storage->ReadInteger("CONTRAST", 20));
  }
}
BENCHMARK(BM_SettingsLoadAndRead)->Unit(benchmark::kMicrosecond);

// One value written with AutoFlush: the document goes to the file at once.
void BM_SettingsWriteAndFlush(benchmark::State& state) {
  const test::TempFolder folder;
  const std::string file = SettingsFile(folder);
  auto storage = test::OpenMainSettings(file);
  int contrast = 0;
  for (auto _ : state) storage->WriteInteger("CONTRAST", contrast++ % 48);
  storage.reset();
}
BENCHMARK(BM_SettingsWriteAndFlush)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ovg::bench
