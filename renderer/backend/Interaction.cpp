// Interactions: allocation and linking into the chains and the table, their surface records,
// the lit triangles of one surface and the interaction memory report.
#include "renderer/backend/Interaction.h"

#include <cstring>

#include "core/geometry/DrawVert.h"
#include "core/lib/CmdArgs.h"
#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/shadows/ArrayAllocator.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderWorldLocal.h"
#include "renderer/world/ViewDef.h"

// Keeps the records that pair one light with one entity, from allocation to release, and works out
// which triangles of a surface the light reaches. AllocAndLink leaves a pair unbuilt at the head
// of both chains, SetEmpty moves it to the tails, and UnlinkAndFree takes it out of the chains and
// the table. R_BuildLitTriangles works from facing bytes and cull bits, which are computed once
// and kept in srfCullInfo_t until R_ReleaseCullInfo drops them. Two pointer values are markers
// rather than memory, so the code tests for them before it follows or frees a pointer.
vxInteraction::vxInteraction()
    : numSurfaces(0),
      surfaces(nullptr),
      entityDef(nullptr),
      lightDef(nullptr),
      lightNext(nullptr),
      lightPrev(nullptr),
      entityNext(nullptr),
      entityPrev(nullptr),
      frustumState(0),
      frustumAreas(nullptr),
      dynamicModelFrameCount(0) {
    frustum.SetSize(0.0f, 0.0f, 0.0f, 0.0f);
}

// The interaction comes back with numSurfaces at -1, so it counts as deferred and holds no surface
// records yet. A null cell means there is no table entry to fill, and then only the chains record
// the pair.
vxInteraction* vxInteraction::AllocAndLink(vxRenderEntityLocal* edef, vxRenderLightLocal* ldef) {
    if (!edef || !ldef) {
        common->Error("vxInteraction::AllocAndLink: NULL parm");
    }
    vxRenderWorldLocal* world = edef->world;
    // Check the cell before anything is taken, so the error leaves the world as it was.
    vxInteraction** cell = world->InteractionCell(ldef, edef);
    if (cell && *cell) {
        common->Error("vxInteraction::AllocAndLink: non NULL table entry");
    }
    vxInteraction* interaction = world->interactionAllocator.Alloc();
    interaction->dynamicModelFrameCount = 0;
    interaction->surfaces = nullptr;
    // State 0 marks the frustum as not computed, so the frustum itself need not be reset here.
    interaction->frustumState = 0;
    interaction->frustumAreas = nullptr;
    interaction->lightDef = ldef;
    interaction->entityDef = edef;
    interaction->numSurfaces = -1;
    // LinkAtHead reads lightDef and entityDef, so both must be set by now.
    interaction->LinkAtHead();
    if (cell) {
        *cell = interaction;
    }
    return interaction;
}

// The old links are overwritten without being followed, so the interaction must not be in either
// chain at this point. In an empty chain it becomes the last entry as well as the first.
void vxInteraction::LinkAtHead() {
    lightPrev = nullptr;
    lightNext = lightDef->firstInteraction;
    if (lightNext) {
        lightNext->lightPrev = this;
    } else {
        lightDef->lastInteraction = this;
    }
    lightDef->firstInteraction = this;

    entityPrev = nullptr;
    entityNext = entityDef->firstInteraction;
    if (entityNext) {
        entityNext->entityPrev = this;
    } else {
        entityDef->lastInteraction = this;
    }
    entityDef->firstInteraction = this;
}

// The mirror of LinkAtHead, with the same condition: the interaction must already be out of both
// chains.
void vxInteraction::LinkAtTail() {
    lightNext = nullptr;
    lightPrev = lightDef->lastInteraction;
    if (lightPrev) {
        lightPrev->lightNext = this;
    } else {
        lightDef->firstInteraction = this;
    }
    lightDef->lastInteraction = this;

    entityNext = nullptr;
    entityPrev = entityDef->lastInteraction;
    if (entityPrev) {
        entityPrev->entityNext = this;
    } else {
        entityDef->firstInteraction = this;
    }
    entityDef->lastInteraction = this;
}

