// Barrels: the visual roll, and the exploding barrel's burn, explosion, effects, respawn, client
// event, snapshots and save record.
#include "game/movers/Barrel.h"

#include <cmath>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "core/math/Math.h"
#include "core/math/Rotation.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/anim/Anim.h"
#include "game/items/Debris.h"
#include "game/items/Item.h"
#include "game/player/Player.h"
#include "renderer/ModelManager.h"

// Makes a physics body look like a rolling cylinder, and builds on that a barrel that burns and
// blows up. RollThink compares the distance travelled with the turn the physics made and keeps the
// missing roll in rollMatrix, which GetVisualOffset hands out. Triggers and the end of a burn both
// go through Killed, which chooses between burning and Explode. Explode deals the damage, plays
// the effects, throws debris and items, then posts a respawn or a removal. Clients get the effects
// from a network event, and the body and its hidden state from snapshots.
const vxEventDef EV_BarrelExplode("<explode>");
const vxEventDef EV_BarrelRespawn("<respawn>");

namespace {

const vxEventDef EV_TriggerTargets("<triggertargets>");

// Compared with the cosine between the cylinder axis and gravity: below 0.7 the axis leans more
// than about 45 degrees from the vertical, and the barrel counts as lying down.
const float UPRIGHT_DOT = 0.7f;
const int SND_CHANNEL_ANY = 0;
const int LIGHT_RAMP_MS = 250;
const float LIGHT_HEIGHT = 128.0f;
const int REMOVE_AFTER_EXPLOSION_MS = 5000;
const float DEBRIS_SPREAD = 8.0f;
const float DEBRIS_FADE_SECONDS = 1.5f;
const float BURNMARK_DEPTH = 128.0f;
const float BURNMARK_SIZE = 96.0f;

}  // namespace

CLASS_DECLARATION(vxMoveable, vxBarrel)
END_CLASS

vxBarrel::vxBarrel()
    : rollRadius(1.0f),
      cylinderAxis(0),
      previousOrigin(0.0f, 0.0f, 0.0f),
      previousAxis(mat3Identity),
      rollAngle(0.0f),
      rollMatrix(mat3Identity) {
    entityFlags.networkSync = true;
}

// Takes the model's z axis as the cylinder axis and half its x width as the radius, so bounds from
// -16 to 16 give a radius of 16. The previous pose starts at the current one, so the first frame
// sees no movement.
void vxBarrel::Spawn() {
    const vxBounds& bounds = PhysicsObject()->GetBounds(-1);
    rollRadius = (bounds[1].x - bounds[0].x) * 0.5f;
    cylinderAxis = 2;
    previousOrigin = PhysicsObject()->GetOrigin(0);
    previousAxis = PhysicsObject()->GetAxis(0);
    rollAngle = 0.0f;
    rollMatrix = mat3Identity;
}

