// The high-polygon side of render-bump: the triangle hash, the bounding-volume hierarchy and
// the rays cast through it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/Common.h"
#include "renderer/shadows/TriSurf.h"
#include "tools/renderbump/RenderBump.h"

namespace {

// The box and triangle tests run for every node and triangle a ray meets: the compiler keeps
// them out of line unless told.
#define VX_BUMP_INLINE inline __attribute__((always_inline))

int ClampBin(int bin) { return bin < 0 ? 0 : (bin > BUMP_HASH_BINS - 1 ? BUMP_HASH_BINS - 1 : bin); }

int BinIndex(int x, int y, int z) { return (x * BUMP_HASH_BINS + y) * BUMP_HASH_BINS + z; }

VX_BUMP_INLINE float TriangleArea(const vxVec3& a, const vxVec3& b, const vxVec3& c) {
    return (b - a).Cross(c - a).Length() * 0.5f;
}

// The corners and planes of every triangle in one array, so a ray reads them in one place.
void GatherTriangles(const triSurf_t& surface, std::vector<bumpTri_t>& triangles) {
    triangles.resize(static_cast<size_t>(surface.numIndexes / 3));
    for (size_t t = 0; t < triangles.size(); t++) {
        bumpTri_t& tri = triangles[t];
        for (int k = 0; k < 3; k++) {
            tri.corners[k] = surface.verts[surface.indexes[t * 3 + k]].position;
        }
        tri.normal = surface.facePlanes[t].Normal();
        tri.dist = surface.facePlanes[t].d;
    }
}

const int BVH_LEAF_TRIANGLES = 2;
const int BVH_MAX_DEPTH = 64;

// The node over triangles [begin, end) of the order, split at the median of their centres
// along the longest side of the centres' bounds. Returns the node's number.
int BuildNode(vxBumpTriHash& hash, const std::vector<vxVec3>& centres, float margin, int begin, int end, int depth) {
    const int index = static_cast<int>(hash.nodes.size());
    hash.nodes.push_back({});
    vxBounds box;
    vxBounds centreBox;
    box.Clear();
    centreBox.Clear();
    for (int i = begin; i < end; i++) {
        const int t = hash.nodeTriangles[static_cast<size_t>(i)];
        for (const vxVec3& corner : hash.triangles[static_cast<size_t>(t)].corners) {
            box.AddPoint(corner);
        }
        centreBox.AddPoint(centres[static_cast<size_t>(t)]);
    }
    {
        bumpBvhNode_t& node = hash.nodes[static_cast<size_t>(index)];
        // A little wider than the triangles, so that rounding in the box test never loses a
        // hit that the triangle test takes.
        for (int axis = 0; axis < 3; axis++) {
            node.mins[axis] = box[0][axis] - margin;
            node.maxs[axis] = box[1][axis] + margin;
        }
        node.first = begin;
        node.count = static_cast<short>(end - begin);
        node.axis = 0;
    }
    int axis = 0;
    for (int a = 1; a < 3; a++) {
        if (centreBox[1][a] - centreBox[0][a] > centreBox[1][axis] - centreBox[0][axis]) {
            axis = a;
        }
    }
    // A leaf's count must fit its field: a set of equal centres is split anyway.
    const bool flat = !(centreBox[1][axis] - centreBox[0][axis] > 0.0f);
    if (end - begin <= BVH_LEAF_TRIANGLES || ((depth >= BVH_MAX_DEPTH - 1 || flat) && end - begin <= 32767)) {
        return index;
    }
    const int middle = begin + (end - begin) / 2;
    std::nth_element(hash.nodeTriangles.begin() + begin, hash.nodeTriangles.begin() + middle,
                     hash.nodeTriangles.begin() + end, [&centres, axis](int a, int b) {
                         const float ca = centres[static_cast<size_t>(a)][axis];
                         const float cb = centres[static_cast<size_t>(b)][axis];
                         return ca != cb ? ca < cb : a < b;
                     });
    BuildNode(hash, centres, margin, begin, middle, depth + 1);
    const int second = BuildNode(hash, centres, margin, middle, end, depth + 1);
    bumpBvhNode_t& node = hash.nodes[static_cast<size_t>(index)];
    node.first = second;
    node.count = 0;
    node.axis = static_cast<short>(axis);
    return index;
}

void BuildHierarchy(vxBumpTriHash& hash) {
    const int count = static_cast<int>(hash.triangles.size());
    std::vector<vxVec3> centres(static_cast<size_t>(count));
    hash.nodeTriangles.resize(static_cast<size_t>(count));
    for (int t = 0; t < count; t++) {
        const bumpTri_t& tri = hash.triangles[static_cast<size_t>(t)];
        centres[static_cast<size_t>(t)] = (tri.corners[0] + tri.corners[1] + tri.corners[2]) * (1.0f / 3.0f);
        hash.nodeTriangles[static_cast<size_t>(t)] = t;
    }
    float extent = 0.0f;
    for (int axis = 0; axis < 3; axis++) {
        extent = std::max(extent, hash.bounds[1][axis] - hash.bounds[0][axis]);
    }
    hash.nodes.clear();
    hash.nodes.reserve(static_cast<size_t>(count / 2 + 1) * 2);
    if (count > 0) {
        BuildNode(hash, centres, extent * 1e-5f + 1e-6f, 0, count, 0);
    }
    // The triangles of a leaf side by side.
    std::vector<bumpTri_t> ordered(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        ordered[static_cast<size_t>(i)] =
            hash.triangles[static_cast<size_t>(hash.nodeTriangles[static_cast<size_t>(i)])];
    }
    hash.triangles.swap(ordered);
}

// The farthest hit along a ray, tested one triangle at a time.
struct vxBumpRay {
    vxBumpRay(const triSurf_t& s, const std::vector<bumpTri_t>& t, const vxVec3& p, const vxVec3& n, float trace,
              vxVec3& outNormal, byte* outColor)
        : surface(s),
          triangles(t),
          point(p),
          normal(n),
          traceDistance(trace),
          best(-trace),
          hitNormal(outNormal),
          hitColor(outColor) {}

