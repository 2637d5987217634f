// Gibbable figures, generic ragdolls and figures with an attached head.
#include "game/actors/AFGibbable.h"

#include "core/lib/Str.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/actors/AFAttachment.h"
#include "game/anim/Anim.h"
#include "game/gamesys/Event.h"
#include "game/items/Item.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"

// Breaks figures into pieces and runs the ragdolls and headed figures built on that. Damage below
// a health limit, or the gib event, leads to Gib, which changes the figure's physics, may spawn
// pieces and posts the entity's removal; while gibbed is set, Present draws the gib model as a
// second render entity in the same pose. The headed figure keeps its head as a separate attachment
// entity, reached through a handle, and repeats hiding, showing, linking and gibbing on it.
const vxEventDef EV_Gibbed("<gibbed>");

namespace {

const int SND_CHANNEL_ANY = 0;
const int INVALID_JOINT_HANDLE = -1;
const int CONTENTS_SOLID = 1;
const int CONTENTS_CORPSE = 0x400;
const int SHADERPARM_GIBBED_TIME = 7;
// Used when "gibHealth" is missing or 0, so a limit of exactly 0 cannot be set.
const int DEFAULT_GIB_HEALTH = -20;
const int GIB_INTERVAL_MS = 200;  // game-wide: at most one entity throws pieces in that time
const float GIB_REMOVE_SECONDS = 4.0f;
const float GIB_PIECE_SPEED = 75.0f;

// The damage definition a gib uses; a name without one yields the default definition.
const vxDict& GibDamageDef(const char* damageDefName) {
    const vxDict* def = gameLocal->FindEntityDefDict(damageDefName, true);
    if (!def) {
        gameLocal->RaiseError("Unknown damageDef '%s'", damageDefName);
    }
    return *def;
}

// The pieces and the gibbed figure either become corpses or rest where they are, out of reach.
void MakeGibPhysics(vxPhysics* phys, bool nonSolid) {
    if (nonSolid) {
        // No contents and no clip mask means nothing hits it and it hits nothing. It is also
        // unlinked and put to rest, so it stays where it is.
        phys->SetContents(0);
        phys->SetClipMask(0);
        phys->UnlinkClip();
        phys->PutToRest();
    } else {
        // Corpse contents are not in the solid-only mask, so pieces land on the world but pass
        // through each other.
        phys->SetContents(CONTENTS_CORPSE);
        phys->SetClipMask(CONTENTS_SOLID);
    }
}

// "activate" of the map ragdolls: shown, woken, and given the initial velocities, at once or
// later through the entity's own event queue.
void ActivateFigure(vxAFEntity_Base* ent) {
    // Shown and woken before any velocity is set: a figure at rest would not move on it.
    ent->Show();
    vxPhysics_AF* phys = ent->GetAFPhysics();
    phys->EnableImpact();
    phys->Activate();

    struct VelocityKeys {
        const char* key;
        const char* delayKey;
        const char* eventName;
        bool linear;
    };
    const VelocityKeys keys[] = {{"init_velocity", "init_velocityDelay", "setLinearVelocity", true},
                                 {"init_avelocity", "init_avelocityDelay", "setAngularVelocity", false}};
    for (const VelocityKeys& k : keys) {
        vxVec3 velocity;
        // Without the key the velocity is zero and is still set, so activating stops whatever
        // motion the bodies had.
        ent->spawnArgs.GetVector(k.key, "0 0 0", velocity);
        const float delay = ent->spawnArgs.GetFloat(k.delayKey, "0");
        if (delay == 0.0f) {
            // The push reaches the figure as a whole: given to one body only, its neighbours'
            // constraints and the floor's friction swallow it within a step.
            for (int id = 0; id < phys->GetNumClipModels(); id++) {
                if (k.linear) {
                    phys->SetLinearVelocity(velocity, id);
                } else {
                    phys->SetAngularVelocity(velocity, id);
                }
            }
        } else {
            // A delay of 1.5 posts "setLinearVelocity" or "setAngularVelocity" to the entity 1.5
            // seconds from now. The two rows are independent, so the push may come at once and the
            // spin later.
            ent->PostEventAfterSec1(vxEventDef::FindEvent(k.eventName), delay, velocity);
        }
    }
}

// The figure's physics drives the entity from spawn: at rest, or falling unless "nodrop".
void StartFigurePhysics(vxAFEntity_Base* ent) {
    // The figure must be loaded by now, since from here on its bodies move the entity.
    ent->ReplacePhysicsObject(ent->GetAFPhysics());
    ent->GetAFPhysics()->PutToRest();
    if (!ent->spawnArgs.GetBool("nodrop", "0")) {
        ent->GetAFPhysics()->Activate();
    }
}

}  // namespace

