/*
 * Converts the whole text with a single iconv call and turns any refusal into an exception.
 */
#include <iconv.h>

#include <stdexcept>

#include "tests/support/cp932_reference.h"

namespace dorvane::testing {

std::string Cp932Reference(const std::string& utf8) {
  iconv_t converter = iconv_open("CP932", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error("iconv has no CP932 converter");
  }
  std::string input = utf8;
  // A CP932 character takes at most two bytes and comes from at least one byte of UTF-8, so the
  // output cannot run out of room.
  std::string output(utf8.size() * 2 + 4, '\0');
  char* in = input.data();
  std::size_t inLeft = input.size();
  char* out = output.data();
  std::size_t outLeft = output.size();
  const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
  iconv_close(converter);
  if (result == static_cast<std::size_t>(-1)) {
    throw std::invalid_argument("iconv refused " + utf8);
  }
  // outLeft counts the bytes iconv did not fill.
  output.resize(output.size() - outLeft);
  return output;
}

}  // namespace dorvane::testing
