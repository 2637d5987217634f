// Damaging effects on a recording victim and the fake clock: which definition a start takes, the
// spawn record, hits in the first frame after each interval, the fade at the total time or when
// the victim hides, the restart, the spawn errors and the save record.
#include <gtest/gtest.h>

#include "framework/decls/DeclFX.h"
#include "game/SysCvar.h"
#include "game/items/DamagingFx.h"
#include "tests/game/movers/TriggerTestSupport.h"
#include "tests/support/DeclRecordDouble.h"

namespace {

using Texts = std::vector<std::string>;

// Notes each damage as "def@time", with " by fx" when the effect inflicted and attacked.
class vxBurnVictim : public vxEntity {
public:
    static vxClassRecord* type;
    static vxClass* Create() { return new vxBurnVictim; }
    vxClassRecord* GetType() const override { return type; }

    Texts damages;

    void Damage(vxEntity* inflictor, vxEntity* attacker, const vxVec3& dir, const char* damageDefName, float scale,
                int location) override {
        // All six arguments fold into one string. The same entity of the effect's class must be
        // both inflictor and attacker to earn " by fx", and a direction, scale or location other
        // than zero, 1 and -1 appends " odd", so one comparison of texts checks the whole call.
        const bool byFx = inflictor && inflictor == attacker && inflictor->IsOfClass(vxDamagingFx::Type);
        damages.push_back(std::string(damageDefName) + "@" + std::to_string(gameLocal->time) + (byFx ? " by fx" : "") +
                          (dir == vxVec3(0, 0, 0) && scale == 1.0f && location == -1 ? "" : " odd"));
    }
};
vxClassRecord* vxBurnVictim::type = nullptr;
const vxEventCallback noEvents[] = {{nullptr, {nullptr, 0}}};

// Every effect name finds the same declaration without actions: the timeline is not the test's.
class vxBurnDecls : public vxEntityDecls {
public:
    vxBurnDecls() : record(&fx, "fx/any", DECL_FX) {}
    const vxDecl* FindType(declType_t type, const char*, bool) override { return type == DECL_FX ? &fx : nullptr; }

    vxDeclFX fx;
    vxDeclRecordDouble record;
};

class DamagingFxTest : public MoverTriggerTest {
protected:
    // installedDecls is declared after burnDecls, so it is built once burnDecls exists and
    // destroyed before it.
    DamagingFxTest() : installedDecls(declManager, &burnDecls) {
        vxBurnVictim::type = &victimClass.Type();
        g_skipFX.SetBool(false);
        // The looked-up name is dmgfx_, the type and the size. Type 1 has a default here, type 2
        // large alone and type 3 default alone; the table of starts relies on these gaps for its
        // two warnings.
        game.defs["dmgfx_flames_default"] = Keys({{"fx", "fx/burn"}, {"def_damage", "damage_burn"}});
        game.defs["dmgfx_electro_large"] = Keys({{"fx", "fx/shock"}, {"def_damage", "damage_shock"}});
        game.defs["dmgfx_toxic_default"] = Keys({{"fx", "fx/gas"}});
        // Seconds in the keys become milliseconds in the effect: a burn started at 1016 gets its
        // first hit time at 1016 + 1000 = 2016 and its end at 1016 + 5000 = 6016. The shock
        // definition gives no total time, which means no end.
        game.defs["damage_burn"] = Keys({{"totalTime", "5"}, {"damageRate", "1"}});
        game.defs["damage_shock"] = Keys({{"damageRate", "0"}});
        game.defs["damage_damagingFx"] = Keys({});
    }
    ~DamagingFxTest() override {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        g_skipFX.SetBool(false);
    }

    vxBurnVictim* SpawnVictim(const char* name, const char* size = nullptr) {
        vxDict keys = Keys({{"name", name}});
        if (size) {
            keys.Set("size4fxs", size);
        }
        vxBurnVictim* ent = static_cast<vxBurnVictim*>(game.CreateEntityInstance(victimClass.Type(), &keys));
        PlaceBox(ent, vxVec3(100, 0, 0));
        return ent;
    }
    // Frames of the effect in that slot, while it is still there.
    void FramesWhileThere(int number, int count) {
        for (int i = 0; i < count; i++) {
            Advance(16);
            // The slot is read anew after each advance, since an event run there may have deleted
            // the effect and a kept pointer would dangle.
            if (game.entities[number]) {
                game.entities[number]->Think();
            }
        }
    }
    // Frames until the clock reaches ms, the effect thinking in each.
    void RunTo(vxEntity* fx, int ms) {
        // Frames are 16 ms long, so the clock stops at the first frame at or past ms: from 1016 a
        // target of 4100 ends at 4104.
        while (game.time < ms) {
            Frames(fx, 1);
        }
    }

