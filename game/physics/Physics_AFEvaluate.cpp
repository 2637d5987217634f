// The articulated figure's time step: contacts, constraint forces, integration, collisions with
// their impulses, the rest decision, gravity and buoyancy for the next step, and the sleep logic.
#include <cmath>

#include "core/math/Math.h"
#include "core/math/Rotation.h"
#include "framework/Sys.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/items/Physics_Liquid.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics_AF.h"

// One step below the single-precision float nearest 180 / pi.
static const float AF_RAD2DEG = 57.2957763671875f;
// Size of the buffer handed to one contact query, so a body brings in at most ten contacts per
// step, counted before near-duplicate and parallel ones are dropped.
static const int MAX_BODY_CONTACTS = 10;
// Contacts are looked for as far ahead as the rigid body looks: a contact row holds a body off
// without a distance term, so a body rests where its contacts are first found.
static const float CONTACT_DEPTH = CONTACT_EPSILON;
// Contacts of one body pair closer than this (squared) are dropped as duplicates.
static const float CONTACT_MERGE_DISTANCE_SQR = 4.0f;
// Compared with the absolute dot product of two normals, so normals within about 25.8 degrees of
// one line count as parallel, including normals that point in opposite directions.
static const float CONTACT_PARALLEL_COS = 0.9f;
// A contact is refused once more than this many parallel ones are already kept for the pair. With
// 2, the third parallel contact still passes (two found, 2 > 2 is false) and the fourth is
// dropped.
static const int MAX_PARALLEL_CONTACTS = 2;
// The approaching part of a contact velocity goes with a small overshoot.
static const float CONTACT_VELOCITY_CLAMP = 1.0001f;

// A spatial vector keeps its linear part in elements 0 to 2 and its angular part in 3 to 5.
// Velocities, accelerations, forces and constraint rows share this order, which is why they can be
// multiplied element by element.
static vxVec3 LinearPart(const vxVec6& v) { return vxVec3(v[0], v[1], v[2]); }
static vxVec3 AngularPart(const vxVec6& v) { return vxVec3(v[3], v[4], v[5]); }

static void SetLinearPart(vxVec6& v, const vxVec3& l) {
    v[0] = l.x;
    v[1] = l.y;
    v[2] = l.z;
}

static void SetAngularPart(vxVec6& v, const vxVec3& a) {
    v[3] = a.x;
    v[4] = a.y;
    v[5] = a.z;
}

// Normalises v unless it is zero, which stays zero.
static void NormalizeOrZero(vxVec3& v) {
    if (v.LengthSqr() > 0.0f) {
        v.Normalize();
    }
}

// Scales v down to length max when it is longer.
static void ClampLength(vxVec3& v, float max) {
    // A max of zero or less switches the limit off. Otherwise the direction is kept: with max 100,
    // a vector of length 250 is multiplied by 0.4.
    if (max > 0.0f && v.LengthSqr() > max * max) {
        v *= max / v.Length();
    }
}

static unsigned int ClockTicks() { return sys ? sys->GetClockTicks() : 0; }

// The scoped timers in Evaluate add to total, collision, primary and auxiliary, while
// AuxiliaryForces adds the solver's share to lcp. The lcp time is therefore also contained in
// auxiliary and in total.
vxAFTimings afTimings;

// Adds the time since construction to a timing sum.
class vxAFTimer {
public:
    explicit vxAFTimer(unsigned int& s) : sum(s), start(ClockTicks()) {}
    // The subtraction is unsigned, so the difference stays right even if the tick counter wraps
    // once between construction and destruction.
    ~vxAFTimer() { sum += ClockTicks() - start; }

private:
    unsigned int& sum;
    unsigned int start;
};

//===============================================================================================
// The step
//===============================================================================================

float vxPhysics_AF::ScaledTimeStep(int timeStepMSec, float t) const {
    const float dt = timeStepMSec * 0.001f;
    // The ramp comes before both other scales. With a ramp from 2 s to 4 s, a 16 ms step ending at
    // 2.5 s becomes 0.016 * 0.5 / 2 = 0.004 s. The strict comparisons also guarantee that the
    // divisor is positive.
    if (timeScaleRampStart < t && t < timeScaleRampEnd) {
        return dt * (t - timeScaleRampStart) / (timeScaleRampEnd - timeScaleRampStart);
    }
    // A console scale other than 1 replaces the figure's own timeScale; the two are not
    // multiplied.
    if (af_timeScale.GetFloat() != 1.0f) {
        return dt * af_timeScale.GetFloat();
    }
    return dt * timeScale;
}

