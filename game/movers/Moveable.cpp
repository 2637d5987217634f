// Moveables: spawn from the keys, impacts (sound, damage, fx), death, activation and the initial
// spline, the liquid check and the delayed wake, save games and snapshots.
#include "game/movers/Moveable.h"

#include <cmath>

#include "collision/CollisionModel.h"
#include "core/geometry/Curve.h"
#include "core/geometry/TraceModel.h"
#include "core/lib/BitMsgDelta.h"
#include "core/math/Math.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/items/EntityFx.h"
#include "game/physics/ClipModel.h"
#include "game/script/ScriptThread.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"

// Simulates loose props as rigid bodies that bounce, hurt what they hit, break and can fly along a
// starting curve. Spawn builds the embedded rigidBody from the spawn keys and makes it the
// entity's physics object; the owner lookup and the liquid check are posted as events. Think feeds
// the curve's velocities to the body, runs the base entity and then holds a locked X. Collide
// answers impacts under three separate quiet times, and activation wakes the body and starts the
// curve. Save stores the curve's start time instead of its points, and Restore rebuilds the curve
// from the keys.
const vxEventDef EV_EnableDamage("enableDamage", "f");
const vxEventDef EV_BecomeNonSolid("becomeNonSolid");
const vxEventDef EV_IsAtRest("isAtRest", nullptr, 'd');

