// The form library on Qt: the widgets, fonts and places it builds, the
// focus and keys, message boxes and what happens to exceptions that escape
// handlers. What every back end shares is tested in form_test.cpp.
#include "vcl/vcl.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/vcl/box_watcher.h"
#include "tests/vcl/test_form.h"

using vcl_test::kDescription;
using vcl_test::Replace;
using vcl_test::TMainTestForm;
using vcl_test::TTestForm;

class VclTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TTestForm> NewForm(
      const std::string& description = kDescription) {
    return std::make_unique<TTestForm>(Application, description);
  }
  static void ShowAndWait(TForm* form) {
    form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(form->Widget()));
  }

 private slots:
  void initTestCase() { Application->Initialize(); }

  void BuildsTheWidgetsAsDescribed() {
    auto form = NewForm();
    QWidget* window = form->Widget();
    QCOMPARE(window->geometry(), QRect(10, 20, 300, 200));
    QCOMPARE(form->Ok->Widget()->geometry(), QRect(180, 30, 80, 30));
    QCOMPARE(form->Log->Widget()->geometry(), QRect(12, 30, 150, 100));
    QCOMPARE(form->Choice->Widget()->count(), 2);
    QCOMPARE(form->Choice->Widget()->view()->sizeHintForRow(0), 14);
    // The form's font reaches controls without their own.
    QCOMPARE(QFontInfo(form->Ok->Widget()->font()).family(),
             QString("IPAPGothic"));
    QCOMPARE(form->Ok->Widget()->font().pixelSize(), 13);
    QCOMPARE(QFontInfo(form->Log->Widget()->font()).family(),
             QString("IPAMincho"));
    QCOMPARE(form->Log->Widget()->font().pixelSize(), 16);
  }

  void LabelsLieBeneathOtherControls() {
    auto form = NewForm(Replace(kDescription, "    Left = 12\n    Top = 8",
                                "    Left = 190\n    Top = 35"));
    // The label was created first but shares the button's place.
    QWidget* at = form->Widget()->childAt(QPoint(200, 40));
    QCOMPARE(at, static_cast<QWidget*>(form->Ok->Widget()));
  }

  void FollowsTheStatedTabOrder() {
    auto form = NewForm();
    ShowAndWait(form.get());
    QTRY_COMPARE(QApplication::focusWidget(), form->Ok->Widget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->Log->Widget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The drop-down passes the focus on to its text field.
    QCOMPARE(QApplication::focusWidget(), form->Choice->Widget());
    QVERIFY(form->Choice->Widget()->lineEdit()->hasFocus());
  }

  // An exception escaping a handler ends it, is shown in the error box, and
  // the window goes on working. A handler that throws nothing runs to its
  // end and shows no box. message: the error box's text, empty for none.
  void ShowsExceptionsFromHandlers_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("library Exception") << 0 << "メモに書けません";
    QTest::newRow("std::runtime_error") << 1 << "runtime failure";
    QTest::newRow("std::bad_alloc")
        << 2 << QString::fromUtf8(std::bad_alloc().what());
    QTest::newRow("not a std::exception") << 3 << "unknown exception";
    QTest::newRow("nothing thrown") << 4 << QString();
  }
  void ShowsExceptionsFromHandlers() {
    QFETCH(int, kind);
    QFETCH(QString, message);
    auto form = NewForm();
    ShowAndWait(form.get());
    const std::size_t boxCount = message.isEmpty() ? 0 : 1;
    bool ranToTheEnd = false;
    form->on_ok = [&] {
      switch (kind) {
        case 0:
          throw Exception("メモに書けません");
        case 1:
          throw std::runtime_error("runtime failure");
        case 2:
          throw std::bad_alloc();
        case 3:
          throw 42;
        default:
          break;
      }
      ranToTheEnd = true;
    };
    BoxWatcher boxes;
    QTest::mouseClick(form->Ok->Widget(), Qt::LeftButton);
    QCOMPARE(boxes.Seen().size(), boxCount);
    if (boxCount > 0) {
      QCOMPARE(boxes.Seen()[0].text, message);
      QCOMPARE(boxes.Seen()[0].icon, QMessageBox::Critical);
      QCOMPARE(boxes.Seen()[0].title, QCoreApplication::applicationName());
    }
    QCOMPARE(ranToTheEnd, boxCount == 0);
    // Still open and answering.
    QVERIFY(form->Widget()->isVisible());
    form->on_ok = nullptr;
    QTest::mouseClick(form->Ok->Widget(), Qt::LeftButton);
    QCOMPARE(form->clicks, 2);
    QCOMPARE(boxes.Seen().size(), boxCount);
  }

  void ShowsExceptionsFromOnCreate() {
    BoxWatcher boxes;
    TTestForm::create_hook = [] { throw Exception("作成できません"); };
    auto form = NewForm();
    TTestForm::create_hook = nullptr;
    QCOMPARE(boxes.Seen().size(), std::size_t{1});
    QCOMPARE(boxes.Seen()[0].text, QString("作成できません"));
    // The window is built all the same.
    QCOMPARE(form->creates, 1);
    QVERIFY(form->Ok != nullptr);
  }

  void MessageBoxShowsTextCaptionAndButtons_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    using B = QMessageBox;
    QTest::newRow("MB_OK") << MB_OK << int(B::Ok) << IDOK << int(B::NoIcon)
                           << int(B::Ok);
    QTest::newRow("MB_OK|MB_ICONWARNING")
        << (MB_OK | MB_ICONWARNING) << int(B::Ok) << IDOK << int(B::Warning)
        << int(B::Ok);
    QTest::newRow("MB_ICONERROR")
        << MB_ICONERROR << int(B::Ok) << IDOK << int(B::Critical) << int(B::Ok);
    QTest::newRow("MB_OKCANCEL, cancel")
        << (MB_OKCANCEL | MB_ICONQUESTION) << int(B::Cancel) << IDCANCEL
        << int(B::Question) << int(B::Ok | B::Cancel);
    QTest::newRow("MB_YESNO, no")
        << (MB_YESNO | MB_ICONINFORMATION) << int(B::No) << IDNO
        << int(B::Information) << int(B::Yes | B::No);
    QTest::newRow("MB_YESNOCANCEL, yes")
        << MB_YESNOCANCEL << int(B::Yes) << IDYES << int(B::NoIcon)
        << int(B::Yes | B::No | B::Cancel);
    QTest::newRow("MB_ABORTRETRYIGNORE, ignore")
        << MB_ABORTRETRYIGNORE << int(B::Ignore) << IDIGNORE << int(B::NoIcon)
        << int(B::Abort | B::Retry | B::Ignore);
    QTest::newRow("MB_RETRYCANCEL, retry")
        << MB_RETRYCANCEL << int(B::Retry) << IDRETRY << int(B::NoIcon)
        << int(B::Retry | B::Cancel);
  }
  void MessageBoxShowsTextCaptionAndButtons() {
    QFETCH(int, flags);
    QFETCH(int, answer);
    QFETCH(int, result);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    BoxWatcher boxes(static_cast<QMessageBox::StandardButton>(answer));
    QCOMPARE(Application->MessageBox("桁数を<b>設定</b>", "円周率", flags),
             result);
    QCOMPARE(boxes.Seen().size(), std::size_t{1});
    const BoxWatcher::Box& box = boxes.Seen()[0];
    QCOMPARE(box.text, QString("桁数を<b>設定</b>"));
    QCOMPARE(box.title, QString("円周率"));
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(int(box.buttons), buttons);
  }

  // Run shows the main form and dispatches events until it is closed; an
  // exception in a handler is shown and the loop goes on.
  void RunDispatchesUntilTheMainFormCloses() {
    TMainTestForm* main = nullptr;
    Application->CreateForm(main);
    QVERIFY(main != nullptr);
    QCOMPARE(Application->MainForm(), static_cast<TForm*>(main));
    TMainTestForm* second = nullptr;
    Application->CreateForm(second);
    QCOMPARE(Application->MainForm(), static_cast<TForm*>(main));
    QVERIFY(!main->Widget()->isVisible());

    main->on_ok = [main] {
      if (main->clicks == 1) throw std::runtime_error("first click fails");
    };
    BoxWatcher boxes;
    bool shown = false;
    QTimer::singleShot(0, [&] {
      shown = main->Widget()->isVisible();
      QTest::mouseClick(main->Ok->Widget(), Qt::LeftButton);
      QTimer::singleShot(0, [&] {
        QTest::mouseClick(main->Ok->Widget(), Qt::LeftButton);
        // Closing another form does not end the loop.
        second->Close();
        QTimer::singleShot(0, [&] { main->Close(); });
      });
    });
    Application->Run();
    QVERIFY(shown);
    QCOMPARE(main->clicks, 2);
    QCOMPARE(boxes.Seen().size(), std::size_t{1});
    QCOMPARE(boxes.Seen()[0].text, QString("first click fails"));
    delete second;
    delete main;
    // A destroyed main form is forgotten: Run has nothing to show.
    QCOMPARE(Application->MainForm(), nullptr);
    Application->Run();
  }

  // Enter clicks a button that has the focus, as Space does; it clicks
  // nothing else.
  void EnterClicksTheFocusedButton() {
    auto form = NewForm();
    ShowAndWait(form.get());
    QPushButton* ok = form->Ok->Widget();
    ok->setFocus();
    QTRY_VERIFY(ok->hasFocus());
    QTest::keyClick(ok, Qt::Key_Return);
    QCOMPARE(form->clicks, 1);
    QCOMPARE(form->last_sender, static_cast<TObject*>(form->Ok));
    QTest::keyClick(ok, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(form->clicks, 2);
    QTest::keyClick(ok, Qt::Key_Space);
    QCOMPARE(form->clicks, 3);
    QTest::keyClick(ok, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(ok, Qt::Key_A);
    QCOMPARE(form->clicks, 3);
    // In the memo Enter starts a new line and clicks nothing.
    QPlainTextEdit* log = form->Log->Widget();
    log->setFocus();
    QTRY_VERIFY(log->hasFocus());
    const int lines = log->blockCount();
    QTest::keyClick(log, Qt::Key_Return);
    QCOMPARE(form->clicks, 3);
    QCOMPARE(log->blockCount(), lines + 1);
  }

  // OnChange follows every change of the drop-down's text field.
  void DropDownReportsChanges() {
    auto form =
        NewForm(Replace(kDescription, "    TabOrder = 2\n",
                        "    TabOrder = 2\n    OnChange = ChoiceChange\n"));
    ShowAndWait(form.get());
    QComboBox* choice = form->Choice->Widget();
    QCOMPARE(form->changes, std::vector<int>{});
    choice->setCurrentIndex(1);
    QCOMPARE(form->changes, std::vector<int>{1});
    QCOMPARE(form->last_sender, static_cast<TObject*>(form->Choice));
    QLineEdit* field = choice->lineEdit();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, "a");
    QTest::keyClicks(field, "x");
    QCOMPARE(form->changes, (std::vector<int>{1, -1, 0, -1}));
  }

  // A line added or a memo cleared reaches the screen before the call
  // returns, with no turn of the event loop in between: what the window
  // system holds for the memo's area is what the memo shows.
  void MemoChangesReachTheScreenAtOnce() {
    auto form = NewForm();
    ShowAndWait(form.get());
    QWidget* window = form->Widget();
    QPlainTextEdit* log = form->Log->Widget();
    const auto onScreen = [&] {
      const QPixmap shot =
          window->windowHandle()->screen()->grabWindow(window->winId());
      return shot.copy(log->geometry())
          .toImage()
          .convertToFormat(QImage::Format_RGB32);
    };
    const auto drawn = [&] {
      return log->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    QTRY_COMPARE(onScreen(), drawn());
    const QImage before = onScreen();
    form->Log->Lines->Add("four");
    QVERIFY(drawn() != before);
    QCOMPARE(onScreen(), drawn());
    form->Log->Lines->Add("five");
    QCOMPARE(onScreen(), drawn());
    form->Log->Clear();
    QCOMPARE(onScreen(), drawn());
  }
};

QTEST_MAIN(VclTest)
#include "vcl_test.moc"
