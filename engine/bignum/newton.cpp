// The methods' arithmetic. Every approximation below is corrected against
// an exact remainder at the end, so that its error bounds matter for speed
// only: a result off by more than a few units is finished by GMP.
//
// Precisions. A method aiming at k bits starts at a precision GMP computes
// directly and doubles: each step from h to k bits has h = ceil(k / 2) + g,
// with g guard bits, so that the error of the step before, squared by
// Newton's step, falls well below 2^-k.
#include "engine/bignum/newton.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/bignum/number.h"
#include "engine/stop.h"

namespace dorvane::bignum {

namespace {

std::atomic<std::int64_t> gmpFinishes{0};

constexpr std::int64_t kGuardBits = 64;
// At or below this precision GMP divides and takes roots directly.
constexpr std::int64_t kBaseBits = std::int64_t{1} << 14;

std::int64_t BitsOf(mpz_srcptr x) {
  return mpz_sgn(x) == 0 ? 0 : static_cast<std::int64_t>(mpz_sizeinbase(x, 2));
}

// out = floor(in / 2^shift), or in 2^-shift for a negative shift.
void ShiftDown(mpz_ptr out, mpz_srcptr in, std::int64_t shift) {
  if (shift >= 0) {
    mpz_fdiv_q_2exp(out, in, static_cast<mp_bitcnt_t>(shift));
  } else {
    mpz_mul_2exp(out, in, static_cast<mp_bitcnt_t>(-shift));
  }
}

// x's leading `bits` bits, rounded toward zero (x itself when shorter):
// out = trunc(x / 2^s) with s returned.
std::int64_t KeepTop(mpz_ptr out, mpz_srcptr x, std::int64_t bits) {
  const std::int64_t s = std::max<std::int64_t>(0, BitsOf(x) - bits);
  mpz_tdiv_q_2exp(out, x, static_cast<mp_bitcnt_t>(s));
  return s;
}

void SetPowerOfTwo(mpz_ptr out, std::int64_t exponent) {
  mpz_set_ui(out, 0);
  mpz_setbit(out, static_cast<mp_bitcnt_t>(exponent));
}

// The precisions of a method's steps aiming at `bits`, largest first; the
// last is where GMP starts it.
std::vector<std::int64_t> Precisions(std::int64_t bits) {
  std::vector<std::int64_t> precisions{bits};
  while (precisions.back() > kBaseBits) {
    precisions.push_back((precisions.back() + 1) / 2 + kGuardBits);
  }
  return precisions;
}

// The products and steps of one method.
class Work {
 public:
  // steps in all, done of them before this work.
  Work(const NewtonOptions& options, int steps, int done = 0)
      : options_(options), steps_(steps), done_(done) {}

  // out = a * b by the injected multiplication (out may be a or b), on the
  // magnitudes with their low zero limbs left out: the methods multiply
  // numbers shifted up, and 10005 2^(2B) is mostly zeros.
  void Multiply(mpz_ptr out, mpz_srcptr a, mpz_srcptr b) const {
    ThrowIfStopped(options_.stop);
    const int sign = mpz_sgn(a) * mpz_sgn(b);
    if (sign == 0) {
      mpz_set_ui(out, 0);
      return;
    }
    mpz_t aView, bView;
    const std::size_t aZeros = View(aView, a);
    mpz_srcptr bRead = aView;
    std::size_t bZeros = aZeros;
    if (b != a) {
      bZeros = View(bView, b);
      bRead = bView;
    }
    Integer product;
    if (options_.multiply) {
      options_.multiply(product, aView, bRead, options_.threads);
    } else {
      mpz_mul(product, aView, bRead);
    }
    if (aZeros + bZeros == 0) {
      mpz_swap(out, product);
    } else {
      mpz_mul_2exp(out, product,
                   static_cast<mp_bitcnt_t>((aZeros + bZeros) * GMP_NUMB_BITS));
    }
    if (sign < 0) mpz_neg(out, out);
  }

  // One step of the method done.
  void Step() {
    ThrowIfStopped(options_.stop);
    ++done_;
    if (options_.progress) options_.progress(done_, steps_);
  }

