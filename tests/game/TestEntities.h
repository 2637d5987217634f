// The entity classes the game tests register. Both game test programs link them, so the class
// listing they print is the same.
#ifndef VX_TESTS_GAME_TESTENTITIES_H
#define VX_TESTS_GAME_TESTENTITIES_H

#include <functional>
#include <string>
#include <vector>

#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "game/actors/AFEntity.h"
#include "game/actors/Actor.h"
#include "game/entities/Entity.h"
#include "game/items/MoveableItem.h"
#include "game/items/Projectile.h"
#include "game/movers/Moveable.h"
#include "tests/game/actors/AFTestAccess.h"

// An entity whose bind master's placement a test sets.
class vxTestEntity : public vxEntity {
public:
    CLASS_PROTOTYPE(vxTestEntity);

    bool bound = false;
    vxVec3 masterOrigin = vxVec3(0, 0, 0);
    vxMat3 masterAxis = mat3Identity;
    bool GetMasterPosition(vxVec3& origin, vxMat3& axis) const override;
};

// A plain entity class for spawning: it records its dormancy hooks and the mover events, and
// lets tests reach the entity base's protected state.
class vxSpawnTestEntity : public vxEntity {
public:
    CLASS_PROTOTYPE(vxSpawnTestEntity);

    std::vector<std::string> calls;
    bool poseChanged = false;

    void DormantBegin() override { calls.push_back("dormant"); }
    void DormantEnd() override { calls.push_back("awake"); }
    bool UpdatePoseControllers() override { return poseChanged; }

    renderEntity_t& Render() { return renderEntity; }
    int ModelHandle() const { return modelDefHandle; }
    int PostHandle() const { return postModelDefHandle; }
    // Stands the entity's definitions at the given render-world handles (-1: none).
    void SetHandles(int model, int post) {
        modelDefHandle = model;
        postModelDefHandle = post;
    }
    const soundReference_t& Sound() const { return soundRef; }
    const int* Areas() const { return PVSAreas; }
    int RawNumAreas() const { return numPVSAreas; }
    // Joins a team after master, bound to it (or unbound with a null bind master).
    void JoinAfter(vxSpawnTestEntity* master, vxEntity* boundTo);

private:
    void Event_ReachedPos() { calls.push_back("reachedpos"); }
    void Event_ReachedAng() { calls.push_back("reachedang"); }
    void Event_TeamBlocked(vxEntity* part, vxEntity* blocker);
    void Event_PartBlocked(vxEntity* blocker);
};

// An entity whose restore draws from the game's generator, as a figure's anim lookups do.
class vxRandomRestoreTestEntity : public vxEntity {
public:
    CLASS_PROTOTYPE(vxRandomRestoreTestEntity);

    void Save(vxSaveGame*) const {}
    void Restore(vxRestoreGame*);

    static int draws;
};

// The events frame commands send, one line each ("attackMelee melee_punch").
class vxAnimTestEntity : public vxEntity {
public:
    CLASS_PROTOTYPE(vxAnimTestEntity);

    std::vector<std::string> events;
    // Runs after an event is recorded: commands that play anims from inside the walk.
    std::function<void(const std::string&)> onEvent;

    void Record(const std::string& line) {
        events.push_back(line);
        if (onEvent) {
            onEvent(line);
        }
    }
    void Event_Footstep() { Record("footstep"); }
    void Event_LeftFoot() { Record("leftFoot"); }
    void Event_AttackEnd() { Record("attackEnd"); }
    void Event_Name(const char* eventName, const char* arg) { Record(std::string(eventName) + " " + arg); }
    void Event_AttackMelee(const char* arg) { Event_Name("attackMelee", arg); }
    void Event_MuzzleFlash(const char* arg) { Event_Name("muzzleFlash", arg); }
    void Event_DirectDamage(vxEntity* inflictor, const char* arg) {
        Record(std::string("directDamage ") + (inflictor ? inflictor->Name() : "null") + " " + arg);
    }
    void Event_FireMissileAtTarget(const char* joint, const char* target) {
        Record(std::string("fireMissileAtTarget ") + joint + " " + target);
    }
    void Event_EnableLegIK(int num) { Record("EnableLegIK " + std::to_string(num)); }
    void Event_StartAutoMelee(float value, int num) {
        Record("startAutoMelee " + std::to_string(value) + " " + std::to_string(num));
    }
    void Event_StartKick(const char* def, float value) {
        Record("startKick " + std::string(def) + " " + std::to_string(value));
    }
    void Event_Activate(vxEntity* activator) {
        Record(std::string("activate ") + (activator ? activator->Name() : "null"));
    }
};

