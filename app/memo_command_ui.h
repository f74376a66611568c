// The window's side of the commands: progress lines go to a memo, boxes
// through the application object.
#ifndef DORVANE_APP_MEMO_COMMAND_UI_H_
#define DORVANE_APP_MEMO_COMMAND_UI_H_

#include <functional>
#include <utility>

#include "commands/command_ui.h"
#include "commands/compute_command.h"
#include "vcl/vcl.h"

class MemoCommandUi final : public dorvane::CommandUi {
 public:
  // beforeBox, when given, runs before every box is shown: the window
  // brings its status line up to date there, so that the new times show
  // while the completion box waits.
  explicit MemoCommandUi(TMemo* memo, std::function<void()> beforeBox = {})
      : memo_(memo), beforeBox_(std::move(beforeBox)) {}

  void ClearLines() override;
  void AddLine(std::string_view line) override;
  void ShowBox(std::string_view text, std::string_view caption,
               dorvane::BoxIcon icon) override;
  void NoteWaiting() override;

 private:
  TMemo* memo_;
  std::function<void()> beforeBox_;
};

// The clocks and hooks the window's compute command runs with: the system's
// clocks, unless a test puts its own here.
dorvane::ComputeEnvironment& WindowComputeEnvironment();

#endif  // DORVANE_APP_MEMO_COMMAND_UI_H_
