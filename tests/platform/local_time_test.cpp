// The ISO 8601 text of a start time: the local time with its offset, and UTC
// with "Z" when the zone's offset cannot be written as ISO 8601 allows.
#include "platform/local_time.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "tests/support/environment.h"
#include "tests/support/row_name.h"
#include "tests/support/zoned_time_case.h"

namespace dorvane::testing {
namespace {

const ZonedTimeCase kIsoCases[] = {
    {"Utc", "UTC0", 946890307, "2000-01-03T09:05:07+00:00"},
    {"Tokyo", "JST-9", 946890307, "2000-01-03T18:05:07+09:00"},
    {"WestOfUtc", "EST5", 946857907, "2000-01-02T19:05:07-05:00"},
    {"HalfHour", "IST-5:30", 946890307, "2000-01-03T14:35:07+05:30"},
    {"LargestOffset", "XXX-23:59", 946890307, "2000-01-04T09:04:07+23:59"},
    {"OffsetOfADayAndMore", "XXX+99:99", 946890307, "2000-01-03T09:05:07Z"},
    {"OffsetWithSeconds", "LMT-0:18:59", 946890307, "2000-01-03T09:05:07Z"},
    {"UtcBeforeTheEpoch", "XXX+99:99", -1, "1969-12-31T23:59:59Z"},
    {"UtcOnALeapDay", "XXX+99:99", 1709208000, "2024-02-29T12:00:00Z"},
};

class IsoLocalTimeTest : public ::testing::TestWithParam<ZonedTimeCase> {};

TEST_P(IsoLocalTimeTest, Text) {
  const ZonedTimeCase& c = GetParam();
  const ScopedTimeZone zone(c.zone);
#ifdef _WIN32
  // Windows' C library has local times from 1970 on only.
  if (c.t < 0) GTEST_SKIP() << "no local time before 1970 on Windows";
#endif
  EXPECT_EQ(IsoLocalTimeText(c.t), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Zones, IsoLocalTimeTest,
                         ::testing::ValuesIn(kIsoCases), testing::RowName);

}  // namespace
}  // namespace dorvane::testing
