// The C library's allocator, counted: this program's malloc, calloc and realloc replace the C
// library's (the C library supports replacing them) and hand on to its own.
#include "HeapCounter.h"

#include <atomic>

namespace {
std::atomic<size_t> heapAllocations{0};
}

size_t HeapAllocationCount() { return heapAllocations.load(std::memory_order_relaxed); }

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);

void* malloc(size_t size)
{
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size)
{
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}

void free(void* p) { __libc_free(p); }
}
