// What the window and the terminal show of the run history after a run, the
// precise best and the latest run of a digit count, without reading the whole
// history again each time: the history only grows, and a run knows the line
// it added.
//
// The digest is kept in memory for the process, and in the file
// kHistoryDigestFileName ("pi-history.digest") beside the history for the next
// run (of either front end). It holds the history's length and modification
// time and serves only while both still match the file: when another process
// appended, or the file was edited, it is made again by one read of the
// history. The compute command keeps the file current; readers never write it.
// The file is a cache: when it cannot be written the next run reads the history
// instead, and a file of that name that the program did not write is never
// replaced.
#pragma once

#include <cstdint>
#include <string_view>

#include "commands/time_statistics.h"
#include "files/run_history.h"
#include "platform/append_line.h"

namespace dorvane {

// The digest of the runs of one work (a digit count by one method on one
// thread count) in the history of the current folder: a best compares the
// same work only. Reads the history when the digest is not current. Throws
// FileError naming the history when it cannot be read.
DigitCountDigest HistoryDigestOf(const RunWork& work);

// Makes the digest current before this process appends to the history, so
// that its own line can be added to it afterwards. Never fails: a history
// that cannot be read is the append's to report.
void PrepareHistoryDigest() noexcept;

// Adds entry, which this process appended at where, to the digest and saves
// it; when anything else was written to the history since the digest was
// made, the digest is dropped instead, to be made again.
void NoteAppendedHistoryEntry(const HistoryEntry& entry,
                              const AppendedLine& where) noexcept;

}  // namespace dorvane
