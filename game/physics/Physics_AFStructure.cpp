// The articulated figure's structure: construction with its defaults, adding, finding and
// deleting bodies and constraints, the settings its owner tunes, and the split of the
// constraint graph into trees of primary constraints and a list of auxiliary ones.
#include "core/math/Lcp.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics_AF.h"

CLASS_DECLARATION(vxPhysics_Base, vxPhysics_AF)
END_CLASS

// Position of an element in a list, -1 when it is not there.
template <class T>
static int IndexOf(const vxList<T*>& list, const T* element) {
    for (int i = 0; i < list.Num(); i++) {
        if (list[i] == element) {
            return i;
        }
    }
    return -1;
}

// Case is ignored, so "Hip" and "hip" are the same name both for lookups and for the duplicate
// checks when adding.
template <class T>
static bool SameName(const T* item, const char* name) {
    return vxStr::CompareNoCase(item->name.c_str(), name) == 0;
}

static const float FIXED_LIQUID_DENSITY = 0.005f;
static const float FLOATING_LIQUID_DENSITY = -0.28f;

static void ClearState(vxAFState& state) {
    state.atRest = -1;
    state.noMoveElapsed = 0.0f;
    state.activeTime = 0.0f;
    state.lastTimeStep = 16.0f;
    state.pushVelocity.Zero();
}

vxPhysics_AF::vxPhysics_AF()
    : trees(16),
      bodies(16),
      constraints(16),
      primaryConstraints(16),
      auxiliaryConstraints(16),
      frameConstraints(16),
      contactConstraints(16),
      contactBodies(16),
      collisions(16),
      contactPool(16) {
    // Adding, deleting or reordering raises this flag but does not call BuildTrees itself. The
    // trees, the primary and auxiliary lists and each body's links describe the old structure
    // until BuildTrees has run.
    changedAF = true;
    linearFriction = 0.005f;
    angularFriction = 0.005f;
    contactFriction = 0.8f;
    bouncyness = 0.4f;
    totalMass = 0.0f;
    // Zero or less leaves the bodies' own masses alone in BuildTrees.
    forceTotalMass = -1.0f;
    suspendVelocity.Set(10.0f, 15.0f);
    suspendAcceleration.Set(20.0f, 20.0f);
    noMoveTime = 2.0f;
    noMoveTranslation = 10.0f;
    noMoveRotation = 10.0f;
    minMoveTime = -1.0f;
    maxMoveTime = -1.0f;
    impulseThreshold = 1500.0f;
    timeScale = 1.0f;
    timeScaleRampStart = 0.0f;
    timeScaleRampEnd = 0.0f;
    // Zero means not set for the friction scales: the getters then fall back to the console
    // variable and finally to 1.
    jointFrictionScale = 0.0f;
    jointFrictionDent = 0.0f;
    jointFrictionDentStart = 0.0f;
    jointFrictionDentEnd = 0.0f;
    jointFrictionDentScale = 0.0f;
    contactFrictionScale = 0.0f;
    contactFrictionDent = 0.0f;
    contactFrictionDentStart = 0.0f;
    contactFrictionDentEnd = 0.0f;
    contactFrictionDentScale = 0.0f;
    enableCollision = true;
    selfCollision = true;
    comeToRest = true;
    linearTime = true;
    noImpact = false;
    worldConstraintsLocked = false;
    forcePushable = false;
    ClearState(current);
    saved = current;
    // The console variable is read once, here; a later change to it does not reach this figure
    // unless the setter is called again.
    SetFixedDensityBuoyancy(af_useFixedDensityBuoyancy.GetBool());
    masterBody = nullptr;
    lcp = vxLCP::AllocSymmetric();
    // Starts one full interval before time zero, so the first report does not have to wait for an
    // interval to pass.
    lastLCPReportTime = -LCP_REPORT_INTERVAL_MS;
}

