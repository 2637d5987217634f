// Trail wrappers: the trail's start, fade and restart by activation, the points fed each frame,
// hiding, and the trail's number in the save.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "core/math/Matrix.h"
#include "game/entities/TrailWrapper.h"
#include "game/gamesys/Event.h"
#include "game/items/TrailManager.h"
#include "game/physics/Physics.h"
#include "tests/game/entities/MapEntityTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

// A trail that notes its calls; running and fading follow them as a generator's would.
class vxRecordingTrail : public vxTrailGenerator {
public:
    // Note writes through this pointer without a check, so the owner must set it before any call
    // is made on the trail.
    Calls* log = nullptr;
    bool running = false;
    bool fading = false;

    void StartFromDef(const char* defName) override {
        Note(std::string("start ") + defName);
        running = true;
        fading = false;
    }
    // Clearing the fading flag matters: the wrapper's next activation must see a running trail and
    // fade it, not restart it again.
    void Restart() override {
        Note("restart");
        running = true;
        fading = false;
    }
    // A fading trail still counts as running. The wrapper has to ask about both states to tell a
    // fade in progress from normal running.
    void FadeOut() override {
        Note("fade");
        fading = true;
    }
    void Disable() override {
        Note("disable");
        running = false;
        fading = false;
    }
    // Default stream formatting drops trailing zeros, so points read like "add 5 0 2.5 / ...".
    void AddPoints(const vxVec3& first, const vxVec3& second) override {
        std::ostringstream out;
        out << "add " << first.x << " " << first.y << " " << first.z << " / " << second.x << " " << second.y << " "
            << second.z;
        Note(out.str());
    }
    void RemovePoints() override { Note("remove"); }
    bool IsRunning() const override { return running; }
    bool IsFading() const override { return fading; }

private:
    void Note(const std::string& text) { log->push_back(text); }
};

// A pool of a few trails numbered from 100.
class vxRecordingTrailManager : public vxTrailManager {
public:
    // One log for the manager and its trails, so the order between a trail's calls and its release
    // is kept.
    Calls calls;
    vxRecordingTrail trails[2];
    // Marks the slots handed out by AllocateTrail; FreeTrail clears the mark again.
    bool used[2] = {};

    vxRecordingTrailManager() {
        // The trails write to the manager's own log, which therefore lives as long as they do.
        for (vxRecordingTrail& trail : trails) {
            trail.log = &calls;
        }
    }
    void Init() override {}
    void Reset() override {}
    void Think() override {}
    void FreeLeftoverTrails() override {}
    void Shutdown() override {}
    void Save(vxSaveGame*) const override {}
    void Restore(vxRestoreGame*) override {}
    // The lowest free slot goes first: the first wrapper gets trail 100, the second 101, and a
    // third gets null until one is freed.
    vxTrailGenerator* AllocateTrail() override {
        for (int i = 0; i < 2; i++) {
            if (!used[i]) {
                used[i] = true;
                return &trails[i];
            }
        }
        return nullptr;
    }
    // A null trail is noted as "free none" and then matches no slot, so it releases nothing.
    void FreeTrail(vxTrailGenerator* trail) override {
        calls.push_back(trail ? "free " + std::to_string(GetTrailUID(trail)) : "free none");
        for (int i = 0; i < 2; i++) {
            if (trail == &trails[i]) {
                used[i] = false;
            }
        }
    }
    // The number is 100 plus the slot. Null or an unknown trail gives 0, which FindTrailByUID
    // turns back into null.
    int GetTrailUID(const vxTrailGenerator* trail) const override {
        for (int i = 0; i < 2; i++) {
            if (trail == &trails[i]) {
                return 100 + i;
            }
        }
        return 0;
    }
    // The reverse of GetTrailUID. The method is const but returns a trail that can be changed,
    // hence the cast.
    vxTrailGenerator* FindTrailByUID(int uid) const override {
        return uid == 100 || uid == 101 ? const_cast<vxRecordingTrail*>(&trails[uid - 100]) : nullptr;
    }
};

class TrailWrapperTest : public MapEntityTest {
protected:
    TrailWrapperTest() { game.trailManager = &trails; }
    // The destructor body runs before the member trails is destroyed, so the game is not left
    // pointing at a dead manager.
    ~TrailWrapperTest() override { game.trailManager = nullptr; }

