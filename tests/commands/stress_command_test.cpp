// The stress test: results compared with the true digits, a wrong one named
// with its thread and digit, and the three ways it ends. Faults are played
// through the options' test seam; the ends come from hooks and the stop
// flag, never from a measured time.
#include "commands/stress_command.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pi_reference.h"

namespace dorvane {
namespace {

using std::chrono::minutes;

// Long enough that a test ends by its hooks, never by the clock.
constexpr auto kNeverUp = minutes(30);

// What a front end was told, in order, on the calling thread.
class RecordingReport : public StressReport {
 public:
  void Started(std::int32_t digitCount, std::int32_t threads,
               std::string_view method) override {
    // The start has to be the first event, so one report object can follow just one started test.
    EXPECT_EQ(events.size(), 0u);
    events.push_back("started " + std::to_string(digitCount) + " " +
                     std::to_string(threads) + " " + std::string(method));
  }
  void Status(const StressStatus& status) override {
    events.push_back("status");
    statuses.push_back(status);
  }
  void Error(const StressError& error) override {
    events.push_back("error");
    {
      // WaitForError reads the errors from a computing thread while the test runs, hence the lock.
      // The other lists are read after RunStressTest has returned and go without one.
      const std::lock_guard lock(mutex);
      errors.push_back(error);
    }
    // The lock is already released here, so the woken thread can take the mutex at once.
    errorSeen.notify_all();
  }
  void Summary(const StressSummary& summary) override {
    events.push_back("summary");
    summaries.push_back(summary);
  }

  // Waits until an error has been reported; false after a minute.
  bool WaitForError() {
    std::unique_lock lock(mutex);
    // The condition is checked before the first wait, so an error reported earlier is not missed,
    // and a spurious wake-up does not end the wait.
    return errorSeen.wait_for(lock, minutes(1),
                              [&] { return !errors.empty(); });
  }

