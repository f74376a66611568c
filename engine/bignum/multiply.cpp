// The transform product's driver: the choice of primes, chunk size and
// length, the tasks of each step on the threads, the Chinese remainder step
// and the carries. The vector work is in engine/bignum/ntt_simd.cpp.
//
// A product on several threads runs as steps, each a list of tasks handed
// to dorvane::RunTasks; every task names what it reads and
// writes, the writes of one step's tasks never overlap, and the inputs are
// const.
#include "engine/bignum/multiply.h"

#include <hwy/aligned_allocator.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>

#include "engine/bignum/fault_injection.h"
#include "engine/bignum/memory.h"
#include "engine/bignum/ntt.h"
#include "engine/bignum/number.h"
#include "engine/parallel/tasks.h"

namespace dorvane::bignum {
namespace {

using ntt::Kernel;
using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;
static_assert(GMP_NUMB_BITS == 64, "64-bit limbs");

std::atomic<const Kernel*> activeKernel{nullptr};
std::atomic<int> armedFault{0};
std::atomic<mp_size_t> thresholdOverride{0};
std::atomic<bool> threadsUncapped{false};
// Products whose scratch would exceed this are done in pieces.
std::atomic<std::size_t> memoryLimit{std::size_t{3} << 30};

const Kernel* FindKernel(std::string_view name) {
  std::size_t count = 0;
  const Kernel* const* kernels = ntt::Kernels(&count);
  for (std::size_t i = 0; i < count; ++i) {
    if (kernels[i]->name == name) return kernels[i];
  }
  return nullptr;
}

std::string KernelNames() {
  std::string names;
  for (std::string_view name : MultiplyKernels()) {
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

// The kernel for a value of DORVANE_MUL_KERNEL (null or empty: the best).
const Kernel& KernelFor(const char* requested) {
  if (requested == nullptr || *requested == '\0') {
    std::size_t count = 0;
    return *ntt::Kernels(&count)[0];
  }
  const Kernel* kernel = FindKernel(requested);
  if (kernel == nullptr) {
    throw std::invalid_argument(std::string("DORVANE_MUL_KERNEL=") + requested +
                                " is not a kernel of this CPU (it runs " +
                                KernelNames() + ")");
  }
  return *kernel;
}

const Kernel& CurrentKernel() {
  const Kernel* kernel = activeKernel.load(std::memory_order_acquire);
  if (kernel != nullptr) return *kernel;
  kernel = &KernelFor(std::getenv("DORVANE_MUL_KERNEL"));
  activeKernel.store(kernel, std::memory_order_release);
  return *kernel;
}

// The smallest smaller factor (limbs) for which a kernel's transform beats
// GMP's mpn_mul (mpn_sqr for squares) on one thread. Measured against GMP
// 6.2.1 on an AMD EPYC (Zen 4) with a loaded machine, taskset to one core,
// best of 15 runs, the ratio GMP time / ours:
//   avx3 multiply: 0.80 at 200 limbs, 0.92 at 300, 1.19 at 400, 1.27 at
//        500, 1.56 at 800, 3.3 at 6400, 5 to 5.6 at 2^20;
//        square: 0.75 at 300, 1.03 at 400, 1.15 at 500, 1.38 at 800.
//   avx2 multiply: 0.73 at 300, 0.92 at 400, 0.98 at 500, 0.97 at 600,
//        1.20 at 800; square: 0.81 at 400, 0.82 at 600, 1.08 at 800.
//   sse4 and ssse3 (no fused multiply-add: Dekker's products) 0.43 and 0.31
//   at 12800 limbs, scalar 0.06: never faster, so GMP always.
// Other targets (NEON, SVE, ...) have not been measured: they take AVX2's.
struct Threshold {
  std::string_view kernel;
  mp_size_t multiply, square;
};
constexpr mp_size_t kNever = std::numeric_limits<mp_size_t>::max();
constexpr Threshold kThresholds[] = {
    {"avx3", 400, 450},        {"avx3_dl", 400, 450},
    {"avx2", 700, 800},        {"sse4", kNever, kNever},
    {"ssse3", kNever, kNever}, {"scalar", kNever, kNever},
};

Threshold ThresholdOf(const Kernel& kernel) {
  for (const Threshold& t : kThresholds) {
    if (t.kernel == kernel.name) return t;
  }
  return {kernel.name, 700, 800};
}

// A product takes one thread per this many limbs (an + bn) at most:
// starting threads and a step's wait for its slowest task cost more than
// they save below (measured: 2^16 x 2^16 limbs best on two threads).
constexpr mp_size_t kLimbsPerThread = 1 << 16;
constexpr mp_size_t kParallelLimbs = 2 * kLimbsPerThread;

u64 MulMod(u64 a, u64 b, u64 p) {
  return static_cast<u64>(static_cast<u128>(a) * b % p);
}

u64 PowMod(u64 a, u64 e, u64 p) {
  u64 r = 1;
  for (a %= p; e != 0; e >>= 1, a = MulMod(a, a, p)) {
    if (e & 1) r = MulMod(r, a, p);
  }
  return r;
}

double Signed(u64 v, u64 p) {
  return v > p / 2 ? -static_cast<double>(p - v) : static_cast<double>(v);
}

// The shape of one product.
struct Plan {
  int primes = 0;
  int bits = 0;             // per chunk
  bool thirds = false;      // length 3h: parts mod x^2h - 1 and x^h - T[1]
  std::size_t vectors = 0;  // of the power-of-two transform, or h / N
  std::size_t length = 0;   // coefficients of the transformed arrays
  std::size_t chunksA = 0, chunksB = 0;
};

// The cheapest (primes, bits, length) by a cost estimate: the transforms
// grow as primes * length * log(length), the remainder step as primes^2 *
// length. terms: the bound on a coefficient is that many times a
// product's (4 for the merge's sum of two products of any signs, read as
// signed residues).
Plan ChoosePlan(mp_size_t an, mp_size_t bn, std::size_t lanes, int terms = 1) {
  Plan best;
  double bestCost = 0;
  double logP = 0;
  for (int primes = 1; primes <= ntt::kMaxPrimes; ++primes) {
    logP += std::log2(static_cast<double>(ntt::Prime(primes - 1)));
    if (primes < 3) continue;
    // The largest chunk for which every coefficient of the product,
    // at most min(chunks) (2^bits - 1)^2, stays below the primes' product.
    // Chunks are read as at most four pieces of 48 bits.
    int bits = std::min(192, static_cast<int>((logP - 1) / 2));
    std::size_t ca = 0, cb = 0;
    for (; bits > 0; --bits) {
      ca = (static_cast<std::size_t>(an) * 64 + bits - 1) / bits;
      cb = (static_cast<std::size_t>(bn) * 64 + bits - 1) / bits;
      if (2.0 * bits + std::log2(static_cast<double>(terms) *
                                 static_cast<double>(std::min(ca, cb))) <
          logP - 0.01) {
        break;
      }
    }
    const std::size_t needed = ca + cb - 1;
    std::size_t pow2 = 1;
    while (pow2 * lanes < needed) pow2 *= 2;
    std::size_t third = 1;
    while (3 * third * lanes < needed) third *= 2;
    Plan plan;
    plan.primes = primes;
    plan.bits = bits;
    plan.chunksA = ca;
    plan.chunksB = cb;
    plan.thirds = 3 * third < pow2;
    plan.vectors = plan.thirds ? third : pow2;
    plan.length = (plan.thirds ? 3 * third : pow2) * lanes;
    const double length = static_cast<double>(plan.length);
    const double cost = primes * length * (std::log2(length) + 8.0) +
                        1.5 * primes * primes * length;
    if (best.primes == 0 || cost < bestCost) {
      best = plan;
      bestCost = cost;
    }
  }
  return best;
}

// Bits [pos, pos + width) of {p, n}, width <= 48.
u64 Bits(const mp_limb_t* p, mp_size_t n, std::size_t pos, int width) {
  const std::size_t limb = pos / 64;
  const unsigned shift = static_cast<unsigned>(pos % 64);
  if (limb >= static_cast<std::size_t>(n)) return 0;
  u64 v = p[limb] >> shift;
  if (shift + width > 64 && limb + 1 < static_cast<std::size_t>(n)) {
    v |= p[limb + 1] << (64 - shift);
  }
  return v & ((u64{1} << width) - 1);
}

constexpr std::size_t kBatch = 256;  // coefficients a kernel call

struct Operand {
  const mp_limb_t* limbs;
  mp_size_t size;
  std::size_t chunks;
  double* data;  // primes arrays of plan.length
};

class Product {
 public:
  Product(const Kernel& kernel, const Plan& plan, int threads, int fault)
      : k_(kernel), plan_(plan), threads_(threads), fault_(fault) {
    // The twiddles read: node j of the tree takes T[j], a radix-4 step at
    // j also T[2j] and T[2j + 1], and leaf l T[l / 2]. A power-of-two
    // transform of V vectors has its leaves at 0..V - 1, so it reads below
    // V / 2; of three thirds, the part modulo x^2h - 1 (2V vectors) reads
    // below V and the part modulo x^h - T[1] (node 2, leaves 2V..3V - 1)
    // below 3V / 2. Tables grow to these sizes and no further: a quarter to
    // a third of the memory of one operand's arrays.
    const std::size_t entries = std::max<std::size_t>(
        plan.thirds ? 3 * plan.vectors / 2 + 1 : plan.vectors / 2 + 1, 2);
    const Constants& constants = Constants::Get();
    for (int m = 0; m < plan.primes; ++m) {
      views_[m] = ntt::View(m, entries);
    }
    g_ = constants.garner[plan.primes];
    // The inverse transforms' factor, 2^e (times 4 for three thirds): its
    // inverse is p - (p - 1) / 2^e, as 2^30 divides p - 1.
    int e = 0;
    while ((std::size_t{1} << e) < plan.vectors) ++e;
    if (plan.thirds) e += 2;
    for (int m = 0; m < plan.primes; ++m) {
      const u64 p = ntt::Prime(m);
      const double s = Signed(p - ((p - 1) >> e), p);
      g_.scale[m] = s;
      g_.scaleq[m] = s / g_.p[m];
    }
    std::copy(constants.modulus[plan.primes],
              constants.modulus[plan.primes] + ntt::kMaxPrimes + 1, modulus_);
    mpn_rshift(half_, modulus_, plan.primes, 1);
  }

  void Run(mp_limb_t* rp, const Operand& a, const Operand* b) {
    std::vector<const Operand*> inputs = {&a};
    if (b != nullptr) inputs.push_back(b);
    Split(inputs);
    Transform(inputs, {&a},
              [this, &a, b](std::size_t offset, std::size_t vectors,
                            std::size_t root, int m, int fault) {
                k_.convolve(a.data + offset,
                            b == nullptr ? nullptr : b->data + offset, vectors,
                            root, views_[m], fault);
              });
    if (plan_.thirds) Unfold({&a});
    const Operand& second = b == nullptr ? a : *b;
    Carry(rp, static_cast<std::size_t>(a.size + second.size),
          a.chunks + second.chunks - 1, a, nullptr);
  }

  // The merge: ops p1, q1, t1, p2, q2, t2 (p2 null: no p), t's products of
  // the signs `sign` (+1: the same, -1: opposite). Writes p (|p1| + |p2|
  // limbs), q (|q1| + |q2|), and t's magnitude: tPositive - tNegative, each
  // of tn limbs.
  void RunMerge(const Operand* const* ops, int sign, mp_limb_t* p, mp_limb_t* q,
                mp_limb_t* tPositive, mp_limb_t* tNegative, std::size_t tn) {
    std::vector<const Operand*> inputs;
    for (int i = 0; i < 6; ++i) {
      if (ops[i] != nullptr) inputs.push_back(ops[i]);
    }
    std::vector<const Operand*> outputs = {ops[1], ops[2]};
    if (ops[3] != nullptr) outputs.push_back(ops[0]);
    Split(inputs);
    Transform(inputs, outputs,
              [this, ops, sign](std::size_t offset, std::size_t vectors,
                                std::size_t root, int m, int fault) {
                double* x[6];
                for (int i = 0; i < 6; ++i) {
                  x[i] = ops[i] == nullptr ? nullptr : ops[i]->data + offset;
                }
                k_.merge(x, vectors, root, views_[m], sign, fault);
              });
    if (plan_.thirds) Unfold(outputs);
    if (ops[3] != nullptr) {
      Carry(p, static_cast<std::size_t>(ops[0]->size + ops[3]->size),
            ops[0]->chunks + ops[3]->chunks - 1, *ops[0], nullptr);
    }
    Carry(q, static_cast<std::size_t>(ops[1]->size + ops[4]->size),
          ops[1]->chunks + ops[4]->chunks - 1, *ops[1], nullptr);
    Carry(tPositive, tn,
          std::max(ops[2]->chunks + ops[4]->chunks,
                   ops[0]->chunks + ops[5]->chunks) -
              1,
          *ops[2], sign < 0 ? tNegative : nullptr);
  }

 private:
  std::size_t Third() const { return plan_.vectors * k_.lanes; }

  // The constants of every product with a number of primes, computed once.
  struct Constants {
    ntt::GarnerConstants garner[ntt::kMaxPrimes + 1];  // without the scale
    double pieceC[ntt::kMaxPrimes][4], pieceCq[ntt::kMaxPrimes][4];
    mp_limb_t modulus[ntt::kMaxPrimes + 1][ntt::kMaxPrimes + 1] = {};

    Constants() {
      for (int m = 0; m < ntt::kMaxPrimes; ++m) {
        const u64 p = ntt::Prime(m);
        for (int j = 0; j < 4; ++j) {
          pieceC[m][j] = Signed(PowMod(2, 48 * j, p), p);
          pieceCq[m][j] = pieceC[m][j] / static_cast<double>(p);
        }
      }
      for (int count = 1; count <= ntt::kMaxPrimes; ++count) {
        ntt::GarnerConstants& g = garner[count];
        g = {};
        g.count = count;
        for (int m = 0; m < count; ++m) {
          const u64 p = ntt::Prime(m);
          g.p[m] = static_cast<double>(p);
          g.pinv[m] = 1.0 / g.p[m];
          for (int j = 0; j < m; ++j) {
            const double inv = Signed(PowMod(ntt::Prime(j) % p, p - 2, p), p);
            g.inv[j][m] = inv;
            g.invq[j][m] = inv / g.p[m];
          }
        }
        mp_limb_t* product = modulus[count];
        product[0] = 1;
        for (int m = 0; m < count; ++m) {
          product[m + 1] = mpn_mul_1(product, product, m + 1, ntt::Prime(m));
        }
      }
    }

    static const Constants& Get() {
      static const Constants constants;
      return constants;
    }
  };

  // Ranges of [0, count) in multiples of kBatch, about `pieces` of them.
  static std::vector<std::pair<std::size_t, std::size_t>> Ranges(
      std::size_t count, std::size_t pieces) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    const std::size_t batches = (count + kBatch - 1) / kBatch;
    pieces = std::max<std::size_t>(1, std::min(pieces, batches));
    for (std::size_t i = 0; i < pieces; ++i) {
      const std::size_t lo = batches * i / pieces * kBatch;
      const std::size_t hi =
          std::min(count, batches * (i + 1) / pieces * kBatch);
      if (lo < hi) ranges.emplace_back(lo, hi);
    }
    return ranges;
  }

  // The residues of chunks first.. first + count - 1 of x, for each prime,
  // at data + offset.
  void Residues(const Operand& x, std::size_t first, std::size_t count,
                std::size_t offset) const {
    alignas(64) double pieces[4 * kBatch];
    const int bits = plan_.bits;
    const int pieceCount = (bits + 47) / 48;
    // Pieces are below 2^48: converted as signed integers, one instruction.
    const std::size_t n = static_cast<std::size_t>(x.size);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t chunk = first + i;
      const std::size_t pos = chunk * static_cast<std::size_t>(bits);
      const std::size_t limb = pos / 64;
      if (chunk < x.chunks && limb + 4 < n) {
        // Away from the end: the chunk lies within limbs limb..limb + 3,
        // and one more may be read.
        const unsigned shift = static_cast<unsigned>(pos % 64);
        for (int j = 0; j < pieceCount; ++j) {
          const int width = std::min(48, bits - 48 * j);
          const unsigned at = shift + 48 * static_cast<unsigned>(j);
          const mp_limb_t* w = x.limbs + limb + at / 64;
          const unsigned s = at % 64;
          const u64 v = s == 0 ? w[0] : (w[0] >> s) | (w[1] << (64 - s));
          pieces[j * kBatch + i] = static_cast<double>(
              static_cast<std::int64_t>(v & ((u64{1} << width) - 1)));
        }
        continue;
      }
      for (int j = 0; j < pieceCount; ++j) {
        const int width = std::min(48, bits - 48 * j);
        pieces[j * kBatch + i] =
            chunk < x.chunks ? static_cast<double>(static_cast<std::int64_t>(
                                   Bits(x.limbs, x.size, pos + 48 * j, width)))
                             : 0.0;
      }
    }
    const std::size_t rounded = (count + k_.lanes - 1) / k_.lanes * k_.lanes;
    for (std::size_t i = count; i < rounded; ++i) {
      for (int j = 0; j < pieceCount; ++j) pieces[j * kBatch + i] = 0;
    }
    for (int m = 0; m < plan_.primes; ++m) {
      k_.residues(pieces, kBatch, pieceCount, rounded,
                  Constants::Get().pieceC[m], Constants::Get().pieceCq[m],
                  views_[m], x.data + m * plan_.length + offset);
    }
  }

  // Step 1: the chunks' residues (folded into the two parts for a length
  // of three thirds).
  void Split(const std::vector<const Operand*>& inputs) {
    const std::size_t span = plan_.thirds ? Third() : plan_.length;
    std::vector<std::function<void()>> tasks;
    for (const auto& [lo, hi] : Ranges(span, 2 * threads_)) {
      // Reads the inputs' limbs; writes the residues of positions lo..hi - 1
      // (and of the same positions in the other thirds) of every prime's
      // array of each input.
      tasks.emplace_back([this, &inputs, lo = lo, hi = hi] {
        for (const Operand* x : inputs) {
          for (std::size_t i = lo; i < hi; i += kBatch) {
            const std::size_t count = std::min(kBatch, hi - i);
            if (!plan_.thirds) {
              Residues(*x, i, count, i);
              continue;
            }
            const std::size_t h = Third();
            for (std::size_t t = 0; t < 3; ++t) {
              Residues(*x, t * h + i, count, t * h + i);
            }
            for (int m = 0; m < plan_.primes; ++m) {
              k_.fold(x->data + m * plan_.length, h, i,
                      i + (count + k_.lanes - 1) / k_.lanes * k_.lanes,
                      views_[m]);
            }
          }
        }
      });
    }
    RunTasks(std::move(tasks), threads_);
  }

  struct Part {
    std::size_t offset;  // coefficients
    std::size_t vectors;
    std::size_t root;
  };

  std::vector<Part> Parts() const {
    if (!plan_.thirds) return {{0, plan_.vectors, 0}};
    return {{0, 2 * plan_.vectors, 0},
            {2 * plan_.vectors * k_.lanes, plan_.vectors, 2}};
  }

  // Steps 2-4: the transforms of the inputs, the pointwise products and the
  // inverse transforms of the outputs; block(offset, vectors, root, prime,
  // fault) does all three on one block of every array.
  template <class Block>
  void Transform(const std::vector<const Operand*>& inputs,
                 const std::vector<const Operand*>& outputs,
                 const Block& block) {
    const std::vector<Part> parts = Parts();
    const std::size_t products = parts.size() * plan_.primes;
    // Radix-4 passes over whole parts, run apart so that the blocks below
    // them give every thread work.
    int passes = 0;
    if (threads_ > 1) {
      std::size_t blocks = products;
      while (passes < 2 && blocks < 2 * static_cast<std::size_t>(threads_) &&
             plan_.vectors >= (std::size_t{16} << (2 * passes))) {
        ++passes;
        blocks *= 4;
      }
    }
    for (int pass = 0; pass < passes; ++pass) {
      RunPasses(inputs, parts, 2 * pass, true);
    }
    std::vector<std::function<void()>> tasks;
    const std::size_t split = std::size_t{1} << (2 * passes);
    for (int m = 0; m < plan_.primes; ++m) {
      for (const Part& part : parts) {
        const std::size_t vectors = part.vectors / split;
        for (std::size_t q = 0; q < split; ++q) {
          const std::size_t offset =
              m * plan_.length + part.offset + q * vectors * k_.lanes;
          const int fault = m == 0 && q == 0 && part.offset == 0 ? fault_ : 0;
          // Reads and writes the block's coefficients offset..offset +
          // vectors N - 1 of every array (the outputs get the products').
          tasks.emplace_back([&block, offset, vectors, m, fault,
                              root = part.root * split + q] {
            block(offset, vectors, root, m, fault);
          });
        }
      }
    }
    RunTasks(std::move(tasks), threads_);
    for (int pass = passes - 1; pass >= 0; --pass) {
      RunPasses(outputs, parts, 2 * pass, false);
    }
  }

  void RunPasses(const std::vector<const Operand*>& arrays,
                 const std::vector<Part>& parts, int depth, bool forward) {
    std::vector<std::function<void()>> tasks;
    const std::size_t count = plan_.primes * parts.size() * arrays.size();
    const std::size_t pieces =
        (2 * static_cast<std::size_t>(threads_) + count - 1) / count;
    for (const Operand* x : arrays) {
      for (int m = 0; m < plan_.primes; ++m) {
        for (const Part& part : parts) {
          const std::size_t butterflies = part.vectors / 4;
          double* data = x->data + m * plan_.length + part.offset;
          for (std::size_t i = 0; i < pieces; ++i) {
            const std::size_t lo = butterflies * i / pieces;
            const std::size_t hi = butterflies * (i + 1) / pieces;
            if (lo == hi) continue;
            // Reads and writes the four quarters of butterflies lo..hi - 1
            // of one block at this depth (disjoint from every other task's).
            tasks.emplace_back([this, data, part, depth, lo, hi, m, forward] {
              (forward ? k_.forwardPass : k_.inversePass)(
                  data, part.vectors, part.root, depth, lo, hi, views_[m]);
            });
          }
        }
      }
    }
    RunTasks(std::move(tasks), threads_);
  }

  // Step 5 for three thirds: the two parts' results to the product's
  // coefficients.
  void Unfold(const std::vector<const Operand*>& outputs) {
    std::vector<std::function<void()>> tasks;
    const std::size_t h = Third();
    for (const Operand* x : outputs) {
      for (int m = 0; m < plan_.primes; ++m) {
        for (const auto& [lo, hi] :
             Ranges(h, 2 * threads_ / plan_.primes + 1)) {
          // Reads and writes positions lo..hi - 1 of each third of prime
          // m's array of x.
          tasks.emplace_back([this, x, m, h, lo = lo, hi = hi] {
            k_.unfold(x->data + m * plan_.length, h, lo, hi, views_[m]);
          });
        }
      }
    }
    RunTasks(std::move(tasks), threads_);
  }

  // The limbs a range of coefficients leaves above its own: added to the
  // next ranges' limbs at the end.
  struct Tail {
    static constexpr std::size_t kLimbs = 24;
    std::size_t limb = 0;
    mp_limb_t limbs[kLimbs] = {};
  };

  // Step 6: the coefficients of x's arrays (count of them) from their
  // residues, summed at their bit positions into {rp, rn}; with neg, the
  // coefficients are signed (above half the primes' product: negative) and
  // the negative ones' magnitudes are summed into {neg, rn}.
  void Carry(mp_limb_t* rp, std::size_t rn, std::size_t count, const Operand& x,
             mp_limb_t* neg) {
    const auto ranges = Ranges(count, 2 * threads_);
    std::vector<Tail> tails(ranges.size()), negTails(ranges.size());
    std::vector<std::function<void()>> tasks;
    for (std::size_t r = 0; r < ranges.size(); ++r) {
      const std::size_t begin = r == 0 ? 0 : ranges[r].first * plan_.bits / 64;
      const std::size_t end =
          r + 1 < ranges.size() ? ranges[r + 1].first * plan_.bits / 64 : rn;
      // Reads coefficients lo..hi - 1 of every prime's array of x; writes
      // the limbs begin..end - 1 of rp (and neg) (from its first
      // coefficient's to below the next range's first, to the end for the
      // last) and tails[r] (and negTails[r]).
      tasks.emplace_back([=, this, &x, &tails, &negTails, &ranges] {
        Sink sinks[2] = {{rp, end, &tails[r]}, {neg, end, &negTails[r]}};
        CarryRange(sinks, x, ranges[r].first, ranges[r].second, begin, count);
      });
    }
    RunTasks(std::move(tasks), threads_);
    for (std::size_t r = 0; r + 1 < ranges.size(); ++r) {
      for (mp_limb_t* out : {rp, neg}) {
        if (out == nullptr) continue;
        const Tail& t = out == rp ? tails[r] : negTails[r];
        const std::size_t room = rn - t.limb;
        const std::size_t size = std::min(Tail::kLimbs, room);
        // The sum fits its limbs: no carry out, and no tail beyond rn.
        mpn_add(out + t.limb, out + t.limb, static_cast<mp_size_t>(room),
                t.limbs, static_cast<mp_size_t>(size));
      }
    }
  }

  // Where a range's coefficients go: limbs below end into limbs, those from
  // end on into the tail.
  struct Sink {
    mp_limb_t* limbs;
    std::size_t end;
    Tail* tail;
  };

  void CarryRange(Sink* sinks, const Operand& x, std::size_t lo, std::size_t hi,
                  std::size_t begin, std::size_t count) const {
    const bool signs = sinks[1].limbs != nullptr;
    switch (plan_.primes * 2 + (signs ? 1 : 0)) {
#define DORVANE_CARRY_CASE(primes)                                      \
  case 2 * primes:                                                      \
    return CarryRangeOf<primes, false>(sinks, x, lo, hi, begin, count); \
  case 2 * primes + 1:                                                  \
    return CarryRangeOf<primes, true>(sinks, x, lo, hi, begin, count);
      DORVANE_CARRY_CASE(3)
      DORVANE_CARRY_CASE(4)
      DORVANE_CARRY_CASE(5)
      DORVANE_CARRY_CASE(6)
      DORVANE_CARRY_CASE(7)
      DORVANE_CARRY_CASE(8)
#undef DORVANE_CARRY_CASE
      default:
        return;
    }
  }

  // Adds {x, n} at limb `limb` of the sink, and the carry out of it.
  static void AddAt(const Sink& sink, std::size_t limb, const mp_limb_t* x,
                    std::size_t n) {
    if (limb + n + 4 <= sink.end) {
      mp_limb_t* target = sink.limbs + limb;
      unsigned char carry = 0;
      for (std::size_t l = 0; l < n; ++l) {
        const u128 sum = static_cast<u128>(target[l]) + x[l] + carry;
        target[l] = static_cast<u64>(sum);
        carry = static_cast<unsigned char>(sum >> 64);
      }
      for (std::size_t l = n; carry != 0; ++l) {
        if (limb + l >= sink.end) {  // a carry that runs past the range
          AddCarry(sink, limb + l);
          return;
        }
        carry = ++target[l] == 0;
      }
      return;
    }
    // Near the end of the range: the limbs from end on go to the tail.
    u128 carry = 0;
    for (std::size_t l = 0; l < n || carry != 0; ++l, ++limb) {
      mp_limb_t& target = limb < sink.end ? sink.limbs[limb]
                                          : sink.tail->limbs[limb - sink.end];
      carry += static_cast<u128>(target) + (l < n ? x[l] : 0);
      target = static_cast<u64>(carry);
      carry >>= 64;
    }
  }

  // Adds 1 at limb `at` of the sink.
  static void AddCarry(const Sink& sink, std::size_t at) {
    for (;; ++at) {
      mp_limb_t& target =
          at < sink.end ? sink.limbs[at] : sink.tail->limbs[at - sink.end];
      if (++target != 0) return;
    }
  }

  template <int kPrimes, bool kSigned>
  void CarryRangeOf(Sink* sinks, const Operand& x, std::size_t lo,
                    std::size_t hi, std::size_t begin,
                    std::size_t count) const {
    alignas(64) double digits[kPrimes * kBatch];
    const double* residues[kPrimes];
    u64 prime[kPrimes];
    for (int m = 0; m < kPrimes; ++m) prime[m] = ntt::Prime(m);
    const std::size_t bits = static_cast<std::size_t>(plan_.bits);
    for (int s = 0; s < (kSigned ? 2 : 1); ++s) {
      std::fill(sinks[s].limbs + begin, sinks[s].limbs + sinks[s].end,
                mp_limb_t{0});
      sinks[s].tail->limb = sinks[s].end;
    }
    // x has kPrimes limbs (X < 2^(50 kPrimes)), one more once shifted.
    constexpr std::size_t kLimbs = kPrimes + 1;
    for (std::size_t i = lo; i < hi; i += kBatch) {
      const std::size_t n = std::min(kBatch, hi - i);
      const std::size_t rounded = (n + k_.lanes - 1) / k_.lanes * k_.lanes;
      for (int m = 0; m < kPrimes; ++m) {
        residues[m] = x.data + m * plan_.length + i;
      }
      k_.garner(residues, rounded, g_, digits, kBatch);
      for (std::size_t c = 0; c < n; ++c) {
        // Horner over the mixed-radix digits: X = v0 + p0 (v1 + p1 (...)).
        mp_limb_t v[kLimbs] = {};
        // Digits below 2^50: converted as signed integers.
        v[0] = static_cast<u64>(
            static_cast<std::int64_t>(digits[(kPrimes - 1) * kBatch + c]));
        for (int m = kPrimes - 2; m >= 0; --m) {
          u128 carry = static_cast<u64>(
              static_cast<std::int64_t>(digits[m * kBatch + c]));
          for (int l = 0; l < kPrimes - 1 - m; ++l) {
            carry += static_cast<u128>(v[l]) * prime[m];
            v[l] = static_cast<u64>(carry);
            carry >>= 64;
          }
          v[kPrimes - 1 - m] = static_cast<u64>(carry);
        }
        int sink = 0;
        if constexpr (kSigned) {
          // Above half the product of the primes: X - P, negative.
          if (mpn_cmp(v, half_, kPrimes) > 0) {
            mpn_sub_n(v, modulus_, v, kPrimes);
            sink = 1;
          }
        }
        const std::size_t pos = (i + c) * bits;
        const unsigned shift = static_cast<unsigned>(pos % 64);
        if (shift != 0) {
          for (std::size_t l = kLimbs - 1; l > 0; --l) {
            v[l] = (v[l] << shift) | (v[l - 1] >> (64 - shift));
          }
          v[0] <<= shift;
        }
        if (fault_ == static_cast<int>(ntt::Fault::kCarry) &&
            i + c == count / 2) {
          v[kLimbs - 1] += 1;  // a carry out of the coefficient taken twice
        }
        AddAt(sinks[sink], pos / 64, v, kLimbs);
      }
    }
  }

  const Kernel& k_;
  const Plan plan_;
  const int threads_;
  const int fault_;
  ntt::PrimeView views_[ntt::kMaxPrimes];
  ntt::GarnerConstants g_{};
  // The product of the primes and its half, rounded down.
  mp_limb_t modulus_[ntt::kMaxPrimes + 1] = {};
  mp_limb_t half_[ntt::kMaxPrimes + 1] = {};
};

// Scratch arrays kept between products: fresh pages cost a fault each on
// first touch, a fifth of a product's time. At most kCachedBytes stay kept;
// products running at once each take their own: the smallest kept array
// that holds it, if it is at most twice as large. Taking the first such
// array instead was slower: 10,000,000 digits on one thread, series 1.45
// to 1.51 s against 1.61 to 1.63.
class ScratchPool {
 public:
  static constexpr std::size_t kCachedBytes = std::size_t{1} << 27;

