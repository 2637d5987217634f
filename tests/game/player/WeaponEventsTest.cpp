// The weapon's script events on the real script runtime with a spawned player: the pistol's
// states from raise to holstered, the status events and what each clears, "weaponState", the
// animation events, the answers the script reads, the setters and the reload events sent to
// clients, and the class's table of handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/player/PlayerInventory.h"
#include "tests/game/player/WeaponTestSupport.h"

namespace {

using weapontest::WeaponTest;

// A weapon script that reads the weapon's answers into globals, and one that uses the setters.
const char* const PROBE_SCRIPT =
    "float probeWorldIsSelf;\n"
    "float probeOwnerIsPlayer;\n"
    "float probeClip;\n"
    "float probeAvailable;\n"
    "float probeTotal;\n"
    "float probeSize;\n"
    "float probeAutoReload;\n"
    "float probeInvisible;\n"
    "float probeType;\n"
    "float probeMelee;\n"
    "float probeBlend;\n"
    "float probeDone;\n"
    "object weapon_probe {\n"
    "    boolean WEAPON_ATTACK; boolean WEAPON_SPECIAL; boolean WEAPON_SPECIAL_HOLD; boolean WEAPON_RELOAD;\n"
    "    boolean WEAPON_NETRELOAD; boolean WEAPON_NETENDRELOAD; boolean WEAPON_NETFIRING;\n"
    "    boolean WEAPON_RAISEWEAPON; boolean WEAPON_LOWERWEAPON;\n"
    "    void init();\n"
    "    void UpdateSkin();\n"
    "    void Probe();\n"
    "    void Set();\n"
    "    void Idle();\n"
    "    void Fire();\n"
    "    void fire();\n"
    "    void FIRE();\n"
    "};\n"
    "void weapon_probe::init() { }\n"
    "void weapon_probe::UpdateSkin() { }\n"
    "void weapon_probe::Idle() { while (1) { sys.waitFrame(); } }\n"
    "void weapon_probe::Fire() { }\n"
    "void weapon_probe::fire() { }\n"
    "void weapon_probe::FIRE() { }\n"
    "void weapon_probe::Probe() {\n"
    "    if (self.getWorldModel() == self) { probeWorldIsSelf = 1; }\n"
    "    if (self.getOwner() == $player1) { probeOwnerIsPlayer = 1; }\n"
    "    probeClip = self.ammoInClip();\n"
    "    probeAvailable = self.ammoAvailable();\n"
    "    probeTotal = self.totalAmmoCount();\n"
    "    probeSize = self.clipSize();\n"
    "    probeAutoReload = self.autoReload();\n"
    "    probeInvisible = self.isInvisible();\n"
    "    probeType = self.getProjectileType();\n"
    "    probeMelee = self.melee();\n"
    "    self.startMeleeBeam(1);\n"
    "    self.stopMeleeBeam();\n"
    "    self.setBlendFrames(3, 7);\n"
    "    probeBlend = self.getBlendFrames(1);\n"
    "    probeDone = self.animDone(0, 0);\n"
    "    self.weaponState(\"Idle\", 2);\n"
    "}\n"
    "void weapon_probe::Set() {\n"
    "    self.allowDrop(0);\n"
    "    self.setZoom(1);\n"
    "    self.flashlight(1);\n"
    "    self.useAmmo(2);\n"
    "    self.weaponState(\"Idle\", 0);\n"
    "}\n";

// Defines "fire" and no "reload", so asking this model for "reload" takes the missing-anim path
// that a later test checks.
const char* const ANIM_WORLD_DEF =
    "{\n"
    "    mesh models/figure.md5mesh\n"
    "    anim fire anims/walk24.md5anim\n"
    "}\n";

// The weapon class itself, with every handler of its own source files.
class WeaponEventsTest : public WeaponTest {
protected:
    // The probe definition is a copy of the pistol's with the script object swapped, so the clip
    // size of 8 and the ammunition keys stay the pistol's. The script is compiled before any
    // weapon is loaded, because loading "weapon_probe" needs the object of that name. Changing the
    // pistol's clip or stock therefore also changes the numbers expected from the probe.
    WeaponEventsTest() {
        game.defs["player_weapon"] = Keys({{"spawnclass", "vxWeapon"}});
        program->CompileText("weapon_probe.script", PROBE_SCRIPT, false);
        vxThread::Restart();
        vxDict probe = game.defs["weapon_pistol"];
        probe.Set("weapon_scriptobject", "weapon_probe");
        game.defs["weapon_probe"] = probe;
        weaponDecls.Define("weapon_anim_world", ANIM_WORLD_DEF);
    }

