// The player-level gifts: the player's own stats (health, stamina, heart rate, air, extra
// lives) before the inventory's, and the level triggers fired when a map starts.
#include <algorithm>
#include <cstdlib>

#include "core/math/Math.h"
#include "game/SysCvar.h"
#include "game/player/Player.h"
#include "ui/UserInterface.h"

namespace {

const float MAX_STAMINA = 100.0f;
const int MAX_HEART_RATE = 130;

}  // namespace

// Stats are tested by name, ignoring letter case, and a name not handled here goes on to the
// inventory. A dead player or a null name is refused. True means the gift was accepted, not that a
// stat changed: a "health" gift of "0" below the maximum returns true and leaves the health alone.
bool vxPlayer::Give(const char* statname, const char* value) {
    if ((aiDead && *aiDead) || !statname) {
        return false;
    }
    if (!value) {
        value = "";
    }
    if (vxStr::CompareNoCase(statname, "health") == 0) {
        if (health >= inventory.maxHealth) {
            return false;
        }
        const int amount = atoi(value);
        if (amount != 0) {
            // At health 90 with a maximum of 100, a gift of 25 makes 115 and is cut to 100.
            health = std::min(health + amount, inventory.maxHealth);
            if (hud) {
                hud->HandleNamedEvent("healthPulse");
            }
        }
        return true;
    }
    if (vxStr::CompareNoCase(statname, "stamina") == 0) {
        if (stamina >= MAX_STAMINA) {
            return false;
        }
        stamina = std::min(stamina + static_cast<float>(atof(value)), MAX_STAMINA);
        return true;
    }
    if (vxStr::CompareNoCase(statname, "heartRate") == 0) {
        // Unlike health, stamina and air, a heart rate already at its cap is not refused; the gift
        // just has no effect.
        heartRate = std::min(heartRate + atoi(value), MAX_HEART_RATE);
        return true;
    }
    if (vxStr::CompareNoCase(statname, "air") == 0) {
        const int fullBreath = pm_air.GetInteger();
        if (airTics >= fullBreath) {
            return false;
        }
        // A percentage of a full breath.
        const int amount = vxMath::FloatToIntSat(static_cast<float>(atoi(value)) * pm_air.GetFloat() / 100.0f);
        // With a full breath of 1800 tics, a value of 50 adds 900; from 1200 that makes 2100, cut
        // to 1800.
        airTics = std::min(airTics + amount, fullBreath);
        return true;
    }
    if (vxStr::CompareNoCase(statname, "extraLives") == 0) {
        const int lives = atoi(value);
        if (lives <= 0) {
            return false;
        }
        GiveExtraLives(lives);
        return true;
    }
    if (vxStr::CompareNoCase(statname, "takeme") == 0) {
        return true;
    }
    return inventory.Give(this, spawnArgs, statname, value, true);
}

void vxPlayer::SetLevelTrigger(const char* levelName, const char* triggerName) {
    // Both names must be non-empty. Triggers are appended without a search for an equal pair.
    if (levelName && levelName[0] && triggerName && triggerName[0]) {
        vxLevelTrigger trigger;
        trigger.levelName = levelName;
        trigger.triggerName = triggerName;
        inventory.levelTriggers.Append(trigger);
    }
}
