// The portable block: the skewed wavefront in plain C++, for any CPU.
//
// Half-step h of the block is lane h of a few small arrays. At every time
// step each lane divides one digit of two words (see the word pairs in
// engine/machin/kernel/wavefront.h): its input is the digit that lane h - 1
// produced at the previous time step (lane 0 reads the next pair of the
// term array), so the H divisions of a time step are independent of one
// another and the loop over the lanes has no carried dependency; the
// compiler may vectorise it with whatever the baseline instruction set
// offers. The outputs of a time step go into the other of two buffers,
// shifted by one lane, which is the hand-over from lane h to lane h + 1;
// the last lane's output is the finished pair, H - 1 time steps after it
// was fed in. engine/machin/kernel/wavefront_driver-inl.h runs the time steps.
//
// Arithmetic: doubles holding integers, divisions by reciprocals; see
// engine/machin/kernel/reciprocal.h for why every quotient is exact.
#include <cstdint>

#include "engine/machin/kernel/reciprocal.h"
#include "engine/machin/kernel/wavefront.h"
#include "engine/machin/kernel/wavefront_driver-inl.h"

namespace dorvane::kernel {

namespace {

constexpr std::int32_t kLanes = 32;

// kCorrected: whether the divisions by the odd denominators take the
// correction step.
template <bool kCorrected>
class PortableWavefront {
 public:
  static constexpr std::int32_t kHalfSteps = kLanes;
  static constexpr std::int32_t kDelay = kLanes - 1;

  PortableWavefront(const Block& b, double neverKey)
      : squared_(b.squaredDivisor) {
    for (std::int32_t h = 0; h < kLanes; ++h) {
      const Reciprocal e(b.denominator + 2 * h);
      denominator_[h] = e.divisor;
      inverse_[h] = e.inverse;
      halfInverse_[h] = e.halfInverse;
      sign_[h] = h % 2 == 0 ? 1.0 : -1.0;
      firstKey_[h] = neverKey;
    }
  }

  // Even time steps go from buffer A to B, odd ones back.
  template <bool kTrack>
  HWY_INLINE void Step(double input, double time, double& term, double& acc) {
    if (even_) {
      StepFrom<kTrack>(termA_, accA_, termB_, accB_, input, time);
      term = termB_[kLanes];
      acc = accB_[kLanes];
    } else {
      StepFrom<kTrack>(termB_, accB_, termA_, accA_, input, time);
      term = termA_[kLanes];
      acc = accA_[kLanes];
    }
    even_ = !even_;
  }

  void FirstKeys(double* keys) const {
    for (std::int32_t h = 0; h < kLanes; ++h) keys[h] = firstKey_[h];
  }

 private:
  // Every lane divides one digit: reads termIn/accIn[h], writes
  // termOut/accOut[h + 1].
  template <bool kTrack>
  HWY_INLINE void StepFrom(double* termIn, double* accIn, double* termOut,
                           double* accOut, double input, double time) {
    termIn[0] = input;
    accIn[0] = 0.0;
    for (std::int32_t h = 0; h < kLanes; ++h) {
      const double vt = termRemainder_[h] * kPairBase + termIn[h];
      const double qt = QuotientOf(vt, squared_.inverse, squared_.halfInverse);
      termRemainder_[h] = vt - qt * squared_.divisor;
      const double vq = quotientRemainder_[h] * kPairBase + qt;
      double qq = QuotientOf(vq, inverse_[h], halfInverse_[h]);
      double rq = vq - qq * denominator_[h];
      if constexpr (kCorrected) CorrectQuotient(qq, rq, denominator_[h]);
      quotientRemainder_[h] = rq;
      termOut[h + 1] = qt;
      accOut[h + 1] = accIn[h] + sign_[h] * qq;
      if constexpr (kTrack) {
        const double key = 2.0 * time + (qt < kWordBase ? 1.0 : 0.0);
        if (qt != 0.0 && key < firstKey_[h]) firstKey_[h] = key;
      }
    }
  }

  Reciprocal squared_;
  double termRemainder_[kLanes] = {};
  double quotientRemainder_[kLanes] = {};
  double denominator_[kLanes];
  double inverse_[kLanes];
  double halfInverse_[kLanes];
  double sign_[kLanes];  // +1 for the even lanes, -1 for the odd ones
  double firstKey_[kLanes];
  // Term digit and gathered signed quotients passed from lane to lane; lane h
  // reads slot h of one buffer and writes slot h + 1 of the other.
  double termA_[kLanes + 1] = {};
  double accA_[kLanes + 1] = {};
  double termB_[kLanes + 1] = {};
  double accB_[kLanes + 1] = {};
  bool even_ = true;
};

void RunPortableBlock(const Block& b) {
  if (b.corrected) {
    HWY_NAMESPACE::RunWavefront<PortableWavefront<true>>(b);
  } else {
    HWY_NAMESPACE::RunWavefront<PortableWavefront<false>>(b);
  }
}

void PortableDivide(std::int32_t divisor, const std::int64_t* values,
                    std::int64_t* quotients, std::size_t count,
                    bool corrected) {
  const Reciprocal d(divisor);
  for (std::size_t i = 0; i < count; ++i) {
    const auto v = static_cast<double>(values[i]);
    double q = QuotientOf(v, d.inverse, d.halfInverse);
    if (corrected) {
      double r = v - q * d.divisor;
      CorrectQuotient(q, r, d.divisor);
    }
    quotients[i] = static_cast<std::int64_t>(q);
  }
}

}  // namespace

const Implementation& PortableImplementation() {
  static const Implementation kPortable{"scalar", kLanes, &RunPortableBlock,
                                        &PortableDivide};
  return kPortable;
}

}  // namespace dorvane::kernel
