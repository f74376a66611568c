// Helpers of the Qt back end: texts, fonts and colours.
#ifndef DORVANE_VCL_QT_QT_SUPPORT_H_
#define DORVANE_VCL_QT_QT_SUPPORT_H_

#include <QColor>
#include <QString>
#include <string_view>

#include "vcl/graphics.h"

class QWidget;

namespace vcl {

QString FromUtf8(std::string_view text);

// Makes the Japanese Windows fonts a description may name stand for the IPA
// fonts.
void EnsureFontSubstitutions();

QColor SystemColorOf(SystemColor color);

// Sets font on top of the widget's own font and colours its text.
void ApplyFont(QWidget* widget, const FontSpec& font);

}  // namespace vcl

#endif  // DORVANE_VCL_QT_QT_SUPPORT_H_
