// Breakable panes: the split into shards, their neighbours, the shatter and the falls, the think
// that ends fallen shards, the network events and the save game.
#include "game/items/BrittleFracture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/geometry/TraceModel.h"
#include "core/lib/BitMsg.h"
#include "core/math/Matrix.h"
#include "game/SaveGame.h"
#include "game/items/EntityFx.h"
#include "game/physics/ClipModel.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "renderer/shadows/TriSurf.h"

CLASS_DECLARATION(vxEntity, vxBrittleFracture)
EVENT(EV_Activate, vxBrittleFracture::Event_Activate)
EVENT(EV_Touch, vxBrittleFracture::Event_Touch)
END_CLASS

namespace {

const char* const SNAPSHOT_MODEL_NAME = "_BrittleFracture_Snapshot_";
const int SND_CHANNEL_ANY = 0;
const int SHATTER_SOUND_MSEC = 5000;
const int SHARD_LIFE_MSEC = 5000;
const int FALLING_SHARD_CLIP_MASK = 1 | 0x20;
const float WELD_EPSILON = 0.1f;
const float SHARD_SHRINK = 0.25f;
const float LINK_EPSILON = 0.1f;
const int EVENT_PAYLOAD_BYTES = 128;

const float TWO_PI = 6.28318530717958647692f;

// A box as the neighbour search compares it: its low corner and its high corner plus the
// margin, the sums made once for the many pairs each box is in.
struct vxReachBox {
    vxVec3 lo;
    vxVec3 reach;