// The order of the step matters. Contacts and constraints are built from the current state, forces
// are solved, and Integrate writes the next state, which CheckForCollisions cuts back at hits.
// After SwapStates that state is the current one, and impulses, the rest decision and the gravity
// for the following step all work on it. Returns false when the figure was not stepped, because it
// rests or the scaled step is not positive.
bool vxPhysics_AF::Evaluate(int timeStepMSec, int endTimeMSec) {
    const float t = endTimeMSec * 0.001f;
    const float dt = ScaledTimeStep(timeStepMSec, t);
    // EvaluateContacts reads this to predict where each body is heading, so it must be set before
    // the contact search.
    current.lastTimeStep = dt;

    // The trees must match the constraints before anything is factored or solved. Switching the
    // linear time setting forces a rebuild just as a changed figure does.
    if (changedAF || linearTime != af_useLinearTime.GetBool()) {
        BuildTrees();
        changedAF = false;
        linearTime = af_useLinearTime.GetBool();
    }

    // The master body takes its pose from the entity's master and not from the solver. A resting
    // figure is woken when that pose differs at all, and this has to happen before the rest test
    // below so that the figure moves in this same step.
    if (masterBody && self) {
        vxVec3 masterOrigin;
        vxMat3 masterAxis;
        self->GetMasterPosition(masterOrigin, masterAxis);
        if (current.atRest >= 0 &&
            (masterBody->current->worldOrigin != masterOrigin || masterBody->current->worldAxis != masterAxis)) {
            Activate();
        }
        masterBody->current->worldOrigin = masterOrigin;
        masterBody->current->worldAxis = masterAxis;
    }

    // A zero or negative step has to leave here, since the constraint, friction and integration
    // code below divides by the step.
    if (current.atRest >= 0 || dt <= 0.0f) {
        DebugDraw();
        return false;
    }

    // The recorded push is subtracted from the bodies for the length of the solve, so that
    // constraints, friction and the rest test work without it. It is added back near the end and
    // then cleared.
    vxVec6 removePush = current.pushVelocity;
    for (int i = 0; i < 6; i++) {
        removePush[i] = -removePush[i];
    }
    AddPushVelocity(removePush);

    int primaryRows = 0;
    int auxiliaryRows = 0;
    {
        vxAFTimer total(afTimings.total);
        {
            vxAFTimer collision(afTimings.collision);
            // This fills contacts and contactBodies, from which SetupContactConstraints builds one
            // constraint per contact, so the two calls cannot change places.
            EvaluateContacts();
            SetupContactConstraints();
        }
        EvaluateConstraints(dt);
        if (!af_skipFriction.GetBool()) {
            // Friction may append constraints to the frame list, so it has to run before
            // AddFrameConstraints copies that list into the auxiliary one.
            ApplyFriction(dt, t);
        }
        AddFrameConstraints();
        for (int i = 0; i < primaryConstraints.Num(); i++) {
            primaryRows += primaryConstraints[i]->J1.GetNumRows();
        }
        // Counted while the frame constraints are still in the auxiliary list, so the printed
        // number includes contact rows and friction rows added for this step.
        for (int i = 0; i < auxiliaryConstraints.Num(); i++) {
            auxiliaryRows += auxiliaryConstraints[i]->J1.GetNumRows();
        }
        {
            vxAFTimer primary(afTimings.primary);
            PrimaryFactor();
            PrimaryForces(dt);
        }
        {
            vxAFTimer auxiliary(afTimings.auxiliary);
            // Runs after the primary forces because its right-hand side starts from the
            // acceleration that the bodies' totalForce gives.
            AuxiliaryForces(dt);
        }
        Integrate(dt);
        DebugDraw();
        ClearExternalForce();
        RemoveFrameConstraints();
        {
            vxAFTimer collision(afTimings.collision);
            CheckForCollisions(dt);
        }
        SwapStates();
        if (selfCollision && !af_skipSelfCollision.GetBool()) {
            DisableClip();
        }

        bool resting;
        // Needs the swapped states, as the impulse code reads body->current. When a collision
        // callback returns true the figure is put to rest at once, without asking CheckForRest,
        // and comeToRest is switched on.
        if (ApplyCollisions(dt)) {
            comeToRest = true;
            Rest();
            resting = true;
        } else {
            // With comeToRest off, CheckForRest is not called at all, so activeTime and the
            // no-move window stand still too.
            resting = comeToRest && CheckForRest(dt);
        }
        // A figure that came to rest keeps no force: waking adds the gravity of its first step,
        // which would otherwise act twice.
        if (!resting) {
            ActivateContactEntities();
            AddGravity();
        }
        AddPushVelocity(current.pushVelocity);
        current.pushVelocity.Zero();

        // A figure that has left the world is put to rest, which stops it from being simulated
        // further until something activates it. The origin printed is that of the first body, or
        // zero when there are no bodies.
        if (IsOutsideWorld()) {
            const vxVec3 origin = bodies.Num() ? bodies[0]->current->worldOrigin : zeroVec3;
            gameLocal->PrintWarning("articulated figure moved outside world bounds for entity '%s' type '%s' at (%s)",
                                    EntityName(), self ? self->ClassName() : "", origin.ToString(0));
            Rest();
        }
    }
    PrintTimings(endTimeMSec, primaryRows, auxiliaryRows);
    return true;
}

