// The C library's own converter to code page 932, as an independent check
// of the program's Shift-JIS bytes.
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace dorvane::testing {

// The CP932 bytes of utf8, converted by iconv; fails the test when the
// converter is missing or refuses the text.
inline std::string IconvCp932(const std::string& utf8) {
  iconv_t converter = iconv_open("CP932", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv has no CP932 converter";
    return {};
  }
  std::string input = utf8;
  std::string output(utf8.size() * 2 + 4, '\0');
  char* in = input.data();
  std::size_t inLeft = input.size();
  char* out = output.data();
  std::size_t outLeft = output.size();
  const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
  iconv_close(converter);
  EXPECT_NE(result, static_cast<std::size_t>(-1)) << "iconv refused " << utf8;
  output.resize(output.size() - outLeft);
  return output;
}

}  // namespace dorvane::testing
