// vxList: the engine's growable array. Its size grows in steps of the granularity and is
// released only by Clear and Resize; elements are constructed objects (SetNumUninitialized
// aside), so element types with their own storage (strings) are copied by assignment.
//
// Growing by a fixed step would copy the whole list every few appends, so filling a large list
// would cost the square of its length. Append and SetNum therefore reserve geometrically
// behind the size: the size (what NumAllocated answers) still moves in granularity steps, and
// a step that fits the reserve moves nothing. Resize, copies and SetGranularity allocate
// exactly what they ask for.
#ifndef VX_CORE_LIB_LIST_H
#define VX_CORE_LIB_LIST_H

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "core/lib/Lib.h"

// Element types whose lists may be sized unconstructed (SetNumUninitialized): plain records that
// their writers set whole, each named by a specialisation beside it.
template <class T>
struct vxListUnconstructedRecords : std::false_type {};

template <class T>
class vxList {
public:
    typedef int cmp_t(const T* a, const T* b);

    explicit vxList(int newGranularity = 16);
    vxList(const vxList& other);
    ~vxList();
    vxList& operator=(const vxList& other);

    void Clear();
    // Exchanges the two lists' elements and storage; nothing is copied or allocated.
    void Swap(vxList& other);
    int Num() const { return num; }
    int NumAllocated() const { return size; }
    int GetGranularity() const { return granularity; }
    void SetGranularity(int newGranularity);

    // Range-checked only in the debug build: callers keep indices in 0 to Num() - 1.
    T& operator[](int index) {
        VX_ASSERT(index >= 0 && index < num);
        return list[index];
    }
    const T& operator[](int index) const {
        VX_ASSERT(index >= 0 && index < num);
        return list[index];
    }

    void Resize(int newSize);
    int Append(const T& element);
    // Inserts before index (held to 0..Num()), moving the later elements up by one.
    int Insert(const T& element, int index = 0);
    // Sets the element count; storage grows in whole granularity steps and new slots hold
    // default-constructed elements. Shrinking keeps the storage.
    void SetNum(int newNum);
    // Sizes the list to exactly newNum elements for a caller that then writes every one: the
    // old elements are dropped and each new one is constructed once, by the array, where
    // SetNum would assign it again. A plain type (a byte, an int) holds no set value until it
    // is written. 0 or less empties the list.
    void SetNumToWrite(int newNum);
    // SetNumToWrite without even the one construction, for plain records (trivially copyable,
    // nothing to destroy) whose every field the caller then writes: a record with default
    // member values would otherwise be filled with them only to be written over.
    void SetNumUninitialized(int newNum);
    bool RemoveIndex(int index);
    void Sort(cmp_t* compare);

private:
    int num;
    int size;
    int granularity;
    T* list;
    int capacity;  // constructed elements in list; size <= capacity

    // The records that may be handed out unconstructed live in storage from operator new[] with
    // their elements constructed in it, so that such storage is freed the same way as any
    // other; every other type in new[] arrays.
    static const bool RAW_STORAGE = vxListUnconstructedRecords<T>::value;
    // Storage for them (freed by operator delete[]), with n default-initialised elements or none.
    static T* AllocateConstructed(int n);
    static T* AllocateUnconstructed(int n);
    // Every list's storage is made and freed through these two, each in its type's own way.
    static T* NewArray(int n);
    static void DeleteArray(T* elements);

    // Sets size to newSize (more than size), within the reserve when it fits.
    void Grow(int newSize);
    void SiftDown(cmp_t* compare, int root, int count);
};

template <class T>
vxList<T>::vxList(int newGranularity) : num(0), size(0), granularity(newGranularity), list(nullptr), capacity(0) {}

template <class T>
vxList<T>::vxList(const vxList& other) : num(0), size(0), granularity(16), list(nullptr), capacity(0) {
    *this = other;
}

template <class T>
vxList<T>::~vxList() {
    Clear();
}

