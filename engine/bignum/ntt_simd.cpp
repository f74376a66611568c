// The transform's kernels, compiled once per instruction set by Highway and
// chosen at run time (HWY_EXPORT / HWY_DYNAMIC_DISPATCH); Highway's
// fallback target (plain C++) is the portable kernel "scalar".
//
// Bounds (p < 2^50, all values within 2.5 p between steps; see
// engine/bignum/ntt.h for the products and reductions):
// - forward radix-4 step, inputs within 2.5 p: a0, a1 reduced to p/2 + 1,
//   T[j] a2 and T[j] a3 within 0.82 p, so b within 1.32 p; T[2j] b1 and
//   T[2j+1] b3 within 0.67 p; outputs within 2 p.
// - inverse radix-4 step, inputs within 2.5 p: e0 + e1 within 5 p, reduced;
//   (e0 - e1) T^-1 within 1.13 p; a0 within 1.01 p, a1 within 2.27 p, the
//   other two within 0.8 p.
// - radix-2 steps: forward outputs within 1.32 p, inverse within 1.13 p.
// - pointwise: both factors reduced, the wrapped factor T^2 b within 0.6 p,
//   each of the N products within 0.6 p, their sum within 4.8 p, reduced.
// - merge: t1 q2 and p1 t2 each reduced by the pointwise step, their sum or
//   difference within p + 2, reduced.
// - residues: x0 < 2^48 < 0.34 p plus at most three products within 0.51 p:
//   within 1.9 p. fold and unfold reduce what they write.
// Every intermediate is an integer below 2^53 in magnitude where it must be
// exact: the sums above, h - q p (within 1.1 p) and l.
// This file must be compiled without contraction (-ffp-contract=off): the
// only fused operations are the explicit ones.
#include <cstddef>
#include <cstdint>

#include "engine/bignum/ntt.h"

// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/bignum/ntt_simd.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace dorvane::bignum::ntt {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<double>;
using V = hn::Vec<D>;

// a b - h exactly, for h = fl(a b).
HWY_INLINE V ProductLow(V a, V b, V h) {
#if HWY_NATIVE_FMA
  return hn::MulSub(a, b, h);
#else
  // Dekker's product: each factor split into two halves of 26 bits.
  const D d;
  const V split = hn::Set(d, 134217729.0);
  V t = hn::Mul(a, split);
  const V ahi = hn::Sub(t, hn::Sub(t, a));
  const V alo = hn::Sub(a, ahi);
  t = hn::Mul(b, split);
  const V bhi = hn::Sub(t, hn::Sub(t, b));
  const V blo = hn::Sub(b, bhi);
  V err = hn::Sub(hn::Mul(ahi, bhi), h);
  err = hn::Add(err, hn::Mul(ahi, blo));
  err = hn::Add(err, hn::Mul(alo, bhi));
  return hn::Add(err, hn::Mul(alo, blo));
#endif
}

// h - q p exactly, where it is an integer below 2^53 in magnitude.
HWY_INLINE V MinusQuotient(V h, V q, V p) {
#if HWY_NATIVE_FMA
  return hn::NegMulAdd(q, p, h);
#else
  const V qp = hn::Mul(q, p);
  return hn::Sub(hn::Sub(h, qp), ProductLow(q, p, qp));
#endif
}

// a w mod p, |result| <= p (1/2 + |a| 2^-53), for wq = fl(w / p).
HWY_INLINE V MulModC(V a, V w, V wq, V p) {
  const V h = hn::Mul(a, w);
  const V l = ProductLow(a, w, h);
  const V q = hn::Round(hn::Mul(a, wq));
  return hn::Add(MinusQuotient(h, q, p), l);
}

// a b mod p for general a, b within p/2 + 1: within 0.6 p.
HWY_INLINE V MulMod(V a, V b, V p, V pinv) {
  const V h = hn::Mul(a, b);
  const V l = ProductLow(a, b, h);
  const V q = hn::Round(hn::Mul(h, pinv));
  return hn::Add(MinusQuotient(h, q, p), l);
}

