// What happens when the weapon script fires: projectile launches, melee attacks and the
// automatic melee trail, brass, the splat overlay and the ammunition values of the weapon GUI.
#include <algorithm>
#include <cmath>
#include <cstdarg>

#include "collision/CollisionModel.h"
#include "core/math/Plane.h"
#include "framework/decls/DeclEntityDef.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/actors/AFAttachment.h"
#include "game/actors/AFEntity.h"
#include "game/actors/Actor.h"
#include "game/entities/WorldSpawn.h"
#include "game/items/Debris.h"
#include "game/items/MoveableItem.h"
#include "game/items/Projectile.h"
#include "game/items/TrailManager.h"
#include "game/movers/Moveable.h"
#include "game/player/Player.h"
#include "game/player/Weapon.h"
#include "game/script/ScriptThread.h"
#include "ui/UserInterface.h"

namespace {

const int SND_CHANNEL_WEAPON = 4;
const int SHOT_CONTENTS = 2049;  // solid and the render model
const float SHOT_TRACE_LENGTH = 4096.0f;
const int GAME_TYPE_TEAM = 3;

// The order is the lookup: MeleeStrikeEffects takes the low four bits of a material's surface
// flags as the index and puts "snd_" in front of the name to form a key of the melee definition.
// Sixteen entries cover the values 0 to 15, so the masked index stays inside the table.
const char* const SURFACE_TYPE_NAMES[16] = {
    "none",    "metal",    "stone",      "flesh",      "wood",       "cardboard",  "liquid",     "glass",
    "plastic", "ricochet", "surftype10", "surftype11", "surftype12", "surftype13", "surftype14", "surftype15"};

// The frenzy factors of the owner's powerup by kind: 0 melee push, 1 projectile damage, 2 melee
// damage, 3 melee reach.
float PowerUpModifier(const vxPlayer* owner, int kind) {
    // A missing owner, an owner without the powerup and an unknown kind give the neutral factor 1,
    // so callers multiply by the result without a check of their own.
    if (!owner || !(owner->inventory.powerUpBits & (1 << POWERUP_FRENZY))) {
        return 1.0f;
    }
    static const float factors[4] = {1.7f, 2.0f, 30.0f, 2.0f};
    return kind >= 0 && kind < 4 ? factors[kind] : 1.0f;
}

// The symmetric sequence 0, -1, +1, -2, +2, ...; for an even count +1, -1, +2, -2, ...
int SpreadIndex(int i, bool evenPairs) {
    // Traced for i = 0 to 3: +1, -1, +2, -2 with evenPairs, and 0, -1, +1, -2 without. The paired
    // form has no 0, so nothing lands on the centre line.
    if (evenPairs) {
        return (i & 1) ? -(i / 2 + 1) : i / 2 + 1;
    }
    return (i & 1) ? -((i + 1) / 2) : i / 2;
}

// Two unit vectors perpendicular to the normal and to each other.
void PerpendicularVectors(const vxVec3& n, vxVec3& a, vxVec3& b) {
    const float d = n.x * n.x + n.y * n.y;
    // A normal along z has no x or y part, and the division below would be by zero; the x axis is
    // perpendicular to it anyway.
    if (d == 0.0f) {
        a = vxVec3(1.0f, 0.0f, 0.0f);
    } else {
        const float inv = 1.0f / std::sqrt(d);
        // Swapping x and y with one sign changed makes the dot product with n zero. For n = (0, 1,
        // 0) this gives a = (-1, 0, 0) and b = (0, 0, 1). b has unit length only if n has.
        a = vxVec3(-n.y * inv, n.x * inv, 0.0f);
    }
    b = n.Cross(a);
}

vxStr Text(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);
// The string comes back by value, so a c_str() taken from the call lasts until the end of the full
// expression. Callers use it inside the same statement or, as StartAutoMelee does, keep the string
// in a variable.
vxStr Text(const char* fmt, ...) {
    vxStr text;
    va_list args;
    va_start(args, fmt);
    vxStr::FormatV(text, fmt, args);
    va_end(args);
    return text;
}

vxVec3 KickDir(const vxDict& dict) {
    vxVec3 dir;
    dict.GetVector("kickDir", "0 0 0", dir);
    return dir;
}

// An entity without the key counts as bleeding; it takes an explicit "bleed" of 0 to get the decal
// and surface sound instead of a wound.
bool Bleeds(const vxEntity* ent) { return ent->spawnArgs.GetBool("bleed", "1"); }

const char* WeaponClassName(const vxDeclEntityDef* def) { return def ? def->keyValues.GetString("classname", "") : ""; }

}  // namespace

