// The articulated figure of an entity: loading the bodies and constraints from the declaration,
// the bind constraints of a bound figure, the clip-model mapping and the saved form. Posing and
// the run-time services are in AFPose.cpp.
#include "game/actors/AF.h"

#include <cmath>
#include <memory>

#include "core/geometry/TraceModel.h"
#include "core/math/Angles.h"
#include "core/math/JointTransform.h"
#include "core/math/Rotation.h"
#include "core/text/Lexer.h"
#include "framework/decls/DeclAF.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/actors/AFEntity.h"
#include "game/anim/Anim.h"
#include "game/entities/Entity.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"
#include "renderer/Model.h"

namespace {

// The trailing space belongs to the prefix, so that stripping it from a key leaves the bare
// constraint name: "bindConstraint hip" gives "hip".
const char* const BIND_CONSTRAINT_PREFIX = "bindConstraint ";

// The declaration resolves its joint-based vectors through this: joints of the anim frame built
// for the figure, found by name through the animator.
bool GetJointTransform(void* model, const void* frame, const char* jointName, vxVec3& origin, vxMat3& axis) {
    // Load hands ResolveVectors the animator as the model and its first joint matrix as the frame.
    // The casts undo exactly that, so the two sides have to change together.
    const vxAnimator* animator = static_cast<const vxAnimator*>(model);
    const vxJointMat* joints = static_cast<const vxJointMat*>(frame);
    const int handle = animator->GetJointHandle(jointName);
    // A failed lookup leaves origin and axis untouched and reports false. The upper bound keeps
    // the index inside the frame, which Load sizes by the model's joint count.
    if (handle < 0 || handle >= animator->NumJoints()) {
        return false;
    }
    origin = joints[handle].ToVec3();
    axis = joints[handle].ToMat3();
    return true;
}

// The physics' kind of a declaration constraint kind; AF_CONSTRAINT_NONE for none.
vxAFConstraintType PhysicsConstraintType(int declKind) {
    // The cases have to stay in step with NewConstraint. DeleteStaleParts and LoadConstraint
    // compare this result with the type of an existing constraint, and a kind missing here would
    // never match the one built for it.
    switch (declKind) {
        case DECLAF_CONSTRAINT_FIXED: return AF_CONSTRAINT_FIXED;
        case DECLAF_CONSTRAINT_BALLANDSOCKETJOINT: return AF_CONSTRAINT_BALLANDSOCKETJOINT;
        case DECLAF_CONSTRAINT_UNIVERSALJOINT: return AF_CONSTRAINT_UNIVERSALJOINT;
        case DECLAF_CONSTRAINT_HINGE: return AF_CONSTRAINT_HINGE;
        case DECLAF_CONSTRAINT_SLIDER: return AF_CONSTRAINT_SLIDER;
        case DECLAF_CONSTRAINT_SPRING: return AF_CONSTRAINT_SPRING;
        default: return AF_CONSTRAINT_NONE;
    }
}

// The caller owns the result until the physics has accepted it. An unknown kind gives null, which
// LoadConstraint turns into a skipped constraint.
vxAFConstraint* NewConstraint(int declKind, const vxStr& name, vxAFBody* body1, vxAFBody* body2) {
    switch (declKind) {
        case DECLAF_CONSTRAINT_FIXED: return new vxAFConstraint_Fixed(name, body1, body2);
        case DECLAF_CONSTRAINT_BALLANDSOCKETJOINT: return new vxAFConstraint_BallAndSocketJoint(name, body1, body2);
        case DECLAF_CONSTRAINT_UNIVERSALJOINT: return new vxAFConstraint_UniversalJoint(name, body1, body2);
        case DECLAF_CONSTRAINT_HINGE: return new vxAFConstraint_Hinge(name, body1, body2);
        case DECLAF_CONSTRAINT_SLIDER: return new vxAFConstraint_Slider(name, body1, body2);
        case DECLAF_CONSTRAINT_SPRING: return new vxAFConstraint_Spring(name, body1, body2);
        default: return nullptr;
    }
}

// The pyramid limit's two axes: the limit axis as angles, rolled by the third limit angle.
void PyramidAxes(const vxDeclAFConstraint* fc, vxVec3& pyramidAxis, vxVec3& baseAxis) {
    vxAngles angles = fc->limitAxis.value.ToAngles();
    // The roll of the declared axis is replaced, not added to, so a roll already in that vector's
    // angles has no effect.
    angles.roll = fc->limitAngles[2];
    const vxMat3 m = angles.ToMat3();
    pyramidAxis = m[0];
    baseAxis = m[1];
}

// Builds a right-handed frame whose third row runs along the bone from p1 to p2 and whose first
// row is horizontal. For p1 (0, 0, 0) and p2 (0, 10, 0), d is (0, 1, 0), the first row (-1, 0, 0)
// and the second, d cross the first, (0, 0, 1).
vxMat3 BoneAxis(const vxVec3& p1, const vxVec3& p2) {
    vxVec3 d = p2 - p1;
    d.Normalize();
    vxMat3 axis;
    axis[2] = d;
    const float l = d.x * d.x + d.y * d.y;
    // A vertical bone has no horizontal part to turn sideways, and normalizing it would divide by
    // zero. The x direction is perpendicular to it in any case.
    if (l > 0.0f) {
        const float s = 1.0f / std::sqrt(l);
        axis[0] = vxVec3(-d.y * s, d.x * s, 0.0f);
    } else {
        axis[0] = vxVec3(1.0f, 0.0f, 0.0f);
    }
    axis[1] = d.Cross(axis[0]);
    return axis;
}

// The trace model of a declaration body; an empty one for an unknown model kind.
void BuildTraceModel(const vxDeclAFBody* fb, vxTraceModel& trm, vxMat3& axis) {
    const vxVec3& p1 = fb->modelV1.value;
    const vxVec3& p2 = fb->modelV2.value;
    const vxBounds bounds(p1, p2);
    switch (fb->modelKind) {
        case TRACEMODEL_BOX: trm.SetupBox(bounds); break;
        case TRACEMODEL_OCTAHEDRON: trm.SetupOctahedron(bounds); break;
        case TRACEMODEL_DODECAHEDRON: trm.SetupDodecahedron(bounds); break;
        case TRACEMODEL_CYLINDER: trm.SetupCylinder(bounds, fb->modelSides); break;
        case TRACEMODEL_CONE:
            // The cone's apex sits at z 0, its base the height of the bounds below it.
            trm.SetupCone(vxBounds(vxVec3(p1.x, p1.y, p1.z - p2.z), vxVec3(p2.x, p2.y, 0.0f)), fb->modelSides);
            break;
        case TRACEMODEL_BONE:
            trm.SetupBone((p2 - p1).Length(), fb->modelWidth);
            // Only a bone replaces the axis, because its two points already say how it lies. The
            // other shapes keep the axis the caller made from the declared angles.
            axis = BoneAxis(p1, p2);
            break;
        default: break;
    }
}

}  // namespace

