// A front end for the commands that keeps what they show: the lines and the
// boxes, in order.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_ui.h"
#include "commands/messages.h"

namespace dorvane::testing {

struct Box {
  std::string text;
  std::string caption;
  BoxIcon icon;

  bool operator==(const Box&) const = default;
};

inline void PrintTo(const Box& box, std::ostream* out) {
  *out << "{\"" << box.text << "\", \"" << box.caption << "\", icon "
       << static_cast<int>(box.icon) << "}";
}

// The one box a run found wrong shows.
inline const Box kWrongResultBox{std::string(messages::kWrongResult),
                                 std::string(messages::kCaption),
                                 BoxIcon::Error};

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