  hwy::AlignedFreeUniquePtr<double[]> Take(std::size_t count) {
    {
      const std::lock_guard lock(mutex_);
      std::size_t best = free_.size();
      for (std::size_t i = 0; i < free_.size(); ++i) {
        if (free_[i].count >= count && free_[i].count <= 2 * count &&
            (best == free_.size() || free_[i].count < free_[best].count)) {
          best = i;
        }
      }
      if (best < free_.size()) {
        auto buffer = std::move(free_[best].buffer);
        cached_ -= free_[best].count * sizeof(double);
        free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(best));
        return buffer;
      }
    }
    auto buffer = hwy::AllocateAligned<double>(count);
    if (!buffer) {
      // The scratch kept for later products goes first.
      Clear();
      buffer = hwy::AllocateAligned<double>(count);
    }
    if (!buffer) RefuseMemory(count * sizeof(double));
    return buffer;
  }

  void Clear() {
    const std::lock_guard lock(mutex_);
    free_.clear();
    cached_ = 0;
  }

  void Give(hwy::AlignedFreeUniquePtr<double[]> buffer, std::size_t count) {
    if (!buffer) return;
    const std::lock_guard lock(mutex_);
    const std::size_t bytes = count * sizeof(double);
    if (bytes > kCachedBytes) return;
    while (cached_ + bytes > kCachedBytes && !free_.empty()) {
      cached_ -= free_.front().count * sizeof(double);
      free_.erase(free_.begin());
    }
    free_.push_back({std::move(buffer), count});
    cached_ += bytes;
  }

