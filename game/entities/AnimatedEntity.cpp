// The animated entity: the animation step, joints in world space and the wound effects that
// stick to joints.
#include "game/entities/AnimatedEntity.h"

#include <cstdio>
#include <cstring>

#include "collision/CollisionModel.h"
#include "core/lib/BitMsg.h"
#include "core/math/Angles.h"
#include "framework/decls/DeclManager.h"
#include "framework/decls/DeclParticle.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/entities/SmokeParticles.h"
#include "game/gamesys/GameTime.h"
#include "game/physics/Physics.h"
#include "game/player/Player.h"
#include "game/script/ScriptThread.h"
#include "renderer/RenderWorld.h"

// Steps a model's animator with its entity and ties joints to the world, for scripts and for
// wounds. Think moves the entity, steps the animation, presents it and only then emits wound
// smoke, so the smoke uses the joints of that frame. A hit enters through ApplyWoundEffect, which
// draws it through ApplySplatEffect and, on a server, packs it into an event that
// ClientReceiveEvent unpacks into the same call. Smoke effects are kept in a list the entity owns,
// with positions stored relative to a joint, and a think flag stays set while there are some to
// update.
CLASS_DECLARATION(vxEntity, vxAnimatedEntity)
EVENT(EV_GetJointHandle, vxAnimatedEntity::Event_GetJointHandle)
EVENT(EV_ClearAllJoints, vxAnimatedEntity::Event_ClearAllJoints)
EVENT(EV_ClearJoint, vxAnimatedEntity::Event_ClearJoint)
EVENT(EV_SetJointPos, vxAnimatedEntity::Event_SetJointPos)
EVENT(EV_SetJointAngle, vxAnimatedEntity::Event_SetJointAngle)
EVENT(EV_GetJointPos, vxAnimatedEntity::Event_GetJointPos)
EVENT(EV_GetJointAngle, vxAnimatedEntity::Event_GetJointAngle)
END_CLASS

