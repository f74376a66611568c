// The precision, counted once here. For N decimals the binary value is
// Y ~ pi 2^B with B = ceil(N log2 10) + guard bits, and
//
//   Y = floor(426880 S q / t),  S = floor(sqrt(10005 2^(2B))),
//
// q, t the series' Q and T with their low bits dropped so that t keeps
// B + 64. The relative errors of the factors are below 2^-(B+50) (the
// series' tail, series.h), 1 / (100 2^B) (S, which is sqrt(10005) 2^B ~
// 100 2^B less under 1) and 2^-(B+38) (q keeps over B + 39 bits, as
// q / t ~ 2^-24). pi 2^B < 2^(B+2), so their sum moves 426880 S q / t by
// less than 0.04 + 2^-30, and the floor by under 1 more: |Y - pi 2^B| < 2.
//
// The decimals: W = Y 10^N = D 2^B + r with 0 <= r < 2^B. pi 10^N lies
// within 2 10^N / 2^B of W / 2^B, so floor(pi 10^N) = D whenever
// 2 10^N <= r <= 2^B - 2 10^N. With guard = 64 that fails with a chance
// near 2^-62; the run then starts again with twice the guard bits.
#include "engine/chudnovsky/chudnovsky.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/bignum/multiply.h"
#include "engine/bignum/newton.h"
#include "engine/chudnovsky/decimal.h"
#include "engine/chudnovsky/hex_digits.h"
#include "engine/chudnovsky/integer.h"
#include "engine/chudnovsky/residues.h"
#include "engine/chudnovsky/series.h"
#include "engine/chudnovsky/stage_checks.h"
#include "engine/parallel/tasks.h"
#include "engine/stop.h"

namespace dorvane::chudnovsky {

namespace {

constexpr std::int64_t kGuardBits = 64;

// The steps after the series: the square root, the division and the cut
// into decimal blocks by Newton's methods (engine/bignum) on this
// multiplication, or by GMP's mpz_sqrt, mpz_tdiv_q and mpz_tdiv_qr.
constexpr bool kNewtonAfterSeries = true;
bignum::NewtonOptions AfterSeries(int threads, const std::stop_token& stop,
                                  bignum::StepProgress progress = {}) {
  return {.multiply = bignum::MultiplyInto,
          .threads = threads,
          .stop = stop,
          .progress = std::move(progress)};
}

// The stages after the series report thousandths: Newton's steps, the
// cut's levels and the check's parts come in counts of their own.
constexpr std::int64_t kStageScale = 1000;
std::int64_t Thousandths(std::int64_t done, std::int64_t total) {
  return total > 0 ? done * kStageScale / total : kStageScale;
}
constexpr unsigned long kPiFactor = 426880;
constexpr unsigned long kRadicand = 10005;

std::int64_t BitsFor(std::int64_t digitCount) {
  return static_cast<std::int64_t>(
             std::ceil(static_cast<double>(digitCount) * std::log2(10.0))) +
         1;
}

class Stopwatch {
 public:
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                         start_)
        .count();
  }
  // Leaves out of Seconds() a time spent on something else.
  void Skip(double seconds) {
    start_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
  }

 private:
  std::chrono::steady_clock::time_point start_ =
      std::chrono::steady_clock::now();
};

// Passes progress on, about a thousand calls a stage, one at a time.
class Reporter {
 public:
  explicit Reporter(const ProgressFunction& progress) : progress_(progress) {}
  void Report(Stage stage, std::int64_t done, std::int64_t total) {
    if (!progress_) return;
    const std::lock_guard lock(mutex_);
    if (stage == stage_ && done != total && done != 0 &&
        (done - reported_) * 1000 < total) {
      return;
    }
    stage_ = stage;
    reported_ = done;
    progress_(stage, done, total);
  }

 private:
  const ProgressFunction& progress_;
  std::mutex mutex_;
  Stage stage_ = Stage::kSeries;
  std::int64_t reported_ = -1;
};