 private:
  struct Free {
    hwy::AlignedFreeUniquePtr<double[]> buffer;
    std::size_t count;
  };
  std::mutex mutex_;
  std::vector<Free> free_;
  std::size_t cached_ = 0;
};

ScratchPool& Scratch() {
  static ScratchPool pool;
  return pool;
}

// x y for pieces of any order of sizes.
void MultiplyPieces(mp_limb_t* rp, const mp_limb_t* xp, mp_size_t xn,
                    const mp_limb_t* yp, mp_size_t yn, int threads) {
  if (xn >= yn) {
    Multiply(rp, xp, xn, yp, yn, threads);
  } else {
    Multiply(rp, yp, yn, xp, xn, threads);
  }
}

void TransformProduct(mp_limb_t* rp, const mp_limb_t* ap, mp_size_t an,
                      const mp_limb_t* bp, mp_size_t bn, bool square,
                      int threads) {
  const Kernel& kernel = CurrentKernel();
  if (!threadsUncapped.load()) {
    threads = static_cast<int>(std::max<mp_size_t>(
        1, std::min<mp_size_t>(threads, (an + bn) / kLimbsPerThread)));
  }
  const Plan plan = ChoosePlan(an, bn, kernel.lanes);
  const std::size_t arrays =
      plan.primes * plan.length * (square ? std::size_t{1} : 2);
  // The twiddle tables reach 2^(kMaxLog - 1) entries, 4 per vector.
  constexpr std::size_t kMaxVectors = std::size_t{1} << (ntt::kMaxLog - 4);
  if ((arrays * sizeof(double) > memoryLimit.load() ||
       plan.vectors > kMaxVectors) &&
      an >= 2 && bn >= TransformThreshold(square)) {
    // Too much scratch at once: a's halves times b, one after the other,
    // each on all the threads.
    const mp_size_t low = an / 2, high = an - low;
    std::vector<mp_limb_t> part;
    try {
      part.resize(static_cast<std::size_t>(high + bn));
    } catch (const std::bad_alloc&) {
      RefuseMemory(static_cast<std::size_t>(high + bn) * sizeof(mp_limb_t));
    }
    MultiplyPieces(rp, ap, low, bp, bn, threads);
    MultiplyPieces(part.data(), ap + low, high, bp, bn, threads);
    // rp holds a_low b in low + bn limbs; a_high b goes on at limb low.
    std::fill(rp + low + bn, rp + an + bn, mp_limb_t{0});
    mpn_add(rp + low, rp + low, high + bn, part.data(), high + bn);
    return;
  }
  const int fault = armedFault.exchange(0);
  auto data = Scratch().Take(arrays);
  Operand a{ap, an, plan.chunksA, data.get()};
  Operand b{bp, bn, plan.chunksB,
            square ? nullptr : data.get() + plan.primes * plan.length};
  Product product(kernel, plan, std::max(threads, 1), fault);
  product.Run(rp, a, square ? nullptr : &b);
  Scratch().Give(std::move(data), arrays);
}

}  // namespace

