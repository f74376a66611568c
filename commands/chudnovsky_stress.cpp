// The stress test by Chudnovsky's series (engine/chudnovsky/): large
// multiplications on GMP, the load of the memory rather than of the vector
// units. Its true digits are those of a run whose checks (the hexadecimal
// digits by digit extraction, the text's residues) passed.
#include <string>

#include "commands/stress_command.h"
#include "engine/chudnovsky/chudnovsky.h"

namespace dorvane {

namespace {

// Thrown from the progress callback, on the computing thread, to abandon a
// computation the test no longer wants.
struct Abandon {};

// The text of one run on `threads` threads, and its checks' verdict.
std::string Text(std::int32_t digitCount, int threads,
                 const chudnovsky::ProgressFunction& progress,
                 chudnovsky::Check& verdict) {
  chudnovsky::Options options;
  options.digitCount = digitCount;
  options.threads = threads;
  options.progress = progress;
  chudnovsky::PiComputation computation(options);
  std::string text;
  text.reserve(static_cast<std::size_t>(digitCount) + 4);
  verdict = computation.WriteText(
      [&text](std::string_view piece) { text.append(piece); });
  return text;
}

}  // namespace

StressMethod ChudnovskyStressMethod() {
  StressMethod method;
  method.name = "chudnovsky";
  method.compute =
      [](std::int32_t digitCount,
         const std::function<bool()>& poll) -> std::optional<std::string> {
    // One thread: the progress comes on this thread, between the stages'
    // steps, where the computation can be left with its memory freed.
    chudnovsky::Check verdict = chudnovsky::Check::kPassed;
    try {
      return Text(
          digitCount, 1,
          [&poll](chudnovsky::Stage, std::int64_t, std::int64_t) {
            if (poll()) throw Abandon{};
          },
          verdict);
    } catch (const Abandon&) {
      return std::nullopt;
    }
  };
  method.reference = [](std::int32_t digitCount, std::int32_t threads) {
    chudnovsky::Check verdict = chudnovsky::Check::kPassed;
    std::string text = Text(digitCount, threads, {}, verdict);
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
