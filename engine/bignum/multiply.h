// Products of large integers: a number-theoretic transform over primes just
// below 2^50 held in doubles, vectorised per instruction set and run on
// several threads; GMP's mpn_mul below the size where the transform wins.
// Products are exactly GMP's.
#pragma once

#include <gmp.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace dorvane::bignum {

// {rp, an + bn} = {ap, an} * {bp, bn}.
// Requires an >= bn >= 1; rp has room for an + bn limbs and overlaps
// neither input (the inputs may be the same number). threads: at most this
// many threads work on the product (the caller's included); values below 1
// count as 1. Throws std::bad_alloc when its scratch cannot be allocated.
void Multiply(mp_limb_t* rp, const mp_limb_t* ap, mp_size_t an,
              const mp_limb_t* bp, mp_size_t bn, int threads);

// {rp, 2 an} = {ap, an}^2, with one transform instead of two. an >= 1, rp
// does not overlap ap.
void Square(mp_limb_t* rp, const mp_limb_t* ap, mp_size_t an, int threads);

// out = a * b for GMP integers of any sign; out may be a or b (or both).
void MultiplyInto(mpz_ptr out, mpz_srcptr a, mpz_srcptr b, int threads);

// out = base^exponent (base >= 1), its squarings on our products: GMP's
// mpz_ui_pow_ui squares on one thread. The base's factors of two go on as
// a shift at the end, so that 10^n squares 5^n's 2.32 bits a digit.
void PowerInto(mpz_ptr out, unsigned long base, std::uint64_t exponent,
               int threads);

// The merge of two adjacent ranges of a binary splitting:
//   p = p1 p2, q = q1 q2, t = t1 q2 + p1 t2,
// any signs, with each of the six factors transformed once (q2 and p1 serve
// twice) and t's two products summed before one inverse transform: nine
// transforms where four products take twelve. p may be null (p2 is then
// not read). The outputs may be any of the inputs; they must be distinct
// from each other.
void MergeProducts(mpz_ptr p, mpz_ptr q, mpz_ptr t, mpz_srcptr p1,
                   mpz_srcptr q1, mpz_srcptr t1, mpz_srcptr p2, mpz_srcptr q2,
                   mpz_srcptr t2, int threads);

// The cheap check of a product: {rp, an + bn} modulo the prime 2^61 - 1
// (none of the transform's primes) equals the product of the factors'
// residues. A fault anywhere in the transform, the pointwise products or the
// carries makes it false except with a chance of about 2^-61. Reads the
// three numbers on up to `threads` threads.
bool ProductResidueHolds(const mp_limb_t* rp, const mp_limb_t* ap, mp_size_t an,
                         const mp_limb_t* bp, mp_size_t bn, int threads);

// The same check of a merge (p may be null, as for MergeProducts): p, q
// and t modulo 2^61 - 1 against the factors' residues. The outputs must
// not be the factors.
bool MergeResidueHolds(mpz_srcptr p, mpz_srcptr q, mpz_srcptr t, mpz_srcptr p1,
                       mpz_srcptr q1, mpz_srcptr t1, mpz_srcptr p2,
                       mpz_srcptr q2, mpz_srcptr t2, int threads);

// The names of the transform kernels this CPU runs, best first; "scalar"
// (plain C++, any CPU) is always the last. The others are Highway's target
// names in lower case ("avx3", "avx2", "sse4", "neon", ...).
std::vector<std::string_view> MultiplyKernels();

// The kernel the products use: the best one, unless the environment
// variable DORVANE_MUL_KERNEL, read on the first product, names another;
// a name this CPU does not run is refused there with std::invalid_argument.
std::string_view ActiveMultiplyKernel();

// The kernel a value of DORVANE_MUL_KERNEL chooses (null or empty: the
// best); throws std::invalid_argument, naming the kernels there are, for a
// name this CPU does not run.
std::string_view ChooseMultiplyKernel(const char* requested);

// Makes every later product use the named kernel (for tests and the
// benchmark). Throws std::invalid_argument for a name not in
// MultiplyKernels(). Not to be called while products run.
void SetMultiplyKernel(std::string_view name);

// The most scratch memory one product takes at once (3 GiB unless set).
// The transform's arrays take 8 (primes) (length) bytes for each factor,
// about six times the product's own size; a product that would take more
// is done as a's halves times b, one after the other, on all its threads.
void SetMultiplyMemoryLimit(std::size_t bytes);

// Products keep up to 128 MiB of their scratch for the next ones (fresh
// pages cost a fault each on first touch); this frees it.
void ReleaseMultiplyScratch();

// The smallest smaller factor (bn, in limbs; an for a square) for which the
// active kernel's transform is used; GMP's mpn_mul / mpn_sqr below.
mp_size_t TransformThreshold(bool square = false);

}  // namespace dorvane::bignum
