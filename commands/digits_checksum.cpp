#include "commands/digits_checksum.h"

#include <stdexcept>

#include "platform/sha256.h"

namespace dorvane {

std::string DigitsSha256(std::string_view decimals) {
  Sha256 hasher;
  hasher.Update("3.");
  hasher.Update(decimals);
  return Sha256Hex(hasher.Final());
}

std::string DigitsSha256OfResultText(std::string_view resultText) {
  constexpr std::string_view kHead = "3.";
  constexpr std::string_view kEnd = "e0";
  if (!resultText.starts_with(kHead) || !resultText.ends_with(kEnd) ||
      resultText.size() < kHead.size() + kEnd.size()) {
    throw std::invalid_argument("not a result text of pi");
  }
  const std::string_view decimals = resultText.substr(
      kHead.size(), resultText.size() - kHead.size() - kEnd.size());
  if (decimals.find_first_not_of("0123456789") != std::string_view::npos) {
    throw std::invalid_argument("not a result text of pi");
  }
  return DigitsSha256(decimals);
}

}  // namespace dorvane
