// ovgauge as systemd runs it: its output connected to the journal. In a
// mount namespace of the test's own, /run/systemd/journal/socket is a socket
// the test reads, so the entries are the ones ovgauge sends to journald,
// decoded from journald's native protocol.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <map>
#include <string>
#include <vector>

#include "OvgaugeRun.h"
#include "record/Journal.h"
#include "record/ServiceRecord.h"

namespace ovg::test {
namespace {

using Entry = std::map<std::string, std::string>;

// journald's native protocol: "NAME=value\n", or, for a value with a line
// end, "NAME\n", its size as 64-bit little endian, the value and "\n".
Entry Decode(const std::string& datagram) {
  Entry entry;
  std::size_t at = 0;
  while (at < datagram.size()) {
    const std::size_t end = datagram.find_first_of("=\n", at);
    if (end == std::string::npos) break;
    const std::string name = datagram.substr(at, end - at);
    if (datagram[end] == '=') {
      const std::size_t line = datagram.find('\n', end);
      entry[name] = datagram.substr(end + 1, line - end - 1);
      at = line + 1;
    } else {
      std::uint64_t size = 0;
      for (int i = 7; i >= 0; --i) size = size << 8 | static_cast<unsigned char>(datagram[end + 1 + i]);
      entry[name] = datagram.substr(end + 9, size);
      at = end + 9 + size + 1;
    }
  }
  return entry;
}

bool WriteFile(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY);
  if (fd < 0) return false;
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// A mount namespace of this process's own, as root or in a user namespace of
// its own; false where neither is allowed.
bool OwnMountNamespace() {
  if (unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    WriteFile("/proc/self/setgroups", "deny");
    if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return false;
    }
  }
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", "/run", "tmpfs", 0, nullptr) == 0;
}

constexpr int kNoNamespace = 77;

// Runs the shell command with a journal socket of the test's own, in a child
// process; the datagrams it received, each preceded by its size, in the file
// entries. The child's exit status, kNoNamespace where it could not make one.
int WithFakeJournal(const std::string& command, const std::string& entries) {
  const pid_t child = fork();
  if (child != 0) {
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  if (!OwnMountNamespace()) _exit(kNoNamespace);
  mkdir("/run/systemd", 0755);
  mkdir("/run/systemd/journal", 0755);
  const int journal = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "/run/systemd/journal/socket");
  if (journal < 0 || bind(journal, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(90);
  const pid_t program = fork();
  if (program == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::ofstream out(entries, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  int status = -1;
  for (bool running = true; running;) {
    running = waitpid(program, &status, WNOHANG) == 0;
    pollfd ready{journal, POLLIN, 0};
    // After the program's end, what is left in the socket is read at once.
    while (poll(&ready, 1, running ? 50 : 0) > 0) {
      const ssize_t n = recv(journal, buffer.data(), buffer.size(), 0);
      if (n <= 0) break;
      const std::uint64_t size = static_cast<std::uint64_t>(n);
      out.write(reinterpret_cast<const char*>(&size), sizeof size).write(buffer.data(), n);
    }
  }
  out.close();
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 91);
}

std::vector<Entry> ReadEntries(const std::string& file) {
  const std::string bytes = ReadBytes(file);
  std::vector<Entry> entries;
  for (std::size_t at = 0; at + 8 <= bytes.size();) {
    std::uint64_t size = 0;
    std::memcpy(&size, bytes.data() + at, sizeof size);
    entries.push_back(Decode(bytes.substr(at + 8, size)));
    at += 8 + size;
  }
  return entries;
}

// Which streams systemd connected to the journal: $JOURNAL_STREAM names the
// file both streams go to (as a service's stdout and stderr share one
// connection), or another file while ovgauge writes to a pipe of a script,
// or none as on a terminal; and whether the user turned the journal's
// records off.
struct JournalCase {
  const char* name;
  const char* streams;  // the shell's redirections and JOURNAL_STREAM
  const char* off;      // the value of the switch (record/Journal.h), or nullptr: unset
  bool entries;         // each gauge is an entry in the journal
  bool outputIsEntry;   // the entry stands for the gauge's JSON and result line
};

void PrintTo(const JournalCase& c, std::ostream* out) { *out << c.name; }

class UnderTheJournal : public ::testing::TestWithParam<JournalCase> {};

// Wherever the journal runs, each gauge is one entry, started by systemd or
// typed by hand; under systemd the entry stands for the gauge's lines, so
// the journal holds each gauge once.
TEST_P(UnderTheJournal, EachGaugeIsOneEntryWhereverItsOutputGoes) {
  const JournalCase& c = GetParam();
  const std::string out = (TempDir() / (std::string(c.name) + ".out")).string();
  const std::string entriesFile = (TempDir() / (std::string(c.name) + ".entries")).string();
  const std::string name(record::kJournalSwitch);
  const std::string journalSwitch = c.off == nullptr ? "unset " + name + ";" : "export " + name + "=" + c.off + ";";
  const std::string command = journalSwitch + std::string(c.streams) + " exec \"" + OVGAUGE_PATH +
                              "\" --simulate=needs-update,refuses-block --json update --every";
  const int status = WithFakeJournal("exec >\"" + out + "\" 2>&1; " + command, entriesFile);
  if (status == kNoNamespace) GTEST_SKIP() << "no mount namespace may be made here for a journal socket of our own";
  EXPECT_EQ(status, 1);  // one gauge failed
  const std::string text = ReadBytes(out);
  const auto entries = ReadEntries(entriesFile);
  // The run's steps are in the output either way.
  EXPECT_NE(text.find("OVG-SIM-0001: Writing Bios"), std::string::npos) << text;
  if (c.outputIsEntry) {
    // Neither its JSON object nor its line is printed beside the entry.
    EXPECT_EQ(CountLines(text, "{"), 0) << text;
    EXPECT_EQ(CountLines(text, "OVG-SIM-0001: OK"), 0) << text;
  } else {
    EXPECT_EQ(CountLines(text, "{\"serial\": "), 2) << text;
    EXPECT_EQ(CountLines(text, "OVG-SIM-0001: OK"), 1) << text;
  }
  if (!c.entries) {
    EXPECT_TRUE(entries.empty()) << entries.size() << " entries sent though the journal's records are off";
    return;
  }
  ASSERT_EQ(entries.size(), 2u) << text;
  std::map<std::string, Entry> bySerial;
  for (const auto& entry : entries) bySerial[entry.at("OVGAUGE_SERIAL")] = entry;
  ASSERT_EQ(bySerial.size(), 2u);
  const Entry& updated = bySerial.at("OVG-SIM-0001");
  EXPECT_EQ(updated.at("MESSAGE_ID"), record::MessageId(ResultKind::Updated));
  EXPECT_EQ(updated.at("PRIORITY"), "6");
  EXPECT_EQ(updated.at("OVGAUGE_RESULT"), "updated");
  EXPECT_EQ(updated.at("OVGAUGE_WRITTEN"), "bios database");
  EXPECT_EQ(updated.at("MESSAGE").rfind("OVG-SIM-0001: OK, BIOS ", 0), 0u) << updated.at("MESSAGE");
  EXPECT_EQ(updated.at("OVGAUGE_RECORD_FORMAT"), std::to_string(record::kRecordFormat));
  EXPECT_EQ(updated.at("OVGAUGE_RECORD_ID").size(), 36u) << updated.at("OVGAUGE_RECORD_ID");
  // The program as "ovgauge --version" names it.
  EXPECT_EQ(updated.at("OVGAUGE_VERSION") + "\n", Lines(Ovgauge("--version").out).at(0) + "\n");
  const Entry& failed = bySerial.at("OVG-SIM-0002");
  EXPECT_EQ(failed.at("MESSAGE_ID"), record::MessageId(ResultKind::Failed));
  EXPECT_EQ(failed.at("PRIORITY"), "3");
  EXPECT_EQ(failed.at("OVGAUGE_MESSAGE"), "Biosflash Program Error");
  EXPECT_FALSE(failed.contains("OVGAUGE_WRITTEN"));
  EXPECT_NE(failed.at("OVGAUGE_RECORD_ID"), updated.at("OVGAUGE_RECORD_ID"));
  // Only the entries' own fields: no source file or line of ovgauge's.
  EXPECT_FALSE(updated.contains("CODE_FILE"));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, UnderTheJournal,
    ::testing::Values(
        JournalCase{"Service", "export JOURNAL_STREAM=$(stat -L -c %d:%i /proc/$$/fd/1);", nullptr, true, true},
        JournalCase{"ScriptsPipe", "export JOURNAL_STREAM=$(stat -L -c %d:%i /dev/null);", nullptr, true, false},
        JournalCase{"Terminal", "unset JOURNAL_STREAM;", nullptr, true, false},
        JournalCase{"TypedWithAnyOtherValue", "unset JOURNAL_STREAM;", "yes", true, false},
        JournalCase{"ServiceTurnedOff", "export JOURNAL_STREAM=$(stat -L -c %d:%i /proc/$$/fd/1);", "no", false,
                    false},
        JournalCase{"TypedTurnedOff", "unset JOURNAL_STREAM;", "OFF", false, false}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace ovg::test
