// The record file "kiroku.dat": the best time of each of the ten digit
// counts, in whole seconds, one "%d" line each (CR LF line ends), "-1" for
// none.
#pragma once

#include <array>
#include <cstdint>

#include "engine/digit_counts.h"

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
// The file is read as ten "%d" reads, each skipping white space before its
// number; nothing after the tenth number is read. Entry i takes the i-th
// number when that lies in range; an out-of-range number, and an entry whose
// read converts nothing (the file ends early, or text that is not a number
// stands in the way), is NoRecord. A read that meets text which is not a
// number leaves it unread, so the later reads meet it too; a lone sign is
// consumed with the read that fails on it, as "%d" does.
//
// The file is written only in two cases, and never reports a failure:
// - missing: it is created with ten lines "-1";
// - too short, when one of the first nine reads runs into the end of the
//   file (an empty or white-space-only file, up to eight numbers, or nine
//   numbers with the ninth ending at the last byte): it is rewritten with
//   the table as loaded, so every in-range value read survives.
// Any other content is left as it is, including out-of-range numbers and
// text, until the next save. A file that exists but cannot be read is left
// untouched, and the entries not read from it are NoRecord.
void LoadRecordTable(RecordTable& table);

// Replaces "kiroku.dat" with the ten entries, one "%d" line each. The old
// file is replaced in one step: a failed save leaves it exactly as it was,
// and is not reported.
void SaveRecordTable(const RecordTable& table);

// Stores seconds as the entry of sizeIndex (0 .. kSizeCount - 1) and saves
// the table when the entry is NoRecord or greater than seconds. A time equal
// to the entry changes nothing and writes nothing. A time outside
// 0 .. MaxRecordSeconds (a wall clock set back or far forward during the
// computation) is not a measurement: it is not stored and writes nothing,
// so it cannot replace a real record. Throws std::out_of_range for a
// sizeIndex outside 0 .. kSizeCount - 1.
void UpdateBestTime(RecordTable& table, std::int32_t sizeIndex,
                    std::int32_t seconds);

}  // namespace dorvane
