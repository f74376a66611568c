// A GMP integer that frees itself, for the arithmetic of engine/chudnovsky:
// engine/bignum's.
#pragma once

#include "engine/bignum/number.h"

namespace dorvane::chudnovsky {

using bignum::Integer;

}  // namespace dorvane::chudnovsky
