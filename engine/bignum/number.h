// A GMP integer that frees itself, for the scratch values of engine/bignum.
#pragma once

#include <gmp.h>

namespace dorvane::bignum {

class Number {
 public:
  Number() { mpz_init(value_); }
  Number(const Number&) = delete;
  Number& operator=(const Number&) = delete;
  ~Number() { mpz_clear(value_); }

  mpz_ptr get() { return value_; }
  mpz_srcptr get() const { return value_; }
  operator mpz_ptr() { return value_; }
  operator mpz_srcptr() const { return value_; }

  // Gives the memory back: the value becomes 0.
  void Release() {
    mpz_clear(value_);
    mpz_init(value_);
  }

 private:
  mpz_t value_;
};

}  // namespace dorvane::bignum
