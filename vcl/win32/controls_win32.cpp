#include <algorithm>
#include <string>
#include <vector>

#include "vcl/controls.h"
#include "vcl/forms.h"
#include "vcl/item_text.h"
#include "vcl/win32/win32_support.h"

namespace {

constexpr std::string_view kLineBreak = "\r\n";

// The lines of an edit control's text, which holds every line followed by a
// line break: the empty piece after the last break is no line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(kLineBreak, start);
    if (end == std::string::npos) {
      // "a\r\n\r\nb" gives "a", "" and "b". With "a\r\n", start has reached the text's size after
      // the break, so the result is just "a"; an empty text gives no lines.
      if (start < text.size()) lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + kLineBreak.size();
  }
}

// The texts of a drop-down's items.
std::vector<std::string> ItemTexts(HWND combo) {
  std::vector<std::string> items;
  const auto count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const auto length = SendMessageW(combo, CB_GETLBTEXTLEN, i, 0);
    // One character more than the length, for the null that CB_GETLBTEXT writes; the resize below
    // drops it. A failed length query returns a negative number and gives an empty string, so that
    // the vector's positions still match the list's indexes.
    std::wstring item(
        static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
    if (length >= 0) {
      SendMessageW(combo, CB_GETLBTEXT, i,
                   reinterpret_cast<LPARAM>(item.data()));
    }
    item.resize(static_cast<std::size_t>(std::max<LRESULT>(length, 0)));
    items.push_back(vcl::Narrow(item));
  }
  return items;
}

// The list of a drop-down, a window of its own.
HWND ListOf(HWND combo) {
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  return GetComboBoxInfo(combo, &info) ? info.hwndList : nullptr;
}

}  // namespace

TControl::TControl(TComponent* Owner, HWND widget)
    : TComponent(Owner), widget_(widget) {
  vcl::SetControlOf(widget, this);
}

vcl::Rect TControl::BoundsRect() const {
  RECT r{};
  GetWindowRect(widget_, &r);
  // A drop-down's window is its text field with its border; the list that
  // drops down is a window of its own.
  MapWindowPoints(HWND_DESKTOP, GetParent(widget_),
                  reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void TControl::SetBounds(const vcl::Rect& bounds) {
  if (dynamic_cast<TComboBox*>(this) == nullptr) {
    MoveWindow(widget_, bounds.left, bounds.top, bounds.width, bounds.height,
               TRUE);
    return;
  }
  // A drop-down's window holds its list too; the stated height is that of
  // the text field, with its border. Wine measures the field anew from the
  // font when the window moves, so its height is set after the move.
  const WPARAM field = static_cast<WPARAM>(-1);
  const int field_height = std::max(bounds.height - 6, 1);
  const auto count = SendMessageW(widget_, CB_GETCOUNT, 0, 0);
  const auto row = SendMessageW(ListOf(widget_), LB_GETITEMHEIGHT, 0, 0);
  const int height =
      bounds.height + static_cast<int>(std::max<LRESULT>(count, 1) * row) + 2;
  SendMessageW(widget_, CB_SETITEMHEIGHT, field, field_height);
  MoveWindow(widget_, bounds.left, bounds.top, bounds.width, height, TRUE);
  SendMessageW(widget_, CB_SETITEMHEIGHT, field, field_height);
}

// A drop-down measures its items anew from a new font: the item height set
// before it stays (its text field's height comes with SetBounds).
void TControl::SetFont(const vcl::FontSpec& font) {
  if (dynamic_cast<TComboBox*>(this) == nullptr) {
    vcl::ApplyFont(widget_, font);
    return;
  }
  const auto item = SendMessageW(ListOf(widget_), LB_GETITEMHEIGHT, 0, 0);
  vcl::ApplyFont(widget_, font);
  SendMessageW(ListOf(widget_), LB_SETITEMHEIGHT, 0, item);
}

bool TControl::Enabled() const { return IsWindowEnabled(widget_) != FALSE; }

void TControl::SetEnabled(bool enabled) {
  EnableWindow(widget_, enabled ? TRUE : FALSE);
}

int TControl::TextWidth(std::string_view text) const {
  const std::wstring wide = vcl::Widen(text);
  HDC dc = GetDC(widget_);
  if (dc == nullptr) return 0;
  const auto font =
      reinterpret_cast<HFONT>(SendMessageW(widget_, WM_GETFONT, 0, 0));
  // A device context from GetDC starts with the system font, so the control's own font has to be
  // selected for the width to match what is drawn. The former font goes back in before the context
  // is released.
  const HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
  SIZE size{};
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  if (old != nullptr) SelectObject(dc, old);
  ReleaseDC(widget_, dc);
  return size.cx;
}

TButton::TButton(TComponent* Owner, HWND parent)
    : TControl(Owner, vcl::CreateChild(parent, L"BUTTON",
                                       WS_TABSTOP | BS_PUSHBUTTON)) {}

HWND TButton::Widget() const noexcept { return Handle(); }

void TButton::SetCaption(std::string_view caption) {
  vcl::SetWindowText(Widget(), caption);
}

// SS_NOPREFIX: an "&" in the caption is shown as it is.
TLabel::TLabel(TComponent* Owner, HWND parent)
    : TControl(Owner,
               vcl::CreateChild(parent, L"STATIC", SS_LEFT | SS_NOPREFIX)) {}

HWND TLabel::Widget() const noexcept { return Handle(); }

std::string TLabel::Caption() const { return vcl::WindowText(Widget()); }

void TLabel::SetCaption(std::string_view caption) {
  vcl::SetWindowText(Widget(), caption);
}

void TStrings::Add(std::string_view text) {
  std::string added;
  const std::string old = vcl::WindowText(edit_);
  // The user may have left a last line without a break. If the area holds "a", adding "b\nc"
  // appends "\r\nb\r\nc\r\n", so that the new text starts on its own line.
  if (!old.empty() && !old.ends_with(kLineBreak)) added += kLineBreak;
  // A line break inside the text, LF or CR LF, starts another line.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
      added += kLineBreak;
    } else {
      added += text[i];
    }
  }
  added += kLineBreak;
  const std::wstring wide = vcl::Widen(added);
  const auto end = static_cast<WPARAM>(GetWindowTextLengthW(edit_));
  // Equal start and end make an insertion point behind the last character, so EM_REPLACESEL
  // appends instead of overwriting a selection the user has made. Its FALSE keeps the addition out
  // of the control's undo.
  SendMessageW(edit_, EM_SETSEL, end, static_cast<LPARAM>(end));
  SendMessageW(edit_, EM_REPLACESEL, FALSE,
               reinterpret_cast<LPARAM>(wide.c_str()));
  SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
  ShowNow();
}

