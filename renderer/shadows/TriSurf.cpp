// Triangle surfaces: their records and arrays, the deferred release through the frame data,
// copies, merges, bounds, index checks and the memory report.
#include "renderer/shadows/TriSurf.h"

#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/lib/HashIndex.h"
#include "core/simd/Simd.h"
#include "framework/Common.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/shadows/TriSurfLocal.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/RenderCommon.h"

// Defined before the allocators so that at exit they go after them, the pool before the hash.
vxHashIndex silEdgeHash(1024, MAX_SIL_EDGES);
vxElementPool<triSurf_t, 256> triSurfPool;
// Stays null until R_InitTriSurfData allocates it with room for MAX_SIL_EDGES entries. It is a
// single global buffer, so two users cannot hold results in it at the same time.
silEdge_t* silEdgeScratch = nullptr;

// One allocator serves each kind of array. Several hold plain int32_t, so the compiler cannot
// catch a mix-up: an array must go back to the allocator it came from, for example silIndexes to
// silIndexArrays and never to indexArrays.
vxArrayAllocator<vxDrawVert, 1 << 20> vertexArrays;
vxArrayAllocator<int32_t, 1 << 18> indexArrays;
vxArrayAllocator<vxVec4, 1 << 18> shadowVertArrays;
vxArrayAllocator<vxPlane, 1 << 17> planeArrays;
vxArrayAllocator<int32_t, 1 << 17> silIndexArrays;
vxArrayAllocator<silEdge_t, 1 << 17> silEdgeArrays;
vxArrayAllocator<dominantTri_t, 1 << 16> dominantTriArrays;
vxArrayAllocator<int32_t, 1 << 16> mirrorVertArrays;
vxArrayAllocator<int32_t, 1 << 16> dupVertArrays;

// The interaction code's marker for light-interaction triangles not made yet.
static const triSurf_t* LightTrisDeferred() { return reinterpret_cast<const triSurf_t*>(~uintptr_t(0)); }

// The scratch buffer is allocated only while its pointer is null, so a second call keeps the
// existing one, while the allocators get their Init on each call.
void R_InitTriSurfData() {
    if (!silEdgeScratch) {
        silEdgeScratch = static_cast<silEdge_t*>(R_StaticAlloc(MAX_SIL_EDGES * static_cast<int>(sizeof(silEdge_t))));
    }
    vertexArrays.Init();
    indexArrays.Init();
    shadowVertArrays.Init();
    planeArrays.Init();
    silIndexArrays.Init();
    silEdgeArrays.Init();
    dominantTriArrays.Init();
    mirrorVertArrays.Init();
    dupVertArrays.Init();

    vertexArrays.SetLockMemory(true);
    indexArrays.SetLockMemory(true);
    shadowVertArrays.SetLockMemory(true);
    planeArrays.SetLockMemory(true);
    silIndexArrays.SetLockMemory(true);
    silEdgeArrays.SetLockMemory(true);
    dominantTriArrays.SetLockMemory(true);
    mirrorVertArrays.SetLockMemory(true);
    dupVertArrays.SetLockMemory(true);
}

void R_ShutdownTriSurfData() {
    R_StaticFree(silEdgeScratch);
    // Cleared so that a later R_InitTriSurfData sees null and allocates the buffer again.
    silEdgeScratch = nullptr;
    silEdgeHash.Free();
    triSurfPool.Shutdown();
    vertexArrays.Shutdown();
    indexArrays.Shutdown();
    shadowVertArrays.Shutdown();
    planeArrays.Shutdown();
    silIndexArrays.Shutdown();
    silEdgeArrays.Shutdown();
    dominantTriArrays.Shutdown();
    mirrorVertArrays.Shutdown();
    dupVertArrays.Shutdown();
}

