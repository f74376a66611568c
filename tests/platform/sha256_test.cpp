// The hasher against the standard's test vectors (FIPS 180-2, appendix B,
// and the empty message).
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace dorvane {
namespace {

struct Vector {
  std::string_view message;
  std::string_view digest;
};

constexpr Vector kVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    // 448 bits: the padding needs a second block.
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
};

TEST(Sha256, GivesTheStandardsDigests) {
  for (const Vector& vector : kVectors) {
    // A failure inside the loop is reported with the message it came from.
    SCOPED_TRACE(vector.message);
    EXPECT_EQ(Sha256HexOf(vector.message), vector.digest);
  }
}

TEST(Sha256, GivesTheSameDigestForAMessageFedByteByByte) {
  for (const Vector& vector : kVectors) {
    SCOPED_TRACE(vector.message);
    Sha256 hasher;
    // One byte per call makes the hasher carry an unfinished block from call to call. The empty
    // message never reaches Update, so Final must also work on an untouched hasher.
    for (const char c : vector.message) hasher.Update(&c, 1);
    EXPECT_EQ(Sha256Hex(hasher.Final()), vector.digest);
  }
}

TEST(Sha256, HashesAMillionAsFedInUnevenChunks) {
  // Chunks of 1, 2, 3 ... 999 bytes cross the 64-byte blocks everywhere.
  const std::string as(1000, 'a');
  Sha256 hasher;
  std::size_t fed = 0;
  // The size after 999 is 1 again, as 999 % 999 + 1 is 1. One round feeds 499,500 bytes, so two
  // rounds give 999,000 and the third is cut short.
  for (std::size_t chunk = 1; fed < 1'000'000; chunk = chunk % 999 + 1) {
    // The last chunk is trimmed to land on a million exactly: the third round has fed 990 bytes
    // after chunk 44, so chunk 45 shrinks to 10.
    const std::size_t size = std::min(chunk, 1'000'000 - fed);
    hasher.Update(as.data(), size);
    fed += size;
  }
  EXPECT_EQ(Sha256Hex(hasher.Final()),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, StartsAFreshMessageAfterFinal) {
  Sha256 hasher;
  hasher.Update("ab");
  // An empty update between two others must leave the message as it was.
  hasher.Update(std::string_view());
  hasher.Update("c");
  EXPECT_EQ(Sha256Hex(hasher.Final()), kVectors[1].digest);
  // No update came since the last Final, so the empty message's digest shows that Final reset the
  // state.
  EXPECT_EQ(Sha256Hex(hasher.Final()), kVectors[0].digest);
  hasher.Update("abc");
  EXPECT_EQ(Sha256Hex(hasher.Final()), kVectors[1].digest);
}

TEST(Sha256, WritesEveryByteAsTwoLowerCaseDigits) {
  // Bytes 3 to 30 stay zero, which gives the 56 zeros expected between "a0" and "ff".
  Sha256Digest digest{};
  digest[0] = 0x00;
  digest[1] = 0x0F;
  digest[2] = 0xA0;
  digest[31] = 0xFF;
  EXPECT_EQ(Sha256Hex(digest), "000fa0" + std::string(56, '0') + "ff");
}

}  // namespace
}  // namespace dorvane
