// The shadow-map pass on llvmpipe: a spot light's caster lands in its 2D map at the depth the
// light sees it, the light-type filter leaves the map as cleared, the pass puts the view's state
// back; the point-light side matrices look down each face, the sides a view cannot look up are
// left out, and a kept side is drawn again only where its casters moved; the debug dump names.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/System.h"
#include "renderer/Image.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/FrameBuffer.h"
#include "renderer/backend/GLSLProgram.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/ViewDef.h"
#include "tests/renderer/RenderSystemFixture.h"

namespace {

const int LOD = 4;
const int EDGE = 256;

// A quad caster of a test's own, drawn from the vertex cache block the test gives its triangles,
// at the place of the entity it starts from.
struct quadCaster_t {
    triSurf_t tri;
    viewEntity_t entity;
    drawSurf_t surf;
    int indexes[6];
    void Init(const viewEntity_t& at) {
        memset(static_cast<void*>(this), 0, sizeof(*this));
        const int quad[6] = {0, 1, 2, 0, 2, 3};
        memcpy(indexes, quad, sizeof(quad));
        tri.numIndexes = 6;
        tri.indexes = indexes;
        tri.hasCasterBounds = true;
        entity = at;
        surf.geometry = &tri;
        surf.viewEntity = &entity;
    }
};

class ShadowMapPassTest : public RenderSystemTest {
protected:
    void SetUp() override {
        RenderSystemTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(glConfig.allowGLSLPath);
        R_LinkPendingGLSLPrograms();
        ASSERT_NE(shadowMapFrameBuffers[LOD], nullptr);
        memset(static_cast<void*>(&view), 0, sizeof(view));
        memset(static_cast<void*>(&entity), 0, sizeof(entity));
        memset(static_cast<void*>(&light), 0, sizeof(light));
        memset(static_cast<void*>(&tri), 0, sizeof(tri));
        memset(static_cast<void*>(&caster), 0, sizeof(caster));
        view.viewport.x2 = 639;
        view.viewport.y2 = 479;
        view.scissor = view.viewport;
        for (int i = 0; i < 4; i++) {
            entity.modelMatrix[i * 5] = 1.0f;
            light.shadowMatrix[i * 5] = 1.0f;  // the caster's coordinates are the light's texture space
        }
        light.shadowLod = LOD;
        light.lightOrigin = vxVec3(0, 0, 5);
        // The left half of the map, half way into the light's volume.
        const float verts[4][4] = {{0, 0, 0.5f, 1}, {0.5f, 0, 0.5f, 1}, {0.5f, 1, 0.5f, 1}, {0, 1, 0.5f, 1}};
        vertexCache.Alloc(verts, sizeof(verts), &tri.shadowCache);
        tri.numIndexes = 6;
        tri.indexes = indexes;
        caster.geometry = &tri;
        caster.viewEntity = &entity;
        backEnd.currentView = &view;
        backEnd.currentLight = &light;
        RB_SetDefaultGLState();
        // The image manager's start-up makes these; the fixture does not run it.
        mapImage = imageManager->ImageFromFunction("_shadowMap4_256", R_ShadowMapImage);
        depthImage = imageManager->ImageFromFunction("_shadowMapDepth4_256", R_ShadowMapDepthImage);
    }
    void TearDown() override {
        if (!IsSkipped()) {
            vertexCache.Free(tri.shadowCache);
            // The textures go with this context; the records stay for the next one.
            mapImage->Purge(false);
            depthImage->Purge(false);
            backEnd.currentView = nullptr;
            backEnd.currentLight = nullptr;
            backEnd.currentEntity = nullptr;
            bren_r_shadowMapLightType.SetInteger(0);
        }
        RenderSystemTest::TearDown();
    }

    // The 2D map's texels, read back from its texture.
    std::vector<unsigned char> Map() {
        char name[32];
        snprintf(name, sizeof(name), "_shadowMap%d_%d", LOD, EDGE);
        vxImage* image = imageManager->GetImage(name);
        EXPECT_NE(image, nullptr);
        std::vector<unsigned char> texels(EDGE * EDGE * 4);
        if (image) {
            qgl.BindTexture(GL_TEXTURE_2D, image->glTexture);
            qgl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
            qgl.BindTexture(GL_TEXTURE_2D, 0);
            backEnd.ResetBindings();
        }
        return texels;
    }
    // A point light at x = 10 and, as the fixture's caster, a wall at x = 60 across the whole +X
    // face (50 units from the light), at w = 1; the light's cube map.
    vxImage* PointLightBeforeAWall() {
        light.lightIsPoint = true;
        light.lightOrigin = vxVec3(10, 0, 0);
        const float wall[4][4] = {{60, -100, -100, 1}, {60, 100, -100, 1}, {60, 100, 100, 1}, {60, -100, 100, 1}};
        vertexCache.Free(tri.shadowCache);
        vertexCache.Alloc(wall, sizeof(wall), &tri.shadowCache);
        return imageManager->ImageFromFunction("_shadowMapCube4_256", R_ShadowMapCubeImage);
    }
    // The +X side of a cube map, read back from its texture.
    std::vector<unsigned char> PositiveXSide(const vxImage* cube) { return CubeSide(cube, 0); }
    // One side (0 to 5: +X, -X, +Y, -Y, +Z, -Z) of a cube map, read back from its texture.
    std::vector<unsigned char> CubeSide(const vxImage* cube, int side) {
        std::vector<unsigned char> texels(EDGE * EDGE * 4);
        qgl.BindTexture(GL_TEXTURE_CUBE_MAP, cube->glTexture);
        qgl.GetTexImage(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + side), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                        texels.data());
        qgl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
        backEnd.ResetBindings();
        return texels;
    }
    static double Unpack(const unsigned char* t) {
        return t[0] / 255.0 + t[1] / 65025.0 + t[2] / 16581375.0 + t[3] / 4228250625.0;
    }

    viewDef_t view;
    viewEntity_t entity;
    viewLight_t light;
    triSurf_t tri;
    drawSurf_t caster;
    vxImage* mapImage = nullptr;
    vxImage* depthImage = nullptr;
    int indexes[6] = {0, 1, 2, 0, 2, 3};
};

