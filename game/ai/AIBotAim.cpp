// The bot's ranged-attack slots and fire checks: it fires its current weapon's projectile from
// the weapon's own model. Where a step is the monster's, the weapon's projectile is loaded into
// the monster's projectile members and the monster's procedure runs unchanged.
#include <cassert>
#include <cstdint>
#include <cstring>

#include "collision/CollisionModel.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/ai/AIBot.h"
#include "game/anim/Anim.h"
#include "game/items/Projectile.h"
#include "game/physics/ClipModel.h"
#include "game/script/ScriptInterpreter.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"

namespace {

const int CONTENTS_SOLID_AND_BODY = 257;  // the line of fire
const int SURFTYPE_GLASS = 7;
// Keeps the low four bits of the surface flags: 39 & 15 is 7, which counts as glass.
const int SURFACE_TYPE_BITS = 15;
const float NEAR_ENEMY_MARGIN = 16.0f;

// What a monster handler just returned to the script.
vxEntity* ReturnedEntity() { return vxInterpreter::EntityFromReference(*gameLocal->program->returnDef->value.intPtr); }

// Gives 0 without a material or a collision manager, so an unknown surface is not taken for glass.
int SurfaceTypeOf(const vxMaterial* material) {
    return material && collisionMaterials ? collisionMaterials->GetSurfaceFlags(material) & SURFACE_TYPE_BITS : 0;
}

// True when the boxes are no more than margin apart on each of the three axes. With a margin of
// 16, a gap of 16 still counts as near and one of 17 on a single axis does not.
bool WithinMargin(const vxBounds& a, const vxBounds& b, float margin) {
    for (int i = 0; i < 3; i++) {
        if (a[0][i] > b[1][i] + margin || a[1][i] < b[0][i] - margin) {
            return false;
        }
    }
    return true;
}

// A joint of a model in world space now, its axis only when asked for; false outside the
// skeleton. The joint is read in place: the muzzle asks this of every line of fire.
bool JointInWorldNow(vxAnimator& animator, int joint, const renderEntity_t& re, vxVec3& origin, vxMat3* axis) {
    const vxJointMat* mat = animator.JointNow(joint, gameLocal->time);
    if (!mat) {
        return false;
    }
    const vxVec3 offset = mat->ToVec3();
    // The joint's offset is in model space, so it is turned by the model's axis before the model's
    // origin is added.
    origin = re.origin + offset * re.axis;
    if (axis) {
        *axis = mat->ToMat3() * re.axis;
    }
    return true;
}

uint32_t FloatBits(float f) {
    // Copying the bytes is the defined way to read a float's bits; a pointer cast would break the
    // aliasing rules.
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// The same floats to the bit (a NaN matches itself, -0 not 0), without a branch or call each.
uint32_t BitsDiffer(const vxVec3& a, const vxVec3& b) {
    // An XOR is 0 only for equal bits, and the ORs keep any difference, so the result is 0 exactly
    // when all three components match.
    return (FloatBits(a.x) ^ FloatBits(b.x)) | (FloatBits(a.y) ^ FloatBits(b.y)) | (FloatBits(a.z) ^ FloatBits(b.z));
}

bool SamePlacement(const vxVec3& origin, const vxMat3& axis, const renderEntity_t& re) {
    // Any change of position or axis, even in the last bit, makes this false. The kept muzzle is
    // then computed again rather than being slightly off.
    return (BitsDiffer(origin, re.origin) | BitsDiffer(axis[0], re.axis[0]) | BitsDiffer(axis[1], re.axis[1]) |
            BitsDiffer(axis[2], re.axis[2])) == 0;
}

// A joint of the weapon's own model in world space now; false without a model or joint.
bool WeaponJointNow(vxEntity* weapon, int joint, vxVec3& origin, vxMat3* axis) {
    vxAnimator* weaponAnimator = weapon->GetAnimator();
    const renderEntity_t* re = weapon->GetRenderEntity();
    // On failure neither origin nor axis is written, so a caller that passes in an older value
    // keeps it. UpdateMuzzleFlash depends on this for the light's origin.
    return joint != -1 && weaponAnimator && re && JointInWorldNow(*weaponAnimator, joint, *re, origin, axis);
}

}  // namespace

// ---- loading a weapon into the monster's projectile ----

class vxAI_Bot::WeaponLoad {
public:
    // Saves the monster's projectile members and copies the weapon's over them for the life of the
    // object. When the same weapon is already loaded it does nothing, and neither does its
    // destructor. That happens when a monster procedure running under a load calls back into
    // GetAimDir or CreateProjectile.
    WeaponLoad(vxAI_Bot& bot, int index) : self(bot), loaded(index), nested(bot.loadedWeapon == index) {
        // Callers have to check the index first, as the assert is gone in builds that define
        // NDEBUG.
        assert(index >= 0 && index < bot.weapons.Num());
        if (nested) {
            return;
        }
        // A different weapon may be loaded already. Its index is put back at the end, so loads can
        // be stacked as long as they end in reverse order, which scoped objects do.
        previous = bot.loadedWeapon;
        def = bot.projectileDef;
        clipModel = bot.projectileClipModel;
        radius = bot.projectileRadius;
        speed = bot.projectileSpeed;
        velocity = bot.projectileVelocity;
        gravity = bot.projectileGravity;
        const vxBotWeapon& w = bot.weapons[index];
        bot.projectileDef = w.projectileDef;
        // May be null. A model that the monster's procedure then makes lands in the bot's member,
        // and the destructor carries it over to the weapon.
        bot.projectileClipModel = w.projectileClipModel;
        bot.projectileRadius = w.projectileRadius;
        bot.projectileSpeed = w.projectileSpeed;
        bot.projectileVelocity = w.projectileVelocity;
        bot.projectileGravity = w.projectileGravity;
        bot.loadedWeapon = index;
    }