// Adds the same six values to every body's current velocity. Negative zero compares equal to zero,
// so the negated copy of an empty push also returns early.
void vxPhysics_AF::AddPushVelocity(const vxVec6& pushVelocity) {
    bool zero = true;
    for (int i = 0; i < 6; i++) {
        zero = zero && pushVelocity[i] == 0.0f;
    }
    if (zero) {
        return;
    }
    for (int i = 0; i < bodies.Num(); i++) {
        vxVec6& v = bodies[i]->current->spatialVelocity;
        for (int k = 0; k < 6; k++) {
            v[k] += pushVelocity[k];
        }
    }
}

// The states change places by pointer and nothing is copied, so a reference to *current taken
// before this call refers to the old state afterwards. The old state becomes the buffer that
// Integrate overwrites in the next step.
void vxPhysics_AF::SwapStates() {
    for (int i = 0; i < bodies.Num(); i++) {
        vxAFBody* b = bodies[i];
        vxAFBodyState* swap = b->current;
        b->current = b->next;
        b->next = swap;
    }
}

// Both states are cleared because SwapStates is about to exchange them and AddGravity adds to the
// current force with +=. A leftover in either state would be applied again.
void vxPhysics_AF::ClearExternalForce() {
    for (int i = 0; i < bodies.Num(); i++) {
        bodies[i]->current->externalForce.Zero();
        bodies[i]->next->externalForce.Zero();
    }
}

//===============================================================================================
// Contacts
//===============================================================================================

vxEntity* vxPhysics_AF::SetupCollisionForBody(vxAFBody* body) const {
    // Sets the figure's own clip models up for a query about one body and returns the entity that
    // query must ignore: the world or null. The result lives partly in the enabled flags, so call
    // it right before the queries of that body and again for the next body.
    vxEntity* passEntity = nullptr;
    vxEntity* world = gameLocal->entities[ENTITYNUM_WORLD];
    if (selfCollision && body->fl.selfCollision && !af_skipSelfCollision.GetBool()) {
        for (int i = 0; i < bodies.Num(); i++) {
            if (bodies[i]->fl.selfCollision) {
                // Every flag is written anew, since the call for the previous body left itself and
                // its neighbours disabled.
                bodies[i]->clipModel->Enable();
            } else {
                bodies[i]->clipModel->Disable();
            }
        }
        // The body must not collide with itself, nor with bodies joined to it by a constraint that
        // has noBodyCollision set.
        body->clipModel->Disable();
        for (int i = 0; i < body->constraints.Num(); i++) {
            const vxAFConstraint* c = body->constraints[i];
            if (!c->fl.noBodyCollision) {
                continue;
            }
            // A constraint without a second body ties the body to the world, so its
            // noBodyCollision flag exempts the world from the query.
            if (!c->body2) {
                passEntity = world;
            } else {
                (c->body1 == body ? c->body2 : c->body1)->clipModel->Disable();
            }
        }
    } else {
        // Without self collision all the figure's models are off, which leaves a constraint to the
        // world as the one exemption still to look for.
        for (int i = 0; i < bodies.Num(); i++) {
            bodies[i]->clipModel->Disable();
        }
        for (int i = 0; i < body->constraints.Num(); i++) {
            const vxAFConstraint* c = body->constraints[i];
            if (c->fl.noBodyCollision && !c->body2) {
                passEntity = world;
            }
        }
    }
    return passEntity;
}

