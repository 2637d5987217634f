// The bot's script events as data: every row of the handler table in order, and which events
// stay with the monster's and the entity's handlers.
#include <gtest/gtest.h>

#include <string>

#include "game/ai/AIBot.h"
#include "game/gamesys/Event.h"
#include "tests/game/ai/AIBotTestSupport.h"

namespace {

// One expected table entry: the event's name, its argument letters (an empty string for none) and
// its return letter, with 0 for an event that returns nothing.
struct Row {
    const char* name;
    const char* args;
    char returns;
};

// Order matters: row i is compared with entry i of the bot's handler table, so an event added,
// removed or moved there needs the same change here.
const Row ROWS[] = {
    {"selectBotWeapon", "d", 'd'},
    {"isBotWeaponEnabled", "d", 'd'},
    {"addWeaponInBalancing", "d", 0},
    {"getBalancedWeapon", "", 'd'},
    {"registerAttackForBalancing", "d", 0},
    {"selectAnotherWeapon", "dd", 'd'},
    {"getNextSquadMate", "E", 'e'},
    {"getCurrentBotWeapon", "", 'd'},
    {"getBotWeaponNumByName", "s", 'd'},
    {"fireWeapon", "", 'e'},
    {"canHitEnemyFromCurrentWeapon", "", 'd'},
    {"canFireToEnemyNoSelfDamage", "d", 'd'},
    {"canHitEnemyFromFireAnim", "d", 'd'},
    {"getIdleAnim", "", 's'},
    {"getReloadAnim", "", 's'},
    {"getFireAnim", "", 's'},
    {"reloadWeapon", "", 0},
    {"getAmmoInClip", "", 'd'},
    {"getClipSize", "", 'd'},
    {"checkReloadTolerance", "", 'd'},
    {"lostTimeMoreThan", "d", 'd'},
    {"weaponChangedMoreThan", "d", 'd'},
    {"playAnimOnWeapon", "s", 0},
    {"findEnemyAIorPL", "d", 'e'},
    {"canSpeak", "f", 0},
    {"canHitEnemyFromAnim", "s", 'd'},
    {"createMissile", "s", 'e'},
    {"launchMissile", "vv", 'e'},
    {"canHitEnemyFromJoint", "s", 'd'},
};
const int NUM_ROWS = sizeof(ROWS) / sizeof(ROWS[0]);

class AIBotEventTableTest : public GameSystemTest {};

TEST_F(AIBotEventTableTest, TheRowsInOrderWithTheirLettersEndedByAnEmptyRow) {
    // The literal count guards the expected list itself, so a row lost from both tables still
    // fails the test.
    ASSERT_EQ(NUM_ROWS, 29);
    int rows = 0;
    // The table carries no length; its end is the entry whose event is null.
    while (vxAI_Bot::eventCallbacks[rows].event) {
        rows++;
    }
    // Stops the test on a mismatch, because the loop below indexes both tables with the same i and
    // would run past the shorter one.
    ASSERT_EQ(rows, NUM_ROWS);
    for (int i = 0; i < NUM_ROWS; i++) {
        const Row& r = ROWS[i];
        const vxEventDef* ev = vxAI_Bot::eventCallbacks[i].event;
        SCOPED_TRACE(std::string("row ") + std::to_string(i) + " " + r.name);
        EXPECT_STREQ(ev->GetName(), r.name);
        EXPECT_STREQ(ev->GetArgFormat(), r.args);
        EXPECT_EQ(ev->GetReturnType(), r.returns);
        const vxEventDef* byName = vxEventDef::FindEvent(r.name);
        ASSERT_NE(byName, nullptr);
        // Looking the name up must lead to the same event number, also for names the monster class
        // handles too, such as "createMissile". Otherwise a call by name would miss the bot's
        // handler.
        EXPECT_EQ(ev->GetEventNum(), byName->GetEventNum()) << "one number per name";
        EXPECT_NE(vxAI_Bot::Type.Handler(*ev), nullptr);
    }
    EXPECT_STREQ(vxAI_Bot::Type.classname, "vxAI_Bot");
    EXPECT_STREQ(vxAI_Bot::Type.superclass, "vxAI");
    EXPECT_EQ(vxEventDef::DefinitionError(), nullptr);
}

// Compares the handler found through the bot's type with the one found through the monster's:
// different for an override, identical for an inherited event.
TEST_F(AIBotEventTableTest, TheOverriddenMonsterEventsAloneChangeHandlers) {
    // The bot's four replace the monster's; a monster event without a row keeps the monster's.
    for (const char* replaced : {"canHitEnemyFromAnim", "createMissile", "launchMissile", "canHitEnemyFromJoint"}) {
        const vxEventDef* ev = vxEventDef::FindEvent(replaced);
        ASSERT_NE(ev, nullptr) << replaced;
        EXPECT_NE(vxAI_Bot::Type.Handler(*ev), vxAI::Type.Handler(*ev)) << replaced;
    }
    for (const char* kept : {"canHitEnemy", "findEnemyAI", "attackMissile", "enemyRange"}) {
        const vxEventDef* ev = vxEventDef::FindEvent(kept);
        ASSERT_NE(ev, nullptr) << kept;
        EXPECT_EQ(vxAI_Bot::Type.Handler(*ev), vxAI::Type.Handler(*ev)) << kept;
    }
    // The repeated entity event is the entity's.
    const vxEventDef* prefix = vxEventDef::FindEvent("getRandomTargetTypePrefix");
    ASSERT_NE(prefix, nullptr);
    EXPECT_STREQ(prefix->GetArgFormat(), "ss");
    EXPECT_EQ(prefix->GetReturnType(), 'e');
    EXPECT_EQ(vxAI_Bot::Type.Handler(*prefix), vxEntity::Type.Handler(*prefix));
    // Needed beside the equality above, which would also hold if neither type had a handler.
    EXPECT_NE(vxAI_Bot::Type.Handler(*prefix), nullptr);
}

class AIBotEventsTest : public AIBotTest {
protected:
    const vxEventDef* Ev(const char* name) const { return vxEventDef::FindEvent(name); }
    // Reads the program's shared return slot as a float, also for events whose return letter is
    // 'd'. The slot keeps its last value until something is returned again.
    float Returned() const { return *program.returnDef->value.floatPtr; }
};

// Without a weapon the current weapon number is -1, and hit checks, ammo and clip size are 0.
// Weapon -1 still counts as enabled and gives 1.
TEST_F(AIBotEventsTest, AnUnarmedBotAnswersEveryResultWithItsNeutralValue) {
    vxAI_Bot* bot = Bot(vxDict());
    const struct {
        const char* event;
        int arg;
        float expected;
    } cases[] = {
        {"isBotWeaponEnabled", -1, 1.0f},
        {"getCurrentBotWeapon", 0, -1.0f},
        {"canHitEnemyFromCurrentWeapon", 0, 0.0f},
        {"canFireToEnemyNoSelfDamage", 0, 0.0f},
        {"canHitEnemyFromFireAnim", 0, 0.0f},
        {"getAmmoInClip", 0, 0.0f},
        {"getClipSize", 0, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // Plants a value that no case expects, so a handler that returned nothing would leave 123
        // and fail instead of passing on an older result.
        program.ReturnFloat(123.0f);
        const vxEventDef* ev = Ev(c.event);
        ASSERT_NE(ev, nullptr);
        // The argument format decides the call: events with an argument letter get c.arg, the
        // others are called without one and their 0 in the table is unused.
        if (ev->GetArgFormat()[0]) {
            bot->ProcessEventNow1(ev, c.arg);
        } else {
            bot->ProcessEventNow(ev);
        }
        EXPECT_EQ(Returned(), c.expected);
    }
}

}  // namespace
