// The options of the tests' Newton's methods: the engine's multiplication
// on the given threads.
#pragma once

#include "engine/bignum/multiply.h"
#include "engine/bignum/newton.h"

namespace dorvane::bignum::testing {

inline NewtonOptions OnThreads(int threads) {
  NewtonOptions options;
  options.multiply = bignum::MultiplyInto;
  options.threads = threads;
  return options;
}

}  // namespace dorvane::bignum::testing