namespace testing {
void InjectFault(ntt::Fault fault) {
  armedFault.store(static_cast<int>(fault));
}
void SetThreshold(mp_size_t limbs) {
  thresholdOverride.store(limbs);
  threadsUncapped.store(limbs > 0);
}
PlanShape PlanOf(mp_size_t an, mp_size_t bn) {
  const Plan plan = ChoosePlan(an, bn, CurrentKernel().lanes);
  return {plan.primes, plan.bits, plan.length};
}
}  // namespace testing

std::vector<std::string_view> MultiplyKernels() {
  std::size_t count = 0;
  const Kernel* const* kernels = ntt::Kernels(&count);
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < count; ++i) names.push_back(kernels[i]->name);
  return names;
}

std::string_view ActiveMultiplyKernel() { return CurrentKernel().name; }

std::string_view ChooseMultiplyKernel(const char* requested) {
  return KernelFor(requested).name;
}

void SetMultiplyKernel(std::string_view name) {
  const Kernel* kernel = FindKernel(name);
  if (kernel == nullptr) {
    throw std::invalid_argument("no multiplication kernel \"" +
                                std::string(name) + "\" on this CPU (it runs " +
                                KernelNames() + ")");
  }
  activeKernel.store(kernel, std::memory_order_release);
}

void SetMultiplyMemoryLimit(std::size_t bytes) { memoryLimit.store(bytes); }

