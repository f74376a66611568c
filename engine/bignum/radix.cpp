#include "engine/bignum/radix.h"

#include <algorithm>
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

class Cutter {
 public:
  Cutter(std::int64_t blockDigits, std::span<const mpz_ptr> blocks,
         const NewtonOptions& options)
      : blocks_(blocks), options_(options) {
    while ((std::size_t{1} << levels_) < blocks.size()) ++levels_;
    if ((std::size_t{1} << levels_) != blocks.size()) {
      throw std::invalid_argument("CutIntoDecimalBlocks: not a power of two");
    }
    finished_.assign(static_cast<std::size_t>(levels_), 0);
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
      Report(j + 1);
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
    int level = 0;
    while ((std::size_t{1} << (level + 1)) < count) ++level;
    Integer high, low;
    NewtonOptions local = options_;
    local.threads = threads;
    divisors_[static_cast<std::size_t>(level)]->DivideWithRemainder(high, low,
                                                                    x, local);
    FreeValue(x);
    LevelPartDone(depth);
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

  int levels() const { return levels_; }

 private:
  // One cut at depth done; the level's step is reported once all 2^depth
  // of them are, and every level above.
  void LevelPartDone(int depth) {
    const std::lock_guard lock(mutex_);
    ++finished_[static_cast<std::size_t>(depth)];
    while (reportedLevels_ < levels_ &&
           finished_[static_cast<std::size_t>(reportedLevels_)] ==
               (std::int64_t{1} << reportedLevels_)) {
      ++reportedLevels_;
      // No cut reads this depth's divisor any more.
      divisors_[static_cast<std::size_t>(levels_ - reportedLevels_)].reset();
      Report(levels_ + reportedLevels_);
    }
  }

  void Report(int step) const {
    if (options_.progress) options_.progress(step, 2 * levels_);
  }

  std::span<const mpz_ptr> blocks_;
  const NewtonOptions& options_;
  int levels_ = 0;
  std::vector<std::unique_ptr<Divisor>> divisors_;
  std::mutex mutex_;
  std::vector<std::int64_t> finished_;  // cuts done at each depth
  int reportedLevels_ = 0;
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

}  // namespace dorvane::bignum