TEST_F(ShadowMapPassTest, ASpotLightsCasterLandsInItsMapAtItsDepth) {
    GL_State(GLSTATE_DEPTHFUNC_EQUAL | GLSTATE_SRCBLEND_ONE | GLSTATE_DSTBLEND_ONE);
    GL_Cull(CT_BACK_SIDED);
    testCommon.Reset();
    RB_ShadowMapPass(&caster, -1, true);
    EXPECT_NE(testCommon.printed.find("---------- RB_ShadowMapPass( side = -1 ) ----------\n"), std::string::npos);
    EXPECT_EQ(testCommon.printed.find("GL_CheckErrors"), std::string::npos) << testCommon.printed;

    const std::vector<unsigned char> texels = Map();
    for (int y = 8; y < EDGE; y += 60) {
        const unsigned char* inside = &texels[(y * EDGE + 40) * 4];
        const unsigned char* outside = &texels[(y * EDGE + 200) * 4];
        EXPECT_NEAR(Unpack(inside), 0.5, 1.0 / 255) << "caster at row " << y;
        for (int c = 0; c < 4; c++) {
            EXPECT_EQ(outside[c], 255) << "cleared at row " << y;
        }
    }

    // The view's state is back: window frame buffer, viewport, blend, state bits and culling.
    EXPECT_EQ(currentFrameBuffer, nullptr);
    GLint viewport[4] = {};
    qgl.GetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
    GLint blend = 0;
    qgl.GetIntegerv(GL_BLEND, &blend);
    EXPECT_EQ(blend, 1);
    EXPECT_EQ(glState.stateBits, GLSTATE_DEPTHFUNC_EQUAL | GLSTATE_SRCBLEND_ONE | GLSTATE_DSTBLEND_ONE);
    EXPECT_EQ(glState.cullMode, CT_BACK_SIDED);
    EXPECT_EQ(glState.currentProgram, nullptr);
    // Spot lights keep identity view and their own projection in entry 0.
    EXPECT_EQ(memcmp(backEnd.shadowProjectionMatrices[0], light.shadowMatrix, sizeof(light.shadowMatrix)), 0);
}

// The view's passes leave depth and colour writes off; a clear must still empty the map of what
// the last light put there, and the state bits come back as they were.
TEST_F(ShadowMapPassTest, AClearEmptiesTheMapUnderClosedWriteMasks) {
    RB_ShadowMapPass(&caster, -1, true);
    ASSERT_NEAR(Unpack(&Map()[(128 * EDGE + 40) * 4]), 0.5, 1.0 / 255);
    const uint32_t closed = GLSTATE_DEPTHMASK | GLSTATE_COLORMASK | GLSTATE_ALPHAMASK | GLSTATE_DEPTHFUNC_EQUAL;
    GL_State(closed);
    RB_ShadowMapPass(nullptr, -1, true);
    const std::vector<unsigned char> texels = Map();
    for (int c = 0; c < 4; c++) {
        EXPECT_EQ(texels[(128 * EDGE + 40) * 4 + c], 255) << "channel " << c;
    }
    EXPECT_EQ(glState.stateBits, closed);
    // And a caster drawn after it lands although the depth buffer held the last light's depths.
    GL_State(closed);
    RB_ShadowMapPass(&caster, -1, true);
    EXPECT_NEAR(Unpack(&Map()[(128 * EDGE + 40) * 4]), 0.5, 1.0 / 255);
    EXPECT_EQ(glState.stateBits, closed);
}

// A still light over still casters finds its map as its passes left it; anything its passes
// would draw differently, or a pass drawn outside them, makes it draw again.
TEST_F(ShadowMapPassTest, AStillLightKeepsItsMapUntilWhatItsPassesDrawChanges) {
    const bool skipped[6] = {};
    light.shadowsAll = &caster;
    RB_ForgetShadowMaps();
    const auto signature = [&] {
        uint64_t signatures[6];
        RB_ShadowMapSignatures(&light, -1, -1, skipped, signatures);
        return signatures[0];
    };
    const uint64_t still = signature();
    ASSERT_NE(still, 0u);
    EXPECT_FALSE(RB_ShadowMapSideHolds(&light, -1, still));
    RB_ShadowMapPass(&caster, -1, true);
    RB_ShadowMapSideRemember(&light, -1, still);
    EXPECT_TRUE(RB_ShadowMapSideHolds(&light, -1, still));
    EXPECT_EQ(signature(), still);

    struct change_t {
        const char* what;
        std::function<void()> apply, undo;
    };
    const float verts[4][4] = {{0, 0, 0.5f, 1}, {0.5f, 0, 0.5f, 1}, {0.5f, 1, 0.5f, 1}, {0, 1, 0.5f, 1}};
    const change_t changes[] = {
        {"the caster moved", [&] { entity.modelMatrix[12] = 0.25f; }, [&] { entity.modelMatrix[12] = 0.0f; }},
        {"its triangles changed", [&] { indexes[5] = 1; }, [&] { indexes[5] = 3; }},
        {"the light moved", [&] { light.lightOrigin.x = 1.0f; }, [&] { light.lightOrigin.x = 0.0f; }},
        {"another caster joined", [&] { light.shadowsOthers = &caster; }, [&] { light.shadowsOthers = nullptr; }},
        {"the polygon offset changed", [&] { r_shadowMapPolygonOffset.SetFloat(2.0f); },
         [&] { r_shadowMapPolygonOffset.SetFloat(0.0f); }},
    };
    for (const change_t& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        EXPECT_NE(signature(), still);
        c.undo();
        EXPECT_EQ(signature(), still);
    }
    // The same handle filled again (as a freed block is reused) holds other data.
    vertexCache.Free(tri.shadowCache);
    vertexCache.Alloc(verts, sizeof(verts), &tri.shadowCache);
    const uint64_t refilled = signature();
    EXPECT_NE(refilled, still);
    RB_ShadowMapSideRemember(&light, -1, refilled);
    RB_ShadowMapPass(&caster, -1, false);
    EXPECT_FALSE(RB_ShadowMapSideHolds(&light, -1, refilled)) << "a pass drawn outside";
}

// On the render thread each frame hands the pass copies: the geometry's record, its entity's and
// the vertex blocks' headers as the front end left them. The signature knows a still caster from
// them frame after frame, while the front end may already refill a block for the next frame.
TEST_F(ShadowMapPassTest, OnTheRenderThreadAStillCasterKeepsItsSignatureFromTheFramesCopies) {
    const bool skipped[6] = {};
    light.shadowsAll = &caster;
    const auto signature = [&] {
        uint64_t signatures[6];
        RB_ShadowMapSignatures(&light, -1, -1, skipped, signatures);
        return signatures[0];
    };
    caster.sourceGeometry = &tri;
    const uint64_t unthreaded = signature();
    ASSERT_NE(unthreaded, 0u);

    // Two frames' copies, at other addresses each frame.
    struct frame_t {
        triSurf_t tri;
        viewEntity_t entity;
        vertBlockCopy_t blocks[2];
        drawSurf_t surf;
    };
    std::vector<frame_t> frames(2);
    for (frame_t& f : frames) {
        f.tri = tri;
        f.entity = entity;
        const vertCache_t* block = tri.shadowCache;
        f.blocks[0] = {block, block->tag, block->offset, block->size, block->fill};
        f.blocks[1] = {nullptr, VC_FREE, 0, 0, 0};
        f.surf = caster;
        f.surf.geometry = &f.tri;
        f.surf.viewEntity = &f.entity;
        f.surf.blockCopies = f.blocks;
    }
    multithreadActive = true;
    light.shadowsAll = &frames[0].surf;
    const uint64_t first = signature();
    light.shadowsAll = &frames[1].surf;
    EXPECT_EQ(signature(), first) << "the same caster in the next frame's copies";
    EXPECT_EQ(first, unthreaded);

    // The next frame's front end refills the block: this frame's copy still tells what it drew.
    const uint32_t fill = tri.shadowCache->fill;
    tri.shadowCache->fill = fill + 1;
    EXPECT_EQ(signature(), first);
    tri.shadowCache->fill = fill;

    struct change_t {
        const char* what;
        std::function<void(frame_t&)> apply;
        bool told;  // false: the caster cannot be told, so the side has no signature
    };
    const change_t changes[] = {
        {"the block was refilled", [](frame_t& f) { f.blocks[0].fill++; }, true},
        {"the caster moved", [](frame_t& f) { f.entity.modelMatrix[12] = 0.25f; }, true},
        {"the block is the frame's", [](frame_t& f) { f.blocks[0].tag = VC_TEMP; }, false},
        {"no copy was made", [](frame_t& f) { f.surf.blockCopies = nullptr; }, false},
    };
    for (const change_t& c : changes) {
        SCOPED_TRACE(c.what);
        frame_t changed = frames[1];
        changed.surf.geometry = &changed.tri;
        changed.surf.viewEntity = &changed.entity;
        changed.surf.blockCopies = changed.blocks;
        c.apply(changed);
        light.shadowsAll = &changed.surf;
        const uint64_t now = signature();
        EXPECT_NE(now, first);
        EXPECT_EQ(c.told, now != 0u);
    }
    multithreadActive = false;
}

