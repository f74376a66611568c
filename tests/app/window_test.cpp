// The main window as a person meets it: texts, places, fonts, tab order, the
// drop-down's items and what its selected index reports, and a window that
// keeps working after a handler fails.
#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QWindow>
#include <cerrno>
#include <new>
#include <optional>
#include <stdexcept>

#include "app/Unit1.h"
#include "app/failure_text.h"
#include "app/memo_command_ui.h"
#include "commands/compute_command.h"
#include "platform/file_error.h"
#include "tests/app/choose_item.h"
#include "tests/support/scratch_directory.h"
#include "tests/vcl/box_watcher.h"

namespace {

// Every entry is eight characters wide, so the leading spaces are part of the item text. Index i
// stands for 10000 * (i + 1): index 2 is "   30000" and index 9 is "  100000". One test compares
// these texts exactly, while ItemIndex strips the spaces before comparing.
const QStringList kItems = {"   10000", "   20000", "   30000", "   40000",
                            "   50000", "   60000", "   70000", "   80000",
                            "   90000", "  100000"};

// QImage equality also depends on the pixel format, so pictures loaded from different sources are
// brought to one format before they are compared.
QImage Argb(const QImage& image) {
  return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

// Qt Test calls init before and cleanup after each test function, and for each data row of the
// functions that have a _data partner, so every case starts with a newly built form. The cases
// share only what outlives the form: the Application object and the settings behind
// WindowComputeEnvironment(), which cleanup resets. Expected values are literals, so a change to
// the form's layout or wording has to be repeated here.
class WindowTest : public QObject {
  Q_OBJECT

 private:
  // Owned by the fixture: init creates it, cleanup deletes it. It is valid only while a test
  // function runs.
  TForm1* form_ = nullptr;

  // Looks a control up by its component name and returns nullptr when none matches, which callers
  // must check. The cast is unchecked, so pass only names of visual controls. The form itself is
  // not looked up here; Fonts handles it separately.
  QWidget* Control(const QString& name) const {
    for (TComponent* c : form_->Components()) {
      if (QString::fromStdString(c->Name()) == name) {
        return static_cast<TControl*>(c)->Handle();
      }
    }
    return nullptr;
  }

  void Choose(int i) { ChooseItem(form_->ComboBox1->Widget(), i); }

 private slots:
  // Runs once, before the first init, so the application object is initialized before any form is
  // built.
  void initTestCase() { Application->Initialize(); }

  void init() {
    form_ = new TForm1(Application);
    form_->Show();
    // Geometry, focus and hit tests need a window that is really on screen, so no test starts
    // until it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(form_->Widget()));
  }

  void cleanup() {
    // A failed QCOMPARE or QVERIFY returns from the test function at once, so a hook set there
    // might never be removed by the test itself. Resetting it here keeps it from reaching the next
    // case.
    WindowComputeEnvironment() = {};
    delete form_;
    form_ = nullptr;
  }

  void TitleAndIcon() {
    QCOMPARE(form_->Widget()->windowTitle(), QString("Dorvane"));
    // The window's icon (stored in the description), the program's icon
    // (MAINICON) and the copy for desktop menus show one 32 x 32 picture.
    const QImage window_icon =
        Argb(form_->Widget()->windowIcon().pixmap(32).toImage());
    const QImage main_icon = Argb(QImage(":/MAINICON"));
    const QImage desktop_icon = Argb(QImage(DORVANE_DESKTOP_ICON));
    // A picture that failed to load has size 0 x 0 and stops here. Without this check two missing
    // pictures could compare equal, and the pixel loops below rely on 32 x 32.
    QCOMPARE(main_icon.size(), QSize(32, 32));
    QCOMPARE(window_icon, main_icon);
    QCOMPARE(desktop_icon, main_icon);
    QCOMPARE(Argb(QApplication::windowIcon().pixmap(32).toImage()), main_icon);
    // Counts the distinct colours of the pixels that are not fully transparent. More than two
    // rules out a blank or flat picture, and sixteen is the upper limit.
    QSet<QRgb> colours;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        if (qAlpha(main_icon.pixel(x, y)) != 0)
          colours.insert(main_icon.pixel(x, y));
      }
    }
    QVERIFY(colours.size() > 2 && colours.size() <= 16);
  }

