// The pieces of the transform product shared by the driver
// (engine/bignum/multiply.cpp), the twiddle tables
// (engine/bignum/tables.cpp) and the vector kernels
// (engine/bignum/ntt_simd.cpp).
//
// Arithmetic. Residues modulo a prime p < 2^50 are integers held in doubles,
// signed, not always reduced. The product of a (|a| <= 2^52) and a twiddle w
// (|w| <= p/2 + 1, with wq = fl(w / p)) is r = a w - q p with
// q = round(a wq), computed exactly as h = fl(a w), l = a w - h (by a fused
// multiply-add, or Dekker's product where the target has none),
// r = (h - q p) + l; |r| <= p (1/2 + |a| 2^-53) < 1.05 p. Reduce(x) =
// x - p round(x / p) brings |x| <= 8 p to at most p/2 + 1.
// The transforms keep every value within 2.5 p (< 2^51.33) between steps:
// see the bounds at each step in engine/bignum/ntt_simd.cpp.
//
// Transform. Block j of the reduction tree is a polynomial modulo
// x^s - T[j]^2, with T[j] = w^bitrev(j) for a root of unity w of order
// 2^kMaxLog; its butterfly (u, v) -> (u + T[j] v, u - T[j] v) splits it into
// blocks 2j and 2j + 1. One table serves every size, and growing it only
// appends. The elements of the transform are vectors of the kernel's N
// lanes (N consecutive coefficients): a leaf j is the polynomial modulo
// x^N - T[j]^2, and the pointwise step multiplies such polynomials.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dorvane::bignum::ntt {

inline constexpr int kMaxPrimes = 8;
// Every prime is 1 modulo 2^kMaxLog, so transforms of up to 2^kMaxLog
// elements exist.
inline constexpr int kMaxLog = 30;

// One prime's constants and twiddles, read-only while products run.
struct PrimeView {
  double p;
  double pinv;        // fl(1 / p)
  const double* w;    // T[j], in [-p/2, p/2]
  const double* wq;   // fl(T[j] / p)
  const double* wi;   // T[j]^-1
  const double* wiq;  // fl(T[j]^-1 / p)
};

// The primes, largest first, each below 2^50 and above 2^49.99.
std::uint64_t Prime(int index);

// The twiddles of prime `index` for indices below `entries` (grown on
// demand, shared by all threads; the views stay valid for the process).
PrimeView View(int index, std::size_t entries);

// Constants of the Chinese remainder step for the first `count` primes:
// y_k = x_k scale_k, then Garner's mixed-radix digits
// v_k = ((y_k - v_0) inv[0][k] - v_1) inv[1][k] ... mod p_k.
struct GarnerConstants {
  int count;
  double p[kMaxPrimes], pinv[kMaxPrimes];
  double scale[kMaxPrimes], scaleq[kMaxPrimes];
  double inv[kMaxPrimes][kMaxPrimes], invq[kMaxPrimes][kMaxPrimes];
};

// Where a test makes one step go wrong (engine/bignum/multiply.h's check
// must catch each).
enum class Fault : int {
  kNone = 0,
  kTransform = 1,
  kPointwise = 2,
  kCarry = 3
};

// A kernel: the same operations for one instruction set. Offsets and
// counts are in coefficients unless named vectors (N coefficients each).
struct Kernel {
  std::string_view name;
  std::size_t lanes;
  // Levels depth and depth + 1 of the forward transform of the block of
  // `vectors` elements at x whose tree root is `root`, for the butterflies
  // begin..end - 1 of the vectors / 4 at that depth.
  void (*forwardPass)(double* x, std::size_t vectors, std::size_t root,
                      int depth, std::size_t begin, std::size_t end,
                      const PrimeView& prime);
  // The inverse of forwardPass (without the division by 4).
  void (*inversePass)(double* x, std::size_t vectors, std::size_t root,
                      int depth, std::size_t begin, std::size_t end,
                      const PrimeView& prime);
  // The rest of a product on one block: the forward transforms of a and b
  // (b null: a squared; b's values are spoilt), the pointwise products, and
  // the inverse transform into a, unscaled (times vectors). fault:
  // Fault::kTransform or kPointwise spoils one value there.
  void (*convolve)(double* a, double* b, std::size_t vectors, std::size_t root,
                   const PrimeView& prime, int fault);
  // The merge of binary splitting on one block: x = p1, q1, t1, p2, q2, t2
  // (p2 null: p is not wanted), each transformed once; then
  // p1 <- p1 p2, q1 <- q1 q2 and t1 <- t1 q2 + sign p1 t2, summed before
  // their inverse transforms (unscaled, times vectors). The others are
  // spoilt. fault as for convolve (spoils t).
  void (*merge)(double* const* x, std::size_t vectors, std::size_t root,
                const PrimeView& prime, int sign, int fault);
  // out[i] = sum_k pieces[k * stride + i] 2^(48 k) mod p, for i < count;
  // pieces below 2^48, pieceCount at most 4; c[k], cq[k]: 2^(48 k) mod p
  // and fl(that / p). out within 2 p.
  void (*residues)(const double* pieces, std::size_t stride, int pieceCount,
                   std::size_t count, const double* c, const double* cq,
                   const PrimeView& prime, double* out);
  // The three thirds x[0, h), x[h, 2h), x[2h, 3h) of an input, for
  // i in begin..end - 1: x[i] = a0 + a2, x[2h + i] = a0 + T[1] a1 - a2
  // (the residues modulo x^2h - 1 and x^h - T[1]).
  void (*fold)(double* x, std::size_t h, std::size_t begin, std::size_t end,
               const PrimeView& prime);
  // From the inverse transforms of those two parts (times 2h and h) to the
  // product's three thirds, times 4h.
  void (*unfold)(double* x, std::size_t h, std::size_t begin, std::size_t end,
                 const PrimeView& prime);
  // Garner's digits of count coefficients: residue k of coefficient i is
  // x[k][i] (any value within 2.5 p_k), digit k goes to v[k * stride + i],
  // in [0, p_k).
  void (*garner)(const double* const* x, std::size_t count,
                 const GarnerConstants& constants, double* v,
                 std::size_t stride);
};

// The kernels compiled in that this CPU runs, best first, the portable one
// last (engine/bignum/ntt_simd.cpp).
const Kernel* const* Kernels(std::size_t* count);

}  // namespace dorvane::bignum::ntt
