#pragma once
// The gradient progress bar as a child window. The model keeps the finished
// picture off-screen; a paint copies it in one transfer. Text is measured
// and drawn with GDI in the control's font. The window text reads the
// position as a percentage ("50%"), for screen readers; WM_SETTEXT sets the
// model's caption.
#include <windows.h>

#include <memory>
#include <string>

#include "ui/SpecialProgress.h"
#include "ui/win32/PaintedControl.h"

namespace ovg::ui::win32 {

// Text in a GDI font on the model's picture.
class GdiTextPainter final : public TextPainter {
 public:
  void SetFont(HFONT font) { font_ = font; }
  HFONT Font() const { return font_; }
  void SetColor(TColor rgb) { color_ = rgb; }
  TextSize Measure(const std::string& text) const override;
  void Draw(Bitmap& target, int x, int y, const std::string& text) const override;

 private:
  HFONT EffectiveFont() const;
  HFONT font_ = nullptr;  // not owned
  TColor color_ = clBlack;
};

class ProgressControl final : public PaintedControl {
 public:
  static constexpr const char* kClassName = "OvgSpecialProgress";

  struct CreateArgs : ControlArgs {
    CreateArgs() {
      Width = TSpecialProgress::kDefaultWidth;
      Height = TSpecialProgress::kDefaultHeight;
    }
    int Minimum = 0, Maximum = 100, Position = 0;
    TColor StartColor = clWhite, EndColor = clBlack;
    bool Solid = false, GradientBlocks = false;
    TProgressBorder BorderStyle = TProgressBorder::bsNone;
    TTextOption TextOption = TTextOption::toNoText;
    bool TextCentered = false;
    std::string Caption;
    TColor Color = clBtnFace;          // unfilled part, gaps and flat frame
    TColor FontColor = clWindowText;
    HFONT Font = nullptr;              // not owned; null: the default GUI font
  };

  static std::unique_ptr<ProgressControl> Create(const CreateArgs& args);

  TSpecialProgress& Model() { return *model_; }
  int Position() const { return model_->Position(); }
  void SetPosition(int value) { model_->SetPosition(value); }
  int Maximum() const { return model_->Maximum(); }
  void SetMaximum(int value) { model_->SetMaximum(value); }
  int Minimum() const { return model_->Minimum(); }
  void SetMinimum(int value) { model_->SetMinimum(value); }

  void PaintTo(HDC dc) override;

 private:
  ProgressControl();
  void UpdateText();
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  GdiTextPainter text_;
  // As given: a system colour is resolved again when the desktop's change.
  TColor fontColor_ = clWindowText;
  std::unique_ptr<TSpecialProgress> model_;
};

}  // namespace ovg::ui::win32
