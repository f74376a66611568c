// Windows: CNG's hash provider (bcrypt.dll), BCRYPT_SHA256_ALGORITHM. The
// provider is opened once per hasher; the hash object's memory is CNG's own
// (a null buffer asks it to allocate, Windows 7 and later).
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <stdexcept>
#include <string>

#include "platform/sha256.h"

namespace dorvane {

struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~State() {
    if (hash != nullptr) BCryptDestroyHash(hash);
    if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

namespace {

void Check(NTSTATUS status, const char* call) {
  if (!BCRYPT_SUCCESS(status)) {
    throw std::runtime_error(std::string("SHA-256: ") + call + " failed");
  }
}

}  // namespace

Sha256::Sha256() : state_(std::make_unique<State>()) {
  Check(BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM,
                                    nullptr, 0),
        "BCryptOpenAlgorithmProvider");
  Check(BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr,
                         0, 0),
        "BCryptCreateHash");
}

Sha256::~Sha256() = default;

void Sha256::Update(const void* bytes, std::size_t size) {
  // BCryptHashData takes at most 4 GiB - 1 bytes a call.
  const auto* next = static_cast<const unsigned char*>(bytes);
  while (size > 0) {
    const ULONG part =
        size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
    Check(BCryptHashData(state_->hash, const_cast<PUCHAR>(next), part, 0),
          "BCryptHashData");
    next += part;
    size -= part;
  }
}

Sha256Digest Sha256::Final() {
  Sha256Digest digest{};
  Check(BCryptFinishHash(state_->hash, digest.data(),
                         static_cast<ULONG>(digest.size()), 0),
        "BCryptFinishHash");
  // A finished hash cannot take more data: a new one starts the next message.
  BCryptDestroyHash(state_->hash);
  state_->hash = nullptr;
  Check(BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr,
                         0, 0),
        "BCryptCreateHash");
  return digest;
}

}  // namespace dorvane