    // The triangle at place i of the leaf order; order gives its number in the surface, read
    // only for a hit.
    VX_BUMP_INLINE void Test(int i, const int* order) {
        const bumpTri_t& tri = triangles[static_cast<size_t>(i)];
        const float facing = normal * tri.normal;
        if (!(facing > 0.0001f)) {
            return;
        }
        const float dist = -(tri.normal * point + tri.dist) / facing;
        if (dist < best || dist > traceDistance) {
            return;
        }
        const vxVec3 a = tri.corners[0] - point;
        const vxVec3 b = tri.corners[1] - point;
        const vxVec3 c = tri.corners[2] - point;
        if (normal * a.Cross(b) > 0.0f || normal * b.Cross(c) > 0.0f || normal * c.Cross(a) > 0.0f) {
            return;
        }
        const vxVec3 hit = point + normal * dist;
        const float area = TriangleArea(tri.corners[0], tri.corners[1], tri.corners[2]);
        const float w0 = TriangleArea(hit, tri.corners[1], tri.corners[2]) / area;
        const float w1 = TriangleArea(tri.corners[0], hit, tri.corners[2]) / area;
        const float w2 = TriangleArea(tri.corners[0], tri.corners[1], hit) / area;
        if (!(w0 + w1 + w2 <= 1.1f)) {
            return;
        }
        const int t = order[i];
        const vxDrawVert& v0 = surface.verts[surface.indexes[t * 3]];
        const vxDrawVert& v1 = surface.verts[surface.indexes[t * 3 + 1]];
        const vxDrawVert& v2 = surface.verts[surface.indexes[t * 3 + 2]];
        best = dist;
        found = true;
        hitNormal = v0.normal * w0 + v1.normal * w1 + v2.normal * w2;
        hitNormal.Normalize();
        for (int ch = 0; ch < 4; ch++) {
            const float value = v0.color[ch] * w0 + v1.color[ch] * w1 + v2.color[ch] * w2;
            hitColor[ch] = static_cast<byte>(value < 0.0f ? 0 : (value > 255.0f ? 255 : static_cast<int>(value)));
        }
    }

