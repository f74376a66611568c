// Times the steps after Chudnovsky's series both ways: Newton's square
// root, division and decimal cut (engine/bignum) against GMP's mpz_sqrt,
// mpz_tdiv_q and the cut by mpz_tdiv_qr, at the sizes of a run of the
// given digits, on the given threads, and checks that both agree.
//
//   dorvane-bench-newton DIGITS THREADS
//
// Prints one line a step: "<step> <digits> threads <n>: gmp X s, newton Y s".
// Newton's methods multiply by the engine's Multiply, or, with
// DORVANE_BENCH_PRODUCT=toom3, by a product split in five parallel parts,
// or with DORVANE_BENCH_PRODUCT=ntt by engine/bignum's transform.
//
//   dorvane-bench-newton --run DIGITS THREADS
//
// Runs Chudnovsky's whole computation as the engine is built and prints
// each stage's seconds.
#include <gmp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/program_memory.h"
#include "engine/bignum/multiply.h"
#include "engine/bignum/newton.h"
#include "engine/bignum/radix.h"
#include "engine/chudnovsky/chudnovsky.h"
#include "engine/chudnovsky/decimal.h"
#include "engine/chudnovsky/integer.h"
#include "engine/parallel/tasks.h"

namespace {

using dorvane::chudnovsky::Integer;

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

void Random(mpz_ptr x, std::int64_t bits, unsigned long seed) {
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, seed);
  mpz_urandomb(x, state, static_cast<mp_bitcnt_t>(bits));
  mpz_setbit(x, static_cast<mp_bitcnt_t>(bits - 1));
  gmp_randclear(state);
}

// out = a * b (a, b >= 0) by one Toom-3 split whose five products run at
// once: a stand-in for a multiplication parallel inside, to see how the
// methods scale with one. Unbalanced or small operands go to the engine's
// Multiply.
void Toom3Multiply(mpz_ptr out, mpz_srcptr a, mpz_srcptr b, int threads) {
  const std::size_t large = std::max(mpz_size(a), mpz_size(b));
  const std::size_t small = std::min(mpz_size(a), mpz_size(b));
  if (threads < 3 || small < 20000 || 2 * small < large) {
    Integer product;
    dorvane::bignum::MultiplyInto(product, a, b, threads);
    mpz_swap(out, product);
    return;
  }
  const bool square = a == b;
  const auto bits = static_cast<mp_bitcnt_t>((large + 2) / 3 * GMP_NUMB_BITS);
  // Pieces x0 + x1 2^bits + x2 2^(2 bits), and their values at 0, 1, -1,
  // 2 and infinity.
  const auto evaluate = [&](mpz_srcptr x, Integer(&at)[5]) {
    Integer x0, x1, x2;
    mpz_tdiv_r_2exp(x0, x, bits);
    mpz_tdiv_q_2exp(x1, x, bits);
    mpz_tdiv_q_2exp(x2, x1, bits);
    mpz_tdiv_r_2exp(x1, x1, bits);
    mpz_set(at[0], x0);
    mpz_add(at[1], x0, x2);
    mpz_sub(at[2], at[1], x1);
    mpz_add(at[1], at[1], x1);
    mpz_mul_2exp(at[3], x2, 2);
    mpz_addmul_ui(at[3], x1, 2);
    mpz_add(at[3], at[3], x0);
    mpz_set(at[4], x2);
  };
  Integer pa[5], pb[5], r[5];
  evaluate(a, pa);
  if (!square) evaluate(b, pb);
  std::vector<std::function<void()>> tasks;
  for (int i = 0; i < 5; ++i) {
    // Reads pa[i] and pb[i]; writes r[i].
    tasks.emplace_back([&, i] {
      if (square) {
        mpz_mul(r[i], pa[i], pa[i]);
      } else {
        mpz_mul(r[i], pa[i], pb[i]);
      }
    });
  }
  dorvane::RunTasks(std::move(tasks), threads);
  // The coefficients c0 .. c4 of the product's pieces.
  Integer c1, c2, c3, t;
  mpz_add(c2, r[1], r[2]);
  mpz_tdiv_q_2exp(c2, c2, 1);
  mpz_sub(c2, c2, r[0]);
  mpz_sub(c2, c2, r[4]);
  mpz_sub(t, r[1], r[2]);
  mpz_tdiv_q_2exp(t, t, 1);  // c1 + c3
  mpz_sub(c3, r[3], r[0]);
  mpz_submul_ui(c3, c2, 4);
  mpz_submul_ui(c3, r[4], 16);
  mpz_tdiv_q_2exp(c3, c3, 1);  // c1 + 4 c3
  mpz_sub(c3, c3, t);
  mpz_divexact_ui(c3, c3, 3);
  mpz_sub(c1, t, c3);
  mpz_set(out, r[4]);
  for (mpz_srcptr c : {c3.get(), c2.get(), c1.get(), r[0].get()}) {
    mpz_mul_2exp(out, out, bits);
    mpz_add(out, out, c);
  }
}

