#include "engine/chudnovsky/residues.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <functional>
#include <vector>

#include "engine/parallel/tasks.h"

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
    // Each set bit of the exponent multiplies in the current square: exponent 5 (binary 101) takes
    // base and base^4.
    if (exponent & 1) result = MulMod(result, base, p);
    base = MulMod(base, base, p);
    exponent >>= 1;
  }
  return result;
}

Residues ResiduesOf(mpz_srcptr x, int threads, const std::stop_token& stop) {
  // The limbs in parts, each part's residues apart; stop is looked at
  // between parts.
  constexpr std::size_t kPartLimbs = std::size_t{1} << 18;
  const std::size_t size = mpz_size(x);
  const mp_limb_t* limbs = mpz_limbs_read(x);
  const std::size_t parts =
      std::max<std::size_t>(1, (size + kPartLimbs - 1) / kPartLimbs);
  std::vector<Residues> ofPart(parts);
  std::vector<std::function<void()>> tasks;
  for (std::size_t j = 0; j < parts; ++j) {
    // Reads the part's limbs; writes ofPart[j] only.
    tasks.emplace_back([&, j] {
      const std::size_t first = j * kPartLimbs;
      const std::size_t last = std::min(size, first + kPartLimbs);
      ofPart[j] = LimbsMod(limbs, first, last);
    });
  }
  RunTasks(std::move(tasks), threads, stop);
  // Horner's rule over the parts, the most significant first: every part
  // but the last (the top) has kPartLimbs limbs.
  Residues result{};
  for (std::size_t i = 0; i < kCheckPrimes.size(); ++i) {
    const std::uint64_t p = kCheckPrimes[i];
    const std::uint64_t shift = PowMod(PowMod(2, 64, p), kPartLimbs, p);
    std::uint64_t r = 0;
    for (std::size_t j = parts; j-- > 0;) {
      r = (MulMod(r, shift, p) + ofPart[j][i]) % p;
    }
    result[i] = r;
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