// x - p round(x / p): within p/2 + 1 for |x| <= 8 p (q p is exact).
HWY_INLINE V Reduce(V x, V p, V pinv) {
  const V q = hn::Round(hn::Mul(x, pinv));
  return hn::Sub(x, hn::Mul(q, p));
}

struct Consts {
  V p, pinv;
  explicit Consts(const PrimeView& prime)
      : p(hn::Set(D(), prime.p)), pinv(hn::Set(D(), prime.pinv)) {}
};

// Forward radix-4 butterflies i in begin..end - 1 over the quarters of a
// block (quarter: vectors), twiddles of block j: T[j], T[2j], T[2j+1].
HWY_INLINE void Forward4(double* x, std::size_t quarter, std::size_t begin,
                         std::size_t end, std::size_t j, const PrimeView& pr,
                         const Consts& k) {
  const D d;
  const std::size_t n = hn::Lanes(d);
  const V c = hn::Set(d, pr.w[j]), cq = hn::Set(d, pr.wq[j]);
  const V c0 = hn::Set(d, pr.w[2 * j]), c0q = hn::Set(d, pr.wq[2 * j]);
  const V c1 = hn::Set(d, pr.w[2 * j + 1]), c1q = hn::Set(d, pr.wq[2 * j + 1]);
  double* x0 = x;
  double* x1 = x + quarter * n;
  double* x2 = x + 2 * quarter * n;
  double* x3 = x + 3 * quarter * n;
  for (std::size_t i = begin * n; i < end * n; i += n) {
    const V a0 = Reduce(hn::Load(d, x0 + i), k.p, k.pinv);
    const V a1 = Reduce(hn::Load(d, x1 + i), k.p, k.pinv);
    const V a2 = MulModC(hn::Load(d, x2 + i), c, cq, k.p);
    const V a3 = MulModC(hn::Load(d, x3 + i), c, cq, k.p);
    const V b0 = hn::Add(a0, a2), b2 = hn::Sub(a0, a2);
    const V b1 = MulModC(hn::Add(a1, a3), c0, c0q, k.p);
    const V b3 = MulModC(hn::Sub(a1, a3), c1, c1q, k.p);
    hn::Store(hn::Add(b0, b1), d, x0 + i);
    hn::Store(hn::Sub(b0, b1), d, x1 + i);
    hn::Store(hn::Add(b2, b3), d, x2 + i);
    hn::Store(hn::Sub(b2, b3), d, x3 + i);
  }
}

HWY_INLINE void Inverse4(double* x, std::size_t quarter, std::size_t begin,
                         std::size_t end, std::size_t j, const PrimeView& pr,
                         const Consts& k) {
  const D d;
  const std::size_t n = hn::Lanes(d);
  const V c = hn::Set(d, pr.wi[j]), cq = hn::Set(d, pr.wiq[j]);
  const V c0 = hn::Set(d, pr.wi[2 * j]), c0q = hn::Set(d, pr.wiq[2 * j]);
  const V c1 = hn::Set(d, pr.wi[2 * j + 1]);
  const V c1q = hn::Set(d, pr.wiq[2 * j + 1]);
  double* x0 = x;
  double* x1 = x + quarter * n;
  double* x2 = x + 2 * quarter * n;
  double* x3 = x + 3 * quarter * n;
  for (std::size_t i = begin * n; i < end * n; i += n) {
    const V e0 = hn::Load(d, x0 + i), e1 = hn::Load(d, x1 + i);
    const V e2 = hn::Load(d, x2 + i), e3 = hn::Load(d, x3 + i);
    const V b0 = Reduce(hn::Add(e0, e1), k.p, k.pinv);
    const V b1 = MulModC(hn::Sub(e0, e1), c0, c0q, k.p);
    const V b2 = Reduce(hn::Add(e2, e3), k.p, k.pinv);
    const V b3 = MulModC(hn::Sub(e2, e3), c1, c1q, k.p);
    hn::Store(hn::Add(b0, b2), d, x0 + i);
    hn::Store(hn::Add(b1, b3), d, x1 + i);
    hn::Store(MulModC(hn::Sub(b0, b2), c, cq, k.p), d, x2 + i);
    hn::Store(MulModC(hn::Sub(b1, b3), c, cq, k.p), d, x3 + i);
  }
}

