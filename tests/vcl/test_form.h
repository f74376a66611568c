// The form the tests of the form library build: a stored description of two
// labels, a button, a memo and a drop-down, and the class that loads it and
// counts what its handlers saw. Shared by the tests that run on every back
// end and those that look at Qt's widgets.
#ifndef DORVANE_TESTS_VCL_TEST_FORM_H_
#define DORVANE_TESTS_VCL_TEST_FORM_H_

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/vcl/native_probe.h"
#include "vcl/vcl.h"

namespace vcl_test {

// The button is created after the memo but comes first in the tab order.
inline const char kDescription[] = R"(object TestForm: TTestForm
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

// text with the first occurrence of from replaced by to.
inline std::string Replace(std::string text, const std::string& from,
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
  void FormResize(TObject* /*Sender*/) { ++resizes; }
  void FormCreate(TObject* Sender) {
    ++creates;
    created_with_controls =
        Ok != nullptr && Log != nullptr && Log->Lines->Count() == 3;
    created_visible = vcl_test::IsVisible(Widget());
    last_sender = Sender;
    if (create_hook) create_hook();
  }
  static inline std::function<void()> create_hook;

  TTestForm(TComponent* Owner, const std::string& description) : TForm(Owner) {
    CreateFromDescription(
        description, {"TTestForm",
                      {VCL_FIELD(Ok), VCL_FIELD(Log), VCL_FIELD(Choice)},
                      {VCL_HANDLER(OkClick), VCL_HANDLER(FormCreate),
                       VCL_HANDLER(ChoiceChange), VCL_HANDLER(FormResize)}});
  }

  int clicks = 0;
  int creates = 0;
  int resizes = 0;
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

}  // namespace vcl_test

#endif  // DORVANE_TESTS_VCL_TEST_FORM_H_
