// Shaking entities and earthquakes.
#include "game/entities/Shaking.h"

#include <cstdint>
#include <limits>

#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "framework/decls/DeclManager.h"
#include "game/SaveGame.h"
#include "game/entities/SpawnKeys.h"
#include "game/physics/ClipModel.h"
#include "game/player/Player.h"
#include "sound/SoundWorld.h"

namespace {

const int EXTRAPOLATION_NONE = 1;
const int EXTRAPOLATION_SWING = 0x60;  // the sine curve, never ending
// Each start draws a phase below 1000, so that several shaking entities do not swing in step.
const int SHAKE_PHASE_RANGE = 1000;
// A period too short for a whole millisecond of swing would give the curve a zero duration.
const int MIN_SWING_DURATION = 16;
const int SND_CHANNEL_ANY = 0;
const float QUAKE_PUSH_RADIUS = 256.0f;
// Turns the sound's shake amplitude into a push: an amplitude of 0.5 gives 750.
const float QUAKE_PUSH_SCALE = 1500.0f;
const char* const SHAKE_DEFAULT = "0.5 0.5 0.5";

// The game time that many seconds from now, held within the integers.
int TimeAfterSeconds(float seconds) {
    // Added in 64 bits, where two ints cannot overflow, then clamped. At time 60000, 15 seconds
    // give 75000, while a sum past the integer range stays at its limit instead of wrapping to a
    // time long gone.
    const int64_t at = static_cast<int64_t>(gameLocal->time) + vxMath::FloatToIntSat(seconds * 1000.0f);
    return static_cast<int>(at > INT32_MAX ? INT32_MAX : at < INT32_MIN ? INT32_MIN : at);
}

}  // namespace

vxShaking::vxShaking() : active(false) {}

vxShaking::~vxShaking() {
    // The entity base clears the contacts of its physics object after this one is gone.
    if (physics == &physicsObj) {
        physicsObj.ClearContacts();
        StorePhysicsObject(&defaultPhysicsObj);
    }
}

void vxShaking::Spawn() {
    physicsObj.SetSelf(this);
    const vxClipModel* model = physics->GetClipModel();
    // The new physics object gets a copy of the clip model, not the one the old object holds. An
    // entity without one passes null.
    physicsObj.SetClipModel(model ? new vxClipModel(model) : nullptr, 1.0f);
    physicsObj.SetOrigin(physics->GetOrigin());
    physicsObj.SetAxis(physics->GetAxis());
    physicsObj.SetClipMask(CONTENTS_SOLID);
    // Comes after the copying above, which still reads clip model, origin and axis from the old
    // object.
    ReplacePhysicsObject(&physicsObj);

    // Read again at each activation: a bad one warns here, once.
    DefaultUnusableSpawnKey(this, "shake", SHAKE_DEFAULT, std::numeric_limits<float>::max(), SHAKE_DEFAULT);
    active = false;
    if (!spawnArgs.GetInt("start_off", "0")) {
        BeginShaking();
    }
}

void vxShaking::BeginShaking() {
    active = true;
    const int phase = gameLocal->random.RandomInt() % SHAKE_PHASE_RANGE;
    vxAngles shake;
    spawnArgs.GetAngles("shake", SHAKE_DEFAULT, shake);
    const int period = vxMath::FloatToIntSat(spawnArgs.GetFloat("period", "0.05") * 1000.0f);
    // The curve's duration is a quarter of the period: 0.2 seconds make 200 ms and a duration of
    // 50. A period of 0 or below takes the minimum instead.
    int duration = vxMath::FloatToIntSat(static_cast<float>(period) * 0.25f);
    if (duration <= 0) {
        duration = MIN_SWING_DURATION;
    }
    // The swing is laid around the angles the entity has at this moment, with "shake" as its size
    // on each axis.
    physicsObj.SetAngularExtrapolation(EXTRAPOLATION_SWING, phase, duration, physics->GetAxis().ToAngles(), shake,
                                       vxAngles(0.0f, 0.0f, 0.0f));
}

// Each activation toggles the shaking, whoever sends it. Stopping freezes the entity at the angles
// the swing has reached, and the next start swings around those.
void vxShaking::Event_Activate(vxEntity*) {
    if (!active) {
        BeginShaking();
        return;
    }
    active = false;
    const vxAngles zero(0.0f, 0.0f, 0.0f);
    physicsObj.SetAngularExtrapolation(EXTRAPOLATION_NONE, 0, 0, physicsObj.GetAxis().ToAngles(), zero, zero);
}

void vxShaking::Save(vxSaveGame* savefile) const {
    savefile->WriteBool(active);
    savefile->WriteStaticObject(physicsObj);
}

void vxShaking::Restore(vxRestoreGame* savefile) {
    savefile->ReadBool(active);
    savefile->ReadStaticObject(physicsObj);
    // Spawn always installs the member as the physics object, so a restored entity points back to
    // it without a condition.
    StorePhysicsObject(&physicsObj);
}

vxEarthQuake::vxEarthQuake()
    : nextTriggerTime(0),
      shakeStopTime(0),
      wait(0.0f),
      random(0.0f),
      triggered(false),
      playerOriented(false),
      disabled(false),
      shakeTime(0.0f) {}

