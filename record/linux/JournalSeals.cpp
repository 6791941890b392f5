// journalctl --verify run as a child process: no shell, the arguments as a
// vector, its output read from a pipe.
#include "record/history/JournalSeals.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

// Passed to posix_spawn, so journalctl gets this process's environment, PATH and locale included.
extern char** environ;

namespace ovg::record::history {

// Checks each PATH entry in order and takes the first regular, executable journalctl; an empty
// entry means the current folder. For example, "/usr/local/bin::/usr/bin" tries
// /usr/local/bin/journalctl, ./journalctl, then /usr/bin/journalctl. If PATH is unset,
// "/usr/bin:/bin" is searched.
SealChecker FindSealChecker() {
  SealChecker checker;
  const char* path = std::getenv("PATH");
  const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const auto colon = folders.find(':', start);
    std::string folder = folders.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (folder.empty()) folder = ".";
    const std::string program = folder + "/journalctl";
    struct stat info {};
    if (stat(program.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(program.c_str(), X_OK) == 0) {
      checker.program = program;
      return checker;
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  checker.error =
      "--verify-key needs journalctl, which is not on PATH (Debian's package systemd); nothing was checked";
  return checker;
}

CheckerRun RunSealChecker(const SealChecker& checker, const std::string& file, const std::string& key) {
  CheckerRun run;
  int pipeEnds[2];
  // If this fails, status stays -1 and output holds the reason. O_CLOEXEC keeps the pipe out of
  // the child except for the copies dup2 makes on 1 and 2.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    run.output = std::strerror(errno);
    return run;
  }
  std::vector<std::string> arguments{"journalctl", "--verify", "--verify-key=" + key, "--file=" + file};
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // journalctl reads nothing: stdin is /dev/null, while stdout and stderr share the pipe so the
  // reason is kept in the order it was printed.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
  // journalctl starts with no signal blocked and none ignored, whatever this
  // process does with them.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, checker.program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end now, or read below never sees end of file while journalctl
  // has exited.
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    run.output = std::strerror(spawned);
    return run;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
    if (n > 0) {
      // The first lines give the reason; the rest is not kept.
      if (run.output.size() < 65536) run.output.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  close(pipeEnds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // If waitpid fails for another reason, status stays -1.
    if (errno != EINTR) return run;
  }
  if (WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  } else {
    run.output = "journalctl ended by signal " + std::to_string(WTERMSIG(status));
  }
  return run;
}

// The first line of /etc/machine-id names this machine's folder; the persistent files come before
// the runtime ones. A missing or empty machine-id gives no files.
std::vector<std::string> LocalJournalFiles() {
  std::ifstream in("/etc/machine-id");
  std::string machine;
  std::getline(in, machine);
  std::vector<std::string> files;
  if (machine.empty()) return files;
  for (const char* folder : {"/var/log/journal/", "/run/log/journal/"}) {
    for (auto& file : JournalFilesIn(folder + machine)) files.push_back(std::move(file));
  }
  return files;
}

}  // namespace ovg::record::history