void TStrings::Clear() {
  SetWindowTextW(edit_, L"");
  ShowNow();
}

// Paints the area before returning, without running the message loop
// (which would take user input).
void TStrings::ShowNow() { UpdateWindow(edit_); }

int TStrings::Count() const {
  return static_cast<int>(SplitLines(vcl::WindowText(edit_)).size());
}

std::string TStrings::operator[](int i) const {
  // Reads and splits the whole text anew, so an index is valid just for the text as it stands at
  // this call.
  const std::vector<std::string> lines = SplitLines(vcl::WindowText(edit_));
  if (i < 0 || i >= static_cast<int>(lines.size())) {
    throw Exception("line index out of range: " + std::to_string(i));
  }
  return lines[static_cast<std::size_t>(i)];
}

// Editable, no scroll bars; Tab moves the focus on (the message loop's
// dialog navigation).
TMemo::TMemo(TComponent* Owner, HWND parent)
    : TControl(Owner, vcl::CreateChild(parent, L"EDIT",
                                       WS_TABSTOP | WS_BORDER | ES_MULTILINE |
                                           ES_AUTOVSCROLL | ES_WANTRETURN)),
      lines_(std::make_unique<TStrings>(Handle())),
      Lines(lines_.get()) {
  // Zero asks for the largest limit the control supports in place of its default one, which would
  // stop typing in a long text.
  SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);
}

TMemo::~TMemo() = default;

HWND TMemo::Widget() const noexcept { return Handle(); }

void TMemo::Clear() { Lines->Clear(); }

TComboBox::TComboBox(TComponent* Owner, HWND parent)
    : TControl(Owner, vcl::CreateChild(parent, L"COMBOBOX",
                                       WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN |
                                           CBS_AUTOHSCROLL)) {}

HWND TComboBox::Widget() const noexcept { return Handle(); }

int TComboBox::ItemIndex() const {
  // The list's selection lags behind typing, so the text decides.
  return vcl::ItemIndexOfText(ItemTexts(Widget()), vcl::WindowText(Widget()));
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
  SendMessageW(Widget(), CB_RESETCONTENT, 0, 0);
  for (const std::string& item : items) {
    const std::wstring wide = vcl::Widen(item);
    SendMessageW(Widget(), CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(wide.c_str()));
  }
  // An index of -1 removes the selection and empties the text field, so no text of the former
  // items stays behind.
  SendMessageW(Widget(), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// CB_SETITEMHEIGHT changes the items of an owner-drawn drop-down only
// (Wine); the list's own LB_SETITEMHEIGHT changes them in any.
void TComboBox::SetItemHeight(int pixels) {
  SendMessageW(ListOf(Widget()), LB_SETITEMHEIGHT, 0, pixels);
}
