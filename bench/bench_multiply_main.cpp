// dorvane-bench-multiply [largest log2 of the limbs, 12..26; 22 by default]
#include <cstdio>
#include <cstdlib>

#include "bench/bench_multiply.h"

int main(int argc, char** argv) {
  const int maxLog = argc > 1 ? std::atoi(argv[1]) : 22;
  if (maxLog < 12 || maxLog > 26) {
    std::fprintf(stderr, "usage: dorvane-bench-multiply [12..26]\n");
    return 2;
  }
  dorvane::bench::BenchMultiply(stdout, maxLog);
  return 0;
}