    // A clip of -1 is passed on as it stands; the pistol then comes up with its full 8 rounds,
    // while 0 or more asks for that many.
    vxWeapon* Loaded(const char* def, int clip = -1) {
        vxWeapon* weapon = OwnedWeapon();
        weapon->LoadWeaponDef(def, clip);
        // The streamed text is evaluated only when the expectation fails, which is when the list
        // holds at least one error, so reading errors[0] stays in range.
        EXPECT_TRUE(game.errors.empty()) << game.errors[0];
        return weapon;
    }
    // Runs frames until the status is the one wanted; the frames it took, -1 past the limit.
    int FramesUntil(vxWeapon* weapon, int status, int limit = 40) {
        // A frame is run before the first look at the status, so the smallest answer is 1 even if
        // the status already holds. Callers can then test for more than 0, since the one other
        // answer is -1.
        for (int n = 1; n <= limit; n++) {
            Frames(weapon, 1);
            if (weapon->GetStatus() == status) {
                return n;
            }
        }
        return -1;
    }
    // The state's function run at once on the weapon's thread.
    void RunState(vxWeapon* weapon, const char* state) {
        // SetState alone only makes the thread ready to run the function. Executing the thread
        // here runs it until it ends or waits, so the globals it writes can be read straight after
        // the call.
        weapon->SetState(state, 0);
        weapon->thread->Execute();
    }
    // The event numbers of the reliable messages sent so far.
    std::vector<int> SentEvents() const {
        std::vector<int> events;
        for (const auto& message : game.reliableMessages) {
            // The event number is taken from the sixth byte. A message of five bytes or fewer
            // yields -1 instead of a read past its end, and so still shows up as a mismatch in the
            // comparison.
            events.push_back(message.second.size() > 5 ? message.second[5] : -1);
        }
        return events;
    }
};

TEST_F(WeaponEventsTest, ThePistolRisesReadiesFiresLowersAndIsHolstered) {
    vxWeapon* weapon = Loaded("weapon_pistol");
    // One frame is enough for the script's raise state to report rising; the crosshair stays off
    // until the status is ready.
    Frames(weapon, 1);
    EXPECT_EQ(weapon->GetStatus(), WP_RISING);
    EXPECT_FALSE(weapon->ShowCrosshair());
    EXPECT_GT(FramesUntil(weapon, WP_READY), 0);
    EXPECT_STREQ(weapon->GetState(), "Idle");
    EXPECT_TRUE(weapon->ShowCrosshair());
    EXPECT_FALSE(weapon->isFiring);

    weapon->BeginAttack();
    Frames(weapon, 1);
    EXPECT_STREQ(weapon->GetState(), "Fire");
    EXPECT_TRUE(weapon->isFiring);
    // The trigger is let go before the 20 frames run, so the script finds no attack request when
    // the shot ends and goes back to "Idle" instead of firing again.
    weapon->EndAttack();
    Frames(weapon, 20);
    EXPECT_STREQ(weapon->GetState(), "Idle");
    EXPECT_FALSE(weapon->isFiring);

    // PutAway only places the request. The status changes when the script sees it during a later
    // frame, hence the wait for lowering and then for holstered.
    weapon->PutAway();
    EXPECT_GT(FramesUntil(weapon, WP_LOWERING), 0);
    EXPECT_FALSE(weapon->ShowCrosshair());
    EXPECT_GT(FramesUntil(weapon, WP_HOLSTERED), 0);
    EXPECT_TRUE(weapon->IsHolstered());
    EXPECT_FALSE(*weapon->WEAPON_LOWERWEAPON) << "weaponHolstered clears the request";
    EXPECT_FALSE(weapon->ShowCrosshair());

    weapon->Raise();
    // The raise request outlives the rising status: the weaponRising event clears the lower flag,
    // and the raise flag falls when the script reports ready. Checking the flag at both points
    // pins down which event clears it.
    EXPECT_GT(FramesUntil(weapon, WP_RISING), 0);
    EXPECT_TRUE(*weapon->WEAPON_RAISEWEAPON) << "rising clears only the lowering request";
    EXPECT_GT(FramesUntil(weapon, WP_READY), 0);
    EXPECT_FALSE(*weapon->WEAPON_RAISEWEAPON);
    EXPECT_TRUE(game.errors.empty());
}

TEST_F(WeaponEventsTest, TheStatusEventsSetTheStatusAndClearTheirRequest) {
    // Reaching an end state clears the request that led there: ready clears raise, holstered
    // clears lower. Starting a movement clears the opposite request instead: rising clears lower,
    // lowering clears raise. Out of ammo counts as raised, and reloading leaves both alone.
    const struct {
        const vxEventDef* event;
        int status;
        bool clearsRaise, clearsLower;
    } cases[] = {
        {&EV_Weapon_WeaponReady, WP_READY, true, false},
        {&EV_Weapon_WeaponOutOfAmmo, WP_OUTOFAMMO, true, false},
        {&EV_Weapon_WeaponReloading, WP_RELOADING, false, false},
        {&EV_Weapon_WeaponHolstered, WP_HOLSTERED, false, true},
        {&EV_Weapon_WeaponRising, WP_RISING, false, true},
        {&EV_Weapon_WeaponLowering, WP_LOWERING, true, false},
    };
    vxWeapon* weapon = Loaded("weapon_test", 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event->GetName());
        // The status is set in both passes, but the script's flags are touched only while the
        // weapon is linked. The unlinked pass proves that the guard covers the flags and not the
        // status.
        for (bool linked : {true, false}) {
            weapon->isLinked = linked;
            // A value that none of the events sets, so a handler that left the status alone would
            // be noticed.
            weapon->status = -1;
            *weapon->WEAPON_RAISEWEAPON = true;
            *weapon->WEAPON_LOWERWEAPON = true;
            *weapon->WEAPON_ATTACK = true;
            weapon->ProcessEventNow(c.event);
            EXPECT_EQ(weapon->GetStatus(), c.status);
            // For weaponReady the linked pass gives !(true && true), so the raise flag must be
            // false; the unlinked pass gives !(false && true), so it must still be true.
            EXPECT_EQ(*weapon->WEAPON_RAISEWEAPON, !(linked && c.clearsRaise)) << linked;
            EXPECT_EQ(*weapon->WEAPON_LOWERWEAPON, !(linked && c.clearsLower)) << linked;
            // The attack flag was set with the others and belongs to no status event, so it must
            // survive all six.
            EXPECT_TRUE(*weapon->WEAPON_ATTACK);
        }
    }
}

