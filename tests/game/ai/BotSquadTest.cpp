// Bot squads: members from the squad's targets, the search after the map's entities exist, the
// error of a bot in two squads, the mate-down hint for the survivors, the member walk without
// wrap-around, activation, and the save record.
#include <gtest/gtest.h>

#include <functional>

#include "game/ai/BotSquad.h"
#include "game/script/ScriptInterpreter.h"
#include "tests/game/ai/AIBotTestSupport.h"

namespace {

// Builds squads out of named bots and checks who belongs to them after spawning, death, deletion
// and a restore. Squad turns a list of names into target keys, and the squad looks those entities
// up, so the bots must be spawned first unless the map is still loading. Membership is kept on
// both sides, in the squad's ordered list and in each bot's Squad pointer, and the order of the
// list decides how mates are walked. Survivors learn of a loss through their say hint.
class BotSquadTest : public AIBotTest {
protected:
    vxAI_Bot* Named(const char* name) { return Bot(Keys({{"name", name}})); }
    vxBotSquad* Squad(const char* name, std::vector<const char*> targets) {
        vxDict keys = Keys({{"name", name}});
        for (size_t i = 0; i < targets.size(); i++) {
            // The keys run target, target1, target2, with no target0. The temporary string lives
            // until the end of the whole statement, so its c_str() is still valid inside Set.
            keys.Set(i == 0 ? "target" : ("target" + std::to_string(i)).c_str(), targets[i]);
        }
        return Spawn<vxBotSquad>(keys);
    }
    float Hint(vxAI_Bot* bot) { return *vxAIBotTestAccess::SayHint(*bot); }
    // The handler answers as it does for a script, with an entity reference in the program's
    // return slot, which has to be turned back into a pointer.
    vxEntity* ReturnedEntity() const { return vxInterpreter::EntityFromReference(*program.returnDef->value.intPtr); }
    vxEntity* NextMate(vxAI_Bot* asking, vxEntity* mate) {
        *program.returnDef->value.intPtr = -7;  // anything the handler must overwrite
        asking->Event_GetNextSquadMate(mate);
        return ReturnedEntity();
    }
};

TEST_F(BotSquadTest, BotsAmongTheTargetsBecomeMembersInOrder) {
    vxAI_Bot* a = Named("a");
    vxAI_Bot* b = Named("b");
    SpawnTarget("lamp");
    game.printed.clear();
    // The names run against the spawn order, so the members can only come out as b, a if the keys
    // decide. The lamp is a target but no bot, so three targets give a result of 2.
    vxBotSquad* squad = Squad("squad", {"b", "lamp", "a"});
    ASSERT_EQ(squad->NumMembers(), 2);
    EXPECT_EQ(squad->Member(0), b);
    EXPECT_EQ(squad->Member(1), a);
    EXPECT_EQ(a->Squad(), squad);
    EXPECT_EQ(b->Squad(), squad);
    EXPECT_EQ(game.printed, "vxBotSquad::FindMembers - result: 2\n");
    EXPECT_STREQ(vxBotSquad::Type.superclass, "vxEntity");

    game.printed.clear();
    vxBotSquad* empty = Spawn<vxBotSquad>(Keys({{"name", "empty"}}));
    EXPECT_EQ(empty->NumMembers(), 0);
    EXPECT_EQ(game.printed, "") << "no target key: no search";
}

TEST_F(BotSquadTest, WhileTheMapLoadsTheSearchWaitsForTheBots) {
    // Must be set before the squad spawns, because the spawn decides whether to search at once or
    // to post the search. Neither bot exists at that point.
    game.gameState = GAME_STATE_MAP_LOADING;
    vxBotSquad* squad = Squad("squad", {"a", "b"});
    vxAI_Bot* a = Named("a");
    vxAI_Bot* b = Named("b");
    EXPECT_EQ(squad->NumMembers(), 0);
    // Posted without delay, so it is due at the current time and runs as soon as events are
    // served.
    EXPECT_EQ(PostedAt(squad, &EV_BotSquad_FindMembers), game.time);
    game.printed.clear();
    Advance(16);
    ASSERT_EQ(squad->NumMembers(), 2);
    EXPECT_EQ(a->Squad(), squad);
    EXPECT_EQ(b->Squad(), squad);
    EXPECT_EQ(game.printed, "vxBotSquad::FindMembers - result: 2\n");
    game.gameState = GAME_STATE_RUNNING;
}

TEST_F(BotSquadTest, ABotInTwoSquadsEndsTheMap) {
    Named("a");
    vxBotSquad* squad = Squad("first", {"a"});
    // The test game keeps no entity definitions: the name stands in for an unknown one.
    const std::string error = "a (*unknown*) already belongs to a squad";
    const struct {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"second squad", [&] { Squad("second", {"a"}); }},
        {"second search", [&] { squad->FindMembers(); }},
        {"set directly", [&] { static_cast<vxAI_Bot*>(squad->Member(0))->SetSquad(squad); }},
    };
    // All rows use the same bot. The last one reaches it through Member(0), so the two refused
    // calls before it must have left it in the list. Even its own squad may not take it a second
    // time.
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf(c.call), error) << c.name;
    }
}

