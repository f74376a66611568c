// The pools of GMP's memory: every size class, reallocation across classes
// and to and from the heap, blocks freed on another thread than the one that
// took them, many threads at once (with GMP's own arithmetic on top), and a
// request the heap refuses. The sanitizer build runs the same tests: the
// pools poison what is not in use, so that the sanitizer sees their blocks
// as it sees the heap's.
#include "engine/bignum/memory.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/refused_request.h"
#include "tests/support/row_name.h"

namespace dorvane::bignum {
namespace {

// The classes, written out.
constexpr std::size_t kCapacities[] = {
    16,   32,   48,   64,   80,   96,   112,  128, 160, 192,
    224,  256,  320,  384,  448,  512,  640,  768, 896, 1024,
    1280, 1536, 1792, 2048, 2560, 3072, 3584, 4096};
static_assert(std::size(kCapacities) == kClassCount);

// Each block carries a pattern of its own, so that two blocks that overlap,
// or a copy that lost bytes, show.
unsigned char PatternByte(unsigned tag, std::size_t i) {
  return static_cast<unsigned char>(tag * 131 + i * 7 + (i >> 8));
}
void Fill(void* block, std::size_t bytes, unsigned tag) {
  auto* p = static_cast<unsigned char*>(block);
  for (std::size_t i = 0; i < bytes; ++i) p[i] = PatternByte(tag, i);
}
// The first index where block differs from its pattern; bytes when none.
std::size_t FirstDifference(const void* block, std::size_t bytes,
                            unsigned tag) {
  const auto* p = static_cast<const unsigned char*>(block);
  for (std::size_t i = 0; i < bytes; ++i) {
    if (p[i] != PatternByte(tag, i)) return i;
  }
  return bytes;
}

// What the heap holds for the pools with every idle block given back: the
// calling thread's and the depot's (every other thread has ended).
std::uint64_t HeldWhenIdle() {
  ReleaseIdleBlocks();
  return ReadHeapFigures().heldBytes;
}

TEST(PooledCapacity, IsTheSmallestClassThatHoldsTheRequest) {
  for (std::size_t bytes = 0; bytes <= kLargestPooledBlock + 100; ++bytes) {
    std::size_t expected = 0;
    if (bytes <= kLargestPooledBlock) {
      expected =
          *std::lower_bound(std::begin(kCapacities), std::end(kCapacities),
                            std::max<std::size_t>(bytes, 1));
    }
    ASSERT_EQ(PooledCapacity(bytes), expected) << bytes << " bytes";
  }
}

struct Taken {
  void* block;
  std::size_t bytes;
  unsigned tag;
};

// For every class: blocks at its smallest size and at its capacity.
std::vector<std::size_t> SizesOfEveryClass() {
  std::vector<std::size_t> sizes;
  std::size_t previous = 0;
  for (const std::size_t capacity : kCapacities) {
    sizes.push_back(previous + 1);
    sizes.push_back(capacity);
    previous = capacity;
  }
  return sizes;
}

std::vector<Taken> TakeBlocks(const std::vector<std::size_t>& sizes, int each) {
  std::vector<Taken> taken;
  unsigned tag = 0;
  for (const std::size_t bytes : sizes) {
    for (int i = 0; i < each; ++i) {
      taken.push_back({Allocate(bytes), bytes, ++tag});
      Fill(taken.back().block, bytes, tag);
    }
  }
  return taken;
}

void ExpectWholeAndFree(const std::vector<Taken>& taken) {
  for (const Taken& t : taken) {
    EXPECT_EQ(FirstDifference(t.block, t.bytes, t.tag), t.bytes)
        << "block of " << t.bytes << " bytes";
    Free(t.block, t.bytes);
  }
}

TEST(Pools, BlocksOfEveryClassAreDistinctAndComeBackWithoutTheHeap) {
  const std::uint64_t before = HeldWhenIdle();
  const std::vector<std::size_t> sizes = SizesOfEveryClass();
  // Filled all before any is checked: blocks that overlapped would have
  // overwritten each other's pattern.
  ExpectWholeAndFree(TakeBlocks(sizes, 8));
  // The same blocks again, from the thread's lists: no call of the heap.
  const std::uint64_t calls = ReadHeapFigures().heapCalls;
  const std::vector<Taken> again = TakeBlocks(sizes, 8);
  EXPECT_EQ(ReadHeapFigures().heapCalls, calls);
  ExpectWholeAndFree(again);
  EXPECT_EQ(HeldWhenIdle(), before);
}

struct Resize {
  const char* name;
  std::size_t from;
  std::size_t to;
};

class Reallocation : public ::testing::TestWithParam<Resize> {};

TEST_P(Reallocation, KeepsTheBytesAndGivesTheNewSize) {
  const Resize r = GetParam();
  const std::uint64_t before = HeldWhenIdle();
  void* block = Allocate(r.from);
  Fill(block, r.from, 7);
  block = Reallocate(block, r.from, r.to);
  const std::size_t kept = std::min(r.from, r.to);
  EXPECT_EQ(FirstDifference(block, kept, 7), kept);
  // The whole new size is the caller's (the sanitizer build checks it).
  Fill(block, r.to, 8);
  EXPECT_EQ(FirstDifference(block, r.to, 8), r.to);
  Free(block, r.to);
  EXPECT_EQ(HeldWhenIdle(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Reallocation,
    ::testing::Values(Resize{"GrowingInItsClass", 17, 32},
                      Resize{"ShrinkingInItsClass", 32, 17},
                      Resize{"ToTheNextClass", 16, 17},
                      Resize{"GrowingAcrossClasses", 100, 1000},
                      Resize{"ShrinkingAcrossClasses", 1000, 100},
                      Resize{"FromTheLargestClassToTheHeap", 4096, 4097},
                      Resize{"FromTheHeapToTheLargestClass", 4097, 4096},
                      Resize{"FromTheSmallestClassToTheHeap", 8, 100000},
                      Resize{"FromTheHeapToTheSmallestClass", 100000, 8},
                      Resize{"GrowingOnTheHeap", 5000, 70000},
                      Resize{"ShrinkingOnTheHeap", 70000, 5000}),
    testing::RowName);

TEST(Pools, ABlockGrownAndShrunkAByteAtATimeKeepsItsBytes) {
  const std::uint64_t before = HeldWhenIdle();
  constexpr std::size_t kLargest = kLargestPooledBlock + 200;
  std::size_t bytes = 1;
  void* block = Allocate(bytes);
  Fill(block, bytes, 3);
  for (; bytes < kLargest; ++bytes) {
    block = Reallocate(block, bytes, bytes + 1);
    ASSERT_EQ(FirstDifference(block, bytes, 3), bytes) << bytes << " bytes";
    Fill(block, bytes + 1, 3);
  }
  for (; bytes > 1; --bytes) {
    block = Reallocate(block, bytes, bytes - 1);
    ASSERT_EQ(FirstDifference(block, bytes - 1, 3), bytes - 1)
        << bytes - 1 << " bytes";
  }
  Free(block, bytes);
  EXPECT_EQ(HeldWhenIdle(), before);
}

TEST(Pools, BlocksFreedOnAnotherThreadServeThatThread) {
  const std::uint64_t before = HeldWhenIdle();
  const std::vector<std::size_t> sizes = SizesOfEveryClass();
  std::vector<Taken> taken;
  std::thread([&] { taken = TakeBlocks(sizes, 8); }).join();
  std::uint64_t callsBefore = 0, callsAfter = 0;
  std::thread([&] {
    ExpectWholeAndFree(taken);
    callsBefore = ReadHeapFigures().heapCalls;
    taken = TakeBlocks(sizes, 8);
    callsAfter = ReadHeapFigures().heapCalls;
  }).join();
  EXPECT_EQ(callsAfter, callsBefore);
  // And back on a third thread, the blocks of the second, which has ended.
  ExpectWholeAndFree(taken);
  EXPECT_EQ(HeldWhenIdle(), before);
}

class ManyThreads : public ::testing::TestWithParam<int> {};

// Every thread takes blocks of random sizes, small and large, and trades
// them through shared slots with the others: a block taken from a slot was
// most likely allocated by another thread; it is checked, resized, checked
// again and freed there.
TEST_P(ManyThreads, TradeBlocksWithoutLosingABlockOrAByte) {
  const int threads = GetParam();
  const std::uint64_t before = HeldWhenIdle();
  struct Slot {
    std::mutex mutex;
    Taken block{nullptr, 0, 0};
  };
  std::vector<Slot> slots(static_cast<std::size_t>(threads) * 4);
  std::vector<std::string> failures(static_cast<std::size_t>(threads));
  const auto work = [&](int index) {
    // Reads and writes: its own random numbers and failures entry, and the
    // slots under their mutexes.
    std::mt19937 random(static_cast<unsigned>(index) + 1);
    std::uniform_int_distribution<std::size_t> small(0, kLargestPooledBlock);
    std::uniform_int_distribution<std::size_t> large(kLargestPooledBlock + 1,
                                                     20000);
    std::uniform_int_distribution<std::size_t> slot(0, slots.size() - 1);
    const auto size = [&] {
      return random() % 8 == 0 ? large(random) : small(random);
    };
    for (unsigned i = 0; i < 3000; ++i) {
      const unsigned tag = static_cast<unsigned>(index) * 100000 + i;
      Taken mine{nullptr, size(), tag};
      mine.block = Allocate(mine.bytes);
      Fill(mine.block, mine.bytes, tag);
      Taken theirs{nullptr, 0, 0};
      {
        Slot& s = slots[slot(random)];
        const std::lock_guard lock(s.mutex);
        std::swap(s.block, mine);
        theirs = mine;
      }
      if (theirs.block == nullptr) continue;
      if (FirstDifference(theirs.block, theirs.bytes, theirs.tag) !=
          theirs.bytes) {
        failures[static_cast<std::size_t>(index)] = "a traded block changed";
      }
      const std::size_t resized = size();
      theirs.block = Reallocate(theirs.block, theirs.bytes, resized);
      const std::size_t kept = std::min(theirs.bytes, resized);
      if (FirstDifference(theirs.block, kept, theirs.tag) != kept) {
        failures[static_cast<std::size_t>(index)] = "a resized block changed";
      }
      Fill(theirs.block, resized, theirs.tag);
      Free(theirs.block, resized);
    }
  };
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) running.emplace_back(work, t);
  for (std::thread& t : running) t.join();
  for (Slot& s : slots) {
    if (s.block.block == nullptr) continue;
    EXPECT_EQ(FirstDifference(s.block.block, s.block.bytes, s.block.tag),
              s.block.bytes);
    Free(s.block.block, s.block.bytes);
  }
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
  EXPECT_EQ(HeldWhenIdle(), before);
}

// GMP's arithmetic on the pools (the test's main installs them): the
// factorial as products of ranges, each on its thread, multiplied together
// on this one, which frees the integers the others allocated.
TEST_P(ManyThreads, CarryGmpIntegersFromThreadToThread) {
  const int threads = GetParam();
  const std::uint64_t before = HeldWhenIdle();
  constexpr unsigned long kN = 20000;
  std::vector<mpz_t> parts(static_cast<std::size_t>(threads));
  ResetPeakHeldBytes();
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    // Reads the range; writes parts[t] only.
    running.emplace_back([&parts, t, threads] {
      mpz_ptr part = parts[static_cast<std::size_t>(t)];
      mpz_init_set_ui(part, 1);
      for (unsigned long k = static_cast<unsigned long>(t) + 1; k <= kN;
           k += static_cast<unsigned long>(threads)) {
        mpz_mul_ui(part, part, k);
      }
    });
  }
  for (std::thread& t : running) t.join();
  mpz_t product, expected;
  mpz_init_set_ui(product, 1);
  mpz_init(expected);
  for (mpz_t& part : parts) {
    mpz_mul(product, product, part);
    mpz_clear(part);
  }
  mpz_fac_ui(expected, kN);
  EXPECT_EQ(mpz_cmp(product, expected), 0);
  // GMP took its memory from the pools.
  EXPECT_GT(ReadHeapFigures().peakHeldBytes,
            before + 2 * mpz_size(expected) * sizeof(mp_limb_t));
  mpz_clear(product);
  mpz_clear(expected);
  EXPECT_EQ(HeldWhenIdle(), before);
}

INSTANTIATE_TEST_SUITE_P(Counts, ManyThreads,
                         ::testing::Values(3, 4, 8, 16, 64),
                         [](const ::testing::TestParamInfo<int>& row) {
                           return std::to_string(row.param) + "Threads";
                         });

using testing::tooMuchMemory;

TEST(PoolAllocator, ServesAContainerAndThrowsWhereTheHeapRefuses) {
  const std::uint64_t before = HeldWhenIdle();
  {
    // Grows through every class and on to the heap.
    std::vector<std::uint32_t, PoolAllocator<std::uint32_t>> values;
    for (std::uint32_t i = 0; i < 5000; ++i) values.push_back(i * 7);
    EXPECT_GT(ReadHeapFigures().heldBytes, before + 5000 * 4);
    for (std::uint32_t i = 0; i < 5000; ++i) {
      ASSERT_EQ(values[i], i * 7) << i;
    }
  }
  EXPECT_EQ(HeldWhenIdle(), before);
  PoolAllocator<char> allocator;
  EXPECT_THROW(static_cast<void>(allocator.allocate(tooMuchMemory)),
               std::bad_alloc);
  EXPECT_EQ(TryAllocate(tooMuchMemory), nullptr);
}

// A request the heap refuses reaches the handler with its size, whether it
// came as an allocation or a reallocation.
void ReportAndExit(std::size_t bytes) {
  std::fprintf(stderr, "refused %zu\n", bytes);
  std::fflush(stderr);
  std::_Exit(3);
}

TEST(OutOfMemory, AnAllocationTheHeapRefusesReachesTheHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string expected = "refused " + std::to_string(tooMuchMemory);
  EXPECT_EXIT(
      {
        UseGmpPools(ReportAndExit);
        Allocate(tooMuchMemory);
      },
      ::testing::ExitedWithCode(3), expected);
  EXPECT_EXIT(
      {
        UseGmpPools(ReportAndExit);
        Reallocate(Allocate(100), 100, tooMuchMemory);
      },
      ::testing::ExitedWithCode(3), expected);
}

}  // namespace
}  // namespace dorvane::bignum