// The figure starts without owner or animator. Load sets the owner itself but refuses to run until
// SetAnimator has been called. A modifiedAnim of 0 means no pose animation, the same value Load
// tests for after its lookup.
vxAF::vxAF()
    : self(nullptr),
      animator(nullptr),
      modifiedAnim(0),
      baseOrigin(0, 0, 0),
      poseTime(-1),
      restStartTime(-1),
      isLoaded(false),
      isActive(false),
      hasBindConstraints(false) {
    baseAxis.Identity();
    jointMods.SetGranularity(16);
    jointBody.SetGranularity(16);
}

vxAF::~vxAF() {}

// Falls back to the zero origin without an owner or without its physics, so the warnings in Load
// can be printed however early it fails.
const char* vxAF::OwnerOrigin() const {
    return self && self->PhysicsObject() ? self->PhysicsObject()->GetOrigin().ToString(0) : "0 0 0";
}

// Checks the animator, declaration, model and pose animation first, then builds the bodies and
// constraints in the pose of "af_pose". The flag is cleared at the start and set only at the very
// end, so a failed load, even of a figure loaded before, leaves IsLoaded false. The owner is kept
// even when the load fails.
bool vxAF::Load(vxEntity* ent, const char* fileName) {
    isLoaded = false;
    self = ent;
    physicsObj.SetSelf(ent);
    const char* entName = ent ? ent->Name() : "";

    if (!animator) {
        gameLocal->PrintWarning("Couldn't load af '%s' for entity '%s' at (%s): NULL animator\n", fileName, entName,
                                OwnerOrigin());
        return false;
    }

    name = fileName;
    name.StripFileExtension();
    // A name no file declares gets no made-up default box: that figure would sink out of the world.
    const vxDecl* decl = declManager->FindType(DECL_AF, name.c_str(), false);
    if (!decl || decl->GetState() == DEFAULTED) {
        gameLocal->PrintWarning("Couldn't load af '%s' for entity '%s' at (%s)\n", fileName, entName, OwnerOrigin());
        return false;
    }
    // Resolving the joint-based vectors writes into the shared declaration.
    vxDeclAF* file = const_cast<vxDeclAF*>(static_cast<const vxDeclAF*>(decl));

    // The body of the origin joint becomes body 0 and supplies the base frame that ModelFrame
    // relies on. It has to come first in the declaration, so that its renumbering is done before
    // the later bodies record their numbers.
    if (file->bodies.Num() == 0 || file->bodies[0]->joint != "origin") {
        gameLocal->PrintWarning(
            "vxAF::Load: articulated figure '%s' for entity '%s' at (%s) has no body which modifies the origin joint.",
            name.c_str(), entName, OwnerOrigin());
        return false;
    }

    if (file->bodies.Num() > MAX_AF_BODIES) {
        gameLocal->PrintWarning(
            "vxAF::Load: articulated figure '%s' in %s has %d bodies, more than %d; entity '%s' "
            "gets no figure",
            name.c_str(), decl->GetFileName(), file->bodies.Num(), MAX_AF_BODIES, entName);
        return false;
    }

    const vxDeclModelDef* modelDef = animator->ModelDef();
    if (!modelDef || modelDef->GetState() == DEFAULTED) {
        gameLocal->PrintWarning(
            "vxAF::Load: articulated figure '%s' for entity '%s' at (%s) has no or defaulted modelDef '%s'",
            name.c_str(), entName, OwnerOrigin(), modelDef ? modelDef->GetName() : "");
        return false;
    }
    const vxRenderModel* model = animator->ModelHandle();
    if (!model || model->IsDefaultModel()) {
        gameLocal->PrintWarning(
            "vxAF::Load: articulated figure '%s' for entity '%s' at (%s) has no or defaulted model '%s'", name.c_str(),
            entName, OwnerOrigin(), modelDef->ModelName());
        return false;
    }

    // Index 0 means that the animation was not found, so a valid index is never 0.
    modifiedAnim = animator->GetAnim("af_pose");
    if (!modifiedAnim) {
        gameLocal->PrintWarning(
            "vxAF::Load: articulated figure '%s' for entity '%s' at (%s) has no modified animation '%s'", name.c_str(),
            entName, OwnerOrigin(), "af_pose");
        return false;
    }

    // The model's joints in the figure's pose.
    const int numJoints = model->NumJoints();
    vxList<vxJointMat> joints;
    // One entry is made even for a model without joints, because the address of the first element
    // is taken below. The identity fill gives that spare entry a defined value too.
    joints.SetNum(numJoints > 0 ? numJoints : 1);
    vxMat3 identity;
    identity.Identity();
    for (int i = 0; i < joints.Num(); i++) {
        joints[i].SetRotation(identity);
        joints[i].SetTranslation(vxVec3(0, 0, 0));
    }
    const vxModelAnim* pose = modelDef->GetAnim(modifiedAnim);
    ANIM_CreateAnimFrame(model, pose ? pose->SourceAnim(0) : nullptr, numJoints, &joints[0], 1, modelDef->ModelOffset(),
                         animator->OriginOffsetFlag());
    // LoadBody and LoadConstraint read the resolved values, so this has to come before them. The
    // declaration is shared between figures and holds the values of whichever resolved it last,
    // which is why they are worked out anew on each load and used at once.
    file->ResolveVectors(GetJointTransform, &joints[0], animator);

    ApplySettings(file);

    // LoadBody appends to jointMods again for the bodies it keeps, so a reload without this reset
    // would drive joints twice. In jointBody, -1 stands for a joint that no body contains yet.
    jointMods.SetNum(0);
    jointBody.SetNum(numJoints);
    for (int i = 0; i < numJoints; i++) {
        jointBody[i] = -1;
    }

    // The order matters: stale parts go first so that their names are free, and bodies come before
    // constraints, which look up their bodies by name.
    DeleteStaleParts(file);
    for (int i = 0; i < file->bodies.Num(); i++) {
        LoadBody(file->bodies[i], &joints[0]);
    }
    for (int i = 0; i < file->constraints.Num(); i++) {
        LoadConstraint(file->constraints[i]);
    }
    // Kept bodies were given a new origin and axis without linking their clip model again, so the
    // clip models are brought up to date once the bodies are in place.
    physicsObj.UpdateClipModels();

    for (int i = 0; i < numJoints; i++) {
        // This is only a warning and the load goes on. The entry stays -1, and BodyNumForClipId
        // hands that -1 to its caller for such a joint.
        if (jointBody[i] == -1) {
            gameLocal->PrintWarning(
                "vxAF::Load: articulated figure '%s' for entity '%s' at (%s) joint '%s' is not contained by a body",
                name.c_str(), entName, OwnerOrigin(), animator->GetJointName(i));
        }
    }

    // The key is looked for first, so that an entity without it keeps the setting the physics
    // already has. The same holds for the liquid density below.
    if (ent->spawnArgs.FindKey("fixedDensityBuoyancy")) {
        physicsObj.SetFixedDensityBuoyancy(ent->spawnArgs.GetBool("fixedDensityBuoyancy", "1"));
    }
    if (ent->spawnArgs.FindKey("liquidDensity")) {
        physicsObj.SetLiquidDensity(ent->spawnArgs.GetFloat("liquidDensity"));
    }
    physicsObj.SetMass(file->totalMass, -1);
    physicsObj.changedAF = true;
    // A freshly loaded figure has its clipping off. Restore turns it on again for a figure that
    // was active.
    physicsObj.DisableClip();
    isLoaded = true;
    return true;
}