// The figure owns its bodies and constraints once they are added. The primary and auxiliary lists
// are not walked, since they only point to entries of constraints.
vxPhysics_AF::~vxPhysics_AF() {
    for (int i = 0; i < trees.Num(); i++) {
        delete trees[i];
    }
    for (int i = 0; i < bodies.Num(); i++) {
        delete bodies[i];
    }
    for (int i = 0; i < constraints.Num(); i++) {
        delete constraints[i];
    }
    // Contacts a caller appended by hand are owned as well as the pool's.
    for (int i = 0; i < contactConstraints.Num(); i++) {
        // A contact found in the pool is left to the loop below; deleting it here too would free
        // it twice. The pool must therefore be emptied after this loop.
        if (IndexOf(contactPool, contactConstraints[i]) < 0) {
            delete contactConstraints[i];
        }
    }
    for (int i = 0; i < contactPool.Num(); i++) {
        delete contactPool[i];
    }
    delete lcp;
    delete masterBody;
}

// Gives an empty string when there is no owner, so messages can be formatted without a test at
// each call.
const char* vxPhysics_AF::EntityName() const { return self ? self->Name() : ""; }

static const char* EntityClassName(const vxEntity* ent) { return ent ? ent->ClassName() : ""; }

//===============================================================================================
// Bodies and constraints
//===============================================================================================

int vxPhysics_AF::AddBody(vxAFBody* body) {
    if (!body->clipModel) {
        gameLocal->RaiseError("vxPhysics_AF::AddBody: body '%s' has no clip model.", body->name.c_str());
    }
    if (IndexOf(bodies, body) >= 0) {
        gameLocal->RaiseError("vxPhysics_AF::AddBody: body '%s' added twice.", body->name.c_str());
    }
    // Lookups by name return the first match, so a second body of the same name could not be
    // reached that way.
    if (GetBodyByName(body->name.c_str())) {
        gameLocal->RaiseError("vxPhysics_AF::AddBody: a body with the name '%s' already exists.", body->name.c_str());
    }
    // The clip model's id equals the body's index in the list. ForceBodyId and DeleteBody renumber
    // to keep this true.
    const int id = bodies.Num();
    body->clipModel->SetId(id);
    // A negative linear friction marks all three values as unset. They are replaced together, so
    // an angular or contact value set alone is overwritten: linear -1 with angular 0.2 ends up
    // with the figure's default for both.
    if (body->linearFriction < 0.0f) {
        body->linearFriction = linearFriction;
        body->angularFriction = angularFriction;
        body->contactFriction = contactFriction;
    }
    if (body->bouncyness < 0.0f) {
        body->bouncyness = bouncyness;
    }
    // A mask chosen for the body is kept, even if it is zero; the flag decides, not the value.
    if (!body->fl.clipMaskSet) {
        body->clipMask = clipMask;
    }
    bodies.Append(body);
    changedAF = true;
    return id;
}

// Both bodies must have been added to the figure before the constraint that joins them.
void vxPhysics_AF::AddConstraint(vxAFConstraint* constraint) {
    const char* n = constraint->name.c_str();
    if (IndexOf(constraints, constraint) >= 0) {
        gameLocal->RaiseError("vxPhysics_AF::AddConstraint: constraint '%s' added twice.", n);
    }
    if (GetConstraintByName(n)) {
        gameLocal->RaiseError("vxPhysics_AF::AddConstraint: a constraint with the name '%s' already exists.", n);
    }
    if (!constraint->body1) {
        gameLocal->RaiseError("vxPhysics_AF::AddConstraint: body1 == NULL on constraint '%s'.", n);
    }
    if (IndexOf(bodies, constraint->body1) < 0) {
        gameLocal->RaiseError(
            "vxPhysics_AF::AddConstraint: body1 of constraint '%s' is not part of the articulated "
            "figure.",
            n);
    }
    // Body 2 may be null, which ties body 1 to no other body of the figure. BuildTrees makes such
    // a constraint auxiliary, because there is no parent to link to.
    if (constraint->body2) {
        if (IndexOf(bodies, constraint->body2) < 0) {
            gameLocal->RaiseError(
                "vxPhysics_AF::AddConstraint: body2 of constraint '%s' is not part of the "
                "articulated figure.",
                n);
        }
        if (constraint->body1 == constraint->body2) {
            gameLocal->RaiseError("vxPhysics_AF::AddConstraint: body1 and body2 of constraint '%s' are the same.", n);
        }
    }
    constraints.Append(constraint);
    constraint->SetPhysics(this);
    changedAF = true;
}

