// The script object a bot's spawn needs, as text: the monster's flags and the bot's own, with an
// init and a death state. The incomplete form lacks "AI_SAY_HINT" and the death state, for
// checking that a spawn refuses it.
#ifndef VX_TESTS_SUPPORT_BOTSCRIPTOBJECT_H
#define VX_TESTS_SUPPORT_BOTSCRIPTOBJECT_H

#include <string>

inline std::string BotScriptObject(const char* name, bool complete = true) {
    static const char* const FLAGS[] = {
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
    const std::string object = name;
    std::string text = "object " + object + " {\n    float AI_SPECIAL_DAMAGE;\n";
    if (complete) {
        text += "    float AI_SAY_HINT;\n";
    }
    for (const char* flag : FLAGS) {
        text += std::string("    boolean ") + flag + ";\n";
    }
    text += "    void init();\n";
    if (complete) {
        text += "    void state_Killed();\n";
    }
    text += "};\nvoid " + object + "::init() { }\n";
    if (complete) {
        text += "void " + object + "::state_Killed() { }\n";
    }
    return text;
}

#endif