    vxTrailWrapper* SpawnTrail(vxDict keys) {
        // The default name is what the expected warnings quote; a name given by the test is kept.
        if (!keys.FindKey("name")) {
            keys.Set("name", "ribbon");
        }
        return Spawn<vxTrailWrapper>(keys);
    }
    void Activate(vxEntity* ent) { ent->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr)); }
    void Remove(vxEntity* ent) { game.RemoveEntity(ent->entityNumber); }

    vxRecordingTrailManager trails;
};

TEST_F(TrailWrapperTest, ActivationStartsFadesAndRestarts) {
    vxTrailWrapper* ent = SpawnTrail(Keys({{"def_trail", "trails/smoke"}}));
    ASSERT_NE(ent, nullptr);
    EXPECT_EQ(ent->Trail(), nullptr) << "not started at spawn";
    EXPECT_EQ(ent->TrailSize(), 25);
    EXPECT_EQ(ent->PhysicsObject()->GetContents(), 0);
    EXPECT_EQ(ent->PhysicsObject()->GetBounds(), vxBounds(vxVec3(-4, -4, -4), vxVec3(4, 4, 4)));

    Activate(ent);  // start
    Activate(ent);  // running: fade
    Activate(ent);  // fading: restart
    // Plays a trail that ran out with no call from the wrapper.
    trails.trails[0].running = false;
    Activate(ent);  // ended by itself: restart
    // Four activations give five entries, because the first one both starts the trail from its
    // definition and restarts it.
    EXPECT_EQ(trails.calls, (Calls{"start trails/smoke", "restart", "fade", "restart", "restart"}));
    EXPECT_TRUE(ent->thinkFlags & THINK_LOGIC);

    Remove(ent);
    // The wrapper hands its trail back to the pool when it is removed; otherwise the slot would
    // stay taken.
    EXPECT_EQ(trails.calls.back(), "free 100");
}

TEST_F(TrailWrapperTest, FeedsPointsWhileMovingAndShrinksWhileStill) {
    vxTrailWrapper* ent = SpawnTrail(
        Keys({{"def_trail", "trails/smoke"}, {"startActive", "1"}, {"trailSize", "10"}, {"origin", "0 0 0"}}));
    EXPECT_EQ(trails.calls, (Calls{"start trails/smoke", "restart"}));
    trails.calls.clear();
    ent->PhysicsObject()->SetOrigin(vxVec3(5, 0, 0));
    ent->PhysicsObject()->SetAxis(vxAngles(0, 0, 90).ToMat3());  // up turns towards -y
    // The wrapper moved 5 units from the last points at the origin, so this think adds points. The
    // next one finds no movement and removes some.
    ent->Think();
    ent->Think();
    ent->PhysicsObject()->SetOrigin(vxVec3(5, 0, 1));  // exactly 1: not more than the threshold
    ent->Think();
    // From z 0 or from z 1, the step to 2.5 is more than 1, so points are added again.
    ent->PhysicsObject()->SetOrigin(vxVec3(5, 0, 2.5f));
    ent->Think();
    ASSERT_EQ(trails.calls.size(), 4u);
    // The ten characters cover the verb and the first point. The second point comes from a rotated
    // axis and may carry rounding noise.
    EXPECT_EQ(trails.calls[0].substr(0, 10), "add 5 0 0 ");
    EXPECT_EQ(trails.calls[1], "remove");
    EXPECT_EQ(trails.calls[2], "remove");
    EXPECT_EQ(trails.calls[3].substr(0, 12), "add 5 0 2.5 ");
    const vxVec3 up = ent->PhysicsObject()->GetAxis()[2];
    std::ostringstream second;
    // The second point is the origin plus trailSize times the up axis. Computing it from the same
    // axis with the same stream formatting gives the same rounding as the log.
    second << "/ " << 5 + 10 * up.x << " " << 10 * up.y << " " << 2.5f + 10 * up.z;
    EXPECT_NE(trails.calls[3].find(second.str()), std::string::npos) << trails.calls[3];

    // A trail that ended stops the thinking.
    trails.trails[0].running = false;
    ent->Think();
    EXPECT_FALSE(ent->thinkFlags & THINK_LOGIC);
}

