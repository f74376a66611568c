/*
 * Picks the bytes that keep an appended line from running into the file's last one.
 */
#include "platform/append_line.h"

namespace dorvane {

std::string_view BytesBeforeLine(std::uint64_t size, int lastByte,
                                 std::string_view headerOfEmptyFile) {
  if (size == 0) return headerOfEmptyFile;
  // Callers also pass '\n' for a file they cannot read, which then gains no line end.
  if (lastByte == '\n') return {};
  if (lastByte == '\r') return "\n";
  return "\r\n";
}

}  // namespace dorvane
