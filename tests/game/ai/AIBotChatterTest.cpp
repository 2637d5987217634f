// The bot's chatter: hints under the locks all bots share, squad lines with the solo fallback,
// hints out of range, "canSpeak" and the timer reset, messages, the chat sound's keys and the
// idle chatter's own lock.
#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/BotSquad.h"
#include "tests/game/ai/AIBotTestSupport.h"

namespace {

// Added to the lock times of a line that plays: with hint 2, lock 0 ends 1500 + 8000 = 9500 ms
// later and lock 2 ends 1500 + 20000 = 21500 ms later.
const int LENGTH = 1500;  // ms every started sound lasts

class AIBotChatterTest : public AIBotTest {
protected:
    AIBotChatterTest() { sounds.soundLength = LENGTH; }
    // A talking bot whose lines are named after it: "sight_<name>", "sight_squad_<name>".
    vxAI_Bot* Talker(const char* name, vxDict extra = vxDict()) {
        vxDict keys = Keys({{"name", name}, {"can_speak", "1"}});
        for (const char* line : {"sight", "matedown", "watchout"}) {
            keys.Set(("snd_" + std::string(line)).c_str(), (std::string(line) + "_" + name).c_str());
            keys.Set(("snd_" + std::string(line) + "_squad").c_str(), (std::string(line) + "_squad_" + name).c_str());
        }
        // Copied last, so a caller's keys win over the defaults above. The squad test relies on
        // this to give the bot a unique name while its sound names stay the same.
        keys.Copy(extra);
        return Bot(keys);
    }
    // Returns a reference to the bot's own variable, so a test can plant a hint and later see
    // whether PlayChatter() cleared it.
    float& Hint(vxAI_Bot* bot) { return *vxAIBotTestAccess::SayHint(*bot); }
    // One static array for all bots. Slot 0 is the global lock, slots 1 to 10 belong to the hints
    // with those numbers, and slot 11 is the idle chatter's.
    int* Locks() { return vxAI_Bot::botChatterLockTimes; }
    // The sound names looked up since the last call, in name order.
    std::string Played() {
        std::string names;
        for (const auto& slot : fightDecls.slots) {
            names += (names.empty() ? "" : " ") + slot.first;
        }
        // Emptying the record makes a bare Played() call useful before an action: it drops the
        // names looked up while the bots were spawned.
        fightDecls.slots.clear();
        return names;
    }
    void Say(vxAI_Bot* bot, float hint) {
        Hint(bot) = hint;
        bot->PlayChatter();
    }
};

TEST_F(AIBotChatterTest, OneBotSpeaksAndTheOtherStaysSilentUnderTheSharedLock) {
    vxAI_Bot* a = Talker("a");
    vxAI_Bot* b = Talker("b");
    Played();
    game.time += 16;
    const int now = game.time;
    Say(a, 2.0f);
    EXPECT_EQ(Played(), "sight_a");
    EXPECT_EQ(Hint(a), 0.0f);
    EXPECT_EQ(Locks()[0], now + LENGTH + 8000);
    EXPECT_EQ(Locks()[2], now + LENGTH + 20000);

    // Same moment as a's line, so b meets the global lock, which runs for 9500 ms.
    Say(b, 2.0f);
    EXPECT_EQ(Played(), "");
    EXPECT_EQ(Hint(b), 2.0f) << "the global lock returns before the hint is read";

    // The global lock over, the hint's own lock still holds: consumed, not played.
    game.time = now + LENGTH + 8000 + 16;
    // The hint is still 2 from the call above, so it is not planted again. The time is now + 9516:
    // past the global lock, but short of the 21500 ms of lock 2.
    b->PlayChatter();
    EXPECT_EQ(Played(), "");
    EXPECT_EQ(Hint(b), 0.0f);
    // Another hint is free.
    Say(b, 1.0f);
    // This also shows that dropping the locked hint set no new global lock, since b speaks at the
    // same game time.
    EXPECT_EQ(Played(), "watchout_b");
}

// The squad line is tried only when the bot has a squad with another member and a squad sound. A
// squad line of length 0 counts as not played, so the solo line follows it.
TEST_F(AIBotChatterTest, SquadLinesNeedAMateAndFallBackToTheSoloLine) {
    const struct {
        const char* name;
        int members;  // 0: no squad
        bool squadKey;
        int length;
        const char* played;
        int starts;
    } cases[] = {
        {"no squad", 0, true, LENGTH, "sight_x", 1},
        {"alone in a squad", 1, true, LENGTH, "sight_x", 1},
        {"with a mate", 2, true, LENGTH, "sight_squad_x", 1},
        {"no squad line", 2, false, LENGTH, "sight_x", 1},
        {"silent squad line", 2, true, 0, "sight_squad_x sight_x", 2},
    };
    // The cases share one game and squads find their members by name, so bots, mates and squads
    // get a number per case.
    int n = 0;
    for (const auto& c : cases) {
        const std::string suffix = std::to_string(n++);
        vxDict extra = Keys({{"name", ("x" + suffix).c_str()}, {"snd_sight", "sight_x"}});
        extra.Set("snd_sight_squad", c.squadKey ? "sight_squad_x" : "");
        sounds.soundLength = c.length;
        vxAI_Bot* bot = Talker("x", extra);
        if (c.members > 0) {
            std::vector<const char*> targets = {bot->Name()};
            // Declared outside the inner block because targets keeps the raw pointer from c_str(),
            // which must stay valid until the keys are set below.
            const std::string mate = "mate" + suffix;
            if (c.members > 1) {
                Talker(mate.c_str());
                targets.push_back(mate.c_str());
            }
            vxDict keys = Keys({{"name", ("squad" + suffix).c_str()}});
            for (size_t i = 0; i < targets.size(); i++) {
                keys.Set(i == 0 ? "target" : "target1", targets[i]);
            }
            // Spawned after the bots it targets. With one member only "target" is set, which makes
            // a squad without a mate.
            Spawn<vxBotSquad>(keys);
        }
        Played();
        const int startsBefore = Starts(1);
        // The clock moves only 16 ms per case while a line locks for at least 8000, so making the
        // new bots has to leave the locks open again.
        game.time += 16;
        Say(bot, 2.0f);
        EXPECT_EQ(Played(), c.played) << c.name;
        // The silent squad line counts two starts: the squad sound is started, reports no length,
        // and the solo sound is started after it.
        EXPECT_EQ(Starts(1) - startsBefore, c.starts) << c.name;
        EXPECT_EQ(Locks()[2], game.time + c.length + 20000) << c.name;
        EXPECT_EQ(Locks()[0], game.time + c.length + 8000) << c.name;
    }
}

// The hint is cut to an integer that picks both the line and the lock slot. Numbers 0 and 11 have
// no line but are valid slots, so they still lock for 8000 ms.
TEST_F(AIBotChatterTest, EachHintLocksForItsOwnTime) {
    const struct {
        float hint;
        int lock;
        const char* played;
    } cases[] = {
        {1.0f, 20000, "watchout_a"},
        {10.0f, 10000, "matedown_a"},
        {10.9f, 10000, "matedown_a"},  // truncated
        {0.5f, 8000, ""},              // hint 0: no line, still a lock
        {-0.5f, 8000, ""},
        {11.0f, 8000, ""},
    };
    vxAI_Bot* a = Talker("a");
    for (const auto& c : cases) {
        // Longer than the longest lock, 1500 + 20000 = 21500 ms, so no case is held back by the
        // one before it.
        game.time += 30000;
        Played();
        // The cast cuts toward zero: 10.9 becomes 10, and both 0.5 and -0.5 become 0, where the
        // hint's lock and the global lock are the same slot.
        const int hint = static_cast<int>(c.hint);
        // Without a line no sound length is added: hint 11 locks until time + 8000, hint 10 until
        // time + 1500 + 10000.
        const int length = *c.played ? LENGTH : 0;
        Say(a, c.hint);
        EXPECT_EQ(Played(), c.played) << c.hint;
        EXPECT_EQ(Locks()[hint], game.time + length + c.lock) << c.hint;
        EXPECT_EQ(Locks()[0], game.time + length + 8000) << c.hint;
    }
}

TEST_F(AIBotChatterTest, HintsOutOfRangeChooseTheChatSoundAgainAndPlayNothing) {
    vxAI_Bot* a = Talker("a", Keys({{"snd_chatter", "mutter"}}));
    // 12 is one past the last slot and -1 one before the first. NaN fails every comparison and has
    // no integer value, so a range check has to catch it before the cast.
    for (float hint : {12.0f, -1.0f, 1e9f, -1e9f, std::nanf("")}) {
        game.time += 16;
        // An impossible time, so a later value proves that the chat sound was chosen again.
        vxAIFightAccess::NextChatterTime(*a) = -1;
        // Set directly, because Event_CanSpeak() would rewrite the locks compared below.
        vxAIBotTestAccess::CanSpeak(*a) = true;
        int before[BOT_CHATTER_LOCKS];
        std::copy(Locks(), Locks() + BOT_CHATTER_LOCKS, before);
        const int startsBefore = Starts(1);
        Say(a, hint);
        EXPECT_EQ(Hint(a), 0.0f) << hint;
        EXPECT_EQ(Starts(1), startsBefore) << hint;
        EXPECT_NE(vxAIFightAccess::ChatterSound(*a), nullptr) << hint;
        EXPECT_GE(vxAIFightAccess::NextChatterTime(*a), game.time + 5000) << "chosen again: " << hint;
        EXPECT_TRUE(std::equal(before, before + BOT_CHATTER_LOCKS, Locks())) << hint;
    }
}

TEST_F(AIBotChatterTest, CanSpeakLocksHintsForFourSecondsAndTheirOwnLinesForTen) {
    vxAI_Bot* a = Talker("a", Keys({{"can_speak", "0"}}));
    const int now = game.time + 1000;
    game.time = now;
    a->Event_CanSpeak(1.0f);
    EXPECT_TRUE(a->CanSpeakNow());
    // The same times as ResetChatterTimers() with scale 0.5: 4000 for slots 0 and 11, 10000 for
    // hints 1 to 9 and 5000 for hint 10.
    const int expected[BOT_CHATTER_LOCKS] = {now + 4000,  now + 10000, now + 10000, now + 10000,
                                             now + 10000, now + 10000, now + 10000, now + 10000,
                                             now + 10000, now + 10000, now + 5000,  now + 4000};
    EXPECT_TRUE(std::equal(expected, expected + BOT_CHATTER_LOCKS, Locks()));

    Played();
    game.time = now + 3984;
    Say(a, 2.0f);
    EXPECT_EQ(Hint(a), 2.0f) << "still under the global lock";
    // A lock is over at exactly its end time: at now + 3984 the hint was left unread, here it is
    // read and cleared.
    game.time = now + 4000;
    a->PlayChatter();
    EXPECT_EQ(Hint(a), 0.0f);
    EXPECT_EQ(Played(), "") << "hints 1 to 9 stay locked";
    game.time = now + 10016;
    Say(a, 2.0f);
    EXPECT_EQ(Played(), "sight_a");

    // Silenced: the locks stay, and nothing is read.
    int before[BOT_CHATTER_LOCKS];
    std::copy(Locks(), Locks() + BOT_CHATTER_LOCKS, before);
    a->Event_CanSpeak(0.0f);
    EXPECT_FALSE(a->CanSpeakNow());
    EXPECT_TRUE(std::equal(before, before + BOT_CHATTER_LOCKS, Locks()));
    // Far beyond the remaining locks, so only the bot's silenced state can keep the hint from
    // being read.
    game.time += 60000;
    Say(a, 1.0f);
    EXPECT_EQ(Hint(a), 1.0f);
    EXPECT_EQ(Played(), "");
}

// The full times are 8000 ms for slots 0 and 11, 10000 for slot 10 and 20000 for the rest. Scale
// 0.25 gives 2000, 2500 and 5000; scale 0 opens them at once.
TEST_F(AIBotChatterTest, ResetScalesEveryLock) {
    vxAI_Bot* a = Talker("a");
    const struct {
        float scale;
        int all;
        int mateDown;
        int hints;
    } cases[] = {{1.0f, 8000, 10000, 20000}, {0.5f, 4000, 5000, 10000}, {0.25f, 2000, 2500, 5000}, {0.0f, 0, 0, 0}};
    for (const auto& c : cases) {
        vxAI_Bot::botChatterLockTimes[3] = -1;
        a->ResetChatterTimers(c.scale);
        EXPECT_EQ(Locks()[0], game.time + c.all) << c.scale;
        EXPECT_EQ(Locks()[11], game.time + c.all) << c.scale;
        EXPECT_EQ(Locks()[10], game.time + c.mateDown) << c.scale;
        for (int i = 1; i < 10; i++) {
            EXPECT_EQ(Locks()[i], game.time + c.hints) << c.scale << " hint " << i;
        }
    }
}

TEST_F(AIBotChatterTest, MessagesAskForTheMateDownHint) {
    vxAI_Bot* a = Talker("a");
    const struct {
        int message;
        float hint;
        const char* warning;
    } cases[] = {{0, 10.0f, nullptr}, {1, 4.0f, nullptr}, {2, 4.0f, "Unknown message"}, {-1, 4.0f, "Unknown message"}};
    for (const auto& c : cases) {
        // 4 is neither the cleared value nor the mate-down hint 10, so an untouched hint can be
        // told from a changed one.
        Hint(a) = 4.0f;
        game.warnings.clear();
        a->ReceiveMessage(c.message);
        EXPECT_EQ(Hint(a), c.hint) << c.message;
        if (c.warning) {
            EXPECT_TRUE(Warned(c.warning)) << c.message;
        } else {
            EXPECT_TRUE(game.warnings.empty()) << c.message;
        }
    }
}

// The order of choice: a hidden bot gets no sound, an enemy selects the combat keys even over
// "Following", then comes the exact state name, then idle. "no_idle_chatter" blocks only the idle
// sound.
TEST_F(AIBotChatterTest, TheChatSoundComesFromTheSituationsKeys) {
    vxAI_Bot* enemy = Talker("enemy");
    const struct {
        const char* name;
        bool hidden;
        bool withEnemy;
        const char* shownState;
        const char* noIdle;
        int chatterMin;  // -1: no chat sound
    } cases[] = {
        {"idle", false, false, nullptr, nullptr, 3000},
        {"hidden", true, true, nullptr, nullptr, -1},
        {"combat", false, true, nullptr, nullptr, 1000},
        {"combat over following", false, true, "Following", nullptr, 1000},
        {"following", false, false, "Following", "1", 2000},
        {"following is case-sensitive", false, false, "following", nullptr, 3000},
        {"no idle chatter", false, false, nullptr, "1", -1},
    };
    for (const auto& c : cases) {
        // Every case carries all three key sets with different minimums, so ChatterMin tells which
        // set was chosen. The keys are in seconds: "1.5" is read back as 1500.
        vxDict keys = Keys({{"name", c.name},
                            {"snd_chatter", "idle"},
                            {"chatter_min", "3"},
                            {"snd_chatter_combat", "combat"},
                            {"chatter_combat_min", "1"},
                            {"chatter_combat_max", "1.5"},
                            {"snd_chatter_following", "following"},
                            {"chatter_following_min", "2"}});
        if (c.shownState) {
            keys.Set("shownState", c.shownState);
        }
        if (c.noIdle) {
            keys.Set("no_idle_chatter", c.noIdle);
        }
        vxAI_Bot* bot = Talker("t", keys);
        vxAIFightAccess::SetEnemy(*bot, c.withEnemy ? enemy : nullptr);
        if (c.hidden) {
            bot->Hide();
        }
        bot->SetChatSound();
        if (c.chatterMin < 0) {
            EXPECT_EQ(vxAIFightAccess::ChatterSound(*bot), nullptr) << c.name;
            continue;
        }
        EXPECT_NE(vxAIFightAccess::ChatterSound(*bot), nullptr) << c.name;
        EXPECT_EQ(vxAIFightAccess::ChatterMin(*bot), c.chatterMin) << c.name;
        // Only the combat set has a maximum key; the other two fall back to 10000 ms.
        EXPECT_EQ(vxAIFightAccess::ChatterMax(*bot), c.withEnemy ? 1500 : 10000) << c.name;
    }
}

// With minimum and maximum 0 the bots' own waiting time is over at once, which leaves lock 11 as
// the thing that holds b back.
TEST_F(AIBotChatterTest, IdleChatterWaitsForItsOwnLockAndNeverForTheDead) {
    const vxDict keys = Keys({{"snd_chatter", "mutter"}, {"chatter_min", "0"}, {"chatter_max", "0"}});
    vxAI_Bot* a = Talker("a", keys);
    vxAI_Bot* b = Talker("b", keys);
    a->SetChatSound();
    b->SetChatSound();
    game.time += 16;
    const int startsBefore = Starts(1);
    a->PlayChatter();
    EXPECT_EQ(Starts(1), startsBefore + 1);
    EXPECT_EQ(Locks()[11], game.time + LENGTH + 8000);
    b->PlayChatter();
    EXPECT_EQ(Starts(1), startsBefore + 1) << "the idle lock holds";

    game.time += LENGTH + 8000;
    *b->ScriptBool(AI_VAR_DEAD) = 1;
    // The lock has just ended, so death alone keeps b silent. The attempt must not renew the lock
    // either, as b speaks below without the clock moving.
    b->PlayChatter();
    EXPECT_EQ(Starts(1), startsBefore + 1) << "dead";
    *b->ScriptBool(AI_VAR_DEAD) = 0;
    b->PlayChatter();
    EXPECT_EQ(Starts(1), startsBefore + 2);
}

}  // namespace
