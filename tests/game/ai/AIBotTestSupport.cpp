/*
 * Builds the small world in which the bot tests spawn. The constructor registers the scripts, the
 * figure and a projectile; DefineWeapon adds weapon definitions to the same game.defs, and Bot
 * fills in missing keys and spawns. Weapon definitions must therefore exist before Bot is given a
 * key that names them.
 */
#include "tests/game/ai/AIBotTestSupport.h"

#include "tests/support/BotScriptObject.h"

namespace {

// A bot object and one a bot variable short, which the spawn must refuse.
std::string BotObject() { return BotScriptObject("fight_bot") + BotScriptObject("fight_bot_no_hint", false); }

}  // namespace

AIBotTest::AIBotTest() {
    const std::string script = BotObject();
    program.CompileText("bot.script", script.c_str(), false);
    // List order gives the joint indices the tests compare: hand_r 1, hand_l 2, back 3.
    models.models["models/bot.md5mesh"] =
        new vxFigureModel("models/bot.md5mesh", {{"origin", -1}, {"hand_r", 0}, {"hand_l", 0}, {"back", 0}},
                          {PoseJoint(0, 0, 0, 0, 0, 0), PoseJoint(0, -10, 40, 0, 0, 0), PoseJoint(0, 10, 40, 0, 0, 0),
                           PoseJoint(-8, 0, 50, 0, 0, 0)});
    fightDecls.Define("bot", "{ mesh models/bot.md5mesh }");
    // Chosen for a round speed: 300 and 400 give a length of 500.
    game.defs["projectile_test"].Set("velocity", "300 0 400");
    game.defs["projectile_test"].Set("gravity", "100");
}

// The keys are taken by value, so filling in defaults leaves the caller's untouched.
vxAI_Bot* AIBotTest::Bot(vxDict keys) {
    if (!keys.FindKey("name")) {
        keys.Set("name", "bot");
    }
    if (!keys.FindKey("scriptobject")) {
        keys.Set("scriptobject", "fight_bot");
    }
    if (!keys.FindKey("model")) {
        keys.Set("model", "bot");
    }
    if (!keys.FindKey("health")) {
        keys.Set("health", "50");
    }
    return Spawn<vxAI_Bot>(keys);
}

void AIBotTest::DefineWeapon(const char* defName, const char* joint, vxDict extra) {
    vxDict def = Keys({{"classname", defName}, {"spawnclass", "vxAnimatedEntity"}, {"bindJoint", joint}});
    // Copied last, so extra keys win over the three set above.
    def.Copy(extra);
    game.defs[defName] = def;
}