TEST_F(WeaponEventsTest, WeaponStateAsksTheNextStateAndFireInAnyCaseIsFiring) {
    // The comparison that sets isFiring ignores case but takes the whole word, so "Fired" does not
    // count. The function lookup in the script object keeps case, which is why the probe declares
    // Fire, fire and FIRE separately.
    const struct {
        const char* name;
        bool firing;
    } cases[] = {{"Fire", true}, {"fire", true}, {"FIRE", true}, {"Fired", false}, {"Idle", false}};
    // The probe's object has states of each of these names but "Fired".
    vxWeapon* pistol = Loaded("weapon_probe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game.errors.clear();
        // Preset to the opposite of the expected answer, so the check fails if the event leaves
        // the flag untouched.
        pistol->isFiring = !c.firing;
        try {
            // The second argument is the number of blend frames. For "Fired" the call throws after
            // the error is recorded; the empty catch lets the loop go on to examine the recorded
            // error.
            pistol->ProcessEventNow2(&EV_Weapon_State, vxEventArg(c.name), vxEventArg(3));
        } catch (const vxTestError&) {
        }
        // True for the three spellings of "Fire" and for "Idle", which leaves "Fired" as the one
        // name for the error branch.
        if (vxStr::CompareNoCase(c.name, "Fire") == 0 || vxStr::Compare(c.name, "Idle") == 0) {
            EXPECT_TRUE(game.errors.empty());
            EXPECT_STREQ(pistol->GetIdealState(), c.name);
            EXPECT_EQ(pistol->isFiring, c.firing);
            EXPECT_EQ(pistol->animBlendFrames, 3);
        } else {
            ASSERT_EQ(game.errors.size(), 1u);
            EXPECT_EQ(game.errors[0], "Can't find function 'Fired' in object 'weapon_probe'");
            // The flag was preset to true and is still true, so the lookup fails before isFiring
            // is written. A handler that set the flag first would leave the weapon firing in a
            // state it never entered.
            EXPECT_EQ(pistol->isFiring, !c.firing) << "nothing changes";
        }
    }
    // "Idle" is the last case of the table, so it is the pending state here. The update enters it
    // and empties the request, so the same state is not entered again on the next update.
    pistol->UpdateScript();
    EXPECT_STREQ(pistol->GetState(), "Idle");
    EXPECT_STREQ(pistol->GetIdealState(), "");
}