// The two clip numbers follow the swap, so that a contact's clip number stays a body index.
void vxPhysics_AF::ForceBodyId(vxAFBody* body, int newId) {
    const int id = IndexOf(bodies, body);
    if (id < 0) {
        gameLocal->RaiseError("ForceBodyId: body '%s' is not part of the articulated figure.\n", body->name.c_str());
    }
    // Swaps two entries, leaving the others in place: forcing C to 0 in A, B, C gives C, B, A.
    // newId must be an existing index, as it is used without a range test.
    if (id != newId) {
        vxAFBody* other = bodies[newId];
        bodies[newId] = body;
        bodies[id] = other;
        body->clipModel->SetId(newId);
        other->clipModel->SetId(id);
        changedAF = true;
    }
}

// A null body gives -1 quietly, whereas a body outside the figure raises an error.
int vxPhysics_AF::GetBodyId(vxAFBody* body) const {
    if (!body) {
        return -1;
    }
    const int id = IndexOf(bodies, body);
    if (id < 0) {
        gameLocal->RaiseError("GetBodyId: body '%s' is not part of the articulated figure.\n", body->name.c_str());
    }
    return id;
}

// An unknown name is an error here. Use GetBodyByName to ask whether a body exists.
int vxPhysics_AF::GetBodyId(const char* bodyName) const {
    for (int i = 0; i < bodies.Num(); i++) {
        if (SameName(bodies[i], bodyName)) {
            return i;
        }
    }
    gameLocal->RaiseError("GetBodyId: no body with the name '%s' is not part of the articulated figure.\n", bodyName);
    return -1;
}

int vxPhysics_AF::GetConstraintId(vxAFConstraint* constraint) const {
    const int id = IndexOf(constraints, constraint);
    if (id < 0) {
        gameLocal->RaiseError("GetConstraintId: constraint '%s' is not part of the articulated figure.\n",
                              constraint->name.c_str());
    }
    return id;
}

int vxPhysics_AF::GetConstraintId(const char* constraintName) const {
    for (int i = 0; i < constraints.Num(); i++) {
        if (SameName(constraints[i], constraintName)) {
            return i;
        }
    }
    gameLocal->RaiseError("GetConstraintId: no constraint with the name '%s' is not part of the articulated figure.\n",
                          constraintName);
    return -1;
}

vxAFBody* vxPhysics_AF::GetBody(int id) const {
    // The index is used right after this with no other test, so the code depends on RaiseError not
    // returning.
    if (!ValidBodyId(id)) {
        gameLocal->RaiseError("GetBody: no body with id %d exists\n", id);
    }
    return bodies[id];
}

// Returns null without a message when nothing matches; AddBody relies on that to test whether a
// name is free.
vxAFBody* vxPhysics_AF::GetBodyByName(const char* bodyName) const {
    for (int i = 0; i < bodies.Num(); i++) {
        if (SameName(bodies[i], bodyName)) {
            return bodies[i];
        }
    }
    return nullptr;
}

vxAFConstraint* vxPhysics_AF::GetConstraint(int id) const {
    if (id < 0 || id >= constraints.Num()) {
        gameLocal->RaiseError("GetConstraint: no constraint with id %d exists\n", id);
    }
    return constraints[id];
}

vxAFConstraint* vxPhysics_AF::GetConstraintByName(const char* constraintName) const {
    for (int i = 0; i < constraints.Num(); i++) {
        if (SameName(constraints[i], constraintName)) {
            return constraints[i];
        }
    }
    return nullptr;
}

