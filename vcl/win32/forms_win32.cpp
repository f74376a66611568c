#include <string>

#include "vcl/forms.h"
#include "vcl/win32/win32_support.h"

namespace vcl {

constexpr wchar_t kFormClass[] = L"DorvaneForm";

// The window of a form: an ordinary top-level window whose stored place and
// size are those of its outer frame, as CreateWindowEx and MoveWindow take
// them. Clicks on its buttons come to it as WM_COMMAND.
class FormWindow {
 public:
  explicit FormWindow(TForm* form) : form_(form) {
    RegisterFormClass();
    // Procedure is already called while this call runs, before handle_ is assigned. It therefore
    // gets the object from the last argument, in WM_NCCREATE, and works with its own window
    // parameter.
    handle_ = CreateWindowExW(
        0, kFormClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
        nullptr, GetModuleHandleW(nullptr), this);
    if (handle_ == nullptr) throw Exception("cannot create a window");
    // The WM_SETFONT case stores this in font_. CreateChild asks its parent for a font, so
    // controls created before TForm::SetFont start with this one.
    SendMessageW(handle_, WM_SETFONT,
                 reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 FALSE);
  }
  ~FormWindow() {
    // DestroyWindow sends further messages before it returns. With the pointer cleared, Procedure
    // leaves them to DefWindowProcW instead of calling into an object and a form that are being
    // torn down.
    SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
  }
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  HWND Handle() const noexcept { return handle_; }

  void SetBackground(int color_index) { background_ = color_index; }
  void SetFont(HFONT font) { font_ = font; }

 private:
  static void RegisterFormClass() {
    // A window class can be registered once per name, so the first form does it for all. The
    // result is kept: after a failure, later forms throw as well.
    static const bool registered = [] {
      WNDCLASSEXW c{};
      c.cbSize = sizeof c;
      c.lpfnWndProc = &FormWindow::Procedure;
      c.hInstance = GetModuleHandleW(nullptr);
      c.hIcon = LoadIconW(c.hInstance, L"MAINICON");
      c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      c.lpszClassName = kFormClass;
      return RegisterClassExW(&c) != 0;
    }();
    if (!registered) throw Exception("cannot register the window class");
  }

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w,
                                    LPARAM l) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self =
        reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, w, l);
    switch (message) {
      case WM_GETFONT:
        return reinterpret_cast<LRESULT>(self->font_);
      case WM_SETFONT:
        self->font_ = reinterpret_cast<HFONT>(w);
        return 0;
      case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(window, &r);
        FillRect(reinterpret_cast<HDC>(w), &r,
                 GetSysColorBrush(self->background_));
        return 1;
      }
      case WM_CTLCOLORSTATIC: {
        // Labels are drawn on the window's own colour.
        auto dc = reinterpret_cast<HDC>(w);
        auto control = reinterpret_cast<HWND>(l);
        SetTextColor(dc, TextColorOf(control));
        const bool label = dynamic_cast<TLabel*>(ControlOf(control)) != nullptr;
        const int back = label ? self->background_ : COLOR_WINDOW;
        SetBkColor(dc, GetSysColor(back));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(back));
      }
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX: {
        auto dc = reinterpret_cast<HDC>(w);
        SetTextColor(dc, TextColorOf(reinterpret_cast<HWND>(l)));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      case WM_SIZE:
        self->form_->Resized();
        break;
      case WM_COMMAND:
        if (l != 0) Command(reinterpret_cast<HWND>(l), HIWORD(w));
        break;
      case WM_NEXTDLGCTL:
        MoveFocus(window, w, l);
        return 0;
      case WM_CLOSE:
        ShowWindow(window, SW_HIDE);
        Application->FormClosed(self->form_);
        return 0;
      default:
        break;
    }
    return DefWindowProcW(window, message, w, l);
  }

  // WM_NEXTDLGCTL, which a dialog's own procedure handles and a plain
  // window's does not: the message loop sends it for Tab and Shift+Tab, and
  // a multi-line edit asks for it when given a Tab. With LOWORD(l) set, w is
  // the control to focus; otherwise w is zero for the next control in the
  // tab order and non-zero for the previous one, from the focused one.
  static void MoveFocus(HWND window, WPARAM w, LPARAM l) {
    HWND next = nullptr;
    if (LOWORD(l) != 0) {
      next = reinterpret_cast<HWND>(w);
    } else {
      // The form's control that holds the focus: a drop-down's text field
      // is a window inside the drop-down's.
      HWND focus = GetFocus();
      while (focus != nullptr && GetParent(focus) != window) {
        focus = GetParent(focus);
      }
      next = GetNextDlgTabItem(window, focus, w != 0);
    }
    if (next != nullptr) SetFocus(next);
  }

  // A notification from one of the form's controls.
  static void Command(HWND child, WORD code) {
    // A child with no recorded control gives null, both casts then give null too, and the
    // notification is ignored.
    TControl* control = ControlOf(child);
    if (auto* button = dynamic_cast<TButton*>(control)) {
      if (code == BN_CLICKED) Application->HandleEvent(button->OnClick, button);
    } else if (auto* combo = dynamic_cast<TComboBox*>(control)) {
      if (code == CBN_SELCHANGE) {
        // The text field takes the chosen item only after this
        // notification; it is put there first, so that the handler sees it.
        const auto index = SendMessageW(child, CB_GETCURSEL, 0, 0);
        const auto length = SendMessageW(child, CB_GETLBTEXTLEN, index, 0);
        // Without a selection the index is -1; this test comes before the length is turned into a
        // buffer size.
        if (index < 0 || length < 0) return;
        std::wstring item(static_cast<std::size_t>(length) + 1, L'\0');
        SendMessageW(child, CB_GETLBTEXT, index,
                     reinterpret_cast<LPARAM>(item.data()));
        SetWindowTextW(child, item.c_str());
        Application->HandleEvent(combo->OnChange, combo);
      } else if (code == CBN_EDITCHANGE) {
        Application->HandleEvent(combo->OnChange, combo);
      }
    }
  }

  TForm* form_;
  HWND handle_ = nullptr;
  HFONT font_ = nullptr;
  int background_ = COLOR_BTNFACE;
};

}  // namespace vcl

