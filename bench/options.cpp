/*
 * Turns the benchmark's command line into Options, or into the exit status to end with. CLI11 does
 * the parsing, but what it refuses, the arguments it leaves over and a bad count of repeats all
 * end in Refuse, so they share one form: a message, then the usage, and status 2. Help and version
 * text go through Print, whose result becomes the status. Parsed.options is filled on success
 * alone.
 */
#include "bench/options.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "commands/version.h"
#include "files/text.h"

namespace dorvane::bench {

namespace {

constexpr const char* kUsage =
    "Usage: dorvane-bench [--gmp-million] [--json] [repeats]\n"
    "       dorvane-bench --help | --version\n";

constexpr const char* kDescription =
    "Times the kernels of Dorvane's Machin passes (plain and fast, at 10000\n"
    "and 100000 digits), Machin's formula on GMP integers, a million digits\n"
    "on one thread and on every CPU, and Chudnovsky's series at 1000000 and\n"
    "10000000 digits beside Arb's pi. Every figure is measured `repeats'\n"
    "times (default 5) and given as minimum, median, maximum and spread.\n";

constexpr const char* kFooter =
    "DORVANE_KERNEL=scalar times the portable kernel instead of the best; a\n"
    "name this machine does not run is refused with exit status 2.";

// Prints text on standard output: 0, or 1 when it could not be written.
int Print(const std::string& text) {
  // fputs may leave the text in the buffer, so a failed write can show up only at the flush; both
  // are checked.
  return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0
                                                                           : 1;
}

// CLI11's help without its own usage line: the program's comes first.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App* /*app*/,
                         std::string /*name*/) const override {
    return "";
  }
};

int Refuse(const std::string& message) {
  std::fprintf(stderr, "dorvane-bench: %s\n%s", message.c_str(), kUsage);
  return 2;
}

}  // namespace

Parsed ParseOptions(int argc, char** argv) {
  CLI::App app(kDescription, "dorvane-bench");
  // The same options on every platform: CLI11 would take /name for --name
  // on Windows.
  app.allow_windows_style_options(false);
  // Arguments CLI11 does not know are named below, as the program names
  // them.
  app.allow_extras();
  app.footer(kFooter);
  app.formatter(std::make_shared<HelpFormatter>());
  Options options;
  bool version = false;
  std::string repeats;
  app.add_flag("--gmp-million", options.gmpMillion,
               "time Machin's formula on GMP at 1000000 digits too (minutes)");
  app.add_flag("--json", options.json,
               "one JSON object with every sample instead of the text");
  app.add_flag("--version", version, "show the program's name and version");
  const CLI::Option* given = app.add_option(
      "repeats", repeats,
      "runs of every figure (default 5; fewer for the slow ones)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp is itself a ParseError, so its handler must stay ahead of the next one, or
    // --help would end with status 2.
    return {std::nullopt, Print(kUsage + std::string("\n") + app.help())};
  } catch (const CLI::ParseError& e) {
    return {std::nullopt, Refuse(e.what())};
  }
  // Returns at the first leftover. The positional takes one value, so in "3 4" the 4 lands here
  // and is named.
  for (const std::string& extra : app.remaining()) {
    return {std::nullopt, Refuse(extra.starts_with('-')
                                     ? "unknown option '" + extra + "'"
                                     : "one count of repeats only, not also '" +
                                           extra + "'")};
  }
  // Looked at after the leftovers: --version beside an unknown option is refused.
  if (version) {
    return {std::nullopt,
            Print("dorvane-bench " + std::string(ProgramVersion()) + "\n")};
  }
  // Without the argument the default of 5 in Options stands. The count was read as a string so
  // that the message can quote it as written.
  if (given->count() > 0) {
    const std::optional<int> n = ParseDecimal<int>(repeats);
    if (!n || *n < 1) {
      return {std::nullopt,
              Refuse("repeats must be a whole number of at least 1, not '" +
                     repeats + "'")};
    }
    options.repeats = *n;
  }
  return {options, 0};
}

}  // namespace dorvane::bench