void Report(const char* step, std::int64_t digits, int threads, double gmp,
            double newton, bool same) {
  std::printf("%s %lld threads %d: gmp %.3f s, newton %.3f s%s\n", step,
              static_cast<long long>(digits), threads, gmp, newton,
              same ? "" : " (DIFFERENT RESULTS)");
  std::fflush(stdout);
}

int RunWhole(std::int64_t digits, int threads) {
  dorvane::chudnovsky::Options options;
  options.digitCount = digits;
  options.threads = threads;
  const auto start = std::chrono::steady_clock::now();
  dorvane::chudnovsky::PiComputation pi(options);
  const dorvane::chudnovsky::Check verdict =
      pi.WriteText([](std::string_view) {});
  const double total =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  const dorvane::chudnovsky::StageSeconds& s = pi.seconds();
  std::printf(
      "run %lld threads %d: series %.3f s, square root %.3f s, division "
      "%.3f s, conversion %.3f s, computation %.3f s, check %.3f s, total "
      "%.3f s, %s\n",
      static_cast<long long>(digits), threads, s.series, s.squareRoot,
      s.division, s.conversion, s.Computation(), s.check, total,
      dorvane::chudnovsky::CheckName(verdict));
  return verdict == dorvane::chudnovsky::Check::kPassed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // GMP's memory and the products' scratch as the programs have them.
  dorvane::UseProgramMemory("dorvane-bench-newton");
  if (argc == 4 && std::string(argv[1]) == "--run") {
    return RunWhole(std::atoll(argv[2]), std::atoi(argv[3]));
  }
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: dorvane-bench-newton [--run] DIGITS THREADS\n");
    return 2;
  }
  const std::int64_t digits = std::atoll(argv[1]);
  const int threads = std::atoi(argv[2]);
  const auto bits = static_cast<std::int64_t>(
      std::ceil(static_cast<double>(digits) * std::log2(10.0)) + 65);
  dorvane::bignum::NewtonOptions options;
  options.multiply = dorvane::bignum::MultiplyInto;
  const char* product = std::getenv("DORVANE_BENCH_PRODUCT");
  const std::string productName = product != nullptr ? product : "";
  if (productName == "toom3") {
    options.multiply = Toom3Multiply;
  } else if (productName == "ntt") {
    options.multiply = dorvane::bignum::MultiplyInto;
  } else if (!productName.empty()) {
    std::fprintf(stderr, "dorvane-bench-newton: unknown product %s\n", product);
    return 2;
  }
  options.threads = threads;

  {  // floor(sqrt(10005 2^(2B)))
    Integer n(10005), gmp, newton;
    mpz_mul_2exp(n, n, static_cast<mp_bitcnt_t>(2 * bits));
    const double g = Seconds([&] { mpz_sqrt(gmp, n); });
    const double m =
        Seconds([&] { dorvane::bignum::SquareRoot(newton, n, options); });
    Report("sqrt", digits, threads, g, m, mpz_cmp(gmp, newton) == 0);
  }
  {  // a 2B-bit product over a (B + 64)-bit divisor
    Integer n, d, gmp, newton;
    Random(n, 2 * bits + 20, 1);
    Random(d, bits + 64, 2);
    const double g = Seconds([&] { mpz_tdiv_q(gmp, n, d); });
    const double m =
        Seconds([&] { dorvane::bignum::Divide(newton, n, d, options); });
    Report("division", digits, threads, g, m, mpz_cmp(gmp, newton) == 0);
  }
  {  // floor(pi 10^N)'s size: the cut into blocks
    Integer x, power;
    mpz_ui_pow_ui(power, 10, static_cast<unsigned long>(digits + 1));
    gmp_randstate_t state;
    gmp_randinit_default(state);
    mpz_urandomm(x, state, power);
    gmp_randclear(state);
    power.Release();
    const auto layout = dorvane::chudnovsky::LayoutFor(digits + 1);
    Integer copy;
    mpz_set(copy, x);
    std::vector<Integer> gmp;
    const double g = Seconds([&] {
      gmp =
          dorvane::chudnovsky::CutIntoBlocks(std::move(copy), layout, threads);
    });
    std::vector<Integer> newton(gmp.size());
    std::vector<mpz_ptr> pointers;
    for (Integer& block : newton) pointers.push_back(block);
    const double m = Seconds([&] {
      dorvane::bignum::CutIntoDecimalBlocks(x, layout.blockDigits, pointers,
                                            options);
    });
    bool same = true;
    for (std::size_t i = 0; i < gmp.size(); ++i) {
      same = same && mpz_cmp(gmp[i], newton[i]) == 0;
    }
    Report("cut", digits, threads, g, m, same);
  }
  return 0;
}
