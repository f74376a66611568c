// The form library on every back end: reading a stored description,
// building the window from it, binding members and handlers by name,
// refusing unknown names, the lines of a memo, the items of a drop-down and
// the ownership of components. What only Qt shows is tested in vcl_test.cpp.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/vcl/native_probe.h"
#include "tests/vcl/test_form.h"
#include "vcl/form_description.h"
#include "vcl/item_text.h"
#include "vcl/vcl.h"

namespace {

using vcl_test::kDescription;
using vcl_test::Replace;
using vcl_test::TTestForm;

// The form is registered with Application as its owner, yet the unique_ptr deletes it at the end
// of the test. That works because a component that is deleted leaves its owner's list, as
// OwnerDestroysItsComponents checks below, so Application does not delete it a second time.
std::unique_ptr<TTestForm> NewForm(
    const std::string& description = kDescription) {
  return std::make_unique<TTestForm>(Application, description);
}

// The message of the Exception that calling f throws; fails the test when
// it throws none.
template <class F>
std::string ExceptionMessage(F f) {
  // Only the library's Exception is caught. Anything else passes through to GoogleTest, which
  // fails the test. When f throws nothing, the empty text returned lets the caller go on, and its
  // search for a message fails as well.
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  ADD_FAILURE() << "no exception";
  return {};
}

TEST(FormDescription, ParsesValuesOfEveryKind) {
  const vcl::DescriptionObject root = vcl::ParseFormDescription(
      "object F: TF\n"
      "  A = -12\n  B = 'x''y'  // comment\n  C.D = clBtnFace\n"
      "  E = [fsBold, fsItalic]\n  F = []\n  G = (\n    'p'\n    '')\n"
      "  H = {0aFF\n 10}\n"
      "  object K: TButton\n  end\nend\n");
  EXPECT_EQ(root.name, "F");
  EXPECT_EQ(root.class_name, "TF");
  // Stops the test here if a property is missing, since the checks below index p up to 6.
  ASSERT_EQ(root.properties.size(), 7u);
  using Kind = vcl::DescriptionValue::Kind;
  const auto& p = root.properties;
  EXPECT_TRUE(p[0].value.kind == Kind::kInteger);
  EXPECT_EQ(p[0].value.integer, -12LL);
  // Inside quotes, two quotes stand for one, and the comment after the value is not part of it.
  EXPECT_EQ(p[1].value.text, "x'y");
  EXPECT_EQ(p[2].name, "C.D");
  EXPECT_EQ(p[2].value.text, "clBtnFace");
  EXPECT_EQ(p[3].value.items, (std::vector<std::string>{"fsBold", "fsItalic"}));
  EXPECT_TRUE(p[4].value.kind == Kind::kSet && p[4].value.items.empty());
  EXPECT_EQ(p[5].value.items, (std::vector<std::string>{"p", ""}));
  // Hexadecimal digits may be of either case, and the line break between two pairs is skipped:
  // 0aFF, then 10, gives three bytes.
  EXPECT_EQ(p[6].value.bytes, (std::vector<std::uint8_t>{0x0a, 0xff, 0x10}));
  // A property carries the line on which it starts, not the one on which its value ends.
  EXPECT_EQ(p[6].line, 10);
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(root.children[0].line, 12);
}

TEST(FormDescription, RejectsBrokenSyntax) {
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"unterminated string", "object F: TF\n  A = 'abc\nend\n",
       "line 2: unterminated string"},
      {"missing end", "object F: TF\n  A = 1\n", "line 3: missing 'end' of F"},
      {"odd hex digits", "object F: TF\n  A = {abc}\nend\n",
       "line 2: odd number of hexadecimal"},
      {"no value", "object F: TF\n  A = ,\nend\n", "line 2: expected a value"},
      {"text after end", "object F: TF\nend\nobject G: TG\nend\n",
       "line 3: text after the last 'end'"},
      {"no colon", "object F TF\nend\n", "line 1: expected ':'"},
      {"number too big", "object F: TF\n  A = 99999999999999999999\nend\n",
       "line 2: bad number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message =
        ExceptionMessage([&] { vcl::ParseFormDescription(c.text); });
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

TEST(FormBuilder, BuildsTheWindowAsDescribed) {
  auto form = NewForm();
  EXPECT_EQ(vcl_test::Text(form->Widget()), "It's a test");
  EXPECT_EQ(form->Name(), "TestForm");
  EXPECT_EQ(form->Ok->Name(), "Ok");
  EXPECT_EQ(form->Ok->BoundsRect(), (vcl::Rect{180, 30, 80, 30}));
  EXPECT_EQ(vcl_test::Text(form->Ok->Handle()), "OK");
  EXPECT_EQ(form->Log->BoundsRect(), (vcl::Rect{12, 30, 150, 100}));
  // A drop-down's height is that of its text field, whatever its font.
  EXPECT_EQ(form->Choice->BoundsRect(), (vcl::Rect{180, 80, 80, 20}));
  // Every control is owned by the form, in creation order.
  ASSERT_EQ(form->Components().size(), 4u);
  // The label is reached through the component list, where it comes first because the description
  // names it first. The cast gives null for any other class, so the assertion below it must stop
  // the test before Caption is read.
  auto* note = dynamic_cast<TLabel*>(form->Components()[0]);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->Caption(), "注意");
  EXPECT_EQ(form->Components()[1], static_cast<TComponent*>(form->Log));
  EXPECT_EQ(form->Components()[2], static_cast<TComponent*>(form->Ok));
  EXPECT_EQ(form->Components()[3], static_cast<TComponent*>(form->Choice));
}

TEST(FormBuilder, KeepsEmptyLinesOfAMemo) {
  auto form = NewForm();
  // This reference belongs to the memo and follows its changes, so it must not be used once the
  // form is gone.
  TStrings& lines = *form->Log->Lines;
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines[0], "one");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "three");
  form->Log->Clear();
  EXPECT_EQ(lines.Count(), 0);
  // An empty memo and a memo of one empty line must not be confused: Clear leaves 0 lines, and the
  // empty line added here has to count, which makes 2 with the next one.
  lines.Add("");
  lines.Add("π = 3.14");
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "π = 3.14");
  // With two lines the valid indices are 0 and 1, so 2 is the first one past the end.
  EXPECT_THROW(lines[2], Exception);
  EXPECT_THROW(lines[-1], Exception);
  // Add splits its text at line ends, and "\r\n" is one line end, not two. Each of these calls
  // therefore adds two lines: 2 + 2 + 2 = 6.
  lines.Add("a\r\nb");
  lines.Add("c\nd");
  ASSERT_EQ(lines.Count(), 6);
  EXPECT_EQ(lines[2], "a");
  EXPECT_EQ(lines[3], "b");
  EXPECT_EQ(lines[4], "c");
  EXPECT_EQ(lines[5], "d");
}

