// Binding an entity to a master, the bind team chain that follows the binds, the conversions
// into the master's space and the bind state of snapshots.
#include "core/lib/BitMsgDelta.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "game/GameServices.h"
#include "game/actors/AFEntity.h"
#include "game/anim/Anim.h"
#include "game/entities/Entity.h"
#include "game/entities/WorldSpawn.h"
#include "game/physics/Physics.h"

namespace {

bool IsWorld(const vxEntity* ent) { return ent && gameLocal && ent == gameLocal->world; }

// The entity as a figure entity, whose binds add and remove its figure's bind constraints; null
// for any other entity, and before the classes are numbered, when no type can be told.
vxAFEntity_Base* FigureEntity(vxEntity* ent) {
    return vxClass::IsInitialized() && ent->IsOfClass(vxAFEntity_Base::Type) ? static_cast<vxAFEntity_Base*>(ent)
                                                                             : nullptr;
}

// The last member of the chain that starts at ent.
vxEntity* LastOfChain(vxEntity* ent) {
    while (ent->GetNextTeamEntity()) {
        ent = ent->GetNextTeamEntity();
    }
    return ent;
}

// The build over the core library alone has no animation code: no joints to bind to.
int JointHandle(vxAnimator* animator, const char* jointname) {
#ifdef VX_GAME_CORE_ONLY
    (void)animator;
    (void)jointname;
    // This is the handle BindToJoint reports as not found; the bind then goes on without a joint.
    return -1;
#else
    return animator->GetJointHandle(jointname);
#endif
}

void JointTransform(vxAnimator* animator, int joint, vxVec3& origin, vxMat3& axis) {
#ifdef VX_GAME_CORE_ONLY
    (void)animator;
    (void)joint;
    // A joint at zero with an identity axis makes GetMasterPosition give the master's own render
    // origin and axis.
    origin.Zero();
    axis.Identity();
#else
    animator->GetJointTransform(joint, gameLocal->time, origin, axis);
#endif
}

}  // namespace

// Checks and clears the way for a bind. True means the caller goes on to FinishBind. A null or
// world master gives false after the old bind has been dropped, so binding to either works as an
// unbind.
bool vxEntity::InitBind(vxEntity* master) {
    if (master == this) {
        GameError("Tried to bind an object to itself.");
    }
    if (IsWorld(this)) {
        GameError("Tried to bind world to another entity");
    }
    // A master already bound to this entity would close a loop that every team walk follows
    // without end.
    if (master && master->IsBoundTo(this)) {
        gameLocal->PrintWarning("vxEntity::Bind: '%s' cannot bind to '%s', which is bound to it", name.c_str(),
                                master->Name());
        return false;
    }
    // A team master joining a member of its own team (movers of one "team" share a chain with no
    // bind) would insert its chain into itself.
    if (master && teamMaster == this && master->teamMaster == this) {
        gameLocal->PrintWarning("vxEntity::Bind: '%s' cannot bind to '%s', which is in its team", name.c_str(),
                                master->Name());
        return false;
    }
    // The refusals above return before this, so a refused bind leaves the present one in place.
    Unbind();
    // Has to follow Unbind, which removes the figure's bind constraints again.
    if (vxAFEntity_Base* figure = master ? FigureEntity(this) : nullptr) {
        figure->AddBindConstraints();
    }
    return master && !IsWorld(master);
}

// The common end of every bind. Needs a non-null master and a true result from InitBind, so that
// no earlier bind is still held. A jointnum or bodyId of -1 means that kind of bind is not used.
void vxEntity::FinishBind(vxEntity* master, bool orientated, int jointnum, int bodyId) {
    PreBind();
    bindJoint = jointnum;
    bindBody = bodyId;
    // Set before JoinTeam, which looks at bindMaster to choose between a place behind the master's
    // bound members and the end of the chain.
    bindMaster = master;
    entityFlags.bindOrientated = orientated;
    if (physics) {
        physics->SetMaster(bindMaster, orientated);
    }
    JoinTeam(master);
    cinematic = master->cinematic;
    // Read after JoinTeam, so this is the head of the joined chain, which need not be the direct
    // master.
    if (teamMaster) {
        teamMaster->SetActivityFlags(THINK_PHYSICS);
    }
    PostBind();
}

void vxEntity::Bind(vxEntity* master, bool orientated) {
    if (!InitBind(master)) {
        return;
    }
    FinishBind(master, orientated, -1, -1);
}

