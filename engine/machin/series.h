// Machin's formula, pi = 16 arctan(1/5) - 4 arctan(1/239), evaluated in two
// passes over base-10000 fixed-point arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <stop_token>
#include <string_view>

#include "engine/machin/fixed_decimal.h"

namespace dorvane {

// The three arrays of one computation, each of last + 1 words, allocated in
// the order term, quotient, sum and released in the reverse order. The value
// owns its arrays: they are released by ReleaseSeriesArrays or, at the
// latest, when the value is destroyed.
struct SeriesArrays {
  std::int32_t last = 0;
  FixedDecimal term = nullptr;
  FixedDecimal quotient = nullptr;
  FixedDecimal sum = nullptr;

  SeriesArrays() = default;
  SeriesArrays(const SeriesArrays&) = delete;
  SeriesArrays& operator=(const SeriesArrays&) = delete;
  SeriesArrays(SeriesArrays&& other) noexcept;
  SeriesArrays& operator=(SeriesArrays&& other) noexcept;
  ~SeriesArrays();
};

// The words that hold the printed decimals of a digit count, four a word;
// the last of them is printed only in part when the count is not a multiple
// of four.
constexpr std::int32_t PrintedWords(std::int32_t digitCount) {
  return (digitCount + kDigitsPerWord - 1) / kDigitsPerWord;
}

// The last word index of the arrays for a digit count: two guard words
// follow the printed decimals.
constexpr std::int32_t SeriesLastIndex(std::int32_t digitCount) {
  return PrintedWords(digitCount) + 2;
}

// The two passes of the formula: start value (coefficient times x), squared
// divisor (x squared) and whether the first term is added.
struct PassParameters {
  std::int32_t startValue;
  std::int32_t squaredDivisor;
  bool firstTermAdded;
};
inline constexpr PassParameters kFirstPass{80, 25, true};
inline constexpr PassParameters kSecondPass{956, 57121, false};

// A second formula that checks a result through the same passes, Gauss's
// pi = 48 arctan(1/18) + 32 arctan(1/57) - 20 arctan(1/239): its squared
// divisors 324, 3249 and 57121 are as small as Machin's. Each pass leaves
// the sum between 0 and 4 (2.66, 3.23, then pi).
inline constexpr PassParameters kCheckPasses[] = {
    {864, 324, true}, {1824, 3249, true}, {4780, 57121, false}};

// Thrown by AllocateSeriesArrays when the heap cannot supply an array. It is
// a std::bad_alloc whose message says which memory was missing.
class SeriesAllocationError : public std::bad_alloc {
 public:
  explicit SeriesAllocationError(std::size_t arrayBytes) noexcept;
  const char* what() const noexcept override;

 private:
  // Held inline: no further allocation while memory is short.
  char message_[96];
};

// Allocates the three arrays for digitCount decimals and zeroes every word.
// Throws SeriesAllocationError (with nothing left allocated) when memory is
// short.
SeriesArrays AllocateSeriesArrays(std::int32_t digitCount);

// Frees sum, quotient and term, in that order. Safe to call twice.
void ReleaseSeriesArrays(SeriesArrays& arrays);

// What a pass did, for tests and diagnostics: the number of half-steps (one
// series term each), the odd denominator of the last one, the first index
// at the end of the pass, the kernel that ran its blocks (one of the
// names in engine/machin/kernel.h; empty for ArctanPassStraight) and the
// threads that ran them (see PassOptions::threads).
struct PassTrace {
  std::int32_t halfSteps = 0;
  std::int32_t lastDenominator = 0;
  std::int32_t finalFirst = 0;
  std::string_view kernel;
  std::int32_t threads = 1;
};

// Accumulates one arctangent series into arrays.sum (its earlier content
// stays), using the kernel ActiveKernelName() names (engine/machin/kernel.h).
// Term and quotient are set up afresh. The results are identical, word for
// word, to ArctanPassStraight.
void ArctanPass(SeriesArrays& arrays, const PassParameters& pass,
                PassTrace* trace = nullptr);

// How ArctanPass runs a pass: on how many threads (at least 1; the results
// are the same, word for word, for any number), and whom it tells how far
// it has come. The pass starts no more threads than its longest block can
// give work to (a segment of at least 1024 word pairs each); a pass too
// short to share runs on the calling thread alone. Should any thread fail,
// every thread stops and the pass throws the first failure once all of
// them have ended; the sum is then unspecified.
struct PassOptions {
  std::int32_t threads = 1;
  // Called now and then on the calling thread with the half-steps the pass
  // has begun; may be empty.
  std::function<void(std::int32_t halfSteps)> progress;
  // Looked at before every block of the pass: once a stop is asked for, the
  // pass ends with all its threads and throws dorvane::Stopped
  // (engine/stop.h), leaving the arrays unfinished.
  std::stop_token stop;
};

// ArctanPass with options.
void ArctanPass(SeriesArrays& arrays, const PassParameters& pass,
                const PassOptions& options, PassTrace* trace = nullptr);

// About how many half-steps a pass takes at a digit count, for a progress
// display: the term shrinks by the squared divisor each half-step until it
// is below a unit of the word before the last.
std::int32_t ExpectedHalfSteps(std::int32_t digitCount,
                               const PassParameters& pass);

// The same pass built from the four primitives alone, one half-step at a
// time. It is the reference the fast kernel is checked against.
void ArctanPassStraight(SeriesArrays& arrays, const PassParameters& pass,
                        PassTrace* trace = nullptr);

// The same pass with the wide divisions (64-bit carried values): the plain
// reference for digit counts whose divisors outgrow kMaxDivisor, beyond
// about 150000 digits.
void ArctanPassWide(SeriesArrays& arrays, const PassParameters& pass,
                    PassTrace* trace = nullptr);

// Where a pass stands between half-steps: all words of the term array below
// first are zero, denominator is the odd denominator of the next half-step
// and halfSteps counts the half-steps done.
struct PassState {
  std::int32_t first = 0;
  std::int32_t denominator = 1;
  std::int32_t halfSteps = 0;
};

// Sets up term and quotient for a pass: term = startValue, quotient = 0.
void SetUpPass(SeriesArrays& arrays, std::int32_t startValue);

// Runs straight iterations from state, which must stand at the start of an
// iteration (an even number of half-steps done), until the end test stops
// the pass.
void FinishPassStraight(SeriesArrays& arrays, std::int32_t squaredDivisor,
                        bool firstTermAdded, PassState& state);

// The same with the wide divisions, for any digit count.
void FinishPassWide(SeriesArrays& arrays, std::int32_t squaredDivisor,
                    bool firstTermAdded, PassState& state);

}  // namespace dorvane
