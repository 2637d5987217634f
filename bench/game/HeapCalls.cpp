// The counting allocator: every allocation entry point of the C library, passed on to glibc.
#include "bench/game/HeapCalls.h"

#include <cerrno>
#include <cstddef>

// Counts heap requests by defining the C allocation functions in the program itself, each adding
// one to this shared counter and then calling glibc's __libc_ function, which avoids calling
// itself. The blocks come from glibc's own heap, so its free can release them. Relaxed order is
// enough, as the counter guards no other data.
std::atomic<long> heapCalls{0};

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* ptr, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size) {
    heapCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    heapCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* ptr, size_t size) {
    heapCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(ptr, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    heapCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
void* memalign(size_t alignment, size_t size) {
    heapCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
// Failure is reported by the return value, as POSIX asks, and leaves *out untouched.
int posix_memalign(void** out, size_t alignment, size_t size) {
    heapCalls.fetch_add(1, std::memory_order_relaxed);
    void* p = __libc_memalign(alignment, size);
    if (!p) {
        return ENOMEM;
    }
    *out = p;
    return 0;
}
}