    vxReachBox() = default;
    vxReachBox(const vxBounds& b, float margin) : lo(b[0]), reach(b[1].x + margin, b[1].y + margin, b[1].z + margin) {}
};

// Whether two boxes come within the margin of each other; all six tests at once, as the search
// runs this for every pair of near shards.
inline bool ReachNear(const vxReachBox& a, const vxReachBox& b) {
    const bool apart = (a.lo.x > b.reach.x) | (b.lo.x > a.reach.x) | (a.lo.y > b.reach.y) | (b.lo.y > a.reach.y) |
                       (a.lo.z > b.reach.z) | (b.lo.z > a.reach.z);
    return !apart;
}

// vxBounds::AddPoint by selects rather than branches: which corner of a shard's or an edge's box
// a point widens is no pattern a branch learns. A NaN or an equal coordinate keeps the old one,
// as the comparison that fails does.
inline void WidenBox(vxBounds& b, const vxVec3& v) {
    for (int i = 0; i < 3; i++) {
        b[0][i] = v[i] < b[0][i] ? v[i] : b[0][i];
        b[1][i] = v[i] > b[1][i] ? v[i] : b[1][i];
    }
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool Finite(const vxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Grid cells of the neighbour search: never smaller than this.
const float LINK_CELL_MIN = 16.0f;
const float LINK_CELLS_PER_AXIS = 256.0f;

// The shards whose boxes, widened by a margin, meet each cell of a grid laid over all of them;
// each cell's shards in list order. Cells are held in one array, so a pane of thousands of
// shards is binned without a container per cell.
class vxShardGrid {
public:
    void Build(const vxList<vxBounds>& bounds, const vxBounds& all, float margin, float cellSize) {
        this->margin = margin;
        this->cellSize = cellSize;
        for (int i = 0; i < 3; i++) {
            base[i] = all.IsCleared() ? 0.0f : all[0][i] - margin;
            dims[i] = 1;
        }
        // Never more cells than a few a shard: cells grow until the grid fits, which changes
        // only how many candidates a cell gives, never which shards are near.
        const long long maxCells = 4LL * bounds.Num() + 64;
        bool fits = false;
        for (int tries = 0; tries < 64 && !fits; tries++) {
            long long cells = 1;
            for (int i = 0; i < 3; i++) {
                const float extent = all.IsCleared() ? 0.0f : all[1][i] + margin - base[i];
                dims[i] = CellCount(extent);
                cells *= dims[i];
            }
            fits = cells <= maxCells;
            if (!fits) {
                this->cellSize *= 2.0f;
            }
        }
        if (!fits) {
            // Boxes without end: one cell, every shard a candidate of every other.
            dims[0] = dims[1] = dims[2] = 1;
        }
        const int numCells = dims[0] * dims[1] * dims[2];
        start.assign(static_cast<size_t>(numCells) + 1, 0);
        for (int i = 0; i < bounds.Num(); i++) {
            ForCells(bounds[i], [&](int cell) { start[static_cast<size_t>(cell) + 1]++; });
        }
        for (int c = 0; c < numCells; c++) {
            start[static_cast<size_t>(c) + 1] += start[static_cast<size_t>(c)];
        }
        shards.resize(static_cast<size_t>(start[static_cast<size_t>(numCells)]));
        fill.assign(start.begin(), start.end() - 1);
        for (int i = 0; i < bounds.Num(); i++) {
            ForCells(bounds[i], [&](int cell) { shards[static_cast<size_t>(fill[static_cast<size_t>(cell)]++)] = i; });
        }
    }

    // Calls visit with the index of every cell the box, widened by the margin, meets.
    template <class F>
    void ForCells(const vxBounds& box, F visit) const {
        int lo[3], hi[3];
        for (int i = 0; i < 3; i++) {
            lo[i] = CellOf(box[0][i] - margin, i);
            hi[i] = CellOf(box[1][i] + margin, i);
        }
        for (int x = lo[0]; x <= hi[0]; x++) {
            for (int y = lo[1]; y <= hi[1]; y++) {
                for (int z = lo[2]; z <= hi[2]; z++) {
                    visit((x * dims[1] + y) * dims[2] + z);
                }
            }
        }
    }

    const int* CellBegin(int cell) const { return shards.data() + start[static_cast<size_t>(cell)]; }
    const int* CellEnd(int cell) const { return shards.data() + start[static_cast<size_t>(cell) + 1]; }

private:
    vxVec3 base;
    float margin = 0.0f;
    float cellSize = 1.0f;
    int dims[3] = {1, 1, 1};
    std::vector<int> start;  // cell c's shards are shards[start[c]] up to shards[start[c + 1]]
    std::vector<int> shards;
    std::vector<int> fill;

    // Cells along an axis of this extent, held to a range whatever the extent (a damaged
    // model's too).
    int CellCount(float extent) const {
        const float n = std::floor(extent / cellSize) + 1.0f;
        return n >= 65536.0f ? 65536 : (n > 1.0f ? static_cast<int>(n) : 1);
    }
    // The cell of a coordinate, held to the grid: a clamp keeps the order of coordinates, so
    // two boxes that meet still share a cell. Below the last cell the quotient is cut to a whole
    // number only once it is known to be positive and in range, where that is its floor.
    int CellOf(float v, int axis) const {
        const float c = (v - base[axis]) / cellSize;
        return c >= static_cast<float>(dims[axis] - 1) ? dims[axis] - 1 : (c > 0.0f ? static_cast<int>(c) : 0);
    }
};

int IndexOf(const vxList<vxBrittleShard*>& list, const vxBrittleShard* shard) {
    for (int i = 0; i < list.Num(); i++) {
        if (list[i] == shard) {
            return i;
        }
    }
    return -1;
}

// Corners a wide loop takes at once; each shard's run of corners is padded to a multiple.
const int LINK_LANES = 4;
// A shard's edges are tested into the bits of one 64-bit word.
static_assert(MAX_POINTS_ON_WINDING <= 64, "edge masks hold one bit an edge");
const int MAX_LINK_RUN = (MAX_POINTS_ON_WINDING + 1 + LINK_LANES - 1) / LINK_LANES * LINK_LANES;

// The shards' corners in world space, each shard's in a run of its own, computed once for a
// search that meets every edge many times. A run ends with its first corner again, so edge k is
// always corner k to corner k + 1, and is padded to a multiple of LINK_LANES; the coordinates are
// also held axis by axis, for the loops over all of a shard's corners at once.
struct vxWorldCorners {
    std::vector<vxVec3> points;
    std::vector<float> xs, ys, zs;
    std::vector<int> first;  // shard i's run starts at first[i]
    std::vector<int> count;  // and holds count[i] corners before the repeated first one

    int NumPoints(int shard) const { return count[static_cast<size_t>(shard)]; }
    const vxVec3* Run(int shard) const { return &points[static_cast<size_t>(first[static_cast<size_t>(shard)])]; }
    // The length of a shard's padded run.
    static int RunLength(int numPoints) { return (numPoints + 1 + LINK_LANES - 1) / LINK_LANES * LINK_LANES; }
};

// Which edges of a shard's run lie along the edge from p1 to p2 along d, whose cross axes are r1
// and r2: bit k is set when corner k lies past p1 and corner k + 1 short of p2, along d, by more
// than the tolerance, and both lie within the tolerance of the edge's line on both cross axes,
// each worked out as the test always has. The whole run is projected in one loop the compiler
// makes wide and the bits are set without a branch: most edges of a shard fail, and in no order
// a branch could learn.
uint64_t EdgesAlongOneByOne(const vxWorldCorners& corners, int shard, const vxVec3& p1, const vxVec3& p2,
                            const vxVec3& d, const vxVec3& r1, const vxVec3& r2) {
    const size_t base = static_cast<size_t>(corners.first[static_cast<size_t>(shard)]);
    const float* xs = &corners.xs[base];
    const float* ys = &corners.ys[base];
    const float* zs = &corners.zs[base];
    const int m = corners.NumPoints(shard);
    const int length = vxWorldCorners::RunLength(m);
    float ahead[MAX_LINK_RUN];
    float behind[MAX_LINK_RUN];
    float across1[MAX_LINK_RUN];
    float across2[MAX_LINK_RUN];
    for (int b = 0; b < length; b += LINK_LANES) {
        for (int l = b; l < b + LINK_LANES; l++) {
            const float x = xs[l] - p1.x, y = ys[l] - p1.y, z = zs[l] - p1.z;
            ahead[l] = d.x * x + d.y * y + d.z * z;
            behind[l] = d.x * (p2.x - xs[l]) + d.y * (p2.y - ys[l]) + d.z * (p2.z - zs[l]);
            across1[l] = r1.x * x + r1.y * y + r1.z * z;
            across2[l] = r2.x * x + r2.y * y + r2.z * z;
        }
    }
    auto isWithin = [&](int k) {
        return !(std::fabs(across1[k]) > LINK_EPSILON) & !(std::fabs(across2[k]) > LINK_EPSILON);
    };
    // Corner m closes the run: of 64 corners its bit would not fit the word, so it is kept apart.
    uint64_t within = 0;
    for (int k = 0; k < m; k++) {
        within |= static_cast<uint64_t>(isWithin(k)) << k;
    }
    uint64_t bits = 0;
    for (int k = 0; k < m; k++) {
        const bool pass = !(ahead[k] <= LINK_EPSILON) & !(behind[k + 1] <= LINK_EPSILON);
        bits |= static_cast<uint64_t>(pass) << k;
    }
    if (m == 0) {
        return 0;
    }
    // Edge k needs both its corners, k and k + 1, within.
    const uint64_t nextWithin = (within >> 1) | (static_cast<uint64_t>(isWithin(m)) << (m - 1));
    return bits & within & nextWithin;
}

#if defined(__SSE2__)
// The same four lanes at a time, each test's lanes taken as bits at once: the bits of a run of up
// to 63 corners, and of the pad that closes it, fit one word.
uint64_t EdgesAlong(const vxWorldCorners& corners, int shard, const vxVec3& p1, const vxVec3& p2, const vxVec3& d,
                    const vxVec3& r1, const vxVec3& r2) {
    const int m = corners.NumPoints(shard);
    if (m >= 64) {
        return EdgesAlongOneByOne(corners, shard, p1, p2, d, r1, r2);
    }
    const size_t base = static_cast<size_t>(corners.first[static_cast<size_t>(shard)]);
    const float* xs = &corners.xs[base];
    const float* ys = &corners.ys[base];
    const float* zs = &corners.zs[base];
    const int length = vxWorldCorners::RunLength(m);
    const __m128 eps = _mm_set1_ps(LINK_EPSILON);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 p1x = _mm_set1_ps(p1.x), p1y = _mm_set1_ps(p1.y), p1z = _mm_set1_ps(p1.z);
    const __m128 p2x = _mm_set1_ps(p2.x), p2y = _mm_set1_ps(p2.y), p2z = _mm_set1_ps(p2.z);
    const __m128 dx = _mm_set1_ps(d.x), dy = _mm_set1_ps(d.y), dz = _mm_set1_ps(d.z);
    const __m128 ax = _mm_set1_ps(r1.x), ay = _mm_set1_ps(r1.y), az = _mm_set1_ps(r1.z);
    const __m128 bx = _mm_set1_ps(r2.x), by = _mm_set1_ps(r2.y), bz = _mm_set1_ps(r2.z);
    uint64_t ahead = 0, behind = 0, within = 0;
    for (int b = 0; b < length; b += LINK_LANES) {
        const __m128 cx = _mm_loadu_ps(xs + b), cy = _mm_loadu_ps(ys + b), cz = _mm_loadu_ps(zs + b);
        const __m128 x = _mm_sub_ps(cx, p1x), y = _mm_sub_ps(cy, p1y), z = _mm_sub_ps(cz, p1z);
        const __m128 along = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, x), _mm_mul_ps(dy, y)), _mm_mul_ps(dz, z));
        const __m128 short2 =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, _mm_sub_ps(p2x, cx)), _mm_mul_ps(dy, _mm_sub_ps(p2y, cy))),
                       _mm_mul_ps(dz, _mm_sub_ps(p2z, cz)));
        const __m128 across1 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, x), _mm_mul_ps(ay, y)), _mm_mul_ps(az, z));
        const __m128 across2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(bx, x), _mm_mul_ps(by, y)), _mm_mul_ps(bz, z));
        // Not-greater and not-less-or-equal hold for a NaN, as the negated tests do.
        const __m128 in = _mm_and_ps(_mm_cmpngt_ps(_mm_and_ps(across1, magnitude), eps),
                                     _mm_cmpngt_ps(_mm_and_ps(across2, magnitude), eps));
        ahead |= static_cast<uint64_t>(_mm_movemask_ps(_mm_cmpnle_ps(along, eps))) << b;
        behind |= static_cast<uint64_t>(_mm_movemask_ps(_mm_cmpnle_ps(short2, eps))) << b;
        within |= static_cast<uint64_t>(_mm_movemask_ps(in)) << b;
    }
    const uint64_t edges = (static_cast<uint64_t>(1) << m) - 1;
    return ahead & (behind >> 1) & within & (within >> 1) & edges;
}
#else
uint64_t EdgesAlong(const vxWorldCorners& corners, int shard, const vxVec3& p1, const vxVec3& p2, const vxVec3& d,
                    const vxVec3& r1, const vxVec3& r2) {
    return EdgesAlongOneByOne(corners, shard, p1, p2, d, r1, r2);
}
#endif

