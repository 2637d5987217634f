// Surface deforms. Every deform but the particle ones builds a replacement surface in frame
// memory whose vertices go to a frame-temporary vertex-cache block; the source is never touched.
#include "renderer/world/Deform.h"

#include <cstring>

#include "core/geometry/Winding.h"
#include "core/math/Math.h"
#include "framework/Common.h"
#include "framework/decls/DeclParticle.h"
#include "framework/decls/DeclTable.h"
#include "renderer/Material.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/shadows/Alloca16.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/EntityFrontEnd.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderWorldLocal.h"
#include "renderer/world/ViewDef.h"

// Capacity of eyeIsland_t::tris; R_GrowEyeballIsland raises an error on an eleventh triangle.
static const int MAX_EYEBALL_TRIS = 10;
static const int MAX_EYEBALL_ISLANDS = 6;
// Sizes the used array in R_EyeballDeform, which turns larger surfaces away before any island is
// grown.
static const int MAX_EYEBALL_SURFACE_TRIS = 60;

// True when at least one stage is not ambient; only such materials need tangents rederived.
static bool ReceivesLighting(const vxMaterial* material) {
    return material->GetNumStages() != material->GetNumAmbientStages();
}

// A zero-filled replacement surface with the source's counts; the index array is the caller's.
static triSurf_t* NewDeformedSurface(const triSurf_t* source) {
    auto* tri = static_cast<triSurf_t*>(R_FrameAllocCleared(sizeof(triSurf_t)));
    tri->numVerts = source->numVerts;
    tri->numIndexes = source->numIndexes;
    return tri;
}

// Rederives tangents for lit materials and moves the vertices into the vertex cache; on a
// failed allocation the surface keeps its undeformed geometry.
static void FinishDeformedSurface(drawSurf_t* surf, triSurf_t* tri, vxDrawVert* verts) {
    // Tangent derivation reads the surface, so the caller must have set tri->indexes and the final
    // positions first. The vertices are caller scratch that dies when the caller returns, so
    // tri->verts points at them only for this call.
    if (ReceivesLighting(surf->material)) {
        tri->verts = verts;
        R_DeriveTriSurfTangents(tri, false);
        tri->verts = nullptr;
    }
    // From here the deformed vertices are reached through ambientCache alone. Since tri->verts is
    // null, R_DeformSurface would skip this surface if it were passed in again.
    tri->ambientCache = vertexCache.AllocFrameTemp(verts, tri->numVerts * static_cast<int>(sizeof(vxDrawVert)));
    if (tri->ambientCache) {
        surf->geometry = tri;
    }
}

// Multiplies the square by its inverse root, so a squared length of 25 gives 25 * 0.2 = 5. Zero is
// answered directly because InvSqrt has no finite result for it.
static float SafeLength(const vxVec3& v) {
    const float sqr = v.LengthSqr();
    return sqr > 0.0f ? sqr * vxMath::InvSqrt(sqr) : 0.0f;
}

// A zero vector comes back unchanged, so degenerate edges give zero axes instead of a division by
// zero. The argument is a copy and the caller's vector stays as it was.
static vxVec3 SafeNormal(vxVec3 v) {
    if (v.LengthSqr() > 0.0f) {
        v.Normalize();
    }
    return v;
}

// Two-step lookup: the material holds register numbers, the surface holds this draw's evaluated
// values. R_DeformSurface has already checked that registers is not null.
static float DeformRegister(const drawSurf_t* surf, int which) {
    return surf->registers[surf->material->deformRegisters[which]];
}

// Move and expand: every position shifted, the indexes shared with the source.
static void DeformPositions(drawSurf_t* surf, bool alongNormal) {
    const triSurf_t* src = surf->geometry;
    const float amount = DeformRegister(surf, 0);
    triSurf_t* tri = NewDeformedSurface(src);
    tri->indexes = src->indexes;

    // The scratch lasts until this function returns, so FinishDeformedSurface has to run inside
    // this scope. The copy carries over every vertex field the loop leaves alone.
    vxTempBuffer holder;
    auto* verts = static_cast<vxDrawVert*>(TempAlloca16(holder, src->numVerts * static_cast<int>(sizeof(vxDrawVert))));
    memcpy(verts, src->verts, sizeof(vxDrawVert) * static_cast<size_t>(src->numVerts));
    for (int i = 0; i < src->numVerts; i++) {
        if (alongNormal) {
            verts[i].position += verts[i].normal * amount;
        } else {
            verts[i].position.x += amount;
        }
    }
    FinishDeformedSurface(surf, tri, verts);
}