CLASS_DECLARATION(vxAFEntity_Base, vxAFEntity_Gibbable)
EVENT(EV_Gib, vxAFEntity_Gibbable::Event_Gib)
EVENT(EV_Gibbed, vxAFEntity_Gibbable::Event_Remove)
END_CLASS

vxAFEntity_Gibbable::vxAFEntity_Gibbable() : gibModel(nullptr), gibModelDefHandle(-1), gibbed(false) {}

vxAFEntity_Gibbable::~vxAFEntity_Gibbable() {
    if (gibModelDefHandle != -1) {
        // The render world can be gone before the entity is; the handle then has nothing left to
        // free.
        if (gameRenderWorld) {
            gameRenderWorld->FreeEntityDef(gibModelDefHandle);
        }
        gibModelDefHandle = -1;
    }
}

void vxAFEntity_Gibbable::Spawn() {
    InitGibModel();
    gibbed = false;
}

void vxAFEntity_Gibbable::InitGibModel() {
    // A restore into a drawn entity must not leave the old gib render entity behind.
    if (gibModelDefHandle != -1 && gameRenderWorld) {
        gameRenderWorld->FreeEntityDef(gibModelDefHandle);
    }
    gibModel = nullptr;
    gibModelDefHandle = -1;

    const char* modelName = spawnArgs.GetString("model_gib");
    if (!modelName[0]) {
        return;
    }
    // The name may be a model declaration or a plain model. The declaration is tried first,
    // without creating a default, so that a plain model name falls through to the model manager.
    const vxDecl* decl = declManager ? declManager->FindType(DECL_MODELDEF, modelName, false) : nullptr;
    if (decl) {
        gibModel = static_cast<const vxDeclModelDef*>(decl)->RenderModel();
    } else if (renderModelManager) {
        gibModel = renderModelManager->FindModel(modelName);
    }
    // Present gives the gib model the joints of the normal one, so the counts must match or the
    // pose would not fit its skeleton. With no render model yet there is nothing to compare.
    if (gibModel && renderEntity.hModel && gibModel->NumJoints() != renderEntity.hModel->NumJoints()) {
        gameLocal->RaiseError("gib model '%s' has different number of joints than model '%s'", gibModel->Name(),
                              renderEntity.hModel->Name());
    }
}

void vxAFEntity_Gibbable::Save(vxSaveGame* savefile) const {
    // The gib model itself is not saved, as it follows from the spawn arguments. Of the hit model
    // only its presence is noted here.
    savefile->WriteBool(gibbed);
    savefile->WriteBool(hitModel != nullptr);
}

void vxAFEntity_Gibbable::Restore(vxRestoreGame* savefile) {
    bool hasHitModel;
    savefile->ReadBool(gibbed);
    savefile->ReadBool(hasHitModel);
    // Looks the gib model up again and leaves the handle at -1, so the next Present adds a new
    // render entity.
    InitGibModel();
    if (hasHitModel) {
        SetHitModel();
        LinkHitModel();
    }
}

