// The result file to share (dorvane-cli --result FILE): what ran, on what
// machine, how long it took, how it was checked, the last digits and the
// SHA-256 of pi.dat as it lies on disk, in plain "name: value" lines (ASCII,
// CR LF), ending in a checksum keyed to the program:
//
//   dorvane result 1
//   digits: 100000
//   method: machin
//   ...
//   checksum: hmac-sha256 3f1c...
//
// The checksum is HMAC-SHA256 under kSharedResultKey of every byte before
// its line, so that a time, a count or a hash edited by hand is detected.
// The key is in the program for anyone to read: the checksum tells an
// edited file from an untouched one, it cannot prove who wrote it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane {

// The first line of the file, without its line end.
inline constexpr std::string_view kSharedResultHeader = "dorvane result 1";

// The key of the checksum. No secret: it is written here.
inline constexpr std::string_view kSharedResultKey =
    "dorvane result file 1: this key is in the program for anyone to read";

// One "name: value" line. A value is printable ASCII (PrintableAscii).
struct SharedResultField {
  std::string name;
  std::string value;
  bool operator==(const SharedResultField&) const = default;
};

// The file's fields in their order, the names the program writes:
// "digits", "method", "threads", "requested_threads", "kernel", "started",
// "first_pass_seconds", "total_seconds", "verified", "check",
// "check_seconds", "last_digits", "pi_dat_sha256", "digits_sha256",
// "version", "cpu", "logical_processors", "physical_cores",
// "memory_bytes", "os", "os_version", "timer", "timer_resolution_seconds".
std::span<const std::string_view> SharedResultFieldNames();

// The file's bytes: the header, one line per field, the checksum line.
std::string SharedResultText(std::span<const SharedResultField> fields);

// The checksum line's value for the bytes before it: "hmac-sha256 " and 64
// lower-case hexadecimal digits.
std::string SharedResultChecksum(std::string_view bytes);

// What a check of a file found.
enum class SharedResultVerdict {
  Intact,          // the checksum matches the lines
  Edited,          // a result file whose lines or checksum were changed
  NotAResultFile,  // not of the program's layout at all
};

struct SharedResultCheck {
  SharedResultVerdict verdict = SharedResultVerdict::NotAResultFile;
  std::vector<SharedResultField> fields;  // as read, when of the layout
  // The value of the field of that name; none when it is not there.
  std::optional<std::string_view> Value(std::string_view name) const;
};

// Checks a file's bytes: its layout (the header, the fields of
// SharedResultFieldNames in their order, the checksum line, CR LF line
// ends, nothing after), then its checksum.
SharedResultCheck CheckSharedResultText(std::string_view bytes);

// Reads and checks fileName. Throws FileError naming it when it cannot be
// read (missing, not a regular file, longer than any result file).
SharedResultCheck CheckSharedResultFile(const std::string& fileName);

// True when fileName is, or is another name of, one of the program's own
// data files (kiroku.dat, pai.dat, pi.dat, pi.log, pi-history.csv,
// pi-history.digest), in this folder or another: never replaced by a result
// file.
bool IsProgramDataFile(const std::string& fileName);

// Writes the file beside fileName and renames it over (AtomicFile). Throws
// FileError naming fileName when it cannot be written, or when it is one of
// the program's data files (IsProgramDataFile), which is left as it was.
void WriteSharedResult(const std::string& fileName,
                       std::span<const SharedResultField> fields);

// What a result file says of pi.dat: the SHA-256 of its bytes as they lie
// on disk (as sha256sum gives it) and its last decimals.
struct ResultFileDigest {
  std::string sha256;
  std::string lastDigits;
};

// Reads "pi.dat" in the current folder block by block. Throws FileError
// naming it when it cannot be read.
ResultFileDigest DigestResultFile(std::size_t lastDigitCount);

}  // namespace dorvane