// Runs on each load, before the bodies are made, so a reload also picks up changed values. The
// default friction set here is for bodies that declare none of their own.
void vxAF::ApplySettings(const vxDeclAF* file) {
    physicsObj.SetGravity(gameLocal->GetGravity());
    physicsObj.SetClipMask(file->clipMask);
    physicsObj.SetDefaultFriction(file->friction[0], file->friction[1], file->friction[2]);
    physicsObj.SetSuspendSpeed(vxVec2(file->suspendSpeed[0], file->suspendSpeed[1]),
                               vxVec2(file->suspendSpeed[2], file->suspendSpeed[3]));
    physicsObj.SetSuspendTolerance(file->noMoveTime, file->noMoveTranslation, file->noMoveRotation);
    physicsObj.SetSuspendTime(file->minMoveTime, file->maxMoveTime);
    physicsObj.selfCollision = file->selfCollision;
}

// A reload keeps the bodies and constraints the declaration still names.
void vxAF::DeleteStaleParts(const vxDeclAF* file) {
    // The index moves on only past a kept body, since a deletion brings the next one down into the
    // same slot. With A, B, C and B stale, C is at index 1 after the deletion and is checked next;
    // stepping on would miss it. The constraint loop works the same way.
    for (int i = 0; i < physicsObj.bodies.Num();) {
        const char* bodyName = physicsObj.bodies[i]->GetName().c_str();
        bool named = false;
        for (int j = 0; j < file->bodies.Num() && !named; j++) {
            named = vxStr::CompareNoCase(file->bodies[j]->name.c_str(), bodyName) == 0;
        }
        if (named) {
            i++;
        } else {
            physicsObj.DeleteBody(i);
        }
    }
    for (int i = 0; i < physicsObj.constraints.Num();) {
        const vxAFConstraint* c = physicsObj.constraints[i];
        bool named = false;
        for (int j = 0; j < file->constraints.Num() && !named; j++) {
            const vxDeclAFConstraint* fc = file->constraints[j];
            // The name alone is not enough, because the kind decides the class of the object. A
            // hinge that became a ball joint under the same name is deleted here and built anew by
            // LoadConstraint, whose casts depend on the kind being right.
            named = vxStr::CompareNoCase(fc->name.c_str(), c->GetName().c_str()) == 0 &&
                    PhysicsConstraintType(fc->kind) == c->GetType();
        }
        if (named) {
            i++;
        } else {
            physicsObj.DeleteConstraint(i);
        }
    }
}

