// The portable block: the skewed wavefront in plain C++, for any CPU.
//
// Half-step h of the block is lane h of a few small arrays. At every time
// step each lane divides one digit of two words (see the word pairs in
// engine/kernel/wavefront.h): its input is the digit that lane h - 1
// produced at the previous time step (lane 0 reads the next pair of the
// term array), so the H divisions of a time step are independent of one
// another and the loop over the lanes has no carried dependency; the
// compiler may vectorise it with whatever the baseline instruction set
// offers. The outputs of a time step go into the other of two buffers,
// shifted by one lane, which is the hand-over from lane h to lane h + 1.
//
// Arithmetic: doubles holding integers, divisions by reciprocals; see
// engine/kernel/reciprocal.h for why every quotient is exact.
#include <cassert>
#include <cstdint>

#include "engine/kernel/reciprocal.h"
#include "engine/kernel/wavefront.h"

namespace dorvane::kernel {

namespace {

constexpr std::int32_t kLanes = 32;
static_assert(kLanes % 2 == 0 && kLanes <= kMaxHalfStepsPerBlock);

struct Lanes {
  double termRemainder[kLanes] = {};
  double quotientRemainder[kLanes] = {};
  double denominator[kLanes];
  double inverse[kLanes];
  double halfInverse[kLanes];
  double sign[kLanes];        // +1 for the even lanes, -1 for the odd ones
  // The least key 2t + (digit < 10000) of a nonzero term digit: twice the
  // time step plus the offset of the digit's first nonzero word.
  double firstKey[kLanes];
  // Term digit and gathered signed quotients passed from lane to lane; lane h
  // reads slot h of one buffer and writes slot h + 1 of the other.
  double termA[kLanes + 1] = {};
  double accA[kLanes + 1] = {};
  double termB[kLanes + 1] = {};
  double accB[kLanes + 1] = {};
};

// One time step: every lane divides one digit. Reads termIn/accIn[h], writes
// termOut/accOut[h + 1].
template <bool kTrack>
inline void Step(Lanes& s, const Reciprocal& squared, const double* termIn,
                 const double* accIn, double* termOut, double* accOut,
                 double time) {
  for (std::int32_t h = 0; h < kLanes; ++h) {
    const double vt = s.termRemainder[h] * kPairBase + termIn[h];
    const double qt = QuotientOf(vt, squared);
    s.termRemainder[h] = vt - qt * squared.divisor;
    const double vq = s.quotientRemainder[h] * kPairBase + qt;
    // QuotientOf, with the reciprocal spread over the lane arrays.
    const double qq = static_cast<double>(
        static_cast<std::int32_t>(vq * s.inverse[h] + s.halfInverse[h]));
    s.quotientRemainder[h] = vq - qq * s.denominator[h];
    termOut[h + 1] = qt;
    accOut[h + 1] = accIn[h] + s.sign[h] * qq;
    if constexpr (kTrack) {
      const double key = 2.0 * time + (qt < kWordBase ? 1.0 : 0.0);
      if (qt != 0.0 && key < s.firstKey[h]) s.firstKey[h] = key;
    }
  }
}

void RunPortableBlock(const Block& b) {
  assert(b.first >= 0 && b.first + 2 * kLanes < b.last);
  assert(b.denominator + 2 * (kLanes - 1) <= kMaxDivisor);
  Lanes s;
  const Reciprocal squared(b.squaredDivisor);
  for (std::int32_t h = 0; h < kLanes; ++h) {
    const Reciprocal e(b.denominator + 2 * h);
    s.denominator[h] = e.divisor;
    s.inverse[h] = e.inverse;
    s.halfInverse[h] = e.halfInverse;
    s.sign[h] = h % 2 == 0 ? 1.0 : -1.0;
  }
  const std::int32_t first = b.first;
  const std::int32_t start = PairStart(first, b.last);
  const std::int64_t pairs = PairCount(first, b.last);
  const std::int64_t total = pairs + kLanes - 1;  // time steps
  // Lane h reaches pair h (words up to first + 2h) at time 2h: tracking the
  // first 2H + 2 time steps finds every first nonzero index the skip can
  // use. A lane that saw none reports start + 2 (head - h), above
  // first + 2h.
  const std::int64_t head = total < 2 * kLanes + 2 ? total : 2 * kLanes + 2;
  for (std::int32_t h = 0; h < kLanes; ++h) {
    s.firstKey[h] = static_cast<double>(2 * head);
  }
  const Word sign = b.firstAdded ? 1 : -1;

  // Time t feeds pair t (zero past the end) into lane 0; the last lane
  // finishes pair t - (H - 1).
  auto feed = [&](std::int64_t t, double* termIn) {
    termIn[0] = t < pairs ? ReadPair(b.term, start + 2 * t, first) : 0.0;
  };
  auto emit = [&](std::int64_t t, const double* termOut,
                  const double* accOut) {
    if (t < kLanes - 1) return;
    WritePair(b.term, b.sum, start + 2 * (t - (kLanes - 1)), first,
              termOut[kLanes], accOut[kLanes], sign);
  };
  // Even time steps go from buffer A to B, odd ones back.
  auto step = [&](std::int64_t t, bool track) {
    const bool even = t % 2 == 0;
    double* termIn = even ? s.termA : s.termB;
    double* accIn = even ? s.accA : s.accB;
    double* termOut = even ? s.termB : s.termA;
    double* accOut = even ? s.accB : s.accA;
    feed(t, termIn);
    accIn[0] = 0.0;
    if (track) {
      Step<true>(s, squared, termIn, accIn, termOut, accOut,
                 static_cast<double>(t));
    } else {
      Step<false>(s, squared, termIn, accIn, termOut, accOut, 0.0);
    }
    emit(t, termOut, accOut);
  };

  std::int64_t t = 0;
  for (; t < head; ++t) step(t, true);
  // The bulk: pairs of time steps with fixed buffer roles.
  if (t % 2 == 1 && t < total) {
    step(t, false);
    ++t;
  }
  for (; t + 1 < pairs; t += 2) {
    s.termA[0] = ReadPair(b.term, start + 2 * t, first);
    s.accA[0] = 0.0;
    Step<false>(s, squared, s.termA, s.accA, s.termB, s.accB, 0.0);
    emit(t, s.termB, s.accB);
    s.termB[0] = ReadPair(b.term, start + 2 * (t + 1), first);
    s.accB[0] = 0.0;
    Step<false>(s, squared, s.termB, s.accB, s.termA, s.accA, 0.0);
    emit(t + 1, s.termA, s.accA);
  }
  for (; t < total; ++t) step(t, false);

  for (std::int32_t h = 0; h < kLanes; ++h) {
    b.firstNonZero[h] =
        start + static_cast<std::int32_t>(s.firstKey[h]) - 2 * h;
  }
}

void PortableDivide(std::int32_t divisor, const std::int64_t* values,
                    std::int64_t* quotients, std::size_t count) {
  const Reciprocal d(divisor);
  for (std::size_t i = 0; i < count; ++i) {
    quotients[i] = static_cast<std::int64_t>(
        QuotientOf(static_cast<double>(values[i]), d));
  }
}

}  // namespace

const Implementation& PortableImplementation() {
  static const Implementation kPortable{"scalar", kLanes, &RunPortableBlock,
                                        &PortableDivide};
  return kPortable;
}

}  // namespace dorvane::kernel
