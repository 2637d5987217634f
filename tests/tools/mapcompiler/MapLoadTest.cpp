// Map loading: brushes and their planes, contents, patches, entities and lights.
#include <cmath>

#include "core/geometry/Winding.h"
#include "renderer/Material.h"
#include "tests/tools/mapcompiler/DmapTestSupport.h"
#include "tools/mapcompiler/Dmap.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/MapLoad.h"

namespace {

const char* WALL = "textures/two_rooms/wall";
const char* NODRAW = "textures/test/nodraw";

// Builds the box in a scratch map and returns a copy of its brush, so a test can add or change
// planes before it puts the brush into the real map with AddBrush.
vxBoxMap::brush_t BoxBrush(const vxVec3& mins, const vxVec3& maxs) {
    vxBoxMap scratch;
    scratch.AddBox(0, mins, maxs, WALL);
    return scratch.entities[0].brushes[0];
}

class MapLoadTest : public DmapTest {
protected:
    bool Load(const vxBoxMap& map) {
        PutMap("load", map);
        return LoadDMapFile("maps/load", true);
    }
    // A primitive without a brush is a patch; it adds 0 here.
    int CountBrushes(int entity) const {
        int n = 0;
        for (const vxDmapPrimitive* p = dmapGlobals.entities[entity].primitives; p; p = p->next) {
            n += p->brush != nullptr;
        }
        return n;
    }
    // Returns the brush that stands first in the file by keeping the last one met on the walk.
    // Patches leave the candidate as it is, and an entity without brushes gives null.
    const vxDmapBrush* FirstBrush(int entity) const {
        const vxDmapBrush* last = nullptr;  // the list runs in reverse file order
        for (const vxDmapPrimitive* p = dmapGlobals.entities[entity].primitives; p; p = p->next) {
            last = p->brush ? p->brush : last;
        }
        return last;
    }
};

struct loadCase_t {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything and must get
    // all they need from the map passed in.
    void (*build)(vxBoxMap& map);
    int worldBrushes;
    const char* printed;  // empty for none
    const char* warned;
};

TEST_F(MapLoadTest, BrushEdgeCases) {
    // A duplicate plane costs only the extra side, while a mirrored one costs the whole brush. The
    // size cases sit on both sides of the limit: a corner at exactly 131072 is accepted without a
    // warning, one at 140000 drops the brush.
    const loadCase_t cases[] = {
        {"duplicate plane",
         [](vxBoxMap& m) {
             vxBoxMap::brush_t b = BoxBrush(vxVec3(0, 0, 0), vxVec3(64, 64, 64));
             b.planes.push_back(b.planes[2]);
             b.materials.push_back(WALL);
             m.AddBrush(0, b);
         },
         1, "Entity 0, Brush 0: duplicate plane\n", ""},
        {"mirrored plane",
         [](vxBoxMap& m) {
             // A sound box goes first, so the bad brush is number 1 in the message and the
             // expected count of 1 shows that its neighbour survives.
             m.AddBox(0, vxVec3(0, 0, 0), vxVec3(8, 8, 8), WALL);
             vxBoxMap::brush_t b = BoxBrush(vxVec3(0, 0, 0), vxVec3(64, 64, 64));
             b.planes.push_back(-b.planes[0]);
             b.materials.push_back(WALL);
             m.AddBrush(0, b);
         },
         1, "Entity 0, Brush 1: mirrored plane\n", ""},
        {"outside the world", [](vxBoxMap& m) { m.AddBox(0, vxVec3(0, 0, 0), vxVec3(140000, 64, 64), WALL); }, 0, "",
         "Entity 0, Brush 0: degenerate or outside the world, dropped"},
        {"at the world's edge", [](vxBoxMap& m) { m.AddBox(0, vxVec3(-131072, 0, 0), vxVec3(131072, 64, 64), WALL); },
         1, "", ""},
        {"area portal outside the world entity",
         [](vxBoxMap& m) {
             // The brush belongs to entity 1, so the world's count is 0 in any case; the printed
             // line is what proves the refusal.
             const int e = m.AddEntity({{"classname", "func_static"}, {"origin", "0 0 0"}});
             m.AddBox(e, vxVec3(0, 0, 0), vxVec3(8, 8, 8), "textures/test/areaportal");
         },
         0, "Entity 1, Brush 0: areaportals only allowed in world\n", ""},
    };
    for (const loadCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        // Both resets are needed for each case: one for the entities of the last map, the other
        // for its messages, which would satisfy or spoil the checks below.
        ResetDmapState();
        testCommon.Reset();
        vxBoxMap map;
        c.build(map);
        ASSERT_TRUE(Load(map));
        EXPECT_EQ(CountBrushes(0), c.worldBrushes);
        if (*c.printed) {
            EXPECT_TRUE(Printed(c.printed)) << testCommon.printed;
        }
        if (*c.warned) {
            EXPECT_TRUE(Warned(c.warned));
        } else {
            // An empty expectation is strict: the load may not warn about anything. The streamed
            // front() is evaluated only on failure, when the list is not empty.
            EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings.front();
        }
    }
}

TEST_F(MapLoadTest, ADuplicateSideIsRemovedAndTheBrushKept) {
    vxBoxMap map;
    vxBoxMap::brush_t b = BoxBrush(vxVec3(0, 0, 0), vxVec3(64, 64, 64));
    // The copy goes right behind its twin rather than at the end, so the five sides after it have
    // to keep their places once it is removed: seven planes go in and six sides come out.
    b.planes.insert(b.planes.begin() + 1, b.planes[0]);
    b.materials.push_back(WALL);
    map.AddBrush(0, b);
    ASSERT_TRUE(Load(map));
    const vxDmapBrush* brush = FirstBrush(0);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->numSides, 6);
    // A brush fresh from the map is its own source.
    EXPECT_EQ(brush->source, brush);
    // Each side left must have a winding; a gap or a leftover of the removed side would show up as
    // a null here.
    for (int i = 0; i < 6; i++) {
        EXPECT_NE(brush->sides[i].winding, nullptr);
    }
    EXPECT_EQ(brush->bounds[0], vxVec3(0, 0, 0));
    EXPECT_EQ(brush->bounds[1], vxVec3(64, 64, 64));
}

