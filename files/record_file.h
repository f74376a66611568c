// The record file "kiroku.dat": the best time of each of the ten digit
// counts, in whole seconds, one "%d" line each (CR LF line ends), "-1" for
// none.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/digit_counts.h"
#include "platform/file_error.h"

namespace dorvane {

// The value of an entry that holds no time.
inline constexpr std::int32_t NoRecord = -1;
// The longest time an entry can hold: 9999 hours 59 minutes 59 seconds.
inline constexpr std::int32_t MaxRecordSeconds = 35999999;
// One entry per digit count: entry i belongs to DigitCountOf(i) digits.
using RecordTable = std::array<std::int32_t, kSizeCount>;

// Fills table from "kiroku.dat" in the current directory. Afterwards every
// entry lies in NoRecord .. MaxRecordSeconds.
//
// Each line of the file is one entry: line i (from 0) holds entry i. A line
// ends with LF, CR LF or a CR alone. A line that is one number (blanks, an
// optional sign, decimal digits, blanks) in range gives its entry; any other
// line (empty, text, a number out of range or beyond 32 bits, "0x10", "1e3",
// a NUL byte) loses only its own entry, which is NoRecord. A UTF-8
// byte-order mark at the start of the file is skipped. A file that starts
// with a UTF-16 byte-order mark (little- or big-endian, as Notepad saves
// "Unicode") is read as the text it encodes, each 16-bit unit outside ASCII
// damaging its line; a save writes it in the usual form. Nothing after the
// tenth line is read.
//
// The file is written only in two cases:
// - missing: it is created with ten lines "-1";
// - too short, when it ends within its first nine lines (fewer than nine
//   line ends): it is rewritten with the table as loaded, so every value
//   read survives.
// Any other content is left as it is, damaged lines included, until the
// next save writes "-1" in their place. A failed create or rewrite throws
// FileError.
//
// A file that exists but cannot be read (no permission, a read error, a
// name that is not a regular file: a directory, a named pipe, a device) is
// neither trusted nor touched: the table is all NoRecord, and the error is
// returned. Such a file must not be saved over, or every record in it would
// be lost.
[[nodiscard]] std::optional<FileError> LoadRecordTable(RecordTable& table);

// Replaces "kiroku.dat" with the ten entries, one "%d" line each. The old
// file is replaced in one step: a failed save leaves it exactly as it was,
// and throws FileError naming the file.
void SaveRecordTable(const RecordTable& table);

// Stores seconds as the entry of sizeIndex (0 .. kSizeCount - 1) and saves
// the table when the entry is NoRecord or greater than seconds. A time equal
// to the entry changes nothing and writes nothing. A time outside
// 0 .. MaxRecordSeconds (a wall clock set back or far forward during the
// computation) is not a measurement: it is not stored and writes nothing,
// so it cannot replace a real record. Throws std::out_of_range for a
// sizeIndex outside 0 .. kSizeCount - 1, and FileError when the save fails
// (the table then holds the new time, the file its old bytes).
void UpdateBestTime(RecordTable& table, std::int32_t sizeIndex,
                    std::int32_t seconds);

}  // namespace dorvane
