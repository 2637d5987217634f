// Static entities: placed models that can merge into the world, be solid or a clip-only
// platform, be shown and hidden by activation, fade to a colour and keep their GUIs running;
// and the emitters built on them (particle models switched by activation, splats that project
// decals a little later) beside the smoke emitter of the game's smoke-particle system.
#ifndef VX_GAME_ENTITIES_STATICENTITY_H
#define VX_GAME_ENTITIES_STATICENTITY_H

#include "core/math/Vector.h"
#include "game/entities/Entity.h"

class vxDeclParticle;

extern const vxEventDef EV_Splat;

class vxStaticEntity : public vxEntity {
public:
    CLASS_PROTOTYPE(vxStaticEntity);

    vxStaticEntity();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    void Hide() override;
    void Show() override;
    void ShowEditingDialog() override;
    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;

    // Fades from the current colour to this one over the seconds.
    void Fade(const vxVec4& to, float seconds);
    bool Activated() const { return activated; }

    void Event_Activate(vxEntity* activator);

private:
    // The clip contents "platform" and "solid" ask for; -1 when they ask for none.
    int ContentsFromKeys() const;

    int activateTime;
    bool activated;
    vxVec4 fadeFrom;
    vxVec4 fadeTo;
    int fadeStart;
    int fadeEnd;
    bool runGui;
};

class vxFuncEmitter : public vxStaticEntity {
public:
    CLASS_PROTOTYPE(vxFuncEmitter);

    vxFuncEmitter();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);
    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;

    bool EmitterOff() const { return emitterOff; }

    void Event_Activate(vxEntity* activator);

private:
    bool emitterOff;
};

class vxFuncSplat : public vxFuncEmitter {
public:
    CLASS_PROTOTYPE(vxFuncSplat);

    void Spawn() {}

    void Event_Activate(vxEntity* activator);
    void Event_Splat();
};

class vxFuncSmoke : public vxEntity {
public:
    CLASS_PROTOTYPE(vxFuncSmoke);

    vxFuncSmoke();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);
    void Think() override;

    int SmokeStartTime() const { return smokeStartTime; }
    bool RestartSmoke() const { return restartSmoke; }

    void Event_Activate(vxEntity* activator);

private:
    int smokeStartTime;  // 0 none, -1 stops emission
    const vxDeclParticle* smokeDecl;
    bool restartSmoke;
};

#endif