void vxAFEntity_Gibbable::Present() {
    if (!gameLocal->isNewFrame || !(thinkFlags & THINK_PRESENT)) {
        return;
    }
    if (gibbed && !IsHidden() && gibModel && gameRenderWorld) {
        // A copy of the entity's render data with only the model exchanged, so the gib model
        // follows position, pose and shader parameters. It is added on the first gibbed frame and
        // updated after that.
        renderEntity_t gibEntity = renderEntity;
        gibEntity.hModel = gibModel;
        if (gibModelDefHandle == -1) {
            gibModelDefHandle = gameRenderWorld->AddEntityDef(&gibEntity);
        } else {
            gameRenderWorld->UpdateEntityDef(gibModelDefHandle, &gibEntity);
        }
    }
    // The normal model is still presented, gibbed or not.
    vxEntity::Present();
}

void vxAFEntity_Gibbable::Damage(vxEntity* inflictor, vxEntity* attacker, const vxVec3& dir, const char* damageDefName,
                                 float damageScale, int location) {
    if (!entityFlags.takedamage) {
        return;
    }
    // The base takes the damage off first; the test below needs the resulting health.
    vxEntity::Damage(inflictor, attacker, dir, damageDefName, damageScale, location);
    int gibHealth = spawnArgs.GetInt("gibHealth", "0");
    if (gibHealth == 0) {
        gibHealth = DEFAULT_GIB_HEALTH;
    }
    // Strictly below: with the default limit, health -20 leaves the figure whole and -21 breaks
    // it. Without the "gib" key it never breaks from damage.
    if (health < gibHealth && spawnArgs.GetBool("gib", "0")) {
        Gib(dir, damageDefName);
    }
}

void vxAFEntity_Gibbable::SpawnGibs(const vxVec3& dir, const char* damageDefName) {
    const bool nonSolid = GibDamageDef(damageDefName).GetBool("gibNonSolid", "0");

    vxList<vxEntity*> pieces;
    // Both calls append to one list, so dropped figures and dropped items are treated alike below.
    DropArticulatedFigures(this, "gib", &pieces);
    vxItem::DropItemsByPrefix(this, "gib", &pieces);

    // Pieces are pushed outward from the middle of the figure's bounds.
    const vxVec3 centre = physics->GetAbsBounds().GetCenter();
    for (int i = 0; i < pieces.Num(); i++) {
        vxEntity* shard = pieces[i];
        vxPhysics* piecePhysics = shard->PhysicsObject();
        MakeGibPhysics(piecePhysics, nonSolid);
        if (!nonSolid) {
            vxVec3 velocity = piecePhysics->GetAbsBounds().GetCenter() - centre;
            velocity.Normalize();
            // Alternate pieces fly against and along the blow, so they scatter.
            velocity += (i & 1) ? dir : -dir;
            // For a piece to the +x side and a blow of (0, 0, 1), an even index gives (75, 0, -75)
            // and an odd one (75, 0, 75). With a unit blow the speed stays between 0 and 150.
            velocity *= GIB_PIECE_SPEED;
            piecePhysics->SetLinearVelocity(velocity);
        }
        renderEntity_t* pieceRender = shard->GetRenderEntity();
        pieceRender->noShadow = true;
        // Shader time is in seconds, game time in milliseconds: 12500 becomes 12.5.
        pieceRender->shaderParms[SHADERPARM_GIBBED_TIME] = gameLocal->time * 0.001f;
        // Removal is posted for each piece when it is made, so nobody has to keep track of the
        // pieces.
        shard->PostEventAfterSec(&EV_ImmediateRemove, GIB_REMOVE_SECONDS);
    }
}

