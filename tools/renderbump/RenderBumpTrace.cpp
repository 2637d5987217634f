// The high-polygon side of render-bump: the triangle hash and the rays cast into it.
#include <cmath>
#include <cstring>

#include "framework/Common.h"
#include "renderer/shadows/TriSurf.h"
#include "tools/renderbump/RenderBump.h"

namespace {

int rayCount = 0;

int ClampBin(int bin) { return bin < 0 ? 0 : (bin > BUMP_HASH_BINS - 1 ? BUMP_HASH_BINS - 1 : bin); }

int BinIndex(int x, int y, int z) { return (x * BUMP_HASH_BINS + y) * BUMP_HASH_BINS + z; }

float TriangleArea(const vxVec3& a, const vxVec3& b, const vxVec3& c) { return (b - a).Cross(c - a).Length() * 0.5f; }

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
    const float traceDistance = image.traceDistance;
    float best = -traceDistance;
    for (int k = 0; k < 100; k++) {
        const vxVec3 sample = point + normal * ((-1.0f + 0.02f * k) * traceDistance);
        int cell[3];
        bool inside = true;
        for (int axis = 0; axis < 3 && inside; axis++) {
            const float offset = std::floor((sample[axis] - hash.bounds[0][axis]) / hash.binSize[axis]);
            inside = offset >= 0.0f && offset < static_cast<float>(BUMP_HASH_BINS);
            cell[axis] = inside ? static_cast<int>(offset) : 0;
        }
        if (!inside) {
            continue;
        }
        vxBumpTriHash::bin_t& bin = hash.bins[static_cast<size_t>(BinIndex(cell[0], cell[1], cell[2]))];
        if (bin.rayNumber == rayCount) {
            continue;
        }
        bin.rayNumber = rayCount;
        for (int l = bin.firstLink; l != -1;) {
            const bumpLink_t& link = hash.linkBlocks[l / BUMP_LINKS_PER_BLOCK][l % BUMP_LINKS_PER_BLOCK];
            l = link.next;
            const int t = link.triangle;
            const vxPlane& plane = surface.facePlanes[t];
            const float facing = normal * plane.Normal();
            if (!(facing > 0.0001f)) {
                continue;
            }
            const float dist = -plane.Distance(point) / facing;
            if (dist < best || dist > traceDistance) {
                continue;
            }
            const vxDrawVert& v0 = surface.verts[surface.indexes[t * 3]];
            const vxDrawVert& v1 = surface.verts[surface.indexes[t * 3 + 1]];
            const vxDrawVert& v2 = surface.verts[surface.indexes[t * 3 + 2]];
            const vxVec3 a = v0.position - point;
            const vxVec3 b = v1.position - point;
            const vxVec3 c = v2.position - point;
            if (normal * a.Cross(b) > 0.0f || normal * b.Cross(c) > 0.0f || normal * c.Cross(a) > 0.0f) {
                continue;
            }
            const vxVec3 hit = point + normal * dist;
            const float area = TriangleArea(v0.position, v1.position, v2.position);
            const float w0 = TriangleArea(hit, v1.position, v2.position) / area;
            const float w1 = TriangleArea(v0.position, hit, v2.position) / area;
            const float w2 = TriangleArea(v0.position, v1.position, hit) / area;
            if (!(w0 + w1 + w2 <= 1.1f)) {
                continue;
            }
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
