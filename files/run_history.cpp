/*
 * Turns finished runs into CSV lines and reads them back. A HistoryEntry goes through HistoryLine
 * into one append; on the way back HistoryParser gathers bytes in line_ until a newline, then
 * EndLine sorts out headers and ParseLine splits, validates and fills an entry for the sink.
 * ReadRunHistory and ParseRunHistory drive the parser alike: Feed for the bytes, one Finish, then
 * the counts. Column order is shared knowledge, so HistoryLine, ParseLine, the field counts and
 * the headers change together.
 */
#include "files/run_history.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>
#include <optional>

#include "files/text.h"
#include "platform/append_line.h"
#include "platform/file_error.h"
#include "platform/regular_file.h"

namespace dorvane {

namespace {

// The fields of a line written before the method column, of one written
// before the machine's columns, and of one with them all.
constexpr std::size_t kFieldCountWithoutMethod = 9;
constexpr std::size_t kFieldCountWithoutMachine = 10;
// ParseLine tells the three layouts apart by these counts alone, so another layout needs a count
// of its own. The 17 are the 10 earlier columns and the 7 of HistoryMachine.
constexpr std::size_t kFieldCount = 17;

// The headers of files begun before the method column and before the
// machine's columns.
constexpr std::string_view kHeaderWithoutMachine =
    "start,digits,first_pass_seconds,total_seconds,kernel,threads,cpu,"
    "verified,version,method";
// Unlike kHistoryHeader, the two older headers carry no CR LF, because EndLine compares them with
// a line whose end is already off.
constexpr std::string_view kHeaderWithoutMethod =
    "start,digits,first_pass_seconds,total_seconds,kernel,threads,cpu,"
    "verified,version";

// Works for signed and unsigned char alike: a byte above 0x7f is either negative and fails the
// first test, or too large and fails the second.
bool IsPrintable(char c) { return c >= 0x20 && c <= 0x7e; }

// Text fields are quoted when a reader could take them apart or trim them.
std::string CsvField(std::string_view raw) {
  // Cleaning comes first, so a line break inside a value has become "?" and a quoted field cannot
  // run over two lines.
  const std::string text = PrintableAscii(raw);
  const bool quote =
      text.find_first_of(",\"") != std::string::npos ||
      (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return text;
  // Inner quotes are doubled: 8" disk becomes "8"" disk", which SplitCsvLine undoes.
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// Splits one line (without its line end) into fields, reusing their
// storage; false when the quoting is broken.
bool SplitCsvLine(std::string_view line, std::vector<std::string>& fields) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (true) {
    // Strings left from the line before are cleared and refilled rather than built anew; a false
    // return leaves a mix of old and new fields behind.
    if (count == fields.size()) fields.emplace_back();
    std::string& field = fields[count++];
    field.clear();
    if (i < line.size() && line[i] == '"') {
      ++i;
      while (true) {
        const std::size_t quote = line.find('"', i);
        if (quote == std::string_view::npos) return false;  // never closed
        field.append(line.substr(i, quote - i));
        i = quote + 1;
        // Two quotes in a row stand for one quote in the value and the field goes on; a single one
        // closes it, and then only a comma or the end of the line may follow.
        if (i < line.size() && line[i] == '"') {
          field += '"';
          ++i;
          continue;
        }
        break;
      }
      if (i < line.size() && line[i] != ',') return false;
    } else {
      // Without a further comma find gives npos, and min turns that into the end of the line.
      const std::size_t end = std::min(line.find(',', i), line.size());
      const std::string_view text = line.substr(i, end - i);
      if (text.find('"') != std::string_view::npos) {
        return false;  // a quote inside a field
      }
      field.assign(text);
      i = end;
    }
    if (i >= line.size()) {
      // Drops what a longer line left: after 17 fields, a line of 9 must not keep 8 old ones,
      // since ParseLine judges by the size.
      fields.resize(count);
      return true;
    }
    // After a trailing comma i equals the line's size and the loop runs once more, so "a," gives
    // two fields, the second empty.
    ++i;  // the comma
  }
}

// 1 .. 2^31 - 1, without leading zeros: every digit count a run takes
// (up to 1000000000, ten characters) and every thread count.
std::optional<std::int32_t> PositiveNumber(std::string_view text) {
  // Refusing a leading zero also refuses "0" itself, which is what keeps the range starting at 1.
  if (text.size() > 10 || text.starts_with('0')) return std::nullopt;
  return ParseDecimal<std::int32_t>(text);
}

// 0 .. 2^64 - 1, without leading zeros: 0 is an unknown fact.
template <typename T>
std::optional<T> Count(std::string_view text) {
  // The size test lets a lone "0" through but not "08".
  if (text.size() > 1 && text.starts_with('0')) return std::nullopt;
  return ParseDecimal<T>(text);
}

// A finite, non-negative number of seconds as std::to_chars writes it.
std::optional<double> Resolution(std::string_view text) {
  // A digit must come first because from_chars would also take "-1", "inf" or "nan".
  if (text.empty() || !IsDigit(text.front())) return std::nullopt;
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// "S.ffffff": whole seconds (up to twelve digits) and up to six decimals.
std::optional<std::chrono::microseconds> ParseSeconds(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  // Twelve digits keep the product below in range: 999999999999 * 1000000 is just under 10^18, and
  // an int64 holds about 9.2 * 10^18.
  if (whole.size() > 12) return std::nullopt;
  const std::optional<std::int64_t> seconds = ParseDecimal<std::int64_t>(whole);
  if (!seconds) return std::nullopt;
  std::int64_t micro = *seconds * 1000000;
  if (point != std::string_view::npos) {
    const std::string_view fraction = text.substr(point + 1);
    if (fraction.size() > 6) return std::nullopt;
    const std::optional<std::int64_t> decimals =
        ParseDecimal<std::int64_t>(fraction);
    if (!decimals) return std::nullopt;
    // Scales the decimals to microseconds by their number: for "1.5" one digit gives a scale of
    // 100000, so 5 becomes 500000 and the sum 1500000.
    std::int64_t scale = 1;
    for (std::size_t k = fraction.size(); k < 6; ++k) scale *= 10;
    micro += *decimals * scale;
  }
  return std::chrono::microseconds(micro);
}

// "YYYY-MM-DDThh:mm:ss" followed by "Z" or "+hh:mm" / "-hh:mm".
bool IsIsoTime(std::string_view text) {
  // A "d" stands for any digit and every other character for itself. Only the form is checked, not
  // the range of a month or an hour.
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
  if (text.size() < kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    if (kShape[i] == 'd' ? !IsDigit(text[i]) : text[i] != kShape[i])
      return false;
  }
  const std::string_view zone = text.substr(kShape.size());
  if (zone == "Z") return true;
  return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') &&
         IsDigit(zone[1]) && IsDigit(zone[2]) && zone[3] == ':' &&
         IsDigit(zone[4]) && IsDigit(zone[5]);
}

bool IsName(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!IsPrintable(c)) return false;
  }
  return true;
}

// Reads one line into entry, with fields as room to work in; false when it
// is not a whole history line.
bool ParseLine(std::string_view line, std::vector<std::string>& fields,
               HistoryEntry& entry) {
  // One tab, inner CR or non-ASCII byte rejects the line before any splitting.
  for (const char c : line) {
    if (!IsPrintable(c)) return false;
  }
  if (!SplitCsvLine(line, fields) ||
      (fields.size() != kFieldCount &&
       fields.size() != kFieldCountWithoutMachine &&
       fields.size() != kFieldCountWithoutMethod)) {
    return false;
  }
  const std::vector<std::string>& f = fields;
  if (!IsIsoTime(f[0])) return false;
  const auto digits = PositiveNumber(f[1]);
  const auto firstPass = ParseSeconds(f[2]);
  const auto total = ParseSeconds(f[3]);
  const auto threads = PositiveNumber(f[5]);
  // Both times count from the same start, so a first pass longer than the total marks a damaged
  // line.
  if (!digits || !firstPass || !total || !threads || *firstPass > *total) {
    return false;
  }
  // Kernel and version must not be empty, while the cpu in f[6] may be.
  if (!IsName(f[4]) || !IsName(f[8])) return false;
  // The count is tested first because f[9] does not exist in a line of nine fields.
  if (f.size() != kFieldCountWithoutMethod && !IsName(f[9])) return false;
  if (f[7] != "true" && f[7] != "false") return false;
  // From here entry is overwritten, though the machine's columns are still to be checked below;
  // after a false return it may be half filled and must not be used.
  entry.start = f[0];
  entry.digits = *digits;
  entry.firstPass = *firstPass;
  entry.total = *total;
  entry.threads = *threads;
  entry.kernel = f[4];
  entry.cpu = f[6];
  entry.version = f[8];
  entry.method = f.size() == kFieldCountWithoutMethod
                     ? std::string(kHistoryDefaultMethod)
                     : f[9];
  entry.verified = f[7] == "true";
  if (fields.size() != kFieldCount) {
    // The entry is reused from line to line, so without this reset an older line would inherit the
    // machine of the line before it.
    entry.machine = {};
    return true;
  }
  const auto logical = Count<std::int32_t>(f[11]);
  const auto cores = Count<std::int32_t>(f[12]);
  const auto memory = Count<std::uint64_t>(f[13]);
  const auto peak = Count<std::uint64_t>(f[14]);
  const auto resolution = Resolution(f[16]);
  if (!logical || !cores || !memory || !peak || !resolution) return false;
  entry.machine = {.os = f[10],
                   .logicalProcessors = *logical,
                   .physicalCores = *cores,
                   .memoryBytes = *memory,
                   .peakMemoryBytes = *peak,
                   .timer = f[15],
                   .timerResolutionSeconds = *resolution};
  return true;
}

}  // namespace

std::string ResolutionText(double seconds) {
  char text[32];
  // Without a format argument to_chars writes the shortest text that reads back exactly, which is
  // what Resolution parses; 32 characters hold any double in that form.
  const auto [end, error] = std::to_chars(text, text + sizeof text, seconds);
  if (error != std::errc()) return "0";
  return std::string(text, end);
}

// Kernel, cpu and version stay out, so runs that differ only in those count as the same work.
RunWork WorkOf(const HistoryEntry& entry) {
  return {entry.digits, entry.method, entry.threads};
}

HistoryMachine HistoryMachineOf(const MachineFacts& facts) {
  return {.os = OperatingSystemText(facts),
          .logicalProcessors = facts.logicalProcessors,
          .physicalCores = facts.physicalCores,
          .memoryBytes = facts.installedMemoryBytes,
          .peakMemoryBytes = facts.peakResidentBytes,
          .timer = facts.timerName,
          .timerResolutionSeconds = facts.timerResolutionSeconds};
}

std::string PreciseSecondsText(std::chrono::microseconds time) {
  // The sign is kept apart because integer division would lose it: -500 gives a whole part of 0,
  // and only the flag makes the text "-0.000500".
  const bool negative = time.count() < 0;
  const auto magnitude =
      static_cast<unsigned long long>(std::chrono::abs(time).count());
  char text[48];
  std::snprintf(text, sizeof text, "%s%llu.%06llu", negative ? "-" : "",
                magnitude / 1000000ull, magnitude % 1000000ull);
  return text;
}

std::string PrintableAscii(std::string_view text) {
  std::string ascii;
  bool inSequence = false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsPrintable(c)) {
      ascii += c;
      inSequence = false;
    } else if (inSequence && (byte & 0xC0u) == 0x80u) {
      // A continuation byte of the character already replaced.
    } else {
      ascii += '?';
      // Only a lead byte opens a sequence: C3 A9 gives one "?", while continuation bytes without a
      // lead give one each.
      inSequence = byte >= 0xC0u;
    }
  }
  return ascii;
}