void vxEntity::BindToJoint(vxEntity* master, const char* jointname, bool orientated) {
    if (!InitBind(master)) {
        return;
    }
    vxAnimator* animator = master->GetAnimator();
    // InitBind has already dropped the old bind, so the entity is left unbound here.
    if (!animator) {
        gameLocal->PrintWarning("vxEntity::BindToJoint: entity '%s' cannot support skeletal models.", master->Name());
        return;
    }
    const int jointnum = JointHandle(animator, jointname);
    // Only a warning: the bind goes on with -1, and the entity follows the master's render origin
    // instead of a joint.
    if (jointnum == -1) {
        gameLocal->PrintWarning("vxEntity::BindToJoint: joint '%s' not found on entity '%s'.", jointname,
                                master->Name());
    }
    FinishBind(master, orientated, jointnum, -1);
}

void vxEntity::BindToJointHandle(vxEntity* master, int jointnum, bool orientated) {
    if (!InitBind(master)) {
        return;
    }
    FinishBind(master, orientated, jointnum, -1);
}

void vxEntity::BindToBody(vxEntity* master, int bodyId, bool orientated) {
    if (!InitBind(master)) {
        return;
    }
    // Only a warning here too: GetMasterPosition uses a body only from 0 up and otherwise falls
    // back to the master's render origin.
    if (bodyId < 0) {
        gameLocal->PrintWarning("vxEntity::BindToBody: body '%d' not found.", bodyId);
    }
    FinishBind(master, orientated, -1, bodyId);
}

// Walks up the bind masters, so indirect binds count, while an entity does not count as bound to
// itself. The walk ends because InitBind refuses a bind that would close a loop.
bool vxEntity::IsBoundTo(const vxEntity* master) const {
    for (const vxEntity* ent = bindMaster; ent; ent = ent->bindMaster) {
        if (ent == master) {
            return true;
        }
    }
    return false;
}

// Splits the team in two. With the chain M, A, B, C, where B is bound to A, and A and C to M,
// unbinding A leaves A, B led by A, and M, C led by M.
void vxEntity::Unbind() {
    // Comes before the early return, so the constraints go even when there is no bind master.
    if (vxAFEntity_Base* figure = FigureEntity(this)) {
        figure->RemoveBindConstraints();
    }
    if (!bindMaster) {
        return;
    }
    PreUnbind();
    if (physics) {
        physics->SetMaster(nullptr, entityFlags.bindOrientated);
    }

    // The entity leaves with the members bound to it, directly or through others.
    vxEntity* prev = nullptr;
    // The chain is singly linked, so the member in front is found by walking from the team master.
    if (teamMaster && teamMaster != this) {
        prev = teamMaster;
        while (prev->teamChain != this) {
            prev = prev->teamChain;
        }
    }
    const bool wasTeamMaster = teamMaster == this;
    vxEntity* last = this;
    // Stops at the first member not bound to this entity. That is enough because JoinTeam puts
    // bound members directly behind the entity they are bound to.
    for (vxEntity* ent = teamChain; ent && ent->IsBoundTo(this); ent = ent->teamChain) {
        ent->teamMaster = this;
        last = ent;
    }
    vxEntity* rest = last->teamChain;
    last->teamChain = nullptr;
    // The members left behind lost their head, so the first of them takes over; one left alone has
    // no team and gets a null teamMaster.
    if (rest && wasTeamMaster) {
        for (vxEntity* ent = rest; ent; ent = ent->teamChain) {
            ent->teamMaster = rest->teamChain ? rest : nullptr;
        }
    } else if (prev) {
        prev->teamChain = rest;
        // The old team master is the only one left, so its team is dissolved.
        if (!rest && prev == prev->teamMaster) {
            prev->teamMaster = nullptr;
        }
    }
    // Still the head if bound members came along, otherwise without a team.
    teamMaster = teamChain ? this : nullptr;

    bindJoint = -1;
    bindBody = -1;
    bindMaster = nullptr;
    PostUnbind();
}

// Unbinds and removes the directly bound entities. Those bound through them leave the chain with
// them and are not removed here.
void vxEntity::RemoveBinds() {
    vxEntity* ent = teamChain;
    while (ent) {
        if (ent->bindMaster == this) {
            ent->Unbind();
            ent->PostEventAfterMs(&EV_ImmediateRemove, 0);
            // Unbind took ent and its followers out of this chain, so going on from ent would walk
            // the wrong team. The search restarts at the head.
            ent = teamChain;
        } else {
            ent = ent->teamChain;
        }
    }
}

