// Writes the reference data of fixture_files.h into the folder given as the
// only argument, from MPFR and glibc's iconv, for test builds that can link
// neither.
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tests/support/cp932_reference.h"
#include "tests/support/fixture_files.h"
#include "tests/support/pi_reference.h"

namespace {

// Three bytes are the longest form needed, as main stops at U+FFFF. U+3042 becomes E3 81 82.
std::string Utf8(char32_t c) {
  std::string text;
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
  return text;
}

void WriteFile(const std::string& path, const std::string& content) {
  // The content goes to a temporary name first, so a failed write does not leave half a fixture
  // under the real one.
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
    // Flushing brings a write error out while it can still be reported; the end of the block then
    // closes the file before it is renamed.
    if (!out.flush()) throw std::runtime_error("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    throw std::runtime_error("cannot rename " + temporary);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace dorvane::testing;
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fixtures FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  try {
    WriteFile(folder + "/" + kPiDecimalsFixture,
              PiDecimals(kPiDecimalsInFixture) + "\n");
    std::string table;
    // char32_t can count past 0xFFFF, which a 16-bit type could not, so the loop ends.
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
      // Surrogates are not characters and have no valid UTF-8 form.
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      std::string bytes;
      // Only a refused character is skipped. A missing converter raises std::runtime_error, which
      // reaches the outer handler and ends the run with 1.
      try {
        bytes = Cp932Reference(Utf8(c));
      } catch (const std::invalid_argument&) {
        continue;  // CP932 has no such character
      }
      char line[32];
      std::snprintf(line, sizeof line, "%04X ", static_cast<unsigned>(c));
      table += line;
      for (const char b : bytes) {
        // Without the cast, a negative char such as 0x82 would print as FFFFFF82.
        std::snprintf(line, sizeof line, "%02X", static_cast<unsigned char>(b));
        table += line;
      }
      table += '\n';
    }
    WriteFile(folder + "/" + kCp932Fixture, table);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "make_fixtures: %s\n", failure.what());
    return 1;
  }
  return 0;
}
