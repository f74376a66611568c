// The ten digit counts a computation can ask for, 10000 .. 100000 in steps
// of 10000, and the size index 0 .. 9 that stands for each of them: the
// entry of the drop-down, of the record table and of the records view. The
// terminal also takes any other count in kMinDigitCount .. kMaxDigitCount;
// those have no size index and no record.
#pragma once

#include <cstdint>
#include <optional>

namespace dorvane {

// How many digit counts there are; size indices run from 0 to kSizeCount - 1.
inline constexpr std::int32_t kSizeCount = 10;

// Any digit count the terminal accepts.
inline constexpr std::int32_t kMinDigitCount = 1000;
inline constexpr std::int32_t kMaxDigitCount = 10'000'000;

// The digit count of a size index 0 .. kSizeCount - 1.
constexpr std::int32_t DigitCountOf(std::int32_t sizeIndex) {
  return sizeIndex * 10000 + 10000;
}

// The size index of one of the ten digit counts, or nothing for any other
// number.
constexpr std::optional<std::int32_t> SizeIndexOf(std::int32_t digitCount) {
  for (std::int32_t i = 0; i < kSizeCount; ++i) {
    if (DigitCountOf(i) == digitCount) return i;
  }
  return std::nullopt;
}

// A digit count to compute: one of the ten counts of the list, which have a
// size index, a record and a known fingerprint, or any other count the
// terminal accepts.
class DigitCount {
 public:
  constexpr explicit DigitCount(std::int32_t digits) : digits_(digits) {}
  // The count of a size index 0 .. kSizeCount - 1.
  static constexpr DigitCount OfSizeIndex(std::int32_t sizeIndex) {
    return DigitCount(DigitCountOf(sizeIndex));
  }

  constexpr std::int32_t digits() const { return digits_; }
  // Whether it is one of the ten counts of the list.
  constexpr bool listed() const { return SizeIndexOf(digits_).has_value(); }
  // Its size index: for a listed count only.
  constexpr std::int32_t sizeIndex() const { return *SizeIndexOf(digits_); }

  constexpr bool operator==(const DigitCount&) const = default;

 private:
  std::int32_t digits_;
};

}  // namespace dorvane