void ReleaseMultiplyScratch() { Scratch().Clear(); }

mp_size_t TransformThreshold(bool square) {
  const mp_size_t forced = thresholdOverride.load();
  if (forced > 0) return forced;
  const Threshold t = ThresholdOf(CurrentKernel());
  return square ? t.square : t.multiply;
}

void Multiply(mp_limb_t* rp, const mp_limb_t* ap, mp_size_t an,
              const mp_limb_t* bp, mp_size_t bn, int threads) {
  if (ap == bp && an == bn) {
    Square(rp, ap, an, threads);
    return;
  }
  if (bn < TransformThreshold(false)) {
    mpn_mul(rp, ap, an, bp, bn);
    return;
  }
  TransformProduct(rp, ap, an, bp, bn, false, threads);
}

void Square(mp_limb_t* rp, const mp_limb_t* ap, mp_size_t an, int threads) {
  if (an < TransformThreshold(true)) {
    mpn_sqr(rp, ap, an);
    return;
  }
  TransformProduct(rp, ap, an, ap, an, true, threads);
}

void PowerInto(mpz_ptr out, unsigned long base, std::uint64_t exponent,
               int threads) {
  if (base == 0) throw std::invalid_argument("PowerInto: base 0");
  std::uint64_t twos = 0;
  while (base % 2 == 0) {
    base /= 2;
    ++twos;
  }
  mpz_set_ui(out, 1);
  // From the exponent's leading bit down: square, and multiply by the base
  // where the bit is set.
  for (int bit = 63; bit >= 0; --bit) {
    if (mpz_cmp_ui(out, 1) != 0) MultiplyInto(out, out, out, threads);
    if ((exponent >> bit) & 1) mpz_mul_ui(out, out, base);
  }
  mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(twos * exponent));
}