// The test seam's fault: bits of the word three quarters up x flip, a word
// that the precision keeps (T's lower half is dropped before the division).
void FlipWord(mpz_ptr x) {
  const std::size_t size = mpz_size(x);
  if (size == 0) return;
  mp_limb_t* limbs = mpz_limbs_modify(x, static_cast<mp_size_t>(size));
  limbs[size * 3 / 4] ^= static_cast<mp_limb_t>(0x5a5a5a5a5a5a5a5aULL);
  mpz_limbs_finish(x, static_cast<mp_size_t>(size));
}

// Bits [shift, shift + 64) of x >= 0.
std::uint64_t BitsAt(mpz_srcptr x, std::int64_t shift) {
  const auto index = static_cast<mp_size_t>(shift / 64);
  const int offset = static_cast<int>(shift % 64);
  const std::uint64_t low = mpz_getlimbn(x, index);
  if (offset == 0) return low;
  const std::uint64_t high = mpz_getlimbn(x, index + 1);
  return (low >> offset) | (high << (64 - offset));
}

}  // namespace

const char* CheckName(Check check) {
  switch (check) {
    case Check::kPassed:
      return "passed";
    case Check::kHexDigits:
      return "hexadecimal digits";
    case Check::kDecimalText:
      return "decimal text";
    case Check::kSquareRoot:
      return "square root";
    case Check::kPowerOfTen:
      return "power of ten";
    case Check::kNumerator:
      return "numerator";
    case Check::kDivision:
      return "division";
    case Check::kScaling:
      return "scaling";
    case Check::kSeriesProduct:
      return "series product";
  }
  return "unknown";
}

struct PiComputation::State {
  Options options;
  StageSeconds seconds;
  Check verdict = Check::kPassed;
  bool written = false;
  BlockLayout layout;
  std::vector<Integer> blocks;
  // floor(pi 10^N) modulo the check primes, from the binary value.
  Residues expectedText{};
};

