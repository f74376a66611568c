#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWindow>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "vcl/forms.h"
#include "vcl/qt/qt_support.h"

namespace vcl {

// The window of a form. Its geometry is that of the client area; the stored
// position and size are those of the outer frame (title bar and borders
// included). The frame is placed at the stored position from the start; as
// soon as the window system reports the frame's margins the client area is
// shrunk once so that the whole frame has the stored size (checked by hand
// under Openbox: frame at 223,258, 579 x 480). Without a window
// manager (or on the offscreen platform) there is no frame and the client
// area takes the stored size itself.
class FormWindow : public QWidget {
 public:
  explicit FormWindow(TForm* form) : form_(form) {}

  void SetFrameGeometry(const QRect& frame) {
    frame_ = frame;
    move(frame.topLeft());
    resize(frame.size());
  }

 protected:
  bool event(QEvent* e) override {
    const bool result = QWidget::event(e);
    switch (e->type()) {
      case QEvent::Show:
      case QEvent::Move:
        FitFrame();
        break;
      case QEvent::Resize:
        FitFrame();
        form_->Resized();
        break;
      default:
        break;
    }
    return result;
  }

  void closeEvent(QCloseEvent* e) override {
    e->accept();
    Application->FormClosed(form_);
  }

 private:
  void FitFrame() {
    if (fitted_ || windowHandle() == nullptr) return;
    const QMargins m = windowHandle()->frameMargins();
    if (m.isNull()) return;
    fitted_ = true;
    // The frame's top left corner stays where it is: only the size changes.
    resize(frame_.width() - m.left() - m.right(),
           frame_.height() - m.top() - m.bottom());
  }

  TForm* form_;
  QRect frame_;
  bool fitted_ = false;
};

}  // namespace vcl

namespace vcl {

FormWindow* NewFormWindow(TForm* form) { return new FormWindow(form); }
void DeleteFormWindow(FormWindow* window) noexcept { delete window; }

}  // namespace vcl

QWidget* TForm::Widget() const noexcept { return window_.get(); }

void TForm::Show() {
  window_->show();
  window_->activateWindow();
}

void TForm::Close() { window_->close(); }

bool TForm::Visible() const { return window_->isVisible(); }

int TForm::ClientWidth() const { return window_->width(); }

void TForm::SetCaption(std::string_view caption) {
  window_->setWindowTitle(vcl::FromUtf8(caption));
}

void TForm::SetColor(vcl::SystemColor color) {
  QPalette palette = window_->palette();
  palette.setColor(QPalette::Window, vcl::SystemColorOf(color));
  window_->setPalette(palette);
  window_->setAutoFillBackground(true);
}

bool TForm::SetIconData(const std::vector<std::uint8_t>& bytes) {
  QPixmap pixmap;
  if (!pixmap.loadFromData(bytes.data(), static_cast<uint>(bytes.size()))) {
    return false;
  }
  window_->setWindowIcon(QIcon(pixmap));
  return true;
}

void TForm::SetFont(const vcl::FontSpec& font) {
  vcl::ApplyFont(window_.get(), font);
}

void TForm::SetFrameBounds(const vcl::Rect& frame) {
  window_->setAutoFillBackground(true);
  window_->SetFrameGeometry(
      QRect(frame.left, frame.top, frame.width, frame.height));
}

void TForm::SendToBack(TControl* control) { control->Handle()->lower(); }

void TForm::SetTabOrder(const std::vector<TControl*>& order) {
  for (std::size_t i = 1; i < order.size(); ++i) {
    QWidget::setTabOrder(order[i - 1]->Handle(), order[i]->Handle());
  }
  if (!order.empty()) order.front()->Handle()->setFocus();
}

