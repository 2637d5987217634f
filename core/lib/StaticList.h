// vxStaticList: an array of fixed capacity held inside the object; it never allocates.
#ifndef VX_CORE_LIB_STATICLIST_H
#define VX_CORE_LIB_STATICLIST_H

#include "core/lib/Lib.h"

template <class T, int capacity>
class vxStaticList {
public:
    vxStaticList() : num(0) {}

    int Num() const { return num; }
    void Clear() { num = 0; }

    // Range-checked only in the debug build: callers keep indices in 0 to Num() - 1.
    T& operator[](int index) {
        VX_ASSERT(index >= 0 && index < num);
        return list[index];
    }
    const T& operator[](int index) const {
        VX_ASSERT(index >= 0 && index < num);
        return list[index];
    }

    // Returns the new element's index, or -1 without storing anything when the list is full.
    int Append(const T& element) {
        if (num >= capacity) {
            return -1;
        }
        list[num] = element;
        num++;
        return num - 1;
    }

private:
    int num;
    T list[capacity];
};

#endif
