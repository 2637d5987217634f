// vxEntity, the base of every object a map places or the game spawns. It owns its spawn
// arguments, name, script object, render entity, sound reference and physics object, its place
// in a bind team and its think bits. Spawning lives in EntitySpawn.cpp, thinking and dormancy
// in EntityThink.cpp, the render entity in EntityRender.cpp, the physics object and sounds in
// EntityPhysics.cpp.
#ifndef VX_GAME_ENTITIES_ENTITY_H
#define VX_GAME_ENTITIES_ENTITY_H

#include <cstdint>

#include "core/lib/Dict.h"
#include "core/lib/LinkList.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Math.h"
#include "core/math/Vector.h"
#include "game/GameServices.h"
#include "game/entities/SpawnArgs.h"
#include "game/gamesys/Class.h"
#include "game/physics/Physics_Static.h"
#include "game/script/ScriptTypes.h"
#include "renderer/RenderWorld.h"
#include "sound/SoundShader.h"

class vxAngles;
class vxAnimator;
class vxKeyLetters;
class vxBitMsg;
class vxBitMsgDelta;
class vxLexer;
class vxMat3;
class vxMaterial;
class vxDeclSkin;
class vxSoundEmitter;
class vxThread;
class vxUserInterface;
template <class T>
class vxCurve_Spline;
struct vxImpactInfo;
struct vxTraceResult;

extern const vxEventDef EV_PostSpawn;
extern const vxEventDef EV_FindTargets;
extern const vxEventDef EV_Touch;
extern const vxEventDef EV_Activate;
extern const vxEventDef EV_SpawnBind;
extern const vxEventDef EV_Hide;
extern const vxEventDef EV_SetShaderParm;
extern const vxEventDef EV_CacheSoundShader;
extern const vxEventDef EV_UpdateCameraTarget;
extern const vxEventDef EV_Interact;
extern const vxEventDef EV_Show;
// Declared with the entity's events, handled by the animated entity.
extern const vxEventDef EV_GetJointHandle;
extern const vxEventDef EV_ClearAllJoints;
extern const vxEventDef EV_ClearJoint;
extern const vxEventDef EV_SetJointPos;
extern const vxEventDef EV_SetJointAngle;
extern const vxEventDef EV_GetJointPos;
extern const vxEventDef EV_GetJointAngle;

const int MAX_SIGNALS = 10;
const int MAX_HANDLERS_PER_SIGNAL = 16;

// Activity bits: an entity with any of them set is on the game's active list.
enum {
    THINK_LOGIC = 1,
    THINK_PHYSICS = 2,
    THINK_ANIMATE = 4,
    THINK_PRESENT = 8,
    THINK_PARTICLES = 16,
    THINK_DAMAGE_EFFECTS = 32
};

// Signals the entity base fires.
enum { SIG_TOUCH = 0, SIG_USE = 1, SIG_TRIGGER = 2, SIG_REMOVED = 3, SIG_DAMAGE = 4, SIG_BLOCKED = 5 };

// A sound emitter of the game's sound world with the parameters the entity plays it with.
struct soundReference_t {
    vxSoundEmitter* referenceSound;  // owned, null until the first sound
    vxVec3 origin;
    int listenerId;
    const vxSoundShader* shader;
    float diversity;  // negative: each start draws its own
    bool waitfortrigger;
    vxSoundShaderParms parms;
};

// A script thread waiting for a signal, by thread number, and the function it asked for.
struct signal_t {
    int threadnum;
    const vxScriptFunction* function;
};

// An entity's handlers, one list per signal number; made on the first attach.
struct signalList_t {
    vxList<signal_t> signal[MAX_SIGNALS];
};

// The reliable game message that removes an entity on the clients.
const int GAME_RELIABLE_MESSAGE_DELETE_ENT = 3;
// The reliable game message of an entity network event.
const int GAME_RELIABLE_MESSAGE_EVENT = 24;
const int MAX_GAME_MESSAGE_SIZE = 8192;

