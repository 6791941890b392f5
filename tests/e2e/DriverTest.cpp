// The driver's harder parts against a probe window of known behaviour: a
// click posted into another process, Ctrl held across a click as the
// target's GUI thread sees it, and status-bar text read across processes.
#include <windows.h>

#include <gtest/gtest.h>

#include "driver/Driver.h"

namespace ovg::e2e {
namespace {

constexpr int kButtonId = 116;

TEST(DriverTest, ClicksWithAndWithoutCtrlAreSeenAsSuch) {
  char probe[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableA("OVG_E2E_PROBE", probe, sizeof probe), 0u);
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  ProgramDriver app({WindowsPath(probe), std::string(temp) + "ovg-e2e-probe-" + std::to_string(GetCurrentProcessId()),
                     std::string(temp) + "ovg-e2e-probe-farm", {}});
  ASSERT_TRUE(app.Start()) << app.Error();
  EXPECT_EQ(app.StatusText(), "");

  ASSERT_TRUE(app.Click(kButtonId)) << app.Error();
  EXPECT_TRUE(WaitUntil([&] { return app.StatusText() == "ctrl up #1"; }, 5000)) << app.StatusText();
  ASSERT_TRUE(app.ClickWithCtrl(kButtonId, [&] { return app.StatusText().find("#2") != std::string::npos; }))
      << app.Error();
  EXPECT_TRUE(WaitUntil([&] { return app.StatusText() == "ctrl down #2"; }, 5000)) << app.StatusText();
  // Released again afterwards.
  ASSERT_TRUE(app.Click(kButtonId)) << app.Error();
  EXPECT_TRUE(WaitUntil([&] { return app.StatusText() == "ctrl up #3"; }, 5000)) << app.StatusText();

  EXPECT_TRUE(app.Close());
}

}  // namespace
}  // namespace ovg::e2e
