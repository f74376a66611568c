// The whole run history of the current folder in memory, for tests that
// look at every line of a small file.
#pragma once

#include "files/run_history.h"

namespace dorvane::testing {

inline RunHistory ReadWholeRunHistory() {
  RunHistory history;
  const HistoryLineCounts counts =
      ReadRunHistory([&history](const HistoryEntry& entry) {
        history.entries.push_back(entry);
      });
  history.skippedLines = counts.skippedLines;
  return history;
}

}  // namespace dorvane::testing
