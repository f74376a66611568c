// The SIMD blocks: the skewed wavefront in vector lanes, compiled once per
// instruction set with Highway and chosen at run time.
//
// Each division takes two words at once, as one base-10^8 digit (see the
// word pairs in engine/machin/kernel/wavefront.h).
//
// Lane layout. A block has V vectors of N lanes (H = V N half-steps); lane i
// of vector v runs half-step h = v + V i. At every time step each vector
// divides one digit per lane, and its input is the output that vector v - 1
// produced at the previous time step in the same lane (half-step h - 1), so
// the hand-over between vectors is a plain register copy. Only vector 0
// needs its input from vector V - 1 one lane lower (half-step V i - 1): one
// rotation by one lane per time step. Lane 0 takes the next digit of the
// term array instead, and the lane that the rotation brings round from the
// top is the finished output of the last half-step: a term digit and the
// signed quotients of all H half-steps for the digit, gathered as it
// travelled.
// Because V is even, every lane of a vector has the same parity of h, so a
// vector either adds or subtracts its quotients.
//
// The last half-step's output comes round to lane 0 one time step after it
// was computed, so a pair fed in at time t comes back finished at t + H;
// engine/machin/kernel/wavefront_driver-inl.h runs the time steps.
//
// Arithmetic: doubles holding integers, divisions by reciprocals; see
// engine/machin/kernel/reciprocal.h for why every quotient is exact (Floor here
// is exact floor, and the fused multiply-adds are covered by the proof).
//
// Dispatch. Highway compiles this file once per target of the build (on
// x86-64 AVX-512, AVX2 and SSE4; on ARM NEON and SVE), and HWY_EXPORT's
// table holds each target's implementation: HWY_DYNAMIC_DISPATCH takes the
// best one the CPU supports, and a kernel forced by name takes that
// target's entry of the same table. Highway also compiles the file for its
// scalar target (the baseline CPU has no instruction set it dispatches to),
// but the vector kernel is left out there: one lane a vector ran several
// times slower than the portable block
// (engine/machin/kernel/wavefront_portable.cpp), which is the scalar
// target's entry and so the kernel of CPUs without a vector target.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/machin/kernel/reciprocal.h"
#include "engine/machin/kernel/wavefront.h"

namespace dorvane::kernel {
// The kernel name of a Highway target: its name in lower case.
std::string_view KernelNameOf(std::int64_t target);
}  // namespace dorvane::kernel

// Highway compiles the rest of this file, and the driver, once per target.
// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/machin/kernel/wavefront_simd.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "engine/machin/kernel/wavefront_driver-inl.h"
// clang-format on

#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
HWY_BEFORE_NAMESPACE();
namespace dorvane::kernel {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Vectors per block: enough independent dependency chains to hide the
// latency of the multiply-add, floor and multiply-subtract of each division.
constexpr std::size_t kVectors = 8;

// floor(v / d) for each lane, from d's inverse and halfInverse; see
// engine/machin/kernel/reciprocal.h. The blocks and their division for the
// tests both divide with this.
template <class VD>
HWY_INLINE VD QuotientOf(VD v, VD inverse, VD halfInverse) {
  return hn::Floor(hn::MulAdd(v, inverse, halfInverse));
}

// The correction step of engine/machin/kernel/reciprocal.h for each lane: from
// q' and r' = v - q' d to floor(v / d) and v mod d.
template <class VD>
HWY_INLINE void CorrectQuotient(VD& quotient, VD& remainder, VD divisor) {
  const hn::DFromV<VD> d;
  const VD one = hn::Set(d, 1.0);
  const auto low = hn::Lt(remainder, hn::Zero(d));
  quotient = hn::Sub(quotient, hn::IfThenElseZero(low, one));
  remainder = hn::Add(remainder, hn::IfThenElseZero(low, divisor));
  const auto high = hn::Ge(remainder, divisor);
  quotient = hn::Add(quotient, hn::IfThenElseZero(high, one));
  remainder = hn::Sub(remainder, hn::IfThenElseZero(high, divisor));
}

// kCorrected: whether the divisions by the odd denominators take the
// correction step.
template <std::size_t V, bool kCorrected>
struct Wavefront {
  using D = hn::ScalableTag<double>;
  using VD = hn::Vec<D>;
  static constexpr std::size_t N = HWY_LANES(double);
  static constexpr std::size_t H = V * N;
  static constexpr std::int64_t kHalfSteps = static_cast<std::int64_t>(H);
  static constexpr std::int64_t kDelay = kHalfSteps;
  static_assert(V % 2 == 0, "the sign of a vector must not depend on its lane");

  D d;
  VD base = hn::Set(d, kPairBase);
  VD wordBase = hn::Set(d, static_cast<double>(kWordBase));
  VD squared, squaredInverse, squaredHalfInverse;
  VD denominator[V], inverse[V], halfInverse[V];
  // Per vector: the remainders carried by its two divisions, its last term
  // digit and its gathered signed quotients (|acc| < H * 10^8 < 2^53, exact).
  VD termRemainder[V], quotientRemainder[V], termOut[V], accOut[V];
  VD firstKey[V];
  decltype(hn::SetTableIndices(
      D(), static_cast<const std::int64_t*>(nullptr))) rotation;
  hn::Mask<D> laneZero = hn::FirstN(d, 1);
  VD zero = hn::Zero(d);
  VD never;

