#pragma once
// TSpecialProgress: a progress bar that fills from the left in a colour
// gradient, as one continuous bar (Solid) or as separate blocks, optionally
// with a caption or percentage over it.
//
// The whole picture lives in an off-screen image that is rebuilt only when
// something that shows has changed; painting on screen is one copy of it.
#include <functional>
#include <string>

#include "ui/Bitmap.h"
#include "ui/TextPainter.h"

namespace ovg::ui {

enum class TTextOption { toCaption, toFormat, toNoText, toPercent };
enum class TProgressBorder { bsNone, bsSingle };

class TSpecialProgress {
 public:
  struct Platform {
    const SystemColors* Colors = &ClassicSystemColors::Instance();
    const TextPainter* Text = nullptr;   // null: text options draw nothing
    std::function<void()> Invalidate;    // asks for a repaint; may be null
  };

  static constexpr int kDefaultWidth = 150;
  static constexpr int kDefaultHeight = 15;

  explicit TSpecialProgress(Platform platform);

  // Property setters ignore a value equal to the current one, and otherwise
  // rebuild the picture at once when what shows has changed.
  int Minimum() const { return minimum_; }
  void SetMinimum(int value);
  int Maximum() const { return maximum_; }
  void SetMaximum(int value);
  int Position() const { return position_; }
  void SetPosition(int value);
  TColor StartColor() const { return startColor_; }
  void SetStartColor(TColor color);
  TColor EndColor() const { return endColor_; }
  void SetEndColor(TColor color);
  bool Solid() const { return solid_; }
  void SetSolid(bool solid);
  bool GradientBlocks() const { return gradientBlocks_; }
  void SetGradientBlocks(bool on);
  TProgressBorder BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TProgressBorder style);
  TTextOption TextOption() const { return textOption_; }
  void SetTextOption(TTextOption option);
  bool TextCentered() const { return textCentered_; }
  void SetTextCentered(bool on);
  int Step() const { return step_; }
  void SetStep(int step) { step_ = step; }
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  // The platform's font (and so the text painter's output) has changed.
  void FontChanged();
  // The desktop's system colours changed: colours resolved when drawn
  // (Color, the frames) must be drawn again.
  void SystemColorsChanged() {
    bufferStale_ = true;
    RebuildBuffer();
  }

  // A new client size shows at the next paint, which finds the off-screen
  // image of the wrong size and rebuilds it.
  void SetClientSize(int width, int height);

  // While the control's settings are being loaded nothing is computed or
  // drawn; the end of loading computes the bar and draws it once.
  void BeginLoading() { loading_ = true; }
  void EndLoading();
  bool Loading() const { return loading_; }

  int PercentDone() const;

  // Painting on screen: the picture to copy to the client area at 0, 0, or
  // null when the client area is too small to paint anything.
  const Bitmap* Paint();

  // Internal state, read by the skin and by tests.
  int BarWidth() const { return barWidth_; }
  int BlockWidth() const { return blockWidth_; }
  int BlockCount() const { return blockCount_; }
  bool HasPartialBlock() const { return hasPartialBlock_; }
  int PartialWidth() const { return partialWidth_; }
  const Bitmap& Buffer() const { return buffer_; }
  // Number of times the off-screen image has been drawn.
  int RebuildCount() const { return rebuilds_; }
  // The text PaintText draws for the current settings (empty for toNoText).
  std::string Text() const;

 private:
  struct Channels {
    double R, G, B;
  };

  void RangeChanged(int oldPercent);
  void UpdateBarWidth();
  void RebuildBuffer();
  void PaintSolidGradient();
  void PaintBlocks();
  void PaintRemainder();
  void PaintText();
  void PaintBorder();
  void FillColumns(int first, int count, const Channels& color);
  Channels Step1() const;
  TColor Resolve(TColor c) const { return ResolveColor(c, *platform_.Colors); }
  void Frame(int inset, TColor topLeft, TColor bottomRight);
  bool ShowsPercent() const {
    return textOption_ == TTextOption::toFormat || textOption_ == TTextOption::toPercent;
  }

  Platform platform_;
  int minimum_ = 0;
  int maximum_ = 100;
  int position_ = 0;
  TColor startColor_ = clWhite;
  TColor endColor_ = clBlack;
  TColor startRgb_ = clWhite;
  TColor endRgb_ = clBlack;
  bool solid_ = false;
  bool gradientBlocks_ = false;
  TProgressBorder borderStyle_ = TProgressBorder::bsNone;
  TTextOption textOption_ = TTextOption::toNoText;
  bool textCentered_ = false;
  int step_ = 10;
  TColor color_ = clBtnFace;
  std::string caption_;
  int clientWidth_ = kDefaultWidth;
  int clientHeight_ = kDefaultHeight;
  bool loading_ = false;
  bool painting_ = false;

  Bitmap buffer_;
  bool bufferStale_ = true;
  int barWidth_ = 0;
  int blockWidth_ = 0;
  int blockCount_ = 0;
  bool hasPartialBlock_ = false;
  int partialWidth_ = 0;
  int rebuilds_ = 0;
};

// Formats `format` with one integer argument: "%d" (with optional "-" flag
// and width, e.g. "%3d") takes the value, "%%" is a percent sign. Any other
// use of "%" is copied as it stands. The caption is the user's text, so it
// never reaches a printf-style formatter.
std::string FormatWithInteger(const std::string& format, int value);

// What screen readers hear of the bar: how far it is, "50%".
inline std::string PercentText(int percentDone) { return std::to_string(percentDone) + "%"; }

}  // namespace ovg::ui
