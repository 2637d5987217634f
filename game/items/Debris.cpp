// Debris: placing, launching, the flight's smoke and bounce sounds, the two ends, save and restore.
#include "game/items/Debris.h"

#include <cmath>

#include "collision/CollisionModel.h"
#include "core/geometry/TraceModel.h"
#include "framework/decls/DeclManager.h"
#include "framework/decls/DeclParticle.h"
#include "game/SaveGame.h"
#include "game/entities/SmokeParticles.h"
#include "game/gamesys/GameTime.h"
#include "game/items/Projectile.h"
#include "game/physics/ClipModel.h"

// Carries a thrown piece from placement to removal. PlaceAt resets it with a pose and an owner;
// Launch then reads the spawn arguments, sets up the embedded body, makes it the entity's own and,
// except on a client, posts the event that ends the flight. Meanwhile Think feeds the smoke trail
// and Collide the bounce sounds. Fizzle and Explode are the two ends, reached by fuse event or
// through Killed, and both use the hidden state to run only once.
const vxEventDef EV_Fizzle("<fizzle>");

CLASS_DECLARATION(vxEntity, vxDebris)
EVENT(EV_Explode, vxDebris::Event_Explode)
EVENT(EV_Fizzle, vxDebris::Event_Fizzle)
END_CLASS

namespace {

const int SND_CHANNEL_ANY = 0;
const int SND_CHANNEL_BODY = 3;
// Only solid and moveable clip stop debris.
const int DEBRIS_CLIP_MASK = 1 | 0x20;
// Bounces slower than this into the surface play the last bounce sound, at this volume.
const float SOFT_BOUNCE_SPEED = 100.0f;
const float HARD_BOUNCE_SPEED = 600.0f;
const float SOFT_BOUNCE_VOLUME = 0.001f * 22.36068f;  // 0.001 * sqrt(500)

// Each component scaled by its own factor in [1 - r, 1 + r).
void Randomize(vxVec3& v, float r) {
    for (int i = 0; i < 3; i++) {
        // With r at 0.35 a component of 100 lands between 65 and just under 135; a zero component
        // stays zero.
        v[i] *= (1.0f - r) + 2.0f * r * gameLocal->random.RandomFloat();
    }
}

const vxDeclParticle* FindParticle(const char* name) {
    return declManager ? static_cast<const vxDeclParticle*>(declManager->FindType(DECL_PARTICLE, name, true)) : nullptr;
}

}  // namespace

vxDebris::vxDebris()
    : flySmoke(nullptr),
      flySmokeTime(0),
      nextSoundTime(0),
      soundInterval(0),
      continuousSmoke(false),
      bounceSound(nullptr) {}

vxDebris::~vxDebris() {
    // The embedded body goes before the entity base would touch it again.
    if (PhysicsObject() == &physics) {
        ReplacePhysicsObject(nullptr);
    }
}

void vxDebris::Spawn() {
    owner = nullptr;
    flySmoke = nullptr;
    flySmokeTime = 0;
    nextSoundTime = 0;
    soundInterval = 0;
}

// Also clears what an earlier flight left behind. Call it before Launch, which takes the thrower's
// velocity and the clip owner from the owner set here.
void vxDebris::PlaceAt(vxEntity* newOwner, const vxVec3& origin, const vxMat3& axis) {
    Unbind();
    PhysicsObject()->SetOrigin(origin, -1);
    PhysicsObject()->SetAxis(axis, -1);
    PhysicsObject()->SetContents(0, -1);
    owner = newOwner;
    flySmoke = nullptr;
    flySmokeTime = 0;
    nextSoundTime = 0;
    soundInterval = 0;
    bounceSound = nullptr;
    RefreshVisuals();
}

