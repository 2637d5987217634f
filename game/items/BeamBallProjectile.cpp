// The beam ball: the beams chosen at launch, their damage ticks, the secondary shots at the beam
// targets in turn, the spin of the ball and its second model, and the explosion's wide beams.
#include "game/items/BeamBallProjectile.h"

#include <cstring>

#include "core/math/Matrix.h"
#include "framework/decls/DeclManager.h"
#include "game/SaveGame.h"
#include "game/actors/Actor.h"
#include "game/player/Player.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"

// Drives a projectile that ties beams to the enemies around it at launch, hurts them at intervals
// and fires further projectiles while it flies. Launch picks the targets once and registers a
// render entity for each; Think then moves the beam ends, deals the damage and aims the secondary
// shots through NextSecondaryTarget and AimAt. Explode deals a last round of damage and, except on
// a client, posts the event that frees the beams. The target list is shared by all these steps and
// keeps its entries after the beams are freed; a handle of -1 marks what is not registered with
// the renderer.
const vxEventDef EV_RemoveBeams("<removeBeams>", nullptr);

CLASS_DECLARATION(vxProjectile, vxBeamBallProjectile)
EVENT(EV_RemoveBeams, vxBeamBallProjectile::Event_RemoveBeams)
END_CLASS

namespace {

const int SND_CHANNEL_ONESHOT = 4;
const int SND_CHANNEL_SECONDARY = 6;
const int CONTENTS_BODY_BIT = 0x100;
const int MAX_BEAM_CANDIDATES = 4096;
// First of three parameters in a row, 8 to 10, that take the x, y and z of the beam's end; the
// width follows at 11.
const int SHADERPARM_BEAM_END_X = 8;
const int SHADERPARM_BEAM_WIDTH = 11;
const int REMOVE_BEAMS_DELAY_MSEC = 750;
const int POWERUP_BERSERK = 1;

// Zeroes the raw bytes, so pointers come out null and flags off. The cast to void* marks clearing
// a structure this way as intended.
void ClearRenderEntity(renderEntity_t& re) { memset(static_cast<void*>(&re), 0, sizeof(re)); }

void SetBeamColor(renderEntity_t& re, float value) {
    for (int i = 0; i < 4; i++) {
        re.shaderParms[SHADERPARM_RED + i] = value;
    }
}

// The joint a contact names: a negative clip model number n is joint ~n.
int ContactJoint(const vxTraceResult& collision) { return collision.c.id < 0 ? ~collision.c.id : INVALID_JOINT; }

// Aims at the target's origin, whereas the beam itself is drawn to the centre of its bounds. The
// result serves as the direction of damage.
vxVec3 DirectionTo(const vxEntity* target, const vxVec3& from) {
    vxVec3 dir = target->PhysicsObject()->GetOrigin(0) - from;
    dir.Normalize();
    return dir;
}

// Null and entities that are not players are ignored, so callers can pass any beam target.
void SetBeamView(vxEntity* ent, bool on) {
    if (ent && ent->IsOfClass(vxPlayer::Type)) {
        static_cast<vxPlayer*>(ent)->beamView = on;
    }
}

}  // namespace

vxBeamBallProjectile::vxBeamBallProjectile()
    : secondModelHandle(-1), nextDamageTime(0), nextFireTime(0), lastTargetIndex(0), secondaryDef(nullptr) {
    beamTargets.SetGranularity(16);
    ClearRenderEntity(secondModel);
}

vxBeamBallProjectile::~vxBeamBallProjectile() {
    // Frees the beams here as well, since the ball can go away before the posted event has run.
    // Handles already freed are -1 and are passed over.
    FreeBeams();
    if (secondModelHandle != -1 && gameRenderWorld) {
        gameRenderWorld->FreeEntityDef(secondModelHandle);
    }
    secondModelHandle = -1;
}

// Resets the handle without freeing it, so it must run while no second model is registered.
// Without a "model_two" key the model stays null and Launch adds nothing to the renderer.
void vxBeamBallProjectile::SetUpSecondModel() {
    ClearRenderEntity(secondModel);
    secondModelHandle = -1;
    const char* model = spawnArgs.GetString("model_two", "");
    if (!model[0]) {
        return;
    }
    secondModel.hModel = renderModelManager ? renderModelManager->FindModel(model) : nullptr;
    if (secondModel.hModel) {
        secondModel.bounds = secondModel.hModel->Bounds(&secondModel);
    }
    SetBeamColor(secondModel, 1.0f);
    secondModel.noShadow = true;
    secondModel.noSelfShadow = true;
}

