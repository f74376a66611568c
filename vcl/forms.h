// Forms (top-level windows built from a stored description) and the
// application object that creates them and runs the event loop.
#ifndef DORVANE_VCL_FORMS_H_
#define DORVANE_VCL_FORMS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "vcl/classes.h"
#include "vcl/controls.h"
#include "vcl/graphics.h"

class TForm;

namespace vcl {
class FormWindow;

// A form's window is the back end's: it makes and destroys it; the rest of
// the form's life is shared (forms.cpp).
FormWindow* NewFormWindow(TForm* form);
void DeleteFormWindow(FormWindow* window) noexcept;
struct FormWindowDeleter {
  void operator()(FormWindow* window) const noexcept {
    DeleteFormWindow(window);
  }
};

// Ties a description to the class that loads it: the class name the
// description must name for its top-level object, the controls' member
// variables by name, and the handlers by name.
struct FieldBinding {
  std::string name;
  // Stores the control created for this name in its member variable; throws
  // Exception when the control is of another class.
  std::function<void(TComponent*)> assign;
};
struct HandlerBinding {
  std::string name;
  TNotifyEvent handler;
};
struct FormBindings {
  std::string class_name;
  std::vector<FieldBinding> fields;
  std::vector<HandlerBinding> handlers;
};

template <class Form, class Control>
FieldBinding BindField(Form* form, const char* name, Control* Form::*member) {
  return {name, [form, member, name](TComponent* component) {
            auto* control = dynamic_cast<Control*>(component);
            if (control == nullptr) {
              throw Exception(std::string("control ") + name +
                              " is not of the class its member expects");
            }
            form->*member = control;
          }};
}

template <class Form>
HandlerBinding BindHandler(Form* form, const char* name,
                           void (Form::*handler)(TObject*)) {
  return {name, [form, handler](TObject* sender) { (form->*handler)(sender); }};
}

}  // namespace vcl

// Shorthands for a form's constructor: the member's name is written once.
#define VCL_FIELD(member)         \
  ::vcl::BindField(this, #member, \
                   &std::remove_pointer_t<decltype(this)>::member)
#define VCL_HANDLER(handler)         \
  ::vcl::BindHandler(this, #handler, \
                     &std::remove_pointer_t<decltype(this)>::handler)

// A top-level window. A form class derives from TForm and builds itself in
// its constructor with CreateFromDescription.
class TForm : public TComponent {
 public:
  ~TForm() override;

  // Called once, at the end of CreateFromDescription, after the window and
  // all its controls exist and before the window is first shown.
  TNotifyEvent OnCreate;
  // Called whenever the window's client area changes its size, once the
  // form has been built.
  TNotifyEvent OnResize;

  // The native window (its client area).
  vcl::NativeWidget* Widget() const noexcept;
  void Show();
  void Close();
  // Whether the window is shown: false before Show and after Close.
  bool Visible() const;
  // The width of the client area in pixels.
  int ClientWidth() const;

 protected:
  explicit TForm(TComponent* Owner);

  // Builds the window and its controls from a description (see
  // form_description.h), binds the member variables and the events by name,
  // then calls OnCreate. Throws Exception for a description that names an
  // unknown class, property, value or handler, or that lacks a control a
  // member variable expects.
  void CreateFromDescription(std::string_view description,
                             const vcl::FormBindings& bindings);

 private:
  // What the description sets on the window itself, drawn by the back end.
  void SetCaption(std::string_view caption);
  void SetColor(vcl::SystemColor color);
  // False when the bytes are no image the back end can read.
  bool SetIconData(const std::vector<std::uint8_t>& bytes);
  void SetFont(const vcl::FontSpec& font);
  void SetFrameBounds(const vcl::Rect& frame);
  // Puts labels beneath every other control, and the focusable controls in
  // the given tab order, the first one focused.
  void SendToBack(TControl* control);
  void SetTabOrder(const std::vector<TControl*>& order);

  std::unique_ptr<vcl::FormWindow, vcl::FormWindowDeleter> window_;
  bool built_ = false;  // CreateFromDescription has finished