// Makes a clip model of the shape and links it for the owner at the given place. LoadBody passes
// number 0 for a new body, which has no number before the physics takes it in.
vxClipModel* vxAF::NewBodyClipModel(const vxTraceModel& trm, int contents, int id, const vxVec3& origin,
                                    const vxMat3& axis) {
    vxClipModel* clip = new vxClipModel(trm);
    clip->SetContents(contents);
    clip->Link(gameLocal->clip, self, id, origin, axis);
    return clip;
}

// Finds the body by name or makes it, brings it to the declared state, ties it to its joint and
// records the joints it contains. A kept body goes through the same settings as a new one. Trouble
// shows up as a warning or a game error, not in the return value, which is always true.
bool vxAF::LoadBody(const vxDeclAFBody* fb, const vxJointMat* joints) {
    vxVec3 origin = fb->origin.value;
    vxMat3 axis = fb->angles.ToMat3();

    vxTraceModel trm;
    // A bone overwrites the axis here, so this has to come before the axis is used to turn the
    // center of mass.
    BuildTraceModel(fb, trm, axis);

    float mass;
    vxVec3 centerOfMass;
    vxMat3 inertiaTensor;
    // The body's origin has to be its center of mass. The shape is moved back by the center and
    // the origin forward by the same offset turned into place, so the surface stays where it was.
    // With center (0, 0, 5), identity axis and origin (0, 0, 40), the shape drops by 5 and the
    // origin becomes (0, 0, 45). Density 1 is enough because the center does not depend on it; the
    // declared density is given to the body below.
    trm.GetMassProperties(1.0f, mass, centerOfMass, inertiaTensor);
    trm.Translate(-centerOfMass);
    origin += centerOfMass * axis;

    int id;
    vxAFBody* body = physicsObj.GetBodyByName(fb->name.c_str());
    if (!body) {
        vxClipModel* clip = NewBodyClipModel(trm, fb->contents, 0, origin, axis);
        std::unique_ptr<vxAFBody> made(new vxAFBody(fb->name, clip, fb->density));
        if (!fb->inertiaScale.Compare(mat3Identity)) {
            made->SetDensity(fb->density, fb->inertiaScale);
        }
        // The physics refuses a body with a game error: the body must not outlive it.
        id = physicsObj.AddBody(made.get());
        body = made.release();
    } else {
        // On a reload the clip model is replaced only when the shape differs from the one it
        // holds. An unchanged model stays linked and just gets its contents set.
        id = physicsObj.GetBodyId(body);
        const vxTraceModel* cached = body->GetClipModel()->GetTraceModel();
        if (!body->GetClipModel()->IsTraceModel() || !cached || !cached->Compare(trm)) {
            // Linked under the body's own number, so that hits on it name this body.
            body->SetClipModel(NewBodyClipModel(trm, fb->contents, id, origin, axis));
        }
        body->GetClipModel()->SetContents(fb->contents);
        body->SetDensity(fb->density, fb->inertiaScale);
        body->current->worldOrigin = origin;
        body->current->worldAxis = axis;
    }

    // A first friction value of -1 means that the declaration gives none, and the other two are
    // then ignored.
    if (fb->friction[0] != -1.0f) {
        body->SetFriction(fb->friction[0], fb->friction[1], fb->friction[2]);
    }
    body->SetClipMask(fb->clipMask);
    body->SetSelfCollision(fb->selfCollision);

    // SetBase moves this body to number 0, which makes the id obtained above out of date. The
    // contained joints below must be recorded under the new number.
    if (fb->joint == "origin") {
        SetBase(body, joints);
        id = 0;
    } else {
        AddBody(body, joints, fb->joint.c_str(), static_cast<vxAFJointModType>(ClampJointMod(fb->mod)));
    }

    // A zero vector stands for no declared direction and is not passed on. The contact motor
    // direction follows the same rule.
    if (fb->frictionDirection.value != vxVec3(0, 0, 0)) {
        body->SetFrictionDirection(fb->frictionDirection.value);
    }
    if (fb->contactMotorDirection.value != vxVec3(0, 0, 0)) {
        body->SetContactMotorDirection(fb->contactMotorDirection.value);
    }

    vxList<int> contained;
    animator->JointListFromNames(fb->containedJoints.c_str(), contained);
    for (int i = 0; i < contained.Num(); i++) {
        const int joint = contained[i];
        if (joint < 0 || joint >= jointBody.Num()) {
            continue;
        }
        // A joint claimed twice goes to the body loaded last, after a warning that names the
        // earlier one. If body 2 and then body 5 contain the same joint, its entry ends as 5.
        if (jointBody[joint] != -1) {
            gameLocal->PrintWarning("%s: joint '%s' is already contained by body '%s'", name.c_str(),
                                    animator->GetJointName(joint),
                                    physicsObj.GetBody(jointBody[joint])->GetName().c_str());
        }
        jointBody[joint] = id;
    }
    return true;
}

