// The shipped program while it writes a gauge, worked from outside under
// Wine: whichever way the window is asked to close (WM_CLOSE as the close
// box and EXIT send it, the system menu's close as Alt+F4 sends it), it stays
// and its status panel says why, and the system's question whether the
// session may end is answered "not now". Once the update has ended, the
// update's own last message is back and both are granted.
#include <windows.h>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>

#include "app/WindowProgram.h"
#include "driver/Driver.h"
#include "front/win32/MainWindow.h"

namespace ovg::e2e {
namespace {

using namespace ovg::win32;

constexpr int kIdentifyMs = 20000;
constexpr int kUpdateMs = 240000;
constexpr const char* kSerial = "OVG-WRITING-1";

class WritingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScenarioPlace place = MakeScenarioPlace("ovg-e2e-writing");
    farm_ = std::move(place.farm);
    ASSERT_FALSE(place.program.empty()) << "OVG_E2E_PROGRAM is not set";
    // Reports that take their time: the update lasts some seconds.
    farm_->Plug(1, "serial " + std::string(kSerial) + "\nneeds-update\nlatency 8\n");
    app_ = std::make_unique<ProgramDriver>(ProgramDriver::Options{place.program, place.work, farm_->Root(), {}});
    ASSERT_TRUE(app_->Start()) << app_->Error();
    ASSERT_TRUE(WaitForDeviceChange(
        [&] { return app_->Enabled(kIdButStart) && app_->Text(kIdLabSDBios) != "---"; }, kIdentifyMs))
        << app_->StatusText();
  }

  // The program's answer to WM_QUERYENDSESSION: TRUE lets the session end.
  LRESULT AskToEndSession() {
    DWORD_PTR answer = 0xBAD;
    if (!SendMessageTimeoutA(app_->Window(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000,
                             &answer)) {
      ADD_FAILURE() << "the program did not answer WM_QUERYENDSESSION";
    }
    return static_cast<LRESULT>(answer);
  }

  // The reason the program gave the system for holding the session, where
  // the system lets it be read (Wine's user32 has no such call).
  void ExpectBlockReason(bool expected) {
    using Query = BOOL(WINAPI*)(HWND, LPWSTR, DWORD*);
    static const auto query =
        reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"),
                                                                       "ShutdownBlockReasonQuery")));
    if (query == nullptr) {
      static bool told = false;
      if (!told) std::cout << "[   NOTE   ] the system keeps no session-end reasons: the text is not read back\n";
      told = true;
      return;
    }
    WCHAR reason[256] = {};
    DWORD length = sizeof reason / sizeof reason[0];
    if (!query(app_->Window(), reason, &length)) {
      EXPECT_FALSE(expected) << "no reason given, error " << GetLastError();
      return;
    }
    const std::string text(WindowProgram::kSessionEndBlockedText);
    EXPECT_EQ(std::wstring(reason), std::wstring(text.begin(), text.end()));
    EXPECT_TRUE(expected) << "a reason is still given after the update";
  }

  bool Writing(const char* step) {
    return WaitUntil([&] { return app_->StatusText() == step; }, kUpdateMs);
  }

  std::unique_ptr<FarmDriver> farm_;
  std::unique_ptr<ProgramDriver> app_;
};

TEST_F(WritingTest, CloseAndSessionEndWaitUntilTheGaugeIsWritten) {
  const std::string refused = WindowProgram::kCloseRefusedText;
  struct Ask {
    const char* during;  // the step's status text
    UINT message;
    WPARAM wParam;
  } asks[] = {
      {"Writing Bios", WM_CLOSE, 0},
      {"Writing Database", WM_SYSCOMMAND, SC_CLOSE},
  };
  ASSERT_TRUE(app_->Click(kIdButStart)) << app_->Error();
  for (const Ask& ask : asks) {
    SCOPED_TRACE(ask.during);
    ASSERT_TRUE(Writing(ask.during)) << app_->StatusText();
    PostMessageA(app_->Window(), ask.message, ask.wParam, 0);
    EXPECT_TRUE(WaitUntil([&] { return app_->StatusText() == refused; }, 10000)) << app_->StatusText();
    EXPECT_TRUE(app_->Running() && IsWindowVisible(app_->Window())) << "the window closed during the write";
    EXPECT_EQ(AskToEndSession(), FALSE);
    ExpectBlockReason(true);
  }

  ASSERT_TRUE(WaitUntil([&] { return app_->Enabled(kIdButExit); }, kUpdateMs)) << app_->StatusText();
  EXPECT_EQ(app_->StatusText(), "OK") << "the update's last message did not come back";
  EXPECT_EQ(farm_->Info(kSerial).at("updates_ended"), "1");
  EXPECT_EQ(AskToEndSession(), TRUE);
  ExpectBlockReason(false);
  EXPECT_TRUE(app_->Close()) << "the close box must close the program once the write has ended";
}

}  // namespace
}  // namespace ovg::e2e