class vxDeclParticle;

// The entity another is bound to. Every assignment keeps the master's count of entities bound
// to it, so removing a master looks for them only when there are some.
class vxBindMasterLink {
public:
    vxBindMasterLink() = default;
    vxBindMasterLink(const vxBindMasterLink&) = delete;
    vxBindMasterLink& operator=(const vxBindMasterLink&) = delete;
    vxBindMasterLink& operator=(vxEntity* newMaster);
    operator vxEntity*() const { return master; }
    vxEntity* operator->() const { return master; }
    // Drops the link without touching the master: after a failed load it may be gone already.
    void Forget() { master = nullptr; }

private:
    vxEntity* master = nullptr;
};

// One smoke source of a wound, in the render entity's space; the entity owns its list.
struct vxDamageEffect {
    vxVec3 localOrigin;
    vxVec3 localNormal;
    int time;  // -1 not started, 0 finished (freed at the next update)
    const vxDeclParticle* type;
    vxDamageEffect* next;
};

// The longest entity name kept; a longer one is cut with a warning.
const int MAX_ENTITY_NAME_LENGTH = 128;

class vxEntity : public vxClass {
public:
    CLASS_PROTOTYPE(vxEntity);

    // Twelve one-bit flags. Their word form puts the first in bit 31 and the last in bit 20.
    struct entityFlags_s {
        bool notarget : 1;
        bool noknockback : 1;
        bool takedamage : 1;
        bool hidden : 1;
        bool bindOrientated : 1;
        bool solidForTeam : 1;
        bool forcePhysicsUpdate : 1;
        bool selected : 1;
        bool neverDormant : 1;
        bool isDormant : 1;
        bool hasAwakened : 1;
        bool networkSync : 1;

        uint32_t ToWord() const;
        void FromWord(uint32_t word);
    };

    vxEntity();
    ~vxEntity() override;

