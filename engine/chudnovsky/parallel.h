// Running a few independent pieces of work on up to a given number of
// threads: the caller's thread takes part.
#pragma once

#include <gmp.h>

#include <functional>
#include <vector>

namespace dorvane::chudnovsky {

// Runs every task once, on at most `threads` threads (the caller's included),
// and returns when all are done. Tasks start in the order given, so the
// longest should come first. An exception of a task is rethrown here after
// all have ended (the first one, when several throw).
void RunTasks(std::vector<std::function<void()>> tasks, int threads);

// Runs first and second at once when threads >= 2, one after the other
// otherwise.
void RunBoth(const std::function<void()>& first,
             const std::function<void()>& second, int threads);

// out = a * b, on two threads when threads >= 2 and a is large: a's two
// halves are multiplied by b at once and added. out must not be a or b.
void Multiply(mpz_ptr out, mpz_srcptr a, mpz_srcptr b, int threads);

}  // namespace dorvane::chudnovsky
