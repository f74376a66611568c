#include "engine/chudnovsky/residues.h"

#include <bit>
#include <cstddef>
#include <vector>

#include "engine/chudnovsky/parallel.h"

namespace dorvane::chudnovsky {

namespace {

__extension__ typedef unsigned __int128 UInt128;

// How x is reduced modulo p = 2^k - c, c small: 2^64 = 2^(64-k) 2^k is
// c 2^(64-k) modulo p, so that a limb costs two multiplications and two
// folds of the bits above 2^k, and no division.
struct Folding {
  explicit constexpr Folding(std::uint64_t prime)
      : p(prime),
        k(std::bit_width(prime)),
        c((std::uint64_t{1} << k) - prime),
        mask((std::uint64_t{1} << k) - 1),
        wordPower(c << (64 - k)) {}
  // (r 2^64 + limb) mod p, for r < p.
  std::uint64_t Step(std::uint64_t r, std::uint64_t limb) const {
    // Below 2^(k + 10) + 2^64.
    const UInt128 t = static_cast<UInt128>(r) * wordPower + limb;
    const std::uint64_t folded = static_cast<std::uint64_t>(t >> k) * c +
                                 (static_cast<std::uint64_t>(t) & mask);
    // Below 2^k + 2^19, then below 2^k + c < 2p.
    std::uint64_t result = (folded >> k) * c + (folded & mask);
    if (result >= p) result -= p;
    return result;
  }
  std::uint64_t p;
  int k;
  std::uint64_t c;
  std::uint64_t mask;
  std::uint64_t wordPower;  // 2^64 mod p
};

// Each is 2^k - c with k 61 or 62 and c 2^(64-k) at most 1024, so that the
// bounds of Step hold.
static_assert([] {
  for (const std::uint64_t p : kCheckPrimes) {
    const Folding f(p);
    if (f.k < 61 || f.k > 62 || f.wordPower > 1024) return false;
  }
  return true;
}());

// x's limbs [first, last) as a number, modulo each prime: the three in one
// pass, whose steps do not wait for each other.
Residues LimbsMod(const mp_limb_t* limbs, std::size_t first, std::size_t last) {
  static_assert(kCheckPrimes.size() == 3);
  constexpr Folding f0(kCheckPrimes[0]), f1(kCheckPrimes[1]),
      f2(kCheckPrimes[2]);
  std::uint64_t r0 = 0, r1 = 0, r2 = 0;
  for (std::size_t i = last; i-- > first;) {
    const auto limb = static_cast<std::uint64_t>(limbs[i]);
    r0 = f0.Step(r0, limb);
    r1 = f1.Step(r1, limb);
    r2 = f2.Step(r2, limb);
  }
  return {r0, r1, r2};
}

}  // namespace

static_assert(GMP_NUMB_BITS == 64, "the residues read 64-bit limbs");

std::uint64_t MulMod(std::uint64_t a, std::uint64_t b, std::uint64_t p) {
  return static_cast<std::uint64_t>(static_cast<UInt128>(a) * b % p);
}

std::uint64_t PowMod(std::uint64_t base, std::uint64_t exponent,
                     std::uint64_t p) {
  std::uint64_t result = 1 % p;
  base %= p;
  while (exponent != 0) {
    if (exponent & 1) result = MulMod(result, base, p);
    base = MulMod(base, base, p);
    exponent >>= 1;
  }
  return result;
}

Residues ResiduesOf(mpz_srcptr x, int threads) {
  const std::size_t size = mpz_size(x);
  const mp_limb_t* limbs = mpz_limbs_read(x);
  if (threads < 2 || size <= 4096) return LimbsMod(limbs, 0, size);
  const std::size_t split = size / 2;
  Residues low{}, high{};
  RunBoth([&] { low = LimbsMod(limbs, 0, split); },
          [&] { high = LimbsMod(limbs, split, size); }, 2);
  Residues result{};
  for (std::size_t i = 0; i < kCheckPrimes.size(); ++i) {
    const std::uint64_t p = kCheckPrimes[i];
    // high * 2^(64 split) + low
    const std::uint64_t shift = PowMod(PowMod(2, 64, p), split, p);
    result[i] = (MulMod(high[i], shift, p) + low[i]) % p;
  }
  return result;
}

Residues PowResidues(std::uint64_t base, std::uint64_t exponent) {
  Residues result{};
  for (std::size_t i = 0; i < kCheckPrimes.size(); ++i) {
    result[i] = PowMod(base, exponent, kCheckPrimes[i]);
  }
  return result;
}

void DecimalResidues::Feed(std::string_view text) {
  static const Residues kGroupScale = PowResidues(10, kGroupDigits);
  for (const char c : text) {
    if (c < '0' || c > '9') continue;
    group_ = group_ * 10 + static_cast<std::uint64_t>(c - '0');
    if (++groupDigits_ == kGroupDigits) {
      for (std::size_t i = 0; i < kCheckPrimes.size(); ++i) {
        value_[i] =
            (MulMod(value_[i], kGroupScale[i], kCheckPrimes[i]) + group_) %
            kCheckPrimes[i];
      }
      group_ = 0;
      groupDigits_ = 0;
    }
  }
}

Residues DecimalResidues::Value() const {
  Residues result{};
  for (std::size_t i = 0; i < kCheckPrimes.size(); ++i) {
    const std::uint64_t p = kCheckPrimes[i];
    result[i] =
        (MulMod(value_[i],
                PowMod(10, static_cast<std::uint64_t>(groupDigits_), p), p) +
         group_) %
        p;
  }
  return result;
}

}  // namespace dorvane::chudnovsky
