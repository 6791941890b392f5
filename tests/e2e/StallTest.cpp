// A gauge that is slow to answer a report, or never answers it, with the
// shipped program under Wine. The program sends reports from its window's
// thread, so the window cannot repaint while one is outstanding; what it
// shows then is what it painted before sending: the status text of the step.
//   - A report that takes 3 s: the status bar shows the step's text all
//     through the wait, and the run goes on afterwards.
//   - A report the gauge never answers: when the system gives up on it
//     (the stand-in fails it after 5 s, as the timeout of a real system
//     does), the program shows the step's error, sends nothing more, and
//     the gauge is identified again after a re-plug.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/GaugeUpdater.h"
#include "driver/Driver.h"
#include "farm/FarmLayout.h"
#include "front/win32/MainWindow.h"

namespace ovg::e2e {
namespace {

using namespace ovg::win32;

constexpr int kIdentifyMs = 20000;

class StallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScenarioPlace place = MakeScenarioPlace("ovg-e2e-stall");
    farm_ = std::move(place.farm);
    work_ = place.work;
    ASSERT_FALSE(place.program.empty()) << "OVG_E2E_PROGRAM is not set";
    app_ = std::make_unique<ProgramDriver>(ProgramDriver::Options{place.program, work_, farm_->Root(), {}});
  }

  // Plugs the gauge, starts the program and waits for the identification.
  void StartWith(const std::string& gaugeText) {
    farm_->Plug(1, gaugeText);
    ASSERT_TRUE(app_->Start()) << app_->Error();
    ASSERT_TRUE(WaitIdentified()) << app_->StatusText();
  }

  bool WaitIdentified() {
    return WaitForDeviceChange([&] { return app_->Enabled(kIdButStart) && app_->Text(kIdLabSDBios) != "---"; },
                               kIdentifyMs);
  }

  bool Stalled(const std::string& serial) const {
    return GetFileAttributesA(StatePath(farm_->Root(), serial, "stall").c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  // The system time, in 100 ns units, as file times count it.
  static ULONGLONG Now() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  }

  // When the stand-in began to hold a report back: the time it wrote the
  // gauge's stall marker; 0 when there is none.
  ULONGLONG StallBegan(const std::string& serial) const {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(StatePath(farm_->Root(), serial, "stall").c_str(), GetFileExInfoStandard, &data)) {
      return 0;
    }
    return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  }

