#include "commands/fingerprint.h"

#include <array>
#include <utility>

namespace dorvane {

namespace {

// FNV-1a of "3.", the first n decimals of pi and "e0", for n = 10000 ..
// 100000. The commands' tests recompute them from an independent source.
constexpr std::array<std::pair<std::int32_t, std::uint64_t>, 10> kExpected = {{
    {10000, 0xac652510c1826a35ull},
    {20000, 0x4692824d86fa7a09ull},
    {30000, 0x1e7005bc539b48dcull},
    {40000, 0xcfa77ec9c272fde6ull},
    {50000, 0xb1f83950a1d689b0ull},
    {60000, 0x5854e28a7ca1e3a3ull},
    {70000, 0x678abdadf63a0dfaull},
    {80000, 0x8ad074efbcfca8abull},
    {90000, 0x5f75ace5a16c8e61ull},
    {100000, 0xbaa8eb4b61251bd8ull},
}};

}  // namespace

std::uint64_t ResultFingerprint(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::optional<std::uint64_t> ExpectedFingerprint(std::int32_t digitCount) {
  for (const auto& [count, fingerprint] : kExpected) {
    if (count == digitCount) return fingerprint;
  }
  return std::nullopt;
}

bool IsTrueExpansion(std::int32_t digitCount, std::string_view text) {
  const std::optional<std::uint64_t> expected = ExpectedFingerprint(digitCount);
  return expected && ResultFingerprint(text) == *expected;
}

}  // namespace dorvane
