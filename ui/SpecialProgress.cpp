/*
 * Keeps the progress bar's settings, works out how many pixels of the inner width the bar covers,
 * and draws the whole control into one off-screen bitmap that Paint hands out. Each setter stores
 * its value and marks the bitmap stale only if the change can show. Where the bar width depends on
 * the change, it recomputes the width, then calls RebuildBuffer, which redraws only while the
 * bitmap is stale and loading is off. Drawing is layered: background, bar, text, frame.
 */
#include "ui/SpecialProgress.h"

#include <algorithm>
#include <cmath>

#include "ui/MulDiv.h"

namespace ovg::ui {
namespace {

// Rounds to the nearest whole number, halves to even: the processor's
// default rounding, which the gradient's colours are defined by.
std::uint8_t Channel(double value) {
  const double rounded = std::nearbyint(value);
  return static_cast<std::uint8_t>(std::clamp(rounded, 0.0, 255.0));
}

}  // namespace

TSpecialProgress::TSpecialProgress(Platform platform) : platform_(std::move(platform)) {}

int TSpecialProgress::PercentDone() const {
  // An empty range reads as 0 instead of dividing by zero. Otherwise the offset is scaled to
  // 0..100 in 64 bits, so position_ - minimum_ cannot overflow, with halves away from zero: 1 of
  // 0..3 gives 33, 2 gives 67.
  if (maximum_ == minimum_) return 0;
  return static_cast<int>(MulDivRounded(static_cast<std::int64_t>(position_) - minimum_, 100,
                                        static_cast<std::int64_t>(maximum_) - minimum_));
}

void TSpecialProgress::SetPosition(int value) {
  if (value == position_) return;
  const int oldPercent = PercentDone();
  position_ = value;
  if (position_ > maximum_)
    position_ = maximum_;
  else if (position_ < minimum_)
    position_ = minimum_;
  RangeChanged(oldPercent);
}

// A Maximum below Minimum collapses the range to Minimum; Position then
// takes the one value left, so it never lies outside the range.
void TSpecialProgress::SetMaximum(int value) {
  if (value == maximum_) return;
  const int oldPercent = PercentDone();
  maximum_ = value;
  if (maximum_ < minimum_) {
    maximum_ = minimum_;
    position_ = minimum_;
  } else if (position_ > maximum_) {
    position_ = maximum_;
  }
  RangeChanged(oldPercent);
}

void TSpecialProgress::SetMinimum(int value) {
  if (value == minimum_) return;
  const int oldPercent = PercentDone();
  minimum_ = value;
  if (minimum_ > maximum_) {
    minimum_ = maximum_;
    position_ = maximum_;
  } else if (position_ < minimum_) {
    position_ = minimum_;
  }
  RangeChanged(oldPercent);
}

// A change of the range or position shows only through the bar's width, or
// through a percentage text. A stale mark set earlier (while loading) is kept.
void TSpecialProgress::RangeChanged(int oldPercent) {
  // RebuildBuffer below acts only if something marked the bitmap stale: either a shown percentage
  // changed here, or the bar width changed, in which case UpdateBarWidth has already rebuilt and
  // cleared the mark.
  if (ShowsPercent() && PercentDone() != oldPercent) bufferStale_ = true;
  UpdateBarWidth();
  RebuildBuffer();
}

void TSpecialProgress::SetStartColor(TColor color) {
  if (color == startColor_) return;
  startColor_ = color;
  // The gradient ends are resolved once, when set; Color and the frame colours are resolved at
  // every rebuild.
  startRgb_ = Resolve(color);
  bufferStale_ = true;
  RebuildBuffer();
}

void TSpecialProgress::SetEndColor(TColor color) {
  if (color == endColor_) return;
  endColor_ = color;
  endRgb_ = Resolve(color);
  bufferStale_ = true;
  RebuildBuffer();
}

void TSpecialProgress::SetSolid(bool solid) {
  if (solid == solid_) return;
  solid_ = solid;
  bufferStale_ = true;
  UpdateBarWidth();
  RebuildBuffer();
}

void TSpecialProgress::SetGradientBlocks(bool on) {
  if (on == gradientBlocks_) return;
  gradientBlocks_ = on;
  if (solid_) return;
  bufferStale_ = true;
  RebuildBuffer();
}

void TSpecialProgress::SetBorderStyle(TProgressBorder style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  bufferStale_ = true;
  RebuildBuffer();
}

void TSpecialProgress::SetTextOption(TTextOption option) {
  if (option == textOption_) return;
  textOption_ = option;
  bufferStale_ = true;
  RebuildBuffer();
}

void TSpecialProgress::SetTextCentered(bool on) {
  if (on == textCentered_) return;
  textCentered_ = on;
  if (textOption_ == TTextOption::toNoText) return;
  bufferStale_ = true;
  RebuildBuffer();
}

void TSpecialProgress::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  bufferStale_ = true;
  RebuildBuffer();
}

