// POSIX: OpenSSL's libcrypto through its EVP digest interface.
#include <openssl/evp.h>

#include <stdexcept>

#include "platform/sha256.h"

namespace dorvane {

struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
  // Also runs when the constructor throws, because state_ is already built by then; freeing a null
  // context does nothing.
  ~State() { EVP_MD_CTX_free(context); }
};

namespace {

// OpenSSL's EVP calls return 1 for success, so any other value throws.
void Check(int status, const char* call) {
  if (status != 1) {
    throw std::runtime_error(std::string("SHA-256: ") + call + " failed");
  }
}

}  // namespace

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  if (state_->context == nullptr) {
    throw std::runtime_error("SHA-256: EVP_MD_CTX_new failed");
  }
  Check(EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr),
        "EVP_DigestInit_ex");
}

// Defaulted here, where State is complete, since unique_ptr needs the full type to delete it.
Sha256::~Sha256() = default;

void Sha256::Update(const void* bytes, std::size_t size) {
  // An empty string_view may carry a null pointer, so it never reaches OpenSSL.
  if (size == 0) return;
  Check(EVP_DigestUpdate(state_->context, bytes, size), "EVP_DigestUpdate");
}

Sha256Digest Sha256::Final() {
  Sha256Digest digest{};
  unsigned int size = 0;
  Check(EVP_DigestFinal_ex(state_->context, digest.data(), &size),
        "EVP_DigestFinal_ex");
  if (size != digest.size()) {
    throw std::runtime_error("SHA-256: the digest has the wrong size");
  }
  // A finalised context takes no more data until it is initialised again.
  Check(EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr),
        "EVP_DigestInit_ex");
  return digest;
}

}  // namespace dorvane
