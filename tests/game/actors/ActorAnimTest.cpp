// The actor's channels: which channels follow an anim played, cycled or idled on another (and
// from which start, over which blend), with and without a head entity, the full-body flag, the
// anim that keeps idle channels off it, the prefix, missing anims, the end test, the anim states
// with their threads, and the errors of bad groups and state names.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "tests/game/actors/ActorAnimTestSupport.h"

namespace actortest {
namespace {

// DISABLED turns a channel's state off. The other two enable it and differ only in idleAnim: an
// IDLE channel may be taken over by an anim played elsewhere, while a BUSY one holds its own.
enum ChannelSetup { DISABLED, IDLE, BUSY };

// Puts a channel state into one of the three setups without touching the animator, so what the
// channel is playing stays as it was. The blend given to Enable is 0, which means a fade seen
// later comes from a later call.
void Prepare(vxAnimChannelState& state, ChannelSetup setup) {
    if (setup == DISABLED) {
        state.Disable();
        return;
    }
    state.Enable(0);
    // Written after Enable, so the setup's value is the one that stands whatever Enable leaves in
    // the flag.
    state.idleAnim = setup == IDLE;
}

// Maps the table's word to the event to send. Any word other than "play" or "cycle" falls through
// to idleAnim, so a misspelt word in a row would quietly test the idle event.
const vxEventDef* PlayEvent(const char* kind) {
    const std::string k = kind;
    return k == "play" ? &AI_PlayAnim : k == "cycle" ? &AI_PlayCycle : &AI_IdleAnim;
}

// Without a head entity the head is the body's channel 3. Every channel cycles "idle" from 0
// before the event at 1000; the group's blend is 4 frames (166 ms).
TEST_F(ActorAnimTest, ChannelsFollowByTheRulesWithoutAHead) {
    // The baseline that a row expects of a channel the event must leave alone: "idle" still
    // running from 0 with no fade. A channel that was restarted would show 1000 as its start, even
    // if it were given "idle" again.
    const Playing kept{"idle", 0, 0};
    const struct {
        const char* label;
        const char* event;
        int group;
        const char* anim;
        ChannelSetup torso, legs, head;
        bool fullBody;
        // The expected result in the order torso, legs, head. Where a channel follows, it shares
        // the start 1000 and the blend of the group that played: 4 frames come out as 166 ms, just
        // as 2 frames give 83 elsewhere in these tests.
        Playing torsoPlays, legsPlays, headPlays;
    } cases[] = {
        {"torso play, others disabled",
         "play",
         1,
         "walk",
         BUSY,
         DISABLED,
         DISABLED,
         false,
         {"walk", 1000, 166},
         {"walk", 1000, 166},
         {"walk", 1000, 166}},
        {"torso play, busy legs keep theirs",
         "play",
         1,
         "walk",
         BUSY,
         BUSY,
         IDLE,
         false,
         {"walk", 1000, 166},
         kept,
         {"walk", 1000, 166}},
        {"torso play of a prevent_idle_override anim",
         "play",
         1,
         "fire",
         BUSY,
         DISABLED,
         DISABLED,
         false,
         {"fire", 1000, 166},
         kept,
         kept},
        {"full body: busy legs follow, even fire",
         "play",
         1,
         "fire",
         BUSY,
         BUSY,
         IDLE,
         true,
         {"fire", 1000, 166},
         {"fire", 1000, 166},
         kept},
        {"full body is ignored by playCycle",
         "cycle",
         1,
         "walk",
         BUSY,
         BUSY,
         BUSY,
         true,
         {"walk", 1000, 166},
         kept,
         kept},
        {"legs play, idle torso then idle head follow",
         "play",
         2,
         "walk",
         IDLE,
         BUSY,
         IDLE,
         false,
         {"walk", 1000, 166},
         {"walk", 1000, 166},
         {"walk", 1000, 166}},
        {"legs play, busy torso: nobody follows",
         "play",
         2,
         "walk",
         BUSY,
         BUSY,
         IDLE,
         false,
         kept,
         {"walk", 1000, 166},
         kept},
        {"legs play of fire: nobody follows",
         "play",
         2,
         "fire",
         IDLE,
         BUSY,
         IDLE,
         false,
         kept,
         {"fire", 1000, 166},
         kept},
        {"torso idleAnim with busy legs syncs to the legs", "idle", 1, "walk", BUSY, BUSY, IDLE, false, kept, kept,
         kept},
        {"torso idleAnim, all idle: legs and head follow",
         "idle",
         1,
         "walk",
         BUSY,
         IDLE,
         IDLE,
         false,
         {"walk", 1000, 166},
         {"walk", 1000, 166},
         {"walk", 1000, 166}},
        {"legs idleAnim, busy torso: legs take the torso's", "idle", 2, "walk", BUSY, BUSY, BUSY, false, kept, kept,
         kept},
    };
    for (const auto& c : cases) {
        // The row before left the clock at 1000. It has to go back to 0 before the spawn and the
        // cycles, or the baseline would start at 1000 and a kept channel could not be told from a
        // restarted one.
        game.time = 0;
        vxAnimTestActor* actor = NewActor(false);
        for (int channel : {ANIMCHANNEL_TORSO, ANIMCHANNEL_LEGS, ANIMCHANNEL_HEAD}) {
            // Goes straight to the animator, so the channel states know nothing of these cycles.
            // The setups that follow therefore decide alone who counts as idle or busy.
            actor->Body().CycleAnim(channel, actor->Body().GetAnim("idle"), 0, 0);
        }
        Prepare(actor->torsoAnim, c.torso);
        Prepare(actor->legsAnim, c.legs);
        Prepare(actor->headAnim, c.head);
        actor->fullBodyAnim = c.fullBody;
        game.time = 1000;
        // The blend must be set before the anim event, because the event that starts an anim
        // consumes it. Set afterwards, it would wait for the next anim and this one would start
        // without a fade.
        actor->ProcessEventNow2(&AI_SetBlendFrames, c.group, 4);
        actor->ProcessEventNow2(PlayEvent(c.event), c.group, c.anim);
        // The event reports success in all rows, including the two idleAnim rows where the channel
        // syncs to a busy neighbour and the named anim is not started at all.
        EXPECT_EQ(ReturnedFloat(), 1.0f) << c.label;
        // Leaves out the two idle rows in which torso and legs both keep their start at 0. No anim
        // was started there, so the table makes no claim about the group's blend.
        if (std::string(c.event) != "idle" || c.torsoPlays.start == 1000 || c.legsPlays.start == 1000) {
            EXPECT_EQ(actor->AnimStateForGroup(c.group)->animBlendFrames, 0) << c.label << ": the blend is used up";
        }
        EXPECT_EQ(On(actor->Body(), ANIMCHANNEL_TORSO, 1000), c.torsoPlays) << c.label;
        EXPECT_EQ(On(actor->Body(), ANIMCHANNEL_LEGS, 1000), c.legsPlays) << c.label;
        EXPECT_EQ(On(actor->Body(), ANIMCHANNEL_HEAD, 1000), c.headPlays) << c.label;
        // In each row the group's own channel begins BUSY. The flag must therefore be turned on by
        // idleAnim and must still be off after playAnim and playCycle.
        EXPECT_EQ(actor->AnimStateForGroup(c.group)->idleAnim, std::string(c.event) == "idle") << c.label;
        // The next row spawns another actor with the same name, "actor", so this one has to go
        // first.
        game.RemoveEntity(actor->entityNumber);
    }
}

// With a head entity the head channel is the head's channel 0: a body anim the head also has
// plays there from the body's start; one it lacks makes the head cycle its own idle; a head anim
// drives the idle body channels by name.
TEST_F(ActorAnimTest, AHeadEntityFollowsByAnimName) {
    // One actor goes through all the steps below, and the clock moves on before each new anim, so
    // the start time tells which step a channel took its anim from.
    vxAnimTestActor* actor = NewActor(true);
    vxAnimator& headAnimator = *actor->GetHeadEntity()->GetAnimator();
    Prepare(actor->torsoAnim, BUSY);
    Prepare(actor->legsAnim, DISABLED);
    Prepare(actor->headAnim, IDLE);
    actor->ProcessEventNow2(&AI_SetBlendFrames, 1, 2);
    actor->ProcessEventNow2(&AI_PlayAnim, 1, "walk");
    // ANIMCHANNEL_ALL is the channel SetUpChannels gives the head state when there is a head
    // entity. The 2 frames set for the torso also drive the head's fade, 83 ms.
    EXPECT_EQ(On(headAnimator, ANIMCHANNEL_ALL, 1000), (Playing{"walk", 1000, 83}));
    EXPECT_EQ(On(actor->Body(), ANIMCHANNEL_HEAD, 1000).anim, "") << "the body's head channel stays empty";

    game.time = 1200;
    actor->ProcessEventNow2(&AI_SetBlendFrames, 1, 2);
    // "run_walk" is in the body's definition but not in the head's, so the head cannot follow by
    // name and falls back to its own "idle", still with the torso's blend.
    actor->ProcessEventNow2(&AI_PlayAnim, 1, "run_walk");
    EXPECT_EQ(On(headAnimator, ANIMCHANNEL_ALL, 1200), (Playing{"idle", 1200, 83}));
    EXPECT_EQ(headAnimator.Slot(ANIMCHANNEL_ALL, 0).CycleCount(), -1) << "the head's idle cycles";

    game.time = 1500;
    Prepare(actor->torsoAnim, IDLE);
    Prepare(actor->legsAnim, IDLE);
    // The roles turn round here: the head becomes the busy channel that plays, and torso and legs
    // are the idle ones that may follow it.
    Prepare(actor->headAnim, BUSY);
    actor->ProcessEventNow2(&AI_SetBlendFrames, 3, 4);
    actor->ProcessEventNow2(&AI_PlayAnim, 3, "walk");
    EXPECT_EQ(On(headAnimator, ANIMCHANNEL_ALL, 1500), (Playing{"walk", 1500, 166}));
    EXPECT_EQ(On(actor->Body(), ANIMCHANNEL_TORSO, 1500), (Playing{"walk", 1500, 166}));
    EXPECT_EQ(On(actor->Body(), ANIMCHANNEL_LEGS, 1500), (Playing{"walk", 1500, 166}));

    // A head cycle moves the body only when torso and legs are both idle.
    game.time = 1800;
    Prepare(actor->legsAnim, BUSY);
    actor->ProcessEventNow2(&AI_PlayCycle, 3, "idle");
    // The 4 frames set for group 3 were used up by its "walk" at 1500 and no new blend was set, so
    // this cycle starts without a fade.
    EXPECT_EQ(On(headAnimator, ANIMCHANNEL_ALL, 1800), (Playing{"idle", 1800, 0}));
    // The torso is still idle but the legs are busy, so the torso keeps "walk" from 1500. Its
    // blend reads 0 because the 166 ms fade ended at 1666, well before 1800.
    EXPECT_EQ(On(actor->Body(), ANIMCHANNEL_TORSO, 1800), (Playing{"walk", 1500, 0}));

    // The head entity lacks "fire": group 3 finds nothing there.
    actor->ProcessEventNow2(&AI_PlayAnim, 3, "fire");
    EXPECT_EQ(ReturnedFloat(), 0.0f);
}

// The prefix is joined to the name with an underscore, so "run" and "walk" give "run_walk", and
// the plain name is used only when the joined one is not found. Choosing and playing go through
// the same lookup.
TEST_F(ActorAnimTest, ThePrefixIsTriedFirst) {
    vxAnimTestActor* actor = NewActor(false);
    actor->ProcessEventNow1(&AI_SetAnimPrefix, "run");
    actor->ProcessEventNow2(&AI_ChooseAnim, 2, "walk");
    EXPECT_EQ(ReturnedString(), "run_walk");
    actor->ProcessEventNow2(&AI_ChooseAnim, 2, "idle");
    EXPECT_EQ(ReturnedString(), "idle") << "without run_idle the plain name";
    actor->ProcessEventNow2(&AI_PlayAnim, 2, "walk");
    EXPECT_EQ(On(actor->Body(), ANIMCHANNEL_LEGS, 1000).anim, "run_walk");
    actor->ProcessEventNow2(&AI_HasAnim, 1, "nosuch");
    EXPECT_EQ(ReturnedFloat(), 0.0f);
    // The error names the prefixed anim while a prefix is set. With the prefix emptied below, the
    // same call names the plain one.
    EXPECT_EQ(ErrorOf([&] { actor->ProcessEventNow2(&AI_CheckAnim, 1, "nosuch"); }),
              "Can't find anim 'run_nosuch' for 'actor'");
    actor->ProcessEventNow1(&AI_SetAnimPrefix, "");
    EXPECT_EQ(ErrorOf([&] { actor->ProcessEventNow2(&AI_CheckAnim, 1, "nosuch"); }),
              "Can't find anim 'nosuch' for 'actor'");
    EXPECT_EQ(ErrorOf([&] { actor->ProcessEventNow2(&AI_CheckAnim, 3, "idle"); }), "Can't find anim 'idle' for 'actor'")
        << "the head group needs a head entity";
    actor->ProcessEventNow2(&AI_AnimLength, 1, "walk");
    // The animator gives the length in milliseconds and the script event returns seconds, hence
    // the factor 0.001. An anim that is not found has length 0 and raises no error.
    EXPECT_FLOAT_EQ(ReturnedFloat(),
                    static_cast<float>(actor->Body().AnimLength(actor->Body().GetAnim("walk"))) * 0.001f);
    actor->ProcessEventNow2(&AI_AnimLength, 1, "nosuch");
    EXPECT_EQ(ReturnedFloat(), 0.0f);
}

// The two events differ when the anim is not found. Both return 0 and leave the slot empty, with
// anim number 0, but idleAnim still marks its channel idle, so that channel can follow others
// afterwards.
TEST_F(ActorAnimTest, MissingAnimsPlayNothing) {
    vxAnimTestActor* actor = NewActor(false);
    Prepare(actor->headAnim, IDLE);
    game.printed.clear();
    actor->ProcessEventNow2(&AI_PlayAnim, 3, "idle");
    EXPECT_EQ(ReturnedFloat(), 0.0f) << "no head entity: group 3 has no anims";
    EXPECT_EQ(actor->Body().Slot(ANIMCHANNEL_HEAD, 0).AnimNum(), 0);
    // Only the start of the message is compared, up to the opening bracket, so the test does not
    // depend on what is printed inside it.
    EXPECT_NE(game.printed.find("missing 'idle' animation on 'actor' ("), std::string::npos) << game.printed;

    Prepare(actor->legsAnim, BUSY);
    actor->ProcessEventNow2(&AI_IdleAnim, 2, "nosuch");
    EXPECT_EQ(ReturnedFloat(), 0.0f);
    EXPECT_TRUE(actor->legsAnim.idleAnim) << "a missing idle anim still makes the channel idle";
    EXPECT_EQ(actor->Body().Slot(ANIMCHANNEL_LEGS, 0).AnimNum(), 0);
}

TEST_F(ActorAnimTest, AnimDoneComesTheBlendEarlyAndNeverWhileLooping) {
    vxAnimTestActor* actor = NewActor(false);
    Prepare(actor->torsoAnim, BUSY);
    Prepare(actor->legsAnim, BUSY);
    actor->ProcessEventNow2(&AI_PlayAnim, 1, "walk");
    const int end = actor->Body().Slot(ANIMCHANNEL_TORSO, 0).EndTime();
    ASSERT_GT(end, 1000);
    // Two blend frames are 83 ms, so the anim counts as done from end - 83 on. One millisecond
    // earlier it is not done yet, which pins the boundary from both sides.
    game.time = end - 84;
    EXPECT_FALSE(actor->torsoAnim.AnimDone(2));
    game.time = end - 83;
    EXPECT_TRUE(actor->torsoAnim.AnimDone(2));
    actor->ProcessEventNow2(&AI_AnimDone, 1, 2);
    EXPECT_EQ(ReturnedFloat(), 1.0f);
    // With no blend frames the anim has to reach its real end, which is still 83 ms away, so the
    // same moment now gives 0.
    actor->ProcessEventNow2(&AI_AnimDone, 1, 0);
    EXPECT_EQ(ReturnedFloat(), 0.0f);

    actor->ProcessEventNow2(&AI_PlayCycle, 2, "walk");
    game.time += 100000;
    EXPECT_FALSE(actor->legsAnim.AnimDone(0)) << "a looping anim never ends";

    // The flags of an anim count only while it plays.
    game.time = 5000;
    actor->ProcessEventNow2(&AI_PlayAnim, 1, "fire");
    EXPECT_TRUE(actor->torsoAnim.AnimFlags().prevent_idle_override);
    // At the end time itself the anim already counts as over, so its flag no longer holds idle
    // channels off.
    game.time = actor->Body().Slot(ANIMCHANNEL_TORSO, 0).EndTime();
    EXPECT_FALSE(actor->torsoAnim.AnimFlags().prevent_idle_override);

    actor->ProcessEventNow2(&AI_StopAnim, 2, 0);
    EXPECT_EQ(actor->Body().Slot(ANIMCHANNEL_LEGS, 0).AnimNum(), 0) << "0 frames clears at once";
}

TEST_F(ActorAnimTest, OverrideMakesAGroupFollowAnother) {
    vxAnimTestActor* actor = NewActor(false);
    Prepare(actor->torsoAnim, BUSY);
    Prepare(actor->legsAnim, BUSY);
    Prepare(actor->headAnim, IDLE);
    // Played directly on the animator from 400, 600 ms before the override. The torso must take
    // over that start as well as the anim, or the two halves of the body would run out of step.
    actor->Body().PlayAnim(ANIMCHANNEL_LEGS, actor->Body().GetAnim("walk"), 400, 0);
    actor->legsAnim.lastAnimBlendFrames = 2;
    // The two values differ so that the source of each fade can be seen: the torso fades over the
    // legs' 2 frames, 83 ms, and the head over the torso's 4, 166 ms.
    actor->torsoAnim.lastAnimBlendFrames = 4;
    actor->ProcessEventNow1(&AI_OverrideAnim, 1);
    EXPECT_TRUE(actor->torsoAnim.IsDisabled());
    EXPECT_FALSE(actor->torsoAnim.idleAnim);
    EXPECT_EQ(On(actor->Body(), ANIMCHANNEL_TORSO, 1000), (Playing{"walk", 400, 83}));
    EXPECT_EQ(On(actor->Body(), ANIMCHANNEL_HEAD, 1000), (Playing{"walk", 400, 166}));
}

TEST_F(ActorAnimTest, AnimStatesRunOnTheirChannelThreads) {
    vxAnimTestActor* actor = NewActor(false);
    // The 3 blend frames are passed on to the legs, which this call enables along with the torso
    // although it names only group 1.
    actor->ProcessEventNow3(&AI_AnimState, 1, "Torso_Idle", 3);
    EXPECT_FALSE(actor->torsoAnim.IsDisabled());
    EXPECT_FALSE(actor->legsAnim.IsDisabled()) << "the legs are enabled with the torso";
    EXPECT_EQ(actor->legsAnim.lastAnimBlendFrames, 3);
    EXPECT_TRUE(actor->allowPain);
    EXPECT_TRUE(actor->allowEyeFocus);
    actor->ProcessEventNow1(&AI_GetAnimState, 1);
    EXPECT_EQ(ReturnedString(), "Torso_Idle");
    actor->ProcessEventNow2(&AI_InAnimState, 1, "torso_idle");
    EXPECT_EQ(ReturnedFloat(), 0.0f) << "names compare case-sensitively";
    EXPECT_EQ(Global("torsoRuns"), 0.0f) << "the state runs at the next update";
    actor->UpdateAnimStates();
    EXPECT_EQ(Global("torsoRuns"), 1.0f);
    EXPECT_EQ(Global("legsRuns"), 0.0f);

    // Disabling the torso keeps the name of its state. That is what lets enableAnim start
    // "Torso_Idle" again below without being told which state to run.
    actor->ProcessEventNow1(&AI_OverrideAnim, 1);
    actor->UpdateAnimStates();
    EXPECT_EQ(Global("torsoRuns"), 1.0f) << "a disabled channel runs nothing";
    actor->ProcessEventNow2(&AI_EnableAnim, 1, 2);
    actor->UpdateAnimStates();
    EXPECT_EQ(Global("torsoRuns"), 2.0f) << "enabling restarts the last state";
    EXPECT_EQ(actor->torsoAnim.lastAnimBlendFrames, 2);

    // The actor "ai_debugScript" names prints its state changes.
    ai_debugScript.SetInteger(actor->entityNumber);
    game.printed.clear();
    actor->ProcessEventNow3(&AI_AnimState, 2, "Legs_Idle", 0);
    ai_debugScript.SetInteger(-1);
    EXPECT_EQ(game.printed, "1000: actor: Animstate: Legs_Idle\n");
    actor->UpdateAnimStates();
    EXPECT_EQ(Global("legsRuns"), 1.0f);
}

TEST_F(ActorAnimTest, BadGroupsAndStateNamesAreGameErrors) {
    vxAnimTestActor* actor = NewActor(false);
    const struct {
        const char* label;
        // Held as a function so that the call runs inside ErrorOf and not while the table is being
        // built.
        std::function<void()> call;
        const char* error;
    } cases[] = {
        {"playAnim 7", [&] { actor->ProcessEventNow2(&AI_PlayAnim, 7, "walk"); }, "Unknown anim group"},
        {"playCycle 0, missing", [&] { actor->ProcessEventNow2(&AI_PlayCycle, 0, "nosuch"); }, "Unknown anim group"},
        {"idleAnim -1", [&] { actor->ProcessEventNow2(&AI_IdleAnim, -1, "walk"); }, "Unknown anim group"},
        {"stopAnim 4", [&] { actor->ProcessEventNow2(&AI_StopAnim, 4, 0); }, "Unknown anim group"},
        {"overrideAnim 0", [&] { actor->ProcessEventNow1(&AI_OverrideAnim, 0); }, "Unknown anim group"},
        {"setSyncedAnimWeight 5", [&] { actor->ProcessEventNow3(&AI_SetSyncedAnimWeight, 5, 0, 1.0f); },
         "Unknown anim group"},
        {"animDone 9", [&] { actor->ProcessEventNow2(&AI_AnimDone, 9, 0); }, "Unknown anim group"},
        {"animState 4", [&] { actor->ProcessEventNow3(&AI_AnimState, 4, "Torso_Idle", 0); },
         "vxActor::SetAnimState: Unknown anim group"},
        {"animState of a missing function", [&] { actor->ProcessEventNow3(&AI_AnimState, 1, "Torso_Run", 0); },
         "Can't find function 'Torso_Run' in object 'actor_test'"},
        {"getAnimState 0", [&] { actor->ProcessEventNow1(&AI_GetAnimState, 0); },
         "vxActor::GetAnimState: Unknown anim group"},
        {"inAnimState 4", [&] { actor->ProcessEventNow2(&AI_InAnimState, 4, "x"); },
         "vxActor::InAnimState: Unknown anim group"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf(c.call), c.error) << c.label;
    }
    // SetUpChannels enables nothing, and the row with the unknown function aims at the torso. The
    // channel must still be off, so the function has to be found before the channel is enabled.
    EXPECT_TRUE(actor->torsoAnim.IsDisabled()) << "a failed state change enables nothing";
}

// The channel state's record as bytes, with the objects it names in the table first.
std::vector<char> StateRecord(const vxAnimChannelState& state, vxEntity* inTable = nullptr) {
    std::vector<char> buffer(1024);
    vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
    {
        vxSaveGame savefile(&out);
        // An object has to be in the table before the table is written, because the state's record
        // refers to its owner by a number in that table.
        if (inTable) {
            savefile.AddObject(inTable);
        }
        savefile.WriteObjectTable();
        state.Save(&savefile);
    }
    // The buffer is cut to what was written, so two records can be compared as vectors and the
    // difference of their sizes means something. The inner block has ended the savefile by then,
    // so nothing more is written through it.
    buffer.resize(out.Tell());
    return buffer;
}

TEST_F(ActorAnimTest, ChannelStateRecordsRoundTripAndRefuseWhatCannotBe) {
    vxAnimChannelState state;
    state.Enable(5);
    state.state = "Legs_Walk";
    state.animBlendFrames = 3;
    state.idleAnim = false;
    const std::vector<char> first = StateRecord(state);
    vxAnimChannelState again;
    RestoreRecord(again, first);
    EXPECT_EQ(again.state, "Legs_Walk");
    EXPECT_EQ(again.animBlendFrames, 3);
    EXPECT_EQ(again.lastAnimBlendFrames, 5);
    EXPECT_FALSE(again.IsDisabled());
    EXPECT_FALSE(again.idleAnim);
    // Saving the restored state must give the same bytes, which also covers fields the checks
    // above do not read.
    EXPECT_EQ(StateRecord(again), first);
    EXPECT_EQ(ErrorOf([&] { again.SetState("Legs_Walk", 0); }),
              "Anim state 'Legs_Walk' on a channel that was never set up")
        << "a record without an owner restarts no state";
    EXPECT_FALSE(again.UpdateState());

    // An owner that is no actor, and a channel the animator lacks.
    vxAnimTestActor* actor = NewActor(false);
    vxEntity* crate = Spawn<vxAnimatedEntity>(Keys({{"name", "crate"}}));
    std::vector<char> notAnActor = StateRecord(state, crate);
    const std::vector<char> ownerless = StateRecord(state);
    // Both records hold the same state and differ only in the table, so the size difference is the
    // length of the crate's entry. If the entry took 20 bytes, the owner would sit at 20 + 4 = 24.
    // Its low byte goes from 0 to 1, and the ownerless state now claims the crate.
    notAnActor[notAnActor.size() - ownerless.size() + 4] = 1;  // the owner, little-endian: object 1
    vxAnimChannelState refused;
    EXPECT_EQ(ErrorOf([&] { RestoreRecord(refused, notAnActor); }),
              "vxAnimChannelState::Restore: owner is a 'vxAnimatedEntity', not an actor");
    vxAnimChannelState onActor;
    // The actor is a valid owner and is in the table, so the restore gets past the owner check and
    // stops at the channel. The number 7 survives Shutdown and is written to the record.
    onActor.Init(actor, &actor->Body(), 7);
    onActor.Shutdown();
    EXPECT_EQ(ErrorOf([&] { RestoreRecord(refused, StateRecord(onActor, actor)); }),
              "vxAnimChannelState::Restore: channel 7 out of range");
}

}  // namespace
}  // namespace actortest
