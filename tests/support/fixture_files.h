// Reference data for builds that cannot link the references themselves (the
// Windows build has no MPFR and no iconv). The native build writes these
// files from MPFR and the C library's iconv (make_fixtures.cpp); the other
// build reads them from the folder given as DORVANE_TEST_FIXTURES.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace dorvane::testing {

// The decimals of pi after "3.", cut off, on one line.
inline constexpr const char* kPiDecimalsFixture = "pi-decimals.txt";
inline constexpr int kPiDecimalsInFixture = 120000;

// One line per Unicode code point up to U+FFFF that CP932 has: the code
// point and its bytes, both in hexadecimal ("3042 82A0").
inline constexpr const char* kCp932Fixture = "cp932.txt";

#ifdef DORVANE_TEST_FIXTURES
// The bytes of one fixture file; throws std::runtime_error when it cannot
// be read, naming it.
inline std::string ReadFixture(const std::string& name) {
  const std::string path = std::string(DORVANE_TEST_FIXTURES) + "/" + name;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) throw std::runtime_error("cannot read test fixture " + path);
  return bytes.str();
}
#endif

}  // namespace dorvane::testing