void vxBeamBallProjectile::Spawn() {
    beamTargets.Clear();
    SetUpSecondModel();
    nextDamageTime = nextFireTime = lastTargetIndex = 0;
    beamDamageDef.Clear();
    secondaryName = spawnArgs.GetString("def_secondary_proj", "");
    secondaryDef = nullptr;
    if (secondaryName.Length()) {
        secondaryDef = gameLocal->LookupEntityDefDict(secondaryName.c_str(), true);
        // A dictionary without keys counts as missing. The pointer is then null, which is what
        // makes Think skip the secondary shots.
        if (!secondaryDef || secondaryDef->GetNumKeyVals() == 0) {
            gameLocal->PrintWarning("No projectile defined in '%s'", secondaryName.c_str());
            secondaryDef = nullptr;
        }
    }
}

void vxBeamBallProjectile::Launch(const vxVec3& start, const vxVec3& dir, const vxVec3& pushVelocity, float,
                                  float launchPower, float dmgPower) {
    vxProjectile::Launch(start, dir, pushVelocity, 0.0f, launchPower, dmgPower);
    // Read after the base launch, so the search box and the beams start from where that left the
    // ball.
    const vxVec3 origin = physicsObj.GetOrigin(0);
    const float radius = spawnArgs.GetFloat("damageRadius", "512");
    // The search volume is a box, not a sphere: with the default 512 it is 1024 units on a side,
    // and a target near a corner can be almost 887 units away.
    const vxBounds box(origin - vxVec3(radius, radius, radius), origin + vxVec3(radius, radius, radius));
    const float beamWidth = spawnArgs.GetFloat("beam_WidthFly", "0");
    const char* skinName = spawnArgs.GetString("skin_beam", "");

    SetUpSecondModel();
    if (secondModel.hModel) {
        secondModel.origin = origin;
        secondModel.axis = physicsObj.GetAxis(0);
        if (gameRenderWorld) {
            secondModelHandle = gameRenderWorld->AddEntityDef(&secondModel);
        }
    }

    vxEntity* ownerEnt = owner.GetEntity();
    const int ownerTeam = ownerEnt ? ownerEnt->spawnArgs.GetInt("team", "0") : 0;
    // Static to keep 4096 pointers off the stack. The array is shared by all balls and holds
    // meaningful entries only during this loop.
    static vxEntity* candidates[MAX_BEAM_CANDIDATES];
    const int count = gameLocal->clip.EntitiesTouchingBounds(box, CONTENTS_BODY_BIT, candidates, MAX_BEAM_CANDIDATES);
    for (int i = 0; i < count; i++) {
        vxEntity* ent = candidates[i];
        // Leaves only visible, active, living actors that take damage, other than the ball and its
        // owner.
        if (!ent || ent == this || ent == ownerEnt || ent->IsHidden() || !ent->IsActive() ||
            !ent->entityFlags.takedamage || ent->health <= 0 || !ent->IsOfClass(vxActor::Type)) {
            continue;
        }
        // Spares the owner's team. A missing "team" key reads as 0, so an owner and a target that
        // both lack it count as team mates. A ball without an owner skips the test and may pick
        // any team.
        if (ownerEnt && ent->spawnArgs.GetInt("team", "0") == ownerTeam) {
            continue;
        }
        vxVec3 damagePoint;
        if (!ent->CanDamage(origin, damagePoint)) {
            continue;
        }
        vxBeamTarget beam;
        beam.target = ent;
        ClearRenderEntity(beam.renderEntity);
        beam.renderEntity.origin = origin;
        beam.renderEntity.axis = physicsObj.GetAxis(0);
        SetBeamColor(beam.renderEntity, 1.0f);
        // Gives each beam its own offset: a random 0.2 becomes (0.2 - 0.5) * 1.5 = -0.45.
        beam.renderEntity.shaderParms[SHADERPARM_DIVERSITY] = (gameLocal->random.RandomFloat() - 0.5f) * 1.5f;
        beam.renderEntity.shaderParms[SHADERPARM_BEAM_WIDTH] = beamWidth;
        beam.renderEntity.hModel = renderModelManager ? renderModelManager->FindModel("_beam") : nullptr;
        beam.renderEntity.bounds.Clear();
        beam.renderEntity.customSkin = declManager && skinName[0] ? declManager->FindSkin(skinName, true) : nullptr;
        // Added once the render entity is filled in. Without a render world the handle is -1, yet
        // the target is still listed and takes damage.
        beam.beamHandle = gameRenderWorld ? gameRenderWorld->AddEntityDef(&beam.renderEntity) : -1;
        beamTargets.Append(beam);
        SetBeamView(ent, true);
    }

    PlaySoundByKey("snd_beam", SND_CHANNEL_ONESHOT, 0, false, nullptr);
    beamDamageDef = spawnArgs.GetString("def_damageFreq", "");
    // Both timers start one full interval ahead, so neither damage nor a secondary shot happens in
    // the launch frame.
    nextDamageTime = gameLocal->time + DAMAGE_MSEC;
    nextFireTime = gameLocal->time + FIRE_MSEC;
    RefreshVisuals();
}