static void R_Deform_Move(drawSurf_t* surf) { DeformPositions(surf, false); }

static void R_Deform_Expand(drawSurf_t* surf) { DeformPositions(surf, true); }

// Shifts texture coordinates and leaves positions alone. The phase depends on model-space
// position, so neighbouring vertices read different table entries and the texture ripples across
// the surface.
static void R_Deform_Turbulent(drawSurf_t* surf) {
    const triSurf_t* src = surf->geometry;
    // deformDecl has no fixed type. The cast holds because R_DeformSurface calls this only for
    // DEFORM_TURBULENT; the particle deforms cast the same field to another type.
    const auto* table = static_cast<const vxDeclTable*>(surf->material->deformDecl);
    if (!table) {
        return;
    }
    const float range = DeformRegister(surf, 0);
    const float timeOffset = DeformRegister(surf, 1);
    const float domain = DeformRegister(surf, 2);
    triSurf_t* tri = NewDeformedSurface(src);
    tri->indexes = src->indexes;

    vxTempBuffer holder;
    auto* verts = static_cast<vxDrawVert*>(TempAlloca16(holder, src->numVerts * static_cast<int>(sizeof(vxDrawVert))));
    memcpy(verts, src->verts, sizeof(vxDrawVert) * static_cast<size_t>(src->numVerts));
    for (int i = 0; i < src->numVerts; i++) {
        const vxVec3& p = verts[i].position;
        // The time offset counts twice; materials are tuned to that.
        const float phase = domain * (p.x * 0.003f + p.y * 0.007f + p.z * 0.011f) + timeOffset + timeOffset;
        verts[i].texCoord.x += range * table->TableLookup(phase);
        // Looking up half a unit further on keeps t from moving in step with s. With range 0.1, a
        // table value of 0.5 shifts a coordinate by 0.05.
        verts[i].texCoord.y += range * table->TableLookup(phase + 0.5f);
    }
    FinishDeformedSurface(surf, tri, verts);
}

// Replaces each group of four consecutive vertices with a square that faces the view, centred
// where the old quad was. A surface not made of such quads is left undeformed with a warning.
static void R_AutospriteDeform(drawSurf_t* surf) {
    const triSurf_t* src = surf->geometry;
    if (src->numVerts & 3) {
        common->Warning("R_AutospriteDeform: shader had odd vertex count");
        return;
    }
    // Two triangles per quad: 8 vertices are 2 quads and need exactly 12 indexes.
    if (src->numIndexes != (src->numVerts >> 2) * 6) {
        common->Warning("R_AutospriteDeform: autosprite had odd index count");
        return;
    }
    const viewDef_t* view = tr.viewDef;
    vxVec3 left, up;
    // The vertices are in model space, so the view's left and up axes are brought there too; used
    // untransformed, the sprites would turn with the entity instead of facing the view.
    R_GlobalVectorToLocal(surf->viewEntity->modelMatrix, view->renderView.viewAxis[1], left);
    R_GlobalVectorToLocal(surf->viewEntity->modelMatrix, view->renderView.viewAxis[2], up);
    // A mirrored view reverses handedness; negating left swaps the corners side for side, so the
    // quads keep their apparent winding.
    if (view->isMirror) {
        left = -left;
    }

    triSurf_t* tri = NewDeformedSurface(src);
    // Unlike move and expand, the indexes are rebuilt, so the source's array cannot be shared.
    // They live in frame memory because the surface outlasts this function.
    tri->indexes = static_cast<int32_t*>(R_FrameAlloc(tri->numIndexes * static_cast<int>(sizeof(int32_t))));

    vxTempBuffer holder;
    auto* verts = static_cast<vxDrawVert*>(TempAlloca16(holder, src->numVerts * static_cast<int>(sizeof(vxDrawVert))));
    memcpy(verts, src->verts, sizeof(vxDrawVert) * static_cast<size_t>(src->numVerts));
    // Each row is the sign along left, the sign along up, then s and t. The rows go round the
    // square, which the index pattern below relies on.
    static const float corners[4][4] = {{1, 1, 0, 0}, {-1, 1, 1, 0}, {-1, -1, 1, 1}, {1, -1, 0, 1}};
    for (int v = 0, q = 0; v < src->numVerts; v += 4, q++) {
        const vxDrawVert* in = src->verts + v;
        const vxVec3 mid = (in[0].position + in[1].position + in[2].position + in[3].position) * 0.25f;
        // Half the side of a square, from its centre-to-corner distance: a side of 10 gives about
        // 7.07, and 0.707 of that is 5. Only the first corner is measured, so an oblong quad also
        // becomes a square.
        const float radius = 0.707f * SafeLength(mid - in[0].position);
        const vxVec3 l = left * radius;
        const vxVec3 u = up * radius;
        for (int k = 0; k < 4; k++) {
            verts[v + k].position = mid + l * corners[k][0] + u * corners[k][1];
            verts[v + k].texCoord.Set(corners[k][2], corners[k][3]);
        }
        // The two triangles split the quad along corners 0 and 2; the second quad gets 4, 5, 6, 4,
        // 6, 7.
        int32_t* ix = tri->indexes + q * 6;
        ix[0] = v;
        ix[1] = v + 1;
        ix[2] = v + 2;
        ix[3] = v;
        ix[4] = v + 2;
        ix[5] = v + 3;
    }
    FinishDeformedSurface(surf, tri, verts);
}