  void FrameAtTheStoredPlace() {
    // This platform gives windows a thin frame: the whole frame takes the
    // stored rectangle and the client area what is left inside it.
    QWidget* window = form_->Widget();
    const QMargins m = window->windowHandle()->frameMargins();
    // With no frame, the frame and client rectangles would be the same and the checks below could
    // not tell them apart.
    QVERIFY(!m.isNull());
    // The frame may reach its final place only after the window is exposed, so this comparison is
    // retried for a while.
    QTRY_COMPARE(window->frameGeometry(), QRect(223, 258, 579, 480));
    // With margins of, say, 1 left, 1 right, 20 top and 1 bottom, the client area would have to be
    // 577 x 459.
    QCOMPARE(window->size(),
             QSize(579 - m.left() - m.right(), 480 - m.top() - m.bottom()));
  }

  // Rectangles are relative to the parent widget, as QWidget::geometry() reports them. Label2 lies
  // within the rectangle of ComboBox1 on purpose; Label2LiesBehindTheDropDown depends on that
  // overlap.
  void Controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("Label1")
        << "Label1" << QRect(456, 16, 58, 12) << "求める桁数";
    QTest::newRow("Label2") << "Label2" << QRect(480, 40, 33, 12) << "Label2";
    QTest::newRow("Button1") << "Button1" << QRect(456, 88, 89, 41) << "計算";
    QTest::newRow("Memo1") << "Memo1" << QRect(40, 16, 385, 417) << "";
    QTest::newRow("ComboBox1") << "ComboBox1" << QRect(456, 32, 89, 20) << "";
    QTest::newRow("Button2") << "Button2" << QRect(456, 160, 89, 41) << "記録";
    QTest::newRow("Button3") << "Button3" << QRect(456, 232, 89, 41) << "終了";
    QTest::newRow("Memo2") << "Memo2" << QRect(456, 304, 89, 129)
                           << "マチンの公式\nπ=\n 16*T(1/5)\n -4*T(1/239)\n"
                              "(Tはtan-1)\nを利用して\n計算します \n";
  }
  void Controls() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QWidget* widget = Control(name);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->geometry(), geometry);
    QString shown;
    // None of these four widget classes derives from another, so at most one of the casts succeeds
    // and sets the text.
    if (auto* b = qobject_cast<QPushButton*>(widget)) shown = b->text();
    if (auto* l = qobject_cast<QLabel*>(widget)) shown = l->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(widget)) {
      shown = m->toPlainText();
      QVERIFY(!m->isReadOnly());
      QCOMPARE(m->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
      QCOMPARE(m->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
    if (auto* c = qobject_cast<QComboBox*>(widget)) shown = c->currentText();
    QCOMPARE(shown, text);
  }

  // An empty name stands for the form itself.
  void Fonts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");
    QTest::newRow("Form1") << ""
                           << "IPAPGothic" << 12;
    QTest::newRow("Label1") << "Label1"
                            << "IPAPGothic" << 12;
    QTest::newRow("Label2") << "Label2"
                            << "IPAPGothic" << 12;
    QTest::newRow("Button1") << "Button1"
                             << "IPAPGothic" << 12;
    QTest::newRow("Button2") << "Button2"
                             << "IPAPGothic" << 12;
    QTest::newRow("Button3") << "Button3"
                             << "IPAPGothic" << 12;
    QTest::newRow("Memo1") << "Memo1"
                           << "IPAMincho" << 16;
    QTest::newRow("ComboBox1") << "ComboBox1"
                               << "IPAMincho" << 12;
    QTest::newRow("Memo2") << "Memo2"
                           << "IPAMincho" << 12;
  }
  void Fonts() {
    QFETCH(QString, name);
    QFETCH(QString, family);
    QFETCH(int, pixels);
    QWidget* widget = name.isEmpty() ? form_->Widget() : Control(name);
    QVERIFY(widget != nullptr);
    // QFontInfo describes the font actually used, not the one asked for, so a missing font that
    // was silently replaced fails here.
    const QFontInfo info(widget->font());
    QCOMPARE(info.family(), family);
    QCOMPARE(info.pixelSize(), pixels);
    // The edit field and the drop-down list are widgets of their own inside the combo box, so the
    // combo's font alone does not prove theirs. A list row must be exactly 12 pixels high.
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      QCOMPARE(QFontInfo(combo->lineEdit()->font()).family(), family);
      QCOMPARE(combo->view()->sizeHintForRow(0), 12);
    }
  }

  void TabOrder() {
    // The first entry is where the focus starts. The last repeats it, so six presses of Tab must
    // go once round and come back to Button1.
    QWidget* const expected[] = {
        form_->Button1->Widget(),   form_->Memo1->Widget(),
        form_->ComboBox1->Widget(), form_->Button2->Widget(),
        form_->Button3->Widget(),   form_->Memo2->Widget(),
        form_->Button1->Widget()};
    // Focus arrives only once the window is active, which can come after it is exposed, hence the
    // retry.
    QTRY_COMPARE(QApplication::focusWidget(), expected[0]);
    for (std::size_t i = 1; i < std::size(expected); ++i) {
      // The key goes to whichever widget has the focus now, so this also shows that both memos
      // pass Tab on rather than taking it as text.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), expected[i]);
    }
    // The labels take no focus.
    QCOMPARE(form_->Label1->Widget()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(form_->Label2->Widget()->focusPolicy(), Qt::NoFocus);
  }

  void StartsEmptyWithNothingSelected() {
    QComboBox* combo = form_->ComboBox1->Widget();
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    QCOMPARE(items, kItems);
    QCOMPARE(combo->currentText(), QString());
    QCOMPARE(form_->ComboBox1->ItemIndex(), -1);
    QCOMPARE(form_->Memo1->Lines->Count(), 0);
    QCOMPARE(form_->Memo1->Widget()->toPlainText(), QString());
    // The memo's text ends with a line end, yet that adds no eighth, empty line to the count.
    QCOMPARE(form_->Memo2->Lines->Count(), 7);
    // The last line's trailing space must survive loading.
    QCOMPARE((*form_->Memo2->Lines)[6], std::string("計算します "));
  }

  void Label2LiesBehindTheDropDown() {
    QWidget* window = form_->Widget();
    QWidget* combo = form_->ComboBox1->Widget();
    const QRect label = form_->Label2->Widget()->geometry();
    // Checks every pixel of the label: x from 480 to 512 and y from 40 to 51, as right() and
    // bottom() are inclusive. childAt gives the topmost visible child, which may be the combo box
    // or a part of it such as its edit field, so both count as covering the label.
    for (int y = label.top(); y <= label.bottom(); ++y) {
      for (int x = label.left(); x <= label.right(); ++x) {
        QWidget* at = window->childAt(x, y);
        QVERIFY2(at == combo || combo->isAncestorOf(at),
                 qPrintable(QString("Label2 shows at %1,%2").arg(x).arg(y)));
      }
    }
    // Label1 is in plain view.
    QCOMPARE(window->childAt(form_->Label1->Widget()->geometry().center()),
             form_->Label1->Widget());
  }

  // Each button runs its own command: 記録 lists the ten records, 計算 with
  // nothing selected asks for a digit count. 終了 ends the process with 1;
  // the process test dorvane_process_exit-button clicks it.
  void EachButtonRunsItsOwnCommand() {
    // The commands work with files in the current directory. An empty one makes all ten records
    // come out as not yet computed.
    const dorvane::testing::CurrentScratchDirectory directory;
    BoxWatcher boxes;
    QTest::mouseClick(form_->Button2->Widget(), Qt::LeftButton);
    QVERIFY(boxes.Seen().empty());
    QCOMPARE(form_->Memo1->Lines->Count(), 10);
    QCOMPARE((*form_->Memo1->Lines)[0],
             std::string("    1万桁  -- まだ未計算です。"));
    QCOMPARE((*form_->Memo1->Lines)[9],
             std::string("   10万桁  -- まだ未計算です。"));

    // The memo still holds the ten record lines afterwards, so the warning must come before the
    // command touches the memo.
    QTest::mouseClick(form_->Button1->Widget(), Qt::LeftButton);
    QCOMPARE(boxes.Seen().size(), std::size_t{1});
    QCOMPARE(boxes.Seen()[0].text, QString("桁数を設定してください。"));
    QCOMPARE(boxes.Seen()[0].icon, QMessageBox::Warning);
    QCOMPARE(form_->Memo1->Lines->Count(), 10);

    // Only the presence of this handler is checked, because a click would end the test process.
    QVERIFY(static_cast<bool>(form_->Button3->OnClick));
    QVERIFY(static_cast<bool>(form_->OnCreate));
  }

  // What ItemIndex reports after choosing and typing. backspaces: how many
  // characters to delete from the end of the field first (-1: all of them).
  void ItemIndex_data() {
    // The columns are applied in this order: choose an item, delete characters, type, then press
    // Enter if asked. A chosen value of -1 skips the choosing, and an expected value of -1 means
    // no item is selected.
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<int>("expected");
    QTest::newRow("nothing done") << -1 << 0 << "" << false << -1;
    QTest::newRow("chosen first item") << 0 << 0 << "" << false << 0;
    QTest::newRow("chosen third item") << 2 << 0 << "" << false << 2;
    QTest::newRow("chosen last item") << 9 << 0 << "" << false << 9;
    QTest::newRow("typed item text") << -1 << 0 << "   30000" << false << 2;
    QTest::newRow("typed last item text") << -1 << 0 << "  100000" << true << 9;
    // A typed number names the item it equals once spaces are ignored.
    QTest::newRow("typed number without spaces")
        << -1 << 0 << "30000" << false << 2;
    QTest::newRow("typed number with enter") << -1 << 0 << "30000" << true << 2;
    QTest::newRow("typed largest number") << -1 << 0 << "100000" << false << 9;
    QTest::newRow("typed smallest number") << -1 << 0 << "10000" << false << 0;
    QTest::newRow("typed number with spaces inside")
        << -1 << 0 << "3 0 000" << false << 2;
    QTest::newRow("typed letters") << -1 << 0 << "abc" << true << -1;
    QTest::newRow("typed item and a space")
        << -1 << 0 << "   30000 " << false << 2;
    QTest::newRow("typed a number not listed")
        << -1 << 0 << "15000" << true << -1;
    QTest::newRow("typed number and a letter")
        << -1 << 0 << "30000x" << false << -1;
    QTest::newRow("typed number with a leading zero")
        << -1 << 0 << "030000" << false << -1;
    // One character off "   30000" leaves "   3000", which matches no item. Typing the 0 again,
    // two rows below, brings index 2 back.
    QTest::newRow("chosen then a digit deleted") << 2 << 1 << "" << false << -1;
    QTest::newRow("chosen then a digit added") << 2 << 0 << "0" << false << -1;
    QTest::newRow("chosen then edited back") << 2 << 1 << "0" << false << 2;
    // Five backspaces turn "   30000" into three spaces, and typing 40000 gives "   40000", which
    // is index 3.
    QTest::newRow("chosen then edited to another item")
        << 2 << 5 << "40000" << false << 3;
    QTest::newRow("chosen then cleared") << 4 << -1 << "" << false << -1;
    QTest::newRow("chosen then its number typed")
        << 4 << -1 << "50000" << true << 4;
    QTest::newRow("chosen then another number typed")
        << 4 << -1 << "60000" << true << 5;
    QTest::newRow("chosen then other text typed")
        << 4 << -1 << "5000o" << true << -1;
  }
  void ItemIndex() {
    QFETCH(int, chosen);
    QFETCH(int, backspaces);
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    QFETCH(int, expected);
    QComboBox* combo = form_->ComboBox1->Widget();
    if (chosen >= 0) {
      Choose(chosen);
      QCOMPARE(combo->currentText(), kItems[chosen]);
    }
    QLineEdit* field = combo->lineEdit();
    field->setFocus();
    // Puts the cursor at the end, so that the backspaces and the typed text act there.
    QTest::keyClick(field, Qt::Key_End);
    if (backspaces < 0) {
      QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(field, Qt::Key_Delete);
    }
    // Does not run for -1, as the field has already been emptied above.
    for (int i = 0; i < backspaces; ++i)
      QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed);
    if (enter) QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(form_->ComboBox1->ItemIndex(), expected);
    // Whatever was typed, the list keeps its ten items, and a reported
    // index always names the item the field shows, spaces aside.
    QCOMPARE(combo->count(), 10);
    // Removes both the ordinary space and the full-width space U+3000.
    const auto withoutSpaces = [](QString text) {
      return text.remove(' ').remove(QChar(0x3000));
    };
    // With -1 there is no item to compare the field with.
    if (expected >= 0) {
      QCOMPARE(withoutSpaces(combo->currentText()),
               withoutSpaces(kItems[expected]));
    }
  }

  // What the error boxes say: what failed with which file, in Japanese,
  // and the system's reason as it gives it.
  void FailureBoxTexts() {
    using dorvane::FileError;
    // A failure with this name is told as the working folder being unusable, without quoting the
    // name. Any other folder is quoted, as the row with /data/run shows.
    const std::string folder = dorvane::kWorkingFolderName;
    // The command matters as well as the file: kiroku.dat is reported as unreadable under Records,
    // but as not saved in the RunFailure row under Compute. An empty text means FailureBoxText has
    // no wording of its own for that exception.
    const struct {
      const char* name;
      std::function<void()> raise;
      WindowCommand command;
      std::optional<std::string> text;
    } rows[] = {
        {"result", [] { throw FileError("pi.dat", ENOSPC); },
         WindowCommand::Compute,
         "「pi.dat」に計算結果を保存できませんでした。（No space left on "
         "device）"},
        {"history", [] { throw FileError("pi-history.csv", EACCES); },
         WindowCommand::Compute,
         "「pi-history.csv」に計時の履歴を書き込めませんでした。（Permission "
         "denied）"},
        {"records read", [] { throw FileError("kiroku.dat", EISDIR); },
         WindowCommand::Records,
         "「kiroku.dat」の最速記録を読めませんでした。（Is a directory）"},
        {"working folder", [folder] { throw FileError(folder, ENOENT); },
         WindowCommand::Compute,
         "作業フォルダを使えませんでした。（No such file or directory）"},
        {"another folder", [] { throw FileError("/data/run", EACCES); },
         WindowCommand::Compute,
         "「/data/run」を使えませんでした。（Permission denied）"},
        {"saves after the run",
         [] {
           // One exception carries several failures. The text opens with a line saying the result
           // itself was written, then gives one line for each failure in the order listed.
           throw dorvane::RunFailure({{FileError("kiroku.dat", EACCES)},
                                      {FileError("pi-history.csv", EDQUOT)}});
         },
         WindowCommand::Compute,
         "計算結果はpi.datに出力しましたが、次の保存に失敗しました。\n"
         "「kiroku.dat」に最速記録を保存できませんでした。（Permission "
         "denied）\n"
         "「pi-history.csv」に計時の履歴を書き込めませんでした。（Disk quota "
         "exceeded）"},
        {"memory", [] { throw std::bad_alloc(); }, WindowCommand::Compute,
         "メモリが足りません。"},
        {"anything else", [] { throw std::runtime_error("disk full"); },
         WindowCommand::Compute, std::nullopt},
    };
    for (const auto& row : rows) {
      std::optional<std::string> text;
      try {
        // Really throwing and catching by reference keeps the exception's own type, which
        // FailureBoxText needs to tell the cases apart.
        row.raise();
      } catch (const std::exception& e) {
        text = FailureBoxText(e, row.command);
      }
      // An empty optional equals only another empty one, so the last row fails if any text is
      // returned. The row's name is printed because all rows share one test function.
      QVERIFY2(text == row.text, row.name);
    }
  }

  // An exception in a handler ends it and is shown in the error box; the
  // window stays open and usable. The compute button's own handler meets
  // each kind after its two passes.
  void HandlerExceptionLeavesWindowUsable_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("Exception") << 0 << "行を追加できません";
    // Memory that runs out is told in Japanese.
    QTest::newRow("std::bad_alloc") << 1 << "メモリが足りません。";
    QTest::newRow("std::runtime_error") << 2 << "disk full";
  }
  void HandlerExceptionLeavesWindowUsable() {
    QFETCH(int, kind);
    QFETCH(QString, message);
    const dorvane::testing::CurrentScratchDirectory directory;
    // The hook outlives this function's locals until it is reset, so kind is captured by value.
    WindowComputeEnvironment().afterPasses = [kind](dorvane::SeriesArrays&) {
      if (kind == 0) throw Exception("行を追加できません");
      if (kind == 1) throw std::bad_alloc();
      throw std::runtime_error("disk full");
    };
    // Without a selection the button would only show its warning and never reach the hook.
    Choose(0);
    BoxWatcher boxes;
    QTest::mouseClick(form_->Button1->Widget(), Qt::LeftButton);
    QCOMPARE(boxes.Seen().size(), std::size_t{1});
    QCOMPARE(boxes.Seen()[0].text, message);
    QCOMPARE(boxes.Seen()[0].icon, QMessageBox::Critical);
    QVERIFY(form_->Widget()->isVisible());
    // The handler ran up to the exception (the start line and one line per
    // pass) and no further: no result line, no result, no log line.
    QCOMPARE(form_->Memo1->Lines->Count(), 3);
    // The scratch directory starts without these files, so finding one would mean the failed run
    // had written it.
    for (const char* name : {"pai.dat", "pi.dat", "pi.log"}) {
      QVERIFY2(!QFile::exists(name), name);
    }
    // The window goes on working: the same button now computes.
    WindowComputeEnvironment() = {};
    // The hook has to be gone by now, or this run would throw too. Choosing a different item also
    // shows that the drop-down still responds.
    Choose(1);
    QCOMPARE(form_->ComboBox1->ItemIndex(), 1);
    QTest::mouseClick(form_->Button1->Widget(), Qt::LeftButton);
    // The watcher keeps the earlier box, so the new one is at index 1.
    QCOMPARE(boxes.Seen().size(), std::size_t{2});
    QCOMPARE(boxes.Seen()[1].text, QString("計算が終了しました。"));
    // The start line, two pass lines and the result line. The three lines of the failed run must
    // be gone, otherwise there would be seven.
    QCOMPARE(form_->Memo1->Lines->Count(), 4);
    QVERIFY(QFile::exists("pi.dat"));
  }
};

// Supplies main() with a QApplication and runs the private slots. The moc output is included after
// it because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