// The first think compares against the last points, which start at the origin: a wrapper that
// stands still there feeds nothing (before, they were left unset and the first think read
// whatever the memory held).
TEST_F(TrailWrapperTest, AWrapperStillAtTheOriginFeedsNothingOnItsFirstThink) {
    // The origin is about 0.71 units from 0 0 0, under the threshold of 1, and a trailSize of 0
    // puts the second point on the first.
    vxTrailWrapper* ent = SpawnTrail(
        Keys({{"def_trail", "trails/smoke"}, {"startActive", "1"}, {"trailSize", "0"}, {"origin", "0.5 0 -0.5"}}));
    trails.calls.clear();
    ent->Think();
    EXPECT_EQ(trails.calls, (Calls{"remove"}));
}

TEST_F(TrailWrapperTest, HidingDisablesAndShowingRestarts) {
    vxTrailWrapper* ent = SpawnTrail(Keys({{"def_trail", "trails/smoke"}, {"startActive", "1"}}));
    trails.calls.clear();
    ent->Hide();
    EXPECT_FALSE(ent->thinkFlags & THINK_LOGIC);
    ent->Show();
    // Showing restarts the trail it already has, with no second "start" and no new slot from the
    // pool.
    EXPECT_EQ(trails.calls, (Calls{"disable", "restart"}));
    EXPECT_TRUE(ent->thinkFlags & THINK_LOGIC);
}

TEST_F(TrailWrapperTest, WithoutADefinitionEachStartWarns) {
    vxTrailWrapper* ent = SpawnTrail(Keys({{"startActive", "1"}}));
    Activate(ent);
    // The first warning comes from startActive at spawn, the second from the activation: a failed
    // start is tried again.
    EXPECT_EQ(game.warnings, (Calls{"vxTrailWrapper 'ribbon' has not trail defined! ",
                                    "vxTrailWrapper 'ribbon' has not trail defined! "}));
    EXPECT_EQ(ent->Trail(), nullptr);
    EXPECT_FALSE(ent->thinkFlags & THINK_LOGIC);
    ent->Hide();  // nothing to stop
    Remove(ent);
    // Removal frees even when there is no trail, and Hide logged no "disable" before it.
    EXPECT_EQ(trails.calls, (Calls{"free none"}));
}

TEST_F(TrailWrapperTest, AFullPoolLeavesNoTrail) {
    SpawnTrail(Keys({{"name", "a"}, {"def_trail", "a"}, {"startActive", "1"}}));
    SpawnTrail(Keys({{"name", "b"}, {"def_trail", "b"}, {"startActive", "1"}}));
    vxTrailWrapper* third = SpawnTrail(Keys({{"def_trail", "c"}, {"startActive", "1"}}));
    // The two wrappers before it hold both slots. The third gets null, does not think, and gives
    // no warning.
    EXPECT_EQ(third->Trail(), nullptr);
    EXPECT_FALSE(third->thinkFlags & THINK_LOGIC);
    EXPECT_TRUE(game.warnings.empty());
}

TEST_F(TrailWrapperTest, TheSaveCarriesTheTrailsNumber) {
    // Takes trail 100 first, so the wrapper under test holds 101 and a restore that picked the
    // first slot would be noticed.
    SpawnTrail(Keys({{"name", "a"}, {"def_trail", "a"}, {"startActive", "1"}}));
    vxTrailWrapper* ent = SpawnTrail(Keys({{"def_trail", "b"}, {"startActive", "1"}, {"trailSize", "7"}}));
    const std::vector<char> saved = SavedRecord(*ent);
    vxTrailWrapper restored;
    RestoreRecord(restored, saved);
    // The record holds the number 101, not a pointer; the manager turns it back into its second
    // trail.
    EXPECT_EQ(restored.Trail(), &trails.trails[1]);
    EXPECT_EQ(restored.TrailSize(), 7);
    EXPECT_EQ(SavedRecord(restored), saved);

    // A wrapper without a trail must survive the round trip too, with null on both sides.
    vxTrailWrapper none;
    const std::vector<char> empty = SavedRecord(none);
    vxTrailWrapper restoredNone;
    RestoreRecord(restoredNone, empty);
    EXPECT_EQ(restoredNone.Trail(), nullptr);
    EXPECT_EQ(SavedRecord(restoredNone), empty);
}

}  // namespace