// The edges of the shard whose links are being found: each one's direction, cross axes and
// widened box.
struct vxLinkEdges {
    int num = 0;
    const vxVec3* run = nullptr;
    vxVec3 dir[MAX_POINTS_ON_WINDING];
    vxVec3 across1[MAX_POINTS_ON_WINDING];
    vxVec3 across2[MAX_POINTS_ON_WINDING];
    // The widened boxes axis by axis: low corners, then high corners plus the margin.
    float lo[3][MAX_POINTS_ON_WINDING];
    float reach[3][MAX_POINTS_ON_WINDING];

    void Set(const vxWorldCorners& corners, int shard, float margin) {
        num = corners.NumPoints(shard);
        run = corners.Run(shard);
        for (int j = 0; j < num; j++) {
            dir[j] = run[j + 1] - run[j];
            dir[j].Normalize();
            // Nearly every edge comes near another shard, so its axes are made up front.
            const vxMat3 basis = dir[j].ToMat3();
            across1[j] = basis[1];
            across2[j] = basis[2];
            vxBounds edgeBounds;
            edgeBounds.Clear();
            WidenBox(edgeBounds, run[j]);
            WidenBox(edgeBounds, run[j + 1]);
            const vxReachBox box(edgeBounds, margin);
            for (int i = 0; i < 3; i++) {
                lo[i][j] = box.lo[i];
                reach[i][j] = box.reach[i];
            }
        }
    }
    // Bit j set when edge j's box comes near the other box, by the test ReachNear makes: a
    // shard's edges are tested against each near shard, and most miss it.
    uint64_t Near(const vxReachBox& other) const {
        uint64_t bits = 0;
        for (int j = 0; j < num; j++) {
            const bool apart = (lo[0][j] > other.reach.x) | (other.lo.x > reach[0][j]) | (lo[1][j] > other.reach.y) |
                               (other.lo.y > reach[1][j]) | (lo[2][j] > other.reach.z) | (other.lo.z > reach[2][j]);
            bits |= static_cast<uint64_t>(!apart) << j;
        }
        return bits;
    }
};

// The first edge of the shard, in order, whose box comes near the other shard's and along which
// an edge of the other lies (its first, n - 2 down to 0, then n - 1, in k), or -1.
int FirstOverlap(const vxLinkEdges& edges, const vxWorldCorners& corners, int other, const vxReachBox& otherReach,
                 int& k) {
    const int m = corners.NumPoints(other);
    if (m == 0) {
        return -1;
    }
    const uint64_t last = static_cast<uint64_t>(1) << (m - 1);
    for (uint64_t near = edges.Near(otherReach); near != 0; near &= near - 1) {
        const int j = __builtin_ctzll(near);
        const uint64_t along = EdgesAlong(corners, other, edges.run[j], edges.run[j + 1], edges.dir[j],
                                          edges.across1[j], edges.across2[j]);
        if (along != 0) {
            const uint64_t before = along & (last - 1);
            k = before != 0 ? 63 - __builtin_clzll(before) : m - 1;
            return j;
        }
    }
    return -1;
}

// A link a shard makes: its edge, the other shard, and the other's edge.
struct vxLinkFound {
    int edge;
    int other;
    int otherEdge;
};

// The shards' world corners in runs, and each shard's bounds and all of theirs.
void GatherCorners(const vxList<vxBrittleShard*>& shards, vxWorldCorners& corners, vxList<vxBounds>& bounds,
                   vxBounds& all) {
    corners.first.resize(static_cast<size_t>(shards.Num()));
    corners.count.resize(static_cast<size_t>(shards.Num()));
    corners.points.clear();
    // Room for a shard's usual eight corners and their padding, so the runs seldom move.
    corners.points.reserve(static_cast<size_t>(shards.Num()) * 3 * LINK_LANES);
    bounds.SetNum(shards.Num());
    all.Clear();
    // One pass over the shards, which lie all over memory; a corner is placed as WorldPoint
    // places it.
    for (int i = 0; i < shards.Num(); i++) {
        const vxBrittleShard* shard = shards[i];
        const int m = shard->winding.GetNumPoints();
        corners.first[static_cast<size_t>(i)] = static_cast<int>(corners.points.size());
        corners.count[static_cast<size_t>(i)] = m;
        bounds[i].Clear();
        const vxVec3& origin = shard->clipModel->GetOrigin();
        const vxMat3& axis = shard->clipModel->GetAxis();
        for (int k = 0; k < m; k++) {
            const vxVec5& p = shard->winding[k];
            corners.points.push_back(origin + vxVec3(p.x, p.y, p.z) * axis);
            WidenBox(bounds[i], corners.points.back());
        }
        const vxVec3 pad = m > 0 ? corners.points[static_cast<size_t>(corners.first[static_cast<size_t>(i)])]
                                 : vxVec3(0.0f, 0.0f, 0.0f);
        for (int k = m; k < vxWorldCorners::RunLength(m); k++) {
            corners.points.push_back(pad);
        }
        all.AddBounds(bounds[i]);
    }
    corners.xs.resize(corners.points.size());
    corners.ys.resize(corners.points.size());
    corners.zs.resize(corners.points.size());
    for (size_t i = 0; i < corners.points.size(); i++) {
        corners.xs[i] = corners.points[i].x;
        corners.ys[i] = corners.points[i].y;
        corners.zs[i] = corners.points[i].z;
    }
}