  const std::stop_token& stop() const { return options_.stop; }

 private:
  // view = |x| without its low zero limbs; returns their count.
  static std::size_t View(mpz_t view, mpz_srcptr x) {
    const mp_limb_t* limbs = mpz_limbs_read(x);
    const std::size_t size = mpz_size(x);
    std::size_t zeros = 0;
    while (limbs[zeros] == 0) ++zeros;
    mpz_roinit_n(view, limbs + zeros, static_cast<mp_size_t>(size - zeros));
    return zeros;
  }

  const NewtonOptions& options_;
  int steps_;
  int done_;
};

// From x ~ 2^(2h) / d_h to x ~ 2^(2k) / d_k, where d_j is d's leading j
// bits (d has `bits`): with d_k x = 2^(k+h) (1 - e), 2^(2k) / d_k is about
// x 2^(k-h) (1 + e), and e 2^(k+h) = 2^(k+h) - d_k x is what is left after
// the leading h bits cancel.
void ReciprocalStep(mpz_ptr x, mpz_srcptr d, std::int64_t bits, std::int64_t k,
                    std::int64_t h, const Work& work) {
  Integer top, product, error;
  mpz_tdiv_q_2exp(top, d, static_cast<mp_bitcnt_t>(bits - k));
  work.Multiply(product, top, x);
  top.Release();
  SetPowerOfTwo(error, k + h);
  mpz_sub(error, error, product);
  // The correction x e 2^(k-h) needs e to k - h bits.
  const std::int64_t dropped = KeepTop(error, error, k - h + 2 * kGuardBits);
  work.Multiply(product, x, error);
  ShiftDown(product, product, 2 * h - dropped);
  mpz_mul_2exp(x, x, static_cast<mp_bitcnt_t>(k - h));
  mpz_add(x, x, product);
}

// x ~ 2^(2 bits) / d for d of exactly `bits` bits, within a few units.
// One work step per precision doubling.
void Reciprocal(mpz_ptr x, mpz_srcptr d, std::int64_t bits, Work& work) {
  const std::vector<std::int64_t> precisions = Precisions(bits);
  const std::int64_t start = precisions.back();
  Integer top;
  mpz_tdiv_q_2exp(top, d, static_cast<mp_bitcnt_t>(bits - start));
  SetPowerOfTwo(x, 2 * start);
  mpz_tdiv_q(x, x, top);
  for (std::size_t i = precisions.size() - 1; i-- > 0;) {
    ReciprocalStep(x, d, bits, precisions[i], precisions[i + 1], work);
    work.Step();
  }
}

// Brings q and r = n - q d to 0 <= r < d, which a good estimate reaches in
// a step or two; GMP finishes one that is far off.
void Correct(mpz_ptr q, mpz_ptr r, mpz_srcptr d) {
  for (int i = 0; i < 4 && mpz_sgn(r) < 0; ++i) {
    mpz_sub_ui(q, q, 1);
    mpz_add(r, r, d);
  }
  for (int i = 0; i < 4 && mpz_cmp(r, d) >= 0; ++i) {
    mpz_add_ui(q, q, 1);
    mpz_sub(r, r, d);
  }
  if (mpz_sgn(r) < 0 || mpz_cmp(r, d) >= 0) {
    ++gmpFinishes;
    Integer extra;
    mpz_fdiv_qr(extra, r, r, d);
    mpz_add(q, q, extra);
  }
}

int ReciprocalSteps(std::int64_t quotientBits) {
  if (quotientBits <= kBaseBits) return 0;
  return static_cast<int>(Precisions(quotientBits + kGuardBits).size()) - 1;
}

// floor(n / d) within a few units, for quotients of qBits > kBaseBits, by
// Karp and Markstein's last step: with 1 / d to h bits only, q0 = n / d to
// h bits and q ~ q0 + (n - q0 d) / d.
void EstimateQuotient(mpz_ptr q, mpz_srcptr n, mpz_srcptr d, std::int64_t qBits,
                      Work& work) {
  const std::vector<std::int64_t> precisions = Precisions(qBits + kGuardBits);
  const std::int64_t h = precisions[1];
  const std::int64_t dBits = BitsOf(d);
  // x ~ 2^(2h) / d_h, d_h = d's leading h bits: 1 / d ~ x / 2^(h + dBits).
  Integer x, top, product;
  ShiftDown(top, d, dBits - h);
  Reciprocal(x, top, h, work);
  // q0 = q / 2^w to its h leading bits.
  const std::int64_t w = qBits - h;
  const std::int64_t dropped = KeepTop(top, n, h + 2 * kGuardBits);
  work.Multiply(product, top, x);
  Integer q0;
  ShiftDown(q0, product, h + dBits + w - dropped);
  // The remainder n - q0 2^w d, on n and d without their last c bits, which
  // move it by under 2^-2g d.
  const std::int64_t c =
      std::max<std::int64_t>(0, dBits - qBits - 2 * kGuardBits);
  if (c == 0) {
    work.Multiply(product, q0, d);
  } else {
    mpz_tdiv_q_2exp(top, d, static_cast<mp_bitcnt_t>(c));
    work.Multiply(product, q0, top);
  }
  mpz_mul_2exp(product, product, static_cast<mp_bitcnt_t>(w));
  if (c == 0) {
    mpz_sub(product, n, product);
  } else {
    mpz_tdiv_q_2exp(top, n, static_cast<mp_bitcnt_t>(c));
    mpz_sub(product, top, product);
  }
  // Its quotient by d is about 2^w: w + 2g bits of it suffice.
  const std::int64_t cut = KeepTop(top, product, w + 2 * kGuardBits);
  product.Release();
  work.Multiply(product, top, x);
  ShiftDown(product, product, h + dBits - c - cut);
  mpz_mul_2exp(q, q0, static_cast<mp_bitcnt_t>(w));
  mpz_add(q, q, product);
  work.Step();
}

}  // namespace

std::int64_t GmpFinishes() { return gmpFinishes; }

namespace {

Integer Copy(mpz_srcptr x) {
  Integer copy;
  mpz_set(copy, x);
  return copy;
}

}  // namespace

Divisor::Divisor() {
  mpz_init(divisor_);
  mpz_init(reciprocal_);
}

Divisor::Divisor(mpz_srcptr d, std::int64_t quotientBits,
                 const NewtonOptions& options)
    : Divisor(Copy(d), quotientBits, options) {}

Divisor::Divisor(Integer&& d, std::int64_t quotientBits,
                 const NewtonOptions& options)
    : quotientBits_(quotientBits) {
  if (mpz_sgn(d.get()) <= 0) throw std::domain_error("Divisor: d <= 0");
  mpz_init(divisor_);
  mpz_swap(divisor_, d);
  mpz_init(reciprocal_);
  // GMP's own division is as fast for short quotients; the methods'
  // quotients and the conversion's are long.
  if (quotientBits <= kBaseBits) return;
  Work work(options, ReciprocalSteps(quotientBits));
  try {
    bits_ = quotientBits + kGuardBits;
    scale_ = BitsOf(divisor_) - bits_;
    Integer scaled;
    ShiftDown(scaled, divisor_, scale_);
    Reciprocal(reciprocal_, scaled, bits_, work);
  } catch (...) {
    mpz_swap(divisor_, d);
    mpz_clear(divisor_);
    mpz_clear(reciprocal_);
    throw;
  }
}

std::unique_ptr<Divisor> Divisor::Squared(const NewtonOptions& options) const {
  const Work work(options, 0);
  Integer square;
  work.Multiply(square, divisor_, divisor_);
  const std::int64_t quotientBits = 2 * quotientBits_;
  if (bits_ == 0 || quotientBits <= kBaseBits) {
    return std::make_unique<Divisor>(std::move(square), quotientBits, options);
  }
  std::unique_ptr<Divisor> next(new Divisor());
  mpz_swap(next->divisor_, square);
  next->quotientBits_ = quotientBits;
  next->bits_ = quotientBits + kGuardBits;
  next->scale_ = BitsOf(next->divisor_) - next->bits_;
  // 1 / d ~ x / 2^(2 bits_ + scale_), so 1 / d^2 ~ x^2 / 2^(4 bits_ +
  // 2 scale_): a start with nearly half the next precision for one step.
  const std::int64_t k = next->bits_;
  const std::int64_t h = Precisions(k)[1];
  mpz_ptr x = next->reciprocal_;
  work.Multiply(x, reciprocal_, reciprocal_);
  ShiftDown(x, x, 4 * bits_ + 2 * scale_ - 2 * k - next->scale_ + (k - h));
  Integer scaled;
  ShiftDown(scaled, next->divisor_, next->scale_);
  ReciprocalStep(x, scaled, k, k, h, work);
  return next;
}

Integer Divisor::TakeDivisor() {
  Integer d;
  mpz_swap(d, divisor_);
  bits_ = 0;
  return d;
}

Divisor::~Divisor() {
  mpz_clear(divisor_);
  mpz_clear(reciprocal_);
}

void Divisor::DivideWithRemainder(mpz_ptr q, mpz_ptr r, mpz_srcptr n,
                                  const NewtonOptions& options) const {
  if (mpz_sgn(n) < 0) throw std::domain_error("Divide: n < 0");
  if (bits_ == 0) {
    ThrowIfStopped(options.stop);
    mpz_tdiv_qr(q, r, n, divisor_);
    return;
  }
  if (mpz_cmp(n, divisor_) < 0) {
    mpz_set_ui(q, 0);
    mpz_set(r, n);
    return;
  }
  // n / d ~ n x / 2^(2 bits + scale); n's leading bits + g bits suffice.
  const Work work(options, 0);
  Integer top;
  const std::int64_t dropped = KeepTop(top, n, bits_ + kGuardBits);
  work.Multiply(q, top, reciprocal_);
  top.Release();
  ShiftDown(q, q, 2 * bits_ + scale_ - dropped);
  work.Multiply(r, q, divisor_);
  mpz_sub(r, n, r);
  Correct(q, r, divisor_);
}

void Divisor::Divide(mpz_ptr q, mpz_srcptr n,
                     const NewtonOptions& options) const {
  Integer quotient, rest;
  DivideWithRemainder(quotient, rest, n, options);
  mpz_swap(q, quotient);
}

void Divide(mpz_ptr q, mpz_srcptr n, mpz_srcptr d,
            const NewtonOptions& options) {
  if (mpz_sgn(d) <= 0 || mpz_sgn(n) < 0) {
    throw std::domain_error("Divide: operand out of range");
  }
  ThrowIfStopped(options.stop);
  if (mpz_cmp(n, d) < 0) {
    mpz_set_ui(q, 0);
    return;
  }
  const std::int64_t quotientBits = BitsOf(n) - BitsOf(d) + 1;
  if (quotientBits <= kBaseBits) {
    mpz_tdiv_q(q, n, d);
    return;
  }
  const int steps = ReciprocalSteps(quotientBits) + 1;
  Work work(options, steps);
  Integer quotient, rest;
  EstimateQuotient(quotient, n, d, quotientBits, work);
  work.Multiply(rest, quotient, d);
  mpz_sub(rest, n, rest);
  Correct(quotient, rest, d);
  work.Step();
  mpz_swap(q, quotient);
}

void SquareRoot(mpz_ptr root, mpz_srcptr n, const NewtonOptions& options) {
  if (mpz_sgn(n) < 0) throw std::domain_error("SquareRoot: n < 0");
  ThrowIfStopped(options.stop);
  const std::int64_t bits = BitsOf(n);
  if (bits <= 2 * kBaseBits) {
    mpz_sqrt(root, n);
    return;
  }
  // n = a 2^shift with shift even and a of 2k - 1 or 2k bits, k the
  // root's bits and g more; shift < 0. a is read from n, never made.
  const std::int64_t k = (bits + 1) / 2 + kGuardBits;
  std::int64_t shift = bits - 2 * k;
  if (shift % 2 != 0) ++shift;
  const std::vector<std::int64_t> precisions = Precisions(k);
  Work work(options, static_cast<int>(precisions.size()));

  // y ~ 2^(2j) / sqrt(a_j) at each precision j, a_j = a's leading 2j bits
  // (2j - 1 or 2j).
  Integer y, top, product, error;
  const auto leading = [&](mpz_ptr out, std::int64_t j) {
    ShiftDown(out, n, 2 * (k - j) + shift);
  };
  const std::int64_t start = precisions.back();
  leading(top, start);
  SetPowerOfTwo(y, 4 * start);
  mpz_tdiv_q(y, y, top);
  mpz_sqrt(y, y);
  for (std::size_t i = precisions.size() - 1; i-- > 1;) {
    // From y ~ 2^(2h) / sqrt(a_h): with a_j y^2 = 2^(2j+2h) (1 - e), the
    // next is y 2^(j-h) (1 + e / 2), e 2^(2j+2h) being what is left after
    // the leading h bits cancel; a_j's leading j + 2g bits suffice for it.
    const std::int64_t j = precisions[i];
    const std::int64_t h = precisions[i + 1];
    leading(top, j);
    const std::int64_t dropped = KeepTop(top, top, j + 2 * kGuardBits);
    work.Multiply(product, y, y);
    work.Multiply(product, top, product);
    SetPowerOfTwo(error, 2 * j + 2 * h - dropped);
    mpz_sub(error, error, product);
    const std::int64_t cut = KeepTop(error, error, j - h + 2 * kGuardBits);
    work.Multiply(product, y, error);
    ShiftDown(product, product, j + 3 * h + 1 - dropped - cut);
    mpz_mul_2exp(y, y, static_cast<mp_bitcnt_t>(j - h));
    mpz_add(y, y, product);
    work.Step();
  }

  // The last step gives sqrt(a) itself (Karp and Markstein): with
  // y / 2^(k+h) ~ 1 / sqrt(a) to h bits, s0 = a y / 2^(k+h) to h bits, and
  // sqrt(a) ~ s0 + (a - s0^2) y / 2^(k+h+1). s0 keeps its h leading bits
  // only, as s 2^w, so that its square is short.
  const std::int64_t h = precisions[1];
  const std::int64_t w = k - h;
  Integer s;
  // a's leading bits are n's, a = n 2^-shift, and a - s0^2 is
  // (n - s0^2 2^shift) 2^-shift.
  const std::int64_t dropped = KeepTop(top, n, h + 2 * kGuardBits) - shift;
  work.Multiply(s, top, y);
  ShiftDown(s, s, k + h + w - dropped);
  work.Multiply(product, s, s);
  ShiftDown(product, product, -(2 * w + shift));
  mpz_sub(product, n, product);
  const std::int64_t cut =
      KeepTop(error, product, k - h + 2 * kGuardBits) - shift;
  product.Release();
  work.Multiply(product, y, error);
  ShiftDown(product, product, k + h + 1 - cut);
  mpz_mul_2exp(s, s, static_cast<mp_bitcnt_t>(w));
  mpz_add(s, s, product);
  // sqrt(n) = sqrt(a) 2^(shift/2), shift < 0.
  ShiftDown(s, s, -shift / 2);
  y.Release();
  top.Release();
  work.Step();

  // The exact remainder n - s^2 in [0, 2s].
  error.Release();
  work.Multiply(error, s, s);
  mpz_sub(error, n, error);
  for (int i = 0; i < 4 && mpz_sgn(error.get()) < 0; ++i) {
    mpz_sub_ui(s, s, 1);
    mpz_addmul_ui(error, s, 2);
    mpz_add_ui(error, error, 1);
  }
  for (int i = 0; i < 4 && mpz_sgn(error.get()) > 0; ++i) {
    mpz_mul_2exp(product, s, 1);
    if (mpz_cmp(error, product) <= 0) break;
    mpz_sub(error, error, product);
    mpz_sub_ui(error, error, 1);
    mpz_add_ui(s, s, 1);
  }
  mpz_mul_2exp(product, s, 1);
  if (mpz_sgn(error.get()) < 0 || mpz_cmp(error, product) > 0) {
    ++gmpFinishes;
    mpz_sqrt(s, n);  // far off: GMP finishes
  }
  work.Step();
  mpz_swap(root, s);
}

}  // namespace dorvane::bignum