void vxEarthQuake::Spawn() {
    nextTriggerTime = 0;
    shakeStopTime = 0;
    wait = spawnArgs.GetFloat("wait", "15");
    random = spawnArgs.GetFloat("random", "5");
    triggered = spawnArgs.GetInt("triggered", "0") != 0;
    playerOriented = spawnArgs.GetInt("playerOriented", "0") != 0;
    disabled = false;
    shakeTime = spawnArgs.GetFloat("shakeTime", "0");
    if (!triggered) {
        // The first quake of a self-repeating one comes without the field's default wait.
        PostEventAfterSec1(&EV_Activate, spawnArgs.GetFloat("wait", "0"), static_cast<vxEntity*>(this));
    }
    // The quake thinks only while it shakes; Event_Activate raises the flag and Think drops it.
    ClearActivityFlags(THINK_LOGIC);
}

// Varies the wait on each call: with wait 15 and random 5, a draw of 0.5 gives 17.5 seconds.
float vxEarthQuake::NextDelay() { return wait + random * gameLocal->random.CRandomFloat(); }

void vxEarthQuake::Event_Activate(vxEntity* activator) {
    // Only a triggered quake sets this time ahead, so this is its lockout: activations during the
    // delay are ignored.
    if (nextTriggerTime > gameLocal->time) {
        return;
    }
    // A repeat that arrives while the quake is switched off is dropped and posts no successor.
    if (disabled && activator == this) {
        return;
    }
    vxEntity* player = gameLocal->LocalPlayer();
    if (!player) {
        return;
    }
    nextTriggerTime = 0;

    // For a self-repeating quake an outside activation is an on/off switch. It starts enabled, so
    // the first one turns it off and the next turns it on and shakes at once.
    if (!triggered && activator != this) {
        disabled = !disabled;
        if (disabled) {
            return;
        }
        // The pending chain of this entity goes on too: from here two chains repeat.
        PostEventAfterSec1(&EV_Activate, NextDelay(), static_cast<vxEntity*>(this));
    }

    ActivateTargets(activator);

    const vxSoundShader* shader =
        declManager ? declManager->FindSoundShader(spawnArgs.GetString("snd_quake"), true) : nullptr;
    vxEntity* source = playerOriented ? player : this;
    source->StartSoundShader(shader, SND_CHANNEL_ANY, SSF_GLOBAL, false, nullptr);

    if (shakeTime > 0.0f) {
        shakeStopTime = TimeAfterSeconds(shakeTime);
        SetActivityFlags(THINK_LOGIC);
    }

    if (wait > 0.0f) {
        if (!triggered) {
            PostEventAfterSec1(&EV_Activate, NextDelay(), static_cast<vxEntity*>(this));
        } else {
            // A triggered quake never repeats by itself; the delay only sets when it can be
            // triggered again.
            nextTriggerTime = TimeAfterSeconds(NextDelay());
        }
    } else if (shakeTime == 0.0f) {
        PostEventAfterMs(&EV_ImmediateRemove, 0);
    }
}

void vxEarthQuake::Think() {
    if (thinkFlags & THINK_LOGIC) {
        if (gameLocal->time > shakeStopTime) {
            ClearActivityFlags(THINK_LOGIC);
            if (wait <= 0.0f) {
                PostEventAfterMs(&EV_ImmediateRemove, 0);
            }
            return;
        }
        // Without a player for a frame the phase runs on unpushed.
        const vxEntity* player = gameLocal->LocalPlayer();
        if (player && gameSoundWorld) {
            const vxVec3 eye = player->IsOfClass(vxPlayer::Type) ? static_cast<const vxPlayer*>(player)->EyePoint()
                                                                 : player->PhysicsObject()->GetOrigin();
            // The push follows the loudness of the shaking sounds at the player's eye, so it
            // swells and fades with them, but it spreads from the quake's own origin.
            const float amplitude = gameSoundWorld->CurrentShakeAmplitudeForPosition(gameLocal->time, eye);
            gameLocal->ApplyRadiusPush(physics->GetOrigin(), QUAKE_PUSH_RADIUS, amplitude * QUAKE_PUSH_SCALE, this,
                                       this, 1.0f, true);
        }
    }
    ClearActivityFlags(THINK_PRESENT);
}

void vxEarthQuake::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(nextTriggerTime);
    savefile->WriteInt(shakeStopTime);
    savefile->WriteFloat(wait);
    savefile->WriteFloat(random);
    savefile->WriteBool(triggered);
    savefile->WriteBool(playerOriented);
    savefile->WriteBool(disabled);
    savefile->WriteFloat(shakeTime);
}

void vxEarthQuake::Restore(vxRestoreGame* savefile) {
    savefile->ReadInt(nextTriggerTime);
    savefile->ReadInt(shakeStopTime);
    savefile->ReadFloat(wait);
    savefile->ReadFloat(random);
    savefile->ReadBool(triggered);
    savefile->ReadBool(playerOriented);
    savefile->ReadBool(disabled);
    savefile->ReadFloat(shakeTime);
    // A quake saved in the middle of its shaking has to think again, or it would neither push nor
    // reach its end.
    if (shakeStopTime > gameLocal->time) {
        SetActivityFlags(THINK_LOGIC);
    }
}
