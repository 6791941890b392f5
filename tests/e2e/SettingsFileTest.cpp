// The shipped program under Wine with a settings file it cannot read (a
// folder where the file should be): the window opens with the defaults,
// one message over it names the file and what is wrong, the window works
// on, its close says nothing more and leaves the folder as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/Driver.h"
#include "support/CarriedFigures.h"
#include "support/Files.h"
#include "front/win32/MainWindow.h"

namespace ovg::e2e {
namespace {

using namespace ovg::win32;

bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST(SettingsFileTest, AnUnreadableFileGivesTheDefaultsAndOneMessageOverTheWindow) {
  ScenarioPlace place = MakeScenarioPlace("ovg-e2e-settings");
  ASSERT_FALSE(place.program.empty()) << "OVG_E2E_PROGRAM is not set";
  place.farm->Plug(1, "serial OVG-SETTINGS-1\nup-to-date\n");
  CreateDirectoryA(place.work.c_str(), nullptr);
  const std::string settings = place.work + "\\OVGauge_Up.ini";
  ASSERT_TRUE(CreateDirectoryA(settings.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  ovg::test::WriteBytes(settings + "\\kept", "x");

  ProgramDriver app(ProgramDriver::Options{place.program, place.work, place.farm->Root(), {}});
  // The window comes first: a message before it would keep it from showing.
  ASSERT_TRUE(app.Start()) << app.Error();
  ASSERT_TRUE(WaitUntil([&] { return app.MessageBoxWindow() != nullptr; }, 20000)) << "no message";
  const std::string text = app.MessageBoxText();
  std::cout << "the message: " << text << "\n";
  EXPECT_EQ(text.rfind("Cannot open file \"", 0), 0u) << text;
  EXPECT_NE(text.find("OVGauge_Up.ini\". "), std::string::npos) << text;
  EXPECT_GT(text.size(), text.find("OVGauge_Up.ini\". ") + 18) << "the message does not say what is wrong";
  EXPECT_EQ(app.MessageBoxCaption(), test::Carried().Title());
  RECT box{};
  GetWindowRect(app.MessageBoxWindow(), &box);
  EXPECT_TRUE(Overlap(box, app.WindowRect())) << "the message stands apart from the window";
  ASSERT_TRUE(app.DismissMessageBox());

  EXPECT_EQ(app.Caption(), test::Carried().Title());
  EXPECT_TRUE(app.Checked(kIdChkClockSet));
  EXPECT_TRUE(app.Checked(kIdChkContrast));
  // The contrast as SET sends it: the default.
  ASSERT_TRUE(WaitUntil([&] { return app.Enabled(kIdButSet); }, 20000)) << app.StatusText();
  ASSERT_TRUE(app.Click(kIdButSet)) << app.Error();
  ASSERT_TRUE(WaitUntil([&] { return place.farm->Info("OVG-SETTINGS-1")["stored_contrast"] != "-"; }, 20000))
      << app.StatusText();
  EXPECT_EQ(place.farm->Info("OVG-SETTINGS-1").at("contrast"), "20");

  // Closing writes nowhere and says nothing more.
  ASSERT_TRUE(app.Click(kIdButExit)) << app.Error();
  EXPECT_TRUE(app.WaitForExit(15000)) << "a message held the close: " << app.MessageBoxText();
  EXPECT_NE(GetFileAttributesA((settings + "\\kept").c_str()), INVALID_FILE_ATTRIBUTES) << "the folder was changed";
  DeleteFileA((settings + "\\kept").c_str());
  RemoveDirectoryA(settings.c_str());
}

}  // namespace
}  // namespace ovg::e2e