HWY_INLINE void Forward2(double* x, std::size_t j, const PrimeView& pr,
                         const Consts& k) {
  const D d;
  const std::size_t n = hn::Lanes(d);
  const V u = Reduce(hn::Load(d, x), k.p, k.pinv);
  const V v = MulModC(hn::Load(d, x + n), hn::Set(d, pr.w[j]),
                      hn::Set(d, pr.wq[j]), k.p);
  hn::Store(hn::Add(u, v), d, x);
  hn::Store(hn::Sub(u, v), d, x + n);
}

HWY_INLINE void Inverse2(double* x, std::size_t j, const PrimeView& pr,
                         const Consts& k) {
  const D d;
  const std::size_t n = hn::Lanes(d);
  const V e0 = hn::Load(d, x), e1 = hn::Load(d, x + n);
  hn::Store(Reduce(hn::Add(e0, e1), k.p, k.pinv), d, x);
  hn::Store(MulModC(hn::Sub(e0, e1), hn::Set(d, pr.wi[j]),
                    hn::Set(d, pr.wiq[j]), k.p),
            d, x + n);
}

// Below this many vectors a block (and its partner) stays in the caches
// while all its levels run.
constexpr std::size_t kCachedBytes = 1 << 17;

// The whole forward transform of a block of `vectors` (a power of two).
void ForwardAll(double* x, std::size_t vectors, std::size_t root,
                const PrimeView& pr, const Consts& k) {
  const std::size_t n = hn::Lanes(D());
  if (vectors * n * sizeof(double) > kCachedBytes && vectors >= 4) {
    const std::size_t q = vectors / 4;
    Forward4(x, q, 0, q, root, pr, k);
    for (std::size_t i = 0; i < 4; ++i) {
      ForwardAll(x + i * q * n, q, 4 * root + i, pr, k);
    }
    return;
  }
  std::size_t blocks = 1;
  std::size_t size = vectors;
  for (; size >= 4; size /= 4, blocks *= 4) {
    for (std::size_t b = 0; b < blocks; ++b) {
      Forward4(x + b * size * n, size / 4, 0, size / 4, root * blocks + b, pr,
               k);
    }
  }
  if (size == 2) {
    for (std::size_t b = 0; b < blocks; ++b) {
      Forward2(x + b * 2 * n, root * blocks + b, pr, k);
    }
  }
}

void InverseAll(double* x, std::size_t vectors, std::size_t root,
                const PrimeView& pr, const Consts& k) {
  const std::size_t n = hn::Lanes(D());
  if (vectors * n * sizeof(double) > kCachedBytes && vectors >= 4) {
    const std::size_t q = vectors / 4;
    for (std::size_t i = 0; i < 4; ++i) {
      InverseAll(x + i * q * n, q, 4 * root + i, pr, k);
    }
    Inverse4(x, q, 0, q, root, pr, k);
    return;
  }
  std::size_t levels = 0;
  while ((std::size_t{1} << levels) < vectors) ++levels;
  std::size_t blocks = vectors;  // blocks at the deepest level done so far
  std::size_t size = 1;
  if (levels % 2 == 1) {
    blocks = vectors / 2;
    size = 2;
    for (std::size_t b = 0; b < blocks; ++b) {
      Inverse2(x + b * 2 * n, root * blocks + b, pr, k);
    }
  }
  while (size < vectors) {
    size *= 4;
    blocks /= 4;
    for (std::size_t b = 0; b < blocks; ++b) {
      Inverse4(x + b * size * n, size / 4, 0, size / 4, root * blocks + b, pr,
               k);
    }
  }
}

