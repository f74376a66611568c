// The records view: one line per digit count with its best time, from a
// fresh load of the record file.
#pragma once

#include <string>
#include <vector>

#include "commands/command_ui.h"

namespace dorvane {

// The ten lines of the view, in ascending digit count. Loads (and so may
// create or repair) the record file; takes no lock, since every save
// replaces the file in one step. Throws FileError when the record file
// exists but cannot be read, or cannot be created or repaired.
std::vector<std::string> RecordsViewLines();

// Replaces the output area's content with RecordsViewLines().
void RunRecordsViewCommand(CommandUi& ui);

}  // namespace dorvane