TEST_F(WeaponEventsTest, TheScriptReadsTheWeaponsAnswers) {
    game.clientUserInfo[0].Set("ui_autoReload", "1");
    vxWeapon* weapon = Loaded("weapon_probe", 5);
    // The bit's position is the power-up's number, so the value 1 is shifted by it and not the
    // number itself stored.
    owner->inventory.powerUpBits |= 1 << POWERUP_INVISIBILITY;
    // The projectile type is looked up by the owner's current weapon: with weapon 3 held, slot 3
    // holds 2, and that 2 is what getProjectileType answers.
    owner->currentWeapon = 3;
    owner->projectileVariants[3] = 2;
    game.nextTrace.fraction = 1.0f;  // the melee misses
    RunState(weapon, "Probe");
    // The script also calls startMeleeBeam and stopMeleeBeam, which the weapon class has no
    // handler for. An empty error list shows that such calls pass quietly and the rest of the
    // function still runs.
    EXPECT_TRUE(game.errors.empty()) << game.errors[0];
    EXPECT_EQ(Global("probeWorldIsSelf"), 1.0f);
    EXPECT_EQ(Global("probeOwnerIsPlayer"), 1.0f);
    EXPECT_EQ(Global("probeClip"), 5.0f);
    // The stock is 30 and the clip holds 5. An answer of 35 would mean the clip was counted twice,
    // since its rounds are part of the stock.
    EXPECT_EQ(Global("probeAvailable"), 30.0f) << "the clip is not added";
    EXPECT_EQ(Global("probeTotal"), 30.0f);
    EXPECT_EQ(Global("probeSize"), 8.0f);
    EXPECT_EQ(Global("probeAutoReload"), 1.0f);
    EXPECT_EQ(Global("probeInvisible"), 1.0f);
    EXPECT_EQ(Global("probeType"), 2.0f);
    EXPECT_EQ(Global("probeMelee"), 0.0f);
    // The script sets 7 frames for channel 3 and asks for channel 1, so one value serves all
    // channels.
    EXPECT_EQ(Global("probeBlend"), 7.0f) << "the channel is ignored";
    EXPECT_EQ(Global("probeDone"), 1.0f) << "no anim started";
    // Asked from the script, the new state runs at the next update, not at once.
    EXPECT_STREQ(weapon->GetState(), "Probe");
    // The script asked for "Idle" from inside "Probe". Switching at once would replace the
    // function that is still running, so the name waits in the ideal state until UpdateScript.
    EXPECT_STREQ(weapon->GetIdealState(), "Idle");
    weapon->UpdateScript();
    EXPECT_STREQ(weapon->GetState(), "Idle");
    // The script first set 7 blend frames, then weaponState replaced them with its own 2. No anim
    // has been played since, so the 2 is still unspent.
    EXPECT_EQ(weapon->animBlendFrames, 2);

    // The other side of each answer: no auto-reload asked, none on a client, not invisible.
    game.clientUserInfo[0].Set("ui_autoReload", "0");
    // These answers are assigned directly on each run, so a 0 replaces the earlier 1. The owner
    // and world model globals are written only when their test holds and would keep an old 1, so
    // they are not read again.
    owner->inventory.powerUpBits = 0;
    RunState(weapon, "Probe");
    EXPECT_EQ(Global("probeAutoReload"), 0.0f);
    EXPECT_EQ(Global("probeInvisible"), 0.0f);
    game.clientUserInfo[0].Set("ui_autoReload", "1");
    // The user's setting is back to "1" here, so the 0 can come only from being a client.
    game.isClient = true;
    RunState(weapon, "Probe");
    EXPECT_EQ(Global("probeAutoReload"), 0.0f);
}

