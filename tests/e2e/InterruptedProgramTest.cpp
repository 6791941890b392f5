// The shipped program ended by the system (TerminateProcess, as a crash or
// the task manager ends it) in the middle of an update, at chosen commands,
// then started again: its next update must bring the gauge back whole.
//
// The gauge holds the chosen command back (a stall) and the test ends the
// program while it waits. The stand-in's gauges live in the program's
// process, so the gauge is carried over to the next program as its flash
// stood at that moment (FarmDriver::CarryOver): what it held in RAM is lost,
// as when the gauge is plugged in again. Each point is found in a reference
// update's report log, so it follows the program's sequence of reports.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/CarriedImages.h"
#include "app/GaugeProtocol.h"
#include "driver/Driver.h"
#include "farm/FarmLayout.h"
#include "support/CarriedFigures.h"
#include "ui/MainLayout.h"
#include "front/win32/MainWindow.h"

namespace ovg::e2e {
namespace {

using namespace ovg::win32;

constexpr int kIdentifyMs = 20000;
constexpr int kUpdateMs = 120000;

// A command as the stand-in logged it: "set 2 <hex of the report> ok".
struct LoggedCommand {
  unsigned code = 0;
  unsigned value16 = 0;
  unsigned value32 = 0;
};

unsigned HexByte(const std::string& hex, std::size_t index) {
  return static_cast<unsigned>(std::stoul(hex.substr(index * 2, 2), nullptr, 16));
}

std::vector<LoggedCommand> CommandsOf(const std::vector<std::string>& log) {
  std::vector<LoggedCommand> commands;
  for (const std::string& line : log) {
    std::istringstream words(line);
    std::string direction, id, hex, result;
    words >> direction >> id >> hex >> result;
    if (direction != "set" || id != "2" || hex.size() < 16) continue;
    commands.push_back({HexByte(hex, 1), HexByte(hex, 2) | HexByte(hex, 3) << 8,
                        HexByte(hex, 4) | HexByte(hex, 5) << 8 | HexByte(hex, 6) << 16 | HexByte(hex, 7) << 24});
  }
  return commands;
}

bool StartsWith(const std::vector<std::uint8_t>& area, const std::vector<std::uint8_t>& image) {
  return area.size() >= image.size() && std::equal(image.begin(), image.end(), area.begin());
}

class InterruptedProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScenarioPlace place = MakeScenarioPlace("ovg-e2e-interrupt");
    farm_ = std::move(place.farm);
    work_ = place.work;
    program_ = place.program;
    ASSERT_FALSE(program_.empty()) << "OVG_E2E_PROGRAM is not set";
  }

  std::unique_ptr<ProgramDriver> StartProgram() {
    auto app = std::make_unique<ProgramDriver>(ProgramDriver::Options{program_, work_, farm_->Root(), {}});
    if (!app->Start()) ADD_FAILURE() << app->Error();
    return app;
  }

  // Until the window shows the gauge and START UPDATE can be pressed.
  static bool Identified(ProgramDriver& app) {
    return WaitForDeviceChange([&] { return app.Enabled(kIdButStart) && app.Text(kIdLabSDBios) != "---"; },
                               kIdentifyMs);
  }

  // A whole update in a fresh program: START UPDATE, then until the gauge has
  // taken the closing command and the window has its last message.
  void UpdateToTheEnd(const std::string& serial, int endedBefore, const std::string& bios = "",
                      const std::string& database = "") {
    auto app = StartProgram();
    ASSERT_TRUE(Identified(*app)) << app->StatusText();
    if (!bios.empty()) {
      EXPECT_EQ(app->Text(kIdLabSDBios), bios);
    }
    if (!database.empty()) {
      EXPECT_EQ(app->Text(kIdLabSDDb), database);
    }
    ASSERT_TRUE(app->Click(kIdButStart)) << app->Error();
    ASSERT_TRUE(WaitUntil([&] { return farm_->Info(serial)["updates_ended"] == std::to_string(endedBefore + 1); },
                          kUpdateMs))
        << app->StatusText();
    ASSERT_TRUE(WaitUntil([&] { return app->Enabled(kIdButExit) && app->StatusText() == "OK"; }, kIdentifyMs))
        << app->StatusText();
  }

  std::unique_ptr<FarmDriver> farm_;
  std::string work_;
  std::string program_;
};

