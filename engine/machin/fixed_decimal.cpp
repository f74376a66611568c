// Schoolbook long division, addition and subtraction in base 10000.
//
// Each primitive is one straight pass over its range with no allocation and
// no call inside the loop. The divisions carry the remainder downwards as
// r * 10000; with a normal-form input and a divisor d the carried value is at
// most d * 10000 - 1, which the divisor bound keeps inside a signed 32-bit
// word. The wide divisions are the same loop with a 64-bit carried value.
// Additions stay within 0..19999 and subtractions within -10000..9999.
#include "engine/machin/fixed_decimal.h"

#include <cassert>

namespace dorvane {

namespace {

// Carried is Word (the design's 32 bits) or std::int64_t (wide).
template <typename Carried, typename Source>
inline void LongDivide(std::int32_t last, std::int32_t first,
                       std::int32_t divisor, Source source,
                       FixedDecimal target) {
  Carried carried = 0;
  for (std::int32_t k = first; k <= last; ++k) {
    const Carried v = source[k] + carried;
    const Carried q = v / divisor;
    target[k] = static_cast<Word>(q);
    carried = (v - q * divisor) * kWordBase;
  }
}

// The carry (borrow) out of word first is returned, not passed on.
inline Word Add(std::int32_t last, std::int32_t first, ConstFixedDecimal addend,
                FixedDecimal target) {
  assert(addend != target);
  Word carry = 0;
  for (std::int32_t k = last; k >= first; --k) {
    const Word v = addend[k] + target[k] + carry;
    carry = v >= kWordBase ? 1 : 0;
    target[k] = v - carry * kWordBase;
  }
  return carry;
}

inline Word Subtract(std::int32_t last, std::int32_t first,
                     ConstFixedDecimal subtrahend, FixedDecimal target) {
  assert(subtrahend != target);
  Word borrow = 0;
  for (std::int32_t k = last; k >= first; --k) {
    const Word v = target[k] - subtrahend[k] - borrow;
    borrow = v < 0 ? 1 : 0;
    target[k] = v + borrow * kWordBase;
  }
  return borrow;
}

}  // namespace

void DivideInPlace(std::int32_t last, std::int32_t first, std::int32_t divisor,
                   FixedDecimal number) {
  assert(divisor > 0 && divisor <= kMaxDivisor);
  LongDivide<Word>(last, first, divisor, static_cast<ConstFixedDecimal>(number),
                   number);
}

void DivideInto(std::int32_t last, std::int32_t first, std::int32_t divisor,
                ConstFixedDecimal source, FixedDecimal target) {
  assert(divisor > 0 && divisor <= kMaxDivisor);
  assert(source != target);
  LongDivide<Word>(last, first, divisor, source, target);
}

void DivideInPlaceWide(std::int32_t last, std::int32_t first,
                       std::int32_t divisor, FixedDecimal number) {
  assert(divisor > 0);
  LongDivide<std::int64_t>(last, first, divisor,
                           static_cast<ConstFixedDecimal>(number), number);
}

void DivideIntoWide(std::int32_t last, std::int32_t first, std::int32_t divisor,
                    ConstFixedDecimal source, FixedDecimal target) {
  assert(divisor > 0);
  assert(source != target);
  LongDivide<std::int64_t>(last, first, divisor, source, target);
}

void AddInto(std::int32_t last, std::int32_t first, ConstFixedDecimal addend,
             FixedDecimal target) {
  Add(last, first, addend, target);
}

void SubtractFrom(std::int32_t last, std::int32_t first,
                  ConstFixedDecimal subtrahend, FixedDecimal target) {
  Subtract(last, first, subtrahend, target);
}

Word AddIntoCarryOut(std::int32_t last, std::int32_t first,
                     ConstFixedDecimal addend, FixedDecimal target) {
  return Add(last, first, addend, target);
}

Word SubtractFromBorrowOut(std::int32_t last, std::int32_t first,
                           ConstFixedDecimal subtrahend, FixedDecimal target) {
  return Subtract(last, first, subtrahend, target);
}

}  // namespace dorvane