TEST_F(ShadowMapPassTest, TheLightTypeFilterLeavesTheMapAsCleared) {
    struct Case {
        int filter;
        bool drawn;
    } cases[] = {{4, false}, {1, false}, {2, true}, {6, true}, {0, true}};
    for (const Case& c : cases) {
        bren_r_shadowMapLightType.SetInteger(c.filter);
        RB_ShadowMapPass(&caster, -1, true);
        const std::vector<unsigned char> texels = Map();
        const double left = Unpack(&texels[(128 * EDGE + 40) * 4]);
        if (c.drawn) {
            EXPECT_NEAR(left, 0.5, 1.0 / 255) << "filter " << c.filter;
        } else {
            EXPECT_EQ(texels[(128 * EDGE + 40) * 4], 255) << "filter " << c.filter;
        }
        EXPECT_EQ(currentFrameBuffer, nullptr) << "filter " << c.filter;
    }
}

// A point light's caster lands in the cube face it lies in, at its distance from the light; the
// map holds 1 - distance, so that a cleared face means nothing in the way.
TEST_F(ShadowMapPassTest, APointLightsCasterLandsInItsCubeFaceAtItsDistance) {
    vxImage* cube = PointLightBeforeAWall();
    for (int side = 0; side < 6; side++) {
        RB_ShadowMapPass(&caster, side, true);
    }
    EXPECT_EQ(testCommon.printed.find("GL_CheckErrors"), std::string::npos) << testCommon.printed;
    std::vector<unsigned char> texels(EDGE * EDGE * 4);
    qgl.BindTexture(GL_TEXTURE_CUBE_MAP, cube->glTexture);
    qgl.GetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    const double expected = 1.0 - (50.0 - 4.0) / (7996.0 - 4.0);
    EXPECT_NEAR(Unpack(&texels[(128 * EDGE + 128) * 4]), expected, 3e-4) << "the face's centre";
    EXPECT_NEAR(Unpack(&texels[(20 * EDGE + 230) * 4]), 1.0 - (std::sqrt(50.0 * 50 + 2 * 42.0 * 42) - 4.0) / 7992.0,
                2e-3)
        << "near a corner";
    qgl.GetTexImage(GL_TEXTURE_CUBE_MAP_NEGATIVE_X, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(Unpack(&texels[(128 * EDGE + 128) * 4]), 0.0) << "the face behind the light stays cleared";
    qgl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
    backEnd.ResetBindings();
    cube->Purge(false);
}

// A shadow volume of a quad in the layout the volumes are built in: the sides first, vertexes at
// infinity (w = 0, odd) beside the caster's own (w = 1, even), then the caps, each caster
// triangle followed by its copy at infinity.
struct quadVolume_t {
    float verts[8][4];
    int32_t indexes[36];
    triSurf_t tri;
    drawSurf_t surf;

    void Init(const vxVec3 corners[4], const viewEntity_t* entity) {
        memset(static_cast<void*>(this), 0, sizeof(*this));
        for (int i = 0; i < 4; i++) {
            for (int w = 0; w < 2; w++) {
                float* v = verts[2 * i + w];
                v[0] = corners[i].x;
                v[1] = corners[i].y;
                v[2] = corners[i].z;
                v[3] = w == 0 ? 1.0f : 0.0f;
            }
        }
        int n = 0;
        for (int e = 0; e < 4; e++) {
            const int i = 2 * e, j = 2 * ((e + 1) % 4);
            const int side[6] = {i, j, j + 1, i, j + 1, i + 1};
            memcpy(indexes + n, side, sizeof(side));
            n += 6;
        }
        tri.noCaps = n;
        const int caps[12] = {4, 2, 0, 1, 3, 5, 6, 4, 0, 1, 5, 7};
        memcpy(indexes + n, caps, sizeof(caps));
        tri.numIndexes = tri.noFrontCaps = n + 12;
        tri.numVerts = 8;
        tri.indexes = indexes;
        vertexCache.Alloc(verts, sizeof(verts), &tri.shadowCache);
        surf.geometry = &tri;
        surf.viewEntity = entity;
    }
};

// Drawn in its two ranges, the sides by the program that discards their far parts and the caps
// by the one that needs no discard, a volume leaves every texel of the map as one draw of the
// whole list by the first program does: its caster where it was, nothing of its caps at infinity.
TEST_F(ShadowMapPassTest, AVolumeDrawnByItsRangesFillsTheMapAsOneDraw) {
    const vxVec3 spotQuad[4] = {{0.2f, 0.2f, 0.3f}, {0.7f, 0.25f, 0.5f}, {0.75f, 0.8f, 0.6f}, {0.15f, 0.7f, 0.4f}};
    const vxVec3 pointQuad[4] = {{40, -20, -25}, {45, 25, -20}, {40, 20, 25}, {35, -25, 20}};
    vxImage* cube = nullptr;
    const int savedFacing = r_shadowMapOccluderFacing.GetInteger();
    for (const bool point : {false, true}) {
        SCOPED_TRACE(point ? "point light" : "spot light");
        if (point) {
            cube = PointLightBeforeAWall();
        }
        quadVolume_t volume;
        volume.Init(point ? pointQuad : spotQuad, &entity);
        const int side = point ? 0 : -1;
        // The faces turned from the light (its caps at infinity among them), those turned to it, both.
        for (int facing = 0; facing < 3; facing++) {
            SCOPED_TRACE(facing);
            r_shadowMapOccluderFacing.SetInteger(facing);
            std::vector<unsigned char> maps[2];
            for (int split = 0; split < 2; split++) {
                volume.tri.noCaps = split ? 24 : volume.tri.numIndexes;
                RB_ShadowMapPass(&volume.surf, side, true);
                maps[split] = point ? PositiveXSide(cube) : Map();
            }
            int covered = 0;
            for (size_t i = 0; i < maps[0].size(); i += 4) {
                covered += memcmp(&maps[0][i], &maps[0][0], 4) != 0;
            }
            if (facing == 2) {
                EXPECT_GT(covered, 1000) << "the caster lands in the map";
            }
            EXPECT_TRUE(maps[1] == maps[0]) << "the ranges leave the map as one draw does";
        }
        EXPECT_EQ(testCommon.printed.find("GL_CheckErrors"), std::string::npos) << testCommon.printed;
        vertexCache.Free(volume.tri.shadowCache);
    }
    r_shadowMapOccluderFacing.SetInteger(savedFacing);
    cube->Purge(false);
}

// A point light's caster counts only in the cube sides its bounds reach: moving it within its
// face leaves the other sides' maps standing, a caster drawn from a frame's temporary vertexes
// makes only its own sides unknown, and one without bounds counts everywhere.
TEST_F(ShadowMapPassTest, APointLightsCasterCountsOnlyInTheCubeSidesItReaches) {
    vxImage* cube = imageManager->ImageFromFunction("_shadowMapCube4_256", R_ShadowMapCubeImage);
    light.lightIsPoint = true;
    light.lightOrigin = vxVec3(10, 0, 0);
    light.shadowsAll = &caster;
    // A small square at x = 60, 50 units down the +X face and well inside it.
    const float square[4][4] = {{60, -20, -20, 1}, {60, 20, -20, 1}, {60, 20, 20, 1}, {60, -20, 20, 1}};
    vertexCache.Free(tri.shadowCache);
    vertexCache.Alloc(square, sizeof(square), &tri.shadowCache);
    tri.casterBounds = vxBounds(vxVec3(60, -20, -20), vxVec3(60, 20, 20));
    tri.hasCasterBounds = true;
    const bool skipped[6] = {};
    uint64_t before[6];
    uint64_t after[6];
    RB_ShadowMapSignatures(&light, 0, 5, skipped, before);
    for (int side = 0; side < 6; side++) {
        EXPECT_NE(before[side], 0u) << side;
    }
    entity.modelMatrix[13] = 5.0f;  // still inside +X
    RB_ShadowMapSignatures(&light, 0, 5, skipped, after);
    EXPECT_NE(after[0], before[0]);
    for (int side = 1; side < 6; side++) {
        EXPECT_EQ(after[side], before[side]) << side;
    }
    entity.modelMatrix[13] = 0.0f;

    // What each side draws is what it counts: the square lands in +X at its distance, and a
    // pass of another side leaves that side's map as cleared.
    for (int side = 0; side < 6; side++) {
        RB_ShadowMapPass(&caster, side, true);
    }
    std::vector<unsigned char> texels(EDGE * EDGE * 4);
    qgl.BindTexture(GL_TEXTURE_CUBE_MAP, cube->glTexture);
    qgl.GetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_NEAR(Unpack(&texels[(128 * EDGE + 128) * 4]), 1.0 - (50.0 - 4.0) / (7996.0 - 4.0), 3e-4);
    qgl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
    backEnd.ResetBindings();

    // Bounds reaching over an edge count in both faces.
    tri.casterBounds = vxBounds(vxVec3(60, -20, -20), vxVec3(60, 60, 20));
    RB_ShadowMapSignatures(&light, 0, 5, skipped, before);
    entity.modelMatrix[14] = 1.0f;
    RB_ShadowMapSignatures(&light, 0, 5, skipped, after);
    EXPECT_NE(after[0], before[0]);
    EXPECT_NE(after[2], before[2]) << "+Y";
    EXPECT_EQ(after[3], before[3]) << "-Y";
    entity.modelMatrix[14] = 0.0f;

    // Without bounds the caster counts in every side.
    tri.hasCasterBounds = false;
    RB_ShadowMapSignatures(&light, 0, 5, skipped, before);
    entity.modelMatrix[13] = 5.0f;
    RB_ShadowMapSignatures(&light, 0, 5, skipped, after);
    for (int side = 0; side < 6; side++) {
        EXPECT_NE(after[side], before[side]) << side;
    }
    entity.modelMatrix[13] = 0.0f;

    // A frame's temporary vertexes cannot be told apart: the sides they reach are unknown.
    tri.hasCasterBounds = true;
    tri.casterBounds = vxBounds(vxVec3(60, -20, -20), vxVec3(60, 20, 20));
    vertexCache.Free(tri.shadowCache);
    tri.shadowCache = vertexCache.AllocFrameTemp(square, sizeof(square));
    RB_ShadowMapSignatures(&light, 0, 5, skipped, after);
    EXPECT_EQ(after[0], 0u);
    for (int side = 1; side < 6; side++) {
        EXPECT_NE(after[side], 0u) << side;
    }
    tri.shadowCache = nullptr;
    light.shadowsAll = nullptr;
    cube->Purge(false);
}

// A cube side whose casters mostly stand still is drawn again only where a moved caster was or
// is, and comes out as a whole pass would draw it: a square in front of a wall across +X, and a
// box whose bounds reach behind the light. A moved light, a moved caster without bounds, or a
// pass drawn outside leaves nothing to keep.
TEST_F(ShadowMapPassTest, ACubeSideIsDrawnAgainOnlyWhereItsCastersMoved) {
    vxImage* cube = PointLightBeforeAWall();
    tri.casterBounds = vxBounds(vxVec3(60, -100, -100), vxVec3(60, 100, 100));
    tri.hasCasterBounds = true;

    quadCaster_t mover;
    mover.Init(entity);
    caster.nextInChain = &mover.surf;
    light.shadowsAll = &caster;

    const auto side = [&] { return PositiveXSide(cube); };
    const bool skipped[6] = {};
    uint64_t signatures[6];
    // Every side drawn whole and kept, as a frame leaves them.
    const auto drawWhole = [&] {
        RB_ShadowMapSignatures(&light, 0, 5, skipped, signatures);
        for (int s = 0; s < 6; s++) {
            RB_ShadowMapPass(light.shadowsAll, s, true);
            RB_ShadowMapSideRemember(&light, s, signatures[s]);
        }
    };
    struct moverCase_t {
        const char* what;
        float quad[4][4];
        vxBounds bounds;
    };
    const moverCase_t cases[] = {
        {"a square in front of the wall",
         {{40, -10, -10, 1}, {40, 10, -10, 1}, {40, 10, 10, 1}, {40, -10, 10, 1}},
         vxBounds(vxVec3(40, -10, -10), vxVec3(40, 10, 10))},
        {"a box reaching behind the light",
         {{40, 10, -2, 1}, {40, 20, -2, 1}, {40, 20, 2, 1}, {40, 10, 2, 1}},
         vxBounds(vxVec3(0, 10, -2), vxVec3(40, 20, 2))},
    };
    for (const moverCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        mover.entity.modelMatrix[13] = 0.0f;
        vertexCache.Alloc(c.quad, sizeof(c.quad), &mover.tri.shadowCache);
        mover.tri.casterBounds = c.bounds;
        RB_ForgetShadowMaps();
        drawWhole();
        const std::vector<unsigned char> before = side();

        shadowTexelRect_t rect;
        RB_ShadowMapSignatures(&light, 0, 5, skipped, signatures);
        ASSERT_TRUE(RB_ShadowMapSideChangedRect(&light, 0, &rect));
        EXPECT_GT(rect.x1, rect.x2) << "nothing moved";

        mover.entity.modelMatrix[13] = 6.0f;
        RB_ShadowMapSignatures(&light, 0, 5, skipped, signatures);
        ASSERT_TRUE(RB_ShadowMapSideChangedRect(&light, 0, &rect));
        EXPECT_LE(rect.x1, rect.x2);
        EXPECT_LT((rect.x2 + 1 - rect.x1) * (rect.y2 + 1 - rect.y1), EDGE * EDGE / 4) << "a part of the side";
        RB_ShadowMapPass(light.shadowsAll, 0, true, &rect);
        RB_ShadowMapSideRemember(&light, 0, signatures[0]);
        const std::vector<unsigned char> kept = side();
        EXPECT_NE(kept, before) << "the mover is drawn at its new place";
        RB_ShadowMapPass(light.shadowsAll, 0, true);
        EXPECT_TRUE(kept == side()) << "texel for texel as a whole pass";
        vertexCache.Free(mover.tri.shadowCache);
    }

    struct wholeCase_t {
        const char* what;
        std::function<void()> apply;
    };
    vertexCache.Alloc(cases[0].quad, sizeof(cases[0].quad), &mover.tri.shadowCache);
    mover.tri.casterBounds = cases[0].bounds;
    const wholeCase_t wholes[] = {
        {"the light moved", [&] { light.lightOrigin.y = 1.0f; }},
        {"a caster without bounds moved",
         [&] {
             mover.tri.hasCasterBounds = false;
             mover.entity.modelMatrix[13] = 3.0f;
         }},
        {"a pass drawn outside", [&] { RB_ShadowMapPass(light.shadowsAll, 0, true); }},
    };
    for (const wholeCase_t& c : wholes) {
        SCOPED_TRACE(c.what);
        light.lightOrigin = vxVec3(10, 0, 0);
        mover.tri.hasCasterBounds = true;
        mover.entity.modelMatrix[13] = 0.0f;
        drawWhole();
        c.apply();
        shadowTexelRect_t rect;
        RB_ShadowMapSignatures(&light, 0, 5, skipped, signatures);
        EXPECT_FALSE(RB_ShadowMapSideChangedRect(&light, 0, &rect));
    }
    vertexCache.Free(mover.tri.shadowCache);
    caster.nextInChain = nullptr;
    light.shadowsAll = nullptr;
    cube->Purge(false);
}

// Casters that moved far apart on one side are drawn again each in a rectangle of its own, not
// in the one rectangle around them both, and the side still comes out as a whole pass draws it;
// casters that overlap share one.
TEST_F(ShadowMapPassTest, CastersMovedApartAreDrawnAgainInARectangleEach) {
    vxImage* cube = PointLightBeforeAWall();
    tri.casterBounds = vxBounds(vxVec3(60, -100, -100), vxVec3(60, 100, 100));
    tri.hasCasterBounds = true;

    quadCaster_t movers[2];
    for (quadCaster_t& m : movers) {
        m.Init(entity);
    }
    caster.nextInChain = &movers[0].surf;
    movers[0].surf.nextInChain = &movers[1].surf;
    light.shadowsAll = &caster;

    const auto side = [&] { return PositiveXSide(cube); };
    const auto area = [](const shadowTexelRect_t& r) { return (r.x2 + 1 - r.x1) * (r.y2 + 1 - r.y1); };
    struct case_t {
        const char* what;
        float corners[2][2];  // each mover's lowest y and z; it is 8 units square at x = 40
        int rects;
    };
    const case_t cases[] = {
        {"in opposite corners", {{-28, -28}, {18, 18}}, 2},
        {"overlapping", {{-10, -10}, {-6, -6}}, 1},
    };
    const bool skipped[6] = {};
    uint64_t signatures[6];
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        float quads[2][4][4];
        for (int i = 0; i < 2; i++) {
            const float y = c.corners[i][0];
            const float z = c.corners[i][1];
            const float quad[4][4] = {{40, y, z, 1}, {40, y + 8, z, 1}, {40, y + 8, z + 8, 1}, {40, y, z + 8, 1}};
            memcpy(quads[i], quad, sizeof(quad));
            vertexCache.Alloc(quads[i], sizeof(quads[i]), &movers[i].tri.shadowCache);
            movers[i].tri.casterBounds = vxBounds(vxVec3(40, y, z), vxVec3(40, y + 8, z + 8));
            movers[i].entity.modelMatrix[13] = 0.0f;
        }
        RB_ForgetShadowMaps();
        RB_ShadowMapSignatures(&light, 0, 5, skipped, signatures);
        for (int s = 0; s < 6; s++) {
            RB_ShadowMapPass(light.shadowsAll, s, true);
            RB_ShadowMapSideRemember(&light, s, signatures[s]);
        }
        const std::vector<unsigned char> before = side();

        for (quadCaster_t& m : movers) {
            m.entity.modelMatrix[13] = 3.0f;
        }
        RB_ShadowMapSignatures(&light, 0, 5, skipped, signatures);
        shadowTexelRect_t around;
        ASSERT_TRUE(RB_ShadowMapSideChangedRect(&light, 0, &around));
        shadowTexelRects_t rects;
        ASSERT_TRUE(RB_ShadowMapSideChangedRects(&light, 0, &rects));
        ASSERT_EQ(rects.count, c.rects);
        int drawn = 0;
        for (int i = 0; i < rects.count; i++) {
            const shadowTexelRect_t& r = rects.rects[i];
            EXPECT_TRUE(r.x1 >= around.x1 && r.y1 >= around.y1 && r.x2 <= around.x2 && r.y2 <= around.y2) << i;
            for (int j = 0; j < i; j++) {
                const shadowTexelRect_t& o = rects.rects[j];
                EXPECT_TRUE(r.x2 < o.x1 || o.x2 < r.x1 || r.y2 < o.y1 || o.y2 < r.y1) << i << " overlaps " << j;
            }
            drawn += area(r);
        }
        if (c.rects > 1) {
            EXPECT_LT(drawn * 4, area(around)) << "under a quarter of the rectangle around both";
        }
        RB_ShadowMapPass(light.shadowsAll, 0, true, rects);
        RB_ShadowMapSideRemember(&light, 0, signatures[0]);
        const std::vector<unsigned char> kept = side();
        EXPECT_NE(kept, before) << "the movers are drawn at their new places";
        RB_ShadowMapPass(light.shadowsAll, 0, true);
        EXPECT_TRUE(kept == side()) << "texel for texel as a whole pass";
        for (quadCaster_t& m : movers) {
            vertexCache.Free(m.tri.shadowCache);
        }
    }
    caster.nextInChain = nullptr;
    light.shadowsAll = nullptr;
    cube->Purge(false);
}

