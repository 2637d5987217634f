// The welding grids of the surface builders. The welding is defined over a grid of 32 cells per
// axis: a vector is looked up in the cells around it (shifted by half a cell, so a neighbour
// across a cell border is found too) and added to its own cell when no earlier representative
// lies within the distance. With a fixed 32 cells a large mesh puts hundreds of vectors in each
// cell, so the lookup here runs over fine cells about four distances wide instead, and of the
// representatives in reach it answers the one the 32-cell walk would meet first.
//
// Representatives lie more than the distance apart (a later one would have found the earlier),
// and the 32-cell walk looks in cells that hold every representative within the distance as
// long as the distance is at most half a cell, which the builders' bounds margin of 64
// distances gives. So the walk's order only decides between two representatives in reach,
// and a vector with one in reach takes that one.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/math/Math.h"
#include "renderer/models/ModelLocal.h"

namespace {

const int GRID_CELLS = 32;

// Cell coordinate of a value in the 32-cell grid; far-off values are kept near the grid, so the
// keys cannot overflow.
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

// Fine cells per axis at most, so that a cell's place fits 64 bits.
const int MAX_FINE_CELLS = 1 << 20;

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

// A coordinate's place along an axis of the fine grid, in cells and in double precision: the
// mapping never decreases with the value, so the cells of v - eps and v + eps bound the cells
// of every vector in reach. The cells are offset by half, so the bounds' inner corner (64
// distances in) lies mid-cell.
template <typename vec_t>
inline double FinePlace(const GridView<vec_t>& g, int a, float x) {
    return (static_cast<double>(x) - static_cast<double>(g.min[a])) * g.fine.scale[a] + 0.5;
}

// The cell of a place; NaNs and far-off places fall into the border cells.
inline int FineCell(const vxWeldCells& fine, int a, double t) {
    if (!(t >= -2.0)) {
        return -2;
    }
    if (t >= fine.cells[a] + 1.0) {
        return fine.cells[a] + 1;
    }
    // floor without the library call: t lies in [-2, cells + 1) here.
    const int truncated = static_cast<int>(t);
    return truncated > t ? truncated - 1 : truncated;
}

// The cell's place in the fine grid, row by row with odd row lengths: neighbouring cells share
// cache lines of the bucket table, and a flat sheet of cells does not fold onto few buckets.
inline int FineKey(const vxWeldCells& fine, const int* cell, int axes) {
    uint64_t key = 0;
    for (int a = 0; a < axes; a++) {
        key += fine.stride[a] * static_cast<uint64_t>(cell[a] + 2);
    }
    return static_cast<int>(static_cast<uint32_t>(key) ^ static_cast<uint32_t>(key >> 32));
}

template <typename vec_t>
int FineKeyOf(const GridView<vec_t>& g, const vec_t& v) {
    int cell[3];
    for (int a = 0; a < g.axes; a++) {
        cell[a] = FineCell(g.fine, a, FinePlace(g, a, v[a]));
    }
    return FineKey(g.fine, cell, g.axes);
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
    // With the distance at most a quarter of a 32-cell (half of what the walk needs, to leave
    // room for rounding) the walk meets every representative in reach.
    fine.walkMeetsAll = eps >= 0.0f;
    // Slightly more than eps, so rounding can not drop a vector the float test accepts.
    const double reach = eps >= 0.0f ? static_cast<double>(eps) * (1.0 + 1.0 / 1024.0) + 1e-30 : 0.0;
    uint64_t stride = 1;
    for (int a = 0; a < g.axes; a++) {
        fine.walkMeetsAll = fine.walkMeetsAll && eps <= 0.5f * g.halfCell[a];
        const double extent = static_cast<double>(max[a]) - static_cast<double>(g.min[a]);
        double size = 4.0 * reach;
        if (!(size >= extent / MAX_FINE_CELLS)) {
            size = extent / MAX_FINE_CELLS;
        }
        if (!(size > 0.0) || std::isinf(size)) {
            fine.scale[a] = 0.0;
            fine.cells[a] = 1;
        } else {
            fine.scale[a] = 1.0 / size;
            const double cells = std::ceil(extent * fine.scale[a]);
            fine.cells[a] = cells >= 1.0 && cells <= MAX_FINE_CELLS ? static_cast<int>(cells) : MAX_FINE_CELLS;
        }
        fine.reach[a] = reach * fine.scale[a];
        fine.stride[a] = stride;
        stride *= static_cast<uint64_t>(fine.cells[a] + 4) | 1u;
    }
    if (fine.reps.Num() > 0) {
        Refile(g, vectors, g.hash.GetHashSize());
    }
}

// Where the 32-cell walk from a vector meets the representatives in reach of it: its lookup
// keys in walk order, masked as its hash index masks them.
struct CoarseWalk {
    int keys[8];
    int corners;
    int mask;
};

template <typename vec_t>
CoarseWalk CoarseWalkFrom(const GridView<vec_t>& g, const vec_t& v) {
    CoarseWalk walk = {};
    walk.corners = 1 << g.axes;
    walk.mask = 1;
    int k[3];
    for (int a = 0; a < g.axes; a++) {
        walk.mask *= GRID_CELLS;
        k[a] = CellCoordinate(v[a] - g.min[a] - g.halfCell[a], g.cellScale[a]);
    }
    walk.mask -= 1;
    for (int c = 0; c < walk.corners; c++) {
        int key = 0;
        for (int a = 0; a < g.axes; a++) {
            key = key * GRID_CELLS + k[a] + ((c >> a) & 1);
        }
        walk.keys[c] = key & walk.mask;
    }
    return walk;
}

// The step of the walk at which a representative is met: the first corner whose chain holds
// its add key, or walk.corners when the walk never meets it.
template <typename vec_t>
int CornerOf(const GridView<vec_t>& g, const CoarseWalk& walk, const vec_t& r) {
    int key = 0;
    for (int a = 0; a < g.axes; a++) {
        key = key * GRID_CELLS + CellCoordinate(r[a] - g.min[a], g.cellScale[a]);
    }
    key &= walk.mask;
    int corner = 0;
    while (corner < walk.corners && walk.keys[corner] != key) {
        corner++;
    }
    return corner;
}

template <typename vec_t>
int FindOrAddVector(const GridView<vec_t>& g, const vec_t& max, const vec_t* vectors, int j, float eps) {
    vxWeldCells& fine = g.fine;
    if (!fine.laidOut || !(fine.eps == eps || (fine.eps != fine.eps && eps != eps))) {
        LayOut(g, max, vectors, eps);
    }
    const vec_t& v = vectors[j];
    // A vector equal to a representative has that one as its only match when the walk meets
    // everything in reach and the representatives lie farther apart than eps: found by its
    // bits, without the walk.
    if (fine.walkMeetsAll && eps <= fine.spacing) {
        for (int p = g.exact.First(ExactKey(v)); p >= 0; p = g.exact.Next(p)) {
            if (Same(vectors[fine.reps[p]], v)) {
                return fine.reps[p];
            }
        }
    }
    int found = -1;  // the first representative in reach, while it is the only one
    int best = -1;   // of two or more, the one the walk meets first, and its corner
    int bestCorner = 8;
    CoarseWalk walk = {};
    // The reach spans at most a quarter of a cell: the cells below and above the vector's own
    // are looked in only when its place lies that close to a border (t - own is exact).
    int own[3], lo[3], hi[3];
    for (int a = 0; a < g.axes; a++) {
        const double t = FinePlace(g, a, v[a]);
        own[a] = FineCell(fine, a, t);
        const double offset = t - own[a];
        lo[a] = offset < fine.reach[a] && own[a] > -2 ? own[a] - 1 : own[a];
        hi[a] = offset + fine.reach[a] >= 1.0 && own[a] <= fine.cells[a] ? own[a] + 1 : own[a];
    }
    if (eps >= 0.0f) {
        int cell[3];
        for (int a = 0; a < g.axes; a++) {
            cell[a] = lo[a];
        }
        for (;;) {
            for (int p = g.hash.First(FineKey(fine, cell, g.axes)); p >= 0; p = g.hash.Next(p)) {
                if (p == found || p == best || !Near(vectors[fine.reps[p]], v, eps)) {
                    continue;
                }
                if (found < 0 && best < 0) {
                    found = p;
                    continue;
                }
                if (found >= 0) {
                    walk = CoarseWalkFrom(g, v);
                    best = found;
                    bestCorner = CornerOf(g, walk, vectors[fine.reps[found]]);
                    found = -1;
                }
                const int corner = CornerOf(g, walk, vectors[fine.reps[p]]);
                if (corner < bestCorner || (corner == bestCorner && p > best)) {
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
    if (found >= 0) {
        if (fine.walkMeetsAll) {
            return fine.reps[found];
        }
        walk = CoarseWalkFrom(g, v);
        best = found;
        bestCorner = CornerOf(g, walk, vectors[fine.reps[found]]);
    }
    if (best >= 0 && bestCorner < walk.corners) {
        return fine.reps[best];
    }
    // j was compared with every earlier representative within eps only if the walk meets all.
    const float added = fine.walkMeetsAll ? eps : -1.0f;
    if (!(added >= fine.spacing)) {
        fine.spacing = added;
    }
    const int p = fine.reps.Append(j);
    g.hash.Add(FineKey(fine, own, g.axes), p);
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
    fine.spacing = vxMath::Infinity;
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
    fine.spacing = vxMath::Infinity;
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
