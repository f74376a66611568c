// The cut into decimal blocks by reciprocals against the cut by GMP's
// division, block for block.
#include "engine/bignum/radix.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/bignum/number.h"
#include "engine/chudnovsky/decimal.h"
#include "engine/stop.h"
#include "tests/engine/bignum/stand_in.h"

namespace dorvane::bignum {
namespace {

using testing::OnThreads;

// A random number below 10^digits, or 10^digits - 1 (all nines: the
// largest, every block full), or 10^(digits - 1) (every block but the
// first zero).
enum class Value { kRandom, kNines, kPower };

void MakeValue(mpz_ptr x, std::int64_t digits, Value value) {
  Integer power;
  mpz_ui_pow_ui(power, 10, static_cast<unsigned long>(digits));
  switch (value) {
    case Value::kRandom: {
      gmp_randstate_t state;
      gmp_randinit_default(state);
      gmp_randseed_ui(state, static_cast<unsigned long>(digits));
      mpz_urandomm(x, state, power);
      gmp_randclear(state);
      break;
    }
    case Value::kNines:
      mpz_sub_ui(x, power, 1);
      break;
    case Value::kPower:
      mpz_ui_pow_ui(x, 10, static_cast<unsigned long>(digits - 1));
      break;
  }
}

std::vector<mpz_ptr> Pointers(std::vector<Integer>& blocks) {
  std::vector<mpz_ptr> pointers;
  for (Integer& block : blocks) pointers.push_back(block);
  return pointers;
}

struct CutCase {
  const char* name;
  std::int64_t digits;
  Value value;
  std::vector<int> threads;
};

// Digit counts of one, two, four and sixteen blocks of CutIntoBlocks'
// layout; the levels of 2^19 digits and up divide by reciprocals.
const CutCase kCuts[] = {
    {"OneBlock", 1000, Value::kRandom, {1, 8}},
    {"TwoBlocks", chudnovsky::kMaxBlockDigits + 1, Value::kNines, {1, 2, 3}},
    {"FourBlocks",
     3 * chudnovsky::kMaxBlockDigits + 17,
     Value::kPower,
     {1, 4, 16}},
    {"SixteenBlocks",
     15 * chudnovsky::kMaxBlockDigits + 12345,
     Value::kRandom,
     {1, 2, 3, 4, 8, 16, 64}},
};

class DecimalCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(DecimalCut, EqualsCutIntoBlocks) {
  const CutCase& c = GetParam();
  Integer x;
  MakeValue(x, c.digits, c.value);
  const chudnovsky::BlockLayout layout = chudnovsky::LayoutFor(c.digits);
  Integer copy;
  mpz_set(copy, x);
  const std::vector<Integer> expected =
      chudnovsky::CutIntoBlocks(std::move(copy), layout, 4);
  const std::int64_t finishes = GmpFinishes();
  for (const int threads : c.threads) {
    std::vector<Integer> blocks(expected.size());
    mpz_set(copy, x);
    CutIntoDecimalBlocks(copy, layout.blockDigits, Pointers(blocks),
                         OnThreads(threads));
    EXPECT_EQ(mpz_sgn(copy.get()), 0) << "x is consumed";
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(mpz_cmp(blocks[i], expected[i]), 0)
          << "block " << i << " of " << blocks.size() << " on " << threads
          << " threads";
    }
  }
  EXPECT_EQ(GmpFinishes(), finishes) << "estimates too far off";
}

INSTANTIATE_TEST_SUITE_P(Layouts, DecimalCut, ::testing::ValuesIn(kCuts),
                         [](const ::testing::TestParamInfo<CutCase>& row) {
                           return std::string(row.param.name);
                         });

// Blocks of a thousand digits, 2^7 of them: levels below the methods'
// start divide by GMP, those above by reciprocals; against a cut block by
// block from the bottom.
TEST(DecimalCut, SmallBlocksOfManyLevels) {
  constexpr std::int64_t kBlockDigits = 1000;
  constexpr std::size_t kBlocks = 128;
  const std::int64_t finishes = GmpFinishes();
  for (const Value value : {Value::kRandom, Value::kNines, Value::kPower}) {
    Integer x, rest, power;
    MakeValue(x, kBlockDigits * kBlocks, value);
    mpz_ui_pow_ui(power, 10, kBlockDigits);
    std::vector<Integer> expected(kBlocks);
    mpz_set(rest, x);
    for (std::size_t i = kBlocks; i-- > 0;) {
      mpz_tdiv_qr(rest, expected[i], rest, power);
    }
    for (const int threads : {1, 3, 8}) {
      std::vector<Integer> blocks(kBlocks);
      Integer copy;
      mpz_set(copy, x);
      CutIntoDecimalBlocks(copy, kBlockDigits, Pointers(blocks),
                           OnThreads(threads));
      for (std::size_t i = 0; i < kBlocks; ++i) {
        EXPECT_EQ(mpz_cmp(blocks[i], expected[i]), 0)
            << "block " << i << " on " << threads << " threads";
      }
    }
  }
  EXPECT_EQ(GmpFinishes(), finishes) << "estimates too far off";
}

TEST(DecimalCut, ReportsEachLevelOnce) {
  Integer x;
  MakeValue(x, 64 * 1000, Value::kRandom);
  std::vector<Integer> blocks(64);
  std::vector<int> steps;
  NewtonOptions options = OnThreads(8);
  options.progress = [&](int step, int of) {
    EXPECT_EQ(of, 12);
    steps.push_back(step);
  };
  CutIntoDecimalBlocks(x, 1000, Pointers(blocks), options);
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(DecimalCut, StopAskedDuringTheCutEndsIt) {
  Integer x;
  MakeValue(x, 64 * 1000, Value::kRandom);
  std::vector<Integer> blocks(64);
  std::stop_source source;
  NewtonOptions options = OnThreads(8);
  options.stop = source.get_token();
  int last = 0;
  options.progress = [&](int step, int) {
    last = step;
    if (step == 7) source.request_stop();
  };
  EXPECT_THROW(CutIntoDecimalBlocks(x, 1000, Pointers(blocks), options),
               Stopped);
  EXPECT_LT(last, 12);
}

// The fraction u = (x + tail) / 10^digits (x < 10^digits), tail in [0, 1)
// given as tailNumerator / 2^64, for a cut into count blocks of
// blockDigits: y = floor(u 2^bits).
void FractionOf(mpz_ptr y, mpz_srcptr x, std::int64_t digits,
                std::int64_t blockDigits, std::size_t count,
                std::uint64_t tailNumerator) {
  const std::int64_t bits =
      FractionBitsFor(blockDigits, static_cast<std::int64_t>(count));
  Integer power, tail;
  mpz_ui_pow_ui(power, 10, static_cast<unsigned long>(digits));
  mpz_mul_2exp(y, x, 64);
  mpz_set_ui(tail, static_cast<unsigned long>(tailNumerator >> 32));
  mpz_mul_2exp(tail, tail, 32);
  mpz_add_ui(tail, tail,
             static_cast<unsigned long>(tailNumerator & 0xffffffffu));
  mpz_add(y, y, tail);
  mpz_mul_2exp(y, y, static_cast<mp_bitcnt_t>(bits));
  mpz_mul_2exp(power, power, 64);
  mpz_fdiv_q(y, y, power);
}

// x's blocks of blockDigits digits, most significant first.
std::vector<Integer> BlocksOf(mpz_srcptr x, std::int64_t blockDigits,
                              std::size_t count) {
  Integer rest, power;
  mpz_set(rest, x);
  mpz_ui_pow_ui(power, 10, static_cast<unsigned long>(blockDigits));
  std::vector<Integer> blocks(count);
  for (std::size_t i = count; i-- > 0;) {
    mpz_tdiv_qr(rest, blocks[i], rest, power);
  }
  return blocks;
}

struct FractionCase {
  const char* name;
  std::int64_t blockDigits;
  std::size_t count;
  std::int64_t padding;  // zeros the first block starts with
  std::uint64_t tail;    // of 2^64
  std::vector<int> threads;
};

// One block to 2^9, blocks short and long, the first block's padding from
// none to all but a digit, tails from nearly none to nearly one. Random digits:
// runs of zeros or nines at a block's end leave digits in doubt (below).
const FractionCase kFractions[] = {
    {"OneBlock", 1000, 1, 0, 1ULL << 63, {1}},
    {"OneBlockPadded", 1000, 1, 999, 1ULL << 63, {1}},
    {"TwoBlocks", 777, 2, 5, 1ULL << 60, {1, 2}},
    {"SixteenBlocks", 1000, 16, 0, 12345, {1, 3, 16}},
    {"ManyLevels", 100, 512, 99, 1ULL << 62, {1, 4, 8, 64}},
    {"LongBlocks", 1 << 16, 8, 7, ~0ULL >> 2, {1, 3}},
};

class FractionCut : public ::testing::TestWithParam<FractionCase> {};

TEST_P(FractionCut, GivesTheBlocksOfItsDigits) {
  const FractionCase& c = GetParam();
  const std::int64_t digits =
      c.blockDigits * static_cast<std::int64_t>(c.count) - c.padding;
  Integer x;
  MakeValue(x, digits, Value::kRandom);
  const std::vector<Integer> expected = BlocksOf(x, c.blockDigits, c.count);
  for (const int threads : c.threads) {
    Integer y;
    FractionOf(y, x, digits, c.blockDigits, c.count, c.tail);
    std::vector<Integer> blocks(c.count);
    EXPECT_TRUE(CutFractionIntoDecimalBlocks(
        y, c.blockDigits, c.padding, Pointers(blocks), OnThreads(threads)));
    EXPECT_EQ(mpz_sgn(y.get()), 0) << "y is consumed";
    for (std::size_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(mpz_cmp(blocks[i], expected[i]), 0)
          << "block " << i << " of " << c.count << " on " << threads
          << " threads";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FractionCut, ::testing::ValuesIn(kFractions),
                         [](const ::testing::TestParamInfo<FractionCase>& row) {
                           return std::string(row.param.name);
                         });

// Nines or zeros right after a block's end put that block's last digit in
// doubt once there are more of them than the guard bits cover (some
// twenty); fewer are certain. A fraction that ends exactly at the last
// block is in doubt too (below it by y's unit, its digits end in 999...);
// one that goes on by 2^-64 of a unit of the last digit is not.
TEST(FractionCut, SaysWhenADigitIsInDoubt) {
  constexpr std::int64_t kBlockDigits = 50;
  constexpr std::size_t kBlocks = 16;
  const struct {
    std::size_t runAt;  // the block a run of `digit` starts
    int run;
    char digit;
    std::uint64_t tail;
    bool certain;
  } cases[] = {{5, 10, '9', 1ULL << 63, true},
               {5, 40, '9', 1ULL << 63, false},
               {8, 45, '0', 1ULL << 63, false},
               {15, 12, '9', 1ULL << 63, true},
               {3, 12, '0', 1ULL << 63, true},
               {0, 0, '9', 1, true},
               {0, 0, '9', 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.run) + " of " + c.digit + " at block " +
                 std::to_string(c.runAt) + ", tail " + std::to_string(c.tail));
    std::string digits(kBlockDigits * kBlocks, '0');
    for (std::size_t i = 0; i < digits.size(); ++i) {
      digits[i] = static_cast<char>('1' + (i * 7 + 3) % 8);  // no 0 or 9
    }
    for (int k = 0; k < c.run; ++k) {
      digits[c.runAt * kBlockDigits + static_cast<std::size_t>(k)] = c.digit;
    }
    Integer x, y;
    mpz_set_str(x, digits.c_str(), 10);
    FractionOf(y, x, kBlockDigits * kBlocks, kBlockDigits, kBlocks, c.tail);
    std::vector<Integer> blocks(kBlocks);
    const bool certain = CutFractionIntoDecimalBlocks(
        y, kBlockDigits, 0, Pointers(blocks), OnThreads(3));
    EXPECT_EQ(certain, c.certain);
    if (certain) {
      const std::vector<Integer> expected = BlocksOf(x, kBlockDigits, kBlocks);
      for (std::size_t i = 0; i < kBlocks; ++i) {
        EXPECT_EQ(mpz_cmp(blocks[i], expected[i]), 0) << "block " << i;
      }
    }
  }
}

// The cut of pi's binary value: the blocks of floor(value 10^(d - 1) /
// 2^bits), the first block padded, as the cut of that integer gives them;
// none when the value ends exactly at the last digit.
TEST(FractionCut, OfABinaryValueGivesTheIntegersBlocks) {
  constexpr std::int64_t kBits = 700'000;
  // One block, two (one digit of padding), four (three).
  for (const std::int64_t digits :
       {std::int64_t{1001}, chudnovsky::kMaxBlockDigits + 1,
        3 * chudnovsky::kMaxBlockDigits + 5}) {
    SCOPED_TRACE(digits);
    const chudnovsky::BlockLayout layout = chudnovsky::LayoutFor(digits);
    Integer value, x, power;
    gmp_randstate_t state;
    gmp_randinit_default(state);
    mpz_urandomb(value, state, kBits + 1);
    gmp_randclear(state);
    mpz_ui_pow_ui(power, 10, static_cast<unsigned long>(digits - 1));
    mpz_mul(x, value, power);
    mpz_fdiv_q_2exp(x, x, kBits);
    ASSERT_LT(mpz_sizeinbase(x, 10), static_cast<std::size_t>(digits) + 1);
    const std::vector<Integer> expected =
        chudnovsky::CutIntoBlocks(std::move(x), layout, 1);
    const auto blocks = chudnovsky::CutBinaryFractionIntoBlocks(
        value, kBits, layout, OnThreads(2));
    ASSERT_TRUE(blocks.has_value());
    ASSERT_EQ(blocks->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(mpz_cmp((*blocks)[i], expected[i]), 0) << "block " << i;
    }
    // value / 2^bits = 1: x = 10^(d - 1) exactly.
    mpz_set_ui(value, 0);
    mpz_setbit(value, kBits);
    EXPECT_FALSE(chudnovsky::CutBinaryFractionIntoBlocks(value, kBits, layout,
                                                         OnThreads(2)));
  }
}

TEST(DecimalCut, RefusesACountNotAPowerOfTwo) {
  Integer x(5);
  std::vector<Integer> blocks(3);
  EXPECT_THROW(CutIntoDecimalBlocks(x, 1, Pointers(blocks), OnThreads(1)),
               std::invalid_argument);
}

}  // namespace
}  // namespace dorvane::bignum
