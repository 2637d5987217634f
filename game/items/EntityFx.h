// vxEntityFx, the entity that plays an effect declaration: a timeline of lights, particles,
// models, decals, sounds, shakes, launches and shock waves placed relative to the entity, which
// may ride on another entity or one of its joints. Map designers place one with "fx"; game code
// starts one with StartFxOnEntity. vxTeleporter is an effect that sends its activator to itself.
#ifndef VX_GAME_ITEMS_ENTITYFX_H
#define VX_GAME_ITEMS_ENTITYFX_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "game/entities/Entity.h"
#include "renderer/RenderWorld.h"

class vxDeclFX;
struct vxFXAction;

extern const vxEventDef EV_Fx_KillFx;
extern const vxEventDef EV_Fx_Action;

// What one action of the declaration presents and has done in the current run.
struct vxFXActionState {
    renderLight_t renderLight;
    int lightDefHandle;  // -1: none
    renderEntity_t renderEntity;
    int modelDefHandle;  // -1: none
    float delay;         // seconds of this run
    int particleSystem;  // always -1
    int start;           // ms the delay counts from; -1 inactive
    bool soundStarted;
    bool shakeStarted;
    bool decalDropped;
    bool launched;
};

class vxEntityFx : public vxEntity {
public:
    CLASS_PROTOTYPE(vxEntityFx);

    typedef vxEntityFx* (*startHook_t)(const char* fx, const vxVec3* useOrigin, const vxMat3* useAxis, vxEntity* ent,
                                       bool bind, bool orientated, int jointnum);

    vxEntityFx();
    ~vxEntityFx() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    void ClientThink() override;
    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;

    // Takes the named declaration and draws each action's delay; the timeline does not run yet.
    void Setup(const char* fx);
    // Starts (or restarts) the timeline at the game time.
    virtual void Start(int time);
    // Runs every action that is due at the time.
    void Run(int time);
    // Ends the timed actions, runs the fade-only ones and fades the endless sounds.
    void FadeOut();
    // Frees what the actions present and stops them.
    void CleanUp();
    void ResetShaderParms();

    // The timeline's length in ms: the latest delay + duration of any action.
    int FxLength() const;
    const vxDeclFX* Fx() const { return fx; }
    const char* SystemName() const { return systemName.c_str(); }
    int Started() const { return started; }
    int NextTriggerTime() const { return nextTriggerTime; }
    bool Fading() const { return fading; }
    bool HasEndlessSound() const { return hasEndlessSound; }
    bool ManualRemove() const { return manualRemove; }
    const vxList<vxFXActionState>& ActionStates() const { return actions; }

    // A new effect entity playing the named declaration, placed at the origin and axis (the
    // entity's when null) and bound to the entity (or one of its joints) when asked; null
    // when effects are off, the name is empty or the entity could not be made.
    static vxEntityFx* StartFxOnEntity(const char* fx, const vxVec3* useOrigin, const vxMat3* useAxis, vxEntity* ent,
                                       bool bind, bool orientated, int jointnum);
    static void PlaceAndBind(vxEntityFx* nfx, const vxVec3* useOrigin, const vxMat3* useAxis, vxEntity* ent, bool bind,
                             bool orientated, int jointnum);

    // Lets callers' tests see starts instead of spawning effects.
    static startHook_t startFxHook;

protected:
    void Event_Activate(vxEntity* activator);
    void Event_Fadefx() { FadeOut(); }
    void Event_Killfx();

private:
    // The record whose light or model an action presents: its sibling's, or its own.
    vxFXActionState& Presenter(int index);
    float DrawDelay(const vxFXAction& action) const;
    void BeginFade();
    void ApplyFade(const vxFXAction& action, vxFXActionState& state, int time, int actualStart);
    void RunLight(const vxFXAction& action, vxFXActionState& state, int time);
    void RunModel(const vxFXAction& action, vxFXActionState& state, int time);
    void RunSound(const vxFXAction& action, vxFXActionState& state);
    void RunShake(const vxFXAction& action, vxFXActionState& state);
    void RunLaunch(const vxFXAction& action, vxFXActionState& state);
    void RunShockwave(const vxFXAction& action, vxFXActionState& state);
    // Presents the saved lights and models of a restore anew, or drops them all.
    void ReaddPresented();

    int started;          // ms of the last start; -1 never started or stopped
    int nextTriggerTime;  // activations before this are ignored
    const vxDeclFX* fx;
    vxList<vxFXActionState> actions;
    vxStr systemName;
    bool manualRemove;
    bool fading;
    bool hasEndlessSound;
};

class vxTeleporter : public vxEntityFx {
public:
    CLASS_PROTOTYPE(vxTeleporter);

private:
    void Event_DoAction(vxEntity* activator);
};

#endif
