// The elevator on a three-floor shaft: the first-frame trip, GUI commands, touches, pauses,
// timed returns, blocks and saves.
#include "game/movers/Elevator.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/text/Lexer.h"
#include "game/entities/MoverEvents.h"
#include "tests/game/movers/BinaryMoverTestSupport.h"

namespace {

// Drives one lift through its trips by stepping the clock in 16 ms frames, then reads back its
// state, its floors and the due times of the events it has posted. Each test spawns the same shaft
// from keys. Where a known starting point is needed, frames run until the first trip to the start
// floor is over, because the lift refuses GUI commands while it travels. Commands, touches and
// blocks are then handed straight to the lift, and the target floor or a pending event shows what
// it decided.
class ElevatorTest : public BinaryMoverTest {
protected:
    // Floors 1, 2 and 3 at heights 0, 128 and 256.
    vxElevator* SpawnShaft(vxDict keys) {
        keys.Set("name", "lift");
        keys.Set("floorPos_1", "0 0 0");
        keys.Set("floorPos_2", "0 0 128");
        keys.Set("floorPos_3", "0 0 256");
        // Tests that give no move_time get 1. Their frame limits count on a trip fitting inside
        // them: 100 frames are 1600 ms and 200 frames are 3200 ms.
        if (!keys.FindKey("move_time")) {
            keys.Set("move_time", "1");
        }
        return SpawnBox<vxElevator>(keys);
    }
    void RunLiftFrames(vxElevator* lift, int count) {
        for (int i = 0; i < count; i++) {
            Advance(16);
            lift->Think();
        }
    }
    // Frames until the elevator rests at a floor again.
    int FramesUntilArrived(vxElevator* lift, int limit) {
        // A frame runs before the first look, so the smallest answer is 1; -1 means the limit ran
        // out.
        for (int i = 1; i <= limit; i++) {
            RunLiftFrames(lift, 1);
            // All three conditions must hold. A lift pausing at its floor has arrived but still
            // has its controls disabled, so it does not count as at rest here.
            if (!lift->ControlsDisabled() && lift->State() == ELEVATOR_READY && lift->LastCommand() == COMMAND_NONE) {
                return i;
            }
        }
        return -1;
    }
    // The result tells whether the command was understood, not whether a trip began: a floor that
    // does not exist still gives true.
    static bool Command(vxElevator* lift, const char* text) {
        vxLexer lex(text, static_cast<int>(strlen(text)), "gui");
        return lift->HandleSingleGuiCommand(lift, &lex);
    }
    static float Z(const vxElevator* lift) { return lift->GetPhysics()->GetOrigin().z; }
};

TEST_F(ElevatorTest, TheFirstFrameSendsItToItsStartFloor) {
    vxElevator* lift = SpawnShaft(Keys({{"floor", "2"}}));
    EXPECT_EQ(lift->Floors().Num(), 3);
    EXPECT_EQ(lift->Floors()[2].number, 3);
    // Before the first frame the lift is at no floor, which reads as 0, and that 0 becomes the
    // previous floor once it arrives.
    EXPECT_EQ(lift->CurrentFloor(), 0);
    EXPECT_EQ(lift->State(), ELEVATOR_START);
    RunLiftFrames(lift, 1);
    EXPECT_EQ(lift->State(), ELEVATOR_WAIT_DOORS);
    EXPECT_NE(FramesUntilArrived(lift, 200), -1);
    EXPECT_EQ(lift->CurrentFloor(), 2);
    EXPECT_EQ(lift->PreviousFloor(), 0);
    EXPECT_NEAR(Z(lift), 128.0f, 1e-3f);
}

// A floor whose place is not finite is no floor: the lift once travelled towards a NaN place.
TEST_F(ElevatorTest, AFloorAtAPlaceThatIsNotFiniteIsLeftOutWithAWarning) {
    vxElevator* lift = SpawnShaft(Keys({{"floor", "1"}, {"floorPos_4", "0 0 nan"}}));
    ASSERT_EQ(lift->Floors().Num(), 3);
    for (int i = 0; i < lift->Floors().Num(); i++) {
        EXPECT_NE(lift->Floors()[i].number, 4);
    }
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "entity 'lift': \"floorPos_4\" \"0 0 nan\" is not a number; the default is used");
}