  // never: a key above every one the head can see.
  Wavefront(const Block& b, double neverKey) {
    const Reciprocal sq(b.squaredDivisor);
    squared = hn::Set(d, sq.divisor);
    squaredInverse = hn::Set(d, sq.inverse);
    squaredHalfInverse = hn::Set(d, sq.halfInverse);
    HWY_ALIGN double divisors[N], inverses[N], halfInverses[N];
    for (std::size_t v = 0; v < V; ++v) {
      for (std::size_t i = 0; i < N; ++i) {
        const Reciprocal e(b.denominator +
                           2 * static_cast<std::int32_t>(v + V * i));
        divisors[i] = e.divisor;
        inverses[i] = e.inverse;
        halfInverses[i] = e.halfInverse;
      }
      denominator[v] = hn::Load(d, divisors);
      inverse[v] = hn::Load(d, inverses);
      halfInverse[v] = hn::Load(d, halfInverses);
      termRemainder[v] = zero;
      quotientRemainder[v] = zero;
      termOut[v] = zero;
      accOut[v] = zero;
      firstKey[v] = hn::Set(d, neverKey);
    }
    never = hn::Set(d, neverKey);
    // Lane i takes lane i - 1; lane 0 takes the top lane.
    HWY_ALIGN std::int64_t from[N];
    for (std::size_t i = 0; i < N; ++i) {
      from[i] = static_cast<std::int64_t>((i + N - 1) % N);
    }
    rotation = hn::SetTableIndices(d, from);
  }

  // One division of a digit by both divisors for the lanes of vector v.
  // When tracking, firstKey keeps the least key 2t + (digit < 10000) of a
  // nonzero term digit: twice the pair's position plus the offset of its
  // first nonzero word.
  template <bool kTrack>
  HWY_INLINE void DivideDigit(std::size_t v, VD termIn, VD accIn,
                              VD twiceTime) {
    const VD vt = hn::MulAdd(termRemainder[v], base, termIn);
    const VD qt = QuotientOf(vt, squaredInverse, squaredHalfInverse);
    termRemainder[v] = hn::NegMulAdd(qt, squared, vt);
    const VD vq = hn::MulAdd(quotientRemainder[v], base, qt);
    VD qq = QuotientOf(vq, inverse[v], halfInverse[v]);
    VD rq = hn::NegMulAdd(qq, denominator[v], vq);
    if constexpr (kCorrected) CorrectQuotient(qq, rq, denominator[v]);
    quotientRemainder[v] = rq;
    accOut[v] = (v % 2 == 0) ? hn::Add(accIn, qq) : hn::Sub(accIn, qq);
    termOut[v] = qt;
    if constexpr (kTrack) {
      const VD key = hn::IfThenElse(
          hn::Lt(qt, wordBase), hn::Add(twiceTime, hn::Set(d, 1.0)), twiceTime);
      firstKey[v] =
          hn::Min(firstKey[v], hn::IfThenElse(hn::Eq(qt, zero), never, key));
    }
  }

  // The least keys of the half-steps, in half-step order.
  HWY_INLINE void FirstKeys(double* keys) const {
    HWY_ALIGN double lanes[N];
    for (std::size_t v = 0; v < V; ++v) {
      hn::Store(firstKey[v], d, lanes);
      for (std::size_t i = 0; i < N; ++i) keys[v + V * i] = lanes[i];
    }
  }