void vxDebris::Launch() {
    // Cancels the current time so that the material's clock starts at launch: at 12500 ms the
    // offset is -12.5 seconds.
    renderEntity.shaderParms[SHADERPARM_TIMEOFFSET] = -static_cast<float>(gameLocal->time) * 0.001f;

    vxVec3 velocity;
    vxAngles angularAngles;
    spawnArgs.GetVector("velocity", "0 0 0", velocity);
    spawnArgs.GetAngles("angular_velocity", "0 0 0", angularAngles);
    const float linearFriction = spawnArgs.GetFloat("linear_friction", "0");
    const float angularFriction = spawnArgs.GetFloat("angular_friction", "0");
    const float contactFriction = spawnArgs.GetFloat("contact_friction", "0");
    const float bounce = spawnArgs.GetFloat("bounce", "0");
    const float mass = spawnArgs.GetFloat("mass", "0");
    const float gravity = spawnArgs.GetFloat("gravity", "0");
    const float fuse = spawnArgs.GetFloat("fuse", "0");
    const bool randomVelocity = spawnArgs.GetBool("random_velocity", "0");
    continuousSmoke = spawnArgs.GetBool("smoke_continuous", "0");
    vxVec3 angularVelocity = angularAngles.ToAngularVelocity();

    // Written as a negated test so that NaN is refused along with zero and negative mass.
    if (!(mass > 0.0f)) {
        gameLocal->RaiseError("Invalid mass on '%s'\n", EntityDefName());
    }

    if (randomVelocity) {
        // The linear spread has a default of 0.35, while the spin is only varied when a positive
        // angular_velocity_rand is given.
        Randomize(velocity, spawnArgs.GetFloat("linear_velocity_rand", "0.35"));
        float angularRand;
        if (spawnArgs.GetFloat("angular_velocity_rand", "0.0", angularRand) && angularRand > 0.0f) {
            Randomize(angularVelocity, angularRand);
        }
    }

    if (health) {
        entityFlags.takedamage = true;
    }

    vxVec3 gravityVector = gameLocal->GetGravity();
    // Normalises the level's gravity and scales it by the key, so the level gives the direction
    // and the key the strength: (0, 0, -1000) with a key of 500 becomes (0, 0, -500).
    gravityVector *= vxMath::RSqrt(gravityVector.LengthSqr()) * gravity;

    const vxMat3 axis = PhysicsObject()->GetAxis(0);
    Unbind();
    physics.SetSelf(this);

    const char* clipModelName = spawnArgs.GetString("clipmodel", "");
    // The shape comes from "clipmodel", then from "model", and is a box around the render bounds
    // when no trace model can be made.
    if (!clipModelName[0]) {
        clipModelName = spawnArgs.GetString("model", "");
    }
    vxTraceModel trm;
    if (collisionModelManager && collisionModelManager->TrmFromModel(clipModelName, trm)) {
        physics.SetClipModel(new vxClipModel(trm), 1.0f);
    } else {
        physics.SetClipBox(renderEntity.bounds, 1.0f);
    }
    // The owner can be set only now, once one of the branches above has given the body its clip
    // model.
    if (vxClipModel* clipModel = physics.GetClipModel()) {
        clipModel->SetOwner(owner.GetEntity());
    }

    physics.SetMass(mass);
    physics.SetFriction(linearFriction, angularFriction, contactFriction);
    if (contactFriction == 0.0f) {
        physics.NoContact();
    }
    physics.SetBouncyness(bounce);
    physics.SetGravity(gravityVector);
    physics.SetContents(0);
    physics.SetClipMask(DEBRIS_CLIP_MASK);

    vxVec3 linear = velocity * axis;
    // The throw adds to the thrower's own motion: 300 forward from someone moving forward at 100
    // gives 400.
    if (vxEntity* thrower = owner.GetEntity()) {
        linear += thrower->PhysicsObject()->GetLinearVelocity(0);
    }
    physics.SetLinearVelocity(linear, 0);
    physics.SetAngularVelocity(angularVelocity * axis, 0);
    physics.SetLiquidGravityScale(spawnArgs.GetFloat("waterGravityMult", "1"));

    // PhysicsObject() still returns the old body here. The pose must be copied before the
    // replacement below, after which it returns physics itself.
    physics.SetOrigin(PhysicsObject()->GetOrigin(0), -1);
    physics.SetAxis(axis, -1);
    ReplacePhysicsObject(&physics);

    // A client posts none of these events and so does not end the flight by its own fuse.
    if (!gameLocal->isClient) {
        // Without a fuse the piece gets one physics step and is removed with the next events.
        // Otherwise seconds become milliseconds, 1.5 giving 1500, and a huge fuse is held at the
        // integer limit.
        if (!(fuse > 0.0f)) {
            RunPhysics();
            PostEventAfterMs(&EV_ImmediateRemove, 0);
        } else if (spawnArgs.GetBool("detonate_on_fuse", "0")) {
            RunPhysics();
            PostEventAfterMs(&EV_Explode, vxMath::FloatToIntSat(fuse * 1000.0f));
        } else {
            PostEventAfterMs(&EV_Fizzle, vxMath::FloatToIntSat(fuse * 1000.0f));
        }
    }

    PlaySoundByKey("snd_fly", SND_CHANNEL_BODY, 0, false, nullptr);

    flySmoke = nullptr;
    flySmokeTime = 0;
    if (StartSmoke("smoke_fly")) {
        EmitPuff();
    }

    nextSoundTime = 0;
    soundInterval = spawnArgs.GetInt("next_sound_time", "0");
    const char* bounceName = spawnArgs.GetString("snd_bounce", "");
    if (bounceName[0] && declManager) {
        bounceSound = declManager->FindSoundShader(bounceName, true);
    }
    RefreshVisuals();
}

