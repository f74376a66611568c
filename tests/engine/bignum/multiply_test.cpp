// The transform product against GMP's mpn_mul and mpn_sqr, on every kernel
// this CPU runs, at the sizes where its shape changes, and its check
// against injected faults.
#include "engine/bignum/multiply.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/bignum/fault_injection.h"

namespace dorvane::bignum {
namespace {

enum class Pattern { kRandom, kOnes, kSingleBit, kAlternating };

std::vector<mp_limb_t> Make(mp_size_t n, Pattern pattern, std::uint64_t seed) {
  std::vector<mp_limb_t> v(static_cast<std::size_t>(n));
  std::mt19937_64 random(seed);
  for (mp_limb_t& limb : v) {
    switch (pattern) {
      case Pattern::kRandom:
        limb = random();
        break;
      case Pattern::kOnes:
        limb = ~mp_limb_t{0};
        break;
      case Pattern::kSingleBit:
        limb = 0;
        break;
      case Pattern::kAlternating:
        limb = 0xAAAAAAAAAAAAAAAAULL;
        break;
    }
  }
  if (pattern == Pattern::kSingleBit) {
    v[static_cast<std::size_t>(seed % static_cast<std::uint64_t>(n))] =
        mp_limb_t{1} << (seed % 64);
  }
  v.back() |= mp_limb_t{1} << 63;  // full size
  return v;
}

// Forces a kernel, and the transform from one limb on, for a test's
// duration.
class KernelScope {
 public:
  explicit KernelScope(std::string_view name) : saved_(ActiveMultiplyKernel()) {
    SetMultiplyKernel(name);
    testing::SetThreshold(1);
  }
  ~KernelScope() {
    SetMultiplyKernel(saved_);
    testing::SetThreshold(0);
  }

