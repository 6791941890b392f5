// The clean-up of temporary files that killed writers left beside the
// settings file: a write removes those of its own file that no writer holds,
// and leaves alone the one a running writer holds and those of other files.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Files.h"
#include "support/TempFolder.h"
#include "storage/FileAccess.h"

namespace ovg {
namespace {

using test::TempFolder;
using test::WriteBytes;

TEST(AbandonedTempFiles, AWriteRemovesOnlyThoseOfItsFileThatNoWriterHolds) {
  TempFolder folder;
  const std::string file = folder.File("OVGauge_Up.ini");
  WriteBytes(file + ".held01", "being written");
  WriteBytes(file + ".left01", "left by a kill");
  WriteBytes(file + ".left02", "");
  WriteBytes(folder.File("other.ini.left03"), "another file's");
  WriteBytes(file + ".toolong1", "not a temporary name");
  const int held = open((file + ".held01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  files::ReplaceFileContents(file, "[CONFIG]\r\n");
  close(held);

  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"OVGauge_Up.ini", "OVGauge_Up.ini.held01",
                                                        "OVGauge_Up.ini.toolong1", "other.ini.left03"}));
  EXPECT_EQ(test::ReadBytes(file), "[CONFIG]\r\n");
}

}  // namespace
}  // namespace ovg