// dir comes back with unit length, and offset shifts the starting point, which mode 2 alone uses.
// Modes 0 and 3 take two numbers from the generator and modes 1 and 2 none, so the mode also
// decides where the shared random sequence stands afterwards. An unknown mode returns false with
// dir unset.
bool vxWeapon::LaunchDirection(int mode, int index, int count, float spread, const vxMat3& viewAxis,
                               vxRandomGenerator& random, vxVec3& dir, vxVec3& offset) {
    const vxVec3& forward = viewAxis[0];
    const vxVec3& left = viewAxis[1];
    const vxVec3& up = viewAxis[2];
    const float spreadRad = spread * vxMath::Pi / 180.0f;
    offset.Zero();
    switch (mode) {
        case 0: {
            const float r1 = random.RandomFloat();
            const float r2 = random.RandomFloat();
            // r1 picks the tilt and r2 the direction around the view axis. With spread 10 and r1 =
            // 0.5 the sideways part is sin(5°), about 0.087, against a forward part of 1. The
            // tilt, not the area, is drawn evenly, so shots gather towards the centre.
            const float a = std::sin(r1 * spreadRad);
            const float s = r2 * vxMath::TwoPi;
            dir = forward + up * (a * std::sin(s)) - left * (a * std::cos(s));
            break;
        }
        case 1:
            if (count > 1) {
                // A vertical fan blended from forward and up. With count 3 and spread 18 the step
                // is (36 / 2) / 180 = 0.1, so the shots are pure forward, then 0.9 forward with
                // 0.1 down, then 0.9 forward with 0.1 up. The branch on count keeps the divisor
                // from being zero.
                const float step = (2.0f * spread / static_cast<float>(count - 1)) / 180.0f;
                const float k = static_cast<float>(SpreadIndex(index, false));
                dir = forward * (1.0f - std::fabs(k) * step) + up * (k * step);
            } else {
                dir = forward;
            }
            break;
        case 2:
            dir = forward;
            // Parallel shots: here spread is a distance along the up axis, not an angle. Count 3
            // gives offsets 0, -spread and +spread; count 2 gives +spread and -spread.
            offset = up * (static_cast<float>(SpreadIndex(index, (count & 1) == 0)) * spread);
            break;
        case 3: {
            const float r1 = random.RandomFloat();
            const float r2 = random.RandomFloat();
            // As in mode 0 but without the sideways part, so the shots scatter up and down in the
            // vertical plane of the view.
            dir = forward + up * (std::sin(r1 * spreadRad) * std::sin(r2 * vxMath::TwoPi));
            break;
        }
        default: return false;
    }
    dir.Normalize();
    return true;
}

// Number 0 is the first key starting with "def_projectile", 1 the next, and so on. The current
// projectile dictionary and the owner's recorded variant change after all checks have passed; a
// failed call leaves both as they were.
bool vxWeapon::ChangeProjectileDef(int number) {
    const vxKeyValue* kv = spawnArgs.MatchPrefix("def_projectile", nullptr);
    for (int i = 0; kv && i < number; i++) {
        kv = spawnArgs.MatchPrefix("def_projectile", kv);
    }
    // A number past the last key ends the walk with a null kv. A negative one skips the loop with
    // the first key in hand, so it needs its own test.
    if (!kv || number < 0) {
        return false;
    }
    const vxDeclEntityDef* def =
        declManager
            ? static_cast<const vxDeclEntityDef*>(declManager->FindType(DECL_ENTITYDEF, kv->GetValue().c_str(), false))
            : nullptr;
    if (!def) {
        return false;
    }
    const vxClassRecord* cls = vxClassRecord::FindByName(def->keyValues.GetString("spawnclass", ""));
    // Event_LaunchProjectiles casts what it spawns from this dictionary to vxProjectile, so a
    // definition of another class is turned down here, before it replaces the working one.
    if (!cls || !cls->IsType(vxProjectile::Type)) {
        gameLocal->PrintWarning("Invalid spawnclass in Event_ChangeProjectileDef.\n");
        return false;
    }
    projectileDict = def->keyValues;
    // The slot is remembered on the player by weapon number; the range test guards the array when
    // no valid weapon is current.
    if (owner && owner->currentWeapon >= 0 && owner->currentWeapon < MAX_WEAPONS) {
        owner->projectileVariants[owner->currentWeapon] = static_cast<uint8_t>(number);
    }
    return true;
}

// Makes a projectile ahead of the shot. It stays hidden and bound to the owner in projectileEnt
// until Event_LaunchProjectiles shows, unbinds and fires it as the first of the shot. Clients
// create none and hand null to the script.
void vxWeapon::Event_CreateProjectile() {
    if (gameLocal->isClient) {
        vxThread::ReturnEntity(nullptr);
        return;
    }
    // A projectile still waiting from an earlier call is removed first; once the handle is
    // overwritten nothing here would release it, and it would stay hidden on the owner.
    if (vxEntity* old = projectileEnt.GetEntity()) {
        old->PostEventAfterMs(&EV_Remove, 0);
    }
    projectileEnt = nullptr;
    vxEntity* ent = nullptr;
    gameLocal->SpawnEntityFromDict(projectileDict, &ent, false);
    if (ent) {
        if (ent->PhysicsObject()) {
            ent->PhysicsObject()->SetOrigin(PhysicsObject()->GetOrigin());
        }
        ent->Bind(owner, false);
        ent->Hide();
    }
    projectileEnt = ent;
    vxThread::ReturnEntity(ent);
}

