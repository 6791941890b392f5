// Image files given with --bios and --database: read from real files and
// checked as the build checks the carried images.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/CarriedImages.h"
#include "app/ImageCheck.h"
#include "app/ReadOnlyStream.h"
#include "front/cli/ImageFiles.h"
#include "support/Files.h"
#include "support/TempFolder.h"

#ifdef OVG_IMAGE_CHECK
#include <sys/wait.h>

#include <cstdio>
#endif

namespace ovg::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A BIOS image of size bytes whose end address fits it, unless told otherwise.
Bytes Bios(std::size_t size, std::int64_t endAddress = -1) {
  Bytes bytes(size, 0x5A);
  if (size >= kSignatureLength) std::copy_n(kSignature, kSignatureLength, bytes.begin());
  const auto end = static_cast<std::uint32_t>(endAddress < 0 ? kBiosStartAddress + size : endAddress);
  if (size >= kBiosHeaderLength) WriteLittleEndian32(bytes.data() + kBiosEndAddressOffset, end);
  return bytes;
}

Bytes Flash(std::size_t size) {
  Bytes bytes(size, 0xA5);
  if (size >= kSignatureLength) std::copy_n(kSignature, kSignatureLength, bytes.begin());
  return bytes;
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct ImageCase {
  const char* name;
  CarriedImage image;
  Bytes bytes;
  const char* reason;  // nullptr: accepted
};

// Images at the edges of what a gauge takes, and why each refused one is:
// the one table of the image rule. The updater, ovgauge and the build's
// image check each have a case of their own showing that they apply it.
std::vector<ImageCase> Cases() {
  Bytes wrongSignature = Bios(1000);
  wrongSignature[3] = '3';
  return {
      {"bios ok", CarriedImage::Bios, Bios(52856), nullptr},
      {"bios fills the area", CarriedImage::Bios, Bios(kBiosCapacity), nullptr},
      {"flash ok", CarriedImage::Flash, Flash(349358), nullptr},
      {"flash fills the data flash", CarriedImage::Flash, Flash(kDataFlashCapacity), nullptr},
      {"empty", CarriedImage::Bios, {}, "is empty"},
      {"bios header cut", CarriedImage::Bios, Bios(51), "is 51 bytes, shorter than its 52-byte header"},
      {"flash header cut", CarriedImage::Flash, Flash(5), "is 5 bytes, shorter than its 6-byte header"},
      {"ER13", CarriedImage::Bios, wrongSignature, "does not begin with the signature \"ER14\""},
      {"end address off by one", CarriedImage::Bios, Bios(1000, kBiosStartAddress + 999),
       "has the end address 0x43E7 at offset 48, not 0x4000 plus its size (0x43E8)"},
      {"end address a block past the end", CarriedImage::Bios, Bios(1000, kBiosStartAddress + 1000 + 512),
       "has the end address 0x45E8 at offset 48, not 0x4000 plus its size (0x43E8)"},
      {"end address a block short of the end", CarriedImage::Bios, Bios(1000, kBiosStartAddress + 1000 - 512),
       "has the end address 0x41E8 at offset 48, not 0x4000 plus its size (0x43E8)"},
      {"end address below the BIOS area", CarriedImage::Bios, Bios(1000, 0),
       "has the end address 0x0 at offset 48, not 0x4000 plus its size (0x43E8)"},
      {"end address past the BIOS area", CarriedImage::Bios, Bios(52856, kBiosAreaEnd + 512),
       "has the end address 0x20200 at offset 48, not 0x4000 plus its size (0x10E78)"},
      {"bios too large", CarriedImage::Bios, Bios(kBiosCapacity + 1),
       "is 114689 bytes, more than the gauge's BIOS area holds (114688 bytes)"},
      {"flash too large", CarriedImage::Flash, Flash(kDataFlashCapacity + 1),
       "is 540673 bytes, more than the gauge's data flash holds (540672 bytes)"},
  };
}

TEST(ImageFiles, RefusesWhatTheGaugeCannotTakeAndSaysWhy) {
  const auto cases = Cases();
  test::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File("image.bin");
    test::WriteBytes(path, Text(c.bytes));
    std::string reason;
    const auto read = ReadImageFile(c.image, path, reason);
    if (c.reason == nullptr) {
      ASSERT_TRUE(read) << reason;
      EXPECT_EQ(*read, c.bytes);
    } else {
      EXPECT_FALSE(read);
      EXPECT_EQ(reason, c.reason);
    }
    // An update checks its images from their streams' header and size: the
    // same verdict, and the stream is left at its start.
    MemoryReadStream stream{std::span<const std::uint8_t>(c.bytes)};
    EXPECT_EQ(CheckImage(c.image, stream), c.reason == nullptr ? "" : c.reason);
    EXPECT_EQ(stream.Position(), 0);
  }
}

