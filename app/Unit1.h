// The main window: the drop-down of digit counts, the three buttons, the
// output area and the formula text. Built from Unit1.dfm.
#ifndef DORVANE_APP_UNIT1_H_
#define DORVANE_APP_UNIT1_H_

#include <string>
#include <vector>

#include "vcl/vcl.h"

class TForm1 : public TForm {
 public:
  TButton* Button1;
  TMemo* Memo1;
  TComboBox* ComboBox1;
  TLabel* Label1;
  TButton* Button2;
  TButton* Button3;
  TLabel* Label2;
  TMemo* Memo2;
  // The precise times of the selected digit count, below the controls.
  TLabel* Label3 = nullptr;
  void Button1Click(TObject* Sender);
  void FormCreate(TObject* Sender);
  void Button3Click(TObject* Sender);
  void Button2Click(TObject* Sender);
  void ComboBox1Change(TObject* Sender);
  void FormResize(TObject* Sender);

  explicit TForm1(TComponent* Owner);

 private:
  void FitStatusLine();
  // The status line of the selected digit count in its forms, longest
  // first (commands/status_text.h).
  std::vector<std::string> statusForms_;
  // The status line's distance from the window's right edge, kept as the
  // window is resized (set by FormCreate).
  int statusRightMargin_ = 0;
};

extern TForm1* Form1;

#endif  // DORVANE_APP_UNIT1_H_
