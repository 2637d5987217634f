// Pages of their own for large blocks: anonymous mappings where the host has them, so that the
// pages go back to the system at once when the block is freed.
#include "framework/System.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#define VX_HAS_ANONYMOUS_PAGES 1
#endif

void* Sys_AllocPages(size_t bytes) {
#if defined(VX_HAS_ANONYMOUS_PAGES)
    if (bytes == 0) {
        return nullptr;
    }
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
#else
    (void)bytes;
    return nullptr;
#endif
}

void Sys_FreePages(void* block, size_t bytes) {
#if defined(VX_HAS_ANONYMOUS_PAGES)
    if (block) {
        munmap(block, bytes);
    }
#else
    (void)block;
    (void)bytes;
#endif
}
