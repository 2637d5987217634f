// vxBrittleFracture, a breakable pane: its flat model is cut at spawn into small convex shards
// held by one static multi-body physics object. A shatter frees the shards near the point as
// rigid bodies, then every group of shards no longer holding on to the frame. The pane draws
// itself through a render callback that rebuilds one model from the shards and their bullet
// holes (BrittleFractureDraw.cpp).
#ifndef VX_GAME_ITEMS_BRITTLEFRACTURE_H
#define VX_GAME_ITEMS_BRITTLEFRACTURE_H

#include "core/geometry/Winding.h"
#include "core/lib/List.h"
#include "game/entities/Entity.h"
#include "game/physics/Physics_RigidBody.h"
#include "game/physics/Physics_StaticMulti.h"

class vxMaterial;
class vxRenderModel;

// One piece of the pane.
struct vxBrittleShard {
    static constexpr int MAX_DECALS = 32;

    vxClipModel* clipModel = nullptr;  // the static physics' while in place, the body's once fallen
    vxFixedWinding winding;            // relative to the shard's centre, in the pane's orientation
    vxList<vxFixedWinding*> decals;    // owned; oldest first
    vxList<bool> edgeShared;           // edge i runs from point i to point i + 1
    vxList<vxBrittleShard*> neighbours;
    vxPhysics_RigidBody body;
    int dropTime = -1;  // -1 while in place
    bool touchesFrame = false;
    int island = 0;

    ~vxBrittleShard();
    void DeleteDecals();
    bool InPlace() const { return dropTime == -1; }
    // A point of the winding in world space.
    vxVec3 WorldPoint(int i) const;
};

class vxBrittleFracture : public vxEntity {
public:
    CLASS_PROTOTYPE(vxBrittleFracture);

    enum { EVENT_PROJECT_DECAL = vxEntity::EVENT_MAXEVENTS, EVENT_SHATTER, EVENT_MAXEVENTS };
    static constexpr int CONTENTS_BROKEN_OPEN = 0x1800;
    static constexpr int CONTENTS_FALLING_SHARD = 0x800;

    vxBrittleFracture();
    ~vxBrittleFracture() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    void Present() override;
    void ApplyImpulse(vxEntity* ent, int id, const vxVec3& point, const vxVec3& impulse) override;
    void AddForce(vxEntity* ent, int id, const vxVec3& point, const vxVec3& force) override;
    void ApplyWoundEffect(const vxTraceResult& collision, const vxVec3& velocity, const char* damageDefName,
                          vxEntity* soundEnt) override;
    void Killed(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location) override;
    void ClientThink() override;
    bool ClientReceiveEvent(int event, int time, const vxBitMsg& msg) override;

    void ShatterAt(const vxVec3& point, const vxVec3& impulse, int time);
    void AddDecal(const vxVec3& point, const vxVec3& dir, int time, const char* damageDefName, vxEntity* soundEnt);
    bool IsBroken() const { return !entityFlags.takedamage; }
    void BreakOpen();

    static bool ModelCallback(renderEntity_t* re, const renderView_t* view);
    bool BuildRenderModel(renderEntity_t* re, const renderView_t* view);

    // What the tests look at.
    int NumShards() const { return shards.Num(); }
    const vxBrittleShard& Shard(int i) const { return *shards[i]; }
    const vxPhysics_StaticMulti& StaticPhysics() const { return staticPhysics; }
    bool FractureDisabled() const { return fractureDisabled; }
    float MaxShardArea() const { return maxShardArea; }
    float ShardMass() const { return shardMass; }
    float Density() const { return density; }
    float Friction() const { return friction; }
    float Bouncyness() const { return bouncyness; }
    const vxBounds& ShardBounds() const { return shardBounds; }
    // The fade of a shard at the game time: 1 in place and for 2000 ms after the fall, then to 0.
    float ShardFade(const vxBrittleShard& shard) const;
    // The spin factor of a shard released at that distance from the shatter point.
    float SpinFactor(float dist) const;
    // Spawn's two steps again on an intact pane, so each can be timed alone: the shards cut
    // anew from the model, and the neighbours found anew.
    void RebuildShards(const vxRenderModel* model);
    void RelinkNeighbours();

private:
    void BuildShards(const vxRenderModel* model);
    void SplitIntoShards(vxFixedWinding& w);
    void StoreShard(vxClipModel* clipModel, const vxFixedWinding& w);
    void LinkNeighbours();
    void ReleaseShard(vxBrittleShard* shard, const vxVec3& point, const vxVec3& dir, float magnitude, int time);
    void ReleaseLooseIslands(const vxVec3& point, const vxVec3& impulse, int time);
    void DeleteShard(int index);
    void PlayHitSound(const vxDict* damageDef, vxEntity* soundEnt);
    void RecomputeShardBounds();
    void SendVectors(int event, const vxVec3& a, const vxVec3& b) const;
    // Points the render entity at the owned callback model, made on first use.
    void UseSnapshotModel();

    void Event_Activate(vxEntity* activator);
    void Event_Touch(vxEntity* other, vxTraceResult* trace);

    const vxMaterial* material;
    const vxMaterial* decalMaterial;
    float decalSize;
    float maxShardArea;
    float maxShatterRadius;
    float minShatterRadius;
    float linearVelocityScale;
    float angularVelocityScale;
    float shardMass;
    float density;
    float friction;
    float bouncyness;
    vxStr fxName;
    vxPhysics_StaticMulti staticPhysics;
    vxList<vxBrittleShard*> shards;
    vxBounds shardBounds;
    bool fractureDisabled;
    int lastRenderUpdateTime;
    bool renderChanged;
    // A restored fracture builds its model once for the loaded world; that build leaves the
    // saved game's bookkeeping as saved, so the game goes on as the saved one would.
    bool rebuildAfterRestore = false;
    bool presentingRestored = false;
    // The callback's model, owned: a restored render entity names it only by its name.
    vxRenderModel* snapshotModel;
};

#endif