TEST_F(ElevatorTest, ChangeFloorCommandsNeedANumberAndOpenTheDoorsAtTheCurrentFloor) {
    vxElevator* lift = SpawnShaft(Keys({{"floor", "1"}}));
    FramesUntilArrived(lift, 200);
    ASSERT_EQ(lift->CurrentFloor(), 1);
    // The rows run in order on one lift, so targetAfter is the running target. It stays 1 through
    // the refused and ignored commands, and the row that changes it has to come last.
    struct {
        const char* text;
        bool handled;
        int targetAfter;
    } rows[] = {
        {"changefloor", false, 1},  {";", false, 1}, {"", false, 1}, {"other 3", false, 1}, {"ChangeFloor 1", true, 1},
        {"changefloor 7", true, 1},  // no such floor: ignored
        {"changefloor 3", true, 3},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Command(lift, r.text), r.handled) << r.text;
        EXPECT_EQ(lift->TargetFloor(), r.targetAfter) << r.text;
    }
    EXPECT_EQ(lift->State(), ELEVATOR_WAIT_DOORS);
    // The command only puts the lift into its wait for the doors; the frame after it shuts the
    // controls.
    RunLiftFrames(lift, 1);
    EXPECT_TRUE(lift->ControlsDisabled());
    EXPECT_FALSE(Command(lift, "changefloor 2")) << "shut out while travelling";
    EXPECT_NE(FramesUntilArrived(lift, 200), -1);
    EXPECT_NEAR(Z(lift), 256.0f, 1e-3f);
}

TEST_F(ElevatorTest, OnlyPlayerTouchesCountAndOnlyTwoSecondsApart) {
    vxElevator* lift = SpawnShaft(Keys({{"floor", "1"}, {"trigger", "1"}, {"triggerFloor", "3"}}));
    FramesUntilArrived(lift, 200);
    lift->ClearActivityFlags(THINK_PHYSICS);
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    vxMover* other = SpawnBox<vxMover>(Keys({{"name", "other"}, {"origin", "500 0 0"}}));
    auto touch = [&](vxEntity* ent) {
        lift->ProcessEventNow2(&EV_Touch, vxEventArg(static_cast<const vxEntity*>(ent)),
                               vxEventArg(static_cast<const vxTraceResult*>(nullptr)));
    };
    // The first counted touch is 2000 ms after the last one, game time 0.
    game.time = 1999;
    // The clock is assigned directly, so no lift frame runs between the touches. At 1999 the gap
    // from 0 is 1 ms short.
    touch(player);
    EXPECT_EQ(lift->LastTouchTime(), 0);
    game.time = 2500;
    touch(other);
    EXPECT_EQ(lift->LastTouchTime(), 0) << "not a player";
    // Same moment as the refused touch of the other mover, so the toucher's type alone makes the
    // difference. The trip is posted 250 ms later, at 2750.
    touch(player);
    const int first = game.time;
    EXPECT_EQ(lift->LastTouchTime(), first);
    EXPECT_EQ(PostedAt(lift, &EV_Elevator_GotoFloor), first + 250);
    game.time = first + 1999;
    // The gap is measured from the last counted touch at 2500: 4499 is refused and leaves that
    // time unchanged, and 4500 is accepted.
    touch(player);
    EXPECT_EQ(lift->LastTouchTime(), first) << "1999 ms later";
    game.time = first + 2000;
    touch(player);
    EXPECT_EQ(lift->LastTouchTime(), first + 2000);
}

TEST_F(ElevatorTest, APauseFloorKeepsTheControlsShutAndTimedReturnsGoHome) {
    vxElevator* lift = SpawnShaft(
        Keys({{"floor", "2"}, {"pauseOnFloor", "2"}, {"pauseTime", "3"}, {"returnTime", "10"}, {"returnFloor", "1"}}));
    RunLiftFrames(lift, 1);
    // 100 frames are 1600 ms, enough for the trip but less than the pause of 3000 ms, so the wait
    // ends inside the pause.
    const int arrived = FramesUntilArrived(lift, 100);
    EXPECT_EQ(arrived, -1) << "paused: the controls stay shut";
    EXPECT_EQ(lift->CurrentFloor(), 2);
    EXPECT_TRUE(lift->ControlsDisabled());
    const int postArrival = PostedAt(lift, &EV_Elevator_PostArrival);
    ASSERT_NE(postArrival, -1);
    // Division rounds down and the extra frame carries the clock past the due time. With 100 ms
    // left, 100 / 16 + 1 = 7 frames, or 112 ms.
    RunLiftFrames(lift, (postArrival - game.time) / 16 + 1);
    EXPECT_FALSE(lift->ControlsDisabled());
    // Ten seconds after the frame that ran the arrival.
    const int home = PostedAt(lift, &EV_Elevator_GotoFloor);
    // The return is timed from the frame that ran the event, which can come up to 15 ms after its
    // due time.
    EXPECT_GE(home, postArrival + 10000);
    EXPECT_LT(home, postArrival + 10000 + 16);
}

