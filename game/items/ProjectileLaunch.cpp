// The projectile's record, construction, launch and flight: thrust, the smoke trail, the light,
// the tracer and the camera fuse.
#include <cmath>
#include <cstring>

#include "core/math/Angles.h"
#include "framework/decls/DeclManager.h"
#include "framework/decls/DeclParticle.h"
#include "game/SysCvar.h"
#include "game/ai/AI.h"
#include "game/entities/EntityKey.h"
#include "game/entities/SmokeParticles.h"
#include "game/gamesys/GameTime.h"
#include "game/items/Projectile.h"
#include "game/items/Tracer.h"
#include "game/physics/ClipModel.h"
#include "game/player/Player.h"
#include "game/script/ScriptThread.h"

// Carries a projectile from spawn through launch and flight until its end is queued. Spawn gives
// it an inert body; PrepareLaunch records the owner, places the body and resets light and damage
// state; Launch then reads that owner, fills in mass, gravity, contents and velocity from the
// spawn keys and, except on a client, posts the event that will end it. Think applies thrust,
// steps the physics and then brings tracer, smoke and light up to the body's new position. The
// camera fuse can end the flight early through EndFlight, which replaces the pending fuse event
// with an immediate one.
const vxEventDef EV_Explode("<explode>", nullptr);
const vxEventDef EV_RadiusDamage("<radiusdmg>", "e");
const vxEventDef EV_GetProjectileState("getProjectileState", nullptr, 'd');