PiComputation::PiComputation(const Options& options)
    : state_(std::make_unique<State>()) {
  if (options.digitCount < kMinDigits || options.digitCount > kMaxDigits) {
    throw std::invalid_argument("PiComputation: digit count out of range");
  }
  if (options.threads < 1) {
    throw std::invalid_argument("PiComputation: no threads");
  }
  State& s = *state_;
  s.options = options;
  const std::int64_t n = options.digitCount;
  const int threads = options.threads;
  const std::stop_token& stop = s.options.stop;
  Reporter reporter(s.options.progress);

  for (std::int64_t guard = kGuardBits;; guard *= 2) {
    s.seconds = StageSeconds{};
    const std::int64_t bits = BitsFor(n) + guard;

    // The series.
    Stopwatch watch;
    // A stage's check (stage_checks.h), timed as the check's, not the
    // stage's; false, with the verdict, when it fails.
    const auto holds = [&s, &watch](Check check, const auto& holdsTrue) {
      const Stopwatch checking;
      const bool holding = holdsTrue();
      s.seconds.check += checking.Seconds();
      watch.Skip(checking.Seconds());
      if (!holding) s.verdict = check;
      return holding;
    };
    const std::int64_t terms = TermsForBits(bits);
    std::atomic<std::int64_t> termsDone{0};
    reporter.Report(Stage::kSeries, 0, terms);
    SeriesSum sum;
    try {
      sum = SumSeries(
          terms, threads, n >= options.factoredFrom,
          [&](std::int64_t count) {
            reporter.Report(Stage::kSeries, termsDone += count, terms);
          },
          stop);
    } catch (const SeriesProductWrong&) {
      s.verdict = Check::kSeriesProduct;
      s.seconds.series = watch.Seconds();
      return;
    }
    if (options.faults.series) FlipWord(sum.t);
    // The merges' checks count as the check's time, not the series'.
    s.seconds.check += sum.checkSeconds;
    s.seconds.series = std::max(0.0, watch.Seconds() - sum.checkSeconds);

    // sqrt(10005) 2^B, and beside it 10^N for the decimals and, by
    // Newton's way, the reciprocal of t for the division. From
    // options.reciprocalApartFrom digits the reciprocal follows the root, each
    // on every thread (their products are parallel inside): side by side
    // they held twice the scratch, the run's peak there. Below, the series
    // makes the peak and side by side is faster (100,000,000 digits on 13
    // threads: 0.80 to 1.02 s against 1.36 s one after the other).
    watch = Stopwatch();
    reporter.Report(Stage::kSquareRoot, 0, kStageScale);
    const auto excess =
        static_cast<std::int64_t>(mpz_sizeinbase(sum.t, 2)) - (bits + 64);
    if (excess > 0) {
      mpz_tdiv_q_2exp(sum.t, sum.t, static_cast<mp_bitcnt_t>(excess));
      mpz_tdiv_q_2exp(sum.q, sum.q, static_cast<mp_bitcnt_t>(excess));
    }
    const bool apart = n >= options.reciprocalApartFrom;
    // The root's steps make the stage's progress, or its first half when
    // the reciprocal's steps follow as the second.
    const auto part = [&reporter, apart](std::int64_t first) {
      return [&reporter, first, apart](int step, int steps) {
        const std::int64_t done = Thousandths(step, steps);
        reporter.Report(Stage::kSquareRoot, apart ? first + done / 2 : done,
                        kStageScale);
      };
    };
    const int rootThreads = apart ? threads : threads - threads / 2;
    const int powerThreads = std::max(threads / 2, 1);
    // Reads sum.q; moves sum.t into byT. The quotient 426880 S q / t has
    // fewer bits than S's B + 7, q's and 20 more, less t's.
    const auto reciprocal = [&](int reciprocalThreads,
                                bignum::StepProgress progress) {
      const auto quotientBits =
          static_cast<std::int64_t>(mpz_sizeinbase(sum.q, 2)) + bits + 28 -
          static_cast<std::int64_t>(mpz_sizeinbase(sum.t, 2));
      return std::make_unique<bignum::Divisor>(
          std::move(sum.t), quotientBits,
          AfterSeries(reciprocalThreads, stop, std::move(progress)));
    };
    Integer radicand(kRadicand);
    Integer root;
    Integer scale;
    std::unique_ptr<bignum::Divisor> byT;
    std::vector<std::function<void()>> tasks = {
        // Writes radicand and root.
        [&] {
          mpz_mul_2exp(radicand, radicand, static_cast<mp_bitcnt_t>(2 * bits));
          if (kNewtonAfterSeries) {
            bignum::SquareRoot(root, radicand,
                               AfterSeries(rootThreads, stop, part(0)));
          } else {
            mpz_sqrt(root, radicand);
          }
        },
        // Writes scale.
        [&] {
          bignum::PowerInto(scale, 10, static_cast<std::uint64_t>(n),
                            powerThreads);
        }};
    if (kNewtonAfterSeries && !apart) {
      // Writes byT (and sum.t, moved into it).
      tasks.emplace_back(
          [&] { byT = reciprocal(std::max(threads / 2, 1), nullptr); });
    }
    RunTasks(std::move(tasks), threads, stop);
    ThrowIfStopped(stop);
    if (kNewtonAfterSeries && apart) {
      byT = reciprocal(threads, part(kStageScale / 2));
    }
    ThrowIfStopped(stop);
    if (options.faults.squareRoot) FlipMiddleBit(root);
    if (options.faults.powerOfTen) FlipMiddleBit(scale);
    if (!holds(
            Check::kSquareRoot,
            [&] { return SquareRootHolds(root, radicand, threads, stop); }) ||
        !holds(Check::kPowerOfTen,
               [&] { return PowerHolds(scale, 10, n, threads, stop); })) {
      return;
    }
    radicand.Release();
    reporter.Report(Stage::kSquareRoot, kStageScale, kStageScale);
    s.seconds.squareRoot = watch.Seconds();

    // Y = 426880 S q / t.
    watch = Stopwatch();
    reporter.Report(Stage::kDivision, 0, kStageScale);
    Integer value;
    bignum::MultiplyInto(value, root, sum.q, threads);
    ThrowIfStopped(stop);
    if (options.faults.rootProduct) FlipMiddleBit(value);
    mpz_mul_ui(value, value, kPiFactor);
    if (options.faults.factorProduct) FlipMiddleBit(value);
    if (!holds(Check::kNumerator, [&] {
          return ProductHolds(value, root, sum.q, kPiFactor, threads, stop);
        })) {
      return;
    }
    root.Release();
    sum.q.Release();
    Integer quotient;
    if (kNewtonAfterSeries) {
      byT->Divide(quotient, value, AfterSeries(threads, stop));
      sum.t = byT->TakeDivisor();
      byT.reset();
    } else {
      mpz_tdiv_q(quotient, value, sum.t);
    }
    if (options.faults.division) FlipMiddleBit(quotient);
    if (!holds(Check::kDivision, [&] {
          return QuotientHolds(quotient, value, sum.t, threads, stop);
        })) {
      return;
    }
    value = std::move(quotient);
    quotient.Release();
    sum.t.Release();
    ThrowIfStopped(stop);
    reporter.Report(Stage::kDivision, kStageScale, kStageScale);
    s.seconds.division = watch.Seconds();

    // The hexadecimal digits 64 bits inside the value's end, so that its
    // error (under 2 units) moves them by at most one unit.
    watch = Stopwatch();
    reporter.Report(Stage::kCheck, 0, kStageScale);
    const std::int64_t hexPosition = (bits - 128) / 4;
    const std::uint64_t expected = PiBitsAfter(
        hexPosition, threads, false, stop,
        [&reporter](std::int64_t done, std::int64_t parts) {
          reporter.Report(Stage::kCheck, Thousandths(done, parts), kStageScale);
        });
    const std::uint64_t actual = BitsAt(value, bits - 4 * hexPosition - 64);
    const std::uint64_t difference = actual - expected;
    const std::uint64_t tolerance = HexDigitsError(hexPosition) + 1;
    s.seconds.check += watch.Seconds();
    if (difference > tolerance && -difference > tolerance) {
      s.verdict = Check::kHexDigits;
      reporter.Report(Stage::kCheck, kStageScale, kStageScale);
      return;
    }
    reporter.Report(Stage::kCheck, kStageScale, kStageScale);

    // W = Y 10^N = D 2^B + r.
    watch = Stopwatch();
    reporter.Report(Stage::kConversion, 0, kStageScale);
    Integer scaled;
    bignum::MultiplyInto(scaled, value, scale, threads);
    ThrowIfStopped(stop);
    if (options.faults.scaling) FlipMiddleBit(scaled);
    if (!holds(Check::kScaling, [&] {
          return ProductHolds(scaled, value, scale, 1, threads, stop);
        })) {
      return;
    }
    Integer rest;
    mpz_tdiv_r_2exp(rest, scaled, static_cast<mp_bitcnt_t>(bits));
    mpz_tdiv_q_2exp(scaled, scaled, static_cast<mp_bitcnt_t>(bits));
    mpz_mul_2exp(scale, scale, 1);
    Integer top;
    mpz_setbit(top, static_cast<mp_bitcnt_t>(bits));
    mpz_sub(top, top, scale);
    const bool certain = mpz_cmp(rest, scale) >= 0 && mpz_cmp(rest, top) <= 0;
    scale.Release();
    top.Release();
    s.seconds.conversion = watch.Seconds();
    if (!certain) continue;

    // The text's value to come: D = (Y 10^N - r) / 2^B modulo each prime,
    // from Y and r, not from D.
    watch = Stopwatch();
    const Residues ofValue = ResiduesOf(value, threads, stop);
    const Residues ofRest = ResiduesOf(rest, threads, stop);
    for (std::size_t i = 0; i < kCheckPrimes.size(); ++i) {
      const std::uint64_t p = kCheckPrimes[i];
      const std::uint64_t power = PowMod(10, static_cast<std::uint64_t>(n), p);
      const std::uint64_t inverse =
          PowMod(PowMod(2, static_cast<std::uint64_t>(bits), p), p - 2, p);
      const std::uint64_t numerator =
          (MulMod(ofValue[i], power, p) + p - ofRest[i]) % p;
      s.expectedText[i] = MulMod(numerator, inverse, p);
    }
    s.seconds.check += watch.Seconds();
    rest.Release();

    // The blocks of D from the fraction Y / 2^B, or, where an error bound
    // leaves a digit of that cut in doubt, from D itself.
    watch = Stopwatch();
    s.layout = LayoutFor(n + 1);
    const bignum::NewtonOptions cutOptions =
        AfterSeries(threads, stop, [&reporter](int step, int steps) {
          reporter.Report(Stage::kConversion, Thousandths(step, steps),
                          kStageScale);
        });
    std::optional<std::vector<Integer>> blocks;
    if (kNewtonAfterSeries) {
      blocks = CutBinaryFractionIntoBlocks(value, bits, s.layout, cutOptions);
    }
    value.Release();
    if (blocks) {
      scaled.Release();
      s.blocks = std::move(*blocks);
    } else {
      s.blocks =
          kNewtonAfterSeries
              ? CutIntoBlocksByReciprocals(std::move(scaled), s.layout,
                                           cutOptions)
              : CutIntoBlocks(std::move(scaled), s.layout, threads, stop);
    }
    reporter.Report(Stage::kConversion, kStageScale, kStageScale);
    s.seconds.conversion += watch.Seconds();
    return;
  }
}

