// The figure's debug drawing against a recording render world, and its timing lines on a fake
// clock.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "core/lib/Color.h"
#include "framework/Sys.h"
#include "tests/game/physics/PhysicsAFTestSupport.h"
#include "tests/support/RenderWorldDouble.h"

namespace {

// One line per cone, arrow and text: "cone", "arrow r g b", "text <text> scale".
class vxDebugRecordingWorld : public vxRenderWorldDouble {
public:
    // Kept in drawing order; the tests compare the whole list, so an extra or misplaced call fails
    // too.
    std::vector<std::string> calls;
    void DebugArrow(const vxVec4& color, const vxVec3&, const vxVec3&, int, const int) override {
        calls.push_back(std::string("arrow ") + color.ToString(0));
    }
    void DebugCone(const vxVec4& color, const vxVec3&, const vxVec3&, float, float, const int) override {
        calls.push_back(std::string("cone ") + color.ToString(0));
    }
    void DrawText(const char* text, const vxVec3&, float scale, const vxVec4&, const vxMat3&, const int, const int,
                  bool) override {
        // std::to_string writes six decimals, so 0.08 becomes "0.080000" and the first four
        // characters are kept.
        calls.push_back(std::string("text ") + text + " " + std::to_string(scale).substr(0, 4));
    }
};

// Each reading of the clock is one millisecond later than the last.
class vxTickingSys : public vxSys {
public:
    unsigned int ticks = 0;
    void DebugPrintf(const char*, ...) override {}
    void DebugVPrintf(const char*, va_list) override {}
    // The first reading is 0, and the difference between two readings depends only on how many
    // were taken, never on the speed of the machine.
    unsigned int GetClockTicks() override { return ticks++; }
    int GetProcessorId() override { return 0; }
    const char* GetProcessorString() override { return "test"; }
    void FPU_SetFTZ(bool) override {}
    void FPU_SetDAZ(bool) override {}
    const char* FPU_GetState() override { return ""; }
    bool FPU_StackIsEmpty() override { return true; }
    bool LockMemory(void*, int) override { return true; }
    bool UnlockMemory(void*, int) override { return true; }
    uintptr_t LoadLibrary(const char*) override { return 0; }
    void* GetLibraryProc(uintptr_t, const char*) override { return nullptr; }
    void UnloadLibrary(uintptr_t) override {}
    void LibraryFileName(const char*, char* buffer, int) override { buffer[0] = '\0'; }
    sysEvent_t GenerateMouseButtonEvent(int, bool) override { return sysEvent_t(); }
    sysEvent_t GenerateMouseMoveEvent(int, int) override { return sysEvent_t(); }
    sysEvent_t GenerateValuePairEvent(int, int) override { return sysEvent_t(); }
    void OpenURL(const char*, bool) override {}
    void StartProcess(const char*, bool) override {}
};

// Points the global render world and system interface at the recording doubles for the length of a
// test, so DebugDraw and the timing code run unchanged against them.
class PhysicsAFDebugTest : public PhysicsAFFigureTest {
protected:
    PhysicsAFDebugTest() : installedWorld(gameRenderWorld, &world), installedSys(sys, &clock) {}
    // These variables are global and some tests leave theirs switched on, so all that the tests
    // here may touch are put back, even after a failed ASSERT.
    ~PhysicsAFDebugTest() override {
        for (vxCVar* v : {&af_showBodies, &af_showBodyNames, &af_showMass, &af_showTotalMass, &af_showConstraints,
                          &af_showPrimaryOnly, &af_showConstraintNames, &af_showTrees, &af_showActive,
                          &af_showConstrainedBodies, &af_showInertia}) {
            v->SetBool(false);
        }
        af_highlightBody.SetString("");
        af_highlightConstraint.SetString("");
        af_showTimings.SetInteger(0);
    }

    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& c : world.calls) {
            // Adds 1 for a call that starts with the prefix and 0 otherwise; a call shorter than
            // the prefix simply does not match.
            n += c.compare(0, prefix.size(), prefix) == 0;
        }
        return n;
    }

    vxDebugRecordingWorld world;
    vxTickingSys clock;
    // Declared after the world and the clock: members are destroyed in reverse order, so these two
    // go while the objects they refer to still exist.
    vxScopedGlobal<vxRenderWorld> installedWorld;
    vxScopedGlobal<vxSys> installedSys;
};