// Surfaces still waiting in the given frame set are released first, so that base blocks they were
// the last to occupy count as empty in the calls below. Only that one set is drained; chains in
// other sets keep their memory. With a null set just the blocks that are already empty are handed
// back.
void R_PurgeTriSurfAllocators(frameData_t* frameData) {
    if (frameData) {
        R_FreeDeferredTriSurfs(frameData);
    }
    vertexArrays.FreeEmptyBaseBlocks();
    indexArrays.FreeEmptyBaseBlocks();
    shadowVertArrays.FreeEmptyBaseBlocks();
    planeArrays.FreeEmptyBaseBlocks();
    silIndexArrays.FreeEmptyBaseBlocks();
    silEdgeArrays.FreeEmptyBaseBlocks();
    dominantTriArrays.FreeEmptyBaseBlocks();
    mirrorVertArrays.FreeEmptyBaseBlocks();
    dupVertArrays.FreeEmptyBaseBlocks();
}

triSurf_t* R_AllocStaticTriSurf() {
    triSurf_t* tri = triSurfPool.Alloc();
    // The other functions rely on this zero state: a null array pointer means nothing to free or
    // count, a null nextDeferred means not linked in a chain, and a null ambientSurface means the
    // surface stands on its own.
    memset(static_cast<void*>(tri), 0, sizeof(*tri));
    return tri;
}

// A surface waiting in a chain has its link set, except the last of the chain: the set's tail
// pointer names that one, so it is checked too.
static bool IsQueuedForFree(const triSurf_t* tri) {
    if (tri->nextDeferred) {
        return true;
    }
    // Every set is searched, not just the current one, because the surface may have been queued
    // while another set was current.
    for (frameData_t* set : frameDataSets) {
        if (set && set->lastDeferredTriSurf == tri) {
            return true;
        }
    }
    return false;
}

// Normally only queues the surface at the tail of the current frame set; its record and arrays
// stay intact until R_FreeDeferredTriSurfs drains that set. Freeing A and then B gives first = A,
// A's link = B, last = B. With no current set the release happens at once.
void R_FreeStaticTriSurf(triSurf_t* tri) {
    if (!tri) {
        return;
    }
    // Queuing a surface twice would corrupt the chain: with A linked to B, a second free of A
    // would clear its link and lose B, then hang A behind B.
    if (IsQueuedForFree(tri)) {
        common->Error("R_FreeStaticTriSurf: freed a freed triangle");
    }
    frameData_t* set = currentFrameData;
    if (!set) {
        R_FreeStaticTriSurfNow(tri);
        return;
    }
    tri->nextDeferred = nullptr;
    if (set->lastDeferredTriSurf) {
        static_cast<triSurf_t*>(set->lastDeferredTriSurf)->nextDeferred = tri;
    } else {
        set->firstDeferredTriSurf = tri;
    }
    set->lastDeferredTriSurf = tri;
}

// Releases the arrays this surface owns, then the record. The ambient surface is read for the
// comparisons below, so its record must still be valid here. Chains are drained in queue order, so
// a derived surface should be queued ahead of its ambient one.
void R_FreeStaticTriSurfNow(triSurf_t* tri) {
    if (!tri) {
        return;
    }
    R_FreeTriSurfVertexCaches(tri);
    const triSurf_t* ambient = tri->ambientSurface;
    // A pointer equal to the ambient surface's was shared, not allocated, and is left for the
    // ambient surface to free.
    if (tri->verts && (!ambient || tri->verts != ambient->verts)) {
        vertexArrays.Free(tri->verts);
    }
    // When set, the indexes, silhouette, dominant, mirror and duplicate arrays all belong to
    // another surface and are skipped together. Vertices, face planes and shadow vertices are
    // outside this test.
    if (!tri->topologyBorrowed) {
        if (tri->indexes && (!ambient || tri->indexes != ambient->indexes)) {
            indexArrays.Free(tri->indexes);
        }
        if (tri->silIndexes) {
            silIndexArrays.Free(tri->silIndexes);
        }
        if (tri->silEdges) {
            silEdgeArrays.Free(tri->silEdges);
        }
        if (tri->dominantTris) {
            dominantTriArrays.Free(tri->dominantTris);
        }
        if (tri->mirrorVerts) {
            mirrorVertArrays.Free(tri->mirrorVerts);
        }
        if (tri->dupVerts) {
            dupVertArrays.Free(tri->dupVerts);
        }
    }
    if (tri->facePlanes) {
        planeArrays.Free(tri->facePlanes);
    }
    if (tri->shadowVerts) {
        shadowVertArrays.Free(tri->shadowVerts);
    }
    triSurfPool.Free(tri);
}