// A null neighbour is taken to mean that end of the chain, and the definition's first or last
// pointer is moved instead. The interaction must therefore be linked: with all links already null,
// this would null both ends of both chains and lose the other entries. With A, B, C in the entity
// chain, removing A makes B first and clears B's entityPrev.
void vxInteraction::UnlinkFromChains() {
    if (entityPrev) {
        entityPrev->entityNext = entityNext;
    } else {
        entityDef->firstInteraction = entityNext;
    }
    if (entityNext) {
        entityNext->entityPrev = entityPrev;
    } else {
        entityDef->lastInteraction = entityPrev;
    }
    if (lightPrev) {
        lightPrev->lightNext = lightNext;
    } else {
        lightDef->firstInteraction = lightNext;
    }
    if (lightNext) {
        lightNext->lightPrev = lightPrev;
    } else {
        lightDef->lastInteraction = lightPrev;
    }
    entityNext = entityPrev = lightNext = lightPrev = nullptr;
}

// The world is fetched first because it owns the table and both allocators used below. The
// interaction must not be touched after this returns.
void vxInteraction::UnlinkAndFree() {
    vxRenderWorldLocal* world = lightDef->world;
    vxInteraction** cell = world->InteractionCell(lightDef, entityDef);
    if (cell) {
        if (*cell != this) {
            common->Error("vxInteraction::UnlinkAndFree: interactionTable wasn't set");
        }
        *cell = nullptr;
    }
    UnlinkFromChains();
    FreeSurfaces();
    while (frustumAreas) {
        // The next pointer has to be read before the node goes back to the allocator.
        areaNumRef_t* next = frustumAreas->next;
        world->areaNumRefAllocator.Free(frustumAreas);
        frustumAreas = next;
    }
    world->interactionAllocator.Free(this);
}

// Leaves the record as if nothing had been computed, so R_ComputeSurfaceFacing and
// R_ComputeLightCullBits do their work again instead of returning early.
void R_ReleaseCullInfo(srfCullInfo_t& cullInfo) {
    if (!cullInfo.frameTemporary) {
        R_StaticFree(cullInfo.facing);
        // The marker is an address that was never allocated, so it must not reach R_StaticFree.
        if (cullInfo.cullBits != LIGHT_CULL_ALL_FRONT) {
            R_StaticFree(cullInfo.cullBits);
        }
    }
    cullInfo.facing = nullptr;
    cullInfo.cullBits = nullptr;
    cullInfo.frameTemporary = false;
}

// A block of cull info: frame memory when it is wanted for this frame only.
static uint8_t* CullInfoBlock(const srfCullInfo_t& cullInfo, int bytes) {
    if (bytes <= 0) {
        return nullptr;
    }
    if (cullInfo.frameTemporary) {
        return static_cast<uint8_t*>(R_FrameAlloc(bytes));
    }
    return static_cast<uint8_t*>(R_StaticAlloc(bytes));
}

// The interactions' surface records. A moving or animated entity's interactions are freed and
// made again every frame, so their records come from this allocator's blocks, not the heap.
static vxArrayAllocator<surfaceInteraction_t, 1 << 16, 256> surfaceRecordArrays;

surfaceInteraction_t* R_AllocInteractionSurfaces(int count) {
    if (count <= 0) {
        return nullptr;
    }
    static bool initialized = false;
    if (!initialized) {
        surfaceRecordArrays.Init();
        initialized = true;
    }
    surfaceInteraction_t* records = surfaceRecordArrays.Alloc(count);
    for (int i = 0; i < count; i++) {
        // Null pointers tell later code that no triangles, facing or cull bits exist yet, whatever
        // the block held before.
        records[i] = surfaceInteraction_t();
    }
    return records;
}