// Earlier shards a pair of near ones left unlinked, waiting for the later one to try again;
// each shard's in list order.
class vxWaitingPairs {
public:
    explicit vxWaitingPairs(int numShards)
        : firstNode(static_cast<size_t>(numShards), -1), lastNode(static_cast<size_t>(numShards), -1) {}
    void Add(int later, int earlier) {
        shard.push_back(earlier);
        next.push_back(-1);
        const int node = static_cast<int>(shard.size()) - 1;
        int& last = lastNode[static_cast<size_t>(later)];
        (last >= 0 ? next[static_cast<size_t>(last)] : firstNode[static_cast<size_t>(later)]) = node;
        last = node;
    }
    // Writes the later shard's waiting ones into the list from place n on, growing it as needed;
    // returns the place after them.
    size_t CopyTo(int later, std::vector<int>& list, size_t n) const {
        for (int w = firstNode[static_cast<size_t>(later)]; w >= 0; w = next[static_cast<size_t>(w)]) {
            if (n == list.size()) {
                list.resize(2 * n + 16);
            }
            list[n++] = shard[static_cast<size_t>(w)];
        }
        return n;
    }

private:
    std::vector<int> firstNode;
    std::vector<int> lastNode;
    std::vector<int> shard;
    std::vector<int> next;
};

// Puts a shard's links in the order of its edges, and list order among those of one edge; a
// shard makes only a few.
void SortByEdge(std::vector<vxLinkFound>& found) {
    for (size_t i = 1; i < found.size(); i++) {
        const vxLinkFound link = found[i];
        size_t at = i;
        for (; at > 0 && found[at - 1].edge > link.edge; at--) {
            found[at] = found[at - 1];
        }
        found[at] = link;
    }
}

// Writes the links found, by index, to the shards: each shard's in the order made, its shared
// edges and whether it touches the frame.
void WriteLinks(const vxList<vxBrittleShard*>& shards, const vxWorldCorners& corners, const std::vector<int>& linkFrom,
                const std::vector<int>& linkTo, const std::vector<char>& shared,
                const std::vector<char>& touchesFrame) {
    // Counted, then placed.
    std::vector<int> start(static_cast<size_t>(shards.Num()) + 1, 0);
    for (size_t i = 0; i < linkFrom.size(); i++) {
        start[static_cast<size_t>(linkFrom[i]) + 1]++;
        start[static_cast<size_t>(linkTo[i]) + 1]++;
    }
    for (int i = 0; i < shards.Num(); i++) {
        start[static_cast<size_t>(i) + 1] += start[static_cast<size_t>(i)];
    }
    std::vector<int> fill(start.begin(), start.end() - 1);
    std::vector<int> other(static_cast<size_t>(start.back()));
    for (size_t i = 0; i < linkFrom.size(); i++) {
        other[static_cast<size_t>(fill[static_cast<size_t>(linkFrom[i])]++)] = linkTo[i];
        other[static_cast<size_t>(fill[static_cast<size_t>(linkTo[i])]++)] = linkFrom[i];
    }
    for (int i = 0; i < shards.Num(); i++) {
        vxBrittleShard* s = shards[i];
        for (int l = start[static_cast<size_t>(i)]; l < start[static_cast<size_t>(i) + 1]; l++) {
            s->neighbours.Append(shards[other[static_cast<size_t>(l)]]);
        }
        // Every flag is written, so a search again need not clear them first.
        const char* flags = &shared[static_cast<size_t>(corners.first[static_cast<size_t>(i)])];
        for (int k = 0; k < s->edgeShared.Num(); k++) {
            s->edgeShared[k] = k < corners.NumPoints(i) && flags[k] != 0;
        }
        s->touchesFrame = touchesFrame[static_cast<size_t>(i)] != 0;
    }
}

}  // namespace

vxBrittleShard::~vxBrittleShard() { DeleteDecals(); }

void vxBrittleShard::DeleteDecals() {
    for (int i = 0; i < decals.Num(); i++) {
        delete decals[i];
    }
    decals.Clear();
}

vxVec3 vxBrittleShard::WorldPoint(int i) const {
    const vxVec5& p = winding[i];
    return clipModel->GetOrigin() + vxVec3(p.x, p.y, p.z) * clipModel->GetAxis();
}

vxBrittleFracture::vxBrittleFracture()
    : material(nullptr),
      decalMaterial(nullptr),
      decalSize(0.0f),
      maxShardArea(0.0f),
      maxShatterRadius(0.0f),
      minShatterRadius(0.0f),
      linearVelocityScale(0.0f),
      angularVelocityScale(0.0f),
      shardMass(0.0f),
      density(0.0f),
      friction(0.0f),
      bouncyness(0.0f),
      fractureDisabled(false),
      lastRenderUpdateTime(-1),
      renderChanged(false),
      snapshotModel(nullptr) {
    shards.SetGranularity(16);
    shardBounds.Clear();
    entityFlags.networkSync = true;
}

vxBrittleFracture::~vxBrittleFracture() {
    for (int i = 0; i < shards.Num(); i++) {
        // A fallen shard's clip model is its body's and goes with it; one in place is the
        // static physics'.
        delete shards[i];
    }
    shards.Clear();
    FreeModelDef();
    if (snapshotModel && renderModelManager) {
        renderModelManager->FreeModel(snapshotModel);
    }
    snapshotModel = nullptr;
    renderEntity.hModel = nullptr;
    if (PhysicsObject() == &staticPhysics) {
        ReplacePhysicsObject(nullptr);
    }
}

void vxBrittleFracture::Spawn() {
    const char* decalName = spawnArgs.GetString("mtr_decal", "");
    decalMaterial = decalName[0] ? gameLocal->FindMaterial(decalName) : nullptr;
    decalSize = spawnArgs.GetFloat("decalSize", "40");
    maxShardArea = Clamp(spawnArgs.GetFloat("maxShardArea", "200"), 100.0f, 10000.0f);
    maxShatterRadius = spawnArgs.GetFloat("maxShatterRadius", "40");
    minShatterRadius = spawnArgs.GetFloat("minShatterRadius", "10");
    linearVelocityScale = spawnArgs.GetFloat("linearVelocityScale", "0.1");
    angularVelocityScale = spawnArgs.GetFloat("angularVelocityScale", "40");
    fxName = spawnArgs.GetString("fx", "");
    shardMass = Clamp(spawnArgs.GetFloat("shardMass", "20"), 0.001f, 1000.0f);
    density = Clamp(spawnArgs.GetFloat("density", "0.1"), 0.001f, 1000.0f);
    friction = Clamp(spawnArgs.GetFloat("friction", "0.4"), 0.0f, 1.0f);
    bouncyness = Clamp(spawnArgs.GetFloat("bouncyness", "0.01"), 0.0f, 1.0f);
    fractureDisabled = spawnArgs.GetBool("disableFracture", "0");
    health = spawnArgs.GetInt("health", "40");
    entityFlags.takedamage = true;
    spawnArgs.Set("bleed", "1");

    BuildShards(renderEntity.hModel);
    LinkNeighbours();

    UseSnapshotModel();
}

