#include "ui/win32/ProgressControl.h"

#include "ui/win32/Gdi.h"

namespace ovg::ui::win32 {

HFONT GdiTextPainter::EffectiveFont() const {
  return font_ ? font_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

TextSize GdiTextPainter::Measure(const std::string& text) const {
  MemoryDc dc;
  if (!dc) return {};
  ScopedSelect font(dc.Get(), EffectiveFont());
  SIZE size{};
  GetTextExtentPoint32A(dc.Get(), text.c_str(), static_cast<int>(text.size()), &size);
  return {size.cx, size.cy};
}

// GDI draws on a DIB copy of the picture, which is then read back: the
// picture stays ours and the text gets the font's own rendering.
void GdiTextPainter::Draw(Bitmap& target, int x, int y, const std::string& text) const {
  DibCanvas canvas(target.Width(), target.Height());
  if (!canvas.Valid()) return;
  canvas.CopyFrom(target);
  {
    ScopedSelect font(canvas.Dc(), EffectiveFont());
    SetBkMode(canvas.Dc(), TRANSPARENT);
    SetTextColor(canvas.Dc(), color_);
    TextOutA(canvas.Dc(), x, y, text.c_str(), static_cast<int>(text.size()));
  }
  canvas.CopyTo(target);
}

ProgressControl::ProgressControl() {
  TSpecialProgress::Platform platform;
  platform.Colors = &Win32SystemColors::Instance();
  platform.Text = &text_;
  platform.Invalidate = [this] {
    UpdateText();
    Invalidate();
  };
  model_ = std::make_unique<TSpecialProgress>(std::move(platform));
}

// The window text is what a screen reader says of the bar: how far it is, as
// a percentage. It is stored past our own WM_SETTEXT, which sets the model's
// caption instead.
void ProgressControl::UpdateText() {
  if (!hwnd_ || !model_) return;
  const std::string text = PercentText(model_->PercentDone());
  char current[16] = "";
  GetWindowTextA(hwnd_, current, sizeof current);
  if (text != current) DefWindowProcA(hwnd_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::unique_ptr<ProgressControl> ProgressControl::Create(const CreateArgs& args) {
  if (!RegisterControlClass(kClassName, 0)) return nullptr;
  std::unique_ptr<ProgressControl> control(new ProgressControl());
  TSpecialProgress& bar = *control->model_;
  // Like a loaded window description: settings first, one picture at the end.
  bar.BeginLoading();
  if (!control->CreateControl(kClassName, 0, args)) return nullptr;
  RECT rc;
  GetClientRect(control->hwnd_, &rc);
  bar.SetClientSize(rc.right, rc.bottom);
  control->text_.SetFont(args.Font);
  control->fontColor_ = args.FontColor;
  control->text_.SetColor(ResolveColor(args.FontColor, Win32SystemColors::Instance()));
  bar.SetMinimum(args.Minimum);
  bar.SetMaximum(args.Maximum);
  bar.SetPosition(args.Position);
  bar.SetStartColor(args.StartColor);
  bar.SetEndColor(args.EndColor);
  bar.SetSolid(args.Solid);
  bar.SetGradientBlocks(args.GradientBlocks);
  bar.SetBorderStyle(args.BorderStyle);
  bar.SetTextOption(args.TextOption);
  bar.SetTextCentered(args.TextCentered);
  bar.SetCaption(args.Caption);
  bar.SetColor(args.Color);
  bar.EndLoading();
  control->UpdateText();
  return control;
}

void ProgressControl::PaintTo(HDC dc) {
  if (const Bitmap* picture = model_->Paint()) BlitBitmap(dc, 0, 0, *picture);
}

LRESULT ProgressControl::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      model_->SetClientSize(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_SETFONT:
      text_.SetFont(reinterpret_cast<HFONT>(wParam));
      model_->FontChanged();
      if (LOWORD(lParam)) Invalidate();
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(text_.Font());
    case WM_SETTEXT:
      model_->SetCaption(reinterpret_cast<const char*>(lParam) ? reinterpret_cast<const char*>(lParam) : "");
      break;
    case WM_SYSCOLORCHANGE:
      // System colours are resolved when drawn: draw again.
      text_.SetColor(ResolveColor(fontColor_, Win32SystemColors::Instance()));
      model_->SystemColorsChanged();
      break;
  }
  return PaintedControl::HandleMessage(message, wParam, lParam);
}

}  // namespace ovg::ui::win32