// Turns each long quad about its own lengthwise axis to face the viewer. The two shortest edges
// are taken as the ends, and each is swung round its midpoint at its old length.
static void R_Deform_Tube(drawSurf_t* surf) {
    // Pairs of positions within a quad's six indexes: three edges of the first triangle, then
    // three of the second. The shared diagonal is therefore measured twice.
    static const int edgeEntries[6][2] = {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}};
    const triSurf_t* src = surf->geometry;
    if (src->numVerts & 3) {
        common->Error("R_AutospriteDeform: shader had odd vertex count");
    }
    if (src->numIndexes != (src->numVerts >> 2) * 6) {
        common->Error("R_AutospriteDeform: autosprite had odd index count");
    }
    vxVec3 view;
    R_GlobalPointToLocal(surf->viewEntity->modelMatrix, tr.viewDef->renderView.viewOrigin, view);

    triSurf_t* tri = NewDeformedSurface(src);
    tri->indexes = static_cast<int32_t*>(R_FrameAlloc(tri->numIndexes * static_cast<int>(sizeof(int32_t))));
    memcpy(tri->indexes, src->indexes, sizeof(int32_t) * static_cast<size_t>(src->numIndexes));

    vxTempBuffer holder;
    auto* verts = static_cast<vxDrawVert*>(TempAlloca16(holder, src->numVerts * static_cast<int>(sizeof(vxDrawVert))));
    // Zeroed rather than copied, as only the endpoints of each quad's two chosen edges are filled
    // in below.
    memset(verts, 0, sizeof(vxDrawVert) * static_cast<size_t>(src->numVerts));
    for (int q = 0; q < src->numVerts / 4; q++) {
        const int32_t* ix = src->indexes + q * 6;
        int edges[2] = {0, 0};
        // Starting lengths act as infinity; an edge this long or longer would never be picked.
        float lengths[2] = {999999.0f, 999999.0f};
        for (int e = 0; e < 6; e++) {
            const vxVec3& a = src->verts[ix[edgeEntries[e][0]]].position;
            const vxVec3& b = src->verts[ix[edgeEntries[e][1]]].position;
            const float l = SafeLength(b - a);
            // Keeps the two shortest edges in one pass. For indexes 0,1,2,0,2,3 on a 2 by 10 quad,
            // edge 0 (length 2) takes the first slot, edge 1 (10) the second, and edge 4 (2) then
            // replaces edge 1.
            if (l < lengths[0]) {
                edges[1] = edges[0];
                lengths[1] = lengths[0];
                edges[0] = e;
                lengths[0] = l;
            } else if (l < lengths[1]) {
                edges[1] = e;
                lengths[1] = l;
            }
        }
        vxVec3 mids[2];
        for (int j = 0; j < 2; j++) {
            const vxVec3& a = src->verts[ix[edgeEntries[edges[j]][0]]].position;
            const vxVec3& b = src->verts[ix[edgeEntries[edges[j]][1]]].position;
            mids[j] = (a + b) * 0.5f;
        }
        // The axis runs from one end's midpoint to the other. All midpoints are computed first
        // because both ends need it.
        const vxVec3 major = mids[1] - mids[0];
        for (int j = 0; j < 2; j++) {
            const int i1 = ix[edgeEntries[edges[j]][0]];
            const int i2 = ix[edgeEntries[edges[j]][1]];
            verts[i1] = src->verts[i1];
            verts[i2] = src->verts[i2];
            const float half = 0.5f * lengths[j];
            // Perpendicular to both the axis and the line of sight, so the quad shows its full
            // width. If the eye lies on the axis the cross product is zero and that end collapses
            // to its midpoint.
            const vxVec3 minor = SafeNormal(major.Cross(mids[j] - view)) * half;
            // Going round a quad, its two end edges run in opposite directions, so the second
            // takes the opposite sign; otherwise the sides would cross.
            const float sign = j == 0 ? 1.0f : -1.0f;
            verts[i1].position = mids[j] + minor * sign;
            verts[i2].position = mids[j] - minor * sign;
        }
    }
    FinishDeformedSurface(surf, tri, verts);
}

