// Storage, temporaries and arithmetic of the variable-size vector; the temporary ring and the
// scratch blocks shared with the variable-size matrix.
#include "core/math/VecX.h"

#include <cmath>
#include <cstring>
#include <functional>

#include "core/lib/Heap.h"
#include "core/lib/Str.h"
#include "core/simd/Simd.h"

// Static storage, zero before any constructor runs: vectors made during static initialisation
// may already take temporaries.
static vxTempRing vecXTempRing;

// vxTempRing

float* vxTempRing::Take(int count) {
    // A count above 1024 cannot fit even in an empty ring, so the caller must use the heap.
    if (count > SIZE) {
        return nullptr;
    }
    // A block never straddles the end: it wraps to the start instead.
    const int start = (index + count <= SIZE) ? index : 0;
    // With index 1020 and count 8, the block would end at 1028, so start becomes 0 and groups 0
    // and 1 are tested. A refusal returns before the flags or index change.
    const int firstGroup = start / 4;
    const int endGroup = (start + count) / 4;
    for (int g = firstGroup; g < endGroup; g++) {
        if (live[g]) {
            return nullptr;
        }
    }
    memset(live + firstGroup, 1, endGroup - firstGroup);
    index = start + count;
    return floats + start;
}

void vxTempRing::Give(const float* block, int count) {
    const int start = static_cast<int>(block - floats);
    // Clamping to SIZE keeps the memset inside the live flags.
    const int end = start + count < SIZE ? start + count : SIZE;
    if (end > start) {
        memset(live + start / 4, 0, (end - start) / 4);
    }
}

// The end address counts as inside because an empty block taken at index 1024 has exactly that
// address and must not reach Mem_Free16. std::less gives a total order even for pointers into
// unrelated blocks.
bool vxTempRing::Contains(const float* p) const {
    std::less<const float*> before;
    return !before(p, floats) && !before(floats + SIZE, p);
}

// vxScratch16

vxScratch16::vxScratch16(int byteCount) {
    if (byteCount <= LOCAL_BYTES) {
        block = local;
    } else {
        block = Mem_Alloc16(byteCount);
    }
}

vxScratch16::~vxScratch16() {
    // Comparing with local is the only record of where the block came from, which is one reason
    // copying is deleted: a copy would point into another object.
    if (block != local) {
        Mem_Free16(block);
    }
}

// vxVecX storage

vxVecX::vxVecX(int length) : size(0), allocated(0), data(nullptr) { SetSize(length); }

vxVecX::vxVecX(int length, float* block) : size(0), allocated(0), data(nullptr) { SetData(length, block); }

vxVecX::vxVecX(const vxVecX& a) : size(0), allocated(0), data(nullptr) { *this = a; }

// Emptying the source leaves its destructor nothing to release. A ring block keeps its live flag
// and is given back by the new holder.
vxVecX::vxVecX(vxVecX&& a) : size(a.size), allocated(a.allocated), data(a.data) {
    a.size = 0;
    a.allocated = 0;
    a.data = nullptr;
}

vxVecX& vxVecX::operator=(const vxVecX& a) {
    if (this != &a) {
        SetSize(a.size);
        // Copying whole groups of four also carries over the source's zero padding.
        simdProcessor->Copy16(data, a.data, vxPaddedFloatCount(a.size));
    }
    // Only the index returns to 0; live flags stay set. If a held temporary covers the first
    // groups, the next Take there is refused and SetTempSize falls back to the heap.
    vecXTempRing.Reset();
    return *this;
}

void vxVecX::Release() {
    if (data && allocated != -1) {
        if (vecXTempRing.Contains(data)) {
            vecXTempRing.Give(data, allocated);
        } else {
            Mem_Free16(data);
        }
    }
    size = 0;
    allocated = 0;
    data = nullptr;
}

void vxVecX::ZeroTail() {
    const int padded = vxPaddedFloatCount(size);
    for (int i = size; i < padded; i++) {
        data[i] = 0.0f;
    }
}

