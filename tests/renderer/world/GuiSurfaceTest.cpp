// GUIs on world surfaces: texture axes against the surface's own vertices, the placement of
// the virtual screen, the nesting limit, through a recording GUI.
#include <cstring>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/lib/Dict.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/GuiSurface.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/ViewDef.h"
#include "tests/renderer/RenderSystemFixture.h"
#include "tests/support/NullGuiManager.h"
#include "tests/support/ScopedGlobal.h"
#include "ui/UserInterface.h"

namespace {

// Draws one full-screen picture when redrawn, and can show a GUI surface of its own.
class RecordingGui : public vxUserInterface {
public:
    // One entry per redraw, nested ones included, so the size tells how deep the renderer went.
    std::vector<int> redrawTimes;
    // Not owned. While it is null the GUI draws just its picture.
    drawSurf_t* nested = nullptr;

    // Draws into tr.guiModel, the list the renderer has set up for the GUI, then may ask the
    // renderer to show this same GUI again on the nested surface. Nothing here ends that
    // recursion; the renderer's nesting limit has to.
    void Redraw(int time) override {
        redrawTimes.push_back(time);
        tr.guiModel->DrawStretchPic(0, 0, 640, 480, 0, 0, 1, 1, whiteMaterial);
        if (nested) {
            R_RenderGuiSurf(this, nested);
        }
    }
    // From here on the overrides merely complete the interface with fixed answers, as the tests
    // use nothing but Redraw.
    const char* Name() const override { return "recording"; }
    const char* Comment() const override { return ""; }
    bool IsInteractive() const override { return false; }
    bool IsUniqued() const override { return false; }
    void SetUniqued(bool) override {}
    bool InitFromFile(const char*, bool, bool) override { return true; }
    const char* HandleEvent(const sysEvent_t*, int, bool*) override { return ""; }
    void HandleNamedEvent(const char*) override {}
    void DrawCursor() override {}
    const vxDict& State() const override { return state; }
    void DeleteStateVar(const char*) override {}
    void SetStateString(const char*, const char*) override {}
    void SetStateBool(const char*, bool) override {}
    void SetStateInt(const char*, int) override {}
    void SetStateFloat(const char*, float) override {}
    // Gives back the caller's default, as if no state variable were set.
    const char* GetStateString(const char*, const char* d) const override { return d; }
    bool GetStateBool(const char*, const char*) const override { return false; }
    int GetStateInt(const char*, const char*) const override { return 0; }
    float GetStateFloat(const char*, const char*) const override { return 0.0f; }
    void StateChanged(int, bool) override {}
    const char* Activate(bool, int) override { return ""; }
    void Trigger(int) override {}
    void ReadFromDemoFile(vxDemoFile*) override {}
    void WriteToDemoFile(vxDemoFile*) override {}
    bool WriteToSaveGame(vxFile*) const override { return true; }
    bool ReadFromSaveGame(vxFile*) override { return true; }
    void SetKeyBindingNames() override {}
    void SetCursor(float, float) override {}
    float CursorX() const override { return 0.0f; }
    float CursorY() const override { return 0.0f; }

private:
    // Stays empty; it exists so that State() has an object to return a reference to.
    vxDict state;
};

vxDrawVert Vert(const vxVec3& p, float s, float t) {
    vxDrawVert v;
    // Clears the fields that are not set below, so the tests never depend on leftover stack
    // contents.
    memset(&v, 0, sizeof(v));
    v.position = p;
    v.texCoord.Set(s, t);
    return v;
}

// A four-cornered surface that owns its vertices and indexes. tri points into this object, so a
// copy would still refer to the original's arrays.
struct QuadSurf {
    vxDrawVert verts[4];
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    int32_t indexes[6] = {0, 1, 2, 0, 2, 3};
    triSurf_t tri;

    // Corners with texture coordinates (0,0), (1,0), (1,1), (0,1) scaled and shifted.
    QuadSurf(const vxVec3& o, const vxVec3& sDir, const vxVec3& tDir, float s0 = 0.0f, float t0 = 0.0f,
             float scale = 1.0f) {
        const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; k++) {
            // Position and texture coordinates come from the same corner factors. The full sDir is
            // covered by scale units of s, so one unit of s is sDir / scale in space.
            verts[k] = Vert(o + sDir * st[k][0] + tDir * st[k][1], s0 + st[k][0] * scale, t0 + st[k][1] * scale);
        }
        // Leaves the geometry's other pointers null and its other counts zero.
        memset(&tri, 0, sizeof(tri));
        tri.numVerts = 4;
        tri.verts = verts;
        tri.numIndexes = 6;
        tri.indexes = indexes;
    }
};