// Ends at -1 even when there were no records, so an interaction that was empty counts as deferred
// again. It stays in its chains and in the table.
void vxInteraction::FreeSurfaces() {
    if (surfaces) {
        for (int i = 0; i < numSurfaces; i++) {
            surfaceInteraction_t& sint = surfaces[i];
            if (sint.lightTris && sint.lightTris != LIGHT_TRIS_DEFERRED) {
                R_FreeStaticTriSurf(sint.lightTris);
            }
            sint.lightTris = nullptr;
            if (sint.shadowTris && entityDef) {
                R_FreeStaticTriSurf(sint.shadowTris);
            }
            sint.shadowTris = nullptr;
            if (sint.shadowMapCaster) {
                R_FreeStaticTriSurf(sint.shadowMapCaster);
                sint.shadowMapCaster = nullptr;
            }
            R_ReleaseCullInfo(sint.cullInfo);
        }
        surfaceRecordArrays.Free(surfaces);
        surfaces = nullptr;
    }
    numSurfaces = -1;
}

// A count of 0 means built with nothing to draw, unlike -1. The surfaces pointer is left alone,
// and FreeSurfaces walks no records at a count of 0, so existing records must be freed before this
// call.
void vxInteraction::SetEmpty() {
    numSurfaces = 0;
    UnlinkFromChains();
    LinkAtTail();
}

// Deferred and empty interactions give 0, because the loop does not run at -1 or 0. The
// shadowMapCaster triangles are not part of the sum.
int vxInteraction::SurfaceMemory() const {
    int total = 0;
    for (int i = 0; i < numSurfaces; i++) {
        const surfaceInteraction_t& sint = surfaces[i];
        if (sint.lightTris && sint.lightTris != LIGHT_TRIS_DEFERRED) {
            total += R_TriSurfMemory(sint.lightTris);
        }
        if (sint.shadowTris) {
            total += R_TriSurfMemory(sint.shadowTris);
        }
    }
    return total;
}

// The force flag is tested first, so it wins over MATERIAL_NOSHADOWS and even on a fog, blend or
// ambient light.
bool R_LightMaterialCastsShadows(const vxMaterial* lightShader) {
    const int flags = lightShader->GetMaterialFlags();
    if (flags & MATERIAL_FORCESHADOWS) {
        return true;
    }
    if (lightShader->fogLight || lightShader->blendLight || lightShader->ambientLight) {
        return false;
    }
    return (flags & MATERIAL_NOSHADOWS) == 0;
}

// Marks a triangle 1 when the light is in its plane or in front of it. Facing bytes that already
// exist are kept, so they must be released first when the light, the entity or the mesh has
// changed.
void R_ComputeSurfaceFacing(const vxRenderEntityLocal* ent, const triSurf_t* tri, const vxRenderLightLocal* light,
                            srfCullInfo_t& cullInfo) {
    if (cullInfo.facing) {
        return;
    }
    vxVec3 localLightOrigin;
    // Taking the light into the entity's space needs one transform; taking the planes to the light
    // would need one per triangle.
    R_GlobalPointToLocal(ent->modelMatrix, light->globalLightOrigin, localLightOrigin);
    const int numFaces = tri->numIndexes / 3;
    if (!tri->facePlanes || !tri->facePlanesDerived) {
        R_DeriveFacePlanes(const_cast<triSurf_t*>(tri));
    }
    // A mesh of 12 indexes has 4 triangles and gets 5 bytes; the fifth belongs to no triangle.
    cullInfo.facing = CullInfoBlock(cullInfo, numFaces + 1);
    for (int i = 0; i < numFaces; i++) {
        cullInfo.facing[i] = tri->facePlanes[i].Distance(localLightOrigin) >= 0.0f ? 1 : 0;
    }
    cullInfo.facing[numFaces] = 1;
}