  // One time step: feeds input into half-step 0 and returns (in term, acc)
  // the last half-step's output of the previous time step. time is the
  // step's number, used only when tracking.
  template <bool kTrack>
  HWY_INLINE void Step(double input, double time, double& term, double& acc) {
    const VD rotatedTerm = hn::TableLookupLanes(termOut[V - 1], rotation);
    const VD rotatedAcc = hn::TableLookupLanes(accOut[V - 1], rotation);
    term = hn::GetLane(rotatedTerm);
    acc = hn::GetLane(rotatedAcc);
    const VD timeVec = kTrack ? hn::Set(d, 2.0 * time) : zero;
    for (std::size_t v = V - 1; v > 0; --v) {
      DivideDigit<kTrack>(v, termOut[v - 1], accOut[v - 1], timeVec);
    }
    DivideDigit<kTrack>(
        0, hn::IfThenElse(laneZero, hn::Set(d, input), rotatedTerm),
        hn::IfThenZeroElse(laneZero, rotatedAcc), timeVec);
  }
};

HWY_NOINLINE void RunBlock(const Block& b) {
  if (b.corrected) {
    RunWavefront<Wavefront<kVectors, true>>(b);
  } else {
    RunWavefront<Wavefront<kVectors, false>>(b);
  }
}

constexpr std::int32_t HalfStepsPerBlock() {
  return static_cast<std::int32_t>(Wavefront<kVectors, false>::H);
}

void DivideValues(std::int32_t divisor, const std::int64_t* values,
                  std::int64_t* quotients, std::size_t count, bool corrected) {
  const hn::ScalableTag<double> d;
  const std::size_t n = hn::Lanes(d);
  const Reciprocal r(divisor);
  const auto inverse = hn::Set(d, r.inverse);
  const auto halfInverse = hn::Set(d, r.halfInverse);
  const auto divisorVec = hn::Set(d, r.divisor);
  HWY_ALIGN double in[HWY_LANES(double)];
  HWY_ALIGN double out[HWY_LANES(double)];
  for (std::size_t i = 0; i < count; i += n) {
    const std::size_t m = std::min(n, count - i);
    for (std::size_t j = 0; j < n; ++j) {
      in[j] = j < m ? static_cast<double>(values[i + j]) : 0.0;
    }
    const auto v = hn::Load(d, in);
    auto q = QuotientOf(v, inverse, halfInverse);
    if (corrected) {
      auto rest = hn::NegMulAdd(q, divisorVec, v);
      CorrectQuotient(q, rest, divisorVec);
    }
    hn::Store(q, d, out);
    for (std::size_t j = 0; j < m; ++j) {
      quotients[i + j] = static_cast<std::int64_t>(out[j]);
    }
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace dorvane::kernel
HWY_AFTER_NAMESPACE();
#endif  // a vector target

// Every target, the scalar one too, describes its implementation for the
// dispatch below: the vector kernel, or the portable block where there is
// none.
HWY_BEFORE_NAMESPACE();
namespace dorvane::kernel {
namespace HWY_NAMESPACE {

const Implementation* ThisTarget() {
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
  return &PortableImplementation();
#else
  static const Implementation implementation{
      KernelNameOf(HWY_TARGET), HalfStepsPerBlock(), &RunBlock, &DivideValues};
  return &implementation;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace dorvane::kernel
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace dorvane::kernel {

HWY_EXPORT(ThisTarget);

namespace {

// The entry of ThisTarget's table that HWY_DYNAMIC_DISPATCH calls on a CPU
// whose best target is `target`: the index hwy::ChosenTarget::GetIndex
// gives for that target alone (the scalar target's is the last entry).
std::size_t TableIndex(std::int64_t target) {
  if constexpr ((HWY_TARGETS & (HWY_TARGETS - 1)) == 0) {
    return 0;  // one target compiled: a table of one entry
  } else {
    const std::int64_t mask =
        (HWY_CHOSEN_TARGET_SHIFT(target) | HWY_CHOSEN_TARGET_MASK_SCALAR) &
        HWY_CHOSEN_TARGET_MASK_TARGETS;
    return hwy::Num0BitsBelowLS1Bit_Nonzero64(static_cast<std::uint64_t>(mask));
  }
}

// The implementations of the targets compiled that this CPU supports.
struct Supported {
  std::array<Implementation, 64> list{};
  std::size_t count = 0;
};

}  // namespace

std::string_view KernelNameOf(std::int64_t target) {
  // Highway's names in lower case ("avx3", "avx2", "sse4", "neon", ...),
  // kept for the process; no name is longer than 15 characters.
  using Name = std::array<char, 16>;
  static const std::array<Name, 64> names = [] {
    std::array<Name, 64> all{};
    for (int bit = 0; bit < 64; ++bit) {
      const std::string_view name = hwy::TargetName(static_cast<std::int64_t>(
          std::uint64_t{1} << static_cast<unsigned>(bit)));
      const std::size_t length = std::min(name.size(), Name{}.size() - 1);
      for (std::size_t k = 0; k < length; ++k) {
        const char c = name[k];
        all[bit][k] =
            c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      }
    }
    return all;
  }();
  return names[hwy::Num0BitsBelowLS1Bit_Nonzero64(
                   static_cast<std::uint64_t>(target))]
      .data();
}

std::span<const Implementation> Implementations() {
  static const Supported supported = [] {
    Supported s;
    // Best first (the lower a target's bit, the better), as
    // hwy::SupportedAndGeneratedTargets lists them, without its vector; the
    // portable block once, last.
    for (std::int64_t targets = hwy::SupportedTargets() & HWY_TARGETS;
         targets != 0; targets &= targets - 1) {
      const std::int64_t target = targets & -targets;
      const Implementation& impl =
          *HWY_DISPATCH_TABLE(ThisTarget)[TableIndex(target)]();
      if (&impl != &PortableImplementation()) s.list[s.count++] = impl;
    }
    s.list[s.count++] = PortableImplementation();
    return s;
  }();
  return {supported.list.data(), supported.count};
}

const Implementation& BestImplementation() {
  return *HWY_DYNAMIC_DISPATCH(ThisTarget)();
}

}  // namespace dorvane::kernel
#endif  // HWY_ONCE
