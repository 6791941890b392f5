// The settings round trip in memory: the storage parses the text and
// renders it again exactly as it does for its file (the file path adds only
// the reading and the replacing write), so this target can run the parser,
// the typed reads and the rendering tens of thousands of times a second.
//
// Input layout: see fuzz/SettingsRoundTrip.h.
#include "fuzz/SettingsRoundTrip.h"

namespace ovg::fuzz {
namespace {

// One storage, set up as the program sets its own up, serves both loads of
// a run: loading replaces its whole document. Each run makes its own, so a
// run ends with everything it allocated freed again (libFuzzer takes a
// run that ends holding more memory than it started with for a possible
// leak, and runs it again to see).
class TextMedium final : public SettingsMedium {
 public:
  void Put(const std::string& text) override { text_ = text; }
  TAppIniFileStorage& Open() override {
    storage_->SetAsString(text_);
    return *storage_;
  }
  void Save(TAppIniFileStorage& storage) override { text_ = storage.AsString(); }

 private:
  std::string text_;
  std::unique_ptr<TAppIniFileStorage> storage_ = ProgramStorage("");
};

}  // namespace
}  // namespace ovg::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovg::fuzz::TextMedium medium;
  ovg::fuzz::CheckSettingsRoundTrip(data, size, medium);
  return 0;
}
