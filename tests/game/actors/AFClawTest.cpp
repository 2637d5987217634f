// The four-fingered claw: its hinges found by name, the steering events (waking the figure, or
// holding the fingers where they are), a constraint missing or of another kind, and its record.
#include <gtest/gtest.h>

#include <string>

#include "game/actors/AFClaw.h"
#include "game/physics/Physics_AF.h"
#include "tests/game/entities/AnimatedEntityTestSupport.h"

namespace {

// A palm on the figure's origin with four fingers hinged to it; `third` is the third joint's kind.
std::string ClawText(const char* third = "hinge") {
    // The text is put together from three parts: the settings with the palm, a body for each
    // finger, and a joint for each finger that ties it to the palm.
    std::string text =
        "articulatedFigure claw {\n  settings {\n    model \"figure\"\n    totalMass 20\n"
        "    contents corpse\n    clipMask solid, corpse\n    selfCollision 0\n  }\n"
        "  body \"palm\" {\n    joint \"origin\"\n    mod orientation\n"
        "    model box( ( -8, -8, -8 ), ( 8, 8, 8 ) )\n    origin ( 0, 0, 20 )\n    density 0.2\n"
        "    containedJoints \"origin\"\n  }\n";
    const char* joints[] = {"hips", "spine", "chest", "head"};
    // Runs parallel to the joint names above. The last finger also takes the eyelid, so that joint
    // moves with the head's body.
    const char* contained[] = {"hips", "spine", "chest", "head eyelid"};
    for (int i = 0; i < 4; i++) {
        text += std::string("  body \"finger") + std::to_string(i + 1) + "\" {\n    joint \"" + joints[i] +
                "\"\n    mod orientation\n    model box( ( -2, -2, -2 ), ( 2, 2, 2 ) )\n    origin joint( \"" +
                joints[i] + "\" )\n    density 0.2\n    containedJoints \"" + contained[i] + "\"\n  }\n";
    }
    for (int i = 0; i < 4; i++) {
        // Index 2 is the joint named "claw3", since the names count from 1. This is why the
        // failure test expects that name in its message.
        const std::string kind = i == 2 ? third : "hinge";
        text += "  " + kind + " \"claw" + std::to_string(i + 1) + "\" {\n    body1 \"finger" + std::to_string(i + 1) +
                "\"\n    body2 \"palm\"\n    anchor joint( \"" + joints[i] + "\" )\n";
        // The axis line is written for hinges alone; a ball and socket joint turns freely and gets
        // just its anchor.
        if (kind == "hinge") {
            text += "    axis ( 0, 1, 0 )\n";
        }
        text += "  }\n";
    }
    return text + "}\n";
}

class AFClawTest : public AnimatedEntityTest {
protected:
    // The figures have clip models, so the clip world must be up before a claw is spawned.
    AFClawTest() { game.clip.Init(); }
    // The entities are removed while the clip world still exists, because their clip models are
    // part of it. Shutting it down first would leave the entities to free those models afterwards.
    ~AFClawTest() override {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        game.clip.Shutdown();
    }

    // The figure is defined before the spawn because spawning looks it up by name. Tests that
    // spawn different texts pass different figure names, while the entity is called "claw" in all
    // of them, as the error messages expect.
    vxAFEntity_ClawFourFingers* SpawnClaw(const char* figure, const std::string& text) {
        animDecls.DefineFigure(figure, text);
        return Spawn<vxAFEntity_ClawFourFingers>(
            Keys({{"name", "claw"}, {"model", "figure"}, {"articulatedFigure", figure}}));
    }
    // A finger without steering gives -999, an angle no test sets, so a missing steering shows as
    // a failed comparison and not as a null pointer read.
    static float SteerAngle(const vxAFConstraint_Hinge* finger) {
        return finger->steering ? finger->steering->steerAngle : -999.0f;
    }
};

TEST_F(AFClawTest, TheFingersAreTheFourHingesAndTheEventsSteerThem) {
    vxAFEntity_ClawFourFingers* claw = SpawnClaw("claw", ClawText());
    ASSERT_NE(claw, nullptr);
    for (int i = 0; i < 4; i++) {
        ASSERT_NE(claw->Finger(i), nullptr);
        EXPECT_EQ(std::string(claw->Finger(i)->GetName().c_str()), "claw" + std::to_string(i + 1));
    }
    EXPECT_EQ(claw->PhysicsObject(), claw->GetAFPhysics());
    EXPECT_TRUE(claw->entityFlags.takedamage);

    // Put to rest first, so that being awake after the event can only be the event's doing. The
    // same is done before the stop event, where the figure must still be at rest afterwards.
    claw->GetAFPhysics()->PutToRest();
    claw->ProcessEventNow1(&EV_SetFingerAngle, 30.0f);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(SteerAngle(claw->Finger(i)), 30.0f) << i;
        EXPECT_EQ(claw->Finger(i)->steering->steerSpeed, 0.5f) << i;
    }
    EXPECT_FALSE(claw->GetAFPhysics()->IsAtRest()) << "woken";

    claw->GetAFPhysics()->PutToRest();
    claw->ProcessEventNow(&EV_StopFingers);
    for (int i = 0; i < 4; i++) {
        // Stopping steers each finger toward the angle its hinge has at that moment, which
        // replaces the 30 set above.
        EXPECT_EQ(SteerAngle(claw->Finger(i)), claw->Finger(i)->GetAngle()) << "held where it is";
    }
    EXPECT_TRUE(claw->GetAFPhysics()->IsAtRest()) << "not woken";
}

TEST_F(AFClawTest, AMissingFingerOrOneOfAnotherKindIsFatal) {
    // The third constraint exists under the right name but is no hinge, and it is reported with
    // the same message as one that is missing.
    EXPECT_EQ(ErrorOf([&] { SpawnClaw("ball", ClawText("ballAndSocketJoint")); }),
              "vxClaw_FourFingers 'claw': can't find claw constraint 'claw3'");
    std::string threeFingers = ClawText();
    // The quotes are part of the search, which makes the match 7 characters long. The bodies are
    // called "finger2" and the like, so the first match is the name of the constraint.
    const size_t at = threeFingers.find("\"claw2\"");
    threeFingers.replace(at, 7, "\"thumb\"");
    EXPECT_EQ(ErrorOf([&] { SpawnClaw("three", threeFingers); }),
              "vxClaw_FourFingers 'claw': can't find claw constraint 'claw2'");
}

TEST_F(AFClawTest, TheRecordKeepsTheFingersSteering) {
    vxAFEntity_ClawFourFingers* claw = SpawnClaw("claw", ClawText());
    ASSERT_NE(claw, nullptr);
    claw->ProcessEventNow1(&EV_SetFingerAngle, 25.0f);
    const std::vector<char> bytes = SavedRecord(*claw);
    // The steering is moved away from the saved angle, so the 25 found after the restore must come
    // from the record and not from what the claw already had.
    claw->ProcessEventNow1(&EV_SetFingerAngle, -10.0f);
    RestoreRecord(*claw, bytes);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(SteerAngle(claw->Finger(i)), 25.0f) << i;
    }
    EXPECT_EQ(SavedRecord(*claw), bytes);
}

}  // namespace