TEST_F(WeaponEventsTest, TheScriptsSettersReachTheWeaponAndItsOwner) {
    // With 8 rounds in the clip and 30 in stock, useAmmo(2) must leave 6 and 28: the round is
    // taken from both counts.
    vxWeapon* weapon = Loaded("weapon_probe", 8);
    RunState(weapon, "Set");
    EXPECT_TRUE(game.errors.empty()) << game.errors[0];
    EXPECT_FALSE(weapon->allowDrop);
    // With dropping forbidden no item is made, so the null pointer is the expected answer and
    // callers must be ready for it.
    EXPECT_EQ(weapon->DropItem(vxVec3(0, 0, 0), 0, 0), nullptr);
    EXPECT_TRUE(owner->weaponZoom);
    EXPECT_TRUE(weapon->lightOn);
    EXPECT_EQ(weapon->AmmoInClip(), 6);
    EXPECT_EQ(owner->inventory.ammo[1], 28);
}

TEST_F(WeaponEventsTest, PlayAnimBlendsOverTheFramesAskedOnceAndAnimDoneLooksAhead) {
    vxWeapon* weapon = Loaded("weapon_test", 0);
    weapon->SetModel("weapon_anim_world");
    ASSERT_TRUE(weapon->IsHidden());
    game.time = 20000;
    // The times match 24 frames a second, multiplied before dividing: 6 * 1000 / 24 is 250, and 5
    // * 1000 / 24 is 208 after truncation. Dividing first would give 41 * 5, or 205.
    const struct {
        int blendFrames;
        int blendMs;
    } cases[] = {{0, 0}, {6, 250}, {5, 208}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blendFrames);
        // The clock moves on before each anim, so every pass has its own start time and a leftover
        // from the pass before cannot satisfy the check.
        game.time += 1000;
        // The blend is set on channel 2 and the anim played on the channel for all, which works
        // because the weapon keeps a single blend count.
        weapon->Event_SetBlendFrames(2, c.blendFrames);
        weapon->Event_PlayAnim(ANIMCHANNEL_ALL, "fire");
        // The script gets 0 although the anim was found and started, so this return value must not
        // be read as success.
        EXPECT_EQ(ReturnedFloat(), 0.0f);
        EXPECT_FALSE(weapon->IsHidden());
        EXPECT_EQ(weapon->animBlendFrames, 0) << "the blend goes with one anim";
        const actortest::Playing playing = On(*weapon->GetAnimator(), ANIMCHANNEL_ALL, game.time);
        EXPECT_EQ(playing.anim, "fire");
        EXPECT_EQ(playing.start, game.time);
        EXPECT_EQ(playing.blend, c.blendMs);
        EXPECT_EQ(weapon->animDoneTime, weapon->GetAnimator()->CurrentAnim(ANIMCHANNEL_ALL)->EndTime());
        EXPECT_GT(weapon->animDoneTime, game.time);
    }

    // Four frames are 166 ms: done from 166 ms before the end on.
    const int end = weapon->animDoneTime;
    // The anim counts as done once the time plus the blend reaches its end. With 4 frames, end -
    // 167 + 166 is one short of the end, and end - 166 + 166 meets it. Without blend frames the
    // end itself is the first time that counts.
    const struct {
        int time, blendFrames, done;
    } done[] = {{end - 167, 4, 0}, {end - 166, 4, 1}, {end - 1, 0, 0}, {end, 0, 1}, {end + 500, 4, 1}};
    for (const auto& d : done) {
        game.time = d.time;
        // The anim was played on another channel than the one asked about. The answer comes from
        // the weapon's one animDoneTime and does not depend on the channel.
        weapon->Event_AnimDone(ANIMCHANNEL_TORSO, d.blendFrames);
        EXPECT_EQ(ReturnedFloat(), static_cast<float>(d.done)) << d.time - end << " " << d.blendFrames;
    }

    // A cycle plays on too.
    weapon->Event_PlayCycle(ANIMCHANNEL_ALL, "fire");
    EXPECT_EQ(On(*weapon->GetAnimator(), ANIMCHANNEL_ALL, game.time).anim, "fire");
}