// Walks the beam targets in a ring, starting after the last one used. With three beams and
// lastTargetIndex 2 it tries 0, 1 and then 2 again, so a lone survivor is chosen every time. An
// empty list skips the loop and with it the division by zero. If no beam target lives, the first
// visible living entry of the owner's enemy list is taken, and null is returned when there is
// none.
vxEntity* vxBeamBallProjectile::NextSecondaryTarget() {
    const int n = beamTargets.Num();
    for (int step = 1; step <= n; step++) {
        const int index = (lastTargetIndex + step) % n;
        vxEntity* ent = beamTargets[index].target.GetEntity();
        if (ent && ent->health > 0) {
            lastTargetIndex = index;
            return ent;
        }
    }
    vxEntity* ownerEnt = owner.GetEntity();
    if (ownerEnt && ownerEnt->IsOfClass(vxActor::Type)) {
        vxLinkList<vxActor>& enemies = static_cast<vxActor*>(ownerEnt)->EnemyList();
        for (vxActor* enemy = enemies.Next(); enemy; enemy = enemy->EnemyNode().Next()) {
            if (!enemy->IsHidden() && enemy->health > 0) {
                return enemy;
            }
        }
    }
    return nullptr;
}

void vxBeamBallProjectile::Think() {
    if (state == LAUNCHED) {
        const int now = gameLocal->time;
        // Decided once before the loop, so all beams take damage in the same frame.
        const bool damageTick = now > nextDamageTime;
        if (damageTick) {
            // Counted from now and not from the missed due time, so a long frame gives one tick
            // and not several to catch up.
            nextDamageTime = now + DAMAGE_MSEC;
        }
        if (secondaryDef && now > nextFireTime) {
            nextFireTime = now + FIRE_MSEC;
            // Fires even without a target, since AimAt turns null into a sweeping direction.
            FireSecondary(AimAt(NextSecondaryTarget()));
            PlaySoundByKey("snd_fire", SND_CHANNEL_SECONDARY, 0, false, nullptr);
        }
        const vxVec3 origin = physicsObj.GetOrigin(0);
        vxEntity* ownerEnt = owner.GetEntity();
        for (int i = 0; i < beamTargets.Num(); i++) {
            vxBeamTarget& beam = beamTargets[i];
            vxEntity* target = beam.target.GetEntity();
            // A target that no longer exists keeps its entry, so the indices NextSecondaryTarget
            // remembers stay valid.
            if (!target) {
                continue;
            }
            const vxVec3 end = target->PhysicsObject()->GetAbsBounds(-1).GetCenter();
            beam.renderEntity.origin = origin;
            for (int k = 0; k < 3; k++) {
                beam.renderEntity.shaderParms[SHADERPARM_BEAM_END_X + k] = end[k];
            }
            SetBeamColor(beam.renderEntity, 1.0f);
            if (damageTick) {
                vxVec3 damagePoint;
                // Line of sight is tested again on each tick, so a target chosen at launch takes
                // no damage while it is out of reach. An empty damage name also ends up in the
                // else branch.
                if (beamDamageDef.Length() && target->CanDamage(origin, damagePoint)) {
                    target->Damage(this, ownerEnt, DirectionTo(target, origin), beamDamageDef.c_str(),
                                   damageScale != 0.0f ? damageScale : 1.0f, INVALID_JOINT);
                    SetBeamView(target, true);
                } else {
                    SetBeamColor(beam.renderEntity, 0.0f);
                    SetBeamView(target, false);
                }
            }
            if (beam.beamHandle != -1 && gameRenderWorld) {
                gameRenderWorld->UpdateEntityDef(beam.beamHandle, &beam.renderEntity);
            }
        }
        if (secondModelHandle != -1) {
            secondModel.origin = origin;
            if (gameRenderWorld) {
                gameRenderWorld->UpdateEntityDef(secondModelHandle, &secondModel);
            }
        }
        // One turn in 4096 ms: at 1024 ms the angle is -90. Taking the remainder as an integer
        // first keeps the float exact however long the game has run. The second model below turns
        // twice as fast and is at -180 by then.
        const float a = -static_cast<float>(now % 4096) * 360.0f / 4096.0f;
        SetAngles(vxAngles(a, a, 0.0f));
        const float b = -static_cast<float>(now % 2048) * 360.0f / 2048.0f;
        secondModel.axis = vxAngles(b, b, 0.0f).ToMat3();
        RefreshVisuals();
    }
    vxProjectile::Think();
}

