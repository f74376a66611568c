// The narrow head sums of the BBP digits (hex_digits.cpp) on the machine's
// widest vectors of doubles: each lane is one term k, and the four sums'
// moduli 8k + j (all below 2^26) take turns. Compiled once per instruction
// set by Highway; HWY_DYNAMIC_DISPATCH picks the best the CPU runs.
//
// Exactness: the chain of squares, from 2^v mod m in [0, m) for the
// exponent's leading bits, keeps signed residues, |r| <= m / 2 + 2 for
// m < 2^26, without correcting them: x = r^2, or 2 r^2 where the
// exponent's bit doubles, is below 2^53 and exact in a double; the
// quotient q = x / m rounded to nearest from the reciprocal (relative error
// below 2^-52, so absolute below 2^-25) is the nearest integer or, next to
// a half, the other one; so |x - q m| < m / 2 + 2, exact again. The residue
// comes to [0, m) once, before its fraction. The fraction floor(2^64 r / m) is
// long division in three digits of 21, 21 and 22 bits, each partial dividend
// below 2^48. Nothing here may be contracted into a fused multiply-add (the
// build compiles this file with -ffp-contract=off); the explicit ones take
// x - q m, exact either way.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/chudnovsky/hex_digits_simd.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace dorvane::chudnovsky::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// A remainder in (-m, 2m) and its quotient q, one off at most, brought to
// [0, m) and the exact quotient.
template <class D, class V>
HWY_INLINE V Corrected(D df, V rest, V m, V& q) {
  const auto one = hn::Set(df, 1.0);
  const auto negative = hn::Lt(rest, hn::Zero(df));
  rest = hn::Add(rest, hn::IfThenElseZero(negative, m));
  q = hn::Sub(q, hn::IfThenElseZero(negative, one));
  const auto over = hn::Ge(rest, m);
  rest = hn::Sub(rest, hn::IfThenElseZero(over, m));
  q = hn::Add(q, hn::IfThenElseZero(over, one));
  return rest;
}

// x - m q in [0, m) for |x| < 2^52, and q = floor(x / m).
template <class D, class V>
HWY_INLINE V Divide(D df, V x, V m, V inverse, V& q) {
  const auto magic = hn::Set(df, 6755399441055744.0);  // 1.5 * 2^52
  q = hn::Sub(hn::Add(hn::Mul(x, inverse), magic), magic);
  auto rest = hn::NegMulAdd(q, m, x);  // exact, as in SquareStep
  return Corrected(df, rest, m, q);
}

// r^2, doubled where doubling, modulo m as a signed residue: for
// |r| <= m / 2 + 2 the result is again within m / 2 + 2 (see above). The
// factor 1 or 2 is the same for the four sums' chains, which share the
// exponent: the compiler makes it once.
template <class D, class V, class M>
HWY_INLINE V SquareStep(D df, V r, V m, V inverse, M doubling) {
  const V factor = hn::IfThenElse(doubling, hn::Set(df, 2.0), hn::Set(df, 1.0));
  const V x = hn::Mul(r, hn::Mul(r, factor));
  const V q = hn::Round(hn::Mul(x, inverse));
  // x - q m is exact fused or not: q m and the difference are integers
  // below 2^53.
  return hn::NegMulAdd(q, m, x);
}

// floor(2^64 r / m) for r < m < 2^26, by three digits of long division.
template <class D, class V>
HWY_INLINE hn::Vec<hn::RebindToSigned<D>> NarrowFraction(D df, V r, V m,
                                                         V inverse) {
  const hn::RebindToSigned<D> di;
  V q1 = hn::Zero(df), q2 = hn::Zero(df), q3 = hn::Zero(df);
  V rest = Divide(df, hn::Mul(r, hn::Set(df, 2097152.0)), m, inverse, q1);
  rest = Divide(df, hn::Mul(rest, hn::Set(df, 2097152.0)), m, inverse, q2);
  Divide(df, hn::Mul(rest, hn::Set(df, 4194304.0)), m, inverse, q3);
  auto fraction = hn::ShiftLeft<43>(hn::ConvertTo(di, q1));
  fraction = hn::Or(fraction, hn::ShiftLeft<22>(hn::ConvertTo(di, q2)));
  return hn::Or(fraction, hn::ConvertTo(di, q3));
}

