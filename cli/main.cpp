// dorvane-cli: the compute and records commands for terminals, scripts and
// machines without a display. It runs the same command sequences as the
// window, in the current directory, with the same files.
#include <cstdio>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_ui.h"
#include "commands/compute_command.h"
#include "commands/records_view.h"
#include "engine/digit_counts.h"
#include "engine/kernel.h"

namespace {

using dorvane::BoxIcon;

constexpr std::string_view kUsage =
    R"(Usage: dorvane-cli DIGITS
       dorvane-cli --json DIGITS
       dorvane-cli --records
       dorvane-cli --help

Computes pi to DIGITS decimals (10000, 20000, ..., 100000) in the current
directory: writes pi.dat, appends a line to pi.log and keeps the best time
per digit count in kiroku.dat.

  --json     print one JSON object with the raw times instead of the
             progress lines
  --records  list the best time of every digit count
  --help     show this text

Exit status: 0 on success, 1 when the run failed (a file could not be
written, or the result was wrong), 2 for a wrong command line.
)";

// Prints the progress lines; boxes with an icon are failures and go to
// standard error. The completion box has nothing to add on a terminal.
class TerminalUi final : public dorvane::CommandUi {
 public:
  explicit TerminalUi(bool printLines) : printLines_(printLines) {}

  void ClearLines() override {}
  void AddLine(std::string_view line) override {
    if (!printLines_) return;
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  void ShowBox(std::string_view text, std::string_view caption,
               BoxIcon icon) override {
    if (icon == BoxIcon::None) return;
    failed_ = true;
    std::fprintf(stderr, "dorvane-cli: %.*s: %.*s\n",
                 static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
  }
  bool failed() const { return failed_; }

 private:
  bool printLines_;
  bool failed_ = false;
};

int UsageError(const std::string& message) {
  std::fprintf(stderr, "dorvane-cli: %s\nTry 'dorvane-cli --help'.\n",
               message.c_str());
  return 2;
}

// The size index of a digit count given exactly as one of the ten counts.
std::optional<std::int32_t> ParseDigits(std::string_view text) {
  for (std::int32_t i = 0; i < dorvane::kSizeCount; ++i) {
    if (text == std::to_string(dorvane::DigitCountOf(i))) return i;
  }
  return std::nullopt;
}

double Seconds(std::chrono::steady_clock::duration d) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d);
  return static_cast<double>(ms.count()) / 1000.0;
}

std::string IsoLocalTime(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  std::string iso(text);
  // strftime gives +hhmm; ISO 8601 extended format wants +hh:mm.
  if (iso.size() >= 5) iso.insert(iso.size() - 2, ":");
  return iso;
}

std::string JsonText(const dorvane::ComputeOutcome& o) {
  char times[128];
  std::snprintf(times, sizeof times,
                "\"first_pass_seconds\": %.3f, \"seconds\": %.3f",
                Seconds(o.firstPass), Seconds(o.total));
  std::string json =
      "{\"digits\": " + std::to_string(o.digitCount) + ", " + times +
      ", \"started\": \"" + IsoLocalTime(o.startDate) + "\", \"kernel\": \"" +
      std::string(dorvane::ActiveKernelName()) +
      "\", \"verified\": " + (o.verified ? "true" : "false") +
      ", \"best_seconds\": " +
      (o.bestSeconds ? std::to_string(*o.bestSeconds) : "null") + "}";
  return json;
}

int Compute(std::int32_t sizeIndex, bool json) {
  TerminalUi ui(!json);
  const dorvane::ComputeOutcome outcome =
      dorvane::RunComputeCommand(sizeIndex, ui);
  if (json) std::printf("%s\n", JsonText(outcome).c_str());
  return ui.failed() ? 1 : 0;
}

int Records() {
  for (const std::string& line : dorvane::RecordsViewLines()) {
    std::printf("%s\n", line.c_str());
  }
  return 0;
}

int Main(const std::vector<std::string_view>& args) {
  if (args.empty()) return UsageError("missing DIGITS");
  if (args[0] == "--help" || args[0] == "--records") {
    if (args.size() > 1) return UsageError("too many arguments");
    if (args[0] == "--records") return Records();
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    return 0;
  }

  bool json = false;
  std::vector<std::string_view> rest = args;
  if (rest[0] == "--json") {
    json = true;
    rest.erase(rest.begin());
  }
  if (rest.empty()) return UsageError("missing DIGITS");
  if (rest.size() > 1) return UsageError("too many arguments");
  if (rest[0].starts_with("-")) {
    return UsageError("unknown option '" + std::string(rest[0]) + "'");
  }
  const std::optional<std::int32_t> sizeIndex = ParseDigits(rest[0]);
  if (!sizeIndex) {
    return UsageError("DIGITS must be one of 10000, 20000, ..., 100000, not '" +
                      std::string(rest[0]) + "'");
  }
  return Compute(*sizeIndex, json);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  try {
    return Main(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dorvane-cli: %s\n", e.what());
    return 1;
  }
}
