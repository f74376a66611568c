// A request to stop as the terminal front end sees it: the first signal is
// remembered by its number and the program goes on; a second one ends the
// process as the signal does. Each case runs in a child of its own, since
// the first request is remembered for the rest of the process.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>

#include "platform/interrupts.h"

namespace dorvane {
namespace {

class Interrupts : public ::testing::TestWithParam<int> {};

TEST_P(Interrupts, TheFirstRequestIsRememberedAndTheProgramGoesOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int signal = GetParam();
  EXPECT_EXIT(
      {
        CatchInterrupts();
        if (InterruptSignal() != 0) std::_Exit(100);
        ::raise(signal);
        std::_Exit(InterruptSignal());
      },
      ::testing::ExitedWithCode(signal), "");
}

TEST_P(Interrupts, TheSecondRequestEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int signal = GetParam();
  EXPECT_EXIT(
      {
        CatchInterrupts();
        ::raise(signal);
        ::raise(signal);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(signal), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupts,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP));

TEST(InterruptName, NamesTheSignals) {
  EXPECT_EQ(InterruptName(SIGINT), "SIGINT");
  EXPECT_EQ(InterruptName(SIGTERM), "SIGTERM");
  EXPECT_EQ(InterruptName(SIGHUP), "SIGHUP");
}

}  // namespace
}  // namespace dorvane