// The pointwise products of a block's leaves: a b modulo x^N - c for each
// pair of vectors, into a. Leaf v's c = T[leaf]^2 is T[leaf / 2], negated
// for an odd leaf.
void PointwiseAll(double* a, const double* b, std::size_t vectors,
                  std::size_t firstLeaf, const PrimeView& pr, const Consts& k) {
  const D d;
  const std::size_t n = hn::Lanes(d);
  if (n == 1) {
    for (std::size_t v = 0; v < vectors; ++v) {
      const V av = Reduce(hn::Load(d, a + v), k.p, k.pinv);
      const V bv = Reduce(hn::Load(d, b + v), k.p, k.pinv);
      hn::Store(Reduce(MulMod(av, bv, k.p, k.pinv), k.p, k.pinv), d, a + v);
    }
    return;
  }
  constexpr std::size_t kMaxN = HWY_MAX_BYTES / sizeof(double);
  using Indices =
      decltype(hn::IndicesFromVec(d, hn::Zero(hn::RebindToSigned<D>())));
  Indices broadcast[kMaxN], rotate[kMaxN];
  hn::Mask<D> below[kMaxN];
  const hn::RebindToSigned<D> di;
  const auto lane = hn::Iota(di, 0);
  const auto mask = hn::Set(di, static_cast<std::int64_t>(n - 1));
  for (std::size_t u = 0; u < n; ++u) {
    const auto uu = hn::Set(di, static_cast<std::int64_t>(u));
    broadcast[u] = hn::IndicesFromVec(d, uu);
    // Lane t of x^u b: b[t - u], or c b[t - u + N] below u.
    rotate[u] = hn::IndicesFromVec(d, hn::And(hn::Sub(lane, uu), mask));
    below[u] = hn::FirstN(d, u);
  }
  for (std::size_t v = 0; v < vectors; ++v) {
    const std::size_t leaf = firstLeaf + v;
    const V av = Reduce(hn::Load(d, a + v * n), k.p, k.pinv);
    const V bv = Reduce(hn::Load(d, b + v * n), k.p, k.pinv);
    const double sign = (leaf & 1) ? -1.0 : 1.0;
    const V c = hn::Set(d, sign * pr.w[leaf / 2]);
    const V cq = hn::Set(d, sign * pr.wq[leaf / 2]);
    const V bc = MulModC(bv, c, cq, k.p);
    V acc = hn::Zero(d);
    for (std::size_t u = 0; u < n; ++u) {
      const V au = hn::TableLookupLanes(av, broadcast[u]);
      const V bu = hn::IfThenElse(below[u], hn::TableLookupLanes(bc, rotate[u]),
                                  hn::TableLookupLanes(bv, rotate[u]));
      acc = hn::Add(acc, MulMod(au, bu, k.p, k.pinv));
    }
    hn::Store(Reduce(acc, k.p, k.pinv), d, a + v * n);
  }
}

void ConvolveRec(double* a, double* b, std::size_t vectors, std::size_t root,
                 const PrimeView& pr, const Consts& k, int fault) {
  const std::size_t n = hn::Lanes(D());
  if (vectors * n * sizeof(double) > kCachedBytes && vectors >= 4) {
    const std::size_t q = vectors / 4;
    Forward4(a, q, 0, q, root, pr, k);
    if (b != nullptr) Forward4(b, q, 0, q, root, pr, k);
    for (std::size_t i = 0; i < 4; ++i) {
      ConvolveRec(a + i * q * n, b == nullptr ? nullptr : b + i * q * n, q,
                  4 * root + i, pr, k, i == 0 ? fault : 0);
    }
    Inverse4(a, q, 0, q, root, pr, k);
    return;
  }
  ForwardAll(a, vectors, root, pr, k);
  if (b != nullptr) ForwardAll(b, vectors, root, pr, k);
  if (fault == static_cast<int>(Fault::kTransform)) a[0] += 1.0;
  PointwiseAll(a, b == nullptr ? a : b, vectors, root * vectors, pr, k);
  if (fault == static_cast<int>(Fault::kPointwise)) a[n * (vectors - 1)] += 1.0;
  InverseAll(a, vectors, root, pr, k);
}

