/*
 * Spawn replaces the entity's physics with a liquid physics object built from its volume and looks
 * up four particles, three splashes and the waves. Collide picks one of them from the speed of the
 * impact and, for splashes, the collider's size or mass, then emits it at the contact point.
 * Event_Touch feeds it wading actors, limiting how often each may splash and rewriting the trace
 * to describe the actor. The two share skipNextSplashSound, which the touch sets and the next
 * splash in Collide clears instead of playing its sound.
 */
#include "game/items/Liquid.h"

#include <cstdlib>

#include "core/lib/Str.h"
#include "framework/decls/DeclManager.h"
#include "framework/decls/DeclParticle.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/entities/SmokeParticles.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics_AF.h"
#include "game/physics/Physics_Actor.h"

namespace {

const int CONTENTS_WATER_TRIGGER = 4100;  // water and trigger
const int WADING_LEVEL = 1;               // the feet are in
const int SND_CHANNEL_ANY = 0;
const int WAVES = 3;

// Read off whatever falls in, at every splash.
const vxDictKey WATER_SIZE_KEY("water_size");
const vxDictKey WATER_SOUND_KEY("snd_water");

const char* const PARTICLE_KEYS[4] = {"smoke_small", "smoke_medium", "smoke_large", "smoke_waves"};
const char* const PARTICLE_PATTERNS[4] = {"%s_splash_tiny", "%s_splash", "%s_splash_large", "%s_waves"};

}  // namespace

CLASS_DECLARATION(vxEntity, vxLiquid)
EVENT(EV_Touch, vxLiquid::Event_Touch)
END_CLASS

// A "water_size" naming a splash size: the collider's mass is not asked.
static bool NamesSplashSize(int waterSize) {
    return waterSize >= vxLiquid::SPLASH_SMALL && waterSize <= vxLiquid::SPLASH_LARGE;
}

// A "water_size" from 0 to 2 is the splash itself, so 1 is medium at any mass. With -1 the mass
// decides: 24 is small, 25 is medium and 1000 is large.
vxLiquid::vxSplash vxLiquid::SplashFor(int waterSize, float mass) {
    if (NamesSplashSize(waterSize)) {
        return static_cast<vxSplash>(waterSize);
    }
    if (mass < 25.0f) {
        return SPLASH_SMALL;
    }
    return mass < 1000.0f ? SPLASH_MEDIUM : SPLASH_LARGE;
}

void vxLiquid::Spawn() {
    float density = 0.01043f;
    float viscosity = 3.0f;
    vxVec3 minSplash, minWave;
    spawnArgs.GetFloat("density", "0.01043", density);
    spawnArgs.GetFloat("viscosity", "3.0", viscosity);
    const char* liquidName = spawnArgs.GetString("liquid_name", "water");
    spawnArgs.GetVector("minSplashVelocity", "100 100 100", minSplash);
    spawnArgs.GetVector("minWaveVelocity", "60 60 60", minWave);
    skipNextSplashSound = false;

    for (int i = 0; i < 4; i++) {
        vxStr particleName;
        if (const vxKeyValue* kv = spawnArgs.FindKey(PARTICLE_KEYS[i])) {
            particleName = kv->GetValue();
        } else {
            // Without its own key a particle's name comes from "liquid_name": the default "water"
            // gives "water_splash_tiny", "water_splash", "water_splash_large" and "water_waves".
            particleName = FormatTempString(PARTICLE_PATTERNS[i], liquidName);
        }
        particles[i] =
            declManager ? static_cast<const vxDeclParticle*>(declManager->FindType(DECL_PARTICLE, particleName.c_str()))
                        : nullptr;
    }

    liquidPhysics.SetSelf(this);
    if (const vxClipModel* volume = PhysicsObject()->GetClipModel()) {
        liquidPhysics.SetClipModel(new vxClipModel(volume), density);
    } else {
        gameLocal->PrintWarning("liquid '%s' has no volume", name.c_str());
    }
    // Origin and axis are read from the physics the entity still has, so these lines must precede
    // ReplacePhysicsObject.
    liquidPhysics.SetOrigin(PhysicsObject()->GetOrigin());
    liquidPhysics.SetAxis(PhysicsObject()->GetAxis());
    liquidPhysics.SetContents(CONTENTS_WATER_TRIGGER);
    liquidPhysics.SetDensity(density);
    liquidPhysics.SetViscosity(viscosity);
    liquidPhysics.SetMinSplashVelocity(minSplash);
    liquidPhysics.SetMinWaveVelocity(minWave);
    ReplacePhysicsObject(&liquidPhysics);
    SetActivityFlags(THINK_LOGIC);
}

// Restore reads in this same order: the physics first, then the four particles.
void vxLiquid::Save(vxSaveGame* savefile) const {
    savefile->WriteStaticObject(liquidPhysics);
    for (const vxDeclParticle* p : particles) {
        savefile->WriteParticle(p);
    }
}

void vxLiquid::Restore(vxRestoreGame* savefile) {
    savefile->ReadStaticObject(liquidPhysics);
    for (const vxDeclParticle*& p : particles) {
        savefile->ReadParticle(p);
    }
    // The liquid physics is a member of this object, so the entity has to be pointed at it again
    // after loading.
    StorePhysicsObject(&liquidPhysics);
    skipNextSplashSound = false;
}