TEST_F(WeaponEventsTest, AMissingAnimWarnsClearsTheChannelAndIsDoneAtOnce) {
    vxWeapon* weapon = Loaded("weapon_test", 0);
    weapon->SetModel("weapon_anim_world");
    weapon->Event_PlayAnim(ANIMCHANNEL_ALL, "fire");
    // Cleared after the good anim has started, so the single warning expected below can come only
    // from the missing one.
    game.warnings.clear();
    game.time += 500;
    // The "fire" anim made the weapon visible, so it is hidden again; otherwise the later check
    // could not tell whether the missing anim showed it.
    weapon->Hide();
    weapon->Event_SetBlendFrames(0, 4);
    weapon->Event_PlayCycle(ANIMCHANNEL_ALL, "reload");
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0],
              "missing 'reload' animation on 'player1_weapon' (" + std::string(weapon->EntityDefName()) + ")");
    // A done time of 0 lies in the past, so a script that waits on animDone goes on instead of
    // hanging on an anim that does not exist.
    EXPECT_EQ(weapon->animDoneTime, 0);
    // The blend frames are used up by the failed request too and do not carry over to the next
    // anim.
    EXPECT_EQ(weapon->animBlendFrames, 0);
    EXPECT_TRUE(weapon->IsHidden()) << "only a found anim shows the weapon";
    weapon->Event_AnimDone(ANIMCHANNEL_ALL, 0);
    EXPECT_EQ(ReturnedFloat(), 1.0f);
    // The channel fades out over the blend asked.
    const vxAnimBlendChannel& slot = weapon->GetAnimator()->Slot(ANIMCHANNEL_ALL, 0);
    // This is the weight the blend is heading for, so it is 0 at once, while the visible weight
    // takes the blend time to get there.
    EXPECT_EQ(slot.FinalWeight(), 0.0f);
}

TEST_F(WeaponEventsTest, AnOwnerUnderInfluenceKeepsTheWeaponHidden) {
    vxWeapon* weapon = Loaded("weapon_test", 0);
    weapon->SetModel("weapon_anim_world");
    owner->influenceLevel = 1;
    weapon->Event_PlayAnim(ANIMCHANNEL_ALL, "fire");
    // The anim was found, yet the weapon stays hidden because the owner's influence level is not
    // 0. The same call after resetting the level shows it, so nothing else was holding it back.
    EXPECT_TRUE(weapon->IsHidden());
    owner->influenceLevel = 0;
    weapon->Event_PlayAnim(ANIMCHANNEL_ALL, "fire");
    EXPECT_FALSE(weapon->IsHidden());
}

TEST_F(WeaponEventsTest, ReloadEventsGoToAllClientsOnlyFromAServer) {
    vxWeapon* weapon = Loaded("weapon_test", 0);
    // Dropped so that anything sent while the weapon was being loaded does not count.
    game.reliableMessages.clear();
    weapon->ProcessEventNow(&EV_Weapon_NetReload);
    weapon->ProcessEventNow(&EV_Weapon_NetEndReload);
    EXPECT_TRUE(game.reliableMessages.empty());
    game.isServer = true;
    weapon->ProcessEventNow(&EV_Weapon_NetReload);
    weapon->ProcessEventNow(&EV_Weapon_NetEndReload);
    // The comparison covers the order and the number of messages: one for each event, reload
    // before end of reload.
    EXPECT_EQ(SentEvents(), (std::vector<int>{vxWeapon::EVENT_RELOAD, vxWeapon::EVENT_ENDRELOAD}));
    for (const auto& message : game.reliableMessages) {
        // The recipient -1 addresses all clients; any other number would be one client's slot.
        EXPECT_EQ(message.first, -1);
    }
    EXPECT_TRUE(game.savedEventQueue.Start() == nullptr) << "reload events are not kept for late clients";
}

