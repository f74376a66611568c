// The checksum that lets anyone compare computed digits with a published
// value: SHA-256 of the ASCII text "3." followed by the decimals, nothing
// else (no end marker, no line end), as 64 lower-case hexadecimal digits.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace dorvane {

// The checksum of "3." and decimals.
std::string DigitsSha256(std::string_view decimals);

// The checksum of a rendered result, "3.", the decimals and the end marker
// "e0" (engine/render.h): the text before its "e". Throws
// std::invalid_argument when the text is not of that form.
std::string DigitsSha256OfResultText(std::string_view resultText);

// The same checksum of a rendered result that comes in pieces ("3.", the
// decimals, "e0", cut anywhere): everything before the end marker's "e" is
// hashed as it arrives, so the text is never held whole.
class DigitsSha256Stream {
 public:
  DigitsSha256Stream();
  ~DigitsSha256Stream();
  void Add(std::string_view piece);
  // The checksum of what came before the end marker.
  std::string Finish();

 private:
  std::unique_ptr<class Sha256> hasher_;
  bool ended_ = false;
};

}  // namespace dorvane
