#include "engine/bignum/radix.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/bignum/number.h"
#include "engine/parallel/tasks.h"
#include "engine/stop.h"

namespace dorvane::bignum {

namespace {

void FreeValue(mpz_ptr x) {
  mpz_clear(x);
  mpz_init(x);
}

int LevelsOf(std::size_t count) {
  int levels = 0;
  while ((std::size_t{1} << levels) < count) ++levels;
  if ((std::size_t{1} << levels) != count) {
    throw std::invalid_argument("CutIntoDecimalBlocks: not a power of two");
  }
  return levels;
}

// The level of a cut of count blocks (a power of two, count >= 2): its
// halves hold 2^level blocks.
int LevelOfCut(std::size_t count) {
  int level = 0;
  while ((std::size_t{1} << (level + 1)) < count) ++level;
  return level;
}

// The progress both cuts report: 2 L steps for 2^L blocks, one for each
// level's power, then one for each level of cuts, once all its cuts are
// done.
class LevelProgress {
 public:
  LevelProgress(int levels, const NewtonOptions& options)
      : options_(options), levels_(levels), finished_(levels, 0) {}

  void Report(int step) const {
    if (options_.progress) options_.progress(step, 2 * levels_);
  }

  // One cut at depth done; the level's step is reported once all 2^depth
  // of them are, and every level above. level(j) is called for each level
  // j no cut reads any more (its power or divisor can go).
  template <typename Finished>
  void CutDone(int depth, const Finished& level) {
    const std::lock_guard lock(mutex_);
    ++finished_[static_cast<std::size_t>(depth)];
    while (reported_ < levels_ &&
           finished_[static_cast<std::size_t>(reported_)] ==
               (std::int64_t{1} << reported_)) {
      ++reported_;
      level(levels_ - reported_);
      Report(levels_ + reported_);
    }
  }

 private:
  const NewtonOptions& options_;
  int levels_;
  std::mutex mutex_;
  std::vector<std::int64_t> finished_;  // cuts done at each depth
  int reported_ = 0;
};

class Cutter {
 public:
  Cutter(std::int64_t blockDigits, std::span<const mpz_ptr> blocks,
         const NewtonOptions& options)
      : blocks_(blocks),
        options_(options),
        levels_(LevelsOf(blocks.size())),
        progress_(levels_, options) {
    // divisors_[j] divides by 10^(blockDigits 2^j), for numbers below its
    // square: quotients below 10^(blockDigits 2^j) too. Each from the one
    // below, its square.
    NewtonOptions quiet = options;
    quiet.progress = nullptr;
    for (int j = 0; j < levels_; ++j) {
      if (j == 0) {
        Integer power;
        mpz_ui_pow_ui(power, 10, static_cast<unsigned long>(blockDigits));
        const auto bits = static_cast<std::int64_t>(mpz_sizeinbase(power, 2));
        divisors_.push_back(
            std::make_unique<Divisor>(std::move(power), bits, quiet));
      } else {
        divisors_.push_back(divisors_.back()->Squared(quiet));
      }
      progress_.Report(j + 1);
    }
  }

  // Cuts x into blocks [first, first + count); x ends as 0.
  void Cut(mpz_ptr x, std::size_t first, std::size_t count, int threads,
           int depth) {
    if (count == 1) {
      mpz_swap(blocks_[first], x);
      FreeValue(x);
      return;
    }
    ThrowIfStopped(options_.stop);
    const std::size_t half = count / 2;
    const int level = LevelOfCut(count);
    Integer high, low;
    NewtonOptions local = options_;
    local.threads = threads;
    divisors_[static_cast<std::size_t>(level)]->DivideWithRemainder(high, low,
                                                                    x, local);
    FreeValue(x);
    // No cut reads a finished level's divisor any more.
    progress_.CutDone(depth, [this](int j) {
      divisors_[static_cast<std::size_t>(j)].reset();
    });
    const int highThreads = std::max(threads / 2, 1);
    const int lowThreads = std::max(threads - threads / 2, 1);
    RunBoth(
        // Reads the divisors; writes high and blocks [first, first + half).
        [&] { Cut(high, first, half, highThreads, depth + 1); },
        // Reads the divisors; writes low and blocks [first + half,
        // first + count).
        [&] { Cut(low, first + half, half, lowThreads, depth + 1); }, threads,
        options_.stop);
  }