void vxBrittleFracture::UseSnapshotModel() {
    if (!snapshotModel && renderModelManager) {
        snapshotModel = renderModelManager->AllocModel();
        if (snapshotModel) {
            snapshotModel->InitEmpty(SNAPSHOT_MODEL_NAME);
        }
    }
    renderEntity.hModel = snapshotModel;
    renderEntity.callback = ModelCallback;
    renderEntity.noShadow = true;
    renderEntity.noSelfShadow = true;
}

void vxBrittleFracture::BuildShards(const vxRenderModel* model) {
    if (!model || model->NumSurfaces() < 1) {
        return;
    }
    staticPhysics.SetSelf(this);
    staticPhysics.SetOrigin(PhysicsObject()->GetOrigin(0));
    staticPhysics.SetAxis(PhysicsObject()->GetAxis(0));
    const modelSurface_t* surface = model->Surface(0);
    material = surface->material;
    const triSurf_t* tri = surface->geometry;
    for (int i = 0; tri && i + 2 < tri->numIndexes; i += 3) {
        vxFixedWinding w;
        for (int k = 2; k >= 0; k--) {
            const int index = tri->indexes[i + k];
            if (index < 0 || index >= tri->numVerts) {
                break;
            }
            const vxDrawVert& v = tri->verts[index];
            w.AddPoint(vxVec5(v.position.x, v.position.y, v.position.z, v.texCoord.x, v.texCoord.y));
        }
        if (w.GetNumPoints() == 3) {
            SplitIntoShards(w);
        }
    }
    staticPhysics.SetContents(MaterialContentFlags(material));
    ReplacePhysicsObject(&staticPhysics);
}

void vxBrittleFracture::SplitIntoShards(vxFixedWinding& w) {
    while (w.GetArea() >= maxShardArea) {
        const vxVec3 c = w.GetCenter();
        vxPlane plane;
        w.GetPlane(plane);
        const vxVec3 n = plane.Normal();
        const float a = static_cast<float>(gameLocal->random.RandomInt() & 0x7fff) * TWO_PI / 32768.0f;
        vxVec3 left(-n.y, n.x, 0.0f);
        if (n.x == 0.0f && n.y == 0.0f) {
            left.Set(1.0f, 0.0f, 0.0f);
        } else {
            left.Normalize();
        }
        const vxVec3 up = n.Cross(left);
        const float ca = std::cos(a);
        const float sa = std::sin(a);
        const vxVec3 axis1 = left * ca + up * sa;
        const vxVec3 axis2 = left * -sa + up * ca;
        float dist1 = 0.0f;
        float dist2 = 0.0f;
        for (int i = 0; i < w.GetNumPoints(); i++) {
            const vxVec3 p = vxVec3(w[i].x, w[i].y, w[i].z) - c;
            dist1 = std::max(dist1, p * axis1);
            dist2 = std::max(dist2, p * axis2);
        }
        vxPlane cut;
        cut.SetNormal(dist2 > dist1 ? axis2 : axis1);
        cut.FitThroughPoint(c);
        vxFixedWinding back;
        // Only a real cut goes on: a piece wholly on one side would split for ever.
        if (w.Split(&back, cut, WELD_EPSILON) != PLANESIDE_CROSS) {
            break;
        }
        SplitIntoShards(back);
    }

    const vxVec3 c = w.GetCenter();
    for (int i = 0; i < w.GetNumPoints(); i++) {
        w[i].x -= c.x;
        w[i].y -= c.y;
        w[i].z -= c.z;
    }
    w.RemoveEqualPoints(WELD_EPSILON);
    if (w.GetNumPoints() < 3) {
        return;
    }
    vxTraceModel trm;
    trm.SetupPolygonFromWinding(w);
    trm.Shrink(SHARD_SHRINK);
    vxClipModel* clipModel = new vxClipModel(trm);
    const int id = shards.Num();
    staticPhysics.SetClipModel(clipModel, 1.0f, id);
    // The centre is added unturned, as the pane has always placed its shards.
    staticPhysics.SetOrigin(PhysicsObject()->GetOrigin(0) + c, id);
    staticPhysics.SetAxis(PhysicsObject()->GetAxis(0), id);
    StoreShard(clipModel, w);
}

void vxBrittleFracture::StoreShard(vxClipModel* clipModel, const vxFixedWinding& w) {
    vxBrittleShard* shard = new vxBrittleShard;
    shard->clipModel = clipModel;
    shard->winding = w;
    shard->dropTime = -1;
    shard->touchesFrame = false;
    shard->edgeShared.SetNum(w.GetNumPoints());
    for (int i = 0; i < w.GetNumPoints(); i++) {
        shard->edgeShared[i] = false;
    }
    clipModel->SetId(shards.Num());
    shards.Append(shard);
}