void R_FreeDeferredTriSurfs(frameData_t* frameData) {
    if (!frameData) {
        return;
    }
    triSurf_t* tri = static_cast<triSurf_t*>(frameData->firstDeferredTriSurf);
    // Emptied first, so that the releases below do not see their surfaces as still queued.
    frameData->firstDeferredTriSurf = nullptr;
    frameData->lastDeferredTriSurf = nullptr;
    while (tri) {
        // The link is read before the release, since the record goes back to the pool inside it.
        triSurf_t* next = tri->nextDeferred;
        R_FreeStaticTriSurfNow(tri);
        tri = next;
    }
}

// The shadow handle is only this surface's when it made the shadow data itself; otherwise it
// belongs to the surface it was taken from.
void R_FreeTriSurfVertexCaches(triSurf_t* tri) {
    // A surface without an ambient one holds its vertices in ambientCache; a derived one has
    // lightingCache instead. Handles are nulled after release, so the record can go on being used.
    if (!tri->ambientSurface) {
        vertexCache.Free(tri->ambientCache);
        tri->ambientCache = nullptr;
    } else {
        vertexCache.Free(tri->lightingCache);
        tri->lightingCache = nullptr;
    }
    vertexCache.Free(tri->indexCache);
    tri->indexCache = nullptr;
    if (tri->shadowVerts || tri->verts) {
        vertexCache.Free(tri->shadowCache);
        tri->shadowCache = nullptr;
    }
}

// Copies vertices and indexes only. Bounds, planes, silhouette data and the ambient link stay
// zero, and the copy owns both arrays even where the source shares its own.
triSurf_t* R_CopyStaticTriSurf(const triSurf_t* tri) {
    triSurf_t* copy = R_AllocStaticTriSurf();
    R_AllocStaticTriSurfVerts(copy, tri->numVerts);
    R_AllocStaticTriSurfIndexes(copy, tri->numIndexes);
    copy->numVerts = tri->numVerts;
    copy->numIndexes = tri->numIndexes;
    if (copy->verts) {
        memcpy(copy->verts, tri->verts, static_cast<size_t>(tri->numVerts) * sizeof(vxDrawVert));
    }
    if (copy->indexes) {
        memcpy(copy->indexes, tri->indexes, static_cast<size_t>(tri->numIndexes) * sizeof(int32_t));
    }
    return copy;
}

// A first pass sums the counts so each array is allocated once, and a second fills them in list
// order. Vertices are not welded, and bounds and derived data are left for the caller.
triSurf_t* R_MergeTriSurfList(const triSurf_t** surfaces, int numSurfaces) {
    int totalVerts = 0;
    int totalIndexes = 0;
    for (int i = 0; i < numSurfaces; i++) {
        totalVerts += surfaces[i]->numVerts;
        totalIndexes += surfaces[i]->numIndexes;
    }
    triSurf_t* merged = R_AllocStaticTriSurf();
    merged->numVerts = totalVerts;
    merged->numIndexes = totalIndexes;
    R_AllocStaticTriSurfVerts(merged, totalVerts);
    R_AllocStaticTriSurfIndexes(merged, totalIndexes);
    int vertOffset = 0;
    int indexOffset = 0;
    for (int i = 0; i < numSurfaces; i++) {
        const triSurf_t* tri = surfaces[i];
        // An empty surface may have null verts, which memcpy must not be given even for zero
        // bytes.
        if (tri->numVerts > 0) {
            memcpy(merged->verts + vertOffset, tri->verts, static_cast<size_t>(tri->numVerts) * sizeof(vxDrawVert));
        }
        for (int k = 0; k < tri->numIndexes; k++) {
            // Indexes are rebased to where their vertices landed: after a first surface of 4
            // vertices, the second one's 0, 1, 2 become 4, 5, 6.
            merged->indexes[indexOffset + k] = tri->indexes[k] + vertOffset;
        }
        vertOffset += tri->numVerts;
        indexOffset += tri->numIndexes;
    }
    return merged;
}

