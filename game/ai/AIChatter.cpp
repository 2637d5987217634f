// The monster's idle and combat chatter: which sound, and when it next plays.
#include <cmath>
#include <cstdint>

#include "core/math/Math.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/ai/AI.h"

namespace {

const int SND_CHANNEL_VOICE = 1;

}  // namespace

int vxAI::MsOfSecondsKey(const char* key, const char* defaultValue) const {
    const float seconds = spawnArgs.GetFloat(key, defaultValue);
    const float ms = seconds * 1000.0f;
    // A huge or NaN value would overflow the integer.
    if (std::isnan(ms) || ms >= 2147483648.0f || ms < -2147483648.0f) {
        gameLocal->PrintWarning("'%s' on '%s' is out of range: %s", key, Name(), spawnArgs.GetString(key));
    }
    return vxMath::FloatToIntSat(ms);
}

// The next time after now, between the minimum and the maximum (not swapped when reversed).
void vxAI::ScheduleNextChatter() {
    const float r = gameLocal->random.RandomFloat();
    // The span in 64 bits: a negative minimum under a saturated maximum overflows an int.
    const int64_t span = static_cast<int64_t>(chatterMax) - chatterMin;
    nextChatterTime = vxMath::FloatToIntSat(static_cast<float>(gameLocal->time) + static_cast<float>(chatterMin) +
                                            r * static_cast<float>(span));
}

void vxAI::SetChatSound() {
    if (IsHidden()) {
        chatterSound = nullptr;
        return;
    }
    if (enemy.GetEntity()) {
        ChooseChatSound("snd_chatter_combat", "chatter_combat_min", "chatter_combat_max");
    } else if (spawnArgs.GetInt("no_idle_chatter", "0")) {
        chatterSound = nullptr;
    } else {
        ChooseChatSound("snd_chatter", "chatter_min", "chatter_max");
    }
}

void vxAI::ChooseChatSound(const char* soundKey, const char* minKey, const char* maxKey) {
    chatterMin = MsOfSecondsKey(minKey, "5");
    chatterMax = MsOfSecondsKey(maxKey, "10");
    if (chatterMin < 0 || chatterMax < 0) {
        gameLocal->PrintWarning("'%s' or '%s' on '%s' is negative", minKey, maxKey, Name());
    } else if (chatterMin > chatterMax) {
        gameLocal->PrintWarning("'%s' on '%s' is above '%s'", minKey, Name(), maxKey);
    }

    const char* soundName = spawnArgs.GetString(soundKey);
    if (!*soundName || !declManager) {
        chatterSound = nullptr;
        return;
    }
    chatterSound = declManager->FindSoundShader(soundName, true);
    ScheduleNextChatter();
}

bool vxAI::CanChatter() {
    const int* dead = ScriptBool(AI_VAR_DEAD);
    if ((dead && *dead) || IsHidden()) {
        return false;
    }
    if (enemy.GetEntity()) {
        return true;
    }
    return spawnArgs.GetInt("no_idle_chatter", "0") == 0;
}

void vxAI::PlayChatter() {
    const int* dead = ScriptBool(AI_VAR_DEAD);
    if ((dead && *dead) || !chatterSound || gameLocal->time < nextChatterTime) {
        return;
    }
    StartSoundShader(chatterSound, SND_CHANNEL_VOICE, 0, false, nullptr);
    ScheduleNextChatter();
}
