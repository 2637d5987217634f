// vxEntity, the base of every object placed in a map. So far what the event and script
// systems and the entity table read of it: its number in the game's entity table, its link in
// the list of spawned entities, its name, its definition, its spawn arguments, its health, its
// bind master, its script object, the event "activate", and the signals and GUIs scripts reach.
#ifndef VX_GAME_ENTITIES_ENTITY_H
#define VX_GAME_ENTITIES_ENTITY_H

#include "core/lib/Dict.h"
#include "core/lib/LinkList.h"
#include "core/lib/Str.h"
#include "game/gamesys/Class.h"
#include "game/script/ScriptTypes.h"

class vxMat3;
class vxPhysics;
class vxThread;
class vxVec3;

extern const vxEventDef EV_Activate;
extern const vxEventDef EV_SetShaderParm;
extern const vxEventDef EV_CacheSoundShader;

const int MAX_SIGNALS = 10;

class vxEntity : public vxClass {
public:
    CLASS_PROTOTYPE(vxEntity);

    vxEntity();
    // Registers the entity with the game and takes its name from the spawn arguments.
    void Spawn();
    // Leaves the name hash and gives the entity's slot back.
    ~vxEntity() override;

    const char* Name() const { return name.c_str(); }
    // A registered entity's name is kept in the game's name hash under its new name.
    void SetName(const char* newname);
    // The name of the entity definition it was spawned from, "*unknown*" without one.
    const char* EntityDefName() const;
    bool IsBound() const { return bindMaster != nullptr; }
    vxEntity* GetBindMaster() const { return bindMaster; }

    // Script handlers of the ten signals; the entity base fills these in.
    virtual void AttachSignalHandler(int signalnum, vxThread* thread, const vxScriptFunction* function);
    virtual void RemoveSignalHandler(int signalnum, vxThread* thread);
    virtual void FireSignal(int signalnum);
    virtual void UpdateGuis();

    // The entity's current physics object; null gives it back its default physics, none until
    // the entity base keeps one of its own.
    vxPhysics* PhysicsObject() const { return physics; }
    void ReplacePhysicsObject(vxPhysics* phys) { physics = phys; }
    // The bind master's origin and axis while bound; zero, identity and false otherwise.
    virtual bool GetMasterPosition(vxVec3& masterOrigin, vxMat3& masterAxis) const;

    int entityNumber;                // index in the game's entity table, 4095 while unregistered
    int entityDefNumber;             // index of its entity definition, -1 for none
    vxLinkList<vxEntity> spawnNode;  // link in the game's list of spawned entities
    vxDict spawnArgs;
    int health;
    struct entityFlags_t {
        bool takedamage;
    } entityFlags;
    vxScriptObject scriptObject;

protected:
    vxEntity* bindMaster;

private:
    vxStr name;
    vxPhysics* physics;
};

#endif
