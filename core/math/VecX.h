// Variable-size float vector. Its storage is owned (heap), borrowed from the caller (allocated
// -1, never freed or replaced) or a block of the process-wide temporary ring that operator
// results live in. Every block is 16-byte aligned and padded with zeros to whole groups of four
// floats, so the SIMD processor can work on four floats at a time with no tail code.
// Also here: the temporary ring itself and the scratch storage of the numerical routines.
#ifndef VX_CORE_MATH_VECX_H
#define VX_CORE_MATH_VECX_H

#include "core/lib/Lib.h"

// Floats needed for count elements: count rounded up to a multiple of four.
inline int vxPaddedFloatCount(int count) { return (count + 3) & ~3; }

// A ring of 1024 floats from which the operator results of one type take their storage. The
// index moves forward with every block and wraps to the start when the rest does not fit; an
// assignment resets it. Blocks handed out stay marked as live until their holder lets them go,
// and a request that would overlap a live block (or exceed the ring) is refused: the caller then
// takes heap storage, so a temporary that is still held is never overwritten.
// Zero-initialised static storage: usable before any constructor runs.
class vxTempRing {
public:
    static const int SIZE = 1024;

    // A block of count floats (a multiple of four), or null when it would overlap a live block.
    float* Take(int count);
    // Marks the block as free again. block must have come from Take with the same count.
    void Give(const float* block, int count);
    // True for addresses from the ring start up to and including its end.
    bool Contains(const float* p) const;
    void Reset() { index = 0; }
    int Index() const { return index; }

private:
    alignas(16) float floats[SIZE];
    int index;
    byte live[SIZE / 4];  // one flag per group of four floats
};

// Scratch storage of one numerical routine, 16-byte aligned: inside the object, so on the
// caller's stack, up to 4 KB; from the heap above that, so that a large matrix cannot overflow
// the stack. The library's work vectors and matrices borrow it.
class vxScratch16 {
public:
    explicit vxScratch16(int byteCount);
    ~vxScratch16();

    float* Floats() { return static_cast<float*>(block); }
    int* Ints() { return static_cast<int*>(block); }
    byte* Bytes() { return static_cast<byte*>(block); }

private:
    static const int LOCAL_BYTES = 4096;
    alignas(16) byte local[LOCAL_BYTES];
    void* block;

    vxScratch16(const vxScratch16&) = delete;
    vxScratch16& operator=(const vxScratch16&) = delete;
};

class vxVecX {
public:
    vxVecX() : size(0), allocated(0), data(nullptr) {}
    explicit vxVecX(int length);
    vxVecX(int length, float* block);  // borrows block, as SetData
    vxVecX(const vxVecX& a);           // an owned copy, made by assignment
    vxVecX(vxVecX&& a);                // takes over a's storage of whatever kind
    ~vxVecX() { Release(); }

    // Copies a's elements; resets the vector ring index, which frees the temporaries.
    vxVecX& operator=(const vxVecX& a);

    float operator[](int index) const { return data[index]; }
    float& operator[](int index) { return data[index]; }

    // Results are temporaries: consume them before the next vector assignment.
    vxVecX operator-() const;
    vxVecX operator+(const vxVecX& a) const;
    vxVecX operator-(const vxVecX& a) const;
    vxVecX operator*(float a) const;
    float operator*(const vxVecX& a) const;  // dot product
    friend vxVecX operator*(float a, const vxVecX& b) { return b * a; }
    vxVecX& operator+=(const vxVecX& a);
    vxVecX& operator-=(const vxVecX& a);
    vxVecX& operator*=(float a);

    bool Compare(const vxVecX& a) const;
    bool Compare(const vxVecX& a, float epsilon) const;
    bool operator==(const vxVecX& a) const { return Compare(a); }
    bool operator!=(const vxVecX& a) const { return !Compare(a); }

    // Resizes without keeping the elements when a new block is needed; never shrinks the block
    // and never replaces borrowed storage.
    void SetSize(int newSize);
    // Uses the caller's 16-byte aligned block, which must hold the padded count.
    void SetData(int length, float* block);
    // Takes a block of the vector ring (or the heap when the ring cannot give one).
    void SetTempSize(int length);
    // Frees owned heap storage; leaves borrowed and ring storage alone. The vector is then empty.
    void Release();

    void Zero();
    void Zero(int length);
    void Negate();
    // Values in [lower, upper) from the engine's 15-bit generator started at seed.
    void Random(int seed, float lower = 0.0f, float upper = 1.0f);
    void Random(int length, int seed, float lower = 0.0f, float upper = 1.0f);

    int GetSize() const { return size; }
    int GetAllocated() const { return allocated; }  // -1 for borrowed storage
    const float* ToFloatPtr() const { return data; }
    float* ToFloatPtr() { return data; }
    const char* ToString(int precision = 2) const;

    // The index of the vector ring, for checks of the ring's use.
    static int TempRingIndex();

private:
    int size;
    int allocated;
    float* data;

    void ZeroTail();
};

// A work vector of the library: a vxVecX borrowing scratch storage of the calling function.
class vxWorkVecX : public vxVecX {
public:
    explicit vxWorkVecX(int length) : block(vxPaddedFloatCount(length) * static_cast<int>(sizeof(float))) {
        SetData(length, block.Floats());
    }
    using vxVecX::operator=;
    vxWorkVecX& operator=(const vxWorkVecX& a) {
        vxVecX::operator=(a);
        return *this;
    }

private:
    vxScratch16 block;
};

#endif
