// The four base-10000 primitives, as one table of calls with the words before
// and after. Every row is run three times: as written, and twice more with
// every word outside the range (in both arrays) replaced by 0 and by 9999.
// The words in the range must come out the same each time and the words
// outside must keep whatever they held, which shows that nothing outside
// first..last is read or written. The arrays are exactly as long as the row
// gives them, so a sanitizer build also catches any access past their end.
#include "engine/machin/fixed_decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/row_name.h"

namespace dorvane {
namespace {

using Words = std::vector<Word>;

enum class Primitive {
  kDivideInPlace,
  kDivideInto,
  kAddInto,
  kSubtractFrom,
  kDivideInPlaceWide,
  kDivideIntoWide,
};

struct PrimitiveCase {
  const char* name;
  Primitive primitive;
  std::int32_t last;
  std::int32_t first;
  std::int32_t divisor;  // divisions only
  Words operand;   // source, addend or subtrahend; empty for DivideInPlace
  Words target;    // the number of DivideInPlace
  Words expected;  // target after the call
};

void PrintTo(const PrimitiveCase& c, std::ostream* os) { *os << c.name; }

void Apply(const PrimitiveCase& c, const Words& operand, Words& target) {
  switch (c.primitive) {
    case Primitive::kDivideInPlace:
      DivideInPlace(c.last, c.first, c.divisor, target.data());
      break;
    case Primitive::kDivideInto:
      DivideInto(c.last, c.first, c.divisor, operand.data(), target.data());
      break;
    case Primitive::kAddInto:
      AddInto(c.last, c.first, operand.data(), target.data());
      break;
    case Primitive::kSubtractFrom:
      SubtractFrom(c.last, c.first, operand.data(), target.data());
      break;
    case Primitive::kDivideInPlaceWide:
      DivideInPlaceWide(c.last, c.first, c.divisor, target.data());
      break;
    case Primitive::kDivideIntoWide:
      DivideIntoWide(c.last, c.first, c.divisor, operand.data(), target.data());
      break;
  }
}

// The wide division of the same kind as a design division, or nothing.
std::optional<Primitive> WideOf(Primitive p) {
  if (p == Primitive::kDivideInPlace) return Primitive::kDivideInPlaceWide;
  if (p == Primitive::kDivideInto) return Primitive::kDivideIntoWide;
  return std::nullopt;
}

bool InRange(const PrimitiveCase& c, std::size_t k) {
  const auto index = static_cast<std::int32_t>(k);
  return index >= c.first && index <= c.last;
}

// words with every word outside the range of c replaced by fill.
Words WithOutside(const PrimitiveCase& c, Words words, Word fill) {
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (!InRange(c, k)) words[k] = fill;
  }
  return words;
}

// clang-format off
const PrimitiveCase kPrimitiveCases[] = {
    // The worked examples.
    {"DivideInPlaceStartValueBy25", Primitive::kDivideInPlace, 2, 0, 25, {},
     {80, 0, 0}, {3, 2000, 0}},
    {"DivideInPlaceAgainBy25", Primitive::kDivideInPlace, 2, 0, 25, {},
     {3, 2000, 0}, {0, 1280, 0}},
    {"DivideIntoBy3DropsRemainder", Primitive::kDivideInto, 2, 0, 3,
     {0, 1280, 0}, {5, 5, 5}, {0, 426, 6666}},
    {"AddIntoCarriesIntoWord0", Primitive::kAddInto, 2, 0, 0,
     {0, 0, 1}, {0, 9999, 9999}, {1, 0, 0}},
    {"AddIntoCarryOutOfFirstDropped", Primitive::kAddInto, 2, 1, 0,
     {0, 0, 1}, {0, 9999, 9999}, {0, 0, 0}},
    {"SubtractFromBorrowsFromWord0", Primitive::kSubtractFrom, 2, 0, 0,
     {0, 0, 1}, {3, 0, 0}, {2, 9999, 9999}},

    // Empty ranges change nothing; the second of each pair begins one past
    // the end of the arrays, as the series passes do when they finish.
    {"DivideInPlaceEmpty", Primitive::kDivideInPlace, 1, 2, 7, {},
     {1, 2, 3, 4}, {1, 2, 3, 4}},
    {"DivideInPlaceEmptyPastEnd", Primitive::kDivideInPlace, 3, 4, 7, {},
     {1, 2, 3, 4}, {1, 2, 3, 4}},
    {"DivideIntoEmpty", Primitive::kDivideInto, 1, 2, 7,
     {9, 9, 9, 9}, {1, 2, 3, 4}, {1, 2, 3, 4}},
    {"DivideIntoEmptyPastEnd", Primitive::kDivideInto, 3, 4, 7,
     {9, 9, 9, 9}, {1, 2, 3, 4}, {1, 2, 3, 4}},
    {"AddIntoEmpty", Primitive::kAddInto, 1, 2, 0,
     {9999, 9999, 9999, 9999}, {1, 2, 3, 4}, {1, 2, 3, 4}},
    {"AddIntoEmptyPastEnd", Primitive::kAddInto, 3, 4, 0,
     {9999, 9999, 9999, 9999}, {1, 2, 3, 4}, {1, 2, 3, 4}},
    {"SubtractFromEmpty", Primitive::kSubtractFrom, 1, 2, 0,
     {9999, 9999, 9999, 9999}, {1, 2, 3, 4}, {1, 2, 3, 4}},
    {"SubtractFromEmptyPastEnd", Primitive::kSubtractFrom, 3, 4, 0,
     {9999, 9999, 9999, 9999}, {1, 2, 3, 4}, {1, 2, 3, 4}},

    // One-word ranges.
    {"DivideInPlaceOneWordDropsRemainder", Primitive::kDivideInPlace, 1, 1, 7,
     {}, {9, 100, 5}, {9, 14, 5}},
    {"DivideIntoOneWord", Primitive::kDivideInto, 1, 1, 3,
     {1, 9998, 1}, {6, 6, 6}, {6, 3332, 6}},
    {"AddIntoOneWordCarryDropped", Primitive::kAddInto, 1, 1, 0,
     {9, 1, 9}, {4, 9999, 4}, {4, 0, 4}},
    {"AddIntoOneWordNoCarry", Primitive::kAddInto, 1, 1, 0,
     {9, 1234, 9}, {4, 4321, 4}, {4, 5555, 4}},
    {"SubtractFromOneWordBorrowDropped", Primitive::kSubtractFrom, 1, 1, 0,
     {9, 1, 9}, {4, 0, 4}, {4, 9999, 4}},
    {"SubtractFromOneWordNoBorrow", Primitive::kSubtractFrom, 1, 1, 0,
     {9, 1234, 9}, {4, 5555, 4}, {4, 4321, 4}},

    // Ranges inside the arrays, with other values below and above them.
    {"DivideIntoWordsBelowFirstCountAsZero", Primitive::kDivideInto, 2, 1, 2,
     {7, 5000, 0}, {1234, 8, 8}, {1234, 2500, 0}},
    {"DivideInPlaceInside", Primitive::kDivideInPlace, 4, 2, 8, {},
     {9999, 9999, 1, 0, 0, 9999}, {9999, 9999, 0, 1250, 0, 9999}},
    {"DivideIntoInside", Primitive::kDivideInto, 4, 2, 8,
     {9999, 9999, 1, 0, 0, 9999}, {1111, 1111, 1111, 1111, 1111, 1111},
     {1111, 1111, 0, 1250, 0, 1111}},
    {"AddIntoInsideCarryRipplesToFirst", Primitive::kAddInto, 4, 2, 0,
     {9999, 9999, 0, 0, 1, 9999}, {9999, 9999, 9999, 9999, 9999, 9999},
     {9999, 9999, 0, 0, 0, 9999}},
    {"SubtractFromInsideBorrowRipplesToFirst", Primitive::kSubtractFrom, 4, 2,
     0, {9999, 0, 0, 0, 1, 9999}, {0, 0, 0, 0, 0, 0},
     {0, 0, 9999, 9999, 9999, 0}},
    {"AddIntoCarryStopsAtLast", Primitive::kAddInto, 4, 0, 0,
     {0, 0, 0, 0, 1, 9999}, {0, 9999, 9999, 9999, 9999, 5},
     {1, 0, 0, 0, 0, 5}},

    // Carries and borrows across several words.
    {"AddIntoCarryRipplesFromWord0", Primitive::kAddInto, 3, 0, 0,
     {0, 0, 0, 1}, {0, 9999, 9999, 9999}, {1, 0, 0, 0}},
    {"AddIntoCarryRipplesFromWord1", Primitive::kAddInto, 3, 1, 0,
     {0, 0, 0, 1}, {0, 9999, 9999, 9999}, {0, 0, 0, 0}},
    {"AddIntoCarryStopsInside", Primitive::kAddInto, 3, 0, 0,
     {0, 1, 9999, 9999}, {2, 5000, 1, 1}, {2, 5002, 1, 0}},
    {"SubtractFromBorrowRipples", Primitive::kSubtractFrom, 3, 0, 0,
     {0, 0, 0, 1}, {1, 0, 0, 0}, {0, 9999, 9999, 9999}},
    {"SubtractFromBorrowStopsInside", Primitive::kSubtractFrom, 3, 0, 0,
     {0, 0, 9999, 9999}, {2, 5000, 1, 1}, {2, 4999, 1, 2}},
    {"SubtractFromEqualGivesZero", Primitive::kSubtractFrom, 3, 0, 0,
     {3, 1415, 9265, 3589}, {3, 1415, 9265, 3589}, {0, 0, 0, 0}},

    // Division by 1, zero ranges.
    {"DivideInPlaceBy1Unchanged", Primitive::kDivideInPlace, 3, 0, 1, {},
     {3, 1415, 9265, 3589}, {3, 1415, 9265, 3589}},
    {"DivideIntoBy1Copies", Primitive::kDivideInto, 3, 0, 1,
     {3, 1415, 9265, 3589}, {9, 9, 9, 9}, {3, 1415, 9265, 3589}},
    {"DivideInPlaceZerosStayZero", Primitive::kDivideInPlace, 3, 0, 57121, {},
     {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"DivideIntoZerosGiveZeros", Primitive::kDivideInto, 3, 1, 7,
     {5, 0, 0, 0}, {9, 9, 9, 9}, {9, 0, 0, 0}},

    // Remainders carried through every word, and the largest carried values:
    // each row leaves the remainder divisor - 1 before a last word of 9999.
    {"DivideInPlaceOneThird", Primitive::kDivideInPlace, 3, 0, 3, {},
     {1, 0, 0, 0}, {0, 3333, 3333, 3333}},
    {"DivideInPlaceLargestDivisor", Primitive::kDivideInPlace, 2, 0, 214748,
     {}, {9985, 7819, 9999}, {0, 464, 9999}},
    {"DivideIntoLargestDenominator", Primitive::kDivideInto, 2, 0, 143079,
     {9986, 9141, 9999}, {1, 1, 1}, {0, 697, 9999}},
    {"DivideInPlaceSecondPassDivisor", Primitive::kDivideInPlace, 2, 0, 57121,
     {}, {9996, 1749, 9999}, {0, 1749, 9999}},

    // The wide divisions beyond the word bound: the largest odd denominator
    // of 10,000,000 digits carries 143,079,989,999, and the largest divisor
    // of all about 10^12. Every design division row above also runs wide.
    {"DivideInPlaceWideBeyondTheWordBound", Primitive::kDivideInPlaceWide, 2,
     0, 14307999, {}, {8584, 7993, 9999}, {0, 5, 9999}},
    {"DivideIntoWideBeyondTheWordBound", Primitive::kDivideIntoWide, 2, 0,
     14307999, {8584, 7993, 9999}, {1, 1, 1}, {0, 5, 9999}},
    {"DivideIntoWideLargestDivisor", Primitive::kDivideIntoWide, 2, 0,
     2147483647, {9999, 9999, 9999}, {1, 1, 1}, {0, 0, 465}},
    {"DivideIntoWideInside", Primitive::kDivideIntoWide, 4, 2, 14307999,
     {9999, 9999, 8584, 7993, 9999, 9999}, {7, 7, 7, 7, 7, 7},
     {7, 7, 0, 5, 9999, 7}},
};
// clang-format on

class PrimitiveTest : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveTest, GivesTheTableResult) {
  const PrimitiveCase& c = GetParam();
  Words operand = c.operand;
  Words target = c.target;
  Apply(c, operand, target);
  EXPECT_EQ(target, c.expected);
  EXPECT_EQ(operand, c.operand) << "the operand must not change";
}

TEST_P(PrimitiveTest, NeitherReadsNorWritesOutsideTheRange) {
  const PrimitiveCase& c = GetParam();
  for (const Word fill : {Word{0}, Word{9999}}) {
    SCOPED_TRACE("words outside the range hold " + std::to_string(fill));
    const Words operand = WithOutside(c, c.operand, fill);
    Words target = WithOutside(c, c.target, fill);
    Apply(c, operand, target);
    EXPECT_EQ(target, WithOutside(c, c.expected, fill));
    EXPECT_EQ(operand, WithOutside(c, c.operand, fill));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PrimitiveTest,
                         ::testing::ValuesIn(kPrimitiveCases),
                         testing::RowName);

// Every division row of the table again, on the wide division of its kind.
std::vector<PrimitiveCase> WideRowsOfDesignDivisions() {
  std::vector<PrimitiveCase> rows;
  for (const PrimitiveCase& c : kPrimitiveCases) {
    if (const std::optional<Primitive> wide = WideOf(c.primitive)) {
      PrimitiveCase row = c;
      row.primitive = *wide;
      rows.push_back(row);
    }
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(WideTable, PrimitiveTest,
                         ::testing::ValuesIn(WideRowsOfDesignDivisions()),
                         testing::RowName);

}  // namespace
}  // namespace dorvane