void Convolve(double* a, double* b, std::size_t vectors, std::size_t root,
              const PrimeView& pr, int fault) {
  const Consts k(pr);
  ConvolveRec(a, b, vectors, root, pr, k, fault);
}

// The merge's block (see ntt.h): x = p1, q1, t1, p2, q2, t2.
void MergeRec(double* const* x, std::size_t vectors, std::size_t root,
              const PrimeView& pr, const Consts& k, int sign, int fault) {
  const std::size_t n = hn::Lanes(D());
  const bool withP = x[3] != nullptr;
  double* const outputs[3] = {x[1], x[2], withP ? x[0] : nullptr};
  if (vectors * n * sizeof(double) * 3 > kCachedBytes && vectors >= 4) {
    const std::size_t q = vectors / 4;
    for (int i = 0; i < 6; ++i) {
      if (x[i] != nullptr) Forward4(x[i], q, 0, q, root, pr, k);
    }
    for (std::size_t i = 0; i < 4; ++i) {
      double* sub[6];
      for (int j = 0; j < 6; ++j) {
        sub[j] = x[j] == nullptr ? nullptr : x[j] + i * q * n;
      }
      MergeRec(sub, q, 4 * root + i, pr, k, sign, i == 0 ? fault : 0);
    }
    for (double* out : outputs) {
      if (out != nullptr) Inverse4(out, q, 0, q, root, pr, k);
    }
    return;
  }
  for (int i = 0; i < 6; ++i) {
    if (x[i] != nullptr) ForwardAll(x[i], vectors, root, pr, k);
  }
  if (fault == static_cast<int>(Fault::kTransform)) x[2][0] += 1.0;
  const std::size_t leaf = root * vectors;
  // t2 <- p1 t2 and t1 <- t1 q2 before p1 and q1 are overwritten.
  PointwiseAll(x[5], x[0], vectors, leaf, pr, k);
  PointwiseAll(x[2], x[4], vectors, leaf, pr, k);
  if (withP) PointwiseAll(x[0], x[3], vectors, leaf, pr, k);
  PointwiseAll(x[1], x[4], vectors, leaf, pr, k);
  const D d;
  const V s = hn::Set(d, static_cast<double>(sign));
  for (std::size_t i = 0; i < vectors * n; i += n) {
    const V sum = hn::MulAdd(s, hn::Load(d, x[5] + i), hn::Load(d, x[2] + i));
    hn::Store(Reduce(sum, k.p, k.pinv), d, x[2] + i);
  }
  if (fault == static_cast<int>(Fault::kPointwise)) x[2][n - 1] += 1.0;
  for (double* out : outputs) {
    if (out != nullptr) InverseAll(out, vectors, root, pr, k);
  }
}

void Merge(double* const* x, std::size_t vectors, std::size_t root,
           const PrimeView& pr, int sign, int fault) {
  const Consts k(pr);
  MergeRec(x, vectors, root, pr, k, sign, fault);
}

void ForwardPass(double* x, std::size_t vectors, std::size_t root, int depth,
                 std::size_t begin, std::size_t end, const PrimeView& pr) {
  const Consts k(pr);
  const std::size_t n = hn::Lanes(D());
  const std::size_t size = vectors >> depth;  // of each block
  const std::size_t q = size / 4;
  for (std::size_t i = begin; i < end;) {
    const std::size_t block = i / q;
    const std::size_t stop = std::min(end, (block + 1) * q);
    Forward4(x + block * size * n, q, i - block * q, stop - block * q,
             (root << depth) + block, pr, k);
    i = stop;
  }
}