// Rebuilds the contact list from the current poses and returns whether it holds any. Entry k of
// contactBodies is the index of the body that found contacts[k], so both lists are cleared and
// appended together.
bool vxPhysics_AF::EvaluateContacts() {
    // Has to come first: the movement prediction below multiplies by the inverse world inertia
    // that this call computes for the current pose.
    EvaluateBodies();
    ClearContacts();
    contactBodies.SetNum(0);

    if (enableCollision) {
        vxContactInfo found[MAX_BODY_CONTACTS];
        alignas(16) float block[8];
        vxVecX predicted(6, block);
        for (int i = 0; i < bodies.Num(); i++) {
            vxAFBody* body = bodies[i];
            if (!body->clipMask) {
                continue;
            }
            const vxEntity* passEntity = SetupCollisionForBody(body);

            // The direction the body is about to move in.
            predicted.Zero();
            body->InverseWorldSpatialInertiaMultiply(predicted, body->current->externalForce.ToFloatPtr());
            vxVec6 dir;
            for (int k = 0; k < 6; k++) {
                // Velocity plus the change the external force would cause within one step. A still
                // body with a downward acceleration of 1000 and a step of 0.016 gets (0, 0, -16),
                // normalised to (0, 0, -1), so it searches towards the floor although its velocity
                // is zero.
                dir[k] = body->current->spatialVelocity[k] + current.lastTimeStep * predicted[k];
            }
            vxVec3 linear = LinearPart(dir);
            vxVec3 angular = AngularPart(dir);
            NormalizeOrZero(linear);
            NormalizeOrZero(angular);
            SetLinearPart(dir, linear);
            SetAngularPart(dir, angular);

            const int num =
                gameLocal->clip.Contacts(found, MAX_BODY_CONTACTS, body->current->worldOrigin, dir, CONTACT_DEPTH,
                                         body->clipModel, body->current->worldAxis, body->clipMask, passEntity);
            for (int n = 0; n < num; n++) {
                const vxContactInfo& c = found[n];
                bool drop = false;
                int parallel = 0;
                for (int k = 0; k < contacts.Num() && !drop; k++) {
                    const vxContactInfo& other = contacts[k];
                    if (other.entityNum != c.entityNum) {
                        continue;
                    }
                    // A touch between two bodies of the figure can be found from both ends. If
                    // body 2 found body 5, the entry has id 5 and contactBodies 2; when body 5
                    // then finds id 2, the first half of the test recognises the pair.
                    const bool samePair =
                        (other.id == i && c.id == contactBodies[k]) || (contactBodies[k] == i && other.id == c.id);
                    if (!samePair) {
                        continue;
                    }
                    // The limit is a squared distance, so points less than 2 units apart are
                    // merged and the one found first stays.
                    if ((other.point - c.point).LengthSqr() < CONTACT_MERGE_DISTANCE_SQR) {
                        drop = true;
                    } else if (std::fabs(c.normal * other.normal) > CONTACT_PARALLEL_COS) {
                        parallel++;
                    }
                }
                if (drop || parallel > MAX_PARALLEL_CONTACTS) {
                    continue;
                }
                contacts.Append(c);
                contactBodies.Append(i);
            }
        }
    }

    AddContactEntitiesForContacts();
    return contacts.Num() != 0;
}

void vxPhysics_AF::SetupContactConstraints() {
    // Constraint objects are kept in the pool and reused in later steps; the pool grows to the
    // largest contact count seen. contactConstraints merely lists the first contacts.Num() of
    // them, so shrinking it frees nothing.
    while (contactPool.Num() < contacts.Num()) {
        contactPool.Append(new vxAFConstraint_Contact());
    }
    contactConstraints.SetNum(contacts.Num());
    const int selfNumber = self ? self->entityNumber : ENTITYNUM_NONE;
    for (int i = 0; i < contacts.Num(); i++) {
        vxAFConstraint_Contact* c = contactPool[i];
        contactConstraints[i] = c;
        c->SetPhysics(this);
        const vxContactInfo& info = contacts[i];
        vxAFBody* other = nullptr;
        // A contact whose entity is the figure's own and whose id names a body joins two bodies.
        // For all others the second body stays null.
        if (info.entityNum == selfNumber && ValidBodyId(info.id)) {
            other = bodies[info.id];
        }
        c->Setup(bodies[contactBodies[i]], other, info);
    }
}

// A V of the friction scale from 1 at start down to dent halfway and back to 1 at end; 0
// outside the window.
static float DentScale(float t, float dent, float start, float end) {
    // The strict test also ensures that half is positive. With dent 0.2, start 10 and end 14, half
    // is 2: time 11 gives -1 * 0.8 / 2 + 1 = 0.6, time 12 gives 0.2 and time 13 gives 0.6 again.
    if (!(start < t && t < end)) {
        return 0.0f;
    }
    const float half = (end - start) * 0.5f;
    if (t < start + half) {
        return (start - t) * (1.0f - dent) / half + 1.0f;
    }
    return (t - start - half) * (1.0f - dent) / half + dent;
}