TEST_F(ElevatorTest, ABlockedTripReturnsToThePreviousFloor) {
    vxElevator* lift = SpawnShaft(Keys({{"floor", "1"}}));
    FramesUntilArrived(lift, 200);
    lift->GotoFloor(3);
    // Ten frames are 160 ms, so the lift is still between floors when the block arrives.
    RunLiftFrames(lift, 10);
    ASSERT_EQ(lift->PreviousFloor(), 1);
    lift->ProcessEventNow2(&EV_TeamBlocked, vxEventArg(static_cast<const vxEntity*>(lift)),
                           vxEventArg(static_cast<const vxEntity*>(nullptr)));
    EXPECT_EQ(lift->TargetFloor(), 1);
    EXPECT_EQ(lift->State(), ELEVATOR_WAIT_DOORS);
}

TEST_F(ElevatorTest, SavesRestoreToTheSameBytesAndRefuseADamagedFloorCount) {
    vxElevator* lift = SpawnShaft(Keys({{"floor", "2"}, {"floorDoor_2", "door2"}}));
    RunLiftFrames(lift, 5);
    // The qualified calls name vxElevator's own Save and Restore and bypass virtual dispatch.
    auto write = [](vxSaveGame* savefile, vxClass* obj) { static_cast<vxElevator*>(obj)->vxElevator::Save(savefile); };
    auto read = [](vxRestoreGame* savefile, vxClass* obj) {
        static_cast<vxElevator*>(obj)->vxElevator::Restore(savefile);
    };
    const std::vector<char> saved = SaveRecords({lift}, write);
    EXPECT_EQ(RestoreAndSaveAgain(saved, read, write), saved);

    // The floor count sits at byte 4 + 4 + 10 + 4 = 22 and the state in the four bytes before it.
    // A field saved ahead of them moves both offsets.
    const size_t count = 4 + 4 + strlen("vxElevator") + 4;
    struct {
        size_t offset;
        int value;
        const char* error;
    } cases[] = {
        {count, 1000000, "bad count 1000000"},
        {count, -3, "bad count -3"},
        {count - 4, 3, "bad state 3"},
    };
    for (const auto& c : cases) {
        // Each case damages a fresh copy, so one bad value cannot hide the next.
        std::vector<char> broken = saved;
        memcpy(broken.data() + c.offset, &c.value, 4);
        const std::string error = ErrorOf([&] { RestoreAndSaveAgain(broken, read, write); });
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(ElevatorTest, AnOpenInnerDoorDelaysACallEveryHalfSecondUntilItCloses) {
    vxDoor* inner =
        SpawnBox<vxDoor>(Keys({{"name", "idoor"}, {"origin", "0 40 0"}, {"mins", "-16 -2 1"}, {"maxs", "16 2 60"}}));
    vxElevator* lift = SpawnShaft(Keys({{"floor", "1"}, {"innerdoor", "idoor"}}));
    ASSERT_EQ(lift->GetDoor("idoor"), inner);
    EXPECT_EQ(lift->GetDoor("lift"), nullptr) << "not a door";
    EXPECT_EQ(lift->GetDoor(""), nullptr);
    ASSERT_NE(FramesUntilArrived(lift, 200), -1);
    EXPECT_TRUE(inner->IsBoundTo(lift)) << "carried by the elevator";
    EXPECT_STREQ(inner->spawnArgs.GetString("snd_open", "x"), "");

    inner->Enable(true);
    inner->Open();
    ASSERT_NE(inner->GetMoveState(), AT_POS1);
    // The command is accepted although the open door holds the lift: only a retry 500 ms ahead is
    // posted, and the target stays 1.
    EXPECT_TRUE(Command(lift, "changefloor 3"));
    EXPECT_EQ(lift->TargetFloor(), 1) << "no trip yet";
    const int retry = PostedAt(lift, &EV_Elevator_GotoFloor);
    EXPECT_EQ(retry, game.time + 500);
    // Still open when the retry runs: it posts itself again.
    inner->Enable(false);
    RunLiftFrames(lift, (retry - game.time) / 16 + 1);
    const int again = PostedAt(lift, &EV_Elevator_GotoFloor);
    // The second retry counts from the frame that ran the first one, hence the window of one 16 ms
    // frame.
    EXPECT_GE(again, retry + 500);
    EXPECT_LT(again, retry + 516);
    EXPECT_EQ(lift->TargetFloor(), 1);
}

}  // namespace