void InversePass(double* x, std::size_t vectors, std::size_t root, int depth,
                 std::size_t begin, std::size_t end, const PrimeView& pr) {
  const Consts k(pr);
  const std::size_t n = hn::Lanes(D());
  const std::size_t size = vectors >> depth;
  const std::size_t q = size / 4;
  for (std::size_t i = begin; i < end;) {
    const std::size_t block = i / q;
    const std::size_t stop = std::min(end, (block + 1) * q);
    Inverse4(x + block * size * n, q, i - block * q, stop - block * q,
             (root << depth) + block, pr, k);
    i = stop;
  }
}

void Residues(const double* pieces, std::size_t stride, int pieceCount,
              std::size_t count, const double* c, const double* cq,
              const PrimeView& pr, double* out) {
  const D d;
  const std::size_t n = hn::Lanes(d);
  const V p = hn::Set(d, pr.p);
  for (std::size_t i = 0; i < count; i += n) {
    V r = hn::Load(d, pieces + i);
    for (int j = 1; j < pieceCount; ++j) {
      r = hn::Add(r, MulModC(hn::Load(d, pieces + j * stride + i),
                             hn::Set(d, c[j]), hn::Set(d, cq[j]), p));
    }
    hn::Store(r, d, out + i);
  }
}

// Runs op(x0, x1, x2, twiddle) on the vectors at i, h + i and 2h + i for
// i in begin..end - 1; op returns the three values to store there.
template <class Op>
HWY_INLINE void ForThirds(double* x, std::size_t h, std::size_t begin,
                          std::size_t end, const PrimeView& pr, const Op& op) {
  const D d;
  const Consts k(pr);
  const V c = hn::Set(d, pr.w[1]), cq = hn::Set(d, pr.wq[1]);
  for (std::size_t i = begin; i < end; i += hn::Lanes(d)) {
    V v0 = hn::Load(d, x + i);
    V v1 = hn::Load(d, x + h + i);
    V v2 = hn::Load(d, x + 2 * h + i);
    op(v0, v1, v2, MulModC(v1, c, cq, k.p), k);
    hn::Store(v0, d, x + i);
    hn::Store(v1, d, x + h + i);
    hn::Store(v2, d, x + 2 * h + i);
  }
}

void Fold(double* x, std::size_t h, std::size_t begin, std::size_t end,
          const PrimeView& pr) {
  // (a0, a1, a2) -> (a0 + a2, a1, a0 + T[1] a1 - a2).
  ForThirds(x, h, begin, end, pr,
            [](V& a0, V&, V& a2, V turned, const Consts& k) {
              const V sum = Reduce(hn::Add(a0, a2), k.p, k.pinv);
              a2 = Reduce(hn::Add(hn::Sub(a0, a2), turned), k.p, k.pinv);
              a0 = sum;
            });
}

void Unfold(double* x, std::size_t h, std::size_t begin, std::size_t end,
            const PrimeView& pr) {
  ForThirds(
      x, h, begin, end, pr, [](V& lo, V& hi, V& r2, V turned, const Consts& k) {
        // s = R1lo + T[1] R1hi - 2 R2 (within 7.6 p), the top third
        // times 4h.
        const V s =
            Reduce(hn::Sub(hn::Add(lo, turned), hn::Add(r2, r2)), k.p, k.pinv);
        lo = Reduce(hn::Sub(hn::Add(lo, lo), s), k.p, k.pinv);
        hi = Reduce(hn::Add(hi, hi), k.p, k.pinv);
        r2 = s;
      });
}

// x within (-p, p) to [0, p).
HWY_INLINE V Normalize(V x, V p) {
  const D d;
  return hn::IfThenElse(hn::Lt(x, hn::Zero(d)), hn::Add(x, p), x);
}