// Adds floor(2^64 (2^(4(d-k)) mod m) / m), m = 8k + offsets[j], to sums[j]
// (modulo 2^64) for every k in [first, last), first <= last <= d + 1, with
// Arithmetic's square step and fraction, for the moduli it takes (the lanes
// past last are computed and dropped). The four sums' chains of squares
// run side by side, so that each waits less for the one before.
template <class Arithmetic>
void HeadSums(std::int64_t d, std::int64_t first, std::int64_t last,
              const std::uint64_t* offsets, std::uint64_t* sums) {
  const hn::ScalableTag<double> df;
  const hn::RebindToSigned<decltype(df)> di;
  const auto lanes = static_cast<std::int64_t>(hn::Lanes(df));
  const auto one = hn::Set(df, 1.0);
  const auto oneBit = hn::Set(di, 1);
  auto total0 = hn::Zero(di), total1 = hn::Zero(di), total2 = hn::Zero(di),
       total3 = hn::Zero(di);
  for (std::int64_t k0 = first; k0 < last; k0 += lanes) {
    const auto eight =
        hn::Mul(hn::Iota(df, static_cast<double>(k0)), hn::Set(df, 8.0));
    const auto m0 =
        hn::Add(eight, hn::Set(df, static_cast<double>(offsets[0])));
    const auto m1 =
        hn::Add(eight, hn::Set(df, static_cast<double>(offsets[1])));
    const auto m2 =
        hn::Add(eight, hn::Set(df, static_cast<double>(offsets[2])));
    const auto m3 =
        hn::Add(eight, hn::Set(df, static_cast<double>(offsets[3])));
    const auto i0 = hn::Div(one, m0), i1 = hn::Div(one, m1),
               i2 = hn::Div(one, m2), i3 = hn::Div(one, m3);
    // The exponents 4 (d - k), the first lane's the largest.
    const auto exponent =
        hn::Sub(hn::Set(di, 4 * (d - k0)), hn::ShiftLeft<2>(hn::Iota(di, 0)));
    // 1 mod m: 0 only for m = 1 (the first sum's k = 0).
    auto r0 = hn::IfThenElseZero(hn::Gt(m0, one), one);
    auto r1 = one, r2 = one, r3 = one;
    const auto top = static_cast<std::uint64_t>(4 * (d - k0));
    if (top != 0) {
      // The exponent's leading five bits at once: 2^v mod m for v < 32,
      // 2^v exact in a double (its exponent field set directly).
      const int leading = 63 - __builtin_clzll(top);
      const int start = std::max(leading - 4, 0);
      const auto v = hn::ShiftRightSame(exponent, start);
      const auto power =
          hn::BitCast(df, hn::ShiftLeft<52>(hn::Add(v, hn::Set(di, 1023))));
      auto q = hn::Zero(df);
      r0 = Divide(df, power, m0, i0, q);
      r1 = Divide(df, power, m1, i1, q);
      r2 = Divide(df, power, m2, i2, q);
      r3 = Divide(df, power, m3, i3, q);
      for (int bit = start - 1; bit >= 0; --bit) {
        // A smaller exponent's leading zero bits square 1 to 1.
        const auto doubling = hn::RebindMask(
            df, hn::Ne(hn::And(hn::ShiftRightSame(exponent, bit), oneBit),
                       hn::Zero(di)));
        r0 = Arithmetic::Square(df, r0, m0, i0, doubling);
        r1 = Arithmetic::Square(df, r1, m1, i1, doubling);
        r2 = Arithmetic::Square(df, r2, m2, i2, doubling);
        r3 = Arithmetic::Square(df, r3, m3, i3, doubling);
      }
    }
    // Only the lanes of terms below last count.
    const auto kept = hn::Lt(hn::Iota(di, 0), hn::Set(di, last - k0));
    total0 = hn::Add(
        total0, hn::IfThenElseZero(kept, Arithmetic::Fraction(df, r0, m0, i0)));
    total1 = hn::Add(
        total1, hn::IfThenElseZero(kept, Arithmetic::Fraction(df, r1, m1, i1)));
    total2 = hn::Add(
        total2, hn::IfThenElseZero(kept, Arithmetic::Fraction(df, r2, m2, i2)));
    total3 = hn::Add(
        total3, hn::IfThenElseZero(kept, Arithmetic::Fraction(df, r3, m3, i3)));
  }
  HWY_ALIGN std::int64_t lanesOut[HWY_MAX_BYTES / sizeof(std::int64_t)];
  const auto add = [&](std::uint64_t& sum) {
    for (std::int64_t i = 0; i < lanes; ++i) {
      sum += static_cast<std::uint64_t>(lanesOut[i]);
    }
  };
  hn::Store(total0, di, lanesOut);
  add(sums[0]);
  hn::Store(total1, di, lanesOut);
  add(sums[1]);
  hn::Store(total2, di, lanesOut);
  add(sums[2]);
  hn::Store(total3, di, lanesOut);
  add(sums[3]);
}

// Moduli below 2^26: squares exact in one double.
struct NarrowArithmetic {
  template <class D, class V, class M>
  static HWY_INLINE V Square(D df, V r, V m, V inverse, M doubling) {
    return SquareStep(df, r, m, inverse, doubling);
  }
  template <class D, class V>
  static HWY_INLINE hn::Vec<hn::RebindToSigned<D>> Fraction(D df, V r, V m,
                                                            V inverse) {
    V q = hn::Zero(df);
    return NarrowFraction(df, Divide(df, r, m, inverse, q), m, inverse);
  }
};