// A value other than origin or both, such as 7, falls back to driving the axis only, so the cast
// in LoadBody yields a valid enumerator.
int vxAF::ClampJointMod(int mod) {
    return mod == AF_JOINTMOD_ORIGIN || mod == AF_JOINTMOD_BOTH ? mod : AF_JOINTMOD_AXIS;
}

// Makes this body number 0 and keeps its load-time place as the base frame, from which ModelFrame
// later works out where the model stands. It drives joint 0 by axis only, whatever "mod" the
// declaration gives it. The number is forced first because AddBody stores it.
void vxAF::SetBase(vxAFBody* body, const vxJointMat* joints) {
    physicsObj.ForceBodyId(body, 0);
    baseOrigin = body->GetWorldOrigin();
    baseAxis = body->GetWorldAxis();
    AddBody(body, joints, animator->GetJointName(0), AF_JOINTMOD_AXIS);
}

void vxAF::AddBody(vxAFBody* body, const vxJointMat* joints, const char* jointName, vxAFJointModType mod) {
    const int handle = animator->GetJointHandle(jointName);
    if (handle < 0 || handle >= jointBody.Num()) {
        // The error must not return here, as the handle indexes the joint matrices right below.
        gameLocal->RaiseError("vxAF for entity '%s' at (%s) modifies unknown joint '%s'", self->Name(), OwnerOrigin(),
                              jointName);
    }
    // Multiplying by the transposed joint axis expresses the body's place in the joint's own
    // frame, which does not change when the two move together. For a joint at (0, 0, 10) whose x
    // axis points along world y and a body at (0, 4, 10), the offset (0, 4, 0) becomes (4, 0, 0).
    const vxVec3 jointOrigin = joints[handle].ToVec3();
    const vxMat3 jointAxisT = joints[handle].ToMat3().Transpose();

    vxAFJointMod jm;
    jm.bodyId = physicsObj.GetBodyId(body);
    jm.jointHandle = handle;
    jm.jointMod = mod;
    jm.jointBodyOrigin = (body->GetWorldOrigin() - jointOrigin) * jointAxisT;
    jm.jointBodyAxis = body->GetWorldAxis() * jointAxisT;
    jointMods.Append(jm);
}

vxVec3 vxAF::HingeLimitLeft(const vxVec3& a) {
    // A steep axis gets its own formula, since the horizontal one below loses its footing as x and
    // y near zero. Axis (0, 0, 1) gives (1, 0, 0), and axis (1, 0, 0) takes the lower path to (0,
    // 1, 0). The steep result has unit length only if the axis does. With z beyond 0.7, l is above
    // 0.49 and cannot be zero.
    if (std::fabs(a.z) > 0.7f) {
        const float l = a.y * a.y + a.z * a.z;
        const float s = 1.0f / std::sqrt(l);
        return vxVec3(l * s, -a.x * a.y * s, -a.x * a.z * s);
    }
    const float l = a.x * a.x + a.y * a.y;
    if (l <= 0.0f) {
        // A zero axis from a bad declaration: any direction serves.
        return vxVec3(1.0f, 0.0f, 0.0f);
    }
    const float s = 1.0f / std::sqrt(l);
    return vxVec3(-a.y * s, a.x * s, 0.0f);
}

// The physics refuses a constraint with a game error (a missing body, a name in use): the
// constraint must not outlive the refusal.
void vxAF::AddOwnedConstraint(std::unique_ptr<vxAFConstraint> constraint) {
    physicsObj.AddConstraint(constraint.get());
    constraint.release();
}