// Bit p is set for a vertex outside plane p, so a vertex outside planes 0 and 2 holds 5 and one
// inside all six holds 0. The local planes are stored as well, since R_BuildLitTriangles passes
// them on for exact clipping.
void R_ComputeLightCullBits(const vxRenderEntityLocal* ent, const triSurf_t* tri, const vxRenderLightLocal* light,
                            srfCullInfo_t& cullInfo) {
    if (cullInfo.cullBits) {
        return;
    }
    int frontBits = 0;
    for (int p = 0; p < 6; p++) {
        // The planes are negated so that positive distances lie inside the light.
        R_GlobalPlaneToLocal(ent->modelMatrix, -light->frustum[p], cullInfo.localClipPlanes[p]);
        const vxPlane& plane = cullInfo.localClipPlanes[p];
        // The box lies in front when its nearest corner does.
        const vxVec3 nearest(plane[0] >= 0.0f ? tri->bounds[0][0] : tri->bounds[1][0],
                             plane[1] >= 0.0f ? tri->bounds[0][1] : tri->bounds[1][1],
                             plane[2] >= 0.0f ? tri->bounds[0][2] : tri->bounds[1][2]);
        if (plane.Distance(nearest) >= LIGHT_CLIP_EPSILON) {
            frontBits |= 1 << p;
        }
    }
    // 63 has all six bits set, so no vertex needs its own test and the marker saves the
    // allocation.
    if (frontBits == 63) {
        cullInfo.cullBits = LIGHT_CULL_ALL_FRONT;
        return;
    }
    cullInfo.cullBits = CullInfoBlock(cullInfo, tri->numVerts);
    if (cullInfo.cullBits) {
        memset(cullInfo.cullBits, 0, static_cast<size_t>(tri->numVerts));
    }
    for (int p = 0; p < 6; p++) {
        // The box test has shown that no vertex is outside this plane, and the bits started at
        // zero.
        if (frontBits & (1 << p)) {
            continue;
        }
        const vxPlane& plane = cullInfo.localClipPlanes[p];
        for (int v = 0; v < tri->numVerts; v++) {
            if (plane.Distance(tri->verts[v].position) < LIGHT_CLIP_EPSILON) {
                cullInfo.cullBits[v] |= 1 << p;
            }
        }
    }
}

// Clips the triangle by each plane named in planeBits and tells whether anything is left. The two
// point buffers take turns as source and target. A convex polygon gains at most one point per
// plane, so 3 points grow to at most 9, well under MAX_POINTS.
bool R_TriangleInsideLightPlanes(const vxDrawVert& a, const vxDrawVert& b, const vxDrawVert& c, int planeBits,
                                 const vxPlane planes[6]) {
    const int MAX_POINTS = 20;
    vxVec3 points[2][MAX_POINTS];
    int numPoints = 3;
    int cur = 0;
    points[0][0] = a.position;
    points[0][1] = b.position;
    points[0][2] = c.position;
    for (int p = 0; p < 6; p++) {
        if (!(planeBits & (1 << p))) {
            continue;
        }
        float dists[MAX_POINTS + 1];
        bool front[MAX_POINTS + 1];
        bool anyFront = false;
        bool anyBack = false;
        for (int i = 0; i < numPoints; i++) {
            dists[i] = planes[p].Distance(points[cur][i]);
            front[i] = dists[i] >= LIGHT_CLIP_EPSILON;
            // This comparison is strict while the one for front is not, so a polygon that only
            // touches the epsilon distance counts as outside.
            anyFront |= dists[i] > LIGHT_CLIP_EPSILON;
            anyBack |= !front[i];
        }
        if (!anyFront) {
            return false;
        }
        if (!anyBack) {
            continue;
        }
        const int next = cur ^ 1;
        int out = 0;
        for (int i = 0; i < numPoints && out < MAX_POINTS; i++) {
            const int j = (i + 1) % numPoints;
            if (front[i]) {
                points[next][out++] = points[cur][i];
            }
            if (front[i] != front[j] && out < MAX_POINTS) {
                // The two points are on different sides of the epsilon, so their distances differ
                // and the divisor is not zero. Distances 3 and -1 give f = 0.75, three quarters of
                // the way to the next point.
                const float f = dists[i] / (dists[i] - dists[j]);
                points[next][out++] = points[cur][i] + f * (points[cur][j] - points[cur][i]);
            }
        }
        if (out == 0) {
            return false;
        }
        numPoints = out;
        cur = next;
    }
    return true;
}

