// The straight passes at a digit count, the reference that the table tests
// and the kernel comparisons both check against.
//
// At 100000 digits the two straight passes take seconds, and several test
// processes want them. When DORVANE_STRAIGHT_CACHE names a folder (CTest
// sets it to one in the build folder, emptied at the start of every test
// run), the first process to ask for a digit count computes the passes and
// stores them there; the others wait for it and read them. Without the
// variable each call computes the passes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/machin/fixed_decimal.h"
#include "engine/machin/series.h"

namespace dorvane::testing {

// What a pass leaves behind that anyone can observe.
struct PassResult {
  std::vector<Word> term;
  std::vector<Word> sum;
  PassTrace trace;
};

struct Passes {
  PassResult first;
  PassResult second;
};

// The arrays' term and sum, with the trace of the pass that left them.
PassResult Snapshot(const SeriesArrays& arrays, const PassTrace& trace);

// Fills term and quotient with old values, which a pass must replace.
void SpoilTermAndQuotient(SeriesArrays& arrays);

// ArctanPassStraight with kFirstPass, then with kSecondPass, on fresh
// arrays, with term and quotient spoiled before each pass.
Passes ComputeStraightPasses(std::int32_t digitCount);

// ComputeStraightPasses(digitCount), computed once per test run (see above).
Passes StraightReference(std::int32_t digitCount);

}  // namespace dorvane::testing
