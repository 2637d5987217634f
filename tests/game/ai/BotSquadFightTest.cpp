// Two bots of a squad in the two rooms, on seeded random: both sight the enemy in the same tic
// and only one speaks, the other's line waits out the shared lock; one is killed and the
// survivor says the mate-down line alone. The states of every tic that changes are kept as a
// golden and must come out the same on a second run.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "game/ai/BotSquad.h"
#include "tests/game/ai/AIBotTestSupport.h"
#include "tests/game/ai/AIMoveTestSupport.h"

namespace {

const int LENGTH = 1000;  // ms every line lasts
const int START = 1000;
const int SIGHT_AT = START + 48;
const int KILL_AT = START + 5008;
const int END = START + 24000;

class BotSquadFightTest : public AIBotTest {
protected:
    BotSquadFightTest() {
        game.fakeVisibility = true;
        game.entitiesInPVS = true;
        game.entitiesInAreas = true;
        sounds.soundLength = LENGTH;
        aas = InstallTwoRoomsAAS(files, game);
    }
    ~BotSquadFightTest() override {
        game.aasList.Clear();
        game.aasNames.Clear();
    }

    // A squad bot in the west room that stands its ground; its lines are named after it.
    vxAI_Bot* SquadBot(const char* name, const char* origin) {
        vxDict keys = Keys({{"name", name},
                            {"origin", origin},
                            {"use_aas", "aas48"},
                            {"mins", "-16 -16 0"},
                            {"maxs", "16 16 64"},
                            {"can_speak", "1"},
                            {"team", "1"},
                            {"snd_chatter_combat", "growl"},
                            {"chatter_combat_min", "1"},
                            {"chatter_combat_max", "3"},
                            {"no_idle_chatter", "1"}});
        for (const char* line : {"sight", "matedown"}) {
            keys.Set(("snd_" + std::string(line)).c_str(), (std::string(line) + "_" + name).c_str());
            keys.Set(("snd_" + std::string(line) + "_squad").c_str(), (std::string(line) + "_squad_" + name).c_str());
        }
        vxAI_Bot* bot = Bot(keys);
        vxAIFightAccess::Move(*bot).moveType = MOVETYPE_STATIC;
        return bot;
    }
    static std::string BotState(vxAI_Bot* bot) {
        std::ostringstream out;
        out << bot->Name() << " hp " << bot->health << " hint " << *vxAIBotTestAccess::SayHint(*bot) << " enemy "
            << (bot->GetEnemy() ? bot->GetEnemy()->Name() : "-") << " squad " << (bot->Squad() ? "yes" : "no")
            << " next " << vxAIFightAccess::NextChatterTime(*bot);
        return out.str();
    }
    // The sound names looked up since the last call (lines by key, chat sounds when chosen).
    std::string Lookups() {
        std::string names;
        for (const auto& slot : fightDecls.slots) {
            names += " " + slot.first;
        }
        fightDecls.slots.clear();
        return names.empty() ? " -" : names;
    }

    // One run of the fight: the lines of the tics whose state changed.
    std::string Fight() {
        game.time = START;
        game.previousTime = START - 16;
        game.random.SetSeed(4711);
        vxAI_Bot* alpha = SquadBot("alpha", "0 100 0");
        vxAI_Bot* bravo = SquadBot("bravo", "40 150 0");
        vxAI_Bot* enemy = Bot(Keys(
            {{"name", "enemy"}, {"origin", "0 -150 0"}, {"team", "2"}, {"mins", "-16 -16 0"}, {"maxs", "16 16 64"}}));
        vxBotSquad* squad = Spawn<vxBotSquad>(Keys({{"name", "squad"}, {"target", "alpha"}, {"target1", "bravo"}}));
        Lookups();
        std::ostringstream log;
        std::string last;
        int voices = Starts(1);
        for (int tic = 1; game.time < END; tic++) {
            game.previousTime = game.time;
            game.time += 16;
            if (game.time == SIGHT_AT) {
                // What each bot's script does on sighting: take the enemy and ask for the line.
                for (vxAI_Bot* bot : {alpha, bravo}) {
                    bot->SetEnemy(enemy);
                    bot->SetSayHint(2.0f);
                }
            }
            if (game.time == KILL_AT) {
                alpha->health = 0;
                alpha->Killed(enemy, enemy, 60, vxVec3(0, 1, 0), 0);
            }
            alpha->Think();
            bravo->Think();
            const int* locks = vxAI_Bot::botChatterLockTimes;
            std::ostringstream state;
            state << BotState(alpha) << " | " << BotState(bravo) << " | members " << squad->NumMembers() << " | locks "
                  << locks[0] << " " << locks[2] << " " << locks[10] << " " << locks[11];
            const std::string sounds = Lookups();
            const int started = Starts(1) - voices;
            voices += started;
            if (state.str() != last || sounds != " -" || started) {
                log << "tic " << tic << " t " << game.time << " | " << state.str() << " | voices " << started
                    << " | sounds" << sounds << "\n";
                last = state.str();
            }
        }
        delete squad;
        delete enemy;
        delete bravo;
        delete alpha;
        return log.str();
    }

    std::unique_ptr<vxAASLocal> aas;
};

TEST_F(BotSquadFightTest, TheFightPlaysTicByTicAsTheGoldenAndAgainTheSame) {
    const std::string first = Fight();
    const std::string second = Fight();
    EXPECT_EQ(second, first);

    std::ifstream golden(VX_TEST_DATA "/game/ai/bot_squad_fight.txt", std::ios::binary);
    std::stringstream expected;
    expected << golden.rdbuf();
    EXPECT_EQ(first, expected.str());
    if (getenv("VX_WRITE_GOLDEN")) {
        std::ofstream(VX_TEST_DATA "/game/ai/bot_squad_fight.txt", std::ios::binary) << first;
    }
}

}  // namespace
