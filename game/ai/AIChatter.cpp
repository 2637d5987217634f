// The monster's idle and combat chatter: which sound, and when it next plays.
#include <cmath>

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
static int NextChatter(int now, int minimum, int maximum) {
    const float r = gameLocal->random.RandomFloat();
    return vxMath::FloatToIntSat(static_cast<float>(now) + static_cast<float>(minimum) +
                                 r * static_cast<float>(maximum - minimum));
}

void vxAI::SetChatSound() {
    if (IsHidden()) {
        chatterSound = nullptr;
        return;
    }
    const char* soundKey;
    const char* minKey;
    const char* maxKey;
    if (enemy.GetEntity()) {
        soundKey = "snd_chatter_combat";
        minKey = "chatter_combat_min";
        maxKey = "chatter_combat_max";
    } else if (spawnArgs.GetInt("no_idle_chatter", "0")) {
        chatterSound = nullptr;
        return;
    } else {
        soundKey = "snd_chatter";
        minKey = "chatter_min";
        maxKey = "chatter_max";
    }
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
    nextChatterTime = NextChatter(gameLocal->time, chatterMin, chatterMax);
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
    nextChatterTime = NextChatter(gameLocal->time, chatterMin, chatterMax);
}
