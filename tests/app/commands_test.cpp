// The compute and records commands as a person meets them in the window:
// each test runs in a fresh working directory, presses the real buttons and
// answers the real boxes.
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/Unit1.h"
#include "app/memo_command_ui.h"
#include "commands/messages.h"
#include "commands/status_text.h"
#include "engine/machin/kernel.h"
#include "files/run_history.h"
#include "files/text.h"
#include "platform/folder_lock.h"
#include "tests/app/choose_item.h"
#include "tests/support/expected_files.h"
#include "tests/support/pi_reference.h"
#include "tests/support/scratch_directory.h"
#include "tests/vcl/box_watcher.h"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Saturday 19 June 1999, 14:21:01 UTC.
constexpr std::time_t kStartDate = 929802061;

using dorvane::NoRecord;
using dorvane::RecordTable;

// The bytes of a file in the current directory, empty when it cannot be
// read.
QByteArray ReadFile(const char* name) {
  return QByteArray::fromStdString(
      dorvane::testing::ReadBytes(name).value_or(""));
}

QByteArray Records(const RecordTable& table) {
  return QByteArray::fromStdString(dorvane::testing::RecordLines(table));
}

QByteArray TenNoRecords() {
  return QByteArray::fromStdString(dorvane::testing::TenNoRecordLines());
}

QByteArray ShiftJis(const std::string& utf8) {
  return QByteArray::fromStdString(dorvane::ToShiftJis(utf8));
}

// pi.dat for the first `digits` decimals of pi.
QByteArray ExpectedResultFile(int digits) {
  return QByteArray::fromStdString(dorvane::testing::PlainResultLayout(
      dorvane::testing::PiDecimals(digits)));
}

// A clock that stands still: the wall clock at kStartDate, the monotonic
// clock at the given instants, one per reading, the last one repeated.
dorvane::CommandClock FixedClock(
    std::vector<std::chrono::microseconds> instants) {
  auto readings = std::make_shared<std::vector<std::chrono::microseconds>>(
      std::move(instants));
  auto next = std::make_shared<std::size_t>(0);
  return {[] { return kStartDate; },
          [readings, next]() -> std::chrono::steady_clock::duration {
            const std::size_t i = std::min(*next, readings->size() - 1);
            ++*next;
            return (*readings)[i];
          }};
}

// Another copy of the program at work in the working folder: holds the
// folder's lock on a thread of its own until Release. Should a broken
// window never let the test release it, it lets go after a minute, so that
// the test fails instead of hanging.
class OtherRun {
 public:
  OtherRun() : thread_([this] { Hold(); }) {
    std::unique_lock<std::mutex> guard(mutex_);
    changed_.wait(guard, [this] { return held_; });
  }
  ~OtherRun() {
    Release();
    thread_.join();
  }
  OtherRun(const OtherRun&) = delete;
  OtherRun& operator=(const OtherRun&) = delete;

  void Release() {
    {
      const std::lock_guard<std::mutex> guard(mutex_);
      release_ = true;
    }
    changed_.notify_all();
  }

 private:
  void Hold() {
    const dorvane::FolderLock lock;
    std::unique_lock<std::mutex> guard(mutex_);
    held_ = true;
    changed_.notify_all();
    changed_.wait_for(guard, std::chrono::minutes(1),
                      [this] { return release_; });
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool release_ = false;
  std::thread thread_;
};

const QString kWaitingLine =
    QString::fromUtf8(dorvane::messages::kWaitingForOtherRun.data(),
                      dorvane::messages::kWaitingForOtherRun.size());

}  // namespace

class CommandsTest : public QObject {
  Q_OBJECT

 private:
  TForm1* form_ = nullptr;
  std::optional<dorvane::testing::CurrentScratchDirectory> directory_;