// A group of triangles connected through shared vertex indexes. mid stays unset until
// R_EyeballDeform has accepted the islands and computes it from bounds.
struct eyeIsland_t {
    int32_t tris[MAX_EYEBALL_TRIS];
    int32_t numTris;
    vxBounds bounds;
    vxVec3 mid;
};

// Recursive flood fill. Marking the triangle before looking at its neighbours stops the recursion
// from coming back to it, and each level adds one triangle, so the depth is bounded by the
// island's size.
static void R_GrowEyeballIsland(const triSurf_t* src, int t, unsigned char* used, eyeIsland_t* island) {
    used[t] = 1;
    if (island->numTris == MAX_EYEBALL_TRIS) {
        common->Error("MAX_EYEBALL_TRIS");
    }
    island->tris[island->numTris++] = t;
    const int32_t* tix = src->indexes + t * 3;
    for (int k = 0; k < 3; k++) {
        island->bounds.AddPoint(src->verts[tix[k]].position);
    }
    const int numTris = src->numIndexes / 3;
    for (int i = 0; i < numTris; i++) {
        if (used[i]) {
            continue;
        }
        const int32_t* iix = src->indexes + i * 3;
        bool shares = false;
        for (int a = 0; a < 3 && !shares; a++) {
            // Compares index values, not positions: two triangles that touch only through
            // duplicated vertices end up in separate islands.
            shares = iix[a] == tix[0] || iix[a] == tix[1] || iix[a] == tix[2];
        }
        if (shares) {
            R_GrowEyeballIsland(src, i, used, island);
        }
    }
}

// Texture axes projected from the plane of the nearer other island, facing the farther one.
static void EyeballAxes(const triSurf_t* src, const eyeIsland_t* islands, int self, vxVec3& origin, vxVec3& sAxis,
                        vxVec3& tAxis) {
    // The island's distance to itself is 0, so it sorts to the front and the other two follow by
    // distance. For island 0 with distances 0, 9 and 4 the order is 0, 2, 1: near is 2, far is 1.
    int order[3] = {0, 1, 2};
    float dist[3];
    for (int i = 0; i < 3; i++) {
        dist[i] = SafeLength(islands[self].mid - islands[i].mid);
    }
    // Insertion sort; ties keep the lower island number first.
    for (int i = 1; i < 3; i++) {
        for (int j = i; j > 0 && dist[order[j]] < dist[order[j - 1]]; j--) {
            const int k = order[j];
            order[j] = order[j - 1];
            order[j - 1] = k;
        }
    }
    const eyeIsland_t& near = islands[order[1]];
    const eyeIsland_t& far = islands[order[2]];
    const int32_t* ix = src->indexes + near.tris[0] * 3;
    const vxVec3& a = src->verts[ix[0]].position;
    const vxVec3& b = src->verts[ix[1]].position;
    const vxVec3& c = src->verts[ix[2]].position;
    const vxVec3 n = SafeNormal(b - a).Cross(SafeNormal(c - a));
    // Both texture axes have their part along this direction removed, so every point on the line
    // from near.mid to far.mid projects to the same texture coordinate.
    const vxVec3 d = SafeNormal(far.mid - near.mid);
    const vxVec3 e = n.Cross(d);
    sAxis = SafeNormal(n - d * (n * d));
    tAxis = SafeNormal(e - d * (e * d));
    origin = near.mid;
}

