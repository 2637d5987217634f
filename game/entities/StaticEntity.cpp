// Static entities, particle and splat emitters, and smoke emitters.
#include "game/entities/StaticEntity.h"

#include <cstring>

#include "core/lib/BitMsgDelta.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/decls/DeclParticle.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/entities/SmokeParticles.h"
#include "game/entities/WorldSpawn.h"
#include "game/gamesys/GameTime.h"
#include "game/physics/Physics.h"
#include "game/player/Player.h"
#include "ui/UserInterface.h"

namespace {

// Runs placed models, the emitters derived from them and a separate smoke emitter, all switched by
// activation. A static entity's spawn keys decide its clip contents, which Hide clears and Show
// works out again from the same keys. Its Think does work only under THINK_LOGIC, the flag that
// GUI updates and fades share. Emitters hold their on or off state both in a flag and in shader
// parameters, so the two must change together and travel together in snapshots. Smoke instead runs
// in cycles: Think emits until the particle system reports the end, then restarts or stops.
const int CONTENTS_PLATFORM = 0x78;  // player, monster, moveable and IK clip
// The same mask as CONTENTS_PLATFORM with bit 0x10 removed.
const int CONTENTS_PLATFORM_MONSTER_PASS = 0x68;
const int CONTENTS_SOLID_STATIC = 1;
const int EDITOR_PARTICLE = 0x200;
const int SND_CHANNEL_ANY = 0;
const int SHADERPARM_PARTICLE_STOPTIME = 8;
const int PARTICLE_TIME_OFFSET_RANGE = 32767;

// Copies the bits rather than converting the value, so a float crosses a 32-bit integer field of a
// snapshot exactly; BitsFloat undoes it. A cast would turn 0.001 into 0.
uint32_t FloatBits(float f) {
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

float BitsFloat(uint32_t bits) {
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

void WriteVec4(vxSaveGame* savefile, const vxVec4& v) {
    for (int i = 0; i < 4; i++) {
        savefile->WriteFloat(v[i]);
    }
}

void ReadVec4(vxRestoreGame* savefile, vxVec4& v) {
    for (int i = 0; i < 4; i++) {
        savefile->ReadFloat(v[i]);
    }
}

// Gives null for an empty name or when there is no declaration manager, so callers must be ready
// for a null particle. The cast relies on DECL_PARTICLE lookups yielding only particle
// declarations.
const vxDeclParticle* ParticleNamed(const char* name) {
    if (!name[0] || !declManager) {
        return nullptr;
    }
    return static_cast<const vxDeclParticle*>(declManager->FindType(DECL_PARTICLE, name, true));
}

}  // namespace

vxStaticEntity::vxStaticEntity()
    : activateTime(0),
      activated(false),
      fadeFrom(1.0f, 1.0f, 1.0f, 1.0f),
      fadeTo(1.0f, 1.0f, 1.0f, 1.0f),
      fadeStart(0),
      fadeEnd(0),
      runGui(false) {}

// "platform" wins over "solid" when both are set, and "jpt_monster_pass" matters only together
// with "platform". The -1 lets Show tell "no contents asked for" from a real mask.
int vxStaticEntity::ContentsFromKeys() const {
    if (spawnArgs.GetInt("platform", "0")) {
        return spawnArgs.GetInt("jpt_monster_pass", "0") ? CONTENTS_PLATFORM_MONSTER_PASS : CONTENTS_PLATFORM;
    }
    return spawnArgs.GetInt("solid", "0") ? CONTENTS_SOLID_STATIC : -1;
}

void vxStaticEntity::Spawn() {
    // The world's "inlineAllStatics" key has the same effect as setting "inline" on each static
    // entity.
    const bool inlineAll = gameLocal->world && gameLocal->world->spawnArgs.GetInt("inlineAllStatics", "0");
    if (spawnArgs.GetInt("inline", "0") || inlineAll) {
        // The map compiler merged the model into the world.
        Hide();
        // Leaving here keeps the constructor's values for the fade and GUI fields, and the
        // contents stay at the 0 that Hide set.
        return;
    }
    const bool hide = spawnArgs.GetInt("hide", "0") != 0;
    const int contents = ContentsFromKeys();
    // The -1 must become 0 here, since as a mask it would have every bit set. A solid entity with
    // "hide" also starts at 0 and gets its contents from Show later, while a platform keeps its
    // mask even with "hide".
    physics->SetContents(contents < 0 || (contents == CONTENTS_SOLID_STATIC && hide) ? 0 : contents);

    activateTime = gameLocal->time;
    activated = false;
    // Any model name containing ".prt" gets a random time offset below 32767, so copies of one
    // particle model don't run in step.
    if (strstr(spawnArgs.GetString("model"), ".prt")) {
        SetShaderParm(SHADERPARM_TIMEOFFSET,
                      static_cast<float>(gameLocal->random.RandomInt() % PARTICLE_TIME_OFFSET_RANGE));
    }
    fadeFrom.Set(1.0f, 1.0f, 1.0f, 1.0f);
    fadeTo.Set(1.0f, 1.0f, 1.0f, 1.0f);
    fadeStart = 0;
    fadeEnd = 0;
    runGui = spawnArgs.GetInt("runGui", "0") != 0;
    if (runGui) {
        SetActivityFlags(THINK_LOGIC);
    }
}

// Restore must read these fields in exactly this order; a field added to one has to be added at
// the same place in the other.
void vxStaticEntity::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(activateTime);
    savefile->WriteBool(activated);
    WriteVec4(savefile, fadeFrom);
    WriteVec4(savefile, fadeTo);
    savefile->WriteInt(fadeStart);
    savefile->WriteInt(fadeEnd);
    savefile->WriteBool(runGui);
}

void vxStaticEntity::Restore(vxRestoreGame* savefile) {
    savefile->ReadInt(activateTime);
    savefile->ReadBool(activated);
    ReadVec4(savefile, fadeFrom);
    ReadVec4(savefile, fadeTo);
    savefile->ReadInt(fadeStart);
    savefile->ReadInt(fadeEnd);
    savefile->ReadBool(runGui);
}

// Clears the contents as well, so a hidden entity doesn't go on blocking as an invisible obstacle.
void vxStaticEntity::Hide() {
    vxEntity::Hide();
    physics->SetContents(0);
}

void vxStaticEntity::Show() {
    vxEntity::Show();
    const int contents = ContentsFromKeys();
    // With no contents asked for, nothing is set and the 0 from Spawn or Hide stands.
    if (contents >= 0) {
        physics->SetContents(contents);
    }
}

void vxStaticEntity::Fade(const vxVec4& to, float seconds) {
    // Starting from the colour of this moment lets a new fade take over from one still running
    // without a jump.
    GetColorVec4(fadeFrom);
    fadeTo = to;
    fadeStart = gameLocal->time;
    fadeEnd = vxGameTime::TimeAfter(gameLocal->time, seconds);
    SetActivityFlags(THINK_LOGIC);
}

void vxStaticEntity::Think() {
    vxEntity::Think();
    if (!(thinkFlags & THINK_LOGIC)) {
        return;
    }
    // The first GUI slot decides whether the others are looked at, and updates pause while the
    // local player is in the PDA.
    if (runGui && renderEntity.gui[0]) {
        const vxPlayer* player = static_cast<const vxPlayer*>(gameLocal->LocalPlayer());
        if (player && !player->InPDA()) {
            for (vxUserInterface* gui : renderEntity.gui) {
                if (gui) {
                    gui->StateChanged(gameLocal->time, true);
                }
            }
        }
    }
    // A positive fadeEnd marks a fade in progress; it is put back to 0 when the fade ends.
    if (fadeEnd > 0) {
        // Testing for the end first sets the exact target colour and keeps the division below from
        // a zero divisor: a fade of 0 seconds ends here on its first think.
        if (gameLocal->time >= fadeEnd) {
            SetColorVec4(fadeTo);
            fadeEnd = 0;
            ClearActivityFlags(THINK_LOGIC);
        } else {
            // The share of the fade that has passed: from 1000 to 3000 ms, a think at 1500 gives
            // 500 / 2000 = 0.25.
            const float frac =
                static_cast<float>(gameLocal->time - fadeStart) / static_cast<float>(fadeEnd - fadeStart);
            vxVec4 color;
            color.Lerp(fadeFrom, fadeTo, frac);
            SetColorVec4(color);
        }
    }
}

void vxStaticEntity::Event_Activate(vxEntity*) {
    activateTime = gameLocal->time;
    activated = !activated;
    // Only the key's presence counts, whatever its value.
    if (!spawnArgs.GetInt("platform", "0") && spawnArgs.FindKey("hide")) {
        if (IsHidden()) {
            Show();
        } else {
            Hide();
        }
    }
    // Times are in milliseconds and the parameter in seconds, negated: activation at 5000 ms
    // stores -5, so a time with this offset added counts from the activation.
    renderEntity.shaderParms[SHADERPARM_TIMEOFFSET] = -static_cast<float>(activateTime) * 0.001f;
    renderEntity.shaderParms[SHADERPARM_DIVERSITY] = activated ? 1.0f : 0.0f;
    // Flips between 0 and 1 at each activation; any other nonzero value goes to 0 first.
    renderEntity.shaderParms[SHADERPARM_MODE] = renderEntity.shaderParms[SHADERPARM_MODE] == 0.0f ? 1.0f : 0.0f;
    SetActivityFlags(THINK_PRESENT);
}

void vxStaticEntity::ShowEditingDialog() {
    if (common) {
        common->InitTool(EDITOR_PARTICLE, &spawnArgs);
    }
}

// ReadFromSnapshot must take the parts in this same order and bit width, or everything after the
// first mismatch is misread.
void vxStaticEntity::WriteToSnapshot(vxBitMsgDelta& msg) const {
    physics->WriteToSnapshot(msg);
    WriteBindToSnapshot(msg);
    WriteColorToSnapshot(msg);
    WriteGuiToSnapshot(msg);
    msg.WriteBits(IsHidden() ? 1 : 0, 1);
}

void vxStaticEntity::ReadFromSnapshot(vxBitMsgDelta& msg) {
    physics->ReadFromSnapshot(msg);
    ReadBindFromSnapshot(msg);
    ReadColorFromSnapshot(msg);
    ReadGuiFromSnapshot(msg);
    const bool hidden = msg.ReadBits(1) != 0;
    // Show and Hide also change the clip contents, so they are called only when the received state
    // differs from the current one.
    if (hidden != IsHidden()) {
        if (hidden) {
            Hide();
        } else {
            Show();
        }
    }
    if (msg.HasChanged()) {
        RefreshVisuals();
    }
}

vxFuncEmitter::vxFuncEmitter() : emitterOff(false) {}

void vxFuncEmitter::Spawn() {
    if (spawnArgs.GetInt("start_off", "0")) {
        emitterOff = true;
        // A stop time of 0 stands for a running emitter, so one that starts off needs a small
        // nonzero value.
        renderEntity.shaderParms[SHADERPARM_PARTICLE_STOPTIME] = 0.001f;
        RefreshVisuals();
    } else {
        emitterOff = false;
    }
}

void vxFuncEmitter::Save(vxSaveGame* savefile) const { savefile->WriteBool(emitterOff); }

void vxFuncEmitter::Restore(vxRestoreGame* savefile) { savefile->ReadBool(emitterOff); }

void vxFuncEmitter::Event_Activate(vxEntity*) {
    // With "cycleTrigger" each activation takes this branch, so the emitter starts afresh every
    // time and is never switched off by a trigger.
    if (emitterOff || spawnArgs.GetInt("cycleTrigger", "0")) {
        renderEntity.shaderParms[SHADERPARM_PARTICLE_STOPTIME] = 0.0f;
        emitterOff = false;
        // Moves the time origin to now, so the effect starts from its beginning instead of partway
        // through.
        renderEntity.shaderParms[SHADERPARM_TIMEOFFSET] = -static_cast<float>(gameLocal->time) * 0.001f;
    } else {
        renderEntity.shaderParms[SHADERPARM_PARTICLE_STOPTIME] = static_cast<float>(gameLocal->time) * 0.001f;
        emitterOff = true;
    }
    RefreshVisuals();
}

// The flag goes with both shader parameters, since the receiver copies them as they are and
// doesn't derive one from another. The reader must keep this order.
void vxFuncEmitter::WriteToSnapshot(vxBitMsgDelta& msg) const {
    msg.WriteBits(emitterOff ? 1 : 0, 1);
    msg.WriteBits(static_cast<int>(FloatBits(renderEntity.shaderParms[SHADERPARM_PARTICLE_STOPTIME])), 32);
    msg.WriteBits(static_cast<int>(FloatBits(renderEntity.shaderParms[SHADERPARM_TIMEOFFSET])), 32);
}

void vxFuncEmitter::ReadFromSnapshot(vxBitMsgDelta& msg) {
    emitterOff = msg.ReadBits(1) != 0;
    renderEntity.shaderParms[SHADERPARM_PARTICLE_STOPTIME] = BitsFloat(static_cast<uint32_t>(msg.ReadBits(32)));
    renderEntity.shaderParms[SHADERPARM_TIMEOFFSET] = BitsFloat(static_cast<uint32_t>(msg.ReadBits(32)));
    if (msg.HasChanged()) {
        RefreshVisuals();
    }
}

void vxFuncSplat::Event_Activate(vxEntity* activator) {
    // The emitter toggles first, but the splat is queued whichever way it went, so an activation
    // that turns the emitter off still leaves decals after "splatDelay" seconds.
    vxFuncEmitter::Event_Activate(activator);
    PostEventAfterSec(&EV_Splat, spawnArgs.GetFloat("splatDelay", "0.25"));
    PlaySoundByKey("snd_spurt", SND_CHANNEL_ANY, 0, false, nullptr);
}

void vxFuncSplat::Event_Splat() {
    const int count = spawnArgs.GetInt("splatCount", "1");
    for (int i = 0; i < count; i++) {
        // The pick runs on the game's own random state, and whatever seed it leaves is put back
        // for later draws to go on from, even when no material is found.
        int seed = gameLocal->random.GetSeed();
        const char* material = spawnArgs.RandomPrefix("mtr_splat", seed);
        gameLocal->random.SetSeed(seed);
        if (!material || !material[0]) {
            continue;
        }
        // Projects along the entity's up axis, the third row of its axis matrix. A "splatCount" of
        // 0 or less makes no decals, yet the sound below still plays.
        gameLocal->ProjectDecal(physics->GetOrigin(), physics->GetAxis()[2], spawnArgs.GetFloat("splatDistance", "128"),
                                true, spawnArgs.GetFloat("splatSize", "128"), material,
                                spawnArgs.GetFloat("splatAngle", "0"));
    }
    PlaySoundByKey("snd_splat", SND_CHANNEL_ANY, 0, false, nullptr);
}

vxFuncSmoke::vxFuncSmoke() : smokeStartTime(0), smokeDecl(nullptr), restartSmoke(false) {}

void vxFuncSmoke::Spawn() {
    smokeDecl = ParticleNamed(spawnArgs.GetString("smoke"));
    // A missing particle is treated like "start_off": no THINK_PARTICLES, so Think has nothing to
    // emit.
    if (spawnArgs.GetInt("start_off", "0") || !smokeDecl) {
        smokeStartTime = 0;
        restartSmoke = false;
    } else {
        smokeStartTime = gameLocal->time;
        SetActivityFlags(THINK_PARTICLES);
        restartSmoke = true;
    }
    physics->SetContents(0);
}

void vxFuncSmoke::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(smokeStartTime);
    // The declaration is saved by name because a pointer means nothing in a later session. An
    // empty name stands for none, and ParticleNamed turns it back into null.
    savefile->WriteString(smokeDecl ? smokeDecl->GetName() : "");
    savefile->WriteBool(restartSmoke);
}