template <class T>
vxList<T>& vxList<T>::operator=(const vxList& other) {
    // Clearing first would destroy the source of a self-assignment.
    if (this == &other) {
        return *this;
    }
    Clear();
    num = other.num;
    size = other.size;
    granularity = other.granularity;
    if (size != 0) {
        list = NewArray(size);
        capacity = size;
        for (int i = 0; i < num; i++) {
            list[i] = other.list[i];
        }
    }
    return *this;
}

template <class T>
void vxList<T>::Clear() {
    DeleteArray(list);
    list = nullptr;
    num = 0;
    size = 0;
    capacity = 0;
}

template <class T>
void vxList<T>::Swap(vxList& other) {
    std::swap(num, other.num);
    std::swap(size, other.size);
    std::swap(granularity, other.granularity);
    std::swap(list, other.list);
    std::swap(capacity, other.capacity);
}

// An allocated list shrinks or grows to the smallest multiple of the new step that holds num.
// A step of 0 or less is only recorded: there is nothing to round to, and Append takes it as 16.
template <class T>
void vxList<T>::SetGranularity(int newGranularity) {
    granularity = newGranularity;
    if (list == nullptr || granularity <= 0) {
        return;
    }
    int newSize = num + granularity - 1;
    newSize -= newSize % granularity;
    if (newSize != size) {
        Resize(newSize);
    }
}

template <class T>
void vxList<T>::Resize(int newSize) {
    if (newSize <= 0) {
        Clear();
        return;
    }
    if (newSize == size) {
        return;
    }
    T* oldList = list;
    size = newSize;
    if (num > size) {
        num = size;
    }
    list = NewArray(size);
    capacity = size;
    for (int i = 0; i < num; i++) {
        list[i] = oldList[i];
    }
    DeleteArray(oldList);
}

// The slots between size and capacity were constructed with the array and never written
// (everything else allocates exactly), so taking them in holds default-constructed elements
// just as a new array would. Beyond the reserve the array grows by half, at least to newSize.
template <class T>
void vxList<T>::Grow(int newSize) {
    VX_ASSERT(newSize > size);
    if (newSize <= capacity) {
        size = newSize;
        return;
    }
    long long reserve = static_cast<long long>(capacity) + capacity / 2;
    if (reserve < newSize) {
        reserve = newSize;
    } else if (reserve > 0x7fffffff) {
        reserve = 0x7fffffff;
    }
    T* oldList = list;
    list = NewArray(static_cast<int>(reserve));
    capacity = static_cast<int>(reserve);
    for (int i = 0; i < num; i++) {
        list[i] = std::move(oldList[i]);
    }
    DeleteArray(oldList);
    size = newSize;
}

template <class T>
int vxList<T>::Append(const T& element) {
    if (list == nullptr) {
        Resize(granularity);
    }
    if (num == size) {
        if (granularity <= 0) {
            granularity = 16;
        }
        // The element may live in this list: copy it before the storage moves.
        T copy = element;
        // The first multiple of the granularity above size.
        Grow((size + granularity) / granularity * granularity);
        list[num] = std::move(copy);
        num++;
        return num - 1;
    }
    list[num] = element;
    num++;
    return num - 1;
}

template <class T>
int vxList<T>::Insert(const T& element, int index) {
    if (index < 0) {
        index = 0;
    }
    if (index > num) {
        index = num;
    }
    T copy = element;
    Append(copy);
    for (int k = num - 1; k > index; k--) {
        list[k] = std::move(list[k - 1]);
    }
    list[index] = std::move(copy);
    return index;
}

template <class T>
void vxList<T>::SetNum(int newNum) {
    if (newNum <= 0) {
        num = 0;
        return;
    }
    if (newNum > size) {
        const long long step = granularity > 0 ? granularity : 16;
        long long newSize = newNum + step - 1;
        newSize -= newSize % step;
        Grow(newSize > 0x7fffffff ? newNum : static_cast<int>(newSize));
    }
    if (std::is_trivial<T>::value) {
        // One fill the compiler can make a memset: stores through a byte list's own pointer
        // would otherwise reload it element by element.
        if (newNum > num) {
            std::fill_n(list + num, newNum - num, T());
        }
    } else {
        for (int i = num; i < newNum; i++) {
            list[i] = T();
        }
    }
    num = newNum;
}

