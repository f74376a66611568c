/*
 * Reads dorvane-cli's command line into Options and refuses what does not fit together. CLI11 only
 * splits the arguments; ParseOptions then checks duplicates, forbidden pairs and values itself,
 * throwing UsageError at the first fault, which cli/main.cpp turns into a message and status 2.
 * The commands that stand alone (help, version, records, check-result) return early, and the rest
 * fall through the shared checks to the choice of command at the end. RefuseProgramFiles is a
 * separate step on the finished Options, to be called before the command runs.
 */
#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "commands/stress_command.h"
#include "engine/digit_counts.h"
#include "files/program_files.h"
#include "files/text.h"

namespace dorvane::cli {

namespace {

// The numbers in this text are written out by hand, apart from the constants the checks below use
// (kMaxRepeat, kMaxThreads, the digit ranges). A change to one of those needs the same change
// here.
constexpr std::string_view kUsage =
    R"(Usage: dorvane-cli DIGITS
       dorvane-cli [--json] [--threads N] [--method M] [--result FILE] DIGITS
       dorvane-cli [--json] [--threads N] [--method M] [--summary]
                   --repeat N DIGITS
       dorvane-cli [--json] --history [DIGITS]
       dorvane-cli [--json] [--threads N] [--method machin|chudnovsky]
                   [--stop-on-error] [--together | --alternate] [--heavy]
                   --stress DURATION [DIGITS]
       dorvane-cli --plot FILE.svg [DIGITS]
       dorvane-cli --check-result FILE
       dorvane-cli --records
       dorvane-cli --help
       dorvane-cli --version

Computes pi to DIGITS decimals (any count from 1000 to 1000000000) in the
current directory: writes pi.dat, appends a line to pi.log, keeps the best
time of the ten counts 10000, 20000, ..., 100000 in kiroku.dat and appends
the run's precise times to pi-history.csv. After the four progress lines a
fifth one gives the precise first-pass and total times, the precise best
(the least total of the verified runs in pi-history.csv of the same count,
method and thread count), the method, the kernel, the verification and the
threads that ran, with the number asked for when it differs. The ten
counts are checked against known fingerprints; any other count against the
digits of Chudnovsky's series, timed apart: the fifth line then shows
"verified by Chudnovsky's series, check S s".

Counts up to 1000000 are computed by Machin's formula (the benchmark) and
counts above by Chudnovsky's series on GMP, unless --method says which.
A Chudnovsky run is checked by the Bailey-Borwein-Plouffe formula's
hexadecimal digits and by the residues of its decimal text ("verified by
its own checks, check S s"); it is logged, never recorded in kiroku.dat.
A run whose estimated peak memory exceeds the machine's available memory
is refused before it starts (exit status 1).

  --json       print one JSON object instead of the progress lines: digits,
               first_pass_seconds and seconds (to the microsecond), started,
               method, kernel, threads (that ran), requested_threads,
               verified, check, check_failed (the check that found the
               result wrong, null when it is true), check_seconds,
               best_seconds
               (the whole-second record of kiroku.dat) and
               best_precise_seconds
  --repeat N   run N full computations in a row (N from 1 to 1000), each
               logged and recorded like any run, then print the minimum,
               median, maximum and relative spread ((max - min) / median)
               of the total times, the fastest run's first pass, and their
               mean and standard deviation; a spread above 10 % is warned
               about on standard error (the machine was busy). Stops at the
               first failed run. With --json: one object holding every run
               and the statistics
  --summary    with --repeat: print the statistics only, without the
               progress lines and the line (or object) of each run
  --history    summarise pi-history.csv for every digit count (or DIGITS),
               one row for each method and thread count that ran it:
               runs, best, median (of the verified runs), latest and
               unverified runs; lines the reader cannot use are skipped and
               counted. With --json: the same as one object. Writes nothing
  --threads N  run each pass on N threads (default 1, the classic
               single-core score; 0 for every CPU this process may run on);
               the digits are the same for any N. Machin's passes run on
               at most the CPUs this process may run on; the fifth line
               and the JSON say when they ran on fewer than N
  --method M   compute by machin (Machin's formula, 1000 to 10000000
               digits) or chudnovsky (Chudnovsky's series, 1000 to
               1000000000 digits)
  --result FILE
               after a verified run, write FILE to share: the digit count,
               method, threads, kernel, times, check and its time, the last
               50 digits, the SHA-256 of pi.dat as it is on disk (as
               sha256sum gives it) and of "3." and the digits, the version
               and the machine (CPU, cores, memory, operating system,
               timer), ending in a checksum keyed to the program. FILE may
               not be one of the program's own files
  --check-result FILE
               check a file --result wrote: exit status 0 and one line when
               it is intact, 1 when it was edited or is not a result file.
               The key is in the program for anyone to read: the checksum
               catches an edited time or count, it proves nothing about who
               ran the computation
  --records    list the best time of every digit count
  --stress DURATION
               the stress test: every thread computes DIGITS (default
               100000, a verdict within seconds; 1000000 with --heavy)
               again and again for DURATION (30s, 10m, 2h) and compares
               each result with the true digits, computed once before the
               clock starts. A live line on standard error when it is a
               terminal, from the start; a wrong result is named at once on
               standard error (thread, processor, time, first wrong digit,
               or the computation's own check that failed); a summary at
               the end (time up or Ctrl-C): runs, errors and runs per
               minute of each thread. --threads N (default, and 0: every CPU
               this process may run on), --method machin (the vector
               units, the default) or chudnovsky (GMP's multiplications,
               the memory), --together (all threads compute one result
               together, as a run of many digits does), --alternate (a
               result on each thread, then one together, by turns; the
               summary gives the errors of each way), --stop-on-error
               (end at the first wrong result). With --json the summary is
               one object. Writes no file. Exit status 0 when every result
               was right and every thread finished one, 1 when one was
               wrong or a thread finished none (no verdict), 130 after
               Ctrl-C
  --plot FILE.svg
               draw pi-history.csv as an SVG picture: with DIGITS, the total
               time of every run of that count in order, one series per
               kernel, threads and method, the best marked; without, the best
               time of every count on logarithmic axes, one line per method
               (never over one of the program's files, or a link to one);
               waits while a computation runs in this folder
  --help, -h   show this text (also /?)
  --version    show the program's name and version

Only one computation runs in a folder at a time; a second one waits for
the first to finish.

A run of more than about two seconds shows a progress bar on standard
error when that is a terminal (not with --json), as wide as the terminal:
the pass or stage, the time since the start, an estimate of the rest of
the stage, and its share done.

Ctrl-C (SIGINT), SIGTERM or SIGHUP stops a computation cleanly: the run
under way is abandoned before it writes its result, the runs that finished
are printed (with --repeat, their statistics or their JSON object, which
then has "interrupted": true), and the program says so on standard error.
A second Ctrl-C ends it at once.

Exit status: 0 on success, 1 when the run failed (a file could not be
read or written, the result was wrong, or standard output could not be
written), 2 for a wrong command line, 128 + the signal's number when a
computation was stopped (130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP).
When the reader of standard output goes away (dorvane-cli 10000 | head -2),
the run still completes its files, then ends quietly by SIGPIPE, as other
tools do (status 141 in the shell).
)";

// A number written plainly in decimal: no sign, no space, no leading zero
// (but "0" itself), within T.
template <typename T>
std::optional<T> PlainNumber(std::string_view text) {
  // The size test lets "0" itself through, which --threads needs for every CPU; "010" is refused
  // rather than read as ten.
  if (text.size() > 1 && text.front() == '0') return std::nullopt;
  return ParseDecimal<T>(text);
}

// Checks against the widest range, from kMinDigitCount to Chudnovsky's maximum, because the method
// is not considered here. CheckMethodRange narrows it for a run or a stress test: 20000000 passes
// here but is then refused with --method machin. Gives nothing for text that is no number or is
// out of range; the caller words the message.
std::optional<std::int32_t> ParseDigits(std::string_view text) {
  const std::optional<std::int32_t> value = PlainNumber<std::int32_t>(text);
  if (!value || *value < kMinDigitCount ||
      *value > MaxDigitCountOf(ComputeMethod::Chudnovsky)) {
    return std::nullopt;
  }
  return value;
}

// The options CLI11 reads; the values are checked here, so that every
// message names the option and shows what was written.
struct Parsed {
  // These pointers belong to the CLI::App that made them and are valid only while it lives.
  CLI::Option* help;
  CLI::Option* version;
  CLI::Option* records;
  CLI::Option* json;
  CLI::Option* history;
  CLI::Option* repeat;
  CLI::Option* threads;
  CLI::Option* stress;
  CLI::Option* method;
  CLI::Option* stopOnError;
  CLI::Option* together;
  CLI::Option* alternate;
  CLI::Option* heavy;
  CLI::Option* plot;
  CLI::Option* summary;
  CLI::Option* result;
  CLI::Option* checkResult;
  // CLI11 fills this through a reference given to add_option, so the struct must stay where it is
  // until the parse is over.
  std::vector<std::string> operands;
  std::vector<std::string> unknown;
};

// The option that is missing its value at the end of the command line, or a
// flag given a value (--json=yes): what CLI11 calls an argument mismatch.
[[noreturn]] void ThrowMismatch(std::span<const std::string> args) {
  // Needs at least one argument; ParseOptions has refused an empty command line by then. The last
  // argument is looked at first, since an option with nothing after it is the plain case of a
  // missing value.
  const std::string_view last = args.back();
  if (last == "--repeat") throw UsageError("--repeat needs a count N");
  if (last == "--threads") throw UsageError("--threads needs a number");
  if (last == "--stress") throw UsageError("--stress needs a DURATION");
  if (last == "--method") throw UsageError("--method needs a method");
  if (last == "--plot") throw UsageError("--plot needs a FILE");
  if (last == "--result") throw UsageError("--result needs a FILE");
  if (last == "--check-result") {
    throw UsageError("--check-result needs a FILE");
  }
  // No option stood bare at the end, so look for a flag written with a value: "--json=yes 10000"
  // gives "--json takes no value". The part after the equals sign is left out of the message.
  for (const std::string& arg : args) {
    const std::size_t equals = arg.find('=');
    if (arg.starts_with("--") && equals != std::string::npos) {
      throw UsageError(Escaped(arg.substr(0, equals)) + " takes no value");
    }
  }
  throw UsageError("an option is missing its value");
}

std::string TwiceMessage(const CLI::Option* option) {
  return option->get_name() + " given twice";
}

// The counts of a run, or of a stress test, by the method that will run
// them: a count out of that method's range throws UsageError.
void CheckMethodRange(std::int32_t digits, std::optional<ComputeMethod> asked,
                      bool stress, const std::string& text) {
  // The fallback must be the one cli/main.cpp uses to run the command: kDefaultStressMethod for a
  // stress test, DefaultMethodFor for a computation. Otherwise a count would be checked against
  // one method and computed by another.
  const ComputeMethod method =
      asked.value_or(stress ? kDefaultStressMethod : DefaultMethodFor(digits));
  const std::int32_t least = MinDigitCountOf(method);
  // A stress test has a ceiling of its own, so the smaller of the two limits holds; a plain run
  // has the method's limit alone.
  const std::int32_t most =
      stress ? std::min(MaxDigitCountOf(method), kMaxStressDigitCount)
             : MaxDigitCountOf(method);
  if (digits >= least && digits <= most) return;
  // The wording follows the command: "DIGITS of --stress by machin must be from ..." for a stress
  // test, "DIGITS of --method machin must be from ..." for a run, even when the method was the
  // default and not typed.
  throw UsageError(std::string("DIGITS of ") + (stress ? "--stress by " : "") +
                   (stress ? "" : "--method ") +
                   std::string(MethodName(method)) + " must be from " +
                   std::to_string(least) + " to " + std::to_string(most) +
                   ", not '" + Escaped(text) + "'");
}

}  // namespace

std::string_view UsageText() { return kUsage; }

// Makes an argument fit to show in a one-line message: control characters become visible escapes,
// so a newline shows as \x0a and does not break the line. The result is for display only, not for
// use as a path or value.
std::string Escaped(std::string_view argument) {
  std::string text;
  for (const char c : argument) {
    // Compared as unsigned: where char is signed, bytes from 0x80 up, as in UTF-8 text, would be
    // negative and pass for control characters. As it is they are copied unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      // A typed backslash is doubled so that it cannot be mistaken for the start of an escape
      // written below.
      text += "\\\\";
    } else if (byte < 0x20 || byte == 0x7f) {
      // An escape takes four characters and the terminating null, so eight bytes are enough.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      text += escape;
    } else {
      text += c;
    }
  }
  return text;
}

// The order of the steps decides which fault is reported when there are several: first what CLI11
// cannot parse, then unknown options, options given twice, forbidden pairs, and the values
// themselves. Each step relies on the ones before it; reading a value with results().front(), for
// example, is right because duplicates are already refused.
Options ParseOptions(std::span<const std::string> args) {
  // Also keeps args.back() in ThrowMismatch valid.
  if (args.empty()) throw UsageError("missing DIGITS");

  CLI::App app("dorvane-cli", "dorvane-cli");
  app.set_help_flag();  // --help is ours, and must come alone
  app.allow_extras();   // unknown options are reported by name below
  // The same options on every platform: CLI11 would take /name for --name
  // on Windows.
  app.allow_windows_style_options(false);
  Parsed p;
  // With disable_flag_override a flag written with a value, such as --json=yes, is an error in
  // CLI11 and ends in ThrowMismatch instead of setting the flag.
  p.help = app.add_flag("--help,-h")->disable_flag_override();
  p.version = app.add_flag("--version")->disable_flag_override();
  p.records = app.add_flag("--records")->disable_flag_override();
  p.json = app.add_flag("--json")->disable_flag_override();
  p.history = app.add_flag("--history")->disable_flag_override();
  // expected(1) makes the option take one value, so in "--repeat 5 10000" the 10000 is left to be
  // DIGITS. take_all keeps the values of a repeated option, so that the count check below can
  // refuse it by name.
  p.repeat = app.add_option("--repeat")->take_all()->expected(1);
  p.threads = app.add_option("--threads")->take_all()->expected(1);
  p.stress = app.add_option("--stress")->take_all()->expected(1);
  p.method = app.add_option("--method")->take_all()->expected(1);
  p.stopOnError = app.add_flag("--stop-on-error")->disable_flag_override();
  p.together = app.add_flag("--together")->disable_flag_override();
  p.alternate = app.add_flag("--alternate")->disable_flag_override();
  p.heavy = app.add_flag("--heavy")->disable_flag_override();
  p.plot = app.add_option("--plot")->take_all()->expected(1);
  p.summary = app.add_flag("--summary")->disable_flag_override();
  p.result = app.add_option("--result")->take_all()->expected(1);
  p.checkResult = app.add_option("--check-result")->take_all()->expected(1);
  // Bound to a vector, the positional takes more than one operand. A second count is then reported
  // as "too many arguments" and not as an unknown option, and "/?" arrives here too.
  app.add_option("DIGITS", p.operands);
  try {
    // CLI11 takes the arguments last first.
    app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
  } catch (const CLI::ArgumentMismatch&) {
    // ArgumentMismatch is a kind of ParseError, so this handler has to come before the general one
    // to be reached.
    ThrowMismatch(args);
  } catch (const CLI::ParseError& e) {
    throw UsageError(Escaped(e.what()));
  }

  // Throws at the first leftover, so one unknown option is named even when there are several.
  for (const std::string& extra : app.remaining()) {
    throw UsageError("unknown option '" + Escaped(extra) + "'");
  }
  for (const CLI::Option* option :
       {p.help, p.version, p.records, p.json, p.history, p.repeat, p.threads,
        p.stress, p.method, p.stopOnError, p.together, p.alternate, p.heavy,
        p.plot, p.summary, p.result, p.checkResult}) {
    // From here on each option occurs at most once, and the code below may take results().front()
    // as its whole value.
    if (option->count() > 1) throw UsageError(TwiceMessage(option));
  }

  Options options;
  // "/?", as Windows programs take it, is --help on every platform.
  const auto slashQuestion = std::ranges::find(p.operands, "/?");
  if (p.help->count() > 0 || slashQuestion != p.operands.end()) {
    // Counts raw arguments, so whatever stands beside --help is refused, be it an option or an
    // operand: "10000 --help" is too many arguments.
    if (args.size() > 1) throw UsageError("too many arguments");
    options.command = Options::Command::Help;
    return options;
  }
  if (p.version->count() > 0) {
    if (args.size() > 1) throw UsageError("too many arguments");
    options.command = Options::Command::Version;
    return options;
  }
  if (p.records->count() > 0) {
    // Help and version are missing from this list because both have returned or thrown by now. A
    // new option must be added here, to the list for --check-result and to the one for duplicates,
    // or it would be silently accepted.
    for (const CLI::Option* other :
         {p.json, p.history, p.repeat, p.threads, p.stress, p.method,
          p.stopOnError, p.together, p.alternate, p.heavy, p.plot, p.summary,
          p.result, p.checkResult}) {
      if (other->count() > 0) {
        throw UsageError(other->get_name() +
                         " and --records do not go together");
      }
    }
    if (!p.operands.empty()) throw UsageError("too many arguments");
    options.command = Options::Command::Records;
    return options;
  }

  if (p.checkResult->count() > 0) {
    // --records is not listed: the block above has already returned or thrown when it was given.
    for (const CLI::Option* other :
         {p.json, p.history, p.repeat, p.threads, p.stress, p.method,
          p.stopOnError, p.together, p.alternate, p.heavy, p.plot, p.summary,
          p.result}) {
      if (other->count() > 0) {
        throw UsageError(other->get_name() +
                         " and --check-result do not go together");
      }
    }
    if (!p.operands.empty()) throw UsageError("too many arguments");
    options.resultFile = p.checkResult->results().front();
    // An empty FILE, as an unset shell variable in quotes gives, counts as a missing one.
    if (options.resultFile.empty()) {
      throw UsageError("--check-result needs a FILE");
    }
    options.command = Options::Command::CheckResult;
    return options;
  }
  if (p.result->count() > 0) {
    // --json, --threads and --method stay allowed, since --result belongs to a single computation
    // and those shape it. No return follows: the command is still chosen at the end.
    for (const CLI::Option* other :
         {p.history, p.repeat, p.stress, p.plot, p.summary}) {
      if (other->count() > 0) {
        throw UsageError(other->get_name() +
                         " and --result do not go together");
      }
    }
    options.resultFile = p.result->results().front();
    if (options.resultFile.empty()) throw UsageError("--result needs a FILE");
  }

  // Options of one command only.
  const auto notWith = [](const CLI::Option* option, const CLI::Option* other) {
    // The first argument is named first in the message, so the order at the call sets the wording:
    // "--json and --plot do not go together".
    if (option->count() > 0 && other->count() > 0) {
      throw UsageError(option->get_name() + " and " + other->get_name() +
                       " do not go together");
    }
  };
  // --together, --alternate and --heavy need no place here: they require --stress, which is
  // refused beside --plot. In the same way --summary requires --repeat, and --result has refused
  // --plot above.
  for (const CLI::Option* other : {p.json, p.history, p.repeat, p.threads,
                                   p.stress, p.method, p.stopOnError}) {
    notWith(other, p.plot);
  }
  for (const CLI::Option* other : {p.history, p.repeat}) {
    notWith(other, p.stress);
  }
  for (const CLI::Option* option :
       {p.stopOnError, p.together, p.alternate, p.heavy}) {
    // These flags only shape a stress test; "--heavy 10000" would otherwise run a plain
    // computation and ignore the flag.
    if (option->count() > 0 && p.stress->count() == 0) {
      throw UsageError(option->get_name() + " needs --stress");
    }
  }
  notWith(p.together, p.alternate);
  if (p.summary->count() > 0 && p.repeat->count() == 0) {
    throw UsageError("--summary needs --repeat");
  }
  options.summaryOnly = p.summary->count() > 0;
  options.stopOnError = p.stopOnError->count() > 0;
  // At most one of these two lines applies, since the pair was refused above. With neither flag,
  // stressMode keeps its default from Options.
  if (p.together->count() > 0) options.stressMode = StressMode::Together;
  if (p.alternate->count() > 0) options.stressMode = StressMode::Alternating;
  if (p.stress->count() > 0) {
    const std::string& text = p.stress->results().front();
    const std::optional<std::chrono::seconds> duration =
        ParseStressDuration(text);
    // ParseStressDuration gives nothing for text it does not accept; the message then states the
    // accepted form and quotes what was typed.
    if (!duration) {
      throw UsageError(
          "DURATION of --stress is a whole number and s, m or h (30s, 10m, "
          "2h; at most 1000h), not '" +
          Escaped(text) + "'");
    }
    options.stressDuration = *duration;
  }
  if (p.plot->count() > 0) {
    options.plotFile = p.plot->results().front();
    if (options.plotFile.empty()) throw UsageError("--plot needs a FILE");
  }
  const bool stress = p.stress->count() > 0;
  const bool plot = p.plot->count() > 0;

  options.json = p.json->count() > 0;
  const bool history = p.history->count() > 0;
  if (p.repeat->count() > 0) {
    const std::string& text = p.repeat->results().front();
    options.repeat = PlainNumber<int>(text);
    // The empty optional is tested first, so the value is read only when there is one. Text that
    // is no plain number and a number out of range get the same message.
    if (!options.repeat || *options.repeat < 1 ||
        *options.repeat > kMaxRepeat) {
      throw UsageError("N of --repeat must be from 1 to " +
                       std::to_string(kMaxRepeat) + ", not '" + Escaped(text) +
                       "'");
    }
  }
  if (p.threads->count() > 0) {
    const std::string& text = p.threads->results().front();
    options.threads = PlainNumber<std::int32_t>(text);
    // There is no lower bound to test because 0 is a valid answer: cli/main.cpp turns it into the
    // number of usable CPUs.
    if (!options.threads || *options.threads > kMaxThreads) {
      throw UsageError("--threads takes a whole number from 0 to " +
                       std::to_string(kMaxThreads) + ", not '" + Escaped(text) +
                       "'");
    }
  }
  if (p.method->count() > 0) {
    const std::string& text = p.method->results().front();
    // Without --method the optional stays empty, and the default is chosen later, from the digit
    // count for a run or as kDefaultStressMethod for a stress test.
    options.method = MethodNamed(text);
    if (!options.method) {
      throw UsageError("--method takes machin or chudnovsky, not '" +
                       Escaped(text) + "'");
    }
  }
  if (history && options.repeat) {
    throw UsageError("--history and --repeat do not go together");
  }
  if (p.operands.size() > 1) throw UsageError("too many arguments");
  // Three commands can do without DIGITS: a stress test gets a default count below, while history
  // and plot take its absence to mean all counts.
  if (p.operands.empty() && !history && !stress && !plot) {
    throw UsageError("missing DIGITS");
  }
  if (!p.operands.empty()) {
    options.digits = ParseDigits(p.operands.front());
    if (!options.digits) {
      throw UsageError(
          "DIGITS must be a whole number from " +
          std::to_string(kMinDigitCount) + " to " +
          std::to_string(MaxDigitCountOf(ComputeMethod::Chudnovsky)) +
          ", not '" + Escaped(p.operands.front()) + "'");
    }
    // History and plot look at runs already made, by either method, so the overall range from
    // ParseDigits is enough for them. A computation or stress test must also fit the method that
    // will run it.
    if (!history && !plot) {
      CheckMethodRange(*options.digits, options.method, stress,
                       p.operands.front());
    }
  }
  // The history command is handed only the digits and --json, so a thread count or method given
  // with it would have no effect; both are refused instead.
  if (history && options.threads) {
    throw UsageError("--history and --threads do not go together");
  }
  if (history && options.method) {
    throw UsageError("--history and --method do not go together");
  }
  if (stress) {
    options.command = Options::Command::Stress;
    // cli/main.cpp dereferences digits for a stress test, so it has to be set here. The two
    // defaults do not pass through CheckMethodRange and must therefore lie within the range of
    // both methods.
    if (!options.digits) {
      options.digits =
          p.heavy->count() > 0 ? kHeavyStressDigits : kDefaultStressDigits;
    } else if (p.heavy->count() > 0) {
      // --heavy does nothing but pick the larger default, so beside an explicit count it would
      // have no meaning.
      throw UsageError("--heavy and DIGITS do not go together");
    }
  } else if (plot) {
    options.command = Options::Command::Plot;
  } else {
    options.command =
        history ? Options::Command::History : Options::Command::Compute;
  }
  // For Compute and Stress digits holds a value at this point, which Run relies on; for History
  // and Plot it may be empty.
  return options;
}

// ---------------------------------------------------------------------------
// Output paths the user gives.

void RefuseProgramFiles(const Options& options) {
  if (options.command != Options::Command::Plot) return;
  // A match carries the name of the program's file, which the message shows beside the path as
  // typed. Throwing UsageError makes this a wrong command line with status 2, before anything is
  // drawn.
  if (const auto file = ProgramFileAt(options.plotFile)) {
    throw UsageError("--plot would write over " + *file +
                     ", a file of the program's own: '" +
                     Escaped(options.plotFile) + "' not written");
  }
}

}  // namespace dorvane::cli
