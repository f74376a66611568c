#include "app/Unit1.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "app/failure_text.h"
#include "app/lock_wait.h"
#include "app/memo_command_ui.h"
#include "commands/compute_command.h"
#include "commands/messages.h"
#include "commands/records_view.h"
#include "commands/status_text.h"

TForm1* Form1 = nullptr;

namespace {

// Runs a command; a failure of a file (or of memory) is told in a Japanese
// error box, any other exception goes on to the application object.
template <class F>
void ReportingFailures(MemoCommandUi& ui, WindowCommand command, F run) {
  std::optional<std::string> text;
  try {
    run();
  } catch (const std::exception& error) {
    text = FailureBoxText(error, command);
    if (!text) throw;
  }
  if (text) {
    ui.ShowBox(*text, dorvane::messages::kCaption, dorvane::BoxIcon::Error);
  }
}

}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
  CreateFromDescription(
      vcl::ReadResourceText(":/forms/Unit1.dfm"),
      {"TForm1",
       {VCL_FIELD(Button1), VCL_FIELD(Memo1), VCL_FIELD(ComboBox1),
        VCL_FIELD(Label1), VCL_FIELD(Button2), VCL_FIELD(Button3),
        VCL_FIELD(Label2), VCL_FIELD(Memo2), VCL_FIELD(Label3)},
       {VCL_HANDLER(Button1Click), VCL_HANDLER(FormCreate),
        VCL_HANDLER(Button3Click), VCL_HANDLER(Button2Click),
        VCL_HANDLER(ComboBox1Change), VCL_HANDLER(FormResize)}});
}

// The description puts the line "Memo1" into the output area; it starts
// empty. The status line keeps its distance from the right edge.
void TForm1::FormCreate(TObject* /*Sender*/) {
  Memo1->Clear();
  const vcl::Rect status = Label3->BoundsRect();
  statusRightMargin_ = std::max(0, ClientWidth() - status.left - status.width);
}

// The exit button ends the process at once, with status 1.
void TForm1::Button3Click(TObject* /*Sender*/) { std::exit(1); }

// Compute: pi to the selected number of digits, through every file. The
// status line shows the new times as soon as the run has ended, before its
// box, and again afterwards, also when a file error ended the command.
//
// While another run in the folder holds the lock, the window keeps taking
// events and says in the output area what it waits for; the compute and
// records buttons wait meanwhile. Closing the window ends the wait and the
// command.
void TForm1::Button1Click(TObject* /*Sender*/) {
  MemoCommandUi ui(Memo1, [this] { ComboBox1Change(ComboBox1); });
  dorvane::ComputeEnvironment environment = WindowComputeEnvironment();
  if (!environment.takeLock) {
    environment.takeLock = [this](const std::function<void()>& onWait,
                                  std::span<const std::string> folders) {
      bool waited = false;
      const auto waiting = [&] {
        waited = true;
        Button1->SetEnabled(false);
        Button2->SetEnabled(false);
        onWait();
      };
      const auto enable = [&] {
        if (!waited) return;
        Button1->SetEnabled(true);
        Button2->SetEnabled(true);
      };
      try {
        auto lock = TakeLockWhileHandlingEvents(this, waiting, folders);
        enable();
        return lock;
      } catch (...) {
        enable();
        throw;
      }
    };
  }
  try {
    ReportingFailures(ui, WindowCommand::Compute, [&] {
      dorvane::RunComputeCommand(ComboBox1->ItemIndex(), ui, environment);
    });
  } catch (...) {
    ComboBox1Change(ComboBox1);
    throw;
  }
  ComboBox1Change(ComboBox1);
}

// A digit count chosen or typed: the status line shows its times.
void TForm1::ComboBox1Change(TObject* /*Sender*/) {
  if (Label3 == nullptr) return;  // still being built
  statusForms_ = dorvane::SelectionStatusForms(ComboBox1->ItemIndex());
  FitStatusLine();
}

// The status line is fitted to the window's new width.
void TForm1::FormResize(TObject* /*Sender*/) {
  if (Label3 == nullptr) return;
  FitStatusLine();
}

// The status line is anchored left and right: it grows and shrinks with the
// window. It shows the longest form of its text that fits whole: the less
// important parts give way first, the verdict stays.
void TForm1::FitStatusLine() {
  vcl::Rect bounds = Label3->BoundsRect();
  bounds.width = std::max(0, ClientWidth() - bounds.left - statusRightMargin_);
  Label3->SetBounds(bounds);
  Label3->SetCaption(dorvane::FitStatusText(
      statusForms_, bounds.width,
      [this](std::string_view text) { return Label3->TextWidth(text); }));
}

// Records view: the best time of every digit count.
void TForm1::Button2Click(TObject* /*Sender*/) {
  MemoCommandUi ui(Memo1);
  ReportingFailures(ui, WindowCommand::Records,
                    [&] { dorvane::RunRecordsViewCommand(ui); });
}