// The terms whose moduli are below 2^26 (8 (last + lanes) + 6 < 2^26).
void NarrowHeadSums(std::int64_t d, std::int64_t first, std::int64_t last,
                    const std::uint64_t* offsets, std::uint64_t* sums) {
  HeadSums<NarrowArithmetic>(d, first, last, offsets, sums);
}

#if HWY_NATIVE_FMA
// a b mod m for 0 <= a, b < m < 2^50, by fused multiply-adds: a b = h + l
// exactly, q rounds h / m (off by at most one), h - q m is an integer below
// 2^52 that the fused product gives exactly, and so is the sum with l.
template <class D, class V>
HWY_INLINE V WideMulMod(D df, V a, V b, V m, V inverse) {
  const auto magic = hn::Set(df, 6755399441055744.0);  // 1.5 * 2^52
  const auto h = hn::Mul(a, b);
  const auto l = hn::MulSub(a, b, h);
  const auto q = hn::Sub(hn::MulAdd(h, inverse, magic), magic);
  auto x = hn::Add(hn::NegMulAdd(q, m, h), l);
  x = hn::Add(x, hn::IfThenElseZero(hn::Lt(x, hn::Zero(df)), m));
  return hn::Sub(x, hn::IfThenElseZero(hn::Ge(x, m), m));
}

// floor(2^32 r / m) and the remainder, for 0 <= r < m < 2^50: 2^32 r is
// exact, the quotient below 2^32 is off by at most one, and the remainder
// an integer below 2^51 that the fused product gives exactly.
template <class D, class V>
HWY_INLINE V WideDigit(D df, V r, V m, V inverse, V& q) {
  const auto magic = hn::Set(df, 6755399441055744.0);
  const auto x = hn::Mul(r, hn::Set(df, 4294967296.0));
  q = hn::Sub(hn::MulAdd(x, inverse, magic), magic);
  auto rest = hn::NegMulAdd(q, m, x);
  return Corrected(df, rest, m, q);
}

template <class D, class V>
HWY_INLINE hn::Vec<hn::RebindToSigned<D>> WideFraction(D df, V r, V m,
                                                       V inverse) {
  const hn::RebindToSigned<D> di;
  V q1 = hn::Zero(df), q2 = hn::Zero(df);
  const V rest = WideDigit(df, r, m, inverse, q1);
  WideDigit(df, rest, m, inverse, q2);
  return hn::Or(hn::ShiftLeft<32>(hn::ConvertTo(di, q1)),
                hn::ConvertTo(di, q2));
}

// Moduli up to 2^50, by fused multiply-adds.
struct WideArithmetic {
  template <class D, class V, class M>
  static HWY_INLINE V Square(D df, V r, V m, V inverse, M doubling) {
    V x = WideMulMod(df, r, r, m, inverse);
    x = hn::Add(x, hn::IfThenElseZero(doubling, x));
    return hn::Sub(x, hn::IfThenElseZero(hn::Ge(x, m), m));
  }
  template <class D, class V>
  static HWY_INLINE hn::Vec<hn::RebindToSigned<D>> Fraction(D df, V r, V m,
                                                            V inverse) {
    return WideFraction(df, r, m, inverse);
  }
};
#endif

// The same sums for moduli up to 2^50 (k < 2^46, the lanes past last
// included), on targets with fused multiply-add; false, touching nothing,
// on the others (the caller then takes the 64-bit scalar path).
bool WideHeadSums(std::int64_t d, std::int64_t first, std::int64_t last,
                  const std::uint64_t* offsets, std::uint64_t* sums) {
#if HWY_NATIVE_FMA
  HeadSums<WideArithmetic>(d, first, last, offsets, sums);
  return true;
#else
  (void)d;
  (void)first;
  (void)last;
  (void)offsets;
  (void)sums;
  return false;
#endif
}

}  // namespace dorvane::chudnovsky::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace dorvane::chudnovsky {

HWY_EXPORT(NarrowHeadSums);
HWY_EXPORT(WideHeadSums);

// The best target's WideHeadSums, for hex_digits.cpp.
bool WideHeadSumsOnThisCpu(std::int64_t d, std::int64_t first,
                           std::int64_t last, const std::uint64_t* offsets,
                           std::uint64_t* sums) {
  return HWY_DYNAMIC_DISPATCH(WideHeadSums)(d, first, last, offsets, sums);
}

// The best target's NarrowHeadSums, for hex_digits.cpp.
void NarrowHeadSumsOnThisCpu(std::int64_t d, std::int64_t first,
                             std::int64_t last, const std::uint64_t* offsets,
                             std::uint64_t* sums) {
  HWY_DYNAMIC_DISPATCH(NarrowHeadSums)(d, first, last, offsets, sums);
}

}  // namespace dorvane::chudnovsky
#endif