  QStringList MemoLines() const {
    QStringList lines;
    for (int i = 0; i < form_->Memo1->Lines->Count(); ++i) {
      lines << QString::fromStdString((*form_->Memo1->Lines)[i]);
    }
    return lines;
  }

  void Choose(int i) { ChooseItem(form_->ComboBox1->Widget(), i); }

  // Presses a button and answers every box it shows with OK.
  std::vector<BoxWatcher::Box> Press(TButton* button) {
    BoxWatcher boxes;
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    return boxes.Seen();
  }

 private slots:
  void initTestCase() {
    qputenv("TZ", "UTC");
    tzset();
    Application->Initialize();
  }

  void init() {
    directory_.emplace();
    WindowComputeEnvironment() = {};
    form_ = new TForm1(Application);
    form_->Show();
    QVERIFY(QTest::qWaitForWindowExposed(form_->Widget()));
  }

  void cleanup() {
    delete form_;
    form_ = nullptr;
    WindowComputeEnvironment() = {};
    directory_.reset();
  }

  void NoSelectionWarnsAndTouchesOnlyTheRecordFile() {
    form_->Memo1->Lines->Add("line from before");
    const auto boxes = Press(form_->Button1);

    QCOMPARE(boxes.size(), 1u);
    QCOMPARE(boxes[0].text, QString("桁数を設定してください。"));
    QCOMPARE(boxes[0].title, QString("円周率"));
    QCOMPARE(boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(MemoLines(), QStringList{"line from before"});
    QCOMPARE(ReadFile("kiroku.dat"), TenNoRecords());
    for (const char* name : {"pi.dat", "pai.dat", "pi.log"}) {
      QVERIFY2(!QFile::exists(name), name);
    }
  }

  void TenThousandDigitsEndToEnd() {
    Choose(0);
    const auto boxes = Press(form_->Button1);

    QCOMPARE(boxes.size(), 1u);
    QCOMPARE(boxes[0].text, QString("計算が終了しました。"));
    QCOMPARE(boxes[0].title, QString("円周率"));
    QCOMPARE(boxes[0].icon, QMessageBox::NoIcon);

    const QStringList lines = MemoLines();
    QCOMPARE(lines.size(), 4);
    QVERIFY2(
        QRegularExpression("^計算開始日時：[A-Z][a-z]{2} [A-Z][a-z]{2} \\d\\d "
                           "\\d\\d:\\d\\d:\\d\\d \\d{4} $")
            .match(lines[0])
            .hasMatch(),
        qPrintable(lines[0]));
    QVERIFY2(QRegularExpression(
                 "^ {3}\\d時間 \\d\\d分 \\d\\d秒      ５の除算を終了。$")
                 .match(lines[1])
                 .hasMatch(),
             qPrintable(lines[1]));
    QVERIFY2(QRegularExpression(
                 "^ {3}\\d時間 \\d\\d分 \\d\\d秒  ２３９の除算を終了。$")
                 .match(lines[2])
                 .hasMatch(),
             qPrintable(lines[2]));
    QCOMPARE(lines[3], QString("計算結果をpi.datに出力しました。"));

    QCOMPARE(ReadFile("pi.dat"), ExpectedResultFile(10000));
    QVERIFY(!QFile::exists("pai.dat"));
    const QByteArray log = ReadFile("pi.log");
    QCOMPARE(log.size(), 75);
    QVERIFY(log.startsWith(ShiftJis("   10000桁を")));
    QVERIFY(log.endsWith("\r\n"));
    const QByteArray record = ReadFile("kiroku.dat");
    QVERIFY2(QRegularExpression("^\\d+\\r\\n(-1\\r\\n){9}$")
                 .match(QString::fromLatin1(record))
                 .hasMatch(),
             record.constData());
  }

  void TwoRunsInARow() {
    WindowComputeEnvironment().clock =
        FixedClock({seconds(0), seconds(0), seconds(3), seconds(5)});
    Choose(0);
    Press(form_->Button1);
    WindowComputeEnvironment().clock =
        FixedClock({seconds(0), seconds(0), seconds(4), seconds(9)});
    Choose(1);
    Press(form_->Button1);

    QCOMPARE(MemoLines(),
             (QStringList{"計算開始日時：Sat Jun 19 14:21:01 1999 ",
                          "   0時間 00分 04秒      ５の除算を終了。",
                          "   0時間 00分 09秒  ２３９の除算を終了。",
                          "計算結果をpi.datに出力しました。"}));
    QCOMPARE(ReadFile("pi.dat"), ExpectedResultFile(20000));
    QCOMPARE(
        ReadFile("pi.log"),
        ShiftJis("   10000桁を 0時間 00分 05秒で計算しました。日時 Sat Jun 19 "
                 "14:21:01 1999\r\n"
                 "   20000桁を 0時間 00分 09秒で計算しました。日時 Sat Jun 19 "
                 "14:21:01 1999\r\n"));
    QCOMPARE(ReadFile("kiroku.dat"),
             Records({5, 9, NoRecord, NoRecord, NoRecord, NoRecord, NoRecord,
                      NoRecord, NoRecord, NoRecord}));
  }

  // Both lines count from the start instant; the second one is the time
  // that is logged and recorded, cut to whole seconds.
  void ElapsedTimes_data() {
    QTest::addColumn<int>("firstMs");
    QTest::addColumn<int>("totalMs");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("secondLine");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<int>("recorded");

    QTest::newRow("59 s then 60 s")
        << 59000 << 60000 << "   0時間 00分 59秒      ５の除算を終了。"
        << "   0時間 01分 00秒  ２３９の除算を終了。"
        << " 0時間 01分 00秒" << 60;
    QTest::newRow("65 s then 3725 s")
        << 65000 << 3725000 << "   0時間 01分 05秒      ５の除算を終了。"
        << "   1時間 02分 05秒  ２３９の除算を終了。"
        << " 1時間 02分 05秒" << 3725;
    QTest::newRow("3599 s then 3600 s")
        << 3599000 << 3600000 << "   0時間 59分 59秒      ５の除算を終了。"
        << "   1時間 00分 00秒  ２３９の除算を終了。"
        << " 1時間 00分 00秒" << 3600;
    QTest::newRow("40 s and 30 s more")
        << 40000 << 70000 << "   0時間 00分 40秒      ５の除算を終了。"
        << "   0時間 01分 10秒  ２３９の除算を終了。"
        << " 0時間 01分 10秒" << 70;
    QTest::newRow("fractions are cut")
        << 999 << 59999 << "   0時間 00分 00秒      ５の除算を終了。"
        << "   0時間 00分 59秒  ２３９の除算を終了。"
        << " 0時間 00分 59秒" << 59;
    QTest::newRow("100 hours")
        << 3600000 << 360000000 << "   1時間 00分 00秒      ５の除算を終了。"
        << " 100時間 00分 00秒  ２３９の除算を終了。"
        << "100時間 00分 00秒" << 360000;
  }

  void ElapsedTimes() {
    QFETCH(int, firstMs);
    QFETCH(int, totalMs);
    QFETCH(QString, firstLine);
    QFETCH(QString, secondLine);
    QFETCH(QString, logged);
    QFETCH(int, recorded);
    // The monotonic clock does not start at zero.
    const milliseconds start(5'000'000);
    WindowComputeEnvironment().clock =
        FixedClock({start, start, start + milliseconds(firstMs),
                    start + milliseconds(totalMs)});
    Choose(0);
    Press(form_->Button1);

    const QStringList lines = MemoLines();
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QString("計算開始日時：Sat Jun 19 14:21:01 1999 "));
    QCOMPARE(lines[1], firstLine);
    QCOMPARE(lines[2], secondLine);
    QCOMPARE(ReadFile("pi.log"),
             ShiftJis("   10000桁を" + logged.toStdString() +
                      "で計算しました。日時 Sat Jun 19 14:21:01 1999\r\n"));
    QCOMPARE(ReadFile("kiroku.dat"),
             Records({recorded, NoRecord, NoRecord, NoRecord, NoRecord,
                      NoRecord, NoRecord, NoRecord, NoRecord, NoRecord}));
  }

