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
  return palette.color(QPalette::WindowText);
}

void ApplyFont(QWidget* widget, const FontSpec& spec) {
  EnsureFontSubstitutions();
  QFont font = widget->font();
  if (spec.name) font.setFamilies({FromUtf8(*spec.name)});
  if (spec.pixel_height) font.setPixelSize(*spec.pixel_height);
  if (spec.has_style) {
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strike_out);
  }
  widget->setFont(font);
  if (spec.color) {
    const QColor color = SystemColorOf(*spec.color);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
  }
}

}  // namespace vcl
