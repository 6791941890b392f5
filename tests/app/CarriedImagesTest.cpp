/*
 * Checks the carried images and the code that reads them. Both streams must match the figures
 * test::Carried works out, and their headers must yield those versions and addresses; for the
 * sample images the figures themselves are pinned. Version formatting and MemoryReadStream's
 * clamping are checked on small hand-built buffers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/CarriedFigures.h"
#include "app/CarriedImages.h"
#include "app/ImageHeader.h"

namespace ovg {
namespace {

std::vector<std::uint8_t> ReadAll(ReadOnlyStream& stream) {
  // Rewinds before reading, so a stream left anywhere by an earlier read is still read whole; a
  // short read fails the expectation.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream.Size()));
  stream.SetPosition(0);
  EXPECT_EQ(stream.Read(bytes.data(), bytes.size()), bytes.size());
  return bytes;
}

TEST(CarriedImages, TheUpdaterReadsTheHeaderFieldsOfTheCarriedImages) {
  const auto& figures = test::Carried();
  auto bios = OpenCarriedImage(CarriedImage::Bios);
  auto flash = OpenCarriedImage(CarriedImage::Flash);
  ASSERT_EQ(ReadAll(*bios), figures.bios);
  ASSERT_EQ(ReadAll(*flash), figures.flash);
  EXPECT_EQ(std::string(figures.bios.begin(), figures.bios.begin() + 4), "ER14");
  EXPECT_EQ(std::string(figures.flash.begin(), figures.flash.begin() + 4), "ER14");

  const CarriedVersions v = ReadCarriedVersions(*bios, *flash);
  EXPECT_EQ(v.BiosImageVersion, (std::array<std::uint8_t, 3>{figures.biosMajor, figures.biosMinor, 0}));
  EXPECT_EQ(v.FlashImageVersion, (std::array<std::uint8_t, 2>{figures.flashMajor, figures.flashMinor}));
  EXPECT_EQ(v.BiosEndAddress, figures.biosEndAddress);
  // The end address is the start address plus the BIOS image size; with the sample figures,
  // 0x10E78 − 52856 (0xCE78) puts kBiosStartAddress at 0x4000.
  EXPECT_EQ(v.BiosEndAddress, kBiosStartAddress + static_cast<std::uint32_t>(bios->Size()));
  EXPECT_EQ(v.ToolLevel, 16);
  EXPECT_EQ(v.VersionText, figures.VersionText());
  EXPECT_EQ(v.TitleText, figures.Title());
  // ReadAll left both streams at their ends, so these show that ReadCarriedVersions leaves them at
  // position 0.
  EXPECT_EQ(bios->Position(), 0);
  EXPECT_EQ(flash->Position(), 0);
}

// The samples' own figures, which the other tests work out from whichever
// images are carried: this pins that working-out to known numbers.
TEST(CarriedImages, TheSampleImagesFigures) {
  if (!OVG_CARRIES_SAMPLE_IMAGES) {
    GTEST_SKIP() << "the build carries other images than resources/sample: the samples' figures do not apply";
  }
  const auto& figures = test::Carried();
  EXPECT_EQ(figures.bios.size(), 52856u);
  EXPECT_EQ(figures.flash.size(), 349358u);
  EXPECT_EQ(figures.biosEndAddress, 0x10E78u);
  // These agree with 512-byte blocks from 0x4000: 52856 bytes need 104 blocks, and the last one
  // starts at 0x4000 + 103 × 512 = 0x10E00.
  EXPECT_EQ(figures.biosBlocks, 104u);
  EXPECT_EQ(figures.BlockAddress(figures.biosBlocks - 1), 0x10E00u);
  EXPECT_EQ(figures.flashPages, 662u);
  EXPECT_EQ(figures.BiosLabel(), "v1.5");
  EXPECT_EQ(figures.DatabaseLabel(), "v1.0");
  EXPECT_EQ(figures.Title(), "Orvane-Gauge Update v1.5");
}

TEST(CarriedImages, ContentsAreNotMostlyZeroSoOffsetFaultsShow) {
  auto flash = OpenCarriedImage(CarriedImage::Flash);
  const auto f = ReadAll(*flash);
  std::size_t zeros = 0;
  for (auto byte : f) zeros += byte == 0;
  // Fewer than one byte in a hundred may be zero: for the 349358 sample bytes, at most 3492.
  EXPECT_LT(zeros, f.size() / 100);
}

struct VersionCase {
  std::uint8_t major, minor;
  const char* title;
  const char* label;
};

class VersionTextTest : public testing::TestWithParam<VersionCase> {};

TEST_P(VersionTextTest, TitleIsHexadecimalLabelIsDecimal) {
  const auto& c = GetParam();
  // The headers are all zero except BIOS bytes 12 and 13, the major and minor version, so only
  // those can shape the texts.
  std::vector<std::uint8_t> bios(52, 0), flash(6, 0);
  bios[12] = c.major;
  bios[13] = c.minor;
  MemoryReadStream b(bios), f(flash);
  const CarriedVersions v = ReadCarriedVersions(b, f);
  EXPECT_EQ(v.TitleText, std::string("Orvane-Gauge Update v") + c.title);
  EXPECT_EQ(FormatVersion(c.major, c.minor), c.label);
}

// 12 shows as C and 255 as FF in the title, while the label keeps decimal.
INSTANTIATE_TEST_SUITE_P(Versions, VersionTextTest,
                         testing::Values(VersionCase{1, 5, "1.5", "v1.5"}, VersionCase{1, 12, "1.C", "v1.12"},
                                         VersionCase{255, 0, "FF.0", "v255.0"}, VersionCase{0, 0, "0.0", "v0.0"}));

TEST(MemoryReadStream, ShortReadAtTheEndAndClampedPositions) {
  const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5};
  MemoryReadStream s(bytes);
  std::uint8_t out[4] = {9, 9, 9, 9};
  s.SetPosition(3);
  EXPECT_EQ(s.Read(out, 4), 2u);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[1], 5);
  EXPECT_EQ(out[2], 9);  // untouched past the short read
  EXPECT_EQ(s.Read(out, 4), 0u);
  // Positions clamp to the range 0 to Size: −7 becomes 0 and 99 becomes 5.
  s.SetPosition(-7);
  EXPECT_EQ(s.Position(), 0);
  s.SetPosition(99);
  EXPECT_EQ(s.Position(), 5);
}

}  // namespace
}  // namespace ovg