TEST_F(BotSquadTest, KillingAMemberGivesTheSurvivorsTheMateDownHint) {
    vxAI_Bot* a = Named("a");
    vxAI_Bot* b = Named("b");
    vxAI_Bot* c = Named("c");
    vxBotSquad* squad = Squad("squad", {"a", "b", "c"});
    *vxAIBotTestAccess::SayHint(*b) = 3.0f;
    // The middle member is the one killed, so c must move from index 2 to 1 with the order kept.
    // Its hint of 3 was set beforehand to tell an untouched value from the 10 the others get.
    b->Killed(nullptr, nullptr, 100, vxVec3(1, 0, 0), 0);
    EXPECT_EQ(Hint(a), 10.0f);
    EXPECT_EQ(Hint(c), 10.0f);
    EXPECT_EQ(Hint(b), 3.0f) << "the dead one is not told";
    EXPECT_EQ(b->Squad(), nullptr);
    ASSERT_EQ(squad->NumMembers(), 2);
    EXPECT_EQ(squad->Member(0), a);
    EXPECT_EQ(squad->Member(1), c);

    // Not a member: nothing changes.
    *vxAIBotTestAccess::SayHint(*a) = 0.0f;
    // b has left already, and the hint of a was put back to 0, so a needless second telling would
    // show.
    squad->RemoveMember(b);
    squad->RemoveMember(nullptr);
    EXPECT_EQ(squad->NumMembers(), 2);
    EXPECT_EQ(Hint(a), 0.0f);

    // Destroyed while the game runs: it leaves too.
    game.gameState = GAME_STATE_RUNNING;
    delete c;
    ASSERT_EQ(squad->NumMembers(), 1);
    // Deletion alone, without Killed, raises the hint from 0 to 10 again: the mates are told on
    // this way out too.
    EXPECT_EQ(Hint(a), 10.0f);
}