 private:
  std::span<const mpz_ptr> blocks_;
  const NewtonOptions& options_;
  int levels_;
  LevelProgress progress_;
  std::vector<std::unique_ptr<Divisor>> divisors_;
};

// The guard bits of a fraction's cut beyond its leaves' digits: its error,
// a unit at the start and one more a level, stays some 2^50 below them.
constexpr std::int64_t kFractionGuardBits = 64;

// The bits of 10^digits: 10^digits < 2^TenBits(5^digits, digits).
std::int64_t TenBits(mpz_srcptr fivePower, std::int64_t digits) {
  return static_cast<std::int64_t>(mpz_sizeinbase(fivePower, 2)) + digits;
}

// The cut of a binary fraction. A cut of a fraction F of P bits with
// error below E units (F <= v 2^P < F + E) into halves of h digits takes
// M = F 10^h = F 5^h 2^h: the true v 10^h lies in [M, M + E 10^h) / 2^P.
// Where the bits of M below 2^P are within E 10^h of 2^P, the integer part
// of v 10^h may be one more than M's: the digits are in doubt. Otherwise the
// low half's fraction is those bits, the high half's F itself, each cut to
// P - S bits (10^h < 2^S), with error below E + 1 units.
class FractionCutter {
 public:
  FractionCutter(std::int64_t blockDigits, std::int64_t padding,
                 std::span<const mpz_ptr> blocks, const NewtonOptions& options)
      : blockDigits_(blockDigits),
        padding_(padding),
        blocks_(blocks),
        options_(options),
        levels_(LevelsOf(blocks.size())),
        progress_(levels_, options) {
    // fives_[j] = 5^(blockDigits 2^j), and firstFives_[j] = 5^(blockDigits
    // 2^j - padding) for the cuts of the first block's side; the leaves
    // take those of j = 0.
    NewtonOptions quiet = options;
    quiet.progress = nullptr;
    fives_.resize(static_cast<std::size_t>(std::max(levels_, 1)));
    firstFives_.resize(fives_.size());
    tenBits_.resize(fives_.size());
    mpz_ui_pow_ui(fives_[0], 5, static_cast<unsigned long>(blockDigits));
    if (padding > 0) {
      mpz_ui_pow_ui(firstFives_[0], 5,
                    static_cast<unsigned long>(blockDigits - padding));
    }
    for (std::size_t j = 0; j < fives_.size(); ++j) {
      if (j > 0) {
        if (padding > 0) {
          Multiply(firstFives_[j], firstFives_[j - 1], fives_[j - 1], quiet);
        }
        Multiply(fives_[j], fives_[j - 1], fives_[j - 1], quiet);
      }
      tenBits_[j] = TenBits(fives_[j], blockDigits << j);
      if (static_cast<int>(j) < levels_) {
        progress_.Report(static_cast<int>(j) + 1);
      }
    }
  }

  static std::int64_t BitsFor(std::int64_t blockDigits, int levels) {
    Integer five;
    mpz_ui_pow_ui(five, 5, static_cast<unsigned long>(blockDigits));
    std::int64_t bits = TenBits(five, blockDigits) + kFractionGuardBits;
    // 10^(b 2^j) has 2^j (bits of 10^b) bits or up to 2^j - 1 fewer.
    const std::int64_t leaf = TenBits(five, blockDigits);
    for (int j = 0; j < levels; ++j) bits += leaf << j;
    return bits;
  }

