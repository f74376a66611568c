// Pi to many decimals by Chudnovsky's series (engine/chudnovsky/series.h),
// summed by binary splitting on GMP integers, then checked by arithmetic
// that shares nothing with the series:
//
// - the binary value's last hexadecimal digits against the Bailey-Borwein-
//   Plouffe digit-extraction formula (hex_digits.h), which the series and
//   everything before the division reach;
// - every stage after the series on its own (stage_checks.h): the square
//   root, 10^N, the products and the division, which the hexadecimal
//   digits alone would not see (a word in the middle of the quotient); and
// - the decimal text against the binary value, both reduced modulo a few
//   primes (residues.h).
//
// Pure computation: no files. A run is PiComputation's constructor (series,
// square root, division, the hexadecimal check, the cut into decimal
// blocks) and then WriteText, which streams the text block by block and
// checks it as it goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>

namespace dorvane::chudnovsky {

inline constexpr std::int64_t kMinDigits = 1'000;
inline constexpr std::int64_t kMaxDigits = 1'000'000'000;

// The stages of a run, in their order.
enum class Stage {
  kSeries,      // done / total: terms of the series summed
  kSquareRoot,  // thousandths: the root's Newton steps
  kDivision,    // 0 / 1000, then 1000 / 1000
  kCheck,       // thousandths: the hexadecimal digits' parts
  kConversion,  // thousandths: the levels of the cut into decimal blocks
  kWriting,     // done / total: decimals handed to the text's sink
};

// Called from any of the run's threads, never two calls at once; done
// rises within a stage. Calls are spaced out (about a thousand a stage at
// most).
using ProgressFunction =
    std::function<void(Stage stage, std::int64_t done, std::int64_t total)>;

// A test seam: each flag spoils one intermediate result, so that the tests
// can see the checks catch it. Not for a front end.
struct FaultInjection {
  bool series = false;         // a word of the series' sum T
  bool squareRoot = false;     // one bit of sqrt(10005)
  bool powerOfTen = false;     // one bit of 10^N
  bool rootProduct = false;    // one bit of the product S q
  bool factorProduct = false;  // one bit of 426880 S q
  bool division = false;       // one bit in the middle of the quotient
  bool scaling = false;        // one bit of the product Y 10^N
  bool decimalText = false;    // a digit in the middle of the text
};

struct Options {
  std::int64_t digitCount = 0;  // kMinDigits .. kMaxDigits
  int threads = 1;              // >= 1
  ProgressFunction progress;    // may be empty
  FaultInjection faults;
  // From this many digits the reciprocal of t for the division is made
  // after the square root, not beside it: less memory, a little slower.
  std::int64_t reciprocalApartFrom = 300'000'000;
  // From this many digits the series cancels the common factors of P and
  // Q in its short ranges (series.h). Below, the upkeep of the factors
  // costs more than it saves (8 % of a one-thread run of 10,000,000
  // digits); above, unfactored numbers took up to half as much memory
  // again (30,000,000 digits on 8 to 64 threads: 43 to 48 bytes a digit
  // against 27), beyond the estimate (EstimatePeakMemory).
  std::int64_t factoredFrom = 20'000'000;
  // Looked at in every stage, the checks' included: once a stop is
  // requested the run throws dorvane::Stopped within a fraction of a
  // second, from the constructor or from WriteText.
  std::stop_token stop;
};

// The verdict of a run's checks: kPassed, or the first check that failed.
// Each stage after the series is checked on its own (stage_checks.h); the
// series is checked by the hexadecimal digits.
enum class Check {
  kPassed,
  kHexDigits,      // the BBP digits differ from the binary value
  kDecimalText,    // the decimal text differs from the binary value
  kSquareRoot,     // S is not floor(sqrt(10005 2^2B))
  kPowerOfTen,     // 10^N is not
  kNumerator,      // 426880 S q is not the product of its factors
  kDivision,       // Y is not floor(426880 S q / t)
  kScaling,        // Y 10^N is not the product of its factors
  kSeriesProduct,  // a large product of the series' merges is not
};

// "passed", "hexadecimal digits", "decimal text", "square root", "power of
// ten", "numerator", "division", "scaling", "series product".
const char* CheckName(Check check);

// Wall-clock seconds of each stage. The check's time (the hexadecimal
// digits, the residues of the binary value and of the text) is apart from
// the others.
struct StageSeconds {
  double series = 0;
  double squareRoot = 0;  // with 10^digitCount (and the division's
                          // reciprocal) computed beside it
  double division = 0;
  double conversion = 0;  // scaling to 10^digitCount, cutting, block texts
  double check = 0;
  // Everything but the check.
  double Computation() const {
    return series + squareRoot + division + conversion;
  }
};

// Receives the text in order, one piece at a time; a piece's bytes are
// valid during the call only.
using TextSink = std::function<void(std::string_view piece)>;

class PiComputation {
 public:
  // Computes pi to options.digitCount decimals on options.threads threads
  // and checks the binary value's hexadecimal digits. Throws
  // std::invalid_argument for a count or thread count out of range,
  // dorvane::Stopped when a stop is requested, ThreadStartFailure
  // (parallel.h) when a thread cannot be started and std::bad_alloc when
  // the memory of its own tables and texts runs out. GMP cannot recover
  // from a failed allocation: when its memory runs out, its allocation
  // functions decide (the programs' end the process,
  // engine/bignum/memory.h), and nothing is thrown.
  explicit PiComputation(const Options& options);
  ~PiComputation();
  PiComputation(const PiComputation&) = delete;
  PiComputation& operator=(const PiComputation&) = delete;

  // Hands sink the text of pi as the Machin passes render it: "3.", the
  // first digitCount decimals (cut off, not rounded) and "e0", in pieces of
  // at most kMaxBlockDigits (decimal.h) decimals; checks the text against the
  // binary value on the way and returns the run's verdict. Once only: the
  // number's memory is released as its text goes out. The hexadecimal check has
  // already been made; when it failed, nothing is written and its verdict is
  // returned. An exception from sink ends the writing and propagates.
  Check WriteText(const TextSink& sink);

  // The verdict so far: after the constructor, that of the hexadecimal
  // digits; after WriteText, the run's.
  Check verdict() const;
  const StageSeconds& seconds() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// An upper bound on the peak of the heap GMP holds (through its pools) in a
// run of digitCount decimals on `threads` threads, from measured peaks.
std::uint64_t EstimateGmpMemory(std::int64_t digitCount, int threads);

// An upper bound on the whole run's peak memory: GMP's, our
// multiplication's transforms and the scratch it keeps between products,
// and the program's own code and stacks, from measured peaks of whole runs.
std::uint64_t EstimatePeakMemory(std::int64_t digitCount, int threads);

}  // namespace dorvane::chudnovsky