// Finds the constraint by name or makes it, then writes the declared settings in either case, so a
// reload follows the declaration. False means a name clash of different kinds or an unknown kind;
// Load ignores it and goes on with the next constraint. A body2 that is not found is passed on as
// null.
bool vxAF::LoadConstraint(const vxDeclAFConstraint* fc) {
    vxAFBody* body1 = physicsObj.GetBodyByName(fc->body1.c_str());
    vxAFBody* body2 = physicsObj.GetBodyByName(fc->body2.c_str());
    // The constraints are built from their first body; the physics refuses one without it.
    if (!body1) {
        gameLocal->RaiseError("vxAF::Load: constraint '%s' of articulated figure '%s' has no body1 '%s'",
                              fc->name.c_str(), name.c_str(), fc->body1.c_str());
    }

    vxAFConstraint* c = physicsObj.GetConstraintByName(fc->name.c_str());
    if (c && c->GetType() != PhysicsConstraintType(fc->kind)) {
        // Only a second constraint of the same name gets here: a reload removed the others.
        gameLocal->PrintWarning("vxAF::Load: articulated figure '%s' has another constraint named '%s'", name.c_str(),
                                fc->name.c_str());
        return false;
    }
    // Besides a constraint kept by a reload, a second declaration of the same name and kind lands
    // here and overwrites the bodies and settings of the first.
    if (c) {
        c->SetBody1(body1);
        c->SetBody2(body2);
    } else {
        std::unique_ptr<vxAFConstraint> made(NewConstraint(fc->kind, fc->name, body1, body2));
        if (!made) {
            return false;
        }
        // The plain pointer is taken before the move, which leaves made empty. It stays valid
        // afterwards because the physics then holds the constraint.
        c = made.get();
        AddOwnedConstraint(std::move(made));
    }

    // The casts rely on the checks above: c was either built for this kind or has the matching
    // type.
    switch (fc->kind) {
        case DECLAF_CONSTRAINT_FIXED: break;
        case DECLAF_CONSTRAINT_BALLANDSOCKETJOINT: {
            auto* bas = static_cast<vxAFConstraint_BallAndSocketJoint*>(c);
            bas->SetAnchor(fc->anchor.value);
            bas->SetFriction(fc->friction);
            if (fc->limit == DECLAF_LIMIT_CONE) {
                bas->SetConeLimit(fc->limitAxis.value, fc->shafts[0].value, fc->limitAngles[0]);
            } else if (fc->limit == DECLAF_LIMIT_PYRAMID) {
                // Only the first two limit angles reach the physics as angles; PyramidAxes uses
                // the third as the roll.
                vxVec3 pyramidAxis, baseAxis;
                PyramidAxes(fc, pyramidAxis, baseAxis);
                bas->SetPyramidLimit(pyramidAxis, baseAxis, fc->shafts[0].value, fc->limitAngles[0],
                                     fc->limitAngles[1]);
            } else {
                // Needed for a constraint kept by a reload, which would otherwise go on with a
                // limit the declaration no longer has. The universal joint and the hinge do the
                // same.
                bas->SetNoLimit();
            }
            break;
        }
        case DECLAF_CONSTRAINT_UNIVERSALJOINT: {
            auto* uj = static_cast<vxAFConstraint_UniversalJoint*>(c);
            uj->SetAnchor(fc->anchor.value);
            uj->SetShafts(fc->shafts[0].value, fc->shafts[1].value);
            uj->SetFriction(fc->friction);
            if (fc->limit == DECLAF_LIMIT_CONE) {
                uj->SetConeLimit(fc->limitAxis.value, fc->limitAngles[0]);
            } else if (fc->limit == DECLAF_LIMIT_PYRAMID) {
                vxVec3 pyramidAxis, baseAxis;
                PyramidAxes(fc, pyramidAxis, baseAxis);
                uj->SetPyramidLimit(pyramidAxis, baseAxis, fc->limitAngles[0], fc->limitAngles[1]);
            } else {
                uj->SetNoLimit();
            }
            break;
        }
        case DECLAF_CONSTRAINT_HINGE: {
            auto* hinge = static_cast<vxAFConstraint_Hinge*>(c);
            hinge->SetAnchor(fc->anchor.value);
            hinge->SetAxis(fc->axis.value);
            hinge->SetFriction(fc->friction);
            if (fc->limit == DECLAF_LIMIT_CONE) {
                const vxVec3& a = fc->axis.value;
                // The limit is described by turning one reference direction about the hinge axis:
                // limitAngles[0] turns it to the limit axis, limitAngles[2] to the shaft, and
                // limitAngles[1] is passed on unturned. For axis (0, 0, 1) the reference is (1, 0,
                // 0); a quarter turn puts the limit axis along the y line, and a zero third angle
                // leaves the shaft at (1, 0, 0).
                const vxVec3 left = HingeLimitLeft(a);
                const vxVec3 limitAxis = left * vxRotation(vxVec3(0, 0, 0), a, fc->limitAngles[0]).ToMat3();
                const vxVec3 shaft = left * vxRotation(vxVec3(0, 0, 0), a, fc->limitAngles[2]).ToMat3();
                hinge->SetLimit(limitAxis, shaft, fc->limitAngles[1]);
            } else {
                hinge->SetNoLimit();
            }
            break;
        }
        case DECLAF_CONSTRAINT_SLIDER: static_cast<vxAFConstraint_Slider*>(c)->SetAxis(fc->axis.value); break;
        case DECLAF_CONSTRAINT_SPRING: {
            auto* spring = static_cast<vxAFConstraint_Spring*>(c);
            spring->SetAnchor(fc->anchor.value, fc->anchor2.value);
            spring->SetSpring(fc->stretch, fc->compress, fc->damping, fc->restLength);
            spring->SetLimit(fc->minLength, fc->maxLength);
            break;
        }
        default: break;
    }
    return true;
}

//===============================================================================================
// Bind constraints
//===============================================================================================