    // The weapon keeps a clip model made meanwhile; the monster's own come back.
    ~WeaponLoad() {
        if (nested) {
            return;
        }
        // The list may have been cleared while the weapon was loaded, for instance by the bot's
        // death, and then there is no record to write to.
        if (loaded < self.weapons.Num()) {
            self.weapons[loaded].projectileClipModel = self.projectileClipModel;
        }
        // Done in the destructor, so that every return path gives the monster its own projectile
        // back.
        self.projectileDef = def;
        self.projectileClipModel = clipModel;
        self.projectileRadius = radius;
        self.projectileSpeed = speed;
        self.projectileVelocity = velocity;
        self.projectileGravity = gravity;
        self.loadedWeapon = previous;
    }

    // A copy would put the members back a second time, so copying is ruled out.
    WeaponLoad(const WeaponLoad&) = delete;
    WeaponLoad& operator=(const WeaponLoad&) = delete;

private:
    vxAI_Bot& self;
    int loaded;
    bool nested;
    int previous = -1;
    const vxDict* def = nullptr;
    vxClipModel* clipModel = nullptr;
    float radius = 0.0f;
    float speed = 0.0f;
    vxVec3 velocity{0.0f, 0.0f, 0.0f};
    vxVec3 gravity{0.0f, 0.0f, 0.0f};
};

const vxBotWeapon* vxAI_Bot::ArmedWeapon(vxEntity** entity) const {
    // An index in range is not enough: the weapon entity can be gone while its record remains, so
    // both are tested before a record is handed out.
    if (currentWeapon < 0 || currentWeapon >= weapons.Num()) {
        return nullptr;
    }
    vxEntity* ent = weapons[currentWeapon].entity.GetEntity();
    if (!ent) {
        return nullptr;
    }
    if (entity) {
        *entity = ent;
    }
    return &weapons[currentWeapon];
}

void vxAI_Bot::CreateWeaponProjectileClipModel(int index) {
    // A radius of 0 traces a point, as the monster's does: nothing to make.
    if (index < 0 || index >= weapons.Num() || weapons[index].projectileClipModel ||
        weapons[index].projectileRadius <= 0.0f) {
        return;
    }
    // The monster's procedure writes to the bot's own member. The load's destructor, run on
    // return, stores the new model in the weapon's record, where later calls find it.
    WeaponLoad load(*this, index);
    vxAI::CreateProjectileClipModel();
}

void vxAI_Bot::CreateProjectileClipModel() {
    // A loaded weapon goes before the current one. With weapon 2 loaded while 0 is current, the
    // model is made for weapon 2.
    const int index = loadedWeapon >= 0 ? loadedWeapon : currentWeapon;
    if (index < 0 || index >= weapons.Num()) {
        return;
    }
    if (index == loadedWeapon) {
        // The weapon's values are already in the monster's members, so the monster's procedure can
        // run directly, and the load in force hands over the model when it ends.
        vxAI::CreateProjectileClipModel();
        return;
    }
    CreateWeaponProjectileClipModel(index);
}

// ---- aiming ----

bool vxAI_Bot::GetAimDir(const vxVec3& firePos, vxEntity* aimAtEnt, const vxEntity* ignore, vxVec3& aimDir) {
    // During a check for another weapon, such as Event_CanHitEnemyFromFireAnim, the aim must use
    // the loaded weapon's speed and gravity rather than those of the one in hand.
    return GetAimDirByWeapon(firePos, aimAtEnt, ignore, aimDir, loadedWeapon >= 0 ? loadedWeapon : currentWeapon);
}

bool vxAI_Bot::GetAimDirByWeapon(const vxVec3& firePos, vxEntity* aimAtEnt, const vxEntity* ignore, vxVec3& aimDir,
                                 int index) {
    if (index < 0 || index >= weapons.Num()) {
        gameLocal->PrintWarning("vxAI_Bot::GetAimDirByWeapon: the weapon to test is out of range");
        return false;
    }
    WeaponLoad load(*this, index);
    return vxAI::GetAimDir(firePos, aimAtEnt, ignore, aimDir);
}

void vxAI_Bot::UpdateEnemyPosition() {
    vxAI::UpdateEnemyPosition();
    // This is the time from which Event_LostTimeMoreThan counts.
    lastEnemyUpdateTime = gameLocal->time;
}

// Finds, for each animation with a "fire_weapon" frame command, where the weapon joint stands at
// that frame. Animations without the command keep what ClearMissileLaunchOffsets left.
void vxAI_Bot::InitMissileLaunchOffsets() {
    const vxDeclModelDef* modelDef = animator.ModelDef();
    if (!modelDef) {
        return;
    }
    // The joints are read with the origin offset switched off. Both ways out after this point
    // switch it on again, including the one that raises the error.
    animator.SetOriginOffsetFlag(false);
    const int num = ClearMissileLaunchOffsets(modelDef->NumAnims());
    for (int i = 1; i < num; i++) {
        const vxModelAnim* anim = modelDef->GetAnim(i);
        const int frame = anim ? anim->FrameOfCommand(FC_FIRE_WEAPON, nullptr) : -1;
        if (frame < 0) {
            continue;
        }
        // Looked up only once a firing frame is found, so a model that never fires a weapon does
        // not need this joint.
        const int joint = animator.GetJointHandle("PISTOL_ATTACHER");
        if (joint == -1) {
            animator.SetOriginOffsetFlag(true);
            gameLocal->RaiseError("Invalid joint on 'fire_weapon' frame command on frame %d of model '%s'", frame,
                                  modelDef->GetName());
        }
        vxMat3 axis;
        // Turns a frame number into milliseconds at 24 frames a second, rounded down: frame 12
        // gives 500 and frame 5 gives 208. The frame is known not to be negative here, so the
        // unsigned cast keeps its value.
        const int time = static_cast<int>(static_cast<unsigned int>(frame) * 1000u / 24u);
        GetJointTransformForAnim(joint, i, time, missileLaunchOffsets[i], axis);
    }
    animator.SetOriginOffsetFlag(true);
}

// ---- muzzle, projectile and launch ----

void vxAI_Bot::GetMuzzle(const char* jointName, vxVec3& muzzle, vxMat3& axis) {
    vxEntity* ent = nullptr;
    const vxBotWeapon* w = ArmedWeapon(&ent);
    // A named joint of the bot, and a bot without a weapon entity, are the monster's muzzles.
    if ((jointName && *jointName) || !w) {
        vxAI::GetMuzzle(jointName, muzzle, axis);
        return;
    }
    // An empty joint name means the weapon's own muzzle, which is how Event_FireWeapon asks for
    // it.
    WeaponMuzzle(*w, ent, muzzle, &axis);
}

void vxAI_Bot::WeaponMuzzle(const vxBotWeapon& w, vxEntity* ent, vxVec3& muzzle, vxMat3* axis) {
    // Tries the barrel joint on the weapon's model first, then the joint that holds the weapon,
    // then the bot's origin, so the muzzle is set on every path.
    if (w.fireJoint != -1) {
        // Brings the weapon's model up to date before its placement is read below.
        ent->UpdateModel();
        if (WeaponJointNow(ent, w.fireJoint, muzzle, axis)) {
            return;
        }
    }
    // A bind joint outside the skeleton (a restored bot whose model changed) holds the weapon
    // at the model's origin.
    if (!JointInWorldNow(animator, w.bindJoint, renderEntity, muzzle, axis)) {
        muzzle = renderEntity.origin;
        if (axis) {
            *axis = renderEntity.axis;
        }
    }
}

// The point depends on the bind joint as built for now and on the model's placement. The joint
// stands while the animator's change count does, within the frame it was read in; and beyond
// it when no frame was to be built then: an idle animator stays idle until something changes.
void vxAI_Bot::LineOfFireMuzzle(const vxBotWeapon& w, vxEntity* ent, vxVec3& muzzle) {
    vxMuzzleMemo& m = muzzleMemo;
    const int now = gameLocal->time;
    // A kept point holds for the same game time, or later if the animator was idle when it was
    // read. Read at 1000 and asked for at 1016, it is used again only in the idle case. The change
    // count, weapon, entity, joint and placement must also match.
    if (m.valid && w.fireJoint == -1 && (m.time == now || (m.idle && now > m.time)) &&
        m.animatorChange == animator.ChangeCount() && m.weapon == currentWeapon && m.entity == ent &&
        m.bindJoint == w.bindJoint && SamePlacement(m.origin, m.axis, renderEntity) &&
        !vxAnimator::BuildsOnEveryRead()) {
        muzzle = m.muzzle;
        return;
    }
    WeaponMuzzle(w, ent, muzzle, nullptr);
    // A barrel joint follows the weapon's own animator: never kept. Idle also asks the anims
    // themselves, for a frame left unbuilt while a cinematic is skipped.
    m.valid = w.fireJoint == -1;
    // A frame built at this very time shows that the animator was not idle, so the kept point then
    // holds for this game time only.
    m.idle = animator.LastBuildTime() != now && animator.LastBuildTime() != -1 && !animator.StopUpdatePending() &&
             !animator.IsAnimating(now);
    m.time = now;
    m.animatorChange = animator.ChangeCount();
    m.weapon = currentWeapon;
    m.entity = ent;
    m.bindJoint = w.bindJoint;
    // Origin and axis are copied rather than pointed to, since renderEntity changes in place and
    // would otherwise always match itself.
    m.origin = renderEntity.origin;
    m.axis = renderEntity.axis;
    m.muzzle = muzzle;
}

vxProjectile* vxAI_Bot::CreateProjectile(const vxVec3& pos, const vxVec3& dir) {
    if (currentWeapon < 0 || currentWeapon >= weapons.Num()) {
        return nullptr;
    }
    // The monster's procedure reads its own projectile members, so it spawns the weapon's
    // projectile only while this load stands.
    WeaponLoad load(*this, currentWeapon);
    return vxAI::CreateProjectile(pos, dir);
}

// Fires through the monster's launch procedure with the weapon's settings, then takes a round from
// the clip. Gives null when no weapon is selected or it has no projectile.
vxProjectile* vxAI_Bot::LaunchProjectile(const char* jointName, vxEntity* target, bool clampToAttackCone) {
    if (currentWeapon < 0 || currentWeapon >= weapons.Num()) {
        gameLocal->PrintWarning("%s (%s) is trying to fire but doesn't have a weapon selected", Name(),
                                EntityDefName());
        return nullptr;
    }
    // Kept because currentWeapon may change during the launch; the comparison below tells whether
    // the same weapon is still in hand.
    const int index = currentWeapon;
    const vxBotWeapon& w = weapons[index];
    if (!w.projectileDef) {
        gameLocal->PrintWarning("%s (%s) : the current weapon doesn't have a projectile specified", Name(),
                                EntityDefName());
        return nullptr;
    }
    FireParams params;
    params.accuracy = w.attackAccuracy;
    // The attack cone and "noaim" belong to the bot and hold for all its weapons, while accuracy,
    // spread, count and fire mode come from the weapon.
    params.cone = spawnArgs.GetFloat("attack_cone", "70");
    params.spread = w.projectileSpread;
    params.numProjectiles = w.numProjectiles;
    params.fireMode = w.fireMode;
    params.noAim = spawnArgs.GetInt("noaim", "0") >= 1;

    vxProjectile* last = nullptr;
    {
        // The inner block ends the load before the clip is counted, so the monster's members are
        // its own again by then.
        WeaponLoad load(*this, index);
        last = LaunchProjectileWith(params, jointName, target, clampToAttackCone);
    }
    // The launch may have killed the bot and cleared its weapons.
    if (index < weapons.Num() && currentWeapon == index && weapons[index].clipSize > 0) {
        // Fetched anew, because a reference taken before the launch may no longer be valid.
        vxBotWeapon& fired = weapons[index];
        // One round goes for each launch, however many projectiles it throws: a clip of 8 with 5
        // projectiles a shot drops to 7.
        fired.ammoInClip--;
        if (fired.ammoInClip < 1) {
            // Only tells the script that a reload is due; it does not itself hold back the next
            // launch.
            SetBotBool(weaponNeedReload, true);
        }
    }
    return last;
}

// ---- muzzle flash ----

void vxAI_Bot::InitMuzzleFlash() {
    flashTime = 0;
    // Wipes the whole light, so the fields set below must come after it.
    memset(&muzzleFlashLight, 0, sizeof(muzzleFlashLight));
    muzzleFlashLight.pointLight = true;
    muzzleFlashLight.shaderParms[3] = 1.0f;
    // A handle of -1 means that no light is in the world, and UpdateMuzzleFlash then returns at
    // once.
    muzzleFlashHandle = -1;
    muzzleFlashLight.noShadows = spawnArgs.GetInt("flashNoShadows", "0") != 0;
}

// The muzzle passed in is not used: the light goes to the flash joint of the weapon's model, which
// may lie elsewhere.
void vxAI_Bot::TriggerMuzzleFlash(const vxVec3&) {
    if (!g_muzzleFlash.GetBool()) {
        return;
    }
    vxEntity* ent = nullptr;
    if (!ArmedWeapon(&ent)) {
        return;
    }
    // Shader time runs in seconds, so the negated game time makes the effect start from zero at
    // this shot: at 2500 ms the offset is -2.5.
    const float timeOffset = -(static_cast<float>(gameLocal->time) * 0.001f);
    if (renderEntity_t* re = ent->GetRenderEntity()) {
        re->shaderParms[SHADERPARM_TIMEOFFSET] = timeOffset;
        // Spreads a random number from 0 to 1 over -1 to 1, so that shots do not look alike.
        re->shaderParms[SHADERPARM_DIVERSITY] = (gameLocal->random.RandomFloat() - 0.5f) * 2.0f;
    }
    vxVec3 origin;
    vxMat3 axis;
    // A weapon without a flash joint gets its shader parameters set but shows no light.
    if (WeaponJointNow(ent, flashJoint, origin, &axis)) {
        ShowMuzzleFlashLight(origin, axis, timeOffset);
    }
}

void vxAI_Bot::UpdateMuzzleFlash() {
    if (muzzleFlashHandle == -1) {
        return;
    }
    const vxBotWeapon* w = ArmedWeapon();
    // Without its weapon entity the flash has nothing to follow: it ends now.
    if (gameLocal->time >= muzzleFlashEnd || !w) {
        if (gameRenderWorld) {
            gameRenderWorld->FreeLightDef(muzzleFlashHandle);
        }
        // Cleared even without a render world, so that an ended flash is not handled again.
        muzzleFlashHandle = -1;
        return;
    }
    vxMat3 axis;
    // Writes the joint's position straight into the light, so the flash follows the moving weapon.
    // If the joint cannot be read, the light stays where it was until its time runs out.
    if (!WeaponJointNow(w->entity.GetEntity(), flashJoint, muzzleFlashLight.origin, &axis)) {
        return;
    }
    if (gameRenderWorld) {
        gameRenderWorld->UpdateLightDef(muzzleFlashHandle, &muzzleFlashLight);
    }
}

// ---- fire checks ----

bool vxAI_Bot::CurrentWeaponCanFire(const char* prefix) const {
    if (currentWeapon < 0 || currentWeapon >= weapons.Num()) {
        gameLocal->PrintWarning("%sno weapon selected!", prefix);
        return false;
    }
    if (!weapons[currentWeapon].projectileDef) {
        gameLocal->PrintWarning("%sno projectile defined!", prefix);
        return false;
    }
    return true;
}

// The caller must have passed CurrentWeaponCanFire, because currentWeapon is used as an index
// below without a test.
const vxTraceResult& vxAI_Bot::TraceMuzzleToEnemyEye(const vxActor* target, vxVec3& muzzle) {
    // The muzzle as GetMuzzle gives it with an empty joint name; the line needs no axis.
    vxEntity* ent = nullptr;
    if (const vxBotWeapon* w = ArmedWeapon(&ent)) {
        LineOfFireMuzzle(*w, ent, muzzle);
    } else {
        vxMat3 axis;
        vxAI::GetMuzzle("", muzzle, axis);
    }
    // Made before the trace, so that the line is as wide as the projectile. For a radius of 0 the
    // model stays null and the trace is that of a point.
    CreateWeaponProjectileClipModel(currentWeapon);
    return gameLocal->clip.CachedTranslation(muzzleTrace, muzzle, target->EyePoint(),
                                             weapons[currentWeapon].projectileClipModel, mat3Identity,
                                             CONTENTS_SOLID_AND_BODY, this);
}

void vxAI_Bot::Event_CanHitEnemyFromCurrentWeapon() {
    vxActor* e = VisibleLiveEnemy();
    if (!e || !CurrentWeaponCanFire("vxAI_Bot::Event_CanHitEnemyFromCurrentWeapon: ")) {
        vxThread::ReturnInt(0);
        return;
    }
    // Scripts may ask several times in a frame. The trace is done once for each game time and its
    // answer is repeated until the clock moves on.
    if (hitCheckTime != gameLocal->time) {
        vxVec3 muzzle;
        const vxTraceResult& tr = TraceMuzzleToEnemyEye(e, muzzle);
        // The shot counts as a hit when nothing is in the way, or when the first thing struck is
        // the enemy itself.
        hitCheckResult = tr.fraction >= 1.0f || gameLocal->GetTraceEntity(tr) == e;
        hitCheckTime = gameLocal->time;
    }
    vxThread::ReturnInt(hitCheckResult ? 1 : 0);
}

// Says whether a shot would hurt the bot itself: it must reach the enemy or strike something far
// enough away. With requireVisible at 0 an enemy out of sight will do, as long as it is alive.
void vxAI_Bot::Event_CanFireToEnemyNoSelfDamage(int requireVisible) {
    vxActor* e = enemy.GetEntity();
    if (!IsAliveActor(e) || (requireVisible && !VisibleLiveEnemy()) ||
        !CurrentWeaponCanFire("vxAI_Bot::Event_CanFireToEnemyNoSelfDamage: ")) {
        vxThread::ReturnInt(0);
        return;
    }
    if (noSelfDamageTime != gameLocal->time) {
        vxVec3 muzzle;
        const vxTraceResult& tr = TraceMuzzleToEnemyEye(e, muzzle);
        if (tr.fraction <= 0.0f) {
            // The projectile is stopped at the muzzle itself, so it would go off right next to the
            // bot.
            noSelfDamageResult = false;
        } else if (tr.fraction >= 1.0f) {
            noSelfDamageResult = true;
        } else if (SurfaceTypeOf(tr.c.material) == SURFTYPE_GLASS) {
            // Tested before the enemy and the distance, so glass in the line refuses the shot
            // however far off it is.
            noSelfDamageResult = false;
        } else if (gameLocal->GetTraceEntity(tr) == e) {
            noSelfDamageResult = true;
        } else {
            // Something else is hit first, and the distance from the muzzle decides. With a
            // minimum of 100, an impact 150 away is accepted and one exactly 100 away is not.
            noSelfDamageResult = weapons[currentWeapon].minSelfDmgDistance < (tr.endpos - muzzle).Length();
        }
        noSelfDamageTime = gameLocal->time;
    }
    vxThread::ReturnInt(noSelfDamageResult ? 1 : 0);
}

// Tests any weapon by index, not just the current one, so a script can ask before it switches.
// Each refusal returns 0 to the script.
void vxAI_Bot::Event_CanHitEnemyFromFireAnim(int index) {
    vxActor* e = VisibleLiveEnemy();
    if (!e) {
        vxThread::ReturnInt(0);
        return;
    }
    if (index < 0 || index >= weapons.Num()) {
        gameLocal->PrintWarning("vxAI_Bot::Event_CanHitEnemyFromFireAnim: requested weapon is out of range!");
        vxThread::ReturnInt(0);
        return;
    }
    if (!weapons[index].projectileDef) {
        gameLocal->PrintWarning("vxAI_Bot::Event_CanHitEnemyFromFireAnim: requested weapon has no projectile defined!");
        vxThread::ReturnInt(0);
        return;
    }
    vxStr animName = weapons[index].name;
    // The weapon's name forms the animation's name: "shotgun" looks for "shotgun_fire".
    animName += "_fire";
    if (!GetAnimByName(ANIMCHANNEL_LEGS, animName.c_str())) {
        gameLocal->PrintWarning("vxAI_Bot::Event_CanHitEnemyFromFireAnim: requested weapon has no fire anim defined!");
        vxThread::ReturnInt(0);
        return;
    }
    if (WithinMargin(e->PhysicsObject()->GetAbsBounds(), PhysicsObject()->GetAbsBounds(), NEAR_ENEMY_MARGIN)) {
        // An enemy this close gets the plain check instead of the launch position of the
        // animation. That event gives the script its answer, so none is returned here.
        Event_CanHitEnemy();
        return;
    }
    // Comes before the load, which then picks up the finished clip model with the other values.
    CreateWeaponProjectileClipModel(index);
    WeaponLoad load(*this, index);
    vxAI::Event_CanHitEnemyFromAnim(animName.c_str());
}

void vxAI_Bot::Event_CanHitEnemyFromAnim(const char* animname) {
    gameLocal->PrintWarning("vxAI_Bot::Event_CanHitEnemyFromAnim is deprecated: it uses the current projectile!");
    if (!VisibleLiveEnemy() || !CurrentWeaponCanFire("vxAI_Bot::Event_CanHitEnemyFromAnim: ")) {
        vxThread::ReturnInt(0);
        return;
    }
    // Lasts to the end of the function and so covers the whole monster event, which also returns
    // the result to the script.
    WeaponLoad load(*this, currentWeapon);
    vxAI::Event_CanHitEnemyFromAnim(animname);
}

void vxAI_Bot::Event_CanHitEnemyFromJoint(const char* jointname) {
    gameLocal->PrintWarning("vxAI_Bot::Event_CanHitEnemyFromJoint is deprecated: it uses the current projectile!");
    if (!VisibleLiveEnemy() || !CurrentWeaponCanFire("vxAI_Bot::Event_CanHitEnemyFromJoint: ")) {
        vxThread::ReturnInt(0);
        return;
    }
    // As with the animation check, the joint is tested with the current weapon's projectile only
    // while this load stands.
    WeaponLoad load(*this, currentWeapon);
    vxAI::Event_CanHitEnemyFromJoint(jointname);
}

// ---- missiles and firing ----

bool vxAI_Bot::MissileWeaponReady(const char* eventName) const {
    if (currentWeapon < 0 || currentWeapon >= weapons.Num()) {
        gameLocal->PrintWarning("vxAI_Bot::%s: %s (%s) is trying to fire but doesn't have a weapon selected", eventName,
                                Name(), EntityDefName());
        return false;
    }
    if (!weapons[currentWeapon].projectileDef) {
        gameLocal->PrintWarning("vxAI_Bot::%s: %s (%s) : the current weapon doesn't have a projectile specified",
                                eventName, Name(), EntityDefName());
        return false;
    }
    return true;
}

void vxAI_Bot::Event_CreateMissile(const char* jointname) {
    if (!MissileWeaponReady("Event_CreateMissile")) {
        // The script waits for an entity, so a refusal must still return one, here the null
        // entity.
        vxThread::ReturnEntity(nullptr);
        return;
    }
    WeaponLoad load(*this, currentWeapon);
    vxAI::Event_CreateMissile(jointname);
}

void vxAI_Bot::Event_LaunchMissile(const vxVec3* muzzle, const vxVec3* ang) {
    if (!MissileWeaponReady("Event_LaunchMissile")) {
        vxThread::ReturnEntity(nullptr);
        return;
    }
    // The monster's event launches with whatever its projectile members hold, so the weapon has to
    // be loaded first. The clip is not counted on this path within this function.
    WeaponLoad load(*this, currentWeapon);
    vxAI::Event_LaunchMissile(muzzle, ang);
}

// The empty joint name selects the weapon's own muzzle, and true keeps the shot within the attack
// cone. The script gets the last projectile or the null entity.
void vxAI_Bot::Event_FireWeapon() { vxThread::ReturnEntity(LaunchProjectile("", enemy.GetEntity(), true)); }

// ---- enemy searches ----

void vxAI_Bot::Event_LostTimeMoreThan(int seconds) {
    // Computed in 64 bits, because seconds times 1000 can exceed an int: 3000000 seconds make
    // 3000000000 ms.
    const int64_t lostUntil = static_cast<int64_t>(lastEnemyUpdateTime) + static_cast<int64_t>(seconds) * 1000;
    // The comparison is strict. With the last update at 5000 and 2 seconds asked, time 7000 still
    // gives 0 and 7001 gives 1.
    vxThread::ReturnInt(lostUntil < gameLocal->time ? 1 : 0);
}

void vxAI_Bot::Event_FindEnemyAIorPL(int useFOV) {
    // The monster's search goes first and has already set the script's return value. Players are
    // tried only if it found nobody, and if none fits either, its null result stands.
    vxAI::Event_FindEnemyAI(useFOV);
    if (ReturnedEntity() || !gameLocal->InPlayerPVS(this)) {
        return;
    }
    // The players take the first numClients entity slots, and the lowest slot that passes wins.
    for (int i = 0; i < gameLocal->numClients; i++) {
        vxEntity* ent = gameLocal->entities[i];
        // The order counts: the alive test also shows that the entity is an actor, which the cast
        // in the sight test relies on. The sight test comes last, so it runs only for targets the
        // bot would attack.
        if (IsAliveActor(ent) && (ReactionTo(ent) & ATTACK_ON_SIGHT) &&
            CanSeeEntity(static_cast<vxActor*>(ent), useFOV != 0)) {
            vxThread::ReturnEntity(ent);
            return;
        }
    }
}