triSurf_t* R_MergeTriSurfs(const triSurf_t* a, const triSurf_t* b) {
    const triSurf_t* list[2] = {a, b};
    return R_MergeTriSurfList(list, 2);
}

void R_BoundTriSurf(triSurf_t* tri) {
    if (tri->numVerts <= 0 || !tri->verts) {
        tri->bounds.Clear();
        return;
    }
    simdProcessor->MinMax(tri->bounds[0], tri->bounds[1], tri->verts, tri->numVerts);
}

void R_RangeCheckIndexes(const triSurf_t* tri) {
    // The sign needs its own test: a count of -3 has remainder 0 and would skip the loop, so it
    // would pass the other checks.
    if (tri->numIndexes < 0) {
        common->Error("R_RangeCheckIndexes: numIndexes < 0");
    }
    if (tri->numVerts < 0) {
        common->Error("R_RangeCheckIndexes: numVerts < 0");
    }
    if (tri->numIndexes % 3) {
        // The doubled percent sign is needed because the message is a printf-style format string.
        common->Error("R_RangeCheckIndexes: numIndexes %% 3");
    }
    for (int i = 0; i < tri->numIndexes; i++) {
        if (tri->indexes[i] < 0 || tri->indexes[i] >= tri->numVerts) {
            common->Error("R_RangeCheckIndexes: index out of range");
        }
    }
}

int R_TriSurfMemory(const triSurf_t* tri) {
    // The marker is not a real address, so it must be ruled out before anything is read through
    // the pointer.
    if (!tri || tri == LightTrisDeferred()) {
        return 0;
    }
    const triSurf_t* ambient = tri->ambientSurface;
    int total = 0;
    // numVerts describes shadowVerts when they are present, and verts otherwise, so only one of
    // the two is counted.
    if (tri->shadowVerts) {
        total += tri->numVerts * static_cast<int>(sizeof(vxVec4));
    } else if (tri->verts && (!ambient || tri->verts != ambient->verts)) {
        total += tri->numVerts * static_cast<int>(sizeof(vxDrawVert));
    }
    if (tri->facePlanes) {
        total += tri->numIndexes / 3 * static_cast<int>(sizeof(vxPlane));
    }
    if (tri->indexes && (!ambient || tri->indexes != ambient->indexes)) {
        total += tri->numIndexes * static_cast<int>(sizeof(int32_t));
    }
    if (tri->silIndexes) {
        total += tri->numIndexes * static_cast<int>(sizeof(int32_t));
    }
    if (tri->silEdges) {
        total += tri->numSilEdges * static_cast<int>(sizeof(silEdge_t));
    }
    if (tri->dominantTris) {
        total += tri->numVerts * static_cast<int>(sizeof(dominantTri_t));
    }
    if (tri->mirrorVerts) {
        total += tri->numMirrorVerts * static_cast<int>(sizeof(int32_t));
    }
    if (tri->dupVerts) {
        // numDupVerts counts pairs of indexes: 5 pairs take 10 integers, or 40 bytes.
        total += tri->numDupVerts * 2 * static_cast<int>(sizeof(int32_t));
    }
    return total + static_cast<int>(sizeof(triSurf_t));
}

// Sets only the pointer; the caller sets numVerts itself. The surface must not already have
// vertices, or the old array would be lost.
void R_AllocStaticTriSurfVerts(triSurf_t* tri, int numVerts) {
    VX_ASSERT(!tri->verts);
    tri->verts = vertexArrays.Alloc(numVerts);
}

void R_AllocStaticTriSurfIndexes(triSurf_t* tri, int numIndexes) {
    VX_ASSERT(!tri->indexes);
    tri->indexes = indexArrays.Alloc(numIndexes);
}

void R_AllocStaticTriSurfShadowVerts(triSurf_t* tri, int numVerts) {
    VX_ASSERT(!tri->shadowVerts);
    tri->shadowVerts = shadowVertArrays.Alloc(numVerts);
}

