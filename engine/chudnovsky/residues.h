// Numbers reduced modulo a few primes below 2^62: a cheap fingerprint that
// ties the decimal text to the binary value by other arithmetic than the
// conversion's.
#pragma once

#include <gmp.h>

#include <array>
#include <cstdint>
#include <stop_token>
#include <string_view>

namespace dorvane::chudnovsky {

// Primes below 2^62, each checked by a test: 2^61 - 1, 2^62 - 57, 2^62 - 87.
inline constexpr std::array<std::uint64_t, 3> kCheckPrimes = {
    (std::uint64_t{1} << 61) - 1, (std::uint64_t{1} << 62) - 57,
    (std::uint64_t{1} << 62) - 87};

using Residues = std::array<std::uint64_t, kCheckPrimes.size()>;

std::uint64_t MulMod(std::uint64_t a, std::uint64_t b, std::uint64_t p);
std::uint64_t PowMod(std::uint64_t base, std::uint64_t exponent,
                     std::uint64_t p);

// x (x >= 0) modulo each prime, the limbs shared out over up to `threads`
// threads.
Residues ResiduesOf(mpz_srcptr x, int threads,
                    const std::stop_token& stop = {});

// base^exponent modulo each prime.
Residues PowResidues(std::uint64_t base, std::uint64_t exponent);

// The value of a decimal text modulo each prime, fed in pieces from the
// most significant digit on. Characters other than digits are skipped.
class DecimalResidues {
 public:
  void Feed(std::string_view text);
  // The value of every digit fed so far.
  Residues Value() const;

 private:
  static constexpr int kGroupDigits = 18;
  Residues value_{};
  std::uint64_t group_ = 0;
  int groupDigits_ = 0;
};

}  // namespace dorvane::chudnovsky