void TApplication::Initialize() {
  if (QCoreApplication::instance() == nullptr) {
    // The program takes no arguments; Qt sees only the program's name.
    static int argc = 1;
    static char* argv[] = {program_invocation_name, nullptr};
    new QApplication(argc, argv);
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) ==
             nullptr) {
    throw Exception("the running Qt application has no windows");
  }
  vcl::EnsureFontSubstitutions();
  // The event loop ends when the main form closes, not with the last window.
  QApplication::setQuitOnLastWindowClosed(false);
  const QString icon = QStringLiteral(":/MAINICON");
  if (QFile::exists(icon)) QApplication::setWindowIcon(QIcon(icon));
}

void TApplication::Run() {
  if (main_form_ == nullptr) return;
  main_form_->Show();
  running_ = true;
  QApplication::exec();
  running_ = false;
}

void TApplication::HandleMessage() {
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// An event the application object passes over: it only ends the wait.
void TApplication::Wake() {
  if (QCoreApplication* application = QCoreApplication::instance()) {
    QCoreApplication::postEvent(application, new QEvent(QEvent::User));
  }
}

void TApplication::FormClosed(TForm* form) {
  if (form == main_form_ && running_) QCoreApplication::exit(0);
}

QWidget* TApplication::DialogParent() const {
  if (QWidget* active = QApplication::activeWindow()) return active;
  if (main_form_ != nullptr && main_form_->Widget()->isVisible()) {
    return main_form_->Widget();
  }
  return nullptr;
}

std::string TApplication::ProgramName() const {
  if (QCoreApplication::instance() != nullptr) {
    return QCoreApplication::applicationName().toStdString();
  }
  const std::string path = program_invocation_name;
  return path.substr(path.find_last_of('/') + 1);
}

bool TApplication::HasDisplay() const {
  if (QCoreApplication::instance() != nullptr) return true;
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  // A platform asked for by name (offscreen, vnc, ...) is Qt's to open;
  // the X server and the Wayland compositor are named by these variables.
  if (set("QT_QPA_PLATFORM")) {
    const std::string_view platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform.starts_with("xcb") && !platform.starts_with("wayland")) {
      return true;
    }
  }
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

bool TApplication::ShowHelpText(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

void TApplication::ShowException(const std::exception& e) {
  QMessageBox box(QMessageBox::Critical, vcl::FromUtf8(Title()),
                  QString::fromUtf8(e.what()), QMessageBox::Ok, DialogParent());
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

int TApplication::ShowMessageBox(std::string_view text,
                                 std::string_view caption, int flags) {
  QMessageBox::StandardButtons buttons;
  switch (flags & 0x0F) {
    case MB_OK:
      buttons = QMessageBox::Ok;
      break;
    case MB_OKCANCEL:
      buttons = QMessageBox::Ok | QMessageBox::Cancel;
      break;
    case MB_ABORTRETRYIGNORE:
      buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
      break;
    case MB_YESNOCANCEL:
      buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      break;
    case MB_YESNO:
      buttons = QMessageBox::Yes | QMessageBox::No;
      break;
    default:
      buttons = QMessageBox::Retry | QMessageBox::Cancel;
      break;
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (flags & 0xF0) {
    case 0:
      break;
    case MB_ICONHAND:
      icon = QMessageBox::Critical;
      break;
    case MB_ICONQUESTION:
      icon = QMessageBox::Question;
      break;
    case MB_ICONEXCLAMATION:
      icon = QMessageBox::Warning;
      break;
    default:
      icon = QMessageBox::Information;
      break;
  }
  QMessageBox box(icon, vcl::FromUtf8(caption), vcl::FromUtf8(text), buttons,
                  DialogParent());
  box.setTextFormat(Qt::PlainText);
  switch (box.exec()) {
    case QMessageBox::Ok:
      return IDOK;
    case QMessageBox::Abort:
      return IDABORT;
    case QMessageBox::Retry:
      return IDRETRY;
    case QMessageBox::Ignore:
      return IDIGNORE;
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    default:
      return IDCANCEL;
  }
}