void TSpecialProgress::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  if (textOption_ != TTextOption::toCaption && textOption_ != TTextOption::toFormat) return;
  bufferStale_ = true;
  RebuildBuffer();
}

void TSpecialProgress::FontChanged() {
  if (textOption_ == TTextOption::toNoText) return;
  bufferStale_ = true;
  RebuildBuffer();
}

void TSpecialProgress::SetClientSize(int width, int height) {
  if (width == clientWidth_ && height == clientHeight_) return;
  clientWidth_ = width;
  clientHeight_ = height;
  // Nothing is recomputed here: Paint finds the bitmap's size differing from the client's and
  // recomputes bar and picture itself.
  if (!painting_ && platform_.Invalidate) platform_.Invalidate();
}

void TSpecialProgress::EndLoading() {
  loading_ = false;
  UpdateBarWidth();
  RebuildBuffer();
}

void TSpecialProgress::UpdateBarWidth() {
  // With loading on, an empty range or a client under 2 pixels wide, the previous width stays. The
  // exact width scales the offset to the inner width, which is the client minus a frame pixel on
  // each side, rounded as in PercentDone.
  if (loading_ || maximum_ == minimum_ || clientWidth_ < 2) return;
  const int inner = clientWidth_ - 2;
  const int w = static_cast<int>(MulDivRounded(static_cast<std::int64_t>(position_) - minimum_, inner,
                                               static_cast<std::int64_t>(maximum_) - minimum_));
  int newWidth = w;
  if (!solid_) {
    // A block is two thirds of the client height wide, its last column being the gap; a height of
    // 1 or less gives no blocks and no bar.
    blockWidth_ = clientHeight_ * 2 / 3;
    if (blockWidth_ <= 0) {
      blockWidth_ = 0;
      blockCount_ = 0;
      hasPartialBlock_ = false;
      newWidth = 0;
    } else {
      const int n = w / blockWidth_;
      // n whole blocks fit in the exact width w; room is the space for one more, cut short near
      // the right edge; r is how far w reaches into it. With a client of 150 by 15 (block 10,
      // inner 148): at 50 %, w 74, n 7, room 10, r 4 gives 7 blocks and width 70; at 100 %, w 148,
      // n 14, room 8, r 8 gives a 15th block, partial and 8 wide, and width 148.
      const int room = std::min(blockWidth_, inner - n * blockWidth_);
      const int r = w % blockWidth_;
      // One more block only when the exact width covers more than half of
      // the space left for it.
      if (room < 2 * r) {
        blockCount_ = n + 1;
        hasPartialBlock_ = room < blockWidth_;
        partialWidth_ = room;
        newWidth = hasPartialBlock_ ? inner : blockCount_ * blockWidth_;
      } else {
        blockCount_ = n;
        hasPartialBlock_ = false;
        newWidth = n * blockWidth_;
      }
    }
  }
  if (newWidth != barWidth_) {
    barWidth_ = newWidth;
    bufferStale_ = true;
    RebuildBuffer();
  }
}

void TSpecialProgress::RebuildBuffer() {
  // While loading, the stale mark stays for EndLoading to act on. The mark is cleared before the
  // size check, so a client with no area draws nothing and the bitmap keeps its old size.
  if (!bufferStale_ || loading_) return;
  bufferStale_ = false;
  if (clientWidth_ <= 0 || clientHeight_ <= 0) return;
  buffer_.Reset(clientWidth_, clientHeight_, Resolve(color_));
  if (solid_)
    PaintSolidGradient();
  else
    PaintBlocks();
  // The text lies over the bar, the frame over everything.
  PaintRemainder();
  PaintText();
  PaintBorder();
  ++rebuilds_;
  if (!painting_ && platform_.Invalidate) platform_.Invalidate();
}