TEST(FormBuilder, FillsTheDropDownWithNoItemChosen) {
  auto form = NewForm();
  EXPECT_EQ(form->Choice->ItemIndex(), -1);
}

TEST(FormBuilder, CallsOnCreateOnceWhenBuilt) {
  auto form = NewForm();
  // No Show and no event handling comes before this check, so OnCreate has to run within the
  // constructor.
  EXPECT_EQ(form->creates, 1);
  EXPECT_TRUE(form->created_with_controls);
  EXPECT_FALSE(form->created_visible);
  EXPECT_EQ(form->last_sender, static_cast<TObject*>(form.get()));
}

TEST(FormBuilder, CallsOnClickWithTheButton) {
  auto form = NewForm();
  form->Show();
  // The click goes to the real widget, so the window must be on screen first; without it the
  // checks below would say nothing about the handler.
  ASSERT_TRUE(vcl_test::WaitUntilShown(form->Widget()));
  vcl_test::Click(form->Ok->Widget());
  EXPECT_EQ(form->clicks, 1);
  EXPECT_EQ(form->last_sender, static_cast<TObject*>(form->Ok));
}

TEST(FormBuilder, RefusesUnknownNames) {
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    const char* message;
  };
  // Each case changes one piece of the shared description. The line numbers 37 and 39 count lines
  // of kDescription, so an edit there can shift them. OKClick differs from OkClick only in case,
  // which shows that handler names are case-sensitive. The label's OnClick names a handler that
  // exists, so it is the property that is refused. The icon's bytes are valid hexadecimal, so the
  // refusal comes from reading them as an image.
  const Case cases[] = {
      {"unknown property", "    TabOrder = 0\n",
       "    TabOrder = 0\n    Default = True\n",
       "line 37: unknown property Default of Ok (TButton)"},
      {"unknown handler", "OnClick = OkClick", "OnClick = OKClick",
       "unknown handler OKClick for OnClick"},
      {"unknown form handler", "OnCreate = FormCreate", "OnCreate = FormShow",
       "unknown handler FormShow"},
      {"unknown class", "Note: TLabel", "Note: TStaticText",
       "unknown class TStaticText of Note"},
      {"other form class", "TestForm: TTestForm", "TestForm: TForm2",
       "the form is of class TForm2"},
      {"control missing", "object Log: TMemo", "object Log2: TMemo",
       "no control named Log"},
      {"control of another class",
       "object Choice: TComboBox\n    Left = 180\n    Top = 80\n"
       "    Width = 80\n    Height = 20\n    ItemHeight = 14\n"
       "    Items.Strings = (\n      'a'\n      'b')",
       "object Choice: TMemo", "control Choice is not of the class"},
      {"two controls of one name", "object Choice: TComboBox",
       "object Log: TComboBox", "line 39: a second object named Log"},
      {"event of another class", "    Caption = '注意'",
       "    OnClick = OkClick", "unknown property OnClick of Note (TLabel)"},
      {"labels take no focus", "    Caption = '注意'", "    TabOrder = 3",
       "unknown property TabOrder of Note"},
      {"positive font height", "Font.Height = -13", "Font.Height = 13",
       "Font.Height must be negative"},
      {"unknown colour", "  Caption = 'It''s a test'", "  Color = clPink",
       "unknown colour clPink"},
      {"wrong kind of value", "Width = 80\n    Height = 30",
       "Width = '80'\n    Height = 30", "Width of Ok expects a number"},
      {"icon not an image", "  Caption = 'It''s a test'",
       "  Icon.Data = {00010203}", "Icon.Data is not an image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string description = Replace(kDescription, c.from, c.to);
    // The count is compared with its earlier value rather than with zero, so components that
    // Application already owns do not matter.
    const std::size_t before = Application->Components().size();
    const std::string message =
        ExceptionMessage([&] { TTestForm form(Application, description); });
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    // Nothing half-built is left with the application.
    EXPECT_EQ(Application->Components().size(), before);
  }
}