// Whether the light lights the back faces of the surface too.
static bool LightsAllFaces(const vxRenderEntityLocal* ent, const vxRenderLightLocal* light, const vxMaterial* shader) {
    // One reason is enough. R_BuildLitTriangles then skips the facing test, and cullInfo.facing
    // may stay null.
    if (r_lightAllBackFaces.GetBool()) {
        return true;
    }
    const vxMaterial* lightShader = light->lightShader;
    if (lightShader && (lightShader->fogLight || lightShader->ambientLight || lightShader->blendLight)) {
        return true;
    }
    if (shader->GetMaterialFlags() & (MATERIAL_NOSHADOWS | MATERIAL_NOSELFSHADOW)) {
        return true;
    }
    return ent->parms.noShadow || ent->parms.noSelfShadow;
}

// The result belongs to the caller and uses the vertices of tri, so an index means the same vertex
// in both.
triSurf_t* R_BuildLitTriangles(const vxRenderEntityLocal* ent, const triSurf_t* tri, const vxRenderLightLocal* light,
                               const vxMaterial* shader, srfCullInfo_t& cullInfo) {
    tr.pc[6]++;
    const bool allFaces = LightsAllFaces(ent, light, shader);

    triSurf_t* newTri = R_AllocStaticTriSurf();
    newTri->ambientSurface = const_cast<triSurf_t*>(tri);
    R_ShareTriSurfVerts(newTri, tri);
    newTri->numVerts = tri->numVerts;

    if (!allFaces) {
        R_ComputeSurfaceFacing(ent, tri, light, cullInfo);
    }
    R_ComputeLightCullBits(ent, tri, light, cullInfo);
    // Every triangle is kept, so the index list is shared whole and the bounds carry over.
    if (allFaces && cullInfo.cullBits == LIGHT_CULL_ALL_FRONT) {
        R_ShareTriSurfIndexes(newTri, tri);
        newTri->numIndexes = tri->numIndexes;
        newTri->bounds = tri->bounds;
        return newTri;
    }

    // Sized for the case where every triangle is kept, then trimmed to the real count after the
    // loop.
    R_AllocStaticTriSurfIndexes(newTri, tri->numIndexes);
    const uint8_t* facing = cullInfo.facing;
    const uint8_t* cullBits = cullInfo.cullBits;
    // When this is true, cullBits is the marker and must not be indexed.
    const bool allInside = cullBits == LIGHT_CULL_ALL_FRONT;
    const bool precise = r_usePreciseTriangleInteractions.GetBool();
    int numIndexes = 0;
    // The face counter advances for skipped triangles too, which keeps it in step with the facing
    // bytes. The i + 2 bound leaves out an incomplete triple at the end.
    for (int i = 0, face = 0; i + 2 < tri->numIndexes; i += 3, face++) {
        if (!allFaces && !facing[face]) {
            continue;
        }
        const int a = tri->indexes[i];
        const int b = tri->indexes[i + 1];
        const int c = tri->indexes[i + 2];
        if (!allInside) {
            const int bitsA = cullBits[a];
            const int bitsB = cullBits[b];
            const int bitsC = cullBits[c];
            // Bits 1, 3 and 5 share bit 0: all three corners are outside plane 0, and so is the
            // triangle. Bits 1, 2 and 4 share none, so the triangle may still cross the light.
            if (bitsA & bitsB & bitsC) {
                continue;
            }
            // A corner without bits is inside all six planes, so its triangle is reached for
            // certain. Otherwise only the planes in the combined bits can cut it; for 1, 2 and 4
            // that mask is 7.
            if (precise && bitsA && bitsB && bitsC &&
                !R_TriangleInsideLightPlanes(tri->verts[a], tri->verts[b], tri->verts[c], bitsA | bitsB | bitsC,
                                             cullInfo.localClipPlanes)) {
                continue;
            }
        }
        newTri->indexes[numIndexes++] = a;
        newTri->indexes[numIndexes++] = b;
        newTri->indexes[numIndexes++] = c;
    }
    // The cull info stays filled in on this path as well, and releasing it is left to the caller.
    if (numIndexes == 0) {
        R_FreeStaticTriSurf(newTri);
        return nullptr;
    }
    newTri->numIndexes = numIndexes;
    R_ResizeStaticTriSurfIndexes(newTri, numIndexes);
    // Built from the kept corners, so the bounds can be tighter than those of tri.
    newTri->bounds.Clear();
    for (int i = 0; i < numIndexes; i++) {
        newTri->bounds.AddPoint(tri->verts[newTri->indexes[i]].position);
    }
    return newTri;
}