void MultiplyInto(mpz_ptr out, mpz_srcptr a, mpz_srcptr b, int threads) {
  mp_size_t an = mpz_size(a), bn = mpz_size(b);
  if (an == 0 || bn == 0) {
    mpz_set_ui(out, 0);
    return;
  }
  const bool negative = (mpz_sgn(a) < 0) != (mpz_sgn(b) < 0);
  const bool same = a == b;
  if (an < bn) {
    std::swap(a, b);
    std::swap(an, bn);
  }
  mpz_t result;
  const bool alias = out == a || out == b;
  mpz_ptr target = out;
  if (alias) {
    mpz_init(result);
    target = result;
  }
  mp_limb_t* rp = mpz_limbs_write(target, an + bn);
  if (same) {
    Square(rp, mpz_limbs_read(a), an, threads);
  } else {
    Multiply(rp, mpz_limbs_read(a), an, mpz_limbs_read(b), bn, threads);
  }
  mpz_limbs_finish(target, negative ? -(an + bn) : an + bn);
  if (alias) {
    mpz_swap(out, result);
    mpz_clear(result);
  }
}

namespace {

// The merge by four separate products, for small or zero factors and for
// merges too large for the limit. T's two products are summed and the
// second freed before P's and Q's are made: at most three products live
// beside the factors.
void MergeBySteps(mpz_ptr p, mpz_ptr q, mpz_ptr t, mpz_srcptr p1, mpz_srcptr q1,
                  mpz_srcptr t1, mpz_srcptr p2, mpz_srcptr q2, mpz_srcptr t2,
                  int threads) {
  Integer tt, pp, qq;
  {
    Integer second;
    MultiplyInto(tt, t1, q2, threads);
    MultiplyInto(second, p1, t2, threads);
    mpz_add(tt, tt, second);
  }
  if (p != nullptr) MultiplyInto(pp, p1, p2, threads);
  MultiplyInto(qq, q1, q2, threads);
  mpz_swap(t, tt);
  if (p != nullptr) mpz_swap(p, pp);
  mpz_swap(q, qq);
}

}  // namespace

