// A small window the driver's own tests work: class "TMain" like the
// program's, a button (ID 116) inside a container (ID 114) and a status bar.
// A click puts into the status bar whether Ctrl was down while the click was
// handled, and the click count.
#include <windows.h>
#include <commctrl.h>

#include <string>

namespace {

constexpr int kContainerId = 114;
constexpr int kButtonId = 116;
// Set in WinMain before the message loop starts, so ContainerProc can reach it when a click
// arrives.
HWND statusBar = nullptr;
int clicks = 0;

LRESULT CALLBACK ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The button's parent is the container, so its WM_COMMAND comes here and not to the main window.
  // The driver has to find the button below a nested child.
  if (message == WM_COMMAND && LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED) {
    // GetKeyState gives the key state as of the message being handled, and it is negative while
    // the key is down. The text therefore shows Ctrl at the time the handler ran, e.g. "ctrl down
    // #1".
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const std::string text = std::string(ctrl ? "ctrl down" : "ctrl up") + " #" + std::to_string(++clicks);
    SendMessageA(statusBar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text.c_str()));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The quit message makes GetMessageA return 0, so closing the window ends the process.
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The status bar class is registered only by this call, and it must come before the status bar's
  // CreateWindowExA.
  INITCOMMONCONTROLSEX init{sizeof init, ICC_BAR_CLASSES};
  InitCommonControlsEx(&init);
  WNDCLASSA main{};
  main.lpfnWndProc = MainProc;
  main.hInstance = instance;
  main.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  main.lpszClassName = "TMain";
  RegisterClassA(&main);
  // The copy keeps the instance and background brush; only the procedure and the name change.
  WNDCLASSA container = main;
  container.lpfnWndProc = ContainerProc;
  container.lpszClassName = "ProbeContainer";
  RegisterClassA(&container);

  HWND window = CreateWindowExA(0, "TMain", "Probe", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 100, 100, 300, 200,
                                nullptr, nullptr, instance, nullptr);
  HWND box = CreateWindowExA(0, "ProbeContainer", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 100, window,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kContainerId)), instance, nullptr);
  CreateWindowExA(0, "BUTTON", "Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 100, 25, box,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), instance, nullptr);
  // Created with zero size; the status bar places itself along the bottom of its parent.
  statusBar = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window, nullptr, instance,
                              nullptr);
  ShowWindow(window, SW_SHOW);
  MSG message;
  // The loop ends on WM_QUIT (0) and also on an error (-1).
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
