#include "vcl/forms.h"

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
#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>

#include "vcl/form_description.h"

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
      case QEvent::Resize:
        FitFrame();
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

namespace {

using Kind = DescriptionValue::Kind;

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The Japanese Windows fonts a description may name, and the IPA fonts that
// stand in for them.
void EnsureFontSubstitutions() {
  static const bool done = [] {
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"),
                              QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"),
                              QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐ明朝"),
                              QStringLiteral("IPAPMincho"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ 明朝"),
                              QStringLiteral("IPAMincho"));
    return true;
  }();
  (void)done;
}

// Reads the properties of one object, checking the kind of each value.
class PropertyReader {
 public:
  PropertyReader(const DescriptionObject& object,
                 const DescriptionProperty& property)
      : object_(object), property_(property) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw Exception("form description, line " + std::to_string(property_.line) +
                    ": " + what);
  }
  [[noreturn]] void Unknown() const {
    Fail("unknown property " + property_.name + " of " + object_.name + " (" +
         object_.class_name + ")");
  }

  const std::string& Name() const { return property_.name; }

  const DescriptionValue& Expect(Kind kind, const char* what) const {
    if (property_.value.kind != kind) {
      Fail(property_.name + " of " + object_.name + " expects " + what);
    }
    return property_.value;
  }
  int Integer() const {
    const long long v = Expect(Kind::kInteger, "a number").integer;
    if (v < -1000000 || v > 1000000) Fail(property_.name + " out of range");
    return static_cast<int>(v);
  }
  const std::string& String() const {
    return Expect(Kind::kString, "a string").text;
  }
  const std::string& Identifier() const {
    return Expect(Kind::kIdentifier, "a name").text;
  }
  bool Boolean() const {
    const std::string& v = Identifier();
    if (v == "True") return true;
    if (v == "False") return false;
    Fail(property_.name + " expects True or False");
  }
  const std::vector<std::string>& StringList() const {
    return Expect(Kind::kStringList, "a list of strings").items;
  }
  const std::vector<std::string>& Set() const {
    return Expect(Kind::kSet, "a set").items;
  }
  const std::vector<std::uint8_t>& Binary() const {
    return Expect(Kind::kBinary, "binary data").bytes;
  }

 private:
  const DescriptionObject& object_;
  const DescriptionProperty& property_;
};

QColor NamedColor(const PropertyReader& p) {
  const std::string& name = p.Identifier();
  const QPalette palette = QApplication::palette();
  if (name == "clBtnFace") return palette.color(QPalette::Button);
  if (name == "clBtnText") return palette.color(QPalette::ButtonText);
  if (name == "clWindow") return palette.color(QPalette::Base);
  if (name == "clWindowText") return palette.color(QPalette::WindowText);
  p.Fail("unknown colour " + name);
}

// Font properties of one object, applied on top of the parent's font.
struct FontProperties {
  bool any = false;
  std::optional<bool> parent_font;
  std::optional<std::string> name;
  std::optional<int> pixel_height;
  std::optional<std::vector<std::string>> style;
  std::optional<QColor> color;

  // Takes the property if it is one of the font's; false otherwise.
  bool Read(const PropertyReader& p) {
    const std::string& n = p.Name();
    if (n == "ParentFont") {
      parent_font = p.Boolean();
      return true;
    }
    if (n.rfind("Font.", 0) != 0) return false;
    any = true;
    if (n == "Font.Name") {
      name = p.String();
    } else if (n == "Font.Height") {
      // A negative height is the character height in pixels.
      const int h = p.Integer();
      if (h >= 0) p.Fail("Font.Height must be negative (character height)");
      pixel_height = -h;
    } else if (n == "Font.Style") {
      for (const std::string& s : p.Set()) {
        if (s != "fsBold" && s != "fsItalic" && s != "fsUnderline" &&
            s != "fsStrikeOut") {
          p.Fail("unknown font style " + s);
        }
      }
      style = p.Set();
    } else if (n == "Font.Charset") {
      // Texts are Unicode; the character set only has to be a known one.
      const std::string& c = p.Identifier();
      if (c != "DEFAULT_CHARSET" && c != "ANSI_CHARSET" &&
          c != "SHIFTJIS_CHARSET") {
        p.Fail("unknown character set " + c);
      }
    } else if (n == "Font.Color") {
      color = NamedColor(p);
    } else {
      p.Unknown();
    }
    return true;
  }

  bool OwnFont() const { return parent_font ? !*parent_font : any; }

  void ApplyTo(QWidget* widget) const {
    if (!OwnFont()) return;
    EnsureFontSubstitutions();
    QFont font = widget->font();
    if (name) font.setFamilies({FromUtf8(*name)});
    if (pixel_height) font.setPixelSize(*pixel_height);
    if (style) {
      auto has = [this](const char* s) {
        return std::find(style->begin(), style->end(), s) != style->end();
      };
      font.setBold(has("fsBold"));
      font.setItalic(has("fsItalic"));
      font.setUnderline(has("fsUnderline"));
      font.setStrikeOut(has("fsStrikeOut"));
    }
    widget->setFont(font);
    if (color) {
      QPalette palette = widget->palette();
      palette.setColor(QPalette::WindowText, *color);
      palette.setColor(QPalette::Text, *color);
      palette.setColor(QPalette::ButtonText, *color);
      widget->setPalette(palette);
    }
  }
};

