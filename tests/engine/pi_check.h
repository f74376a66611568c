// Checks of a finished sum against pi from MPFR, shared by the tests of the
// series passes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "engine/machin/series.h"

namespace dorvane {

// arrays.sum minus pi cut off after 4 * arrays.last decimals, in units of the
// last word; nothing when the two differ by more than 10^8 such units.
std::optional<std::int64_t> SumMinusPi(const SeriesArrays& arrays);

// arrays.sum, after both passes for digitCount decimals, against pi: word 0
// is 3, words 1 .. digitCount / 4 are exactly pi's decimals, the whole sum
// (guard words included) lies within maxGuardError units of its last word
// of pi cut off after digitCount + 8 decimals, and RenderDecimal turns it
// into "3.", pi's first digitCount decimals and "e0". Returns the signed
// difference sum - pi in units of the last word, for tables that know it.
std::int64_t ExpectSumIsPi(const SeriesArrays& arrays, std::int32_t digitCount,
                           std::int64_t maxGuardError = 167);

}  // namespace dorvane
