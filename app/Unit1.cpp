#include "app/Unit1.h"

#include <cstdlib>

#include "app/memo_command_ui.h"
#include "commands/compute_command.h"
#include "commands/records_view.h"
#include "commands/status_text.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
  CreateFromDescription(
      vcl::ReadResourceText(":/forms/Unit1.dfm"),
      {"TForm1",
       {VCL_FIELD(Button1), VCL_FIELD(Memo1), VCL_FIELD(ComboBox1),
        VCL_FIELD(Label1), VCL_FIELD(Button2), VCL_FIELD(Button3),
        VCL_FIELD(Label2), VCL_FIELD(Memo2), VCL_FIELD(Label3)},
       {VCL_HANDLER(Button1Click), VCL_HANDLER(FormCreate),
        VCL_HANDLER(Button3Click), VCL_HANDLER(Button2Click),
        VCL_HANDLER(ComboBox1Change)}});
}

// The description puts the line "Memo1" into the output area; it starts
// empty.
void TForm1::FormCreate(TObject* /*Sender*/) { Memo1->Clear(); }

// The exit button ends the process at once, with status 1.
void TForm1::Button3Click(TObject* /*Sender*/) { std::exit(1); }

// Compute: pi to the selected number of digits, through every file. The
// status line shows the new times afterwards, also when a file error ended
// the command.
void TForm1::Button1Click(TObject* /*Sender*/) {
  MemoCommandUi ui(Memo1);
  try {
    dorvane::RunComputeCommand(ComboBox1->ItemIndex(), ui,
                               WindowComputeEnvironment());
  } catch (...) {
    ComboBox1Change(ComboBox1);
    throw;
  }
  ComboBox1Change(ComboBox1);
}

// A digit count chosen or typed: the status line shows its times.
void TForm1::ComboBox1Change(TObject* /*Sender*/) {
  if (Label3 == nullptr) return;  // still being built
  Label3->SetCaption(dorvane::SelectionStatusText(ComboBox1->ItemIndex()));
}

// Records view: the best time of every digit count.
void TForm1::Button2Click(TObject* /*Sender*/) {
  MemoCommandUi ui(Memo1);
  dorvane::RunRecordsViewCommand(ui);
}