struct Geometry {
  std::optional<int> left, top, width, height;
  bool Read(const PropertyReader& p) {
    const std::string& n = p.Name();
    if (n == "Left") {
      left = p.Integer();
    } else if (n == "Top") {
      top = p.Integer();
    } else if (n == "Width") {
      width = p.Integer();
      if (*width < 0) p.Fail("negative Width");
    } else if (n == "Height") {
      height = p.Integer();
      if (*height < 0) p.Fail("negative Height");
    } else {
      return false;
    }
    return true;
  }
  QRect Over(const QRect& base) const {
    return QRect(left.value_or(base.x()), top.value_or(base.y()),
                 width.value_or(base.width()), height.value_or(base.height()));
  }
};

const TNotifyEvent& FindHandler(const FormBindings& bindings,
                                const PropertyReader& p) {
  const std::string& name = p.Identifier();
  for (const HandlerBinding& h : bindings.handlers) {
    if (h.name == name) return h.handler;
  }
  p.Fail("unknown handler " + name + " for " + p.Name());
}

// A focusable control with its place in the tab order.
struct TabStop {
  std::optional<int> order;
  std::size_t created;
  QWidget* widget;
};

}  // namespace
}  // namespace vcl

TForm::TForm(TComponent* Owner)
    : TComponent(Owner), window_(std::make_unique<vcl::FormWindow>(this)) {}

TForm::~TForm() {
  // The window takes the controls' widgets with it; the control objects
  // themselves go with the components this form owns.
  window_.reset();
  Application->FormDestroyed(this);
}

QWidget* TForm::Widget() const noexcept { return window_.get(); }

void TForm::Show() {
  window_->show();
  window_->activateWindow();
}

void TForm::Close() { window_->close(); }

