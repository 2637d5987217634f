// Shared pieces of the definition and interaction tests: a world loaded with the two-room map,
// box models made of twelve triangles, and entity and light records placed by origin.
#ifndef VX_TESTS_RENDERER_WORLD_RENDERDEFSTESTSUPPORT_H
#define VX_TESTS_RENDERER_WORLD_RENDERDEFSTESTSUPPORT_H

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "renderer/GLConfig.h"
#include "renderer/Material.h"
#include "renderer/backend/Interaction.h"
#include "renderer/world/LightFrontEnd.h"
#include "renderer/world/RenderCommon.h"
#include "tests/renderer/world/RenderWorldTestSupport.h"

// A closed box, faces wound so that their planes face outwards.
inline triSurf_t* BoxTriangles(const vxBounds& b) {
    // The caller gets eight shared corners and twelve triangles, two for each face.
    triSurf_t* tri = R_AllocStaticTriSurf();
    R_AllocStaticTriSurfVerts(tri, 8);
    R_AllocStaticTriSurfIndexes(tri, 36);
    tri->numVerts = 8;
    // The allocator hands back used vertices: every field is set, so no frame depends on old heap.
    memset(tri->verts, 0, sizeof(tri->verts[0]) * 8);
    for (int i = 0; i < 8; i++) {
        // The bits of i pick the minimum or maximum on x, y and z in turn: vertex 5 is binary 101,
        // so it takes maximum x, minimum y and maximum z. The face table below relies on this
        // numbering.
        tri->verts[i].position = vxVec3(b[i & 1][0], b[(i >> 1) & 1][1], b[(i >> 2) & 1][2]);
    }
    // Corners run counter-clockwise as seen from outside, in the order -z, +z, -y, +y, -x, +x.
    static const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    tri->numIndexes = 0;
    for (const auto& f : faces) {
        // Splits the quad along f[0]-f[2] and reverses its turn, so triangles are clockwise from
        // outside. The first face, 0 2 3 1, gives 0 3 2 and 0 1 3. Changing this order turns the
        // box inside out.
        const int order[6] = {f[0], f[2], f[1], f[0], f[3], f[2]};
        for (int v : order) {
            tri->indexes[tri->numIndexes++] = v;
        }
    }
    // Bounds come from the vertex positions, so this has to follow the loop that places them.
    R_BoundTriSurf(tri);
    return tri;
}

// half is the distance from the centre to each side, so 8 gives a cube 16 units wide. The surface
// has no material.
inline std::unique_ptr<vxModelDouble> BoxModel(const char* name, float half) {
    auto model = std::make_unique<vxModelDouble>();
    model->name = name;
    modelSurface_t surf = {0, nullptr, BoxTriangles(vxBounds(vxVec3(-half, -half, -half), vxVec3(half, half, half)))};
    model->surfaces.push_back(surf);
    return model;
}

// The record only points at the model, which must outlive its use. The axis is set because the
// zeroed one would collapse the model to a point.
inline renderEntity_t EntityAt(vxRenderModel* model, const vxVec3& origin) {
    renderEntity_t re = {};
    re.hModel = model;
    re.origin = origin;
    re.axis.Identity();
    return re;
}

// The radius is a half-extent along each axis, so the volume is a box: 40 around x = -100 reaches
// from -140 to -60.
inline renderLight_t PointLightAt(const vxVec3& origin, float radius) {
    renderLight_t rl = {};
    rl.pointLight = true;
    rl.origin = origin;
    rl.axis.Identity();
    rl.lightRadius = vxVec3(radius, radius, radius);
    return rl;
}

// The areas a definition's references name, sorted.
inline std::vector<int> RefAreas(const areaReference_t* ref) {
    std::vector<int> areas;
    // A null reference gives an empty list. An area linked twice appears twice, so comparing with
    // an exact list also catches duplicate links.
    for (; ref; ref = ref->ownerNext) {
        areas.push_back(ref->area->areaNum);
    }
    std::sort(areas.begin(), areas.end());
    return areas;
}

// The saved globals are read when the fixture is constructed, before SetUp changes any of them.
// backEndChosen is not set here, but it is restored in case a test changes it.
struct RenderDefsFixture : RenderWorldFixture {
    std::unique_ptr<vxModelDouble> box;
    bool savedGLInitialized = glConfig.isInitialized;
    bool savedBackEndChosen = backEndChosen;
    bool savedSimpleLighting = simpleLightingMode;

    void SetUp() override {
        RenderWorldFixture::SetUp();
        box = BoxModel("box", 8.0f);
        simpleLightingMode = false;
        // Load returns an error text, empty on success. A failure leaves SetUp here, before
        // glConfig is marked initialized, and TearDown still runs.
        ASSERT_EQ("", Load("two_rooms", ProcFixture("two_rooms_along_x.proc")));
        glConfig.isInitialized = true;
    }
    void TearDown() override {
        // The world goes first, while the box its entities may point to still exists.
        world->FreeWorld();
        glConfig.isInitialized = savedGLInitialized;
        backEndChosen = savedBackEndChosen;
        simpleLightingMode = savedSimpleLighting;
        box.reset();
        RenderWorldFixture::TearDown();
    }

    // Every chain link points back, both ends agree and every chain interaction is in the table.
    void ExpectChainsConsistent() {
        int lightSide = 0, entitySide = 0;
        for (int i = 0; i < world->lightDefs.Num(); i++) {
            const vxRenderLightLocal* light = world->lightDefs[i];
            if (!light) {
                continue;
            }
            // prev trails the walk, so the first link must have a null lightPrev and the last must
            // be lastInteraction. For an empty chain this requires lastInteraction to be null.
            const vxInteraction* prev = nullptr;
            for (const vxInteraction* inter = light->firstInteraction; inter; inter = inter->lightNext) {
                EXPECT_EQ(prev, inter->lightPrev);
                EXPECT_EQ(light, inter->lightDef);
                EXPECT_EQ(inter, world->FindInteraction(light, inter->entityDef));
                prev = inter;
                lightSide++;
            }
            EXPECT_EQ(prev, light->lastInteraction);
        }
        for (int i = 0; i < world->entityDefs.Num(); i++) {
            const vxRenderEntityLocal* def = world->entityDefs[i];
            if (!def) {
                continue;
            }
            const vxInteraction* prev = nullptr;
            for (const vxInteraction* inter = def->firstInteraction; inter; inter = inter->entityNext) {
                EXPECT_EQ(prev, inter->entityPrev);
                EXPECT_EQ(def, inter->entityDef);
                prev = inter;
                entitySide++;
            }
            EXPECT_EQ(prev, def->lastInteraction);
        }
        // An interaction belongs to one light chain and one entity chain, so both totals must
        // match. Comparing with the allocator's count also finds interactions that are allocated
        // but linked nowhere.
        EXPECT_EQ(lightSide, entitySide);
        EXPECT_EQ(lightSide, world->interactionAllocator.GetAllocCount());
        // The table is optional. Counting its filled cells finds stale entries that no chain
        // holds, which the lookups above cannot notice.
        if (world->interactionTable) {
            int cells = 0;
            for (int i = 0; i < world->interactionTableWidth * world->interactionTableHeight; i++) {
                cells += world->interactionTable[i] != nullptr;
            }
            EXPECT_EQ(lightSide, cells);
        }
    }
};

#endif