void Garner(const double* const* x, std::size_t count, const GarnerConstants& g,
            double* v, std::size_t stride) {
  const D d;
  const std::size_t n = hn::Lanes(d);
  for (std::size_t i = 0; i < count; i += n) {
    V digit[kMaxPrimes];
    for (int m = 0; m < g.count; ++m) {
      const V p = hn::Set(d, g.p[m]);
      V t = MulModC(hn::Load(d, x[m] + i), hn::Set(d, g.scale[m]),
                    hn::Set(d, g.scaleq[m]), p);
      t = Normalize(t, p);
      for (int j = 0; j < m; ++j) {
        t = Normalize(MulModC(hn::Sub(t, digit[j]), hn::Set(d, g.inv[j][m]),
                              hn::Set(d, g.invq[j][m]), p),
                      p);
      }
      digit[m] = t;
      hn::Store(t, d, v + m * stride + i);
    }
  }
}

const Kernel* Describe() {
  static const Kernel kernel{hwy::TargetName(HWY_TARGET),
                             hn::Lanes(D()),
                             &ForwardPass,
                             &InversePass,
                             &Convolve,
                             &Merge,
                             &Residues,
                             &Fold,
                             &Unfold,
                             &Garner};
  return &kernel;
}

}  // namespace HWY_NAMESPACE
}  // namespace dorvane::bignum::ntt
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace dorvane::bignum::ntt {

HWY_EXPORT(Describe);

namespace {

// The entry of a target in Highway's dispatch table (the scheme of
// hwy::ChosenTarget::GetIndex); the fallback has an entry of its own.
std::size_t TableIndex(std::int64_t target) {
  const std::int64_t bits = (target & (HWY_EMU128 | HWY_SCALAR)) != 0
                                ? HWY_CHOSEN_TARGET_MASK_SCALAR
                                : HWY_CHOSEN_TARGET_SHIFT(target);
  return hwy::Num0BitsBelowLS1Bit_Nonzero64(static_cast<std::uint64_t>(bits));
}

struct KernelList {
  std::array<const Kernel*, 16> kernels{};
  std::size_t count = 0;
  // Lower-case names, "scalar" for the fallback.
  std::array<std::string, 16> names;
  std::array<Kernel, 16> renamed;
};

KernelList MakeList() {
  KernelList list;
  const std::int64_t supported = hwy::SupportedTargets();
  for (std::int64_t bits = HWY_TARGETS; bits != 0; bits &= bits - 1) {
    const std::int64_t target = bits & -bits;
    if ((target & supported) == 0) continue;
    const bool fallback = (target & (HWY_EMU128 | HWY_SCALAR)) != 0;
    const auto describe = HWY_DISPATCH_TABLE(Describe)[TableIndex(target)];
    if (describe == nullptr || (fallback && list.count > 0 &&
                                list.names[list.count - 1] == "scalar")) {
      continue;
    }
    const std::size_t i = list.count++;
    list.renamed[i] = *describe();
    std::string name(fallback ? "scalar" : list.renamed[i].name);
    std::transform(name.begin(), name.end(), name.begin(), [](char ch) {
      return static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    });
    list.names[i] = std::move(name);
  }
  // The dynamic dispatch's own choice goes first.
  const Kernel* best = HWY_DYNAMIC_DISPATCH(Describe)();
  for (std::size_t i = 1; i < list.count; ++i) {
    if (list.renamed[i].forwardPass == best->forwardPass) {
      std::rotate(list.renamed.begin(), list.renamed.begin() + i,
                  list.renamed.begin() + i + 1);
      std::rotate(list.names.begin(), list.names.begin() + i,
                  list.names.begin() + i + 1);
    }
  }
  for (std::size_t i = 0; i < list.count; ++i) {
    list.renamed[i].name = list.names[i];
    list.kernels[i] = &list.renamed[i];
  }
  return list;
}

}  // namespace

const Kernel* const* Kernels(std::size_t* count) {
  static const KernelList list = MakeList();
  *count = list.count;
  return list.kernels.data();
}

}  // namespace dorvane::bignum::ntt
#endif  // HWY_ONCE