// Takes the shot's ammunition; false when the shot cannot go. damagePower becomes the power
// of a power-ammunition shot. The inventory counts every round the owner carries, the clip's
// among them (a reload only moves rounds into the clip, at most what the inventory holds), so a
// shot from the clip is spent from both, as "useAmmo" spends it.
bool vxWeapon::TakeShotAmmo(float& damagePower) {
    // A count of 0 stops the shot, while a negative count passes; UpdateGUI likewise treats
    // negative as having no number to show.
    if (!owner || owner->inventory.AvailableShots(ammoType, ammoRequired) == 0) {
        return false;
    }
    int power = ammoRequired;
    if (powerAmmo) {
        // The fraction is cut off and one added, with the clip as the limit: a damagePower of 2.7
        // costs 3 rounds from a clip of 10, but 2 from a clip of 2. The result goes back through
        // the reference and later reaches the projectile's Launch.
        power = std::min(ammoClip, static_cast<int>(damagePower) + 1);
        damagePower = static_cast<float>(power);
    }
    // Without a clip the rounds come straight from the inventory, and ammoClip is left alone.
    if (clipSize == 0) {
        owner->inventory.ConsumeAmmo(ammoType, power);
        return true;
    }
    if (ammoClip < 1) {
        return false;
    }
    owner->inventory.ConsumeAmmo(ammoType, power);
    // A requirement above the clip empties it; below 0 the clip would read as unknown.
    if (ammoRequired != 0) {
        ammoClip = std::max(0, ammoClip - power);
    }
    return true;
}

// The bad definitions end the shot as errors: the shot's ammunition goes back first.
void vxWeapon::RefundShotAndRaise(int savedClip, int savedAmmo, vxEntity* spawned, const char* message) {
    // The saved values are written back whole rather than added to, so it does not matter how much
    // the shot cost. This and the queued removal come ahead of RaiseError, so they are done
    // whatever that call does with control.
    ammoClip = savedClip;
    if (owner && ammoType >= 0 && ammoType < MAX_AMMO_TYPES) {
        owner->inventory.ammo[ammoType] = savedAmmo;
    }
    if (spawned) {
        spawned->PostEventAfterMs(&EV_Remove, 0);
    }
    // The message goes in as an argument, not as the format, because it can hold text from a
    // definition, where a percent sign would be read as a conversion.
    gameLocal->RaiseError("%s", message);
}

