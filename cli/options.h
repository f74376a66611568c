// The command line of dorvane-cli: what it asks for, read into one struct,
// and the usage text. Every wrong command line is a UsageError whose text
// names the problem.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "commands/compute_command.h"
#include "commands/stress_command.h"

namespace dorvane::cli {

// What the command line asks for.
struct Options {
  enum class Command {
    Help,         // --help, -h, /?
    Version,      // --version
    Records,      // --records
    Compute,      // DIGITS, or --repeat N DIGITS
    History,      // --history [DIGITS]
    Stress,       // --stress DURATION [DIGITS]
    Plot,         // --plot FILE.svg [DIGITS]
    CheckResult,  // --check-result FILE
  };
  Command command = Command::Help;
  bool json = false;
  // The digit count: always there for Compute, optional for History.
  std::optional<std::int32_t> digits;
  // Runs of --repeat; nothing for a single run.
  std::optional<int> repeat;
  // --summary of --repeat: the statistics only.
  bool summaryOnly = false;
  // Threads of --threads as written: 0 means every CPU the process may run
  // on; nothing when the option is not given.
  std::optional<std::int32_t> threads;
  // --stress's duration.
  std::chrono::seconds stressDuration{};
  // --stop-on-error of --stress.
  bool stopOnError = false;
  // --together or --alternate of --stress.
  StressMode stressMode = StressMode::EachThread;
  // --plot's picture file.
  std::string plotFile;
  // The result file to share that --result writes after a single
  // computation (empty: none), or that --check-result checks.
  std::string resultFile;
  // The method of --method; nothing when the option is not given (the
  // count then chooses: DefaultMethodFor).
  std::optional<ComputeMethod> method;
};

// The digit count of --stress without DIGITS: a verdict within seconds (a
// Machin run of 100,000 digits takes about a third of a second on one
// core), and with --heavy.
inline constexpr std::int32_t kDefaultStressDigits = 100'000;
inline constexpr std::int32_t kHeavyStressDigits = 1'000'000;
// The method of --stress without --method: the vector units' load.
inline constexpr ComputeMethod kDefaultStressMethod = ComputeMethod::Machin;

// The most of --repeat's N (the least is 1), and the most of --threads: more
// threads than any machine this runs on is a typing error.
inline constexpr int kMaxRepeat = 1000;
inline constexpr std::int32_t kMaxThreads = 1024;

// A wrong command line; what() names the problem in one line, with the
// user's text shown through Escaped.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the arguments after the program's name. Throws UsageError.
Options ParseOptions(std::span<const std::string> args);

// Refuses an output path of options (--plot's picture) that would write
// over one of the program's own files (files/program_files.h): throws
// UsageError naming the path and the file. Throws FileError when the path's
// links cannot be followed.
void RefuseProgramFiles(const Options& options);

// The help text, as --help prints it.
std::string_view UsageText();

// The argument as it can be shown on a terminal: control characters (which
// could move the cursor or clear the screen) as \xHH and backslashes
// doubled.
std::string Escaped(std::string_view argument);

}  // namespace dorvane::cli
