// What a front end offers the command sequences: an output area of lines
// and modal message boxes. The window implements it over its memo and the
// application's message box; the terminal front end over standard output.
#pragma once

#include <string_view>

namespace dorvane {

enum class BoxIcon { None, Warning, Error };

class CommandUi {
 public:
  virtual ~CommandUi() = default;
  // Removes every line of the output area.
  virtual void ClearLines() = 0;
  // Appends one line (UTF-8) after the last line.
  virtual void AddLine(std::string_view line) = 0;
  // Shows a modal box and returns when the user has closed it.
  virtual void ShowBox(std::string_view text, std::string_view caption,
                       BoxIcon icon) = 0;
  // Called once when the compute command has to wait because another
  // computation runs in the same folder; says so where nothing else shows
  // it.
  virtual void NoteWaiting() {}
};

}  // namespace dorvane
