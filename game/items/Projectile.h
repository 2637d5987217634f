// vxProjectile, the base of everything fired: spawned from its definition, prepared at a start
// point and direction, launched, then flown by its rigid body until it bounces, detonates,
// fizzles or is removed. Launch and flight live in ProjectileLaunch.cpp, impact and detonation in
// ProjectileImpact.cpp, snapshots, network events and save games in ProjectileNet.cpp.
#ifndef VX_GAME_ITEMS_PROJECTILE_H
#define VX_GAME_ITEMS_PROJECTILE_H

#include "game/entities/Entity.h"
#include "game/physics/Force_Constant.h"
#include "game/physics/Physics_RigidBody.h"

extern const vxEventDef EV_Explode;
extern const vxEventDef EV_Fizzle;
extern const vxEventDef EV_RadiusDamage;
extern const vxEventDef EV_GetProjectileState;

class vxDeclParticle;
class vxTracerEffect;
struct vxTraceResult;

// What a shot draws behind its projectile, which owns it: a stretched or moving tracer, drawn
// as a beam with a beam skin, or a rail beam from the muzzle. value is the stretch ratio of a
// stretched tracer and the speed of a moving one; distance is the moving tracer's way.
struct vxLaunchEffect {
    enum kind_t { TRACER, SPEED_TRACER, BEAM_TRACER, BEAM_SPEED_TRACER, RAIL_BEAM };
    kind_t kind = TRACER;
    float value = 0.0f;
    float distance = 0.0f;
    vxVec3 launchPoint;
    vxVec3 barrelPoint;  // the muzzle for a rail beam
    vxMat3 axis;
};

class vxProjectile : public vxEntity {
public:
    CLASS_PROTOTYPE(vxProjectile);

    enum projectileState_t { SPAWNED = 0, CREATED = 1, LAUNCHED = 2, FIZZLED = 3, EXPLODED = 4 };
    // The in-memory flag bits; the save game stores them in reversed bit order.
    enum {
        FLAG_CAMERA_FUSE = 0x04,
        FLAG_OWN_WOUND = 0x08,
        FLAG_RANDOM_SPIN = 0x20,
        FLAG_DETONATE_ON_ACTOR = 0x40,
        FLAG_DETONATE_ON_WORLD = 0x80
    };
    // Entity network event of the impact effect.
    enum { EVENT_DAMAGE_EFFECT = EVENT_MAXEVENTS };
    // Contents and clip masks of the flight.
    enum {
        CONTENTS_PROJECTILE = 0x200,
        CLIP_PROJECTILE = 0xA01,
        CLIP_NO_CONTENTS = 0x801,
        CLIP_FRIENDLY_FIRE = 0x301,
        CONTENTS_RENDERMODEL = 0x800
    };

    vxProjectile();
    ~vxProjectile() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    // Places the projectile at start along dir for owner; it is then Created.
    virtual void PrepareLaunch(vxEntity* owner, const vxVec3& start, const vxVec3& dir);
    virtual void Launch(const vxVec3& start, const vxVec3& dir, const vxVec3& pushVelocity, float timeSinceFire,
                        float launchPower, float dmgPower);
    // The launcher's tracer choice: the matching tracer is made and owned from then on.
    virtual void SetLaunchEffect(const vxLaunchEffect& effect);
    // Takes ownership of a tracer made elsewhere; the old one is deleted.
    void SetTracerEffect(vxTracerEffect* tracer);
    vxTracerEffect* TracerEffect() const { return tracerEffect; }

    // Path prediction keys of a projectile definition (the world gravity is not read).
    static vxVec3 GetVelocityKey(const vxDict& projectile);
    static vxVec3 GetGravityKey(const vxDict& projectile);

    void Think() override;
    void ClientThink() override;
    void FreeLightDef() override;
    bool Collide(const vxTraceResult& collision, const vxVec3& velocity) override;
    void Killed(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location) override;