void vxPhysics_AF::DeleteBody(int id) {
    if (!ValidBodyId(id)) {
        gameLocal->RaiseError("DeleteBody: no body with id %d.", id);
    }
    vxAFBody* body = bodies[id];
    // Constraints go first, while the body they refer to still exists. The index advances only
    // when nothing was removed, because removal moves the next constraint into the current place
    // and it would be skipped.
    for (int i = 0; i < constraints.Num();) {
        if (constraints[i]->body1 == body || constraints[i]->body2 == body) {
            delete constraints[i];
            constraints.RemoveIndex(i);
        } else {
            i++;
        }
    }
    delete body;
    bodies.RemoveIndex(id);
    // Bodies behind the gap have moved down by one: after deleting 1 out of 0 to 3, the former 2
    // and 3 become 1 and 2, and their clip ids must follow. Ids held by callers shift in the same
    // way.
    for (int i = 0; i < bodies.Num(); i++) {
        bodies[i]->clipModel->SetId(i);
    }
    changedAF = true;
}

// A missing name only prints a warning, unlike a bad id, which raises an error.
void vxPhysics_AF::DeleteBody(const char* bodyName) {
    for (int i = 0; i < bodies.Num(); i++) {
        if (SameName(bodies[i], bodyName)) {
            DeleteBody(i);
            return;
        }
    }
    gameLocal->PrintWarning(
        "DeleteBody: no body found in the articulated figure with the name '%s' for entity '%s' "
        "type '%s'.",
        bodyName, EntityName(), EntityClassName(self));
}

void vxPhysics_AF::DeleteConstraint(int id) {
    if (id < 0 || id >= constraints.Num()) {
        gameLocal->RaiseError("DeleteConstraint: no constraint with id %d.", id);
    }
    // Frees the constraint, so pointers to it held by callers end here. BuildTrees must run before
    // the split lists are used again.
    delete constraints[id];
    constraints.RemoveIndex(id);
    changedAF = true;
}

void vxPhysics_AF::DeleteConstraint(const char* constraintName) {
    for (int i = 0; i < constraints.Num(); i++) {
        if (SameName(constraints[i], constraintName)) {
            DeleteConstraint(i);
            return;
        }
    }
    // The misspelling is the message's own.
    gameLocal->PrintWarning(
        "DeleteConstraint: no constriant found in the articulated figure with the name '%s' for "
        "entity '%s' type '%s'.",
        constraintName, EntityName(), EntityClassName(self));
}

// Fills the caller's array with at most maxContacts entries and returns how many were written; the
// rest of the array is untouched. Further contacts are dropped without notice, so a full array may
// mean there are more. An invalid id gives 0.
int vxPhysics_AF::GetBodyContactConstraints(int id, vxAFConstraint_Contact* contacts[], int maxContacts) const {
    if (!ValidBodyId(id) || maxContacts <= 0) {
        return 0;
    }
    const vxAFBody* body = bodies[id];
    int num = 0;
    for (int i = 0; i < contactConstraints.Num() && num < maxContacts; i++) {
        if (contactConstraints[i]->body1 == body || contactConstraints[i]->body2 == body) {
            contacts[num++] = contactConstraints[i];
        }
    }
    return num;
}

// Ends at the body without a parent. The climb terminates because BuildTrees refuses a link
// between bodies that already share a root, so parents cannot form a circle.
static const vxAFBody* RootOf(const vxAFBody* body) {
    while (body->parent) {
        body = body->parent;
    }
    return body;
}

// Bodies with the same root are already connected, and another link between them would close a
// loop. BuildTrees asks this while it is still linking, so the answer reflects the constraints
// handled so far.
bool vxPhysics_AF::IsClosedLoop(const vxAFBody* body1, const vxAFBody* body2) const {
    return RootOf(body1) == RootOf(body2);
}

//===============================================================================================
// Trees
//===============================================================================================

