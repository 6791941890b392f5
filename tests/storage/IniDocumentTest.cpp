#include <gtest/gtest.h>

#include "storage/IniFiles.h"

namespace ovg {
namespace {

TEST(StringHash, RotatesLeftByTwoAndXorsEachByte) {
  EXPECT_EQ(TStringHash::HashOf(""), 0u);
  EXPECT_EQ(TStringHash::HashOf("A"), 0x41u);
  EXPECT_EQ(TStringHash::HashOf("AB"), (0x41u << 2) ^ 0x42u);
  // Thirteen more rotations by two carry bit 6 of the first byte past bit 31
  // round to bit 0, where a plain shift would have lost it.
  const std::string text = std::string("\x40") + std::string(13, '\0');
  EXPECT_EQ(TStringHash::HashOf(text), 0x1u);
}

TEST(HashedStringList, LookupsFollowEveryChange) {
  THashedStringList list;
  list.Add("Alpha=1");
  EXPECT_EQ(list.IndexOfName("ALPHA"), 0);
  EXPECT_EQ(list.IndexOf("alpha=1"), 0);
  list.Add("alpha=2");
  EXPECT_EQ(list.IndexOfName("Alpha"), 1);
  list.Set(1, "Beta=2");
  EXPECT_EQ(list.IndexOfName("alpha"), 0);
  EXPECT_EQ(list.IndexOfName("beta"), 1);
  list.Add("no equals sign");
  EXPECT_EQ(list.IndexOfName("no equals sign"), -1);
  EXPECT_EQ(list.IndexOf("NO EQUALS SIGN"), 2);
  list.Clear();
  EXPECT_EQ(list.IndexOfName("beta"), -1);
}

TEST(HashedStringList, ManyNamesSharingBucketsStayApart) {
  // More names than buckets, so every bucket holds several.
  THashedStringList list;
  for (int i = 0; i < 1000; ++i) list.Add(std::string("Key") + std::to_string(i) + "=" + std::to_string(i));
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(list.IndexOfName(std::string("KEY") + std::to_string(i)), i);
  EXPECT_EQ(list.IndexOfName("Key1000"), -1);
}

TEST(MemIniFile, LinesSplitAtEveryKindOfBreak) {
  TMemIniFile ini;
  ini.SetText("[S]\rA=1\nB=2\r\nC=3\n\rD=4");
  EXPECT_EQ(ini.GetText(), "[S]\r\nA=1\r\nB=2\r\nC=3\r\nD=4\r\n\r\n");
}

TEST(MemIniFile, DeleteKeyRemovesTheLastOccurrence) {
  TMemIniFile ini;
  ini.SetText("[S]\r\nA=1\r\nA=2\r\nB=3\r\n");
  EXPECT_TRUE(ini.DeleteKey("s", "a"));
  EXPECT_EQ(ini.ReadString("S", "A", "?"), "1");
  EXPECT_EQ(ini.ReadString("S", "B", "?"), "3");
  EXPECT_FALSE(ini.DeleteKey("T", "A"));
}

}  // namespace
}  // namespace ovg
