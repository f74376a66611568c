/*
 * Drives and inspects Qt widgets for the tests shared by all back ends.
 */
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "tests/vcl/native_probe.h"
#include "vcl/vcl.h"

namespace vcl_test {

void InitializeToolkit() { Application->Initialize(); }

bool IsVisible(QWidget* widget) { return widget->isVisible(); }

bool WaitUntilShown(QWidget* widget) {
  // Runs the event loop meanwhile; false after a timeout.
  return QTest::qWaitForWindowExposed(widget);
}

std::string Text(QWidget* widget) {
  // A button's caption is its text, not its window title.
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    return button->text().toStdString();
  }
  return widget->windowTitle().toStdString();
}

void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

void ResizeClient(QWidget* window, int width, int height) {
  window->resize(width, height);
}

std::function<bool()> WatchDestroyed(QWidget* widget) {
  // QPointer becomes null when the widget is destroyed, so no dangling pointer is read.
  return [watched = QPointer<QWidget>(widget)] { return watched.isNull(); };
}

}  // namespace vcl_test
