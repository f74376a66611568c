// The checks of the stages after the series: true results pass, results
// one unit off or one bit off fail.
#include "engine/chudnovsky/stage_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/chudnovsky/integer.h"
#include "engine/chudnovsky/residues.h"

namespace dorvane::chudnovsky {
namespace {

// A number of about `bits` bits with every limb busy.
Integer Busy(unsigned long bits, unsigned long seed) {
  Integer x;
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, seed);
  mpz_urandomb(x, state, bits);
  mpz_setbit(x, bits - 1);
  gmp_randclear(state);
  return x;
}

// v as a GMP integer, whatever the width of unsigned long (32 bits on
// Windows).
Integer Of(std::uint64_t v) {
  Integer x(static_cast<unsigned long>(v >> 32));
  mpz_mul_2exp(x, x, 32);
  mpz_add_ui(x, x, static_cast<unsigned long>(v & 0xffffffffu));
  return x;
}

// x mod p by GMP's own division.
std::uint64_t GmpMod(mpz_srcptr x, std::uint64_t p) {
  Integer r;
  mpz_fdiv_r(r, x, Of(p));
  return mpz_getlimbn(r, 0);
}

// The residues by folding agree with GMP's own remainder: one limb at the
// primes' edges, numbers with every limb busy or at its largest, in one
// part and in several, on one thread and two.
TEST(Residues, AgreeWithGmpsRemainder) {
  std::vector<Integer> xs;
  for (const std::uint64_t p : kCheckPrimes) {
    for (const std::uint64_t v :
         {p - 1, p, p + 1, 2 * p - 1, 2 * p, ~std::uint64_t{0}}) {
      xs.push_back(Of(v));
    }
  }
  Integer ones;
  mpz_setbit(ones, 64 * 9000);
  mpz_sub_ui(ones, ones, 1);
  xs.push_back(std::move(ones));
  for (const unsigned long bits :
       {1ul, 63ul, 64ul, 65ul, 1'000'000ul, 20'000'000ul}) {
    xs.push_back(Busy(bits, bits));
  }
  for (const Integer& x : xs) {
    for (const int threads : {1, 2}) {
      const Residues r = ResiduesOf(x, threads);
      for (std::size_t i = 0; i < kCheckPrimes.size(); ++i) {
        EXPECT_EQ(r[i], GmpMod(x, kCheckPrimes[i]))
            << mpz_sizeinbase(x, 2) << " bits, prime " << i;
      }
    }
  }
}

struct Off {
  const char* name;
  long change;  // added to the true result; 0 for it unchanged
  bool flipBit;
  bool holds;
};

class StageChecks : public ::testing::TestWithParam<Off> {
 protected:
  // Applies the case's change to x.
  void Spoil(Integer& x) const {
    const Off c = GetParam();
    if (c.change > 0) mpz_add_ui(x, x, static_cast<unsigned long>(c.change));
    if (c.change < 0) mpz_sub_ui(x, x, static_cast<unsigned long>(-c.change));
    if (c.flipBit) FlipMiddleBit(x);
  }
};

TEST_P(StageChecks, SquareRoot) {
  for (const int threads : {1, 2}) {
    const Integer radicand = Busy(3'000'000, 1);
    Integer root;
    mpz_sqrt(root, radicand);
    Spoil(root);
    EXPECT_EQ(SquareRootHolds(root, radicand, threads), GetParam().holds);
  }
}

// The root of a square, and of the number just below the next square: the
// bounds are right at both ends.
TEST(StageChecksBounds, SquareRootAtBothEnds) {
  Integer root = Busy(100'000, 2);
  Integer radicand;
  mpz_mul(radicand, root, root);
  EXPECT_TRUE(SquareRootHolds(root, radicand, 1));
  mpz_sub_ui(radicand, radicand, 1);
  EXPECT_FALSE(SquareRootHolds(root, radicand, 1));
  mpz_add_ui(root, root, 1);
  mpz_mul(radicand, root, root);
  mpz_sub_ui(radicand, radicand, 1);
  mpz_sub_ui(root, root, 1);
  EXPECT_TRUE(SquareRootHolds(root, radicand, 1));
  mpz_add_ui(radicand, radicand, 1);
  EXPECT_FALSE(SquareRootHolds(root, radicand, 1));
}

TEST_P(StageChecks, Quotient) {
  for (const int threads : {1, 2}) {
    const Integer numerator = Busy(3'000'000, 3);
    const Integer divisor = Busy(1'400'000, 4);
    Integer quotient;
    mpz_tdiv_q(quotient, numerator, divisor);
    Spoil(quotient);
    EXPECT_EQ(QuotientHolds(quotient, numerator, divisor, threads),
              GetParam().holds);
  }
}

TEST_P(StageChecks, Product) {
  for (const int threads : {1, 2}) {
    const Integer a = Busy(1'500'000, 5);
    const Integer b = Busy(1'400'000, 6);
    Integer product;
    mpz_mul(product, a, b);
    mpz_mul_ui(product, product, 426880);
    Spoil(product);
    EXPECT_EQ(ProductHolds(product, a, b, 426880, threads), GetParam().holds);
  }
}

TEST_P(StageChecks, Power) {
  Integer power;
  mpz_ui_pow_ui(power, 10, 300'000);
  Spoil(power);
  EXPECT_EQ(PowerHolds(power, 10, 300'000, 2), GetParam().holds);
}

std::string OffName(const ::testing::TestParamInfo<Off>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Results, StageChecks,
                         ::testing::Values(Off{"True", 0, false, true},
                                           Off{"OneMore", 1, false, false},
                                           Off{"OneLess", -1, false, false},
                                           Off{"OneBitFlipped", 0, true,
                                               false}),
                         OffName);

}  // namespace
}  // namespace dorvane::chudnovsky
