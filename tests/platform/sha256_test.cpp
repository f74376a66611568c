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

// Checks SHA-256 and the HMAC built on it by comparing lower-case hex text with published digests.
// One table of messages feeds two tests, which hash each message whole and then byte by byte, so a
// fault in carrying a partial block between updates shows up as a difference between them. The
// remaining tests cover long input, reuse of a hasher after its digest is taken, the hex form, and
// keyed digests.
struct Vector {
  std::string_view message;
  std::string_view digest;
};

// The order matters: the test of a fresh message after Final takes the empty message as entry 0
// and "abc" as entry 1.
constexpr Vector kVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    // 448 bits: the padding needs a second block.
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
};

TEST(Sha256, GivesTheStandardsDigests) {
  for (const Vector& vector : kVectors) {
    SCOPED_TRACE(vector.message);
    EXPECT_EQ(Sha256HexOf(vector.message), vector.digest);
  }
}

TEST(Sha256, GivesTheSameDigestForAMessageFedByteByByte) {
  for (const Vector& vector : kVectors) {
    SCOPED_TRACE(vector.message);
    Sha256 hasher;
    // For the empty message this loop makes no call, so Final must also work on a hasher that was
    // never updated.
    for (const char c : vector.message) hasher.Update(&c, 1);
    EXPECT_EQ(Sha256Hex(hasher.Final()), vector.digest);
  }
}

TEST(Sha256, HashesAMillionAsFedInUnevenChunks) {
  // Chunks of 1, 2, 3 ... 999 bytes cross the 64-byte blocks everywhere.
  const std::string as(1000, 'a');
  Sha256 hasher;
  std::size_t fed = 0;
  // After 999 the size returns to 1. Two rounds of 1 to 999 feed 999,000 bytes, sizes 1 to 44 add
  // 990, and the turn of 45 is cut to the last 10.
  for (std::size_t chunk = 1; fed < 1'000'000; chunk = chunk % 999 + 1) {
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
  // A default view has a null pointer and length zero; it must leave the message begun with "ab"
  // unchanged.
  hasher.Update(std::string_view());
  hasher.Update("c");
  EXPECT_EQ(Sha256Hex(hasher.Final()), kVectors[1].digest);
  // Nothing was fed since the last Final, so the digest is that of the empty message, not of "abc"
  // again.
  EXPECT_EQ(Sha256Hex(hasher.Final()), kVectors[0].digest);
  hasher.Update("abc");
  EXPECT_EQ(Sha256Hex(hasher.Final()), kVectors[1].digest);
}

TEST(Sha256, WritesEveryByteAsTwoLowerCaseDigits) {
  Sha256Digest digest{};
  digest[0] = 0x00;
  digest[1] = 0x0F;
  digest[2] = 0xA0;
  digest[31] = 0xFF;
  // Bytes 3 to 30 stay zero from the initializer: 28 bytes, hence 56 zeros between the first three
  // bytes and the last.
  EXPECT_EQ(Sha256Hex(digest), "000fa0" + std::string(56, '0') + "ff");
}

// RFC 4231's test cases 1, 2, 4, 6 and 7: a short key, a key shorter than
// the digest, a key of 25 bytes, and keys longer than a block, which are
// hashed first.
TEST(HmacSha256, GivesTheRfcsDigests) {
  const std::string longKey(131, '\xaa');
  std::string counting;
  for (int i = 1; i <= 25; ++i) counting += static_cast<char>(i);
  const struct {
    const char* name;
    // Key and message own their bytes, as some rows build them from temporaries that a view would
    // outlive.
    std::string key;
    std::string message;
    std::string_view mac;
  } rows[] = {
      {"case 1", std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"case 2", "Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"case 4", counting, std::string(50, '\xcd'),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {"case 6", longKey,
       "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"case 7", longKey,
       "This is a test using a larger than block-size key and a larger "
       "than block-size data. The key needs to be hashed before being used "
       "by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Sha256Hex(HmacSha256(row.key, row.message)), row.mac);
  }
}

}  // namespace
}  // namespace dorvane
