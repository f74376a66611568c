// The stress test by Chudnovsky's series (engine/chudnovsky/): large
// multiplications on GMP, the load of the memory rather than of the vector
// units. Its true digits are those of a run whose checks (the hexadecimal
// digits by digit extraction, every later stage's check, the text's
// residues) passed, and every computation of the test is checked the same
// way.
#include <string>

#include "commands/stress_command.h"
#include "engine/chudnovsky/chudnovsky.h"

namespace dorvane {

namespace {

// Thrown from the progress callback, on one of the computing threads, to
// abandon a computation the test no longer wants.
struct Abandon {};

// The text of one run on `threads` threads, and its checks' verdict.
std::string Text(std::int32_t digitCount, int threads,
                 const chudnovsky::ProgressFunction& progress,
                 const chudnovsky::FaultInjection& faults,
                 chudnovsky::Check& verdict) {
  chudnovsky::Options options;
  options.digitCount = digitCount;
  options.threads = threads;
  options.progress = progress;
  options.faults = faults;
  chudnovsky::PiComputation computation(options);
  std::string text;
  text.reserve(static_cast<std::size_t>(digitCount) + 4);
  verdict = computation.WriteText(
      [&text](std::string_view piece) { text.append(piece); });
  return text;
}

}  // namespace

StressMethod ChudnovskyStressMethod(
    const chudnovsky::FaultInjection& referenceFaults) {
  StressMethod method;
  method.name = "chudnovsky";
  method.compute =
      [](std::int32_t digitCount, std::int32_t threads,
         const std::function<bool()>& poll) -> std::optional<StressResult> {
    // The progress comes between the stages' steps, on any of the run's
    // threads, one call at a time; the exception ends the run's threads and
    // leaves with its memory freed.
    chudnovsky::Check verdict = chudnovsky::Check::kPassed;
    try {
      StressResult result;
      result.text = Text(
          digitCount, threads,
          [&poll](chudnovsky::Stage, std::int64_t, std::int64_t) {
            if (poll()) throw Abandon{};
          },
          {}, verdict);
      if (verdict != chudnovsky::Check::kPassed) {
        result.checkFailed = chudnovsky::CheckName(verdict);
      }
      return result;
    } catch (const Abandon&) {
      return std::nullopt;
    }
  };
  method.reference = [referenceFaults](std::int32_t digitCount,
                                       std::int32_t threads) {
    chudnovsky::Check verdict = chudnovsky::Check::kPassed;
    std::string text = Text(digitCount, threads, {}, referenceFaults, verdict);
    if (verdict != chudnovsky::Check::kPassed) {
      throw StressReferenceError(
          std::string("the true digits could not be had: the check of the ") +
          chudnovsky::CheckName(verdict) + " failed");
    }
    return text;
  };
  return method;
}

}  // namespace dorvane
