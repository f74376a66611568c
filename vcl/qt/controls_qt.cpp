/*
 * Implements the form library's controls on Qt widgets. Each constructor makes its widget under
 * the given parent and hands it to TControl, which does the work common to all controls; the typed
 * Widget accessors cast that same pointer back. Clicks and text changes go from Qt signals to
 * Application->HandleEvent, which calls the handler. Memo lines are kept nowhere but in the
 * editor's document, so TStrings counts and reads its blocks.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

#include "vcl/controls.h"
#include "vcl/forms.h"
#include "vcl/item_text.h"
#include "vcl/qt/qt_support.h"

namespace {

// Rows of a drop-down list with a fixed height.
class FixedRowHeightDelegate : public QStyledItemDelegate {
 public:
  FixedRowHeightDelegate(int height, QObject* parent)
      : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override {
    // The base class still works out the width; only the height is replaced.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(height_);
    return size;
  }

 private:
  int height_;
};

// A push button that Enter clicks too, as Space does, while it has the
// focus.
class PushButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Enter on the numeric keypad carries KeypadModifier, so that flag is dropped before the test
    // for no modifiers.
    const auto modifiers = e->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier) {
      e->accept();
      // A held key clicks once. Its repeats are still accepted above, so they do not travel on to
      // the parent widget.
      if (!e->isAutoRepeat()) click();
      return;
    }
    QPushButton::keyPressEvent(e);
  }
};

}  // namespace

using vcl::FromUtf8;

TControl::TControl(TComponent* Owner, QWidget* widget)
    : TComponent(Owner), widget_(widget) {}

vcl::Rect TControl::BoundsRect() const {
  // geometry() is relative to the parent widget, the same coordinates SetBounds takes.
  const QRect r = widget_->geometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

void TControl::SetBounds(const vcl::Rect& bounds) {
  widget_->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
}

void TControl::SetFont(const vcl::FontSpec& font) {
  vcl::ApplyFont(widget_, font);
}

bool TControl::Enabled() const { return widget_->isEnabled(); }

void TControl::SetEnabled(bool enabled) { widget_->setEnabled(enabled); }

int TControl::TextWidth(std::string_view text) const {
  // Measures with the widget's current font, so a later SetFont changes the result.
  return widget_->fontMetrics().horizontalAdvance(FromUtf8(text));
}

TButton::TButton(TComponent* Owner, QWidget* parent)
    : TControl(Owner, new PushButton(parent)) {
  // The widget is also the context of the connection, so Qt drops the lambda, and the this it
  // holds, when the widget is destroyed.
  QObject::connect(Widget(), &QPushButton::clicked, Widget(),
                   [this] { Application->HandleEvent(OnClick, this); });
}

QPushButton* TButton::Widget() const noexcept {
  return static_cast<QPushButton*>(Handle());
}

void TButton::SetCaption(std::string_view caption) {
  Widget()->setText(FromUtf8(caption));
}

TLabel::TLabel(TComponent* Owner, QWidget* parent)
    : TControl(Owner, new QLabel(parent)) {
  Widget()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Without this QLabel guesses the format, and a caption that looks like markup would be shown as
  // rich text.
  Widget()->setTextFormat(Qt::PlainText);
}

QLabel* TLabel::Widget() const noexcept {
  return static_cast<QLabel*>(Handle());
}

std::string TLabel::Caption() const { return Widget()->text().toStdString(); }

void TLabel::SetCaption(std::string_view caption) {
  Widget()->setText(FromUtf8(caption));
}

// The text holds every line followed by a line break, so the last block is
// empty and an empty line added first is kept as a line.
void TStrings::Add(std::string_view text) {
  QTextCursor cursor(edit_->document());
  cursor.movePosition(QTextCursor::End);
  // Text in the last block, such as something the user typed, is closed with a break first, so the
  // new text starts on a line of its own.
  if (!cursor.block().text().isEmpty()) cursor.insertBlock();
  // A line break inside the text, LF or CR LF, starts another line.
  cursor.insertText(
      FromUtf8(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
  cursor.insertBlock();
  // The insertion used a separate cursor. Making it the editor's own moves the caret to the end,
  // which the next call scrolls into view.
  edit_->setTextCursor(cursor);
  edit_->ensureCursorVisible();
  ShowNow();
}

void TStrings::Clear() {
  edit_->clear();
  ShowNow();
}

// Paints the area and puts it on the screen before returning, without
// running the event loop (which would take user input).
void TStrings::ShowNow() {
  if (edit_->isVisible()) edit_->viewport()->repaint();
}

int TStrings::Count() const {
  const QTextDocument* document = edit_->document();
  // The empty block after the final break is not a line. An empty document has one block and
  // counts 0; after Add("a") it has two and counts 1.
  const bool last_empty = document->lastBlock().text().isEmpty();
  return document->blockCount() - (last_empty ? 1 : 0);
}

std::string TStrings::operator[](int i) const {
  if (i < 0 || i >= Count()) {
    throw Exception("line index out of range: " + std::to_string(i));
  }
  return edit_->document()->findBlockByNumber(i).text().toStdString();
}

// The TControl base is built before the members, so Widget() can already be used to make lines_.
// Lines is a plain pointer to the object lines_ owns.
TMemo::TMemo(TComponent* Owner, QWidget* parent)
    : TControl(Owner, new QPlainTextEdit(parent)),
      lines_(std::make_unique<TStrings>(Widget())),
      Lines(lines_.get()) {
  Widget()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Widget()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves on to the next control instead of typing a tab character.
  Widget()->setTabChangesFocus(true);
}

TMemo::~TMemo() = default;

QPlainTextEdit* TMemo::Widget() const noexcept {
  return static_cast<QPlainTextEdit*>(Handle());
}

void TMemo::Clear() { Lines->Clear(); }

TComboBox::TComboBox(TComponent* Owner, QWidget* parent)
    : TControl(Owner, new QComboBox(parent)) {
  Widget()->setEditable(true);
  // Text typed and confirmed with Enter is not added to the list.
  Widget()->setInsertPolicy(QComboBox::NoInsert);
  Widget()->setCurrentIndex(-1);
  // This signal comes for typing as well as for choosing an item, and also when SetItems changes
  // the text.
  QObject::connect(Widget(), &QComboBox::currentTextChanged, Widget(),
                   [this] { Application->HandleEvent(OnChange, this); });
}

QComboBox* TComboBox::Widget() const noexcept {
  return static_cast<QComboBox*>(Handle());
}

int TComboBox::ItemIndex() const {
  // The list's current index lags behind typing, so the text decides.
  const QComboBox* combo = Widget();
  std::vector<std::string> items;
  for (int i = 0; i < combo->count(); ++i) {
    items.push_back(combo->itemText(i).toStdString());
  }
  return vcl::ItemIndexOfText(items, combo->currentText().toStdString());
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
  Widget()->clear();
  for (const std::string& item : items) Widget()->addItem(FromUtf8(item));
  // Qt makes the first item added to an empty box current; this leaves the box with nothing
  // chosen.
  Widget()->setCurrentIndex(-1);
}

void TComboBox::SetItemHeight(int pixels) {
  QAbstractItemView* view = Widget()->view();
  // The view is the delegate's parent, so the delegate is deleted with the list at the latest.
  Widget()->setItemDelegate(new FixedRowHeightDelegate(pixels, view));
}