PiComputation::~PiComputation() = default;

Check PiComputation::WriteText(const TextSink& sink) {
  State& s = *state_;
  if (s.written) throw std::logic_error("PiComputation: text written twice");
  s.written = true;
  if (s.verdict != Check::kPassed) return s.verdict;
  Reporter reporter(s.options.progress);
  const std::int64_t n = s.options.digitCount;
  const int threads = s.options.threads;
  const auto count = static_cast<std::int64_t>(s.blocks.size());
  const std::int64_t faultBlock = count / 2;

  DecimalResidues text;
  std::vector<std::string> texts(static_cast<std::size_t>(threads));
  std::int64_t written = 0;
  reporter.Report(Stage::kWriting, 0, n);
  for (std::int64_t first = 0; first < count; first += threads) {
    const std::int64_t last = std::min(count, first + threads);
    Stopwatch watch;
    std::vector<std::function<void()>> tasks;
    for (std::int64_t b = first; b < last; ++b) {
      // Reads block b; writes texts[b - first] and releases block b.
      tasks.emplace_back([&, b] {
        std::string& out = texts[static_cast<std::size_t>(b - first)];
        Integer& block = s.blocks[static_cast<std::size_t>(b)];
        BlockText(block, s.layout.DigitsOf(b), out);
        block.Release();
        if (s.options.faults.decimalText && b == faultBlock) {
          char& digit = out[out.size() / 2];
          digit = static_cast<char>('0' + (digit - '0' + 1) % 10);
        }
      });
    }
    RunTasks(std::move(tasks), threads, s.options.stop);
    s.seconds.conversion += watch.Seconds();

    for (std::int64_t b = first; b < last; ++b) {
      std::string_view piece = texts[static_cast<std::size_t>(b - first)];
      watch = Stopwatch();
      text.Feed(piece);
      s.seconds.check += watch.Seconds();
      if (b == 0) {
        sink(piece.substr(0, 1));
        sink(".");
        piece.remove_prefix(1);
      }
      sink(piece);
      written += static_cast<std::int64_t>(piece.size());
      reporter.Report(Stage::kWriting, written, n);
    }
  }
  sink("e0");
  s.blocks.clear();

  Stopwatch watch;
  if (text.Value() != s.expectedText) s.verdict = Check::kDecimalText;
  s.seconds.check += watch.Seconds();
  return s.verdict;
}