void vxPhysics_AF::ApplyFriction(float timeStep, float t) {
    // Both scales are refreshed before any constraint applies its friction, so readers of these
    // members see the value for this step's time.
    jointFrictionDentScale = DentScale(t, jointFrictionDent, jointFrictionDentStart, jointFrictionDentEnd);
    contactFrictionDentScale = DentScale(t, contactFrictionDent, contactFrictionDentStart, contactFrictionDentEnd);
    const float invStep = 1.0f / timeStep;
    for (int i = 0; i < primaryConstraints.Num(); i++) {
        primaryConstraints[i]->ApplyFriction(invStep);
    }
    for (int i = 0; i < auxiliaryConstraints.Num(); i++) {
        auxiliaryConstraints[i]->ApplyFriction(invStep);
    }
    // Friction constraints join the frame list while it is walked; theirs does nothing.
    for (int i = 0; i < frameConstraints.Num(); i++) {
        frameConstraints[i]->ApplyFriction(invStep);
    }
}

//===============================================================================================
// Integration and collisions
//===============================================================================================

void vxPhysics_AF::Integrate(float timeStep) {
    // Dividing by the step turns the setting into a distance per step: a limit of 10 with a step
    // of 0.02 s allows 500 units per second, which is 10 units of travel. The angular limit works
    // the same way in radians.
    const float maxLinear = af_maxLinearVelocity.GetFloat() / timeStep;
    const float maxAngular = af_maxAngularVelocity.GetFloat() / timeStep;

    for (int i = 0; i < bodies.Num(); i++) {
        vxAFBody* body = bodies[i];
        // The acceleration is stored on the body because TestIfAtRest compares it with the suspend
        // limits later in the same step.
        body->InverseWorldSpatialInertiaMultiply(body->acceleration, body->totalForce.ToFloatPtr());
        vxVec6& v = body->next->spatialVelocity;
        for (int k = 0; k < 6; k++) {
            v[k] = body->current->spatialVelocity[k] + timeStep * body->acceleration[k];
        }
        vxVec3 linear = LinearPart(v);
        vxVec3 angular = AngularPart(v);
        ClampLength(linear, maxLinear);
        ClampLength(angular, maxAngular);
        SetLinearPart(v, linear);
        SetAngularPart(v, angular);
    }

    // Runs between the two loops because a contact may change the velocities of two bodies. All
    // new velocities must exist before it, and no position may be derived until it is done.
    ClampContactVelocities();

    for (int i = 0; i < bodies.Num(); i++) {
        vxAFBody* body = bodies[i];
        vxAFBodyState* next = body->next;
        const vxAFBodyState* cur = body->current;
        vxVec3 linear = LinearPart(next->spatialVelocity);
        vxVec3 angular = AngularPart(next->spatialVelocity);
        next->worldOrigin = cur->worldOrigin + linear * timeStep;

        // The angular velocity is split into a unit axis and a speed in radians per second, so
        // zero speed has to be kept away from the division. A speed of 2 over a step of 0.5 s is 1
        // radian, passed on as about -57.3 degrees.
        const float speed = angular.Length();
        if (speed > 0.0f) {
            vxRotation rotation(zeroVec3, angular * (1.0f / speed), -(timeStep * AF_RAD2DEG * speed));
            rotation.Normalize180();
            next->worldAxis = cur->worldAxis * rotation.ToMat3();
        } else {
            next->worldAxis = cur->worldAxis;
        }
        vxMat3& axis = next->worldAxis;
        // Each new axis is a product with the previous one, so rounding errors would build up over
        // the steps. Row 0 keeps its direction, row 2 is made perpendicular to rows 0 and 1, and
        // row 1 is then rebuilt from the other two.
        axis[0].Normalize();
        axis[2] = axis[0].Cross(axis[1]);
        axis[2].Normalize();
        axis[1] = axis[2].Cross(axis[0]);
        axis[1].Normalize();

        // Damping comes after the pose has been computed, so it affects the velocity carried into
        // the next step and not this step's movement. It is a fraction per step, not per second: a
        // linearFriction of 0.01 keeps 99 percent of the speed. In a liquid, viscosity and water
        // level scale that fraction.
        if (body->waterLevel != 0.0f && liquid) {
            linear *= 1.0f - liquid->GetViscosity() * body->waterLevel * body->linearFriction;
        } else {
            linear *= 1.0f - body->linearFriction;
        }
        angular *= 1.0f - body->angularFriction;
        SetLinearPart(next->spatialVelocity, linear);
        SetAngularPart(next->spatialVelocity, angular);
    }
}