// Walks the entity chains only. Every linked interaction is in a light chain too, so walking both
// would count it twice.
void R_ShowInteractionMemory_f(const vxCmdArgs&) {
    int entities = 0, interactions = 0, deferred = 0, empty = 0, memory = 0;
    int lightTris = 0, lightIndexes = 0, lightVerts = 0;
    int shadowTris = 0, shadowIndexes = 0, shadowVerts = 0;
    // Without a primary world there is nothing to count: the five lines read zero.
    const vxRenderWorldLocal* world = static_cast<const vxRenderWorldLocal*>(tr.primaryWorld);
    for (int i = 0; world && i < world->entityDefs.Num(); i++) {
        const vxRenderEntityLocal* def = world->entityDefs[i];
        if (!def || !def->firstInteraction) {
            continue;
        }
        entities++;
        for (const vxInteraction* inter = def->firstInteraction; inter; inter = inter->entityNext) {
            interactions++;
            memory += inter->SurfaceMemory();
            if (inter->IsDeferred()) {
                deferred++;
                continue;
            }
            if (inter->IsEmpty()) {
                empty++;
                continue;
            }
            for (int j = 0; j < inter->numSurfaces; j++) {
                const surfaceInteraction_t& sint = inter->surfaces[j];
                if (sint.lightTris && sint.lightTris != LIGHT_TRIS_DEFERRED) {
                    lightTris++;
                    lightIndexes += sint.lightTris->numIndexes;
                    // Surfaces from R_BuildLitTriangles carry the vertex count of the whole mesh,
                    // so this sum can exceed the vertices the lit triangles use.
                    lightVerts += sint.lightTris->numVerts;
                }
                if (sint.shadowTris) {
                    shadowTris++;
                    shadowIndexes += sint.shadowTris->numIndexes;
                    shadowVerts += sint.shadowTris->numVerts;
                }
            }
        }
    }
    // Memory is summed in bytes and cut down to whole k, so 2047 bytes print as 1k.
    common->Printf("%i entities with %i total interactions totalling %ik\n", entities, interactions, memory / 1024);
    common->Printf("%i deferred interactions, %i empty interactions\n", deferred, empty);
    common->Printf("%5i indexes %5i verts in %5i light tris\n", lightIndexes, lightVerts, lightTris);
    common->Printf("%5i indexes %5i verts in %5i shadow tris\n", shadowIndexes, shadowVerts, shadowTris);
    common->Printf("%5i indexes %5i verts in %5i perforated tris\n", 0, 0, 0);
}
