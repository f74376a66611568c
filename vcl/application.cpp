// The application object's parts that every back end shares.
#include <string>

#include "vcl/forms.h"

// The application. It is never destroyed (see TApplication).
TApplication* const Application = new TApplication();

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() = default;

// The stated title wins; while title_ is empty the program's name stands in for it.
std::string TApplication::Title() const {
  return title_.empty() ? ProgramName() : title_;
}

// Only the main form's pointer is held here, so the end of any other form changes nothing. Once
// the main form is gone, main_form_ is null rather than dangling.
void TApplication::FormDestroyed(TForm* form) {
  if (form == main_form_) main_form_ = nullptr;
}

int TApplication::MessageBox(std::string_view Text, std::string_view Caption,
                             int Flags) {
  if ((Flags & 0x0F) > MB_RETRYCANCEL) {
    throw Exception("unsupported message box buttons: " +
                    std::to_string(Flags & 0x0F));
  }
  switch (Flags & 0xF0) {
    case 0:
    case MB_ICONHAND:
    case MB_ICONQUESTION:
    case MB_ICONEXCLAMATION:
    case MB_ICONASTERISK:
      break;
    default:
      throw Exception("unsupported message box icon: " +
                      std::to_string(Flags & 0xF0));
  }
  // By now the button and icon nibbles are known to be valid. Any higher bit is refused, so
  // ShowMessageBox receives only combinations checked here.
  if ((Flags & ~0xFF) != 0) {
    throw Exception("unsupported message box flags: " + std::to_string(Flags));
  }
  return ShowMessageBox(Text, Caption, Flags);
}

// An empty handler is skipped, since calling an empty std::function would itself throw. Nothing
// thrown by the handler reaches the caller: a std::exception is shown with its own message, and
// anything else, such as a thrown int, as "unknown exception".
void TApplication::HandleEvent(const TNotifyEvent& handler, TObject* sender) {
  if (!handler) return;
  try {
    handler(sender);
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    ShowException(Exception("unknown exception"));
  }
}
