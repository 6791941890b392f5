// Signed image files through the real ovgauge (ovgauge.exe under Wine on the
// Windows build) and the simulated gauge: the same table of files, made by
// stock OpenSSL (make-signed-fixtures.sh), on both systems. A file is written
// only with a signature by a key of the trust store; every refusal is one
// line naming the file and why, exit status 2, and nothing reaches a gauge
// (--trace prints every report sent) nor the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>
#endif

#include "base/Sha256.h"
#include "cli/LogRecords.h"
#include "cli/OvgaugeRun.h"
#include "support/CarriedFigures.h"
#include "support/Files.h"

namespace ovg::test {
namespace {

const std::filesystem::path kFixtures = OVG_SIGNED_FIXTURES;

// A fixture's path, as the program joins a store's folder and a key's name.
std::string Fixture(const std::string& name, const std::string& inside = "") {
  return (inside.empty() ? kFixtures / name : kFixtures / name / inside).string();
}

// The vendor key's fingerprint as openssl and sha256sum print it.
std::string VendorFingerprint() {
  std::string text = ReadBytes(kFixtures / "vendor.fingerprint");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string Arg(const std::string& option, const std::string& fixture) {
  return " " + option + " " + Quoted(Fixture(fixture));
}

std::string Store(const std::string& name = "store") { return Arg("--trust-store", name); }

struct Refusal {
  const char* what;
  std::string args;    // the image options
  std::string named;   // the file the line names
  std::string reason;  // part of the line
  // A link is followed by Wine as by Linux; a Windows link is another
  // thing, not made here.
  bool linuxOnly = false;
};

// Each refusal, of update and of watch: before any report is sent.
TEST(SignedImages, EachRefusalNamesTheFileAndReasonAndSendsNothing) {
  const std::string bios = Fixture("bios.bin");
  const Refusal cases[] = {
      {"no signature", Arg("--bios", "unsigned.bin") + Store(), Fixture("unsigned.bin.sig"), "is missing"},
      {"a key not trusted", Arg("--bios", "bios.bin") + Arg("--bios-signature", "bios.other.sig") + Store(),
       Fixture("bios.other.sig"), "does not match the image with any key"},
      {"the signature of another file",
       Arg("--bios", "bios.bin") + Arg("--bios-signature", "bios.another-file.sig") + Store(),
       Fixture("bios.another-file.sig"), "does not match the image with any key"},
      {"an image changed after signing", Arg("--bios", "tampered.bin") + Store(), Fixture("tampered.bin.sig"),
       "does not match the image with any key"},
      {"a truncated signature", Arg("--bios", "bios.bin") + Arg("--bios-signature", "bios.truncated.sig") + Store(),
       Fixture("bios.truncated.sig"), "is not a signature"},
      {"garbage", Arg("--bios", "bios.bin") + Arg("--bios-signature", "bios.garbage.sig") + Store(),
       Fixture("bios.garbage.sig"), "is not a signature"},
      {"a signature of 0 bytes", Arg("--bios", "bios.bin") + Arg("--bios-signature", "bios.empty.sig") + Store(),
       Fixture("bios.empty.sig"), "is empty"},
      {"a signature of 10 MB", Arg("--bios", "bios.bin") + Arg("--bios-signature", "bios.huge.sig") + Store(),
       Fixture("bios.huge.sig"), "too large to be a signature"},
      {"image and signature swapped", Arg("--bios", "bios.bin.sig") + Arg("--bios-signature", "bios.bin") + Store(),
       Fixture("bios.bin.sig"), "does not begin with the signature"},
      {"the database's signature checked too",
       Arg("--bios", "bios.bin") + Arg("--database", "database.bin") +
           Arg("--database-signature", "bios.bin.sig") + Store(),
       Fixture("bios.bin.sig"), "does not match the image with any key"},
      {"a PEM with two keys", Arg("--bios", "bios.bin") + Store("store-two-keys"),
       Fixture("store-two-keys", "both.pem"), "holds 2 keys"},
      {"an RSA key", Arg("--bios", "bios.bin") + Store("store-rsa"), Fixture("store-rsa", "rsa.pem"), "is an RSA key"},
      {"an Ed25519 key", Arg("--bios", "bios.bin") + Store("store-ed25519"), Fixture("store-ed25519", "ed.pem"),
       "is an Ed25519 key"},
      {"a P-384 key", Arg("--bios", "bios.bin") + Store("store-p384"), Fixture("store-p384", "p384.pem"),
       "another curve than P-256"},
      {"a private key in the store", Arg("--bios", "bios.bin") + Store("store-private"),
       Fixture("store-private", "vendor.pem"), "is a private key"},
      {"a key file that is not a key", Arg("--bios", "bios.bin") + Store("store-not-a-key"),
       Fixture("store-not-a-key", "notes.pem"), "is not a PEM public key"},
      {"a key file that is a folder", Arg("--bios", "bios.bin") + Store("store-folder"),
       Fixture("store-folder", "vendor.pem"), "is a folder"},
      {"an empty store", Arg("--bios", "bios.bin") + Store("store-empty"), Fixture("store-empty"), "holds no key"},
      {"a missing store", Arg("--bios", "bios.bin") + Store("nowhere"), Fixture("nowhere"), "is missing"},
      {"a link leading out of the store", Arg("--bios", "bios.bin") + Store("store-link"),
       Fixture("store-link", "vendor.pem"), "is a link leading outside the trust store", true},
      {"a store folder others can write", Arg("--bios", "bios.bin") + Store("store-open-folder"),
       Fixture("store-open-folder"), "can write it"},
      {"a key file others can write", Arg("--bios", "bios.bin") + Store("store-open-key"),
       Fixture("store-open-key", "vendor.pem"), "can write it"},
  };
  const auto log = TempDir() / "refusals.csv";
  for (const auto& c : cases) {
#ifdef _WIN32
    if (c.linuxOnly) continue;
#endif
    for (const char* command : {"update", "watch"}) {
      SCOPED_TRACE(std::string(command) + ": " + c.what);
      const ProgramRun run =
          Ovgauge("--simulate=needs-update --trace --log " + Quoted(log) + " " + command + c.args, "");
      EXPECT_EQ(run.status, 2);
      const auto lines = Lines(run.err);
      EXPECT_EQ(lines.size(), 1u) << run.err;
      if (lines.empty()) continue;
      EXPECT_EQ(lines[0].rfind("ovgauge: ", 0), 0u) << lines[0];
      EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
      EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
      EXPECT_EQ(CountLines(run.out, "trace "), 0) << "nothing may reach a gauge:\n" << run.out;
      EXPECT_TRUE(ReadLog(log).records.empty()) << "nothing may be recorded";
    }
  }
}

// Signed by the trusted key: written, and each record names the signer by
// its fingerprint (an image not given stays the carried one), in the JSON
// line, the CSV log and history read back from it.
TEST(SignedImages, ATrustedSignatureIsWrittenAndItsSignerRecorded) {
  const auto log = TempDir() / "trusted.csv";
  const std::string fingerprint = VendorFingerprint();
  ASSERT_EQ(fingerprint.size(), 64u);
  struct Case {
    const char* what;
    std::string args;
    const char* biosSigner;
    const char* databaseSigner;
  };
  const Case cases[] = {
      {"both files", Arg("--bios", "bios.bin") + Arg("--database", "database.bin") + Store(), "key", "key"},
      {"the BIOS file, the carried database", Arg("--bios", "bios.bin") + Store(), "key", "carried"},
      {"a signature named", Arg("--database", "database.bin") + Arg("--database-signature", "database.bin.sig") + Store(),
       "carried", "key"},
      // Both integers with the 0x00 a set top bit needs, and none with it.
      {"a 72-byte signature", Arg("--bios", "bios.bin") + Arg("--bios-signature", "bios.long.sig") + Store(), "key",
       "carried"},
      {"a signature of 70 bytes or fewer", Arg("--bios", "bios.bin") + Arg("--bios-signature", "bios.short.sig") + Store(),
       "key", "carried"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(log);
    const ProgramRun run = Ovgauge("--simulate=needs-update --json --log " + Quoted(log) + " update" + c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    auto expected = [&](const char* signer) { return std::string(signer) == "key" ? fingerprint : signer; };
    const Json result = JsonReader(run.out).Parse();
    EXPECT_EQ(result["bios_signer"].str(), expected(c.biosSigner));
    EXPECT_EQ(result["database_signer"].str(), expected(c.databaseSigner));
    const auto records = ReadLog(log).records;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].at("bios_signer"), expected(c.biosSigner));
    EXPECT_EQ(records[0].at("database_signer"), expected(c.databaseSigner));
    const ProgramRun history = Ovgauge("history --json --log " + Quoted(log));
    ASSERT_EQ(history.status, 0) << history.err;
    const Json read = JsonReader(history.out).Parse();
    EXPECT_EQ(read["bios_signer"].str(), expected(c.biosSigner));
    EXPECT_EQ(read["database_signer"].str(), expected(c.databaseSigner));
  }
}

// A developer's bench: said at the start, and the files recorded unsigned.
TEST(SignedImages, AllowUnsignedIsSaidAndRecorded) {
  const auto log = TempDir() / "unsigned.csv";
  const ProgramRun run = Ovgauge("--simulate=needs-update --json --log " + Quoted(log) + " update --allow-unsigned" +
                                 Arg("--bios", "unsigned.bin"));
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_FALSE(Lines(run.err).empty());
  EXPECT_NE(Lines(run.err)[0].find("--allow-unsigned"), std::string::npos) << run.err;
  const Json result = JsonReader(run.out).Parse();
  EXPECT_EQ(result["bios_signer"].str(), "unsigned");
  EXPECT_EQ(result["database_signer"].str(), "carried");
  const auto records = ReadLog(log).records;
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].at("bios_signer"), "unsigned");
}

// info shows each file's signer and whether it is trusted, with no gauge
// connected, and does not refuse the file it shows as not trusted.
TEST(SignedImages, InfoShowsEachFilesSignerWithoutAGauge) {
  const std::string args = "info" + Arg("--bios", "bios.bin") + Arg("--database", "database.bin") +
                           Arg("--database-signature", "bios.other.sig") + Store();
  // The simulated gauge is plugged long after info has looked.
  ProgramRun run = Ovgauge("--simulate --simulate-delay 600000 " + args);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_NE(lines[0].find(Fixture("bios.bin") + ": signed by " + VendorFingerprint()), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("trusted"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(Fixture("database.bin") + ": NOT TRUSTED"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(Fixture("bios.other.sig")), std::string::npos) << lines[1];

  run = Ovgauge("--simulate --simulate-delay 600000 --json " + args);
  ASSERT_EQ(run.status, 0) << run.err;
  const Json files = JsonReader(run.out).Parse()["image_files"];
  EXPECT_EQ(files["bios"]["signer"].str(), VendorFingerprint());
  EXPECT_TRUE(files["bios"]["trusted"].boolean());
  EXPECT_FALSE(files["database"]["trusted"].boolean());
  EXPECT_NE(files["database"]["reason"].str().find("does not match"), std::string::npos);
}

#ifndef _WIN32
// watch reads and verifies the files once, at its start: a file replaced on
// disk while it runs (here by an image of another version, whose signature
// would not match) is not what the gauges get.
TEST(SignedImages, WatchWritesTheBytesItVerifiedAtItsStart) {
  const auto folder = TempDir() / "watched";
  std::filesystem::create_directories(folder);
  const auto image = folder / "bios.bin";
  std::filesystem::copy_file(Fixture("bios.bin"), image, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(Fixture("bios.bin.sig"), folder / "bios.bin.sig",
                             std::filesystem::copy_options::overwrite_existing);
  const auto& carried = Carried();
  auto other = carried.bios;
  other[13] = static_cast<std::uint8_t>((carried.biosMinor + 1) % 10);

  const auto log = TempDir() / "watch.csv";
  BackgroundProgram program("--simulate=needs-update --simulate-delay 1500 --json --log " + Quoted(log) +
                            " watch --bios " + Quoted(image) + Store());
  ASSERT_TRUE(program.AwaitErr([](const std::string& err) { return err.find("Watching for gauges") != std::string::npos; }))
      << program.Stop(SIGKILL).err;
  WriteBytes(image.string(), std::string(other.begin(), other.end()));
  ASSERT_TRUE(program.AwaitOut([](const std::string& out) { return !Lines(out).empty(); }))
      << program.Stop(SIGKILL).err;
  const ProgramRun run = program.Stop(SIGINT);
  const Json result = JsonReader(Lines(run.out)[0]).Parse();
  EXPECT_EQ(result["after"]["bios"].str(), carried.BiosLabel());
  EXPECT_EQ(result["bios_signer"].str(), VendorFingerprint());
  const auto records = ReadLog(log).records;
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].at("bios_sha256"), Sha256Hex(carried.bios));
}
#endif

}  // namespace
}  // namespace ovg::test
