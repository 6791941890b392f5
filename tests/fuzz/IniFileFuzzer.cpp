// The settings round trip through a real file: written with the storage's
// replacing write (temporary file, forced to disk, renamed), read back from
// disk. Slow by nature, a few hundred runs a second; fuzz_ini_text runs the
// same check in memory at full speed.
//
// Input layout: see fuzz/SettingsRoundTrip.h.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fuzz/SettingsRoundTrip.h"

namespace ovg::fuzz {
namespace {

class FileMedium final : public SettingsMedium {
 public:
  FileMedium() {
    const auto folder = std::filesystem::temp_directory_path() / ("ovg_fuzz_ini_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    file_ = (folder / "OVGauge_Up.ini").string();
  }
  void Put(const std::string& text) override {
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out << text;
  }
  // A new storage each time, as a new start of the program makes one.
  TAppIniFileStorage& Open() override {
    storage_.reset();
    storage_ = ProgramStorage(file_);
    return *storage_;
  }
  void Save(TAppIniFileStorage& storage) override { storage.Flush(); }

 private:
  std::string file_;
  std::unique_ptr<TAppIniFileStorage> storage_;
};

}  // namespace
}  // namespace ovg::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ovg::fuzz::FileMedium medium;
  ovg::fuzz::CheckSettingsRoundTrip(data, size, medium);
  return 0;
}