void vxAF::AddBindConstraints() {
    // Each matching key of the owner becomes one constraint with a null second body. Calls have to
    // alternate with RemoveBindConstraints, because the physics refuses a name already in use with
    // a game error.
    if (!IsLoaded()) {
        return;
    }
    vxVec3 modelOrigin;
    vxMat3 modelAxis;
    ModelFrame(modelOrigin, modelAxis);

    const vxDict& args = self->spawnArgs;
    for (const vxKeyValue* kv = args.MatchPrefix(BIND_CONSTRAINT_PREFIX); kv;
         kv = args.MatchPrefix(BIND_CONSTRAINT_PREFIX, kv)) {
        vxStr constraintName = kv->GetKey();
        constraintName.StripLeadingString(BIND_CONSTRAINT_PREFIX);
        constraintName.StripTrailingString(BIND_CONSTRAINT_PREFIX);

        const vxStr& value = kv->GetValue();
        // The value reads as kind, body and, except for "fixed", joint: "ballAndSocket pelvis
        // Hips" ties body "pelvis" at the place of joint "Hips".
        vxLexer lexer(value.c_str(), value.Length(), kv->GetKey().c_str());
        vxToken kind, bodyName;
        lexer.ReadToken(&kind);
        lexer.ReadToken(&bodyName);

        vxAFBody* body = physicsObj.GetBodyByName(bodyName.c_str());
        // Caught here, a wrong body name costs one constraint and a warning; passed on, it would
        // end in the physics' game error.
        if (!body) {
            gameLocal->PrintWarning("vxAF::AddBindConstraints: body '%s' not found on entity '%s'", bodyName.c_str(),
                                    self->Name());
            continue;
        }

        if (vxStr::CompareNoCase(kind.c_str(), "fixed") == 0) {
            AddOwnedConstraint(
                std::unique_ptr<vxAFConstraint>(new vxAFConstraint_Fixed(constraintName, body, nullptr)));
        } else if (vxStr::CompareNoCase(kind.c_str(), "ballAndSocket") == 0 ||
                   vxStr::CompareNoCase(kind.c_str(), "universal") == 0) {
            vxToken jointName;
            lexer.ReadToken(&jointName);
            const vxVec3 anchor = BindAnchor(body, jointName.c_str(), modelOrigin, modelAxis);
            if (vxStr::CompareNoCase(kind.c_str(), "ballAndSocket") == 0) {
                std::unique_ptr<vxAFConstraint_BallAndSocketJoint> bas(
                    new vxAFConstraint_BallAndSocketJoint(constraintName, body, nullptr));
                bas->SetAnchor(anchor);
                AddOwnedConstraint(std::move(bas));
            } else {
                std::unique_ptr<vxAFConstraint_UniversalJoint> uj(
                    new vxAFConstraint_UniversalJoint(constraintName, body, nullptr));
                uj->SetAnchor(anchor);
                // The shafts point in opposite directions along the vertical, whatever the body's
                // pose at the moment of binding.
                uj->SetShafts(vxVec3(0, 0, 1), vxVec3(0, 0, -1));
                AddOwnedConstraint(std::move(uj));
            }
        } else {
            gameLocal->PrintWarning("vxAF::AddBindConstraints: unknown constraint type '%s' on entity '%s'",
                                    kind.c_str(), self->Name());
        }
    }
    // Set even if the owner has no such keys or some were skipped. It records that binding was
    // done, and Restore goes by it to add the constraints again.
    hasBindConstraints = true;
}

// The world position of a joint now; a joint the model lacks anchors at the body's origin.
vxVec3 vxAF::BindAnchor(const vxAFBody* body, const char* jointName, const vxVec3& modelOrigin,
                        const vxMat3& modelAxis) const {
    // The animator gives the joint in model space, and the model frame taken from body 0 carries
    // it into the world. With the model at (100, 0, 0), identity axis and the joint at (0, 0, 50),
    // the anchor is (100, 0, 50).
    const int joint = animator->GetJointHandle(jointName);
    vxVec3 origin;
    vxMat3 axis;
    if (joint < 0 || !animator->GetJointTransform(joint, gameLocal->time, origin, axis)) {
        gameLocal->PrintWarning("vxAF::AddBindConstraints: joint '%s' not found", jointName);
        return body->GetWorldOrigin();
    }
    return modelOrigin + origin * modelAxis;
}

void vxAF::RemoveBindConstraints() {
    if (!IsLoaded()) {
        return;
    }
    const vxDict& args = self->spawnArgs;
    for (const vxKeyValue* kv = args.MatchPrefix(BIND_CONSTRAINT_PREFIX); kv;
         kv = args.MatchPrefix(BIND_CONSTRAINT_PREFIX, kv)) {
        // The name has to be derived exactly as in AddBindConstraints, or the constraint would not
        // be found. The lookup before deleting covers keys for which none was made, such as one
        // naming an unknown body.
        vxStr constraintName = kv->GetKey();
        constraintName.StripLeadingString(BIND_CONSTRAINT_PREFIX);
        constraintName.StripTrailingString(BIND_CONSTRAINT_PREFIX);
        if (physicsObj.GetConstraintByName(constraintName.c_str())) {
            physicsObj.DeleteConstraint(constraintName.c_str());
        }
    }
    hasBindConstraints = false;
}

//===============================================================================================
// Clip models, frames and the saved form
//===============================================================================================

int vxAF::BodyNumForClipId(int id) const {
    if (id >= 0) {
        return id;
    }
    // The complement undoes the joint encoding: -1 is joint 0 and -4 is joint 3. A joint past the
    // table answers body 0, while one inside it that no body contains answers -1, so callers have
    // to expect a negative number.
    const int joint = ~id;
    return joint < jointBody.Num() ? jointBody[joint] : 0;
}

// The offset is not turned by the axis, so it applies first: a model point is shifted by it, then
// turned by the axis, then placed by body 0. ModelFrame folds the same steps into one frame.
void vxAF::GetPhysicsToVisualTransform(vxVec3& origin, vxMat3& axis) const {
    origin = -baseOrigin;
    axis = baseAxis.Transpose();
}