// Takes the approaching part out of the new linear velocities at every contact, so the positions
// derived next do not move bodies into what they touch. Angular velocity is left alone.
void vxPhysics_AF::ClampContactVelocities() {
    for (int i = 0; i < contactConstraints.Num(); i++) {
        const vxAFConstraint_Contact* c = contactConstraints[i];
        const vxVec3& n = c->contact.normal;
        vxVec6& v1 = c->body1->next->spatialVelocity;
        vxVec3 w = LinearPart(v1);
        const float d1 = w * n;
        if (d1 <= 0.0f) {
            // With a unit normal and d1 = -10, this adds 10.001 along the normal and leaves a
            // separating speed of 0.001. A d1 of exactly zero passes through unchanged.
            SetLinearPart(v1, w - n * (CONTACT_VELOCITY_CLAMP * d1));
        }
        if (c->body2) {
            vxVec6& v2 = c->body2->next->spatialVelocity;
            const vxVec3 u = LinearPart(v2);
            const float d2 = u * n;
            // The normal points away from the second body's side, so for that body approaching
            // means a positive speed along it, hence the reversed sign.
            if (-d2 <= 0.0f) {
                SetLinearPart(v2, u - n * (CONTACT_VELOCITY_CLAMP * d2));
            }
        }
    }
}

// Sweeps each body from its current to its next pose, cuts the next pose back at the first solid
// hit and records the hit for ApplyCollisions. Bodies are handled in order and relinked at once,
// so a later body's sweep meets the earlier ones at their new poses.
void vxPhysics_AF::CheckForCollisions(float) {
    // Emptied even when collision is switched off, otherwise ApplyCollisions would work through
    // the hits of an earlier step again.
    collisions.SetNum(0);
    if (!enableCollision) {
        return;
    }
    for (int i = 0; i < bodies.Num(); i++) {
        vxAFBody* body = bodies[i];
        vxAFBodyState* cur = body->current;
        vxAFBodyState* next = body->next;
        if (body->clipMask) {
            const vxEntity* passEntity = SetupCollisionForBody(body);
            // The turn that leads from the current axis to the next one, taken about the body's
            // origin.
            vxRotation rotation = (cur->worldAxis.Transpose() * next->worldAxis).ToRotation();
            rotation.SetOrigin(cur->worldOrigin);

            vxTraceResult trace;
            if (gameLocal->clip.Motion(trace, cur->worldOrigin, next->worldOrigin, rotation, body->clipModel,
                                       cur->worldAxis, body->clipMask, passEntity)) {
                next->worldOrigin = trace.endpos;
                next->worldAxis = trace.endAxis;
                vxAFCollision collision;
                collision.trace = trace;
                collision.body = body;
                collisions.Append(collision);
            }

            // A second sweep looks for water alone. It ends at the position already cut back by
            // the solid hit, so a body stopped in front of the water does not enter it.
            if (gameLocal->clip.Motion(trace, cur->worldOrigin, next->worldOrigin, rotation, body->clipModel,
                                       cur->worldAxis, CONTENTS_WATER, passEntity)) {
                vxEntity* ent = gameLocal->entities[trace.c.entityNum & (MAX_GENTITIES - 1)];
                vxPhysics* phys = ent ? ent->PhysicsObject() : nullptr;
                // The type test makes the cast below valid, since water contents may belong to an
                // entity with another kind of physics.
                if (self && phys && phys->IsOfClass(vxPhysics_Liquid::Type)) {
                    vxPhysics_Liquid* water = static_cast<vxPhysics_Liquid*>(phys);
                    vxImpactInfo info;
                    self->GetImpactInfo(ent, trace.c.id, trace.c.point, &info);
                    // The liquid stays set after this step, until AddGravity finds that no body is
                    // in it any more.
                    SetLiquid(water);
                    water->ReportImpact(self, body->volume, info, trace);
                }
            }
        }
        // Bodies without a clip mask are linked as well, so that queries by others find them at
        // their new pose.
        body->clipModel->Link(gameLocal->clip, self, body->clipModel->GetId(), next->worldOrigin, next->worldAxis);
    }
}