void vxBarrel::RollThink() {
    // Read before the physics runs, so the frame in which the barrel comes to rest still gets its
    // roll. A barrel that wakes in this frame is only presented; the previous pose stays as it
    // was, and the next frame counts the movement.
    const bool wasAtRest = IsAtRest();
    RunPhysics();
    HoldLockedX();
    if (wasAtRest) {
        Present();
        return;
    }

    vxPhysics* phys = PhysicsObject();
    const vxVec3 origin = phys->GetOrigin(0);
    const vxMat3 axis = phys->GetAxis(0);
    if (phys->HasGroundContacts()) {
        vxVec3 gravity = phys->GetGravity();
        gravity.Normalize();
        vxVec3 move = origin - previousOrigin;
        // Takes out the part of the move along gravity, leaving the part across the ground. It
        // needs the unit-length gravity from the step before.
        move -= gravity * (move * gravity);
        const float moveSqr = move.LengthSqr();
        const vxVec3& cylinder = axis[cylinderAxis];
        if (moveSqr > 0.0f && std::fabs(cylinder * gravity) < UPRIGHT_DOT) {
            const float length = std::sqrt(moveSqr);
            const vxVec3 dir = move * (1.0f / length);
            // Sliding along its own axis does not roll a cylinder. A move square to the axis
            // counts in full, one along it counts as 0, and one at 60 degrees to it counts as
            // half.
            const float rolled = length * (1.0f - std::fabs(cylinder * dir));
            // Picks a body axis square to the cylinder axis, x when the cylinder is z. The angle
            // between its old and new direction shows how far the physics itself turned the
            // barrel.
            const int k = (cylinderAxis + 1) % 3;
            const float turnDot = previousAxis[k] * axis[k];
            // Rounding can push the dot product just past 1 or -1, where acos has no result, so
            // both ends are handled apart. The angle is in radians.
            const float turned = turnDot >= 1.0f ? 0.0f : turnDot <= -1.0f ? vxMath::Pi : std::acos(turnDot);
            // A barrel with no width has nothing to roll on.
            if (rollRadius > 0.0f && rolled > rollRadius * turned) {
                // The distance the physics turn does not account for, made into degrees. With
                // radius 16, 8 units rolled and no turn, this is 8 * 180 / (16 * pi), about 28.6
                // degrees.
                const float missing = (rolled - rollRadius * turned) * 180.0f / (rollRadius * vxMath::Pi);
                // The cross product lies across the cylinder on the ground, so the sign tells
                // which way the barrel travels and hence which way the added angle goes.
                if (dir * gravity.Cross(cylinder) < 0.0f) {
                    rollAngle += missing;
                } else {
                    rollAngle -= missing;
                }
            }
            vxVec3 unit(0.0f, 0.0f, 0.0f);
            unit[cylinderAxis] = 1.0f;
            // Built anew from the total angle about the cylinder's own axis, not multiplied on
            // each frame, so rounding errors do not pile up in the matrix.
            rollMatrix = vxRotation(vxVec3(0.0f, 0.0f, 0.0f), unit, rollAngle).ToMat3();
        }
    }
    // Stored even when the barrel is in the air or upright, so the distance flown is not turned
    // into one sudden roll on landing.
    previousOrigin = origin;
    previousAxis = axis;
    Present();
}

void vxBarrel::Think() {
    // The logic flag stays set only while FollowInitialSpline returns true.
    if ((thinkFlags & THINK_LOGIC) && !FollowInitialSpline()) {
        ClearActivityFlags(THINK_LOGIC);
    }
    RollThink();
    if (thinkFlags & THINK_DAMAGE_EFFECTS) {
        UpdateDamageEffects();
    }
}

// Only the drawn model gets the extra roll; the physics body keeps its own axis.
bool vxBarrel::GetVisualOffset(vxVec3& origin, vxMat3& axis) {
    origin.Set(0.0f, 0.0f, 0.0f);
    axis = rollMatrix;
    return true;
}

void vxBarrel::ClientThink() { Think(); }

void vxBarrel::Save(vxSaveGame* savefile) const {
    savefile->WriteFloat(rollRadius);
    savefile->WriteInt(cylinderAxis);
    savefile->WriteVec3(previousOrigin);
    savefile->WriteMat3(previousAxis);
    savefile->WriteFloat(rollAngle);
    savefile->WriteMat3(rollMatrix);
}

void vxBarrel::Restore(vxRestoreGame* savefile) {
    savefile->ReadFloat(rollRadius);
    savefile->ReadInt(cylinderAxis);
    // The value indexes the three rows of an axis matrix and the parts of a vector in RollThink,
    // so anything outside 0 to 2 would read out of bounds.
    if (cylinderAxis < 0 || cylinderAxis > 2) {
        savefile->Error("vxBarrel::Restore: invalid cylinder axis %d", cylinderAxis);
    }
    savefile->ReadVec3(previousOrigin);
    savefile->ReadMat3(previousAxis);
    savefile->ReadFloat(rollAngle);
    savefile->ReadMat3(rollMatrix);
}

// ---- the exploding barrel ----

CLASS_DECLARATION(vxBarrel, vxExplodingBarrel)
EVENT(EV_Activate, vxExplodingBarrel::Event_Activate)
EVENT(EV_BarrelExplode, vxExplodingBarrel::Event_Explode)
EVENT(EV_BarrelRespawn, vxExplodingBarrel::Event_Respawn)
EVENT(EV_TriggerTargets, vxExplodingBarrel::Event_TriggerTargets)
END_CLASS

