// The names of the program's files. They carry no folder: every file lies in
// the current working folder (or where a link of that name leads).
#pragma once

#include <array>
#include <string_view>

namespace dorvane {

inline constexpr const char* kRecordFileName = "kiroku.dat";
inline constexpr const char* kTextFileName = "pai.dat";
inline constexpr const char* kResultFileName = "pi.dat";
inline constexpr const char* kLogFileName = "pi.log";
// The run history's digest (commands/history_digest.h), a cache.
inline constexpr const char* kHistoryDigestFileName = "pi-history.digest";

// The files that saves replace through a temporary file beside them.
inline constexpr std::array<const char*, 4> kReplacedFileNames = {
    kRecordFileName, kTextFileName, kResultFileName, kHistoryDigestFileName};

}  // namespace dorvane