TSpecialProgress::Channels TSpecialProgress::Step1() const {
  // Per-column change of each channel, spread over the current bar width rather than the inner
  // width, so a short bar packs the whole colour run into fewer columns; callers return first when
  // barWidth_ is 0.
  const double w = barWidth_;
  return {(RedOf(endRgb_) - RedOf(startRgb_)) / w, (GreenOf(endRgb_) - GreenOf(startRgb_)) / w,
          (BlueOf(endRgb_) - BlueOf(startRgb_)) / w};
}

void TSpecialProgress::FillColumns(int first, int count, const Channels& c) {
  buffer_.FillRect({first, 1, first + count, clientHeight_ - 1}, MakeRgb(Channel(c.R), Channel(c.G), Channel(c.B)));
}

void TSpecialProgress::PaintSolidGradient() {
  if (barWidth_ == 0) return;
  const Channels start{double(RedOf(startRgb_)), double(GreenOf(startRgb_)), double(BlueOf(startRgb_))};
  if (startRgb_ == endRgb_) {
    FillColumns(1, barWidth_, start);
    return;
  }
  // Each column from the start colour, not by accumulation: the right end
  // stops one step short of the end colour.
  const Channels step = Step1();
  for (int i = 1; i <= barWidth_; ++i) {
    // White to black over 100 columns steps each channel by -2.55, so column 100 gets 255 - 99 *
    // 2.55 = 2.55, which rounds to 3.
    const double k = i - 1;
    FillColumns(i, 1, {start.R + k * step.R, start.G + k * step.G, start.B + k * step.B});
  }
}

void TSpecialProgress::PaintBlocks() {
  if (barWidth_ == 0 || blockWidth_ == 0) return;
  // Block k fills columns 1 + k * blockWidth_ to (k + 1) * blockWidth_ - 1, and its gap is the
  // next column; a partial block starts right after the last full block's gap.
  const int fullBlocks = hasPartialBlock_ ? blockCount_ - 1 : blockCount_;
  const int partialLeft = fullBlocks * blockWidth_ + 1;
  Channels running{double(RedOf(startRgb_)), double(GreenOf(startRgb_)), double(BlueOf(startRgb_))};
  const bool flat = startRgb_ == endRgb_;
  const Channels step = flat ? Channels{0, 0, 0} : Step1();
  auto advance = [&](double times) {
    running.R += times * step.R;
    running.G += times * step.G;
    running.B += times * step.B;
  };

  // Plain blocks take one colour each, the gradient's value at the block's first column, so
  // running advances a whole block width per block.
  if (flat || !gradientBlocks_) {
    for (int k = 0; k < fullBlocks; ++k) {
      FillColumns(1 + k * blockWidth_, blockWidth_ - 1, running);
      advance(blockWidth_);
    }
    if (hasPartialBlock_) FillColumns(partialLeft, partialWidth_, running);
  } else {
    for (int k = 0; k < fullBlocks; ++k) {
      for (int x = 1 + k * blockWidth_; x < (k + 1) * blockWidth_; ++x) {
        FillColumns(x, 1, running);
        advance(1);
      }
      advance(1);  // the gap column
    }
    if (hasPartialBlock_) {
      for (int x = partialLeft; x < partialLeft + partialWidth_; ++x) {
        FillColumns(x, 1, running);
        advance(1);
      }
    }
  }
  const TColor gap = Resolve(color_);
  for (int k = 1; k <= fullBlocks; ++k)
    buffer_.FillRect({k * blockWidth_, 1, k * blockWidth_ + 1, clientHeight_ - 1}, gap);
}

void TSpecialProgress::PaintRemainder() {
  if (barWidth_ < clientWidth_ - 2)
    buffer_.FillRect({barWidth_ + 1, 1, clientWidth_ - 1, clientHeight_ - 1}, Resolve(color_));
}

