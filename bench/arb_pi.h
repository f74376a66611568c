// The peer of the many-digit method: Arb's arb_const_pi (Debian's
// libflint-arb) and its decimal text, the way a program built on the field's
// fastest open library gets pi. Linux only: the Windows build has no Arb.
#pragma once

#include <cstdint>
#include <string>

namespace dorvane::bench {

// "3." and at least `digits` decimals of pi (Arb rounds the last one),
// computed from scratch on `threads` threads: Arb's cache of the constant is
// emptied first.
std::string ArbPi(std::int64_t digits, int threads);

}  // namespace dorvane::bench
