// A GMP integer that frees itself, for the arithmetic of the engine's
// methods.
#pragma once

#include <gmp.h>

#include <cstddef>
#include <utility>

namespace dorvane::bignum {

class Integer {
 public:
  Integer() { mpz_init(value_); }
  explicit Integer(unsigned long v) { mpz_init_set_ui(value_, v); }
  Integer(const Integer&) = delete;
  Integer& operator=(const Integer&) = delete;
  Integer(Integer&& other) noexcept {
    mpz_init(value_);
    mpz_swap(value_, other.value_);
  }
  Integer& operator=(Integer&& other) noexcept {
    mpz_swap(value_, other.value_);
    return *this;
  }
  ~Integer() { mpz_clear(value_); }

  mpz_ptr get() { return value_; }
  mpz_srcptr get() const { return value_; }
  operator mpz_ptr() { return value_; }
  operator mpz_srcptr() const { return value_; }

  // Gives the memory back: the value becomes 0.
  void Release() {
    mpz_clear(value_);
    mpz_init(value_);
  }
  std::size_t Limbs() const { return mpz_size(value_); }

 private:
  mpz_t value_;
};

}  // namespace dorvane::bignum
