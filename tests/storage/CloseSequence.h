#pragma once
// The main window's close sequence over the real storage classes, numbered:
// sequence n moves the window to a place that encodes n, lets the placement
// storage save it (one flush), then writes the four settings the window
// writes when it closes (a flush each), and finally destroys the window and
// the storage (which flushes once more). Every value it writes depends on n,
// so a settings file tells which sequences wrote it.
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "FakeScreen.h"
#include "app/MainIniFile.h"
#include "storage/AppIniStorage.h"
#include "storage/FileAccess.h"
#include "storage/FormPlacement.h"

namespace ovg::test {

constexpr std::array<const char*, 4> kClosingKeys{"DEVICE", "SETCLOCK", "SETCONTRAST", "CONTRAST"};

// The text sequence n stores for the closing key at index.
inline std::string ClosingValue(std::size_t index, long n) {
  switch (index) {
    case 0:
      return "OVG-" + std::to_string(n);
    case 1:
      return n % 2 == 0 ? "TRUE" : "FALSE";
    case 2:
      return n % 3 == 0 ? "TRUE" : "FALSE";
    default:
      return std::to_string(n % 48);
  }
}

// The window's normal position for sequence n: left and top carry n.
inline TRect PlaceOf(long n) {
  const auto left = static_cast<std::int32_t>(n % 1000);
  const auto top = static_cast<std::int32_t>(n / 1000);
  return {left, top, left + 357, top + 256};
}

// The sequence number whose place a stored "NormPos" value holds, or -1.
inline long SequenceOfPlace(const std::string& normPos) {
  long left = 0;
  long top = 0;
  if (std::sscanf(normPos.c_str(), "%ld,%ld,", &left, &top) != 2) return -1;
  return top * 1000 + left;
}

// between, when given, runs between the steps: the program handles other
// messages there (the close query, the close and the destruction are
// separate window messages).
inline void RunCloseSequence(const std::string& file, long n, const std::function<void()>& between = {}) {
  auto pause = [&] {
    if (between) between();
  };
  FakeScreen screen;
  FakeWindow window;
  // Set up as the program sets its storage and placement storage up.
  auto storage = std::make_unique<TAppIniFileStorage>();
  storage->BeginLoading();
  ConfigureMainIniFile(*storage);
  auto placement = std::make_unique<TFormStorage>(&window, screen);
  placement->BeginLoading();
  placement->SetAppStorage(storage.get());
  placement->SetAppStoragePath("Main\\");
  storage->Loaded();
  placement->Loaded();
  storage->SetFileName(file);

  window.Show();
  window.placement.rcNormalPosition = PlaceOf(n);
  // From the close query to the last flush, as the program holds it.
  files::SettingsCloseLock closing(storage->FullFileName(), files::kCloseLockTimeoutMs);
  window.CloseQuery();
  pause();
  storage->SetDefaultSection(kSettingsSection);
  storage->WriteString(kClosingKeys[0], ClosingValue(0, n));
  pause();
  storage->WriteBoolean(kClosingKeys[1], n % 2 == 0);
  pause();
  storage->WriteBoolean(kClosingKeys[2], n % 3 == 0);
  pause();
  storage->WriteInteger(kClosingKeys[3], static_cast<std::int32_t>(n % 48));
  pause();
  window.Destroy();
  placement.reset();
  storage.reset();  // its last flush
}

}  // namespace ovg::test