TEST(Application, CreateFormLeavesTheVariableNullOnFailure) {
  // The variable starts out non-null, so finding null afterwards proves that CreateForm wrote to
  // it. The address only serves as a marker; no form lives there. The check of MainForm also needs
  // that no earlier test in this process has created a main form.
  int sentinel = 0;
  auto* broken = reinterpret_cast<vcl_test::TBrokenForm*>(&sentinel);
  EXPECT_THROW(Application->CreateForm(broken), Exception);
  EXPECT_EQ(broken, nullptr);
  EXPECT_EQ(Application->MainForm(), nullptr);
}

// Flags the Windows API does not give a box, or that the library does not
// draw, are refused before any box appears.
TEST(Application, MessageBoxRefusesUnknownFlags) {
  // Nothing in this test answers a box, so a flag that got as far as opening one would leave the
  // call waiting.
  for (const int flags : {0x06, 0x50, 0x100}) {
    SCOPED_TRACE(flags);
    EXPECT_THROW(Application->MessageBox("a", "b", flags), Exception);
  }
}

TEST(Components, OwnerDestroysItsComponents) {
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* a = new TComponent(owner.get());
  auto* b = new TComponent(owner.get());
  EXPECT_EQ(owner->Components(), (std::vector<TComponent*>{a, b}));
  // A component deleted on its own must leave its owner's list, or the owner would delete it again
  // at the reset below.
  delete a;
  EXPECT_EQ(owner->Components(), (std::vector<TComponent*>{b}));
  auto form = std::make_unique<TTestForm>(owner.get(), kDescription);
  // The watch is set up while the widget still exists; after the reset there is nothing left to
  // attach it to.
  const auto window_gone = vcl_test::WatchDestroyed(form->Widget());
  EXPECT_FALSE(window_gone());
  // The unique_ptr gives the form up without deleting it, because the owner is about to do so.
  // Keeping both would delete it twice.
  form.release();
  owner.reset();  // takes b and the form, and with it the window
  EXPECT_TRUE(window_gone());
}

// Which item a typed text names.
TEST(ItemText, ItemIndexOfText) {
  struct Case {
    const char* name;
    std::vector<std::string> items;
    std::string text;
    int expected;
  };
  const std::vector<std::string> counts = {"   10000", "   20000", "  100000"};
  // An exact match is tried first, then a comparison of whole texts without their spaces. "1 0 0 0
  // 0 0" becomes "100000" and names item 2, while "1000" equals no item and gives -1. " 10" has no
  // exact match and, without its space, equals both "1 0" and "10", so it names none.
  const Case cases[] = {
      {"exact item", counts, "   20000", 1},
      {"without spaces", counts, "20000", 1},
      {"spaces inside", counts, "1 0 0 0 0 0", 2},
      {"trailing spaces", counts, "10000   ", 0},
      {"ideographic spaces", counts, "\u3000100000\u3000", 2},
      {"prefix of an item", counts, "1000", -1},
      {"item and more", counts, "200000", -1},
      {"full-width digits", counts, "\uff12\uff10\uff10\uff10\uff10", -1},
      {"tab is not a space", counts, "\t20000", -1},
      {"empty", counts, "", -1},
      {"spaces only", counts, "   ", -1},
      {"no items", {}, "10000", -1},
      // An exact match wins; several matches once spaces are ignored name
      // none.
      {"exact beats spaced", {"1 0", "10"}, "10", 1},
      {"ambiguous", {"1 0", "10"}, " 10", -1},
      {"empty item exact", {"a", ""}, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vcl::ItemIndexOfText(c.items, c.text), c.expected);
  }
}

