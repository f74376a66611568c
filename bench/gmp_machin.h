// A second baseline for dorvane-bench: Machin's formula on GMP integers,
// the way a programmer with a bignum library would write it. Each
// arctangent is a sum of scaled integers: the power is divided by x^2 in
// place, the term is the power divided by the odd denominator, and the sum
// takes the terms with alternating signs, until a term is zero.
#pragma once

#include <cstdint>
#include <string>

namespace dorvane::bench {

// Pi cut off after digits decimals, computed with ten guard digits, as the
// text "3." followed by the decimals. The caller times it.
std::string GmpMachinPi(std::int32_t digits);

}  // namespace dorvane::bench
