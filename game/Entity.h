// vxEntity, the base of every object placed in a map. So far what the event and script
// systems read of it: its number in the game's entity table, its name, its spawn arguments,
// its script object, the event "activate", and the signals and GUIs scripts reach.
#ifndef VX_GAME_ENTITY_H
#define VX_GAME_ENTITY_H

#include "core/lib/Dict.h"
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

    const char* Name() const { return name.c_str(); }
    void SetName(const char* newname) { name = newname; }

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

    int entityNumber;  // index in the game's entity table
    vxDict spawnArgs;
    vxScriptObject scriptObject;

private:
    vxStr name;
    vxPhysics* physics;
};

#endif