// Text widths come from the control's own font.
TEST(Controls, MeasureTextInTheirFont) {
  auto form = NewForm();
  TControl* log = form->Log;  // 16 pixels high
  TControl* ok = form->Ok;    // the window's 13
  EXPECT_EQ(log->TextWidth(""), 0);
  // Widths are only compared with each other, since the pixel counts depend on the fonts of the
  // machine.
  const int one = log->TextWidth("円");
  EXPECT_GT(one, 0);
  EXPECT_GT(log->TextWidth("円周率"), 2 * one);
  EXPECT_GT(log->TextWidth("円"), ok->TextWidth("円"));
  EXPECT_GT(log->TextWidth("円周率"), log->TextWidth("abc"));
}

TEST(Controls, CanBeDisabled) {
  auto form = NewForm();
  EXPECT_TRUE(form->Ok->Enabled());
  form->Ok->SetEnabled(false);
  EXPECT_FALSE(form->Ok->Enabled());
  form->Ok->SetEnabled(true);
  EXPECT_TRUE(form->Ok->Enabled());
}

// OnResize comes with every new size of the client area, and ClientWidth
// tells it; not while the form is being built.
TEST(FormBuilder, CallsOnResizeWithTheNewWidth) {
  auto form =
      NewForm(Replace(kDescription, "OnCreate = FormCreate",
                      "OnCreate = FormCreate\n  OnResize = FormResize"));
  // The description binds OnResize, so a size set during building would have been counted here.
  EXPECT_EQ(form->resizes, 0);
  form->Show();
  ASSERT_TRUE(vcl_test::WaitUntilShown(form->Widget()));
  std::vector<int> widths;
  // The handler is replaced only once the window is shown, so the sizes reported before that are
  // not in widths.
  form->OnResize = [&](TObject* sender) {
    EXPECT_EQ(sender, form.get());
    widths.push_back(form->ClientWidth());
  };
  vcl_test::ResizeClient(form->Widget(), 250, 150);
  // Sizes on the way to 250 may be reported too, so only the last one ends the loop. Wake comes
  // before each HandleMessage so that the wait returns even when no other event is due, and the
  // condition is checked again.
  while (widths.empty() || widths.back() != 250) {
    Application->Wake();
    Application->HandleMessage();
  }
  EXPECT_EQ(form->ClientWidth(), 250);
  EXPECT_TRUE(form->Visible());
  // Close only hides the window here; the form itself lives on until the unique_ptr goes.
  form->Close();
  EXPECT_FALSE(form->Visible());
}

// A handler that waits for another thread handles events meanwhile; the
// other thread's Wake ends each wait for an event.
TEST(Application, HandleMessageReturnsWhenWokenFromAnotherThread) {
  std::atomic<int> done{0};
  for (int round = 1; round <= 3; ++round) {
    std::thread other([&done] {
      // The count must go up before Wake. In the other order the main thread could wake, still see
      // the old count and wait again with no further Wake to come.
      done.fetch_add(1);
      Application->Wake();
    });
    while (done.load() < round) Application->HandleMessage();
    other.join();
  }
  EXPECT_EQ(done.load(), 3);
}

TEST(Application, TitleIsTheProgramsNameUntilSet) {
  EXPECT_FALSE(Application->Title().empty());
  // Application is shared by all tests of the process, so this title stays set for those that run
  // later.
  Application->SetTitle("円周率");
  EXPECT_EQ(Application->Title(), "円周率");
}

// The toolkit is prepared when tests run, not when ctest lists them.
class Toolkit : public testing::Environment {
 public:
  void SetUp() override { vcl_test::InitializeToolkit(); }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // GoogleTest takes ownership of the environment and deletes it. It has to be registered before
  // RUN_ALL_TESTS, which calls its SetUp ahead of the first test.
  testing::AddGlobalTestEnvironment(new Toolkit);
  return RUN_ALL_TESTS();
}
