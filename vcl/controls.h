// The controls a window is made of: buttons, labels, multi-line text areas
// and drop-down lists. Each wraps one native control of the back end (a Qt
// widget or a Win32 window), a child of its form's window; the form builds
// them from its stored description.
#ifndef DORVANE_VCL_CONTROLS_H_
#define DORVANE_VCL_CONTROLS_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/classes.h"
#include "vcl/graphics.h"
#include "vcl_native.h"  // the back end's folder: vcl/qt or vcl/win32

// A control on a form. Its widget belongs to the form's window.
class TControl : public TComponent {
 public:
  // The native control that shows it.
  vcl::NativeWidget* Handle() const noexcept { return widget_; }

  vcl::Rect BoundsRect() const;
  void SetBounds(const vcl::Rect& bounds);
  void SetFont(const vcl::FontSpec& font);

  // Whether the control takes input; a disabled control is drawn greyed.
  bool Enabled() const;
  void SetEnabled(bool enabled);

  // The width in pixels of text (UTF-8, one line) in the control's font.
  int TextWidth(std::string_view text) const;

 protected:
  TControl(TComponent* Owner, vcl::NativeWidget* widget);

 private:
  vcl::NativeWidget* widget_;
};

class TButton : public TControl {
 public:
  TButton(TComponent* Owner, vcl::NativeWidget* parent);
  vcl::ButtonWidget* Widget() const noexcept;

  void SetCaption(std::string_view caption);

  // Called with this button as Sender when the button is clicked: with the
  // mouse, or with Space or Enter while it has the focus. An exception that
  // escapes the handler is shown in the application's error box (see
  // TApplication::HandleException).
  TNotifyEvent OnClick;
};

// Static text drawn on the form; never takes the focus.
class TLabel : public TControl {
 public:
  TLabel(TComponent* Owner, vcl::NativeWidget* parent);
  vcl::LabelWidget* Widget() const noexcept;

  // The text shown (UTF-8).
  std::string Caption() const;
  void SetCaption(std::string_view caption);
};

// The lines of a multi-line text area. Texts are UTF-8. A visible area
// shows each change at once, also while a handler keeps the event loop
// waiting, so that lines added during a long task appear as they come.
class TStrings {
 public:
  explicit TStrings(vcl::MemoWidget* edit) : edit_(edit) {}
  // Appends text as a new last line.
  void Add(std::string_view text);
  // Removes every line.
  void Clear();
  int Count() const;
  // Line i (0-based), UTF-8. Throws Exception when i is out of range.
  std::string operator[](int i) const;

 private:
  void ShowNow();

  vcl::MemoWidget* edit_;
};

// A multi-line text area: editable, wraps long lines, no scroll bars; the
// Tab key moves the focus on.
class TMemo : public TControl {
 public:
  TMemo(TComponent* Owner, vcl::NativeWidget* parent);
  ~TMemo() override;
  vcl::MemoWidget* Widget() const noexcept;

  // Removes all text from the area.
  void Clear();

 private:
  std::unique_ptr<TStrings> lines_;

 public:
  TStrings* const Lines;
};

// A drop-down list whose text field also accepts typing. Typing never adds
// items.
class TComboBox : public TControl {
 public:
  TComboBox(TComponent* Owner, vcl::NativeWidget* parent);
  vcl::ComboBoxWidget* Widget() const noexcept;

  // The 0-based index of the item that the text field names (see
  // vcl::ItemIndexOfText: the item itself, or its text with the spaces
  // left out), or -1 when it shows anything else (nothing, a partly edited
  // item, any other typed text).
  int ItemIndex() const;

  // Called with this drop-down as Sender whenever the text field changes:
  // an item chosen from the list, or text typed or deleted.
  TNotifyEvent OnChange;

  // Replaces the list's items (UTF-8); the text field is left empty, with
  // no item selected.
  void SetItems(const std::vector<std::string>& items);

  // The height of each row of the drop-down list, in pixels.
  void SetItemHeight(int pixels);
};

#endif  // DORVANE_VCL_CONTROLS_H_