  std::vector<std::string> events;
  std::vector<StressStatus> statuses;
  std::vector<StressSummary> summaries;
  std::mutex mutex;
  std::condition_variable errorSeen;
  std::vector<StressError> errors;
};

// Turns the decimal at place (1 for the first) into another digit.
void ChangeDecimal(std::string& text, std::int64_t place) {
  // The text starts with "3.", so decimal 1 sits at index 2 and decimal 777 at index 778. A place
  // of 0 would hit the point, so places start at 1.
  char& c = text[static_cast<std::size_t>(place) + 1];
  // A 9 becomes 0 and other digits go up by one. The character stays a digit and the length stays
  // the same, so exactly one place differs.
  c = c == '9' ? '0' : static_cast<char>(c + 1);
}

// A thousand digits is the smallest count RunStressTest accepts, which keeps each run short. The
// duration is far too long to wait for, so a test with these options has to bring about its own
// end.
StressOptions QuickOptions(std::int32_t threads) {
  StressOptions options;
  options.digitCount = 1000;
  options.threads = threads;
  options.duration = kNeverUp;
  return options;
}

TEST(FirstWrongDigit, IsTheDecimalPlaceOfTheFirstDifference) {
  const std::string truth = "3.1415e0";
  struct Case {
    const char* text;
    std::optional<std::int64_t> place;
  };
  // A difference at byte i is place i - 1, held between 0 and one past the last decimal, here 5.
  // "3.14" ends at byte 4 and gives 3; "3.1415e1" differs at byte 7, which would be 6 but is held
  // at 5. A fault in the head gives 0.
  const Case cases[] = {
      {"3.1415e0", std::nullopt},
      {"3.1416e0", 4},
      {"3.2415e0", 1},
      {"4.1415e0", 0},
      {"3,1415e0", 0},
      {"", 0},
      {"3.14", 3},
      {"3.", 1},
      {"3.1415e1", 5},
      {"3.1415e0\n", 5},
      {"3.1415", 5},
      {"3.14159e0", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FirstWrongDigit(c.text, truth), c.place);
  }
}

TEST(ParseStressDuration, TakesAWholeNumberAndItsUnit) {
  using std::chrono::seconds;
  struct Case {
    const char* text;
    std::optional<seconds> duration;
  };
  // The longest duration is 1000 hours, or 3,600,000 seconds, whatever the unit: 60001m is
  // 3,600,060 seconds and is refused. Leading zeros are accepted, but signs, spaces, fractions and
  // capital units are not. The twenty-digit number does not fit 64 bits and must be refused, not
  // wrapped into the range.
  const Case cases[] = {
      {"30s", seconds(30)},
      {"10m", seconds(600)},
      {"2h", seconds(7200)},
      {"1s", seconds(1)},
      {"007m", seconds(420)},
      {"1000h", seconds(3'600'000)},
      {"1001h", std::nullopt},
      {"60001m", std::nullopt},
      {"0s", std::nullopt},
      {"30", std::nullopt},
      {"s", std::nullopt},
      {"", std::nullopt},
      {"-5s", std::nullopt},
      {"+5s", std::nullopt},
      {"1.5h", std::nullopt},
      {"5 s", std::nullopt},
      {"5S", std::nullopt},
      {"5d", std::nullopt},
      {"99999999999999999999s", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseStressDuration(c.text), c.duration);
  }
}

// A test that finished no computation on a thread (or together) is no
// pass.
TEST(StressExitStatus, IsOneForAWrongResultOrNoRunAndOneHundredThirtyForCtrlC) {
  struct Case {
    StressEnd end;
    StressMode mode;
    std::vector<std::int64_t> threadRuns;
    std::int64_t togetherRuns;
    std::int64_t errors;
    int status;
  };
  using enum StressMode;
  const Case cases[] = {
      {StressEnd::TimeUp, EachThread, {3, 2}, 0, 0, 0},
      {StressEnd::TimeUp, EachThread, {3, 2}, 0, 2, 1},
      {StressEnd::FirstError, EachThread, {3, 2}, 0, 1, 1},
      {StressEnd::Stopped, EachThread, {3, 2}, 0, 0, 130},
      {StressEnd::Stopped, EachThread, {3, 2}, 0, 1, 1},
      {StressEnd::TimeUp, EachThread, {0, 0}, 0, 0, 1},
      {StressEnd::TimeUp, EachThread, {3, 0}, 0, 0, 1},
      {StressEnd::Stopped, EachThread, {0, 0}, 0, 0, 130},
      {StressEnd::TimeUp, Together, {}, 2, 0, 0},
      {StressEnd::TimeUp, Together, {}, 0, 0, 1},
      {StressEnd::TimeUp, Alternating, {1, 1}, 1, 0, 0},
      {StressEnd::TimeUp, Alternating, {1, 1}, 0, 0, 1},
  };
  for (const Case& c : cases) {
    StressSummary summary;
    summary.end = c.end;
    summary.mode = c.mode;
    for (const std::int64_t runs : c.threadRuns) {
      summary.threads.push_back({runs, 0, 0});
      summary.runs += runs;
    }
    summary.together.runs = c.togetherRuns;
    summary.runs += c.togetherRuns;
    summary.errors = c.errors;
    EXPECT_EQ(StressExitStatus(summary), c.status)
        << static_cast<int>(c.end) << " " << static_cast<int>(c.mode) << " "
        << summary.runs;
  }
}

TEST(MachinStressMethod, KnowsTheTrueDigitsByEitherCheck) {
  const StressMethod method = MachinStressMethod();
  EXPECT_EQ(method.name, "machin");
  // 10000 is checked by its fingerprint, 1234 by Gauss's formula.
  for (const std::int32_t digits : {10000, 1234}) {
    SCOPED_TRACE(digits);
    const std::string truth = "3." + testing::PiDecimals(digits) + "e0";
    EXPECT_EQ(method.reference(digits, 2), truth);
    for (const std::int32_t threads : {1, 2}) {
      const std::optional<StressResult> result =
          method.compute(digits, threads, [] { return false; });
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(result->text, truth);
      EXPECT_EQ(result->checkFailed, "");
    }
  }
}

TEST(MachinStressMethod, GivesUpWhenPolledToStop) {
  const StressMethod method = MachinStressMethod();
  EXPECT_FALSE(method.compute(100000, 1, [] { return true; }).has_value());
  // Inside the first pass, between its blocks.
  int polls = 0;
  EXPECT_FALSE(
      method.compute(100000, 1, [&] { return ++polls == 3; }).has_value());
  EXPECT_EQ(polls, 3);
}

// Chudnovsky's series gives the text Machin's passes give, its reference
// is that text, and it gives up when asked to.
TEST(ChudnovskyStressMethod, ComputesTheSameTextAndGivesUpWhenAsked) {
  const StressMethod chudnovsky = ChudnovskyStressMethod();
  EXPECT_EQ(chudnovsky.name, "chudnovsky");
  for (const std::int32_t digits : {1000, 1001, 20000}) {
    SCOPED_TRACE(digits);
    const std::string truth = "3." + testing::PiDecimals(digits) + "e0";
    for (const std::int32_t threads : {1, 2}) {
      const std::optional<StressResult> result =
          chudnovsky.compute(digits, threads, [] { return false; });
      ASSERT_TRUE(result.has_value());
      EXPECT_TRUE(result->text == truth);
      EXPECT_EQ(result->checkFailed, "");
    }
    EXPECT_TRUE(chudnovsky.reference(digits, 2) == truth);
  }
  for (const std::int32_t threads : {1, 2}) {
    std::atomic<int> polls{0};
    EXPECT_FALSE(
        chudnovsky.compute(100000, threads, [&] { return ++polls >= 2; })
            .has_value());
    EXPECT_GE(polls.load(), 2);
  }
}

// A fault while the true digits are computed ends the test before the
// clock, naming the check that caught it; no computation is counted.
TEST(ChudnovskyStressMethod, AFaultInTheTrueDigitsEndsTheTestWithItsCheck) {
  StressOptions options = QuickOptions(2);
  options.method = ChudnovskyStressMethod({.division = true});
  RecordingReport report;
  try {
    RunStressTest(options, report);
    ADD_FAILURE() << "no StressReferenceError";
  } catch (const StressReferenceError& e) {
    EXPECT_EQ(std::string(e.what()),
              "the true digits could not be had: the check of the division "
              "failed");
  }
  EXPECT_TRUE(report.events.empty());
}

TEST(StressTest, CountsRightResultsOnEveryThreadUntilStopped) {
  std::atomic<bool> stop{false};
  std::atomic<int> threadsPastTheirThirdRun{0};
  StressOptions options = QuickOptions(2);
  options.stopRequested = [&stop] { return stop.load(); };
  // A short interval makes live status reports come in during a test that lasts only a few runs.
  options.statusInterval = std::chrono::milliseconds(1);
  options.corruptResult = [&](std::int32_t, std::int64_t run, std::string&) {
    // The hook changes no text here; it serves as a signal. Each thread passes run 3 once, so the
    // counter reaches 2 when both have got there, and only then is the stop requested.
    if (run == 3 && ++threadsPastTheirThirdRun == 2) stop = true;
  };
  RecordingReport report;
  const StressSummary summary = RunStressTest(options, report);

  EXPECT_EQ(summary.end, StressEnd::Stopped);
  EXPECT_EQ(StressExitStatus(summary), 130);
  EXPECT_EQ(summary.method, "machin");
  EXPECT_EQ(summary.digitCount, 1000);
  EXPECT_EQ(summary.errors, 0);
  ASSERT_EQ(summary.threads.size(), 2u);
  std::int64_t runs = 0;
  for (const StressThreadSummary& thread : summary.threads) {
    // The stop is set from inside a third run at the earliest, and that run still counts, so no
    // thread can end with fewer than 3.
    EXPECT_GE(thread.runs, 3);
    EXPECT_EQ(thread.errors, 0);
    EXPECT_GT(thread.runsPerMinute, 0);
    runs += thread.runs;
  }
  EXPECT_EQ(summary.runs, runs);
  EXPECT_TRUE(report.errors.empty());
  ASSERT_FALSE(report.events.empty());
  // QuickOptions names no method, so this also pins Machin as the default.
  EXPECT_EQ(report.events.front(), "started 1000 2 machin");
  EXPECT_EQ(report.events.back(), "summary");
  ASSERT_EQ(report.summaries.size(), 1u);
  EXPECT_EQ(report.summaries[0].runs, summary.runs);
  // The live counts only grow, and the last one is the summary's.
  ASSERT_FALSE(report.statuses.empty());
  for (std::size_t i = 1; i < report.statuses.size(); ++i) {
    EXPECT_GE(report.statuses[i].runs, report.statuses[i - 1].runs);
    EXPECT_GE(report.statuses[i].elapsed, report.statuses[i - 1].elapsed);
  }
  EXPECT_EQ(report.statuses.back().runs, summary.runs);
  EXPECT_EQ(report.statuses.back().errors, 0);
}

TEST(StressTest, NamesTheThreadRunAndDigitOfAWrongResultAtOnce) {
  std::atomic<bool> stop{false};
  RecordingReport report;
  StressOptions options = QuickOptions(3);
  options.stopRequested = [&stop] { return stop.load(); };
  bool sawTheErrorWhileRunning = false;
  options.corruptResult = [&](std::int32_t thread, std::int64_t run,
                              std::string& text) {
    // A single fault, in thread 1's second run at decimal 777; the numbers differ from each other
    // so that a mix-up of fields would show.
    if (thread == 1 && run == 2) ChangeDecimal(text, 777);
    // Thread 0 waits for the report while the test still runs.
    if (thread == 0 && run == 1) {
      // Thread 0 is held in its first run until the error arrives, so the report must come while a
      // computation is still open. If none comes, the wait gives up after a minute and the stop
      // below still ends the test.
      sawTheErrorWhileRunning = report.WaitForError();
      stop = true;
    }
  };
  const StressSummary summary = RunStressTest(options, report);

  EXPECT_TRUE(sawTheErrorWhileRunning);
  ASSERT_EQ(report.errors.size(), 1u);
  const StressError& error = report.errors[0];
  EXPECT_EQ(error.thread, 1);
  EXPECT_EQ(error.run, 2);
  EXPECT_EQ(error.firstWrongDigit, 777);
  EXPECT_FALSE(error.processors.empty());
  EXPECT_GT(error.sinceStart, std::chrono::steady_clock::duration::zero());
  // Stopped, but a wrong result outweighs Ctrl-C.
  EXPECT_EQ(summary.end, StressEnd::Stopped);
  EXPECT_EQ(StressExitStatus(summary), 1);
  EXPECT_EQ(summary.errors, 1);
  ASSERT_EQ(summary.threads.size(), 3u);
  EXPECT_EQ(summary.threads[0].errors, 0);
  EXPECT_EQ(summary.threads[1].errors, 1);
  EXPECT_EQ(summary.threads[2].errors, 0);
  // Only a lower bound is certain, since thread 1 goes on computing after its wrong result until
  // the stop is seen.
  EXPECT_GE(summary.threads[1].runs, 2);
  EXPECT_EQ(report.statuses.back().errors, 1);
}

TEST(StressTest, EndsAtTheFirstWrongResultWhenAsked) {
  // The first, a middle and the last of the 1000 decimals, so both ends of the compared range are
  // covered.
  for (const std::int64_t place : {1, 500, 1000}) {
    SCOPED_TRACE(place);
    RecordingReport report;
    StressOptions options = QuickOptions(2);
    options.stopOnError = true;
    options.corruptResult = [&](std::int32_t thread, std::int64_t run,
                                std::string& text) {
      // Three right runs come first, so the test must end because of the result and not simply
      // after one run.
      if (thread == 0 && run == 4) ChangeDecimal(text, place);
    };
    const StressSummary summary = RunStressTest(options, report);
    EXPECT_EQ(summary.end, StressEnd::FirstError);
    EXPECT_EQ(StressExitStatus(summary), 1);
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.errors[0].thread, 0);
    EXPECT_EQ(report.errors[0].run, 4);
    EXPECT_EQ(report.errors[0].firstWrongDigit, place);
    // The wrong run is counted as a run, and thread 0 starts no fifth. Thread 1's count depends on
    // timing and is left unchecked.
    EXPECT_EQ(summary.threads[0].runs, 4);
    EXPECT_EQ(summary.threads[0].errors, 1);
  }
}

TEST(StressTest, RunsNothingWhenStoppedBeforeTheStart) {
  const std::atomic<bool> stop{true};
  StressOptions options = QuickOptions(2);
  options.stopRequested = [&stop] { return stop.load(); };
  RecordingReport report;
  const StressSummary summary = RunStressTest(options, report);
  EXPECT_EQ(summary.end, StressEnd::Stopped);
  EXPECT_EQ(summary.runs, 0);
  EXPECT_EQ(StressExitStatus(summary), 130);
  // Threads that computed nothing still get their line in the summary.
  ASSERT_EQ(summary.threads.size(), 2u);
  // With no runs the rate must be a plain 0; a NaN from dividing zero by zero would fail this
  // comparison.
  EXPECT_EQ(summary.threads[0].runsPerMinute, 0);
}

TEST(StressTest, EndsWhenTheTimeIsUp) {
  StressOptions options = QuickOptions(1);
  // This test does end by the clock. It makes no claim about the number of runs, because a slow
  // machine may finish few or none in 50 milliseconds.
  options.duration = std::chrono::milliseconds(50);
  RecordingReport report;
  const StressSummary summary = RunStressTest(options, report);
  EXPECT_EQ(summary.end, StressEnd::TimeUp);
  EXPECT_EQ(StressExitStatus(summary), 0);
  EXPECT_EQ(summary.errors, 0);
}

TEST(StressTest, RefusesOptionsOutOfRange) {
  RecordingReport report;
  StressOptions options = QuickOptions(1);
  // The values just outside both limits, 1000 and 10,000,000, and then zero and a negative count.
  for (const std::int32_t digits : {999, 10'000'001, 0, -1}) {
    options.digitCount = digits;
    EXPECT_THROW(RunStressTest(options, report), std::invalid_argument);
  }
  // Fresh options each time, so that every refusal has one cause; digitCount would otherwise still
  // be -1.
  options = QuickOptions(0);
  EXPECT_THROW(RunStressTest(options, report), std::invalid_argument);
  options = QuickOptions(1);
  options.duration = {};
  EXPECT_THROW(RunStressTest(options, report), std::invalid_argument);
  options = QuickOptions(1);
  options.method.compute = nullptr;
  EXPECT_THROW(RunStressTest(options, report), std::invalid_argument);
  // The options are checked before Started is called, so a front end hears nothing of a refused
  // test.
  EXPECT_TRUE(report.events.empty());
}

TEST(StressTest, StopsBeforeTheClockWhenTheTrueDigitsAreWrong) {
  StressOptions options = QuickOptions(1);
  // The reference is asked for before the start is reported, so its failure reaches the caller
  // with no event recorded.
  options.method.reference = [](std::int32_t, std::int32_t) -> std::string {
    throw StressReferenceError("the check disagrees");
  };
  RecordingReport report;
  EXPECT_THROW(RunStressTest(options, report), StressReferenceError);
  EXPECT_TRUE(report.events.empty());
}

TEST(StressTest, PassesOnAFailedComputationOnceEveryThreadHasEnded) {
  StressOptions options = QuickOptions(3);
  options.corruptResult = [](std::int32_t thread, std::int64_t run,
                             std::string&) {
    // The exception starts in a computing thread, where leaving the thread function would end the
    // process. It has to be carried over to the caller with its type kept.
    if (thread == 2 && run == 2) throw std::bad_alloc();
  };
  RecordingReport report;
  EXPECT_THROW(RunStressTest(options, report), std::bad_alloc);
  // Other events may have come before the failure, but a failed test must not give a summary.
  EXPECT_TRUE(report.summaries.empty());
}

TEST(StressTest, EndsTheComputationsWhenTheFrontEndFails) {
  // Just Status is replaced, so the start is still recorded and the failure comes while the
  // threads are computing.
  struct FailingReport : RecordingReport {
    void Status(const StressStatus&) override {
      throw std::runtime_error("standard output is closed");
    }
  };
  StressOptions options = QuickOptions(2);
  options.statusInterval = std::chrono::milliseconds(1);
  FailingReport report;
  // The duration is 30 minutes, so the exception gets here promptly only if the computing threads
  // are told to end when the front end throws.
  EXPECT_THROW(RunStressTest(options, report), std::runtime_error);
}

// A method whose computations never finish before the test ends: it polls
// until told to stop.
StressMethod NeverFinishing() {
  StressMethod method = MachinStressMethod();
  method.compute = [](std::int32_t, std::int32_t,
                      const std::function<bool()>& poll) {
    while (!poll()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::optional<StressResult>();
  };
  return method;
}

// Time up with no computation finished is no pass, in every mode.
TEST(StressTest, ATestThatFinishedNoComputationFails) {
  for (const StressMode mode : {StressMode::EachThread, StressMode::Together,
                                StressMode::Alternating}) {
    SCOPED_TRACE(static_cast<int>(mode));
    StressOptions options = QuickOptions(2);
    options.mode = mode;
    options.method = NeverFinishing();
    options.duration = std::chrono::milliseconds(50);
    RecordingReport report;
    const StressSummary summary = RunStressTest(options, report);
    EXPECT_EQ(summary.end, StressEnd::TimeUp);
    EXPECT_EQ(summary.runs, 0);
    EXPECT_TRUE(StressLeftUntested(summary));
    EXPECT_EQ(StressExitStatus(summary), 1);
  }
}

// A computation whose own check fails is a wrong result that names the
// check, not a wrong digit.
TEST(StressTest, AComputationWhoseOwnCheckFailsIsNamedSo) {
  StressOptions options = QuickOptions(1);
  std::atomic<bool> stop{false};
  options.stopRequested = [&stop] { return stop.load(); };
  const StressMethod machin = MachinStressMethod();
  std::atomic<int> calls{0};
  options.method.compute = [&](std::int32_t digits, std::int32_t threads,
                               const std::function<bool()>& poll) {
    if (++calls == 2) {
      stop = true;
      return std::optional<StressResult>(StressResult{"", "division"});
    }
    return machin.compute(digits, threads, poll);
  };
  RecordingReport report;
  const StressSummary summary = RunStressTest(options, report);
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_EQ(report.errors[0].run, 2);
  EXPECT_EQ(report.errors[0].checkFailed, "division");
  EXPECT_EQ(summary.errors, 1);
  EXPECT_EQ(StressExitStatus(summary), 1);
}

// All threads compute one result together: the computations get every
// thread, and are counted and named apart from a thread's own.
TEST(StressTest, TogetherTheThreadsShareEachComputation) {
  StressOptions options = QuickOptions(3);
  options.mode = StressMode::Together;
  const StressMethod machin = MachinStressMethod();
  std::atomic<int> threadsAsked{0};
  options.method.compute = [&](std::int32_t digits, std::int32_t threads,
                               const std::function<bool()>& poll) {
    threadsAsked = threads;
    return machin.compute(digits, threads, poll);
  };
  options.stopOnError = true;
  options.corruptResult = [](std::int32_t thread, std::int64_t run,
                             std::string& text) {
    EXPECT_EQ(thread, -1);
    if (run == 3) ChangeDecimal(text, 10);
  };
  RecordingReport report;
  const StressSummary summary = RunStressTest(options, report);
  EXPECT_EQ(threadsAsked.load(), 3);
  EXPECT_EQ(summary.mode, StressMode::Together);
  EXPECT_TRUE(summary.threads.empty());
  EXPECT_EQ(summary.together.runs, 3);
  EXPECT_EQ(summary.together.errors, 1);
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_TRUE(report.errors[0].together);
  EXPECT_EQ(report.errors[0].run, 3);
  EXPECT_EQ(report.errors[0].firstWrongDigit, 10);
}

// By turns: a computation on each thread, then one together; the summary
// says which way found the error.
TEST(StressTest, AlternatingRunsBothWaysAndSaysWhichFoundTheError) {
  for (const bool inTogether : {false, true}) {
    SCOPED_TRACE(inTogether);
    StressOptions options = QuickOptions(2);
    options.mode = StressMode::Alternating;
    std::atomic<bool> stop{false};
    options.stopRequested = [&stop] { return stop.load(); };
    options.corruptResult = [&](std::int32_t thread, std::int64_t run,
                                std::string& text) {
      if (run == 2 && thread == (inTogether ? -1 : 1)) ChangeDecimal(text, 5);
      if (run == 3 && thread == -1) stop = true;
    };
    RecordingReport report;
    const StressSummary summary = RunStressTest(options, report);
    ASSERT_EQ(summary.threads.size(), 2u);
    EXPECT_EQ(summary.threads[0].runs, 3);
    EXPECT_EQ(summary.threads[1].runs, 3);
    EXPECT_EQ(summary.together.runs, 3);
    EXPECT_EQ(summary.together.errors, inTogether ? 1 : 0);
    EXPECT_EQ(summary.threads[1].errors, inTogether ? 0 : 1);
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.errors[0].together, inTogether);
  }
}

}  // namespace
}  // namespace dorvane
