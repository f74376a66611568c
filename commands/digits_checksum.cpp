/*
 * Hashes "3." and the decimals with SHA-256 in two ways: at once for text held whole, whose form
 * is checked first where it is a rendered result, or piece by piece through a stream that ends at
 * the first "e".
 */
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

DigitsSha256Stream::DigitsSha256Stream()
    : hasher_(std::make_unique<Sha256>()) {}

DigitsSha256Stream::~DigitsSha256Stream() = default;

void DigitsSha256Stream::Add(std::string_view piece) {
  // An end marker cut between "e" and "0" must not let the "0" of the next piece into the hash.
  if (ended_) return;
  const std::size_t end = piece.find('e');
  ended_ = end != std::string_view::npos;
  hasher_->Update(piece.substr(0, end));
}

std::string DigitsSha256Stream::Finish() { return Sha256Hex(hasher_->Final()); }

}  // namespace dorvane
