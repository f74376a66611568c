// The options of the tests' Newton's methods: the engine's Multiply,
// which the methods' own multiplication will replace.
#pragma once

#include "engine/bignum/newton.h"
#include "engine/chudnovsky/parallel.h"

namespace dorvane::bignum::testing {

inline NewtonOptions OnThreads(int threads) {
  NewtonOptions options;
  options.multiply = chudnovsky::Multiply;
  options.threads = threads;
  return options;
}

}  // namespace dorvane::bignum::testing
