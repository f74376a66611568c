// CP932 from the table that glibc's iconv wrote (fixture_files.h). CP932 has
// no shift states, so converting a text character by character gives what
// iconv gives for the whole text.
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>

#include "tests/support/cp932_reference.h"
#include "tests/support/fixture_files.h"

namespace dorvane::testing {

namespace {

// The fixture is parsed on the first call and kept for the later ones. If loading throws, the
// static stays uninitialised and the next call tries again.
const std::map<char32_t, std::string>& Table() {
  static const std::map<char32_t, std::string> table = [] {
    std::map<char32_t, std::string> entries;
    std::istringstream lines(ReadFixture(kCp932Fixture));
    std::string codePoint;
    std::string bytes;
    while (lines >> codePoint >> bytes) {
      std::string converted;
      // Each pair of hexadecimal digits becomes one byte: "82A0" gives 0x82 and 0xA0.
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        converted +=
            static_cast<char>(std::stoul(bytes.substr(i, 2), nullptr, 16));
      }
      entries[static_cast<char32_t>(std::stoul(codePoint, nullptr, 16))] =
          converted;
    }
    if (entries.size() < 128) throw std::runtime_error("CP932 table too short");
    return entries;
  }();
  return table;
}

[[noreturn]] void Refuse(const std::string& utf8) {
  throw std::invalid_argument("CP932 table refused " + utf8);
}

}  // namespace

std::string Cp932Reference(const std::string& utf8) {
  std::string output;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[pos]);
    const int length = lead < 0x80    ? 1
                       : lead >= 0xF0 ? 4
                       : lead >= 0xE0 ? 3
                       : lead >= 0xC0 ? 2
                                      : 0;
    // A continuation byte in the lead's place has length 0. A sequence that runs past the end is
    // refused here, before the loop below could read beyond the text.
    if (length == 0 || pos + length > utf8.size()) Refuse(utf8);
    // The mask keeps the lead's payload bits: 0x0F for three bytes. E3 81 82 starts with 3, grows
    // to 0xC1 and ends as 0x3042, whose entry is 82A0.
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(utf8[pos + i]);
      if ((next & 0xC0) != 0x80) Refuse(utf8);
      value = (value << 6) | (next & 0x3F);
    }
    pos += length;
    const auto entry = Table().find(value);
    if (entry == Table().end()) Refuse(utf8);
    output += entry->second;
  }
  return output;
}

}  // namespace dorvane::testing