void vxPhysics_AF::BuildTrees() {
    // Everything derived from an earlier build is dropped first: stale parents would make
    // IsClosedLoop see connections that no longer exist.
    primaryConstraints.SetNum(0);
    auxiliaryConstraints.SetNum(0);
    for (int i = 0; i < trees.Num(); i++) {
        delete trees[i];
    }
    trees.SetNum(0);

    totalMass = 0.0f;
    for (int i = 0; i < bodies.Num(); i++) {
        vxAFBody* b = bodies[i];
        b->parent = nullptr;
        b->primaryConstraint = nullptr;
        b->tree = nullptr;
        b->constraints.SetNum(0);
        b->children.SetNum(0);
        totalMass += b->mass;
    }

    if (forceTotalMass > 0.0f) {
        // Scales all masses so that they add up to the forced total. With 50 forced and bodies of
        // 10 and 30, the scale is 1.25 and they become 12.5 and 37.5. A repeated build finds the
        // sum already right and scales by about 1.
        const float scale = forceTotalMass / totalMass;
        for (int i = 0; i < bodies.Num(); i++) {
            vxAFBody* b = bodies[i];
            b->mass *= scale;
            b->invMass = 1.0f / b->mass;
            // Inertia is proportional to mass for a fixed shape, so it takes the same factor, and
            // both inverses are derived again to match.
            b->inertiaTensor *= scale;
            b->inverseInertiaTensor = b->inertiaTensor;
            b->inverseInertiaTensor.InverseSelf();
        }
        totalMass = forceTotalMass;
    }

    // Without the linear time method each body forms a tree of its own and all constraints are
    // auxiliary. The early return also skips the warning about multiple trees, which would be
    // pointless here.
    if (!af_useLinearTime.GetBool()) {
        for (int i = 0; i < bodies.Num(); i++) {
            vxAFTree* tree = new vxAFTree();
            tree->sortedBodies.Append(bodies[i]);
            bodies[i]->tree = tree;
            trees.Append(tree);
        }
        for (int i = 0; i < constraints.Num(); i++) {
            vxAFConstraint* c = constraints[i];
            c->body1->constraints.Append(c);
            if (c->body2) {
                c->body2->constraints.Append(c);
            }
            c->fl.primary = false;
            auxiliaryConstraints.Append(c);
        }
        return;
    }

    for (int i = 0; i < constraints.Num(); i++) {
        vxAFConstraint* c = constraints[i];
        // Both bodies list the constraint whether it turns out primary or auxiliary.
        c->body1->constraints.Append(c);
        if (c->body2) {
            c->body2->constraints.Append(c);
        }
        // Body 1 becomes a child of body 2 if it has no parent yet and the link closes no loop.
        // Given A-B, B-C and C-A in that order, A gets parent B, B gets parent C, and C-A becomes
        // auxiliary because A's root is already C. Earlier constraints win, and the roles are not
        // swapped: with A-B and A-C, the second stays auxiliary and C remains a separate root.
        if (!c->body1->primaryConstraint && c->fl.primaryAllowed && c->body2 && !IsClosedLoop(c->body1, c->body2)) {
            c->body1->primaryConstraint = c;
            c->body1->parent = c->body2;
            c->body2->children.Append(c->body1);
            c->firstAuxRow = 0;
            c->fl.primary = true;
            primaryConstraints.Append(c);
        } else {
            c->fl.primary = false;
            auxiliaryConstraints.Append(c);
        }
    }

    // Roots get their trees before any other body, so that each climb in the next loop is sure to
    // meet a body with a tree.
    for (int i = 0; i < bodies.Num(); i++) {
        vxAFBody* b = bodies[i];
        if (!b->parent) {
            vxAFTree* tree = new vxAFTree();
            tree->sortedBodies.Append(b);
            b->tree = tree;
            trees.Append(tree);
        }
    }
    for (int i = 0; i < bodies.Num(); i++) {
        vxAFBody* b = bodies[i];
        if (b->parent) {
            const vxAFBody* up = b->parent;
            // Stops at the nearest ancestor that already has a tree, which is either the root or a
            // body placed earlier in this loop.
            while (!up->tree) {
                up = up->parent;
            }
            up->tree->sortedBodies.Append(b);
            b->tree = up->tree;
        }
    }

    // Each body without a parent is a root, including one held only by auxiliary constraints, so
    // two loose parts are enough for the warning. The trees are kept as they are.
    if (trees.Num() > 1) {
        gameLocal->PrintWarning("Articulated figure has multiple separate tree structures for entity '%s' type '%s'.",
                                EntityName(), EntityClassName(self));
    }
    // Bodies were appended in list order, so a child can stand before its parent: with A under B
    // under C the tree holds C, A, B. Sorting waits until all bodies are assigned.
    for (int i = 0; i < trees.Num(); i++) {
        trees[i]->SortBodies();
    }
}

