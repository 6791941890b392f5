#include <gtest/gtest.h>

#include "base/Exception.h"
#include "ui/BmpFile.h"
#include "ui/LedImages.h"

namespace ovg::ui {
namespace {

// The resource files are generated once and committed; a change of the pixel
// table without regenerating them would make the Windows lamp differ.
TEST(LedBitmapFiles, CommittedFilesHoldTheModelsPixels) {
  const std::string dir = OVG_LED_BITMAP_DIR;
  EXPECT_EQ(ReadBmp4File(dir + "/CustomLEDGREEN.bmp"), BuildLedLampImage());
  EXPECT_EQ(ReadBmp4File(dir + "/CustomLEDMASK.bmp"), BuildLedMaskImage());
}

TEST(LedBitmapFiles, FormatIsFourBitsWithSixteenColours) {
  const auto bytes = EncodeBmp4(BuildLedLampImage());
  ASSERT_GE(bytes.size(), 54u);
  EXPECT_EQ(bytes[28], 4);                       // bits per pixel
  EXPECT_EQ(bytes[46], 16);                      // palette entries
  EXPECT_EQ(bytes.size(), 14u + 40 + 64 + 12 * 17);  // rows padded to 12 bytes
}

TEST(LedBitmapFiles, DecodingRejectsDamagedFiles) {
  const auto good = EncodeBmp4(BuildLedMaskImage());
  auto truncated = good;
  truncated.resize(good.size() - 5);
  auto wrongDepth = good;
  wrongDepth[28] = 8;
  auto notBmp = good;
  notBmp[0] = 'X';
  for (const auto* bytes : {&truncated, &wrongDepth, &notBmp})
    EXPECT_THROW(DecodeBmp4(*bytes), Exception);
}

TEST(LedBitmapFiles, EncodingRefusesColoursOutsideThePalette) {
  Bitmap image(3, 3, clBlack);
  image.SetColor(1, 1, MakeRgb(1, 2, 3));
  EXPECT_THROW(EncodeBmp4(image), Exception);
}

}  // namespace
}  // namespace ovg::ui
