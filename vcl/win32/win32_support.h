// Helpers of the Win32 back end: UTF-8 inside, UTF-16 at the API; fonts and
// colours; the control a window belongs to.
#ifndef DORVANE_VCL_WIN32_WIN32_SUPPORT_H_
#define DORVANE_VCL_WIN32_WIN32_SUPPORT_H_

#include <windows.h>
// TApplication::MessageBox is the library's own; the API's is MessageBoxW.
#undef MessageBox

#include <string>
#include <string_view>

#include "vcl/graphics.h"

class TControl;

namespace vcl {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The whole text of a window, and setting it (UTF-8).
std::string WindowText(HWND window);
void SetWindowText(HWND window, std::string_view text);

int SystemColorIndex(SystemColor color);

// Sets font on top of the window's current font; the text colour is kept
// for WM_CTLCOLOR... (see TextColorOf). The fonts live as long as the
// process.
void ApplyFont(HWND window, const FontSpec& font);
// The text colour a font gave the window, or the system's default.
COLORREF TextColorOf(HWND window);

// Creates a child window of a standard class, with the parent's font.
HWND CreateChild(HWND parent, const wchar_t* window_class, DWORD style);

// The control a child window shows, or null.
void SetControlOf(HWND window, TControl* control);
TControl* ControlOf(HWND window);

}  // namespace vcl

#endif  // DORVANE_VCL_WIN32_WIN32_SUPPORT_H_
