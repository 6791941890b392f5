// ovgauge: the command-line updater for service technicians, scripts and
// Linux users. Same protocol, same carried images and same messages as the
// Windows program.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/CarriedImages.h"
#include "app/ImageHeader.h"
#include "front/cli/CommandLine.h"
#include "front/cli/CommandExecution.h"
#include "front/cli/GaugeSources.h"
#include "front/cli/HistoryCommand.h"
#include "front/cli/ImageFiles.h"
#include "front/cli/Terminal.h"
#include "record/Journal.h"


int main(int argc, char** argv) {
  using namespace ovg::cli;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const ParseResult parsed = ParseCommandLine(arguments);
  if (!parsed.ok()) {
    // One line says what is wrong; the whole usage is a request away.
    std::fprintf(stderr, "ovgauge: %s\n%s\n", parsed.error.c_str(), UsageHint().c_str());
    return kExitUsage;
  }
  const Options& options = parsed.options;
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return kExitOk;
  }
  if (options.version) {
    auto bios = ovg::OpenCarriedImage(ovg::CarriedImage::Bios);
    auto flash = ovg::OpenCarriedImage(ovg::CarriedImage::Flash);
    const auto carried = ovg::ReadCarriedVersions(*bios, *flash);
    std::printf("%s\ncarried BIOS %s, database %s\n", ProgramVersion().c_str(),
                ovg::FormatVersion(carried.BiosImageVersion[0], carried.BiosImageVersion[1]).c_str(),
                ovg::FormatVersion(carried.FlashImageVersion[0], carried.FlashImageVersion[1]).c_str());
    return kExitOk;
  }
  Console console;
  console.terminal = IsLiveTerminal(1);
  console.errTerminal = IsLiveTerminal(2);
  console.journalRecords = ovg::record::JournalRecordsWanted();
  console.outToJournal = console.journalRecords && ovg::record::IsJournalStream(1);
  console.errToJournal = console.journalRecords && ovg::record::IsJournalStream(2);
  // history reads records only: it needs no gauge nor the USB stack.
  if (options.command == Command::History) return RunHistory(options, console);
  std::unique_ptr<ovg::HidEnvironment> environment;
  if (options.simulate.empty()) {
    environment = MakeSystemEnvironment();
  } else {
    environment = std::make_unique<ovg::SimulatedHidEnvironment>(SimulationOf(options));
  }
  return RunCommand(options, *environment, console);
}
