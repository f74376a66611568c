// The form library on its own: reading a stored description, building the
// window from it, binding members and handlers by name, refusing unknown
// names, and what happens to exceptions that escape handlers.
#include "vcl/vcl.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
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
#include "vcl/item_text.h"

namespace {

// Two labels, a button, a memo and a drop-down; the button is created after
// the memo but comes first in the tab order.
const char kDescription[] = R"(object TestForm: TTestForm
  Left = 10
  Top = 20
  Width = 300
  Height = 200
  Caption = 'It''s a test'
  Font.Height = -13
  Font.Name = 'ＭＳ Ｐゴシック'
  OnCreate = FormCreate
  object Note: TLabel
    Left = 12
    Top = 8
    Width = 40
    Height = 13
    Caption = '注意'
  end
  object Log: TMemo
    Left = 12
    Top = 30
    Width = 150
    Height = 100
    Font.Height = -16
    Font.Name = 'ＭＳ 明朝'
    Lines.Strings = (
      'one'
      ''
      'three')
    TabOrder = 1
  end
  object Ok: TButton
    Left = 180
    Top = 30
    Width = 80
    Height = 30
    Caption = 'OK'
    TabOrder = 0
    OnClick = OkClick
  end
  object Choice: TComboBox
    Left = 180
    Top = 80
    Width = 80
    Height = 20
    ItemHeight = 14
    Items.Strings = (
      'a'
      'b')
    TabOrder = 2
  end
end
)";

std::string Replace(std::string text, const std::string& from,
                    const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("no " + from);
  return text.replace(at, from.size(), to);
}

class TTestForm : public TForm {
 public:
  TButton* Ok = nullptr;
  TMemo* Log = nullptr;
  TComboBox* Choice = nullptr;
  void OkClick(TObject* Sender) {
    ++clicks;
    last_sender = Sender;
    if (on_ok) on_ok();
  }
  void ChoiceChange(TObject* Sender) {
    changes.push_back(Choice->ItemIndex());
    last_sender = Sender;
  }
  void FormCreate(TObject* Sender) {
    ++creates;
    created_with_controls =
        Ok != nullptr && Log != nullptr && Log->Lines->Count() == 3;
    created_visible = Widget()->isVisible();
    last_sender = Sender;
    if (create_hook) create_hook();
  }
  static inline std::function<void()> create_hook;

  TTestForm(TComponent* Owner, const std::string& description) : TForm(Owner) {
    CreateFromDescription(description,
                          {"TTestForm",
                           {VCL_FIELD(Ok), VCL_FIELD(Log), VCL_FIELD(Choice)},
                           {VCL_HANDLER(OkClick), VCL_HANDLER(FormCreate),
                            VCL_HANDLER(ChoiceChange)}});
  }

  int clicks = 0;
  int creates = 0;
  std::vector<int> changes;  // ItemIndex at each OnChange
  bool created_with_controls = false;
  bool created_visible = true;
  TObject* last_sender = nullptr;
  std::function<void()> on_ok;
};

// The form CreateForm makes: the test description, as the main form.
class TMainTestForm : public TTestForm {
 public:
  explicit TMainTestForm(TComponent* Owner) : TTestForm(Owner, kDescription) {}
};

