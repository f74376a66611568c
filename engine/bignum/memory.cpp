#include "engine/bignum/memory.h"

#include <gmp.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace dorvane::bignum {

namespace {

// --- Size classes ---------------------------------------------------------
// Classes 0..7 step by 16 bytes up to 128; above, four classes share each
// doubling: 160, 192, 224, 256, 320, ... 3584, 4096.

constexpr int kSmallClasses = 8;

constexpr int ClassOf(std::size_t bytes) {
  if (bytes <= 128) return bytes == 0 ? 0 : static_cast<int>((bytes - 1) / 16);
  const std::size_t last = bytes - 1;
  const int width = std::bit_width(last);  // 8 .. 12
  const int shift = width - 3;
  return kSmallClasses + (width - 8) * 4 + static_cast<int>(last >> shift) - 4;
}

constexpr std::size_t CapacityOf(int sizeClass) {
  if (sizeClass < kSmallClasses) {
    return 16 * static_cast<std::size_t>(sizeClass + 1);
  }
  const int group = (sizeClass - kSmallClasses) / 4;
  const int step = (sizeClass - kSmallClasses) % 4;
  return static_cast<std::size_t>(5 + step) << (group + 5);
}

static_assert(ClassOf(kLargestPooledBlock) == kClassCount - 1);
static_assert(CapacityOf(kClassCount - 1) == kLargestPooledBlock);
static_assert(CapacityOf(ClassOf(129)) == 160);

// A thread keeps up to about 64 KiB of idle blocks a class (at least 16
// blocks) and moves half of them at a time to or from the depot.
constexpr std::uint32_t LimitOf(int sizeClass) {
  return std::max<std::uint32_t>(
      16, static_cast<std::uint32_t>(65536 / CapacityOf(sizeClass)));
}

// The batches of a class the depot keeps; more go back to the heap.
constexpr int kDepotBatches = 16;

// --- AddressSanitizer -------------------------------------------------------
// An idle block is poisoned but for its link, and a block in use beyond the
// bytes asked for, so that the sanitizer build sees the pools' blocks as it
// sees the heap's.

void Poison(void* start, std::size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(start, bytes);
#else
  static_cast<void>(start);
  static_cast<void>(bytes);
#endif
}

void Unpoison(void* start, std::size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(start, bytes);
#else
  static_cast<void>(start);
  static_cast<void>(bytes);
#endif
}

// A block in use, the first `used` bytes of a block of `capacity`.
void MarkInUse(void* block, std::size_t used, std::size_t capacity) {
  Unpoison(block, capacity);
  Poison(static_cast<char*>(block) + used, capacity - used);
}

// --- The heap -------------------------------------------------------------

std::atomic<OutOfMemoryHandler> outOfMemory{nullptr};
std::atomic<std::uint64_t> heldBytes{0};
std::atomic<std::uint64_t> peakHeldBytes{0};
std::atomic<std::uint64_t> heapCalls{0};

void NoteHeld(std::uint64_t added, std::uint64_t removed) {
  const std::uint64_t now =
      heldBytes.fetch_add(added - removed, std::memory_order_relaxed) + added -
      removed;
  std::uint64_t peak = peakHeldBytes.load(std::memory_order_relaxed);
  while (now > peak && !peakHeldBytes.compare_exchange_weak(
                           peak, now, std::memory_order_relaxed)) {
  }
}

[[noreturn]] void Fail(std::size_t bytes) {
  if (const OutOfMemoryHandler handler = outOfMemory.load()) handler(bytes);
  std::abort();
}

// malloc, realloc and free, counted; a refused request is tried again once
// the idle blocks are given back, then fails for good: the handler, or
// nullptr when the caller takes it.
enum class Refusal { kFail, kNull };

void* HeapAllocate(std::size_t bytes, Refusal refusal = Refusal::kFail) {
  heapCalls.fetch_add(1, std::memory_order_relaxed);
  void* block = std::malloc(bytes);
  if (block == nullptr) {
    ReleaseIdleBlocks();
    block = std::malloc(bytes);
    if (block == nullptr && refusal == Refusal::kNull) return nullptr;
    if (block == nullptr) Fail(bytes);
  }
  NoteHeld(bytes, 0);
  return block;
}

// block holds heldBefore bytes of the heap.
void* HeapReallocate(void* block, std::size_t heldBefore, std::size_t bytes) {
  heapCalls.fetch_add(1, std::memory_order_relaxed);
  Unpoison(block, heldBefore);
  void* moved = std::realloc(block, bytes);
  if (moved == nullptr) {
    ReleaseIdleBlocks();
    moved = std::realloc(block, bytes);
    if (moved == nullptr) Fail(bytes);
  }
  NoteHeld(bytes, heldBefore);
  return moved;
}

void HeapFree(void* block, std::size_t held) {
  heapCalls.fetch_add(1, std::memory_order_relaxed);
  Unpoison(block, held);
  std::free(block);
  NoteHeld(0, held);
}

// --- Free lists -------------------------------------------------------------

struct Block {
  Block* next;
};

struct List {
  Block* head = nullptr;
  std::uint32_t count = 0;
};

void Push(List& list, Block* block) {
  block->next = list.head;
  list.head = block;
  ++list.count;
}

Block* Pop(List& list) {
  Block* block = list.head;
  list.head = block->next;
  --list.count;
  return block;
}

// The first `count` blocks of list (at least one, at most all), cut off.
List CutFront(List& list, std::uint32_t count) {
  List front{list.head, count};
  Block* last = list.head;
  for (std::uint32_t i = 1; i < count; ++i) last = last->next;
  list.head = last->next;
  list.count -= count;
  last->next = nullptr;
  return front;
}

void FreeAll(List list, int sizeClass) {
  while (list.head != nullptr) {
    HeapFree(Pop(list), CapacityOf(sizeClass));
  }
}

// The blocks threads do not keep. Shared: each class under its mutex.
struct Depot {
  std::mutex mutex;
  List batches[kDepotBatches];
  int count = 0;
};
Depot depots[kClassCount];

void GiveToDepot(int sizeClass, List batch) {
  Depot& depot = depots[sizeClass];
  {
    const std::lock_guard lock(depot.mutex);
    if (depot.count < kDepotBatches) {
      depot.batches[depot.count++] = batch;
      return;
    }
  }
  FreeAll(batch, sizeClass);
}

List TakeFromDepot(int sizeClass) {
  Depot& depot = depots[sizeClass];
  const std::lock_guard lock(depot.mutex);
  if (depot.count == 0) return {};
  return depot.batches[--depot.count];
}

// A thread's own idle blocks: read and written by that thread only. The
// cache is the heap's, not a thread_local object's: the destructors of
// thread_local objects are not reliable everywhere (MinGW's emulated TLS may
// free their storage before they run), the destructors of POSIX thread keys
// are, and get the cache's address as their argument. When the thread ends
// its blocks go to the depot; blocks it frees after that (in other thread
// keys' destructors) go to the heap.
struct ThreadCache {
  List lists[kClassCount];
};
thread_local ThreadCache* cache = nullptr;
// The mark of a thread whose cache has gone back.
ThreadCache* CacheGone() {
  return reinterpret_cast<ThreadCache*>(alignof(ThreadCache));
}

extern "C" void GiveBackCache(void* ended) {
  auto* c = static_cast<ThreadCache*>(ended);
  for (int s = 0; s < kClassCount; ++s) {
    List& list = c->lists[s];
    while (list.head != nullptr) {
      GiveToDepot(s, CutFront(list, std::min(list.count, LimitOf(s) / 2)));
    }
  }
  c->~ThreadCache();
  std::free(c);
  cache = CacheGone();
}

// The calling thread's cache, made on its first call; nullptr once the
// thread is ending, or when no cache could be made (the heap serves it).
ThreadCache* Cache() {
  ThreadCache* c = cache;
  if (c == CacheGone()) return nullptr;
  if (c != nullptr) return c;
  static pthread_key_t key;
  static const bool keyMade = pthread_key_create(&key, GiveBackCache) == 0;
  if (!keyMade) return nullptr;
  void* memory = std::malloc(sizeof(ThreadCache));
  if (memory == nullptr) return nullptr;
  c = new (memory) ThreadCache;
  if (pthread_setspecific(key, c) != 0) {
    c->~ThreadCache();
    std::free(c);
    cache = CacheGone();
    return nullptr;
  }
  cache = c;
  return c;
}

// An idle block of the class, or nullptr.
Block* Take(int sizeClass) {
  ThreadCache* c = Cache();
  if (c == nullptr) return nullptr;
  List& list = c->lists[sizeClass];
  if (list.head == nullptr) list = TakeFromDepot(sizeClass);
  if (list.head == nullptr) return nullptr;
  return Pop(list);
}

void Keep(int sizeClass, Block* block) {
  const std::size_t capacity = CapacityOf(sizeClass);
  ThreadCache* c = Cache();
  if (c == nullptr) {
    HeapFree(block, capacity);
    return;
  }
  Unpoison(block, capacity);
  List& list = c->lists[sizeClass];
  Push(list, block);
  Poison(reinterpret_cast<char*>(block) + sizeof(Block),
         capacity - sizeof(Block));
  if (list.count > LimitOf(sizeClass)) {
    GiveToDepot(sizeClass, CutFront(list, LimitOf(sizeClass) / 2));
  }
}

}  // namespace

