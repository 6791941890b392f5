// The settings round trip in memory: the storage parses the text and
// renders it again exactly as it does for its file (the file path adds only
// the reading and the replacing write), so this target can run the parser,
// the typed reads and the rendering tens of thousands of times a second.
//
// Input layout: see fuzz/SettingsRoundTrip.h.
#include "fuzz/SettingsRoundTrip.h"

namespace ovg::fuzz {
namespace {

class TextMedium final : public SettingsMedium {
 public:
  void Put(const std::string& text) override { text_ = text; }
  std::unique_ptr<TAppIniFileStorage> Open() override {
    auto storage = ProgramStorage("");
    storage->SetAsString(text_);
    return storage;
  }
  void Save(TAppIniFileStorage& storage) override { text_ = storage.AsString(); }

 private:
  std::string text_;
};

}  // namespace
}  // namespace ovg::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovg::fuzz::TextMedium medium;
  ovg::fuzz::CheckSettingsRoundTrip(data, size, medium);
  return 0;
}