    // The save-game record (EntitySave.cpp).
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);
    // Drops the bind and team pointers of a load that failed, whose objects go together: a
    // damaged file's links need not agree, and none may be followed into a destroyed object.
    virtual void ForgetRestoredLinks();

    // Spawning (EntitySpawn.cpp).
    void Spawn();
    virtual void ApplyChangeableSpawnArgs(const vxDict* source = nullptr);
    void InitClipModelFromSpawnArgs(const vxVec3& origin, const vxMat3& axis);
    // The same with the letters of the spawn keys taken already.
    void InitClipModelFromSpawnArgs(const vxVec3& origin, const vxMat3& axis, const vxKeyLetters& keys);
    void SetName(const char* newname);
    const char* Name() const { return name.c_str(); }
    void FindTargets();
    // Targets (EntitySignals.cpp).
    void RemoveNullTargets();
    void ActivateTargets(vxEntity* activator) const;
    vxEntity* RandomTarget(const char* ignore);
    vxEntity* FirstValidTarget() const;
    // Runs the command text a GUI of entityGui produced; true when a "close" was among it.
    bool HandleGuiCommands(vxEntity* entityGui, const char* cmds);
    void AddSoundSkin(const char* defName);
    // A spline from the first "curve_" key, owned by the caller; null without one.
    vxCurve_Spline<vxVec3>* CurveFromSpawnArgs() const;
    static void UpdateGuiParms(vxUserInterface* gui, const vxDict* args);
    // The name of the entity definition it was spawned from, "*unknown*" without one.
    const char* EntityDefName() const;
    // The length by the fast inverse root the distance events use (about 0.2 % short).
    static float FastLength(const vxVec3& v) {
        const float q = v.LengthSqr();
        return q * vxMath::RSqrt(q);
    }

    // The render entity (EntityRender.cpp).
    virtual renderView_t* GetRenderView();
    virtual void Think();
    virtual void DormantBegin() {}
    virtual void DormantEnd() {}
    virtual void Present();
    virtual renderEntity_t* GetRenderEntity() { return &renderEntity; }
    virtual int GetModelDefHandle() { return modelDefHandle; }
    virtual void SetModel(const char* modelname);
    virtual void SetColor(float red, float green, float blue);
    virtual void SetColorVec3(const vxVec3& color);
    virtual void GetColorVec3(vxVec3& out) const;
    virtual void SetColorVec4(const vxVec4& color);
    virtual void GetColorVec4(vxVec4& out) const;
    virtual void FreeModelDef();
    virtual void FreeLightDef() {}
    virtual void Hide();
    virtual void Show();
    virtual void HidePassable();
    virtual void ShowPassable();
    virtual void ProjectOverlay(const vxVec3& origin, const vxVec3& dir, float size, const char* material);
    virtual bool UpdatePoseControllers() { return false; }
    virtual vxAnimator* GetAnimator() { return nullptr; }
    virtual bool CanChatter() { return true; }
    virtual void PreBind() {}
    virtual void PostBind() {}
    virtual void PreUnbind() {}
    virtual void PostUnbind() {}
    virtual bool GetVisualOffset(vxVec3&, vxMat3&) { return false; }
    virtual bool ComputeSoundOrigin(vxVec3& origin, vxMat3& axis);
    virtual bool Collide(const vxTraceResult&, const vxVec3&) { return false; }
    virtual void GetImpactInfo(vxEntity* ent, int id, const vxVec3& point, vxImpactInfo* info);
    virtual void ApplyImpulse(vxEntity* ent, int id, const vxVec3& point, const vxVec3& impulse);
    virtual void AddForce(vxEntity* ent, int id, const vxVec3& point, const vxVec3& force);
    virtual void ActivatePhysics(vxEntity* ent);
    virtual bool IsAtRest() const;
    virtual int GetRestStartTime() const;
    virtual void AddContactEntity(vxEntity* ent);
    virtual void RemoveContactEntity(vxEntity* ent);
    virtual bool WantsScriptObjectAtSpawn() const { return true; }
    virtual vxThread* ConstructScriptObject();
    virtual void DeconstructScriptObject();
    virtual bool HandleSingleGuiCommand(vxEntity*, vxLexer*) { return false; }
    virtual void Teleport(const vxVec3& origin, const vxAngles& angles, vxEntity* destination);
    virtual bool CanInteract(int) const { return false; }
    // Whether the clip model is a trigger volume the entity links itself, beside its physics.
    virtual bool OwnsTriggerClipModel(const vxClipModel*) const { return false; }
    virtual void ShowEditingDialog() {}
    virtual void ClientThink();
    virtual void WriteToSnapshot(vxBitMsgDelta&) const {}
    virtual void ReadFromSnapshot(vxBitMsgDelta&) {}

    // Damage (EntityDamage.cpp).
    virtual bool CanDamage(const vxVec3& origin, vxVec3& damagePoint) const;
    virtual void Damage(vxEntity* inflictor, vxEntity* attacker, const vxVec3& dir, const char* damageDefName,
                        float damageScale, int location);
    virtual void ApplyWoundEffect(const vxTraceResult& collision, const vxVec3& velocity, const char* damageDefName,
                                  vxEntity* soundEnt);
    virtual void DamageFeedback(vxEntity* victim, vxEntity* inflictor, int& damage);
    virtual bool Pain(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location);
    virtual void Killed(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location);
    // The smoke of the wounds, every think while THINK_DAMAGE_EFFECTS is set.
    void UpdateDamageEffects();
    void FreeDamageEffects();
    void ProjectWoundDecal(const vxTraceResult& collision, const vxDict& def, const char* type) const;

    // The script system reaches these.
    virtual void AttachSignalHandler(int signalnum, vxThread* thread, const vxScriptFunction* function);
    virtual void RemoveSignalHandler(int signalnum, vxThread* thread);
    virtual void FireSignal(int signalnum);
    // Removes every handler of the signal, whatever thread attached it.
    void DropSignalHandlers(vxThread* thread, int signalnum);
    void Signal(int signalnum);
    bool HasSignal(int signalnum) const;
    virtual void UpdateGuis();
    // The bind master's origin and axis at the bind point while bound; zero, identity and
    // false otherwise.
    virtual bool GetMasterPosition(vxVec3& masterOrigin, vxMat3& masterAxis) const;
    virtual void GetWorldVelocities(vxVec3& linearVelocity, vxVec3& angularVelocity) const;

    // Refresh: the model transform, a presentation request and the sound emitter.
    void UpdateModelTransform();
    void UpdateModel();
    void RefreshVisuals();
    static bool ModelCallback(renderEntity_t* renderEntity, const renderView_t* renderView);
    void SetSkin(const vxDeclSkin* skin);
    const vxDeclSkin* GetSkin() const { return renderEntity.customSkin; }
    void SetShaderParm(int parmnum, float value);
    bool IsHidden() const { return entityFlags.hidden; }

    // Render areas.
    void UpdatePVSAreas();
    void UpdatePVSAreasAtPoint(const vxVec3& point);
    void ClearPVSAreas() { numPVSAreas = -1; }
    // Refreshes and presents an entity a load restored. Presenting is no part of the game's
    // state: its think bits and the render areas it knew stay as saved.
    void PresentRestored();
    int NumPVSAreas();
    const int* GetPVSAreas();
    bool PhysicsTeamInPVS(vxPVSHandle pvsHandle);

    // Activity and dormancy (EntityThink.cpp).
    void SetActivityFlags(int flags);
    void ClearActivityFlags(int flags);
    bool IsActive() const { return activeNode.ListHead() != &activeNode; }
    bool CheckDormant();
    // The dormancy test on its own: whether the entity would be dormant now.
    bool DoDormantTests();
    bool RunPhysics();

    // The physics object (EntityPhysics.cpp).
    void ReplacePhysicsObject(vxPhysics* phys);
    void StorePhysicsObject(vxPhysics* phys) { physics = phys; }
    vxPhysics* PhysicsObject() const { return physics; }
    void PlaceAt(const vxVec3& origin);
    void SetAxis(const vxMat3& axis);
    void SetAngles(const vxAngles& ang);
    bool GetFloorPosition(float max_dist, vxVec3& floorpos);
    // Sends <touch> to every trigger the entity overlaps (after its touch signal); true when one
    // was touched or a trigger removed the entity.
    bool ContactTriggers();
    // Sends interact to every trigger that accepts the flags; true when one did.
    bool InteractWithTriggers(int flags);

    // Sounds and network events (EntitySound.cpp).
    enum { EVENT_STARTSOUNDSHADER, EVENT_STOPSOUNDSHADER, EVENT_MAXEVENTS };
    bool StartSoundShader(const vxSoundShader* shader, int channel, int soundShaderFlags, bool broadcast, int* length);
    bool EmitSoundShader(const vxSoundShader* shader, int channel, int soundShaderFlags, bool broadcast, int* length);
    bool PlaySoundByKey(const char* soundName, int channel, int soundShaderFlags, bool broadcast, int* length);
    void StopSound(int channel, bool broadcast);
    void FadeSound(int channel, float to, float over);
    void SetSoundVolume(float volume);
    void FreeSoundEmitter(bool immediate);
    void UpdateSound();
    // A payload of at most MAX_EVENT_PARAM_SIZE bytes, or null.
    void ServerSendEvent(int eventId, const vxBitMsg* msg, bool saveEvent, int excludeClient) const;
    void ClientSendEvent(int eventId, const vxBitMsg* msg) const;
    virtual bool ClientReceiveEvent(int event, int time, const vxBitMsg& msg);
    virtual bool ServerReceiveEvent(int event, int time, const vxBitMsg& msg);
    void WriteColorToSnapshot(vxBitMsgDelta& msg) const;
    void ReadColorFromSnapshot(vxBitMsgDelta& msg);
    void WriteGuiToSnapshot(vxBitMsgDelta& msg) const;
    void ReadGuiFromSnapshot(vxBitMsgDelta& msg);
    vxSoundEmitter* GetSoundEmitter() const { return soundRef.referenceSound; }
    int GetListenerId() const { return soundRef.listenerId; }

    // Binding and the bind team (EntityBind.cpp).
    void Bind(vxEntity* master, bool orientated);
    void BindToJoint(vxEntity* master, const char* jointname, bool orientated);
    void BindToJointHandle(vxEntity* master, int jointnum, bool orientated);
    void BindToBody(vxEntity* master, int bodyId, bool orientated);
    void Unbind();
    // Entities bound directly to this one are unbound and removed at the next event service.
    void RemoveBinds();
    bool IsBound() const { return bindMaster != nullptr; }
    bool IsBoundTo(const vxEntity* master) const;
    vxVec3 WorldToMasterLocal(const vxVec3& point) const;
    vxVec3 MasterLocalToWorld(const vxVec3& point) const;
    vxVec3 WorldToMasterLocalDirection(const vxVec3& dir) const;
    vxVec3 MasterLocalToWorldDirection(const vxVec3& dir) const;
    void JoinTeam(vxEntity* teammember);
    void WriteBindToSnapshot(vxBitMsgDelta& msg) const;
    void ReadBindFromSnapshot(vxBitMsgDelta& msg);
    vxEntity* GetBindMaster() const { return bindMaster; }
    int GetBindJoint() const { return bindJoint; }
    int GetBindBody() const { return bindBody; }
    vxEntity* GetTeamMaster() const { return teamMaster; }
    vxEntity* GetNextTeamEntity() const { return teamChain; }
    void QuitTeam();

    int entityNumber;                   // slot in the game's entity table, 4095 while unregistered
    int entityDefNumber;                // index of its entity definition, -1 for none
    vxLinkList<vxEntity> spawnNode;     // link in the game's list of spawned entities
    vxLinkList<vxEntity> activeNode;    // link in the game's active list
    vxLinkList<vxEntity> snapshotNode;  // link of the snapshot writer
    int snapshotSequence;
    int snapshotBits;