vxExplodingBarrel::vxExplodingBarrel()
    : barrelState(Intact),
      spawnOrigin(0.0f, 0.0f, 0.0f),
      spawnAxis(mat3Identity),
      particleHandle(-1),
      lightHandle(-1),
      particleEntity(),
      explosionLight(),
      particleStartTime(0),
      lightStartTime(0),
      timeSetting(0.0f) {}

vxExplodingBarrel::~vxExplodingBarrel() {
    FreeParticles();
    FreeLight();
}

// The pose is kept because Event_Respawn puts the barrel back there, wherever it was when it blew
// up.
void vxExplodingBarrel::Spawn() {
    health = spawnArgs.GetInt("health", "5");
    entityFlags.takedamage = true;
    spawnOrigin = PhysicsObject()->GetOrigin(0);
    spawnAxis = PhysicsObject()->GetAxis(0);
    barrelState = Intact;
    particleStartTime = 0;
    lightStartTime = 0;
    particleHandle = -1;
    lightHandle = -1;
    timeSetting = spawnArgs.GetFloat("time", "0");
    particleEntity = renderEntity_t{};
    explosionLight = renderLight_t{};
}

// A handle of -1 means no definition, while 0 is a valid one. The handle is cleared even without a
// render world, so a second call does nothing.
void vxExplodingBarrel::FreeParticles() {
    if (particleHandle >= 0 && gameRenderWorld) {
        gameRenderWorld->FreeEntityDef(particleHandle);
    }
    particleHandle = -1;
}

void vxExplodingBarrel::FreeLight() {
    if (lightHandle >= 0 && gameRenderWorld) {
        gameRenderWorld->FreeLightDef(lightHandle);
    }
    lightHandle = -1;
}

// The middle of the world bounds: corners (0, 0, 0) and (32, 32, 48) give (16, 16, 24).
vxVec3 vxExplodingBarrel::BoundsCenter() const {
    const vxBounds& bounds = PhysicsObject()->GetAbsBounds(-1);
    return (bounds[0] + bounds[1]) * 0.5f;
}

// Replaces the current effect with the named one; the barrel has a single particle slot, so the
// explosion takes the place of the burning. If no declaration is found, the old effect is gone and
// no new one is added.
void vxExplodingBarrel::AttachParticles(const char* modelDefName, bool burning) {
    if (!modelDefName || !modelDefName[0]) {
        return;
    }
    FreeParticles();
    particleEntity = renderEntity_t{};
    const vxDecl* decl = declManager ? declManager->FindType(DECL_MODELDEF, modelDefName, true) : nullptr;
    if (!decl) {
        return;
    }
    particleEntity.origin = BoundsCenter();
    particleEntity.axis = mat3Identity;
    vxRenderModel* model = static_cast<const vxDeclModelDef*>(decl)->RenderModel();
    // A declaration without a model of its own falls back to the model manager, asked for the same
    // name.
    if (!model && renderModelManager) {
        model = renderModelManager->FindModel(modelDefName);
    }
    particleEntity.hModel = model;
    const float colour = burning ? 0.0f : 1.0f;
    for (int i = SHADERPARM_RED; i <= SHADERPARM_ALPHA; i++) {
        particleEntity.shaderParms[i] = colour;
    }
    // The start time as negative seconds, which makes the effect's own clock begin at 0 now: 12500
    // ms gives -12.5.
    particleEntity.shaderParms[SHADERPARM_TIMEOFFSET] = -static_cast<float>(gameLocal->realClientTime) * 0.001f;
    particleEntity.shaderParms[SHADERPARM_DIVERSITY] =
        burning ? 1.0f : static_cast<float>(gameLocal->random.RandomInt() % 90);
    if (gameRenderWorld) {
        particleHandle = gameRenderWorld->AddEntityDef(&particleEntity);
    }
    if (burning) {
        // Keeps Think running, which moves the burning effect along with the barrel. The explosion
        // effect stays where it was added.
        SetActivityFlags(THINK_LOGIC);
    }
    particleStartTime = gameLocal->realClientTime;
}

