/*
 * Replaces the C allocation functions with wrappers that forward to glibc's __libc_ entry points.
 * The wrappers keep two process-wide atomic counters: the bytes in use, as measured by
 * malloc_usable_size, and the highest value that count has reached. Under AddressSanitizer the
 * macro is 0 and no wrapper is defined, so heapCounted returns false and both counters stay at
 * zero. Every update is a relaxed atomic operation, which keeps each update whole but does not
 * order it against other memory accesses.
 */
#include "heap_counter.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#if defined(__SANITIZE_ADDRESS__)
#define CARBONET_HEAP_COUNTER 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CARBONET_HEAP_COUNTER 0
#endif
#endif
#ifndef CARBONET_HEAP_COUNTER
#define CARBONET_HEAP_COUNTER 1
#endif

namespace {
std::atomic<long long> inUse{0};
std::atomic<long long> peak{0};
}  // namespace

namespace bench {
bool heapCounted() { return CARBONET_HEAP_COUNTER != 0; }
long long heapInUse() { return inUse.load(std::memory_order_relaxed); }
long long heapPeak() { return peak.load(std::memory_order_relaxed); }
void resetHeapPeak() { peak.store(inUse.load(std::memory_order_relaxed), std::memory_order_relaxed); }
}  // namespace bench

#if CARBONET_HEAP_COUNTER

extern "C" {
void* __libc_malloc(std::size_t);
void __libc_free(void*);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {

// fetch_add returns the total before the add, so the size is added again to get the new total; the
// loop raises peak only while now exceeds it, retrying when another thread has changed peak in
// between.
void* counted(void* p) {
  if (p) {
    const long long now = inUse.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed) +
                          static_cast<long long>(malloc_usable_size(p));
    long long top = peak.load(std::memory_order_relaxed);
    while (now > top && !peak.compare_exchange_weak(top, now, std::memory_order_relaxed)) {
    }
  }
  return p;
}

void uncount(void* p) {
  if (p) inUse.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
}

}  // namespace

extern "C" {

void* malloc(std::size_t n) { return counted(__libc_malloc(n)); }
void free(void* p) {
  uncount(p);
  __libc_free(p);
}
void* calloc(std::size_t n, std::size_t size) { return counted(__libc_calloc(n, size)); }
// The old usable size is read before the call because p may be invalid after a successful realloc;
// e.g. growing a block of 24 usable bytes into one of 40 adds 16 to inUse, while a failure changes
// nothing.
void* realloc(void* p, std::size_t n) {
  if (!p) return malloc(n);
  if (n == 0) {
    free(p);
    return nullptr;
  }
  const long long before = static_cast<long long>(malloc_usable_size(p));
  void* q = __libc_realloc(p, n);
  if (!q) return nullptr;  // p is still allocated
  inUse.fetch_sub(before, std::memory_order_relaxed);
  return counted(q);
}
void* memalign(std::size_t alignment, std::size_t n) { return counted(__libc_memalign(alignment, n)); }
void* aligned_alloc(std::size_t alignment, std::size_t n) { return memalign(alignment, n); }
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
  // The alignment must be a power of two and at least sizeof(void*); e.g. 48 fails because 48 & 47
  // is 32.
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = memalign(alignment, n);
  if (!p && n) return ENOMEM;
  *out = p;
  return 0;
}
void* valloc(std::size_t n) { return memalign(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), n); }
void* pvalloc(std::size_t n) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // The size is rounded up to whole pages, e.g. 5000 bytes with 4096-byte pages becomes 8192.
  return memalign(page, (n + page - 1) / page * page);
}

}  // extern "C"

#endif