//===============================================================================================
// Settings
//===============================================================================================

void vxPhysics_AF::SetDefaultFriction(float linear, float angular, float contact) {
    // Written so that a NaN fails the test.
    if (!(linear >= 0.0f && linear <= 1.0f && angular >= 0.0f && angular <= 1.0f && contact >= 0.0f &&
          contact <= 1.0f)) {
        // One value out of range rejects the whole call, leaving all three defaults unchanged.
        return;
    }
    // Bodies take these defaults in AddBody, so a change affects only bodies added afterwards.
    linearFriction = linear;
    angularFriction = angular;
    contactFriction = contact;
}

void vxPhysics_AF::SetSuspendSpeed(const vxVec2& velocity, const vxVec2& acceleration) {
    suspendVelocity = velocity;
    suspendAcceleration = acceleration;
}

void vxPhysics_AF::SetSuspendTolerance(float time, float translation, float rotation) {
    noMoveTime = time;
    noMoveTranslation = translation;
    noMoveRotation = rotation;
}

void vxPhysics_AF::SetSuspendTime(float minTime, float maxTime) {
    minMoveTime = minTime;
    maxMoveTime = maxTime;
}

void vxPhysics_AF::SetTimeScaleRamp(float start, float end) {
    timeScaleRampStart = start;
    timeScaleRampEnd = end;
}

// Stores the dent's settings only. GetJointFrictionScale reads jointFrictionDentScale, which is
// not changed here.
void vxPhysics_AF::SetJointFrictionDent(float dent, float start, float end) {
    jointFrictionDent = dent;
    jointFrictionDentStart = start;
    jointFrictionDentEnd = end;
}

void vxPhysics_AF::SetContactFrictionDent(float dent, float start, float end) {
    contactFrictionDent = dent;
    contactFrictionDentStart = start;
    contactFrictionDentEnd = end;
}

// The flag and the density are set together so that they cannot disagree.
void vxPhysics_AF::SetFixedDensityBuoyancy(bool fixed) {
    fixedDensityBuoyancy = fixed;
    liquidDensity = fixed ? FIXED_LIQUID_DENSITY : FLOATING_LIQUID_DENSITY;
}

// The first positive value wins: the dent, then the figure's own scale, then the console variable,
// then 1. A scale of 0 therefore does not remove friction but passes the choice on; with dent 0,
// own scale 0.5 and variable 2 the result is 0.5.
float vxPhysics_AF::GetJointFrictionScale() const {
    if (jointFrictionDentScale > 0.0f) {
        return jointFrictionDentScale;
    }
    if (jointFrictionScale > 0.0f) {
        return jointFrictionScale;
    }
    if (af_jointFrictionScale.GetFloat() > 0.0f) {
        return af_jointFrictionScale.GetFloat();
    }
    return 1.0f;
}

// Same order of precedence as for the joints, with separate values, so the two kinds of friction
// can be tuned apart.
float vxPhysics_AF::GetContactFrictionScale() const {
    if (contactFrictionDentScale > 0.0f) {
        return contactFrictionDentScale;
    }
    if (contactFrictionScale > 0.0f) {
        return contactFrictionScale;
    }
    if (af_contactFrictionScale.GetFloat() > 0.0f) {
        return af_contactFrictionScale.GetFloat();
    }
    return 1.0f;
}
