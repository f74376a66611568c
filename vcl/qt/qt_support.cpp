/*
 * Translates the form library's texts, colours and font descriptions into Qt's. ApplyFont is where
 * they meet: it registers the font substitutions, lays the wanted settings over the widget's
 * current font and fetches the text colour through SystemColorOf. Settings the description leaves
 * out stay as the widget had them.
 */
#include "vcl/qt/qt_support.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

namespace vcl {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void EnsureFontSubstitutions() {
  // Initialising a function-local static runs the lambda once, on the first call, however many
  // widgets are given a font.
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

QColor SystemColorOf(SystemColor color) {
  const QPalette palette = QApplication::palette();
  switch (color) {
    case SystemColor::kBtnFace:
      return palette.color(QPalette::Button);
    case SystemColor::kBtnText:
      return palette.color(QPalette::ButtonText);
    case SystemColor::kWindow:
      return palette.color(QPalette::Base);
    case SystemColor::kWindowText:
      break;
  }
  // kWindowText breaks out of the switch to here, so a value matching no case gets a colour too.
  return palette.color(QPalette::WindowText);
}

void ApplyFont(QWidget* widget, const FontSpec& wanted) {
  EnsureFontSubstitutions();
  QFont font = widget->font();
  if (wanted.name) font.setFamilies({FromUtf8(*wanted.name)});
  if (wanted.pixel_height) font.setPixelSize(*wanted.pixel_height);
  // The four flags count as one setting: with has_style, a false flag switches that style off.
  if (wanted.has_style) {
    font.setBold(wanted.bold);
    font.setItalic(wanted.italic);
    font.setUnderline(wanted.underline);
    font.setStrikeOut(wanted.strike_out);
  }
  widget->setFont(font);
  if (wanted.color) {
    const QColor color = SystemColorOf(*wanted.color);
    QPalette palette = widget->palette();
    // Labels draw with WindowText, edits with Text and buttons with ButtonText, so setting all
    // three covers each kind of widget.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
  }
}

}  // namespace vcl