// Pays for the shot once, then makes count projectiles, each with its own direction and, where one
// applies, a tracer or beam. On a client no ammunition is taken here; the clip arrives through
// ReadFromSnapshot. dmgPower may be rewritten by TakeShotAmmo before it is passed on.
void vxWeapon::Event_LaunchProjectiles(int count, float spread, float fuseOffset, float launchPower, float dmgPower) {
    if (IsHidden()) {
        return;
    }
    if (!projectileDict.GetNumKeyVals()) {
        gameLocal->PrintWarning("No projectile defined on '%s'", WeaponClassName(weaponDef));
        return;
    }
    // Both values must be read before TakeShotAmmo, since RefundShotAndRaise restores them if a
    // projectile turns out to be unusable.
    const int savedClip = ammoClip;
    const int savedAmmo = owner && ammoType >= 0 && ammoType < MAX_AMMO_TYPES ? owner->inventory.ammo[ammoType] : 0;
    if (!gameLocal->isClient && !TakeShotAmmo(dmgPower)) {
        return;
    }
    if (!silentFire) {
        gameLocal->AlertAI(owner);
    }
    if (weaponDef && weaponDef->keyValues.GetBool("resetShaderParms", "1")) {
        // A random value from -1 up to 1 and the negated start time in seconds let the weapon's
        // materials vary and restart their effects with the shot. The draw comes from the same
        // generator as the spread, so removing it would shift the directions that follow.
        renderEntity.shaderParms[SHADERPARM_DIVERSITY] = 2.0f * gameLocal->random.RandomFloat() - 1.0f;
        renderEntity.shaderParms[SHADERPARM_TIMEOFFSET] = -static_cast<float>(gameLocal->realClientTime) / 1000.0f;
    }
    // In this case the client spawns no projectile: the loop traces the shot and shows its impact
    // at once.
    const bool clientInstantHit = gameLocal->isClient && projectileDict.GetBool("net_instanthit", "0");
    const vxVec3 launchPoint = playerViewOrigin + playerViewAxis[0] * 2.0f;

    // A projectile with no positive fuse counts as a beam, as does one with "rail_beam" set.
    // Tracers are for the rest, so a projectile never gets both effects.
    const bool railBeam = !(projectileDict.GetFloat("fuse", "0") > 0.0f) || projectileDict.GetBool("rail_beam", "0");
    const bool tracers = !railBeam && projectileDict.GetBool("tracers", "0");
    const float tracerProbability = projectileDict.GetFloat("tracer_probability", "1.0");

    const bool fromBarrel = projectileDict.GetBool("launchFromBarrel", "0") && barrelJoint != -1;
    vxVec3 barrelPos = launchPoint;
    vxMat3 barrelAxis = playerViewAxis;
    // The joint is looked up when something will start from it; the result also stays in
    // muzzleOrigin and muzzleAxis, which other methods read.
    if (barrelJoint != -1 && (fromBarrel || railBeam || tracers)) {
        GetGlobalJointTransform(barrelJoint, muzzleOrigin, muzzleAxis);
        barrelPos = muzzleOrigin;
        barrelAxis = muzzleAxis;
    }
    const bool effectsPossible = barrelJoint != -1;
    const float tracerSpeed = projectileDict.GetFloat("tracer_speed", "0");
    const bool beamSkin = projectileDict.FindKey("beam_skin") != nullptr;
    const vxVec3 start = fromBarrel ? barrelPos : launchPoint;
    vxMat3 identity;
    identity.Identity();

    for (int i = 0; i < count; i++) {
        // One draw per projectile when tracers are possible, ahead of its direction's draws.
        const bool tracer = tracers && effectsPossible && gameLocal->random.RandomFloat() < tracerProbability;
        const bool beam = railBeam && effectsPossible;
        vxVec3 dir;
        vxVec3 offset;
        if (!LaunchDirection(fireMode, i, count, spread, playerViewAxis, gameLocal->random, dir, offset)) {
            RefundShotAndRaise(savedClip, savedAmmo, nullptr, Text("Unknown WEAPON fire mode: %d", fireMode).c_str());
            return;
        }
        if (clientInstantHit) {
            vxTraceResult hit;
            gameLocal->ClipTranslation(hit, start, start + dir * SHOT_TRACE_LENGTH, identity, SHOT_CONTENTS, owner);
            vxProjectile::ClientImpact(this, projectileDict, hit);
            continue;
        }
        vxTraceResult tr;
        vxVec3 tracerDir = dir;
        // The sight line is traced to the point the player aims at. A tracer starts at the barrel,
        // beside that line, so it must be turned towards this end point to meet the real path
        // there.
        if (fromBarrel || tracer || beam) {
            gameLocal->ClipTranslation(tr, launchPoint, launchPoint + dir * SHOT_TRACE_LENGTH, identity, SHOT_CONTENTS,
                                       owner);
            if (tracer) {
                tracerDir = tr.endpos - barrelPos;
                tracerDir.Normalize();
            }
        }
        // A projectile made ahead serves the first pass alone, as its handle is cleared here. For
        // a count of 5, one comes from Event_CreateProjectile and the other four are spawned.
        vxEntity* ent = projectileEnt.GetEntity();
        if (ent) {
            ent->Show();
            ent->Unbind();
            projectileEnt = nullptr;
        } else {
            gameLocal->SpawnEntityFromDict(projectileDict, &ent, false);
        }
        if (!ent || !ent->IsOfClass(vxProjectile::Type)) {
            const char* name = weaponDef ? weaponDef->keyValues.GetString("def_projectile", "") : "";
            RefundShotAndRaise(savedClip, savedAmmo, ent, Text("'%s' is not an vxProjectile", name).c_str());
            return;
        }
        vxProjectile* proj = static_cast<vxProjectile*>(ent);
        // Clients show the impact of such a shot from their own trace, so the entity itself is not
        // sent to them.
        if (projectileDict.GetBool("net_instanthit", "0")) {
            proj->entityFlags.networkSync = false;
        }
        // The order is PrepareLaunch, then the effect, then Launch. The offset of parallel shots
        // is added at Launch; the preparation gets the plain start.
        proj->PrepareLaunch(owner, start, dir);
        if (tracer || beam) {
            vxLaunchEffect effect;
            effect.launchPoint = launchPoint;
            effect.barrelPoint = barrelPos;
            effect.axis = tracerDir.ToMat3();
            if (beam) {
                effect.kind = vxLaunchEffect::RAIL_BEAM;
                effect.barrelPoint = muzzleOrigin;
            } else if (tracerSpeed == 0.0f) {
                effect.kind = beamSkin ? vxLaunchEffect::BEAM_TRACER : vxLaunchEffect::TRACER;
                const float barrelDist = (tr.endpos - barrelPos).LengthSqr();
                // The ratio of the squared distances to the end point, from the eye and from the
                // barrel: 100 and 80 units give 10000 / 6400 = 1.5625. A barrel exactly at the end
                // point would divide by zero and gets 1.
                effect.value = barrelDist > 0.0f ? (tr.endpos - launchPoint).LengthSqr() / barrelDist : 1.0f;
            } else {
                effect.kind = beamSkin ? vxLaunchEffect::BEAM_SPEED_TRACER : vxLaunchEffect::SPEED_TRACER;
                effect.value = tracerSpeed;
                effect.distance = (tr.endpos - barrelPos).Length();
            }
            proj->SetLaunchEffect(effect);
        }
        proj->Launch(start + offset, dir, pushVelocity, fuseOffset, launchPower, dmgPower);
    }

    // A negative brassDelay means no casing. Otherwise Event_EjectBrass runs after the delay, once
    // per shot however many projectiles it had.
    if (!gameLocal->isClient && brassDelay >= 0) {
        PostEventAfterMs(&EV_Weapon_EjectBrass, brassDelay);
    }
    if (!lightOn) {
        MuzzleFlashLight();
    }
    OwnerFired();
    muzzleSmokeStartTime = gameLocal->realClientTime;
}