protected:
    vxStr name;

private:
    // The name's key in the game's name hash, worked out once a name is given; 0 is the empty
    // name's.
    int nameHashKey = 0;

public:
    vxSpawnArgs spawnArgs;
    vxScriptObject scriptObject;
    int thinkFlags;
    int dormantStart;  // game time it was first found cut off from the players, 0 when not
    bool cinematic;    // keeps thinking while a cinematic runs
    renderView_t* renderView;
    // The entity whose view feeds the remote render view; a handle, so a removed target is
    // never followed.
    vxEntityPtr<vxEntity> cameraTarget;
    vxList<vxEntityPtr<vxEntity>> targets;
    int health;
    entityFlags_s entityFlags;

protected:
    renderEntity_t renderEntity;
    int modelDefHandle;
    int postModelDefHandle;
    const vxMaterial* postShader;
    soundReference_t soundRef;
    vxDamageEffect* damageEffects;
    vxPhysics_Static defaultPhysicsObj;
    vxPhysics* physics;
    vxBindMasterLink bindMaster;
    int bindJoint;
    int bindBody;
    vxEntity* teamMaster;
    vxEntity* teamChain;
    int numPVSAreas;  // -1 while to be computed
    int PVSAreas[4];
    signalList_t* signals;  // null until the first handler attaches
    int lastNetworkState;

