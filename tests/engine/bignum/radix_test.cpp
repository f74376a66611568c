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

TEST(DecimalCut, RefusesACountNotAPowerOfTwo) {
  Integer x(5);
  std::vector<Integer> blocks(3);
  EXPECT_THROW(CutIntoDecimalBlocks(x, 1, Pointers(blocks), OnThreads(1)),
               std::invalid_argument);
}

}  // namespace
}  // namespace dorvane::bignum