  friend class vcl::FormWindow;
  // Raises OnResize once the form has been built.
  void Resized();
};

// Message box flags and results, as the Windows API numbers them.
inline constexpr int MB_OK = 0x00;
inline constexpr int MB_OKCANCEL = 0x01;
inline constexpr int MB_ABORTRETRYIGNORE = 0x02;
inline constexpr int MB_YESNOCANCEL = 0x03;
inline constexpr int MB_YESNO = 0x04;
inline constexpr int MB_RETRYCANCEL = 0x05;
inline constexpr int MB_ICONHAND = 0x10;
inline constexpr int MB_ICONSTOP = MB_ICONHAND;
inline constexpr int MB_ICONERROR = MB_ICONHAND;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONEXCLAMATION = 0x30;
inline constexpr int MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr int MB_ICONASTERISK = 0x40;
inline constexpr int MB_ICONINFORMATION = MB_ICONASTERISK;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The application: one per process, reached through the global Application.
// Its windows and the Qt application it creates are left to the operating
// system at process end: the process may end through exit() from inside a
// handler, and Qt's own global objects may be gone before ours would be.
class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Prepares the Qt application (creating it unless one exists already),
  // the font substitutions and the application icon (the image resource
  // ":/MAINICON", when the program has one). Call before any window exists.
  void Initialize();

  // Constructs a form of class F owned by the application, stores it in
  // reference and, when it is the first form created this way, makes it the
  // main form. On an exception reference is left null.
  template <class F>
  void CreateForm(F*& reference) {
    reference = nullptr;
    F* form = new F(this);
    reference = form;
    if (main_form_ == nullptr) main_form_ = form;
  }

  // Shows the main form and dispatches events until it is closed.
  void Run();

  // Waits until an event has come and dispatches it (and, where the
  // toolkit does so, the others that have come). A handler that waits for
  // something calls it in a loop, so that the window goes on working
  // meanwhile.
  void HandleMessage();
  // Makes a HandleMessage that waits on the thread of the event loop
  // return. May be called from any thread.
  void Wake();

  // Shows the exception's message in a modal error box.
  void ShowException(const std::exception& e);

  // Shows a modal message box and returns the button pressed (IDOK...).
  // Flags: one of MB_OK, MB_OKCANCEL, MB_ABORTRETRYIGNORE, MB_YESNOCANCEL,
  // MB_YESNO, MB_RETRYCANCEL, plus at most one MB_ICON... value. Texts are
  // UTF-8. Throws Exception for other flag bits.
  int MessageBox(std::string_view Text, std::string_view Caption,
                 int Flags = MB_OK);

  // Calls handler (when set) with sender; an exception escaping it is shown
  // with ShowException and goes no further. Every event the library raises
  // goes through here.
  void HandleEvent(const TNotifyEvent& handler, TObject* sender);

  TForm* MainForm() const noexcept { return main_form_; }
  // Caption of the error boxes: the program's name unless SetTitle gave
  // one.
  std::string Title() const;
  void SetTitle(std::string title) { title_ = std::move(title); }

  // Shows the program's usage text to a user who asked for it: where a
  // program started from a terminal writes to it (Qt), on standard output;
  // where it has none (Win32), in a modal box captioned Title(). Needs no
  // Initialize. Returns false when the text could not be shown.
  bool ShowHelpText(std::string_view text);
  // Whether the toolkit has a screen to open windows on. Qt without one
  // would end the process in Initialize; Win32 always has one.
  bool HasDisplay() const;

  // Called by a form whose window has been closed, and by a form being
  // destroyed.
  void FormClosed(TForm* form);
  void FormDestroyed(TForm* form);

 private:
  vcl::NativeWidget* DialogParent() const;
  // MessageBox once the flags have been checked.
  int ShowMessageBox(std::string_view text, std::string_view caption,
                     int flags);

  // The program's name, as the back end finds it.
  std::string ProgramName() const;

  TForm* main_form_ = nullptr;
  bool running_ = false;
  std::string title_;
};

extern TApplication* const Application;

#endif  // DORVANE_VCL_FORMS_H_
