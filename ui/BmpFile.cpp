/*
 * Reads and writes uncompressed 4-bit BMP files whose pixels are indices into a palette of at most
 * 16 colours. EncodeBmp4 always writes StandardPalette16 after a 14-byte file header and a 40-byte
 * info header, and it fails on any pixel that is not exactly one of those colours. DecodeBmp4
 * accepts any palette of up to 16 entries and either row order. Header fields are little-endian
 * and go through the Put and Get helpers, and the two file functions only move bytes between disk
 * and these.
 */
#include "ui/BmpFile.h"

#include <fstream>
#include <iterator>

#include "base/Exception.h"

namespace ovg::ui {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
// Sixteen entries of four bytes each: blue, green, red and a zero byte.
constexpr std::size_t kPaletteSize = 16 * 4;

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
std::uint32_t Get16(const std::vector<std::uint8_t>& in, std::size_t at) {
  return in[at] | (static_cast<std::uint32_t>(in[at + 1]) << 8);
}
std::uint32_t Get32(const std::vector<std::uint8_t>& in, std::size_t at) {
  return Get16(in, at) | (Get16(in, at + 2) << 16);
}

// Bytes per row at 4 bits a pixel, rounded up to a multiple of 4: width 10 needs 40 bits, so (40 +
// 31) / 32 * 4 = 8 bytes, and width 1 still takes 4.
std::size_t RowStride(int width) { return (static_cast<std::size_t>(width) * 4 + 31) / 32 * 4; }

}  // namespace

const std::vector<TColor>& StandardPalette16() {
  static const std::vector<TColor> palette = {
      MakeRgb(0, 0, 0),       MakeRgb(128, 0, 0),   MakeRgb(0, 128, 0),   MakeRgb(128, 128, 0),
      MakeRgb(0, 0, 128),     MakeRgb(128, 0, 128), MakeRgb(0, 128, 128), MakeRgb(192, 192, 192),
      MakeRgb(128, 128, 128), MakeRgb(255, 0, 0),   MakeRgb(0, 255, 0),   MakeRgb(255, 255, 0),
      MakeRgb(0, 0, 255),     MakeRgb(255, 0, 255), MakeRgb(0, 255, 255), MakeRgb(255, 255, 255)};
  return palette;
}

std::vector<std::uint8_t> EncodeBmp4(const Bitmap& image) {
  const auto& palette = StandardPalette16();
  const std::size_t stride = RowStride(image.Width());
  const std::size_t imageSize = stride * static_cast<std::size_t>(image.Height());
  // Pixel data starts right after the headers and the palette, at byte 14 + 40 + 64 = 118.
  const std::size_t offset = kFileHeaderSize + kInfoHeaderSize + kPaletteSize;

  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, static_cast<std::uint32_t>(offset + imageSize));
  Put32(out, 0);
  Put32(out, static_cast<std::uint32_t>(offset));
  Put32(out, kInfoHeaderSize);
  Put32(out, static_cast<std::uint32_t>(image.Width()));
  Put32(out, static_cast<std::uint32_t>(image.Height()));  // positive: bottom-up rows
  Put16(out, 1);                                            // planes
  Put16(out, 4);                                            // bits per pixel
  Put32(out, 0);                                            // no compression
  Put32(out, static_cast<std::uint32_t>(imageSize));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 16);  // colours used
  Put32(out, 0);
  for (TColor c : palette) {
    out.push_back(BlueOf(c));
    out.push_back(GreenOf(c));
    out.push_back(RedOf(c));
    out.push_back(0);
  }
  // Stored rows run from the bottom of the picture to its top, which is what the positive height
  // written above declares.
  for (int y = image.Height() - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(stride, 0);
    for (int x = 0; x < image.Width(); ++x) {
      const TColor c = image.GetColor(x, y);
      std::size_t index = 0;
      while (index < palette.size() && palette[index] != c) ++index;
      if (index == palette.size()) throw Exception("Colour outside the 16-colour palette");
      // The even column goes into the high nibble, so palette indices 2 and 9 in columns 0 and 1
      // pack to 0x29.
      row[static_cast<std::size_t>(x) / 2] |=
          static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

Bitmap DecodeBmp4(const std::vector<std::uint8_t>& in) {
  if (in.size() < kFileHeaderSize + kInfoHeaderSize || in[0] != 'B' || in[1] != 'M')
    throw Exception("Not a bitmap file");
  // The size check above keeps every fixed-offset field read here, up to byte 50, inside the
  // buffer.
  const std::uint32_t offset = Get32(in, 10);
  const std::uint32_t headerSize = Get32(in, 14);
  const auto width = static_cast<std::int32_t>(Get32(in, 18));
  const auto height = static_cast<std::int32_t>(Get32(in, 22));
  const std::uint32_t bits = Get16(in, 28);
  const std::uint32_t compression = Get32(in, 30);
  std::uint32_t colors = Get32(in, 46);
  // A count of 0 stands for the full 16 entries that a 4-bit palette can hold.
  if (colors == 0) colors = 16;
  if (headerSize < kInfoHeaderSize || bits != 4 || compression != 0 || colors > 16)
    throw Exception("Unsupported bitmap format");
  if (width <= 0 || width > 4096 || height == 0 || height > 4096 || height < -4096)
    throw Exception("Bitmap size out of range");
  // The palette follows the info header at whatever size the file declares, so files with longer
  // headers are read correctly.
  const std::size_t paletteAt = kFileHeaderSize + headerSize;
  // A negative height marks rows stored from top to bottom.
  const int rows = height < 0 ? -height : height;
  const std::size_t stride = RowStride(width);
  // Offset is compared with the size before in.size() - offset is taken, so the unsigned
  // subtraction cannot wrap.
  if (paletteAt + colors * 4 > in.size() || offset > in.size() ||
      in.size() - offset < stride * static_cast<std::size_t>(rows))
    throw Exception("Bitmap file is truncated");

  Bitmap image(width, rows);
  for (int r = 0; r < rows; ++r) {
    // In a bottom-up file the first stored row is the bottom one: with 3 rows, stored row 0
    // becomes y = 2.
    const int y = height < 0 ? r : rows - 1 - r;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t packed = in[offset + static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(x) / 2];
      const std::size_t index = x % 2 == 0 ? packed >> 4 : packed & 0x0F;
      // A nibble can name up to 15, so an index beyond a shorter palette is refused instead of
      // being read past the palette.
      if (index >= colors) throw Exception("Bitmap pixel outside its palette");
      const std::size_t p = paletteAt + index * 4;
      image.SetColor(x, y, MakeRgb(in[p + 2], in[p + 1], in[p]));
    }
  }
  return image;
}

void WriteBmp4File(const std::string& path, const Bitmap& image) {
  // The image is encoded before the file is opened, so a colour outside the palette throws without
  // truncating an existing file.
  const auto bytes = EncodeBmp4(image);
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The stream is checked only after writing, which catches a failed open as well as a failed
  // write.
  if (!file) throw Exception("Cannot write " + path);
}

Bitmap ReadBmp4File(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw Exception("Cannot read " + path);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return DecodeBmp4(bytes);
}

}  // namespace ovg::ui
