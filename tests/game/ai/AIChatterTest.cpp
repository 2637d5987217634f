// The monster's chatter: its times from the keys, idle and combat sounds, "no_idle_chatter",
// and the warnings of times that are reversed, negative or out of range.
#include <gtest/gtest.h>

#include <climits>

#include "tests/game/ai/AIFightTestSupport.h"

namespace {

class AIChatterTest : public AIFightTest {
protected:
    // The game times at which the voice channel starts over the span, thinking each 16 ms tic.
    std::vector<int> ChatterTimes(vxAI* m, int span) {
        // The end is fixed before the loop, and the clock stays moved on when the method returns.
        // The last step may pass the end: a span of 6100 takes 382 tics and stops 6112 ms on. A
        // tic that starts the channel more than once still adds one time.
        std::vector<int> times;
        const int end = game.time + span;
        while (game.time < end) {
            game.time += 16;
            const int before = Starts(1);
            m->PlayChatter();
            if (Starts(1) != before) {
                times.push_back(game.time);
            }
        }
        return times;
    }
};

TEST_F(AIChatterTest, TimesFromTheKeys) {
    const struct {
        const char* name;
        const char* min;
        const char* max;
        int chatterMin;
        int chatterMax;
        const char* warning;
    } cases[] = {
        {"defaults", nullptr, nullptr, 5000, 10000, nullptr},
        {"half", "0.5", "0.5", 500, 500, nullptr},
        {"reversed", "3", "1", 3000, 1000, "'chatter_min' on 'reversed' is above 'chatter_max'"},
        {"negative", "-1", "2", -1000, 2000, "'chatter_min' or 'chatter_max' on 'negative' is negative"},
        {"huge", "1e30", "2", INT_MAX, 2000, "'chatter_min' on 'huge' is out of range: 1e30"},
        // Not a number: the key's default, as for any entity's key.
        {"nan", "nan", "2", 5000, 2000, "entity 'nan': \"chatter_min\" \"nan\" is not a number; 5 is used"},
    };
    for (const auto& c : cases) {
        // The case's name becomes the monster's name because the warnings quote it. A null minimum
        // or maximum leaves its key out altogether, which is how the "defaults" row gets 5000 and
        // 10000. Reversed times are kept as given, 3000 and 1000, not swapped.
        vxDict keys = Keys({{"name", c.name}, {"snd_chatter", "mutter"}});
        if (c.min) {
            keys.Set("chatter_min", c.min);
        }
        if (c.max) {
            keys.Set("chatter_max", c.max);
        }
        game.warnings.clear();
        vxAI* m = Monster(keys);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(vxAIFightAccess::ChatterMin(*m), c.chatterMin) << c.name;
        EXPECT_EQ(vxAIFightAccess::ChatterMax(*m), c.chatterMax) << c.name;
        if (c.warning) {
            EXPECT_TRUE(Warned(c.warning)) << c.name;
        } else {
            // The failure text is evaluated only when the expectation fails, so warnings[0] is not
            // read from an empty list.
            EXPECT_TRUE(game.warnings.empty()) << c.name << ": " << game.warnings[0];
        }
    }
}

TEST_F(AIChatterTest, PlaysOnTimeAndNotReversed) {
    vxAI* even =
        Monster(Keys({{"name", "even"}, {"snd_chatter", "mutter"}, {"chatter_min", "2"}, {"chatter_max", "2"}}));
    const int first = vxAIFightAccess::NextChatterTime(*even);
    EXPECT_EQ(first, game.time + 2000);
    // Both times are 2 s, so nothing is left to chance, and 2000 ms is exactly 125 tics of 16.
    // Starts fall due 2000, 4000 and 6000 ms on; the span's last tic is at 6112, which leaves room
    // for three and not for a fourth.
    const std::vector<int> times = ChatterTimes(even, 6100);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(times[1] - times[0], 2000);
    EXPECT_EQ(times[2] - times[1], 2000);

    vxAI* reversed =
        Monster(Keys({{"name", "rev"}, {"snd_chatter", "mutter"}, {"chatter_min", "3"}, {"chatter_max", "1"}}));
    // The delay is drawn anew by each SetChatSound, hence the repeats. The clock stands still
    // here, so each delay is measured from the same time, and reversed keys must still give one
    // between the smaller and the larger.
    for (int i = 0; i < 20; i++) {
        reversed->SetChatSound();
        const int delay = vxAIFightAccess::NextChatterTime(*reversed) - game.time;
        EXPECT_GE(delay, 1000);
        EXPECT_LE(delay, 3000);
    }
}

// A negative minimum under a saturated maximum spans more than an int holds: the next time still
// falls after the minimum, never wrapped far into the past.
TEST_F(AIChatterTest, WideSpanIsNotWrapped) {
    vxAI* wide =
        Monster(Keys({{"name", "wide"}, {"snd_chatter", "mutter"}, {"chatter_min", "-1"}, {"chatter_max", "1e30"}}));
    ASSERT_EQ(vxAIFightAccess::ChatterMax(*wide), INT_MAX);
    // From -1000 to INT_MAX is 2147484647 ms, 1000 more than an int can hold. The lowest delay
    // that may be drawn is the minimum itself, so the next time may lie up to 1000 ms in the past
    // but no further.
    for (int i = 0; i < 20; i++) {
        wide->SetChatSound();
        EXPECT_GE(vxAIFightAccess::NextChatterTime(*wide), game.time - 1000);
    }
}

TEST_F(AIChatterTest, IdleCombatAndSilence) {
    vxAI* quiet = Monster(Keys({{"name", "quiet"}}));
    EXPECT_EQ(vxAIFightAccess::ChatterSound(*quiet), nullptr) << "no \"snd_chatter\": no idle chatter";
    EXPECT_TRUE(quiet->CanChatter());
    // The span of 12000 ms is longer than the default maximum of 10000, so a monster with a sound
    // would have started at least once. CanChatter is true all the same: it does not depend on
    // having a sound.
    EXPECT_TRUE(ChatterTimes(quiet, 12000).empty());

    vxAI* m = Monster(Keys({{"snd_chatter", "mutter"},
                            {"snd_chatter_combat", "growl"},
                            {"chatter_combat_min", "1"},
                            {"chatter_combat_max", "1"},
                            {"no_idle_chatter", "1"}}));
    EXPECT_EQ(vxAIFightAccess::ChatterSound(*m), nullptr);
    EXPECT_FALSE(m->CanChatter());
    vxAI* foe = Monster(Keys({{"name", "foe"}, {"team", "2"}}));
    vxAIFightAccess::SetEnemy(*m, foe);
    // The sound is chosen in this call, so it has to follow the change of enemy. With an enemy the
    // combat sound and the combat times apply, and "no_idle_chatter" no longer silences the
    // monster; equal times of 1 s make the delay exactly 1000.
    m->SetChatSound();
    EXPECT_EQ(vxAIFightAccess::ChatterSound(*m), fightDecls.FindSoundShader("growl", true));
    EXPECT_EQ(vxAIFightAccess::NextChatterTime(*m), game.time + 1000);
    EXPECT_TRUE(m->CanChatter());
    // No SetChatSound follows here: hiding by itself has to take the sound away, even with the
    // enemy still set.
    m->Hide();
    EXPECT_EQ(vxAIFightAccess::ChatterSound(*m), nullptr) << "hidden monsters never chatter";
    EXPECT_FALSE(m->CanChatter());
}

}  // namespace