    vxScopedEntityClass victimClass{"vxBurnVictim", noEvents, vxBurnVictim::Create};
    vxBurnDecls burnDecls;
    vxScopedGlobal<vxDeclManager> installedDecls;
};

TEST_F(DamagingFxTest, StartsTakeTheDefinitionOfTypeAndSize) {
    vxBurnVictim* plain = SpawnVictim("plain");
    vxBurnVictim* large = SpawnVictim("large", "large");
    vxBurnVictim* huge = SpawnVictim("huge", "huge");
    struct Case {
        int type;
        vxEntity* victim;
        const char* fx;  // null: no effect
        Texts warnings;
    };
    // Types outside 1 to 3 and a null victim give no effect and no warning, whereas a valid type
    // without a definition for the size warns with the full name it looked for.
    const Case cases[] = {
        {1, plain, "fx/burn", {}},
        {2, large, "fx/shock", {}},
        {3, plain, "fx/gas", {}},
        {3, huge, nullptr, {"No def 'dmgfx_toxic_huge' found"}},
        {2, plain, nullptr, {"No def 'dmgfx_electro_default' found"}},
        {0, plain, nullptr, {}},
        {4, plain, nullptr, {}},
        {-1, plain, nullptr, {}},
        {1, nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        game.warnings.clear();
        vxDamagingFx* fx = vxDamagingFx::StartDamagingFx(c.type, c.victim);
        EXPECT_EQ(game.warnings, c.warnings) << c.type;
        if (!c.fx) {
            EXPECT_EQ(fx, nullptr) << c.type;
            continue;
        }
        ASSERT_NE(fx, nullptr) << c.type;
        EXPECT_EQ(fx->GetDamageFxType(), c.type);
        EXPECT_STREQ(fx->spawnArgs.GetString("fx"), c.fx);
        EXPECT_STREQ(fx->spawnArgs.GetString("spawnclass"), "vxDamagingFx");
        EXPECT_STREQ(fx->spawnArgs.GetString("start"), "1");
        EXPECT_STREQ(fx->spawnArgs.GetString("manualRemove"), "1");
        EXPECT_STREQ(fx->spawnArgs.GetString("victim"), c.victim->Name());
        EXPECT_EQ(fx->Victim(), c.victim);
        EXPECT_EQ(fx->GetBindMaster(), c.victim);
        EXPECT_EQ(fx->PhysicsObject()->GetOrigin(), vxVec3(100, 0, 32)) << "the centre of the victim's box";
        // The start posts its activation for the current time and returns, so the effect burns
        // from the next frame on, not inside the call.
        EXPECT_EQ(PostedAt(fx, &EV_Activate), game.time);
    }
    // The toxic definition names no damage, so the name falls back to damage_damagingFx, which the
    // fixture defines without keys.
    EXPECT_STREQ(vxDamagingFx::StartDamagingFx(3, plain)->DamageDefName(), "damage_damagingFx");

    g_skipFX.SetBool(true);
    EXPECT_EQ(vxDamagingFx::StartDamagingFx(1, plain), nullptr);
}

TEST_F(DamagingFxTest, HitsAfterEachIntervalAndFadesAtTheTotalTime) {
    vxBurnVictim* victim = SpawnVictim("victim");
    vxDamagingFx* fx = vxDamagingFx::StartDamagingFx(1, victim);
    ASSERT_NE(fx, nullptr);
    const int number = fx->entityNumber;
    Frames(fx, 1);  // the activation starts it at 1016
    EXPECT_EQ(fx->NextDamageTime(), 2016);
    EXPECT_EQ(fx->EndTime(), 6016);
    RunTo(fx, 6008);
    // Each new hit time counts from the frame that hit, not from the due time. The hit due at 2016
    // lands in the frame at 2024, the next is due at 3024 and lands at 3032, so hits are 1008 ms
    // apart, 63 frames.
    EXPECT_EQ(victim->damages, (Texts{"damage_burn@2024 by fx", "damage_burn@3032 by fx", "damage_burn@4040 by fx",
                                      "damage_burn@5048 by fx"}));
    EXPECT_FALSE(fx->Fading());
    Frames(fx, 1);
    EXPECT_TRUE(fx->Fading()) << "the first frame at or after the end, 6024";
    FramesWhileThere(number, 10);
    EXPECT_EQ(victim->damages.size(), 4u);
    EXPECT_EQ(game.entities[number], nullptr) << "removed after the fade";
}

TEST_F(DamagingFxTest, EndlessBurnsFadeWhenTheVictimHidesAndRestart) {
    vxBurnVictim* victim = SpawnVictim("victim", "large");
    vxDamagingFx* fx = vxDamagingFx::StartDamagingFx(2, victim);
    ASSERT_NE(fx, nullptr);
    Frames(fx, 1);
    EXPECT_EQ(fx->DamageInterval(), 1000) << "a rate of 0 is a second";
    EXPECT_EQ(fx->EndTime(), -1);
    // Hits land at 2024, 3032 and 4040; the clock stops at 4104, before the fourth is due at 5040.
    RunTo(fx, 4100);
    EXPECT_EQ(victim->damages.size(), 3u);

    victim->Hide();
    Frames(fx, 1);
    EXPECT_TRUE(fx->Fading());
    const size_t hits = victim->damages.size();

    // A restart before the fade has run out burns on with new times.
    victim->Show();
    fx->Restart();
    Frames(fx, 1);
    EXPECT_FALSE(fx->Fading());
    EXPECT_EQ(fx->NextDamageTime(), game.time + 1000);
    // The target is worked out once, before the loop. The restart began in the frame at 4136, so
    // the run ends just past 5236, with room for the hit due at 5136 but not for another.
    RunTo(fx, game.time + 1100);
    EXPECT_EQ(victim->damages.size(), hits + 1);

    // A victim that goes takes its bound effects along; one no longer bound fades and goes.
    const int number = fx->entityNumber;
    fx->Unbind();
    victim->PostEventAfterMs(&EV_Remove, 0);
    Frames(fx, 1);
    EXPECT_TRUE(fx->Fading());
    FramesWhileThere(number, 12);
    EXPECT_EQ(game.entities[number], nullptr);
}

TEST_F(DamagingFxTest, SpawnErrors) {
    // The third case needs a real victim to get past the victim checks and reach the damage
    // definition.
    SpawnVictim("victim");
    struct Case {
        vxDict keys;
        const char* error;
    };
    const Case cases[] = {
        {Keys({{"name", "fx1"}}), "Couldn't find 'victim' key in entity 'fx1'"},
        {Keys({{"name", "fx2"}, {"victim", "nobody"}}),
         "Couldn't find entity 'nobody' specified in 'victim' key in entity 'fx2'"},
        {Keys({{"name", "fx3"}, {"victim", "victim"}, {"def_damage", "damage_none"}}),
         "Unknown damageDef 'damage_none'\n"},
    };
    for (const Case& c : cases) {
        game.errors.clear();
        EXPECT_THROW(Spawn<vxDamagingFx>(c.keys), vxTestError);
        EXPECT_EQ(game.errors, Texts{c.error});
    }
}

TEST_F(DamagingFxTest, SavedMidBurn) {
    vxBurnVictim* victim = SpawnVictim("victim");
    vxDamagingFx* fx = vxDamagingFx::StartDamagingFx(1, victim);
    ASSERT_NE(fx, nullptr);
    // The clock stops at 2504, after the hit at 2024, so the record holds a moved hit time, 3024,
    // and not the one set at the start.
    RunTo(fx, 2500);
    const std::vector<char> bytes = SavedRecord(*fx);
    // Built without spawning, so the values checked below have to come from the record.
    vxDamagingFx restored;
    RestoreRecord(restored, bytes);
    EXPECT_EQ(restored.GetDamageFxType(), 1);
    EXPECT_EQ(restored.NextDamageTime(), fx->NextDamageTime());
    EXPECT_EQ(restored.DamageInterval(), 1000);
    EXPECT_EQ(restored.EndTime(), fx->EndTime());
    EXPECT_STREQ(restored.DamageDefName(), "damage_burn");
    EXPECT_EQ(restored.Victim(), victim);
    EXPECT_EQ(SavedRecord(restored), bytes);

    // The type sits after the three times: one outside 1 to 3 is refused.
    for (int bad : {0, 4, -1}) {
        std::vector<char> broken = bytes;
        // Counted from the end of the record: 4 bytes, then the damage name as a 4-byte length and
        // its 11 characters, then the 4 bytes of the type, so 23 bytes back. A field added behind
        // the type moves this offset.
        const size_t typeAt = bytes.size() - 4 - (4 + strlen("damage_burn")) - 4;
        for (int i = 0; i < 4; i++) {
            // The value goes in lowest byte first; the cast to unsigned makes -1 four bytes of ff.
            broken[typeAt + i] = static_cast<char>((static_cast<unsigned>(bad) >> (8 * i)) & 0xff);
        }
        vxDamagingFx refused;
        EXPECT_NE(ErrorOf([&] { RestoreRecord(refused, broken); }), "") << bad;
    }
}

}  // namespace