// Passes the weapon's definition to the player's own firing code. Shots and single swings come
// through here; the attacks of a running automatic melee do not.
void vxWeapon::OwnerFired() {
    if (owner && weaponDef) {
        owner->OnWeaponFired(weaponDef->keyValues);
    }
}

void vxWeapon::MeleeDebugDisplay(const vxVec3& start, const vxVec3& end, const vxEntity* hit) const {
    if (!gameRenderWorld) {
        return;
    }
    const vxVec4 red(1.0f, 0.0f, 0.0f, 1.0f);
    const vxVec4 yellow(1.0f, 1.0f, 0.0f, 1.0f);
    gameRenderWorld->DebugLine(yellow, start, end, 100, true);
    if (meleeTraceHasWidth) {
        gameRenderWorld->DebugBounds(yellow, meleeTraceBounds, start, 100);
        gameRenderWorld->DebugBounds(yellow, meleeTraceBounds, end, 100);
    }
    if (hit && hit->PhysicsObject()) {
        gameRenderWorld->DebugBounds(red, hit->PhysicsObject()->GetAbsBounds(), vxVec3(0, 0, 0), 100);
    }
}

// Steps 14 of a melee hit: wound effects, or the strike decal and smoke with a surface sound.
// Returns whether a wound effect took the place of the sound.
bool vxWeapon::MeleeStrikeEffects(vxEntity* ent, const vxTraceResult& tr, const vxVec3& impulse, vxStr& sound) {
    const char* damageClass = meleeDef->keyValues.GetString("classname", "");
    const bool struck = ent->IsOfClass(vxAnimatedEntity::Type) || ent->IsOfClass(vxMoveable::Type) ||
                        ent->IsOfClass(vxMoveableItem::Type);
    // For these classes a wound is applied at every hit, without a look at nextStrikeFx, though it
    // does hold back the limited effects below for 500 ms.
    if (struck && Bleeds(ent)) {
        nextStrikeFx = gameLocal->time + 500;
        ent->ApplyWoundEffect(tr, impulse, damageClass, nullptr);
        return true;
    }
    // Other bleeding entities are wounded at most once in 300 ms. In between, false is returned
    // with the caller's sound unchanged. With strikeSmoke set they go on to the decal and smoke
    // instead.
    if (!strikeSmoke && Bleeds(ent)) {
        if (gameLocal->time > nextStrikeFx) {
            nextStrikeFx = gameLocal->time + 300;
            ent->ApplyWoundEffect(tr, impulse, damageClass, this);
            return true;
        }
        return false;
    }
    // The low four bits hold the surface type: flags of 0x43 give 3, "flesh", and so the key
    // "snd_flesh". A missing material counts as type 0, and a type without a sound of its own
    // falls back to "snd_metal".
    int type = tr.c.material && collisionMaterials ? collisionMaterials->GetSurfaceFlags(tr.c.material) & 15 : 0;
    if (type == 0) {
        type = 1;  // the weapon's default surface
    }
    sound = meleeDef->keyValues.GetString(Text("snd_%s", SURFACE_TYPE_NAMES[type & 15]).c_str(), "");
    if (!sound.Length()) {
        sound = meleeDef->keyValues.GetString("snd_metal", "");
    }
    // Decal and sound share the 200 ms limit. A hit within it clears the sound, which
    // PlayMeleeSound then takes as nothing to play, while the smoke position below still follows
    // the hit.
    if (gameLocal->time > nextStrikeFx) {
        const char* decal = weaponDef->keyValues.GetString("mtr_strike", "");
        if (decal[0]) {
            gameLocal->ProjectDecal(tr.c.point, -tr.c.normal, 8.0f, true, 6.0f, decal);
        }
        nextStrikeFx = gameLocal->time + 200;
    } else {
        sound.Clear();
    }
    strikeSmokeStartTime = gameLocal->time;
    strikeAxis = -tr.endAxis;
    strikePos = tr.c.point;
    return false;
}