// Returns a unit direction from the ball: to a player's head, another actor's chest, or the centre
// of any other entity's bounds.
vxVec3 vxBeamBallProjectile::AimAt(vxEntity* target) const {
    const vxVec3 origin = physicsObj.GetOrigin(0);
    if (!target) {
        // With no target the pitch moves one degree every 8 ms, a full sweep in 2880 ms; at time
        // 1440 it is 180 - 180 = 0.
        const float pitch = static_cast<float>((gameLocal->time / 8) % 360) - 180.0f;
        return vxAngles(pitch, 90.0f, 0.0f).ToForward();
    }
    vxVec3 point;
    if (target->IsOfClass(vxActor::Type)) {
        vxVec3 head, chest;
        static_cast<vxActor*>(target)->GetAimPoints(target->PhysicsObject()->GetOrigin(0), head, chest);
        point = target->IsOfClass(vxPlayer::Type) ? head : chest;
    } else {
        point = target->PhysicsObject()->GetAbsBounds(-1).GetCenter();
    }
    vxVec3 dir = point - origin;
    dir.Normalize();
    return dir;
}

// Spawns the secondary projectile, gives it the ball's owner and launches it from the ball's
// position. Without an owner the ball itself takes that place.
vxProjectile* vxBeamBallProjectile::FireSecondary(const vxVec3& dir) {
    vxEntity* ent = nullptr;
    if (secondaryDef) {
        gameLocal->SpawnEntityFromDict(*secondaryDef, &ent, true);
    }
    if (!ent || !ent->IsOfClass(vxProjectile::Type)) {
        // Also reached when secondaryDef is null, because nothing was spawned. The code below uses
        // both pointers unchecked, so it relies on RaiseError not returning.
        gameLocal->RaiseError("'%s' was not able to fire the projectile", Name());
    }
    if (secondaryDef->GetBool("net_instanthit", "0")) {
        ent->entityFlags.networkSync = false;
    }
    vxProjectile* shot = static_cast<vxProjectile*>(ent);
    vxEntity* ownerEnt = owner.GetEntity();
    const vxVec3 origin = physicsObj.GetOrigin(0);
    shot->PrepareLaunch(ownerEnt ? ownerEnt : this, origin, dir);
    shot->Launch(origin, dir, vxVec3(0.0f, 0.0f, 0.0f), 0.0f, 1.0f, 1.0f);
    return shot;
}

void vxBeamBallProjectile::Explode(const vxTraceResult& collision, vxEntity* ignore) {
    vxEntity* ownerEnt = owner.GetEntity();
    if (spawnArgs.GetBool("damageOnExplosion", "1") && ownerEnt) {
        const float beamWidth = spawnArgs.GetFloat("beam_WidthExplode", "0");
        const char* damage = spawnArgs.GetString("def_damage", "");
        const vxVec3 origin = physicsObj.GetOrigin(0);
        for (int i = 0; i < beamTargets.Num(); i++) {
            vxEntity* target = beamTargets[i].target.GetEntity();
            vxVec3 damagePoint;
            // Sight is tested from the point of explosion, so a target the beams reached in flight
            // may now be spared.
            if (!target || !target->CanDamage(origin, damagePoint)) {
                continue;
            }
            beamTargets[i].renderEntity.shaderParms[SHADERPARM_BEAM_WIDTH] = beamWidth;
            // A damageScale of 0 counts as unset and becomes 1, as in Think. A player's berserk
            // modifier is multiplied on top for actors.
            float scale = damageScale != 0.0f ? damageScale : 1.0f;
            if (ownerEnt->IsOfClass(vxPlayer::Type) && target->IsOfClass(vxActor::Type)) {
                vxPlayer* player = static_cast<vxPlayer*>(ownerEnt);
                player->SetLastHitTime(gameLocal->time);
                player->projectileHits++;
                scale *= player->PowerUpModifier(POWERUP_BERSERK);
            }
            // The explosion's beams never damage players.
            if (damage[0] && target->entityNumber >= gameLocal->numClients) {
                target->Damage(this, ownerEnt, DirectionTo(target, origin), damage, scale, ContactJoint(collision));
            }
        }
    }
    if (secondModelHandle != -1 && gameRenderWorld) {
        gameRenderWorld->FreeEntityDef(secondModelHandle);
    }
    // Cleared so that the destructor does not free the same handle again.
    secondModelHandle = -1;
    if (!gameLocal->isClient) {
        // With an entity to ignore the beams stay for 750 ms; otherwise the event is posted with
        // no delay.
        PostEventAfterMs(&EV_RemoveBeams, ignore ? REMOVE_BEAMS_DELAY_MSEC : 0);
    }
    vxProjectile::Explode(collision, ignore);
}