// A brush whose first side carries the portal and whose others are solid seals its room: said,
// naming the brush; a portal brush of portal sides is not.
TEST_F(MapLoadTest, AnOpaqueAreaPortalBrushIsWarned) {
    vxBoxMap map;
    // One material for each side of the box; only the first is the portal.
    const char* const portalFirst[6] = {"textures/test/areaportal", WALL, WALL, WALL, WALL, WALL};
    map.AddBox(0, vxVec3(0, 0, 0), vxVec3(8, 8, 8), "textures/test/areaportal");
    map.AddBox(0, vxVec3(16, 0, 0), vxVec3(24, 8, 8), portalFirst);
    ASSERT_TRUE(Load(map));
    EXPECT_TRUE(Warned("Entity 0, Brush 1: opaque brush has areaportal contents"));
    EXPECT_FALSE(Warned("Entity 0, Brush 0: opaque brush has areaportal contents"));
    // The warning does not change the contents: the brush with a single portal side is counted as
    // an area portal like the other one.
    EXPECT_TRUE(Printed("    2 areaportals\n"));
}

TEST_F(MapLoadTest, OpacityIgnoresTheFirstSide) {
    vxBoxMap map;
    const char* const laterTranslucent[6] = {WALL, WALL, WALL, NODRAW, WALL, WALL};
    const char* const firstTranslucent[6] = {NODRAW, WALL, WALL, WALL, WALL, WALL};
    map.AddBox(0, vxVec3(0, 0, 0), vxVec3(8, 8, 8), laterTranslucent);
    map.AddBox(0, vxVec3(16, 0, 0), vxVec3(24, 8, 8), firstTranslucent);
    map.AddBox(0, vxVec3(32, 0, 0), vxVec3(40, 8, 8), "textures/test/areaportal");
    ASSERT_TRUE(Load(map));
    // The list runs in reverse file order, so the head is the portal box, the next is the one with
    // the translucent first side, and the third is the one with the translucent side at index 3.
    const vxDmapPrimitive* p = dmapGlobals.entities[0].primitives;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->brush->contents & CONTENTS_AREAPORTAL_BIT, CONTENTS_AREAPORTAL_BIT);
    EXPECT_TRUE(Printed("    1 areaportals\n"));
    EXPECT_TRUE(p->next->brush->opaque);
    // The first side still decides the content material, even though its translucency does not
    // count against the brush being opaque.
    EXPECT_EQ(p->next->brush->contentMaterial, declManager->FindMaterial(NODRAW));
    EXPECT_FALSE(p->next->next->brush->opaque);
}

