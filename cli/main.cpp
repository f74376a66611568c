// dorvane-cli: the compute and records commands for terminals, scripts and
// machines without a display. It runs the same command sequences as the
// window, in the current directory, with the same files.
#include <exception>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/output.h"
#include "cli/run_commands.h"
#include "cli/stress.h"
#include "commands/program_memory.h"
#include "commands/version.h"
#include "engine/machin/kernel.h"
#include "platform/console_text.h"
#include "platform/cpu_count.h"
#include "platform/interrupts.h"
#include "platform/write_signals.h"

namespace {

using dorvane::cli::Options;

int Run(const Options& options) {
  switch (options.command) {
    case Options::Command::Help:
      dorvane::cli::StandardOutput().Write(dorvane::cli::UsageText());
      return 0;
    case Options::Command::Version:
      dorvane::cli::StandardOutput().Write(
          "dorvane-cli " + std::string(dorvane::ProgramVersion()) + "\n");
      return 0;
    case Options::Command::Records:
      return dorvane::cli::RecordsCommand();
    case Options::Command::History:
      return dorvane::cli::HistoryCommand(options.digits, options.json);
    case Options::Command::Plot:
      return dorvane::cli::PlotCommand(options.plotFile, options.digits);
    case Options::Command::CheckResult:
      return dorvane::cli::CheckResultCommand(options.resultFile);
    case Options::Command::Stress:
    case Options::Command::Compute:
      break;
  }
  // A kernel forced by a name this machine does not run is refused before
  // anything is written, as a command line that cannot run is.
  try {
    dorvane::ActiveKernelName();
  } catch (const dorvane::UnknownKernel& e) {
    dorvane::cli::PrintError(e.what());
    return 2;
  }
  // A computation stops cleanly when asked to: the runs that finished are
  // reported, and the one under way is abandoned before it writes.
  dorvane::CatchInterrupts();
  const std::int32_t asked = options.threads.value_or(1);
  const std::int32_t threads = asked == 0 ? dorvane::UsableCpuCount() : asked;
  if (options.command == Options::Command::Stress) {
    // Every CPU unless told otherwise: the test loads the whole machine.
    dorvane::cli::StressCommandOptions stress;
    stress.duration = options.stressDuration;
    stress.digits = *options.digits;
    stress.threads =
        options.threads.value_or(0) == 0 ? dorvane::UsableCpuCount() : threads;
    stress.method = options.method.value_or(dorvane::cli::kDefaultStressMethod);
    stress.mode = options.stressMode;
    stress.stopOnError = options.stopOnError;
    stress.json = options.json;
    return dorvane::cli::StressCommand(stress);
  }
  const dorvane::ComputeMethod method =
      options.method.value_or(dorvane::DefaultMethodFor(*options.digits));
  if (options.repeat) {
    return dorvane::cli::RepeatCommand(*options.digits, *options.repeat,
                                       options.json, threads, method,
                                       options.summaryOnly);
  }
  return dorvane::cli::ComputeCommand(*options.digits, options.json, threads,
                                      method, options.resultFile);
}

}  // namespace

int main(int argc, char** argv) {
  dorvane::UseProgramMemory("dorvane-cli");
  dorvane::IgnoreWriteSignals();
  const std::vector<std::string> args =
      dorvane::CommandLineArguments(argc, argv);
  Options options;
  try {
    options = dorvane::cli::ParseOptions(args);
    dorvane::cli::RefuseProgramFiles(options);
  } catch (const dorvane::cli::UsageError& e) {
    dorvane::cli::PrintError(e.what());
    dorvane::cli::WriteError("Try 'dorvane-cli --help'.\n");
    return 2;
  } catch (const std::exception& e) {
    dorvane::cli::PrintError(e.what());
    return 1;
  }
  dorvane::cli::Output& output = dorvane::cli::StandardOutput();
  try {
    const int status = Run(options);
    const int outputStatus = output.Finish();
    // Everything is done; the reader of the output had left.
    if (status == 0 && output.readerGone()) dorvane::EndAsReaderGone();
    return status != 0 ? status : outputStatus;
  } catch (const std::exception& e) {
    output.Finish();
    // One line per failure, each with the program's name in front.
    dorvane::cli::PrintError(e.what());
    return 1;
  }
}