// Compares each component with an absolute tolerance and names the checked quantity on failure.
void ExpectVec(const vxVec3& got, const vxVec3& want, const char* what, float eps = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, eps) << what;
    EXPECT_NEAR(got.y, want.y, eps) << what;
    EXPECT_NEAR(got.z, want.z, eps) << what;
}

TEST(GuiSurfaceAxesTest, AxesReproduceEveryVertexFromItsTextureCoordinates) {
    const struct {
        const char* what;
        vxVec3 o, sDir, tDir;
        float s0, t0, scale;
        // For the tiled case s runs from 1.5 to 3.5 with its middle at 2.5, floored to 2; t runs
        // from -1 to 1 with its middle at 0.
        float centreS, centreT;  // floored middle of the texture range
    } cases[] = {
        {"unit square on a wall", vxVec3(0, 0, 48), vxVec3(0, 64, 0), vxVec3(0, 0, -48), 0, 0, 1, 0, 0},
        {"tiled twice, shifted", vxVec3(10, 20, 30), vxVec3(3, 4, 0), vxVec3(0, 0, 5), 1.5f, -1, 2, 2, 0},
        {"floor", vxVec3(0, 0, 0), vxVec3(32, 0, 0), vxVec3(0, 32, 0), 0, 0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuadSurf q(c.o, c.sDir, c.tDir, c.s0, c.t0, c.scale);
        vxVec3 origin, axis[3];
        R_SurfaceToTextureAxis(&q.tri, origin, axis);
        for (const vxDrawVert& v : q.verts) {
            // The returned origin is the point whose texture coordinates are the floored centre,
            // so a vertex is reached by walking its distance from that centre along both axes. The
            // fourth corner is checked too, though it is not part of the first triangle.
            const vxVec3 p = origin + axis[0] * (v.texCoord.x - c.centreS) + axis[1] * (v.texCoord.y - c.centreT);
            ExpectVec(p, v.position, "vertex from texture coordinates", 1e-3f);
        }
        // Each axis spans one texture unit. With sDir (3, 4, 0) and scale 2 the s axis is (1.5, 2,
        // 0).
        ExpectVec(axis[0], c.sDir * (1.0f / c.scale), "s axis");
        ExpectVec(axis[1], c.tDir * (1.0f / c.scale), "t axis");
        // The order of the cross product fixes which side the normal faces. For the wall it is (0,
        // -64, 0) x (0, 0, -48) = (3072, 0, 0), which normalises to (1, 0, 0).
        vxVec3 n = (q.verts[0].position - q.verts[1].position).Cross(q.verts[2].position - q.verts[1].position);
        n.Normalize();
        ExpectVec(axis[2], n, "normal");
    }
    // A normal on a coordinate axis is exact.
    QuadSurf wall(vxVec3(0, 0, 48), vxVec3(0, 64, 0), vxVec3(0, 0, -48));
    vxVec3 origin, axis[3];
    R_SurfaceToTextureAxis(&wall.tri, origin, axis);
    EXPECT_EQ(axis[2], vxVec3(1, 0, 0));
    // The unit quad's floored centre is (0, 0): its origin is the vertex with those coordinates.
    EXPECT_EQ(origin, wall.verts[0].position);
}

TEST(GuiSurfaceAxesTest, CollinearTextureCoordinatesGiveZeroAxes) {
    QuadSurf q(vxVec3(0, 0, 0), vxVec3(0, 64, 0), vxVec3(0, 0, 48));
    // The three corners now have s of 0, 1 and 2 at the same t. The triangle has no area in
    // texture space, so no axes can be solved from it.
    q.verts[2].texCoord.Set(2.0f, 0.0f);  // first triangle's t all 0
    // Starts away from zero so that the check below proves the function wrote the origin.
    vxVec3 origin(1, 1, 1), axis[3];
    R_SurfaceToTextureAxis(&q.tri, origin, axis);
    EXPECT_EQ(origin, vxVec3(0, 0, 0));
    for (const vxVec3& a : axis) {
        EXPECT_EQ(a, vxVec3(0, 0, 0));
    }
}

class GuiSurfaceTest : public RenderSystemTest {
protected:
    void SetUp() override {
        // Set before the base SetUp so that the setting is already in force when the renderer is
        // brought up. TearDown puts it back after the base has finished.
        cvarSystem->SetCVarString("r_useVertexBuffers", "0");
        RenderSystemTest::SetUp();
        memset(&view, 0, sizeof(view));
        view.renderView.time = 4321;
        // Has to match the length of surfaceArray, which receives the surfaces added to the view.
        view.maxSurfaces = 64;
        view.surfaces = surfaceArray;
        view.scissor.x1 = view.scissor.y1 = 0;
        // The scissor bounds are inclusive, so 0 to 639 and 0 to 479 cover 640 x 480.
        view.scissor.x2 = 639;
        view.scissor.y2 = 479;
        vxMat3 identity(1, 0, 0, 0, 1, 0, 0, 0, 1);
        R_AxisToModelMatrix(identity, vxVec3(0, 0, 0), view.worldEntity.modelViewMatrix);
        tr.viewDef = &view;
        memset(&space, 0, sizeof(space));
        // The entity stands 100 units along x.
        R_AxisToModelMatrix(identity, vxVec3(100, 0, 0), space.modelMatrix);
        // Starts each test at the outermost level, whatever ran before.
        tr.guiRecursionLevel = 0;
    }
    void TearDown() override {
        // Restored here and not in the test that changes it, so a failed assertion cannot leave
        // GUIs switched off for later tests.
        cvarSystem->SetCVarString("r_skipGuiShaders", "0");
        tr.viewDef = nullptr;
        RenderSystemTest::TearDown();
        cvarSystem->SetCVarString("r_useVertexBuffers", "1");
    }
    // Builds a surface that refers to the caller's geometry and to the fixture's space. Both are
    // held by pointer, so the geometry must outlive the surface, and later changes to space still
    // take effect.
    drawSurf_t Surface(const triSurf_t* tri) {
        drawSurf_t ds;
        memset(&ds, 0, sizeof(ds));
        ds.geometry = tri;
        ds.viewEntity = &space;
        ds.material = whiteMaterial;
        return ds;
    }

    viewDef_t view;
    // Meaningful just for the first view.numSurfaces entries.
    drawSurf_t* surfaceArray[64];
    viewEntity_t space;
};

TEST_F(GuiSurfaceTest, TheVirtualScreenCoversTheSurface) {
    // A wall screen: s runs along +y over 64 units, t down from z = 48 to 0.
    QuadSurf q(vxVec3(0, 0, 48), vxVec3(0, 64, 0), vxVec3(0, 0, -48));
    drawSurf_t ds = Surface(&q.tri);
    // Set after the surface was built, which works because ds points at space. The GUI's own view
    // entity must take the flag over, as checked below.
    space.weaponDepth = true;
    RecordingGui gui;
    // Read first because the check is on the growth, not on the absolute value.
    const int guisBefore = tr.pc[24];
    R_RenderGuiSurf(&gui, &ds);
    ASSERT_EQ(gui.redrawTimes.size(), 1u);
    // The GUI runs on the view's time, set in SetUp.
    EXPECT_EQ(gui.redrawTimes[0], 4321);
    EXPECT_EQ(tr.pc[24], guisBefore + 1);
    EXPECT_EQ(tr.guiRecursionLevel, 0);
    // The GUI's picture must have moved on to the view and left the shared list empty. A single
    // surface without vertices counts as empty, since a cleared list may hold one.
    EXPECT_EQ(tr.guiModel->Surfaces().Num() == 0 || tr.guiModel->Surfaces()[0].numVerts == 0, true);

    ASSERT_EQ(view.numSurfaces, 1);
    const drawSurf_t* gs = view.surfaces[0];
    EXPECT_EQ(gs->material, whiteMaterial);
    EXPECT_TRUE(gs->viewEntity->weaponDepth);
    ASSERT_EQ(gs->geometry->numVerts, 4);
    // The vertices must also have been handed to the vertex cache, not just attached to the
    // geometry.
    EXPECT_NE(gs->geometry->ambientCache, nullptr);
    // Each corner of the virtual screen lands on the matching corner of the wall, moved with
    // the entity.
    for (int k = 0; k < 4; k++) {
        const vxDrawVert& v = gs->geometry->verts[k];
        vxVec3 world;
        // The vertices stay in virtual screen units, and the matrix of the GUI's own view entity
        // places them. The corner (640, 480) goes to (100, 64, 0): 100 from the entity, 64 along s
        // and 48 - 48 = 0 in z.
        R_LocalPointToGlobal(gs->viewEntity->modelMatrix, v.position, world);
        const vxVec3 want = vxVec3(100, 0, 48) + vxVec3(0, 64, 0) * (v.position.x / 640.0f) +
                            vxVec3(0, 0, -48) * (v.position.y / 480.0f);
        ExpectVec(world, want, "corner", 1e-3f);
    }
}

TEST_F(GuiSurfaceTest, NestingStopsAtFourLevelsAndTheSkipSetting) {
    QuadSurf q(vxVec3(0, 0, 48), vxVec3(0, 64, 0), vxVec3(0, 0, -48));
    drawSurf_t ds = Surface(&q.tri);
    RecordingGui gui;
    // The GUI shows itself on the same surface, so each redraw asks for another.
    gui.nested = &ds;
    R_RenderGuiSurf(&gui, &ds);
    // The fourth redraw still makes a fifth call, which must return without redrawing.
    EXPECT_EQ(gui.redrawTimes.size(), 4u);
    // The level has to unwind completely; a leftover count would shorten the nesting allowed to
    // the next GUI.
    EXPECT_EQ(tr.guiRecursionLevel, 0);

    for (const char* skip : {"1"}) {
        gui.redrawTimes.clear();
        cvarSystem->SetCVarString("r_skipGuiShaders", skip);
        R_RenderGuiSurf(&gui, &ds);
        EXPECT_TRUE(gui.redrawTimes.empty());
    }
    // Other values of the setting draw GUIs.
    cvarSystem->SetCVarString("r_skipGuiShaders", "2");
    // Without nesting a single redraw is expected, so the count speaks for the outer call alone.
    gui.nested = nullptr;
    R_RenderGuiSurf(&gui, &ds);
    EXPECT_EQ(gui.redrawTimes.size(), 1u);
}

TEST_F(GuiSurfaceTest, ADegenerateScreenDoesNotDisturbOtherSurfaces) {
    QuadSurf bad(vxVec3(0, 0, 48), vxVec3(0, 64, 0), vxVec3(0, 0, -48));
    // Corner 1 now shares the texture coordinates of corner 0, so the first triangle has no area
    // in texture space.
    bad.verts[1].texCoord.Set(0.0f, 0.0f);
    QuadSurf good(vxVec3(0, 0, 48), vxVec3(0, 64, 0), vxVec3(0, 0, -48));
    RecordingGui gui;
    drawSurf_t dsBad = Surface(&bad.tri);
    drawSurf_t dsGood = Surface(&good.tri);
    // The degenerate surface goes first, so that anything it left behind would show up in the good
    // one.
    R_RenderGuiSurf(&gui, &dsBad);
    R_RenderGuiSurf(&gui, &dsGood);
    // The degenerate screen is still added to the view; it is not dropped.
    ASSERT_EQ(view.numSurfaces, 2);
    // The degenerate screen's placement is all zero: everything collapses to the entity origin.
    for (int i = 0; i < 12; i++) {
        // Covers elements 0 to 11 of the matrix, leaving the last four out of the comparison.
        EXPECT_EQ(view.surfaces[0]->viewEntity->modelMatrix[i], 0.0f) << i;
    }
    vxVec3 corner;
    R_LocalPointToGlobal(view.surfaces[1]->viewEntity->modelMatrix, vxVec3(640, 480, 0), corner);
    ExpectVec(corner, vxVec3(100, 64, 0), "far corner");
}

// Records what the GUI commands ask of the manager.
class RecordingGuiManager : public vxNullGuiManager {
public:
    std::vector<int> reloads;  // 1 for all, 0 for changed files
    int lists = 0;

    void Reload(bool all) override { reloads.push_back(all ? 1 : 0); }
    // The interface makes this const, so the count is raised through a cast. That is well defined
    // as long as the manager itself is not a const object, as in the test below.
    void ListGuis() const override { const_cast<RecordingGuiManager*>(this)->lists++; }
};

TEST(GuiCommandsTest, ReloadGuisTakesAllInAnyCaseAndListGuisLists) {
    RecordingGuiManager manager;
    // Declared after the manager, so the global is put back before the manager is destroyed.
    vxScopedGlobal<vxUserInterfaceManager> install(userInterfaceManager, &manager);
    // The word all counts in either case. No argument, or a word that is not recognised, falls
    // back to checking for changed files.
    const struct {
        const char* line;
        int all;
        const char* printed;
    } cases[] = {
        {"reloadGuis ALL", 1, "Reloading all gui files...\n"},
        {"reloadGuis all", 1, "Reloading all gui files...\n"},
        {"reloadGuis", 0, "Checking for changed gui files...\n"},
        {"reloadGuis some", 0, "Checking for changed gui files...\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        manager.reloads.clear();
        // Drops the text printed by the previous case, since printed is compared as a whole.
        testCommon.Reset();
        vxCmdArgs args;
        args.TokenizeString(c.line, false);
        R_ReloadGuis_f(args);
        // Stops the test here if nothing was recorded, because the next line reads the first
        // element.
        ASSERT_EQ(manager.reloads.size(), 1u);
        EXPECT_EQ(manager.reloads[0], c.all);
        EXPECT_EQ(testCommon.printed, c.printed);
    }
    vxCmdArgs args;
    args.TokenizeString("listGuis", false);
    R_ListGuis_f(args);
    EXPECT_EQ(manager.lists, 1);
}

}  // namespace
