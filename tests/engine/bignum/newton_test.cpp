// Newton's quotients and roots against GMP's, over sizes around the
// methods' precision steps and their start, and operands whose remainders
// sit at the edges.
#include "engine/bignum/newton.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/bignum/number.h"
#include "engine/stop.h"
#include "tests/engine/bignum/stand_in.h"

namespace dorvane::bignum {
namespace {

using testing::OnThreads;

// Checks Divide, Divisor and SquareRoot against GMP's own quotients and roots. Operands come from
// Fill with fixed seeds, so a failing case recurs with the same numbers. For the two case tables,
// MakeDividend or MakeRadicand turns a row into an operand, GMP computes the expected value, and
// the method then runs once for each thread count listed here. The GmpFinishes counter is read
// before those runs and must be unchanged after them, so a correct result alone does not pass.
// Smaller tests cover outputs that alias inputs, refused operands, one divisor reused for several
// dividends, and progress and stop requests.
constexpr int kThreads[] = {1, 2, 3, 4, 8, 16, 64};

enum class Pattern { kRandom, kRuns, kOnes };

// A number of exactly `bits` bits (at least 1).
void Fill(mpz_ptr x, std::int64_t bits, Pattern pattern, unsigned seed) {
  // bits must be at least 1: the last step sets bit n - 1, and for 0 the unsigned index would wrap
  // to a huge one.
  const auto n = static_cast<mp_bitcnt_t>(bits);
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, seed);
  switch (pattern) {
    case Pattern::kRandom:
      mpz_urandomb(x, state, n);
      break;
    case Pattern::kRuns:  // long runs of ones and zeros
      mpz_rrandomb(x, state, n);
      break;
    case Pattern::kOnes:
      // x may hold an earlier value, and mpz_setbit changes a single bit, so it is cleared first.
      mpz_set_ui(x, 0);
      break;
  }
  gmp_randclear(state);
  if (pattern == Pattern::kOnes) {
    // 2^n - 1 is n ones: for n = 4, 16 - 1 = 15. The seed plays no part here, so two calls with
    // the same length give the same number.
    mpz_setbit(x, n);
    mpz_sub_ui(x, x, 1);
  }
  // The random value can have zeros at the top; setting its highest bit makes the length exact.
  // With bits = 1 the result is therefore 1, whatever the pattern, which is how the DivisorOne
  // case gets its divisor.
  mpz_setbit(x, n - 1);
}

// Failure messages give the length only, as the operands run to millions of digits. Zero reads as
// "1 bits", since mpz_sizeinbase returns 1 for it.
std::string Describe(mpz_srcptr x) {
  return std::to_string(mpz_sizeinbase(x, 2)) + " bits";
}

// How n is made from d.
enum class Shape {
  kPlain,         // n of its own bits
  kRemainderMax,  // n = d q + d - 1, q all ones: the quotient's carries
  kExact,         // n = d q
  kExactMinus1,   // n = d q - 1
};

struct DivisionCase {
  // Becomes part of the test's name, so it must be unique in its table and purely alphanumeric, as
  // GoogleTest requires.
  const char* name;
  // The exact length of n only for kPlain. The other shapes use nBits - dBits as the length of q,
  // and their product can come out a bit shorter than nBits.
  std::int64_t nBits;
  std::int64_t dBits;
  // Shapes d, and n too when the shape is kPlain; otherwise n follows from d and q.
  Pattern pattern;
  Shape shape;
};

constexpr std::int64_t kLimb = 64;

// The methods' start is at 2^14 bits: sizes around it, around powers of
// two, balanced (as pi's final division) and long or short quotients.
const DivisionCase kDivisions[] = {
    {"OneLimb", 64, 30, Pattern::kRandom, Shape::kPlain},
    {"SmallerThanDivisor", 5000 * kLimb, 5000 * kLimb + 1, Pattern::kRandom,
     Shape::kPlain},
    {"EqualLength", 5000 * kLimb, 5000 * kLimb, Pattern::kOnes, Shape::kPlain},
    {"DivisorOne", 3000 * kLimb, 1, Pattern::kRandom, Shape::kPlain},
    {"DivisorOneLimb", 3000 * kLimb, 50, Pattern::kRuns, Shape::kPlain},
    {"QuotientBelowStart", 600 * kLimb, 345 * kLimb, Pattern::kRandom,
     Shape::kPlain},
    {"QuotientAtStart", 512 * kLimb, 256 * kLimb + 1, Pattern::kRandom,
     Shape::kPlain},
    {"QuotientJustAboveStart", 512 * kLimb + 2, 256 * kLimb, Pattern::kRuns,
     Shape::kPlain},
    {"Balanced1023", 2046 * kLimb, 1023 * kLimb, Pattern::kRandom,
     Shape::kPlain},
    {"Balanced1024", 2048 * kLimb, 1024 * kLimb, Pattern::kRuns,
     Shape::kRemainderMax},
    {"Balanced1025", 2050 * kLimb, 1025 * kLimb, Pattern::kOnes,
     Shape::kExactMinus1},
    {"LongQuotient", 40000 * kLimb, 700 * kLimb, Pattern::kRandom,
     Shape::kPlain},
    {"ShortQuotientLongDivisor", 20300 * kLimb, 20000 * kLimb, Pattern::kRandom,
     Shape::kPlain},
    {"Exact65536", 2 * 65536 * kLimb, 65536 * kLimb, Pattern::kRandom,
     Shape::kExact},
    {"Carries65537", 2 * 65537 * kLimb, 65537 * kLimb, Pattern::kOnes,
     Shape::kRemainderMax},
    {"Runs65535", 2 * 65535 * kLimb + 7, 65535 * kLimb, Pattern::kRuns,
     Shape::kExactMinus1},
    {"Large", 600000 * kLimb, 300000 * kLimb - 3, Pattern::kRandom,
     Shape::kPlain},
};

// With d = 5 and a 3-bit q = 7: kExact gives 35, kRemainderMax gives 39 = 5 * 7 + 4, and
// kExactMinus1 gives 34 = 5 * 6 + 4. The last two leave the largest remainder, d - 1, so a
// quotient estimate off by one unit shows.
void MakeDividend(mpz_ptr n, mpz_srcptr d, const DivisionCase& c) {
  if (c.shape == Shape::kPlain) {
    // A seed other than the divisor's 11 against 7, so that random operands of equal length
    // differ. Under kOnes they do not: EqualLength divides a number by itself, with quotient 1.
    Fill(n, c.nBits, c.pattern, 11);
    return;
  }
  // q all ones, so that adding d - 1 or taking 1 carries all the way.
  Integer q;
  const std::int64_t qBits = c.nBits - c.dBits;
  mpz_setbit(q, static_cast<mp_bitcnt_t>(qBits));
  mpz_sub_ui(q, q, 1);
  mpz_mul(n, d, q);
  if (c.shape == Shape::kRemainderMax) {
    mpz_add(n, n, d);
    mpz_sub_ui(n, n, 1);
  } else if (c.shape == Shape::kExactMinus1) {
    mpz_sub_ui(n, n, 1);
  }
}

class NewtonDivision : public ::testing::TestWithParam<DivisionCase> {};

TEST_P(NewtonDivision, EqualsGmpsQuotient) {
  const DivisionCase& c = GetParam();
  Integer n, d, expected;
  Fill(d, c.dBits, c.pattern, 7);
  MakeDividend(n, d, c);
  mpz_tdiv_q(expected, n, d);
  // Read after GMP's own division and before the first Divide, so that the comparison at the end
  // covers just the calls under test.
  const std::int64_t finishes = GmpFinishes();
  for (const int threads : kThreads) {
    // A fresh quotient for each thread count, so that a result left by the previous run cannot
    // pass for this one.
    Integer q;
    Divide(q, n, d, OnThreads(threads));
    EXPECT_EQ(mpz_cmp(q, expected), 0) << Describe(n) << " / " << Describe(d)
                                       << " on " << threads << " threads";
  }
  EXPECT_EQ(GmpFinishes(), finishes) << "estimates too far off";
}

INSTANTIATE_TEST_SUITE_P(Sizes, NewtonDivision, ::testing::ValuesIn(kDivisions),
                         [](const ::testing::TestParamInfo<DivisionCase>& row) {
                           return std::string(row.param.name);
                         });

TEST(NewtonDivision, QuotientMayOverwriteEitherOperand) {
  Integer n, d, expected;
  Fill(n, 3000 * kLimb, Pattern::kRandom, 3);
  Fill(d, 1400 * kLimb, Pattern::kRandom, 4);
  mpz_tdiv_q(expected, n, d);
  // Each call overwrites one operand, so each works on a copy; the second call still needs the
  // original n.
  Integer intoN, intoD;
  mpz_set(intoN, n);
  mpz_set(intoD, d);
  Divide(intoN, intoN, d, OnThreads(2));
  Divide(intoD, n, intoD, OnThreads(2));
  EXPECT_EQ(mpz_cmp(intoN, expected), 0);
  EXPECT_EQ(mpz_cmp(intoD, expected), 0);
}

// The 5 serves as a valid dividend in the first and third calls and as a valid divisor in the
// second, so each call has a single operand to refuse.
TEST(NewtonDivision, RefusesZeroAndNegativeOperands) {
  Integer n(5), zero, negative;
  mpz_set_si(negative, -3);
  Integer q;
  EXPECT_THROW(Divide(q, n, zero), std::domain_error);
  EXPECT_THROW(Divide(q, negative, n), std::domain_error);
  EXPECT_THROW(Divide(q, n, negative), std::domain_error);
}

TEST(NewtonDivision, OnGmpsOwnProductWhenNoneIsGiven) {
  Integer n, d, q, expected;
  Fill(n, 8000 * kLimb, Pattern::kRandom, 5);
  Fill(d, 4000 * kLimb, Pattern::kRandom, 6);
  mpz_tdiv_q(expected, n, d);
  // No options are passed, so this checks a quotient computed with the defaults instead of those
  // from OnThreads.
  Divide(q, n, d);
  EXPECT_EQ(mpz_cmp(q, expected), 0);
}

// One reciprocal for many dividends, as the conversion and pi's division
// use it: every n below d 2^quotientBits, from 0 to the largest.
TEST(NewtonDivisor, DividesEveryDividendItWasPreparedFor) {
  constexpr std::int64_t kQuotientBits = 3000 * kLimb;
  Integer d;
  Fill(d, 2500 * kLimb, Pattern::kRandom, 21);
  // The divisor object takes its number by move; d itself stays here for the expected values.
  Integer kept;
  mpz_set(kept, d);
  Divisor divisor(std::move(kept), kQuotientBits, OnThreads(2));
  // An emptied source shows that the number was moved along the whole way into the object.
  EXPECT_EQ(mpz_sgn(kept.get()), 0) << "d is kept, not copied";
  Integer zero, largest, random, below, exact;
  // The bound is exclusive: d 2^quotientBits - 1 is the largest dividend allowed. Its quotient is
  // all ones and its remainder d - 1.
  mpz_mul_2exp(largest, d, kQuotientBits);
  mpz_sub_ui(largest, largest, 1);
  // 5400 limbs stay below the bound, since d has 2500 limbs with its top bit set and the quotient
  // may have 3000.
  Fill(random, 5400 * kLimb, Pattern::kRuns, 22);
  // The quotients at the low end: d - 1 gives 0 with remainder d - 1, d gives 1, and d 2^1000
  // gives 2^1000 with remainder 0.
  mpz_sub_ui(below, d, 1);
  mpz_mul_2exp(exact, d, 1000);
  const std::int64_t finishes = GmpFinishes();
  for (mpz_srcptr n : {zero.get(), below.get(), d.get(), exact.get(),
                       random.get(), largest.get()}) {
    Integer q, r, expectedQ, expectedR;
    mpz_tdiv_qr(expectedQ, expectedR, n, d);
    divisor.DivideWithRemainder(q, r, n, OnThreads(3));
    EXPECT_EQ(mpz_cmp(q, expectedQ), 0) << Describe(n);
    EXPECT_EQ(mpz_cmp(r, expectedR), 0) << Describe(n);
    // The in-place division runs on a copy: n may point to d itself, and overwriting that would
    // spoil the expected values of later rounds.
    Integer alias;
    mpz_set(alias, n);
    divisor.Divide(alias, alias, OnThreads(1));
    EXPECT_EQ(mpz_cmp(alias, expectedQ), 0) << Describe(n);
  }
  EXPECT_EQ(GmpFinishes(), finishes) << "estimates too far off";
  // Comes last because it takes the number back out of the object; equality shows that the
  // divisions left it unchanged.
  EXPECT_EQ(mpz_cmp(divisor.TakeDivisor(), d), 0);
}

enum class Radicand {
  kPlain,         // of its own bits
  kSquare,        // s^2
  kSquareMinus1,  // s^2 - 1, whose root is s - 1
  kNextMinus1,    // (s + 1)^2 - 1 = s^2 + 2s, the largest remainder
  kPiScale,       // 10005 4^m, the radicand of pi's series
};

struct RootCase {
  const char* name;
  std::int64_t bits;  // of n, or of s for the squares
  Pattern pattern;
  Radicand kind;
};

// The root's start is at n of 2^15 bits.
const RootCase kRoots[] = {
    {"OneLimb", 64, Pattern::kRandom, Radicand::kPlain},
    {"Zero", 0, Pattern::kRandom, Radicand::kPlain},
    {"BelowStart", 511 * kLimb, Pattern::kRandom, Radicand::kPlain},
    {"AtStart", 512 * kLimb, Pattern::kOnes, Radicand::kPlain},
    {"JustAboveStart", 512 * kLimb + 1, Pattern::kRandom, Radicand::kPlain},
    {"OddBits", 1025 * kLimb + 1, Pattern::kRuns, Radicand::kPlain},
    {"Square1023", 1023 * kLimb, Pattern::kRandom, Radicand::kSquare},
    {"SquareMinus1of1024", 1024 * kLimb, Pattern::kRuns,
     Radicand::kSquareMinus1},
    {"LargestRemainder1025", 1025 * kLimb, Pattern::kOnes,
     Radicand::kNextMinus1},
    {"Plain65535", 2 * 65535 * kLimb, Pattern::kRandom, Radicand::kPlain},
    {"Plain65536", 2 * 65536 * kLimb, Pattern::kRuns, Radicand::kPlain},
    {"SquareMinus1of65537", 65537 * kLimb, Pattern::kRandom,
     Radicand::kSquareMinus1},
    {"PiScale", 200000 * kLimb, Pattern::kRandom, Radicand::kPiScale},
    {"LargeSquare", 300000 * kLimb, Pattern::kRandom, Radicand::kSquare},
    {"Large", 600000 * kLimb + 3, Pattern::kRandom, Radicand::kPlain},
};

// With s = 6: kSquare gives 36, kSquareMinus1 gives 35 with root 5, and kNextMinus1 gives 7 * 7 -
// 1 = 48 with root 6 and remainder 12 = 2 * 6.
void MakeRadicand(mpz_ptr n, const RootCase& c) {
  // Zero needs its own branch, as Fill cannot make a number of no bits.
  if (c.bits == 0) {
    mpz_set_ui(n, 0);
    return;
  }
  if (c.kind == Radicand::kPlain) {
    Fill(n, c.bits, c.pattern, 13);
    return;
  }
  if (c.kind == Radicand::kPiScale) {
    mpz_set_ui(n, 10005);
    // Here bits is the shift, 2m for the factor 4^m, so it must be even; n itself is some bits
    // longer.
    mpz_mul_2exp(n, n, static_cast<mp_bitcnt_t>(c.bits));
    return;
  }
  Integer s;
  Fill(s, c.bits, c.pattern, 17);
  // Raising s first lets this kind share the squaring and the subtraction below with
  // kSquareMinus1.
  if (c.kind == Radicand::kNextMinus1) mpz_add_ui(s, s, 1);
  mpz_mul(n, s, s);
  if (c.kind != Radicand::kSquare) mpz_sub_ui(n, n, 1);
}

class NewtonRoot : public ::testing::TestWithParam<RootCase> {};

TEST_P(NewtonRoot, EqualsGmpsRoot) {
  const RootCase& c = GetParam();
  Integer n, expected;
  MakeRadicand(n, c);
  mpz_sqrt(expected, n);
  const std::int64_t finishes = GmpFinishes();
  for (const int threads : kThreads) {
    Integer root;
    SquareRoot(root, n, OnThreads(threads));
    EXPECT_EQ(mpz_cmp(root, expected), 0)
        << "sqrt of " << Describe(n) << " on " << threads << " threads";
  }
  EXPECT_EQ(GmpFinishes(), finishes) << "estimates too far off";
}

INSTANTIATE_TEST_SUITE_P(Sizes, NewtonRoot, ::testing::ValuesIn(kRoots),
                         [](const ::testing::TestParamInfo<RootCase>& row) {
                           return std::string(row.param.name);
                         });

TEST(NewtonRoot, RootMayOverwriteTheRadicand) {
  Integer n, expected;
  Fill(n, 5000 * kLimb, Pattern::kRandom, 8);
  // The expected root is taken first, because the next call destroys n.
  mpz_sqrt(expected, n);
  SquareRoot(n, n, OnThreads(4));
  EXPECT_EQ(mpz_cmp(n, expected), 0);
}

TEST(NewtonRoot, RefusesANegativeRadicand) {
  Integer n, root;
  mpz_set_si(n, -1);
  EXPECT_THROW(SquareRoot(root, n), std::domain_error);
}

// Each method's steps are reported in order, the last as done; a stop
// asked for during a step ends the method at its next product.
class NewtonSteps : public ::testing::TestWithParam<int> {
 protected:
  // 0: division, 1: root, of some 2^21 bits.
  void Run(const NewtonOptions& options) {
    Integer n, d, out;
    // n has 2^21 bits and d has 2^20, so the quotient and the root both come to about 2^20 bits,
    // long enough for the several steps the tests below count on.
    Fill(n, 2 << 20, Pattern::kRandom, 1);
    Fill(d, 1 << 20, Pattern::kRandom, 2);
    if (GetParam() == 0) {
      Divide(out, n, d, options);
    } else {
      SquareRoot(out, n, options);
    }
  }
};

TEST_P(NewtonSteps, ReportsEveryStepInOrder) {
  std::vector<int> steps;
  int total = 0;
  NewtonOptions options = OnThreads(2);
  // Steps are collected without a lock, so the test relies on the callback never running on two
  // threads at once.
  options.progress = [&](int step, int of) {
    steps.push_back(step);
    total = of;
  };
  Run(options);
  // Stops the test here if too few steps came, since steps.back() below needs a non-empty vector.
  ASSERT_GE(steps.size(), 3U);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i], static_cast<int>(i) + 1);
  }
  EXPECT_EQ(steps.back(), total);
}

TEST_P(NewtonSteps, StopAskedDuringAStepEndsTheMethod) {
  std::stop_source source;
  NewtonOptions options = OnThreads(2);
  options.stop = source.get_token();
  int last = 0;
  options.progress = [&](int step, int) {
    last = step;
    // The request is made from inside the first step's report, so the method is certain to be
    // under way when it arrives.
    if (step == 1) source.request_stop();
  };
  EXPECT_THROW(Run(options), Stopped);
  // A second report would have raised this to 2: the method ended before reaching another step.
  EXPECT_EQ(last, 1);
}

INSTANTIATE_TEST_SUITE_P(Methods, NewtonSteps, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& row) {
                           return std::string(row.param == 0 ? "Division"
                                                             : "Root");
                         });

}  // namespace
}  // namespace dorvane::bignum
