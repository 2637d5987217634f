// The monster's twenty script variables as the declarations of a script object's body, in the
// order the monster links them, for the tests, fuzz targets and benchmarks that spawn one. A
// variable named by `skip` is left out, for checking that a spawn refuses the object.
#ifndef VX_TESTS_SUPPORT_MONSTERSCRIPTOBJECT_H
#define VX_TESTS_SUPPORT_MONSTERSCRIPTOBJECT_H

#include <cstring>
#include <string>

inline std::string MonsterScriptVariables(const char* skip = nullptr) {
    static const char* const VARS[] = {
        "AI_TALK",          "AI_DAMAGE",           "AI_PAIN",       "AI_SPECIAL_DAMAGE", "AI_DEAD",
        "AI_ENEMY_VISIBLE", "AI_ENEMY_IN_FOV",     "AI_ENEMY_DEAD", "AI_MOVE_DONE",      "AI_ONGROUND",
        "AI_ACTIVATED",     "AI_FORWARD",          "AI_JUMP",       "AI_BLOCKED",        "AI_DEST_UNREACHABLE",
        "AI_HIT_ENEMY",     "AI_OBSTACLE_IN_PATH", "AI_PUSHED",     "AI_INHIBIT_ATTACK", "AI_INHIBIT_MOVE",
    };
    std::string text;
    for (const char* var : VARS) {
        if (skip && strcmp(var, skip) == 0) {
            continue;
        }
        text += std::string(strcmp(var, "AI_SPECIAL_DAMAGE") == 0 ? "    float " : "    boolean ") + var + ";\n";
    }
    return text;
}

#endif