// What a pushed entity was told, one line each: impulses, damage and the events a push sends.
struct vxPushRecord {
    std::vector<std::string> calls;
    void Impulse(const vxVec3& impulse) { calls.push_back("impulse " + std::string(impulse.ToString(1))); }
    void Damage(const vxEntity* inflictor, const char* damageDefName, int location) {
        calls.push_back(std::string("damage ") + damageDefName + " by " + (inflictor ? inflictor->Name() : "none") +
                        " at " + std::to_string(location));
    }
    void Event(const char* name, const char* arg = nullptr) {
        calls.push_back(arg ? std::string(name) + " " + arg : std::string(name));
    }
};

// Recording doubles of the entity kinds the pusher tells apart.
class vxPushTestActor : public vxActor {
public:
    CLASS_PROTOTYPE(vxPushTestActor);
    vxPushRecord record;
    void ApplyImpulse(vxEntity*, int, const vxVec3&, const vxVec3& impulse) override { record.Impulse(impulse); }
    void Damage(vxEntity* inflictor, vxEntity*, const vxVec3&, const char* damageDefName, float,
                int location) override {
        record.Damage(inflictor, damageDefName, location);
    }
    void SetActiveAF(bool active) { vxAFTestAccess::SetActive(af, active); }
    void Event_Gib(const char* damageDefName) { record.Event("gib", damageDefName); }
};

class vxPushTestRagdoll : public vxAFEntity_Base {
public:
    CLASS_PROTOTYPE(vxPushTestRagdoll);
    vxPushRecord record;
    void ApplyImpulse(vxEntity*, int, const vxVec3&, const vxVec3& impulse) override { record.Impulse(impulse); }
    void Damage(vxEntity* inflictor, vxEntity*, const vxVec3&, const char* damageDefName, float,
                int location) override {
        record.Damage(inflictor, damageDefName, location);
    }
    void SetActiveAF(bool active) { vxAFTestAccess::SetActive(af, active); }
    void Event_Gib(const char* damageDefName) { record.Event("gib", damageDefName); }
};

class vxPushTestItem : public vxMoveableItem {
public:
    CLASS_PROTOTYPE(vxPushTestItem);
    vxPushRecord record;
    void ApplyImpulse(vxEntity*, int, const vxVec3&, const vxVec3& impulse) override { record.Impulse(impulse); }
    void Damage(vxEntity* inflictor, vxEntity*, const vxVec3&, const char* damageDefName, float,
                int location) override {
        record.Damage(inflictor, damageDefName, location);
    }
    void Event_Gib(const char* damageDefName) { record.Event("gib", damageDefName); }
};

class vxPushTestMoveable : public vxMoveable {
public:
    CLASS_PROTOTYPE(vxPushTestMoveable);
    vxPushRecord record;
    void ApplyImpulse(vxEntity*, int, const vxVec3&, const vxVec3& impulse) override { record.Impulse(impulse); }
    void Damage(vxEntity* inflictor, vxEntity*, const vxVec3&, const char* damageDefName, float,
                int location) override {
        record.Damage(inflictor, damageDefName, location);
    }
};

class vxPushTestProjectile : public vxProjectile {
public:
    CLASS_PROTOTYPE(vxPushTestProjectile);
    vxPushRecord record;
    void ApplyImpulse(vxEntity*, int, const vxVec3&, const vxVec3& impulse) override { record.Impulse(impulse); }
    void Damage(vxEntity* inflictor, vxEntity*, const vxVec3&, const char* damageDefName, float,
                int location) override {
        record.Damage(inflictor, damageDefName, location);
    }
    void Event_Explode() { record.Event("explode"); }
};

// A synchronised entity of fields of mixed widths (signed ones negative), so that its changes
// land at every bit of the delta's bytes.
class vxNetWideTestEntity : public vxEntity {
public:
    CLASS_PROTOTYPE(vxNetWideTestEntity);

    static const int NUM_FIELDS = 6;
    static const int WIDTHS[NUM_FIELDS];
    int fields[NUM_FIELDS] = {};

    vxNetWideTestEntity() { entityFlags.networkSync = true; }
    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;
};

// A synchronised entity whose fields travel in snapshots, 16 bits each, and which keeps the
// network events it receives ("client 7 1000 3 bytes").
class vxNetTestEntity : public vxEntity {
public:
    CLASS_PROTOTYPE(vxNetTestEntity);

    static const int NUM_FIELDS = 2;
    int fields[NUM_FIELDS] = {};
    bool inView = true;  // what the network tests' visibility answers
    std::vector<std::string> events;

    vxNetTestEntity() { entityFlags.networkSync = true; }
    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;
    bool ClientReceiveEvent(int event, int time, const vxBitMsg& msg) override;
    bool ServerReceiveEvent(int event, int time, const vxBitMsg& msg) override;
};

#endif