namespace {

// The launch keys, hashed once: a launch reads some thirty of them.
const vxDictKey THRUST_KEY("thrust");
const vxDictKey THRUST_END_KEY("thrust_end");
const vxDictKey LINEAR_FRICTION_KEY("linear_friction");
const vxDictKey ANGULAR_FRICTION_KEY("angular_friction");
const vxDictKey CONTACT_FRICTION_KEY("contact_friction");
const vxDictKey BOUNCE_KEY("bounce");
const vxDictKey MASS_KEY("mass");
const vxDictKey GRAVITY_KEY("gravity");
// In seconds, counted from the moment of firing. A value that is not above zero means no fuse, and
// Launch then schedules a plain removal instead.
const vxDictKey FUSE_KEY("fuse");
const vxDictKey DETONATE_ON_WORLD_KEY("detonate_on_world");
const vxDictKey DETONATE_ON_ACTOR_KEY("detonate_on_actor");
const vxDictKey RANDOM_SHADER_SPIN_KEY("random_shader_spin");
const vxDictKey AUTO_CAMERA_FUSE_KEY("autoCameraFuse");
const vxDictKey ANGULAR_VELOCITY_KEY("angular_velocity");
// Launch takes only the length of this vector as the speed; the heading comes from the direction
// passed in.
const vxDictKey VELOCITY_KEY("velocity");
const vxDictKey RAILGUN_KEY("railgun");
const vxDictKey DETONATE_ON_TRIGGER_KEY("detonate_on_trigger");
const vxDictKey NO_CONTENTS_KEY("no_contents");
const vxDictKey FRIENDLY_FIRE_KEY("friendly_fire");
const vxDictKey DEF_DAMAGE_KEY("def_damage");
// In milliseconds, unlike the fuse, and read only when there is no fuse.
const vxDictKey REMOVE_TIME_KEY("remove_time");
const vxDictKey DETONATE_ON_FUSE_KEY("detonate_on_fuse");
const vxDictKey TRACERS_KEY("tracers");
const vxDictKey SND_TRACER_KEY("snd_tracer");
const vxDictKey SND_FLY_KEY("snd_fly");
const vxDictKey LAUNCH_FROM_BARREL_KEY("launchFromBarrel");
const vxDictKey SMOKE_FLY_KEY("smoke_fly");
const vxDictKey LIGHT_SHADER_KEY("mtr_light_shader");
const vxDictKey LIGHT_OFFSET_KEY("light_offset");
const vxDictKey RESET_TIME_OFFSET_KEY("reset_time_offset");
const vxDictKey NET_FULL_PHYSICS_KEY("net_fullphysics");

// The last velocity text read and its vector: the projectiles of one definition share the text,
// and one text always parses to the same bits.
struct vxParsedVelocity {
    char text[64];
    vxVec3 value;
};
// One slot for all callers, without a lock, so calls to VelocityKey must not overlap. Text and
// value have to change together, or a later match would return the wrong vector.
vxParsedVelocity lastVelocity = {{'\0'}, vxVec3(0.0f, 0.0f, 0.0f)};

vxVec3 VelocityKey(const vxDict& args) {
    const vxKeyValue* kv = args.FindKey(VELOCITY_KEY);
    if (!kv) {
        return vxVec3(0.0f, 0.0f, 0.0f);
    }
    const vxStr& text = kv->GetValue();
    // The slot holds 63 characters and the terminator. Longer text is parsed afresh on each call
    // and leaves the slot as it was.
    if (text.Length() >= static_cast<int>(sizeof(lastVelocity.text))) {
        return vxDict::VectorValue(text.c_str());
    }
    // An empty slot text means nothing is stored yet. Without the second test an empty key value
    // would match the initial slot and be answered without ever being parsed.
    if (strcmp(text.c_str(), lastVelocity.text) != 0 || !lastVelocity.text[0]) {
        lastVelocity.value = vxDict::VectorValue(text.c_str());
        memcpy(lastVelocity.text, text.c_str(), static_cast<size_t>(text.Length()) + 1);
    }
    return lastVelocity.value;
}

bool FiniteVector(const vxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Keys whose default is "0 0 0": a missing one is zero without parsing the default. One that is
// not finite is read again through the entity's getter, which warns and gives the default.
void KeyVectorOrZero(const vxSpawnArgs& args, const vxDictKey& key, vxVec3& out) {
    if (const vxKeyValue* kv = args.FindKey(key)) {
        out = vxDict::VectorValue(kv->GetValue().c_str());
        // Text can parse to an infinity or a NaN, which would spread through every position
        // computed from it.
        if (!FiniteVector(out)) {
            args.GetVector(key.Text(), "0 0 0", out);
        }
    } else {
        out.Set(0.0f, 0.0f, 0.0f);
    }
}

void KeyAnglesOrZero(const vxSpawnArgs& args, const vxDictKey& key, vxAngles& out) {
    if (const vxKeyValue* kv = args.FindKey(key)) {
        out = vxDict::AnglesValue(kv->GetValue().c_str());
        if (!std::isfinite(out.pitch) || !std::isfinite(out.yaw) || !std::isfinite(out.roll)) {
            args.GetAngles(key.Text(), "0 0 0", out);
        }
    } else {
        out.Zero();
    }
}

// The projectile's own velocity key: the shared reading, checked as the entity's keys are.
vxVec3 OwnVelocityKey(const vxSpawnArgs& args) {
    // The slot keeps the raw parse, finite or not, so the check runs on each call and corrects
    // only this local copy.
    vxVec3 velocity = VelocityKey(args);
    if (!FiniteVector(velocity)) {
        args.GetVector(VELOCITY_KEY.Text(), "0 0 0", velocity);
    }
    return velocity;
}

}  // namespace

CLASS_DECLARATION(vxEntity, vxProjectile)
EVENT(EV_Explode, vxProjectile::Event_Explode)
EVENT(EV_Fizzle, vxProjectile::Event_Fizzle)
EVENT(EV_Touch, vxProjectile::Event_Touch)
EVENT(EV_RadiusDamage, vxProjectile::Event_RadiusDamage)
EVENT(EV_GetProjectileState, vxProjectile::Event_GetProjectileState)
END_CLASS

vxProjectile::vxProjectile()
    : projectileFlags(0),
      tracerEffect(nullptr),
      thrust(0.0f),
      thrustEnd(0),
      damageScale(1.0f),
      light{},
      lightHandle(-1),
      lightOffset(0.0f, 0.0f, 0.0f),
      lightStartTime(0),
      lightEndTime(0),
      lightColor(0.0f, 0.0f, 0.0f),
      flySmoke(nullptr),
      flySmokeTime(0),
      state(SPAWNED),
      fullPhysicsSync(false),
      damageDef(nullptr) {
    entityFlags.networkSync = true;
}

vxProjectile::~vxProjectile() {
    StopSound(0, false);
    FreeLightDef();
    delete tracerEffect;
    tracerEffect = nullptr;
    // The body goes before the entity base, which clears its own object's contacts.
    if (physics == &physicsObj) {
        this->physicsObj.ClearContacts();
        // physicsObj is a member, so it is destroyed before the base destructor runs. The entity
        // has to be pointed at its default object first, or the base would work on a dead body.
        StorePhysicsObject(&defaultPhysicsObj);
    }
}

void vxProjectile::Spawn() {
    physicsObj.SetSelf(this);
    // Only a trace model has a mass; without one the body flies through everything.
    const vxClipModel* current = PhysicsObject() ? PhysicsObject()->GetClipModel() : nullptr;
    // The shape is copied from the physics object the entity has at this point, so this must come
    // before ReplacePhysicsObject below. Launch sets the real mass later.
    if (current && current->IsTraceModel()) {
        physicsObj.SetClipModel(new vxClipModel(current), 1.0f);
    }
    // With no contents, no clip mask and no motion the body stays inert until Launch gives it all
    // three.
    physicsObj.SetContents(0);
    physicsObj.SetClipMask(0);
    physicsObj.PutToRest();
    physicsObj.SetLiquidGravityScale(spawnArgs.GetFloat("waterGravityMult", "1"));
    ReplacePhysicsObject(&physicsObj);
}

vxMat3 vxProjectile::LaunchFrame(const vxVec3& dir) {
    // Turns the frame so that row 2, not row 0, points along the flight; Launch relies on this
    // when it multiplies frame[2] by the speed. For dir (1, 0, 0) the rows become (0, 0, -1), (0,
    // 1, 0) and (1, 0, 0). The minus sign keeps the frame right-handed.
    const vxMat3 f = dir.ToMat3();
    vxMat3 axis;
    axis[0] = -f[2];
    axis[1] = f[1];
    axis[2] = f[0];
    return axis;
}

// Returns the parsed vector as it is, without the finite check that OwnVelocityKey adds for
// Launch.
vxVec3 vxProjectile::GetVelocityKey(const vxDict& projectile) { return VelocityKey(projectile); }

vxVec3 vxProjectile::GetGravityKey(const vxDict& projectile) {
    // Points straight down the z axis whatever the world's gravity is, while Launch follows the
    // world's direction. The two agree only where gravity points along negative z.
    return vxVec3(0.0f, 0.0f, -projectile.GetFloat(GRAVITY_KEY));
}

// Clears as well as sets, so a second launch does not inherit flags from the first.
void vxProjectile::SetFlag(int flag, bool on) {
    if (on) {
        projectileFlags |= flag;
    } else {
        projectileFlags &= ~flag;
    }
}

void vxProjectile::PrepareLaunch(vxEntity* newOwner, const vxVec3& start, const vxVec3& dir) {
    Unbind();
    physicsObj.SetOrigin(start);
    physicsObj.SetAxis(LaunchFrame(dir));
    if (vxClipModel* clip = physicsObj.GetClipModel()) {
        clip->SetOwner(newOwner);
    }
    owner = newOwner;

    // Starts from a zeroed light. The radius is filled in only when a light shader is named, and a
    // zero radius is what makes UpdateLight do nothing.
    light = renderLight_t{};
    const char* shader = spawnArgs.GetString(LIGHT_SHADER_KEY, "");
    if (*shader) {
        light.shader = declManager ? declManager->FindMaterial(shader, false) : nullptr;
        light.pointLight = true;
        const float radius = spawnArgs.GetFloat("light_radius", "0");
        light.lightRadius = vxVec3(radius, radius, radius);
        vxVec3 color;
        spawnArgs.GetVector("light_color", "1 1 1", color);
        light.shaderParms[0] = color.x;
        light.shaderParms[1] = color.y;
        light.shaderParms[2] = color.z;
        light.shaderParms[3] = 1.0f;
    }
    KeyVectorOrZero(spawnArgs, LIGHT_OFFSET_KEY, lightOffset);
    lightStartTime = lightEndTime = 0;
    damageScale = 1.0f;
    flySmokeTime = 0;
    damageDef = nullptr;
    damageDefName.Clear();
    if (spawnArgs.GetBool(RESET_TIME_OFFSET_KEY)) {
        // The offset is in seconds and negative: launched at 2500 ms it is -2.5, so shader time
        // plus offset starts from zero at launch.
        renderEntity.shaderParms[SHADERPARM_TIMEOFFSET] = -static_cast<float>(gameLocal->time) * 0.001f;
    }
    RefreshVisuals();
    state = CREATED;
    if (spawnArgs.GetBool(NET_FULL_PHYSICS_KEY)) {
        fullPhysicsSync = true;
    }
}

void vxProjectile::Launch(const vxVec3& start, const vxVec3& dir, const vxVec3& pushVelocity, float timeSinceFire,
                          float launchPower, float dmgPower) {
    vxEntity* shooter = owner.GetEntity();
    // Follows a shooter that is not a player; with a player or no shooter it is false.
    cinematic = shooter && !shooter->IsOfClass(vxPlayer::Type) ? shooter->cinematic : false;

    const float thrustKey = spawnArgs.GetFloat(THRUST_KEY);
    const float thrustTime = spawnArgs.GetFloat(THRUST_END_KEY);
    const float linearFriction = spawnArgs.GetFloat(LINEAR_FRICTION_KEY);
    const float angularFriction = spawnArgs.GetFloat(ANGULAR_FRICTION_KEY);
    const float contactFriction = spawnArgs.GetFloat(CONTACT_FRICTION_KEY);
    const float bounce = spawnArgs.GetFloat(BOUNCE_KEY);
    const float mass = spawnArgs.GetFloat(MASS_KEY);
    const float gravityKey = spawnArgs.GetFloat(GRAVITY_KEY);
    const float fuse = spawnArgs.GetFloat(FUSE_KEY);
    SetFlag(FLAG_DETONATE_ON_WORLD, spawnArgs.GetBool(DETONATE_ON_WORLD_KEY));
    SetFlag(FLAG_DETONATE_ON_ACTOR, spawnArgs.GetBool(DETONATE_ON_ACTOR_KEY));
    SetFlag(FLAG_RANDOM_SPIN, spawnArgs.GetBool(RANDOM_SHADER_SPIN_KEY));
    SetFlag(FLAG_CAMERA_FUSE, spawnArgs.GetBool(AUTO_CAMERA_FUSE_KEY));
    vxAngles angularVelocity;
    KeyAnglesOrZero(spawnArgs, ANGULAR_VELOCITY_KEY, angularVelocity);
    damageScale = dmgPower;
    // A velocity of "300 400 0" has length 500, so with a launch power of 2 the speed is 1000.
    const float speed = OwnVelocityKey(spawnArgs).Length() * launchPower;

    // Written as a negated test so that a NaN is refused along with zero and negative values.
    if (!(mass > 0.0f)) {
        gameLocal->RaiseError("Invalid mass on '%s'\n", EntityDefName());
    }
    // Scaled by mass so that the key acts as an acceleration: a key of 10 on a mass of 5 gives a
    // force of 50, and a heavier projectile gains speed just as fast.
    thrust = thrustKey * mass;
    thrustEnd = vxGameTime::TimeAfter(gameLocal->time, thrustTime);
    lightStartTime = lightEndTime = 0;
    if (health) {
        entityFlags.takedamage = true;
    }

    // Keeps the direction of the world's gravity and takes the strength from the key. World
    // gravity (0, 0, -1000) with a key of 200 gives (0, 0, -200).
    vxVec3 gravity = gameLocal->GetGravity();
    gravity *= vxMath::RSqrt(gravity.LengthSqr());
    gravity *= gravityKey;

    Unbind();
    const vxMat3 frame = LaunchFrame(dir);

    int contents;
    int clipMask;
    // A railgun shot has no contents and ignores the trigger and no_contents keys. Its start point
    // is also written back to the spawn args as text with two decimals.
    if (spawnArgs.GetBool(RAILGUN_KEY)) {
        contents = 0;
        clipMask = 1;
        spawnArgs.Set("origin", start.ToString(2));
    } else {
        contents = spawnArgs.GetBool(DETONATE_ON_TRIGGER_KEY) ? 0x1000 : 0;
        if (spawnArgs.GetBool(NO_CONTENTS_KEY)) {
            clipMask = CLIP_NO_CONTENTS;
        } else {
            contents |= CONTENTS_PROJECTILE;
            clipMask = CLIP_PROJECTILE;
        }
    }

    physicsObj.SetMass(mass);
    physicsObj.SetFriction(linearFriction, angularFriction, contactFriction);
    if (contactFriction == 0.0f) {
        physicsObj.NoContact();
    }
    physicsObj.SetBouncyness(bounce);
    physicsObj.SetGravity(gravity);
    // For a monster whose own args set friendly_fire, only the clip mask is replaced; the contents
    // and mask worked out above are not applied.
    if (shooter && vxAI::IsMonster(shooter) && shooter->spawnArgs.GetBool(FRIENDLY_FIRE_KEY)) {
        physicsObj.SetClipMask(CLIP_FRIENDLY_FIRE);
        RefreshVisuals();
    } else {
        physicsObj.SetContents(contents);
        physicsObj.SetClipMask(clipMask);
    }

    // The push velocity is added after scaling, so launch power does not affect it.
    physicsObj.SetLinearVelocity(frame[2] * speed + pushVelocity);
    // The key gives the spin relative to the projectile; multiplying by the frame turns it into
    // world space.
    physicsObj.SetAngularVelocity(angularVelocity.ToAngularVelocity() * frame);
    physicsObj.SetOrigin(start);
    physicsObj.SetAxis(frame);

    // The thrust acts at the lowest x of the bounds, centred on the other two axes, so it depends
    // on the clip model already being in place.
    thrustForce.SetPosition(&physicsObj, 0, vxVec3(physicsObj.GetBounds()[0].x, 0.0f, 0.0f));

    damageDefName = spawnArgs.GetString(DEF_DAMAGE_KEY, "");
    damageDef = nullptr;
    if (damageDefName.Length() != 0) {
        damageDef = gameLocal->LookupEntityDefDict(damageDefName.c_str(), true);
    }

    // A client posts no ending events of its own.
    if (!gameLocal->isClient) {
        if (!(fuse > 0.0f)) {
            RunPhysics();
            PostEventAfterMs(&EV_ImmediateRemove, spawnArgs.GetInt(REMOVE_TIME_KEY, "1500"));
        } else {
            // Time already spent since firing is taken off the fuse: 2.0 s with 0.5 s gone leaves
            // 1.5 s. The clamp makes an overdue fuse go off with no delay instead of a negative
            // one.
            const float delay = std::max(0.0f, fuse - timeSinceFire);
            PostEventAfterSec(spawnArgs.GetBool(DETONATE_ON_FUSE_KEY) ? &EV_Explode : &EV_Fizzle, delay);
        }
    }

    StartFlightSound(DamageDict());
    StartFlySmoke();
    if (projectileFlags & FLAG_RANDOM_SPIN) {
        renderEntity.shaderParms[SHADERPARM_DIVERSITY] =
            static_cast<float>(gameLocal->random.RandomInt()) * (1.0f / 65536.0f);
    }
    RefreshVisuals();
    state = LAUNCHED;
}

void vxProjectile::StartFlightSound(const vxDict& damage) {
    const bool tracers = spawnArgs.GetBool(TRACERS_KEY);
    const vxDictKey& key = tracers ? SND_TRACER_KEY : SND_FLY_KEY;
    // The damage definition's sound wins; the projectile's own key is the fallback. Both are
    // looked up under the same key, chosen by whether it has tracers.
    const char* sound = damage.GetString(key, "");
    if (!*sound) {
        sound = spawnArgs.GetString(key, "");
    }
    if (tracers && spawnArgs.GetBool(LAUNCH_FROM_BARREL_KEY)) {
        // A beam skin replaces any effect already set, while the tracer model is used only if no
        // effect exists.
        if (spawnArgs.FindKey("beam_skin")) {
            SetTracerEffect(new vxBarrelLaunchedBeamTracer(this));
        } else if (!tracerEffect) {
            SetModel(spawnArgs.GetString("model_tracer", ""));
        }
    }
    if (*sound && declManager) {
        StartSoundShader(declManager->FindSoundShader(sound, true), 3, 0, false, nullptr);
    }
}

void vxProjectile::StartFlySmoke() {
    // Zero marks the trail as off, which UpdateFlySmoke tests, so a relaunch without smoke_fly
    // emits nothing even if flySmoke still points at an earlier particle.
    flySmokeTime = 0;
    const char* smoke = spawnArgs.GetString(SMOKE_FLY_KEY, "");
    if (*smoke && declManager) {
        flySmoke = static_cast<const vxDeclParticle*>(declManager->FindType(DECL_PARTICLE, smoke, true));
        flySmokeTime = gameLocal->time;
    }
}

void vxProjectile::SetTracerEffect(vxTracerEffect* tracer) {
    // The projectile owns its effect and deletes the old one here. Passing the current effect
    // again must not free it, hence the comparison.
    if (tracer != tracerEffect) {
        delete tracerEffect;
    }
    tracerEffect = tracer;
}

void vxProjectile::SetLaunchEffect(const vxLaunchEffect& effect) {
    switch (effect.kind) {
        case vxLaunchEffect::TRACER:
            SetTracerEffect(new vxTracer(this, effect.launchPoint, effect.barrelPoint, effect.axis, effect.value));
            break;
        case vxLaunchEffect::BEAM_TRACER:
            SetTracerEffect(new vxBeamTracer(this, effect.launchPoint, effect.barrelPoint, effect.axis, effect.value));
            break;
        case vxLaunchEffect::SPEED_TRACER:
            SetTracerEffect(new vxSpeedTracer(this, effect.barrelPoint, effect.axis, effect.value, effect.distance));
            break;
        case vxLaunchEffect::BEAM_SPEED_TRACER:
            SetTracerEffect(
                new vxBeamSpeedTracer(this, effect.barrelPoint, effect.axis, effect.value, effect.distance));
            break;
        case vxLaunchEffect::RAIL_BEAM: SetTracerEffect(new vxRailBeam(this, effect.barrelPoint)); break;
    }
}

void vxProjectile::Think() {
    // An exploded projectile no longer moves, but the tracer and light below still update, so a
    // light fade can run to its end.
    if (state != EXPLODED) {
        if ((thinkFlags & THINK_LOGIC) && thrust != 0.0f && gameLocal->time < thrustEnd) {
            thrustForce.SetForce(physicsObj.GetAxis()[0] * thrust);
            thrustForce.Evaluate(gameLocal->time);
        }
        RunPhysics();
        // The state is read again because the physics step just above may have changed it.
        if ((projectileFlags & FLAG_CAMERA_FUSE) && state != FIZZLED && state != EXPLODED) {
            AutoCameraFuse();
        }
    }
    if (tracerEffect) {
        tracerEffect->Update();
    }
    Present();
    UpdateFlySmoke();
    UpdateLight();
}

void vxProjectile::UpdateFlySmoke() {
    if (!flySmoke || !flySmokeTime || IsHidden() || !gameLocal->smokeParticles) {
        return;
    }
    vxVec3 dir = -physicsObj.GetLinearVelocity();
    dir *= vxMath::InvSqrt(dir.LengthSqr());
    const float diversity = gameLocal->random.RandomFloat();
    if (!gameLocal->smokeParticles->EmitSmoke(flySmoke, flySmokeTime, diversity, physicsObj.GetOrigin(),
                                              dir.ToMat3())) {
        // When EmitSmoke returns false, the emission clock restarts at the current time, so the
        // trail begins a new cycle instead of stopping.
        flySmokeTime = gameLocal->time;
    }
}

void vxProjectile::UpdateLight() {
    if (!(light.lightRadius.x > 0.0f) || !g_projectileLights.GetBool() || !gameRenderWorld) {
        return;
    }
    const vxMat3& axis = physicsObj.GetAxis();
    light.origin = physicsObj.GetOrigin() + axis[0] * lightOffset.x + axis[1] * lightOffset.y + axis[2] * lightOffset.z;
    light.axis = axis;
    // The first call only registers the light; fading and updates begin with the next one. A
    // handle of -1 means none is registered.
    if (lightHandle == -1) {
        lightHandle = gameRenderWorld->AddLightDef(&light);
        return;
    }
    const int now = gameLocal->time;
    // A zero end time means no fade. With a start of 1000 and an end of 1500, time 1250 gives half
    // of lightColor. The extra 16 ms let a call just past the end, say at 1510, still write black,
    // so the light is not left at its last dim colour.
    if (lightEndTime > 0 && now <= lightEndTime + 16) {
        vxVec3 color(0.0f, 0.0f, 0.0f);
        if (now < lightEndTime) {
            const float frac =
                static_cast<float>(now - lightStartTime) / static_cast<float>(lightEndTime - lightStartTime);
            color.Lerp(lightColor, vxVec3(0.0f, 0.0f, 0.0f), frac);
        }
        light.shaderParms[0] = color.x;
        light.shaderParms[1] = color.y;
        light.shaderParms[2] = color.z;
    }
    gameRenderWorld->UpdateLightDef(lightHandle, &light);
}

void vxProjectile::AutoCameraFuse() {
    vxEntity* player = gameLocal->LocalPlayer();
    if (!player) {
        return;
    }
    const renderView_t* view = player->GetRenderView();
    if (!view) {
        return;
    }
    const vxVec3& origin = physicsObj.GetOrigin();
    const int see = vxMath::FloatToIntSat(gameLocal->seeDistance);
    const int dy = std::abs(vxMath::FloatToIntSat(view->viewOrigin.y - origin.y));
    const int dz = std::abs(vxMath::FloatToIntSat(view->viewOrigin.z - origin.z));
    // Only y and z count; distance along x never ends the flight. With a see distance of 600, a y
    // gap of 601 ends it whatever z is, while exactly 600 does not.
    if (dy > see || dz > see) {
        EndFlight();
    }
}

void vxProjectile::EndFlight() {
    // The flag is what makes the downcast valid, so only a vxRailBeam may carry TRACER_RAIL.
    if (tracerEffect && (tracerEffect->Flags() & TRACER_RAIL)) {
        static_cast<vxRailBeam*>(tracerEffect)->Fire(physicsObj.GetOrigin());
    }
    if (spawnArgs.GetBool(RAILGUN_KEY)) {
        const vxVec3& velocity = physicsObj.GetLinearVelocity();
        vxVec3 dir = velocity;
        dir *= vxMath::InvSqrt(dir.LengthSqr());
        // The damage name is passed on only if Launch found its definition; otherwise the call
        // gets null.
        RailgunDamage(physicsObj.GetOrigin(), dir, velocity, damageDef ? damageDefName.c_str() : nullptr);
    }
    // Both kinds are cancelled so that the fuse posted by Launch cannot go off as well. The new
    // event uses the same choice as the fuse but no delay, and runs from the event queue instead
    // of inside the current Think.
    CancelEvents(&EV_Fizzle);
    CancelEvents(&EV_Explode);
    PostEventAfterMs(spawnArgs.GetBool(DETONATE_ON_FUSE_KEY) ? &EV_Explode : &EV_Fizzle, 0);
}

void vxProjectile::ClientThink() {
    if (renderEntity.hModel) {
        Think();
    }
}

void vxProjectile::FreeLightDef() {
    if (lightHandle != -1) {
        if (gameRenderWorld) {
            gameRenderWorld->FreeLightDef(lightHandle);
        }
        // Resetting the handle makes a repeated call harmless and lets UpdateLight register a new
        // light later.
        lightHandle = -1;
    }
}

// Scripts receive the state's plain number, so reordering the enum changes what they see.
void vxProjectile::Event_GetProjectileState() { vxThread::ReturnInt(state); }