  // The status text as it is on the screen, read without a message to the
  // program (which could not answer while a report is outstanding): the
  // left half of the status bar, where the first panel is; the panel on the
  // right shows the progress, which moves on while the step's text stays.
  Image StatusBarPixels() const {
    for (HWND child = GetWindow(app_->Window(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      char className[64] = {};
      GetClassNameA(child, className, sizeof className);
      if (_stricmp(className, STATUSCLASSNAMEA) != 0) continue;
      RECT bar{};
      GetWindowRect(child, &bar);
      bar.right = bar.left + (bar.right - bar.left) / 2;
      return CaptureScreen(bar);
    }
    return {};
  }

  static bool SamePixels(const Image& a, const Image& b) {
    if (a.Empty() || a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y) {
      for (int x = 0; x < a.Width(); ++x) {
        const Rgb p = a.At(x, y);
        const Rgb q = b.At(x, y);
        if (p.r != q.r || p.g != q.g || p.b != q.b) return false;
      }
    }
    return true;
  }

  std::unique_ptr<FarmDriver> farm_;
  std::string work_;
  std::unique_ptr<ProgramDriver> app_;
};

TEST_F(StallTest, AReportThatTakesLongLeavesTheStepsStatusOnTheScreen) {
  // Identification writes no data report: the first one is the BIOS part's
  // first block, right after the program has shown "Writing Bios".
  StartWith("serial OVG-STALL\nneeds-update\nstall data-write 1 3000\nstall data-write 50 3000\n");
  const Image idle = StatusBarPixels();
  ASSERT_TRUE(app_->Click(kIdButStart)) << app_->Error();
  ASSERT_TRUE(WaitUntil([&] { return Stalled("OVG-STALL"); }, 10000, 10)) << "the report was not held back";
  const auto firstStall = std::chrono::steady_clock::now();
  // Read while the report is held: the marker is still there afterwards.
  const Image stalled = StatusBarPixels();
  ASSERT_TRUE(Stalled("OVG-STALL")) << "the stall ended before the screen was read";

  // After the stall the run goes on writing the BIOS, the same step, and is
  // held once more at its 50th block. The status read meanwhile is answered
  // at the run's next pump, still inside the BIOS part: however slowly this
  // test is scheduled, the run cannot have moved on to another step.
  ASSERT_TRUE(WaitUntil([&] {
    return std::chrono::steady_clock::now() - firstStall > std::chrono::milliseconds(3000) && Stalled("OVG-STALL");
  }, 10000, 10)) << "the second report was not held back";
  const Image writing = StatusBarPixels();
  EXPECT_EQ(app_->StatusText(), text::kWritingBios);
  EXPECT_FALSE(SamePixels(idle, writing)) << "the status bar looks the same before and during the run";
  if (!SamePixels(stalled, writing)) {
    stalled.SaveBmp(work_ + "\\stalled.bmp");
    writing.SaveBmp(work_ + "\\writing.bmp");
    ADD_FAILURE() << "during the stall the status bar did not show \"Writing Bios\"; see stalled.bmp and "
                     "writing.bmp in "
                  << work_;
  }
}

TEST_F(StallTest, AReportNeverAnsweredEndsTheStepWithItsMessageAndTheGaugeIsIdentifiedAgain) {
  StartWith("serial OVG-WITHHOLD\nneeds-update\nwithhold data-write 1 5000\n");
  ASSERT_TRUE(app_->Click(kIdButStart)) << app_->Error();
  ASSERT_TRUE(WaitUntil([&] { return Stalled("OVG-WITHHOLD"); }, 10000, 10)) << "the report was not held back";
  // The stall began when the stand-in wrote its marker, however late this
  // test noticed it; the message is noticed no earlier than it came.
  const ULONGLONG since = StallBegan("OVG-WITHHOLD");
  ASSERT_NE(since, 0u) << "the stall's marker has no time";
  // The stand-in writes a gauge's log as it holds a report back, and again
  // when the next report comes: the log as it stands now is what went out
  // before the report that is never answered.
  const std::size_t reportsBefore = farm_->Log("OVG-WITHHOLD").size();
  ASSERT_TRUE(WaitUntil([&] { return app_->StatusText() == text::kBiosUploadError; }, 20000)) << app_->StatusText();
  const auto waited = static_cast<long long>((Now() - since) / 10000);
  EXPECT_GE(waited, 4500) << "the message came before the report was given up";
  EXPECT_EQ(farm_->Info("OVG-WITHHOLD").at("updates_ended"), "0");

  // Unplugged and plugged in again, the gauge answers again and is
  // identified afresh: its log shows the identification's opening command
  // a second time.
  farm_->Unplug(1);
  FarmDriver::AnnounceDeviceChange();
  ASSERT_TRUE(WaitForDeviceChange([&] { return app_->ListEntries(kIdCbDevices).empty(); }, kIdentifyMs));
  farm_->Plug(1, "serial OVG-WITHHOLD\nneeds-update\n");
  FarmDriver::AnnounceDeviceChange();
  const auto openings = [&] {
    const auto log = farm_->Log("OVG-WITHHOLD");
    return std::count(log.begin(), log.end(), log.front());
  };
  ASSERT_TRUE(WaitUntil([&] { return openings() >= 2; }, kIdentifyMs)) << openings();
  EXPECT_TRUE(WaitIdentified()) << app_->StatusText();
  EXPECT_EQ(app_->Text(kIdLabSDBios), "v1.4");
  // Nothing went out after the report that was never answered (which itself
  // never reached the gauge). The stand-in logs a command at once and the
  // reads since the last command with the next one: between the log as it
  // was when the report was held back and the new identification's opening command there
  // are only the identification's last reads, no command and no failure.
  const auto log = farm_->Log("OVG-WITHHOLD");
  const auto reopened = std::find(log.begin() + static_cast<std::ptrdiff_t>(reportsBefore), log.end(), log.front());
  ASSERT_NE(reopened, log.end()) << "no new identification in the log";
  for (auto line = log.begin() + static_cast<std::ptrdiff_t>(reportsBefore); line != reopened; ++line) {
    EXPECT_TRUE(line->starts_with("get ") && line->ends_with(" ok")) << "after the one never answered: " << *line;
  }
}

}  // namespace
}  // namespace ovg::e2e