namespace vcl {

FormWindow* NewFormWindow(TForm* form) { return new FormWindow(form); }
void DeleteFormWindow(FormWindow* window) noexcept { delete window; }

}  // namespace vcl

HWND TForm::Widget() const noexcept { return window_->Handle(); }

void TForm::Show() {
  ShowWindow(Widget(), SW_SHOW);
  SetForegroundWindow(Widget());
}

// Takes the same path as the window's close button. Since the message is sent, not posted, the
// form is hidden and the application told before this returns.
void TForm::Close() { SendMessageW(Widget(), WM_CLOSE, 0, 0); }

bool TForm::Visible() const { return IsWindowVisible(Widget()) != FALSE; }

int TForm::ClientWidth() const {
  RECT r{};
  GetClientRect(Widget(), &r);
  return r.right - r.left;
}

void TForm::SetCaption(std::string_view caption) {
  vcl::SetWindowText(Widget(), caption);
}

void TForm::SetColor(vcl::SystemColor color) {
  window_->SetBackground(vcl::SystemColorIndex(color));
  // TRUE has the background erased as well, which is where the new colour is used.
  InvalidateRect(Widget(), nullptr, TRUE);
}

bool TForm::SetIconData(const std::vector<std::uint8_t>& bytes) {
  // An .ico file: its directory names the image to use.
  if (bytes.size() < 22) return false;
  auto* data = const_cast<BYTE*>(bytes.data());
  const int offset =
      LookupIconIdFromDirectoryEx(data, TRUE, 32, 32, LR_DEFAULTCOLOR);
  // The directory entry of that image gives its size.
  if (offset <= 0 || static_cast<std::size_t>(offset) >= bytes.size()) {
    return false;
  }
  // The size passed is what remains from the image to the end of the file: 978 bytes for an offset
  // of 22 in a file of 1000.
  HICON icon = CreateIconFromResourceEx(
      data + offset, static_cast<DWORD>(bytes.size()) - offset, TRUE,
      0x00030000, 32, 32, LR_DEFAULTCOLOR);
  if (icon == nullptr) return false;
  SendMessageW(Widget(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageW(Widget(), WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(icon));
  return true;
}

void TForm::SetFont(const vcl::FontSpec& font) {
  // Reaches the form's window alone. Existing controls keep their font, and those created later
  // copy the new one from their parent.
  vcl::ApplyFont(Widget(), font);
}

void TForm::SetFrameBounds(const vcl::Rect& frame) {
  MoveWindow(Widget(), frame.left, frame.top, frame.width, frame.height, TRUE);
}

void TForm::SendToBack(TControl* control) {
  // Z-order is also the Tab order, so calling this after SetTabOrder moves the control to the end
  // of it.
  SetWindowPos(control->Handle(), HWND_BOTTOM, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The dialog navigation of the message loop follows the windows' z-order.
void TForm::SetTabOrder(const std::vector<TControl*>& order) {
  // Every control goes directly behind the one before it: for A, B, C, A is put on top, B behind A
  // and C behind B. The first one takes the focus; an empty list changes nothing.
  HWND after = HWND_TOP;
  for (TControl* control : order) {
    SetWindowPos(control->Handle(), after, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = control->Handle();
  }
  if (!order.empty()) SetFocus(order.front()->Handle());
}

namespace {

// The thread that runs the event loop: the one that prepared the
// application.
DWORD event_thread = 0;

// Dispatches one message as the event loop does.
void Dispatch(MSG& message) {
  // Enter clicks a focused button, as Space does.
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN &&
      dynamic_cast<TButton*>(vcl::ControlOf(message.hwnd)) != nullptr) {
    if ((message.lParam & (1 << 30)) == 0) {
      SendMessageW(message.hwnd, BM_CLICK, 0, 0);
    }
    return;
  }
  TForm* main = Application->MainForm();
  if (main == nullptr || !IsWindow(main->Widget())) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
    return;
  }
  // Tab and Shift+Tab move through the tab order from every control alike,
  // the text areas too (IsDialogMessage hands their Tab to the edit): the
  // form is asked as a dialog would be, and a text area entered keeps its
  // text and caret as they were.
  if (message.message == WM_KEYDOWN && message.wParam == VK_TAB &&
      IsChild(main->Widget(), message.hwnd)) {
    SendMessageW(main->Widget(), WM_NEXTDLGCTL,
                 (GetKeyState(VK_SHIFT) & 0x8000) != 0, 0);
    return;
  }
  if (IsDialogMessageW(main->Widget(), &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace

void TApplication::Initialize() {
  // The window class is registered with the first form.
  event_thread = GetCurrentThreadId();
}

void TApplication::Run() {
  if (main_form_ == nullptr) return;
  main_form_->Show();
  running_ = true;
  MSG message;
  // running_ is tested before each fetch, so closing the main form during Dispatch ends the loop
  // without waiting for another message. GetMessageW gives 0 for a quit message and -1 for an
  // error, and both end it as well.
  while (running_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
    Dispatch(message);
  }
  running_ = false;
}

// Handles a single message and waits if there is none; Wake ends such a wait.
void TApplication::HandleMessage() {
  MSG message;
  const BOOL got = GetMessageW(&message, nullptr, 0, 0);
  if (got == 0) {
    // The loop that ends on it is the outer one.
    PostQuitMessage(static_cast<int>(message.wParam));
    return;
  }
  if (got > 0) Dispatch(message);
}

// A thread message with no window: GetMessage returns it, and nothing
// handles it.
void TApplication::Wake() {
  // Until Initialize has run, event_thread is zero and the message goes to the calling thread.
  const DWORD thread = event_thread != 0 ? event_thread : GetCurrentThreadId();
  PostThreadMessageW(thread, WM_NULL, 0, 0);
}

void TApplication::FormClosed(TForm* form) {
  // Closing other forms does not stop the loop. As running_ is cleared first, closing the main
  // form again posts no second quit message, while the first one ends a wait inside HandleMessage.
  if (form == main_form_ && running_) {
    running_ = false;
    PostQuitMessage(0);
  }
}

HWND TApplication::DialogParent() const {
  // A message box disables its owner while it is open, so the active window is preferred, then the
  // main form if it can be seen. Null gives a box without an owner.
  HWND active = GetActiveWindow();
  if (active != nullptr) return active;
  if (main_form_ != nullptr && IsWindowVisible(main_form_->Widget())) {
    return main_form_->Widget();
  }
  return nullptr;
}

std::string TApplication::ProgramName() const {
  // The program's file name without its folder and extension.
  std::wstring path(MAX_PATH, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), MAX_PATH);
  path.resize(n);
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos) path.erase(0, slash + 1);
  // Cuts at the last dot only: "C:\Tools\app.v2.exe" becomes "app.v2".
  const std::size_t dot = path.rfind(L'.');
  if (dot != std::wstring::npos) path.erase(dot);
  return vcl::Narrow(path);
}

bool TApplication::HasDisplay() const { return true; }

bool TApplication::ShowHelpText(std::string_view text) {
  // MessageBoxW returns zero when the box cannot be shown, which the caller gets as false.
  return MessageBoxW(nullptr, vcl::Widen(text).c_str(),
                     vcl::Widen(Title()).c_str(),
                     MB_OK | MB_ICONINFORMATION) != 0;
}

void TApplication::ShowException(const std::exception& e) {
  MessageBoxW(DialogParent(), vcl::Widen(e.what()).c_str(),
              vcl::Widen(Title()).c_str(), MB_OK | MB_ICONERROR);
}

int TApplication::ShowMessageBox(std::string_view text,
                                 std::string_view caption, int flags) {
  // The flags and the result are MessageBoxW's own values, such as MB_YESNO and IDYES.
  return MessageBoxW(DialogParent(), vcl::Widen(text).c_str(),
                     vcl::Widen(caption).c_str(), static_cast<UINT>(flags));
}
