/*
 * Tests the placement storage against FakeWindow and FakeScreen. Each test prepares a settings
 * file, builds a ProgramRun that wires a TAppIniFileStorage to a TFormStorage, and then drives
 * Show, CloseQuery and Destroy on the window. Restoring happens when the window is shown, and
 * saving happens on an allowed close query or on destruction. A test that plays a second program
 * start over the same file first assigns a fresh FakeWindow, so placement, applied states and
 * counters from the first run do not carry over.
 */
#include <gtest/gtest.h>

#include <memory>

#include "FakeScreen.h"
#include "support/Files.h"
#include "support/TempFolder.h"
#include "storage/AppIniStorage.h"
#include "storage/FormPlacement.h"

namespace ovg {
namespace {

using test::FakeScreen;
using test::FakeWindow;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// Equals the record the FakeWindow constructor starts with, so a window still at kCentred after
// Show means no stored place was applied.
const TRect kCentred{785, 411, 1142, 667};

// One run of the program: the settings storage and the placement storage
// set up as the main window sets them up, over one window.
struct ProgramRun {
  // Both objects are configured between BeginLoading and Loaded, and the file name is set last.
  // The path is given without a backslash, and the expected files show keys landing in section
  // [Main].
  ProgramRun(const std::string& file, FakeWindow& window, const FakeScreen& screen) {
    storage = std::make_unique<TAppIniFileStorage>();
    storage->BeginLoading();
    storage->SetAutoFlush(true);
    storage->SetAutoReload(true);
    storage->SetLocation(TFileLocation::flCustom);
    placement = std::make_unique<TFormStorage>(&window, screen);
    placement->BeginLoading();
    placement->SetAppStorage(storage.get());
    placement->SetAppStoragePath("Main");
    storage->Loaded();
    placement->Loaded();
    storage->SetFileName(file);
  }
  // Members are destroyed in reverse order, so placement goes before storage unless a test resets
  // storage itself.
  std::unique_ptr<TAppIniFileStorage> storage;
  std::unique_ptr<TFormStorage> placement;
};

// folder is declared before file because file is initialised from it.
class FormPlacement : public ::testing::Test {
 protected:
  TempFolder folder;
  std::string file = folder.File("OVGauge_Up.ini");
  FakeScreen screen;
  FakeWindow window;
};

TEST_F(FormPlacement, FirstRunOpensWhereTheWindowWantsAndWritesEveryKeyInOneFlush) {
  int flushes = 0;
  {
    ProgramRun run(file, window, screen);
    window.Show();
    EXPECT_EQ(window.placement.rcNormalPosition, kCentred);
    EXPECT_EQ(window.position, TPosition::poDesktopCenter);
    EXPECT_TRUE(run.placement->Restored());
    // The maximized position sits just past the single border.
    EXPECT_EQ(window.placement.ptMaxPosition, (TPoint{-1, -1}));

    // Counts only writes at offset 0, so each flush counts once, however many writes it makes.
    run.storage->SetWriteHook([&](std::size_t offset) { flushes += offset == 0 ? 1 : 0; });
    ASSERT_TRUE(window.CloseQuery());
    EXPECT_EQ(flushes, 1);
    // The main window's own close handler writes its settings after this.
    run.storage->SetDefaultSection("CONFIG");
    run.storage->WriteInteger("CONTRAST", 20);
    window.Destroy();
  }
  // Both positions are written twice, once under the key with the desktop-size suffix and once
  // under the plain key. The later [CONFIG] write adds its own section, and every section ends
  // with an empty line.
  EXPECT_EQ(ReadBytes(file),
            "[Main]\r\nFormVersion=0\r\nShowCmd=1\r\nFlags=0\r\nPixelsPerInch=96\r\n"
            "MinMaxPos(1920x1080)=-1,-1,-1,-1\r\nMinMaxPos=-1,-1,-1,-1\r\n"
            "NormPos(1920x1080)=785,411,1142,667\r\nNormPos=785,411,1142,667\r\n\r\n"
            "[CONFIG]\r\nCONTRAST=20\r\n\r\n");
}

// The suffixed key matches the 1920 x 1080 desktop and wins over the plain key's 1,1,358,257.
TEST_F(FormPlacement, AStoredPlaceIsRestoredBeforeTheWindowsOwnShowHandlerRuns) {
  WriteBytes(file,
             "[Main]\r\nFormVersion=0\r\nShowCmd=1\r\nFlags=0\r\nPixelsPerInch=96\r\n"
             "NormPos(1920x1080)=100,50,457,306\r\nNormPos=1,1,358,257\r\n");
  TRect seenByShowHandler{};
  auto formShow = [&](void*) { seenByShowHandler = window.placement.rcNormalPosition; };
  // Installed before ProgramRun, so the placement storage chains to this handler and restores
  // first.
  window.onShow = TNotifyEvent::Callable(&formShow);
  ProgramRun run(file, window, screen);
  window.Show();
  EXPECT_EQ(seenByShowHandler, (TRect{100, 50, 457, 306}));
  // A restored place switches the position mode away from desktop centring.
  EXPECT_EQ(window.position, TPosition::poDesigned);
  EXPECT_EQ(window.appliedStates, std::vector<TWindowState>{TWindowState::wsNormal});
  EXPECT_TRUE(window.visible);
}

TEST_F(FormPlacement, AMovedWindowOpensAtItsPlaceNextTime) {
  {
    ProgramRun run(file, window, screen);
    window.Show();
    window.placement.rcNormalPosition = {300, 200, 657, 456};  // the user moved it
    ASSERT_TRUE(window.CloseQuery());
    window.Destroy();
  }
  // The first run's placement storage was destroyed at the end of the block above.
  window = FakeWindow();
  ProgramRun run(file, window, screen);
  window.Show();
  EXPECT_EQ(window.placement.rcNormalPosition, (TRect{300, 200, 657, 456}));
}

// In every case ShowCmd=3 is still applied as wsMaximized, but the place stays centred.
TEST_F(FormPlacement, UnusablePlacesAreIgnoredButTheShowStateStillApplies) {
  struct Case {
    const char* why;
    const char* keys;
  } cases[] = {
      {"another pixel density", "PixelsPerInch=120\r\nNormPos=100,50,457,306\r\n"},
      {"off every monitor", "PixelsPerInch=96\r\nNormPos=3000,50,3357,306\r\n"},
      {"bottom-right corner off the monitor", "PixelsPerInch=96\r\nNormPos=1800,900,2157,1156\r\n"},
      {"right edge not past the left", "PixelsPerInch=96\r\nNormPos=500,50,500,306\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The pixel-density case fails because 120 differs from the screen's 96. The bottom-right case
    // keeps 1800,900 on the monitor, but 2157,1156 lies past the exclusive right and bottom edges
    // 1920 and 1080.
    WriteBytes(file, std::string("[Main]\r\nShowCmd=3\r\n") + c.keys);
    window = FakeWindow();
    ProgramRun run(file, window, screen);
    window.Show();
    EXPECT_EQ(window.placement.rcNormalPosition, kCentred);
    EXPECT_EQ(window.position, TPosition::poDesktopCenter);
    EXPECT_EQ(window.appliedStates, std::vector<TWindowState>{TWindowState::wsMaximized});
  }
}

// The virtual desktop grows to 3200 wide and keeps the 1080 height of the first monitor, so the
// key suffix is (3200x1080). Both 2000,100 and 2357,356 lie on the second monitor.
TEST_F(FormPlacement, ASecondMonitorCountsAsScreen) {
  screen.monitors.push_back({1920, 0, 3200, 1024});
  WriteBytes(file, "[Main]\r\nPixelsPerInch=96\r\nNormPos(3200x1080)=2000,100,2357,356\r\n");
  ProgramRun run(file, window, screen);
  window.Show();
  EXPECT_EQ(window.placement.rcNormalPosition, (TRect{2000, 100, 2357, 356}));
}

// No (1920x1080) key exists, so the plain key is read. Saving keeps the foreign-size key and adds
// one for the current desktop.
TEST_F(FormPlacement, AnotherDesktopSizeFallsBackToThePlainKeyAndAddsItsOwn) {
  WriteBytes(file,
             "[Main]\r\nPixelsPerInch=96\r\nNormPos(1280x1024)=10,10,367,266\r\nNormPos=200,100,557,356\r\n");
  {
    ProgramRun run(file, window, screen);
    window.Show();
    EXPECT_EQ(window.placement.rcNormalPosition, (TRect{200, 100, 557, 356}));
    ASSERT_TRUE(window.CloseQuery());
  }
  const std::string text = ReadBytes(file);
  EXPECT_NE(text.find("NormPos(1280x1024)=10,10,367,266\r\n"), std::string::npos);
  EXPECT_NE(text.find("NormPos(1920x1080)=200,100,557,356\r\n"), std::string::npos);
}

// GetPlacement still reports a normal show state, so ShowCmd=2 comes from ApplicationMinimized.
TEST_F(FormPlacement, AMinimizedCloseStartsTheApplicationMinimized) {
  {
    ProgramRun run(file, window, screen);
    window.Show();
    window.appMinimized = true;
    ASSERT_TRUE(window.CloseQuery());
  }
  EXPECT_NE(ReadBytes(file).find("ShowCmd=2\r\n"), std::string::npos);

  window = FakeWindow();
  ProgramRun run(file, window, screen);
  window.Show();
  // A stored minimized state is restored by posting one application minimize rather than by
  // setting a window state.
  EXPECT_EQ(window.minimizePosts, 1);
  EXPECT_EQ(window.state, TWindowState::wsNormal);
  EXPECT_TRUE(window.appliedStates.empty());
}

// The first run skips the restore, yet it counts as restored and saves FormVersion=0, so the
// second run restores normally.
TEST_F(FormPlacement, NegativeFormVersionSkipsTheRestoreOnceOnly) {
  WriteBytes(file, "[Main]\r\nFormVersion=-1\r\nShowCmd=3\r\nPixelsPerInch=96\r\nNormPos=100,50,457,306\r\n");
  {
    ProgramRun run(file, window, screen);
    window.Show();
    EXPECT_EQ(window.placement.rcNormalPosition, kCentred);
    EXPECT_TRUE(window.appliedStates.empty());
    EXPECT_TRUE(run.placement->Restored());
    // Moving the window to this place lets the second run tell a restore (100,50) from none
    // (kCentred).
    window.placement.rcNormalPosition = {100, 50, 457, 306};
    ASSERT_TRUE(window.CloseQuery());
  }
  EXPECT_NE(ReadBytes(file).find("FormVersion=0\r\n"), std::string::npos);
  window = FakeWindow();
  ProgramRun run(file, window, screen);
  window.Show();
  EXPECT_EQ(window.placement.rcNormalPosition, (TRect{100, 50, 457, 306}));
}

// In MinMaxPos, the unreadable y gives 0. In NormPos, spaces around 100 are accepted, and the
// empty and abc words become left plus width and top plus height: 100 + 357 = 457 and 50 + 256 =
// 306.
TEST_F(FormPlacement, MalformedWordsFallBackWordByWord) {
  WriteBytes(file, "[Main]\r\nPixelsPerInch=96\r\nMinMaxPos=7,x\r\nNormPos=100 , 50,,abc\r\n");
  ProgramRun run(file, window, screen);
  window.Show();
  // Missing right and bottom edges keep the window's own size.
  EXPECT_EQ(window.placement.rcNormalPosition, (TRect{100, 50, 457, 306}));
  EXPECT_EQ(window.placement.ptMinPosition, (TPoint{7, 0}));
}

// The conversion error goes to HandleException instead of escaping Show.
TEST_F(FormPlacement, AMalformedNumberIsReportedAndTheWindowStillOpens) {
  WriteBytes(file, "[Main]\r\nFormVersion=abc\r\nPixelsPerInch=96\r\nNormPos=100,50,457,306\r\n");
  bool ownShowRan = false;
  auto formShow = [&](void*) { ownShowRan = true; };
  window.onShow = TNotifyEvent::Callable(&formShow);
  {
    ProgramRun run(file, window, screen);
    window.Show();
    EXPECT_EQ(window.errors, std::vector<std::string>{"'abc' is not a valid integer value"});
    EXPECT_TRUE(ownShowRan);
    EXPECT_FALSE(run.placement->Restored());
    ASSERT_TRUE(window.CloseQuery());
  }
  // Never restored, so the stored place is kept; only the version is new.
  EXPECT_EQ(ReadBytes(file), "[Main]\r\nFormVersion=0\r\nPixelsPerInch=96\r\nNormPos=100,50,457,306\r\n\r\n");
}

// The window's own close query refuses while the log holds one entry and allows once it holds two.
TEST_F(FormPlacement, EventsChainToTheWindowsOwnHandlers) {
  std::vector<std::string> log;
  auto closeQuery = [&](void*, bool& canClose) {
    log.push_back("own close query");
    canClose = log.size() > 1;  // refuses the first time
  };
  auto destroy = [&](void*) { log.push_back("own destroy"); };
  window.onCloseQuery = TCloseQueryEvent::Callable(&closeQuery);
  window.onDestroy = TNotifyEvent::Callable(&destroy);
  {
    ProgramRun run(file, window, screen);
    window.Show();
    EXPECT_FALSE(window.CloseQuery());
    EXPECT_FALSE(run.placement->Saved());
    EXPECT_TRUE(window.CloseQuery());
    EXPECT_TRUE(run.placement->Saved());
    ASSERT_TRUE(std::filesystem::exists(file));
    // The file is removed so that the test can see whether Destroy writes again.
    std::filesystem::remove(file);
    window.Destroy();  // already saved: nothing is written again
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(log, (std::vector<std::string>{"own close query", "own close query", "own destroy"}));
  }
  // The destroyed placement storage gave the slots back.
  log.clear();
  window.CloseQuery();
  window.Destroy();
  EXPECT_EQ(log, (std::vector<std::string>{"own close query", "own destroy"}));
}

// Destruction alone saves the placement when no close query ran.
TEST_F(FormPlacement, DestroyWithoutCloseSavesThePlacement) {
  ProgramRun run(file, window, screen);
  window.Show();
  window.Destroy();
  EXPECT_TRUE(run.placement->Saved());
  EXPECT_NE(ReadBytes(file).find("NormPos=785,411,1142,667\r\n"), std::string::npos);
}

// Destroying the storage clears the placement's link to it, after which Show, close and destroy do
// nothing and nothing counts as restored.
TEST_F(FormPlacement, ADestroyedStorageLeavesThePlacementIdle) {
  ProgramRun run(file, window, screen);
  run.storage.reset();
  EXPECT_EQ(run.placement->AppStorage(), nullptr);
  window.Show();
  EXPECT_TRUE(window.CloseQuery());
  window.Destroy();
  EXPECT_FALSE(run.placement->Restored());
}

// The default path comes from the window's Name, "Main". A path set without a trailing backslash
// gets one before KeyPath appends the key. A null window gives default options.
TEST(FormPlacementPath, AlwaysEndsWithABackslashAndNamesTheForm) {
  FakeScreen screen;
  FakeWindow window;
  TFormPlacement placement(&window, screen);
  EXPECT_EQ(placement.AppStoragePath(), "Main\\");  // "%FORM_NAME%" resolved
  placement.SetAppStoragePath("Settings\\%FORM_NAME%");
  EXPECT_EQ(placement.KeyPath("Flags"), "Settings\\Main\\Flags");
  EXPECT_EQ(placement.DesktopSuffix(), "(1920x1080)");
  EXPECT_EQ(TFormPlacement(nullptr, screen).Options(), TPlacementOptions{});
}

}  // namespace
}  // namespace ovg
