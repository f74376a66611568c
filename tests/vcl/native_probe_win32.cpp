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

std::function<bool()> WatchDestroyed(HWND widget) {
  return [widget] { return IsWindow(widget) == FALSE; };
}

}  // namespace vcl_test