// A light's casters whose materials cast no shadow on themselves are drawn into each side after
// its own casters and against that side's depths, though one depth buffer serves all six: a
// square under the light ("G", in -Z, the last side) stands nearer than one beyond it in +X
// ("L") at the same texels. Each side comes out as its two passes alone draw it, drawn whole
// and drawn again where the "L" square moved.
TEST_F(ShadowMapPassTest, EachSidesSecondChainIsDrawnAgainstItsOwnDepths) {
    vxImage* cube = PointLightBeforeAWall();
    const float below[4][4] = {{5, -5, -15, 1}, {15, -5, -15, 1}, {15, 5, -15, 1}, {5, 5, -15, 1}};
    vertexCache.Free(tri.shadowCache);
    vertexCache.Alloc(below, sizeof(below), &tri.shadowCache);
    tri.casterBounds = vxBounds(vxVec3(5, -5, -15), vxVec3(15, 5, -15));
    tri.hasCasterBounds = true;
    quadCaster_t beyond;
    beyond.Init(entity);
    const float square[4][4] = {{60, -20, -20, 1}, {60, 20, -20, 1}, {60, 20, 20, 1}, {60, -20, 20, 1}};
    vertexCache.Alloc(square, sizeof(square), &beyond.tri.shadowCache);
    beyond.tri.casterBounds = vxBounds(vxVec3(60, -20, -20), vxVec3(60, 20, 20));
    light.shadowsAll = &caster;
    light.shadowsOthers = &beyond.surf;

    // What each side's two passes draw alone.
    const auto alone = [&] {
        std::vector<std::vector<unsigned char>> sides;
        for (int s = 0; s < 6; s++) {
            RB_ShadowMapPass(light.shadowsAll, s, true);
            RB_ShadowMapPass(light.shadowsOthers, s, false);
            sides.push_back(CubeSide(cube, s));
        }
        return sides;
    };
    const bool skipped[6] = {};
    const std::vector<std::vector<unsigned char>> expected = alone();
    const double beyondDepth = 1.0 - (50.0 - 4.0) / (7996.0 - 4.0);
    ASSERT_NEAR(Unpack(&expected[0][(128 * EDGE + 128) * 4]), beyondDepth, 3e-4) << "+X holds the L square";
    ASSERT_GT(Unpack(&expected[5][(128 * EDGE + 128) * 4]), beyondDepth) << "-Z holds the nearer G square";

    RB_ForgetShadowMaps();
    RB_ShadowMapDrawSides(&light, 0, 5, skipped);
    EXPECT_EQ(testCommon.printed.find("GL_CheckErrors"), std::string::npos) << testCommon.printed;
    for (int s = 0; s < 6; s++) {
        EXPECT_TRUE(CubeSide(cube, s) == expected[s]) << "side " << s << " drawn whole";
    }
    EXPECT_NEAR(Unpack(&CubeSide(cube, 0)[(128 * EDGE + 128) * 4]), beyondDepth, 3e-4);

    beyond.entity.modelMatrix[13] = 6.0f;
    shadowTexelRects_t rects;
    uint64_t signatures[6];
    RB_ShadowMapSignatures(&light, 0, 5, skipped, signatures);
    ASSERT_TRUE(RB_ShadowMapSideChangedRects(&light, 0, &rects)) << "+X is drawn again in part";
    RB_ShadowMapDrawSides(&light, 0, 5, skipped);
    const std::vector<unsigned char> kept = CubeSide(cube, 0);
    EXPECT_FALSE(kept == expected[0]) << "the L square is drawn at its new place";
    EXPECT_TRUE(kept == alone()[0]) << "+X drawn again in part";

    vertexCache.Free(beyond.tri.shadowCache);
    light.shadowsAll = nullptr;
    light.shadowsOthers = nullptr;
    cube->Purge(false);
}

