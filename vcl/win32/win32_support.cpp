/*
 * Converts between the library's UTF-8 texts, colours and font descriptions and what Win32 windows
 * take. What the library knows about a window is attached to it as named properties: SetControlOf
 * stores its TControl and ApplyFont its text colour, and ControlOf and TextColorOf read them back
 * while messages are handled. The two text directions differ on bad input: Widen throws, Narrow
 * replaces what is invalid.
 */
#include "vcl/win32/win32_support.h"

#include <optional>
#include <utility>

#include "platform/windows_support.h"
#include "vcl/classes.h"

namespace vcl {
namespace {

constexpr wchar_t kControlProperty[] = L"Dorvane.Control";
constexpr wchar_t kTextColorProperty[] = L"Dorvane.TextColor";

}  // namespace

std::wstring Widen(std::string_view utf8) {
  std::optional<std::wstring> wide = dorvane::Utf16FromUtf8(utf8);
  if (!wide) throw Exception("text is not UTF-8");
  return std::move(*wide);
}

std::string Narrow(std::wstring_view utf16) {
  return dorvane::Utf8FromUtf16(utf16, /*replaceInvalid=*/true)
      .value_or(std::string());
}

std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  // The length asked for beforehand can be larger than the real one, so the count of characters
  // actually copied decides the final size.
  const int n = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return Narrow(text);
}

void SetWindowText(HWND window, std::string_view text) {
  if (!SetWindowTextW(window, Widen(text).c_str())) {
    throw Exception("cannot set a window's text");
  }
}

int SystemColorIndex(SystemColor color) {
  switch (color) {
    case SystemColor::kBtnFace:
      return COLOR_BTNFACE;
    case SystemColor::kBtnText:
      return COLOR_BTNTEXT;
    case SystemColor::kWindow:
      return COLOR_WINDOW;
    case SystemColor::kWindowText:
      break;
  }
  return COLOR_WINDOWTEXT;
}

void ApplyFont(HWND window, const FontSpec& wanted) {
  LOGFONTW font{};
  auto current =
      reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  if (current == nullptr) {
    current = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }
  // Starting from the window's current font keeps each property that the description does not
  // mention.
  GetObjectW(current, sizeof font, &font);
  if (wanted.name) {
    const std::wstring name = Widen(*wanted.name);
    // LF_FACESIZE includes the terminating null, which the fill below provides, so a name has to
    // be shorter than that.
    if (name.size() >= LF_FACESIZE) throw Exception("font name too long");
    std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), L'\0');
    name.copy(font.lfFaceName, name.size());
    // The former font's character set could make Windows pick another face than the one named.
    font.lfCharSet = DEFAULT_CHARSET;
  }
  // A negative height asks for this character height, as a description's
  // Font.Height does.
  if (wanted.pixel_height) font.lfHeight = -*wanted.pixel_height;
  if (wanted.has_style) {
    font.lfWeight = wanted.bold ? FW_BOLD : FW_NORMAL;
    font.lfItalic = wanted.italic;
    font.lfUnderline = wanted.underline;
    font.lfStrikeOut = wanted.strike_out;
  }
  HFONT created = CreateFontW(
      font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation,
      font.lfWeight, font.lfItalic, font.lfUnderline, font.lfStrikeOut,
      font.lfCharSet, font.lfOutPrecision, font.lfClipPrecision, font.lfQuality,
      font.lfPitchAndFamily, font.lfFaceName);
  if (created == nullptr) throw Exception("cannot create a font");
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(created), TRUE);
  if (wanted.color) {
    // GetPropW returns null for a missing property, so the index is stored one higher to keep
    // index 0 distinct: COLOR_WINDOWTEXT, 8, is stored as 9, and TextColorOf takes the 1 off
    // again. Without the property it falls back to COLOR_WINDOWTEXT.
    SetPropW(window, kTextColorProperty,
             reinterpret_cast<HANDLE>(
                 static_cast<INT_PTR>(SystemColorIndex(*wanted.color) + 1)));
  }
}

COLORREF TextColorOf(HWND window) {
  const auto index =
      reinterpret_cast<INT_PTR>(GetPropW(window, kTextColorProperty));
  return GetSysColor(index > 0 ? static_cast<int>(index - 1)
                               : COLOR_WINDOWTEXT);
}

HWND CreateChild(HWND parent, const wchar_t* window_class, DWORD style) {
  HWND child = CreateWindowExW(
      0, window_class, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, 0,
      0, 0, 0, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (child == nullptr) {
    throw Exception("cannot create a control of class " + Narrow(window_class));
  }
  // A new control would otherwise draw with the system font. It shares the parent's font handle
  // and does not get a copy, so that font must outlive its use here.
  SendMessageW(child, WM_SETFONT, SendMessageW(parent, WM_GETFONT, 0, 0),
               FALSE);
  return child;
}

void SetControlOf(HWND window, TControl* control) {
  SetPropW(window, kControlProperty, control);
}

TControl* ControlOf(HWND window) {
  // Null for a window on which no control was recorded; callers have to expect that.
  return static_cast<TControl*>(GetPropW(window, kControlProperty));
}

}  // namespace vcl