    const triSurf_t& surface;
    const std::vector<bumpTri_t>& triangles;
    const vxVec3 point;
    const vxVec3 normal;
    const float traceDistance;
    float best;
    bool found = false;
    vxVec3& hitNormal;
    byte* hitColor;
};

// Where a ray runs through a node's box, by the slabs of its three axes.
class vxBumpBoxTest {
public:
    vxBumpBoxTest(const vxVec3& point, const vxVec3& normal, float trace) : traceDistance(trace) {
        for (int axis = 0; axis < 3; axis++) {
            origin[axis] = point[axis];
            along[axis] = normal[axis] != 0.0f;
            backward[axis] = normal[axis] < 0.0f;
            inverse[axis] = along[axis] ? 1.0f / normal[axis] : 0.0f;
        }
    }
    // Whether the ray runs through the box anywhere from low to the trace distance; exit is
    // where it leaves the box (or the trace distance), so that a later, higher low needs only
    // low <= exit.
    VX_BUMP_INLINE bool Crosses(const bumpBvhNode_t& node, float low, float& exit) const {
        float high = traceDistance;
        return Slab(node, 0, low, high) && Slab(node, 1, low, high) && Slab(node, 2, low, high) &&
               Exit(low, high, exit);
    }

private:
    // Narrows [low, high] to where the ray is inside the box along one axis.
    VX_BUMP_INLINE bool Slab(const bumpBvhNode_t& node, int axis, float& low, float& high) const {
        if (!along[axis]) {
            return !(origin[axis] < node.mins[axis] || origin[axis] > node.maxs[axis]);
        }
        // The slab is entered at the near side and left at the far side.
        const float nearSide = backward[axis] ? node.maxs[axis] : node.mins[axis];
        const float farSide = backward[axis] ? node.mins[axis] : node.maxs[axis];
        const float t0 = (nearSide - origin[axis]) * inverse[axis];
        const float t1 = (farSide - origin[axis]) * inverse[axis];
        low = t0 > low ? t0 : low;
        high = t1 < high ? t1 : high;
        return true;
    }
    VX_BUMP_INLINE static bool Exit(float low, float high, float& exit) {
        exit = high;
        return low <= high;
    }

    float origin[3];
    float inverse[3];
    bool along[3];
    bool backward[3];
    float traceDistance;
};

void PrepareTriangles(vxBumpTriHash& hash, const triSurf_t& surface) {
    if (hash.triangles.empty()) {
        GatherTriangles(surface, hash.triangles);
        BuildHierarchy(hash);
    }
}

}  // namespace

vxBumpTriHash::~vxBumpTriHash() {
    for (int i = 0; i < numLinkBlocks; i++) {
        delete[] linkBlocks[i];
    }
}

vxBumpTriHash* CreateTriHash(const triSurf_t* surface) {
    vxBumpTriHash* hash = new vxBumpTriHash;
    hash->bounds.Clear();
    for (int i = 0; i < surface->numVerts; i++) {
        hash->bounds.AddPoint(surface->verts[i].position);
    }
    for (int axis = 0; axis < 3; axis++) {
        hash->binSize[axis] = (hash->bounds[1][axis] - hash->bounds[0][axis]) * 0.01f;
        if (!(hash->binSize[axis] > 0.0f)) {
            const vxBounds b = hash->bounds;
            delete hash;
            common->Error("CreateTriHash: bad bounds: (%f %f %f) to (%f %f %f)", b[0].x, b[0].y, b[0].z, b[1].x, b[1].y,
                          b[1].z);
        }
    }
    hash->bins.assign(static_cast<size_t>(BUMP_HASH_BINS) * BUMP_HASH_BINS * BUMP_HASH_BINS, {-1, 0});
    hash->linkBlocks[0] = new bumpLink_t[BUMP_LINKS_PER_BLOCK];
    hash->numLinkBlocks = 1;
    long long numLinks = 0;
    const long long maxLinks = static_cast<long long>(BUMP_MAX_LINK_BLOCKS) * BUMP_LINKS_PER_BLOCK;
    for (int t = 0; t < surface->numIndexes / 3; t++) {
        vxBounds triBounds;
        triBounds.Clear();
        for (int k = 0; k < 3; k++) {
            triBounds.AddPoint(surface->verts[surface->indexes[t * 3 + k]].position);
        }
        int lo[3];
        int hi[3];
        for (int axis = 0; axis < 3; axis++) {
            lo[axis] = static_cast<int>((triBounds[0][axis] - hash->bounds[0][axis]) / hash->binSize[axis]);
            if (lo[axis] > 0) {
                lo[axis]--;
            }
            hi[axis] = static_cast<int>((triBounds[1][axis] - hash->bounds[0][axis]) / hash->binSize[axis]);
            lo[axis] = ClampBin(lo[axis]);
            hi[axis] = ClampBin(hi[axis]);
        }
        for (int x = lo[0]; x <= hi[0]; x++) {
            for (int y = lo[1]; y <= hi[1]; y++) {
                for (int z = lo[2]; z <= hi[2]; z++) {
                    if (numLinks == maxLinks) {
                        delete hash;
                        common->Error("CreateTriHash: more than %i links", static_cast<int>(maxLinks));
                    }
                    const int block = static_cast<int>(numLinks / BUMP_LINKS_PER_BLOCK);
                    if (block == hash->numLinkBlocks) {
                        hash->linkBlocks[block] = new bumpLink_t[BUMP_LINKS_PER_BLOCK];
                        hash->numLinkBlocks++;
                    }
                    vxBumpTriHash::bin_t& bin = hash->bins[static_cast<size_t>(BinIndex(x, y, z))];
                    bumpLink_t& link = hash->linkBlocks[block][numLinks % BUMP_LINKS_PER_BLOCK];
                    link.triangle = t;
                    link.next = bin.firstLink;
                    bin.firstLink = static_cast<int>(numLinks);
                    numLinks++;
                }
            }
        }
    }
    common->Printf("%i triangles made %i links\n", surface->numIndexes / 3, static_cast<int>(numLinks));
    return hash;
}