void MergeProducts(mpz_ptr p, mpz_ptr q, mpz_ptr t, mpz_srcptr p1,
                   mpz_srcptr q1, mpz_srcptr t1, mpz_srcptr p2, mpz_srcptr q2,
                   mpz_srcptr t2, int threads) {
  const bool withP = p != nullptr;
  mpz_srcptr factors[6] = {p1, q1, t1, withP ? p2 : nullptr, q2, t2};
  mp_size_t smallest = std::numeric_limits<mp_size_t>::max();
  mp_size_t left = 0, right = 0, total = 0;
  for (int i = 0; i < 6; ++i) {
    if (factors[i] == nullptr) continue;
    const auto size = static_cast<mp_size_t>(mpz_size(factors[i]));
    smallest = std::min(smallest, size);
    (i < 3 ? left : right) = std::max(i < 3 ? left : right, size);
    total += size;
  }
  if (smallest < TransformThreshold(false)) {
    MergeBySteps(p, q, t, p1, q1, t1, p2, q2, t2, threads);
    return;
  }
  const Kernel& kernel = CurrentKernel();
  if (!threadsUncapped.load()) {
    threads = static_cast<int>(std::max<mp_size_t>(
        1, std::min<mp_size_t>(threads, 2 * total / kLimbsPerThread)));
  }
  const Plan plan = ChoosePlan(left, right, kernel.lanes, 4);
  const int fault = armedFault.exchange(0);
  const std::size_t array = plan.primes * plan.length;
  const std::size_t arrays = array * (withP ? 6 : 5);
  if (arrays * sizeof(double) > memoryLimit.load() ||
      plan.vectors > (std::size_t{1} << (ntt::kMaxLog - 4))) {
    // Separate products, each within the limit.
    MergeBySteps(p, q, t, p1, q1, t1, p2, q2, t2, threads);
    return;
  }
  auto data = Scratch().Take(arrays);
  Operand operands[6];
  const Operand* ops[6] = {};
  std::size_t next = 0;
  for (int i = 0; i < 6; ++i) {
    if (factors[i] == nullptr) continue;
    const auto size = static_cast<mp_size_t>(mpz_size(factors[i]));
    operands[i] = {mpz_limbs_read(factors[i]), size,
                   (static_cast<std::size_t>(size) * 64 + plan.bits - 1) /
                       static_cast<std::size_t>(plan.bits),
                   data.get() + array * next++};
    ops[i] = &operands[i];
  }
  const int signA = mpz_sgn(t1) * mpz_sgn(q2);
  const int signB = mpz_sgn(p1) * mpz_sgn(t2);
  const auto pn = withP ? mpz_size(p1) + mpz_size(p2) : 0;
  const auto qn = mpz_size(q1) + mpz_size(q2);
  const auto tn =
      std::max(mpz_size(t1) + mpz_size(q2), mpz_size(p1) + mpz_size(t2)) + 1;
  mpz_t pr, qr, tr, tneg;
  mpz_inits(pr, qr, tr, tneg, nullptr);
  Product product(kernel, plan, std::max(threads, 1), fault);
  product.RunMerge(ops, signA * signB,
                   withP ? mpz_limbs_write(pr, pn) : nullptr,
                   mpz_limbs_write(qr, qn), mpz_limbs_write(tr, tn),
                   signA * signB < 0 ? mpz_limbs_write(tneg, tn) : nullptr, tn);
  Scratch().Give(std::move(data), arrays);
  if (withP) {
    mpz_limbs_finish(pr, static_cast<mp_size_t>(pn));
    if (mpz_sgn(p1) * mpz_sgn(p2) < 0) mpz_neg(pr, pr);
    mpz_swap(p, pr);
  }
  mpz_limbs_finish(qr, static_cast<mp_size_t>(qn));
  if (mpz_sgn(q1) * mpz_sgn(q2) < 0) mpz_neg(qr, qr);
  mpz_limbs_finish(tr, static_cast<mp_size_t>(tn));
  if (signA * signB < 0) {
    mpz_limbs_finish(tneg, static_cast<mp_size_t>(tn));
    mpz_sub(tr, tr, tneg);
  }
  if (signA < 0) mpz_neg(tr, tr);
  mpz_swap(q, qr);
  mpz_swap(t, tr);
  mpz_clears(pr, qr, tr, tneg, nullptr);
}