// Returning false leaves flySmoke and flySmokeTime as they were, which is why Launch and Explode
// clear them beforehand.
bool vxDebris::StartSmoke(const char* key) {
    const char* name = spawnArgs.GetString(key, "");
    if (!name[0]) {
        return false;
    }
    flySmoke = FindParticle(name);
    flySmokeTime = gameLocal->time;
    return true;
}

void vxDebris::EmitPuff() {
    const float diversity = gameLocal->random.CRandomFloat();
    if (gameLocal->smokeParticles) {
        gameLocal->smokeParticles->EmitSmoke(flySmoke, flySmokeTime, diversity, PhysicsObject()->GetOrigin(0),
                                             PhysicsObject()->GetAxis(0));
    }
}

void vxDebris::Think() {
    RunPhysics();
    Present();

    // A flySmokeTime of zero marks a trail that has burnt out.
    if (!flySmoke || !flySmokeTime || IsHidden()) {
        return;
    }
    // The trail points against the direction of flight.
    vxVec3 dir = -PhysicsObject()->GetLinearVelocity(0);
    dir.Normalize();
    const float diversity = gameLocal->random.CRandomFloat();
    const bool emitting =
        gameLocal->smokeParticles && gameLocal->smokeParticles->EmitSmoke(flySmoke, flySmokeTime, diversity,
                                                                          PhysicsObject()->GetOrigin(0), dir.ToMat3());
    if (!emitting) {
        // When the particle has run its course, continuous smoke starts over from now; otherwise
        // the zero stops the trail at the test above.
        flySmokeTime = continuousSmoke ? gameLocal->time : 0;
    }
}

