// Fingerprints of the true decimal expansion of pi, one per digit count, so
// that a computation can be checked before its time is trusted.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dorvane {

// 64-bit FNV-1a of the text. Any change of a single byte changes it: each
// step is a bijection of the state for a given byte.
std::uint64_t ResultFingerprint(std::string_view text);

// The fingerprint of the text RenderDecimal gives for pi at digitCount ("3.",
// digitCount decimals, "e0"), for each of the ten digit counts, or nothing
// for another count.
std::optional<std::uint64_t> ExpectedFingerprint(std::int32_t digitCount);

// True when text is exactly that text of pi for digitCount.
bool IsTrueExpansion(std::int32_t digitCount, std::string_view text);

}  // namespace dorvane
