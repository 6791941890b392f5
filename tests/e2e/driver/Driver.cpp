/*
 * Drives the program under test and its gauge farm from outside. FarmDriver keeps one gauge
 * description file per device number under the farm's root, broadcasts the device change, and
 * reads back each serial's state files (info, log, bios, flash). ProgramDriver copies the program
 * into a work folder, starts it there, and reads and clicks its window across processes, mostly
 * through SendMessageTimeout. Every window query relies on Start having found the main window and
 * stored it in window_. Image, CaptureScreen and DarkSystemColours take screen shots and switch
 * the system colours to the dark scheme for the duration of a test.
 */
#include "Driver.h"

#include <commctrl.h>
#include <dbt.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "driver/DarkScheme.h"
#include "farm/FarmLayout.h"
#include "sim/GaugeDescription.h"
#include "support/Wait.h"
#include "support/win32/StartProcess.h"

namespace ovg::e2e {
namespace {

// Each cross-process message waits at most this long, and SMTO_ABORTIFHUNG gives up at once on a
// hung program, so a stuck window fails a query instead of stalling the test; the same limit
// bounds the remote LoadLibrary thread and the wait for the Ctrl key.
constexpr UINT kMessageTimeoutMs = 5000;

// A file that cannot be read gives an empty vector rather than an error, so a comparison against
// any non-empty image simply fails.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::string text;
  if (!ReadWholeFile(path, text)) return {};
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Deletes plain files matching the pattern in this one folder only, without going into subfolders;
// a missing folder or no match returns quietly.
void RemoveFilesIn(const std::string& folder, const char* pattern) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\" + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // Directories, including the "." and ".." entries that a "*" pattern also finds, are skipped.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + "\\" + found.cFileName).c_str());
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// Carries the wanted control ID in and the handle out through the enumeration's LPARAM; found must
// start null, since it stays null when nothing matches.
struct FindControl {
  int id;
  HWND found;
};

// Returning FALSE stops at the first match in enumeration order; EnumChildWindows walks all
// descendants, so a grandchild with the same ID can be the one found.
BOOL CALLBACK FindControlProc(HWND window, LPARAM param) {
  auto* find = reinterpret_cast<FindControl*>(param);
  if (GetDlgCtrlID(window) == find->id) {
    find->found = window;
    return FALSE;
  }
  return TRUE;
}

// The default class is the main window's; MessageBoxWindow passes the dialog class instead. Only a
// visible window of the given process counts.
struct FindWindowOf {
  DWORD process;
  HWND found;
  const char* className = "TMain";
};

BOOL CALLBACK FindWindowProc(HWND window, LPARAM param) {
  auto* find = reinterpret_cast<FindWindowOf*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  if (process == find->process && std::string(className) == find->className && IsWindowVisible(window)) {
    find->found = window;
    return FALSE;
  }
  return TRUE;
}

// The scan code is mapped from the virtual key so the event carries both; the input goes to
// whatever has the focus, so callers bring the program's window forward first.
void SendKey(WORD key, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &input, sizeof input);
}

}  // namespace

// Prefixes drive Z: and turns slashes, so "/tmp/a/b" becomes "Z:\tmp\a\b"; an empty path, or one
// not starting with '/', is returned unchanged.
std::string WindowsPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  std::string out = "Z:" + path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

// Each call gets a tag of the process ID and a counter shared by all callers in this process, so
// process 42's second call gives "-farm-42-2" and "-run-42-2", and two places in one run never
// share folders.
ScenarioPlace MakeScenarioPlace(const std::string& prefix) {
  static std::atomic<int> counter{0};
  char temp[MAX_PATH];
  // GetTempPathA's answer ends in a backslash, so the prefix is appended directly.
  GetTempPathA(sizeof temp, temp);
  const std::string tag = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
  ScenarioPlace place;
  place.farm = std::make_unique<FarmDriver>(std::string(temp) + prefix + "-farm-" + tag);
  place.work = std::string(temp) + prefix + "-run-" + tag;
  CreateDirectoryA(place.work.c_str(), nullptr);
  // Process numbers repeat between runs under Wine: start from a clean folder.
  DeleteFileA((place.work + "\\OVGauge_Up.ini").c_str());
  char program[MAX_PATH] = {};
  // An unset variable leaves program empty; callers check for that and report it instead of
  // starting anything.
  GetEnvironmentVariableA("OVG_E2E_PROGRAM", program, sizeof program);
  place.program = WindowsPath(program);
  char shots[MAX_PATH] = {};
  // screenshots stays empty unless the variable is set.
  if (GetEnvironmentVariableA("OVG_E2E_SCREENSHOTS", shots, sizeof shots) > 0) place.screenshots = WindowsPath(shots);
  return place;
}