void vxFuncSmoke::Restore(vxRestoreGame* savefile) {
    savefile->ReadInt(smokeStartTime);
    vxStr declName;
    savefile->ReadString(declName);
    smokeDecl = ParticleNamed(declName.c_str());
    savefile->ReadBool(restartSmoke);
}

void vxFuncSmoke::Think() {
    if (CheckDormant() || !smokeDecl || smokeStartTime == -1 || !(thinkFlags & THINK_PARTICLES) || IsHidden()) {
        return;
    }
    // Spreads the random draw around zero: 0.25 becomes -0.5 and 0.75 becomes 0.5.
    const float diversity = 2.0f * (gameLocal->random.RandomFloat() - 0.5f);
    // True means the current cycle is still emitting. False, or no smoke system at all, falls
    // through to the end of the cycle.
    if (gameLocal->smokeParticles && gameLocal->smokeParticles->EmitSmoke(smokeDecl, smokeStartTime, diversity,
                                                                          physics->GetOrigin(), physics->GetAxis())) {
        return;
    }
    // A new cycle needs a fresh start time, otherwise the next EmitSmoke call would still be
    // measured from the finished one.
    if (restartSmoke) {
        smokeStartTime = gameLocal->time;
    } else {
        smokeStartTime = 0;
        ClearActivityFlags(THINK_PARTICLES);
    }
}

void vxFuncSmoke::Event_Activate(vxEntity*) {
    // While smoke runs, activation only changes what happens at the end of the cycle. The first
    // stops it from repeating, and a second before that end makes it repeat again.
    if (thinkFlags & THINK_PARTICLES) {
        restartSmoke = !restartSmoke;
        return;
    }
    SetActivityFlags(THINK_PARTICLES);
    restartSmoke = true;
    smokeStartTime = gameLocal->time;
}