TEST_F(InterruptedProgramTest, AProgramEndedMidUpdateIsFollowedByOneThatBringsTheGaugeBackWhole) {
  // The reference run: the commands of a whole update of a gauge that needs
  // both images.
  farm_->Plug(1, "serial OVG-INT-REF\nneeds-update\n");
  UpdateToTheEnd("OVG-INT-REF", 0);
  if (HasFatalFailure()) return;
  farm_->Unplug(1);
  const std::vector<LoggedCommand> reference = CommandsOf(farm_->Log("OVG-INT-REF"));

  // The first, middle or last (1-based) of the commands that match; 0 when
  // none.
  using Match = std::function<bool(std::size_t, const LoggedCommand&)>;
  auto pick = [&](const Match& match, char which) {
    std::vector<int> found;
    for (std::size_t i = 0; i < reference.size(); ++i) {
      if (match(i, reference[i])) found.push_back(static_cast<int>(i) + 1);
    }
    if (found.empty()) return 0;
    return which == 'f' ? found.front() : which == 'l' ? found.back() : found[(found.size() - 1) / 2];
  };
  auto is = [](unsigned code, int value16 = -1) -> Match {
    return [=](std::size_t, const LoggedCommand& c) {
      return c.code == code && (value16 < 0 || c.value16 == static_cast<unsigned>(value16));
    };
  };
  // Database pages are programmed after the last BIOS block (the version
  // read at the identification has the same code).
  const int lastBios = pick(is(cmd::kBios, cmd::kBiosProgram), 'l');
  const Match page = [&](std::size_t i, const LoggedCommand& c) {
    return c.code == cmd::kDataFlash && lastBios > 0 && static_cast<int>(i) + 1 > lastBios;
  };
  struct Point {
    const char* name;
    int command;  // 1-based, counted from the program's first report to the gauge
    // What the next program's window shows the gauge holding, where the
    // point decides it (empty: not checked).
    const char* bios;
    const char* database;
  } points[] = {
      {"erase", pick(is(cmd::kEraseBios), 'f'), "", ""},
      {"first BIOS block", pick(is(cmd::kBios, cmd::kBiosProgram), 'f'), "NO BIOS", ""},
      {"middle of the database", pick(page, 'm'), "", "NO DATA"},
      {"last database page", pick(page, 'l'), "", "NO DATA"},
      {"closing command", pick(is(cmd::kInfo, cmd::kEndOfUpdate), 'f'), "", ""},
  };

  int number = 0;
  for (const Point& point : points) {
    SCOPED_TRACE(point.name);
    ASSERT_GT(point.command, 0) << "the reference run has no such command";
    const std::string serial = "OVG-INT-" + std::to_string(++number);
    farm_->CarryOver(serial);
    farm_->Plug(2, "serial " + serial + "\nneeds-update\nstall command " + std::to_string(point.command) + " 60000\n");
    {
      auto app = StartProgram();
      ASSERT_TRUE(Identified(*app)) << app->StatusText();
      ASSERT_TRUE(app->Click(kIdButStart)) << app->Error();
      ASSERT_TRUE(WaitUntil([&] { return GetFileAttributesA(StatePath(farm_->Root(), serial, "stall").c_str()) !=
                                         INVALID_FILE_ATTRIBUTES; },
                            kUpdateMs))
          << app->StatusText();
      // Held back at the chosen command: the ones before it are the reference's.
      const auto seen = CommandsOf(farm_->Log(serial));
      ASSERT_EQ(seen.size(), static_cast<std::size_t>(point.command - 1));
      TerminateProcess(app->Process(), 1);
      ASSERT_TRUE(app->WaitForExit(10000));
    }
    const auto left = farm_->Info(serial);
    EXPECT_EQ(left.at("updates_ended"), "0");
    // The next program meets the gauge as the first one left it, without
    // the held-back fault.
    farm_->Plug(2, "serial " + serial + "\nneeds-update\n");
    UpdateToTheEnd(serial, 0, point.bios, point.database);
    if (HasFatalFailure()) return;
    const auto info = farm_->Info(serial);
    EXPECT_EQ(info.at("bios_installed"), "1");
    EXPECT_EQ(info.at("database_installed"), "1");
    EXPECT_EQ("v" + info.at("bios_version"), test::Carried().BiosLabel());
    EXPECT_EQ("v" + info.at("database_version"), test::Carried().DatabaseLabel());
    EXPECT_TRUE(StartsWith(farm_->Bios(serial), CarriedImageBytes(CarriedImage::Bios)));
    EXPECT_TRUE(StartsWith(farm_->Flash(serial), CarriedImageBytes(CarriedImage::Flash)));
    // The closing command ends the second program's run: nothing after it.
    const auto commands = CommandsOf(farm_->Log(serial));
    ASSERT_FALSE(commands.empty());
    const auto lastClosing = std::find_if(commands.rbegin(), commands.rend(), [](const LoggedCommand& c) {
      return c.code == cmd::kInfo && c.value16 == cmd::kEndOfUpdate;
    });
    ASSERT_NE(lastClosing, commands.rend());
    EXPECT_TRUE(std::none_of(commands.rbegin(), lastClosing, [](const LoggedCommand& c) {
      return c.code == cmd::kBios || c.code == cmd::kDataFlash || c.code == cmd::kSetClock;
    })) << "a write after the closing command";
    farm_->Unplug(2);
  }
}

}  // namespace
}  // namespace ovg::e2e
