/*
 * Provides the main logic's platform services through direct Win32 calls. The main window handle
 * given by SetMainWindow serves dialog key handling, owns the error box and receives close and
 * timer requests. Calls that need it do nothing while it is unset. PumpMessages lets long work
 * keep the window responsive and then runs the pump handler.
 */
#include "front/win32/Win32MainPlatform.h"

#include <cstdlib>

namespace ovg::win32 {

void Win32MainPlatform::Dispatch(MSG& message) {
  // IsDialogMessageA handles Tab and arrow navigation between the window's controls. A message it
  // consumes must not be dispatched again.
  if (mainWindow_ != nullptr && IsDialogMessageA(mainWindow_, &message)) return;
  TranslateMessage(&message);
  DispatchMessageA(&message);
}

void Win32MainPlatform::PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Leave the quit for the message loop, which ends the program.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    Dispatch(message);
  }
  // Runs after the queue is drained, even when WM_QUIT was seen.
  if (onPump_) onPump_();
}

LocalDateTime Win32MainPlatform::Now() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  LocalDateTime now;
  now.Year = t.wYear;
  now.Month = t.wMonth;
  now.Day = t.wDay;
  now.Hour = t.wHour;
  now.Minute = t.wMinute;
  now.Second = t.wSecond;
  now.Millisecond = t.wMilliseconds;
  return now;
}

std::string Win32MainPlatform::ExecutablePath() {
  char path[MAX_PATH * 2] = {};
  // The path is truncated to the buffer. A failure returns 0, giving an empty string.
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  return std::string(path, length);
}

std::vector<std::string> Win32MainPlatform::Arguments() {
  std::vector<std::string> arguments;
  // Index 0, the program's own name, is skipped.
  for (int i = 1; i < __argc; ++i) arguments.emplace_back(__argv[i]);
  return arguments;
}

bool Win32MainPlatform::TopLevelWindowExists(const std::string& windowClass) {
  return FindWindowA(windowClass.c_str(), nullptr) != nullptr;
}

bool Win32MainPlatform::CopyFileReplacing(const std::string& from, const std::string& to) {
  // FALSE allows the target to be overwritten.
  return CopyFileA(from.c_str(), to.c_str(), FALSE) != FALSE;
}

bool Win32MainPlatform::DirectoryExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // A missing path gives INVALID_FILE_ATTRIBUTES, and a plain file lacks the directory bit; both
  // return false.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void Win32MainPlatform::ShowErrorBox(const std::string& text, const std::string& caption) {
  MessageBoxA(mainWindow_, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

void Win32MainPlatform::CloseMainWindow() {
  // SendMessageA is synchronous, so the close handling has run when this returns.
  if (mainWindow_ != nullptr) SendMessageA(mainWindow_, WM_CLOSE, 0, 0);
}

void Win32MainPlatform::StartRetryTimer(unsigned intervalMs) {
  // Setting the same id again replaces the timer, so a restart begins a fresh interval.
  if (mainWindow_ != nullptr) SetTimer(mainWindow_, kRetryTimerId, intervalMs, nullptr);
}

void Win32MainPlatform::StopRetryTimer() {
  if (mainWindow_ != nullptr) KillTimer(mainWindow_, kRetryTimerId);
}

}  // namespace ovg::win32