TEST_F(BotSquadTest, MatesComeFromTheLastToTheFirstWithoutWrapAround) {
    vxAI_Bot* first = Named("first");
    vxAI_Bot* second = Named("second");
    vxAI_Bot* third = Named("third");
    vxEntity* lamp = SpawnTarget("lamp");
    vxBotSquad* squad = Squad("squad", {"first", "second", "third"});
    const struct {
        vxAI_Bot* asking;
        // The mate is the previous answer and null starts the walk, so a caller feeds each answer
        // back until it gets null. The asking bot is skipped: for first the walk is third, second,
        // end, and for second it is third, first.
        vxEntity* mate;
        vxEntity* next;
    } cases[] = {
        {first, nullptr, third},  {first, third, second},
        {first, second, nullptr}, {first, first, nullptr},  // the asking bot as the mate: nothing comes after it
        {first, lamp, third},                               // not a bot: as no mate
        {third, nullptr, second}, {second, third, first},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NextMate(c.asking, c.mate), c.next)
            << c.asking->Name() << " after " << (c.mate ? c.mate->Name() : "none");
    }
    vxAI_Bot* loner = Named("loner");
    // Without a squad there is nothing to walk, even when the mate passed in belongs to one.
    EXPECT_EQ(NextMate(loner, nullptr), nullptr);
    EXPECT_EQ(NextMate(loner, first), nullptr);

    // Destroyed outside a running game the member stays listed: the walks skip it, and a
    // mate that is gone is not found.
    game.gameState = GAME_STATE_MAP_SHUTDOWN;
    delete second;
    game.gameState = GAME_STATE_RUNNING;
    // The count includes members that are gone, so it is not a number of living bots.
    ASSERT_EQ(squad->NumMembers(), 3);
    squad->RemoveMember(nullptr);
    EXPECT_EQ(squad->NumMembers(), 3) << "no bot removes no gone member";
    // After third comes the gone second and then the asking bot itself, both skipped, so the walk
    // ends.
    EXPECT_EQ(NextMate(first, third), nullptr);
    // From the end, third skips itself and the gone second and reaches first.
    EXPECT_EQ(NextMate(third, nullptr), first);
}

TEST_F(BotSquadTest, ActivationGoesToTheTargetsWithTheActivatorOrTheSquad) {
    vxActivationTarget* target = SpawnTarget("door");
    vxEntity* player = SpawnTarget("player");
    vxBotSquad* squad = Squad("squad", {"door"});
    // The door is no bot, so the squad stays empty, and it must pass the activation on all the
    // same.
    EXPECT_EQ(squad->NumMembers(), 0);
    squad->ProcessEventNow1(&EV_Activate, vxEventArg(player));
    // The cast gives the null an entity pointer type, so that the event argument is built as an
    // entity.
    squad->ProcessEventNow1(&EV_Activate, vxEventArg(static_cast<const vxEntity*>(nullptr)));
    ASSERT_EQ(target->activators.size(), 2u);
    EXPECT_EQ(target->activators[0], player);
    EXPECT_EQ(target->activators[1], squad);
}

TEST_F(BotSquadTest, SaveRestoreAndSaveAgainGiveTheSameBytes) {
    Named("a");
    Named("b");
    Named("c");
    vxBotSquad* squad = Squad("squad", {"c", "a", "b"});
    const std::vector<char> first = SavedRecord(*squad);
    // Each member adds 4 bytes to the record. A squad without members is saved to measure the
    // rest, so the test need not know its size.
    ASSERT_EQ(first.size(), SavedRecord(*Spawn<vxBotSquad>(Keys({{"name", "probe"}}))).size() + 3 * 4);

    // No target key, so the members can come only from the record. The three bots already belong
    // to the first squad, and restoring must not end in the two-squads error.
    vxBotSquad* copy = Spawn<vxBotSquad>(Keys({{"name", "copy"}}));
    RestoreRecord(*copy, first);
    EXPECT_EQ(SavedRecord(*copy), first);
    ASSERT_EQ(copy->NumMembers(), 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(copy->Member(i), squad->Member(i));
    }

    // A count the record cannot hold is refused.
    std::vector<char> damaged = first;
    // The record ends with the count and three members of 4 bytes each, so the count starts 16
    // bytes before the end.
    const size_t countAt = damaged.size() - 4 * 4;
    damaged[countAt] = 0x7f;
    // The count is stored low byte first: 03 00 00 00 becomes 7f 00 00 10, which is 0x1000007f or
    // 268435583, the number in the message.
    damaged[countAt + 3] = 0x10;
    EXPECT_EQ(ErrorOf([&] { RestoreRecord(*copy, damaged); }),
              "vxBotSquad::Restore: bad member count 268435583 on 'copy'");
}

}  // namespace