TEST_F(MapLoadTest, MoreSidesThanTheOldScratchBrushHeld) {
    vxBoxMap map;
    vxBoxMap::brush_t prism;
    // With the two end planes this makes 400 sides. Neighbouring normals are about 0.9 degrees
    // apart and each face is about 8 units wide, so no two planes may be taken for duplicates.
    const int around = 398;
    for (int i = 0; i < around; i++) {
        const float angle = 2.0f * 3.14159265f * static_cast<float>(i) / around;
        prism.planes.push_back(vxPlane(std::cos(angle), std::sin(angle), 0.0f, -512.0f));
    }
    prism.planes.push_back(vxPlane(0, 0, 1, -64));
    prism.planes.push_back(vxPlane(0, 0, -1, 0));
    prism.materials.push_back(WALL);
    map.AddBrush(0, prism);
    ASSERT_TRUE(Load(map));
    const vxDmapBrush* brush = FirstBrush(0);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->numSides, 400);
    // Side 0 faces straight along x at distance 512, so the prism ends there; the tolerance covers
    // rounding in the sines and cosines.
    EXPECT_NEAR(brush->bounds[1].x, 512.0f, 0.5f);
}

TEST_F(MapLoadTest, StatisticsAndTextureShifts) {
    vxBoxMap map;
    map.AddBox(0, vxVec3(-64, -32, 0), vxVec3(64, 32, 16), WALL);
    map.AddBox(0, vxVec3(-64, -32, 16), vxVec3(64, 32, 128), WALL);
    vxBoxMap::patch_t patch;
    patch.material = WALL;
    // The nine points cover 0 to 64 on x and y, which takes the patch beyond the brushes' 32 on y.
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            patch.points.push_back(vxVec3(c * 32.0f, r * 32.0f, 64.0f));
        }
    }
    patch.explicitSubdivision = true;
    patch.horizontal = 1;
    patch.vertical = 1;
    map.AddPatch(0, patch);
    map.AddEntity({{"classname", "info_player_start"}, {"origin", "1 2 3"}});
    ASSERT_TRUE(Load(map));
    // The 14 planes come from seven places: x = ±64, y = ±32 and z = 0, 16 and 128, each stored
    // with its opposite face. The boxes share their sides and the face at 16. The size takes in
    // brushes only, for y ends at 32 although the patch reaches 64.
    EXPECT_NE(testCommon.printed.find("--- LoadDMapFile ---\nloading maps/load\n"
                                      "    2 total world brushes\n"
                                      "    1 total world triSurfs\n"
                                      "    1 patches\n"
                                      "    2 entities\n"
                                      "   14 planes\n"
                                      "    0 areaportals\n"
                                      "size:   -64,  -32,    0 to    64,   32,  128\n"),
              std::string::npos)
        << testCommon.printed;
    EXPECT_EQ(dmapGlobals.entities[1].origin, vxVec3(1, 2, 3));
    for (const vxDmapPrimitive* p = dmapGlobals.entities[0].primitives; p; p = p->next) {
        // The test for a brush stands in the loop condition, so a patch runs the loop zero times.
        for (int i = 0; p->brush && i < p->brush->numSides; i++) {
            for (const vxVec4& v : p->brush->sides[i].textureVectors) {
                // The fourth component is the shift, kept as a fraction of one repeat: 0 is
                // allowed, exactly 1 is not.
                EXPECT_GE(v[3], 0.0f);
                EXPECT_LT(v[3], 1.0f);
            }
        }
    }
}