// A form whose description names a control its class lacks.
class TBrokenForm : public TTestForm {
 public:
  explicit TBrokenForm(TComponent* Owner)
      : TTestForm(Owner, Replace(kDescription, "object Ok:", "object Okay:")) {}
};

}  // namespace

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

  void ParsesValuesOfEveryKind() {
    const vcl::DescriptionObject root = vcl::ParseFormDescription(
        "object F: TF\n"
        "  A = -12\n  B = 'x''y'  // comment\n  C.D = clBtnFace\n"
        "  E = [fsBold, fsItalic]\n  F = []\n  G = (\n    'p'\n    '')\n"
        "  H = {0aFF\n 10}\n"
        "  object K: TButton\n  end\nend\n");
    QCOMPARE(root.name, std::string("F"));
    QCOMPARE(root.class_name, std::string("TF"));
    QCOMPARE(root.properties.size(), std::size_t{7});
    using Kind = vcl::DescriptionValue::Kind;
    const auto& p = root.properties;
    QVERIFY(p[0].value.kind == Kind::kInteger);
    QCOMPARE(p[0].value.integer, -12LL);
    QCOMPARE(p[1].value.text, std::string("x'y"));
    QCOMPARE(p[2].name, std::string("C.D"));
    QCOMPARE(p[2].value.text, std::string("clBtnFace"));
    QCOMPARE(p[3].value.items,
             (std::vector<std::string>{"fsBold", "fsItalic"}));
    QVERIFY(p[4].value.kind == Kind::kSet && p[4].value.items.empty());
    QCOMPARE(p[5].value.items, (std::vector<std::string>{"p", ""}));
    QCOMPARE(p[6].value.bytes, (std::vector<std::uint8_t>{0x0a, 0xff, 0x10}));
    QCOMPARE(p[6].line, 10);
    QCOMPARE(root.children.size(), std::size_t{1});
    QCOMPARE(root.children[0].line, 12);
  }

  void RejectsBrokenSyntax_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("unterminated string") << "object F: TF\n  A = 'abc\nend\n"
                                         << "line 2: unterminated string";
    QTest::newRow("missing end") << "object F: TF\n  A = 1\n"
                                 << "line 3: missing 'end' of F";
    QTest::newRow("odd hex digits") << "object F: TF\n  A = {abc}\nend\n"
                                    << "line 2: odd number of hexadecimal";
    QTest::newRow("no value") << "object F: TF\n  A = ,\nend\n"
                              << "line 2: expected a value";
    QTest::newRow("text after end") << "object F: TF\nend\nobject G: TG\nend\n"
                                    << "line 3: text after the last 'end'";
    QTest::newRow("no colon") << "object F TF\nend\n"
                              << "line 1: expected ':'";
    QTest::newRow("number too big")
        << "object F: TF\n  A = 99999999999999999999\nend\n"
        << "line 2: bad number";
  }
  void RejectsBrokenSyntax() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    try {
      vcl::ParseFormDescription(text.toStdString());
      QFAIL("no exception");
    } catch (const Exception& e) {
      QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
    }
  }

  void BuildsTheWindowAsDescribed() {
    auto form = NewForm();
    QWidget* window = form->Widget();
    QCOMPARE(window->windowTitle(), QString("It's a test"));
    QCOMPARE(window->geometry(), QRect(10, 20, 300, 200));
    QCOMPARE(form->Name(), std::string("TestForm"));
    QCOMPARE(form->Ok->Name(), std::string("Ok"));
    QCOMPARE(form->Ok->Widget()->geometry(), QRect(180, 30, 80, 30));
    QCOMPARE(form->Ok->Widget()->text(), QString("OK"));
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
    // Every control is owned by the form, in creation order.
    QCOMPARE(form->Components().size(), std::size_t{4});
    QCOMPARE(form->Components()[2], static_cast<TComponent*>(form->Ok));
  }

  void KeepsEmptyLinesOfAMemo() {
    auto form = NewForm();
    TStrings& lines = *form->Log->Lines;
    QCOMPARE(lines.Count(), 3);
    QCOMPARE(lines[1], std::string());
    form->Log->Clear();
    QCOMPARE(lines.Count(), 0);
    QCOMPARE(form->Log->Widget()->toPlainText(), QString());
    lines.Add("");
    lines.Add("π = 3.14");
    QCOMPARE(lines.Count(), 2);
    QCOMPARE(lines[0], std::string());
    QCOMPARE(lines[1], std::string("π = 3.14"));
    QVERIFY_THROWS_EXCEPTION(Exception, lines[2]);
    lines.Add("a\r\nb");
    QCOMPARE(lines.Count(), 4);
    QCOMPARE(lines[2], std::string("a"));
    QCOMPARE(lines[3], std::string("b"));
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

  void CallsOnCreateOnceWhenBuilt() {
    auto form = NewForm();
    QCOMPARE(form->creates, 1);
    QVERIFY(form->created_with_controls);
    QVERIFY(!form->created_visible);
    QCOMPARE(form->last_sender, static_cast<TObject*>(form.get()));
  }

  void CallsOnClickWithTheButton() {
    auto form = NewForm();
    ShowAndWait(form.get());
    QTest::mouseClick(form->Ok->Widget(), Qt::LeftButton);
    QCOMPARE(form->clicks, 1);
    QCOMPARE(form->last_sender, static_cast<TObject*>(form->Ok));
  }

  void RefusesUnknownNames_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown property")
        << "    TabOrder = 0\n"
        << "    TabOrder = 0\n    Default = True\n"
        << "line 37: unknown property Default of Ok (TButton)";
    QTest::newRow("unknown handler") << "OnClick = OkClick"
                                     << "OnClick = OKClick"
                                     << "unknown handler OKClick for OnClick";
    QTest::newRow("unknown form handler") << "OnCreate = FormCreate"
                                          << "OnCreate = FormShow"
                                          << "unknown handler FormShow";
    QTest::newRow("unknown class") << "Note: TLabel"
                                   << "Note: TStaticText"
                                   << "unknown class TStaticText of Note";
    QTest::newRow("other form class") << "TestForm: TTestForm"
                                      << "TestForm: TForm2"
                                      << "the form is of class TForm2";
    QTest::newRow("control missing") << "object Log: TMemo"
                                     << "object Log2: TMemo"
                                     << "no control named Log";
    QTest::newRow("control of another class")
        << "object Choice: TComboBox\n    Left = 180\n    Top = 80\n"
           "    Width = 80\n    Height = 20\n    ItemHeight = 14\n"
           "    Items.Strings = (\n      'a'\n      'b')"
        << "object Choice: TMemo"
        << "control Choice is not of the class";
    QTest::newRow("two controls of one name")
        << "object Choice: TComboBox"
        << "object Log: TComboBox"
        << "line 39: a second object named Log";
    QTest::newRow("event of another class")
        << "    Caption = '注意'"
        << "    OnClick = OkClick"
        << "unknown property OnClick of Note (TLabel)";
    QTest::newRow("labels take no focus")
        << "    Caption = '注意'"
        << "    TabOrder = 3"
        << "unknown property TabOrder of Note";
    QTest::newRow("positive font height") << "Font.Height = -13"
                                          << "Font.Height = 13"
                                          << "Font.Height must be negative";
    QTest::newRow("unknown colour") << "  Caption = 'It''s a test'"
                                    << "  Color = clPink"
                                    << "unknown colour clPink";
    QTest::newRow("wrong kind of value") << "Width = 80\n    Height = 30"
                                         << "Width = '80'\n    Height = 30"
                                         << "Width of Ok expects a number";
    QTest::newRow("icon not an image") << "  Caption = 'It''s a test'"
                                       << "  Icon.Data = {00010203}"
                                       << "Icon.Data is not an image";
  }
  void RefusesUnknownNames() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);
    const std::string description =
        Replace(kDescription, from.toStdString(), to.toStdString());
    const std::size_t before = Application->Components().size();
    try {
      TTestForm form(Application, description);
      QFAIL("no exception");
    } catch (const Exception& e) {
      QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
    }
    // Nothing half-built is left with the application.
    QCOMPARE(Application->Components().size(), before);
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

  void MessageBoxRefusesUnknownFlags_data() {
    QTest::addColumn<int>("flags");
    QTest::newRow("buttons 6") << 0x06;
    QTest::newRow("icon 0x50") << 0x50;
    QTest::newRow("MB_DEFBUTTON2") << 0x100;
  }
  void MessageBoxRefusesUnknownFlags() {
    QFETCH(int, flags);
    BoxWatcher boxes;
    QVERIFY_THROWS_EXCEPTION(Exception,
                             Application->MessageBox("a", "b", flags));
    QCOMPARE(boxes.Seen().size(), std::size_t{0});
  }

  void CreateFormLeavesTheVariableNullOnFailure() {
    int sentinel = 0;
    auto* broken = reinterpret_cast<TBrokenForm*>(&sentinel);
    QVERIFY_THROWS_EXCEPTION(Exception, Application->CreateForm(broken));
    QCOMPARE(broken, nullptr);
    QCOMPARE(Application->MainForm(), nullptr);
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

  // Which item a typed text names.
  void ItemIndexOfText_data() {
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    const QStringList counts = {"   10000", "   20000", "  100000"};
    QTest::newRow("exact item") << counts << "   20000" << 1;
    QTest::newRow("without spaces") << counts << "20000" << 1;
    QTest::newRow("spaces inside") << counts << "1 0 0 0 0 0" << 2;
    QTest::newRow("trailing spaces") << counts << "10000   " << 0;
    QTest::newRow("ideographic spaces") << counts << "\u3000100000\u3000" << 2;
    QTest::newRow("prefix of an item") << counts << "1000" << -1;
    QTest::newRow("item and more") << counts << "200000" << -1;
    QTest::newRow("full-width digits")
        << counts << "\uff12\uff10\uff10\uff10\uff10" << -1;
    QTest::newRow("tab is not a space") << counts << "\t20000" << -1;
    QTest::newRow("empty") << counts << "" << -1;
    QTest::newRow("spaces only") << counts << "   " << -1;
    QTest::newRow("no items") << QStringList{} << "10000" << -1;
    // An exact match wins; several matches once spaces are ignored name
    // none.
    QTest::newRow("exact beats spaced")
        << QStringList{"1 0", "10"} << "10" << 1;
    QTest::newRow("ambiguous") << QStringList{"1 0", "10"} << " 10" << -1;
    QTest::newRow("empty item exact") << QStringList{"a", ""} << "" << 1;
  }
  void ItemIndexOfText() {
    QFETCH(QStringList, items);
    QFETCH(QString, text);
    QFETCH(int, expected);
    std::vector<std::string> list;
    for (const QString& item : items) list.push_back(item.toStdString());
    QCOMPARE(vcl::ItemIndexOfText(list, text.toStdString()), expected);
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

  void OwnerDestroysItsComponents() {
    auto owner = std::make_unique<TComponent>(nullptr);
    auto* a = new TComponent(owner.get());
    auto* b = new TComponent(owner.get());
    QCOMPARE(owner->Components(), (std::vector<TComponent*>{a, b}));
    delete a;
    QCOMPARE(owner->Components(), (std::vector<TComponent*>{b}));
    auto form = std::make_unique<TTestForm>(owner.get(), kDescription);
    QPointer<QWidget> window = form->Widget();
    form.release();
    owner.reset();  // takes b and the form, and with it the window
    QVERIFY(window.isNull());
  }
};

QTEST_MAIN(VclTest)
#include "vcl_test.moc"