// Expects three islands: the eye, and two others that give a projection origin and a direction.
// Texture coordinates are then projected along that line, so moving the marker islands moves the
// pupil over the eye.
static void R_EyeballDeform(drawSurf_t* surf) {
    const triSurf_t* src = surf->geometry;
    // Allows for leftover indexes: 182 still make 60 triangles, the size of used, while 183 would
    // make 61.
    if (src->numIndexes > MAX_EYEBALL_SURFACE_TRIS * 3 + 2) {
        common->Printf("R_EyeballDeform: too many triangles in surface");
        return;
    }
    const int numTris = src->numIndexes >= 3 ? src->numIndexes / 3 : 0;
    unsigned char used[MAX_EYEBALL_SURFACE_TRIS] = {};
    eyeIsland_t islands[MAX_EYEBALL_ISLANDS];
    int numIslands = 0;
    int next = 0;
    // Each round starts an island at the first unclaimed triangle. next never moves back, because
    // a claimed triangle stays claimed.
    for (; numIslands < MAX_EYEBALL_ISLANDS; numIslands++) {
        eyeIsland_t& island = islands[numIslands];
        island.numTris = 0;
        island.bounds.Clear();
        while (next < numTris && used[next]) {
            next++;
        }
        if (next == numTris) {
            break;
        }
        R_GrowEyeballIsland(src, next, used, &island);
    }
    while (next < numTris && used[next]) {
        next++;
    }
    // EyeballAxes sorts exactly three islands, so any other number leaves the surface undeformed.
    if (numIslands != 3 || next < numTris) {
        common->Printf("R_EyeballDeform: %i triangle islands\n", numIslands);
        return;
    }

    triSurf_t* tri = NewDeformedSurface(src);
    tri->indexes = static_cast<int32_t*>(R_FrameAlloc(src->numIndexes * static_cast<int>(sizeof(int32_t))));
    // Counted up again from zero, since lone triangles are left out of the output; the source's
    // count is the upper limit of the array.
    tri->numIndexes = 0;
    // All centres must be known before the first EyeballAxes call, which compares one island with
    // every other.
    for (int i = 0; i < numIslands; i++) {
        islands[i].mid = islands[i].bounds.GetCenter();
    }

    vxTempBuffer holder;
    auto* verts = static_cast<vxDrawVert*>(TempAlloca16(holder, src->numVerts * static_cast<int>(sizeof(vxDrawVert))));
    memcpy(verts, src->verts, sizeof(vxDrawVert) * static_cast<size_t>(src->numVerts));
    for (int i = 0; i < numIslands; i++) {
        const eyeIsland_t& island = islands[i];
        // A lone triangle is the focus marker, not an eye.
        if (island.numTris == 1) {
            continue;
        }
        vxVec3 origin, sAxis, tAxis;
        EyeballAxes(src, islands, i, origin, sAxis, tAxis);
        for (int j = 0; j < island.numTris; j++) {
            for (int k = 0; k < 3; k++) {
                const int index = src->indexes[island.tris[j] * 3 + k];
                tri->indexes[tri->numIndexes++] = index;
                const vxVec3 local = src->verts[index].position - origin;
                verts[index].position = src->verts[index].position;
                // The added 0.5 puts the projection line at the middle of the texture: a vertex on
                // the line gets (0.5, 0.5).
                verts[index].texCoord.Set(local * sAxis + 0.5f, local * tAxis + 0.5f);
            }
        }
    }
    FinishDeformedSurface(surf, tri, verts);
}