// Writes all 17 columns in the order of kHistoryHeader, which is also the order of the indexes in
// ParseLine. Only text goes through CsvField, as the numbers hold no comma or quote.
std::string HistoryLine(const HistoryEntry& entry) {
  std::string line = CsvField(entry.start);
  line += ',' + std::to_string(entry.digits);
  line += ',' + PreciseSecondsText(entry.firstPass);
  line += ',' + PreciseSecondsText(entry.total);
  line += ',' + CsvField(entry.kernel);
  line += ',' + std::to_string(entry.threads);
  line += ',' + CsvField(entry.cpu);
  line += entry.verified ? ",true" : ",false";
  line += ',' + CsvField(entry.version);
  line += ',' + CsvField(entry.method);
  const HistoryMachine& machine = entry.machine;
  line += ',' + CsvField(machine.os);
  line += ',' + std::to_string(machine.logicalProcessors);
  line += ',' + std::to_string(machine.physicalCores);
  line += ',' + std::to_string(machine.memoryBytes);
  line += ',' + std::to_string(machine.peakMemoryBytes);
  line += ',' + CsvField(machine.timer);
  line += ',' + ResolutionText(machine.timerResolutionSeconds);
  line += kLineEnd;
  return line;
}

// A file begun under an older header keeps it, so longer lines can follow a shorter header; the
// reader goes by each line's own field count.
AppendedLine AppendHistoryEntry(const HistoryEntry& entry) {
  return AppendWholeLine(kHistoryFileName, HistoryLine(entry), kHistoryHeader);
}