// Three links have two joints, hence three body texts but two arrows and two joint names. The
// total mass is the sum of the links, 3 * 1.28 = 3.84.
TEST_F(PhysicsAFDebugTest, TextsTreesAndHighlights) {
    AddChain(3, 40);
    // No step is run here, so the trees must be built by hand before they can be drawn.
    af->BuildTrees();
    struct Case {
        const char* what;
        vxCVar* cvar;
        std::vector<std::string> calls;
    } cases[] = {
        {"names", &af_showBodyNames, {"text link0 0.08", "text link1 0.08", "text link2 0.08"}},
        {"masses", &af_showMass, {"text \n1.28 0.08", "text \n1.28 0.08", "text \n1.28 0.08"}},
        {"total mass", &af_showTotalMass, {"text \n3.84 0.15"}},
        {"trees", &af_showTrees, {"arrow 1 1 0 1", "arrow 1 1 0 1"}},
        {"active trees", &af_showActive, {"arrow 1 1 0 1", "arrow 1 1 0 1"}},
        {"constraint names", &af_showConstraintNames, {"text joint1 0.08", "text joint2 0.08"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.calls.clear();
        c.cvar->SetBool(true);
        af->DebugDraw();
        // Switched off before the comparison, so each row draws with its own variable alone.
        c.cvar->SetBool(false);
        EXPECT_EQ(world.calls, c.calls);
    }

    // A resting figure's trees show only with af_showTrees.
    af->PutToRest();
    af_showActive.SetBool(true);
    world.calls.clear();
    af->DebugDraw();
    EXPECT_TRUE(world.calls.empty());
    af_showActive.SetBool(false);

    // Upper case on purpose: names match regardless of case. The highlight works with all show
    // variables off and draws only the named joint.
    af_highlightConstraint.SetString("JOINT2");
    world.calls.clear();
    af->DebugDraw();
    EXPECT_EQ(world.calls, std::vector<std::string>({"cone 1 1 0 1"}));

    af_highlightBody.SetString("nobody");
    af_highlightConstraint.SetString("");
    // Bodies are drawn through the collision model code, whose colour is set by a console
    // variable, so the check looks there and not in the world's calls. An unknown name must leave
    // it unset.
    game.cvars.clear();
    af->DebugDraw();
    EXPECT_TRUE(game.cvars.empty());
    af_highlightBody.SetString("LINK1");
    af->DebugDraw();
    EXPECT_EQ(game.cvars["cm_drawColor"], "1 0 0 1");
}

// Arrows link bodies within a tree, so a lone body has none.
TEST_F(PhysicsAFDebugTest, SingleBodyTreeDrawsNoArrow) {
    AddBox("solo", vxVec3(0, 0, 40), vxVec3(2, 2, 2));
    af->BuildTrees();
    af_showTrees.SetBool(true);
    af->DebugDraw();
    EXPECT_EQ(Count("arrow"), 0);
}

TEST_F(PhysicsAFDebugTest, TimingLinePerFigure) {
    AddChain(2, 40);
    Wake();
    af_showTimings.SetInteger(1);
    // Drops earlier output, so the text compared below comes from this one step.
    game.printed.clear();
    Run(1);
    ASSERT_FALSE(game.printed.empty());
    EXPECT_EQ(game.printed.compare(0, 14, "   ragdoll_1: "), 0) << game.printed;
    EXPECT_NE(game.printed.find(" pc  3, "), std::string::npos) << game.printed;
    EXPECT_NE(game.printed.find(" ac "), std::string::npos) << game.printed;
}

// Three figures step every frame: the first of a frame prints the sums since the last reset.
TEST_F(PhysicsAFDebugTest, OneTimingLinePerFrame) {
    std::vector<std::unique_ptr<vxPhysics_AF>> figures;
    for (int i = 0; i < 3; i++) {
        figures.emplace_back(new vxPhysics_AF());
        vxAFBody* b = Box(("b" + std::to_string(i)).c_str(), vxVec3(i * 20.0f, 0, 40), vxVec3(2, 2, 2));
        figures.back()->AddBody(b);
        // A figure that came to rest would stop stepping and drop out of the counts.
        figures.back()->comeToRest = false;
        figures.back()->enableCollision = false;
    }
    af_showTimings.SetInteger(2);
    // The sums are global; figures stepped by earlier tests would otherwise be counted in the
    // first line.
    afTimings = vxAFTimings();
    std::vector<std::string> lines;
    for (int frame = 1; frame <= 3; frame++) {
        game.printed.clear();
        for (auto& f : figures) {
            // All three figures of a frame get the same end time, which moves on by one step with
            // the next frame.
            f->Evaluate(AF_STEP_MSEC, frame * AF_STEP_MSEC);
        }
        lines.push_back(game.printed);
    }
    // The first figure prints when only it has been counted. The other two add to the fresh sums,
    // and the first figure of the next frame makes it 2 + 1 = 3.
    EXPECT_EQ(lines[0].compare(0, 6, "af 1: "), 0) << lines[0];
    EXPECT_EQ(lines[1].compare(0, 6, "af 3: "), 0) << lines[1];
    EXPECT_EQ(lines[2].compare(0, 6, "af 3: "), 0) << lines[2];
    // The first newline is also the last character, so the frame printed exactly one line.
    EXPECT_EQ(lines[1].find('\n'), lines[1].size() - 1);
}

}  // namespace