// Two point lights of one level, as in a frame: each keeps its own maps. A still frame draws no
// side and makes no clear; a moving caster draws only the sides it reaches, clearing only its
// rectangles, and leaves each light's maps as a whole frame draws them.
TEST_F(ShadowMapPassTest, TwoLightsOfALevelKeepTheirMapsAndAMovingCasterRedrawsOnlyItsRectangles) {
    vxImage* cube = PointLightBeforeAWall();
    vxImage* second = imageManager->ImageFromFunction("_shadowMapCube4_1_256", R_ShadowMapCubeImage);
    tri.casterBounds = vxBounds(vxVec3(60, -100, -100), vxVec3(60, 100, 100));
    tri.hasCasterBounds = true;
    quadCaster_t mover;
    mover.Init(entity);
    const float square[4][4] = {{40, -10, -10, 1}, {40, 10, -10, 1}, {40, 10, 10, 1}, {40, -10, 10, 1}};
    vertexCache.Alloc(square, sizeof(square), &mover.tri.shadowCache);
    mover.tri.casterBounds = vxBounds(vxVec3(40, -10, -10), vxVec3(40, 10, 10));
    caster.nextInChain = &mover.surf;
    light.shadowsAll = &caster;

    // The lights are told apart by their records, which the passes only compare.
    alignas(16) static char records[2][16];
    viewLight_t lights[2] = {light, light};
    lights[0].light = reinterpret_cast<vxRenderLightLocal*>(records[0]);
    lights[1].light = reinterpret_cast<vxRenderLightLocal*>(records[1]);
    lights[1].lightOrigin = vxVec3(10, 4, 2);
    const bool skipped[6] = {};
    const auto frame = [&] {
        shadowMapCounts = {};
        for (viewLight_t& l : lights) {
            backEnd.currentLight = &l;
            RB_ShadowMapDrawSides(&l, 0, 5, skipped);
        }
        backEnd.currentLight = &light;
    };
    // Each light's +X side, read back from the map its interactions bind.
    const auto positiveX = [&](viewLight_t& l) {
        RB_ShadowMapSelectKept(&l, true);
        backEnd.currentLight = &l;
        drawSurf_t surf = {};
        surf.viewEntity = &entity;
        drawInteraction_t din = {};
        din.surf = &surf;
        GL_UseProgram(&interactionShadowMappingShaderPointLight);
        RB_GLSL_SetShadowMapUniforms(&din);
        GLint bound = 0;
        qgl.GetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
        GL_UseProgram(nullptr);
        GL_SelectTexture(0);
        backEnd.currentLight = &light;
        std::vector<unsigned char> texels(EDGE * EDGE * 4);
        qgl.BindTexture(GL_TEXTURE_CUBE_MAP, static_cast<GLuint>(bound));
        qgl.GetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        qgl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
        backEnd.ResetBindings();
        return texels;
    };

    RB_ForgetShadowMaps();
    frame();
    EXPECT_EQ(shadowMapCounts.passes, 12);
    frame();  // the second light's map was made in the first, so the first light's is drawn again
    frame();
    EXPECT_EQ(shadowMapCounts.passes, 0) << "a still frame keeps every side";
    EXPECT_EQ(shadowMapCounts.clears, 0);

    mover.entity.modelMatrix[13] = 3.0f;
    frame();
    EXPECT_EQ(shadowMapCounts.passes, 2) << "+X of each light";
    EXPECT_EQ(shadowMapCounts.clears, 2) << "one rectangle each";
    const std::vector<unsigned char> kept[2] = {positiveX(lights[0]), positiveX(lights[1])};
    EXPECT_FALSE(kept[0] == kept[1]) << "each light's own map";
    frame();
    EXPECT_EQ(shadowMapCounts.passes, 0) << "the caster stands again";

    RB_ForgetShadowMaps();
    frame();
    EXPECT_EQ(shadowMapCounts.passes, 12);
    EXPECT_TRUE(positiveX(lights[0]) == kept[0]) << "texel for texel as a whole frame";
    EXPECT_TRUE(positiveX(lights[1]) == kept[1]) << "texel for texel as a whole frame";

    vertexCache.Free(mover.tri.shadowCache);
    caster.nextInChain = nullptr;
    light.shadowsAll = nullptr;
    cube->Purge(false);
    second->Purge(false);
}