void HistoryParser::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (!tooLong_) {
      // The newline is not in piece but counts towards the limit, so 4095 bytes before it still
      // fit and 4096 do not.
      if (line_.size() + piece.size() >= kMaxHistoryLineBytes) {
        tooLong_ = true;  // counted at its end, never stored
        line_.clear();
      } else {
        line_ += piece;
      }
    }
    // The block ended inside a line; its start waits in line_ for the next Feed.
    if (end == std::string_view::npos) return;
    bytes.remove_prefix(end + 1);
    EndLine();
  }
}

void HistoryParser::Finish() {
  // A line that was too long has left line_ empty, so the flag must be asked as well.
  if (!line_.empty() || tooLong_) {
    ++skippedLines_;  // cut short: no line end
  }
  line_.clear();
  tooLong_ = false;
}

void HistoryParser::EndLine() {
  // A view into line_, so line_ may be cleared only after the last use of it.
  std::string_view line = line_;
  if (firstLine_ && line.starts_with(kByteOrderMark)) {
    line.remove_prefix(kByteOrderMark.size());
  }
  firstLine_ = false;
  // The CR is optional: lines ending in a bare LF are read too.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (tooLong_) {
    ++skippedLines_;
  } else if (line != kHistoryHeader.substr(0, kHistoryHeader.size() - 2) &&
             line != kHeaderWithoutMachine && line != kHeaderWithoutMethod) {
    if (ParseLine(line, fields_, entry_)) {
      ++entries_;
      // The sink gets a reference to the reused entry and must copy what it wants to keep.
      onEntry_(entry_);
    } else {
      ++skippedLines_;
    }
  }
  line_.clear();
  tooLong_ = false;
}

HistoryLineCounts ReadRunHistory(const HistoryParser::EntrySink& onEntry) {
  HistoryParser parser(onEntry);
  try {
    std::optional<InputFile> file = InputFile::Open(kHistoryFileName);
    if (!file) return {};
    // Entries go out as they are read, so when a later block fails the caller has already seen the
    // earlier ones.
    for (std::string_view block = file->GetBlock(); !block.empty();
         block = file->GetBlock()) {
      parser.Feed(block);
    }
    parser.Finish();
  } catch (const std::bad_alloc&) {
    // A short read passed off as the whole history would give wrong figures.
    throw FileError(kHistoryFileName, ENOMEM);
  }
  return {parser.entries(), parser.skippedLines()};
}

RunHistory ParseRunHistory(std::string_view bytes) {
  RunHistory history;
  HistoryParser parser([&history](const HistoryEntry& entry) {
    history.entries.push_back(entry);
  });
  parser.Feed(bytes);
  parser.Finish();
  history.skippedLines = parser.skippedLines();
  return history;
}

}  // namespace dorvane