  void AWrongResultGetsNoRecord() {
    WindowComputeEnvironment().afterPasses = [](dorvane::SeriesArrays& arrays) {
      arrays.sum[1234] = (arrays.sum[1234] + 5) % 10000;
    };
    Choose(0);
    const auto boxes = Press(form_->Button1);

    QCOMPARE(boxes.size(), 1u);
    QCOMPARE(boxes[0].text, QString("計算結果が正しくありません。"));
    QCOMPARE(boxes[0].title, QString("円周率"));
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(MemoLines().size(), 4);
    QCOMPARE(ReadFile("pi.dat").size(), 11128);
    QVERIFY(ReadFile("pi.dat") != ExpectedResultFile(10000));
    QVERIFY(!QFile::exists("pi.log"));
    QCOMPARE(ReadFile("kiroku.dat"), TenNoRecords());
  }

  // A directory named pi.dat cannot be replaced, whoever runs the program.
  void AnUnwritableResultIsShownAndNotClaimed() {
    QVERIFY(QDir().mkdir("pi.dat"));
    Choose(0);
    const auto boxes = Press(form_->Button1);

    QCOMPARE(boxes.size(), 1u);
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].title, QString("円周率"));
    QCOMPARE(boxes[0].text,
             QString("「pi.dat」に計算結果を保存できませんでした。（Is a "
                     "directory）"));
    QCOMPARE(MemoLines().size(), 0);  // found before the computation starts
    QVERIFY(!QFile::exists("pi.log"));
    QCOMPARE(ReadFile("kiroku.dat"), TenNoRecords());
    // The window is still usable.
    const auto again = Press(form_->Button2);
    QVERIFY(again.empty());
    QCOMPARE(MemoLines().size(), 10);
  }

  QString Status() const {
    return QString::fromStdString(form_->Label3->Caption());
  }

  // The status line shows the precise times of the selected digit count
  // once a computation has finished.
  void StatusAfterAComputation() {
    const QString kernel = QString::fromUtf8(
        dorvane::ActiveKernelName().data(), dorvane::ActiveKernelName().size());
    QCOMPARE(Status(), QString());
    WindowComputeEnvironment().clock =
        FixedClock({seconds(5), seconds(5), seconds(5) + microseconds(812),
                    seconds(5) + microseconds(1512)});
    Choose(0);
    QCOMPARE(Status(), QString("10000桁　計時の記録はまだありません。"));
    Press(form_->Button1);
    // The whole line is wider than the label, in the window's font: the
    // kernel gives way.
    QCOMPARE(dorvane::SelectionStatusText(0),
             "10000桁　前回 1.512 ミリ秒（５の除算まで 0.812 ミリ秒）　最速 "
             "1.512 ミリ秒　" +
                 kernel.toStdString() + "　検証済み");
    QCOMPARE(Status(),
             "10000桁　前回 1.512 ミリ秒（５の除算まで 0.812 ミリ秒）　最速 "
             "1.512 ミリ秒　検証済み");
    // A slower run: the latest changes, the best stays.
    WindowComputeEnvironment().clock =
        FixedClock({seconds(9), seconds(9), seconds(9) + microseconds(1100),
                    seconds(9) + microseconds(2000)});
    Press(form_->Button1);
    QCOMPARE(Status(),
             "10000桁　前回 2.000 ミリ秒（５の除算まで 1.100 ミリ秒）　最速 "
             "1.512 ミリ秒　検証済み");
    // The design's lines are untouched by it.
    QCOMPARE(MemoLines().size(), 4);
    QCOMPARE(MemoLines()[1],
             QString("   0時間 00分 00秒      ５の除算を終了。"));
  }

  void StatusFollowsTheSelection() {
    std::string file(dorvane::kHistoryHeader);
    file +=
        "1999-06-19T14:21:01+00:00,10000,0.000700,0.001400,avx3,1,cpu,true,1.0."
        "0\r\n";
    file +=
        "1999-06-19T14:21:02+00:00,20000,0.004000,0.009000,sse4,1,cpu,true,1.0."
        "0\r\n";
    file += "damaged line\r\n";
    file +=
        "1999-06-19T14:21:03+00:00,20000,0.003000,0.008000,scalar,1,cpu,false,"
        "1.0.0\r\n";
    dorvane::testing::WriteBytes("pi-history.csv", file);
    Choose(1);
    // The kernel gives way to the width of the label.
    QCOMPARE(Status(), QString("20000桁　前回 8.000 ミリ秒（５の除算まで 3.000 "
                               "ミリ秒）　最速 9.000 ミリ秒　結果に誤り"));
    Choose(0);
    QCOMPARE(Status(), QString("10000桁　前回 1.400 ミリ秒（５の除算まで 0.700 "
                               "ミリ秒）　最速 1.400 ミリ秒　検証済み"));
    // Typing counts too: a number names its item, other text nothing.
    QLineEdit* field = form_->ComboBox1->Widget()->lineEdit();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QCOMPARE(Status(), QString());
    QTest::keyClicks(field, "20000");
    QVERIFY(Status().startsWith("20000桁　前回 8.000 ミリ秒"));
    QTest::keyClicks(field, "x");
    QCOMPARE(Status(), QString());
    // The history file is only read.
    QCOMPARE(ReadFile("pi-history.csv"), QByteArray::fromStdString(file));
  }

  // The status line sits in the free strip below the controls, in view,
  // and takes no focus.
  void StatusLineTakesTheFreeStrip() {
    QLabel* status = form_->Label3->Widget();
    QCOMPARE(status->focusPolicy(), Qt::NoFocus);
    const QRect r = status->geometry();
    QVERIFY(r.top() >= form_->Memo1->Widget()->geometry().bottom());
    QVERIFY(r.top() >= form_->Memo2->Widget()->geometry().bottom());
    QVERIFY(form_->Widget()->rect().contains(r));
    QCOMPARE(form_->Widget()->childAt(r.center()),
             static_cast<QWidget*>(status));
  }

  // Each progress line reaches the screen as it is added: when the second
  // pass starts, the window system already shows the first pass's line.
  void TheFirstPassLineShowsBeforeTheSecondPass() {
    QWidget* window = form_->Widget();
    QPlainTextEdit* memo = form_->Memo1->Widget();
    int linesAtHook = -1;
    bool onScreen = false;
    WindowComputeEnvironment().afterFirstPassShown = [&] {
      linesAtHook = form_->Memo1->Lines->Count();
      const QImage shown = window->windowHandle()
                               ->screen()
                               ->grabWindow(window->winId())
                               .copy(memo->geometry())
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32);
      onScreen =
          shown == memo->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    Choose(0);
    Press(form_->Button1);
    QCOMPARE(linesAtHook, 2);
    QVERIFY(onScreen);
  }

  // Enter on a focused button clicks it, as in the design's home platform.
  void EnterOnAFocusedButton() {
    form_->Button2->Widget()->setFocus();
    QTRY_VERIFY(form_->Button2->Widget()->hasFocus());
    QTest::keyClick(form_->Button2->Widget(), Qt::Key_Return);
    QCOMPARE(MemoLines().size(), 10);
    QCOMPARE(ReadFile("kiroku.dat"), TenNoRecords());
  }

  // A named pipe under the record file's name: the window neither freezes
  // nor replaces it. The computation still runs and writes its files, then
  // says that its time was not recorded.
  void ANamedPipeAsRecordFileIsRefused() {
    QVERIFY(::mkfifo("kiroku.dat", 0644) == 0);
    form_->Memo1->Lines->Add("line from before");
    auto boxes = Press(form_->Button2);
    QCOMPARE(boxes.size(), 1u);
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].title, QString("円周率"));
    QCOMPARE(boxes[0].text,
             "「kiroku.dat」の最速記録を読めませんでした。（not a regular file "
             "but a named pipe）");
    QCOMPARE(MemoLines(), QStringList{"line from before"});

    Choose(0);
    boxes = Press(form_->Button1);
    QCOMPARE(boxes.size(), 1u);  // the error, no completion box
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].text,
             "計算結果はpi.datに出力しましたが、次の保存に失敗しました。\n"
             "「kiroku.dat」を読めないため、今回の時間は記録していません。"
             "（not a regular file but a named pipe）");
    QCOMPARE(MemoLines().size(), 4);
    QCOMPARE(ReadFile("pi.dat"), ExpectedResultFile(10000));
    QCOMPARE(ReadFile("pi.log").size(), 75);
    QFileInfo record("kiroku.dat");
    QVERIFY(!record.isFile() && record.exists());
  }

  // A log that cannot be written is shown, and costs neither the result
  // nor the record.
  void AnUnwritableLogIsShownAndTheRecordKept() {
    QVERIFY(QDir().mkdir("pi.log"));
    Choose(0);
    const auto boxes = Press(form_->Button1);
    QCOMPARE(boxes.size(), 1u);
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].title, QString("円周率"));
    QCOMPARE(boxes[0].text,
             "計算結果はpi.datに出力しましたが、次の保存に失敗しました。\n"
             "「pi.log」に実行記録を書き込めませんでした。（Is a directory）");
    QCOMPARE(ReadFile("pi.dat"), ExpectedResultFile(10000));
    QVERIFY(QRegularExpression("^\\d+\r\n(-1\r\n){9}$")
                .match(QString::fromLatin1(ReadFile("kiroku.dat")))
                .hasMatch());
  }

  // The status line shows the run's new time while the completion box
  // waits, not only once it is closed.
  void StatusShowsTheNewTimeBeforeTheBox() {
    WindowComputeEnvironment().clock =
        FixedClock({seconds(5), seconds(5), seconds(5) + microseconds(812),
                    seconds(5) + microseconds(1512)});
    Choose(0);
    QString atBox;
    BoxWatcher boxes;
    boxes.OnBox([&](const BoxWatcher::Box&) { atBox = Status(); });
    QTest::mouseClick(form_->Button1->Widget(), Qt::LeftButton);
    QCOMPARE(boxes.Seen().size(), 1u);
    QCOMPARE(boxes.Seen()[0].text, QString("計算が終了しました。"));
    QVERIFY2(atBox.contains("前回 1.512 ミリ秒"), qPrintable(atBox));
  }

  // The status line is anchored to both sides: in a wider window it grows,
  // keeping its distance from the right edge, and shows what a narrow one
  // leaves out (the kernel); the design's controls keep their places.
  void StatusLineGrowsWithTheWindow() {
    WindowComputeEnvironment().clock =
        FixedClock({seconds(5), seconds(5), seconds(5) + microseconds(812),
                    seconds(5) + microseconds(1512)});
    Choose(0);
    Press(form_->Button1);
    QVERIFY(Status().toStdString() != dorvane::SelectionStatusText(0));
    const vcl::Rect before = form_->Label3->BoundsRect();
    const int margin = form_->ClientWidth() - before.left - before.width;
    const vcl::Rect button = form_->Button1->BoundsRect();
    const vcl::Rect memo = form_->Memo1->BoundsRect();
    QWidget* window = form_->Widget();
    const QSize size = window->size();
    window->resize(1000, size.height());
    QTRY_COMPARE(form_->ClientWidth(), 1000);
    const vcl::Rect after = form_->Label3->BoundsRect();
    QCOMPARE(after.left, before.left);
    QCOMPARE(after.top, before.top);
    QCOMPARE(form_->ClientWidth() - after.left - after.width, margin);
    QCOMPARE(Status().toStdString(), dorvane::SelectionStatusText(0));
    QVERIFY(form_->Button1->BoundsRect() == button);
    QVERIFY(form_->Memo1->BoundsRect() == memo);
    window->resize(size);
    QTRY_COMPARE(form_->Label3->BoundsRect().width, before.width);
  }

  // In a narrow window the status line gives up its less important parts
  // and keeps its verdict; widened again, it shows them again.
  void StatusKeepsItsVerdictInANarrowWindow() {
    std::string file(dorvane::kHistoryHeader);
    file +=
        "1999-06-19T14:21:01+00:00,10000,0.004000,0.009000,sse4,1,cpu,true,1.0."
        "0\r\n";
    file +=
        "1999-06-19T14:21:03+00:00,10000,0.003000,0.008000,scalar,1,cpu,false,"
        "1.0.0\r\n";
    dorvane::testing::WriteBytes("pi-history.csv", file);
    Choose(0);
    const QString wide = Status();
    QCOMPARE(wide, QString("10000桁　前回 8.000 ミリ秒（５の除算まで 3.000 "
                           "ミリ秒）　最速 9.000 ミリ秒　結果に誤り"));
    QWidget* window = form_->Widget();
    const QSize size = window->size();
    const int left = form_->Label3->BoundsRect().left;
    QStringList shown;
    for (const int width : {505, 400, 300, 200, 100}) {
      window->resize(width, size.height());
      QTRY_COMPARE(form_->ClientWidth(), width);
      shown << Status();
      QVERIFY2(Status().endsWith("結果に誤り"), qPrintable(Status()));
      if (width - left >= form_->Label3->TextWidth("結果に誤り")) {
        QVERIFY2(
            form_->Label3->TextWidth(Status().toStdString()) <= width - left,
            qPrintable(Status()));
      }
    }
    // Each narrower window shows less, down to the verdict alone.
    QCOMPARE(shown.last(), QString("結果に誤り"));
    QVERIFY(shown.first().size() < wide.size());
    window->resize(size);
    QTRY_COMPARE(Status(), wide);
  }

  // While another run holds the folder, the window keeps handling events
  // and says what it waits for; the compute and records buttons wait
  // meanwhile. Once the other run is over, the computation runs as ever.
  void WaitsForAnotherRunWithoutFreezing() {
    Choose(0);
    OtherRun other;
    bool waitingShown = false;
    bool buttonsWait = false;
    QTimer poll;  // runs only while the window handles events
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (waitingShown || !MemoLines().contains(kWaitingLine)) return;
      waitingShown = true;
      buttonsWait = !form_->Button1->Enabled() && !form_->Button2->Enabled();
      other.Release();
    });
    poll.start();
    const auto boxes = Press(form_->Button1);
    QVERIFY(waitingShown);
    QVERIFY(buttonsWait);
    QCOMPARE(boxes.size(), 1u);
    QCOMPARE(boxes[0].text, QString("計算が終了しました。"));
    // The run's own four lines replace the
    // waiting line.
    QCOMPARE(MemoLines().size(), 4);
    QCOMPARE(MemoLines()[3], QString("計算結果をpi.datに出力しました。"));
    QCOMPARE(ReadFile("pi.dat"), ExpectedResultFile(10000));
    QVERIFY(form_->Button1->Enabled() && form_->Button2->Enabled());
  }

  // Closing the window while it waits ends the wait and the command: no
  // file is touched, and the lock is let go of once the other run is over.
  void ClosingTheWindowEndsTheWait() {
    form_->Memo1->Lines->Add("line from before");
    Choose(0);
    auto other = std::make_unique<OtherRun>();
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (MemoLines().contains(kWaitingLine)) form_->Close();
    });
    poll.start();
    const auto boxes = Press(form_->Button1);
    poll.stop();
    QVERIFY(boxes.empty());
    QCOMPARE(MemoLines(), (QStringList{"line from before", kWaitingLine}));
    QVERIFY(!form_->Visible());
    for (const char* name :
         {"kiroku.dat", "pi.dat", "pai.dat", "pi.log", "pi-history.csv"}) {
      QVERIFY2(!QFile::exists(name), name);
    }
    // The window's waiting thread takes the lock when the other run ends
    // and lets go of it at once: another holder gets it.
    other.reset();
    const dorvane::FolderLock again;
  }

  void RecordsView_data() {
    QTest::addColumn<QByteArray>("file");  // "missing" for no file
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("fileAfter");

    const QString none = "  -- まだ未計算です。";
    const QStringList labels = {
        "    1万桁", "    2万桁", "    3万桁", "    4万桁", "    5万桁",
        "    6万桁", "    7万桁", "    8万桁", "    9万桁", "   10万桁"};
    QStringList allNone;
    for (const QString& label : labels) allNone << label + none;

    QTest::newRow("missing")
        << QByteArray("missing") << allNone << TenNoRecords();

    const QByteArray nine =
        "0\r\n59\r\n60\r\n3599\r\n3600\r\n3725\r\n7\r\n8\r\n9\r\n";
    QTest::newRow("nine lines")
        << nine << QStringList{labels[0] + "   0時間 00分 00秒",
                               labels[1] + "   0時間 00分 59秒",
                               labels[2] + "   0時間 01分 00秒",
                               labels[3] + "   0時間 59分 59秒",
                               labels[4] + "   1時間 00分 00秒",
                               labels[5] + "   1時間 02分 05秒",
                               labels[6] + "   0時間 00分 07秒",
                               labels[7] + "   0時間 00分 08秒",
                               labels[8] + "   0時間 00分 09秒",
                               labels[9] + none}
        << nine;

    const QByteArray outOfRange =
        Records({36000000, -2, NoRecord, NoRecord, NoRecord, NoRecord, NoRecord,
                 NoRecord, NoRecord, NoRecord});
    QTest::newRow("out of range") << outOfRange << allNone << outOfRange;

    const QByteArray largest =
        Records({NoRecord, NoRecord, NoRecord, NoRecord, 35999999, NoRecord,
                 NoRecord, NoRecord, NoRecord, NoRecord});
    QStringList largestLines = allNone;
    largestLines[4] = labels[4] + "9999時間 59分 59秒";
    QTest::newRow("35999999") << largest << largestLines << largest;

    const QByteArray text =
        "1\r\n2\r\n3\r\nabc\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n";
    // A damaged line loses only its own entry.
    QStringList textLines;
    for (int i = 0; i < 10; ++i) {
      textLines << labels[i] + QString("   0時間 00分 %1秒")
                                   .arg(i + 1, 2, 10, QChar('0'));
    }
    textLines[3] = labels[3] + none;
    QTest::newRow("abc on line 4") << text << textLines << text;
  }

  void RecordsView() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, fileAfter);
    if (file != "missing") {
      dorvane::testing::WriteBytes("kiroku.dat", file.toStdString());
    }
    form_->Memo1->Lines->Add("line from before");

    for (int press = 0; press < 2; ++press) {
      QVERIFY(Press(form_->Button2).empty());
      QCOMPARE(MemoLines(), lines);
      QCOMPARE(ReadFile("kiroku.dat"), fileAfter);
    }
    for (const char* name : {"pi.dat", "pai.dat", "pi.log"}) {
      QVERIFY2(!QFile::exists(name), name);
    }
  }
};

QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