void vxEntity::JoinTeam(vxEntity* teammember) {
    // A member leaves alone; a master brings its chain along.
    if (teamMaster && teamMaster != this) {
        vxEntity* prev = teamMaster;
        while (prev->teamChain != this) {
            prev = prev->teamChain;
        }
        prev->teamChain = teamChain;
        if (prev == teamMaster && !prev->teamChain) {
            prev->teamMaster = nullptr;
        }
        teamMaster = nullptr;
        teamChain = nullptr;
    }
    // Joining itself founds a team of one, or keeps the chain it already leads.
    if (teammember == this) {
        teamMaster = this;
        return;
    }

    // Read only after leaving the old team: if that was a pair led by teammember, its teamMaster
    // has just become null and the team is founded anew below.
    vxEntity* master = teammember->teamMaster;
    vxEntity* insertAfter;
    if (master) {
        if (bindMaster) {
            // After the members already bound to the joined entity.
            insertAfter = teammember;
            while (insertAfter->teamChain && insertAfter->teamChain->IsBoundTo(teammember)) {
                insertAfter = insertAfter->teamChain;
            }
        } else {
            // Without a bind the entity goes to the very end, so it never splits a member from
            // those bound to it.
            insertAfter = LastOfChain(master);
        }
    } else {
        master = teammember;
        teammember->teamMaster = teammember;
        insertAfter = teammember;
    }
    // The whole chain of this entity is spliced in. Joining A in the chain M, A, B, D, with B
    // bound to A, an entity C newly bound to A and leading E gives M, A, B, C, E, D.
    vxEntity* last = LastOfChain(this);
    last->teamChain = insertAfter->teamChain;
    insertAfter->teamChain = this;
    // Ends at the first old member behind the inserted chain; from there on teamMaster is already
    // right.
    for (vxEntity* ent = this; ent != last->teamChain; ent = ent->teamChain) {
        ent->teamMaster = master;
    }
    gameLocal->sortTeamMasters = true;
}

// Takes out this entity alone, unlike Unbind, which takes the members bound to it along. The bind
// fields are not touched.
void vxEntity::QuitTeam() {
    if (!teamMaster) {
        return;
    }
    if (teamMaster == this) {
        vxEntity* next = teamChain;
        // With two or more left, the next member leads them; a single one has no team.
        if (next && next->teamChain) {
            for (vxEntity* ent = next; ent; ent = ent->teamChain) {
                ent->teamMaster = next;
            }
        } else if (next) {
            next->teamMaster = nullptr;
        }
    } else {
        vxEntity* prev = teamMaster;
        while (prev->teamChain != this) {
            prev = prev->teamChain;
        }
        prev->teamChain = teamChain;
        if (prev == teamMaster && !prev->teamChain) {
            prev->teamMaster = nullptr;
        }
    }
    teamMaster = nullptr;
    teamChain = nullptr;
}

// Gives the world origin and axis of what the entity is bound to: the joint if there is one, else
// the body, else the master's render origin. On false the results are zero and identity, so they
// can be used without a check, as GetWorldVelocities does.
bool vxEntity::GetMasterPosition(vxVec3& masterOrigin, vxMat3& masterAxis) const {
    masterOrigin.Zero();
    masterAxis.Identity();
    if (!bindMaster) {
        return false;
    }
    if (bindJoint == -1) {
        vxPhysics* masterPhysics = bindMaster->PhysicsObject();
        if (bindBody >= 0 && masterPhysics) {
            masterOrigin = masterPhysics->GetOrigin(bindBody);
            masterAxis = masterPhysics->GetAxis(bindBody);
        } else {
            masterOrigin = bindMaster->renderEntity.origin;
            masterAxis = bindMaster->renderEntity.axis;
        }
        return true;
    }
    vxAnimator* animator = bindMaster->GetAnimator();
    if (!animator) {
        return false;
    }
    vxVec3 jointOrigin;
    vxMat3 jointAxis;
    JointTransform(animator, bindJoint, jointOrigin, jointAxis);
    // The joint is in the master's model space and is turned by the master's axis before its
    // origin is added. With the master at (100, 0, 0), an axis turning local x onto world y and a
    // joint at (10, 0, 0), the result is (100, 10, 0).
    masterAxis = jointAxis * bindMaster->renderEntity.axis;
    masterOrigin = bindMaster->renderEntity.origin + jointOrigin * bindMaster->renderEntity.axis;
    return true;
}

vxVec3 vxEntity::WorldToMasterLocal(const vxVec3& point) const {
    vxVec3 origin;
    vxMat3 axis;
    if (!GetMasterPosition(origin, axis)) {
        return point;
    }
    // The reverse of MasterLocalToWorld: the origin comes off first, then the transpose, which is
    // the inverse of a rotation, turns the point back.
    return (point - origin) * axis.Transpose();
}

