// What the tests that run on every back end of the form library need to see
// of, and do to, the native windows: one small file per back end
// (native_probe_qt.cpp, native_probe_win32.cpp).
#ifndef DORVANE_TESTS_VCL_NATIVE_PROBE_H_
#define DORVANE_TESTS_VCL_NATIVE_PROBE_H_

#include <functional>
#include <string>

#include "vcl_native.h"

namespace vcl_test {

// Prepares the toolkit for the tests that follow (the application object).
void InitializeToolkit();

bool IsVisible(vcl::NativeWidget* widget);
// Shows nothing itself: waits until a window asked to show is on screen.
bool WaitUntilShown(vcl::NativeWidget* widget);
// The text the window shows (UTF-8): a window's title, a button's caption.
std::string Text(vcl::NativeWidget* widget);
// Clicks the button with the mouse's left button.
void Click(vcl::ButtonWidget* button);
// Gives the window's client area this size, as a user dragging its frame.
void ResizeClient(vcl::NativeWidget* window, int width, int height);
// Returns a test that tells whether the window has since been destroyed.
std::function<bool()> WatchDestroyed(vcl::NativeWidget* widget);

}  // namespace vcl_test

#endif  // DORVANE_TESTS_VCL_NATIVE_PROBE_H_
