// The parts of a settings file's name as the storage splits them: the folder
// it creates before a write, the name the locations other than a custom one
// keep, and whether a name is absolute. Each system's own rules.
#include <gtest/gtest.h>

#include <string>

#include "storage/FileAccess.h"

namespace ovg::files {
namespace {

struct PathCase {
  const char* path;
  const char* folder;
  const char* name;
  bool absolute;
};

#ifdef _WIN32
constexpr PathCase kCases[] = {
    {"C:\\x.ini", "C:\\", "x.ini", true},  // the drive's root keeps its delimiter
    {"C:x.ini", "C:", "x.ini", false},
    {"C:", "C:", "", false},
    {"C:\\a\\", "C:\\a", "", true},
    {"C:\\a\\b/x.ini", "C:\\a\\b", "x.ini", true},  // both delimiters count
    {"\\x.ini", "\\", "x.ini", false},
    {"\\\\server\\share\\x.ini", "\\\\server\\share", "x.ini", true},
    {"a/x.ini", "a", "x.ini", false},
    {"x.ini", "", "x.ini", false},
};
#else
constexpr PathCase kCases[] = {
    {"/x.ini", "/", "x.ini", true},  // the root keeps its delimiter
    {"/", "/", "", true},
    {"//x.ini", "/", "x.ini", true},
    {"/a/b/x.ini", "/a/b", "x.ini", true},
    {"a/", "a", "", false},
    {"a/x.ini", "a", "x.ini", false},
    {"a\\x.ini", "", "a\\x.ini", false},  // a backslash is part of a name here
    {"x.ini", "", "x.ini", false},
    {"", "", "", false},
};
#endif

TEST(PathParts, FolderNameAndWhetherAbsolute) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtractFileDir(c.path), c.folder);
    EXPECT_EQ(ExtractFileName(c.path), c.name);
    EXPECT_EQ(IsAbsolutePath(c.path), c.absolute);
  }
}

TEST(PathParts, AFolderGetsOneTrailingDelimiter) {
  const std::string delimiter(1, PathDelimiter());
  EXPECT_EQ(WithTrailingDelimiter("a"), "a" + delimiter);
  EXPECT_EQ(WithTrailingDelimiter("a" + delimiter), "a" + delimiter);
  EXPECT_EQ(WithTrailingDelimiter(""), "");
}

}  // namespace
}  // namespace ovg::files