void RefuseMemory(std::size_t bytes) {
  if (const OutOfMemoryHandler handler = outOfMemory.load()) handler(bytes);
  throw std::bad_alloc();
}

void UseGmpPools(OutOfMemoryHandler handler) {
  outOfMemory.store(handler);
  mp_set_memory_functions(Allocate, Reallocate, Free);
}

std::size_t PooledCapacity(std::size_t bytes) {
  return bytes > kLargestPooledBlock ? 0 : CapacityOf(ClassOf(bytes));
}

namespace {

void* AllocateOr(std::size_t bytes, Refusal refusal) {
  if (bytes > kLargestPooledBlock) return HeapAllocate(bytes, refusal);
  const int sizeClass = ClassOf(bytes);
  const std::size_t capacity = CapacityOf(sizeClass);
  void* block = Take(sizeClass);
  if (block == nullptr) block = HeapAllocate(capacity, refusal);
  if (block != nullptr) MarkInUse(block, bytes, capacity);
  return block;
}

}  // namespace

void* Allocate(std::size_t bytes) { return AllocateOr(bytes, Refusal::kFail); }

void* TryAllocate(std::size_t bytes) {
  return AllocateOr(bytes, Refusal::kNull);
}

void* Reallocate(void* block, std::size_t oldBytes, std::size_t newBytes) {
  const std::size_t oldCapacity = PooledCapacity(oldBytes);
  const std::size_t newCapacity = PooledCapacity(newBytes);
  if (newCapacity == 0) {
    // To a large block: the heap's realloc, whatever block was.
    return HeapReallocate(block, oldCapacity == 0 ? oldBytes : oldCapacity,
                          newBytes);
  }
  if (newCapacity == oldCapacity) {
    MarkInUse(block, newBytes, newCapacity);
    return block;
  }
  // To another class, from a smaller or larger one, or from a large block.
  void* moved = Allocate(newBytes);
  std::memcpy(moved, block, std::min(oldBytes, newBytes));
  Free(block, oldBytes);
  return moved;
}

void Free(void* block, std::size_t bytes) {
  if (bytes > kLargestPooledBlock) {
    HeapFree(block, bytes);
    return;
  }
  Keep(ClassOf(bytes), static_cast<Block*>(block));
}

void ReleaseIdleBlocks() {
  if (ThreadCache* own = cache; own != nullptr && own != CacheGone()) {
    for (int c = 0; c < kClassCount; ++c) {
      FreeAll(own->lists[c], c);
      own->lists[c] = {};
    }
  }
  for (int c = 0; c < kClassCount; ++c) {
    Depot& depot = depots[c];
    List batches[kDepotBatches];
    int count = 0;
    {
      const std::lock_guard lock(depot.mutex);
      count = depot.count;
      std::copy_n(depot.batches, count, batches);
      depot.count = 0;
    }
    for (int i = 0; i < count; ++i) FreeAll(batches[i], c);
  }
}

HeapFigures ReadHeapFigures() {
  return {heldBytes.load(), peakHeldBytes.load(), heapCalls.load()};
}

void ResetPeakHeldBytes() { peakHeldBytes.store(heldBytes.load()); }

}  // namespace dorvane::bignum