Check PiComputation::verdict() const { return state_->verdict; }

const StageSeconds& PiComputation::seconds() const { return state_->seconds; }

std::uint64_t EstimateGmpMemory(std::int64_t digitCount, int threads) {
  // Peak resident memory measured (/usr/bin/time -v, Release build):
  //   1,000,000 digits: 11.6 MB on one thread, 12.8 MB on two;
  //   3,000,000 digits: 26.3 MB on one thread, 31.6 MB on two;
  //  10,000,000 digits: 68 MB on one thread, 87 MB on two.
  // About 6.3 bytes a digit on one thread and 8.5 on two, over some 5 MB
  // of code and libraries. The bound takes 8 bytes a digit and 4 more for
  // each doubling of the threads, which run more products at once, over
  // 16 MiB. With GMP's memory from the pools (engine/bignum/memory.h), the
  // whole of dorvane-cli: 10,000,000 digits 80, 100, 135, 153 and 179 MB on
  // 1, 2, 4, 8 and 16 threads (bound 97 to 257 MB); 30,000,000 digits 227
  // MB on one thread and 390 MB on four (bound 257 and 497 MB).
  int doublings = 0;
  while ((1 << doublings) < threads) ++doublings;
  const double perDigit = 8.0 + 4.0 * doublings;
  return static_cast<std::uint64_t>(16.0 * 1024 * 1024 +
                                    perDigit * static_cast<double>(digitCount));
}

