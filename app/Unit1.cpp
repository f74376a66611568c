#include "app/Unit1.h"

#include <cstdlib>

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
  CreateFromDescription(
      vcl::ReadResourceText(":/forms/Unit1.dfm"),
      {"TForm1",
       {VCL_FIELD(Button1), VCL_FIELD(Memo1), VCL_FIELD(ComboBox1),
        VCL_FIELD(Label1), VCL_FIELD(Button2), VCL_FIELD(Button3),
        VCL_FIELD(Label2), VCL_FIELD(Memo2)},
       {VCL_HANDLER(Button1Click), VCL_HANDLER(FormCreate),
        VCL_HANDLER(Button3Click), VCL_HANDLER(Button2Click)}});
}

// The description puts the line "Memo1" into the output area; it starts
// empty.
void TForm1::FormCreate(TObject* /*Sender*/) { Memo1->Clear(); }

// The exit button ends the process at once, with status 1.
void TForm1::Button3Click(TObject* /*Sender*/) { std::exit(1); }

// Compute.
void TForm1::Button1Click(TObject* /*Sender*/) {}

// Records view.
void TForm1::Button2Click(TObject* /*Sender*/) {}
