// The render window against recording doubles of the render world and the game-edit interface:
// construction values and the camera, the spawn keys of the scene build, the looping animation
// and the joints kept across a rebuild.
#include <cmath>
#include <string>
#include <vector>

#include "core/lib/Dict.h"
#include "tests/support/GameEditDouble.h"
#include "tests/support/ModelManagerDouble.h"
#include "tests/support/RenderWorldDouble.h"
#include "tests/ui/RecordingRenderSystem.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/WindowDump.h"
#include "ui/RenderWindow.h"

namespace {

// Three joints are what the animation test later expects as the joint count of a pose request.
class vxJointedModel : public vxModelDouble {
public:
    int NumJoints() const override { return 3; }
};

// Entities and views are copied as they arrive, so a test can read them after the call has
// returned. The copies are shallow: a pointer such as joints still refers to the caller's buffer.
class vxRecordingWorld : public vxRenderWorldDouble {
public:
    int inits = 0;
    std::vector<renderView_t> views;
    std::vector<renderEntity_t> added;
    renderEntity_t updated = {};
    // Succeeds whatever the map name, so the count tells how often the scene was built: 1 after
    // the first draw, 2 after a forced rebuild.
    bool InitFromMap(const char*) override {
        inits++;
        return true;
    }
    // The handle is the entity's index in the list, from 0. InitFromMap does not empty the list,
    // so an entity added after a rebuild gets the next number.
    int AddEntityDef(const renderEntity_t* re) override {
        added.push_back(*re);
        return static_cast<int>(added.size()) - 1;
    }
    void UpdateEntityDef(int, const renderEntity_t* re) override { updated = *re; }
    void RenderScene(const renderView_t* view) override { views.push_back(*view); }
};

// Hands out its own member as the world, so freeing must delete nothing. A free is counted when it
// names that same world.
class vxWorldRenderSystem : public vxRecordingRenderSystem {
public:
    vxRecordingWorld world;
    int allocated = 0;
    int freed = 0;
    vxRenderWorld* AllocRenderWorld() override {
        allocated++;
        return &world;
    }
    void FreeRenderWorld(vxRenderWorld* w) override { freed += w == &world; }
};

// Holds the buffer's address rather than its matrices, so a test can tell whether two poses used
// the same buffer.
struct vxPoseCall {
    int numJoints;
    vxJointMat* joints;
    int time;
};

class vxRecordingGameEdit : public vxGameEditDouble {
public:
    std::vector<vxDict> lights;
    std::vector<vxDict> entities;
    std::vector<vxPoseCall> poses;
    vxRenderModel* model = nullptr;
    // Its address serves as a non-null animation pointer. No vxMD5Anim lives there, so nothing may
    // read through it; AnimLength and ANIM_CreateAnimFrame ignore theirs.
    int animStandIn = 0;
    void ParseLightSpawnArgs(const vxDict* args, renderLight_t*) override { lights.push_back(*args); }
    void ParseEntitySpawnArgs(const vxDict* args, renderEntity_t* re) override {
        entities.push_back(*args);
        // An empty "model" value gives the entity a null model, whatever the fixture has set.
        re->hModel = args->GetString("model")[0] ? model : nullptr;
    }
    const vxMD5Anim* FindAnimByDef(const char* classname, const char* animname) override {
        return std::string(classname) == "char_test" && std::string(animname) == "idle"
                   ? reinterpret_cast<const vxMD5Anim*>(&animStandIn)
                   : nullptr;
    }
    // One fixed length, so an animation started at 5000 ends at 6000.
    int AnimLength(const vxMD5Anim*) override { return 1000; }
    void ANIM_CreateAnimFrame(const vxRenderModel*, const vxMD5Anim*, int numJoints, vxJointMat* frame, int time,
                              const vxVec3&, bool) override {
        poses.push_back({numJoints, frame, time});
    }
};

class RenderWindowTest : public vxGuiTest {
protected:
    RenderWindowTest() { edit.model = &model; }
    // The windows go while this fixture's doubles are still in place.
    ~RenderWindowTest() override { gui.SetDesktop(nullptr); }
    // Callers check the result for null. EXPECT_TRUE is used because gtest's ASSERT macros need a
    // function that returns void.
    vxRenderWindow* Load(const std::string& body) {
        EXPECT_TRUE(ParseGuiText(gui, &dc, "windowDef Desktop { rect 0, 0, 640, 480 renderDef R { " + body + " } }",
                                 "guis/test.gui"));
        vxWindowDrawEntry* e = desktop->FindChildByName("R");
        // The cast is unchecked and relies on R being written as a renderDef above.
        return e ? static_cast<vxRenderWindow*>(e->win) : nullptr;
    }
    // The time goes in first: the draw takes the view's time and the animation frame from it.
    void DrawAt(int time) {
        gui.SetTime(time);
        desktop->Redraw(0, 0);
    }

