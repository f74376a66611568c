// Prints, as UTF-8, what the running window titled "Dorvane" shows, read
// with WM_GETTEXT (which Windows carries across processes):
//   window_text control X Y   the text of the control at that point of the
//                             window's client area
//   window_text box           the caption of the box the window has open,
//                             a line end, then the box's text
//   window_text lone-box      the same of a box that no window owns (one a
//                             program shows without a window of its own)
//   window_text focus         where the control that has the keyboard focus
//                             sits in the window's client area, as "X,Y"
//                             (its top left corner)
// Exits with 1 when there is no such window or box.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

std::string TextOf(HWND window) {
  const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
  const auto copied = SendMessageW(window, WM_GETTEXT, wide.size(),
                                   reinterpret_cast<LPARAM>(wide.data()));
  wide.resize(static_cast<std::size_t>(copied));
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(),
                                    static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                      utf8.data(), n, nullptr, nullptr);
  return utf8;
}

// The control of a message box that holds its message.
constexpr int kMessageBoxTextId = 0xFFFF;

// A dialog box (class #32770) that the window owns.
struct BoxSearch {
  HWND owner;
  HWND box;
};
BOOL CALLBACK FindBox(HWND window, LPARAM search_address) {
  auto* search = reinterpret_cast<BoxSearch*>(search_address);
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (std::wcscmp(name, L"#32770") == 0 &&
      GetWindow(window, GW_OWNER) == search->owner && IsWindowVisible(window)) {
    search->box = window;
    return FALSE;
  }
  return TRUE;
}

int Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

// The caption of a message box, a line end and its text.
int PrintBox(HWND box) {
  if (box == nullptr) return 1;
  HWND message = GetDlgItem(box, kMessageBoxTextId);
  if (message == nullptr) return 1;
  return Print(TextOf(box) + "\n" + TextOf(message));
}

// The top left corner of the window's control that has the focus of the
// window's thread (a drop-down's text field is a window inside the
// drop-down's).
int PrintFocus(HWND main) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info)) {
    return 1;
  }
  HWND control = info.hwndFocus;
  while (control != nullptr && GetParent(control) != main) {
    control = GetParent(control);
  }
  if (control == nullptr) return 1;
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(HWND_DESKTOP, main, reinterpret_cast<POINT*>(&r), 2);
  return Print(std::to_string(r.left) + "," + std::to_string(r.top));
}

}  // namespace

int main(int argc, char** argv) {
  // The bytes as they are: no CR added before each LF.
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc == 2 && std::strcmp(argv[1], "lone-box") == 0) {
    BoxSearch search{nullptr, nullptr};
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    return PrintBox(search.box);
  }
  HWND main = FindWindowW(nullptr, L"Dorvane");
  if (main == nullptr) return 1;
  if (argc == 4 && std::strcmp(argv[1], "control") == 0) {
    POINT at{std::atoi(argv[2]), std::atoi(argv[3])};
    HWND control = ChildWindowFromPointEx(main, at, CWP_SKIPINVISIBLE);
    if (control == nullptr || control == main) return 1;
    return Print(TextOf(control));
  }
  if (argc == 2 && std::strcmp(argv[1], "focus") == 0) return PrintFocus(main);
  if (argc == 2 && std::strcmp(argv[1], "box") == 0) {
    BoxSearch search{main, nullptr};
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    return PrintBox(search.box);
  }
  std::fputs(
      "usage: window_text control X Y | window_text box | window_text "
      "lone-box | window_text focus\n",
      stderr);
  return 2;
}
