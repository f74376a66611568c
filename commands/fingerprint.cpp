#include "commands/fingerprint.h"

#include <array>

#include "engine/digit_counts.h"

namespace dorvane {

namespace {

// FNV-1a of "3.", the first DigitCountOf(i) decimals of pi and "e0", for
// each size index i. The commands' tests recompute them from an independent
// source.
constexpr std::array<std::uint64_t, kSizeCount> kExpected = {
    0xac652510c1826a35ull,  // 10000
    0x4692824d86fa7a09ull,  // 20000
    0x1e7005bc539b48dcull,  // 30000
    0xcfa77ec9c272fde6ull,  // 40000
    0xb1f83950a1d689b0ull,  // 50000
    0x5854e28a7ca1e3a3ull,  // 60000
    0x678abdadf63a0dfaull,  // 70000
    0x8ad074efbcfca8abull,  // 80000
    0x5f75ace5a16c8e61ull,  // 90000
    0xbaa8eb4b61251bd8ull,  // 100000
};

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
  const std::optional<std::int32_t> sizeIndex = SizeIndexOf(digitCount);
  if (!sizeIndex) return std::nullopt;
  return kExpected[static_cast<std::size_t>(*sizeIndex)];
}

bool IsTrueExpansion(std::int32_t digitCount, std::string_view text) {
  const std::optional<std::uint64_t> expected = ExpectedFingerprint(digitCount);
  return expected && ResultFingerprint(text) == *expected;
}

}  // namespace dorvane