// Converts milliseconds to the chrono-based wait; the condition is polled every pollMs until true
// or the timeout.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs) {
  return test::WaitFor(condition, std::chrono::milliseconds(timeoutMs), std::chrono::milliseconds(pollMs));
}

// Waits in slices of at most 3 s and sends the device-change broadcast again after each slice that
// ends without the condition, so a notice the program missed comes again. For timeoutMs 10000 the
// slices are 3000, 3000, 3000 and 1000, each followed by a broadcast. The last check catches a
// condition that became true just as time ran out, and also covers a timeout of 0 or less, where
// no slice runs.
bool WaitForDeviceChange(const std::function<bool()>& condition, int timeoutMs, int pollMs) {
  constexpr int kRepeatMs = 3000;
  for (int waited = 0; waited < timeoutMs; waited += kRepeatMs) {
    if (WaitUntil(condition, std::min(kRepeatMs, timeoutMs - waited), pollMs)) return true;
    FarmDriver::AnnounceDeviceChange();
  }
  return condition();
}

// --- FarmDriver ---------------------------------------------------------------

FarmDriver::FarmDriver(std::string root) : root_(std::move(root)) {
  // Empties the farm's device and state folders so nothing plugged or recorded under this root
  // before is seen.
  EnsureFarmFolders(root_);
  RemoveFilesIn(root_ + "\\devices", "*");
  RemoveFilesIn(root_ + "\\state", "*");
}

void FarmDriver::Plug(unsigned instance, const std::string& gaugeText) {
  // The description is parsed and the result dropped, so whatever the parser does with bad text
  // happens before any file is written.
  ParseGaugeDescription(gaugeText);
  // A failed write throws with the device number rather than leaving the test to wait for a gauge
  // that never appears.
  if (!WriteFileAtomically(GaugeFilePath(root_, instance), gaugeText.data(), gaugeText.size())) {
    throw std::runtime_error("cannot write the gauge file of device " + std::to_string(instance));
  }
}

// Unplugging is deleting the device's file; for a device not plugged the failure is ignored and
// nothing happens.
void FarmDriver::Unplug(unsigned instance) { DeleteFileA(GaugeFilePath(root_, instance).c_str()); }

void FarmDriver::CarryOver(const std::string& serial) {
  // The 6 is the length of "carry\n"; the mark goes into the serial's state folder.
  if (!WriteFileAtomically(StatePath(root_, serial, "carry"), "carry\n", 6)) {
    throw std::runtime_error("cannot write the carry-over mark of " + serial);
  }
}