void vxAF::ModelFrame(vxVec3& origin, vxMat3& axis) const {
    const vxAFBody* body0 = physicsObj.bodies.Num() ? physicsObj.bodies[0] : nullptr;
    if (!body0) {
        origin.Zero();
        axis.Identity();
        return;
    }
    // Undoes the load-time frame of body 0 and applies its present one. The axis comes first
    // because the base origin has to be turned by it. With base origin (0, 0, 40), identity axes
    // and body 0 now at (100, 0, 40), the model stands at (100, 0, 0).
    axis = baseAxis.Transpose() * body0->GetWorldAxis();
    origin = body0->GetWorldOrigin() - baseOrigin * axis;
}

// Restore reads these values back in the same order, so the two must change together. The joint
// tables and the pose animation are not written; Restore gets them back by loading the declaration
// under the saved name.
void vxAF::Save(vxSaveGame* savefile) const {
    savefile->WriteObject(self);
    savefile->WriteString(name.c_str());
    savefile->WriteBool(hasBindConstraints);
    savefile->WriteVec3(baseOrigin);
    savefile->WriteMat3(baseAxis);
    savefile->WriteInt(poseTime);
    savefile->WriteInt(restStartTime);
    savefile->WriteBool(isLoaded);
    savefile->WriteBool(isActive);
    savefile->WriteStaticObject(physicsObj);
}

void vxAF::ForgetRestoredLinks() {
    // The animator was taken from the owner, so it has to go along with it. Without an owner
    // IsLoaded is false, which turns the owner-bound calls into no-ops.
    self = nullptr;
    animator = nullptr;
    physicsObj.SetSelf(nullptr);
}

// Reads the plain fields, rebuilds the figure from its declaration, adds the owner's extra parts
// and the bind constraints, and only then reads the saved physics state into the result. Load sets
// isLoaded and the base frame anew, so for a figure with an owner the values read here do not
// last.
void vxAF::Restore(vxRestoreGame* savefile) {
    ReadEntityObject(savefile, self);
    savefile->ReadString(name);
    savefile->ReadBool(hasBindConstraints);
    savefile->ReadVec3(baseOrigin);
    savefile->ReadMat3(baseAxis);
    savefile->ReadInt(poseTime);
    savefile->ReadInt(restStartTime);
    savefile->ReadBool(isLoaded);
    savefile->ReadBool(isActive);

    animator = nullptr;
    modifiedAnim = 0;
    if (self) {
        animator = self->GetAnimator();
        // Load assigns to name, so it is given a copy instead of a pointer into the string it is
        // about to overwrite.
        const vxStr fileName = name;
        if (Load(self, fileName.c_str()) && self->IsOfClass(vxAFEntity_Base::Type)) {
            static_cast<vxAFEntity_Base*>(self)->AddFigureParts();
        }
        if (hasBindConstraints) {
            AddBindConstraints();
        }
    }

    // The entity takes the figure as its physics before the figure's state is read: taking it
    // wakes the figure, and one saved at rest must come back at rest, or it waits awake for a
    // think it never gets.
    const bool takesFigure = self && isActive && animator;
    // These four are noted before the entity takes the figure and the channels are cleared, since
    // the steps below change them and the saved values are put back afterwards.
    const bool thoughtOfPhysics = self && (self->thinkFlags & THINK_PHYSICS);
    const bool forcedUpdate = animator && animator->ForcesUpdate();
    const int builtAt = animator ? animator->LastBuildTime() : -1;
    const int posedAt = animator ? animator->AFPoseTime() : 0;
    if (takesFigure) {
        self->ReplacePhysicsObject(&physicsObj);
    }
    savefile->ReadStaticObject(physicsObj);

    if (takesFigure) {
        // The flag is cleared only if the entity did not have it before taking the figure, so an
        // entity that was already thinking about physics goes on doing so.
        if (!thoughtOfPhysics && physicsObj.IsAtRest()) {
            self->ClearActivityFlags(THINK_PHYSICS);
        }
        animator->ClearAllChannels(gameLocal->time, 0);
        animator->ClearJointMods();
        // Load left clipping off, and an active figure needs it back.
        physicsObj.EnableClip();
        // The figure's pose went with the animator's channels: pose it again from the restored
        // bodies, as the running game posed it. At rest that was when the figure stopped, before
        // the save, and the frame after it had already taken the pose.
        if (physicsObj.IsAtRest()) {
            // The physics state just read decides the rest time, replacing the value read with the
            // plain fields. The pose is written as of that time, not the time of the load.
            restStartTime = physicsObj.GetRestStartTime();
            if (IsLoaded() && self->GetRenderEntity()) {
                PoseFromBodies(restStartTime);
            }
            if (!forcedUpdate) {
                animator->ClearForceUpdate();
            }
            // The joints the save holds were built from that pose: clearing the channels marked
            // them stale, and a figure at rest would rebuild them at the load's time.
            animator->KeepBuildTime(builtAt);
            // A figure at rest is finished here. An awake one, or one its entity did not take,
            // goes on to the ordinary update below.
            return;
        }
    }
    // Posed again from the restored bodies, the figure holds the saved pose: when it was taken
    // and whether the joints built from it still stand stay as saved, so the load's first frame
    // builds as the saved game's would.
    if (UpdateAnimation()) {
        // Reached only if the pose was rewritten; otherwise the animator's times were not touched
        // by the update and nothing needs putting back.
        animator->KeepAFPoseTime(posedAt);
        animator->KeepBuildTime(builtAt);
        if (!forcedUpdate) {
            animator->ClearForceUpdate();
        }
    }
}