// Frees the previous light first, as there is one light handle. The light hangs 128 units above
// the barrel's origin and has a radius of 0 unless the entity sets light_radius.
void vxExplodingBarrel::AttachLight(const char* materialName) {
    FreeLight();
    explosionLight = renderLight_t{};
    explosionLight.axis = mat3Identity;
    const float radius = spawnArgs.GetFloat("light_radius", "0");
    explosionLight.lightRadius.Set(radius, radius, radius);
    explosionLight.origin = PhysicsObject()->GetOrigin(0) + vxVec3(0.0f, 0.0f, LIGHT_HEIGHT);
    explosionLight.pointLight = true;
    explosionLight.shader = declManager ? declManager->FindMaterial(materialName) : nullptr;
    for (int i = SHADERPARM_RED; i <= SHADERPARM_ALPHA; i++) {
        explosionLight.shaderParms[i] = 2.0f;
    }
    if (gameRenderWorld) {
        lightHandle = gameRenderWorld->AddLightDef(&explosionLight);
    }
    lightStartTime = gameLocal->realClientTime;
    // Think is what puts the light out again, so it has to keep running.
    SetActivityFlags(THINK_LOGIC);
}

// Shared by Explode and the client event, so it holds sound and visuals but no damage, debris or
// score. Each effect with an empty key is left out.
void vxExplodingBarrel::PlayExplosionEffects() {
    PlaySoundByKey("snd_explode", SND_CHANNEL_ANY, 0, false, nullptr);
    const char* damagedModel = spawnArgs.GetString("model_damage", "");
    if (damagedModel[0]) {
        SetModel(damagedModel);
        // Explode hides the barrel before it comes here, so the wreck has to be shown again.
        // Without a model_damage the barrel stays hidden.
        Show();
    }
    const char* lightMaterial = spawnArgs.GetString("mtr_lightexplode", "");
    if (lightMaterial[0]) {
        AttachLight(lightMaterial);
    }
    const char* burnMark = spawnArgs.GetString("mtr_burnmark", "");
    if (burnMark[0]) {
        gameLocal->ProjectDecal(PhysicsObject()->GetOrigin(0), PhysicsObject()->GetGravity(), BURNMARK_DEPTH, true,
                                BURNMARK_SIZE, burnMark, 0.0f);
    }
    AttachParticles(spawnArgs.GetString("model_detonate", ""), false);
}

// The burn ends through the posted event: Event_Explode moves the state to BurnOver and calls
// Killed, which then goes on to Explode. A stronger hit can end it sooner.
void vxExplodingBarrel::StartBurning(float burnSeconds) {
    barrelState = Burning;
    PostEventAfterSec(&EV_BarrelExplode, burnSeconds);
    PlaySoundByKey("snd_burn", SND_CHANNEL_ANY, 0, false, nullptr);
    AttachParticles(spawnArgs.GetString("model_burn", ""), true);
}

// With burn 2 and explode_health -10, an intact barrel at health -3 starts to burn for 2 seconds,
// and hits that leave it above -10 change nothing. At -12 it explodes at once, intact or burning.
// With no burn time it explodes on the first call, and BurnOver passes both tests. A hidden or
// exploded barrel ignores the call.
void vxExplodingBarrel::Killed(vxEntity*, vxEntity* attacker, int, const vxVec3&, int) {
    if (IsHidden() || barrelState == Exploded) {
        return;
    }
    const float burn = spawnArgs.GetFloat("burn", "0");
    const int explodeHealth = spawnArgs.GetInt("explode_health", "0");
    if (burn > 0.0f && barrelState == Intact) {
        if (health > explodeHealth) {
            StartBurning(burn);
            return;
        }
    } else if (barrelState == Burning && health > explodeHealth) {
        return;
    }
    Explode(attacker);
}

