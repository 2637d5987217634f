// The welding grids of the surface builders: a vector is looked up in the cells around it
// (shifted by half a cell, so a neighbour across a cell border is found too) and added to its
// own cell when no earlier representative lies within the distance.
//
// Representatives lie more than the distance apart (a later one would have found the earlier),
// and the cells looked in hold every representative within the distance as long as the
// distance is at most half a cell, which the builders' bounds margin of 64 distances gives. So
// a vector equal to a representative has that one as its only match: it is found by its bits
// first, and only other vectors walk the cells.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/math/Math.h"
#include "renderer/models/ModelLocal.h"

namespace {

const int GRID_CELLS = 32;

// Cell coordinate of a value; far-off values are kept near the grid, so the keys cannot
// overflow.
int CellCoordinate(float offset, float scale) {
    int k = vxMath::FloatToIntSat(offset * scale);
    if (k < -2) {
        k = -2;
    } else if (k > GRID_CELLS + 1) {
        k = GRID_CELLS + 1;
    }
    return k;
}

bool Near(const vxVec3& a, const vxVec3& b, float eps) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

bool Near(const vxVec2& a, const vxVec2& b, float eps) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps;
}

uint32_t Bits(float f) {
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// Positions often differ only in their high bits: mixed so that the low bits, which pick
// the chain, depend on all of them.
uint32_t Mix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

int ExactKey(const vxVec3& v) { return static_cast<int>(Mix(Bits(v.x) ^ Mix(Bits(v.y) ^ Mix(Bits(v.z))))); }

int ExactKey(const vxVec2& v) { return static_cast<int>(Mix(Bits(v.x) ^ Mix(Bits(v.y)))); }

// Equal values (a NaN equals nothing, as in the walk).
bool Same(const vxVec3& a, const vxVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool Same(const vxVec2& a, const vxVec2& b) { return a.x == b.x && a.y == b.y; }

// The representative equal to vectors[j] by its bits, or -1; none unless the distance is
// one the walk would weld equal vectors with, and small enough for the cells to hold every
// match.
template <typename vec_t>
int FindExact(const vxHashIndex& exact, const vec_t* vectors, int j, float eps, const vec_t& halfCell, int axes) {
    if (!(eps >= 0.0f)) {
        return -1;
    }
    for (int a = 0; a < axes; a++) {
        if (!(eps <= halfCell[a])) {
            return -1;
        }
    }
    for (int i = exact.First(ExactKey(vectors[j])); i >= 0; i = exact.Next(i)) {
        if (Same(vectors[i], vectors[j])) {
            return i;
        }
    }
    return -1;
}

}  // namespace

void vxNearVectorGrid3::Init(const vxVec3& minimum, const vxVec3& maximum) {
    hash.FreeAndResize(GRID_CELLS * GRID_CELLS * GRID_CELLS, 1024);
    exact.FreeAndResize(GRID_CELLS * GRID_CELLS * GRID_CELLS, 1024);
    min = minimum;
    max = maximum;
    cellCount = GRID_CELLS;
    for (int a = 0; a < 3; a++) {
        cellScale[a] = static_cast<float>(GRID_CELLS) / (maximum[a] - minimum[a]);
        halfCell[a] = (maximum[a] - minimum[a]) / 64.0f;
    }
}

int vxNearVectorGrid3::FindOrAdd(const vxVec3* vectors, int j, float eps) {
    const int same = FindExact(exact, vectors, j, eps, halfCell, 3);
    if (same >= 0) {
        return same;
    }
    const vxVec3& v = vectors[j];
    int k[3];
    for (int a = 0; a < 3; a++) {
        k[a] = CellCoordinate(v[a] - min[a] - halfCell[a], cellScale[a]);
    }
    for (int c = 0; c < 8; c++) {
        const int key = ((k[0] + (c & 1)) * cellCount + (k[1] + ((c >> 1) & 1))) * cellCount + (k[2] + ((c >> 2) & 1));
        for (int i = hash.First(key); i >= 0; i = hash.Next(i)) {
            if (Near(vectors[i], v, eps)) {
                return i;
            }
        }
    }
    for (int a = 0; a < 3; a++) {
        k[a] = CellCoordinate(v[a] - min[a], cellScale[a]);
    }
    hash.Add((k[0] * cellCount + k[1]) * cellCount + k[2], j);
    exact.Add(ExactKey(v), j);
    return j;
}

void vxNearVectorGrid2::Init(const vxVec2& minimum, const vxVec2& maximum) {
    hash.FreeAndResize(GRID_CELLS * GRID_CELLS, 1024);
    exact.FreeAndResize(GRID_CELLS * GRID_CELLS, 1024);
    min = minimum;
    max = maximum;
    cellCount = GRID_CELLS;
    for (int a = 0; a < 2; a++) {
        cellScale[a] = static_cast<float>(GRID_CELLS) / (maximum[a] - minimum[a]);
        halfCell[a] = (maximum[a] - minimum[a]) / 64.0f;
    }
}

int vxNearVectorGrid2::FindOrAdd(const vxVec2* vectors, int j, float eps) {
    const int same = FindExact(exact, vectors, j, eps, halfCell, 2);
    if (same >= 0) {
        return same;
    }
    const vxVec2& v = vectors[j];
    int k[2];
    for (int a = 0; a < 2; a++) {
        k[a] = CellCoordinate(v[a] - min[a] - halfCell[a], cellScale[a]);
    }
    for (int c = 0; c < 4; c++) {
        const int key = (k[0] + (c & 1)) * cellCount + (k[1] + ((c >> 1) & 1));
        for (int i = hash.First(key); i >= 0; i = hash.Next(i)) {
            if (Near(vectors[i], v, eps)) {
                return i;
            }
        }
    }
    for (int a = 0; a < 2; a++) {
        k[a] = CellCoordinate(v[a] - min[a], cellScale[a]);
    }
    hash.Add(k[0] * cellCount + k[1], j);
    exact.Add(ExactKey(v), j);
    return j;
}