 private:
  std::string saved_;
};

void ExpectProduct(const std::vector<mp_limb_t>& a,
                   const std::vector<mp_limb_t>& b, int threads,
                   const std::string& what) {
  const auto an = static_cast<mp_size_t>(a.size());
  const auto bn = static_cast<mp_size_t>(b.size());
  std::vector<mp_limb_t> expected(a.size() + b.size());
  std::vector<mp_limb_t> got(a.size() + b.size(), 0x5555);
  const bool square = &a == &b;
  if (square) {
    mpn_sqr(expected.data(), a.data(), an);
    Square(got.data(), a.data(), an, threads);
  } else {
    mpn_mul(expected.data(), a.data(), an, b.data(), bn);
    Multiply(got.data(), a.data(), an, b.data(), bn, threads);
  }
  ASSERT_EQ(got, expected) << what;
  EXPECT_TRUE(
      ProductResidueHolds(got.data(), a.data(), an, b.data(), bn, threads))
      << what;
}

struct Shape {
  mp_size_t an, bn;
};

// Sizes: every length up to 64, powers of two and their neighbours, and
// sizes around the switches of the plan (primes, chunk, length); the
// transform runs on all of them below, the threshold set to 1.
std::vector<Shape> Shapes() {
  std::vector<Shape> shapes;
  for (mp_size_t n = 1; n <= 64; ++n) shapes.push_back({n, n});
  for (mp_size_t k = 7; k <= 15; ++k) {
    const mp_size_t p = mp_size_t{1} << k;
    for (mp_size_t n : {p - 1, p, p + 1, p + p / 2 - 1, p + p / 2 + 1}) {
      shapes.push_back({n, n});
    }
  }
  for (Shape s : {Shape{1000, 1}, Shape{1000, 3}, Shape{5000, 77},
                  Shape{40000, 1000}, Shape{3000, 2999}, Shape{70000, 65536}}) {
    shapes.push_back(s);
  }
  return shapes;
}

TEST(TransformProduct, MatchesGmpOnEveryKernel) {
  for (std::string_view kernel : MultiplyKernels()) {
    const KernelScope scope(kernel);
    std::uint64_t seed = 1;
    for (const Shape& s : Shapes()) {
      for (Pattern pattern : {Pattern::kRandom, Pattern::kOnes,
                              Pattern::kSingleBit, Pattern::kAlternating}) {
        if (pattern != Pattern::kRandom && s.an > 4096 && s.an != 8193) {
          continue;
        }
        const auto a = Make(s.an, pattern, ++seed);
        const auto b = Make(s.bn, pattern, ++seed);
        const std::string what = std::string(kernel) + " " +
                                 std::to_string(s.an) + "x" +
                                 std::to_string(s.bn) + " pattern " +
                                 std::to_string(static_cast<int>(pattern));
        ExpectProduct(a, b, 1, what);
        if (s.an == s.bn) ExpectProduct(a, a, 1, what + " squared");
      }
    }
  }
}

// Around every size (to 3000 limbs) where the number of primes, the chunk
// size or the transform's length changes, for each kernel's lane count.
TEST(TransformProduct, MatchesGmpWhereThePlanChanges) {
  for (std::string_view kernel : MultiplyKernels()) {
    const KernelScope scope(kernel);
    std::vector<mp_size_t> sizes;
    for (mp_size_t n = 2; n <= 3000; ++n) {
      if (!(testing::PlanOf(n, n) == testing::PlanOf(n - 1, n - 1))) {
        sizes.push_back(n);
      }
    }
    ASSERT_GT(sizes.size(), 10u) << kernel;
    std::uint64_t seed = 100;
    for (mp_size_t n : sizes) {
      for (mp_size_t m : {n - 1, n}) {
        const auto a = Make(m, Pattern::kRandom, ++seed);
        const auto b = Make(m, Pattern::kOnes, ++seed);
        ExpectProduct(a, b, 1,
                      std::string(kernel) + " change at " + std::to_string(m));
        ExpectProduct(
            b, b, 1,
            std::string(kernel) + " square change at " + std::to_string(m));
      }
    }
  }
}

// On each side of every kernel's own thresholds (GMP below, the transform
// from there on), balanced and with a long first factor.
TEST(TransformProduct, MatchesGmpAtTheThresholds) {
  const std::string saved(ActiveMultiplyKernel());
  for (std::string_view kernel : MultiplyKernels()) {
    SetMultiplyKernel(kernel);
    for (bool square : {false, true}) {
      const mp_size_t threshold = TransformThreshold(square);
      if (threshold > 100000) continue;  // this kernel never beats GMP
      std::uint64_t seed = 200;
      for (mp_size_t n : {threshold - 1, threshold, threshold + 1}) {
        const auto a = Make(n, Pattern::kRandom, ++seed);
        const auto b = Make(n, Pattern::kAlternating, ++seed);
        const auto longer = Make(3 * n + 7, Pattern::kRandom, ++seed);
        const std::string what = std::string(kernel) + " threshold " +
                                 std::to_string(n) + (square ? " square" : "");
        if (square) {
          ExpectProduct(a, a, 1, what);
        } else {
          ExpectProduct(a, b, 1, what);
          ExpectProduct(longer, b, 2, what + " unbalanced");
        }
      }
    }
  }
  SetMultiplyKernel(saved);
}

TEST(TransformProduct, MatchesGmpOnThreads) {
  const auto kernels = MultiplyKernels();
  for (std::string_view kernel : kernels) {
    const KernelScope scope(kernel);
    // Sizes where the threads share the transforms (top passes apart), a
    // length of three thirds, and, on the best kernel, blocks too large for
    // the caches.
    std::vector<mp_size_t> sizes = {700, 5000, 24000};
    if (kernel == kernels.front()) sizes.push_back(98304);
    for (mp_size_t n : sizes) {
      const auto a = Make(n, Pattern::kRandom, 7 + n);
      const auto b = Make(n - 5, Pattern::kRandom, 8 + n);
      for (int threads : {1, 2, 3, 4, 8, 16, 64}) {
        const std::string what = std::string(kernel) + " " + std::to_string(n) +
                                 " on " + std::to_string(threads);
        ExpectProduct(a, b, threads, what);
        ExpectProduct(a, a, threads, what + " squared");
      }
    }
  }
}

// One product of the benchmark's sizes, on every CPU: deep recursions, the
// largest twiddle tables, the default threshold and thread cap.
TEST(TransformProduct, MatchesGmpAtTwoMillionLimbs) {
  const mp_size_t n = (mp_size_t{1} << 21) - 3;
  const auto a = Make(n, Pattern::kRandom, 41);
  const auto b = Make(n - 1000, Pattern::kRandom, 42);
  ExpectProduct(a, b, 64, "2^21 - 3 limbs");
}

TEST(TransformProduct, MatchesGmpInPiecesUnderAMemoryLimit) {
  SetMultiplyMemoryLimit(std::size_t{1} << 20);
  for (mp_size_t n : {mp_size_t{9000}, mp_size_t{30001}}) {
    const auto a = Make(n, Pattern::kRandom, 31 + n);
    const auto b = Make(n / 3, Pattern::kOnes, 32 + n);
    ExpectProduct(a, b, 4, "pieces " + std::to_string(n));
    ExpectProduct(a, a, 4, "square pieces " + std::to_string(n));
  }
  SetMultiplyMemoryLimit(std::size_t{3} << 30);
}

TEST(TransformProduct, CheckCatchesInjectedFaults) {
  const mp_size_t n = 40000;
  const auto a = Make(n, Pattern::kRandom, 11);
  const auto b = Make(n, Pattern::kRandom, 12);
  std::vector<mp_limb_t> r(2 * n);
  for (ntt::Fault fault :
       {ntt::Fault::kTransform, ntt::Fault::kPointwise, ntt::Fault::kCarry}) {
    for (int threads : {1, 4}) {
      testing::InjectFault(fault);
      Multiply(r.data(), a.data(), n, b.data(), n, threads);
      EXPECT_FALSE(
          ProductResidueHolds(r.data(), a.data(), n, b.data(), n, threads))
          << static_cast<int>(fault) << " on " << threads;
      Multiply(r.data(), a.data(), n, b.data(), n, threads);
      EXPECT_TRUE(
          ProductResidueHolds(r.data(), a.data(), n, b.data(), n, threads));
    }
  }
}

TEST(TransformProduct, MultiplyIntoHandlesSignsAndAliases) {
  mpz_t a, b, expected;
  mpz_inits(a, b, expected, nullptr);
  gmp_randstate_t state;
  gmp_randinit_default(state);
  mpz_urandomb(a, state, 64 * 30000);
  mpz_urandomb(b, state, 64 * 20000);
  mpz_neg(b, b);
  mpz_mul(expected, a, b);
  MultiplyInto(a, a, b, 4);  // out is a
  EXPECT_EQ(mpz_cmp(a, expected), 0);
  mpz_mul(expected, b, b);
  MultiplyInto(b, b, b, 4);  // out is both
  EXPECT_EQ(mpz_cmp(b, expected), 0);
  mpz_set_ui(a, 0);
  MultiplyInto(b, a, b, 1);
  EXPECT_EQ(mpz_sgn(b), 0);
  gmp_randclear(state);
  mpz_clears(a, b, expected, nullptr);
}

// Powers against GMP's: bases with and without factors of two, exponents
// with one bit, all bits, none, and large enough for the transform.
TEST(PowerInto, MatchesGmp) {
  const struct {
    unsigned long base;
    std::uint64_t exponent;
    int threads;
  } cases[] = {{10, 0, 1},    {10, 1, 1},       {1, 1000, 1},
               {2, 777, 1},   {12, 127, 1},     {3, 4096, 1},
               {7, 4095, 2},  {10, 100'001, 1}, {10, 1'000'000, 4},
               {6, 65'535, 3}};
  mpz_t power, expected;
  mpz_inits(power, expected, nullptr);
  for (const auto& c : cases) {
    mpz_ui_pow_ui(expected, c.base, c.exponent);
    PowerInto(power, c.base, c.exponent, c.threads);
    EXPECT_EQ(mpz_cmp(power, expected), 0) << c.base << "^" << c.exponent;
  }
  mpz_clears(power, expected, nullptr);
}

// The merge against GMP's four products: sizes small and past the caches,
// balanced and not, t of each sign, with p and without, the outputs
// aliasing the left factors as the binary splitting's do.
TEST(MergeProducts, MatchesGmp) {
  struct Case {
    mp_size_t left, right;
    int t1Sign, t2Sign;
    bool withP;
    int threads;
  };
  const std::vector<Case> cases = {
      {1, 1, 1, 1, true, 1},          {3, 2, -1, 1, true, 1},
      {40, 40, 1, -1, true, 1},       {40, 13, -1, -1, false, 1},
      {700, 650, 1, 1, true, 1},      {700, 650, -1, 1, true, 4},
      {5000, 2000, 1, -1, true, 3},   {24000, 24000, -1, 1, false, 8},
      {24000, 23999, 1, 1, true, 16},
  };
  gmp_randstate_t state;
  gmp_randinit_default(state);
  for (std::string_view kernel : MultiplyKernels()) {
    const KernelScope scope(kernel);
    for (const Case& c : cases) {
      if (c.left > 5000 && kernel != MultiplyKernels().front()) continue;
      mpz_t p1, q1, t1, p2, q2, t2, p, q, t;
      mpz_inits(p1, q1, t1, p2, q2, t2, p, q, t, nullptr);
      mpz_urandomb(p1, state, 64 * c.left - 7);
      mpz_urandomb(q1, state, 64 * c.left);
      mpz_urandomb(t1, state, 64 * c.left + 9);
      mpz_urandomb(p2, state, 64 * c.right - 3);
      mpz_urandomb(q2, state, 64 * c.right);
      mpz_urandomb(t2, state, 64 * c.right + 5);
      if (c.t1Sign < 0) mpz_neg(t1, t1);
      if (c.t2Sign < 0) mpz_neg(t2, t2);
      // The expected values first.
      mpz_mul(p, p1, p2);
      mpz_mul(q, q1, q2);
      mpz_mul(t, t1, q2);
      mpz_addmul(t, p1, t2);
      MergeProducts(c.withP ? p1 : nullptr, q1, t1, p1, q1, t1, p2, q2, t2,
                    c.threads);
      const std::string what =
          std::string(kernel) + " " + std::to_string(c.left) + "/" +
          std::to_string(c.right) + " signs " + std::to_string(c.t1Sign) + "," +
          std::to_string(c.t2Sign);
      if (c.withP) {
        EXPECT_EQ(mpz_cmp(p1, p), 0) << what << " p";
      }
      EXPECT_EQ(mpz_cmp(q1, q), 0) << what << " q";
      EXPECT_EQ(mpz_cmp(t1, t), 0) << what << " t";
      mpz_clears(p1, q1, t1, p2, q2, t2, p, q, t, nullptr);
    }
  }
  gmp_randclear(state);
}

TEST(MergeProducts, CheckCatchesInjectedFaults) {
  gmp_randstate_t state;
  gmp_randinit_default(state);
  mpz_t f[6], p, q, t;
  for (mpz_t& v : f) {
    mpz_init(v);
    mpz_urandomb(v, state, 64 * 20000);
  }
  mpz_neg(f[5], f[5]);  // t2 < 0: the signed sum
  mpz_inits(p, q, t, nullptr);
  for (ntt::Fault fault : {ntt::Fault::kNone, ntt::Fault::kTransform,
                           ntt::Fault::kPointwise, ntt::Fault::kCarry}) {
    testing::InjectFault(fault);
    MergeProducts(p, q, t, f[0], f[1], f[2], f[3], f[4], f[5], 4);
    EXPECT_EQ(MergeResidueHolds(p, q, t, f[0], f[1], f[2], f[3], f[4], f[5], 4),
              fault == ntt::Fault::kNone)
        << static_cast<int>(fault);
  }
  for (mpz_t& v : f) mpz_clear(v);
  mpz_clears(p, q, t, nullptr);
  gmp_randclear(state);
}

TEST(TransformProduct, KernelsAreChosenByName) {
  const auto kernels = MultiplyKernels();
  ASSERT_FALSE(kernels.empty());
  EXPECT_EQ(kernels.back(), "scalar");
  EXPECT_EQ(ChooseMultiplyKernel(nullptr), kernels.front());
  EXPECT_EQ(ChooseMultiplyKernel(""), kernels.front());
  for (std::string_view name : kernels) {
    EXPECT_EQ(ChooseMultiplyKernel(std::string(name).c_str()), name);
  }
  EXPECT_THROW(ChooseMultiplyKernel("no-such-kernel"), std::invalid_argument);
  EXPECT_THROW(SetMultiplyKernel("no-such-kernel"), std::invalid_argument);
}

}  // namespace
}  // namespace dorvane::bignum