void vxExplodingBarrel::Explode(vxEntity* attacker) {
    // Set before any damage goes out: the blast or a triggered target may lead back to Killed,
    // which returns at once in this state.
    barrelState = Exploded;
    if (gameLocal->isServer) {
        byte buffer[MAX_EVENT_PARAM_SIZE];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        // The time lets a client tell a fresh explosion from one it hears of late.
        msg.WriteLong(gameLocal->time);
        ServerSendEvent(EVENT_EXPLODE, &msg, false, -1);
    }
    Hide();
    ClearActivityFlags(THINK_PHYSICS);

    const vxKeyValue* splash = spawnArgs.FindKey("def_splash_damage");
    // A missing key means the standard blast, while a key that is there but empty means no blast
    // damage at all.
    const char* splashName = splash ? splash->GetValue().c_str() : "damage_explosion";
    if (splashName[0]) {
        gameLocal->ApplyRadiusDamage(PhysicsObject()->GetOrigin(0), this, attacker, this, this, splashName, 1.0f);
    }
    PlayExplosionEffects();
    ThrowDebris();
    DropItems();

    // Without contents, whatever is left in view no longer blocks anything until Event_Respawn
    // makes it solid again.
    rigidBody.SetContents(0);
    rigidBody.PutToRest();
    // A barrel shot while burning still has its timed explosion pending. Left in the queue, that
    // could set off the respawned barrel, because Event_Explode accepts an intact one.
    CancelEvents(&EV_BarrelExplode);
    CancelEvents(&EV_Activate);

    const float respawn = spawnArgs.GetFloat("respawn", "0");
    // A barrel without a respawn time is removed after 5 seconds, which leaves the sound and
    // effects time to play.
    if (respawn > 0.0f) {
        PostEventAfterSec(&EV_BarrelRespawn, respawn);
    } else {
        PostEventAfterMs(&EV_ImmediateRemove, REMOVE_AFTER_EXPLOSION_MS);
    }
    if (spawnArgs.GetBool("triggerTargets", "0")) {
        ActivateTargets(this);
    }
    // Only a player earns the score. A burn that runs out passes no attacker and so gives no
    // points.
    if (attacker && attacker->IsOfClass(vxPlayer::Type)) {
        static_cast<vxPlayer*>(attacker)->AddPoints(spawnArgs.GetInt("score", "100"));
    }
}

void vxExplodingBarrel::ThrowDebris() {
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix("def_debris"); kv; kv = spawnArgs.MatchPrefix("def_debris", kv)) {
        const vxDict* def = gameLocal->LookupEntityDefDict(kv->GetValue().c_str(), false);
        if (!def) {
            continue;
        }
        vxVec3 dir = PhysicsObject()->GetAxis(0)[1];
        // Adds between -4 and 4 to x and y of a unit vector, so after normalising most pieces fly
        // sideways in a random direction.
        dir.x += (gameLocal->random.RandomFloat() - 0.5f) * DEBRIS_SPREAD;
        dir.y += (gameLocal->random.RandomFloat() - 0.5f) * DEBRIS_SPREAD;
        dir.Normalize();
        vxEntity* ent = nullptr;
        gameLocal->SpawnEntityFromDict(*def, &ent, true);
        if (!ent || !ent->IsOfClass(vxDebris::Type)) {
            // The wrong kind of entity is already in the world by now, so its removal is posted
            // before the error is raised.
            if (ent) {
                ent->PostEventAfterMs(&EV_Remove, 0);
            }
            gameLocal->RaiseError("'projectile_debris' is not an vxDebris");
        }
        vxDebris* debris = static_cast<vxDebris*>(ent);
        // From the middle of the barrel: its origin is where it stands, and debris placed there
        // starts inside the floor and falls out of the world.
        debris->PlaceAt(this, BoundsCenter(), dir.ToMat3());
        debris->Launch();
        // The parameter takes seconds: at a game time of 10000 ms the value is 11.5, 1.5 seconds
        // ahead.
        debris->GetRenderEntity()->shaderParms[SHADERPARM_TIME_OF_DEATH] =
            (gameLocal->time + DEBRIS_FADE_SECONDS * 1000.0f) * 0.001f;
        debris->RefreshVisuals();
    }
}

void vxExplodingBarrel::DropItems() {
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix("def_dropItem"); kv;
         kv = spawnArgs.MatchPrefix("def_dropItem", kv)) {
        // Drops the leading "def_" and adds "Offset", so def_dropItem2 reads its offset from
        // dropItem2Offset. Without that key the item appears at the middle of the barrel.
        vxStr offsetKey(kv->GetKey().c_str() + 4);
        offsetKey += "Offset";
        vxVec3 offset;
        spawnArgs.GetVector(offsetKey.c_str(), "0 0 0", offset);
        vxItem::SpawnDroppedItem(kv->GetValue().c_str(), BoundsCenter() + offset, PhysicsObject()->GetAxis(0),
                                 vxVec3(0.0f, 0.0f, 0.0f), 0, 0, false);
    }
}

