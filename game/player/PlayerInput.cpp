// The player's input of the tic: impulses with their dispatcher, the scoreboard button, the
// movement speeds with stamina, and the view angles.
#include <cstdio>

#include "core/lib/BitMsg.h"
#include "game/SysCvar.h"
#include "game/player/Player.h"

namespace {

// Six bits carry 0 to 63, which covers the highest impulse handled below, 40. A higher number
// needs more bits here and in whatever reads the event.
const int IMPULSE_BITS = 6;
const int SOUND_CHANNEL_ITEM = 7;

}  // namespace

void vxPlayer::ProcessUserInput() {
    UpdateRespawn();
    // The flag flips for each new impulse, so a change in either direction counts as one and a
    // held state does not repeat it. The old flags must be stored after this test, or no change
    // would ever be seen.
    if ((userCmd.flags & UCF_IMPULSE_SEQUENCE) != (oldFlags & UCF_IMPULSE_SEQUENCE)) {
        SendImpulse(userCmd.impulse);
    }
    scoreboardOpen = (userCmd.buttons & UCB_SCORES) != 0 || forceScoreboard;
    oldFlags = userCmd.flags;
    AdjustSpeed();
    UpdateViewAngles();
}

// A client reports the impulse to the server and also acts on it at once, without waiting. A
// full-body animation blocks the local action but not the message.
void vxPlayer::SendImpulse(int impulse) {
    if (gameLocal->isClient) {
        byte buffer[128];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.BeginWriting();
        msg.WriteBits(impulse, IMPULSE_BITS);
        ClientSendEvent(EVENT_IMPULSE, &msg);
    }
    if (!IsFullBodyAnim()) {
        PerformImpulse(impulse);
    }
}

int vxPlayer::WeaponSlotForImpulse(int impulse) const {
    int slot = impulse;
    char key[32];
    // A toggle list of n weapons takes up n slots, so each list before the wanted one pushes it
    // back by n - 1. With two weapons in "weapontoggle1", impulse 3 becomes slot 4. The bound
    // moves with the slot, so lists in the slots thus reached count too.
    for (int i = 0; i < slot && i < MAX_WEAPONS; i++) {
        snprintf(key, sizeof(key), "weapontoggle%d", i);
        if (const vxWeaponToggle* toggle = weaponToggles.Get(key)) {
            slot += toggle->toggleList.Num() - 1;
        }
    }
    return slot;
}

void vxPlayer::PerformImpulse(int impulse) {
    const int weaponBefore = idealWeapon;
    bool selection = false;
    // The multiplayer toggles and votes belong to the client that sent them.
    const bool ownClient = gameLocal->isClient || entityNumber == gameLocal->localClientNum;
    if (impulse >= 0 && impulse <= 12) {
        SelectWeapon(WeaponSlotForImpulse(impulse), false, true);
        selection = true;
    } else if (impulse == 21 || (impulse >= 23 && impulse <= 27)) {
        // The spawn key, such as "impulse21", names the weapon slot. A missing key or 0 selects
        // nothing.
        char key[16];
        snprintf(key, sizeof(key), "impulse%d", impulse);
        const int slot = spawnArgs.GetInt(key, "0");
        if (slot != 0) {
            SelectWeapon(slot, false, false);
        }
        selection = true;
    } else {
        switch (impulse) {
            case 13:
                if (!InteractWithTriggers(1)) {
                    PlaySoundByKey("snd_noInteraction", SOUND_CHANNEL_ITEM, 0, false, nullptr);
                }
                break;
            case 14:
                NextWeapon();
                selection = true;
                break;
            case 15:
                PrevWeapon();
                selection = true;
                break;
            case 17:
            case 20:
            case 22:
                if (ownClient) {
                    MultiplayerImpulse(impulse);
                }
                break;
            // Eases the pitch from its present value to level over 200 milliseconds.
            case 18: centerView.Init(static_cast<float>(gameLocal->time), 200.0f, viewAngles.pitch, 0.0f); break;
            case 19:
                if (!gameLocal->isMultiplayer) {
                    if (pdaOpen) {
                        // An open PDA is closed directly; a closed one is opened by selecting it
                        // as a weapon.
                        TogglePDA();
                    } else if (weaponSlotPda >= 0) {
                        SelectWeapon(weaponSlotPda, true, false);
                    }
                }
                break;
            case 28:
            case 29:
                if (ownClient) {
                    gameLocal->mpGame.CastVote(gameLocal->localClientNum, impulse == 28);
                }
                break;
            case 40: UseVehicle(); break;
            default: break;
        }
    }
    // Choosing the weapon already selected must not overwrite the memory of the one before it.
    if (selection && idealWeapon != weaponBefore) {
        lastSelectedWeapon = weaponBefore;
    }
}

// Ready, team and spectating are the local user's settings, sent on as user info.
void vxPlayer::MultiplayerImpulse(int impulse) {
    if (!gameLocal->isMultiplayer) {
        return;
    }
    if (impulse == 17) {
        gameLocal->mpGame.ToggleReady();
    } else if (impulse == 20) {
        gameLocal->mpGame.ToggleTeam();
    } else if (impulse == 22) {
        gameLocal->mpGame.ToggleSpectate();
    }
}

void vxPlayer::AdjustSpeed() {
    float speed;
    if (spectating) {
        speed = pm_spectatespeed.GetFloat();
    } else if (noClip) {
        speed = pm_noclipspeed.GetFloat();
    } else {
        float rate = pm_staminarate.GetFloat();
        // Standing still regains stamina a quarter faster, but climbing a ladder counts as moving
        // although neither move key is pressed.
        const bool idle = userCmd.forwardMove == 0 && userCmd.rightMove == 0;
        if (idle && !(physics.OnLadder() && userCmd.upMove != 0)) {
            rate *= 1.25f;
        }
        const float maxStamina = pm_stamina.GetFloat();
        // A rate of 50 adds 0.8 a call, or 1.0 while idle.
        stamina += rate * 0.016f;
        if (stamina > maxStamina) {
            stamina = maxStamina;
        }
        speed = pm_walkspeed.GetFloat();
    }
    if (PowerUpActive(0)) {
        speed *= 1.7f;
    }
    // The pool is worked out on the server, not on clients. It is refilled when used up, and never
    // beyond the health the player lacks: at health 70 of 100 the pool becomes 30, not 100. Losing
    // the power-up empties it.
    if (gameLocal->isMultiplayer && !gameLocal->isClient) {
        if (PowerUpActive(2)) {
            if (healthPool <= 0.0f && !(aiDead && *aiDead) && health > 0) {
                const float room = static_cast<float>(inventory.maxHealth - health);
                const float pool = healthPool + 100.0f;
                healthPool = pool < room ? pool : room;
                nextHealthPulseTime = gameLocal->time;
            }
        } else {
            healthPool = 0.0f;
        }
    }
    // Applied after the power-up, so both together give 1.7 * 0.33, about 0.56 of the base speed.
    // The crouch speed is passed on unscaled.
    if (influenceLevel == 3) {
        speed *= 0.33f;
    }
    physics.SetSpeed(speed, pm_crouchspeed.GetFloat());
}