void vxVecX::SetSize(int newSize) {
    const int padded = vxPaddedFloatCount(newSize);
    // Borrowed storage has allocated -1 and is kept whatever the size, so the caller's block must
    // already hold the padded count. Otherwise a block is replaced only when too small: 5 elements
    // take 8 floats, and growing to 8 reuses them.
    if (padded > allocated && allocated != -1) {
        Release();
        data = static_cast<float*>(Mem_Alloc16(padded * static_cast<int>(sizeof(float))));
        allocated = padded;
    }
    size = newSize;
    ZeroTail();
}

void vxVecX::SetData(int length, float* block) {
    Release();
    data = block;
    allocated = -1;
    size = length;
    // This writes to the caller's block: for length 5, floats 5 to 7 become zero.
    ZeroTail();
}

void vxVecX::SetTempSize(int length) {
    const int padded = vxPaddedFloatCount(length);
    // Releasing first clears this vector's own live flags, so its old ring block cannot cause the
    // refusal.
    Release();
    data = vecXTempRing.Take(padded);
    if (!data) {
        // The ring would overwrite a temporary still in use: this one lives on the heap and is
        // freed with its holder.
        data = static_cast<float*>(Mem_Alloc16(padded * static_cast<int>(sizeof(float))));
    }
    allocated = padded;
    size = length;
    ZeroTail();
}

int vxVecX::TempRingIndex() { return vecXTempRing.Index(); }

// vxVecX arithmetic

vxVecX vxVecX::operator-() const {
    vxVecX m;
    m.SetTempSize(size);
    for (int i = 0; i < size; i++) {
        m.data[i] = -data[i];
    }
    return m;
}

vxVecX vxVecX::operator+(const vxVecX& a) const {
    vxVecX m;
    m.SetTempSize(size);
    // The result takes this vector's size, so a must have at least that many elements.
    simdProcessor->Add16(m.data, data, a.data, size);
    return m;
}

vxVecX vxVecX::operator-(const vxVecX& a) const {
    vxVecX m;
    m.SetTempSize(size);
    simdProcessor->Sub16(m.data, data, a.data, size);
    return m;
}

vxVecX vxVecX::operator*(float a) const {
    vxVecX m;
    m.SetTempSize(size);
    simdProcessor->Mul16(m.data, data, a, size);
    return m;
}

float vxVecX::operator*(const vxVecX& a) const {
    float sum;
    simdProcessor->Dot(sum, data, a.data, size);
    return sum;
}

vxVecX& vxVecX::operator+=(const vxVecX& a) {
    simdProcessor->AddAssign16(data, a.data, size);
    return *this;
}

vxVecX& vxVecX::operator-=(const vxVecX& a) {
    simdProcessor->SubAssign16(data, a.data, size);
    return *this;
}

vxVecX& vxVecX::operator*=(float a) {
    simdProcessor->MulAssign16(data, a, size);
    return *this;
}

bool vxVecX::Compare(const vxVecX& a) const {
    if (size != a.size) {
        return false;
    }
    for (int i = 0; i < size; i++) {
        if (data[i] != a.data[i]) {
            return false;
        }
    }
    return true;
}

bool vxVecX::Compare(const vxVecX& a, float epsilon) const {
    if (size != a.size) {
        return false;
    }
    for (int i = 0; i < size; i++) {
        // A difference equal to epsilon still counts as a match.
        if (std::fabs(data[i] - a.data[i]) > epsilon) {
            return false;
        }
    }
    return true;
}

void vxVecX::Zero() { simdProcessor->Zero16(data, vxPaddedFloatCount(size)); }

void vxVecX::Zero(int length) {
    SetSize(length);
    Zero();
}

void vxVecX::Negate() { simdProcessor->Negate16(data, size); }

void vxVecX::Random(int seed, float lower, float upper) {
    uint32_t state = static_cast<uint32_t>(seed);
    const float range = upper - lower;
    for (int i = 0; i < size; i++) {
        // Same recurrence as vxRandomGenerator. Seed 0 with the default range gives states 1 and
        // 69070, whose low 15 bits are 1 and 3534, so the first elements are 1/32768 and about
        // 0.108.
        state = 69069u * state + 1u;
        data[i] = lower + static_cast<float>(state & 0x7fff) * range / 32768.0f;
    }
}

void vxVecX::Random(int length, int seed, float lower, float upper) {
    SetSize(length);
    Random(seed, lower, upper);
}

const char* vxVecX::ToString(int precision) const { return vxStr::FloatArrayToString(data, size, precision); }
