// The settings round trip through a real file: written with the storage's
// replacing write (temporary file, forced to disk, renamed), read back from
// disk. Slow by nature: a few hundred runs a second where each write is
// forced to a disk, a few thousand on a memory-backed temporary folder;
// fuzz_ini_text runs the same check in memory at full speed.
//
// Input layout: see fuzz/SettingsRoundTrip.h.
#include <fstream>

#include "fuzz/SettingsRoundTrip.h"
#include "support/TempFolder.h"

namespace ovg::fuzz {
namespace {

// The settings file of this process, in a folder of its own under the
// temporary folder (TMPDIR), made once and removed when the process ends.
const std::string& SettingsFile() {
  static const ovg::test::TempFolder folder;
  static const std::string file = folder.File("OVGauge_Up.ini");
  return file;
}

// Made for each run, so a run ends with everything it allocated freed
// again (libFuzzer runs an input a second time to look for a leak when it
// does not).
class FileMedium final : public SettingsMedium {
 public:
  void Put(const std::string& text) override {
    std::ofstream out(SettingsFile(), std::ios::binary | std::ios::trunc);
    out << text;
  }
  // A new storage each time, as a new start of the program makes one.
  TAppIniFileStorage& Open() override {
    storage_.reset();
    storage_ = ProgramStorage(SettingsFile());
    return *storage_;
  }
  void Save(TAppIniFileStorage& storage) override { storage.Flush(); }

 private:
  std::unique_ptr<TAppIniFileStorage> storage_;
};

}  // namespace
}  // namespace ovg::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovg::fuzz::FileMedium medium;
  ovg::fuzz::CheckSettingsRoundTrip(data, size, medium);
  return 0;
}
