// What every platform's hasher shares.
#include "platform/sha256.h"

#include <algorithm>
#include <string>

namespace dorvane {

std::string Sha256Hex(const Sha256Digest& digest) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * digest.size());
  for (const std::uint8_t byte : digest) {
    // The high four bits come first, so the byte 0xA3 gives index 10, then 3, and appends "a3"; a
    // byte below 16 keeps its leading zero.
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

Sha256Digest HmacSha256(std::string_view key, std::string_view message) {
  constexpr std::size_t kBlockBytes = 64;
  std::string block(kBlockBytes, '\0');
  // A key of exactly 64 bytes is used as it is; from 65 on its 32-byte digest stands in for it.
  // Whatever is shorter than the block keeps the zeros the block was filled with.
  if (key.size() > kBlockBytes) {
    const Sha256Digest hashed = [&] {
      Sha256 hasher;
      hasher.Update(key);
      return hasher.Final();
    }();
    std::copy(hashed.begin(), hashed.end(), block.begin());
  } else {
    std::copy(key.begin(), key.end(), block.begin());
  }
  std::string inner = block;
  std::string outer = block;
  for (std::size_t i = 0; i < kBlockBytes; ++i) {
    inner[i] = static_cast<char>(inner[i] ^ 0x36);
    outer[i] = static_cast<char>(outer[i] ^ 0x5c);
  }
  Sha256 hasher;
  hasher.Update(inner);
  hasher.Update(message);
  const Sha256Digest innerDigest = hasher.Final();
  // Final has left the hasher at a new, empty message, so the same object can hash the outer pass.
  hasher.Update(outer);
  hasher.Update(innerDigest.data(), innerDigest.size());
  return hasher.Final();
}

}  // namespace dorvane