void vxBrittleFracture::LinkNeighbours() {
    // World corners and bounds of each shard, and a grid of the shards each cell's box meets: a
    // shard looks only at the shards of the cells its box meets, in list order, as a walk of all
    // would.
    vxWorldCorners corners;
    vxList<vxBounds> bounds;
    vxBounds all;
    GatherCorners(shards, corners, bounds, all);
    // At most LINK_CELLS_PER_AXIS cells along the pane, however large it is.
    float extent = 0.0f;
    for (int i = 0; i < 3 && !all.IsCleared(); i++) {
        extent = std::max(extent, all[1][i] - all[0][i]);
    }
    const float cellSize = std::max({LINK_CELL_MIN, 2.0f * std::sqrt(maxShardArea), extent / LINK_CELLS_PER_AXIS});
    vxShardGrid grid;
    grid.Build(bounds, all, 2.0f * LINK_EPSILON, cellSize);
    std::vector<vxReachBox> reach(static_cast<size_t>(shards.Num()));
    for (int i = 0; i < shards.Num(); i++) {
        reach[static_cast<size_t>(i)] = vxReachBox(bounds[i], 2.0f * LINK_EPSILON);
    }
    // Each pair of near shards is tried from the earlier one first, and again from the later one
    // if that left it unlinked. A shard's pairs are tried one by one and its links then made in
    // the order of its edges, then of the others in the list, as a walk of its edges would make
    // them. The links are kept by index and written to the shards once all are found, each shard
    // once: a link made as found would reach into the other shard, anywhere in memory.
    vxWaitingPairs waiting(shards.Num());
    // The shard whose near ones last took each shard: a shard in several of its cells is
    // tested once.
    std::vector<int> takenBy(static_cast<size_t>(shards.Num()), -1);
    std::vector<int> tried;
    std::vector<vxLinkFound> found;
    std::vector<int> linkFrom, linkTo;                   // every link, in the order made
    std::vector<char> shared(corners.points.size(), 0);  // by place in the runs of corners
    std::vector<char> touchesFrame(static_cast<size_t>(shards.Num()), 0);
    vxLinkEdges edges;
    for (int si = 0; si < shards.Num(); si++) {
        // The list only grows: its first numTried places are this shard's.
        const size_t earlier = waiting.CopyTo(si, tried, 0);
        size_t numTried = earlier;
        const vxReachBox& own = reach[static_cast<size_t>(si)];
        grid.ForCells(bounds[si], [&](int cell) {
            const size_t room = numTried + static_cast<size_t>(grid.CellEnd(cell) - grid.CellBegin(cell));
            if (tried.size() < room) {
                tried.resize(2 * room);
            }
            // A cell's shards are in list order: only the later ones are new to this one. Each is
            // written and kept by a count rather than a branch, as whether it is near follows no
            // pattern.
            const size_t cellFirst = numTried;
            for (const int* ti = grid.CellEnd(cell); ti != grid.CellBegin(cell) && ti[-1] > si; ti--) {
                const int other = ti[-1];
                const bool fresh = takenBy[static_cast<size_t>(other)] != si;
                takenBy[static_cast<size_t>(other)] = si;
                tried[numTried] = other;
                numTried += static_cast<size_t>(fresh & ReachNear(own, reach[static_cast<size_t>(other)]));
            }
            // Taken from the cell's end, so put back in list order for the sort below.
            std::reverse(tried.begin() + static_cast<std::ptrdiff_t>(cellFirst),
                         tried.begin() + static_cast<std::ptrdiff_t>(numTried));
        });
        std::sort(tried.begin() + static_cast<std::ptrdiff_t>(earlier),
                  tried.begin() + static_cast<std::ptrdiff_t>(numTried));
        edges.Set(corners, si, 2.0f * LINK_EPSILON);
        found.clear();
        for (size_t t = 0; t < numTried; t++) {
            const int ti = tried[t];
            vxLinkFound link;
            link.other = ti;
            link.edge = FirstOverlap(edges, corners, ti, reach[static_cast<size_t>(ti)], link.otherEdge);
            if (link.edge >= 0) {
                found.push_back(link);
            } else if (ti > si) {
                waiting.Add(ti, si);
            }
        }
        SortByEdge(found);
        const char* ownShared = &shared[static_cast<size_t>(corners.first[static_cast<size_t>(si)])];
        for (const vxLinkFound& link : found) {
            linkFrom.push_back(si);
            linkTo.push_back(link.other);
            shared[static_cast<size_t>(corners.first[static_cast<size_t>(si)] + link.edge)] = 1;
            shared[static_cast<size_t>(corners.first[static_cast<size_t>(link.other)] + link.otherEdge)] = 1;
        }
        // Whether it touches the frame is settled now: a later shard may still share one of its
        // edges, as it always could.
        for (int j = 0; j < edges.num; j++) {
            touchesFrame[static_cast<size_t>(si)] |= ownShared[j] == 0 ? 1 : 0;
        }
    }
    WriteLinks(shards, corners, linkFrom, linkTo, shared, touchesFrame);
}

void vxBrittleFracture::RebuildShards(const vxRenderModel* model) {
    for (int i = 0; i < shards.Num(); i++) {
        delete shards[i];
    }
    shards.Clear();
    for (int i = staticPhysics.NumPlacements() - 1; i >= 0; i--) {
        staticPhysics.RemoveIndex(i, true);
    }
    BuildShards(model);
}

void vxBrittleFracture::RelinkNeighbours() {
    for (int i = 0; i < shards.Num(); i++) {
        shards[i]->neighbours.SetNum(0);  // the storage is kept for the links found again
    }
    LinkNeighbours();
}

void vxBrittleFracture::SendVectors(int event, const vxVec3& a, const vxVec3& b) const {
    byte buffer[EVENT_PAYLOAD_BYTES];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.BeginWriting();
    for (int i = 0; i < 3; i++) {
        msg.WriteFloat(a[i]);
    }
    for (int i = 0; i < 3; i++) {
        msg.WriteFloat(b[i]);
    }
    ServerSendEvent(event, &msg, true, -1);
}

void vxBrittleFracture::BreakOpen() {
    entityFlags.takedamage = false;
    PhysicsObject()->SetContents(CONTENTS_BROKEN_OPEN);
}

float vxBrittleFracture::SpinFactor(float dist) const {
    if (dist > maxShatterRadius) {
        return 1.0f;
    }
    const float range = maxShatterRadius - minShatterRadius;
    // Equal radii leave no range to scale over, and a shard nearer than the inner radius
    // would take the root of a negative number: neither spins.
    if (!(range > 0.0f) || dist < minShatterRadius) {
        return 0.0f;
    }
    return std::sqrt((dist - minShatterRadius) / range);
}

void vxBrittleFracture::ShatterAt(const vxVec3& point, const vxVec3& impulse, int time) {
    if (gameLocal->isServer) {
        SendVectors(EVENT_SHATTER, point, impulse);
    }
    if (time > gameLocal->time - SHATTER_SOUND_MSEC) {
        PlaySoundByKey("snd_shatter", SND_CHANNEL_ANY, 0, false, nullptr);
    }
    if (entityFlags.takedamage) {
        BreakOpen();
    }
    if (fxName.Length()) {
        vxEntityFx::StartFxOnEntity(fxName.c_str(), &point, &PhysicsObject()->GetAxis(0), this, true, true,
                                    INVALID_JOINT);
    }
    const float m = impulse.Length();
    // A zero impulse drops the shards with no push rather than with a direction of NaNs.
    const vxVec3 d = m > 0.0f ? impulse / m : vxVec3(0.0f, 0.0f, 0.0f);
    const float radiusSqr = maxShatterRadius * maxShatterRadius;
    for (int i = 0; i < shards.Num(); i++) {
        vxBrittleShard* shard = shards[i];
        if (shard->InPlace() && (shard->clipModel->GetOrigin() - point).LengthSqr() <= radiusSqr) {
            ReleaseShard(shard, point, d, m, time);
        }
    }
    ReleaseLooseIslands(point, impulse, time);
}

