// The high-polygon side of render-bump: the triangle hash and the rays cast into it.
#include <cmath>
#include <cstring>
#include <utility>

#include "framework/Common.h"
#include "renderer/shadows/TriSurf.h"
#include "tools/renderbump/RenderBump.h"

namespace {

int rayCount = 0;

int ClampBin(int bin) { return bin < 0 ? 0 : (bin > BUMP_HASH_BINS - 1 ? BUMP_HASH_BINS - 1 : bin); }

int BinIndex(int x, int y, int z) { return (x * BUMP_HASH_BINS + y) * BUMP_HASH_BINS + z; }

float TriangleArea(const vxVec3& a, const vxVec3& b, const vxVec3& c) { return (b - a).Cross(c - a).Length() * 0.5f; }

// The bins a segment crosses, from its start to its end, clipped to the grid.
class vxBinWalk {
public:
    vxBinWalk(const vxBumpTriHash& hash, const vxVec3& start, const vxVec3& end) {
        float low = 0.0f;
        float high = 1.0f;
        for (int axis = 0; axis < 3; axis++) {
            origin[axis] = (start[axis] - hash.bounds[0][axis]) / hash.binSize[axis];
            delta[axis] = (end[axis] - hash.bounds[0][axis]) / hash.binSize[axis] - origin[axis];
            if (std::fabs(delta[axis]) < 1e-12f) {
                if (!(origin[axis] >= 0.0f && origin[axis] < BUMP_HASH_BINS)) {
                    done = true;
                }
                continue;
            }
            float t0 = (0.0f - origin[axis]) / delta[axis];
            float t1 = (BUMP_HASH_BINS - origin[axis]) / delta[axis];
            if (t0 > t1) {
                std::swap(t0, t1);
            }
            low = t0 > low ? t0 : low;
            high = t1 < high ? t1 : high;
        }
        done = done || !(low <= high);
        last = high;
        for (int axis = 0; axis < 3 && !done; axis++) {
            const float entry = origin[axis] + low * delta[axis];
            cell[axis] = ClampBin(static_cast<int>(std::floor(entry)));
            if (std::fabs(delta[axis]) < 1e-12f) {
                step[axis] = 0;
                next[axis] = 2.0f;
                continue;
            }
            step[axis] = delta[axis] > 0.0f ? 1 : -1;
            const float boundary = static_cast<float>(cell[axis] + (step[axis] > 0 ? 1 : 0));
            next[axis] = (boundary - origin[axis]) / delta[axis];
            advance[axis] = std::fabs(1.0f / delta[axis]);
        }
    }
    // The next bin; false past the end.
    bool Next(int out[3]) {
        if (done) {
            return false;
        }
        out[0] = cell[0];
        out[1] = cell[1];
        out[2] = cell[2];
        int axis = 0;
        if (next[1] < next[axis]) {
            axis = 1;
        }
        if (next[2] < next[axis]) {
            axis = 2;
        }
        if (next[axis] > last || step[axis] == 0) {
            done = true;
            return true;
        }
        cell[axis] += step[axis];
        next[axis] += advance[axis];
        if (cell[axis] < 0 || cell[axis] >= BUMP_HASH_BINS) {
            done = true;
        }
        return true;
    }

private:
    float origin[3] = {0, 0, 0};
    float delta[3] = {0, 0, 0};
    float next[3] = {2, 2, 2};
    float advance[3] = {0, 0, 0};
    int step[3] = {0, 0, 0};
    int cell[3] = {0, 0, 0};
    float last = 1.0f;
    bool done = false;
};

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
    rayCount++;
    vxBumpTriHash& hash = *image.triHash;
    const triSurf_t& surface = *image.sourceSurface;
    if (hash.triangles.empty()) {
        GatherTriangles(surface, hash.triangles);
    }
    const float traceDistance = image.traceDistance;
    float best = -traceDistance;
    // Every bin the segment from -traceDistance to +traceDistance crosses, in order along the
    // ray: points at fixed steps would step over bins thinner than the step and miss their
    // triangles.
    vxBinWalk walk(hash, point - normal * traceDistance, point + normal * traceDistance);
    int cell[3];
    while (walk.Next(cell)) {
        vxBumpTriHash::bin_t& bin = hash.bins[static_cast<size_t>(BinIndex(cell[0], cell[1], cell[2]))];
        if (bin.rayNumber == rayCount) {
            continue;
        }
        bin.rayNumber = rayCount;
        for (int l = bin.firstLink; l != -1;) {
            const bumpLink_t& link = hash.linkBlocks[l / BUMP_LINKS_PER_BLOCK][l % BUMP_LINKS_PER_BLOCK];
            l = link.next;
            const int t = link.triangle;
            const bumpTri_t& tri = hash.triangles[static_cast<size_t>(t)];
            const float facing = normal * tri.normal;
            if (!(facing > 0.0001f)) {
                continue;
            }
            const float dist = -(tri.normal * point + tri.dist) / facing;
            if (dist < best || dist > traceDistance) {
                continue;
            }
            const vxVec3 a = tri.corners[0] - point;
            const vxVec3 b = tri.corners[1] - point;
            const vxVec3 c = tri.corners[2] - point;
            if (normal * a.Cross(b) > 0.0f || normal * b.Cross(c) > 0.0f || normal * c.Cross(a) > 0.0f) {
                continue;
            }
            const vxVec3 hit = point + normal * dist;
            const float area = TriangleArea(tri.corners[0], tri.corners[1], tri.corners[2]);
            const float w0 = TriangleArea(hit, tri.corners[1], tri.corners[2]) / area;
            const float w1 = TriangleArea(tri.corners[0], hit, tri.corners[2]) / area;
            const float w2 = TriangleArea(tri.corners[0], tri.corners[1], hit) / area;
            if (!(w0 + w1 + w2 <= 1.1f)) {
                continue;
            }
            const vxDrawVert& v0 = surface.verts[surface.indexes[t * 3]];
            const vxDrawVert& v1 = surface.verts[surface.indexes[t * 3 + 1]];
            const vxDrawVert& v2 = surface.verts[surface.indexes[t * 3 + 2]];
            best = dist;
            hitNormal = v0.normal * w0 + v1.normal * w1 + v2.normal * w2;
            hitNormal.Normalize();
            for (int ch = 0; ch < 4; ch++) {
                const float value = v0.color[ch] * w0 + v1.color[ch] * w1 + v2.color[ch] * w2;
                hitColor[ch] = static_cast<byte>(value < 0.0f ? 0 : (value > 255.0f ? 255 : static_cast<int>(value)));
            }
        }
    }
    return best != -traceDistance;
}
