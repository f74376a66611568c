// The Win32 windows behind the form library's windows and controls: every
// one is an HWND.
#ifndef DORVANE_VCL_WIN32_VCL_NATIVE_H_
#define DORVANE_VCL_WIN32_VCL_NATIVE_H_

struct HWND__;

namespace vcl {
using NativeWidget = HWND__;
using ButtonWidget = HWND__;
using LabelWidget = HWND__;
using MemoWidget = HWND__;
using ComboBoxWidget = HWND__;
}  // namespace vcl

#endif  // DORVANE_VCL_WIN32_VCL_NATIVE_H_