std::string TSpecialProgress::Text() const {
  switch (textOption_) {
    case TTextOption::toCaption: return caption_;
    case TTextOption::toFormat: return FormatWithInteger(caption_, PercentDone());
    case TTextOption::toPercent: return std::to_string(PercentDone()) + "%";
    case TTextOption::toNoText: break;
  }
  return {};
}

void TSpecialProgress::PaintText() {
  if (textOption_ == TTextOption::toNoText || platform_.Text == nullptr) return;
  const std::string text = Text();
  const TextSize size = platform_.Text->Measure(text);
  // Text centres on the whole client or on the bar alone; text wider than that reference, and any
  // text over an empty bar, starts at the left edge.
  const int reference = textCentered_ ? clientWidth_ : barWidth_;
  const int x = std::max((reference - size.Width) / 2, 0);
  const int y = std::max((clientHeight_ - size.Height) / 2, 0);
  platform_.Text->Draw(buffer_, x, y, text);
}

// One frame `inset` pixels inside the client edge: top and left edges in the
// first colour, bottom and right edges (and so the top-right and bottom-left
// corners) in the second.
void TSpecialProgress::Frame(int inset, TColor topLeft, TColor bottomRight) {
  const int l = inset, t = inset, r = clientWidth_ - 1 - inset, b = clientHeight_ - 1 - inset;
  if (r < l || b < t) return;
  const TColor tl = Resolve(topLeft), br = Resolve(bottomRight);
  buffer_.FillRect({l, t, r, t + 1}, tl);
  buffer_.FillRect({l, t, l + 1, b}, tl);
  buffer_.FillRect({r, t, r + 1, b + 1}, br);
  buffer_.FillRect({l, b, r + 1, b + 1}, br);
}

void TSpecialProgress::PaintBorder() {
  if (borderStyle_ == TProgressBorder::bsNone) {
    Frame(0, color_, color_);
    return;
  }
  // A border is three nested frames drawn over the bar, so the frames at insets 1 and 2 hide the
  // bar's first two columns and its top and bottom two rows.
  Frame(0, clBtnFace, clBtnFace);
  Frame(1, clBtnShadow, clBtnHighlight);
  Frame(2, cl3DDkShadow, clBtnFace);
}

const Bitmap* TSpecialProgress::Paint() {
  painting_ = true;
  // painting_ keeps RebuildBuffer from asking for another repaint. A bitmap of the wrong size, as
  // after SetClientSize, is rebuilt here with the bar width recomputed.
  if (buffer_.Width() != clientWidth_ || buffer_.Height() != clientHeight_) {
    bufferStale_ = true;
    UpdateBarWidth();
    RebuildBuffer();
  }
  painting_ = false;
  if (clientWidth_ <= 2 || clientHeight_ <= 2) return nullptr;
  // While loading the picture may not exist yet.
  if (buffer_.Width() != clientWidth_ || buffer_.Height() != clientHeight_) return nullptr;
  return &buffer_;
}

// Copies the format character by character; every "%d" takes the same value, so "%d of %d" with 5
// gives "5 of 5". An unrecognised "%" is emitted alone and copying resumes at the next character,
// so its flag and digits come out as text.
std::string FormatWithInteger(const std::string& format, int value) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    const bool left = j < format.size() && format[j] == '-';
    if (left) ++j;
    std::size_t width = 0;
    // Digits stop being read once the width reaches 1000, and the digit left over is not "d":
    // "%12345d" reads 1234, stops at "5" and comes out unchanged.
    while (j < format.size() && format[j] >= '0' && format[j] <= '9' && width < 1000)
      width = width * 10 + static_cast<std::size_t>(format[j++] - '0');
    if (j < format.size() && (format[j] == 'd' || format[j] == 'D')) {
      std::string number = std::to_string(value);
      if (number.size() < width) {
        const std::string pad(width - number.size(), ' ');
        // A "-" flag pads on the right, otherwise on the left, and a longer number is never cut:
        // with 5, "%3d" gives "  5" and "%-3d" gives "5  ".
        number = left ? number + pad : pad + number;
      }
      out += number;
      i = j;
      continue;
    }
    out += '%';
  }
  return out;
}

}  // namespace ovg::ui
