// The welding grids of the surface builders. The welding is defined over a grid of 32 cells per
// axis: a vector is looked up in the cells around it (shifted by half a cell, so a neighbour
// across a cell border is found too) and added to its own cell when no earlier representative
// lies within the distance. With a fixed 32 cells a large mesh puts hundreds of vectors in each
// cell, so the lookup here runs over fine cells about four distances wide instead, and of the
// representatives in reach it answers the one the 32-cell walk would meet first.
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
#include "renderer/ModelLocal.h"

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
// match. The index files positions in the list of representatives.
template <typename vec_t>
int FindExact(const vxHashIndex& exact, const vxList<int>& reps, const vec_t* vectors, int j, float eps,
              const vec_t& halfCell, int axes) {
    if (!(eps >= 0.0f)) {
        return -1;
    }
    for (int a = 0; a < axes; a++) {
        if (!(eps <= halfCell[a])) {
            return -1;
        }
    }
    for (int p = exact.First(ExactKey(vectors[j])); p >= 0; p = exact.Next(p)) {
        if (Same(vectors[reps[p]], vectors[j])) {
            return reps[p];
        }
    }
    return -1;
}

// Fine cells per axis at most, so that three cell numbers pack into one 64-bit key.
const int MAX_FINE_CELLS = 1 << 20;

uint64_t Mix64(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

// One grid's state as the shared walk sees it.
template <typename vec_t>
struct GridView {
    vxHashIndex& hash;
    vxHashIndex& exact;
    vxWeldCells& fine;
    const vec_t& min;
    const vec_t& cellScale;
    const vec_t& halfCell;
    int axes;
};

// Fine cell of a coordinate, in double precision: the mapping never decreases with the value,
// so a lookup range taken from v - eps and v + eps holds the cell of every vector in reach.
// NaNs and far-off values fall into the border cells.
template <typename vec_t>
int FineCell(const GridView<vec_t>& g, int a, double x) {
    const double t = (x - static_cast<double>(g.min[a])) * g.fine.scale[a];
    if (!(t >= -2.0)) {
        return -2;
    }
    if (t >= g.fine.cells[a] + 1.0) {
        return g.fine.cells[a] + 1;
    }
    return static_cast<int>(std::floor(t));
}

int FineKey(const int* cell, int axes) {
    uint64_t packed = 0;
    for (int a = 0; a < axes; a++) {
        packed = (packed << 21) | static_cast<uint64_t>(cell[a] + 2);
    }
    return static_cast<int>(Mix64(packed));
}

template <typename vec_t>
int FineKeyOf(const GridView<vec_t>& g, const vec_t& v) {
    int cell[3];
    for (int a = 0; a < g.axes; a++) {
        cell[a] = FineCell(g, a, v[a]);
    }
    return FineKey(cell, g.axes);
}

// Files every representative again: after a new distance, or when there are more of them
// than buckets (the bucket count doubles, so refiling costs a constant per representative).
template <typename vec_t>
void Refile(const GridView<vec_t>& g, const vec_t* vectors, int hashSize) {
    const vxList<int>& reps = g.fine.reps;
    g.hash.FreeAndResize(hashSize, reps.Num() > 1024 ? reps.Num() : 1024);
    g.exact.FreeAndResize(hashSize, reps.Num() > 1024 ? reps.Num() : 1024);
    for (int p = 0; p < reps.Num(); p++) {
        g.hash.Add(FineKeyOf(g, vectors[reps[p]]), p);
        g.exact.Add(ExactKey(vectors[reps[p]]), p);
    }
}

// Cells about four distances wide (a vector's reach spans at most two per axis), never more
// than MAX_FINE_CELLS per axis.
template <typename vec_t>
void LayOut(const GridView<vec_t>& g, const vec_t& max, const vec_t* vectors, float eps) {
    vxWeldCells& fine = g.fine;
    fine.laidOut = true;
    fine.eps = eps;
    for (int a = 0; a < g.axes; a++) {
        const double extent = static_cast<double>(max[a]) - static_cast<double>(g.min[a]);
        double size = eps >= 0.0f ? 4.0 * static_cast<double>(eps) : 0.0;
        if (!(size >= extent / MAX_FINE_CELLS)) {
            size = extent / MAX_FINE_CELLS;
        }
        if (!(size > 0.0) || std::isinf(size)) {
            fine.scale[a] = 0.0;
            fine.cells[a] = 1;
            continue;
        }
        fine.scale[a] = 1.0 / size;
        const double cells = std::ceil(extent * fine.scale[a]);
        fine.cells[a] = cells >= 1.0 && cells <= MAX_FINE_CELLS ? static_cast<int>(cells) : MAX_FINE_CELLS;
    }
    if (fine.reps.Num() > 0) {
        Refile(g, vectors, g.hash.GetHashSize());
    }
}

// The add key of the 32-cell grid, masked as its hash index masks it.
template <typename vec_t>
int CoarseAddKey(const GridView<vec_t>& g, const vec_t& v, int mask) {
    int key = 0;
    for (int a = 0; a < g.axes; a++) {
        key = key * GRID_CELLS + CellCoordinate(v[a] - g.min[a], g.cellScale[a]);
    }
    return key & mask;
}

template <typename vec_t>
int FindOrAddVector(const GridView<vec_t>& g, const vec_t& max, const vec_t* vectors, int j, float eps) {
    vxWeldCells& fine = g.fine;
    const int same = FindExact(g.exact, fine.reps, vectors, j, eps, g.halfCell, g.axes);
    if (same >= 0) {
        return same;
    }
    if (!fine.laidOut || Bits(fine.eps) != Bits(eps)) {
        LayOut(g, max, vectors, eps);
    }
    const vec_t& v = vectors[j];
    const int corners = 1 << g.axes;
    // The 32-cell walk's lookup keys in its order: of two representatives in reach it finds
    // the one in the earlier cell, and within a cell the one added last.
    int k[3];
    for (int a = 0; a < g.axes; a++) {
        k[a] = CellCoordinate(v[a] - g.min[a] - g.halfCell[a], g.cellScale[a]);
    }
    int coarseMask = 1;
    for (int a = 0; a < g.axes; a++) {
        coarseMask *= GRID_CELLS;
    }
    coarseMask -= 1;
    int walkKeys[8];
    for (int c = 0; c < corners; c++) {
        int key = 0;
        for (int a = 0; a < g.axes; a++) {
            key = key * GRID_CELLS + k[a] + ((c >> a) & 1);
        }
        walkKeys[c] = key & coarseMask;
    }
    int best = -1;
    int bestCorner = corners;
    if (eps >= 0.0f) {
        // Slightly more than eps, so rounding can not drop a vector the float test accepts.
        const double reach = static_cast<double>(eps) * (1.0 + 1.0 / 1024.0) + 1e-30;
        int lo[3], hi[3], cell[3];
        for (int a = 0; a < g.axes; a++) {
            lo[a] = FineCell(g, a, static_cast<double>(v[a]) - reach);
            hi[a] = FineCell(g, a, static_cast<double>(v[a]) + reach);
            cell[a] = lo[a];
        }
        for (;;) {
            for (int p = g.hash.First(FineKey(cell, g.axes)); p >= 0; p = g.hash.Next(p)) {
                const vec_t& r = vectors[fine.reps[p]];
                if (!Near(r, v, eps)) {
                    continue;
                }
                const int addKey = CoarseAddKey(g, r, coarseMask);
                int corner = 0;
                while (corner < corners && walkKeys[corner] != addKey) {
                    corner++;
                }
                if (corner < bestCorner || (corner == bestCorner && corner < corners && p > best)) {
                    best = p;
                    bestCorner = corner;
                }
            }
            int a = 0;
            while (a < g.axes && cell[a] == hi[a]) {
                cell[a] = lo[a];
                a++;
            }
            if (a == g.axes) {
                break;
            }
            cell[a]++;
        }
    }
    if (best >= 0 && bestCorner < corners) {
        return fine.reps[best];
    }
    const int p = fine.reps.Append(j);
    g.hash.Add(FineKeyOf(g, v), p);
    g.exact.Add(ExactKey(v), p);
    if (fine.reps.Num() > g.hash.GetHashSize()) {
        Refile(g, vectors, g.hash.GetHashSize() * 2);
    }
    return j;
}

}  // namespace