// Seed of a cycle's particle sequence.
static int CycleSeed(int cycle, int diversity) {
    // Only the low five bits of the cycle count, so seeds repeat every 32 cycles: cycle 33 gives
    // 0x400, as cycle 1 does. The unsigned cast keeps the shift well defined for the cycle -1 that
    // the caller can pass.
    return static_cast<int>((static_cast<uint32_t>(cycle) << 10) & 0x7c00u) ^ diversity;
}

// Picks a triangle with probability proportional to its area.
static int PickTriangleByArea(const float* cumulative, int numTris, float pick) {
    // Binary search for the last entry not above pick; numTris must be at least 1. Areas 1, 3, 4
    // give cumulative 0, 1, 4, and a pick of 2 moves low to 1, then stays there because 4 is too
    // large.
    int low = 0;
    int n = numTris;
    int half;
    do {
        half = n / 2;
        n -= half;
        if (pick >= cumulative[low + half]) {
            low += half;
        }
    } while (half > 0);
    return low;
}

// Builds one new surface holding a stage's live particles and adds it to the view. With a
// cumulative table each particle picks its own triangle; without one all of them sit on passTri.
static void EmitParticleStage(const drawSurf_t* surf, const renderEntity_t* renderEntity, const vxParticleStage* stage,
                              vxParticleGen& g, int passTri, const float* cumulative, float total, float scale) {
    const triSurf_t* src = surf->geometry;
    const bool byArea = cumulative != nullptr;
    const int numTris = src->numIndexes / 3;
    int count = stage->particleCount;
    if (byArea) {
        // Here particleCount is a density per 4096 square units: 100 on an area of 8192 gives 200
        // particles.
        count = vxMath::FloatToIntSat(static_cast<float>(count) * total / 4096.0f);
    }
    const int quadVerts = stage->QuadsPerParticle() * 4;
    if (count <= 0 || quadVerts <= 0) {
        return;
    }
    // Counted in 64 bits because count can be very large after the area scaling. The limit keeps
    // the index block below 2^27 bytes, so its cast to int cannot overflow.
    const int64_t quads = static_cast<int64_t>(count) * stage->QuadsPerParticle();
    if (quads * 6 * static_cast<int64_t>(sizeof(int32_t)) > 0x7fffffff / 16) {
        common->Warning("R_Deform_Particles: too many particles in a stage of '%s'", surf->material->GetName());
        return;
    }
    // Cleared memory leaves numVerts and numIndexes at 0; both serve as write positions below.
    auto* tri = static_cast<triSurf_t*>(R_FrameAllocCleared(sizeof(triSurf_t)));
    tri->verts = static_cast<vxDrawVert*>(R_FrameAlloc(static_cast<int>(quads * 4 * sizeof(vxDrawVert))));
    tri->indexes = static_cast<int32_t*>(R_FrameAlloc(static_cast<int>(quads * 6 * sizeof(int32_t))));
    tri->bounds = stage->bounds;

    const float parm4 = renderEntity ? renderEntity->shaderParms[4] : 0.0f;
    const float parm5 = renderEntity ? renderEntity->shaderParms[5] : 0.0f;
    const float parm8 = renderEntity ? renderEntity->shaderParms[8] : 0.0f;
    const int viewTime = tr.viewDef->renderView.time;
    const int cycleMs = stage->cycleTimeMs;
    // Milliseconds throughout: parm4 and the stage's offset are in seconds and are scaled. The
    // division that follows needs a nonzero cycleTimeMs, which R_Deform_Particles has checked.
    const int stageAge =
        vxMath::FloatToIntSat(static_cast<float>(viewTime) + parm4 * 1000.0f - stage->timeOffset * 1000.0f);
    const int stageCycle = stageAge / cycleMs;
    const int diversity = vxMath::FloatToIntSat(parm5 * 32767.0f);
    vxRandomGenerator stepping(CycleSeed(stageCycle, diversity));
    // A delayed particle may still be in the cycle before the stage's current one. The second
    // sequence recreates that cycle's numbers, so such a particle does not jump when the stage
    // rolls over.
    vxRandomGenerator stepping2(CycleSeed(stageCycle - 1, diversity));

    for (int index = 0; index < count; index++) {
        // Both sequences step for every particle, so a particle's numbers do not depend on
        // which others are drawn.
        stepping.RandomInt();
        stepping2.RandomInt();
        // Spreads the births over the lifetime: with lifeTime 2, bunching 1 and 4 particles, the
        // delays are 0, 500, 1000 and 1500 ms.
        const int bunch = vxMath::FloatToIntSat(stage->lifeTime * stage->bunching * 1000.0f *
                                                (1.0f / static_cast<float>(count)) * static_cast<float>(index));
        const int particleAge = stageAge - bunch;
        const int particleCycle = particleAge / cycleMs;
        if (particleCycle < 0) {
            continue;
        }
        // Zero cycles means endless; 3 lets cycles 0, 1 and 2 through.
        if (stage->cycles != 0.0f && !(stage->cycles > static_cast<float>(particleCycle))) {
            continue;
        }
        // Example: stage age 2300 with 2000 ms cycles is cycle 1. A particle delayed by 500 has
        // age 1800, is in cycle 0 and takes the second sequence. The copy lets it draw further
        // numbers without disturbing the stepping.
        vxRandomGenerator seed = particleCycle == stageCycle ? stepping : stepping2;
        const int inCycle = particleAge - particleCycle * cycleMs;
        // parm8 is a stop time in seconds. viewTime - inCycle is the particle's birth, so those
        // born before the stop live out their time and later ones are dropped.
        if (parm8 != 0.0f && static_cast<float>(viewTime - inCycle) >= parm8 * 1000.0f) {
            continue;
        }
        const float fraction = static_cast<float>(inCycle) * 0.001f / stage->lifeTime;
        // Drops particles in the gap when a cycle is longer than the lifetime, and negative ages,
        // which integer division rounds into cycle 0. Written as a negation so that a NaN from a
        // zero lifeTime is dropped too.
        if (!(fraction >= 0.0f && fraction <= 1.0f)) {
            continue;
        }
        int t = passTri;
        if (byArea) {
            const float pick = static_cast<float>(seed.RandomInt()) * scale;
            t = PickTriangleByArea(cumulative, numTris, pick);
        }
        const float f1 = seed.RandomFloat();
        const float f2 = seed.RandomFloat();
        const float f3 = seed.RandomFloat();
        // The small term prevents a division by zero if all three draws are zero. The weights
        // blend the corners into a point on the triangle.
        const float sum = f1 + 0.0001f + f2 + f3;
        const float w[3] = {f1 / sum, f2 / sum, f3 / sum};
        const int32_t* ix = src->indexes + t * 3;
        // g is shared by all particles, stages and passes, so the sums must start from zero each
        // time.
        g.origin.Zero();
        g.axis[0].Zero();
        g.axis[1].Zero();
        g.axis[2].Zero();
        for (int k = 0; k < 3; k++) {
            const vxDrawVert& v = src->verts[ix[k]];
            g.origin += v.position * w[k];
            g.axis[0] += v.tangents[0] * w[k];
            g.axis[1] += v.tangents[1] * w[k];
            g.axis[2] += v.normal * w[k];
        }
        g.index = index;
        g.lifeFraction = fraction;
        g.age = fraction * stage->lifeTime;
        g.seed = seed;
        g.birthSeed = seed;
        g.frameBlend = 0.0f;
        // Writes at the current end of the buffer. If the count is rejected, numVerts does not
        // advance and the next particle overwrites the same place.
        const int written = stage->EmitParticle(&g, tri->verts + tri->numVerts);
        // Only what the stage promised room for is kept.
        if (written > 0 && written <= quadVerts) {
            tri->numVerts += written;
        }
    }
    if (tri->numVerts == 0) {
        return;
    }
    // Corners come in two rows, 0 1 and 2 3, not in a ring as for sprites; the quad starting at 4
    // becomes 4, 6, 7 and 4, 7, 5.
    for (int v = 0; v + 3 < tri->numVerts; v += 4) {
        int32_t* ix = tri->indexes + tri->numIndexes;
        ix[0] = v;
        ix[1] = v + 2;
        ix[2] = v + 3;
        ix[3] = v;
        ix[4] = v + 3;
        ix[5] = v + 1;
        tri->numIndexes += 6;
    }
    tri->ambientCache = vertexCache.AllocFrameTemp(tri->verts, tri->numVerts * static_cast<int>(sizeof(vxDrawVert)));
    if (tri->ambientCache) {
        // Drawn as an extra surface with the stage's own material; surf keeps its geometry.
        R_AddDrawSurface(tri, surf->viewEntity, renderEntity, stage->material, surf->scissor);
    }
}