TEST_F(WeaponEventsTest, ClearFromTheEventEmptiesTheWeapon) {
    vxWeapon* weapon = Loaded("weapon_pistol");
    ASSERT_TRUE(weapon->IsLinked());
    weapon->ProcessEventNow(&EV_Weapon_Clear);
    EXPECT_FALSE(weapon->IsLinked());
    // An emptied weapon reports holstered, so code that waits for the weapon to be away does not
    // wait on one that has no definition.
    EXPECT_EQ(weapon->GetStatus(), WP_HOLSTERED);
    EXPECT_EQ(weapon->weaponParticles.Num(), 0);
    EXPECT_EQ(weapon->GetWeaponDef(), nullptr);
}

TEST_F(WeaponEventsTest, TheClassAnswers45EventsAndNotTheMeleeBeam) {
    int pairs = 0;
    // The table carries no length and ends with an entry whose event is null, so the walk relies
    // on that terminator.
    while (vxWeapon::eventCallbacks[pairs].event) {
        pairs++;
    }
    EXPECT_EQ(pairs, 45);
    // A default-constructed weapon will do, since which events are answered depends on the class
    // and not on a spawned or loaded weapon.
    const vxWeapon weapon;
    // Every event the weapon answers or declares, with the form the scripts rely on.
    const struct {
        const char* name;
        // One letter stands for each argument: s a string, d an integer, f a float. The result
        // uses the same letters, with e for an entity and 0 for none. Scripts are compiled against
        // these, so changing a letter breaks their calls.
        const char* format;
        char result;
        bool answered;
    } forms[] = {
        {"<clear>", "", 0, true},
        {"getOwner", "", 'e', true},
        {"nextWeapon", "", 0, true},
        {"weaponState", "sd", 0, true},
        {"useAmmo", "d", 0, true},
        {"addToClip", "d", 0, true},
        {"ammoInClip", "", 'f', true},
        {"ammoAvailable", "", 'f', true},
        {"totalAmmoCount", "", 'f', true},
        {"clipSize", "", 'f', true},
        {"weaponOutOfAmmo", "", 0, true},
        {"weaponReady", "", 0, true},
        {"weaponReloading", "", 0, true},
        {"weaponHolstered", "", 0, true},
        {"weaponRising", "", 0, true},
        {"weaponLowering", "", 0, true},
        {"flashlight", "d", 0, true},
        {"launchProjectiles", "dffff", 0, true},
        {"createProjectile", "", 'e', true},
        {"ejectBrass", "", 0, true},
        {"melee", "", 'd', true},
        {"getWorldModel", "", 'e', true},
        {"allowDrop", "d", 0, true},
        {"autoReload", "", 'f', true},
        {"netReload", "", 0, true},
        {"isInvisible", "", 'f', true},
        {"netEndReload", "", 0, true},
        {"changeProjectileDef", "d", 'f', true},
        {"getProjectileType", "", 'f', true},
        {"setZoom", "d", 0, true},
        {"startWeaponParticle", "s", 0, true},
        {"stopWeaponParticle", "s", 0, true},
        {"startWeaponLight", "s", 0, true},
        {"stopWeaponLight", "s", 0, true},
        {"startAutoMelee", "fd", 0, true},
        {"stopAutoMelee", "", 0, true},
        {"startMeleeBeam", "d", 0, false},
        {"stopMeleeBeam", "", 0, false},
        {"playAnim", "ds", 'd', true},
        {"playCycle", "ds", 'd', true},
        {"animDone", "dd", 'd', true},
        {"setBlendFrames", "dd", 0, true},
        {"getBlendFrames", "d", 'd', true},
        {"setSkin", "s", 0, true},
        {"setLightParm", "df", 0, true},
        {"setLightParms", "ffff", 0, true},
        {"getLightParm", "d", 'f', true},
    };
    // The list has 47 rows, 45 of them answered, which agrees with the size of the table. The two
    // melee beam events must still be found by name, because scripts that mention them have to
    // compile.
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        const vxEventDef* event = vxEventDef::FindEvent(f.name);
        ASSERT_NE(event, nullptr);
        EXPECT_STREQ(event->GetArgFormat(), f.format);
        EXPECT_EQ(event->GetReturnType(), f.result);
        EXPECT_EQ(weapon.RespondsTo(*event), f.answered);
    }
}

}  // namespace