namespace {

const vxEventDef EV_SetOwnerFromSpawnArgs("<setOwnerFromSpawnArgs>");
const vxEventDef EV_ActivateIfInWater("<activateIfInWater>");
const vxEventDef EV_ActivatePhysics("<activatePhysics>");

const int SND_CHANNEL_BODY = 3;
// Speeds along the surface normal: no bounce sound up to 80, full volume above 200.
const float BOUNCE_SOUND_MIN_SPEED = 80.0f;
const float BOUNCE_SOUND_MAX_SPEED = 200.0f;
// Quiet times in milliseconds of game time. Each has its own ready time, so a hit can do damage
// while the bounce sound is still held back.
const int BOUNCE_SOUND_QUIET_MS = 500;
const int DAMAGE_QUIET_MS = 1000;
const int COLLIDE_FX_QUIET_MS = 3500;
const int EXPLODE_REMOVE_DELAY_MS = 1000;
// Below these the flight's turn has no direction to take.
const float SPLINE_EPSILON = 1e-6f;

// Arc cosine by a four-term polynomial (Abramowitz and Stegun 4.4.45).
float PolynomialArcCos(float c) {
    // Rounding can push the cosine of two unit vectors just past 1, where the square root below
    // would take a negative number and yield NaN.
    if (c >= 1.0f) {
        return 0.0f;
    }
    if (c <= -1.0f) {
        return vxMath::Pi;
    }
    const float a = std::fabs(c);
    const float r = (1.5707288f + a * (-0.2121144f + a * (0.074261f - 0.0187293f * a))) * std::sqrt(1.0f - a);
    // The polynomial covers 0 to 1; the negative half uses acos(-x) = pi - acos(x). For c = -0.5,
    // r is about 1.047 and the result about 2.094.
    return c >= 0.0f ? r : vxMath::Pi - r;
}

// The upper bound first; a value that is no number takes the upper bound.
float Clamp(float low, float high, float value) {
    // The negated test is what catches NaN, since comparing it with anything is false; a plain
    // value > high would let it through.
    if (!(value <= high)) {
        value = high;
    }
    return value < low ? low : value;
}

bool Finite(const vxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

CLASS_DECLARATION(vxEntity, vxMoveable)
EVENT(EV_Activate, vxMoveable::Event_Activate)
EVENT(EV_BecomeNonSolid, vxMoveable::Event_BecomeNonSolid)
EVENT(EV_IsAtRest, vxMoveable::Event_IsAtRest)
EVENT(EV_EnableDamage, vxMoveable::Event_EnableDamage)
EVENT(EV_SetOwnerFromSpawnArgs, vxMoveable::Event_SetOwnerFromSpawnArgs)
EVENT(EV_ActivateIfInWater, vxMoveable::Event_ActivateIfInWater)
EVENT(EV_ActivatePhysics, vxMoveable::Event_ActivatePhysics)
END_CLASS

vxMoveable::vxMoveable()
    : collideFxReadyTime(0),
      minDamageVelocity(100.0f),
      maxDamageVelocity(200.0f),
      initialSpline(nullptr),
      initialSplineDirection(0.0f, 0.0f, 0.0f),
      explodeOnDeath(false),
      unbindOnDeath(false),
      allowStep(false),
      damageEnabled(false),
      damageReadyTime(0),
      bounceSoundReadyTime(0),
      lockedX(0.0f),
      isXlocked(false) {}

vxMoveable::~vxMoveable() {
    delete initialSpline;
    // The embedded body goes before the entity base would touch it again.
    if (PhysicsObject() == &rigidBody) {
        ReplacePhysicsObject(nullptr);
    }
}

// Fills trm from the clipmodel key, else from the model key, else with a box around the drawn
// model. className only serves the messages.
void Moveable_TraceModel(vxEntity* entity, const char* className, vxTraceModel& trm) {
    const char* clipModelName = entity->spawnArgs.GetString("clipmodel", "");
    if (!clipModelName[0]) {
        clipModelName = entity->spawnArgs.GetString("model", "");
    }
    if (collisionModelManager && collisionModelManager->TrmFromModel(clipModelName, trm)) {
        return;
    }
    vxBounds drawn;
    drawn.Clear();
    const renderEntity_t* renderEntity = entity->GetRenderEntity();
    if (renderEntity->hModel) {
        drawn = renderEntity->hModel->Bounds(renderEntity);
    }
    // Negated so that a NaN bound fails as well. The box needs a positive size on all three axes:
    // one of 16 by 16 by 0 is refused.
    if (!(drawn[1].x > drawn[0].x && drawn[1].y > drawn[0].y && drawn[1].z > drawn[0].z)) {
        gameLocal->RaiseError("%s '%s': cannot load collision model %s", className, entity->Name(), clipModelName);
    }
    gameLocal->PrintWarning("%s '%s': cannot load collision model %s; the box of its model's bounds is used", className,
                            entity->Name(), clipModelName);
    trm.SetupBox(drawn);
}

void vxMoveable::Spawn() {
    vxTraceModel trm;
    Moveable_TraceModel(this, "vxMoveable", trm);
    // Counted in quarter units: clipshrink 2 shrinks the shape by 0.5.
    const int clipShrink = spawnArgs.GetInt("clipshrink", "0");
    if (clipShrink != 0) {
        trm.Shrink(clipShrink * 0.25f);
    }

    // Values outside the range are pulled to the nearest bound, so a bouncyness of 1.5 becomes 1.
    const float density = Clamp(0.001f, 1000.0f, spawnArgs.GetFloat("density", "0.5"));
    const float friction = Clamp(0.0f, 1.0f, spawnArgs.GetFloat("friction", "0.05"));
    const float bouncyness = Clamp(0.0f, 1.0f, spawnArgs.GetFloat("bouncyness", "0.6"));
    explodeOnDeath = spawnArgs.GetBool("explode", "0");
    unbindOnDeath = spawnArgs.GetBool("unbindondeath", "0");
    collideFxName = spawnArgs.GetString("fx_collide", "");
    collideFxReadyTime = 0;
    entityFlags.takedamage = true;
    damageDefName = spawnArgs.GetString("def_damage", "");
    // With damageWhenActive set, hits do no damage until EnableDamage or its event turns it on.
    damageEnabled = !spawnArgs.GetBool("damageWhenActive", "0");
    minDamageVelocity = spawnArgs.GetFloat("minDamageVelocity", "100");
    maxDamageVelocity = spawnArgs.GetFloat("maxDamageVelocity", "200");
    damageReadyTime = 0;
    bounceSoundReadyTime = 0;
    health = spawnArgs.GetInt("health", "0");
    brokenModelName = spawnArgs.GetString("broken", "");

    // Killed swaps the broken model in, so one that cannot be loaded is reported at spawn and not
    // in the middle of play. With health 0 the check is skipped.
    if (health && brokenModelName.Length() &&
        (!renderModelManager || !renderModelManager->CheckModel(brokenModelName.c_str()))) {
        gameLocal->RaiseError("vxMoveable '%s' at (%s): cannot load broken model '%s'", Name(),
                              PhysicsObject()->GetOrigin(0).ToString(0), brokenModelName.c_str());
    }

    rigidBody.SetSelf(this);
    // The body gets its shape and density first, because the mass limits asked of it further down
    // depend on its inertia.
    rigidBody.SetClipModel(new vxClipModel(trm), density, 0, true);
    rigidBody.GetClipModel()->SetMaterial(ClipMaterial());
    // Origin and axis come from the physics object used so far. This must precede
    // ReplacePhysicsObject, after which PhysicsObject() would be rigidBody itself.
    rigidBody.SetOrigin(PhysicsObject()->GetOrigin(0));
    rigidBody.SetAxis(PhysicsObject()->GetAxis(0));
    rigidBody.SetBouncyness(bouncyness);
    // The friction key sets the third coefficient only; the other two are fixed at 0.6.
    rigidBody.SetFriction(0.6f, 0.6f, friction);
    rigidBody.SetGravity(gameLocal->GetGravity());
    rigidBody.SetContents(MOVEABLE_CONTENTS_SOLID);
    rigidBody.SetClipMask(MOVEABLE_CLIPMASK_SOLID);
    ReplacePhysicsObject(&rigidBody);

    float mass;
    // Bounded by what the body's inertia takes: a mass of 1e30 is finite, its inertia's inverse not.
    if (spawnArgs.GetFloatWithin("mass", "10", rigidBody.LightestMass(), rigidBody.HeaviestMass(), mass)) {
        rigidBody.SetMass(mass);
    }

    // With nodrop the body rests where it was placed, even in mid-air; otherwise it is sent to the
    // floor.
    if (spawnArgs.GetBool("nodrop", "0")) {
        rigidBody.PutToRest();
        const int delay = spawnArgs.GetInt("nodrop_delayms", "0");
        if (delay > 0) {
            rigidBody.DisableImpactUntilTouched(delay);
        }
    } else {
        rigidBody.DropToFloor();
    }

    // Both keys turn impacts off here, but only notPushable lasts: AcceptImpacts turns them on
    // again for a noimpact moveable once it is activated.
    if (spawnArgs.GetBool("noimpact", "0") || spawnArgs.GetBool("notPushable", "0")) {
        rigidBody.DisableImpact();
    } else if (!spawnArgs.GetBool("startDisabledInWater", "0")) {
        PostEventAfterMs(&EV_ActivateIfInWater, 0);
    }

    // Has to follow the solid contents and clip mask set above, which would otherwise overwrite
    // the nonsolid ones.
    if (spawnArgs.GetBool("nonsolid", "0")) {
        MakeNonSolid();
    }

    allowStep = spawnArgs.GetBool("allowStep", "1");
    // Recorded even when isXlocked is off; HoldLockedX is what puts the body back to this X.
    lockedX = rigidBody.GetOrigin(0).x;
    isXlocked = spawnArgs.GetBool("isXlocked", "0");
    rigidBody.SetLiquidGravityScale(spawnArgs.GetFloat("waterGravityMult", "1"));

    // The owner is looked up by name and may spawn after this entity, so the search is left to an
    // event.
    PostEventAfterMs(&EV_SetOwnerFromSpawnArgs, 0);
}

// A custom shader overrides the model's own materials; otherwise the first surface stands for the
// whole model. With neither, the result is null.
const vxMaterial* vxMoveable::ClipMaterial() const {
    if (renderEntity.customShader) {
        return renderEntity.customShader;
    }
    if (renderEntity.hModel && renderEntity.hModel->NumSurfaces() > 0) {
        return renderEntity.hModel->Surface(0)->material;
    }
    return nullptr;
}

void vxMoveable::EnableDamage(bool enable, float duration) {
    damageEnabled = enable;
    if (duration != 0.0f) {
        PostEventAfterSec1(&EV_EnableDamage, duration, enable ? 1.0f : 0.0f);
    }
}

void vxMoveable::MakeNonSolid() {
    rigidBody.SetContents(MOVEABLE_CONTENTS_NONSOLID);
    rigidBody.SetClipMask(MOVEABLE_CLIPMASK_NONSOLID);
}

// Without contents the hidden body no longer counts as solid to others. Its clip mask is left as
// it was.
void vxMoveable::Hide() {
    vxEntity::Hide();
    rigidBody.SetContents(0);
}

void vxMoveable::Show() {
    vxEntity::Show();
    // The key is checked because activation calls Show, which would otherwise turn a nonsolid
    // moveable solid.
    if (!spawnArgs.GetBool("nonsolid", "0")) {
        rigidBody.SetContents(MOVEABLE_CONTENTS_SOLID);
    }
}

bool vxMoveable::Collide(const vxTraceResult& collision, const vxVec3& velocity) {
    // The normal points away from the surface, so the sign is flipped to make an approach
    // positive. Falling at (0 0 -150) onto a floor with normal (0 0 1) gives v = 150; sliding
    // along it gives 0.
    const float v = -(velocity * collision.c.normal);
    const int now = gameLocal->time;

    if (v > BOUNCE_SOUND_MIN_SPEED && now > bounceSoundReadyTime) {
        // The square root lifts the softer hits: v = 150 gives sqrt(70 / 120), about 0.76, where a
        // straight line would give 0.58.
        const float volume =
            v > BOUNCE_SOUND_MAX_SPEED
                ? 1.0f
                : std::sqrt((v - BOUNCE_SOUND_MIN_SPEED) / (BOUNCE_SOUND_MAX_SPEED - BOUNCE_SOUND_MIN_SPEED));
        if (PlaySoundByKey("snd_bounce", SND_CHANNEL_BODY, 0, false, nullptr)) {
            SetSoundVolume(volume);
        }
        // The quiet time starts even if no sound could be played.
        bounceSoundReadyTime = now + BOUNCE_SOUND_QUIET_MS;
    }

    if (damageEnabled && damageDefName.Length() && now > damageReadyTime) {
        // With MAX_GENTITIES a power of two, the mask keeps the read inside the array even for a
        // number such as -1; the range test on the next line then discards whatever entity it
        // found.
        vxEntity* hit = gameLocal->entities[collision.c.entityNum & (MAX_GENTITIES - 1)];
        if (hit && collision.c.entityNum >= 0 && collision.c.entityNum < MAX_GENTITIES && v > minDamageVelocity) {
            // The divisor is not zero here: v is above the minimum and not above the maximum, so
            // the maximum is the larger. With 100 and 200, v = 150 gives sqrt(50) / sqrt(100),
            // about 0.71.
            const float scale = v > maxDamageVelocity ? 1.0f
                                                      : std::sqrt(v - minDamageVelocity) /
                                                            std::sqrt(maxDamageVelocity - minDamageVelocity);
            const vxVec3 dir = velocity * vxMath::RSqrt(velocity.LengthSqr());
            // The clip model's owner is passed as the attacker, while the moveable itself is the
            // inflictor. Without an owner the attacker is null.
            vxEntity* attacker = rigidBody.GetClipModel() ? rigidBody.GetClipModel()->GetOwner() : nullptr;
            hit->Damage(this, attacker, dir, damageDefName.c_str(), scale, -1);
            // Only a hit that deals damage starts this quiet time; after a slower one the next hit
            // can still hurt.
            damageReadyTime = now + DAMAGE_QUIET_MS;
        }
    }

    // The effect has no speed threshold: even a light contact starts it, then not again for 3.5
    // seconds.
    if (collideFxName.Length() && now > collideFxReadyTime) {
        vxEntityFx::StartFxOnEntity(collideFxName.c_str(), &collision.c.point, nullptr, this, false, false, -1);
        collideFxReadyTime = now + COLLIDE_FX_QUIET_MS;
    }
    return false;
}

void vxMoveable::Killed(vxEntity*, vxEntity*, int, const vxVec3&, int) {
    if (unbindOnDeath) {
        Unbind();
    }
    if (brokenModelName.Length()) {
        SetModel(brokenModelName.c_str());
    }
    // A broken model outranks the explode key: the wreck stays in the world. Without one, the
    // entity is removed a second after death.
    if (explodeOnDeath && !brokenModelName.Length()) {
        PostEventAfterMs(&EV_ImmediateRemove, EXPLODE_REMOVE_DELAY_MS);
    }
    if (renderEntity.gui[0]) {
        renderEntity.gui[0] = nullptr;
    }
    ActivateTargets(this);
    entityFlags.takedamage = false;
}

// Impacts are turned on through this method by each event that wakes the moveable, so notPushable
// holds for all of them.
void vxMoveable::AcceptImpacts() {
    if (!spawnArgs.GetBool("notPushable", "0")) {
        rigidBody.EnableImpact();
    }
}

void vxMoveable::Event_Activate(vxEntity*) {
    Show();
    AcceptImpacts();
    rigidBody.Activate();

    struct VelocityKeys {
        const char* key;
        const char* delayKey;
        const vxEventDef* event;
        bool linear;
    };
    // The events are looked up by name. One that is not found loses only its delayed case, since
    // undelayed velocities go straight to the body.
    const VelocityKeys keys[] = {
        {"init_velocity", "init_velocityDelay", vxEventDef::FindEvent("setLinearVelocity"), true},
        {"init_avelocity", "init_avelocityDelay", vxEventDef::FindEvent("setAngularVelocity"), false}};
    for (const VelocityKeys& k : keys) {
        vxVec3 velocity;
        spawnArgs.GetVector(k.key, "0 0 0", velocity);
        const float delay = spawnArgs.GetFloat(k.delayKey, "0");
        // A missing key reads as zero and is still set when there is no delay, so activation
        // replaces the velocity the body had.
        if (delay == 0.0f) {
            if (k.linear) {
                rigidBody.SetLinearVelocity(velocity);
            } else {
                rigidBody.SetAngularVelocity(velocity);
            }
        } else if (k.event) {
            PostEventAfterSec1(k.event, delay, velocity);
        }
    }
    StartInitialSpline(gameLocal->time);
}

// Lays the curve out from startTime, replacing any curve already there. Activation passes the
// present time, Restore the saved one.
void vxMoveable::StartInitialSpline(int startTime) {
    delete initialSpline;
    initialSpline = CurveFromSpawnArgs();
    const int splineTime = spawnArgs.GetInt("initialSplineTime", "300");
    if (initialSpline) {
        const int n = initialSpline->NumValues();
        // Points are spread evenly: 4 points over 300 ms give a step of 100, and with startTime
        // 5000 they fall at 5000, 5100, 5200 and 5300. A single point gets step 0 instead of a
        // division by zero.
        const float step = n > 1 ? static_cast<float>(splineTime) / static_cast<float>(n - 1) : 0.0f;
        for (int i = 0; i < n; i++) {
            initialSpline->SetTimeAt(i, i * step);
        }
        if (n > 0) {
            initialSpline->ShiftTime(static_cast<float>(startTime) - initialSpline->TimeAt(0));
        }
        const vxVec3 d = initialSpline->GetCurrentFirstDerivative(static_cast<float>(startTime));
        const vxMat3& axis = rigidBody.GetAxis(0);
        // The dot products with the axis rows express the starting tangent in the body's own
        // space, so that FollowInitialSpline can turn it with the body.
        initialSplineDirection.Set(axis[0] * d, axis[1] * d, axis[2] * d);
        initialSplineDirection.Normalize();
    }
    // Set even without a curve; Think then finds nothing to follow and clears it again.
    SetActivityFlags(THINK_LOGIC);
}

// Returns true while the curve steers the body. At the end the curve is deleted and the velocities
// are left alone, so the body flies on with the last ones.
bool vxMoveable::FollowInitialSpline() {
    if (!initialSpline) {
        return false;
    }
    const float t = static_cast<float>(gameLocal->time);
    const int n = initialSpline->NumValues();
    if (n == 0 || t >= initialSpline->TimeAt(n - 1)) {
        delete initialSpline;
        initialSpline = nullptr;
        return false;
    }
    const vxVec3 p = initialSpline->GetCurrentValue(t);
    // Sets the speed that closes the gap to the curve in a sixtieth of a second: 2 units away
    // gives 120 units per second.
    rigidBody.SetLinearVelocity((p - rigidBody.GetOrigin(0)) * 60.0f);

    const vxVec3 d = initialSpline->GetCurrentFirstDerivative(t);
    // w is where the side that faced along the curve at the start points now, and d is the curve's
    // present heading. Their cross product is the axis that turns one towards the other.
    const vxVec3 w = initialSplineDirection * rigidBody.GetAxis(0);
    vxVec3 a = w.Cross(d);
    const float dLength = d.Length();
    const float aLength = a.Length();
    // A standing curve or a direction along it gives no axis to turn about.
    if (dLength < SPLINE_EPSILON || aLength < SPLINE_EPSILON || !Finite(a)) {
        // Zeroed so that the turn set on an earlier frame does not go on.
        rigidBody.SetAngularVelocity(vxVec3(0.0f, 0.0f, 0.0f));
        return true;
    }
    a *= 1.0f / aLength;
    // w has unit length already, so dividing by dLength is enough to get the cosine. The angle is
    // then scaled by 60 like the offset above: 0.1 becomes 6.
    const float theta = PolynomialArcCos((w * d) / dLength);
    rigidBody.SetAngularVelocity(a * (theta * 60.0f));
    return true;
}

// Corrects the origin only and leaves the velocity alone, so it has to be repeated on each Think.
void vxMoveable::HoldLockedX() {
    if (isXlocked) {
        vxVec3 origin = rigidBody.GetOrigin(0);
        origin.x = lockedX;
        rigidBody.SetOrigin(origin);
    }
}

void vxMoveable::Think() {
    // At rest with nothing to show: the game would not have called it, and most crates are.
    if (!thinkFlags && !isXlocked) {
        return;
    }
    // The curve's velocities must be set before the base Think and X held after it, so that the
    // lock undoes that frame's drift. Once the curve is over, the flag is cleared and the moveable
    // can go idle.
    if ((thinkFlags & THINK_LOGIC) && !FollowInitialSpline()) {
        ClearActivityFlags(THINK_LOGIC);
    }
    vxEntity::Think();
    HoldLockedX();
}

void vxMoveable::Event_IsAtRest() { vxThread::ReturnInt(rigidBody.IsAtRest() ? 1 : 0); }

void vxMoveable::Event_EnableDamage(float enable) { damageEnabled = enable != 0.0f; }

void vxMoveable::Event_SetOwnerFromSpawnArgs() {
    if (const vxKeyValue* kv = spawnArgs.FindKey("owner")) {
        vxEntity* owner = gameLocal->FindEntityByName(kv->GetValue().c_str());
        ProcessEventNow1(vxEventDef::FindEvent("setOwner"), vxEventArg(static_cast<const vxEntity*>(owner)));
    }
}

void vxMoveable::Event_ActivateIfInWater() {
    // Outside liquid the moveable stays as Spawn left it.
    if (rigidBody.CheckLiquid() == 0.0f) {
        return;
    }
    Show();
    AcceptImpacts();
    // A body already floating must not be snapped to the floor under the liquid.
    rigidBody.CancelDropToFloor();
    rigidBody.Activate();
}

// Wakes the moveable as Event_Activate does, but without the velocity keys and the curve.
void vxMoveable::Event_ActivatePhysics() {
    gameLocal->Print("'%s': Event_ActivatePhysics\n", Name());
    Show();
    AcceptImpacts();
    rigidBody.Activate();
}

void vxMoveable::WriteToSnapshot(vxBitMsgDelta& msg) const { rigidBody.WriteToSnapshot(msg); }

void vxMoveable::ReadFromSnapshot(vxBitMsgDelta& msg) {
    rigidBody.ReadFromSnapshot(msg);
    // Visuals are refreshed only when the snapshot differed, which spares moveables that did not
    // change.
    if (msg.HasChanged()) {
        RefreshVisuals();
    }
}

// Restore must read the same fields in the same order.
void vxMoveable::Save(vxSaveGame* savefile) const {
    savefile->WriteString(brokenModelName.c_str());
    savefile->WriteString(damageDefName.c_str());
    savefile->WriteString(collideFxName.c_str());
    savefile->WriteInt(collideFxReadyTime);
    savefile->WriteFloat(minDamageVelocity);
    savefile->WriteFloat(maxDamageVelocity);
    savefile->WriteBool(explodeOnDeath);
    savefile->WriteBool(unbindOnDeath);
    savefile->WriteBool(allowStep);
    savefile->WriteBool(damageEnabled);
    savefile->WriteInt(damageReadyTime);
    savefile->WriteInt(bounceSoundReadyTime);
    const bool flying = initialSpline && initialSpline->NumValues() > 0;
    // -1 marks that there is no curve to resume. Otherwise the time of its first point is enough,
    // as the spacing follows from the spawn keys.
    savefile->WriteInt(flying ? vxMath::FloatToIntSat(initialSpline->TimeAt(0)) : -1);
    savefile->WriteVec3(initialSplineDirection);
    savefile->WriteStaticObject(rigidBody);
    savefile->WriteBool(isXlocked);
    savefile->WriteFloat(lockedX);
}

void vxMoveable::Restore(vxRestoreGame* savefile) {
    savefile->ReadString(brokenModelName);
    savefile->ReadString(damageDefName);
    savefile->ReadString(collideFxName);
    savefile->ReadInt(collideFxReadyTime);
    savefile->ReadFloat(minDamageVelocity);
    savefile->ReadFloat(maxDamageVelocity);
    savefile->ReadBool(explodeOnDeath);
    savefile->ReadBool(unbindOnDeath);
    savefile->ReadBool(allowStep);
    savefile->ReadBool(damageEnabled);
    savefile->ReadInt(damageReadyTime);
    savefile->ReadInt(bounceSoundReadyTime);
    int splineStart;
    savefile->ReadInt(splineStart);
    savefile->ReadVec3(initialSplineDirection);
    delete initialSpline;
    initialSpline = nullptr;
    if (splineStart != -1) {
        // The points and the duration come from the spawn keys, so spawnArgs must be filled in by
        // now.
        StartInitialSpline(splineStart);
    }
    savefile->ReadStaticObject(rigidBody);
    // Points the entity back at its embedded body, which the destructor's test also relies on.
    StorePhysicsObject(&rigidBody);
    savefile->ReadBool(isXlocked);
    savefile->ReadFloat(lockedX);
}