bool RenderBump_Trace(vxRenderBumpImage& image, const vxVec3& point, const vxVec3& normal, vxVec3& hitNormal,
                      byte hitColor[4]) {
    vxBumpTriHash& hash = *image.triHash;
    const triSurf_t& surface = *image.sourceSurface;
    PrepareTriangles(hash, surface);
    vxBumpRay ray(surface, hash.triangles, point, normal, image.traceDistance, hitNormal, hitColor);
    if (hash.nodes.empty()) {
        return false;
    }
    // The ray is point + normal * d for d from -traceDistance to +traceDistance; only boxes
    // that reach beyond the farthest hit so far can hold a better one. A child's box is tested
    // when its parent is opened; what waits on the stack is a box the ray crosses and where it
    // leaves it, checked again against the farthest hit when its turn comes.
    vxBumpBoxTest box(point, normal, ray.traceDistance);
    struct pending_t {
        int node;
        float exit;
    };
    pending_t stack[BVH_MAX_DEPTH + 1];
    int depth = 0;
    float rootExit;
    if (!box.Crosses(hash.nodes[0], ray.best, rootExit)) {
        return false;
    }
    const bool forwardAxis[3] = {normal.x >= 0.0f, normal.y >= 0.0f, normal.z >= 0.0f};
    const bumpBvhNode_t* nodes = hash.nodes.data();
    const int* order = hash.nodeTriangles.data();
    pending_t current = {0, rootExit};
    for (;;) {
        const bumpBvhNode_t& node = nodes[current.node];
        if (ray.best <= current.exit) {
            if (node.count > 0) {
                for (int i = node.first; i < node.first + node.count; i++) {
                    ray.Test(i, order);
                }
            } else {
                // The child farther along the ray first: its hits raise the bound for the other.
                const bool forward = forwardAxis[node.axis];
                const int nearChild = forward ? current.node + 1 : node.first;
                const int farChild = forward ? node.first : current.node + 1;
                float nearExit = 0.0f;
                float farExit = 0.0f;
                const bool nearCrossed = box.Crosses(nodes[nearChild], ray.best, nearExit);
                const bool farCrossed = box.Crosses(nodes[farChild], ray.best, farExit);
                // The near child waits while the far one is searched; neither is chosen by a jump.
                stack[depth] = {nearChild, nearExit};
                depth += nearCrossed & farCrossed ? 1 : 0;
                if (nearCrossed | farCrossed) {
                    current = farCrossed ? pending_t{farChild, farExit} : pending_t{nearChild, nearExit};
                    continue;
                }
            }
        }
        if (depth == 0) {
            break;
        }
        current = stack[--depth];
    }
    return ray.found;
}

bool RenderBump_TraceEveryTriangle(vxRenderBumpImage& image, const vxVec3& point, const vxVec3& normal,
                                   vxVec3& hitNormal, byte hitColor[4]) {
    vxBumpTriHash& hash = *image.triHash;
    const triSurf_t& surface = *image.sourceSurface;
    PrepareTriangles(hash, surface);
    vxBumpRay ray(surface, hash.triangles, point, normal, image.traceDistance, hitNormal, hitColor);
    for (int i = 0; i < static_cast<int>(hash.triangles.size()); i++) {
        ray.Test(i, hash.nodeTriangles.data());
    }
    return ray.found;
}
