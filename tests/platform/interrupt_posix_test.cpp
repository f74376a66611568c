// Ctrl-C while a watch lives: the first sets the flag, the second ends the
// process as SIGINT does; after the watch, SIGINT is handled as before.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>

#include "platform/interrupt.h"

namespace dorvane {
namespace {

TEST(InterruptWatch, TheFirstCtrlCSetsTheFlag) {
  const InterruptWatch watch;
  EXPECT_FALSE(watch.Flag().load());
  ASSERT_EQ(::raise(SIGINT), 0);
  EXPECT_TRUE(watch.Flag().load());
}

TEST(InterruptWatch, StartsWithTheFlagClear) {
  {
    const InterruptWatch watch;
    ::raise(SIGINT);
  }
  const InterruptWatch again;
  EXPECT_FALSE(again.Flag().load());
}

TEST(InterruptWatchDeathTest, TheSecondCtrlCEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const InterruptWatch watch;
        ::raise(SIGINT);
        ::raise(SIGINT);
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

TEST(InterruptWatch, GivesCtrlCBackAfterwards) {
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGINT, nullptr, &before), 0);
  { const InterruptWatch watch; }
  struct sigaction after {};
  ASSERT_EQ(::sigaction(SIGINT, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace dorvane