void vxWeapon::PlayMeleeSound(const char* sound, bool damaged) {
    if (!sound[0]) {
        return;
    }
    // Damaging hits and single swings always sound. During automatic melee other contacts wait
    // until a second after the last sound, since attacks can follow one another quickly.
    if (damaged || !autoMeleeActive || gameLocal->time > nextMeleeSoundTime) {
        const vxSoundShader* shader = declManager ? declManager->FindSoundShader(sound, true) : nullptr;
        StartSoundShader(shader, SND_CHANNEL_WEAPON, 0, true, nullptr);
        nextMeleeSoundTime = gameLocal->time + 1000;
    }
}

// Traces one swing and handles whatever it meets: theft, damage, push, effects and sound, in that
// order. True means that something damageable was hit, or that automatic melee is still touching
// the entity it last hurt. Clients merely report a single swing to the owner and leave the hit to
// the server.
bool vxWeapon::MeleeAttack() {
    if (!meleeDef) {
        gameLocal->RaiseError("No meleeDef on '%s'", WeaponClassName(weaponDef));
        return false;
    }
    if (gameLocal->isClient) {
        if (!autoMeleeActive) {
            OwnerFired();
        }
        return false;
    }
    const float reach = meleeDistance * PowerUpModifier(owner, 3);
    vxVec3 start;
    vxVec3 end;
    // With a melee joint the swing follows the animated weapon; without one it goes from the eye
    // along the view.
    if (meleeJoint != -1) {
        GetGlobalJointTransform(meleeJoint, meleeJointOrigin, meleeJointAxis);
        start = meleeJointOrigin;
        end = start + meleeJointAxis[0] * reach;
    } else {
        start = playerViewOrigin;
        end = start + playerViewAxis[0] * reach;
    }
    vxTraceResult tr;
    if (meleeTraceHasWidth) {
        gameLocal->ClipTraceBounds(tr, start, end, meleeTraceBounds[0], meleeTraceBounds[1], SHOT_CONTENTS, owner);
    } else {
        vxMat3 identity;
        identity.Identity();
        gameLocal->ClipTranslation(tr, start, end, identity, SHOT_CONTENTS, owner);
    }
    vxEntity* ent = nullptr;
    if (tr.fraction < 1.0f && tr.c.entityNum >= 0 && tr.c.entityNum < MAX_GENTITIES) {
        ent = gameLocal->entities[tr.c.entityNum];
        // An attachment is kept as the entity hit, so it takes the damage call itself; anything
        // else is resolved through GetTraceEntity.
        if (!ent || !ent->IsOfClass(vxAFAttachment::Type)) {
            ent = gameLocal->GetTraceEntity(tr);
        }
    }
    if (g_debugWeapon.GetBool()) {
        MeleeDebugDisplay(start, end, ent);
    }
    vxStr sound = meleeDef->keyValues.GetString("snd_miss", "");
    if (!ent) {
        if (autoMeleeActive) {
            return false;
        }
        PlayMeleeSound(sound.c_str(), false);
        OwnerFired();
        return false;
    }
    // One automatic melee hurts the same entity once in a row, however many attacks touch it.
    // StartAutoMelee and StopAutoMelee clear the handle, so the next run can hurt it again.
    if (autoMeleeActive && ent == autoMeleeLastHit.GetEntity()) {
        return true;
    }
    const bool noWeapons = gameLocal->world && gameLocal->world->spawnArgs.GetBool("no_Weapons", "0");
    // In a world with "no_Weapons" characters and their attachments are not struck, and automatic
    // melee ends at the touch. Other entities are still hit.
    if (noWeapons && (ent->IsOfClass(vxActor::Type) || ent->IsOfClass(vxAFAttachment::Type))) {
        autoMeleeActive = false;
        return false;
    }
    if (!autoMeleeActive && gameLocal->isMultiplayer && weaponDef->keyValues.GetBool("stealing", "0") && owner &&
        ent->IsOfClass(vxPlayer::Type) && !(owner->inventory.powerUpBits & (1 << POWERUP_FRENZY))) {
        vxPlayer* victim = static_cast<vxPlayer*>(ent);
        // Stealing from a team mate needs team damage to be on; outside the team game the team is
        // not asked.
        if (gameLocal->gameType != GAME_TYPE_TEAM || si_teamDamage.GetBool() || owner->team != victim->team) {
            owner->StealWeapon(victim);
        }
    }
    const bool damaged = ent->entityFlags.takedamage;
    if (damaged) {
        const vxVec3 kickDir = KickDir(meleeDef->keyValues) * muzzleAxis;
        // A negative contact id carries a joint number as its bitwise complement: -6 becomes joint
        // 5. An id of 0 or more names no joint, and -1 says so.
        const int location = tr.c.id >= 0 ? -1 : ~tr.c.id;
        ent->Damage(owner, owner, kickDir, meleeDefName.c_str(), autoMeleeDamageScale * PowerUpModifier(owner, 2),
                    location);
        autoMeleeLastHit = ent;
    }
    // The push runs against the surface normal, into the object. For a dead entity with an active
    // articulated figure it is multiplied again by "pushAFMult".
    vxVec3 impulse = tr.c.normal * -(meleeDef->keyValues.GetFloat("push", "0") * PowerUpModifier(owner, 0));
    if (ent->health <= 0 && ent->IsOfClass(vxAFEntity_Base::Type) && static_cast<vxAFEntity_Base*>(ent)->IsActiveAF()) {
        impulse *= static_cast<float>(meleeDef->keyValues.GetInt("pushAFMult", "1"));
    }
    ent->ApplyImpulse(this, tr.c.id, tr.c.point, impulse);

    bool wounded = false;
    if (weaponDef->keyValues.GetBool("impact_damage_effect", "0")) {
        wounded = MeleeStrikeEffects(ent, tr, impulse, sound);
    }
    if (!wounded) {
        PlayMeleeSound(sound.c_str(), damaged);
    }
    if (!autoMeleeActive) {
        OwnerFired();
    }
    return damaged;
}