// Takes an index count, not a plane count: 36 indexes give 12 planes, one per triangle. Unlike the
// allocations above it may be called again, and then drops the old planes.
void R_AllocStaticTriSurfPlanes(triSurf_t* tri, int numIndexes) {
    if (tri->facePlanes) {
        planeArrays.Free(tri->facePlanes);
    }
    tri->facePlanes = planeArrays.Alloc(numIndexes / 3);
}

// The array may move, so pointers taken earlier, including those of surfaces sharing it, must be
// fetched again. numVerts is left to the caller.
void R_ResizeStaticTriSurfVerts(triSurf_t* tri, int numVerts) {
    tri->verts = vertexArrays.Resize(tri->verts, numVerts);
}

void R_ResizeStaticTriSurfIndexes(triSurf_t* tri, int numIndexes) {
    tri->indexes = indexArrays.Resize(tri->indexes, numIndexes);
}

void R_ResizeStaticTriSurfShadowVerts(triSurf_t* tri, int numVerts) {
    tri->shadowVerts = shadowVertArrays.Resize(tri->shadowVerts, numVerts);
}

// Only the pointer is copied, not the count. The reference should also be the surface's
// ambientSurface, because that comparison is what keeps the release from freeing the array twice,
// and it must outlive the sharer.
void R_ShareTriSurfVerts(triSurf_t* tri, const triSurf_t* reference) { tri->verts = reference->verts; }

void R_ShareTriSurfIndexes(triSurf_t* tri, const triSurf_t* reference) { tri->indexes = reference->indexes; }

void R_FreeStaticTriSurfSilIndexes(triSurf_t* tri) {
    silIndexArrays.Free(tri->silIndexes);
    // Nulled so that the final release does not free the array a second time.
    tri->silIndexes = nullptr;
}

// A template because each allocator is its own type, set by element type and block size. Sizes
// round down to whole kB.
template <class allocator_t>
static void PrintAllocator(const char* label, const allocator_t& arrays) {
    common->Printf("%6d kB %s memory (%d kB free in %d blocks, %d empty base blocks)\n",
                   arrays.GetBaseBlockMemory() / 1024, label, arrays.GetFreeBlockMemory() / 1024,
                   arrays.GetNumFreeBlocks(), arrays.GetNumEmptyBaseBlocks());
}

void R_ShowTriSurfMemory_f(const vxCmdArgs&) {
    const size_t recordBytes = static_cast<size_t>(triSurfPool.GetAllocCount()) * sizeof(triSurf_t);
    common->Printf("%6zd kB in %d triangle surfaces\n", static_cast<ptrdiff_t>(recordBytes / 1024),
                   triSurfPool.GetAllocCount());
    PrintAllocator("vertex", vertexArrays);
    PrintAllocator("index", indexArrays);
    PrintAllocator("shadow vert", shadowVertArrays);
    PrintAllocator("tri plane", planeArrays);
    PrintAllocator("sil index", silIndexArrays);
    PrintAllocator("sil edge", silEdgeArrays);
    PrintAllocator("dominant tri", dominantTriArrays);
    PrintAllocator("mirror vert", mirrorVertArrays);
    PrintAllocator("dup vert", dupVertArrays);
    // The cast on the first term makes the whole sum run in size_t, so large int sizes cannot
    // overflow it. Bytes are added before the division, so the total can exceed the sum of the
    // rounded lines above.
    const size_t total = static_cast<size_t>(vertexArrays.GetBaseBlockMemory()) + indexArrays.GetBaseBlockMemory() +
                         shadowVertArrays.GetBaseBlockMemory() + planeArrays.GetBaseBlockMemory() +
                         silIndexArrays.GetBaseBlockMemory() + silEdgeArrays.GetBaseBlockMemory() +
                         dominantTriArrays.GetBaseBlockMemory() + mirrorVertArrays.GetBaseBlockMemory() +
                         dupVertArrays.GetBaseBlockMemory() + recordBytes;
    common->Printf("%6zu kB total triangle memory\n", total / 1024);
}
