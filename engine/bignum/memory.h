// GMP's memory: allocation functions that serve small blocks from pools kept
// by each thread, and end the process when the system has no more memory.
//
// Why: the binary splitting of a series makes about a million allocations
// and half a million reallocations of blocks under a kilobyte per million
// digits, from every thread at once. A heap with one lock (Wine's, and any
// heap under enough threads) then makes the threads wait for each other.
// Here a block of up to kLargestPooledBlock bytes is taken from a free list
// of the calling thread; the heap is asked only when that list and a shared
// depot are empty.
//
// How the blocks are kept:
// - A small request is rounded up to one of kClassCount size classes (16,
//   32, ... 128 bytes, then four classes for every doubling up to 4096);
//   each block of the pools is one malloc block of its class's capacity.
//   Blocks of a class are interchangeable, so a block freed by another
//   thread than the one that took it (GMP integers move between threads in
//   the series' merge) simply joins the freeing thread's list.
// - Each thread keeps at most about 64 KiB a class; above, half of its list
//   goes to the depot in one batch. An empty list takes one batch back.
//   A thread that ends gives all its blocks to the depot. The depot keeps a
//   bounded number of batches a class and gives the rest back to the heap.
// - A larger block is malloc's, realloc's and free's directly.
//
// GMP passes the size of a block to the functions that reallocate and free
// it; the class is worked out from that size, so a block needs no header.
// That is also why the functions must be installed before GMP allocates
// anything: a block from another allocator would be taken for one of the
// capacity of its class.
//
// When the heap refuses a block, the idle blocks of the pools are given
// back and the request is tried once more; when it fails again the handler
// is called with the size asked for. GMP cannot go on after a failed
// allocation (the functions must not return without memory, and an
// exception thrown through GMP has undefined results), so the handler ends
// the process; without one, std::abort does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace dorvane::bignum {

// Ends the process after an allocation of `bytes` failed; never returns.
// Called on the thread whose allocation failed, while the other threads
// run on.
using OutOfMemoryHandler = void (*)(std::size_t bytes);

// Makes the functions below GMP's memory functions and sets the handler
// (nullptr: std::abort). Call at the start of the program, before GMP
// allocates; calling it again only changes the handler.
void UseGmpPools(OutOfMemoryHandler handler);

// The largest request served from the pools, and the number of classes.
inline constexpr std::size_t kLargestPooledBlock = 4096;
inline constexpr int kClassCount = 28;

// The capacity of the class that serves a request of `bytes` (the smallest
// class capacity not below it; 16 for 0); 0 above kLargestPooledBlock.
std::size_t PooledCapacity(std::size_t bytes);

// GMP's three functions, with its contract: Reallocate and Free get the
// size the block was last allocated or reallocated with. Any thread may
// free or reallocate any block. They never return nullptr.
void* Allocate(std::size_t bytes);
void* Reallocate(void* block, std::size_t oldBytes, std::size_t newBytes);
void Free(void* block, std::size_t bytes);

// The end of a computation whose memory ran out outside GMP (our products'
// scratch), the same as inside it: the handler with the size asked for;
// where no handler is set (a test's program), std::bad_alloc.
[[noreturn]] void RefuseMemory(std::size_t bytes);

// Allocate, but nullptr where the heap refuses, for the callers that can go
// on without the memory.
void* TryAllocate(std::size_t bytes);

// The pools for the containers beside GMP's integers (the factor lists of
// the series' terms, allocated and freed as often as the integers): a
// standard allocator that throws std::bad_alloc where the heap refuses.
template <typename T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() = default;
  template <typename U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) {
      throw std::bad_array_new_length();
    }
    void* block = TryAllocate(n * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t n) noexcept {
    Free(block, n * sizeof(T));
  }
  friend bool operator==(const PoolAllocator&, const PoolAllocator&) {
    return true;
  }
};

// Gives the idle blocks back to the heap: the calling thread's and the
// depot's (other threads keep theirs).
void ReleaseIdleBlocks();

// The heap as these functions use it, for tests and measurements.
struct HeapFigures {
  // Bytes held from the heap now and at the most: blocks in use and idle
  // blocks of the pools, at their capacities.
  std::uint64_t heldBytes = 0;
  std::uint64_t peakHeldBytes = 0;
  // Calls of malloc, realloc and free made so far.
  std::uint64_t heapCalls = 0;
};
HeapFigures ReadHeapFigures();
// Starts a new peak from the bytes held now.
void ResetPeakHeldBytes();

}  // namespace dorvane::bignum
