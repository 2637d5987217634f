// Decals: the projection volume, pieces cut inside it and never across a fade plane, depth
// fade, the blocks' limits per material, fading colours and expiry at exact times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/geometry/Winding.h"
#include "renderer/models/ModelDecal.h"
#include "tests/renderer/models/ModelTestSupport.h"

namespace {

// Cuts decals out of small hand-built surfaces with one standard projection and checks the
// geometry, colours and lifetimes that result. Project fills the projection, AddSurface builds the
// model, and ProjectOntoModel then appends pieces to a chain of blocks that starts with one from
// Alloc. Since a piece may land in a later block, CountTris and the checks walk the chain through
// Next. Each test frees its chain with FreeChain or lets ExpireDecals empty it.
const float EPS = 0.1f;

class ModelDecalTest : public vxModelTest {
protected:
    void SetUp() override {
        vxModelTest::SetUp();
        blood = materials.Material("decals/blood");
        blood->allowOverlays = true;
        // Stay time 1000, fade time 500, then the colours at the start and end of the fade. A
        // blood decal is therefore gone 1500 after its start, the figure behind the expiry test.
        blood->decalInfo = {1000, 500, {1, 1, 1, 1}, {0, 0, 0, 0}};
        scorch = materials.Material("decals/scorch");
        scorch->allowOverlays = true;
        // Same times as blood; the block test needs only a material that differs.
        scorch->decalInfo = {1000, 500, {1, 0.5f, 0, 1}, {0, 0, 0, 0}};
        wall = materials.Material("walls/stone");
        wall->allowOverlays = true;
    }
    // A 20 x 20 square at z = -8 facing +z, projected from z = 8 with a fade depth of 4.
    bool Project(decalProjection_t& info, const vxMaterial* material, int startTime = 100) {
        vxWinding w(4);
        // The texture coordinates follow the square, s rising with x and t with y. The corner
        // order sets which way the winding faces, so swapping corners would turn the clip planes
        // round.
        w.AddPoint(vxVec5(-10, -10, -8, 0, 0));
        w.AddPoint(vxVec5(-10, 10, -8, 0, 1));
        w.AddPoint(vxVec5(10, 10, -8, 1, 1));
        w.AddPoint(vxVec5(10, -10, -8, 1, 0));
        return vxRenderModelDecal::CreateProjectionInfo(info, w, vxVec3(0, 0, 8), true, 4.0f, material, startTime);
    }
    // The surface a model holds: triangles from flat corner lists.
    void AddSurface(vxRenderModelStatic& model, const std::vector<vxVec3>& corners) {
        // Corners are not shared: each takes its own vertex and index, three to a triangle, so the
        // list length must be a multiple of 3. The material name is the one behind wall, which
        // lets a test change how the surface takes decals.
        std::vector<int> indexes;
        for (size_t i = 0; i < corners.size(); i++) {
            indexes.push_back(static_cast<int>(i));
        }
        modelSurface_t surf = Surface("walls/stone", MakeTris(corners, indexes));
        model.AddSurface(surf);
    }
    static int CountTris(const vxRenderModelDecal* chain) {
        int n = 0;
        for (; chain != nullptr; chain = chain->Next()) {
            n += chain->tri.numIndexes / 3;
        }
        return n;
    }
    static void FreeChain(vxRenderModelDecal* chain) {
        while (chain != nullptr) {
            // The link is read before the block is freed, since it lives in the block.
            vxRenderModelDecal* next = chain->Next();
            vxRenderModelDecal::Free(chain);
            chain = next;
        }
    }

