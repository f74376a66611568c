// The Qt widgets behind the form library's windows and controls.
#ifndef DORVANE_VCL_QT_VCL_NATIVE_H_
#define DORVANE_VCL_QT_VCL_NATIVE_H_

class QWidget;
class QPushButton;
class QLabel;
class QPlainTextEdit;
class QComboBox;

namespace vcl {
using NativeWidget = QWidget;
using ButtonWidget = QPushButton;
using LabelWidget = QLabel;
using MemoWidget = QPlainTextEdit;
using ComboBoxWidget = QComboBox;
}  // namespace vcl

#endif  // DORVANE_VCL_QT_VCL_NATIVE_H_