vxVec3 vxEntity::MasterLocalToWorld(const vxVec3& point) const {
    vxVec3 origin;
    vxMat3 axis;
    if (!GetMasterPosition(origin, axis)) {
        return point;
    }
    return origin + point * axis;
}

vxVec3 vxEntity::WorldToMasterLocalDirection(const vxVec3& dir) const {
    vxVec3 origin;
    vxMat3 axis;
    if (!GetMasterPosition(origin, axis)) {
        return dir;
    }
    // A direction has no position, so only the rotation is undone.
    return dir * axis.Transpose();
}

vxVec3 vxEntity::MasterLocalToWorldDirection(const vxVec3& dir) const {
    vxVec3 origin;
    vxMat3 axis;
    if (!GetMasterPosition(origin, axis)) {
        return dir;
    }
    return dir * axis;
}

// Works up the bind masters by recursion. Needs physics on this entity and on each master above
// it, as it is used without a null check.
void vxEntity::GetWorldVelocities(vxVec3& linearVelocity, vxVec3& angularVelocity) const {
    linearVelocity = physics->GetLinearVelocity();
    angularVelocity = physics->GetAngularVelocity();
    if (!bindMaster) {
        return;
    }
    vxVec3 masterOrigin, masterLinear, masterAngular;
    vxMat3 masterAxis;
    GetMasterPosition(masterOrigin, masterAxis);
    bindMaster->GetWorldVelocities(masterLinear, masterAngular);
    // Own velocity turned into world space, plus the master's, plus the sweep of its rotation. A
    // master turning at (0, 0, 2) moves an entity 10 units along x from it by (0, 20, 0).
    linearVelocity =
        linearVelocity * masterAxis + masterLinear + masterAngular.Cross(physics->GetOrigin() - masterOrigin);
}

namespace {

// ENTITYNUM_NONE serves both as the mask for the entity number and as the mark for no bind. The
// number has to stay below bit 12, where the flags begin.
const int BIND_UNBOUND = ENTITYNUM_NONE;
const int BIND_ORIENTATED = 1 << 12;
const int BIND_JOINT = 1 << 13;
const int BIND_BODY = 1 << 14;
const int BIND_VALUE_SHIFT = 15;
// Nine bits, so a joint or body from 0 to 511. Shifted by 15 they end exactly at the 24 bits that
// are written and read.
const int BIND_VALUE_MASK = 0x1ff;

}  // namespace

// Packs the bind into one number. Master 5, orientated, on joint 3 gives 5 + 4096 + 8192 + 3 *
// 32768 = 110597. The layout must match ReadBindFromSnapshot.
void vxEntity::WriteBindToSnapshot(vxBitMsgDelta& msg) const {
    int state = BIND_UNBOUND;
    if (bindMaster) {
        state = bindMaster->entityNumber & ENTITYNUM_NONE;
        if (entityFlags.bindOrientated) {
            state |= BIND_ORIENTATED;
        }
        // One value field serves both kinds, with the joint first, as in GetMasterPosition.
        if (bindJoint != -1) {
            state |= BIND_JOINT | ((bindJoint & BIND_VALUE_MASK) << BIND_VALUE_SHIFT);
        } else if (bindBody != -1) {
            state |= BIND_BODY | ((bindBody & BIND_VALUE_MASK) << BIND_VALUE_SHIFT);
        }
    }
    msg.WriteBits(state, 24);
}

void vxEntity::ReadBindFromSnapshot(vxBitMsgDelta& msg) {
    const int state = msg.ReadBits(24);
    const int masterNum = state & ENTITYNUM_NONE;
    if (masterNum == BIND_UNBOUND) {
        Unbind();
        return;
    }
    vxEntity* master = gameLocal->entities[masterNum];
    // A snapshot naming this entity or one bound to it is dropped rather than closing a loop.
    if (master == this || (master && master->IsBoundTo(this))) {
        gameLocal->PrintWarning("entity '%s': snapshot bind to entity %d dropped", name.c_str(), masterNum);
        return;
    }
    // An empty entity slot gives a null master, which drops the present bind and ends here.
    // Otherwise the bind is taken down and rebuilt, even when it is the same as before.
    if (!InitBind(master)) {
        return;
    }
    const bool orientated = (state & BIND_ORIENTATED) != 0;
    const int value = (state >> BIND_VALUE_SHIFT) & BIND_VALUE_MASK;
    if (state & BIND_JOINT) {
        FinishBind(master, orientated, value, -1);
    } else if (state & BIND_BODY) {
        FinishBind(master, orientated, -1, value);
    } else {
        FinishBind(master, orientated, -1, -1);
    }
}
