// The run history "pi-history.csv": one line for every finished
// computation, verified or not, with its precise times, in a CSV that
// spreadsheets and scripts read as it is (ASCII, CR LF, RFC 4180 quoting).
//
//   start,digits,first_pass_seconds,total_seconds,kernel,threads,cpu,verified,version
//   2024-05-01T12:34:56+09:00,10000,0.000812,0.001512,avx3,1,"Intel(R)
//   ...",true,1.0.0
//
// The file only grows: lines are appended whole, and nothing rewrites or
// shortens it. Its reader skips (and counts) lines it does not understand.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane {

inline constexpr const char* kHistoryFileName = "pi-history.csv";

// The first line of the file, with its line end.
inline constexpr std::string_view kHistoryHeader =
    "start,digits,first_pass_seconds,total_seconds,kernel,threads,cpu,"
    "verified,version\r\n";

// One finished computation.
struct HistoryEntry {
  std::string start;  // ISO 8601 local time with its UTC offset
  std::int32_t digits = 0;
  // From the start instant to the end of the first pass and of the second.
  std::chrono::microseconds firstPass{};
  std::chrono::microseconds total{};
  std::string kernel;
  std::int32_t threads = 1;
  std::string cpu;
  bool verified = false;
  std::string version;

  bool operator==(const HistoryEntry&) const = default;
};

// Seconds with exactly six decimals ("0.001512", "-0.000500"): the form the
// history and the terminal front end's JSON share.
std::string PreciseSecondsText(std::chrono::microseconds time);

// Printable ASCII only: every other byte (UTF-8 sequences, control
// characters) becomes one "?" per character.
std::string PrintableAscii(std::string_view text);

// One line of the file, with CR LF. Text fields are made printable ASCII and
// quoted (RFC 4180) when they hold a comma, a quote or a leading or trailing
// space.
std::string HistoryLine(const HistoryEntry& entry);

// Appends HistoryLine(entry) to the file in the current directory, after the
// header when the file is new or empty. Throws FileError naming the file when
// the line could not be added whole; the file then keeps its earlier bytes.
void AppendHistoryEntry(const HistoryEntry& entry);

// What a reader made of the file.
struct RunHistory {
  std::vector<HistoryEntry> entries;  // in the file's order, oldest first
  std::size_t skippedLines = 0;       // damaged or foreign lines
};

// Reads the history from the bytes of a file. Never fails: the header line
// is passed over wherever it stands; every other line that is not a whole
// history line (cut short, unknown fields, out of range, not ASCII, empty)
// is skipped and counted.
RunHistory ParseRunHistory(std::string_view bytes);

// Reads the file in the current directory: nothing when it is missing.
// Throws FileError when it exists but cannot be read (a directory, a
// special file, no permission); a special file is never opened.
RunHistory ReadRunHistory();

}  // namespace dorvane