bool vxPhysics_AF::CollisionImpulse(float, vxAFBody* body, vxTraceResult& collision) {
    vxEntity* ent = gameLocal->entities[collision.c.entityNum & (MAX_GENTITIES - 1)];
    // Hits between the figure's own bodies get no impulse and no callback; returning false lets
    // ApplyCollisions go on to the next hit.
    if (!ent || ent == self) {
        return false;
    }
    vxImpactInfo info;
    ent->GetImpactInfo(self, collision.c.id, collision.c.point, &info);

    const vxAFBodyState* cur = body->current;
    const float m = liquid ? body->invLiquidMass : body->invMass;
    const vxVec3& n = collision.c.normal;
    const vxVec3 r = collision.c.point - (cur->worldOrigin + body->centerOfMass * cur->worldAxis);
    vxVec3 v = body->GetLinearVelocity() + body->GetAngularVelocity().Cross(r) - info.velocity;
    float vn = v * n;
    if (vn > 0.0f) {
        v = n;
        vn = n * n;
    }
    // Turns the body-space inverse inertia into world space, where the contact arm and the normal
    // are given.
    const vxMat3 inverseInertia = cur->worldAxis.Transpose() * body->inverseInertiaTensor * cur->worldAxis;
    // The inverse mass felt at the contact point along the normal: the linear share plus the share
    // from turning about the centre of mass. An entity that reports an inverse mass of zero adds
    // nothing, as something immovable.
    float denominator = m + n * ((r.Cross(n) * inverseInertia).Cross(r));
    if (info.invMass != 0.0f) {
        const vxVec3& q = info.position;
        denominator += info.invMass + n * ((q.Cross(n) * info.invInertiaTensor).Cross(q));
    }
    // With bouncyness 0.5, an approach speed of -100 and a denominator of 0.1, j is 1.5 * 100 /
    // 0.1 = 1500. The entity hit receives it against the normal, which is away from the body.
    const float j = -(1.0f + body->bouncyness) * vn / denominator;
    ent->ApplyImpulse(self, collision.c.id, collision.c.point, n * -j);
    return self && self->Collide(collision, v);
}

// Stops at the first collision whose callback returns true, leaving the rest of the list
// unprocessed; Evaluate then puts the figure to rest.
bool vxPhysics_AF::ApplyCollisions(float timeStep) {
    for (int i = 0; i < collisions.Num(); i++) {
        if (CollisionImpulse(timeStep, collisions[i].body, collisions[i].trace)) {
            return true;
        }
    }
    return false;
}

//===============================================================================================
// Rest
//===============================================================================================

bool vxPhysics_AF::TestIfAtRest(float timeStep) {
    // A zero noMoveElapsed starts a window by storing reference poses, and a later call compares
    // against them. With noMoveTime 1 and steps of 0.25, the first call stores, the fifth reaches
    // 1.25 and the sixth compares. That comparison resets the counter, so the following call opens
    // a new window.
    if (current.noMoveElapsed == 0.0f) {
        for (int i = 0; i < bodies.Num(); i++) {
            bodies[i]->atRestOrigin = bodies[i]->current->worldOrigin;
            bodies[i]->atRestAxis = bodies[i]->current->worldAxis;
        }
        current.noMoveElapsed += timeStep;
    } else if (current.noMoveElapsed > noMoveTime) {
        current.noMoveElapsed = 0.0f;
        float maxDistSqr = 0.0f;
        float maxAngle = 0.0f;
        for (int i = 0; i < bodies.Num(); i++) {
            const vxAFBody* b = bodies[i];
            const float d = (b->current->worldOrigin - b->atRestOrigin).LengthSqr();
            if (d > maxDistSqr) {
                maxDistSqr = d;
            }
            const float angle = (b->atRestAxis.Transpose() * b->current->worldAxis).ToRotation().GetAngle();
            if (angle > maxAngle) {
                maxAngle = angle;
            }
        }
        // The largest movement and the largest turn among the bodies are tested, so a single
        // moving body keeps the figure awake by this test. Failing it still leaves the velocity
        // test below.
        if (maxDistSqr < noMoveTranslation * noMoveTranslation && maxAngle < noMoveRotation) {
            return true;
        }
    } else {
        current.noMoveElapsed += timeStep;
    }

    // This test needs no waiting time: the figure may rest as soon as every body is within both
    // the velocity and the acceleration limits.
    for (int i = 0; i < bodies.Num(); i++) {
        const vxAFBody* b = bodies[i];
        const float linearSqr = b->GetLinearVelocity().LengthSqr();
        const float angularSqr = b->GetAngularVelocity().LengthSqr();
        // Out of a liquid the speeds are tested against the thresholds themselves, not squared.
        const float linearLimit = liquid ? suspendVelocity[0] * suspendVelocity[0] : suspendVelocity[0];
        const float angularLimit = liquid ? suspendVelocity[1] * suspendVelocity[1] : suspendVelocity[1];
        if (linearSqr > linearLimit || angularSqr > angularLimit) {
            return false;
        }
        const vxVec3 linearAcc(b->acceleration[0], b->acceleration[1], b->acceleration[2]);
        const vxVec3 angularAcc(b->acceleration[3], b->acceleration[4], b->acceleration[5]);
        if (linearAcc.LengthSqr() > suspendAcceleration[0] * suspendAcceleration[0] ||
            angularAcc.LengthSqr() > suspendAcceleration[1] * suspendAcceleration[1]) {
            return false;
        }
    }
    return true;
}