TEST_F(ShadowMapPassTest, EachPointLightSideLooksDownItsFace) {
    light.lightIsPoint = true;
    light.lightOrigin = vxVec3(10, -20, 30);
    const vxVec3 faces[6] = {vxVec3(1, 0, 0),  vxVec3(-1, 0, 0), vxVec3(0, 1, 0),
                             vxVec3(0, -1, 0), vxVec3(0, 0, 1),  vxVec3(0, 0, -1)};
    for (int side = 0; side < 6; side++) {
        ASSERT_EQ(RB_ShadowMapSideMatrices(&light, side), side);
        const float* m = backEnd.shadowViewMatrices[side];
        for (int k = 0; k < 2; k++) {
            // The light origin goes to the eye, a point along the face straight ahead (-z).
            const vxVec3 p = light.lightOrigin + faces[side] * static_cast<float>(k);
            const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
            const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
            const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
            EXPECT_NEAR(x, 0.0f, 1e-4f) << side;
            EXPECT_NEAR(y, 0.0f, 1e-4f) << side;
            EXPECT_NEAR(z, -static_cast<float>(k), 1e-4f) << side;
        }
        const float* p = backEnd.shadowProjectionMatrices[side];
        EXPECT_FLOAT_EQ(p[0], 1.0f);  // 90 degrees
        EXPECT_FLOAT_EQ(p[10], -0.999f);
        EXPECT_FLOAT_EQ(p[11], -1.0f);
        EXPECT_FLOAT_EQ(p[14], -8.0f);
    }
    // Without a side a point light is drawn like a spot light.
    EXPECT_EQ(RB_ShadowMapSideMatrices(&light, -1), 0);
}