TEST_F(MapLoadTest, PatchTrianglesKeepTheirFacingAndDiscreteOnesTheirKey) {
    for (const char* material : {WALL, "textures/test/discrete"}) {
        SCOPED_TRACE(material);
        ResetDmapState();
        vxBoxMap map;
        vxBoxMap::patch_t patch;
        patch.material = material;
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 3; c++) {
                patch.points.push_back(vxVec3(c * 32.0f, r * 32.0f, 0.0f));
            }
        }
        patch.explicitSubdivision = true;
        patch.horizontal = 2;
        patch.vertical = 2;
        map.AddPatch(0, patch);
        ASSERT_TRUE(Load(map));
        const vxDmapPrimitive* p = dmapGlobals.entities[0].primitives;
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->brush, nullptr);
        // Two steps each way give four cells of two triangles.
        EXPECT_EQ(TriListLength(p->tris), 8);
        // Comparing pointers is enough, because the loop's list holds WALL itself and not another
        // copy of its text.
        const bool discrete = material != WALL;
        for (const vxMapTri* t = p->tris; t; t = t->next) {
            EXPECT_EQ(t->material, declManager->FindMaterial(material));
            EXPECT_EQ(t->mergeKey != nullptr, discrete);
            // The rotated corners face the way the patch's own triangles do.
            const vxVec3 n =
                (t->verts[1].position - t->verts[0].position).Cross(t->verts[2].position - t->verts[0].position);
            // The patch lies flat in z = 0, so a triangle's normal has only a z part, and a zero
            // would mean that its corners have collapsed onto a line.
            EXPECT_NE(n.z, 0.0f);
            const vxVec3 first = (p->tris->verts[1].position - p->tris->verts[0].position)
                                     .Cross(p->tris->verts[2].position - p->tris->verts[0].position);
            EXPECT_EQ(n.z > 0.0f, first.z > 0.0f);
        }
    }
    ResetDmapState();
    // The loop above has loaded maps with one patch each; their output must go before the printed
    // count is checked.
    testCommon.Reset();
    // Set after the reset and before the load, which is where the option takes effect: the patch
    // is neither counted nor kept as a primitive.
    dmapGlobals.noCurves = true;
    vxBoxMap map;
    vxBoxMap::patch_t patch;
    patch.material = WALL;
    // The index runs along the rows: 7 gives column 1 and row 2, the point 32 64 0.
    for (int i = 0; i < 9; i++) {
        patch.points.push_back(vxVec3((i % 3) * 32.0f, (i / 3) * 32.0f, 0.0f));
    }
    map.AddPatch(0, patch);
    ASSERT_TRUE(Load(map));
    EXPECT_TRUE(Printed("    0 patches\n"));
    EXPECT_EQ(dmapGlobals.entities[0].primitives, nullptr);
}

TEST_F(MapLoadTest, TheWorldsOriginIsIgnored) {
    vxBoxMap map;
    map.entities[0].keys.push_back({"origin", "5 6 7"});
    ASSERT_TRUE(Load(map));
    EXPECT_EQ(dmapGlobals.entities[0].origin, vxVec3(0, 0, 0));
}

