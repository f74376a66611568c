// The transform's primes and their twiddle tables, grown on demand and
// shared by every thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "engine/bignum/memory.h"
#include "engine/bignum/ntt.h"

namespace dorvane::bignum::ntt {
namespace {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

struct PrimeRoot {
  u64 p;
  u64 root;  // of order exactly 2^kMaxLog
};

// p = c 2^30 + 1, the largest such primes below 2^50, each with a root of
// unity of order 2^30 (found once by a short search).
constexpr PrimeRoot kPrimes[kMaxPrimes] = {
    {1125845146009601ULL, 913406944171650ULL},
    {1125844072267777ULL, 732240669130505ULL},
    {1125825818656769ULL, 1077967920818606ULL},
    {1125818302464001ULL, 973816599430137ULL},
    {1125816154980353ULL, 721458385287108ULL},
    {1125809712529409ULL, 356218970024394ULL},
    {1125798975111169ULL, 580654771013886ULL},
    {1125780721500161ULL, 507094806636987ULL},
};

u64 MulMod(u64 a, u64 b, u64 p) {
  return static_cast<u64>(static_cast<u128>(a) * b % p);
}

u64 PowMod(u64 a, u64 e, u64 p) {
  u64 r = 1;
  for (; e != 0; e >>= 1, a = MulMod(a, a, p)) {
    if (e & 1) r = MulMod(r, a, p);
  }
  return r;
}

// Multiplies many values by one constant w modulo p by Shoup's method:
// exact, two multiplications, no division.
struct ShoupConstant {
  u64 w, wshoup, p;
  ShoupConstant(u64 w_, u64 p_)
      : w(w_),
        wshoup(static_cast<u64>((static_cast<u128>(w_) << 64) / p_)),
        p(p_) {}
  u64 operator()(u64 a) const {
    const u64 q = static_cast<u64>((static_cast<u128>(a) * wshoup) >> 64);
    u64 r = a * w - q * p;
    return r >= p ? r - p : r;
  }
};

struct Arrays {
  std::size_t size = 0;
  std::vector<double> w, wq, wi, wiq;
};

struct Table {
  std::mutex mutex;
  std::atomic<const Arrays*> current{nullptr};
  // Every size built so far: views of a smaller one stay valid.
  std::vector<std::unique_ptr<Arrays>> built;
};

Table& TableOf(int index) {
  static Table tables[kMaxPrimes];
  return tables[index];
}

double Signed(u64 v, u64 p) {
  return v > p / 2 ? -static_cast<double>(p - v) : static_cast<double>(v);
}

// The arrays for 2^log entries, extending `from` (null: none yet).
std::unique_ptr<Arrays> Build(int index, int log, const Arrays* from) {
  const u64 p = kPrimes[index].p;
  const double pd = static_cast<double>(p);
  auto a = std::make_unique<Arrays>();
  a->size = std::size_t{1} << log;
  a->w.resize(a->size);
  a->wq.resize(a->size);
  a->wi.resize(a->size);
  a->wiq.resize(a->size);
  std::size_t done = 1;
  a->w[0] = a->wi[0] = 1;
  if (from != nullptr) {
    std::copy(from->w.begin(), from->w.end(), a->w.begin());
    std::copy(from->wi.begin(), from->wi.end(), a->wi.begin());
    done = from->size;
  }
  // The signed residues back in [0, p): exact, as |T[j]| < 2^50.
  const auto unsigned_of = [p](double v) {
    return v < 0 ? p - static_cast<u64>(-v) : static_cast<u64>(v);
  };
  // T[j + 2^(k-1)] = T[j] w_(2^(k+1)) for j < 2^(k-1).
  for (std::size_t half = done; half < a->size; half *= 2) {
    int k = 0;
    while ((std::size_t{1} << k) < half * 2) ++k;
    const u64 step =
        PowMod(kPrimes[index].root, u64{1} << (kMaxLog - k - 1), p);
    const ShoupConstant up(step, p), down(PowMod(step, p - 2, p), p);
    for (std::size_t j = 0; j < half; ++j) {
      a->w[half + j] = Signed(up(unsigned_of(a->w[j])), p);
      a->wi[half + j] = Signed(down(unsigned_of(a->wi[j])), p);
    }
  }
  for (std::size_t j = 0; j < a->size; ++j) {
    a->wq[j] = a->w[j] / pd;
    a->wiq[j] = a->wi[j] / pd;
  }
  return a;
}

}  // namespace

std::uint64_t Prime(int index) { return kPrimes[index].p; }

PrimeView View(int index, std::size_t entries) {
  Table& table = TableOf(index);
  const Arrays* arrays = table.current.load(std::memory_order_acquire);
  if (arrays == nullptr || arrays->size < entries) {
    const std::lock_guard lock(table.mutex);
    arrays = table.current.load(std::memory_order_acquire);
    if (arrays == nullptr || arrays->size < entries) {
      int log = 4;
      while ((std::size_t{1} << log) < entries) ++log;
      // A refused table ends the run as a refused scratch array does.
      try {
        table.built.push_back(Build(index, log, arrays));
      } catch (const std::bad_alloc&) {
        RefuseMemory((std::size_t{4} << log) * sizeof(double));
      }
      arrays = table.built.back().get();
      table.current.store(arrays, std::memory_order_release);
    }
  }
  const double p = static_cast<double>(kPrimes[index].p);
  return PrimeView{p,
                   1.0 / p,
                   arrays->w.data(),
                   arrays->wq.data(),
                   arrays->wi.data(),
                   arrays->wiq.data()};
}

}  // namespace dorvane::bignum::ntt