void vxExplodingBarrel::Damage(vxEntity* inflictor, vxEntity* attacker, const vxVec3& dir, const char* damageDefName,
                               float damageScale, int location) {
    if (!gameLocal->LookupEntityDefDict(damageDefName, false)) {
        gameLocal->RaiseError("Unknown damageDef '%s'\n", damageDefName);
    }
    vxEntity::Damage(inflictor, attacker, dir, damageDefName, damageScale, location);
}

// The render world goes on showing the pose it was last given, so a moved barrel has to send the
// entity again.
void vxExplodingBarrel::UpdateParticles() {
    if (particleHandle < 0 || !gameRenderWorld) {
        return;
    }
    particleEntity.origin = BoundsCenter();
    particleEntity.axis = mat3Identity;
    gameRenderWorld->UpdateEntityDef(particleHandle, &particleEntity);
}

// Replaces vxBarrel::Think, calling RollThink itself and leaving out the spline. THINK_LOGIC is
// needed for the light and the burning effect, and is cleared when neither is in use and the
// barrel has not exploded.
void vxExplodingBarrel::Think() {
    RollThink();
    if (thinkFlags & THINK_DAMAGE_EFFECTS) {
        UpdateDamageEffects();
    }
    if (lightHandle >= 0) {
        if (barrelState == Burning) {
            // Rises from 0 to 1 over 250 ms and then stays there: 100 ms after the start it is
            // 0.4.
            float ramp = static_cast<float>(gameLocal->time - lightStartTime) / LIGHT_RAMP_MS;
            if (ramp > 1.0f) {
                ramp = 1.0f;
            }
            explosionLight.origin = BoundsCenter();
            explosionLight.axis = mat3Identity;
            for (int i = SHADERPARM_RED; i <= SHADERPARM_ALPHA; i++) {
                explosionLight.shaderParms[i] = ramp;
            }
            if (gameRenderWorld) {
                gameRenderWorld->UpdateLightDef(lightHandle, &explosionLight);
            }
        } else if (gameLocal->time - lightStartTime > LIGHT_RAMP_MS) {
            FreeLight();
        }
        // Leaves before the flag can be cleared, so Think keeps coming back until the light is
        // gone.
        return;
    }
    if (gameLocal->isClient) {
        if (barrelState == Burning) {
            UpdateParticles();
        }
        return;
    }
    if (barrelState == Burning) {
        UpdateParticles();
    } else if (barrelState != Exploded) {
        ClearActivityFlags(THINK_LOGIC);
    }
}

// The activator stands in as the attacker, so a player who sets the barrel off gets the score. A
// barrel with a burn time may start burning first, as it would after damage.
void vxExplodingBarrel::Event_Activate(vxEntity* activator) {
    Killed(activator, activator, 0, vxVec3(0.0f, 0.0f, 0.0f), 0);
}

void vxExplodingBarrel::Event_Explode() {
    if (barrelState == Intact || barrelState == Burning) {
        // BurnOver is the state that neither the burn test nor the ignore test in Killed catches,
        // so the call goes through to Explode whatever the health.
        barrelState = BurnOver;
        Killed(nullptr, nullptr, 0, vxVec3(0.0f, 0.0f, 0.0f), 0);
    }
}

