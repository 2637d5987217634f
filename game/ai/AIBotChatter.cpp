// The bot's chatter: the situation hints its script asks for through AI_SAY_HINT, with a squad
// line when it fights beside others, under lock times that every bot shares so that a group
// does not talk over itself; and the idle, following and combat chatter.
#include <cmath>
#include <cstring>

#include "core/math/Math.h"
#include "game/GameServices.h"
#include "game/ai/AIBot.h"
#include "game/ai/BotSquad.h"

namespace {

const int SND_CHANNEL_VOICE = 1;

// Lock entries besides the hints' own.
const int LOCK_ALL_HINTS = 0;
const int LOCK_IDLE_CHATTER = 11;
const int HINT_MATE_DOWN = 10;

const int QUIET_AFTER_LINE_MS = 8000;

struct vxBotHint {
    const char* squadKey;
    const char* soloKey;
    int lockMs;  // after the line ends
};

const vxBotHint BOT_HINTS[BOT_CHATTER_LOCKS] = {
    {"", "", 8000},
    {"snd_watchout_squad", "snd_watchout", 20000},
    {"snd_sight_squad", "snd_sight", 20000},
    {"snd_backtoidle_squad", "snd_backtoidle", 20000},
    {"snd_suspicious_squad", "snd_suspicious", 20000},
    {"snd_startmove_squad", "snd_startmove", 20000},
    {"snd_lost_squad", "snd_lost", 20000},
    {"snd_afterlost_squad", "snd_afterlost", 20000},
    {"snd_damaged_squad", "snd_damaged", 20000},
    {"snd_fire_squad", "snd_fire", 20000},
    {"snd_matedown_squad", "snd_matedown", 10000},
    {"", "", 8000},
};

// Locks every entry from now: the global and idle locks, the mate-down hint and the others.
void LockAllFromNow(int allAndIdleMs, int mateDownMs, int hintsMs) {
    int* locks = vxAI_Bot::botChatterLockTimes;
    const int now = gameLocal->time;
    locks[LOCK_ALL_HINTS] = now + allAndIdleMs;
    locks[LOCK_IDLE_CHATTER] = now + allAndIdleMs;
    locks[HINT_MATE_DOWN] = now + mateDownMs;
    for (int i = 1; i < HINT_MATE_DOWN; i++) {
        locks[i] = now + hintsMs;
    }
}

}  // namespace

int vxAI_Bot::botChatterLockTimes[BOT_CHATTER_LOCKS];

void vxAI_Bot::SetChatSound() {
    if (IsHidden()) {
        chatterSound = nullptr;
        return;
    }
    if (enemy.GetEntity()) {
        ChooseChatSound("snd_chatter_combat", "chatter_combat_min", "chatter_combat_max");
    } else if (strcmp(spawnArgs.GetString("shownState", ""), "Following") == 0) {
        ChooseChatSound("snd_chatter_following", "chatter_following_min", "chatter_following_max");
    } else if (spawnArgs.GetInt("no_idle_chatter", "0")) {
        chatterSound = nullptr;
    } else {
        ChooseChatSound("snd_chatter", "chatter_min", "chatter_max");
    }
}

void vxAI_Bot::PlayChatter() {
    const int* dead = ScriptBool(AI_VAR_DEAD);
    const int now = gameLocal->time;
    if ((dead && *dead) || !canSpeak || botChatterLockTimes[LOCK_ALL_HINTS] > now) {
        return;
    }
    if (sayHint && *sayHint != 0.0f) {
        const float requested = *sayHint;
        *sayHint = 0.0f;
        // Truncated towards zero as the script's number is; NaN is no hint either.
        if (std::isnan(requested) || requested <= -1.0f || requested >= static_cast<float>(BOT_CHATTER_LOCKS)) {
            SetChatSound();
            return;
        }
        SayHint(static_cast<int>(requested));
        return;
    }
    if (chatterSound && now >= nextChatterTime && botChatterLockTimes[LOCK_IDLE_CHATTER] <= now) {
        int length = 0;
        StartSoundShader(chatterSound, SND_CHANNEL_VOICE, 0, false, &length);
        ScheduleNextChatter();
        botChatterLockTimes[LOCK_IDLE_CHATTER] = now + length + QUIET_AFTER_LINE_MS;
    }
}

void vxAI_Bot::SayHint(int hint) {
    const int now = gameLocal->time;
    if (botChatterLockTimes[hint] >= now) {
        return;
    }
    const vxBotHint& line = BOT_HINTS[hint];
    int length = 0;
    const vxBotSquad* s = LiveSquad();
    if (s && s->NumMembers() > 1) {
        PlaySoundByKey(line.squadKey, SND_CHANNEL_VOICE, 0, false, &length);
    }
    if (length == 0) {
        PlaySoundByKey(line.soloKey, SND_CHANNEL_VOICE, 0, false, &length);
    }
    botChatterLockTimes[hint] = now + length + line.lockMs;
    botChatterLockTimes[LOCK_ALL_HINTS] = now + length + QUIET_AFTER_LINE_MS;
}

void vxAI_Bot::ResetChatterTimers(float scale) {
    LockAllFromNow(vxMath::FloatToIntSat(scale * 8000.0f), vxMath::FloatToIntSat(scale * 10000.0f),
                   vxMath::FloatToIntSat(scale * 20000.0f));
}

void vxAI_Bot::ReceiveMessage(int message) {
    if (message == 0) {
        SetSayHint(static_cast<float>(HINT_MATE_DOWN));
    } else if (message != 1) {
        gameLocal->PrintWarning("Unknown message");
    }
}

void vxAI_Bot::SetSayHint(float hint) {
    if (sayHint) {
        *sayHint = hint;
    }
}

void vxAI_Bot::Event_CanSpeak(float value) {
    canSpeak = value != 0.0f;
    if (canSpeak) {
        LockAllFromNow(4000, 5000, 10000);
    }
}
