// The digit extraction and the residues against plain big-integer
// arithmetic on MPFR's decimals.
#include "engine/chudnovsky/hex_digits.h"

#include <gmp.h>
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/chudnovsky/residues.h"
#include "tests/support/pi_reference.h"

namespace dorvane::chudnovsky {
namespace {

// floor(2^64 frac(16^position pi)) from MPFR's decimals.
std::uint64_t ReferenceBits(std::int64_t position) {
  // Multiplying by 2^bits moves the binary point right by 4 bits per hex digit skipped, then by
  // the 64 bits wanted; position 1 gives 68.
  const std::int64_t bits = 4 * position + 64;
  // The 64 guard bits and 10 extra digits keep the error from cutting off the decimals, once
  // scaled by 2^bits, far below one unit of the result. Position 0 gives ceil(128 * 0.30103) + 10
  // = 49 digits.
  const auto digits = static_cast<std::int32_t>(
      std::ceil(static_cast<double>(bits + 64) * std::log10(2.0)) + 10);
  std::string text = "3";
  text.append(testing::PiDecimals(digits));
  mpz_t value, scale;
  mpz_init_set_str(value, text.c_str(), 10);
  mpz_init(scale);
  mpz_ui_pow_ui(scale, 10, static_cast<unsigned long>(digits));
  mpz_mul_2exp(value, value, static_cast<mp_bitcnt_t>(bits));
  mpz_tdiv_q(value, value, scale);
  // The lowest limb is the value mod 2^64, which drops the integer part 3 and the hex digits
  // before position.
  const std::uint64_t result = mpz_getlimbn(value, 0);
  mpz_clears(value, scale, nullptr);
  return result;
}

class HexDigits : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(HexDigits, MatchPisBits) {
  const std::int64_t position = GetParam();
  const std::uint64_t expected = ReferenceBits(position);
  for (const int threads : {1, 2}) {
    const std::uint64_t difference = PiBitsAfter(position, threads) - expected;
    const std::uint64_t tolerance = HexDigitsError(position);
    // The subtraction wraps mod 2^64, so either order of the two values must pass: a result one
    // below expected gives 2^64 - 1, whose negation is 1.
    EXPECT_TRUE(difference <= tolerance || -difference <= tolerance)
        << "position " << position << ", " << threads << " threads";
  }
}

INSTANTIATE_TEST_SUITE_P(Positions, HexDigits,
                         ::testing::Values(0, 1, 7, 1000, 12'345, 90'000));

TEST(HexDigits, TheVectorPathsAgreeWithTheScalarOne) {
  // Both within the error bound of pi, so within twice of each other. Up to
  // 2,000,001 the moduli are narrow (below 2^26); 8,388,608 has both kinds
  // of terms, and the wide vector path (fused multiply-adds) takes the
  // moduli above 2^26 where the CPU has them: at 20,000,001 squares of
  // residues above 2^27, no longer exact in one double. Every instruction
  // set compiled in that this CPU runs, the portable one included.
  std::vector<std::pair<std::int64_t, std::uint64_t>> scalar;
  for (const std::int64_t position :
       {0, 5, 123'457, 2'000'001, 8'388'608, 20'000'001}) {
    scalar.emplace_back(position, PiBitsAfter(position, 2, true));
  }
  const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
  for (const std::int64_t target : targets) {
    hwy::SetSupportedTargetsForTest(target);
    for (const auto& [position, expected] : scalar) {
      // The other targets, some of them slow, up to 2,000,001: their
      // arithmetic is the best one's, operation for operation.
      if (position > 2'000'001 && target != targets.front()) {
        continue;
      }
      const std::uint64_t difference = PiBitsAfter(position, 2) - expected;
      const std::uint64_t tolerance = 2 * HexDigitsError(position);
      EXPECT_TRUE(difference <= tolerance || -difference <= tolerance)
          << position << " on " << hwy::TargetName(target);
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

TEST(HexDigits, TheFirstOnesAreKnown) {
  // pi = 3.243F6A8885A308D313198A2E...
  const std::uint64_t difference = PiBitsAfter(0, 1) - 0x243F6A8885A308D3u;
  // Adding the bound first turns the two-sided check into one comparison: a difference of -bound
  // wraps to 0, +bound gives 2 * bound, and anything lower wraps to a huge value.
  EXPECT_LE(difference + HexDigitsError(0), 2 * HexDigitsError(0));
}

TEST(Residues, ThePrimesArePrime) {
  for (const std::uint64_t p : kCheckPrimes) {
    mpz_t z;
    mpz_init(z);
    mpz_import(z, 1, 1, sizeof p, 0, 0, &p);
    // GMP returns 0 only for a certain composite; 1 (probably prime) and 2 (prime) both pass.
    EXPECT_NE(mpz_probab_prime_p(z, 40), 0) << p;
    mpz_clear(z);
  }
}

TEST(Residues, OfTextAndNumberAgree) {
  // Long enough for the halves on two threads, with a text fed in uneven
  // pieces.
  std::string text = "3";
  text.append(testing::PiDecimals(100'000));
  mpz_t value;
  mpz_init_set_str(value, text.c_str(), 10);
  DecimalResidues fed;
  // The 100'001 characters make 128 pieces of 777 and a last one of 545, where substr stops at the
  // end of the text.
  for (std::size_t at = 0; at < text.size(); at += 777) {
    fed.Feed(std::string_view(text).substr(at, 777));
  }
  for (const int threads : {1, 2}) {
    EXPECT_EQ(ResiduesOf(value, threads), fed.Value());
  }
  mpz_clear(value);
}

}  // namespace
}  // namespace dorvane::chudnovsky