void vxBrittleFracture::ReleaseShard(vxBrittleShard* shard, const vxVec3& point, const vxVec3& dir, float magnitude,
                                     int time) {
    shard->DeleteDecals();
    for (int i = 0; i < shard->neighbours.Num(); i++) {
        vxList<vxBrittleShard*>& theirs = shard->neighbours[i]->neighbours;
        const int mine = IndexOf(theirs, shard);
        if (mine >= 0) {
            theirs.RemoveIndex(mine);
        }
    }
    shard->neighbours.Clear();

    const int id = IndexOf(shards, shard);
    staticPhysics.SetClipModel(nullptr, 1.0f, id, false);

    const vxVec3 origin = shard->clipModel->GetOrigin();
    const vxMat3 axis = shard->clipModel->GetAxis();
    shard->dropTime = time;

    vxVec3 e = origin - point;
    const float dist = e.Normalize();
    const float f = SpinFactor(dist);

    vxPhysics_RigidBody& body = shard->body;
    body.SetSelf(this);
    body.SetClipModel(shard->clipModel, density, 0, true);
    body.SetMass(shardMass);
    body.SetOrigin(origin);
    body.SetAxis(axis);
    body.SetBouncyness(bouncyness);
    body.SetFriction(0.6f, 0.6f, friction);
    body.SetGravity(gameLocal->GetGravity());
    body.SetContents(CONTENTS_FALLING_SHARD);
    body.SetClipMask(FALLING_SHARD_CLIP_MASK);
    body.ApplyImpulse(0, origin, dir * (magnitude * linearVelocityScale));
    body.SetAngularVelocity(dir.Cross(e) * (f * angularVelocityScale));
    shard->clipModel->SetId(id);
    SetActivityFlags(THINK_PHYSICS);
}

void vxBrittleFracture::ReleaseLooseIslands(const vxVec3& point, const vxVec3& impulse, int time) {
    vxVec3 d = impulse;
    if (d.Normalize() == 0.0f) {
        d.Zero();
    }
    for (int i = 0; i < shards.Num(); i++) {
        shards[i]->island = 0;
    }
    vxList<vxBrittleShard*> island;
    int number = 0;
    for (int i = 0; i < shards.Num(); i++) {
        vxBrittleShard* start = shards[i];
        if (!start->InPlace() || start->island != 0) {
            continue;
        }
        number++;
        island.Clear();
        island.Append(start);
        start->island = number;
        bool touchesFrame = false;
        for (int q = 0; q < island.Num(); q++) {
            vxBrittleShard* s = island[q];
            touchesFrame = touchesFrame || s->touchesFrame;
            for (int k = 0; k < s->neighbours.Num(); k++) {
                vxBrittleShard* t = s->neighbours[k];
                if (t->InPlace() && t->island == 0) {
                    t->island = number;
                    island.Append(t);
                }
            }
        }
        if (!touchesFrame) {
            for (int q = 0; q < island.Num(); q++) {
                ReleaseShard(island[q], point, d, 0.0f, time);
            }
        }
    }
}

void vxBrittleFracture::DeleteShard(int index) {
    delete shards[index];
    shards.RemoveIndex(index);
    staticPhysics.RemoveIndex(index, true);
    for (int i = index; i < shards.Num(); i++) {
        shards[i]->clipModel->SetId(i);
    }
}

void vxBrittleFracture::RecomputeShardBounds() {
    shardBounds.Clear();
    for (int i = 0; i < shards.Num(); i++) {
        shardBounds.AddBounds(shards[i]->clipModel->GetAbsBounds());
    }
}

void vxBrittleFracture::Think() {
    bool someFallen = false;
    for (int i = 0; i < shards.Num(); i++) {
        vxBrittleShard* shard = shards[i];
        if (shard->InPlace()) {
            continue;
        }
        someFallen = true;
        if (gameLocal->time - shard->dropTime > SHARD_LIFE_MSEC) {
            DeleteShard(i);
        }
    }
    if (shards.Num() == 0) {
        PostEventAfterMs(&EV_ImmediateRemove, 0);
        return;
    }
    if (thinkFlags & THINK_PHYSICS) {
        bool atRest = true;
        for (int i = 0; i < shards.Num(); i++) {
            vxBrittleShard* shard = shards[i];
            if (!shard->InPlace()) {
                shard->body.Evaluate(gameLocal->time - gameLocal->previousTime, gameLocal->time);
                atRest = atRest && shard->body.IsAtRest();
            }
        }
        if (atRest) {
            ClearActivityFlags(THINK_PHYSICS);
        } else {
            SetActivityFlags(THINK_PHYSICS);
        }
        RecomputeShardBounds();
    } else if (shardBounds.IsCleared()) {
        RecomputeShardBounds();
    }
    if (someFallen) {
        SetActivityFlags(THINK_LOGIC | THINK_PRESENT);
    } else {
        ClearActivityFlags(THINK_LOGIC);
    }
    RunPhysics();
    Present();
    if (thinkFlags & THINK_DAMAGE_EFFECTS) {
        UpdateDamageEffects();
    }
}

void vxBrittleFracture::ApplyImpulse(vxEntity*, int id, const vxVec3& point, const vxVec3& impulse) {
    if (id < 0 || id >= shards.Num()) {
        return;
    }
    vxBrittleShard* shard = shards[id];
    if (!shard->InPlace()) {
        shard->body.ApplyImpulse(0, point, impulse);
    } else if (health <= 0 && !fractureDisabled) {
        ShatterAt(point, impulse, gameLocal->time);
    }
}

void vxBrittleFracture::AddForce(vxEntity*, int id, const vxVec3& point, const vxVec3& force) {
    if (id < 0 || id >= shards.Num()) {
        return;
    }
    vxBrittleShard* shard = shards[id];
    if (!shard->InPlace()) {
        shard->body.AddForce(0, point, force);
    } else if (health <= 0 && !fractureDisabled) {
        ShatterAt(point, force, gameLocal->time);
    }
}

void vxBrittleFracture::Killed(vxEntity*, vxEntity*, int, const vxVec3&, int) {
    if (fractureDisabled) {
        return;
    }
    ActivateTargets(this);
    BreakOpen();
}

void vxBrittleFracture::ClientThink() {
    if (gameLocal->isNewFrame) {
        Think();
    }
}

bool vxBrittleFracture::ClientReceiveEvent(int event, int time, const vxBitMsg& msg) {
    if (event != EVENT_PROJECT_DECAL && event != EVENT_SHATTER) {
        return vxEntity::ClientReceiveEvent(event, time, msg);
    }
    vxVec3 v[2];
    for (int k = 0; k < 2; k++) {
        for (int i = 0; i < 3; i++) {
            v[k][i] = msg.ReadFloat();
        }
    }
    // A damaged payload must not put NaNs into shard positions or decal projections.
    if (!Finite(v[0]) || !Finite(v[1])) {
        return true;
    }
    if (event == EVENT_SHATTER) {
        ShatterAt(v[0], v[1], time);
    } else {
        AddDecal(v[0], v[1], time, nullptr, nullptr);
    }
    return true;
}

void vxBrittleFracture::Event_Activate(vxEntity*) {
    fractureDisabled = false;
    if (health <= 0) {
        BreakOpen();
    }
}

