// A front end for the commands that keeps what they show: the lines and the
// boxes, in order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/command_ui.h"

namespace dorvane::testing {

struct Box {
  std::string text;
  std::string caption;
  BoxIcon icon;
};

class RecordingUi final : public CommandUi {
 public:
  std::vector<std::string> lines;
  std::vector<Box> boxes;

  void ClearLines() override { lines.clear(); }
  void AddLine(std::string_view line) override { lines.emplace_back(line); }
  void ShowBox(std::string_view text, std::string_view caption,
               BoxIcon icon) override {
    boxes.push_back({std::string(text), std::string(caption), icon});
  }
};

}  // namespace dorvane::testing
