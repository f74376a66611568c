#include "bench/options.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "files/text.h"

namespace dorvane::bench {

namespace {

constexpr const char* kUsage =
    "Usage: dorvane-bench [--gmp-million] [--json] [repeats]";

constexpr const char* kDescription =
    "Times Machin's passes, straight and on the fast kernel, Machin's "
    "formula on GMP, Chudnovsky's series and Arb's pi (Linux), and prints "
    "each figure's minimum, median, maximum and spread over its runs. "
    "DORVANE_KERNEL chooses the kernel as it does for the program.";

}  // namespace

Parsed ParseOptions(int argc, char** argv) {
  CLI::App app(kDescription, "dorvane-bench");
  // The same options on every platform: CLI11 would take /name for --name
  // on Windows.
  app.allow_windows_style_options(false);
  Options options;
  std::string repeats;
  app.add_flag("--gmp-million", options.gmpMillion,
               "also time Machin's formula on GMP at 1000000 digits "
               "(minutes)");
  app.add_flag("--json", options.json,
               "print one JSON object instead of the text: per figure its "
               "min, median, max, spread and every sample");
  const CLI::Option* given = app.add_option(
      "repeats", repeats,
      "runs of every figure (default 5; fewer for the slow ones)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::printf("%s", app.help().c_str());
    return {std::nullopt, 0};
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "dorvane-bench: %s\n%s\n", e.what(), kUsage);
    return {std::nullopt, 2};
  }
  if (given->count() > 0) {
    const std::optional<int> n = ParseDecimal<int>(repeats);
    if (!n || *n < 1) {
      std::fprintf(stderr,
                   "dorvane-bench: repeats must be a whole number of at "
                   "least 1, not '%s'\n%s\n",
                   repeats.c_str(), kUsage);
      return {std::nullopt, 2};
    }
    options.repeats = *n;
  }
  return {options, 0};
}

}  // namespace dorvane::bench