namespace {

// Indexed by the low four bits of the surface flags, so it needs all 16 entries. The names also
// end the keys looked up for a hit: the fourth gives "snd_flesh" and "mtr_wound_flesh".
const char* const surfaceTypeNames[16] = {
    "none",    "metal",    "stone",      "flesh",      "wood",       "cardboard",  "liquid",     "glass",
    "plastic", "ricochet", "surftype10", "surftype11", "surftype12", "surftype13", "surftype14", "surftype15"};

const int SOUND_CHANNEL_WOUND = 3;
const float SPLAT_DECAL_SIZE = 64.0f;

// A random value of the keys beginning with the prefix, drawn from the game's generator.
const char* RandomValue(const vxDict& dict, const char* prefix) {
    int seed = gameLocal->random.GetSeed();
    const char* value = dict.RandomPrefix(prefix, seed);
    // The seed goes back so that the draw counts in the game's shared random sequence; without
    // this the next draw would start from the same seed.
    gameLocal->random.SetSeed(seed);
    return value;
}

// The entity's random value for the prefix, else the damage definition's.
const char* RandomValueOf(const vxDict& own, const vxDict& def, const char* prefix) {
    const char* value = RandomValue(own, prefix);
    // The second draw happens only when the entity has no value of its own, so the number of draws
    // depends on its spawn arguments.
    return value[0] ? value : RandomValue(def, prefix);
}

int FloatBits(float f) {
    int bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

float BitsFloat(int bits) {
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

// The declaration index of the material, -1 without one.
int MaterialIndex(const vxMaterial* material) {
    if (!material || !collisionMaterials || !declManager) {
        return -1;
    }
    const vxDecl* decl = declManager->FindType(DECL_MATERIAL, collisionMaterials->GetMaterialName(material), false);
    return decl ? decl->Index() : -1;
}

// The declaration index of the damage definition the game finds by that name, -1 without one.
int DamageDefIndex(const char* name) {
    if (!declManager) {
        return -1;
    }
    // In multiplayer a definition with the "_mp" suffix takes precedence, so the index sent names
    // that variant and the client needs no suffix rule of its own.
    if (gameLocal->isMultiplayer) {
        char mpName[1024];
        vxStr::snPrintf(mpName, sizeof(mpName), "%s_mp", name);
        if (gameLocal->FindEntityDefDict(mpName, false)) {
            const vxDecl* mp = declManager->FindType(DECL_ENTITYDEF, mpName, false);
            return mp ? mp->Index() : -1;
        }
    }
    const vxDecl* decl = declManager->FindType(DECL_ENTITYDEF, name, false);
    return decl ? decl->Index() : -1;
}

}  // namespace

vxAnimatedEntity::vxAnimatedEntity() : jointDamageEffects(nullptr), nextBloodPoolTime(0) { animator.SetEntity(this); }

vxAnimatedEntity::~vxAnimatedEntity() { FreeJointDamageEffects(); }

// Wound smoke and the time of the next blood pool are not written. A restored entity starts with
// the constructor's empty list, and a think flag left over from before is cleared by the first
// UpdateDamageEffects that runs its full course.
void vxAnimatedEntity::Save(vxSaveGame* savefile) const { animator.Save(savefile); }

void vxAnimatedEntity::Restore(vxRestoreGame* savefile) {
    animator.Restore(savefile);
    // The animator drives its owner alone: a save that hands it another object is damaged, and
    // the object would be gone with the load's table.
    if (animator.GetEntity() == nullptr) {
        animator.SetEntity(this);
    } else if (animator.GetEntity() != this) {
        // Taken back before the error frees the table's objects: the destructor's animator
        // clean-up would reach the other entity's freed memory.
        animator.SetEntity(this);
        savefile->Error("vxAnimatedEntity::Restore: the animator of '%s' drives another entity", name.c_str());
    }
    if (animator.ModelHandle()) {
        // The callback and the joint array are addresses of the running program, so they are set
        // afresh from the restored animator, before the renderer is handed the entity.
        renderEntity.callback = vxEntity::ModelCallback;
        animator.GetJointList(renderEntity.numJoints, renderEntity.joints);
        // The bounds stay as saved: an entity whose animator does not step (a weapon the player
        // presents, a figure at rest) kept older ones than the frame's.
        if (modelDefHandle != -1 && gameRenderWorld) {
            gameRenderWorld->UpdateEntityDef(modelDefHandle, &renderEntity);
        }
    }
}

// The order matters: physics places the entity before its joints are built, and damage effects
// come last because they read renderEntity's joints and origin.
void vxAnimatedEntity::Think() {
    RunPhysics();
    if (thinkFlags & THINK_ANIMATE) {
        AnimationStep();
    }
    Present();
    if (thinkFlags & THINK_DAMAGE_EFFECTS) {
        UpdateDamageEffects();
    }
}

void vxAnimatedEntity::ClientThink() {
    RunPhysics();
    if (thinkFlags & THINK_ANIMATE) {
        AnimationStep();
    }
    Present();
}

void vxAnimatedEntity::UpdateAnimation() {
    if (thinkFlags & THINK_ANIMATE) {
        AnimationStep();
    }
}

// Returns true only when a new frame was built. Frame commands run before the animating test, over
// the span from the previous game time to the current one, so they are also given a chance on a
// model that needs no new pose. Hidden entities skip them.
bool vxAnimatedEntity::AnimationStep() {
    if (!animator.ModelHandle()) {
        return false;
    }
    if (!entityFlags.hidden) {
        animator.RunFrameCommands(gameLocal->previousTime, gameLocal->time);
    }
    if (!animator.IsAnimating(gameLocal->time)) {
        return false;
    }
    animator.FrameBounds(gameLocal->time, renderEntity.bounds);
    // A minimum above the maximum marks bounds that enclose nothing. This is only reported, and
    // the step goes on.
    if (renderEntity.bounds[0].x > renderEntity.bounds[1].x && !entityFlags.hidden) {
        gameLocal->DeveloperPrint("%d: inside out bounds\n", gameLocal->time);
    }
    UpdateModel();
    UpdateSound();
    // The force flag is cleared only after a full step; the early returns above leave it pending
    // for a later one.
    animator.ClearForceUpdate();
    return true;
}

void vxAnimatedEntity::SetModel(const char* modelname) {
    FreeModelDef();
    renderEntity.hModel = animator.SetModel(modelname);
    // No handle from the animator means the name is not an animated model for it, and the base
    // class then sets it as a plain one.
    if (!renderEntity.hModel) {
        vxEntity::SetModel(modelname);
        return;
    }
    // A skin chosen earlier survives a change of model; the definition's default only fills an
    // empty place.
    if (!renderEntity.customSkin) {
        renderEntity.customSkin = animator.ModelDef()->DefaultSkin();
    }
    renderEntity.callback = vxEntity::ModelCallback;
    animator.GetJointList(renderEntity.numJoints, renderEntity.joints);
    animator.FrameBounds(gameLocal->time, renderEntity.bounds);
    RefreshVisuals();
}

bool vxAnimatedEntity::JointWorldTransform(int jointHandle, int currentTime, vxVec3& offset, vxMat3& axis) {
    if (!animator.GetJointTransform(jointHandle, currentTime, offset, axis)) {
        return false;
    }
    // The render origin and axis are brought up to date before they are used, or the joint would
    // be placed where the entity was last presented. With an unrotated entity at (100, 0, 0), a
    // joint at (10, 0, 0) comes out at (110, 0, 0).
    UpdateModelTransform();
    offset = renderEntity.origin + offset * renderEntity.axis;
    axis = axis * renderEntity.axis;
    return true;
}

// Builds the pose of one anim at the given time in a temporary frame and reads the joint from it,
// leaving the playing channels alone. The result is in model space, unlike that of
// JointWorldTransform.
bool vxAnimatedEntity::GetJointTransformForAnim(int jointHandle, int animNum, int frameTime, vxVec3& offset,
                                                vxMat3& axis) const {
    const vxModelAnim* anim = animator.AnimByNumber(animNum);
    if (!anim || !anim->SourceAnim(0) || !animator.ModelDef()) {
        return false;
    }
    if (jointHandle < 0 || jointHandle >= animator.NumJoints()) {
        return false;
    }
    const int numJoints = renderEntity.numJoints;
    // The frame is sized by the render entity's joint count, so the handle must fit that as well
    // as the animator's. Passing this test also proves the count is at least 1, which the address
    // of the first element below relies on.
    if (jointHandle >= numJoints || !renderEntity.hModel) {
        return false;
    }
    vxList<vxJointMat> frame;
    frame.SetNum(numJoints);
    ANIM_CreateAnimFrame(renderEntity.hModel, anim->SourceAnim(0), numJoints, &frame[0], frameTime,
                         animator.ModelDef()->ModelOffset(), animator.OriginOffsetFlag());
    offset = frame[jointHandle].ToVec3();
    axis = frame[jointHandle].ToMat3();
    return true;
}

void vxAnimatedEntity::ApplyWoundEffect(const vxTraceResult& collision, const vxVec3& velocity,
                                        const char* damageDefName, vxEntity* soundEnt) {
    if (!g_bloodEffects.GetBool() || renderEntity.numJoints <= 0 || !renderEntity.joints) {
        return;
    }
    const vxDict* def = gameLocal->LookupEntityDefDict(damageDefName, false);
    if (!def) {
        return;
    }
    const int id = collision.c.id;
    // Joint hits arrive as the complement of the joint number: -1 is joint 0 and -5 is joint 4. A
    // negative id can't give a negative joint, so only the upper limit is tested after the
    // conversion.
    if (id >= 0) {
        return;  // the hit was not on a joint
    }
    const int jointNum = ~id;
    if (jointNum >= renderEntity.numJoints) {
        gameLocal->DeveloperPrint("%s: wound on joint %d outside the model's %d joints\n", name.c_str(), jointNum,
                                  renderEntity.numJoints);
        return;
    }
    vxVec3 dir = velocity;
    dir.Normalize();
    ApplySplatEffect(jointNum, collision.c.point, collision.c.normal, dir, def, collision.c.material, soundEnt);

    if (gameLocal->isServer) {
        // The order and widths here are a contract with ClientReceiveEvent. The point goes as raw
        // float bits and stays exact, the directions are packed into 24 bits each, and declaration
        // numbers are remapped for the wire.
        vxBitMsg msg;
        unsigned char msgBuf[MAX_EVENT_PARAM_SIZE];
        msg.Init(msgBuf, sizeof(msgBuf));
        msg.BeginWriting();
        msg.WriteShort(jointNum);
        msg.WriteBits(FloatBits(collision.c.point.x), 32);
        msg.WriteBits(FloatBits(collision.c.point.y), 32);
        msg.WriteBits(FloatBits(collision.c.point.z), 32);
        msg.WriteDir(collision.c.normal, 24);
        msg.WriteDir(dir, 24);
        msg.WriteLong(gameLocal->ServerRemapDecl(-1, DECL_ENTITYDEF, DamageDefIndex(damageDefName)));
        msg.WriteLong(gameLocal->ServerRemapDecl(-1, DECL_MATERIAL, MaterialIndex(collision.c.material)));
        ServerSendEvent(EVENT_ADD_DAMAGE_EFFECT, &msg, false, -1);
    }
}

// Reads the fields in the order ApplyWoundEffect wrote them. A damage event that fails a check
// still returns true, as it was recognised and is merely dropped.
bool vxAnimatedEntity::ClientReceiveEvent(int event, int time, const vxBitMsg& msg) {
    if (event != EVENT_ADD_DAMAGE_EFFECT) {
        return vxEntity::ClientReceiveEvent(event, time, msg);
    }
    const int jointNum = msg.ReadShort();
    vxVec3 point;
    point.x = BitsFloat(msg.ReadBits(32));
    point.y = BitsFloat(msg.ReadBits(32));
    point.z = BitsFloat(msg.ReadBits(32));
    const vxVec3 normal = msg.ReadDir(24);
    const vxVec3 dir = msg.ReadDir(24);
    const int defWire = msg.ReadLong();
    const int materialWire = msg.ReadLong();
    // The server's numbers index local tables: a bad one drops the event, as a bad sound does.
    if (jointNum < 0 || jointNum >= renderEntity.numJoints || !renderEntity.joints) {
        gameLocal->DeveloperPrint("ent 0x%x: damage effect on joint %d outside its %d joints\n", entityNumber, jointNum,
                                  renderEntity.numJoints);
        return true;
    }
    // -1 is what the index helpers give for a missing declaration, so it is caught before the
    // remapping.
    if (defWire == -1 || materialWire == -1 || !declManager) {
        gameLocal->DeveloperPrint("ent 0x%x: damage effect without a damage def or material\n", entityNumber);
        return true;
    }
    const int defIndex = gameLocal->ClientRemapDecl(DECL_ENTITYDEF, defWire);
    const int materialIndex = gameLocal->ClientRemapDecl(DECL_MATERIAL, materialWire);
    // The range test comes after the remapping, because it is the local number that indexes the
    // local tables.
    if (defIndex < 0 || defIndex >= declManager->GetNumDecls(DECL_ENTITYDEF) || materialIndex < 0 ||
        materialIndex >= declManager->GetNumDecls(DECL_MATERIAL)) {
        gameLocal->DeveloperPrint("ent 0x%x: damage effect with damage def %d or material %d out of range\n",
                                  entityNumber, defIndex, materialIndex);
        return true;
    }
    const vxDecl* defDecl = declManager->DeclByIndex(DECL_ENTITYDEF, defIndex, true);
    const vxDict* def = defDecl ? gameLocal->FindEntityDefDict(defDecl->GetName(), false) : nullptr;
    if (!def) {
        return true;
    }
    const vxMaterial* material = declManager->MaterialByIndex(materialIndex, true);
    ApplySplatEffect(jointNum, point, normal, dir, def, material, nullptr);
    return true;
}

// Works through a hit in a fixed order: sound, world splat, blood pool, overlays on the model,
// joint smoke. Most lookups ask the entity's spawn arguments first and the damage definition
// second, so an entity can override the look of its wounds.
void vxAnimatedEntity::ApplySplatEffect(int jointNum, const vxVec3& origin, const vxVec3& normal, const vxVec3& dir,
                                        const vxDict* damageDef, const vxMaterial* collisionMaterial,
                                        vxEntity* soundEnt) {
    if (!damageDef) {
        return;
    }
    const vxDict& def = *damageDef;
    int surfaceType =
        collisionMaterial && collisionMaterials ? collisionMaterials->GetSurfaceFlags(collisionMaterial) & 15 : 0;
    // Type 0 is "none", so the entity's default type is used, which covers hits without a material
    // too.
    if (surfaceType == 0) {
        surfaceType = GetDefaultSurfaceType() & 15;
    }
    const char* type = surfaceTypeNames[surfaceType];
    char key[256];

    // The impact sound.
    snprintf(key, sizeof(key), "snd_%s", type);
    // The search goes from special to general: the entity's sound for the type, the definition's,
    // then the definition's "snd_metal" and at last "snd_impact". If all are empty the hit is
    // silent.
    const char* sound = spawnArgs.GetString(key);
    if (!sound[0]) {
        sound = def.GetString(key);
    }
    if (!sound[0]) {
        sound = def.GetString("snd_metal");
    }
    if (!sound[0]) {
        sound = def.GetString("snd_impact");
    }
    if (sound[0] && declManager) {
        const vxSoundShader* shader = declManager->FindSoundShader(sound, true);
        // The sound starts only on a new frame, and on soundEnt when the caller names one. The
        // remaining effects do not depend on this flag.
        if (gameLocal->isNewFrame) {
            vxEntity* player = soundEnt ? soundEnt : this;
            player->StartSoundShader(shader, SOUND_CHANNEL_WOUND, 0, false, nullptr);
        }
    }

    // The splat on the world behind the hit.
    snprintf(key, sizeof(key), "mtr_splat_%s", type);
    const char* splat = RandomValueOf(spawnArgs, def, key);
    if (splat[0]) {
        gameLocal->ProjectSplatDecal(origin, dir, SPLAT_DECAL_SIZE, splat);
    }

    // A pool under a living entity, at most one per interval.
    if (health > 0 && gameLocal->time > nextBloodPoolTime) {
        snprintf(key, sizeof(key), "mtr_bloodPool_%s", type);
        const char* pool = RandomValueOf(spawnArgs, def, key);
        if (pool[0]) {
            const vxVec3 down = physics ? physics->GetGravityNormal() : vxVec3(0, 0, -1);
            // The pool is cast along gravity, from the hit point or, when the entity asks for it,
            // from the physics origin.
            const vxVec3 at =
                spawnArgs.GetBool("bloodPool_below_origin", "0") && physics ? physics->GetOrigin() : origin;
            snprintf(key, sizeof(key), "size_bloodPool_%s", type);
            gameLocal->ProjectSplatDecal(at, down, def.GetFloat(key, "64.0f"), pool);
        }
        const int interval = spawnArgs.FindKey("next_bloodpool_time") ? spawnArgs.GetInt("next_bloodpool_time")
                                                                      : def.GetInt("next_bloodpool_time", "050");
        // The interval restarts even when no pool material was found, so the random lookup above
        // is not repeated for every hit either.
        nextBloodPoolTime = vxGameTime::TimeAfterMs(gameLocal->time, interval);
    }

    // A single-player player draws no splats on itself.
    if (gameLocal->isMultiplayer || !IsOfClass(vxPlayer::Type)) {
        snprintf(key, sizeof(key), "mtr_splatSelf_%s", type);
        const char* self = RandomValueOf(spawnArgs, def, key);
        if (self[0]) {
            snprintf(key, sizeof(key), "size_splatSelf_%s", type);
            ProjectOverlay(origin, dir, def.GetFloat(key, "15.0f"), self);
        }

        if (g_debugDamage.GetBool()) {
            const char* materialName =
                collisionMaterial && collisionMaterials ? collisionMaterials->GetMaterialName(collisionMaterial) : "";
            const vxDecl* decl =
                materialName[0] && declManager ? declManager->FindType(DECL_MATERIAL, materialName, false) : nullptr;
            gameLocal->Print("\nCollision Material Type: %s", type);
            gameLocal->Print("\n File: %s", decl ? decl->GetFileName() : "");
            gameLocal->Print("\n material: %s", materialName);
        }

        snprintf(key, sizeof(key), "mtr_wound_%s", type);
        const char* wound = RandomValueOf(spawnArgs, def, key);
        // Material and size fall back separately. A typed wound without its own "size_wound_" key
        // takes "size_wound", and 6 when that is missing too. The size is read from the damage
        // definition alone.
        if (!wound[0]) {
            wound = def.GetString("mtr_wound");
        }
        if (wound[0]) {
            snprintf(key, sizeof(key), "size_wound_%s", type);
            const float size = def.FindKey(key) ? def.GetFloat(key, "6.0") : def.GetFloat("size_wound", "6.0");
            ProjectOverlay(origin, dir, size, wound);
        }
    }

    // Smoke that follows the joint.
    snprintf(key, sizeof(key), "smoke_wound_%s", type);
    const char* smoke = spawnArgs.GetString(key);
    if (!smoke[0]) {
        smoke = def.GetString(key);
    }
    if (!smoke[0]) {
        smoke = def.GetString("smoke_wound");
    }
    if (!smoke[0] || !declManager) {
        return;
    }
    // The joint is tested again here because the lines below index the joint array, and the
    // earlier effects do not need it.
    if (jointNum < 0 || jointNum >= renderEntity.numJoints || !renderEntity.joints) {
        return;
    }
    // The axes are rotations, so their transposes undo them.
    const vxMat3 renderAxisT = renderEntity.axis.Transpose();
    const vxJointMat& joint = renderEntity.joints[jointNum];
    const vxMat3 jointAxisT = joint.ToMat3().Transpose();
    vxJointDamageEffect* de = new vxJointDamageEffect;
    de->jointNum = jointNum;
    // Takes the hit from world to model to joint space, the inverse of the sum in
    // UpdateDamageEffects. With unrotated axes, an entity at (100, 0, 0) and a joint at (0, 0,
    // 50), a hit at (104, 0, 50) is stored as (4, 0, 0). If the joint moves to (0, 10, 50), the
    // smoke appears at (104, 10, 50).
    de->localOrigin = ((origin - renderEntity.origin) * renderAxisT - joint.ToVec3()) * jointAxisT;
    de->localNormal = normal * renderAxisT * jointAxisT;
    // -1 means not yet started, 0 means finished, and other values are the start time.
    // UpdateDamageEffects relies on these two markers.
    de->time = -1;
    de->type = static_cast<const vxDeclParticle*>(declManager->FindType(DECL_PARTICLE, smoke, true));
    de->next = jointDamageEffects;
    jointDamageEffects = de;
    if (!(thinkFlags & THINK_DAMAGE_EFFECTS)) {
        SetActivityFlags(THINK_DAMAGE_EFFECTS);
    }
}

void vxAnimatedEntity::UpdateDamageEffects() {
    // Walking by the address of each link lets the head and inner entries be unhooked alike. After
    // a removal the link stays put, since it already points at the next entry. Entries removed
    // here were marked finished in an earlier pass.
    for (vxJointDamageEffect** link = &jointDamageEffects; *link;) {
        vxJointDamageEffect* de = *link;
        if (de->time == 0) {
            *link = de->next;
            delete de;
        } else {
            link = &de->next;
        }
    }
    // With blood effects off, running smoke is neither emitted nor aged; the entries stay in the
    // list and the think flag stays set.
    if (!g_bloodEffects.GetBool()) {
        return;
    }
    for (vxJointDamageEffect* de = jointDamageEffects; de; de = de->next) {
        vxVec3 origin;
        vxVec3 dir;
        if (renderEntity.joints && de->jointNum >= 0 && de->jointNum < renderEntity.numJoints) {
            const vxJointMat& joint = renderEntity.joints[de->jointNum];
            const vxMat3 jointAxis = joint.ToMat3();
            origin = renderEntity.origin + (joint.ToVec3() + de->localOrigin * jointAxis) * renderEntity.axis;
            dir = de->localNormal * jointAxis * renderEntity.axis;
        } else {
            // When the joint is not in the present model, the stored offset is used as if it were
            // in model space, so nothing is read outside the array.
            origin = renderEntity.origin + de->localOrigin * renderEntity.axis;
            dir = de->localNormal * renderEntity.axis;
        }
        if (de->time == -1) {
            de->time = gameLocal->time;
        }
        // Spreads a random number between 0 and 1 over -1 to 1: 0.75 gives 0.5.
        const float diversity = 2.0f * (gameLocal->random.RandomFloat() - 0.5f);
        if (!gameLocal->smokeParticles ||
            !gameLocal->smokeParticles->EmitSmoke(de->type, de->time, diversity, origin, dir.ToMat3())) {
            // A refusal by the smoke system, or its absence, ends the effect. It is only marked
            // here, as the loop still needs its next pointer; the following pass deletes it.
            de->time = 0;
        }
    }
    // Because finished entries go at the start of a pass, the flag falls one pass after the last
    // effect ended.
    if (!jointDamageEffects && (thinkFlags & THINK_DAMAGE_EFFECTS)) {
        ClearActivityFlags(THINK_DAMAGE_EFFECTS);
    }
}

void vxAnimatedEntity::FreeJointDamageEffects() {
    while (jointDamageEffects) {
        // The next pointer is read before the delete, since the entry's memory is gone afterwards.
        vxJointDamageEffect* next = jointDamageEffects->next;
        delete jointDamageEffects;
        jointDamageEffects = next;
    }
}

void vxAnimatedEntity::Event_GetJointHandle(const char* jointname) {
    vxThread::ReturnInt(animator.GetJointHandle(jointname));
}

void vxAnimatedEntity::Event_ClearAllJoints() { animator.ClearJointMods(); }

void vxAnimatedEntity::Event_ClearJoint(int jointnum) { animator.ClearJointMod(jointnum); }

void vxAnimatedEntity::Event_SetJointPos(int jointnum, int transformType, const vxVec3* pos) {
    animator.SetJointPos(jointnum, static_cast<vxJointModMode>(transformType), *pos);
}

void vxAnimatedEntity::Event_SetJointAngle(int jointnum, int transformType, const vxVec3* angles) {
    // The script passes angles as a plain vector, so the components are taken in order as the
    // three angles and turned into the matrix the animator expects.
    const vxMat3 mat = vxAngles(angles->x, angles->y, angles->z).ToMat3();
    animator.SetJointAxis(jointnum, static_cast<vxJointModMode>(transformType), mat);
}

void vxAnimatedEntity::Event_GetJointPos(int jointnum) {
    vxVec3 offset;
    vxMat3 axis;
    if (!JointWorldTransform(jointnum, gameLocal->time, offset, axis)) {
        gameLocal->PrintWarning("Joint # %d out of range on entity '%s'", jointnum, name.c_str());
        // The script gets a zero vector with the warning, so a bad joint number does not stop it.
        offset.Zero();
    }
    vxThread::ReturnVector(offset);
}

void vxAnimatedEntity::Event_GetJointAngle(int jointnum) {
    vxVec3 offset;
    vxMat3 axis;
    if (!JointWorldTransform(jointnum, gameLocal->time, offset, axis)) {
        gameLocal->PrintWarning("Joint # %d out of range on entity '%s'", jointnum, name.c_str());
        // The identity axis stands in for a bad joint, so the script receives zero angles.
        axis.Identity();
    }
    const vxAngles ang = axis.ToAngles();
    vxThread::ReturnVector(vxVec3(ang[0], ang[1], ang[2]));
}