std::uint64_t EstimatePeakMemory(std::int64_t digitCount, int threads) {
  // Whole dorvane-cli, peak resident memory as the run reports it (Release
  // build, AMD EPYC with AVX-512, bytes a digit; the rows from 30,000,000
  // digits with the series factored, those below without,
  // Options::factoredFrom):
  //   digits       1 thread   8 threads   13 threads   64 threads
  //   1,000,000    69.5       78.2
  //   10,000,000   51.3       46.4        41.7         44.7
  //   19,900,000   38.3       45.0        44.1         39.2
  //   30,000,000   26.0       27.2
  //   100,000,000  17.1       20.4        24.1         29.3
  //   300,000,000             19.8        20.4
  //   1,000,000,000                       11.6 to 15.0
  // A fixed part (code, stacks) of some 24 MiB; the scratch kept between
  // products, up to 128 MiB (a small run's products keep little); up to ten
  // million digits at most 48 bytes a digit more, then 30 while the
  // products' scratch grows with them. From about 300 million digits on a
  // product's scratch stays within its limit (multiply.h) and the numbers
  // alone grow, by about 9 bytes a digit; merges that happen to run at once
  // add up to 3 GB at a billion digits: the bound takes 14. More threads
  // run more merges at once, up to half as much again at a hundred million
  // digits: within the bound.
  (void)threads;
  const auto d =
      static_cast<std::uint64_t>(std::max<std::int64_t>(digitCount, 0));
  constexpr std::uint64_t kFirst = 10'000'000, kSecond = 300'000'000;
  const std::uint64_t first = std::min(d, kFirst);
  const std::uint64_t second = std::min(d, kSecond) - first;
  const std::uint64_t rest = d - first - second;
  const std::uint64_t kept = std::min(32 * d, std::uint64_t{128} << 20);
  return (std::uint64_t{24} << 20) + kept + 48 * first + 30 * second +
         14 * rest;
}

}  // namespace dorvane::chudnovsky
