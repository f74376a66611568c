// The run history "pi-history.csv": one line for every finished
// computation, verified or not, with its precise times, in a CSV that
// spreadsheets and scripts read as it is (ASCII, CR LF, RFC 4180 quoting).
//
//   start,digits,first_pass_seconds,total_seconds,kernel,threads,cpu,verified,version,
//   method,os,logical_processors,physical_cores,memory_bytes,peak_memory_bytes,
//   timer,timer_resolution_seconds
//   2024-05-01T12:34:56+09:00,10000,0.000812,0.001512,avx3,1,"Intel(R)
//   ...",true,1.0.0,machin,Linux 6.1.0-18-amd64,8,4,16777216000,9437184,
//   steady_clock (CLOCK_MONOTONIC),1e-09
//
// The method and the machine's columns came later: a line written before
// them still reads, as a run of Machin's on an unknown machine (empty and
// 0).
//
// The file only grows: lines are appended whole, and nothing rewrites or
// shortens it. Its reader skips (and counts) lines it does not understand.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/append_line.h"
#include "platform/machine_facts.h"

namespace dorvane {

inline constexpr const char* kHistoryFileName = "pi-history.csv";

// The first line of the file, with its line end.
inline constexpr std::string_view kHistoryHeader =
    "start,digits,first_pass_seconds,total_seconds,kernel,threads,cpu,"
    "verified,version,method,os,logical_processors,physical_cores,"
    "memory_bytes,peak_memory_bytes,timer,timer_resolution_seconds\r\n";

// The method of a line written before the method column.
inline constexpr std::string_view kHistoryDefaultMethod = "machin";

// The machine a run ran on (platform/machine_facts.h); empty or 0 when
// unknown, as in the lines written before these columns.
struct HistoryMachine {
  std::string os;  // name and release: "Linux 6.1.0-18-amd64"
  std::int32_t logicalProcessors = 0;
  std::int32_t physicalCores = 0;
  std::uint64_t memoryBytes = 0;
  std::uint64_t peakMemoryBytes = 0;
  std::string timer;
  double timerResolutionSeconds = 0;

  bool operator==(const HistoryMachine&) const = default;
};

// The columns of the machine the facts describe.
HistoryMachine HistoryMachineOf(const MachineFacts& facts);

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
  std::string method{kHistoryDefaultMethod};  // "machin", "chudnovsky"
  HistoryMachine machine;

  bool operator==(const HistoryEntry&) const = default;
};

// The work a run did: its digit count, method and threads. Only runs of
// the same work compare, in a best or a median.
struct RunWork {
  std::int32_t digits = 0;
  std::string method{kHistoryDefaultMethod};
  std::int32_t threads = 1;

  auto operator<=>(const RunWork&) const = default;
};

RunWork WorkOf(const HistoryEntry& entry);

// Seconds with exactly six decimals ("0.001512", "-0.000500"): the form the
// history and the terminal front end's JSON share.
std::string PreciseSecondsText(std::chrono::microseconds time);

// A timer's resolution in seconds in the fewest digits that read back as
// the same number ("1e-09"), as the history and the result file write it.
std::string ResolutionText(double seconds);

// Printable ASCII only: every other byte (UTF-8 sequences, control
// characters) becomes one "?" per character.
std::string PrintableAscii(std::string_view text);

// One line of the file, with CR LF. Text fields are made printable ASCII and
// quoted (RFC 4180) when they hold a comma, a quote or a leading or trailing
// space.
std::string HistoryLine(const HistoryEntry& entry);

// Appends HistoryLine(entry) to the file in the current directory, after the
// header when the file is new or empty, and returns where it landed. Throws
// FileError naming the file when the line could not be added whole; the file
// then keeps its earlier bytes.
AppendedLine AppendHistoryEntry(const HistoryEntry& entry);

// The longest line a reader takes, line end included. A line the program
// writes is far shorter (a processor's name is at most 48 characters); a
// longer one is skipped and counted without being stored, so that reading
// costs the same memory whatever the file holds.
inline constexpr std::size_t kMaxHistoryLineBytes = 4096;

// Reads a history piece by piece, as it comes from the file: the header line
// is passed over wherever it stands, and a UTF-8 byte-order mark before the
// first line; every other line that is not a whole history line (cut short,
// too long, unknown fields, out of range, not ASCII, empty) is skipped and
// counted. Holds at most one line of kMaxHistoryLineBytes.
class HistoryParser {
 public:
  using EntrySink = std::function<void(const HistoryEntry&)>;

  // Each entry goes to onEntry as soon as its line is complete.
  explicit HistoryParser(EntrySink onEntry) : onEntry_(std::move(onEntry)) {}

  // The next bytes of the file.
  void Feed(std::string_view bytes);
  // The end of the file: a last line without its line end is cut short.
  void Finish();

  std::size_t entries() const noexcept { return entries_; }
  std::size_t skippedLines() const noexcept { return skippedLines_; }

 private:
  void EndLine();

  EntrySink onEntry_;
  std::string line_;
  // Room for the line's fields and entry, reused from line to line.
  std::vector<std::string> fields_;
  HistoryEntry entry_;
  bool tooLong_ = false;
  bool firstLine_ = true;
  std::size_t entries_ = 0;
  std::size_t skippedLines_ = 0;
};

// How many lines a reader took and skipped.
struct HistoryLineCounts {
  std::size_t entries = 0;
  std::size_t skippedLines = 0;
};

// Reads the file in the current directory, block by block, giving each
// entry to onEntry in the file's order: nothing when it is missing. Throws
// FileError naming the file when it exists but cannot be read (a directory,
// a special file, no permission, a read error, memory running out); a
// special file is never opened.
HistoryLineCounts ReadRunHistory(const HistoryParser::EntrySink& onEntry);

// Every entry of a history held in memory.
struct RunHistory {
  std::vector<HistoryEntry> entries;  // in the file's order, oldest first
  std::size_t skippedLines = 0;       // damaged or foreign lines
};

// Reads a whole history from bytes, as ReadRunHistory reads the file.
RunHistory ParseRunHistory(std::string_view bytes);

}  // namespace dorvane
