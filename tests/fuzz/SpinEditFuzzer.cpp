// The contrast field (whole numbers 0..47) under any sequence of typing,
// deleting, pasting, selecting, arrow keys, wheel turns, spin-button steps
// and focus changes. Whatever the user does, the field must read as a value
// inside its range, since that value goes to the gauge as its contrast.
//
// Input layout: a sequence of actions, each an operation byte followed by
// its operands (see the switch below).
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/FuzzInput.h"
#include "ui/SpinEdit.h"
#include "ui/Timer.h"

namespace ovg::fuzz {
namespace {

class IdleTimer final : public ui::Timer {
 public:
  void Start(unsigned) override {}
  void Stop() override {}
};

// Paste as the edit control does it: the clipboard text replaces the
// selection without passing the key filter, the caret ends after it.
void Paste(ui::TextEditBuffer& edit, const std::string& clip) {
  const std::string text = edit.Text();
  const auto start = std::min(static_cast<std::size_t>(edit.SelStart()), text.size());
  const auto length = std::min(static_cast<std::size_t>(edit.SelLength()), text.size() - start);
  edit.SetText(text.substr(0, start) + clip + text.substr(start + length));
  edit.SetSel(static_cast<int>(start + clip.size()), 0);
}

}  // namespace
}  // namespace ovg::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ovg;
  using namespace ovg::fuzz;
  using ui::SpinKey;
  FuzzInput input(data, size);
  ui::TextEditBuffer edit;
  IdleTimer timer;
  ui::TSpinEdit::Platform platform;
  platform.Edit = &edit;
  platform.RepeatTimer = &timer;
  auto spin = std::make_unique<ui::TSpinEdit>(platform);
  edit.Changed = [&spin] { spin->Change(); };
  spin->SetMaxValue(47);
  spin->SetValue(20);

  for (int steps = 0; !input.Empty() && steps < 200; ++steps) {
    switch (input.Byte() % 10) {
      case 0: {
        const char c = static_cast<char>(input.Byte());
        if (spin->KeyPress(c) && spin->CanCutOrPaste()) edit.Type(c);
        break;
      }
      case 1:
        if (spin->CanCutOrPaste()) edit.Delete();
        break;
      case 2:
        spin->KeyDown(input.Byte() % 2 ? SpinKey::Up : SpinKey::Down);
        break;
      case 3:
        spin->Wheel(static_cast<std::int16_t>(input.Word()));
        break;
      case 4:
        if (spin->CanCutOrPaste()) Paste(edit, input.Text(input.Byte() % 64));
        break;
      case 5: {
        const int start = input.Byte() % 8;
        edit.SetSel(start, input.Byte() % 8);
        break;
      }
      case 6:
        spin->FocusEntered(input.Byte() % 2 != 0);
        break;
      case 7:
        spin->FocusLost();
        break;
      case 8:
        input.Byte() % 2 ? spin->UpStep() : spin->DownStep();
        break;
      case 9:
        edit.SelectAll();
        break;
    }
    const int value = spin->AsInteger();
    Check(value >= 0 && value <= 47, "contrast field outside 0..47");
    Check(spin->Value() == value, "contrast field is not a whole number");
  }
  return 0;
}