void vxBrittleFracture::Event_Touch(vxEntity* other, vxTraceResult* trace) {
    if (entityFlags.takedamage || !other || !trace) {
        return;
    }
    const int id = trace->c.id;
    if (id < 0 || id >= shards.Num()) {
        return;
    }
    const vxVec3 impulse = other->PhysicsObject()->GetLinearVelocity(0) * other->PhysicsObject()->GetMass();
    ShatterAt(shards[id]->clipModel->GetOrigin(), impulse, gameLocal->time);
}

void vxBrittleFracture::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(health);
    // The flags as two little-endian bytes: the top sixteen bits of their word.
    const uint32_t flags = entityFlags.ToWord() >> 16;
    savefile->WriteByte(static_cast<unsigned char>(flags & 0xff));
    savefile->WriteByte(static_cast<unsigned char>((flags >> 8) & 0xff));
    savefile->WriteMaterial(material);
    savefile->WriteMaterial(decalMaterial);
    savefile->WriteFloat(decalSize);
    savefile->WriteFloat(maxShardArea);
    savefile->WriteFloat(maxShatterRadius);
    savefile->WriteFloat(minShatterRadius);
    savefile->WriteFloat(linearVelocityScale);
    savefile->WriteFloat(angularVelocityScale);
    savefile->WriteFloat(shardMass);
    savefile->WriteFloat(density);
    savefile->WriteFloat(friction);
    savefile->WriteFloat(bouncyness);
    savefile->WriteString(fxName.c_str());
    savefile->WriteBounds(shardBounds);
    savefile->WriteBool(fractureDisabled);
    savefile->WriteInt(lastRenderUpdateTime);
    savefile->WriteBool(renderChanged);
    savefile->WriteStaticObject(staticPhysics);
    savefile->WriteInt(shards.Num());
    for (int i = 0; i < shards.Num(); i++) {
        const vxBrittleShard& shard = *shards[i];
        savefile->WriteWinding(shard.winding);
        savefile->WriteInt(shard.decals.Num());
        for (int k = 0; k < shard.decals.Num(); k++) {
            savefile->WriteWinding(*shard.decals[k]);
        }
        savefile->WriteInt(shard.neighbours.Num());
        for (int k = 0; k < shard.neighbours.Num(); k++) {
            savefile->WriteInt(IndexOf(shards, shard.neighbours[k]));
        }
        savefile->WriteInt(shard.edgeShared.Num());
        for (int k = 0; k < shard.edgeShared.Num(); k++) {
            savefile->WriteBool(shard.edgeShared[k]);
        }
        savefile->WriteInt(shard.dropTime);
        savefile->WriteInt(shard.island);
        savefile->WriteBool(shard.touchesFrame);
        savefile->WriteStaticObject(shard.body);
    }
}

namespace {

// The least a saved shard takes: an empty winding, three counts, two ints and a bool.
const int MIN_SHARD_SAVE_BYTES = 4 + 4 * 3 + 4 * 2 + 1;

// A count read from the save, refused when it is negative, above the limit or larger than
// the bytes left could hold.
int ReadCount(vxRestoreGame* savefile, int bytesEach, int limit, const char* what) {
    int count;
    savefile->ReadInt(count);
    if (count < 0 || count > limit || count > savefile->Remaining() / bytesEach) {
        savefile->Error("vxBrittleFracture::Restore: bad %s count %d", what, count);
    }
    return count;
}

}  // namespace

void vxBrittleFracture::Restore(vxRestoreGame* savefile) {
    savefile->ReadInt(health);
    unsigned char low, high;
    savefile->ReadByte(low);
    savefile->ReadByte(high);
    entityFlags.FromWord((static_cast<uint32_t>(high) << 24) | (static_cast<uint32_t>(low) << 16));
    savefile->ReadMaterial(material);
    savefile->ReadMaterial(decalMaterial);
    savefile->ReadFloat(decalSize);
    savefile->ReadFloat(maxShardArea);
    savefile->ReadFloat(maxShatterRadius);
    savefile->ReadFloat(minShatterRadius);
    savefile->ReadFloat(linearVelocityScale);
    savefile->ReadFloat(angularVelocityScale);
    savefile->ReadFloat(shardMass);
    savefile->ReadFloat(density);
    savefile->ReadFloat(friction);
    savefile->ReadFloat(bouncyness);
    savefile->ReadString(fxName);
    savefile->ReadBounds(shardBounds);
    savefile->ReadBool(fractureDisabled);
    savefile->ReadInt(lastRenderUpdateTime);
    savefile->ReadBool(renderChanged);
    rebuildAfterRestore = true;
    presentingRestored = true;
    savefile->ReadStaticObject(staticPhysics);
    StorePhysicsObject(&staticPhysics);
    UseSnapshotModel();

    for (int i = 0; i < shards.Num(); i++) {
        delete shards[i];
    }
    shards.Clear();
    const int count = ReadCount(savefile, MIN_SHARD_SAVE_BYTES, 1 << 20, "shard");
    // Every shard exists before any is read, so neighbour indexes resolve.
    for (int i = 0; i < count; i++) {
        shards.Append(new vxBrittleShard);
    }
    for (int i = 0; i < count; i++) {
        vxBrittleShard& shard = *shards[i];
        savefile->ReadWinding(shard.winding);
        const int decals = ReadCount(savefile, 4, vxBrittleShard::MAX_DECALS, "decal");
        for (int k = 0; k < decals; k++) {
            vxFixedWinding* decal = new vxFixedWinding;
            shard.decals.Append(decal);
            savefile->ReadWinding(*decal);
        }
        const int neighbours = ReadCount(savefile, 4, count, "neighbour");
        for (int k = 0; k < neighbours; k++) {
            int index;
            savefile->ReadInt(index);
            if (index == -1) {
                continue;
            }
            if (index < 0 || index >= count) {
                savefile->Error("vxBrittleFracture::Restore: neighbour %d of shard %d past the shards", index, i);
            }
            shard.neighbours.Append(shards[index]);
        }
        const int edges = ReadCount(savefile, 1, MAX_POINTS_ON_WINDING, "edge");
        shard.edgeShared.SetNum(edges);
        for (int k = 0; k < edges; k++) {
            savefile->ReadBool(shard.edgeShared[k]);
        }
        savefile->ReadInt(shard.dropTime);
        savefile->ReadInt(shard.island);
        savefile->ReadBool(shard.touchesFrame);
        savefile->ReadStaticObject(shard.body);

        vxClipModel* clipModel = nullptr;
        if (shard.InPlace()) {
            clipModel = i < staticPhysics.GetNumClipModels() ? staticPhysics.GetClipModel(i) : nullptr;
        } else {
            clipModel = shard.body.GetNumClipModels() > 0 ? shard.body.GetClipModel(0) : nullptr;
        }
        // The default clip model stands for an empty slot: a shard must have one of its own.
        if (!clipModel || clipModel == gameLocal->clip.DefaultClipModel()) {
            savefile->Error("vxBrittleFracture::Restore: shard %d has no clip model", i);
        }
        shard.clipModel = clipModel;
    }
}