private:
    friend class vxBindMasterLink;
    int numBoundToThis = 0;  // entities whose bindMaster is this one

    // The rest of the record after the count or presence flag its run read.
    void RestoreTargets(vxRestoreGame* savefile, int num);
    void RestoreSignals(vxRestoreGame* savefile, bool present);
    // Cuts a name over the length to fit, unique among the entities, with its warning.
    void CutLongName(const char* newname);
    // The checks every bind starts with; false when the bind goes no further.
    bool InitBind(vxEntity* master);
    void FinishBind(vxEntity* master, bool orientated, int jointnum, int bodyId);

    void Event_FindTargets() { FindTargets(); }
    void Event_Hide() { Hide(); }
    void Event_UpdateCameraTarget();

    // Script events (EntityEvents.cpp).
    vxEntity* TargetByTypePrefix(const char* prefix, const char* exclude, bool closest) const;
    void BindToPoseJoint(vxEntity* master, const char* jointName, bool orientated);
    void Event_GetName();
    void Event_SetName(const char* newname) { SetName(newname); }
    void Event_ActivateTargets(vxEntity* activator) { ActivateTargets(activator); }
    void Event_NumTargets();
    void Event_GetTarget(float index);
    void Event_RandomTarget(const char* ignore);
    void Event_Bind(vxEntity* master);
    void Event_BindPosition(vxEntity* master);
    void Event_BindToJoint(vxEntity* master, const char* jointname, float orientated);
    void Event_Unbind();
    void Event_RemoveBinds();
    void Event_SpawnBind();
    void Event_SetOwner(vxEntity* owner);
    void Event_SetModel(const char* modelname);
    void Event_SetSkin(const char* skinname);
    void Event_GetWorldOrigin();
    void Event_SetWorldOrigin(const vxVec3* org);
    void Event_GetOrigin();
    void Event_SetOrigin(const vxVec3* org);
    void Event_GetAngles();
    void Event_SetAngles(const vxVec3* ang);
    void Event_GetLinearVelocity();
    void Event_SetLinearVelocity(const vxVec3* velocity);
    void Event_GetAngularVelocity();
    void Event_SetAngularVelocity(const vxVec3* velocity);
    void Event_GetSize();
    void Event_SetSize(const vxVec3* mins, const vxVec3* maxs);
    void Event_GetMins();
    void Event_GetMaxs();
    void Event_IsHidden();
    void Event_Show();
    void Event_PlatformOver();
    void Event_PlatformUnder();
    void Event_Touches(vxEntity* ent);
    void Event_GetShaderParm(int parmnum);
    void Event_SetShaderParm(int parmnum, float value);
    void Event_SetShaderParms(float p0, float p1, float p2, float p3);
    void Event_SetColor(float red, float green, float blue);
    void Event_GetColor();
    void Event_CacheSoundShader(const char* soundName);
    void Event_StartSoundShader(const char* soundName, int channel);
    void Event_StartSound(const char* soundName, int channel, int netSync);
    void Event_StopSound(int channel, int netSync);
    void Event_FadeSound(int channel, float to, float over);
    void Event_SetGuiParm(const char* key, const char* value);
    void Event_SetGuiFloat(const char* key, float f);
    void Event_GetNextKey(const char* prefix, const char* lastMatch);
    void Event_SetKey(const char* key, const char* value);
    void Event_GetKey(const char* key);
    void Event_GetIntKey(const char* key);
    void Event_GetFloatKey(const char* key);
    void Event_GetVectorKey(const char* key);
    void Event_GetEntityKey(const char* key);
    void Event_RestorePosition();
    void Event_DistanceTo(vxEntity* ent);
    void Event_DistanceToPoint(const vxVec3* point);
    void Event_StartFx(const char* fx);
    void Event_Wait(float seconds);
    void Event_WaitFrame();
    void Event_HasFunction(const char* funcName);
    void Event_CallFunction(const char* funcName);
    void Event_SetNeverDormant(int enable);
    void Event_GetClosestTargetTypePrefix(const char* prefix, const char* exclude);
    void Event_GetRandomTargetTypePrefix(const char* prefix, const char* exclude);
    void Event_GuiNamedEvent(int guiNum, const char* event);
    void Event_StartRandomSound(const char* prefix, int channel, int netSync);
    void Event_AddSoundSkin(const char* defName);
    void Event_GetMass(int body);
    void Event_IsInLiquid();
    // The delete message of a network-synchronised entity.
    void SendDeleteMessage();
};

#endif