// Can be called repeatedly, as each handle becomes -1 once it is dealt with. The list itself is
// kept, so a later Save still writes the targets, with handles of -1.
void vxBeamBallProjectile::FreeBeams() {
    for (int i = 0; i < beamTargets.Num(); i++) {
        if (beamTargets[i].beamHandle != -1 && gameRenderWorld) {
            gameRenderWorld->FreeEntityDef(beamTargets[i].beamHandle);
        }
        beamTargets[i].beamHandle = -1;
    }
    SetBeamView(gameLocal->LocalPlayer(), false);
}

void vxBeamBallProjectile::Event_RemoveBeams() {
    FreeBeams();
    RefreshVisuals();
}

// Writes the secondary projectile by name only; Restore looks its dictionary up again. The order
// here is the one Restore reads in.
void vxBeamBallProjectile::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(beamTargets.Num());
    for (int i = 0; i < beamTargets.Num(); i++) {
        savefile->WriteInt(beamTargets[i].target.GetSpawnId());
        savefile->WriteRenderEntity(beamTargets[i].renderEntity);
        savefile->WriteRenderHandle(beamTargets[i].beamHandle);
    }
    savefile->WriteRenderEntity(secondModel);
    savefile->WriteRenderHandle(secondModelHandle);
    savefile->WriteInt(nextDamageTime);
    savefile->WriteString(beamDamageDef.c_str());
    savefile->WriteInt(nextFireTime);
    savefile->WriteInt(lastTargetIndex);
    savefile->WriteString(secondaryName.c_str());
}

void vxBeamBallProjectile::Restore(vxRestoreGame* savefile) {
    // Has to come before Clear, which would lose the handles of beams still registered.
    FreeBeams();
    beamTargets.Clear();
    int count;
    savefile->ReadInt(count);
    // A beam takes at least its two ints and a render entity's first fields.
    if (count < 0 || count > savefile->Remaining() / 12) {
        savefile->Error("vxBeamBallProjectile::Restore: bad beam count %d", count);
    }
    beamTargets.SetNum(count);
    for (int i = 0; i < count; i++) {
        vxBeamTarget& beam = beamTargets[i];
        beam.beamHandle = -1;
        int spawnId;
        savefile->ReadInt(spawnId);
        beam.target.SetSpawnId(spawnId);
        savefile->ReadRenderEntity(beam.renderEntity);
        int handle;
        savefile->ReadInt(handle);
        // The saved number only tells whether the beam was registered. A new handle is requested,
        // and only after the render entity it describes has been read.
        if (handle >= 0 && gameRenderWorld) {
            beam.beamHandle = gameRenderWorld->AddEntityDef(&beam.renderEntity);
        }
    }
    savefile->ReadRenderEntity(secondModel);
    int handle;
    savefile->ReadInt(handle);
    // Treated like the beams: a saved handle of -1 leaves the second model unregistered.
    secondModelHandle = handle >= 0 && gameRenderWorld ? gameRenderWorld->AddEntityDef(&secondModel) : -1;
    savefile->ReadInt(nextDamageTime);
    savefile->ReadString(beamDamageDef);
    savefile->ReadInt(nextFireTime);
    savefile->ReadInt(lastTargetIndex);
    savefile->ReadString(secondaryName);
    secondaryDef = secondaryName.Length() ? gameLocal->LookupEntityDefDict(secondaryName.c_str(), true) : nullptr;
}