namespace {

constexpr u64 kCheckPrime = (u64{1} << 61) - 1;

// {p, n} mod 2^61 - 1, on up to `threads` threads: ranges of limbs reduced
// apart and joined with 2^(64 k) = 2^(64 k mod 61).
u64 Residue(const mp_limb_t* p, mp_size_t n, int threads) {
  const mp_size_t pieces =
      n < kParallelLimbs ? 1 : std::min<mp_size_t>(threads, n / 4096 + 1);
  std::vector<u64> parts(
      static_cast<std::size_t>(std::max<mp_size_t>(pieces, 1)));
  std::vector<std::function<void()>> tasks;
  for (mp_size_t i = 0; i < pieces; ++i) {
    const mp_size_t lo = n * i / pieces, hi = n * (i + 1) / pieces;
    // Reads limbs lo..hi - 1; writes parts[i].
    tasks.emplace_back([p, lo, hi, &parts, i] {
      const u64 r = hi > lo ? mpn_mod_1(p + lo, hi - lo, kCheckPrime) : 0;
      const unsigned shift =
          static_cast<unsigned>((64 * static_cast<u64>(lo)) % 61);
      parts[static_cast<std::size_t>(i)] =
          MulMod(r, u64{1} << shift, kCheckPrime);
    });
  }
  RunTasks(std::move(tasks), threads);
  u64 sum = 0;
  for (u64 part : parts) sum = (sum + part) % kCheckPrime;
  return sum;
}

}  // namespace

bool MergeResidueHolds(mpz_srcptr p, mpz_srcptr q, mpz_srcptr t, mpz_srcptr p1,
                       mpz_srcptr q1, mpz_srcptr t1, mpz_srcptr p2,
                       mpz_srcptr q2, mpz_srcptr t2, int threads) {
  auto residue = [threads](mpz_srcptr x) {
    const u64 r = Residue(mpz_limbs_read(x),
                          static_cast<mp_size_t>(mpz_size(x)), threads);
    return mpz_sgn(x) < 0 && r != 0 ? kCheckPrime - r : r;
  };
  const u64 rp1 = residue(p1), rq2 = residue(q2);
  if (p != nullptr && residue(p) != MulMod(rp1, residue(p2), kCheckPrime)) {
    return false;
  }
  if (residue(q) != MulMod(residue(q1), rq2, kCheckPrime)) return false;
  const u64 expected = (MulMod(residue(t1), rq2, kCheckPrime) +
                        MulMod(rp1, residue(t2), kCheckPrime)) %
                       kCheckPrime;
  return residue(t) == expected;
}

bool ProductResidueHolds(const mp_limb_t* rp, const mp_limb_t* ap, mp_size_t an,
                         const mp_limb_t* bp, mp_size_t bn, int threads) {
  const u64 a = Residue(ap, an, threads);
  const u64 b = ap == bp && an == bn ? a : Residue(bp, bn, threads);
  return Residue(rp, an + bn, threads) == MulMod(a, b, kCheckPrime);
}

}  // namespace dorvane::bignum
