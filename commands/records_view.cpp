/*
 * Turns a freshly loaded record table into display lines and puts them in the output area. Labels
 * and table entries are paired by index, so both must stay in the same ascending order of digit
 * count.
 */
#include "commands/records_view.h"

#include <array>
#include <optional>
#include <string_view>

#include "commands/elapsed.h"
#include "commands/messages.h"
#include "engine/digit_counts.h"
#include "files/record_file.h"

namespace dorvane {

namespace {

// The digit count in units of ten thousand, right-aligned in five columns.
constexpr std::array<std::string_view, kSizeCount> SizeLabels = {
    "    1万桁", "    2万桁", "    3万桁", "    4万桁", "    5万桁",
    "    6万桁", "    7万桁", "    8万桁", "    9万桁", "   10万桁"};

}  // namespace

std::vector<std::string> RecordsViewLines() {
  RecordTable table;
  if (std::optional<FileError> error = LoadRecordTable(table)) throw *error;
  std::vector<std::string> lines;
  lines.reserve(kSizeCount);
  for (int i = 0; i < kSizeCount; ++i) {
    std::string line(SizeLabels[static_cast<std::size_t>(i)]);
    const std::int32_t entry = table[static_cast<std::size_t>(i)];
    // NoRecord is a marker and not a time, so it is kept away from SplitElapsed.
    if (entry == NoRecord) {
      line += messages::kNotComputed;
    } else {
      line += HoursMinutesSecondsText(SplitElapsed(entry));
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

void RunRecordsViewCommand(CommandUi& ui) {
  // Every line is built before the area is cleared: when the load throws, the old content still
  // stands.
  const std::vector<std::string> lines = RecordsViewLines();
  ui.ClearLines();
  for (const std::string& line : lines) ui.AddLine(line);
}

}  // namespace dorvane