TEST_F(MapLoadTest, LightsWithoutPrelightAreNotCompilerLights) {
    vxBoxMap map;
    map.AddEntity({{"classname", "light"}, {"name", "lamp"}, {"origin", "0 0 64"}});
    map.AddEntity({{"classname", "Light"}, {"name", "off"}, {"noPrelight", "1"}});
    map.AddEntity({{"classname", "light_fake"}});
    ASSERT_TRUE(Load(map));
    // Only the first entity may remain: the second opts out by its key, and the class name of the
    // third merely begins with "light". The count is asserted so that reading entry 0 below is
    // valid.
    ASSERT_EQ(dmapGlobals.lights.Num(), 1);
    EXPECT_STREQ(dmapGlobals.lights[0]->name, "lamp");
    // Loading only records the light; no shadow has been built for it yet.
    EXPECT_EQ(dmapGlobals.lights[0]->shadowSurface, nullptr);
}

TEST_F(MapLoadTest, BrushWindingsSkipTheOppositeSideOfTheirOwnPlane) {
    dmapGlobals.planes.Clear();
    vxDmapBrush* b = NewDmapBrush(3);
    b->numSides = 3;
    b->sides[0].planeNum = FindOrAddMapPlane(vxPlane(0, 0, 1, -64));
    // A plane and its opposite face are stored as a pair whose numbers differ in the lowest bit,
    // so flipping that bit gives the same plane seen from the other side.
    b->sides[1].planeNum = b->sides[0].planeNum ^ 1;
    b->sides[2].planeNum = FindOrAddMapPlane(vxPlane(1, 0, 0, -32));
    // The failed result does not discard the windings, so they can still be examined below.
    EXPECT_FALSE(BuildBrushWindings(b));  // unbounded on y
    ASSERT_NE(b->sides[0].winding, nullptr);
    ASSERT_NE(b->sides[1].winding, nullptr);
    // Side 0 was clipped by side 2 alone, not by its own plane's other face.
    EXPECT_NEAR(b->sides[0].winding->GetArea(), 262144.0f * 2 * (262144.0f + 32.0f), 1e9f);
    vxDmapBrush* copy = DuplicateDmapBrush(b);
    // The copy has windings of its own, which is why both brushes are deleted below without
    // sharing anything.
    EXPECT_NE(copy->sides[0].winding, b->sides[0].winding);
    EXPECT_EQ(copy->sides[0].visibleWinding, nullptr);
    DeleteDmapBrush(copy);
    DeleteDmapBrush(b);
}

TEST(DmapTriLists, AppendDuplicateAndLength) {
    vxMapTri* a = NewMapTri();
    vxMapTri* b = NewMapTri();
    vxMapTri* c = NewMapTri();
    a->planeNum = 1;
    b->planeNum = 2;
    c->planeNum = 3;
    EXPECT_EQ(TriListLength(nullptr), 0);
    EXPECT_EQ(AppendTriList(nullptr, a), a);
    EXPECT_EQ(AppendTriList(a, nullptr), a);
    // Appending to a list that is not empty changes it in place and keeps its head, so the result
    // can be ignored here.
    AppendTriList(a, b);
    AppendTriList(a, c);
    EXPECT_EQ(TriListLength(a), 3);
    vxMapTri* copies = DuplicateTriList(a);
    ASSERT_EQ(TriListLength(copies), 3);
    // The copy comes out in reverse order: 1, 2, 3 becomes 3, 2, 1. Callers cannot rely on the
    // original order.
    EXPECT_EQ(copies->planeNum, 3);
    EXPECT_EQ(copies->next->planeNum, 2);
    EXPECT_EQ(copies->next->next->planeNum, 1);
    vxMapTri* one = DuplicateMapTri(a);
    // A single copy takes over the next pointer as well and so leads into the original list. It
    // must be released alone; releasing it as a list would free b and c, which a still owns.
    EXPECT_EQ(one->next, b);
    ReleaseMapTri(one);
    ReleaseTriList(copies);
    ReleaseTriList(a);
}

}  // namespace
