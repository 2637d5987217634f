// TEMPORARY until the core library's block heap lands: plain aligned blocks.
#ifndef VX_GAME_GAMESYS_TEMPBLOCKHEAP_H
#define VX_GAME_GAMESYS_TEMPBLOCKHEAP_H
#include "core/lib/Heap.h"
template <class T, int baseBlockSize, int minBlockSize>
class vxBlockHeap {
public:
    void Init() {}
    T* Alloc(int num) { return num <= 0 ? nullptr : static_cast<T*>(Mem_Alloc16((num + 15) & ~15)); }
    void Free(T* p) { if (p) Mem_Free16(p); }
    void Shutdown() {}
};
#endif