    vxJointedModel model;
    vxWorldRenderSystem render;
    // The guard is declared after its double. Members are destroyed in reverse, so the double
    // outlives the guard that points at it.
    vxScopedGlobal<vxRenderSystem> renderGuard{renderSystem, &render};
    vxRecordingGameEdit edit;
    vxScopedGlobal<vxGameEdit> editGuard{gameEdit, &edit};
    vxRecordingDrawContext dc;
};

TEST_F(RenderWindowTest, ConstructionValuesCameraAndSpawnKeys) {
    vxRenderWindow* w = Load("rect 10, 20, 200, 100 model \"models/box\"");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(render.allocated, 1);
    EXPECT_EQ(w->modelRotate.Value(), vxVec4(0, 0, 0, 0));
    EXPECT_EQ(w->viewOffset.Value(), vxVec4(-128, 0, 0, 1));
    // Variable names are found without regard to case.
    EXPECT_EQ(w->GetWinVarByName("MODELROTATE"), &w->modelRotate);
    EXPECT_EQ(w->GetWinVarByName("needsrender"), &w->needsRender);
    DrawAt(100);
    ASSERT_EQ(render.world.views.size(), 1u);
    const renderView_t& v = render.world.views[0];
    EXPECT_EQ(v.viewOrigin, vxVec3(-128, 0, 0));
    EXPECT_EQ(vxVec4(v.x, v.y, v.width, v.height), vxVec4(10, 20, 200, 100));
    EXPECT_FLOAT_EQ(v.fov_x, 90.0f);
    // The vertical angle follows from the rect's shape: 2 * atan(tan(45) * 100 / 200) is 53.1301
    // degrees.
    EXPECT_NEAR(v.fov_y, 53.1301f, 1e-3f);
    EXPECT_EQ(v.time, 100);
    ASSERT_EQ(edit.lights.size(), 1u);
    EXPECT_STREQ(edit.lights[0].GetString("classname"), "light");
    EXPECT_STREQ(edit.lights[0].GetString("name"), "light_1");
    EXPECT_STREQ(edit.lights[0].GetString("origin"), "-128 0 0");
    EXPECT_STREQ(edit.lights[0].GetString("_color"), "1 1 1");
    ASSERT_EQ(edit.entities.size(), 1u);
    EXPECT_STREQ(edit.entities[0].GetString("classname"), "func_static");
    EXPECT_STREQ(edit.entities[0].GetString("model"), "models/box");
    // This origin holds four numbers where the light's holds three, and the text must match
    // exactly.
    EXPECT_STREQ(edit.entities[0].GetString("origin"), "0 0 0 0");
    ASSERT_EQ(render.world.added.size(), 1u);
    // The draw clears the flag once the scene is built, so later frames reuse it.
    EXPECT_FALSE(w->needsRender);

    // A turn shows at the next frame without a rebuild; a new model waits for one.
    w->modelRotate = vxVec4(0, 90, 0, 0);
    w->modelName = "models/other";
    DrawAt(116);
    EXPECT_EQ(render.world.inits, 1);
    // A yaw of 90 degrees turns the forward row from (1, 0, 0) to (0, 1, 0).
    EXPECT_NEAR(render.world.updated.axis[0].y, 1.0f, 1e-6f);
    w->needsRender = true;
    DrawAt(132);
    EXPECT_EQ(render.world.inits, 2);
    EXPECT_STREQ(edit.entities.back().GetString("model"), "models/other");
}

// A missing model drops the entity but not the frame: the view is still rendered once.
TEST_F(RenderWindowTest, NoModelWarnsAndAddsNoEntity) {
    Load("rect 0, 0, 100, 100");
    DrawAt(16);
    EXPECT_TRUE(WarnedWith("Window 'R' in gui 'guis/test.gui': no model set"));
    EXPECT_TRUE(render.world.added.empty());
    EXPECT_EQ(render.world.views.size(), 1u);
}

TEST_F(RenderWindowTest, AnimationLoopsAndKeepsItsJointsAcrossRebuilds) {
    vxRenderWindow* w = Load("rect 0, 0, 100, 100 model \"models/char\" anim \"idle\" animClass \"char_test\"");
    ASSERT_NE(w, nullptr);
    // With a length of 1000, the frame time is 1000 - (end - now): at 5400 that is 400. The end
    // itself still shows the last frame, and the loop restarts one step past it, at 6001, with a
    // new end of 7001.
    struct Step {
        int time;
        int frameTime;
        int endTime;
    } steps[] = {{5000, 0, 6000}, {5400, 400, 6000}, {6000, 1000, 6000}, {6001, 0, 7001}, {6501, 500, 7001}};
    for (const Step& s : steps) {
        DrawAt(s.time);
        // Stops the test here, since back() on an empty vector is undefined.
        ASSERT_FALSE(edit.poses.empty());
        EXPECT_EQ(edit.poses.back().time, s.frameTime) << s.time;
        EXPECT_EQ(w->AnimEndTime(), s.endTime) << s.time;
    }
    vxJointMat* joints = edit.poses.back().joints;
    ASSERT_NE(joints, nullptr);
    EXPECT_EQ(edit.poses.back().numJoints, 3);

    // A rebuild clears the entity but not its pose buffer.
    w->needsRender = true;
    DrawAt(6600);
    EXPECT_EQ(render.world.inits, 2);
    EXPECT_EQ(edit.poses.back().numJoints, 3);
    EXPECT_EQ(edit.poses.back().joints, joints);
    // The entity handed to the world must point at the same buffer the pose was written to.
    EXPECT_EQ(render.world.updated.joints, joints);

    // The window frees its world; the joints go with it (LeakSanitizer checks).
    gui.SetDesktop(nullptr);
    EXPECT_EQ(render.freed, 1);
}

}  // namespace