void vxNearVectorGrid3::Init(const vxVec3& minimum, const vxVec3& maximum) {
    hash.FreeAndResize(GRID_CELLS * GRID_CELLS * GRID_CELLS, 1024);
    exact.FreeAndResize(GRID_CELLS * GRID_CELLS * GRID_CELLS, 1024);
    fine.reps.SetNum(0);
    fine.laidOut = false;
    min = minimum;
    max = maximum;
    cellCount = GRID_CELLS;
    for (int a = 0; a < 3; a++) {
        cellScale[a] = static_cast<float>(GRID_CELLS) / (maximum[a] - minimum[a]);
        halfCell[a] = (maximum[a] - minimum[a]) / 64.0f;
    }
}

int vxNearVectorGrid3::FindOrAdd(const vxVec3* vectors, int j, float eps) {
    const GridView<vxVec3> view = {hash, exact, fine, min, cellScale, halfCell, 3};
    return FindOrAddVector(view, max, vectors, j, eps);
}

void vxNearVectorGrid2::Init(const vxVec2& minimum, const vxVec2& maximum) {
    hash.FreeAndResize(GRID_CELLS * GRID_CELLS, 1024);
    exact.FreeAndResize(GRID_CELLS * GRID_CELLS, 1024);
    fine.reps.SetNum(0);
    fine.laidOut = false;
    min = minimum;
    max = maximum;
    cellCount = GRID_CELLS;
    for (int a = 0; a < 2; a++) {
        cellScale[a] = static_cast<float>(GRID_CELLS) / (maximum[a] - minimum[a]);
        halfCell[a] = (maximum[a] - minimum[a]) / 64.0f;
    }
}

int vxNearVectorGrid2::FindOrAdd(const vxVec2* vectors, int j, float eps) {
    const GridView<vxVec2> view = {hash, exact, fine, min, cellScale, halfCell, 2};
    return FindOrAddVector(view, max, vectors, j, eps);
}