#ifdef OVG_IMAGE_CHECK
// What the build's image check tool prints for a file, and its exit status.
std::pair<std::string, int> BuildCheck(CarriedImage image, const std::string& path) {
  const std::string command = std::string("\"") + OVG_IMAGE_CHECK + "\" " +
                              (image == CarriedImage::Bios ? "bios" : "flash") + " \"" + path + "\"";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {"cannot start " + command, -1};
  std::string out;
  char buffer[512];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}
#endif

// The build checks the images it is to carry with the same rule, run by its
// image check tool: it refuses a file in the words --bios does.
TEST(ImageFiles, TheBuildRefusesAFileForTheSameReason) {
#ifndef OVG_IMAGE_CHECK
  GTEST_SKIP() << "the build's image check tool runs on the build machine only";
#else
  test::TempFolder folder;
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File("image.bin");
    test::WriteBytes(path, Text(c.bytes));
    std::string reason;
    ReadImageFile(c.image, path, reason);
    const auto [printed, status] = BuildCheck(c.image, path);
    EXPECT_EQ(printed, reason);
    EXPECT_EQ(status, c.reason == nullptr ? 0 : 1);
  }
#endif
}

TEST(ImageFiles, ACarriedImagePassesTheSameCheck) {
  EXPECT_EQ(CheckImage(CarriedImage::Bios, CarriedImageBytes(CarriedImage::Bios)), "");
  EXPECT_EQ(CheckImage(CarriedImage::Flash, CarriedImageBytes(CarriedImage::Flash)), "");
}

// Image files taken unsigned: these tests are about what a gauge can take.
ImageSources Files(std::optional<std::string> bios, std::optional<std::string> database) {
  ImageSources sources;
  sources.biosFile = std::move(bios);
  sources.databaseFile = std::move(database);
  sources.allowUnsigned = true;
  return sources;
}

TEST(ImageFiles, AMissingFileOrAFolderIsNamedInOneLine) {
  test::TempFolder folder;
  std::string error;
  auto images = UpdateImages::Load(Files(folder.File("nowhere.bin"), std::nullopt), error);
  EXPECT_FALSE(images);
  EXPECT_EQ(error.rfind("BIOS image " + folder.File("nowhere.bin") + " cannot be read: ", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);

  images = UpdateImages::Load(Files(std::nullopt, folder.Path().string()), error);
  EXPECT_FALSE(images);
  EXPECT_EQ(error, "database image " + folder.Path().string() + " is a folder");
}

TEST(ImageFiles, AFileTakesThePlaceOfOneCarriedImageOnly) {
  test::TempFolder folder;
  const Bytes bios = Bios(2000);
  test::WriteBytes(folder.File("bios.bin"), Text(bios));
  std::string error;
  const auto images = UpdateImages::Load(Files(folder.File("bios.bin"), std::nullopt), error);
  ASSERT_TRUE(images) << error;
  EXPECT_TRUE(images->FromFile(CarriedImage::Bios));
  EXPECT_FALSE(images->FromFile(CarriedImage::Flash));
  auto stream = images->Open(CarriedImage::Bios);
  EXPECT_EQ(stream->Size(), 2000);
  EXPECT_EQ(images->Open(CarriedImage::Flash)->Size(), static_cast<std::int64_t>(CarriedImageBytes(CarriedImage::Flash).size()));
}

}  // namespace
}  // namespace ovg::cli