template <class T>
void vxList<T>::SetNumToWrite(int newNum) {
    Clear();
    if (newNum <= 0) {
        return;
    }
    list = NewArray(newNum);
    capacity = newNum;
    size = newNum;
    num = newNum;
}

// Tests set a byte here that SetNumUninitialized stores over the storage it hands out, so that
// a field a writer leaves unset shows in what it writes; below 0, the storage stays as the
// allocator gave it.
inline int vxListUninitializedFill = -1;

template <class T>
void vxList<T>::SetNumUninitialized(int newNum) {
    static_assert(RAW_STORAGE, "only records named by vxListUnconstructedRecords are handed out unconstructed");
    Clear();
    if (newNum <= 0) {
        return;
    }
    list = AllocateUnconstructed(newNum);
    if (vxListUninitializedFill >= 0) {
        memset(static_cast<void*>(list), vxListUninitializedFill, sizeof(T) * static_cast<size_t>(newNum));
    }
    capacity = newNum;
    size = newNum;
    num = newNum;
}

template <class T>
T* vxList<T>::AllocateUnconstructed(int n) {
    static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value &&
                      alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                  "a record handed out unconstructed is plain: copied as bytes, nothing to destroy");
    VX_ASSERT(n > 0);
    // The check new[] makes itself: a count whose bytes wrap throws rather than allocating short.
    if (static_cast<size_t>(n) > static_cast<size_t>(-1) / sizeof(T)) {
        throw std::bad_array_new_length();
    }
    return static_cast<T*>(::operator new[](sizeof(T) * static_cast<size_t>(n)));
}

template <class T>
T* vxList<T>::NewArray(int n) {
    if constexpr (RAW_STORAGE) {
        return AllocateConstructed(n);
    } else {
        return new T[n];
    }
}

template <class T>
void vxList<T>::DeleteArray(T* elements) {
    if constexpr (RAW_STORAGE) {
        ::operator delete[](elements);
    } else {
        delete[] elements;
    }
}

template <class T>
T* vxList<T>::AllocateConstructed(int n) {
    T* elements = AllocateUnconstructed(n);
    for (int i = 0; i < n; i++) {
        new (elements + i) T;  // default-initialised, as new T[n] would leave it
    }
    return elements;
}

// Returns false, changing nothing, for an index outside 0 to num - 1.
template <class T>
bool vxList<T>::RemoveIndex(int index) {
    if (index < 0 || index >= num) {
        return false;
    }
    num--;
    for (int i = index; i < num; i++) {
        list[i] = list[i + 1];
    }
    return true;
}

// Heap sort of the first num elements. Elements move by assignment, never as raw bytes (a
// string may point into its own inline buffer), and every access stays inside the array
// whatever the comparison answers. Like the C library's quicksort it is not stable.
template <class T>
void vxList<T>::Sort(cmp_t* compare) {
    for (int root = num / 2 - 1; root >= 0; root--) {
        SiftDown(compare, root, num);
    }
    for (int end = num - 1; end > 0; end--) {
        std::swap(list[0], list[end]);
        SiftDown(compare, 0, end);
    }
}

// Sinks list[root] below its larger children within the heap of the first count elements.
template <class T>
void vxList<T>::SiftDown(cmp_t* compare, int root, int count) {
    for (;;) {
        int child = 2 * root + 1;
        if (child >= count) {
            return;
        }
        if (child + 1 < count && compare(&list[child], &list[child + 1]) < 0) {
            child++;
        }
        if (compare(&list[root], &list[child]) >= 0) {
            return;
        }
        std::swap(list[root], list[child]);
        root = child;
    }
}

#endif
