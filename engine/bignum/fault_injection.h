// A test's hook into the transform product: the next transform product
// (of any thread) spoils one value of the chosen step, so that tests can
// show that ProductResidueHolds catches it. Only code calls it; nothing in
// the environment or on a command line reaches it.
#pragma once

#include <gmp.h>

#include "engine/bignum/ntt.h"

namespace dorvane::bignum::testing {

void InjectFault(ntt::Fault fault);

// Makes the transform run from this smaller factor on (0: the measured
// threshold again), so that tests reach it at every size.
void SetThreshold(mp_size_t limbs);

}  // namespace dorvane::bignum::testing