// By area, the whole surface is one emitter and is done in a single pass. Otherwise every triangle
// is an emitter of its own and gets each stage's full particle count.
static void R_Deform_Particles(drawSurf_t* surf, bool byArea) {
    if (r_skipParticles.GetInteger() != 0) {
        return;
    }
    const auto* decl = static_cast<const vxDeclParticle*>(surf->material->deformDecl);
    const triSurf_t* src = surf->geometry;
    const int numTris = src->numIndexes / 3;
    if (!decl || numTris == 0 || !src->verts) {
        return;
    }
    // Declared outside the branch so that the table outlives it; EmitParticleStage reads it in the
    // loop at the end.
    vxTempBuffer holder;
    float* cumulative = nullptr;
    float total = 0.0f;
    if (byArea) {
        cumulative = static_cast<float*>(TempAlloca16(holder, numTris * static_cast<int>(sizeof(float))));
        for (int i = 0; i < numTris; i++) {
            // Stored before the triangle's own area is added, so entry 0 is 0 and each entry is
            // where its triangle's range begins, as PickTriangleByArea expects.
            cumulative[i] = total;
            const int32_t* ix = src->indexes + i * 3;
            total += vxWinding::TriangleArea(src->verts[ix[0]].position, src->verts[ix[1]].position,
                                             src->verts[ix[2]].position);
        }
    }
    // Maps a random integer below 32768 to an area below the total.
    const float scale = total / 32768.0f;
    const renderEntity_t* renderEntity = surf->viewEntity->entity ? &surf->viewEntity->entity->parms : nullptr;
    vxParticleGen g;
    g.entity = renderEntity;
    g.view = &tr.viewDef->renderView;
    g.axis.Identity();

    const int passes = byArea ? 1 : numTris;
    for (int pass = 0; pass < passes; pass++) {
        for (int s = 0; s < decl->stages.Num(); s++) {
            const vxParticleStage* stage = decl->stages[s];
            // A zero cycle time must be skipped here because EmitParticleStage divides by it.
            if (!stage->material || stage->cycleTimeMs == 0 || stage->disabled) {
                continue;
            }
            EmitParticleStage(surf, renderEntity, stage, g, pass, cumulative, total, scale);
        }
    }
}

// Entry point that selects the deform by material. Its checks are what the deform functions rely
// on when they read material, geometry, vertices and registers without testing them again.
void R_DeformSurface(drawSurf_t* drawSurf) {
    // Only surfaces with CPU-side vertices and evaluated registers can be deformed.
    if (!drawSurf->material || r_skipDeforms.GetInteger() != 0 || !drawSurf->geometry || !drawSurf->geometry->verts ||
        !drawSurf->registers) {
        return;
    }
    switch (drawSurf->material->deform) {
        case DEFORM_SPRITE: R_AutospriteDeform(drawSurf); break;
        case DEFORM_TUBE: R_Deform_Tube(drawSurf); break;
        case DEFORM_EXPAND: R_Deform_Expand(drawSurf); break;
        case DEFORM_MOVE: R_Deform_Move(drawSurf); break;
        case DEFORM_EYEBALL: R_EyeballDeform(drawSurf); break;
        case DEFORM_PARTICLE: R_Deform_Particles(drawSurf, true); break;
        case DEFORM_PARTICLE2: R_Deform_Particles(drawSurf, false); break;
        case DEFORM_TURBULENT: R_Deform_Turbulent(drawSurf); break;
        default: break;
    }
}