// Waits while a player stands too close, so the barrel does not appear on top of them. With the
// default range of 256, a player 200 units away puts it off by respawn_again seconds, and one 300
// away does not. A range of 0 skips the test.
void vxExplodingBarrel::Event_Respawn() {
    const int range = spawnArgs.GetInt("respawn_range", "256");
    if (range != 0) {
        float nearest = -1.0f;
        const vxVec3& origin = PhysicsObject()->GetOrigin(0);
        for (int i = 0; i < gameLocal->numClients && i < MAX_GENTITIES; i++) {
            vxEntity* ent = gameLocal->entities[i];
            if (!ent || !ent->IsOfClass(vxPlayer::Type)) {
                continue;
            }
            const float distance = (ent->PhysicsObject()->GetOrigin(0) - origin).Length();
            if (nearest < 0.0f || distance < nearest) {
                nearest = distance;
            }
        }
        if (range > nearest) {
            PostEventAfterSec(&EV_BarrelRespawn, static_cast<float>(spawnArgs.GetInt("respawn_again", "10")));
            return;
        }
    }
    const char* model = spawnArgs.GetString("model", "");
    if (model[0]) {
        // Puts back the normal model, which model_damage may have replaced.
        SetModel(model);
    }
    health = spawnArgs.GetInt("health", "5");
    entityFlags.takedamage = true;
    rigidBody.SetOrigin(spawnOrigin);
    rigidBody.SetAxis(spawnAxis);
    // Undoes the emptied contents from Explode. The origin and axis are set before the drop, which
    // has to start from the spawn place.
    rigidBody.SetContents(MOVEABLE_CONTENTS_SOLID);
    rigidBody.DropToFloor();
    // Killed ignores the barrel until the state leaves Exploded and the barrel is shown again.
    barrelState = Intact;
    Show();
    RefreshVisuals();
}

bool vxExplodingBarrel::ClientReceiveEvent(int event, int time, const vxBitMsg& msg) {
    if (event != EVENT_EXPLODE) {
        return vxBarrel::ClientReceiveEvent(event, time, msg);
    }
    const int sent = msg.ReadLong();
    // With the default of 1000, an explosion 400 ms old is played and one 1500 ms old is skipped.
    // The event counts as handled either way.
    if (gameLocal->realClientTime - sent < spawnArgs.GetInt("explode_lapse", "1000")) {
        PlayExplosionEffects();
    }
    return true;
}

// The body goes first and the hidden bit last; ReadFromSnapshot has to read them in the same order
// and width.
void vxExplodingBarrel::WriteToSnapshot(vxBitMsgDelta& msg) const {
    rigidBody.WriteToSnapshot(msg);
    msg.WriteBits(IsHidden() ? 1 : 0, 1);
}

void vxExplodingBarrel::ReadFromSnapshot(vxBitMsgDelta& msg) {
    rigidBody.ReadFromSnapshot(msg);
    // Asked before the hidden bit is read, so it speaks for the body's part of the snapshot.
    if (msg.HasChanged()) {
        RefreshVisuals();
    }
    if (msg.ReadBits(1)) {
        Hide();
    } else {
        Show();
    }
}

// Both render structures are written whole, because Restore builds new definitions from them. The
// order must match Restore field by field.
void vxExplodingBarrel::Save(vxSaveGame* savefile) const {
    savefile->WriteVec3(spawnOrigin);
    savefile->WriteMat3(spawnAxis);
    savefile->WriteInt(barrelState);
    savefile->WriteRenderHandle(particleHandle);
    savefile->WriteRenderHandle(lightHandle);
    savefile->WriteRenderEntity(particleEntity);
    savefile->WriteRenderLight(explosionLight);
    savefile->WriteInt(particleStartTime);
    savefile->WriteInt(lightStartTime);
    savefile->WriteFloat(timeSetting);
}

void vxExplodingBarrel::Restore(vxRestoreGame* savefile) {
    savefile->ReadVec3(spawnOrigin);
    savefile->ReadMat3(spawnAxis);
    savefile->ReadInt(barrelState);
    // The state comes from the save as a plain number; one outside Intact to Exploded would match
    // none of the cases in Killed and Think.
    if (barrelState < Intact || barrelState > Exploded) {
        savefile->Error("vxExplodingBarrel::Restore: invalid barrel state %d", barrelState);
    }
    savefile->ReadInt(particleHandle);
    savefile->ReadInt(lightHandle);
    savefile->ReadRenderEntity(particleEntity);
    savefile->ReadRenderLight(explosionLight);
    savefile->ReadInt(particleStartTime);
    savefile->ReadInt(lightStartTime);
    savefile->ReadFloat(timeSetting);
    // The saved handles named definitions of the world that was saved: the loaded world gets
    // its own, and a stale number is never freed later in its stead.
    if (particleHandle >= 0) {
        particleHandle = gameRenderWorld ? gameRenderWorld->AddEntityDef(&particleEntity) : -1;
    }
    if (lightHandle >= 0) {
        lightHandle = gameRenderWorld ? gameRenderWorld->AddLightDef(&explosionLight) : -1;
    }
}