void vxAFEntity_Gibbable::Gib(const vxVec3& dir, const char* damageDefName) {
    // Once gibbed, further damage or gib events spawn no more pieces and post no further removal.
    if (gibbed) {
        return;
    }
    // Done before the interval test below, so the physics changes even when no pieces are thrown.
    MakeGibPhysics(GetAFPhysics(), GibDamageDef(damageDefName).GetBool("gibNonSolid", "0"));
    // Names the base version on purpose: this is the figure's own hit model only, and the headed
    // figure deals with its head after this returns.
    vxAFEntity_Base::UnlinkHitModel();

    if (g_bloodEffects.GetBool()) {
        // The time is shared by all entities. A gib at 10000 sets it to 10200; another at 10200
        // throws no pieces, one at 10201 does.
        if (gameLocal->time > gameLocal->nextGibTime) {
            gameLocal->nextGibTime = gameLocal->time + GIB_INTERVAL_MS;
            SpawnGibs(dir, damageDefName);
            renderEntity.noShadow = true;
            renderEntity.shaderParms[SHADERPARM_GIBBED_TIME] = gameLocal->time * 0.001f;
            PlaySoundByKey("snd_gibbed", SND_CHANNEL_ANY, 0, false, nullptr);
            gibbed = true;
        }
    } else {
        // With blood effects off there are no pieces and no sound; the figure only switches to its
        // gibbed state.
        gibbed = true;
    }
    // Posted on every path through here, so the entity goes after four seconds whether or not
    // pieces were thrown.
    PostEventAfterSec(&EV_Gibbed, GIB_REMOVE_SECONDS);
}

// The event carries no blow direction, so straight up is used.
void vxAFEntity_Gibbable::Event_Gib(const char* damageDefName) { Gib(vxVec3(0, 0, 1), damageDefName); }

// Spawns a figure for each key that begins with "def_drop" + type + "AF": type "gib" matches
// "def_dropgibAF" and the same key with any suffix. The list may be null when the caller does not
// need the spawned entities.
void vxAFEntity_Base::DropArticulatedFigures(vxEntity* ent, const char* type, vxList<vxEntity*>* list) {
    vxStr prefix("def_drop");
    prefix += type;
    prefix += "AF";
    for (const vxKeyValue* kv = ent->spawnArgs.MatchPrefix(prefix.c_str()); kv;
         kv = ent->spawnArgs.MatchPrefix(prefix.c_str(), kv)) {
        vxDict args;
        args.Set("classname", kv->GetValue().c_str());
        vxEntity* dropped = nullptr;
        gameLocal->SpawnEntityFromDict(args, &dropped);
        if (!dropped || !dropped->IsOfClass(vxAFEntity_Base::Type)) {
            continue;
        }
        vxAFEntity_Base* figure = static_cast<vxAFEntity_Base*>(dropped);
        // The new figure is put on the source entity first and then takes over its animated pose,
        // so it appears exactly in place of the part it stands for.
        figure->PhysicsObject()->SetOrigin(ent->PhysicsObject()->GetOrigin(0));
        figure->PhysicsObject()->SetAxis(ent->PhysicsObject()->GetAxis(0));
        figure->GetAF()->SetPoseFromAnim(ent, gameLocal->time);
        if (list) {
            list->Append(dropped);
        }
    }

    vxStr skinKey("skin_drop");
    skinKey += type;
    const char* skinName = ent->spawnArgs.GetString(skinKey.c_str());
    if (skinName[0] && declManager) {
        // The skin goes on the source entity, not on what was dropped, and is set even when no key
        // matched.
        ent->SetSkin(declManager->FindSkin(skinName, true));
    }
}

CLASS_DECLARATION(vxAFEntity_Gibbable, vxAFEntity_Generic)
EVENT(EV_Activate, vxAFEntity_Generic::Event_Activate)
END_CLASS

vxAFEntity_Generic::vxAFEntity_Generic() : keepRunningPhysics(false) {}

vxAFEntity_Generic::~vxAFEntity_Generic() {}

void vxAFEntity_Generic::Spawn() {
    // This class is nothing without its figure, so a missing "articulatedFigure" key is an error
    // here; the headed figure accepts it.
    if (!LoadAF()) {
        gameLocal->RaiseError("Couldn't load af file on entity '%s'", Name());
    }
    SetHitModel();
    StartFigurePhysics(this);
    entityFlags.takedamage = true;
}