// Only chooses sounds and returns false on each path. Clearing bounceSound is how it falls silent
// for the rest of the flight.
bool vxDebris::Collide(const vxTraceResult& collision, const vxVec3& velocity) {
    if (!bounceSound) {
        return false;
    }
    // With no interval set, just the first bounce is heard.
    if (!soundInterval) {
        StartSoundShader(bounceSound, SND_CHANNEL_BODY, 0, false, nullptr);
        bounceSound = nullptr;
        return false;
    }
    if (gameLocal->time <= nextSoundTime) {
        return false;
    }
    // Negative when moving into the surface, so -300 is a harder hit than -150.
    const float v = velocity * collision.c.normal;
    if (v >= -SOFT_BOUNCE_SPEED) {
        // The last sound: a piece this slow has settled.
        if (StartSoundShader(bounceSound, SND_CHANNEL_BODY, 0, false, nullptr)) {
            SetSoundVolume(SOFT_BOUNCE_VOLUME);
        }
        bounceSound = nullptr;
        return false;
    }
    // Volume rises with the square root between the two speeds: at 225 into the surface it is
    // sqrt(125 / 500) = 0.5, and beyond 600 it is full.
    const float volume =
        v < -HARD_BOUNCE_SPEED ? 1.0f : std::sqrt((-v - SOFT_BOUNCE_SPEED) / (HARD_BOUNCE_SPEED - SOFT_BOUNCE_SPEED));
    if (StartSoundShader(bounceSound, SND_CHANNEL_BODY, 0, false, nullptr)) {
        SetSoundVolume(volume);
    }
    // Only a bounce that gets this far starts a new wait; those turned away above do not prolong
    // it.
    nextSoundTime = vxGameTime::TimeAfterMs(gameLocal->time, soundInterval);
    return false;
}

void vxDebris::Killed(vxEntity*, vxEntity*, int, const vxVec3&, int) {
    if (spawnArgs.GetBool("detonate_on_death", "0")) {
        Explode();
    } else {
        Fizzle();
    }
}

// Ends damage, collision and movement but keeps the entity for the removal event its callers post.
// It works on the embedded body directly, so it belongs after Launch.
void vxDebris::Stop() {
    entityFlags.takedamage = false;
    physics.SetContents(0, -1);
    physics.PutToRest();
    ClearActivityFlags(THINK_PHYSICS);
}

void vxDebris::Fizzle() {
    if (IsHidden()) {
        return;
    }
    // Silences the flight sound on all channels; done after the next line it would cut off the
    // fizzle as well.
    StopSound(SND_CHANNEL_ANY, false);
    PlaySoundByKey("snd_fizzle", SND_CHANNEL_BODY, 0, false, nullptr);
    if (StartSmoke("smoke_fuse")) {
        EmitPuff();
    }
    Stop();
    Hide();
    if (!gameLocal->isClient) {
        // When the piece is killed early its fuse event is still waiting and is withdrawn here.
        CancelEvents(&EV_Fizzle);
        PostEventAfterMs(&EV_ImmediateRemove, 0);
    }
}

void vxDebris::Explode() {
    if (IsHidden()) {
        return;
    }
    StopSound(SND_CHANNEL_ANY, false);
    PlaySoundByKey("snd_explode", SND_CHANNEL_BODY, 0, false, nullptr);
    Hide();
    // Drops the flight smoke first, so that none is left over when "smoke_detonate" is not set.
    flySmoke = nullptr;
    flySmokeTime = 0;
    if (StartSmoke("smoke_detonate")) {
        EmitPuff();
    }
    Stop();
    CancelEvents(&EV_Explode);
    PostEventAfterMs(&EV_ImmediateRemove, 0);
}

// The order must match Restore. bounceSound is part of the record because null means the last
// bounce has already been heard.
void vxDebris::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(owner.GetSpawnId());
    savefile->WriteStaticObject(physics);
    savefile->WriteParticle(flySmoke);
    savefile->WriteInt(flySmokeTime);
    savefile->WriteInt(soundInterval);
    savefile->WriteSoundShader(bounceSound);
}

void vxDebris::Restore(vxRestoreGame* savefile) {
    int ownerId;
    savefile->ReadInt(ownerId);
    owner.SetSpawnId(ownerId);
    savefile->ReadStaticObject(physics);
    // The record holds no body pointer, so the entity is pointed at the embedded body just read.
    StorePhysicsObject(&physics);
    savefile->ReadParticle(flySmoke);
    savefile->ReadInt(flySmokeTime);
    savefile->ReadInt(soundInterval);
    savefile->ReadSoundShader(bounceSound);
}