// Opens a run of automatic melee: MeleeAttack uses the damage scale until StopAutoMelee, and the
// trail follows the given number, where a negative one means no trail. Effects limited by time and
// non-damaging sounds are held back for the first 100 ms.
void vxWeapon::StartAutoMelee(float dmgMult, int newTrailNum) {
    if (g_debugWeapon.GetBool()) {
        gameLocal->Print("vxWeapon::StartAutoMelee - dmgMult: %f,trailNum: %d - time:%d\n", dmgMult, newTrailNum,
                         gameLocal->time);
    }
    autoMeleeDamageScale = dmgMult;
    autoMeleeLastHit = nullptr;
    autoMeleeActive = true;
    nextStrikeFx = gameLocal->time + 100;
    nextMeleeSoundTime = gameLocal->time + 100;
    if (meleeJoint == -1) {
        return;
    }
    if (newTrailNum < 0) {
        if (trail && trail->IsRunning()) {
            trail->FadeOut();
        }
        trailNum = -1;
        return;
    }
    if (!trail) {
        return;
    }
    // The trail already set up for this number is restarted instead of being built again from its
    // definition. StopAutoMelee leaves trailNum alone, so repeated swings with one trail take this
    // way.
    if (newTrailNum == trailNum) {
        trail->Restart();
        return;
    }
    const vxStr key = Text("def_trail%d", newTrailNum);
    trail->StartFromDef(weaponDef ? weaponDef->keyValues.GetString(key.c_str(), "") : "");
    trailNum = newTrailNum;
}

void vxWeapon::StopAutoMelee() {
    autoMeleeLastHit = nullptr;
    autoMeleeActive = false;
    // MeleeAttack multiplies single swings by this scale too, so it has to return to 1.
    autoMeleeDamageScale = 1.0f;
    if (trail && trail->IsRunning()) {
        trail->FadeOut();
    }
}

// Adds one edge to the trail: two points on the joint's forward axis, at the low and the high
// offset. Offsets of 4 and 40 give a strip from 4 to 40 units along the blade.
void vxWeapon::UpdateMeleeTrail() {
    if (meleeJoint == -1) {
        return;
    }
    GetGlobalJointTransform(meleeJoint, meleeJointOrigin, meleeJointAxis);
    if (trail) {
        trail->AddPoints(meleeJointOrigin + meleeJointAxis[0] * static_cast<float>(trailLowOffset),
                         meleeJointOrigin + meleeJointAxis[0] * static_cast<float>(trailHighOffset));
    }
}

// Runs brassDelay after the shot, so the conditions are tested at that time and the casing appears
// where the eject joint is by then.
void vxWeapon::Event_EjectBrass() {
    if (!g_showBrass.GetBool() || ejectJoint == -1 || !brassDict.GetNumKeyVals() || gameLocal->isClient) {
        return;
    }
    vxVec3 origin;
    vxMat3 axis;
    if (!GetGlobalJointTransform(ejectJoint, origin, axis)) {
        return;
    }
    vxEntity* ent = nullptr;
    gameLocal->SpawnEntityFromDict(brassDict, &ent, true);
    if (!ent || !ent->IsOfClass(vxDebris::Type)) {
        if (ent) {
            ent->PostEventAfterMs(&EV_Remove, 0);
        }
        gameLocal->RaiseError(
            "'%s' is not an vxDebris",
            weaponDef ? weaponDef->keyValues.GetString("def_ejectBrass", "def_ejectBrass") : "def_ejectBrass");
        return;
    }
    vxDebris* debris = static_cast<vxDebris*>(ent);
    debris->PlaceAt(owner, origin, axis);
    debris->Launch();
    // Comes after Launch so that these velocities are the last ones set. The sum of the three view
    // axes times 40 is a speed of about 69 units, forward, left and up in equal parts.
    if (spawnArgs.GetBool("fixed_brass_dir", "0") && debris->PhysicsObject()) {
        const vxVec3 rows = playerViewAxis[0] + playerViewAxis[1] + playerViewAxis[2];
        debris->PhysicsObject()->SetLinearVelocity(rows * 40.0f);
        // Three separate statements fix the order of the draws; C++ leaves the order open for
        // calls inside one argument list. Each spin component ends between -10 and 10.
        const float r1 = gameLocal->random.RandomFloat();
        const float r2 = gameLocal->random.RandomFloat();
        const float r3 = gameLocal->random.RandomFloat();
        debris->PhysicsObject()->SetAngularVelocity(vxVec3(r1 - 0.5f, r2 - 0.5f, r3 - 0.5f) * 20.0f);
    }
}