void vxAFEntity_Generic::Save(vxSaveGame* savefile) const { savefile->WriteBool(keepRunningPhysics); }

void vxAFEntity_Generic::Restore(vxRestoreGame* savefile) { savefile->ReadBool(keepRunningPhysics); }

void vxAFEntity_Generic::Think() {
    vxAFEntity_Base::Think();
    // Set again after the base has thought, so a figure that has come to rest is still simulated
    // on the next frame.
    if (keepRunningPhysics) {
        SetActivityFlags(THINK_PHYSICS);
    }
}

void vxAFEntity_Generic::Event_Activate(vxEntity*) { ActivateFigure(this); }

CLASS_DECLARATION(vxAFEntity_Gibbable, vxAFEntity_WithAttachedHead)
EVENT(EV_Gib, vxAFEntity_WithAttachedHead::Event_Gib)
EVENT(EV_Activate, vxAFEntity_WithAttachedHead::Event_Activate)
END_CLASS

vxAFEntity_WithAttachedHead::vxAFEntity_WithAttachedHead() {}

vxAFEntity_WithAttachedHead::~vxAFEntity_WithAttachedHead() {
    vxAFAttachment* headEnt = GetHead();
    if (headEnt) {
        // The head must let go of this body before it is destroyed, or its pointer would dangle
        // until the posted removal runs.
        headEnt->ClearBody();
        headEnt->PostEventAfterMs(&EV_ImmediateRemove, 0);
    }
}

vxAFAttachment* vxAFEntity_WithAttachedHead::GetHead() const {
    // A restored handle may name any entity: only an attachment is a head.
    vxEntity* ent = gameLocal->EntityFromHandle(head.GetSpawnId());
    return ent && ent->IsOfClass(vxAFAttachment::Type) ? static_cast<vxAFAttachment*>(ent) : nullptr;
}

void vxAFEntity_WithAttachedHead::Spawn() {
    // The head is optional: without "def_head", SetupHead returns at once and GetHead yields null
    // from then on.
    SetupHead();
    const bool loaded = LoadAF();
    SetHitModel();
    // Without a figure the entity keeps its own physics: the figure's has no bodies to drive it.
    if (loaded) {
        StartFigurePhysics(this);
    }
    entityFlags.takedamage = true;

    vxAFAttachment* headEnt = GetHead();
    if (headEnt) {
        vxAnimator* headAnimator = headEnt->GetAnimator();
        const int deadAnim = headAnimator->GetAnim("dead");
        // Index 0 means the head has no such animation and keeps its pose.
        if (deadAnim) {
            headAnimator->SetFrame(0, deadAnim, 0, gameLocal->time, 0);
        }
    }
}

void vxAFEntity_WithAttachedHead::SetupHead() {
    const char* headModel = spawnArgs.GetString("def_head", "");
    if (!headModel[0]) {
        return;
    }
    const char* jointName = spawnArgs.GetString("head_joint");
    const int joint = animator.GetJointHandle(jointName);
    // Checked before the head is created, so a bad joint name leaves no stray entity behind.
    if (joint == INVALID_JOINT_HANDLE) {
        gameLocal->RaiseError("Joint '%s' not found for 'head_joint' on '%s'", jointName, Name());
    }

    vxEntity* spawned = gameLocal->CreateEntityInstance(vxAFAttachment::Type, nullptr);
    if (!spawned) {
        return;
    }
    vxAFAttachment* headEnt = static_cast<vxAFAttachment*>(spawned);
    vxStr headName(Name());
    headName += "_head";
    headEnt->SetName(headName.c_str());
    // SetBody gives the head its model and body, and SetHitModel then builds the hit shape from
    // that model with that owner; the order cannot be swapped.
    headEnt->SetBody(this, headModel, joint);
    headEnt->SetHitModel();
    head = headEnt;

    vxVec3 origin;
    vxMat3 axis;
    animator.GetJointTransform(joint, gameLocal->time, origin, axis);
    // The joint transform is relative to the model, so it is turned by the entity's axis and then
    // moved. A joint at (0, 0, 64) on an unturned entity at (100, 0, 0) gives (100, 0, 64).
    origin = renderEntity.origin + origin * renderEntity.axis;
    headEnt->PlaceAt(origin);
    headEnt->SetAxis(renderEntity.axis);
    // Bound last, when the head is already in place at the joint. It takes the entity's
    // orientation, not the joint's.
    headEnt->BindToJointHandle(this, joint, true);
}