bool FarmDriver::IsPlugged(unsigned instance) const {
  // Plugged means only that the device number's gauge file exists.
  return GetFileAttributesA(GaugeFilePath(root_, instance).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Static because it needs no farm: every top-level window is sent WM_DEVICECHANGE with
// DBT_DEVNODES_CHANGED, as the system does, and the answer is ignored.
void FarmDriver::AnnounceDeviceChange() {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(HWND_BROADCAST, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs,
                      &result);
}

// Reads the serial's "key=value" lines, splitting at the first '=', so a value may itself hold
// '='. Lines without '=' are dropped, a repeated key keeps its last value, and a missing file
// gives an empty map. For example "restarts=2" gives info["restarts"] == "2".
std::map<std::string, std::string> FarmDriver::Info(const std::string& serial) const {
  std::map<std::string, std::string> info;
  std::string text;
  if (!ReadWholeFile(StatePath(root_, serial, "info"), text)) return info;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) info[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return info;
}

std::vector<std::string> FarmDriver::Log(const std::string& serial) const {
  std::vector<std::string> log;
  std::string text;
  // A missing log gives an empty list; otherwise the lines come in file order.
  if (!ReadWholeFile(StatePath(root_, serial, "log"), text)) return log;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) log.push_back(line);
  return log;
}

// Bios and Flash return the state file's raw bytes, or an empty vector when it is absent.
std::vector<std::uint8_t> FarmDriver::Bios(const std::string& serial) const {
  return ReadBytes(StatePath(root_, serial, "bios"));
}
std::vector<std::uint8_t> FarmDriver::Flash(const std::string& serial) const {
  return ReadBytes(StatePath(root_, serial, "flash"));
}

// --- Image ---------------------------------------------------------------------

Rgb Image::At(int x, int y) const {
  // Outside the image a default Rgb comes back instead of an out-of-range read. Rows are stored
  // one after another, so (2, 1) in a 10-wide image sits at index 12.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  return pixels_[static_cast<std::size_t>(y * width_ + x)];
}

void Image::Set(int x, int y, Rgb c) {
  // A write outside the image is dropped.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y * width_ + x)] = c;
}

bool Image::SaveBmp(const std::string& path) const {
  // Each BMP row is padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, which (15 + 3) &
  // ~3 rounds to 16.
  const int rowBytes = (width_ * 3 + 3) & ~3;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width_;
  info.biHeight = height_;  // bottom-up rows
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biSizeImage = static_cast<DWORD>(rowBytes * height_);
  file.bfType = 0x4D42;
  // Pixel data follows the two headers directly; 24-bit images need no colour table.
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + info.biSizeImage;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info), sizeof info);
  // The row is zero-filled once and only pixel bytes are overwritten, so the padding bytes stay
  // zero.
  std::vector<char> row(static_cast<std::size_t>(rowBytes), 0);
  // Rows are written last first, as the positive height declares, and each pixel goes out as blue,
  // green, red.
  for (int y = height_ - 1; y >= 0; --y) {
    for (int x = 0; x < width_; ++x) {
      const Rgb c = At(x, y);
      row[static_cast<std::size_t>(x * 3)] = static_cast<char>(c.b);
      row[static_cast<std::size_t>(x * 3 + 1)] = static_cast<char>(c.g);
      row[static_cast<std::size_t>(x * 3 + 2)] = static_cast<char>(c.r);
    }
    out.write(row.data(), rowBytes);
  }
  // True only if opening the file and every write succeeded.
  return static_cast<bool>(out);
}

namespace {

constexpr const char* kThemeManager = "Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager";

// Whether programs started from now on draw in the desktop's visual style
// ("1") or in the system colours alone ("0"); returns the earlier value,
// empty when there was none. An empty value removes it.
std::string SetThemeActive(const std::string& value) {
  // The key is created if absent. If it cannot be opened nothing changes and "" is returned, which
  // a later restore turns into removing the value.
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kThemeManager, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return {};
  }
  char before[8] = "";
  // One byte is held back so the string always ends in a zero; a failed read, a missing value or
  // one longer than 7 bytes gives "".
  DWORD size = sizeof before - 1;
  if (RegQueryValueExA(key, "ThemeActive", nullptr, nullptr, reinterpret_cast<BYTE*>(before), &size) != ERROR_SUCCESS) {
    before[0] = 0;
  }
  if (value.empty()) {
    RegDeleteValueA(key, "ThemeActive");
  } else {
    // The size counts the terminating zero, as REG_SZ wants.
    RegSetValueExA(key, "ThemeActive", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
  }
  RegCloseKey(key);
  return before;
}

}  // namespace

DarkSystemColours::DarkSystemColours() {
  // A high-contrast scheme turns the visual style off: with it on, the style
  // would draw some parts (group box captions, check boxes, the status bar)
  // in its own light colours and the rest in the scheme's.
  themeBefore_ = SetThemeActive("0");
  // before_ keeps each index's present colour in the same order as indexes_, so the destructor can
  // put them all back in one call.
  for (const auto& [index, colour] : kDarkScheme) {
    indexes_.push_back(index);
    before_.push_back(GetSysColor(index));
    after_.push_back(colour);
  }
  // set_ records whether anything was changed, so the destructor only restores colours it actually
  // set.
  set_ = SetSysColors(static_cast<int>(indexes_.size()), indexes_.data(), after_.data()) != FALSE;
}

// The theme value is always put back, and removed when there was none before.
DarkSystemColours::~DarkSystemColours() {
  if (set_) SetSysColors(static_cast<int>(indexes_.size()), indexes_.data(), before_.data());
  SetThemeActive(themeBefore_);
}

