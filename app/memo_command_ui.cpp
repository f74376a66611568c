#include "app/memo_command_ui.h"

#include "commands/messages.h"

void MemoCommandUi::ClearLines() { memo_->Clear(); }

void MemoCommandUi::AddLine(std::string_view line) { memo_->Lines->Add(line); }

void MemoCommandUi::ShowBox(std::string_view text, std::string_view caption,
                            dorvane::BoxIcon icon) {
  if (beforeBox_) beforeBox_();
  int flags = MB_OK;
  if (icon == dorvane::BoxIcon::Warning) flags |= MB_ICONWARNING;
  if (icon == dorvane::BoxIcon::Error) flags |= MB_ICONERROR;
  Application->MessageBox(text, caption, flags);
}

// The output area says what the window waits for; the run clears it when
// it starts.
void MemoCommandUi::NoteWaiting() {
  memo_->Lines->Add(dorvane::messages::kWaitingForOtherRun);
}

dorvane::ComputeEnvironment& WindowComputeEnvironment() {
  static dorvane::ComputeEnvironment environment;
  return environment;
}