void TForm::CreateFromDescription(std::string_view description,
                                  const vcl::FormBindings& bindings) {
  using vcl::PropertyReader;
  const vcl::DescriptionObject root = vcl::ParseFormDescription(description);
  auto fail_at = [](int line, const std::string& what) {
    return Exception("form description, line " + std::to_string(line) + ": " +
                     what);
  };
  if (root.class_name != bindings.class_name) {
    throw fail_at(root.line, "the form is of class " + root.class_name +
                                 ", expected " + bindings.class_name);
  }
  SetName(root.name);
  QWidget* window = window_.get();

  // The window itself.
  vcl::Geometry frame;
  vcl::FontProperties form_font;
  for (const vcl::DescriptionProperty& property : root.properties) {
    const PropertyReader p(root, property);
    const std::string& n = p.Name();
    if (frame.Read(p) || form_font.Read(p)) continue;
    if (n == "Caption") {
      window->setWindowTitle(vcl::FromUtf8(p.String()));
    } else if (n == "Color") {
      QPalette palette = window->palette();
      palette.setColor(QPalette::Window, vcl::NamedColor(p));
      window->setPalette(palette);
    } else if (n == "Icon.Data") {
      const std::vector<std::uint8_t>& bytes = p.Binary();
      QPixmap pixmap;
      if (!pixmap.loadFromData(bytes.data(), static_cast<uint>(bytes.size()))) {
        p.Fail("Icon.Data is not an image");
      }
      window->setWindowIcon(QIcon(pixmap));
    } else if (n == "OnCreate") {
      OnCreate = vcl::FindHandler(bindings, p);
    } else if (n == "OldCreateOrder") {
      // OnCreate always runs once the whole window is built.
      if (p.Boolean()) p.Fail("OldCreateOrder = True is not supported");
    } else if (n == "PixelsPerInch" || n == "TextHeight") {
      // Design-time metrics; the window is laid out in pixels as stored.
      if (p.Integer() <= 0) p.Fail(n + " must be positive");
    } else {
      p.Unknown();
    }
  }
  if (form_font.parent_font) {
    throw fail_at(root.line, "a form has no ParentFont");
  }
  form_font.ApplyTo(window);
  window->setAutoFillBackground(true);
  window_->SetFrameGeometry(frame.Over(QRect(0, 0, 640, 480)));

  // The controls, in creation order.
  std::set<std::string> names{root.name};
  std::set<std::string> bound;
  std::vector<vcl::TabStop> tab_stops;
  std::vector<QWidget*> labels;
  for (const vcl::DescriptionObject& child : root.children) {
    if (!names.insert(child.name).second) {
      throw fail_at(child.line, "a second object named " + child.name);
    }
    if (!child.children.empty()) {
      throw fail_at(child.children.front().line,
                    child.name + " cannot contain other controls");
    }
    TControl* control = nullptr;
    TButton* button = nullptr;
    TMemo* memo = nullptr;
    TComboBox* combo = nullptr;
    TLabel* label = nullptr;
    if (child.class_name == "TButton") {
      control = button = new TButton(this, window);
    } else if (child.class_name == "TMemo") {
      control = memo = new TMemo(this, window);
    } else if (child.class_name == "TComboBox") {
      control = combo = new TComboBox(this, window);
    } else if (child.class_name == "TLabel") {
      control = label = new TLabel(this, window);
    } else {
      throw fail_at(child.line,
                    "unknown class " + child.class_name + " of " + child.name);
    }
    control->SetName(child.name);
    QWidget* widget = control->Handle();

    vcl::Geometry geometry;
    vcl::FontProperties font;
    std::optional<int> tab_order;
    for (const vcl::DescriptionProperty& property : child.properties) {
      const PropertyReader p(child, property);
      const std::string& n = p.Name();
      if (geometry.Read(p) || font.Read(p)) continue;
      if (n == "TabOrder" && label == nullptr) {
        tab_order = p.Integer();
        if (*tab_order < 0) p.Fail("negative TabOrder");
      } else if (n == "Caption" && button != nullptr) {
        button->Widget()->setText(vcl::FromUtf8(p.String()));
      } else if (n == "OnClick" && button != nullptr) {
        button->OnClick = vcl::FindHandler(bindings, p);
      } else if (n == "Caption" && label != nullptr) {
        label->Widget()->setText(vcl::FromUtf8(p.String()));
      } else if (n == "Lines.Strings" && memo != nullptr) {
        memo->Lines->Clear();
        for (const std::string& line : p.StringList()) memo->Lines->Add(line);
      } else if (n == "Items.Strings" && combo != nullptr) {
        for (const std::string& item : p.StringList()) {
          combo->Widget()->addItem(vcl::FromUtf8(item));
        }
        combo->Widget()->setCurrentIndex(-1);
      } else if (n == "OnChange" && combo != nullptr) {
        combo->OnChange = vcl::FindHandler(bindings, p);
      } else if (n == "ItemHeight" && combo != nullptr) {
        const int h = p.Integer();
        if (h <= 0) p.Fail("ItemHeight must be positive");
        combo->SetItemHeight(h);
      } else {
        p.Unknown();
      }
    }
    font.ApplyTo(widget);
    widget->setGeometry(geometry.Over(widget->geometry()));
    if (label != nullptr) {
      labels.push_back(widget);
    } else {
      tab_stops.push_back({tab_order, tab_stops.size(), widget});
    }

    for (const vcl::FieldBinding& field : bindings.fields) {
      if (field.name == child.name) {
        field.assign(control);
        bound.insert(field.name);
      }
    }
  }
  for (const vcl::FieldBinding& field : bindings.fields) {
    if (bound.count(field.name) == 0) {
      throw fail_at(root.line, "no control named " + field.name);
    }
  }

  // Labels are painted on the window's surface, beneath every other control.
  for (QWidget* label : labels) label->lower();

  // Tab order: the stated orders first, ascending, then the controls without
  // one in creation order. The first stop has the focus when the window
  // opens.
  std::stable_sort(tab_stops.begin(), tab_stops.end(),
                   [](const vcl::TabStop& a, const vcl::TabStop& b) {
                     if (a.order.has_value() != b.order.has_value()) {
                       return a.order.has_value();
                     }
                     return a.order.has_value() ? *a.order < *b.order
                                                : a.created < b.created;
                   });
  for (std::size_t i = 1; i < tab_stops.size(); ++i) {
    QWidget::setTabOrder(tab_stops[i - 1].widget, tab_stops[i].widget);
  }
  if (!tab_stops.empty()) tab_stops.front().widget->setFocus();

  Application->HandleEvent(OnCreate, this);
}

// The application. It is never destroyed (see TApplication).
TApplication* const Application = new TApplication();

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() = default;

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

void TApplication::FormDestroyed(TForm* form) {
  if (form == main_form_) main_form_ = nullptr;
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

std::string TApplication::Title() const {
  return QCoreApplication::applicationName().toStdString();
}

void TApplication::ShowException(const std::exception& e) {
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(Title()),
                  QString::fromUtf8(e.what()), QMessageBox::Ok, DialogParent());
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

int TApplication::MessageBox(std::string_view Text, std::string_view Caption,
                             int Flags) {
  QMessageBox::StandardButtons buttons;
  switch (Flags & 0x0F) {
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
    case MB_RETRYCANCEL:
      buttons = QMessageBox::Retry | QMessageBox::Cancel;
      break;
    default:
      throw Exception("unsupported message box buttons: " +
                      std::to_string(Flags & 0x0F));
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (Flags & 0xF0) {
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
    case MB_ICONASTERISK:
      icon = QMessageBox::Information;
      break;
    default:
      throw Exception("unsupported message box icon: " +
                      std::to_string(Flags & 0xF0));
  }
  if ((Flags & ~0xFF) != 0) {
    throw Exception("unsupported message box flags: " + std::to_string(Flags));
  }
  QMessageBox box(icon, vcl::FromUtf8(Caption), vcl::FromUtf8(Text), buttons,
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