    virtual void Explode(const vxTraceResult& collision, vxEntity* ignore);
    void Fizzle();
    // A client's detonation test against the definition; draws the impact when asked.
    bool CheckDetonation(const vxDict& def, const vxTraceResult& collision, const vxVec3& velocity,
                         bool addDamageEffect);
    // The impact sound of the hit surface on soundEnt and the wound decal.
    static void DefaultDamageEffect(vxEntity* soundEnt, const vxDict& def, const vxTraceResult& collision,
                                    const vxVec3& velocity);
    void AddDefaultDamageEffect(const vxTraceResult& collision, const vxVec3& velocity);
    void RailgunDamage(const vxVec3& end, const vxVec3& dir, const vxVec3& velocity, const char* damageDefName);
    // A network client's own impact of an instant-hit shot, from the projectile definition and
    // the shot's trace; nothing is spawned.
    static void ClientImpact(vxEntity* weapon, const vxDict& projectileDef, const vxTraceResult& collision);

    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;
    bool ClientReceiveEvent(int event, int time, const vxBitMsg& msg) override;

    // The record a detonation without contact passes: at the origin, facing up, touching
    // nothing.
    vxTraceResult SynthesisedCollision() const;
    // The body's axis for a flight along dir: its third row points along dir.
    static vxMat3 LaunchFrame(const vxVec3& dir);
    // The flag byte as the save game stores it, and back.
    static unsigned char FlagsToSaveByte(int flags);
    static int FlagsFromSaveByte(unsigned char byte);

    int State() const { return state; }
    int Flags() const { return projectileFlags; }
    vxEntity* Owner() const { return owner.GetEntity(); }
    int OwnerHandle() const { return owner.GetSpawnId(); }
    float Thrust() const { return thrust; }
    int ThrustEnd() const { return thrustEnd; }
    float DamageScale() const { return damageScale; }
    int LightHandle() const { return lightHandle; }
    int LightEndTime() const { return lightEndTime; }
    const renderLight_t& Light() const { return light; }
    const vxPhysics_RigidBody& Body() const { return physicsObj; }
    vxPhysics_RigidBody& Body() { return physicsObj; }
    bool FullPhysicsSync() const { return fullPhysicsSync; }

protected:
    vxEntityPtr<vxEntity> owner;
    int projectileFlags;
    vxTracerEffect* tracerEffect;  // owned
    float thrust;
    int thrustEnd;
    float damageScale;
    renderLight_t light;
    int lightHandle;
    vxVec3 lightOffset;
    int lightStartTime;
    int lightEndTime;
    vxVec3 lightColor;
    vxForce_Constant thrustForce;
    vxPhysics_RigidBody physicsObj;
    const vxDeclParticle* flySmoke;
    int flySmokeTime;
    int state;
    bool fullPhysicsSync;
    const vxDict* damageDef;  // not owned; the definition named by "def_damage"
    vxStr damageDefName;

private:
    void SetFlag(int flag, bool on);
    void StartFlightSound(const vxDict& damage);
    void StartFlySmoke();
    void UpdateFlySmoke();
    void UpdateLight();
    void AutoCameraFuse();
    void EndFlight();
    // Collide's bounce: false when the projectile bounces on.
    bool Bounce(const vxVec3& velocity);
    // Shows the explosion's model; false without one.
    bool ExplosionModel(const vxTraceResult& collision);
    void ExplosionLight();
    void ExplosionTracer();
    int SplashAfterExplosion(vxEntity* ignore, int removeTime);
    void ThrowPieces(const char* defKey, float spread, float lift, float liftBase, const char* error, int count);
    // The damage of one direct hit on ent, with the player owner's bookkeeping.
    void DamageHit(vxEntity* ent, const vxVec3& dir, const char* name, int clipId, bool countHit);
    void ImpactEffect(vxEntity* ent, const vxTraceResult& collision, const vxVec3& velocity, const char* name);
    const vxDict& DamageDict() const { return damageDef ? *damageDef : spawnArgs; }
    void StepTowardsState(int newState);

    void Event_Explode();
    void Event_Fizzle();
    void Event_RadiusDamage(vxEntity* ignore);
    void Event_Touch(vxEntity* other, vxTraceResult* trace);
    void Event_GetProjectileState();
};

// Surface type names by the low four bits of a material's surface flags; no material is
// "metal".
const char* ProjectileSurfaceType(const vxMaterial* material);
// True for an actor, or an attachment whose body is one.
bool HitsActor(const vxEntity* ent);

#endif