bool vxWeapon::SprayDecals(float size) {
    if (splatSprayed) {
        return true;
    }
    // Set ahead of the checks, so an attempt that fails for want of a model or joint uses up the
    // spray as well.
    splatSprayed = true;
    vxVec3 p;
    vxMat3 axis;
    if (modelDefHandle == -1 || ejectJoint == -1 || !GetGlobalJointTransform(ejectJoint, p, axis)) {
        return false;
    }
    vxRandomGenerator& random = gameLocal->random;
    p.x += random.RandomFloat() * -10.0f;
    p.y += random.RandomFloat() * 1.0f;
    p.z += random.RandomFloat() * -2.0f;
    const float r4 = random.RandomFloat();
    const float r5 = random.RandomFloat();
    // The z part is -1 before normalising, so the vector can't have zero length, and the splat is
    // projected with a downward part in model or world axes as they stand, whatever way the joint
    // points.
    vxVec3 normal(2.0f * r4 - 1.0f, -r5, -1.0f);
    normal.Normalize();
    const float angle = random.RandomFloat() * vxMath::TwoPi;
    vxVec3 a;
    vxVec3 b;
    PerpendicularVectors(normal, a, b);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The two perpendicular vectors are turned by the random angle and scaled by 1 / size, so the
    // image spans size units. size must not be zero.
    const vxVec3 x = (a * c - b * s) * (1.0f / size);
    const vxVec3 y = (a * -s - b * c) * (1.0f / size);
    vxPlane planes[2];
    // The last term puts p at 0.5, the middle of the image. With size 10, a point 5 units further
    // along the axis reaches 1.0, the image's edge.
    planes[0] = vxPlane(x.x, x.y, x.z, -(p * x) + 0.5f);
    planes[1] = vxPlane(y.x, y.y, y.z, -(p * y) + 0.5f);
    const vxMaterial* material = declManager ? declManager->FindMaterial(WEAPON_SPLAT_MATERIAL, true) : nullptr;
    if (gameRenderWorld) {
        gameRenderWorld->ProjectOverlay(modelDefHandle, planes, material);
    }
    return true;
}

void vxWeapon::UpdateGUI() {
    vxUserInterface* gui = renderEntity.gui[0];
    if (!gui || status == WP_HOLSTERED || !owner) {
        return;
    }
    // The values are filled in for the local player's own weapon, or for that of the player whom
    // the local spectator is following.
    if (gameLocal->localClientNum != owner->entityNumber) {
        const vxEntity* local = gameLocal->LocalPlayer();
        if (!local || !local->IsOfClass(vxPlayer::Type)) {
            return;
        }
        const vxPlayer* viewer = static_cast<const vxPlayer*>(local);
        if (!viewer->spectating || viewer->spectatedClient != owner->entityNumber) {
            return;
        }
    }
    const int clip = ammoClip;
    const int total = owner->inventory.AvailableShots(ammoType, ammoRequired);
    // A negative total means there is no count to show, so the ammunition field is blanked. "--"
    // stands for a weapon without a clip, where the test also keeps the division by clipSize from
    // being by zero. A total of 47 with a clip size of 12 shows 3 clips.
    if (total >= 0) {
        gui->SetStateString("player_totalammo", Text("%i", total).c_str());
        gui->SetStateString("player_ammo", clipSize ? Text("%i", clip).c_str() : "--");
        gui->SetStateString("player_clips", clipSize ? Text("%i", total / clipSize).c_str() : "--");
        gui->SetStateString("player_allammo", Text("%i/%i", clip, total).c_str());
    } else {
        gui->SetStateString("player_ammo", "");
    }
    gui->SetStateBool("player_ammo_empty", total == 0);
    gui->SetStateBool("player_clip_empty", clip == 0);
    gui->SetStateBool("player_clip_low", clip <= lowAmmo);
    // Asked with a requirement of 1 instead of ammoRequired, so this number does not depend on
    // what one shot of the weapon costs.
    gui->SetStateString("player_ammo_count", Text("%i", owner->inventory.AvailableShots(ammoType, 1)).c_str());
}