void vxAFEntity_WithAttachedHead::Save(vxSaveGame* savefile) const { savefile->WriteInt(head.GetSpawnId()); }

void vxAFEntity_WithAttachedHead::Restore(vxRestoreGame* savefile) {
    int spawnId;
    savefile->ReadInt(spawnId);
    // Only the id is stored; GetHead resolves it at each use, so the head entity need not be
    // restored before this one.
    head.SetSpawnId(spawnId);
}

void vxAFEntity_WithAttachedHead::Think() { vxAFEntity_Base::Think(); }

void vxAFEntity_WithAttachedHead::Hide() {
    vxEntity::Hide();
    // The base version unlinks only this entity's hit model; the head takes care of its own below.
    vxAFEntity_Base::UnlinkHitModel();
    vxAFAttachment* headEnt = GetHead();
    if (headEnt) {
        headEnt->Hide();
        headEnt->UnlinkHitModel();
    }
}

void vxAFEntity_WithAttachedHead::Show() {
    // The hidden state must be cleared first, because linking does nothing on a hidden entity.
    vxEntity::Show();
    vxAFEntity_Base::LinkHitModel();
    vxAFAttachment* headEnt = GetHead();
    if (headEnt) {
        headEnt->Show();
        headEnt->LinkHitModel();
    }
}

void vxAFEntity_WithAttachedHead::ProjectOverlay(const vxVec3& origin, const vxVec3& dir, float size,
                                                 const char* material) {
    // The same projection goes to both meshes, so a mark across the neck continues on the head.
    vxEntity::ProjectOverlay(origin, dir, size, material);
    vxAFAttachment* headEnt = GetHead();
    if (headEnt) {
        headEnt->ProjectOverlay(origin, dir, size, material);
    }
}

// The base calls this after each presented frame, which keeps the head's hit model in step with
// the figure's.
void vxAFEntity_WithAttachedHead::LinkHitModel() {
    if (IsHidden()) {
        return;
    }
    vxAFEntity_Base::LinkHitModel();
    vxAFAttachment* headEnt = GetHead();
    if (headEnt) {
        headEnt->LinkHitModel();
    }
}

void vxAFEntity_WithAttachedHead::UnlinkHitModel() {
    vxAFEntity_Base::UnlinkHitModel();
    vxAFAttachment* headEnt = GetHead();
    if (headEnt) {
        headEnt->UnlinkHitModel();
    }
}

void vxAFEntity_WithAttachedHead::Gib(const vxVec3& dir, const char* damageDefName) {
    // Tested here as well as in the base, whose early return would otherwise still lead to the
    // head being hidden again.
    if (gibbed) {
        return;
    }
    vxAFEntity_Gibbable::Gib(dir, damageDefName);
    vxAFAttachment* headEnt = GetHead();
    if (headEnt) {
        // The head is an entity of its own that the gib model does not replace, so it has to be
        // hidden separately.
        headEnt->Hide();
        headEnt->UnlinkHitModel();
    }
}

void vxAFEntity_WithAttachedHead::Event_Gib(const char* damageDefName) { Gib(vxVec3(0, 0, 1), damageDefName); }

void vxAFEntity_WithAttachedHead::Event_Activate(vxEntity*) { ActivateFigure(this); }
