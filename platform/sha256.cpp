// What every platform's hasher shares.
#include "platform/sha256.h"

#include <string>

namespace dorvane {

std::string Sha256Hex(const Sha256Digest& digest) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * digest.size());
  for (const std::uint8_t byte : digest) {
    // The high nibble goes first: 0xA3 gives index 10, then 3, so "a3". Both indexes stay within 0
    // to 15, inside the table.
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0x0F];
  }
  return text;
}

std::string Sha256HexOf(std::string_view bytes) {
  Sha256 hasher;
  hasher.Update(bytes);
  return Sha256Hex(hasher.Final());
}

}  // namespace dorvane
