// The lights' stage: prebuilt shadow volumes from the world's casters, written as "_prelight_"
// shadow models, and the carving of groups along each light's frustum.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "renderer/world/RenderWorldLocal.h"
#include "tests/support/ModelManagerDouble.h"
#include "tests/tools/mapcompiler/DmapTestSupport.h"
#include "tools/mapcompiler/Dmap.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/LightShadows.h"
#include "tools/mapcompiler/MapLoad.h"
#include "tools/mapcompiler/MapTriGeometry.h"

namespace {

// Shadow volumes are built only while "r_shadows" is set, as the engine's configuration sets it.
struct shadowsScope_t {
    shadowsScope_t() { cvarSystem->SetCVarBool("r_shadows", true); }
    // The destructor also runs when an ASSERT leaves the test early, so the setting does not leak
    // into the next test. It writes false rather than the earlier value, so an inner scope would
    // switch shadows off for the rest of an outer one.
    ~shadowsScope_t() { cvarSystem->SetCVarBool("r_shadows", false); }
};

// A sealed room 256 × 256 × 128 with a player start, a light over its middle and, when asked, a
// pillar under the light made of the material.
vxBoxMap RoomWithLight(const vxBoxMap::keys_t& lightKeys, const char* pillar,
                       const char* walls = "textures/two_rooms/wall") {
    vxBoxMap map;
    map.AddRoom(0, vxVec3(0, 0, 0), vxVec3(256, 256, 128), 16.0f, walls);
    if (pillar) {
        // The pillar is centred on the light's 128 128 and ends at 64, which leaves 48 units
        // between its top and the light at 112.
        map.AddBox(0, vxVec3(112, 112, 0), vxVec3(144, 144, 64), pillar);
    }
    map.AddEntity({{"classname", "info_player_start"}, {"origin", "32 32 32"}});
    vxBoxMap::keys_t keys = {{"classname", "light"}, {"name", "lamp"}, {"origin", "128 128 112"}};
    // The extra keys go behind the three defaults and replace none of them, so callers pass only
    // keys that are not already set here.
    keys.insert(keys.end(), lightKeys.begin(), lightKeys.end());
    map.AddEntity(keys);
    return map;
}

// The −1 defaults mark a model that was not found. They fail a "> 0" test just as an empty volume
// does, but they are equal to each other, so check numIndexes before comparing the counts.
struct shadowHeader_t {
    int numVerts = -1, noCaps = -1, noFrontCaps = -1, numIndexes = -1;
};

shadowHeader_t ShadowHeader(const std::string& text, const char* name) {
    shadowHeader_t h;
    // The closing quote and the blank line belong to the search text, so "lamp" does not match a
    // model whose name merely starts with it, such as "lamp1".
    const size_t at = text.find(std::string("shadowModel { /* name = */ \"_prelight_") + name + "\"\n\n");
    if (at != std::string::npos) {
        sscanf(text.c_str() + text.find("/* numVerts", at),
               "/* numVerts = */ %d /* noCaps = */ %d /* noFrontCaps = */ %d /* numIndexes = */ %d", &h.numVerts,
               &h.noCaps, &h.noFrontCaps, &h.numIndexes);
    }
    return h;
}

TEST_F(DmapTest, LightsThatCastGetAShadowModel) {
    shadowsScope_t shadows;
    const struct {
        const char* name;
        vxBoxMap::keys_t keys;
        const char* pillar;
        bool shadow;
    } cases[] = {
        {"a pillar under a light", {}, "textures/two_rooms/wall", true},
        {"no caster: every wall faces the light", {}, nullptr, false},
        {"no-shadows light", {{"noshadows", "1"}}, "textures/two_rooms/wall", false},
        {"fog light", {{"texture", "textures/test/fog"}}, "textures/two_rooms/wall", false},
        {"ambient light", {{"texture", "textures/test/ambientlight"}}, "textures/two_rooms/wall", false},
        {"blend light", {{"texture", "textures/test/blendlight"}}, "textures/two_rooms/wall", false},
        {"blend light forcing shadows", {{"texture", "textures/test/blendshadows"}}, "textures/two_rooms/wall", true},
        {"a pillar that casts no shadow", {}, "textures/test/caulk", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testCommon.Reset();
        // Each case writes the same "maps/room.proc", so the last case's text must go first or a
        // run that wrote nothing would be judged by it.
        files.written.clear();
        PutMap("room", RoomWithLight(c.keys, c.pillar));
        ASSERT_EQ(Dmap({"noCM", "room"}), "");
        const std::string& text = files.written["maps/room.proc"];
        const shadowHeader_t h = ShadowHeader(text, "lamp");
        // A light without a model leaves numIndexes at −1, so an absent volume and an empty one
        // both count as no shadow.
        EXPECT_EQ(h.numIndexes > 0, c.shadow);
        // The stage prints its heading and its time in every case, also when the only light is
        // skipped or has no caster.
        EXPECT_TRUE(Printed("----- BuildLightShadows -----\n"));
        EXPECT_TRUE(Printed(" seconds for BuildLightShadows\n"));
        if (c.shadow) {
            // An opaque caster closes the volume: the counts without caps are shorter.
            EXPECT_LT(h.noCaps, h.numIndexes);
            // The leading line break ties the zero to the start of a line; without it a total such
            // as 10 or 120 would match as well.
            EXPECT_FALSE(Printed("\n0 total shadow triangles"));
        }
    }
}

TEST_F(DmapTest, ATranslucentCasterDrawsTheVolumeWithItsCaps) {
    shadowsScope_t shadows;
    PutMap("room", RoomWithLight({}, "textures/test/glass"));
    ASSERT_EQ(Dmap({"noCM", "room"}), "");
    const shadowHeader_t h = ShadowHeader(files.written["maps/room.proc"], "lamp");
    // This has to stop the test before the comparisons below: for a missing model all the counts
    // are −1 and the two equalities would hold.
    ASSERT_GT(h.numIndexes, 0);
    // With a translucent caster, leaving out the caps saves nothing: all three counts are the
    // same, where the opaque pillar above gives a noCaps smaller than numIndexes.
    EXPECT_EQ(h.noCaps, h.numIndexes);
    EXPECT_EQ(h.noFrontCaps, h.numIndexes);
}

TEST_F(DmapTest, ShadowOptZeroBuildsNoVolume) {
    PutMap("room", RoomWithLight({}, "textures/two_rooms/wall"));
    ASSERT_EQ(Dmap({"noCM", "shadowOpt", "0", "room"}), "");
    EXPECT_EQ(files.written["maps/room.proc"].find("shadowModel"), std::string::npos);
    // The cases above print this heading even for lights that get no volume, so its absence shows
    // that the stage was not entered at all, not just that it found nothing to build.
    EXPECT_FALSE(Printed("BuildLightShadows"));
}

// The two rooms' lamp casts the divider's and the lit box's shadows: its volume is written last
// and the render world loads it.
TEST_F(DmapTest, TheTwoRoomsLampGetsItsPrelightModel) {
    shadowsScope_t shadows;
    PutMap("two", vxBoxMapTwoRooms());
    ASSERT_EQ(Dmap({"noCM", "two"}), "");
    const std::string& text = files.written["maps/two.proc"];
    const size_t at = text.find("shadowModel { /* name = */ \"_prelight_light_1\"\n\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(at, text.find("nodes {"));
    // The closing brace and blank line of a model must be the last three characters of the file,
    // so nothing follows the last block.
    EXPECT_EQ(text.substr(text.size() - 3), "}\n\n");
    vxModelManagerDouble models;
    // The double stands in for the global manager until the end of the scope. The world is
    // declared after it and is therefore destroyed first, while both the double and the replaced
    // pointer are still in place.
    vxScopedGlobal<vxRenderModelManager> installModels{renderModelManager, &models};
    vxRenderWorldLocal world;
    // Drops what the compile reported, so the check for warnings below speaks of the loading
    // alone.
    testCommon.Reset();
    ASSERT_TRUE(world.InitFromMap("maps/two"));
    EXPECT_TRUE(testCommon.warnings.empty());
    // The name is counted before it is looked up, because operator[] on a missing key would add a
    // null entry and the next lines would read through it.
    ASSERT_EQ(models.models.count("_prelight_light_1"), 1u);
    const vxModelDouble* model = static_cast<const vxModelDouble*>(models.models["_prelight_light_1"]);
    ASSERT_EQ(model->surfaces.size(), 1u);
    EXPECT_GT(model->surfaces[0].geometry->numIndexes, 0);
    EXPECT_NE(model->surfaces[0].geometry->shadowVerts, nullptr);
}

// A light whose frustum is the box −10..10 on every axis.
class FrustumSplitTest : public DmapTest {
protected:
    void SetUp() override {
        DmapTest::SetUp();
        // The fixture owns this object: it is made anew for each test and deleted in TearDown.
        // Only its frustum is filled in here.
        light.def = new vxRenderLightLocal;
        for (int axis = 0; axis < 3; axis++) {
            vxVec3 n(0, 0, 0);
            n[axis] = 1.0f;
            // The two planes of an axis have opposite normals and lie at 10 and −10: slots 0 and 1
            // close x, 2 and 3 close y, 4 and 5 close z.
            light.def->frustum[axis * 2] = vxPlane(n, -10.0f);
            light.def->frustum[axis * 2 + 1] = vxPlane(-n, -10.0f);
        }
    }
    void TearDown() override {
        delete light.def;
        DmapTest::TearDown();
    }
    vxDmapLight light = {};
};

// An empty list has area 0, so the sum of both sides works when the split leaves one of them null.
float ListArea(const vxMapTri* list) {
    float area = 0.0f;
    for (; list; list = list->next) {
        area += AreaOfMapTri(list);
    }
    return area;
}

TEST_F(FrustumSplitTest, TrianglesAreCutByTheSixPlanes) {
    const struct {
        const char* name;
        vxVec3 a, b, c;
        bool inside, outside;
    } cases[] = {
        {"inside", vxVec3(-5, -5, 0), vxVec3(-5, 5, 0), vxVec3(5, 5, 0), true, false},
        {"outside", vxVec3(20, -5, 0), vxVec3(20, 5, 0), vxVec3(30, 5, 0), false, true},
        {"across x = 10", vxVec3(0, -5, 0), vxVec3(0, 5, 0), vxVec3(20, 5, 0), true, true},
        {"across two planes", vxVec3(0, 0, 0), vxVec3(0, 20, 0), vxVec3(20, 20, 0), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vxMapTri* t = NewMapTri();
        t->verts[0].position = c.a;
        t->verts[1].position = c.b;
        t->verts[2].position = c.c;
        vxMapTri* inside;
        vxMapTri* outside;
        // The triangle stays the caller's: it is measured after the split and released on its own
        // below, while the two result lists are released separately.
        SplitTriByLightFrustum(&light, t, &inside, &outside);
        EXPECT_EQ(inside != nullptr, c.inside);
        EXPECT_EQ(outside != nullptr, c.outside);
        // Nothing may be lost or counted twice. The triangle across x = 10 has area 100, its
        // slanted edge meets the plane at y = 0, and it splits into 75 inside and 25 outside. The
        // one across two planes has 200, split into 50 and 150.
        EXPECT_NEAR(ListArea(inside) + ListArea(outside), AreaOfMapTri(t), 0.01f);
        // Only x and y are checked, as every test triangle lies at z = 0. The extra 0.001 allows
        // for rounding at the cut points.
        for (const vxMapTri* p = inside; p; p = p->next) {
            for (const vxDrawVert& v : p->verts) {
                EXPECT_LE(std::fabs(v.position.x), 10.001f);
                EXPECT_LE(std::fabs(v.position.y), 10.001f);
            }
        }
        // A triangle that no plane cuts must come back as one piece with its corners in their old
        // order, so corner 2 is still c.
        if (c.inside && !c.outside) {
            EXPECT_EQ(inside->next, nullptr);
            EXPECT_EQ(inside->verts[2].position, c.c);
        }
        ReleaseTriList(inside);
        ReleaseTriList(outside);
        ReleaseMapTri(t);
    }
}

// Compiles the room's entities as the command does, without writing, so the groups remain.
class CarveTest : public DmapTest {
protected:
    // The order matters: the options are set after the reset and before the load, and each entity
    // is made current before it is compiled. An ASSERT in here ends only this function, so the
    // calling test goes on.
    void Compile(const vxBoxMap& map, int shadowOpt) {
        PutMap("room", map);
        ResetDmapState();
        vxStr::Copynz(dmapGlobals.mapBaseName, "maps/room", sizeof(dmapGlobals.mapBaseName));
        dmapGlobals.shadowOpt = shadowOpt;
        dmapGlobals.noLightCarve = false;
        dmapGlobals.fragmentSurfaces = true;
        ASSERT_TRUE(LoadDMapFile("maps/room", true));
        for (int e = 0; e < dmapGlobals.numEntities; e++) {
            dmapGlobals.currentEntity = e;
            // The player start and the light have no brushes or patches, so there is nothing to
            // compile for them.
            if (dmapGlobals.entities[e].primitives) {
                ASSERT_TRUE(CompileEntity(&dmapGlobals.entities[e], e == 0));
            }
        }
    }
    // Groups of the world by the number of lights they list.
    void CountGroups(int& lit, int& unlit) {
        lit = unlit = 0;
        const vxDmapEntity& world = dmapGlobals.entities[0];
        for (int a = 0; a < world.numAreas; a++) {
            for (const vxOptimizeGroup* g = world.areas[a].groups; g; g = g->next) {
                (g->numLights > 0 ? lit : unlit)++;
            }
        }
    }
};

// A small light in a big room: the floor and the ceiling straddle its frustum and are cut, the
// inside pieces listing the light; also without the shadow stage, which computes the bounds.
TEST_F(CarveTest, GroupsAcrossTheFrustumAreCut) {
    for (int shadowOpt : {1, 0}) {
        SCOPED_TRACE(shadowOpt);
        // A radius of 40 around 128 128 112 covers 88 to 168 on x and y and 72 to 152 on z. It
        // therefore meets the ceiling at 128 well within the room's 0 to 256, and lit and unlit
        // groups must both appear.
        Compile(RoomWithLight({{"light_radius", "40 40 40"}}, nullptr, "textures/test/lit"), shadowOpt);
        EXPECT_TRUE(Printed("----- CarveGroupsByLight -----\n"));
        int lit, unlit;
        CountGroups(lit, unlit);
        EXPECT_GT(lit, 0);
        EXPECT_GT(unlit, 0);
        ResetDmapState();
    }
}

TEST_F(DmapTest, ASeventeenthLightOnAGroupEndsTheCommand) {
    vxBoxMap map = RoomWithLight({{"light_radius", "1000 1000 1000"}}, nullptr, "textures/test/lit");
    // With the room's own lamp these make 17 lights. They stand from x = 40 to x = 190, and a
    // radius of 1000 lets each one reach the whole room.
    for (int i = 0; i < 16; i++) {
        map.AddEntity({{"classname", "light"},
                       {"name", "lamp" + std::to_string(i)},
                       {"origin", std::to_string(40 + i * 10) + " 128 100"},
                       {"light_radius", "1000 1000 1000"}});
    }
    PutMap("room", map);
    // Searching backwards from position 0 can match only there, so this asks whether the returned
    // message starts with the text; the coordinates behind it are left open.
    EXPECT_EQ(Dmap({"noCM", "lightCarve", "room"}).rfind("MAX_GROUP_LIGHTS around ", 0), 0u);
    testCommon.Reset();
    EXPECT_EQ(Dmap({"noCM", "room"}), "");  // without carving nothing counts the lights
}

}  // namespace

namespace {

// Every optimiser level writes a volume the render world loads, with the side, rear-cap and
// front-cap counts in order.
TEST_F(DmapTest, EveryShadowOptLevelWritesALoadableVolume) {
    shadowsScope_t shadows;
    for (const char* level : {"1", "2", "3", "4", "5", "6"}) {
        SCOPED_TRACE(level);
        testCommon.Reset();
        files.written.clear();
        PutMap("two", vxBoxMapTwoRooms());
        ASSERT_EQ(Dmap({"noCM", "shadowOpt", level, "two"}), "");
        // The streamed warnings[0] is evaluated only when the check fails, and then the list has
        // at least one entry.
        EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
        const shadowHeader_t h = ShadowHeader(files.written["maps/two.proc"], "light_1");
        ASSERT_GT(h.numIndexes, 0);
        // The counts are nested: the sides alone, then with the rear caps, then with everything.
        // Equal neighbours are allowed, since a level may leave a cap empty.
        EXPECT_LE(h.noCaps, h.noFrontCaps);
        EXPECT_LE(h.noFrontCaps, h.numIndexes);
        // Three indexes make a triangle, so any remainder would mean a torn one.
        EXPECT_EQ(h.numIndexes % 3, 0);
        // A new double for each level makes sure the model counted below was loaded from this
        // level's file.
        vxModelManagerDouble models;
        vxScopedGlobal<vxRenderModelManager> installModels{renderModelManager, &models};
        vxRenderWorldLocal world;
        ASSERT_TRUE(world.InitFromMap("maps/two"));
        EXPECT_EQ(models.models.count("_prelight_light_1"), 1u);
    }
}

}  // namespace
