// The two-position mover: teams, activation and reversal, the rest-time keys, saves and snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "game/entities/MoverEvents.h"
#include "game/gamesys/Event.h"
#include "game/movers/Trigger.h"
#include "tests/game/movers/BinaryMoverTestSupport.h"

namespace {

// Spawns two-position movers as boxes, activates them, steps 16 ms frames and compares the states,
// positions, sounds and saved bytes with values worked out by hand. Most numbers rest on the
// lift's move of 160 units in 1600 ms, which is 100 frames; a move started by an activation begins
// one tic later, so its arrival is seen on frame 101. The save tests hand the two static record
// functions to the support header's save and restore helpers, then corrupt single words of the
// bytes. The snapshot test builds a message by hand to carry state values that a mover would not
// send.
class MoverBinaryTest : public BinaryMoverTest {
protected:
    // A mover that rises 160 units in 1600 ms.
    vxMover_Binary* SpawnLift(vxDict keys) {
        // The box is 32 units a side unless the keys give bounds.
        vxMover_Binary* mover = SpawnBox<vxMover_Binary>(keys);
        // Read after the spawn, so the lift rises from wherever the origin key put it.
        const vxVec3 origin = mover->GetPhysics()->GetOrigin();
        // 160 units at 100 a second is 1600 ms, exactly 100 frames of 16 ms, so no rounding enters
        // the frame counts below.
        mover->InitBySpeed(origin, origin + vxVec3(0, 0, 160), 100.0f, 0.0f, 0.0f);
        return mover;
    }
    // Frames until the mover's state changes from the one it has; at most limit frames.
    int FramesUntilStateChanges(const vxMover_Binary* mover, int limit) {
        // The state is taken before the first frame, so a change made by an activation just before
        // the call is the starting point, not the change waited for.
        const int state = mover->GetMoveState();
        for (int i = 1; i <= limit; i++) {
            RunFrames(1);
            if (mover->GetMoveState() != state) {
                return i;
            }
        }
        // Reached when the state held for the whole limit; since a real count starts at 1, callers
        // can test for -1.
        return -1;
    }
    static void WriteMover(vxSaveGame* savefile, vxClass* obj) {
        // The qualified name calls exactly this class's Save, without virtual dispatch. The cast
        // is unchecked, so the object must be a two-position mover.
        static_cast<vxMover_Binary*>(obj)->vxMover_Binary::Save(savefile);
    }
    static void ReadMover(vxRestoreGame* savefile, vxClass* obj) {
        // Reads what WriteMover wrote, again without virtual dispatch, so both sides cover the
        // same fields.
        static_cast<vxMover_Binary*>(obj)->vxMover_Binary::Restore(savefile);
    }
};

TEST_F(MoverBinaryTest, ATeamOfThreeInAnySpawnOrderMovesAsOneAndOnlyItsMasterSounds) {
    const char* names[3] = {"a", "b", "c"};
    // Must start in ascending order: next_permutation stops once it wraps round to it, which gives
    // all six spawn orders.
    int order[3] = {0, 1, 2};
    do {
        vxMover_Binary* movers[3];
        for (int i = 0; i < 3; i++) {
            const int which = order[i];
            const std::string x = std::to_string(which * 100);
            // Stored by name, not by spawn order, so order[0] still finds the first one spawned.
            // The differing case of the team key checks that team names match regardless of case.
            movers[which] = SpawnLift(Keys({{"name", names[which]},
                                            {"origin", (x + " 0 0").c_str()},
                                            {"team", which == 1 ? "LIFT" : "lift"},
                                            {"snd_open", "open"},
                                            {"snd_close", "close"},
                                            {"snd_opened", "opened"},
                                            {"wait", "1"}}));
        }
        vxMover_Binary* master = movers[order[0]];
        const std::string context = std::string(names[order[0]]) + names[order[1]] + names[order[2]];
        for (vxMover_Binary* m : movers) {
            EXPECT_EQ(m->MoveMaster(), master) << context;
        }
        int chained = 0;
        // Follows the chain from its head; a count of 3 shows that no insertion dropped a member.
        for (vxMover_Binary* m = master; m; m = m->MoveNext()) {
            chained++;
        }
        EXPECT_EQ(chained, 3) << context;

        // Any member starts all three in the same tic.
        Activate(movers[order[2]]);
        for (vxMover_Binary* m : movers) {
            EXPECT_EQ(m->GetMoveState(), MOVING_TO_POS2) << context;
            // The activation only sets the start time, one tic ahead, and it must be the same for
            // the whole team.
            EXPECT_EQ(m->StateTime(), game.time + 16) << context;
        }
        EXPECT_EQ(FramesUntilStateChanges(movers[0], 200), 101) << context << ": 1600 ms from the next tic";
        for (vxMover_Binary* m : movers) {
            EXPECT_EQ(m->GetMoveState(), AT_POS2) << context;
            EXPECT_FLOAT_EQ(m->GetPhysics()->GetOrigin().z, 160.0f) << context;
        }
        // This change is the departure from pos2 after the 1 s wait; the next call sees the
        // arrival at pos1. Each uses a different member, so one that lagged would show.
        EXPECT_NE(FramesUntilStateChanges(movers[1], 200), -1) << context << ": back after the wait";
        EXPECT_NE(FramesUntilStateChanges(movers[2], 200), -1) << context;
        for (vxMover_Binary* m : movers) {
            EXPECT_EQ(m->GetMoveState(), AT_POS1) << context;
            EXPECT_EQ(m->GetSoundEmitter() != nullptr, m == master) << context;
        }
        EXPECT_EQ(std::count(sounds.calls.begin(), sounds.calls.end(), "start 0"), 3)
            << context << ": open, opened and close, once each";

        // The next order reuses the names and the team, so no member of this one may remain.
        for (vxMover_Binary* m : movers) {
            game.RemoveEntity(m->entityNumber);
        }
        // The sound count is cumulative and would otherwise carry over into the next order.
        sounds.calls.clear();
    } while (std::next_permutation(order, order + 3));
}

TEST_F(MoverBinaryTest, RemovingTheMasterHandsTheTeamToTheSecondMember) {
    // The first spawned becomes master. With b the chain is a, b; c then goes in behind a, giving
    // a, c, b.
    vxMover_Binary* a = SpawnLift(Keys({{"name", "a"}, {"team", "t"}}));
    vxMover_Binary* b = SpawnLift(Keys({{"name", "b"}, {"team", "t"}}));
    vxMover_Binary* c = SpawnLift(Keys({{"name", "c"}, {"team", "t"}}));
    ASSERT_EQ(a->MoveNext(), c) << "a new member goes right behind the master";
    game.RemoveEntity(a->entityNumber);
    EXPECT_EQ(c->MoveMaster(), c);
    EXPECT_EQ(b->MoveMaster(), c);
    EXPECT_EQ(c->MoveNext(), b);
    // Now the tail goes, so c must end up with no successor.
    game.RemoveEntity(b->entityNumber);
    EXPECT_EQ(c->MoveNext(), nullptr);
    Activate(c);
    EXPECT_EQ(c->GetMoveState(), MOVING_TO_POS2);
}

TEST_F(MoverBinaryTest, AReversalRetracesTheDistanceInTheSameTime) {
    vxMover_Binary* mover = SpawnLift(Keys({{"name", "m"}}));
    // The positions and frame counts below hold only for this move time.
    ASSERT_EQ(mover->MoveTime(), 1600);
    Activate(mover);
    RunFrames(41);  // the move began one tic after the activation: 640 ms, 40 % of the way
    EXPECT_NEAR(mover->GetPhysics()->GetOrigin().z, 64.0f, 0.01f);
    Activate(mover);
    EXPECT_EQ(mover->GetMoveState(), MOVING_TO_POS1);
    RunFrames(39);
    EXPECT_EQ(mover->GetMoveState(), MOVING_TO_POS1);
    // 39 frames after the reversal is 624 of its 640 ms; the 16 ms left are a hundredth of the
    // move, 1.6 of 160 units.
    EXPECT_NEAR(mover->GetPhysics()->GetOrigin().z, 1.6f, 0.01f);
    RunFrames(1);
    EXPECT_EQ(mover->GetMoveState(), AT_POS1) << "640 ms after the reversal";
    EXPECT_NEAR(mover->GetPhysics()->GetOrigin().z, 0.0f, 0.001f);
}

TEST_F(MoverBinaryTest, AReversalBeforeTheMoveBeganEndsAtOnce) {
    vxMover_Binary* mover = SpawnLift(Keys({{"name", "m"}}));
    Activate(mover);
    // No frame has run, so the move due to start on the next tic has covered no distance and there
    // is nothing to travel back.
    Activate(mover);
    EXPECT_EQ(mover->GetMoveState(), AT_POS1);
}

TEST_F(MoverBinaryTest, ZeroSpeedAndZeroTimeHaveFloors) {
    vxMover_Binary* mover = SpawnBox<vxMover_Binary>(Keys({{"name", "m"}}));
    // With the 100 units a second floor, 50 units take 500 ms, or 31.25 tics, which rounds up to
    // 32 tics, 512 ms. The 0.01 s acceleration likewise becomes one tic.
    mover->InitBySpeed(zeroVec3, vxVec3(0, 0, 50), 0.0f, 0.01f, 0.0f);
    EXPECT_EQ(mover->MoveTime(), 512) << "100 units a second, snapped to whole tics";
    EXPECT_EQ(mover->AccelTime(), 16);
    mover->InitByTime(zeroVec3, vxVec3(0, 0, 50), 0.0f, 0.0f, 0.0f);
    // A move given by time has a floor of 1 ms and is not rounded up to a tic.
    EXPECT_EQ(mover->MoveTime(), 1);
}

// What the mover does from rest at its end position, by its keys.
struct vxRestCase {
    const char* key;
    const char* value;
    bool returnsByItself;
    // Consulted just for movers that are still at pos2 after the wait.
    bool activationReturns;
};

TEST_F(MoverBinaryTest, TheRestKeysDecideHowTheMoverComesBack) {
    const vxRestCase cases[] = {
        {"wait", "2", true, true},
        {"wait", "-1", false, false},
        {"toggle", "1", false, true},
        {"comeBack", "0", false, true},
    };
    for (const vxRestCase& c : cases) {
        // The row's key comes after the default wait, so a row that sets wait itself has to win
        // over the 2.
        vxMover_Binary* mover = SpawnLift(Keys({{"name", "m"}, {"wait", "2"}, {c.key, c.value}}));
        Activate(mover);
        ASSERT_NE(FramesUntilStateChanges(mover, 200), -1) << c.key;
        ASSERT_EQ(mover->GetMoveState(), AT_POS2) << c.key;
        // 130 frames are 2080 ms: past the wait, yet only a few frames into the 100-frame way
        // back, so a returning mover is still seen moving.
        RunFrames(130);  // past the 2 s wait
        EXPECT_EQ(mover->GetMoveState() == MOVING_TO_POS1, c.returnsByItself) << c.key << " " << c.value;
        if (!c.returnsByItself) {
            // Sent back after the wait; a toggling mover at once.
            Activate(mover);
            // One frame tells the toggling mover, already on its way, from one that first waits
            // again.
            RunFrames(1);
            EXPECT_EQ(mover->GetMoveState() == MOVING_TO_POS1, strcmp(c.key, "toggle") == 0) << c.key;
            RunFrames(125);
            // 126 frames after the activation a toggling mover may already be at pos1, so the
            // check is that it left pos2, not that it is moving.
            EXPECT_EQ(mover->GetMoveState() != AT_POS2, c.activationReturns) << c.key << " " << c.value;
        }
        game.RemoveEntity(mover->entityNumber);
    }
}

TEST_F(MoverBinaryTest, AContinuousMoverCyclesPausingAtEachEnd) {
    vxMover_Binary* mover = SpawnLift(Keys({{"name", "m"}, {"continuous", "1"}, {"wait", "2"}}));
    Activate(mover);
    EXPECT_EQ(FramesUntilStateChanges(mover, 200), 101);
    EXPECT_EQ(mover->GetMoveState(), AT_POS2);
    EXPECT_EQ(FramesUntilStateChanges(mover, 200), 125) << "2 s at the top";
    // One frame fewer than the first move: the way back starts when the wait ends, without the
    // extra tic of an activation.
    EXPECT_EQ(FramesUntilStateChanges(mover, 200), 100);
    EXPECT_EQ(mover->GetMoveState(), AT_POS1);
    EXPECT_EQ(FramesUntilStateChanges(mover, 200), 125) << "and 2 s at the bottom";
    // The mover sets off again with no second activation.
    EXPECT_EQ(mover->GetMoveState(), MOVING_TO_POS2);
}

TEST_F(MoverBinaryTest, DisableAndEnableReachTheWholeTeamFromAnyMember) {
    vxMover_Binary* a = SpawnLift(Keys({{"name", "a"}, {"team", "t"}}));
    vxMover_Binary* b = SpawnLift(Keys({{"name", "b"}, {"team", "t"}}));
    // Sent to b, which is not the master, to show that the call reaches the whole team from there.
    b->ProcessEventNow(&EV_Disable);
    EXPECT_FALSE(a->IsEnabled());
    Activate(a);
    Activate(b);
    EXPECT_EQ(a->GetMoveState(), AT_POS1);
    a->ProcessEventNow(&EV_Enable);
    EXPECT_TRUE(b->IsEnabled());
    Activate(b);
    EXPECT_EQ(a->GetMoveState(), MOVING_TO_POS2);
}

TEST_F(MoverBinaryTest, SpawnKeysSetPushingContentsAndBuddies) {
    vxMover_Binary* plain = SpawnLift(Keys({{"name", "plain"}}));
    // The three buddy keys differ in case and ending, so they are matched by prefix without regard
    // to case.
    vxMover_Binary* quiet = SpawnLift(
        Keys({{"name", "quiet"}, {"nopush", "1"}, {"solid", "0"}, {"buddy", "x"}, {"Buddy2", "y"}, {"buddyz", "z"}}));
    EXPECT_TRUE(plain->GetPhysics()->IsPusher());
    EXPECT_NE(plain->GetPhysics()->GetContents(), 0);
    EXPECT_FALSE(quiet->GetPhysics()->IsPusher());
    EXPECT_EQ(quiet->GetPhysics()->GetContents(), 0);
    // Asserted, since the next line indexes the list.
    ASSERT_EQ(quiet->Buddies().Num(), 3);
    EXPECT_STREQ(quiet->Buddies()[1].c_str(), "y");
}

TEST_F(MoverBinaryTest, ArrivalFiresSignalsTargetsAndBuddies) {
    vxAnimTestEntity* target = Spawn<vxAnimTestEntity>(Keys({{"name", "lamp"}}));
    vxMover_Binary* mover =
        SpawnLift(Keys({{"name", "m"}, {"target", "lamp"}, {"updateStatus", "2"}, {"buddy", "lamp"}, {"wait", "1"}}));
    // Resolves the target key by hand, so the arrival has an entity to activate.
    mover->ProcessEventNow(&EV_FindTargets);
    vxEntity* activator = SpawnTest(Keys({{"name", "presser"}}));
    Activate(mover, activator);
    FramesUntilStateChanges(mover, 200);
    EXPECT_EQ(target->GetRenderEntity()->shaderParms[SHADERPARM_MODE], 1.0f);
    ASSERT_FALSE(target->events.empty());
    EXPECT_EQ(target->events.back(), "activate presser") << "the team's activator";
    // Two changes are needed: leaving pos2 after the wait, then arriving at pos1, where the
    // buddy's mode goes back to 0.
    FramesUntilStateChanges(mover, 200);
    FramesUntilStateChanges(mover, 200);
    EXPECT_EQ(mover->GetMoveState(), AT_POS1);
    EXPECT_EQ(target->GetRenderEntity()->shaderParms[SHADERPARM_MODE], 0.0f);
}

TEST_F(MoverBinaryTest, AReachedPosAtRestIsAGameError) {
    vxMover_Binary* mover = SpawnLift(Keys({{"name", "m"}}));
    // The mover rests at pos1, so no move can have ended. The error text is compared whole.
    EXPECT_EQ(ErrorOf([&] { mover->ProcessEventNow(&EV_ReachedPos); }), "Event_Reached_BinaryMover: bad moverState");
}

TEST_F(MoverBinaryTest, GuiTargetsShowTheMoveState) {
    vxSpawnTestEntity* panel = SpawnTest(Keys({{"name", "panel"}}));
    // Lives on the stack while the panel keeps a bare pointer to it, hence the reset at the end:
    // the panel outlives this function's locals.
    vxGuiDouble gui;
    panel->GetRenderEntity()->gui[1] = &gui;
    vxMover_Binary* mover = SpawnLift(Keys({{"name", "m"}, {"guiTarget", "panel"}, {"wait", "-1"}}));
    ASSERT_EQ(mover->GuiTargets().Num(), 1);
    // Lets the events due after the spawn run, so the panel has the resting state before it is
    // read.
    Advance(16);
    EXPECT_STREQ(gui.state.GetString("movestate"), "1");
    Activate(mover);
    // The panel changes within the activation itself, before a frame has run.
    EXPECT_STREQ(gui.state.GetString("movestate"), "3");
    FramesUntilStateChanges(mover, 200);
    EXPECT_STREQ(gui.state.GetString("movestate"), "2");
    panel->GetRenderEntity()->gui[1] = nullptr;
}

TEST_F(MoverBinaryTest, ASavedTeamRestoresToTheSameBytes) {
    vxSpawnTestEntity* panel = SpawnTest(Keys({{"name", "panel"}}));
    vxMover_Binary* a =
        SpawnLift(Keys({{"name", "a"}, {"team", "t"}, {"buddy", "x"}, {"buddy2", "y"}, {"guiTarget", "panel"}}));
    vxMover_Binary* b = SpawnLift(Keys({{"name", "b"}, {"team", "t"}, {"wait", "2.5"}}));
    Activate(b, panel);
    // Saves the team in mid-move, with start times and an activator set, rather than at rest.
    RunFrames(10);
    // The panel is not among the saved objects, although a shows its state there and b was
    // activated by it; the save must still give no warning.
    const std::vector<char> saved = SaveRecords({a, b}, WriteMover);
    EXPECT_TRUE(game.warnings.empty());
    EXPECT_EQ(RestoreAndSaveAgain(saved, ReadMover, WriteMover), saved);
}

// A saved lone mover with one of its words replaced.
std::vector<char> WithWordAt(std::vector<char> bytes, size_t offset, int value) {
    // The vector came by value, so the caller's record stays intact for the next case. memcpy is
    // used because the offset need not be a multiple of 4. The four bytes must lie inside the
    // record.
    memcpy(bytes.data() + offset, &value, 4);
    return bytes;
}

size_t OffsetOfWord(const std::vector<char>& bytes, int marker) {
    // Steps by single bytes, as strings and bools leave words at odd offsets. Adding 4 to i,
    // rather than taking it from the size, keeps a vector shorter than 4 bytes from wrapping
    // round.
    for (size_t i = 0; i + 4 <= bytes.size(); i++) {
        if (memcmp(bytes.data() + i, &marker, 4) == 0) {
            return i;
        }
    }
    return std::string::npos;
}

TEST_F(MoverBinaryTest, RestoresRefuseStatesCountsAndLinksOutsideTheRecord) {
    // A value distinctive enough to search for: it is saved right before the buddy count and so
    // locates it.
    const int marker = 0x13572468;
    vxMover_Binary* mover = SpawnLift(Keys({{"name", "m"}, {"updateStatus", std::to_string(marker).c_str()}}));
    const std::vector<char> saved = SaveRecords({mover}, WriteMover);
    // Object count, name length and the 14 letters of the class name: 22 bytes, which puts the
    // move state at 46 and the team master at 50.
    const size_t table = 4 + 4 + strlen("vxMover_Binary");
    const size_t moveState = table + 24;
    const size_t teamMaster = moveState + 4;
    const size_t buddies = OffsetOfWord(saved, marker) + 4;
    // With no gui targets their count is the last word, so raising it to 1 promises an entry
    // beyond the end.
    const size_t guiTargets = saved.size() - 4;
    struct {
        size_t offset;
        int value;
        const char* error;
    } cases[] = {
        {moveState, 4, "bad move state 4"},
        {moveState, -1, "bad move state -1"},
        {teamMaster, 0, "team link to a missing object"},
        {buddies, 1000000, "bad count 1000000"},
        {buddies, -2, "bad count -2"},
        {guiTargets, 1, "bad count 1"},
    };
    // One word changes at a time, so the error can be traced to a single check. The text is
    // searched, not compared whole, as the message may say more.
    for (const auto& c : cases) {
        const std::string error =
            ErrorOf([&] { RestoreAndSaveAgain(WithWordAt(saved, c.offset, c.value), ReadMover, WriteMover); });
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(MoverBinaryTest, AFailedRestoreOfATeamDestroysItsObjectsWithoutFollowingTheirLinks) {
    vxMover_Binary* a = SpawnLift(Keys({{"name", "a"}, {"team", "t"}}));
    vxMover_Binary* b = SpawnLift(Keys({{"name", "b"}, {"team", "t"}}));
    std::vector<char> saved = SaveRecords({a, b}, WriteMover);
    // The second record's move state, found after the first record.
    const std::vector<char> first = SaveRecords({a}, WriteMover);
    // The table for two objects: 4 + 2 * 18 = 40 bytes.
    const size_t table = 4 + 2 * (4 + strlen("vxMover_Binary"));
    // The one-object save less its 22-byte table is the length of a's record; b's state lies 24
    // bytes beyond it. Breaking the second record means the first has already been restored, links
    // included.
    const size_t secondState = table + (first.size() - (4 + 4 + strlen("vxMover_Binary"))) + 24;
    const std::vector<char> broken = WithWordAt(saved, secondState, 9);
    // The master's links point at the member the load made: destroying both must not follow
    // them into an object already gone (the sanitizer builds see it).
    EXPECT_NE(ErrorOf([&] { RestoreAndSaveAgain(broken, ReadMover, WriteMover); }).find("bad move state 9"),
              std::string::npos);
}

// The bits of a snapshot whose move state field holds the value.
struct vxMoverSnapshot {
    // The message works on this array, so the two must live and stay together; copying the struct
    // would leave the copy's message on the old buffer.
    byte buffer[512] = {};
    vxBitMsg msg;
    vxMoverSnapshot(const vxMover_Binary& mover, int state) {
        msg.Init(buffer, sizeof(buffer));
        msg.BeginWriting();
        vxBitMsgDelta writer;
        writer.InitWriting(nullptr, nullptr, &msg);
        // Physics, state and bind must be written in the order the mover reads them, or the fields
        // after a mismatch turn to nonsense.
        mover.GetPhysics()->WriteToSnapshot(writer);
        // Three bits hold 0 to 7, while the states use only 0 to 3.
        writer.WriteBits(state, 3);
        mover.WriteBindToSnapshot(writer);
    }
    void ReadInto(vxMover_Binary& mover) {
        // Starts again at the first bit of what the constructor wrote.
        msg.BeginReading();
        vxBitMsgDelta reader;
        reader.InitReading(nullptr, nullptr, &msg);
        mover.ReadFromSnapshot(reader);
    }
};

TEST_F(MoverBinaryTest, SnapshotsCarryTheStateInThreeBitsAndIgnoreTheUnusedValues) {
    vxMover_Binary* server = SpawnLift(Keys({{"name", "s"}}));
    vxMover_Binary* client = SpawnLift(Keys({{"name", "c"}, {"snd_open", "open"}}));
    Activate(server);
    vxSnapshotBits bits(*server);
    vxMoverSnapshot same(*server, MOVING_TO_POS2);
    // Equal lengths show that the hand-built message fits the mover's layout before it is used for
    // the odd values.
    EXPECT_EQ(bits.Bits(), same.msg.GetNumBitsWritten());
    bits.ReadInto(*client);
    EXPECT_EQ(client->GetMoveState(), MOVING_TO_POS2);
    EXPECT_EQ(std::count(sounds.calls.begin(), sounds.calls.end(), "start 0"), 1) << "the client hears the move";

    // 4 to 7 fit the field but name no state: the client must keep its state and start no second
    // sound.
    for (int unused = 4; unused < 8; unused++) {
        vxMoverSnapshot odd(*server, unused);
        odd.ReadInto(*client);
        EXPECT_EQ(client->GetMoveState(), MOVING_TO_POS2) << unused;
    }
    EXPECT_EQ(std::count(sounds.calls.begin(), sounds.calls.end(), "start 0"), 1);
}

}  // namespace