bool vxLiquid::Collide(const vxTraceResult& collision, const vxVec3& velocity) {
    vxEntity* collider = gameLocal->entities[collision.c.entityNum];
    if (!collider || !collider->PhysicsObject()) {
        return true;
    }
    vxPhysics* phys = collider->PhysicsObject();
    if (phys->IsOfClass(vxPhysics_AF::Type)) {
        vxPhysics_AF* af = static_cast<vxPhysics_AF*>(phys);
        // An articulated figure can strike with several bodies at once, so it gets one pass per 30
        // to 79 ms. The timer is set before the speed is tested, so a slow contact uses it up too.
        if (af->nextSplashTime >= gameLocal->time) {
            return true;
        }
        af->nextSplashTime = gameLocal->time + 30 + gameLocal->random.RandomInt() % 50;
    }
    const float speedSqr = velocity.LengthSqr();
    int which;
    // Squared lengths are compared, which needs no root. The default thresholds are 30000 and
    // 10800, speeds of about 173 and 104, so an impact at 120 makes waves and no sound.
    if (speedSqr > liquidPhysics.GetMinSplashVelocity().LengthSqr()) {
        const vxColliderKeysMemo& keys = ColliderKeys(collider);
        // The mass is asked for only when SplashFor will use it; the 0 passed otherwise is not
        // read.
        which = SplashFor(keys.waterSize, NamesSplashSize(keys.waterSize) ? 0.0f : phys->GetMass(-1));
        if (skipNextSplashSound) {
            skipNextSplashSound = false;
        } else if (keys.hasWaterSound) {
            // Without the key the sound would be skipped anyway.
            collider->PlaySoundByKey(WATER_SOUND_KEY.Text(), SND_CHANNEL_ANY, 0, false, nullptr);
        }
    } else if (speedSqr > liquidPhysics.GetMinWaveVelocity().LengthSqr()) {
        which = WAVES;
    } else {
        return true;
    }
    // The result is at least 0 and below 1.
    const float diversity = static_cast<float>(gameLocal->random.RandomInt()) / 32768.0f;
    // The splash sizes 0 to 2 and WAVES index the particle array directly, so the enum and the key
    // tables must keep the same order.
    if (gameLocal->smokeParticles && particles[which]) {
        gameLocal->smokeParticles->EmitSmoke(particles[which], gameLocal->time, diversity, collision.c.point,
                                             mat3Identity);
    }
    return true;
}

const vxLiquid::vxColliderKeysMemo& vxLiquid::ColliderKeys(const vxEntity* collider) {
    const vxDict& args = collider->spawnArgs;
    // The mask needs a power of two. Entities 5 and 37 both land in slot 5 and overwrite each
    // other there, so the returned reference holds only until the next lookup.
    vxColliderKeysMemo& memo = colliderMemos[collider->entityNumber & (NUM_COLLIDER_MEMOS - 1)];
    if (memo.changeCount != args.ChangeCount()) {
        const vxKeyValue* kv = args.FindKey(WATER_SIZE_KEY);
        // Text that is not a number reads as 0, which is a small splash; a missing key gives -1
        // and leaves the choice to the mass.
        memo.waterSize = kv ? atoi(kv->GetValue().c_str()) : -1;
        memo.hasWaterSound = args.FindKey(WATER_SOUND_KEY) != nullptr;
        memo.changeCount = args.ChangeCount();
    }
    return memo;
}

void vxLiquid::Event_Touch(vxEntity* other, vxTraceResult* trace) {
    if (!other || !trace || !other->PhysicsObject() || !other->PhysicsObject()->IsOfClass(vxPhysics_Actor::Type)) {
        return;
    }
    vxPhysics_Actor* phys = static_cast<vxPhysics_Actor*>(other->PhysicsObject());
    // Only actors with just their feet in the liquid go on; deeper or dry ones raise nothing here.
    if (phys->GetLiquidLevel() != WADING_LEVEL) {
        return;
    }
    // A zero time marks an actor that has not splashed yet, and about half of its touches are
    // dropped at random.
    if (phys->nextSplashTime == 0 && gameLocal->random.RandomInt() > 16384) {
        return;
    }
    if (phys->nextSplashTime >= gameLocal->time) {
        return;
    }
    phys->nextSplashTime = gameLocal->time + 50 + gameLocal->random.RandomInt() % 50;
    // Sounds are spaced wider than splashes, 300 to 399 ms against 50 to 99. After a splash with
    // sound at 1000, those up to at least 1300 are muted.
    if (phys->nextSplashSoundTime < gameLocal->time) {
        phys->nextSplashSoundTime = gameLocal->time + 300 + gameLocal->random.RandomInt() % 100;
    } else {
        skipNextSplashSound = true;
    }
    vxImpactInfo info;
    other->GetImpactInfo(this, trace->c.id, trace->c.point, &info);
    // Collide finds its collider through entityNum, so the trace is changed in place to name the
    // actor and the impact point on it.
    trace->c.point = phys->GetOrigin() + info.position;
    trace->c.entityNum = other->entityNumber;
    Collide(*trace, info.velocity);
}
