// Large temporary buffers of one operation: from the stack below the limit that
// "AOS4_maxAllocStackMemory" sets, from the heap (announced on the console) otherwise. A heap
// buffer belongs to a holder object on the caller's stack, which releases it when the
// operation's scope ends, also when an error unwinds it.
#ifndef VX_RENDERER_SHADOWS_ALLOCA16_H
#define VX_RENDERER_SHADOWS_ALLOCA16_H

#include <alloca.h>
#include <cstdint>

class vxCVar;
extern vxCVar AOS4_maxAllocStackMemory;

class vxTempBuffer {
public:
    vxTempBuffer() : heapBlock(nullptr) {}
    ~vxTempBuffer() { Release(); }

    // Whether a buffer of bytes comes from the stack under the current setting.
    static bool OnStack(int bytes);
    // A zero-filled heap block of bytes + 15, returned raised to 16 bytes.
    void* TakeHeap16(int bytes);
    // A zero-filled heap block of exactly bytes.
    void* TakeHeap(int bytes);
    // Frees a heap block, announcing it; nothing for a stack buffer.
    void Release();
    void* HeapBlock() const { return heapBlock; }

    static void* Align16(void* p) {
        return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(p) + 15) & ~static_cast<uintptr_t>(15));
    }

private:
    void* heapBlock;

    vxTempBuffer(const vxTempBuffer&) = delete;
    vxTempBuffer& operator=(const vxTempBuffer&) = delete;
};

// The stack path must run alloca in the caller's own frame, hence macros. Use them once per
// buffer and function, never inside a loop: stack space is only returned when the function ends.
// The size expression is evaluated more than once. A size of 0 or less yields a valid, empty
// buffer.
#define TempAlloca16(holder, bytes)                                                                                    \
    (vxTempBuffer::OnStack(bytes) ? vxTempBuffer::Align16(alloca(static_cast<size_t>((bytes) > 0 ? (bytes) : 0) + 15)) \
                                  : (holder).TakeHeap16(bytes))
#define TempAlloca(holder, bytes)                                                              \
    (vxTempBuffer::OnStack(bytes) ? alloca(static_cast<size_t>((bytes) > 0 ? (bytes) : 0) + 1) \
                                  : (holder).TakeHeap(bytes))
#define Alloca16(holder, bytes) TempAlloca16(holder, bytes)

inline void FreeHeapAlloca16(vxTempBuffer& holder) { holder.Release(); }

#endif
