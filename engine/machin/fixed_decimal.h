// Base-10000 fixed-point numbers and the four primitives the series are made
// of.
//
// A FixedDecimal is a caller-owned array of signed 32-bit words, word 0 the
// integer part and word k (k >= 1) the decimals 4k-3 .. 4k as one number
// 0..9999. The array does not know its length: every primitive takes an
// explicit, inclusive range first..last of absolute word indices, and a range
// with first > last is empty.
//
// Contract shared by all four primitives:
// - They read and write only words first..last; nothing below first or above
//   last is touched, in either array.
// - Inputs are in normal form (every word 0..9999) and so are the results.
// - The two arrays of DivideInto, AddInto and SubtractFrom must be distinct.
// - Divisors are positive and at most kMaxDivisor, so that the carried value
//   w[k] + r * 10000 stays below 2^31. The wide divisions carry it in 64
//   bits instead and take any positive 32-bit divisor: beyond about 150000
//   digits the odd denominators of the series outgrow kMaxDivisor.
#pragma once

#include <cstdint>

namespace dorvane {

using Word = std::int32_t;
using FixedDecimal = Word*;
using ConstFixedDecimal = const Word*;

inline constexpr Word kWordBase = 10000;
inline constexpr std::int32_t kDigitsPerWord = 4;
// (kMaxDivisor - 1) * 10000 + 9999 = 2,147,479,999 <= INT32_MAX.
inline constexpr std::int32_t kMaxDivisor = 214748;

// number := number / divisor over first..last; the remainder after word last
// is dropped. Words before first count as zero.
void DivideInPlace(std::int32_t last, std::int32_t first, std::int32_t divisor,
                   FixedDecimal number);

// target := source / divisor over first..last; source is unchanged.
void DivideInto(std::int32_t last, std::int32_t first, std::int32_t divisor,
                ConstFixedDecimal source, FixedDecimal target);

// The same two divisions with a 64-bit carried value, for any divisor
// 1..INT32_MAX: w[k] + r * 10000 < 2^31 * 10^4 < 2^45.
void DivideInPlaceWide(std::int32_t last, std::int32_t first,
                       std::int32_t divisor, FixedDecimal number);
void DivideIntoWide(std::int32_t last, std::int32_t first, std::int32_t divisor,
                    ConstFixedDecimal source, FixedDecimal target);

// target := target + addend over first..last. A carry out of word first is
// not passed on.
void AddInto(std::int32_t last, std::int32_t first, ConstFixedDecimal addend,
             FixedDecimal target);

// target := target - subtrahend over first..last. A borrow out of word first
// is not passed on.
void SubtractFrom(std::int32_t last, std::int32_t first,
                  ConstFixedDecimal subtrahend, FixedDecimal target);

// AddInto and SubtractFrom, returning the carry or borrow out of word first
// (0 or 1) that they drop, for debug builds to check that there is none.
Word AddIntoCarryOut(std::int32_t last, std::int32_t first,
                     ConstFixedDecimal addend, FixedDecimal target);
Word SubtractFromBorrowOut(std::int32_t last, std::int32_t first,
                           ConstFixedDecimal subtrahend, FixedDecimal target);

}  // namespace dorvane
