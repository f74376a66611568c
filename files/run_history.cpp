#include "files/run_history.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "files/text.h"
#include "platform/append_line.h"
#include "platform/file_error.h"

namespace dorvane {

namespace {

constexpr std::size_t kFieldCount = 9;

bool IsPrintable(char c) { return c >= 0x20 && c <= 0x7e; }

// Text fields are quoted when a reader could take them apart or trim them.
std::string CsvField(std::string_view raw) {
  const std::string text = PrintableAscii(raw);
  const bool quote =
      text.find_first_of(",\"") != std::string::npos ||
      (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// The fields of one line (without its line end), or nothing when the
// quoting is broken.
std::optional<std::vector<std::string>> SplitCsvLine(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (true) {
    std::string field;
    if (i < line.size() && line[i] == '"') {
      ++i;
      while (true) {
        if (i >= line.size()) return std::nullopt;  // no closing quote
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
      if (i < line.size() && line[i] != ',') return std::nullopt;
    } else {
      while (i < line.size() && line[i] != ',') {
        if (line[i] == '"') return std::nullopt;  // a quote inside a field
        field += line[i++];
      }
    }
    fields.push_back(std::move(field));
    if (i >= line.size()) return fields;
    ++i;  // the comma
  }
}

std::optional<std::int32_t> PositiveNumber(std::string_view text) {
  if (text.empty() || text.size() > 9 || text.front() == '0')
    return std::nullopt;
  std::int32_t value = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "S.ffffff": whole seconds (up to twelve digits) and up to six decimals.
std::optional<std::chrono::microseconds> ParseSeconds(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos
                                        ? std::string_view()
                                        : text.substr(point + 1);
  if (whole.empty() || whole.size() > 12) return std::nullopt;
  if (point != std::string_view::npos &&
      (fraction.empty() || fraction.size() > 6)) {
    return std::nullopt;
  }
  std::int64_t micro = 0;
  for (const char c : whole) {
    if (!IsDigit(c)) return std::nullopt;
    micro = micro * 10 + (c - '0');
  }
  for (std::size_t k = 0; k < 6; ++k) {
    const char c = k < fraction.size() ? fraction[k] : '0';
    if (!IsDigit(c)) return std::nullopt;
    micro = micro * 10 + (c - '0');
  }
  return std::chrono::microseconds(micro);
}

// "YYYY-MM-DDThh:mm:ss" followed by "Z" or "+hh:mm" / "-hh:mm".
bool IsIsoTime(std::string_view text) {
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

std::optional<HistoryEntry> ParseLine(std::string_view line) {
  for (const char c : line) {
    if (!IsPrintable(c)) return std::nullopt;
  }
  const auto fields = SplitCsvLine(line);
  if (!fields || fields->size() != kFieldCount) return std::nullopt;
  const std::vector<std::string>& f = *fields;
  HistoryEntry entry;
  if (!IsIsoTime(f[0])) return std::nullopt;
  entry.start = f[0];
  const auto digits = PositiveNumber(f[1]);
  const auto firstPass = ParseSeconds(f[2]);
  const auto total = ParseSeconds(f[3]);
  const auto threads = PositiveNumber(f[5]);
  if (!digits || !firstPass || !total || !threads || *firstPass > *total) {
    return std::nullopt;
  }
  entry.digits = *digits;
  entry.firstPass = *firstPass;
  entry.total = *total;
  entry.threads = *threads;
  if (!IsName(f[4]) || !IsName(f[8])) return std::nullopt;
  entry.kernel = f[4];
  entry.cpu = f[6];
  entry.version = f[8];
  if (f[7] == "true") {
    entry.verified = true;
  } else if (f[7] != "false") {
    return std::nullopt;
  }
  return entry;
}

}  // namespace

std::string PreciseSecondsText(std::chrono::microseconds time) {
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
      inSequence = byte >= 0xC0u;
    }
  }
  return ascii;
}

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
  line += kLineEnd;
  return line;
}

void AppendHistoryEntry(const HistoryEntry& entry) {
  AppendWholeLine(kHistoryFileName, HistoryLine(entry), kHistoryHeader);
}

RunHistory ParseRunHistory(std::string_view bytes) {
  RunHistory history;
  const std::string_view header =
      kHistoryHeader.substr(0, kHistoryHeader.size() - 2);
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) {
      ++history.skippedLines;  // cut short: no line end
      break;
    }
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == header) continue;
    if (std::optional<HistoryEntry> entry = ParseLine(line)) {
      history.entries.push_back(std::move(*entry));
    } else {
      ++history.skippedLines;
    }
  }
  return history;
}

RunHistory ReadRunHistory() {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(kHistoryFileName, error);
  if (status.type() == fs::file_type::not_found) return {};
  if (error) throw FileError(kHistoryFileName, error.value());
  if (status.type() == fs::file_type::directory) {
    throw FileError(kHistoryFileName, EISDIR);
  }
  // Opening a pipe or a device could block or read without end.
  if (status.type() != fs::file_type::regular) {
    throw FileError(kHistoryFileName, EINVAL);
  }
  std::ifstream in(kHistoryFileName, std::ios::binary);
  if (!in) throw FileError(kHistoryFileName, errno != 0 ? errno : EIO);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw FileError(kHistoryFileName, EIO);
  return ParseRunHistory(bytes.str());
}

}  // namespace dorvane
