#include "tests/vcl/native_probe.h"
#include "vcl/vcl.h"
#include "vcl/win32/win32_support.h"

namespace vcl_test {

void InitializeToolkit() { Application->Initialize(); }

bool IsVisible(HWND widget) { return IsWindowVisible(widget) != FALSE; }

// ShowWindow has shown the window by the time it returns.
bool WaitUntilShown(HWND widget) { return IsVisible(widget); }

std::string Text(HWND widget) { return vcl::WindowText(widget); }

// BM_CLICK presses and releases the left button over the button, as a user
// does.
void Click(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }

void ResizeClient(HWND window, int width, int height) {
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(
      &frame, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
      static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
  SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left,
               frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::function<bool()> WatchDestroyed(HWND widget) {
  return [widget] { return IsWindow(widget) == FALSE; };
}

}  // namespace vcl_test
