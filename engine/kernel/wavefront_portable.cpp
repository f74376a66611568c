// The portable block: the skewed wavefront in plain C++, for any CPU.
//
// Half-step h of the block is lane h of a few small arrays. At every time
// step each lane divides one word: its input is the word that lane h - 1
// produced at the previous time step (lane 0 reads the next word of the
// term array), so the H divisions of a time step are independent of one
// another and the loop over the lanes has no carried dependency; the
// compiler may vectorise it with whatever the baseline instruction set
// offers. The outputs of a time step go into the other of two buffers,
// shifted by one lane, which is the hand-over from lane h to lane h + 1.
//
// Arithmetic: doubles holding integers, divisions by reciprocals; see
// engine/kernel/reciprocal.h for why every quotient is exact.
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
  double firstTime[kLanes];   // time of the first nonzero term word
  // Term word and gathered signed quotients passed from lane to lane; lane h
  // reads slot h of one buffer and writes slot h + 1 of the other.
  double termA[kLanes + 1] = {};
  double accA[kLanes + 1] = {};
  double termB[kLanes + 1] = {};
  double accB[kLanes + 1] = {};
};

// One time step: every lane divides one word. Reads termIn/accIn[h], writes
// termOut/accOut[h + 1].
template <bool kTrack>
inline void Step(Lanes& s, const Reciprocal& squared, const double* termIn,
                 const double* accIn, double* termOut, double* accOut,
                 double time) {
  for (std::int32_t h = 0; h < kLanes; ++h) {
    const double vt = s.termRemainder[h] * kWordBase + termIn[h];
    const double qt = static_cast<double>(static_cast<std::int32_t>(
        vt * squared.inverse + squared.halfInverse));
    s.termRemainder[h] = vt - qt * squared.divisor;
    const double vq = s.quotientRemainder[h] * kWordBase + qt;
    const double qq = static_cast<double>(
        static_cast<std::int32_t>(vq * s.inverse[h] + s.halfInverse[h]));
    s.quotientRemainder[h] = vq - qq * s.denominator[h];
    termOut[h + 1] = qt;
    accOut[h + 1] = accIn[h] + s.sign[h] * qq;
    if constexpr (kTrack) {
      if (qt != 0.0 && time < s.firstTime[h]) s.firstTime[h] = time;
    }
  }
}

void RunPortableBlock(const Block& b) {
  Lanes s;
  const Reciprocal squared(b.squaredDivisor);
  for (std::int32_t h = 0; h < kLanes; ++h) {
    const Reciprocal e(b.denominator + 2 * h);
    s.denominator[h] = e.divisor;
    s.inverse[h] = e.inverse;
    s.halfInverse[h] = e.halfInverse;
    s.sign[h] = h % 2 == 0 ? 1.0 : -1.0;
  }
  const std::int32_t f0 = b.first;
  const std::int64_t span = std::int64_t{b.last} - f0 + 1;  // words
  const std::int64_t total = span + kLanes - 1;            // time steps
  // Lane h reaches word f0 + 2h at time 3h: tracking the first 3H time
  // steps finds every first nonzero index the skip can use.
  const std::int64_t head = total < 3 * kLanes ? total : 3 * kLanes;
  for (std::int32_t h = 0; h < kLanes; ++h) {
    s.firstTime[h] = static_cast<double>(head);
  }
  const int sign = b.firstAdded ? 1 : -1;

  // Time t feeds word f0 + t (zero past the end) into lane 0; the last lane
  // finishes word f0 + t - (H - 1).
  auto feed = [&](std::int64_t t, double* termIn) {
    termIn[0] = t < span ? static_cast<double>(b.term[f0 + t]) : 0.0;
  };
  auto emit = [&](std::int64_t t, const double* termOut,
                  const double* accOut) {
    if (t < kLanes - 1) return;
    const std::int64_t k = f0 + t - (kLanes - 1);
    b.term[k] = static_cast<Word>(termOut[kLanes]);
    b.sum[k] += sign * static_cast<Word>(accOut[kLanes]);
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
  for (; t + 1 < span; t += 2) {
    s.termA[0] = static_cast<double>(b.term[f0 + t]);
    s.accA[0] = 0.0;
    Step<false>(s, squared, s.termA, s.accA, s.termB, s.accB, 0.0);
    emit(t, s.termB, s.accB);
    s.termB[0] = static_cast<double>(b.term[f0 + t + 1]);
    s.accB[0] = 0.0;
    Step<false>(s, squared, s.termB, s.accB, s.termA, s.accA, 0.0);
    emit(t + 1, s.termA, s.accA);
  }
  for (; t < total; ++t) step(t, false);

  for (std::int32_t h = 0; h < kLanes; ++h) {
    b.firstNonZero[h] = f0 + static_cast<std::int32_t>(s.firstTime[h]) - h;
  }
}

void PortableDivide(std::int32_t divisor, const std::int32_t* values,
                    std::int32_t* quotients, std::size_t count) {
  const Reciprocal d(divisor);
  for (std::size_t i = 0; i < count; ++i) {
    quotients[i] =
        static_cast<std::int32_t>(QuotientOf(static_cast<double>(values[i]), d));
  }
}

}  // namespace

const Implementation& PortableImplementation() {
  static const Implementation kPortable{"scalar", kLanes, &RunPortableBlock,
                                        &PortableDivide};
  return kPortable;
}

}  // namespace dorvane::kernel
