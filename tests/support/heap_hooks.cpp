/*
 * Tracks the bytes the heap holds, the peak since BeginPeak, the count of blocks handed out and a
 * one-shot ceiling callback, all in relaxed atomics. The counts are fed either by the
 * AddressSanitizer allocator hooks or by a malloc of the program's own through CountTaken,
 * CountGivenBack and CountRefused.
 */
#include "tests/support/heap_hooks.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <limits>

#if defined(__SANITIZE_ADDRESS__)
// Set under gcc's AddressSanitizer macro or clang's address_sanitizer feature test.
#define GB_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GB_HEAP_HOOKS 1
#endif
#endif
#ifdef GB_HEAP_HOOKS
// The allocator's interface (gcc ships libasan without its header).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void*, size_t),
                                              void (*released)(const volatile void*));
int __sanitizer_get_ownership(const volatile void* block);
size_t __sanitizer_get_allocated_size(const volatile void* block);
}
#endif

namespace {

constexpr int64_t kNoCeiling = std::numeric_limits<int64_t>::max();
std::atomic<int64_t> gHeld{0};
std::atomic<int64_t> gPeak{0};
std::atomic<int64_t> gBlocks{0};
std::atomic<int64_t> gCeiling{kNoCeiling};
std::atomic<void (*)(int64_t)> gPassed{nullptr};
// Whether a malloc of the program's own counts (malloc_counter.cpp).
std::atomic<bool> gMallocCounts{false};

void RaisePeak(int64_t held) {
  int64_t peak = gPeak.load(std::memory_order_relaxed);
  // On failure, compare_exchange_weak reloads peak. The loop therefore ends once held is no longer
  // above it or the store succeeds.
  while (held > peak && !gPeak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
  }
  // Only the thread whose exchange finds the old ceiling calls passed. Because the ceiling is
  // lifted first, an allocation made inside passed cannot call it again.
  if (held > gCeiling.load(std::memory_order_relaxed) && gCeiling.exchange(kNoCeiling) != kNoCeiling) {
    // Another thread that passed it too finds the ceiling lifted.
    if (void (*passed)(int64_t) = gPassed.load()) passed(held);
  }
}

void Take(size_t size) {
  gBlocks.fetch_add(1, std::memory_order_relaxed);
  // fetch_add returns the old total: with 10 held, a 5-byte block raises the peak to 15.
  RaisePeak(gHeld.fetch_add(int64_t(size), std::memory_order_relaxed) + int64_t(size));
}

void GiveBack(size_t size) { gHeld.fetch_sub(int64_t(size), std::memory_order_relaxed); }

#ifdef GB_HEAP_HOOKS
void CountAllocation(const volatile void*, size_t size) { Take(size); }

void CountRelease(const volatile void* block) {
  // A block the allocator does not hold (freed twice, say) is the
  // sanitizer's to report.
  if (block && __sanitizer_get_ownership(block)) GiveBack(__sanitizer_get_allocated_size(block));
}
#endif

}  // namespace

namespace gbheap {

bool InstallHooks() {
#ifdef GB_HEAP_HOOKS
  // The static local installs once, even with concurrent first calls.
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(CountAllocation, CountRelease) != 0;
  return installed;
#else
  // Without the sanitizer this is true only after CountTaken has run at least once.
  return gMallocCounts.load(std::memory_order_relaxed);
#endif
}

int64_t BeginPeak() {
  const int64_t held = gHeld.load(std::memory_order_relaxed);
  gPeak.store(held, std::memory_order_relaxed);
  return held;
}

int64_t GetPeak() { return gPeak.load(std::memory_order_relaxed); }

int64_t Held() { return gHeld.load(std::memory_order_relaxed); }

int64_t BlocksTaken() { return gBlocks.load(std::memory_order_relaxed); }

void SetCeiling(int64_t ceiling, void (*passed)(int64_t held)) {
  gPassed.store(passed);
  gCeiling.store(ceiling, std::memory_order_relaxed);
}

void ClearCeiling() { gCeiling.store(kNoCeiling, std::memory_order_relaxed); }

void CountTaken(size_t bytes) {
  gMallocCounts.store(true, std::memory_order_relaxed);
  Take(bytes);
}

void CountGivenBack(size_t bytes) { GiveBack(bytes); }

void CountRefused(size_t bytes) {
  // The request is capped at half of int64_t's range. This keeps the sum from overflowing while
  // less than that is held, and the cap can still trip the ceiling.
  RaisePeak(gHeld.load(std::memory_order_relaxed) + int64_t(std::min<size_t>(bytes, size_t(kNoCeiling) / 2)));
}

}  // namespace gbheap
