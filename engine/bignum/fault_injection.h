// A test's hook into the transform product: the next transform product
// (of any thread) spoils one value of the chosen step, so that tests can
// show that ProductResidueHolds catches it. Only code calls it; nothing in
// the environment or on a command line reaches it.
#pragma once

#include <gmp.h>

#include <cstddef>

#include "engine/bignum/ntt.h"

namespace dorvane::bignum::testing {

void InjectFault(ntt::Fault fault);

// Makes the transform run from this smaller factor on, on as many threads
// as asked whatever its size (0: the measured threshold and the cap of
// threads by size again), so that tests reach every path at small sizes.
void SetThreshold(mp_size_t limbs);

// The shape the active kernel's transform takes for a product, so that
// tests find the sizes where it changes.
struct PlanShape {
  int primes;
  int bits;
  std::size_t length;  // coefficients transformed
  bool operator==(const PlanShape&) const = default;
};
PlanShape PlanOf(mp_size_t an, mp_size_t bn);

}  // namespace dorvane::bignum::testing
