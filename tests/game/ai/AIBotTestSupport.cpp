#include "tests/game/ai/AIBotTestSupport.h"

namespace {

std::string BotObject() {
    static const char* const VARS[] = {
        "AI_TALK",
        "AI_DAMAGE",
        "AI_PAIN",
        "AI_DEAD",
        "AI_ENEMY_VISIBLE",
        "AI_ENEMY_IN_FOV",
        "AI_ENEMY_DEAD",
        "AI_MOVE_DONE",
        "AI_ONGROUND",
        "AI_ACTIVATED",
        "AI_FORWARD",
        "AI_JUMP",
        "AI_BLOCKED",
        "AI_DEST_UNREACHABLE",
        "AI_HIT_ENEMY",
        "AI_OBSTACLE_IN_PATH",
        "AI_PUSHED",
        "AI_INHIBIT_ATTACK",
        "AI_INHIBIT_MOVE",
        "AI_WEAPON_CHANGED",
        "AI_WEAPON_NEED_RELOAD",
        "AI_LEAVE_NODE_TO_FIGHT",
    };
    std::string text = "object fight_bot {\n    float AI_SPECIAL_DAMAGE;\n    float AI_SAY_HINT;\n";
    for (const char* var : VARS) {
        text += std::string("    boolean ") + var + ";\n";
    }
    text += "    void init();\n    void state_Killed();\n};\n";
    text += "void fight_bot::init() { }\nvoid fight_bot::state_Killed() { }\n";
    // One bot variable short: the spawn must refuse it.
    text += "object fight_bot_no_hint {\n    float AI_SPECIAL_DAMAGE;\n";
    for (const char* var : VARS) {
        text += std::string("    boolean ") + var + ";\n";
    }
    text += "    void init();\n};\nvoid fight_bot_no_hint::init() { }\n";
    return text;
}

}  // namespace

AIBotTest::AIBotTest() {
    const std::string script = BotObject();
    program.CompileText("bot.script", script.c_str(), false);
    models.models["models/bot.md5mesh"] =
        new vxFigureModel("models/bot.md5mesh", {{"origin", -1}, {"hand_r", 0}, {"hand_l", 0}, {"back", 0}},
                          {PoseJoint(0, 0, 0, 0, 0, 0), PoseJoint(0, -10, 40, 0, 0, 0), PoseJoint(0, 10, 40, 0, 0, 0),
                           PoseJoint(-8, 0, 50, 0, 0, 0)});
    fightDecls.Define("bot", "{ mesh models/bot.md5mesh }");
    game.defs["projectile_test"].Set("velocity", "300 0 400");
    game.defs["projectile_test"].Set("gravity", "100");
}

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
    def.Copy(extra);
    game.defs[defName] = def;
}
