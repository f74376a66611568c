/*
 * Reduces large numbers modulo the check primes by two independent routes. ResiduesOf reads a GMP
 * integer's limbs, while DecimalResidues reads decimal characters, so equal numbers must give
 * equal residues however they are stored. PowResidues supplies powers to match, and MulMod and
 * PowMod carry the modular arithmetic for all of them.
 */
#include "engine/chudnovsky/residues.h"

#include <cstddef>
#include <vector>

#include "engine/chudnovsky/parallel.h"

namespace dorvane::chudnovsky {

namespace {

__extension__ typedef unsigned __int128 UInt128;

// x's limbs [first, last) as a number, modulo p.
std::uint64_t LimbsMod(const mp_limb_t* limbs, std::size_t first,
                       std::size_t last, std::uint64_t p) {
  std::uint64_t r = 0;
  // Horner's rule in base 2^64 from the top limb down. As r < p < 2^62, the shifted value fits 128
  // bits; an empty range gives 0.
  for (std::size_t i = last; i-- > first;) {
    r = static_cast<std::uint64_t>(((static_cast<UInt128>(r) << 64) |
                                    static_cast<std::uint64_t>(limbs[i])) %
                                   p);
  }
  return r;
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
    // Each set bit of the exponent multiplies in the current square: exponent 5 (binary 101) takes
    // base and base^4.
    if (exponent & 1) result = MulMod(result, base, p);
    base = MulMod(base, base, p);
    exponent >>= 1;
  }
  return result;
}

Residues ResiduesOf(mpz_srcptr x, int threads) {
  const std::size_t size = mpz_size(x);
  const mp_limb_t* limbs = mpz_limbs_read(x);
  const std::size_t parts = threads > 1 && size > 4096 ? 2 : 1;
  const std::size_t split = size / 2;
  Residues result{};
  for (std::size_t i = 0; i < kCheckPrimes.size(); ++i) {
    const std::uint64_t p = kCheckPrimes[i];
    if (parts == 1) {
      result[i] = LimbsMod(limbs, 0, size, p);
      continue;
    }
    std::uint64_t low = 0, high = 0;
    RunBoth([&] { low = LimbsMod(limbs, 0, split, p); },
            [&] { high = LimbsMod(limbs, split, size, p); }, 2);
    // high * 2^(64 split) + low
    const std::uint64_t shift = PowMod(PowMod(2, 64, p), split, p);
    // Both terms are below p < 2^62, so their sum cannot overflow 64 bits before the last
    // reduction.
    result[i] = (MulMod(high, shift, p) + low) % p;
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

// Digits gather into groups of 18, so the costly reduction runs once a group. A group is below
// 10^18 < 2^60 and fits a word, and an unfinished one carries over to the next piece. Every digit
// counts, even the 0 of an exponent such as "e0", which multiplies the value by 10.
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
    // Adds the unfinished group without changing any state, so feeding may go on. After 20 digits,
    // value_ holds the first 18 and group_ the last 2, giving value_ * 100 + group_.
    result[i] =
        (MulMod(value_[i],
                PowMod(10, static_cast<std::uint64_t>(groupDigits_), p), p) +
         group_) %
        p;
  }
  return result;
}

}  // namespace dorvane::chudnovsky
