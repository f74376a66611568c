// For window tests: answers the application's modal message boxes as a user
// would, and records what each one showed.
//
//   BoxWatcher boxes;                     // answers every box with its Ok
//   QTest::mouseClick(button, Qt::LeftButton);  // returns once the box
//   QCOMPARE(boxes.Seen().size(), 1u);    // the handler raised is closed
//   QCOMPARE(boxes.Seen()[0].text, ...);
//
// A click that opens a modal box does not return until the box is closed;
// the watcher runs inside the box's own event loop, polling
// QApplication::activeModalWidget() on a short timer, so no test waits for a
// fixed time.
#ifndef DORVANE_TESTS_VCL_BOX_WATCHER_H_
#define DORVANE_TESTS_VCL_BOX_WATCHER_H_

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

class BoxWatcher {
 public:
  struct Box {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QWidget* parent;
  };

  // Each box found is answered with the button `answer`, or with its first
  // button when it has no such button.
  explicit BoxWatcher(QMessageBox::StandardButton answer = QMessageBox::Ok)
      : answer_(answer) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }

  const std::vector<Box>& Seen() const { return seen_; }
  // Called with each box found, before it is answered: a test looks at the
  // window while the box waits.
  void OnBox(std::function<void(const Box&)> onBox) {
    onBox_ = std::move(onBox);
  }

 private:
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A box that has been answered is hidden at once.
    if (box == nullptr || !box->isVisible()) return;
    seen_.push_back({box->windowTitle(), box->text(), box->icon(),
                     box->standardButtons(), box->parentWidget()});
    if (onBox_) onBox_(seen_.back());
    QAbstractButton* press = box->button(answer_);
    if (press == nullptr) press = box->buttons().value(0);
    press->click();
  }

  QMessageBox::StandardButton answer_;
  QTimer timer_;
  std::vector<Box> seen_;
  std::function<void(const Box&)> onBox_;
};

#endif  // DORVANE_TESTS_VCL_BOX_WATCHER_H_