  // Cuts f (bits bits, error below `error` units) into blocks [first,
  // first + count); f ends as 0. False once a digit is in doubt.
  void Cut(mpz_ptr f, std::int64_t bits, std::int64_t error, std::size_t first,
           std::size_t count, int threads, int depth) {
    if (doubt_.load()) {
      FreeValue(f);
      return;
    }
    ThrowIfStopped(options_.stop);
    NewtonOptions local = options_;
    local.threads = threads;
    const int level = count == 1 ? 0 : LevelOfCut(count);
    const auto j = static_cast<std::size_t>(level);
    // On the first block's side f stands for v 10^padding, so that v 10^h
    // is f 10^(h - padding): digits = h, or h - padding there.
    const bool padded = first == 0 && padding_ > 0;
    const std::int64_t digits =
        (count == 1 ? blockDigits_ : blockDigits_ << level) -
        (padded ? padding_ : 0);
    // M / 2^digits = F 5^digits, and the bits of M below 2^P are those of
    // F 5^digits below 2^(P - digits).
    Integer product;
    Multiply(product, f, padded ? firstFives_[j] : fives_[j], local);
    const std::int64_t below = bits - digits;
    Integer rest;
    mpz_tdiv_r_2exp(rest, product, static_cast<mp_bitcnt_t>(below));
    // In doubt where rest + E 2^(S - h) > 2^(P - h).
    Integer bound;
    mpz_set_ui(bound, static_cast<unsigned long>(error));
    mpz_mul_2exp(bound, bound, static_cast<mp_bitcnt_t>(tenBits_[j] - digits));
    mpz_add(bound, bound, rest);
    mpz_sub_ui(bound, bound, 1);  // >= 0: error >= 1
    if (mpz_sizeinbase(bound, 2) > static_cast<std::size_t>(below)) {
      doubt_.store(true);
      FreeValue(f);
      return;
    }
    bound.Release();
    if (count == 1) {
      mpz_tdiv_q_2exp(blocks_[first], product, static_cast<mp_bitcnt_t>(below));
      FreeValue(f);
      return;
    }
    product.Release();
    const std::int64_t next = bits - tenBits_[j];
    Integer high, low;
    mpz_tdiv_q_2exp(low, rest, static_cast<mp_bitcnt_t>(tenBits_[j] - digits));
    rest.Release();
    mpz_tdiv_q_2exp(high, f, static_cast<mp_bitcnt_t>(tenBits_[j]));
    FreeValue(f);
    progress_.CutDone(depth, [this](int k) {
      if (k > 0) {
        fives_[static_cast<std::size_t>(k)].Release();
        firstFives_[static_cast<std::size_t>(k)].Release();
      }
    });
    const std::size_t half = count / 2;
    const int highThreads = std::max(threads / 2, 1);
    const int lowThreads = std::max(threads - threads / 2, 1);
    RunBoth(
        // Reads the powers; writes high and blocks [first, first + half).
        [&] {
          Cut(high, next, error + 1, first, half, highThreads, depth + 1);
        },
        // Reads the powers; writes low and blocks [first + half,
        // first + count).
        [&] {
          Cut(low, next, error + 1, first + half, half, lowThreads, depth + 1);
        },
        threads, options_.stop);
  }

  bool Certain() const { return !doubt_.load(); }

 private:
  static void Multiply(mpz_ptr out, mpz_srcptr a, mpz_srcptr b,
                       const NewtonOptions& options) {
    if (options.multiply) {
      options.multiply(out, a, b, options.threads);
    } else {
      mpz_mul(out, a, b);
    }
  }

  std::int64_t blockDigits_;
  std::int64_t padding_;
  std::span<const mpz_ptr> blocks_;
  const NewtonOptions& options_;
  int levels_;
  LevelProgress progress_;
  std::vector<Integer> fives_, firstFives_;
  std::vector<std::int64_t> tenBits_;
  std::atomic<bool> doubt_{false};
};

}  // namespace

void CutIntoDecimalBlocks(mpz_ptr x, std::int64_t blockDigits,
                          std::span<const mpz_ptr> blocks,
                          const NewtonOptions& options) {
  if (blocks.empty() || blockDigits < 1) {
    throw std::invalid_argument("CutIntoDecimalBlocks: no blocks");
  }
  Cutter cutter(blockDigits, blocks, options);
  cutter.Cut(x, 0, blocks.size(), std::max(options.threads, 1), 0);
}

std::int64_t FractionBitsFor(std::int64_t blockDigits,
                             std::int64_t blockCount) {
  return FractionCutter::BitsFor(
      blockDigits, LevelsOf(static_cast<std::size_t>(blockCount)));
}

bool CutFractionIntoDecimalBlocks(mpz_ptr y, std::int64_t blockDigits,
                                  std::int64_t padding,
                                  std::span<const mpz_ptr> blocks,
                                  const NewtonOptions& options) {
  if (blocks.empty() || blockDigits < 1) {
    throw std::invalid_argument("CutFractionIntoDecimalBlocks: no blocks");
  }
  if (padding < 0 || padding >= blockDigits) {
    throw std::invalid_argument("CutFractionIntoDecimalBlocks: padding");
  }
  FractionCutter cutter(blockDigits, padding, blocks, options);
  const std::int64_t bits =
      FractionBitsFor(blockDigits, static_cast<std::int64_t>(blocks.size()));
  cutter.Cut(y, bits, 1, 0, blocks.size(), std::max(options.threads, 1), 0);
  return cutter.Certain();
}

}  // namespace dorvane::bignum