// The packing the depth programs stand for, written plainly: the whole part and the clamp at
// the programs' medium precision.
const char* const PLAIN_PACK =
    "vec4 PackDepth(float depth) {\n"
    "    vec4 bytes = fract(depth * vec4(1.0, 255.0, 65025.0, 16581375.0));\n"
    "    bytes -= bytes.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);\n"
    "    return bytes;\n"
    "}\n";
const char* const PLAIN_SPOT_MAIN = "void main() { gl_FragColor = PackDepth(clamp(gl_FragCoord.z, 0.0, 1.0)); }\n";
// The distance at high precision: beyond 256 units its square overflows a half float, and the
// wall's far end lies beyond.
const char* const PLAIN_POINT_MAIN =
    "uniform highp vec4 u_globalLightOrigin;\nuniform highp float u_near;\nuniform highp float u_far;\n"
    "varying highp vec3 var_WorldPosition;\n"
    "void main() {\n"
    "    highp float lightDistance = (length(var_WorldPosition - u_globalLightOrigin.xyz) - u_near) / (u_far - "
    "u_near);\n"
    "    float clamped = clamp(lightDistance, 0.0, 1.0);\n"
    "    gl_FragColor = PackDepth(1.0 - clamped);\n"
    "}\n";

std::string ShippedProgramText(const std::string& file) {
    std::ifstream in(std::string(VX_TEST_DATA) + "/../../base/glslprogs/" + file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A program record of two shader texts, its locations looked up as the loader looks them up.
shaderProgram_t LinkedProgram(const std::string& vertex, const std::string& fragment) {
    shaderProgram_t program = {};
    program.program = qgl.CreateProgram();
    const GLuint shaders[2] = {R_CreateShader(0x8B31, vertex.c_str()), R_CreateShader(0x8B30, fragment.c_str())};
    for (const GLuint shader : shaders) {
        qgl.AttachShader(program.program, shader);
    }
    qgl.BindAttribLocation(program.program, GLSL_ATTR_VERTEX, "attr_Vertex");
    qgl.LinkProgram(program.program);
    for (const GLuint shader : shaders) {
        qgl.DeleteShader(shader);
    }
    GLint linked = 0;
    qgl.GetProgramiv(program.program, 0x8B82, &linked);
    EXPECT_EQ(linked, 1) << "the program links";
    R_GetGLSLLocations(&program);
    GL_UseProgram(nullptr);
    return program;
}

// A medium-precision (half) float in [0, 1] by its place in their order: 0, 2^-24, ..., 1.
double HalfAt(int place) {
    if (place < 1024) {
        return std::ldexp(place, -24);
    }
    return std::ldexp(1.0 + (place % 1024) / 1024.0, place / 1024 - 15);
}

// One texel row per strip across the spot light's map, its depth rising along it: the first 240
// rows hold every half float from 0 to just under 1, 64 a row, each at four texels around it
// (a quarter and three quarters below and above the next), so each is met as the depths that
// round to it; the last 16 rows rise through the final step to 1.
void DepthLadder(std::vector<float>& verts, std::vector<int32_t>& indexes) {
    for (int row = 0; row < EDGE; row++) {
        double low, high;
        if (row < 240) {
            const double step = HalfAt(64 * row + 1) - HalfAt(64 * row);
            low = HalfAt(64 * row);
            high = low + EDGE / 4.0 * step;
        } else {
            const double last = 1.0 - HalfAt(15359);
            low = HalfAt(15359) + last * (row - 240) / 16.0;
            high = HalfAt(15359) + last * (row - 239) / 16.0;
        }
        const float y = static_cast<float>(row) / EDGE, next = static_cast<float>(row + 1) / EDGE;
        const float strip[4][4] = {{0.0f, y, static_cast<float>(low), 1.0f},
                                   {1.0f, y, static_cast<float>(high), 1.0f},
                                   {1.0f, next, static_cast<float>(high), 1.0f},
                                   {0.0f, next, static_cast<float>(low), 1.0f}};
        for (const auto& v : strip) {
            verts.insert(verts.end(), v, v + 4);
        }
        const int32_t first = 4 * row;
        const int32_t quad[6] = {first, first + 1, first + 2, first, first + 2, first + 3};
        indexes.insert(indexes.end(), quad, quad + 6);
    }
}

// Each depth program leaves every texel of a map of many depths as the plain packing leaves it:
// a spot light's ladder of depths, and a point light's wall leaning away from it over the
// whole range of distances, drawn by the volume's program and by the caps' program.
TEST_F(ShadowMapPassTest, TheDepthProgramsPackEveryDepthAsThePlainPackingDoes) {
    struct packingCase_t {
        shaderProgram_t* record;
        const char* vertexFile;
        const char* fragmentFile;
        bool point;
        bool caps;
    };
    const packingCase_t cases[] = {
        {&depthShader, "depth.vert", "depth.frag", false, false},
        {&depthShaderCaps, "depth_caps.vert", "depth_caps.frag", false, true},
        {&depthShaderPointLight, "depth_point_light.vert", "depth_point_light.frag", true, false},
        {&depthShaderPointLightCaps, "depth_point_light_caps.vert", "depth_point_light_caps.frag", true, true},
    };
    std::vector<float> ladder;
    std::vector<int32_t> ladderIndexes;
    DepthLadder(ladder, ladderIndexes);
    vxImage* cube = imageManager->ImageFromFunction("_shadowMapCube4_256", R_ShadowMapCubeImage);
    const float wall[4][4] = {{14, -100, -3, 1}, {14, 100, -3, 1}, {420, 100, 400, 1}, {420, -100, 400, 1}};
    const float savedFar = bren_r_shadowMapFrustumFar.GetFloat();
    bren_r_shadowMapFrustumFar.SetFloat(400.0f);  // the wall runs from the near plane past the far one
    for (const packingCase_t& c : cases) {
        SCOPED_TRACE(c.fragmentFile);
        vertexCache.Free(tri.shadowCache);
        if (c.point) {
            light.lightIsPoint = true;
            light.lightOrigin = vxVec3(10, 0, 0);
            vertexCache.Alloc(wall, sizeof(wall), &tri.shadowCache);
            tri.indexes = indexes;
            tri.numIndexes = 6;
        } else {
            light.lightIsPoint = false;
            vertexCache.Alloc(ladder.data(), static_cast<int>(ladder.size() * sizeof(float)), &tri.shadowCache);
            tri.indexes = ladderIndexes.data();
            tri.numIndexes = static_cast<int>(ladderIndexes.size());
        }
        // No sides before the caps, or all of it sides.
        tri.noCaps = c.caps ? 0 : tri.numIndexes;
        const std::string vertex = ShippedProgramText(c.vertexFile);
        const std::string plain = std::string("#version 100\nprecision mediump float;\n") + PLAIN_PACK +
                                  (c.point ? PLAIN_POINT_MAIN : PLAIN_SPOT_MAIN);
        const shaderProgram_t programs[2] = {LinkedProgram(vertex, ShippedProgramText(c.fragmentFile)),
                                             LinkedProgram(vertex, plain)};
        const shaderProgram_t saved = *c.record;
        std::vector<unsigned char> maps[2];
        for (int i = 0; i < 2; i++) {
            *c.record = programs[i];
            RB_ShadowMapPass(&caster, c.point ? 0 : -1, true);
            maps[i] = c.point ? PositiveXSide(cube) : Map();
            qgl.DeleteProgram(programs[i].program);
        }
        *c.record = saved;
        std::vector<unsigned char> kinds;
        for (size_t t = 0; t < maps[0].size(); t += 4) {
            kinds.push_back(maps[0][t]);
        }
        std::sort(kinds.begin(), kinds.end());
        EXPECT_GT(std::unique(kinds.begin(), kinds.end()) - kinds.begin(), 100) << "the map holds many depths";
        // A depth in the last medium-precision step below 1 is 1 there, whose whole part the plain
        // packing takes away: the farthest depth would read as the nearest. The programs take the
        // whole part of the depth itself, so it stays at the far end.
        const unsigned char nearest[4] = {0, 0, 0, 0}, farthest[4] = {255, 0, 0, 0};
        size_t differing = 0, kept = 0;
        for (size_t t = 0; t < maps[0].size(); t += 4) {
            const bool wrapped = !c.point && t / 4 >= 239 * EDGE && memcmp(&maps[1][t], nearest, 4) == 0;
            kept += wrapped;
            differing += memcmp(&maps[0][t], wrapped ? farthest : &maps[1][t], 4) != 0;
        }
        EXPECT_EQ(differing, 0u) << "texels packed otherwise than plainly";
        if (!c.point) {
            EXPECT_GT(kept, 1000u) << "the ladder meets the last step below 1";
        }
    }
    EXPECT_EQ(testCommon.printed.find("GL_CheckErrors"), std::string::npos) << testCommon.printed;
    bren_r_shadowMapFrustumFar.SetFloat(savedFar);
    tri.indexes = indexes;
    cube->Purge(false);
}

// A cube side is left out when no direction it serves reaches the view: the view at the origin
// looks along +x, 90 degrees each way.
TEST(ShadowCubeSides, OnlyTheSidesTheViewCanLookUp) {
    viewDef_t view = {};
    view.renderView.width = 640;
    view.renderView.height = 480;
    view.renderView.fov_x = 90.0f;
    view.renderView.fov_y = 90.0f;
    view.renderView.viewAxis.Identity();
    view.viewport = {0, 0, 639, 479, 0.0f, 1.0f};
    view.scissor = view.viewport;
    R_BuildViewMatrix(&view);
    R_BuildViewFrustum(&view);
    struct row_t {
        vxVec3 light;
        int skipped;  // a bit per side: +X, -X, +Y, -Y, +Z, -Z
    };
    const row_t rows[] = {
        {vxVec3(100, 0, 0), 0},      // in the view: every side is looked up
        {vxVec3(-100, 0, 0), 62},    // behind the eye: only +X reaches forward into the view
        {vxVec3(0, 500, 0), 2 | 4},  // beside it: -X is behind the eye, +Y beyond the left edge
    };
    for (const row_t& r : rows) {
        int skipped = 0;
        for (int side = 0; side < 6; side++) {
            skipped |= RB_ShadowCubeSideOutsideView(r.light, side, &view) ? 1 << side : 0;
        }
        EXPECT_EQ(r.skipped, skipped) << r.light.x << " " << r.light.y << " " << r.light.z;
    }
}

TEST(ShadowMapDumpName, NamesTheMarkerTypeSideAndLevel) {
    char name[256];
    RB_ShadowMapDumpName(name, sizeof(name), nullptr, 'G', "spot", -1, 1);
    EXPECT_NE(std::string(name).find("_SHADOWS(G)_TYPE(spot)_SIDE(-1 )_LOD(1).tga"), std::string::npos) << name;
    EXPECT_EQ(std::string(name).rfind("sm/shadow_map_", 0), 0u) << name;
    RB_ShadowMapDumpName(name, sizeof(name), nullptr, 'L', "point", 3, 4);
    EXPECT_NE(std::string(name).find("_SHADOWS(L)_TYPE(point)_SIDE(3 -Y)_LOD(4).tga"), std::string::npos) << name;
}

}  // namespace