bool vxPhysics_AF::CheckForRest(float timeStep) {
    if (current.atRest >= 0) {
        Rest();
        return true;
    }
    // In a liquid the time does not add up but stays at one step. A maxMoveTime longer than a step
    // therefore never forces a floating figure to rest, and a minMoveTime longer than a step keeps
    // it awake.
    current.activeTime = liquid ? timeStep : current.activeTime + timeStep;
    if (minMoveTime > 0.0f && current.activeTime < minMoveTime) {
        return false;
    }
    // minMoveTime has been checked first and wins over maxMoveTime; a maxMoveTime of zero means no
    // limit. Once the limit is exceeded, TestIfAtRest is not called.
    if ((maxMoveTime > 0.0f && current.activeTime > maxMoveTime) || TestIfAtRest(timeStep)) {
        Rest();
        return true;
    }
    return false;
}

void vxPhysics_AF::Activate() {
    // Rest cleared the external force, so a waking figure needs gravity for its first step. One
    // that is already moving got it at the end of its last step and would receive it twice.
    if (current.atRest >= 0) {
        AddGravity();
        current.activeTime = 0.0f;
    }
    current.atRest = -1;
    current.noMoveElapsed = 0.0f;
    if (self) {
        self->SetActivityFlags(THINK_PHYSICS);
    }
}

// atRest holds the game time at which the figure came to rest, and -1 while it moves, so the tests
// elsewhere ask for >= 0. Clearing velocity and force here is what lets Activate start from a
// known state.
void vxPhysics_AF::Rest() {
    current.atRest = gameLocal->time;
    for (int i = 0; i < bodies.Num(); i++) {
        bodies[i]->current->spatialVelocity.Zero();
        bodies[i]->current->externalForce.Zero();
    }
    if (self) {
        self->ClearActivityFlags(THINK_PHYSICS);
    }
}

void vxPhysics_AF::PutToRest() { Rest(); }

// Adds each body's weight, less any buoyancy, to the current external force for the coming step.
// It also sets the liquid masses that EvaluateBodies will use then, so it has to follow SwapStates
// and the clearing of forces.
void vxPhysics_AF::AddGravity() {
    const vxVec3& g = gravityVector;
    const vxVec3 gL = g * liquidDensity;
    float rho = 0.0f;
    bool bodyDensity = false;
    if (CheckLiquid() != 0.0f && liquid) {
        rho = liquid->GetDensity();
        bodyDensity = af_useBodyDensityBuoyancy.GetBool();
    }

    bool inLiquid = false;
    for (int i = 0; i < bodies.Num(); i++) {
        vxAFBody* b = bodies[i];
        const float level = b->SetWaterLevel(liquid, gravityNormal, fixedDensityBuoyancy);
        vxVec3 force;
        if (level <= 0.0f) {
            force = g * b->mass;
        } else {
            inLiquid = true;
            if (fixedDensityBuoyancy || bodyDensity) {
                // The two values are written as reciprocals and must stay so. Volume 100 and
                // liquidDensity 0.01 give 3 and 1/3; volume and density must not be zero.
                b->liquidMass = 3.0f * b->volume * liquidDensity;
                b->invLiquidMass = (1.0f / 3.0f) / (b->volume * liquidDensity);
                if (bodyDensity) {
                    // Weight minus the weight of the liquid displaced. With mass 10, rho 0.02 and
                    // volume 1000, the force vanishes at level 0.5 (0.02 * 0.5 * 1000 = 10), so
                    // the body floats half submerged.
                    force = g * (b->mass - rho * level * b->volume);
                } else {
                    force = g * (b->volume * (liquidDensity - rho * level));
                }
            } else {
                b->liquidMass = b->mass;
                b->invLiquidMass = b->invMass;
                force = gL * (b->mass * level);
            }
        }
        vxVec6& f = b->current->externalForce;
        f[0] += force.x;
        f[1] += force.y;
        f[2] += force.z;
    }
    // Once no body is in the liquid it is forgotten, which brings back the ordinary masses,
    // damping and rest limits.
    if (!inLiquid) {
        SetLiquid(nullptr);
    }
}
