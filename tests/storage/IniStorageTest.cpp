/*
 * Tests the INI settings storage through its public read and write calls. Most tests write raw
 * bytes to a file in a fresh temporary folder, open it with test::OpenMainSettings, then check
 * both the values returned and the exact bytes the storage writes back. The expected texts show
 * the rendered form: CRLF line ends, sections in first-write order, and a blank line closing each
 * section. The tests cover number and boolean parsing, case and trimming, duplicates, reload on
 * outside change, read-only mode, update brackets, failed flushes, file naming per location, path
 * normalizing and the file-less in-memory mode.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "storage/AppIniStorage.h"
#include "support/MainSettings.h"
#include "storage/StorageErrors.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace ovg {
namespace {

using test::MakeReadOnly;
using test::ReadBytes;
using test::ShiftModificationTime;
using test::TempFolder;
using test::WriteBytes;

// Fails unless fn throws exactly an E whose message is text.
template <class E, class F>
void ExpectError(F&& fn, const std::string& text) {
  try {
    fn();
    // Reached only when fn returned normally; ADD_FAILURE records a non-fatal failure, so the
    // table-driven loops keep checking their other rows.
    ADD_FAILURE() << "no exception, expected: " << text;
  } catch (const E& e) {
    // The whole message must match, not just a prefix, so the expected text has to be built
    // exactly as the storage builds it.
    EXPECT_EQ(std::string(e.what()), text);
  } catch (const std::exception& e) {
    // Catches any other standard exception, so a wrong type fails the test instead of escaping it;
    // E is caught first, so its own subclasses never reach this branch.
    ADD_FAILURE() << "wrong exception type: " << e.what();
  }
}

// Each test gets its own TempFolder, so no test sees another's files; folder must stay declared
// before file, since members are initialized in declaration order and file asks folder for its
// path.
class IniStorage : public ::testing::Test {
 protected:
  TempFolder folder;
  // Only a path: the file itself does not exist until a test or a flush writes it.
  std::string file = folder.File("OVGauge_Up.ini");
};

struct EncodingCase {
  const char* line;  // the value as it stands in the file
  // Nullopt means ReadInteger must throw EConvertError with the InvalidIntegerText message.
  std::optional<std::int32_t> integer;  // nullopt: conversion error
  // Nullopt means ReadBoolean throws the same integer conversion error; "yes" and "n" show that
  // words are accepted as booleans but never as integers.
  std::optional<bool> boolean;
};

TEST_F(IniStorage, IntegerAndBooleanEncodings) {
  // Worked rows: "$1F" is hex for 31; "$FFFFFFFF" is 32 bits all set and reads as -1; "2147483648"
  // is one above INT32_MAX and fails; "$100000000" needs 33 bits and fails; an empty value reads
  // as 0 and false.
  const EncodingCase cases[] = {
      {"", 0, false},
      {"$1F", 31, true},
      {" 20", 20, true},  // blanks after "=" go at load
      {"20x", std::nullopt, std::nullopt},
      {"1", 1, true},
      {"0", 0, false},
      {"-7", -7, true},
      {"maybe", std::nullopt, std::nullopt},
      {"yes", std::nullopt, true},
      {"Y", std::nullopt, true},
      {"true", std::nullopt, true},
      {"n", std::nullopt, false},
      {"False", std::nullopt, false},
      {"2147483647", 2147483647, true},
      {"2147483648", std::nullopt, std::nullopt},
      {"-2147483648", INT32_MIN, true},
      {"-2147483649", std::nullopt, std::nullopt},
      {"$FFFFFFFF", -1, true},
      {"0x7fffffff", 2147483647, true},
      {"x10", 16, true},
      {"X0000000010", 16, true},  // leading zeros are not significant
      {"$100000000", std::nullopt, std::nullopt},
      {"$", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"$1G", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("value \"") + c.line + "\"");
    // Every row rewrites the file and opens a fresh storage, so no row inherits the previous row's
    // document or options.
    WriteBytes(file, std::string("[CONFIG]\r\nV=") + c.line + "\r\n");
    auto storage = test::OpenMainSettings(file);
    // The expected message is built from the loaded text rather than from c.line, because loading
    // trims the blanks after "=".
    const std::string stored = storage->ReadString("V", "?");
    const std::string invalid = InvalidIntegerText(stored);
    if (c.integer) {
      // The default 99 matches no valid row, so a storage that silently returned the default would
      // fail here.
      EXPECT_EQ(storage->ReadInteger("V", 99), *c.integer);
    } else {
      ExpectError<EConvertError>([&] { storage->ReadInteger("V", 99); }, invalid);
    }
    if (c.boolean) {
      // The default passed is the opposite of the expected value, so returning the default can
      // never pass by accident.
      EXPECT_EQ(storage->ReadBoolean("V", !*c.boolean), *c.boolean);
    } else {
      ExpectError<EConvertError>([&] { storage->ReadBoolean("V", true); }, invalid);
    }
    // Told to, the storage answers a malformed number with the caller's
    // default instead.
    storage->StorageOptions().SetDefaultIfReadConvertError(true);
    // With the option set, failing rows give the caller's 99 and true, while valid rows still give
    // their parsed values.
    EXPECT_EQ(storage->ReadInteger("V", 99), c.integer.value_or(99));
    EXPECT_EQ(storage->ReadBoolean("V", true), c.boolean.value_or(true));
  }
}

TEST_F(IniStorage, WritesIntegersAndBooleansAsTheFileExpects) {
  {
    // The storage lives in an inner block so it is destroyed, and any flush on destroy is done,
    // before the bytes are read.
    auto storage = test::OpenMainSettings(file);
    // An empty string still writes its key, as "DEVICE=" with nothing after it.
    storage->WriteString("DEVICE", "");
    storage->WriteBoolean("SETCLOCK", true);
    storage->WriteBoolean("SETCONTRAST", false);
    storage->WriteInteger("CONTRAST", -20);
    // A backslash splits section from key: "Main\\Flags" goes to [Main], while bare keys go to the
    // default section CONFIG.
    storage->WriteInteger("Main\\Flags", 2);
  }
  EXPECT_EQ(ReadBytes(file),
            "[CONFIG]\r\nDEVICE=\r\nSETCLOCK=TRUE\r\nSETCONTRAST=FALSE\r\nCONTRAST=-20\r\n\r\n"
            "[Main]\r\nFlags=2\r\n\r\n");
}

TEST_F(IniStorage, BooleanListsDecideTheWrittenText) {
  auto storage = test::OpenMainSettings(file);
  // The first entry of each list, trimmed, is the text written: "  on ,yes" writes "on".
  storage->StorageOptions().SetBooleanStringTrueValues("  on ,yes");
  storage->StorageOptions().SetBooleanStringFalseValues("off");
  storage->WriteBoolean("A", true);
  storage->WriteBoolean("B", false);
  EXPECT_EQ(storage->ReadString("A"), "on");
  EXPECT_EQ(storage->ReadString("B"), "off");
  // "on" reads back as true because it is in the true list.
  EXPECT_TRUE(storage->ReadBoolean("A"));

  // A list with an empty first entry turns the text form off for good:
  // booleans become 1 and 0, and restoring the list does not turn it on.
  storage->StorageOptions().SetBooleanStringTrueValues(", yes");
  EXPECT_FALSE(storage->StorageOptions().BooleanAsString());
  storage->StorageOptions().SetBooleanStringTrueValues("TRUE");
  EXPECT_FALSE(storage->StorageOptions().BooleanAsString());
  storage->WriteBoolean("C", true);
  EXPECT_EQ(storage->ReadString("C"), "1");
  // Only SetBooleanAsString turns the text form back on.
  storage->StorageOptions().SetBooleanAsString(true);
  EXPECT_TRUE(storage->StorageOptions().BooleanAsString());
}

TEST_F(IniStorage, SectionsAndKeysIgnoreCaseAndAreTrimmedAtLoad) {
  // Mixes CRLF, LF and lone CR line ends, a lowercase section, a padded section name, padded keys
  // and values, and a tab after "=".
  WriteBytes(file, "[config]\r\n  setclock = yes  \r\n[ main ]\nflags=\t3\rNormPos =1,2,3,4\n");
  auto storage = test::OpenMainSettings(file);
  EXPECT_TRUE(storage->ReadBoolean("SETCLOCK", false));
  // ValueStored takes the same section and key path as the reads and matches it the same
  // case-insensitive way.
  EXPECT_TRUE(storage->ValueStored("Config\\SetClock"));
  EXPECT_EQ(storage->ReadInteger("MAIN\\FLAGS", 0), 3);
  // The key "NormPos " is found as normpos because loading trims it.
  EXPECT_EQ(storage->ReadString("Main\\normpos"), "1,2,3,4");
}

TEST_F(IniStorage, MissingFileSectionOrKeyGivesTheDefaultWithoutWriting) {
  // The file does not exist yet; reads must not create it.
  auto storage = test::OpenMainSettings(file);
  EXPECT_EQ(storage->ReadString("DEVICE", "none"), "none");
  EXPECT_EQ(storage->ReadInteger("CONTRAST", 20), 20);
  EXPECT_TRUE(storage->ReadBoolean("SETCLOCK", true));
  EXPECT_FALSE(std::filesystem::exists(file));

  WriteBytes(file, "[Other]\r\nX=1\r\n");
  // Moves the modification time ahead so the storage sees a newer file on its next access and
  // loads it.
  ShiftModificationTime(file, std::chrono::seconds(10));
  EXPECT_EQ(storage->ReadInteger("CONTRAST", 20), 20);    // no section
  EXPECT_EQ(storage->ReadInteger("Other\\Y", 5), 5);      // no key
  // The bytes are unchanged: reads of absent sections or keys write nothing.
  EXPECT_EQ(ReadBytes(file), "[Other]\r\nX=1\r\n");
}

TEST_F(IniStorage, MissingValuesGiveTheDefaultWhicheverWayTheOptionsAsk) {
  WriteBytes(file, "[CONFIG]\r\nSTORED=7\r\n");
  // Every combination of the two options must still return the caller's default for an absent key.
  for (const bool defaultIfMissing : {true, false}) {
    for (const bool booleanAsString : {true, false}) {
      SCOPED_TRACE(std::string(defaultIfMissing ? "default if missing" : "storage answers") +
                   (booleanAsString ? ", booleans as text" : ", booleans as numbers"));
      auto storage = test::OpenMainSettings(file);
      storage->StorageOptions().SetDefaultIfValueNotExists(defaultIfMissing);
      storage->StorageOptions().SetBooleanAsString(booleanAsString);
      EXPECT_EQ(storage->ReadString("MISSING", "none"), "none");
      EXPECT_EQ(storage->ReadInteger("MISSING", -20), -20);
      EXPECT_TRUE(storage->ReadBoolean("MISSING", true));
      // Asking once with true and once with false shows the default is passed through, not a fixed
      // answer.
      EXPECT_FALSE(storage->ReadBoolean("MISSING", false));
      // STORED is present, so these lines check that the options do not hide real values.
      EXPECT_EQ(storage->ReadInteger("STORED", 0), 7);
      EXPECT_TRUE(storage->ReadBoolean("STORED", false));
    }
  }
}

TEST_F(IniStorage, LineBreaksAndNulsInAValueCannotBreakTheFile) {
  auto storage = test::OpenMainSettings(file);
  // The explicit length 21 keeps the embedded NUL and the text after it, which a plain literal
  // would cut off.
  storage->WriteString("DEVICE", std::string("AB\r\nSETCLOCK=FALSE\0CD", 21));
  storage->WriteBoolean("SETCLOCK", true);
  storage->WriteInteger("CONTRAST", 33);
  auto reloaded = test::OpenMainSettings(file);
  // Each CR, LF and NUL became a space, so the injected "SETCLOCK=FALSE" stays inside DEVICE's
  // value.
  EXPECT_EQ(reloaded->ReadString("DEVICE"), "AB  SETCLOCK=FALSE CD");
  // SETCLOCK reads true from its own write, proving the injected text never became a key.
  EXPECT_TRUE(reloaded->ReadBoolean("SETCLOCK", false));
  EXPECT_EQ(reloaded->ReadInteger("CONTRAST", 0), 33);
}

TEST_F(IniStorage, DuplicateKeysAndSectionsAddressTheLastAndAreAllKept) {
  // CONTRAST appears twice in [CONFIG], and [config] later opens a second section that matches the
  // same name case-insensitively.
  WriteBytes(file, "[CONFIG]\r\nCONTRAST=1\r\nCONTRAST=2\r\n[Main]\r\nFlags=0\r\n[config]\r\nDEVICE=abc\r\n");
  auto storage = test::OpenMainSettings(file);
  // The second "config" section is the one found; its first has no DEVICE.
  EXPECT_EQ(storage->ReadString("DEVICE"), "abc");
  // CONTRAST exists only in the first of the two CONFIG sections, so looking it up through the
  // last one finds nothing.
  EXPECT_FALSE(storage->ValueStored("CONTRAST"));

  storage->WriteInteger("Main\\Flags", 1);
  storage->WriteString("DEVICE", "xyz");
  // The rewrite keeps both duplicate keys and both sections with their original case; only the
  // last [config] section got the new DEVICE.
  EXPECT_EQ(ReadBytes(file),
            "[CONFIG]\r\nCONTRAST=1\r\nCONTRAST=2\r\n\r\n[Main]\r\nFlags=1\r\n\r\n[config]\r\nDEVICE=xyz\r\n\r\n");
}

TEST_F(IniStorage, WritingADuplicatedKeyReplacesTheLastOccurrenceInPlace) {
  WriteBytes(file, "[CONFIG]\r\nCONTRAST=1\r\nDEVICE=a\r\ncontrast=2\r\nSETCLOCK=TRUE\r\n");
  auto storage = test::OpenMainSettings(file);
  // The later lowercase "contrast=2" is the one read.
  EXPECT_EQ(storage->ReadInteger("CONTRAST", 0), 2);
  storage->WriteInteger("CONTRAST", 30);
  // The value is replaced where it stood, between DEVICE and SETCLOCK, and the key takes the case
  // the writer gave.
  EXPECT_EQ(ReadBytes(file), "[CONFIG]\r\nCONTRAST=1\r\nDEVICE=a\r\nCONTRAST=30\r\nSETCLOCK=TRUE\r\n\r\n");
}

TEST_F(IniStorage, RewriteDropsCommentsAndStrayLinesButKeepsLinesWithoutEquals) {
  // Holds a comment, a key before any section, a line without "=", and an empty section.
  WriteBytes(file,
             "; written by hand\r\nstray=1\r\n\r\n[CONFIG]\r\n; inside\r\n  KEY  =  some value  \r\n"
             "plain line\r\n\r\n[Empty]\r\n");
  auto storage = test::OpenMainSettings(file);
  // A line without "=" is not a key, yet the rewrite below keeps it.
  EXPECT_FALSE(storage->ValueStored("plain line"));
  // A key before any section belongs to no section and is not found.
  EXPECT_FALSE(storage->ValueStored("stray"));
  storage->WriteInteger("X", 1);
  // Comments and the sectionless key are gone, KEY and its value are trimmed, the plain line stays
  // in place, X is appended to its section, and [Empty] survives.
  EXPECT_EQ(ReadBytes(file), "[CONFIG]\r\nKEY=some value\r\nplain line\r\nX=1\r\n\r\n[Empty]\r\n\r\n");
}

TEST_F(IniStorage, TextEndsAtANulByte) {
  // The length 20 puts the NUL and "B=2" into the file's bytes.
  WriteBytes(file, std::string("[CONFIG]\r\nA=1\r\n\0B=2\r\n", 20));
  auto storage = test::OpenMainSettings(file);
  EXPECT_EQ(storage->ReadInteger("A", 0), 1);
  // Nothing after the NUL is loaded.
  EXPECT_FALSE(storage->ValueStored("B"));
}

TEST_F(IniStorage, AByteOrderMarkHidesTheFirstSection) {
  // With the three byte order mark bytes in front, the first header does not open [CONFIG], so
  // CONTRAST reads as missing while [Main] loads normally.
  WriteBytes(file, "\xEF\xBB\xBF[CONFIG]\r\nCONTRAST=5\r\n[Main]\r\nFlags=3\r\n");
  auto storage = test::OpenMainSettings(file);
  EXPECT_EQ(storage->ReadInteger("CONTRAST", 20), 20);
  EXPECT_EQ(storage->ReadInteger("Main\\Flags", 0), 3);
}

TEST_F(IniStorage, ReloadsWhenAnotherProgramChangesTheFile) {
  WriteBytes(file, "[CONFIG]\r\nCONTRAST=1\r\n");
  auto reloading = test::OpenMainSettings(file);
  auto once = test::OpenMainSettings(file);
  // This instance loads once and then keeps its document whatever happens to the file.
  once->SetAutoReload(false);
  EXPECT_EQ(reloading->ReadInteger("CONTRAST", 0), 1);
  EXPECT_EQ(once->ReadInteger("CONTRAST", 0), 1);

  WriteBytes(file, "[CONFIG]\r\nCONTRAST=2\r\n");
  ShiftModificationTime(file, std::chrono::seconds(10));
  EXPECT_EQ(reloading->ReadInteger("CONTRAST", 0), 2);
  // The one without auto reload still answers from its first load.
  EXPECT_EQ(once->ReadInteger("CONTRAST", 0), 1);

  // A write reloads first, so the other program's values survive it.
  WriteBytes(file, "[CONFIG]\r\nCONTRAST=3\r\nDEVICE=other\r\n");
  ShiftModificationTime(file, std::chrono::seconds(20));
  reloading->WriteInteger("CONTRAST", 4);
  // CONTRAST=3 was replaced by 4 and DEVICE=other, known only from the reload, is kept.
  EXPECT_EQ(ReadBytes(file), "[CONFIG]\r\nCONTRAST=4\r\nDEVICE=other\r\n\r\n");
}

TEST_F(IniStorage, ReadOnlyFileIgnoresWritesInMemoryToo) {
  WriteBytes(file, "[CONFIG]\r\nCONTRAST=1\r\n");
  // The file is read-only before the storage opens it, so the storage finds it read-only at open.
  MakeReadOnly(file);
  auto storage = test::OpenMainSettings(file);
  EXPECT_TRUE(storage->ReadOnly());
  storage->WriteInteger("CONTRAST", 5);
  storage->WriteString("DEVICE", "x");
  // The write was dropped in memory as well, so the read still gives the file's value.
  EXPECT_EQ(storage->ReadInteger("CONTRAST", 0), 1);
  EXPECT_FALSE(storage->ValueStored("DEVICE"));
  storage.reset();  // the flush on destroy must not write either
  EXPECT_EQ(ReadBytes(file), "[CONFIG]\r\nCONTRAST=1\r\n");
}

TEST_F(IniStorage, ReadOnlyPropertyIgnoresWrites) {
  WriteBytes(file, "[CONFIG]\r\nCONTRAST=1\r\n");
  auto storage = test::OpenMainSettings(file);
  // Setting the property after loading has the same effect as a read-only file.
  storage->SetReadOnly(true);
  storage->WriteInteger("CONTRAST", 5);
  EXPECT_EQ(storage->ReadInteger("CONTRAST", 0), 1);
  storage.reset();
  EXPECT_EQ(ReadBytes(file), "[CONFIG]\r\nCONTRAST=1\r\n");
}

TEST_F(IniStorage, UpdateBracketWritesTheFileOnceAtTheEnd) {
  auto storage = test::OpenMainSettings(file);
  storage->BeginUpdate();
  // Brackets nest: two opens need two closes before the file is written.
  storage->BeginUpdate();
  storage->WriteInteger("Main\\Flags", 0);
  storage->EndUpdate();
  storage->WriteInteger("Main\\ShowCmd", 1);
  // One close still leaves the count at one, so neither write has reached the file.
  EXPECT_FALSE(std::filesystem::exists(file));
  storage->EndUpdate();
  // The final close writes once, holding both keys.
  EXPECT_EQ(ReadBytes(file), "[Main]\r\nFlags=0\r\nShowCmd=1\r\n\r\n");
  storage->EndUpdate();  // an extra close is harmless
  // The extra close leaves the count at zero instead of driving it below.
  EXPECT_EQ(storage->UpdateCount(), 0);
}

TEST_F(IniStorage, ABracketOfReadsAloneWritesNothing) {
  auto storage = test::OpenMainSettings(file);
  storage->BeginUpdate();
  EXPECT_EQ(storage->ReadInteger("Main\\ShowCmd", 7), 7);
  storage->EndUpdate();
  // A bracket with no writes in it ends without creating the file.
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(IniStorage, EveryWriteOutsideABracketRewritesTheFile) {
  auto storage = test::OpenMainSettings(file);
  storage->WriteInteger("CONTRAST", 20);
  WriteBytes(file, "changed by hand");
  // Writing the same value again still rewrites the whole file, overwriting the hand edit.
  storage->WriteInteger("CONTRAST", 20);
  EXPECT_EQ(ReadBytes(file), "[CONFIG]\r\nCONTRAST=20\r\n\r\n");
}

TEST_F(IniStorage, FlushOnDestroyWritesWhatAutoFlushDidNot) {
  {
    auto storage = test::OpenMainSettings(file);
    // With auto flush off, writes stay in memory until something flushes them.
    storage->SetAutoFlush(false);
    storage->WriteInteger("CONTRAST", 7);
    EXPECT_FALSE(std::filesystem::exists(file));
  }
  // The destructor's flush wrote the pending value.
  EXPECT_EQ(ReadBytes(file), "[CONFIG]\r\nCONTRAST=7\r\n\r\n");

  {
    auto storage = test::OpenMainSettings(file);
    storage->SetAutoFlush(false);
    // With both off, the 8 is lost and the file keeps 7.
    storage->SetFlushOnDestroy(false);
    storage->WriteInteger("CONTRAST", 8);
  }
  EXPECT_EQ(ReadBytes(file), "[CONFIG]\r\nCONTRAST=7\r\n\r\n");
}

TEST_F(IniStorage, FlushCreatesMissingFolders) {
  // Two missing folders, and a name without an extension.
  const std::string nested = (folder.Path() / "a" / "b" / "settings").string();
  auto storage = test::OpenMainSettings(nested);
  // ".ini" is appended to a name without an extension.
  EXPECT_EQ(storage->FileName(), nested + ".ini");
  storage->WriteInteger("CONTRAST", 1);
  EXPECT_EQ(ReadBytes(nested + ".ini"), "[CONFIG]\r\nCONTRAST=1\r\n\r\n");
}

TEST_F(IniStorage, AFailedFlushLeavesTheOldFileWholeAndNoTemporaryFile) {
  WriteBytes(file, "[CONFIG]\r\nCONTRAST=1\r\n");
  // Declared before the storage: its flush on destroy may still report.
  std::vector<std::string> errors;
  auto onError = [&](void*, const std::string& message) { errors.push_back(message); };
  auto storage = test::OpenMainSettings(file);
  // Errors reach the OnError callback instead of being thrown; each message is collected for the
  // checks below.
  storage->OnError = TAppStorageErrorEvent::Callable(&onError);

  // Enough content for several chunks; the write fails after the first.
  storage->WriteString("DEVICE", std::string(2000, 'd'));  // this one succeeds
  const std::string good = ReadBytes(file);
  // The hook runs with the offset of each chunk written; throwing once the offset passes zero
  // fails the write after its first chunk.
  storage->SetWriteHook([](std::size_t offset) {
    if (offset > 0) throw std::runtime_error("disk full");
  });
  storage->WriteInteger("CONTRAST", 9);
  // The old file is whole: the failed write never replaced it.
  EXPECT_EQ(ReadBytes(file), good);
  // No partial or temporary file is left beside the settings file.
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"OVGauge_Up.ini"});
  ASSERT_EQ(errors.size(), 1u);
  // The message names the settings file and ends with the hook's text after ". ".
  EXPECT_EQ(errors[0], std::string("Cannot create file \"") + file + "\". disk full");

  // The value stays in memory and reaches the file with the next flush.
  EXPECT_EQ(storage->ReadInteger("CONTRAST", 0), 9);
  // An empty hook removes the failure.
  storage->SetWriteHook({});
  storage->WriteInteger("Main\\Flags", 0);
  // The next flush writes the whole document, so the CONTRAST kept in memory reaches the file too.
  EXPECT_NE(ReadBytes(file).find("CONTRAST=9\r\n"), std::string::npos);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"OVGauge_Up.ini"});
}

TEST_F(IniStorage, AFolderThatCannotBeCreatedIsReportedAndTheValuesKept) {
  // A regular file named blocker makes the folder blocker/sub impossible to create.
  WriteBytes(folder.File("blocker"), "a file where a folder should be");
  const std::string blocked = (folder.Path() / "blocker" / "sub" / "x.ini").string();
  std::vector<std::string> errors;
  auto onError = [&](void*, const std::string& message) { errors.push_back(message); };
  auto storage = test::OpenMainSettings(blocked);
  storage->OnError = TAppStorageErrorEvent::Callable(&onError);
  storage->WriteInteger("CONTRAST", 3);
  EXPECT_EQ(errors, std::vector<std::string>{"Unable to create directory"});
  // The value stays in memory although the flush failed.
  EXPECT_EQ(storage->ReadInteger("CONTRAST", 0), 3);
}

TEST_F(IniStorage, AFileThatCannotBeReadFailsTheAccessThatLoadsIt) {
  // A folder stands where the settings file should be.
  std::filesystem::create_directory(file);
  // Built directly rather than through OpenMainSettings, so that SetFileName is the call that
  // first loads the file.
  auto storage = std::make_unique<TAppIniFileStorage>();
  storage->SetLocation(TFileLocation::flCustom);
  try {
    storage->SetFileName(file);
    ADD_FAILURE() << "no error";
  } catch (const EFOpenError& e) {
    // rfind with position 0 checks for a prefix only: the system's reason after ". " is not
    // compared.
    EXPECT_EQ(std::string(e.what()).rfind(std::string("Cannot open file \"") + file + "\". ", 0), 0u) << e.what();
  }
  // Nothing was recorded, so the next access tries again and fails too
  // instead of writing an empty document over the settings.
  EXPECT_THROW(storage->WriteInteger("CONFIG\\CONTRAST", 1), EFOpenError);
  // The failed write did not replace the folder.
  EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST_F(IniStorage, PathWithoutSectionNeedsADefaultSection) {
  auto storage = test::OpenMainSettings(file);
  storage->SetDefaultSection("");
  const std::string text = "TAppIniFileStorage.ReadValue: Section undefined";
  ExpectError<EAppStorageError>([&] { storage->ReadString("DEVICE"); }, text);
  ExpectError<EAppStorageError>([&] { storage->WriteString("DEVICE", "x"); }, text);
  // A path starting with a dot names a subsection of the default section, so it also needs one.
  ExpectError<EAppStorageError>([&] { storage->ReadInteger(".sub\\X"); }, text);

  storage->SetDefaultSection("CONFIG");
  // ".sub" is appended to the default section, giving [CONFIG.sub].
  storage->WriteString(".sub\\X", "1");
  // Leading, doubled and trailing backslashes are dropped, leaving DEVICE in the default section.
  storage->WriteString("\\\\DEVICE\\", "2");
  EXPECT_EQ(ReadBytes(file), "[CONFIG.sub]\r\nX=1\r\n\r\n[CONFIG]\r\nDEVICE=2\r\n\r\n");
}

TEST_F(IniStorage, DeepPathsUseEverythingBeforeTheLastSegmentAsSection) {
  auto storage = test::OpenMainSettings(file);
  storage->WriteString("A\\B\\C", "1");
  // Everything before the last segment, "A\\B", becomes the section name.
  EXPECT_EQ(ReadBytes(file), "[A\\B]\r\nC=1\r\n\r\n");
}

TEST_F(IniStorage, NewFileNameFlushesNothingAndLoadsTheNewFile) {
  const std::string other = folder.File("other.ini");
  WriteBytes(other, "[CONFIG]\r\nCONTRAST=33\r\n");
  auto storage = test::OpenMainSettings(file);
  storage->SetAutoFlush(false);
  storage->WriteInteger("CONTRAST", 1);
  storage->SetFileName(other);
  // The pending 1 was not flushed; the read comes from the newly loaded file.
  EXPECT_EQ(storage->ReadInteger("CONTRAST", 0), 33);
  EXPECT_EQ(storage->FullFileName(), other);
}

TEST_F(IniStorage, LoadingDefersTheFirstLoadUntilLoaded) {
  WriteBytes(file, "[CONFIG]\r\nCONTRAST=7\r\n");
  {
    // Destroyed before loading ended: its empty document is not flushed.
    TAppIniFileStorage unfinished;
    // Loading starts before a name is set, so setting it reads nothing yet.
    unfinished.BeginLoading();
    unfinished.SetLocation(TFileLocation::flCustom);
    unfinished.SetFileName(file);
  }
  // The unfinished storage left the file untouched.
  EXPECT_EQ(ReadBytes(file), "[CONFIG]\r\nCONTRAST=7\r\n");
  TAppIniFileStorage storage;
  storage.BeginLoading();
  storage.SetLocation(TFileLocation::flCustom);
  storage.SetFileName(file);
  EXPECT_FALSE(storage.IsLoaded());
  storage.Loaded();
  EXPECT_TRUE(storage.IsLoaded());
  // Loaded read the file and recorded its age, so the value is no longer -1.
  EXPECT_NE(storage.RecordedFileAge(), -1);
  EXPECT_EQ(storage.ReadInteger("CONFIG\\CONTRAST", 0), 7);
}

TEST(IniStorageNames, DefaultExtensionAndLocations) {
  struct Case {
    const char* given;
    const char* stored;
  } cases[] = {{"settings", "settings.ini"}, {"settings.", "settings.ini"}, {"a.cfg", "a.cfg"}, {"", ""}};
  for (const auto& c : cases) {
    TAppIniFileStorage storage;
    storage.BeginLoading();  // no file access
    storage.SetLocation(TFileLocation::flCustom);
    storage.SetFileName(c.given);
    EXPECT_EQ(storage.FileName(), c.stored) << c.given;
    EXPECT_EQ(storage.FullFileName(), c.stored) << c.given;
  }

  TAppIniFileStorage storage;
  storage.BeginLoading();
  storage.SetFileName("x");
  // The default location puts the file in the executable's folder.
  EXPECT_EQ(storage.FullFileName(), files::ExeDirectory() + "x.ini");  // flExeFile by default
}

// Each location puts the file in its own folder: the name part of the given
// name, or for the user's folder the whole of a relative name. A custom
// name is the owner's to change.
TEST(IniStorageNames, EachLocationPutsTheFileInItsFolder) {
  const std::string d(1, files::PathDelimiter());
  const std::string relative = "sub" + d + "x";
  const std::string absolute = files::TempDirectory() + "sub" + d + "x";
  struct Case {
    TFileLocation location;
    std::string given;
    std::string full;
  } cases[] = {
      {TFileLocation::flCustom, relative, relative + ".ini"},
      {TFileLocation::flWindows, relative, files::SystemDirectory() + "x.ini"},
      {TFileLocation::flTemp, relative, files::TempDirectory() + "x.ini"},
      {TFileLocation::flExeFile, absolute, files::ExeDirectory() + "x.ini"},
      {TFileLocation::flUserFolder, relative, files::UserDataDirectory() + relative + ".ini"},
      {TFileLocation::flUserFolder, absolute, files::UserDataDirectory() + "x.ini"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given + " at location " + std::to_string(static_cast<int>(c.location)));
    TAppIniFileStorage storage;
    storage.BeginLoading();
    storage.SetLocation(c.location);
    storage.SetFileName(c.given);
    // The expected names follow the comment above: only custom keeps the relative folder, the user
    // folder keeps a relative path, and the rest keep only "x".
    EXPECT_EQ(storage.FullFileName(), c.full);
  }

  std::string offered;
  // The callback gets the name by reference and may replace it.
  auto rename = [&](void*, std::string& name) {
    offered = name;
    name = "elsewhere.ini";
  };
  TAppIniFileStorage storage;
  storage.BeginLoading();
  storage.OnGetFileName = TAppStorageFileNameEvent::Callable(&rename);
  storage.SetFileName(relative);
  // For the default location the callback is never called.
  EXPECT_EQ(offered, "");  // the default location is not a custom one
  EXPECT_EQ(storage.FullFileName(), files::ExeDirectory() + "x.ini");
  storage.SetLocation(TFileLocation::flCustom);
  // Switching to custom calls it with the name, ".ini" appended.
  EXPECT_EQ(offered, relative + ".ini");
  // The replacement is used exactly as given.
  EXPECT_EQ(storage.FullFileName(), "elsewhere.ini");
}

TEST(IniStoragePaths, NormalizePath) {
  struct Case {
    std::vector<std::string> parts;
    const char* joined;
  } cases[] = {
      {{"Main\\", "Flags"}, "Main\\Flags"},
      {{"\\\\Main\\\\", "\\Flags"}, "Flags"},  // a later absolute part restarts
      {{"Main", "Flags\\"}, "Main\\Flags"},
      {{"\\Main\\.\\Sub", ".", "Flags"}, "Main\\Sub\\Flags"},
      {{"A\\B", "..\\C"}, "A\\C"},
      {{"..", "X"}, "X"},
      {{"", ""}, ""},
  };
  // Examples: ".." drops the segment before it, so "A\\B" then "..\\C" gives "A\\C"; "." and empty
  // segments vanish; a part starting with a backslash restarts the path.
  for (const auto& c : cases) EXPECT_EQ(TCustomAppStorage::NormalizePath(c.parts), c.joined);
}

// Without a file name the document lives in memory only: it is parsed from
// text and rendered to text exactly as for a file, and nothing is written.
TEST(IniStorageInMemory, ParsesAndRendersTextWithoutAFile) {
  // An empty name gives a storage with no file.
  auto storage = test::OpenMainSettings("");
  EXPECT_EQ(storage->FullFileName(), "");
  // "junk" comes before any section and is dropped; LF line ends are accepted; the padded value
  // "$2F" is trimmed and read as hex, 47.
  storage->SetAsString("junk\n[CONFIG]\n CONTRAST = $2F \n[Main]\nFlags=0");
  EXPECT_EQ(storage->ReadInteger("CONTRAST"), 47);
  storage->WriteInteger("CONTRAST", 7);
  storage->WriteBoolean("Main\\Maximized", true);
  // AsString renders CRLF and closing blank lines exactly as a flushed file would.
  EXPECT_EQ(storage->AsString(), "[CONFIG]\r\nCONTRAST=7\r\n\r\n[Main]\r\nFlags=0\r\nMaximized=TRUE\r\n\r\n");
}

// Plain paths take a shortcut past the general normalizing; both must put
// a value in the same place.
TEST(IniStorageInMemory, PlainAndDottedPathsReachTheSameValue) {
  const struct {
    const char* written;
    const char* section;
    const char* key;
  } cases[] = {
      {"A\\B", "A", "B"},       {"\\A\\B", "A", "B"},     {"A\\\\B", "A", "B"},
      {"A\\.\\B", "A", "B"},  {"X\\..\\A\\B", "A", "B"}, {"A\\B\\", "A", "B"},
      {"A.B\\C", "A.B", "C"},  {"A\\...\\B", "CONFIG", "B"}, {"KEY", "CONFIG", "KEY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    // A fresh in-memory storage for each row, so AsString shows only that row's single write.
    auto storage = test::OpenMainSettings("");
    storage->WriteString(c.written, "v");
    EXPECT_EQ(storage->AsString(), std::string("[") + c.section + "]\r\n" + c.key + "=v\r\n\r\n");
  }
}

}  // namespace
}  // namespace ovg