// Checks both that the call succeeded and that this process now reads black for the button face.
bool DarkSystemColours::Set() const { return set_ && GetSysColor(COLOR_BTNFACE) == RGB(0, 0, 0); }

// An empty or inverted rectangle gives an empty image, as does the zeroed RECT that ControlRect
// returns for a missing control. If the DIB cannot be made, the image keeps its size but stays
// default-filled.
Image CaptureScreen(const RECT& area) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return {};
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  // At 32 bits rows need no padding, so pixel (x, y) is at y * width + x. Each pixel reads as
  // 0x00RRGGBB: red is bits 16 to 23, green 8 to 15 and blue 0 to 7.
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  Image image(width, height);
  if (bitmap != nullptr) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    // Makes sure BitBlt has finished writing the DIB's memory before it is read.
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t p = pixels[y * width + x];
        image.Set(x, y, Rgb{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                            static_cast<std::uint8_t>(p)});
      }
    }
    // The old bitmap is put back before the DIB is deleted, because a bitmap still selected into a
    // DC cannot be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return image;
}

// --- ProgramDriver ----------------------------------------------------------------

ProgramDriver::ProgramDriver(Options options) : options_(std::move(options)) {}

// A program still running at the end is killed with exit code 1 and given up to 5 s to go before
// its handles are closed.
ProgramDriver::~ProgramDriver() {
  if (process_.hProcess != nullptr) {
    if (Running()) {
      TerminateProcess(process_.hProcess, 1);
      WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
}

bool ProgramDriver::Start(int timeoutMs) {
  CreateDirectoryA(options_.workFolder.c_str(), nullptr);
  const std::string copy = options_.workFolder + "\\OVGauge_Up.exe";
  // Each run starts its own copy in its own work folder; FALSE lets an earlier copy there be
  // overwritten.
  if (!CopyFileA(options_.program.c_str(), copy.c_str(), FALSE)) {
    error_ = "cannot copy " + options_.program + " to " + copy + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  // The stand-in libraries find the farm through the inherited environment.
  SetEnvironmentVariableA("OVGSIM_FARM", options_.farmRoot.c_str());
  // SetEnvironmentVariableA above changes this test process's own environment, so the farm path
  // stays set for every program started later. The command line is the quoted copy's path followed
  // by each argument in quotes.
  std::string commandLine = "\"" + copy + "\"";
  for (const auto& argument : options_.arguments) commandLine += " \"" + argument + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (!test::StartProcess(copy.c_str(), commandLine, false, options_.workFolder.c_str(), startup, process_)) {
    error_ = "cannot start " + copy + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  // The wait also ends early if the program exits, and then reports the exit code instead of
  // waiting out the timeout. window_ is checked again because that early end leaves it null.
  if (!WaitUntil([this] { return FindMainWindow() || !Running(); }, timeoutMs, 100) || window_ == nullptr) {
    error_ = Running() ? "the main window did not appear" : "the program ended at once, exit code " +
                                                                   std::to_string(ExitCode());
    return false;
  }
  return true;
}

bool ProgramDriver::FindMainWindow() {
  FindWindowOf find{process_.dwProcessId, nullptr};
  EnumWindows(FindWindowProc, reinterpret_cast<LPARAM>(&find));
  // window_ is replaced on every call and becomes null again when no visible main window is found.
  window_ = find.found;
  return window_ != nullptr;
}

bool ProgramDriver::Running() const {
  // Running means the handle exists and the process has not yet signalled its end.
  return process_.hProcess != nullptr && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

bool ProgramDriver::WaitForExit(int timeoutMs) {
  return process_.hProcess != nullptr &&
         WaitForSingleObject(process_.hProcess, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
}

DWORD ProgramDriver::ExitCode() const {
  // STILL_ACTIVE comes back both while the program runs and when it was never started.
  DWORD code = STILL_ACTIVE;
  if (process_.hProcess != nullptr) GetExitCodeProcess(process_.hProcess, &code);
  return code;
}

bool ProgramDriver::Close(int timeoutMs) {
  // With no window or no running program, this only reports whether the program is gone.
  if (window_ == nullptr || !Running()) return !Running();
  // WM_CLOSE is posted as the close box does; true only if the process exits within the timeout,
  // so a program that refuses to close gives false.
  PostMessageA(window_, WM_CLOSE, 0, 0);
  return WaitForExit(timeoutMs);
}

HWND ProgramDriver::Control(int id) const {
  // The control is looked up again on every call among the main window's descendants; null before
  // Start has found the window.
  if (window_ == nullptr) return nullptr;
  FindControl find{id, nullptr};
  EnumChildWindows(window_, FindControlProc, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

std::string ProgramDriver::Caption() const {
  char text[512] = {};
  DWORD_PTR length = 0;
  if (window_ == nullptr ||
      !SendMessageTimeoutA(window_, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                           kMessageTimeoutMs, &length)) {
    return {};
  }
  // The caption is cut to the 511 characters the buffer holds; empty when there is no window or no
  // answer.
  return std::string(text, length);
}

std::string ProgramDriver::Text(int id) const {
  HWND control = Control(id);
  // Marker texts are returned instead of failing, so an assertion's message shows why a control
  // could not be read.
  if (control == nullptr) return "<no control " + std::to_string(id) + ">";
  char text[512] = {};
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                           kMessageTimeoutMs, &length)) {
    return "<no answer>";
  }
  return std::string(text, length);
}

bool ProgramDriver::Enabled(int id) const {
  HWND control = Control(id);
  return control != nullptr && IsWindowEnabled(control);
}

bool ProgramDriver::Visible(int id) const {
  HWND control = Control(id);
  return control != nullptr && IsWindowVisible(control);
}

bool ProgramDriver::Checked(int id) const {
  HWND control = Control(id);
  DWORD_PTR state = 0;
  // Only BST_CHECKED counts; an indeterminate state or no answer reads as unchecked.
  return control != nullptr &&
         SendMessageTimeoutA(control, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &state) &&
         state == BST_CHECKED;
}

std::string ProgramDriver::RemoteTextMessage(HWND control, UINT message, WPARAM wParam,
                                             std::size_t bufferSize) const {
  // Messages of the common controls are not marshalled between processes:
  // the pointer must be valid in the target, so the buffer lives there.
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE,
                               process_.dwProcessId);
  if (process == nullptr) return "<no access>";
  std::string text;
  // The buffer is zeroed in the program, sent as the message's pointer, read back and forced to
  // end in a zero. If the read fails the result is "", while "<no answer>" means the send timed
  // out.
  void* remote = VirtualAllocEx(process, nullptr, bufferSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (remote != nullptr) {
    std::vector<char> local(bufferSize, '\0');
    WriteProcessMemory(process, remote, local.data(), bufferSize, nullptr);
    DWORD_PTR result = 0;
    if (SendMessageTimeoutA(control, message, wParam, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG,
                            kMessageTimeoutMs, &result)) {
      SIZE_T got = 0;
      if (ReadProcessMemory(process, remote, local.data(), bufferSize, &got)) {
        local.back() = '\0';
        text = local.data();
      }
    } else {
      text = "<no answer>";
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return text;
}

std::string ProgramDriver::StatusText() const {
  HWND bar = nullptr;
  // The status bar is the main window's only child of its class.
  for (HWND child = GetWindow(window_, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    char className[64] = {};
    GetClassNameA(child, className, sizeof className);
    if (_stricmp(className, STATUSCLASSNAMEA) == 0) bar = child;
  }
  if (bar == nullptr) return "<no status bar>";
  DWORD_PTR lengthAndType = 0;
  if (!SendMessageTimeoutA(bar, SB_GETTEXTLENGTHA, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &lengthAndType)) {
    return "<no answer>";
  }
  // SB_GETTEXTLENGTH answers with the length in the low word and the drawing type in the high
  // word; 16 spare bytes cover the zero. "OK" answers 2, giving an 18-byte buffer for part 0.
  return RemoteTextMessage(bar, SB_GETTEXTA, 0, (lengthAndType & 0xFFFF) + 16);
}

std::vector<std::string> ProgramDriver::ListEntries(int id) const {
  std::vector<std::string> entries;
  HWND list = Control(id);
  DWORD_PTR count = 0;
  if (list == nullptr ||
      !SendMessageTimeoutA(list, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &count)) {
    return entries;
  }
  // Wine hands list texts across processes as UTF-16 whatever the caller's
  // character set, so they are asked for as such and converted here.
  for (WPARAM i = 0; i < count; ++i) {
    DWORD_PTR length = 0;
    SendMessageTimeoutW(list, CB_GETLBTEXTLEN, i, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &length);
    // 16 spare characters beyond the reported length leave room for the terminating zero.
    std::vector<wchar_t> text(length + 16, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                        kMessageTimeoutMs, &got);
    char narrow[512] = {};
    WideCharToMultiByte(CP_ACP, 0, text.data(), -1, narrow, sizeof narrow - 1, nullptr, nullptr);
    entries.emplace_back(narrow);
  }
  return entries;
}

int ProgramDriver::ListSelection(int id) const {
  HWND list = Control(id);
  // -1 stands both for no selection and for a missing or silent control, so callers must check the
  // range before indexing.
  DWORD_PTR selected = static_cast<DWORD_PTR>(-1);
  if (list == nullptr ||
      !SendMessageTimeoutA(list, CB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &selected)) {
    return -1;
  }
  // The double cast turns the unsigned answer back into a signed value, so CB_ERR stays -1.
  return static_cast<int>(static_cast<LRESULT>(selected));
}

bool ProgramDriver::Click(int id) {
  HWND button = Control(id);
  if (button == nullptr) {
    error_ = "no control " + std::to_string(id);
    return false;
  }
  // A disabled button is refused with a reason in error_, so clicking a greyed button fails the
  // test instead of passing unnoticed.
  if (!IsWindowEnabled(button)) {
    error_ = "control " + std::to_string(id) + " is disabled";
    return false;
  }
  // BM_CLICK is posted, not sent, so this returns before the program handles the click, and
  // callers wait on its effects themselves.
  return PostMessageA(button, BM_CLICK, 0, 0) != 0;
}

bool ProgramDriver::LoadLibraryInProgram(const std::string& path) {
  // LoadLibraryA's address is taken in this process and used as the start of a thread in the
  // program, with the path written into the program's memory as its argument.
  const auto loadLibrary = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryA")));
  void* name = VirtualAllocEx(process_.hProcess, nullptr, path.size() + 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (loadLibrary == nullptr || name == nullptr ||
      !WriteProcessMemory(process_.hProcess, name, path.c_str(), path.size() + 1, nullptr)) {
    error_ = "cannot hand the program the library's name: error " + std::to_string(GetLastError());
    return false;
  }
  HANDLE thread = CreateRemoteThread(process_.hProcess, nullptr, 0, loadLibrary, name, 0, nullptr);
  DWORD loaded = 0;
  if (thread != nullptr) {
    // The thread's exit code holds the low 32 bits of the module handle, so nonzero means loaded;
    // a thread still running after 5 s leaves loaded at 0, which counts as not loaded.
    if (WaitForSingleObject(thread, kMessageTimeoutMs) == WAIT_OBJECT_0) GetExitCodeThread(thread, &loaded);
    CloseHandle(thread);
  }
  VirtualFreeEx(process_.hProcess, name, 0, MEM_RELEASE);
  if (loaded == 0) error_ = "the program did not load " + path;
  return loaded != 0;
}

bool ProgramDriver::ClickWithCtrl(int id, const std::function<bool()>& holdUntil, int timeoutMs) {
  SetForegroundWindow(window_);
  // The key reaches the program's input state when its GUI thread takes the
  // key message from its queue; the click must come after that, and the
  // next click after the release has been taken likewise. Attached to that
  // thread's input, this thread sees the same key state, and waits for it.
  const DWORD self = GetCurrentThreadId();
  const DWORD program = GetWindowThreadProcessId(window_, nullptr);
  // Sharing the program's input state lets GetKeyState here show the key state the program sees.
  if (!AttachThreadInput(self, program, TRUE)) {
    error_ = "cannot share the program's input state: error " + std::to_string(GetLastError());
    return false;
  }
  const auto ctrlSeen = [](bool down) {
    // A negative GetKeyState value means the key is down.
    return WaitUntil([down] { return (GetKeyState(VK_CONTROL) < 0) == down; }, kMessageTimeoutMs);
  };
  SendKey(VK_CONTROL, true);
  // The steps are: press Ctrl and wait until it is seen, click, wait for holdUntil (its result is
  // not checked), then release Ctrl and wait until that is seen. A failed press or click skips
  // ahead to the release, so the key is not left held.
  bool clicked = ctrlSeen(true);
  if (!clicked) error_ = "the program did not take the Ctrl key";
  clicked = clicked && Click(id);
  if (clicked) WaitUntil(holdUntil, timeoutMs);
  SendKey(VK_CONTROL, false);
  // A missed release becomes the error only if the click worked, which keeps the first failure's
  // message.
  if (!ctrlSeen(false) && clicked) {
    error_ = "the program did not take the Ctrl key's release";
    clicked = false;
  }
  AttachThreadInput(self, program, FALSE);
  return clicked;
}

void ProgramDriver::PressKey(WORD key) {
  // The window comes forward first so the key press and release reach it.
  SetForegroundWindow(window_);
  SendKey(key, true);
  SendKey(key, false);
}

int ProgramDriver::FocusedControlId() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // The focus is read from the program's GUI thread; 0 when that fails or nothing has the focus.
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info) || info.hwndFocus == nullptr) return 0;
  // Walk up to the first window that carries a control ID of the main
  // window's own (the spin edit's inner edit field belongs to the spin edit).
  for (HWND w = info.hwndFocus; w != nullptr && w != window_; w = GetParent(w)) {
    const int id = GetDlgCtrlID(w);
    // Only IDs from 100 to 199 count; if the walk reaches the main window without one, the answer
    // is 0.
    if (id >= 100 && id < 200) return id;
  }
  return 0;
}

bool ProgramDriver::SetChecked(int id, bool checked) {
  // Nothing is done when the box is already in the wanted state; otherwise one click, then up to 3
  // s for the state to change, since the posted click is handled later.
  if (Checked(id) == checked) return true;
  return Click(id) && WaitUntil([&] { return Checked(id) == checked; }, 3000);
}

HWND ProgramDriver::MessageBoxWindow() const {
  // The dialog class picks out the program's message boxes; only a visible one is found.
  FindWindowOf find{process_.dwProcessId, nullptr, "#32770"};
  EnumWindows(FindWindowProc, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

std::string ProgramDriver::MessageBoxText() const {
  HWND box = MessageBoxWindow();
  if (box == nullptr) return {};
  // The message text is the box's static control with ID 0xFFFF.
  FindControl find{0xFFFF, nullptr};
  EnumChildWindows(box, FindControlProc, reinterpret_cast<LPARAM>(&find));
  char text[1024] = {};
  DWORD_PTR length = 0;
  if (find.found == nullptr ||
      !SendMessageTimeoutA(find.found, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                           kMessageTimeoutMs, &length)) {
    return {};
  }
  return std::string(text, length);
}

std::string ProgramDriver::MessageBoxCaption() const {
  HWND box = MessageBoxWindow();
  char text[512] = {};
  DWORD_PTR length = 0;
  if (box == nullptr || !SendMessageTimeoutA(box, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                                             SMTO_ABORTIFHUNG, kMessageTimeoutMs, &length)) {
    return {};
  }
  return std::string(text, length);
}

bool ProgramDriver::DismissMessageBox() {
  HWND box = MessageBoxWindow();
  if (box == nullptr) return false;
  // Answers as the OK button would, then waits up to 5 s for the box to go; false when no box was
  // found or it stays.
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return WaitUntil([&] { return MessageBoxWindow() == nullptr; }, 5000);
}

RECT ProgramDriver::WindowRect() const {
  RECT r{};
  // Screen coordinates, frame included; a zeroed RECT when there is no window.
  GetWindowRect(window_, &r);
  return r;
}

RECT ProgramDriver::ControlRect(int id) const {
  RECT r{};
  // A missing control gives a zeroed RECT, which CaptureScreen turns into an empty image.
  if (HWND control = Control(id)) GetWindowRect(control, &r);
  return r;
}

RECT ProgramDriver::ClientRect() const {
  RECT r{};
  GetClientRect(window_, &r);
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  // The client area is moved from client to screen coordinates by its origin, so it can go
  // straight to CaptureScreen.
  OffsetRect(&r, origin.x, origin.y);
  return r;
}

Image ProgramDriver::CaptureWindow() {
  // The shot is taken from the screen, so the window is raised first; anything covering it would
  // end up in the image.
  SetForegroundWindow(window_);
  BringWindowToTop(window_);
  DWORD_PTR ignored = 0;
  // A round trip through the program's queue lets pending paints finish.
  SendMessageTimeoutA(window_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &ignored);
  // The 200 ms sleep adds time after the round trip before the screen is read.
  Sleep(200);
  return CaptureScreen(WindowRect());
}

}  // namespace ovg::e2e