    vxMaterial* blood;
    vxMaterial* scorch;
    vxMaterial* wall;
};

TEST_F(ModelDecalTest, ProjectionNeedsFourPointsWithDirection) {
    decalProjection_t info;
    for (int n : {3, 5}) {
        testCommon.Reset();
        vxWinding w(n);
        for (int i = 0; i < n; i++) {
            // The points lie on a parabola, so they are distinct and no three are in line; only
            // their number is at fault.
            w.AddPoint(vxVec3(static_cast<float>(i), static_cast<float>(i * i), 0));
        }
        EXPECT_FALSE(vxRenderModelDecal::CreateProjectionInfo(info, w, vxVec3(0, 0, 8), true, 4, blood, 0));
        EXPECT_NE(std::string::npos,
                  testCommon.printed.find("vxRenderModelDecal::CreateProjectionInfo: winding must have 4 points\n"));
    }
    // Two equal neighbours give an edge without direction: no decal rather than a plane that
    // would keep or cut at random.
    vxWinding twice(4);
    twice.AddPoint(vxVec5(-10, -10, 0, 0, 0));
    twice.AddPoint(vxVec5(-10, -10, 0, 0, 1));
    twice.AddPoint(vxVec5(10, 10, 0, 1, 1));
    twice.AddPoint(vxVec5(10, -10, 0, 1, 0));
    EXPECT_FALSE(vxRenderModelDecal::CreateProjectionInfo(info, twice, vxVec3(0, 0, 8), false, 4, blood, 0));

    ASSERT_TRUE(Project(info, blood));
    EXPECT_FALSE(info.allSurfaces);
    // Inside is below the origin and above the winding plane, within the square.
    for (const vxVec3& p : {vxVec3(0, 0, 0), vxVec3(9, -9, -7), vxVec3(-9, 9, 7)}) {
        // Distances are negative inside all six planes. Plane 4 is the cap at the origin's height,
        // z = 8, plane 5 the winding's own plane at z = -8, and plane 0 the side at x = -10, as
        // the three outside points below show.
        for (int j = 0; j < 6; j++) {
            EXPECT_LT(info.clipPlanes[j].Distance(p), 0.0f) << j;
        }
    }
    EXPECT_GT(info.clipPlanes[4].Distance(vxVec3(0, 0, 9)), 0.0f);
    EXPECT_GT(info.clipPlanes[5].Distance(vxVec3(0, 0, -9)), 0.0f);
    EXPECT_GT(info.clipPlanes[0].Distance(vxVec3(-11, 0, 0)), 0.0f);
    // The winding's corners map to their texture coordinates.
    EXPECT_NEAR(1.0f, info.texturePlanes[0].Distance(vxVec3(10, 10, 3)), 1e-5f);
    EXPECT_NEAR(1.0f, info.texturePlanes[1].Distance(vxVec3(-10, 10, 3)), 1e-5f);
    EXPECT_NEAR(0.0f, info.texturePlanes[1].Distance(vxVec3(10, -10, 3)), 1e-5f);
}

TEST_F(ModelDecalTest, PiecesStayInsideAndNeverCrossAFadePlane) {
    decalProjection_t info;
    ASSERT_TRUE(Project(info, blood));
    vxRenderModelStatic model;
    // A steep slope from z = -30 to 30 across the volume, and a triangle outside it.
    AddSurface(model,
               {vxVec3(-30, -30, -30), vxVec3(30, -30, 30), vxVec3(30, 30, 30), vxVec3(-30, -30, -30),
                vxVec3(30, 30, 30), vxVec3(-30, 30, -30), vxVec3(50, 50, 0), vxVec3(60, 50, 0), vxVec3(60, 60, 0)});
    // The slope is the plane z = x, so the volume cuts it to about x = -8 to 8. That stretch
    // passes both fade depths, which forces splits there; the triangle around x = 50 to 60 must
    // add nothing.
    vxRenderModelDecal* chain = vxRenderModelDecal::Alloc();
    chain->ProjectOntoModel(&model, info);
    ASSERT_GT(CountTris(chain), 0);
    for (const vxRenderModelDecal* b = chain; b != nullptr; b = b->Next()) {
        EXPECT_LT(b->tri.numVerts, MAX_DECAL_VERTS);
        EXPECT_LT(b->tri.numIndexes, MAX_DECAL_INDEXES);
        for (int i = 0; i < b->tri.numVerts; i++) {
            for (int j = 0; j < 6; j++) {
                EXPECT_LE(info.clipPlanes[j].Distance(b->verts[i].position), EPS) << "plane " << j;
            }
        }
        for (int i = 0; i < b->tri.numIndexes; i += 3) {
            for (int f = 0; f < 2; f++) {
                bool front = false;
                bool back = false;
                for (int k = 0; k < 3; k++) {
                    // A corner within EPS of the plane counts as on it, so a triangle may touch a
                    // fade plane. It fails only with one corner clearly in front and another
                    // clearly behind.
                    const float d = info.fadePlanes[f].Distance(b->verts[b->indexes[i + k]].position);
                    front = front || d > EPS;
                    back = back || d < -EPS;
                }
                EXPECT_FALSE(front && back) << "triangle " << i / 3 << " spans fade plane " << f;
            }
        }
    }
    FreeChain(chain);
}

TEST_F(ModelDecalTest, DepthFadeFromTheEndPlanes) {
    decalProjection_t info;
    ASSERT_TRUE(Project(info, blood));
    // Fade is the distance to the nearer end plane over the fade depth of 4, at most 1. At z = -7
    // that is 1 / 4 = 0.25, and 0.25 * 255 = 63.75 is cut to 63; at z = 6 it is 2 / 4, giving 127.
    // At z = -7.99 the plain ratio would be 0.0025, more than the 1e-4 allowed, so a vertex this
    // close to the plane must count as lying on it.
    const struct {
        float z;
        float fade;
        int color;
    } cases[] = {{-7.0f, 0.25f, 63}, {-4.0f, 1.0f, 255}, {0.0f, 1.0f, 255}, {6.0f, 0.5f, 127}, {-7.99f, 0.0f, 0}};
    for (const auto& c : cases) {
        vxRenderModelStatic model;
        AddSurface(model, {vxVec3(-2, -2, c.z), vxVec3(2, -2, c.z), vxVec3(2, 2, c.z)});
        vxRenderModelDecal* chain = vxRenderModelDecal::Alloc();
        chain->ProjectOntoModel(&model, info);
        // The triangle is flat and well inside the square, so clipping leaves its three corners
        // and vertex 0 can speak for the whole piece.
        ASSERT_EQ(3, chain->tri.numVerts) << c.z;
        EXPECT_NEAR(c.fade, chain->vertFade[0], 1e-4f) << c.z;
        EXPECT_EQ(c.color, chain->verts[0].color[0]) << c.z;
        FreeChain(chain);
    }
}

TEST_F(ModelDecalTest, BlocksHoldThirteenTrianglesPerMaterial) {
    decalProjection_t info;
    ASSERT_TRUE(Project(info, blood));
    vxRenderModelStatic model;
    std::vector<vxVec3> corners;
    for (int i = 0; i < 14; i++) {
        // The x values run from -7 to 6 with triangles half a unit wide, so all 14 stay inside the
        // square and none is cut into more points.
        const float x = -7.0f + static_cast<float>(i);
        corners.insert(corners.end(), {vxVec3(x, -1, 0), vxVec3(x + 0.5f, -1, 0), vxVec3(x, 1, 0)});
    }
    AddSurface(model, corners);
    vxRenderModelDecal* chain = vxRenderModelDecal::Alloc();
    chain->ProjectOntoModel(&model, info);
    // 13 windings of 3 points make 39 vertices: the 14th would make 40 and starts a block.
    ASSERT_NE(nullptr, chain->Next());
    EXPECT_EQ(39, chain->tri.numVerts);
    EXPECT_EQ(3, chain->Next()->tri.numVerts);
    EXPECT_EQ(nullptr, chain->Next()->Next());

    decalProjection_t other;
    ASSERT_TRUE(Project(other, scorch));
    vxRenderModelStatic one;
    AddSurface(one, {vxVec3(-2, -2, 0), vxVec3(2, -2, 0), vxVec3(2, 2, 0)});
    chain->ProjectOntoModel(&one, other);
    // The second block has room but another material.
    const vxRenderModelDecal* third = chain->Next()->Next();
    // Blocks are not shared between materials: the scorch piece opens a third block although the
    // second holds only 3 vertices.
    ASSERT_NE(nullptr, third);
    EXPECT_EQ(scorch, third->material);
    EXPECT_EQ(blood, chain->Next()->material);
    FreeChain(chain);
}

TEST_F(ModelDecalTest, SurfacesThatTakeNoDecal) {
    decalProjection_t info;
    ASSERT_TRUE(Project(info, blood));
    vxRenderModelStatic model;
    AddSurface(model, {vxVec3(-2, -2, 0), vxVec3(2, -2, 0), vxVec3(2, 2, 0)});
    vxRenderModelDecal* chain = vxRenderModelDecal::Alloc();
    // Changes the material after the surface was built, so the flag has to be read at projection
    // time.
    wall->allowOverlays = false;
    chain->ProjectOntoModel(&model, info);
    EXPECT_EQ(0, CountTris(chain));
    // allSurfaces overrides the material's refusal, and the same triangle now takes one decal.
    info.allSurfaces = true;
    chain->ProjectOntoModel(&model, info);
    EXPECT_EQ(1, CountTris(chain));
    FreeChain(chain);
}

TEST_F(ModelDecalTest, FadeColoursAndExpiryAtExactTimes) {
    decalProjection_t early;
    decalProjection_t late;
    ASSERT_TRUE(Project(early, blood, 100));
    ASSERT_TRUE(Project(late, blood, 600));
    vxRenderModelStatic model;
    // At z = 0 the depth fade is 1, so the colours below depend on time alone.
    AddSurface(model, {vxVec3(-2, -2, 0), vxVec3(2, -2, 0), vxVec3(2, 2, 0)});
    vxRenderModelDecal* chain = vxRenderModelDecal::Alloc();
    chain->ProjectOntoModel(&model, early);
    chain->ProjectOntoModel(&model, late);
    ASSERT_EQ(2, CountTris(chain));

    // Age equal to the stay time: not yet fading; stay + fade: the end colour.
    chain->UpdateFadeColors(1100);
    EXPECT_EQ(255, chain->verts[0].color[0]);
    // Age 1350 - 100 = 1250 is 250 into the 500 of fading: half of 255, cut to 127.
    chain->UpdateFadeColors(1350);
    EXPECT_EQ(127, chain->verts[0].color[0]);
    chain->UpdateFadeColors(1600);
    EXPECT_EQ(0, chain->verts[0].color[0]);
    // Vertex 3 is the first of the late piece, which shares the block. Its age is 1600 - 600 =
    // 1000, so it is still at full colour.
    EXPECT_EQ(255, chain->verts[3].color[0]);

    // Expiry: kept while the start time is after time - 1500.
    chain = vxRenderModelDecal::ExpireDecals(chain, 1599);
    ASSERT_EQ(2, CountTris(chain));
    chain = vxRenderModelDecal::ExpireDecals(chain, 1600);
    ASSERT_EQ(1, CountTris(chain));
    EXPECT_EQ(3, chain->tri.numVerts);
    EXPECT_EQ(600, chain->triStartTime[0]);
    // The surviving piece moves to the front of the block, so its indexes must be lowered from 3,
    // 4, 5 to 0, 1, 2.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(i, chain->indexes[i]);
    }
    // At 2100 the limit is 600, the late start. With no piece left the result is null, and there
    // is no chain for FreeChain.
    EXPECT_EQ(nullptr, vxRenderModelDecal::ExpireDecals(chain, 2100));
}

}  // namespace
