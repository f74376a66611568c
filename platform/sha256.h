// SHA-256 (FIPS 180-4) of a stream of bytes, from the operating system's
// own implementation: OpenSSL's libcrypto on POSIX, CNG (bcrypt) on Windows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dorvane {

// A digest: 32 bytes.
using Sha256Digest = std::array<std::uint8_t, 32>;

// A streaming hasher: Update any number of times, then Final once. Throws
// std::runtime_error when the library refuses (it never does in practice:
// the algorithm is always there).
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // Adds bytes to the message.
  void Update(const void* bytes, std::size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }

  // The digest of everything added. The hasher then starts a new, empty
  // message.
  Sha256Digest Final();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The 64 lower-case hexadecimal digits of a digest.
std::string Sha256Hex(const Sha256Digest& digest);

// The digest of bytes as hexadecimal text.
std::string Sha256HexOf(std::string_view bytes);

// HMAC-SHA256 (RFC 2104) of message under key, from the hasher above.
Sha256Digest HmacSha256(std::string_view key, std::string_view message);

}  // namespace dorvane
