// vxEntity's flag word, construction and destruction; its record and events are in
// EntityEvents.cpp.
#include "game/entities/Entity.h"

#include <cstring>

#include "core/lib/BitMsg.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"
#include "sound/SoundWorld.h"

uint32_t vxEntity::entityFlags_s::ToWord() const {
    // The first flag in the top bit, the rest below it in order.
    return static_cast<uint32_t>(notarget) << 31 | static_cast<uint32_t>(noknockback) << 30 |
           static_cast<uint32_t>(takedamage) << 29 | static_cast<uint32_t>(hidden) << 28 |
           static_cast<uint32_t>(bindOrientated) << 27 | static_cast<uint32_t>(solidForTeam) << 26 |
           static_cast<uint32_t>(forcePhysicsUpdate) << 25 | static_cast<uint32_t>(selected) << 24 |
           static_cast<uint32_t>(neverDormant) << 23 | static_cast<uint32_t>(isDormant) << 22 |
           static_cast<uint32_t>(hasAwakened) << 21 | static_cast<uint32_t>(networkSync) << 20;
}

void vxEntity::entityFlags_s::FromWord(uint32_t word) {
    auto bit = [word](int i) { return (word & (1u << (31 - i))) != 0; };
    notarget = bit(0);
    noknockback = bit(1);
    takedamage = bit(2);
    hidden = bit(3);
    bindOrientated = bit(4);
    solidForTeam = bit(5);
    forcePhysicsUpdate = bit(6);
    selected = bit(7);
    neverDormant = bit(8);
    isDormant = bit(9);
    hasAwakened = bit(10);
    networkSync = bit(11);
}

vxBindMasterLink& vxBindMasterLink::operator=(vxEntity* newMaster) {
    if (master) {
        master->numBoundToThis--;
    }
    master = newMaster;
    if (master) {
        master->numBoundToThis++;
    }
    return *this;
}

vxEntity::vxEntity()
    : entityNumber(ENTITYNUM_NONE),
      entityDefNumber(-1),
      snapshotSequence(-1),
      snapshotBits(0),
      spawnArgs(&name),
      thinkFlags(0),
      dormantStart(0),
      cinematic(false),
      renderView(nullptr),
      health(0),
      modelDefHandle(-1),
      postModelDefHandle(-1),
      postShader(nullptr),
      damageEffects(nullptr),
      physics(nullptr),
      bindJoint(-1),
      bindBody(-1),
      teamMaster(nullptr),
      teamChain(nullptr),
      numPVSAreas(-1),
      signals(nullptr),
      lastNetworkState(-1) {
    spawnNode.SetOwner(this);
    activeNode.SetOwner(this);
    snapshotNode.SetOwner(this);
    targets.SetGranularity(16);
    entityFlags.FromWord(0);
    entityFlags.neverDormant = true;
    memset(static_cast<void*>(&renderEntity), 0, sizeof(renderEntity));
    memset(static_cast<void*>(&soundRef), 0, sizeof(soundRef));
    memset(PVSAreas, 0, sizeof(PVSAreas));
}

vxEntity::~vxEntity() {
    FreeDamageEffects();
    if (!gameLocal) {
        physics = nullptr;
        delete signals;
        return;
    }
    SendDeleteMessage();
    DeconstructScriptObject();
    scriptObject.Free();
    if (thinkFlags) {
        ClearActivityFlags(thinkFlags);
    }
    activeNode.Remove();
    FireSignal(SIG_REMOVED);

    if (physics) {
        physics->ClearContacts();
    }
    physics = &defaultPhysicsObj;
    physics->UpdateTime(gameLocal->time);
    physics->SetMaster(bindMaster, entityFlags.bindOrientated);

    RemoveBinds();
    Unbind();
    QuitTeam();
    // A team handed on by QuitTeam can leave entities bound to this one outside its chain,
    // where RemoveBinds does not find them: they must not keep a pointer to it.
    for (vxEntity* ent = gameLocal->spawnedEntities.Next(); ent && numBoundToThis > 0; ent = ent->spawnNode.Next()) {
        if (ent->bindMaster == this) {
            ent->Unbind();
        }
    }

    gameLocal->RemoveEntityFromHash(name.c_str(), nameHashKey, this);

    delete renderView;
    renderView = nullptr;

    FreeModelDef();
    if (soundRef.referenceSound) {
        // Not at once: it may finish its sounds.
        soundRef.referenceSound->Free(false);
        soundRef.referenceSound = nullptr;
    }
    gameLocal->UnregisterEntity(this);
    delete signals;
    signals = nullptr;
    // Projectiles, debris and the like are spawned as others go: the next spawn fills its
    // arguments into this storage instead of allocating and growing its own.
    spawnArgs.GiveStorageTo(gameLocal->spawnArgs);
    // The default physics is destroyed with the members: it must not reinstall itself.
    physics = nullptr;
}

void vxEntity::SendDeleteMessage() {
    if (gameLocal->GameState() == GAME_STATE_MAP_SHUTDOWN || gameLocal->isClient || !entityFlags.networkSync ||
        entityNumber < MAX_CLIENTS) {
        return;
    }
    byte buffer[MAX_GAME_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.WriteByte(GAME_RELIABLE_MESSAGE_DELETE_ENT);
    msg.WriteBits(gameLocal->EntityHandle(this), 32);
    gameLocal->ServerSendReliableMessage(-1, msg);
}

const char* vxEntity::EntityDefName() const {
    if (entityDefNumber < 0 || !declManager) {
        return "*unknown*";
    }
    return declManager->DeclByIndex(DECL_ENTITYDEF, entityDefNumber, false)->GetName();
}

vxThread* vxEntity::ConstructScriptObject() {
    scriptObject.ClearObject();
    const vxScriptFunction* constructor = scriptObject.GetConstructor();
    if (!constructor) {
        return nullptr;
    }
    vxThread* thread = new vxThread();
    thread->SetThreadName(name.c_str());
    thread->CallFunction(this, constructor, true);
    thread->DelayedStart(0);
    // The constructor runs later, on cleared data.
    scriptObject.ClearObject();
    return thread;
}

void vxEntity::DeconstructScriptObject() {
    // Without a program there is no script to run, whatever type the object names.
    if (gameLocal->GameState() == GAME_STATE_MAP_SHUTDOWN || !gameLocal->program || !scriptObject.HasObject()) {
        return;
    }
    const vxScriptFunction* destructor = scriptObject.GetDestructor();
    if (!destructor) {
        return;
    }
    vxThread* thread = new vxThread();
    thread->SetThreadName(name.c_str());
    thread->CallFunction(this, destructor, true);
    thread->Execute();
}
