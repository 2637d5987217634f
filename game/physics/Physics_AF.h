// Articulated figures: rigid bodies tied by constraints. The constraints that link the bodies
// into trees (primary constraints) are solved exactly in linear time by a sparse factorisation
// of each tree; every other constraint, the contacts and the frictions (auxiliary constraints)
// form one bounded LCP whose matrix is built from the trees' responses to unit row forces.
// The sources are split by subject: bodies, the constraint base and the joint kinds, contacts,
// the tree solver, the force steps, the figure's structure, its time step, its physics-object
// slots with snapshot and save, and its debug drawing and timings.
#ifndef VX_GAME_PHYSICS_PHYSICS_AF_H
#define VX_GAME_PHYSICS_PHYSICS_AF_H

#include "collision/CollisionModel.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/MatX.h"
#include "core/math/Matrix.h"
#include "core/math/VecX.h"
#include "core/math/Vector.h"
#include "game/physics/Physics_Base.h"

class vxClipModel;
class vxEntity;
class vxLCP;
class vxPhysics_AF;
class vxPhysics_Liquid;
class vxRestoreGame;
class vxRotation;
class vxSaveGame;
class vxAFBody;
class vxAFConstraint;
class vxAFTree;
class vxAFConstraint_ConeLimit;
class vxAFConstraint_PyramidLimit;

// Two unit vectors perpendicular to the unit vector v and to each other, up = v x left.
void PerpendicularBasis(const vxVec3& v, vxVec3& left, vxVec3& up);

//===============================================================================================
// Bodies
//===============================================================================================

struct vxAFBodyState {
    vxVec3 worldOrigin;
    vxMat3 worldAxis;        // rows are the body's axes
    vxVec6 spatialVelocity;  // linear, then angular
    vxVec6 externalForce;    // force, then moment about the body origin
};

class vxAFBody {
public:
    vxAFBody();
    vxAFBody(const vxStr& bodyName, vxClipModel* clipModel, float density);
    ~vxAFBody();

    vxAFBody(const vxAFBody&) = delete;
    vxAFBody& operator=(const vxAFBody&) = delete;

    void Init();

    const vxStr& GetName() const { return name; }
    vxClipModel* GetClipModel() const { return clipModel; }
    void SetClipModel(vxClipModel* model);
    const vxVec3& GetWorldOrigin() const { return current->worldOrigin; }
    const vxMat3& GetWorldAxis() const { return current->worldAxis; }
    vxVec3 GetLinearVelocity() const;
    vxVec3 GetAngularVelocity() const;
    float GetMass() const { return mass; }

    void SetFriction(float linear, float angular, float contact);
    void SetBouncyness(float bounce);
    void SetDensity(float density, const vxMat3& inertiaScale = mat3Identity);
    void SetClipMask(int mask);
    void SetSelfCollision(bool enable) { fl.selfCollision = enable; }

    void SetFrictionDirection(const vxVec3& dir);
    bool GetFrictionDirection(vxVec3& dir) const;
    void SetContactMotorDirection(const vxVec3& dir);
    bool GetContactMotorDirection(vxVec3& dir) const;
    void SetContactMotorVelocity(float vel) { contactMotorVelocity = vel; }
    void SetContactMotorForce(float force) { contactMotorForce = force; }

    vxVec3 GetPointVelocity(const vxVec3& point) const;
    // Stores and returns the fraction of the body below the liquid's surface; 0 without one.
    float SetWaterLevel(vxPhysics_Liquid* liquid, const vxVec3& gravityNormal, bool fullTest);
    void AddForce(const vxVec3& point, const vxVec3& force);

    // dst = the sparse product of inverseWorldSpatialInertia and the six floats of v: the
    // linear diagonal and the angular 3x3 block. A body that is not sparse only warns and
    // leaves dst as it was.
    void InverseWorldSpatialInertiaMultiply(vxVecX& dst, const float* v) const;

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    // Fields, in the record's order.
    vxStr name;
    vxAFBody* parent;
    vxList<vxAFBody*> children;
    vxClipModel* clipModel;  // owned
    vxAFConstraint* primaryConstraint;
    vxList<vxAFConstraint*> constraints;
    vxAFTree* tree;
    float linearFriction;
    float angularFriction;
    float contactFriction;
    float bouncyness;
    int clipMask;
    vxVec3 frictionDirection;      // body space
    vxVec3 contactMotorDirection;  // body space
    float contactMotorVelocity;
    float contactMotorForce;
    float mass;
    float invMass;
    vxVec3 centerOfMass;
    vxMat3 inertiaTensor;
    vxMat3 inverseInertiaTensor;
    float volume;
    float liquidMass;
    float invLiquidMass;
    float waterLevel;
    vxAFBodyState state[2];
    vxAFBodyState* current;
    vxAFBodyState* next;
    vxAFBodyState saved;
    vxVec3 atRestOrigin;
    vxMat3 atRestAxis;

    // The solvers' data of one step.
    vxMatX inverseWorldSpatialInertia;
    vxMatX spatialInertia;  // then the articulated inertia of the factorisation
    vxMatX inverseSpatialInertia;
    vxMatX treeJacobian;
    vxVecX solveVector;
    vxVecX totalForce;
    vxVecX auxForce;
    vxVecX acceleration;
    float* responses;   // 8 floats per auxiliary row that reaches the body, the figure's scratch
    int* responseRows;  // the auxiliary row of each response
    int numResponses;
    int maxAuxRow;
    int maxSubtreeAuxRow;

    struct flags {
        bool clipMaskSet : 1;
        bool selfCollision : 1;
        bool spatialInertiaSparse : 1;
        bool useFrictionDirection : 1;
        bool useContactMotorDirection : 1;
        bool solveVectorZero : 1;
    } fl;
};

//===============================================================================================
// Constraints
//===============================================================================================

enum vxAFConstraintType {
    AF_CONSTRAINT_NONE = 0,
    AF_CONSTRAINT_FIXED = 1,
    AF_CONSTRAINT_BALLANDSOCKETJOINT = 2,
    AF_CONSTRAINT_UNIVERSALJOINT = 3,
    AF_CONSTRAINT_HINGE = 4,
    AF_CONSTRAINT_HINGESTEERING = 5,
    AF_CONSTRAINT_SLIDER = 6,
    AF_CONSTRAINT_PLANE = 9,
    AF_CONSTRAINT_SPRING = 10,
    AF_CONSTRAINT_CONTACT = 11,
    AF_CONSTRAINT_FRICTION = 12,
    AF_CONSTRAINT_CONELIMIT = 13,
    AF_CONSTRAINT_PYRAMIDLIMIT = 14,
    AF_CONSTRAINT_SUSPENSION = 15
};

// A constraint ties body 1 to body 2 (or to the world, or the figure's master body, when body 2
// is null) through 1 to 6 rows. Row i's value is J1[i] . V1 + J2[i] . V2 with V the bodies'
// spatial velocities; c1 + c2 are velocity corrections of the rows.
class vxAFConstraint {
public:
    vxAFConstraint();
    virtual ~vxAFConstraint();

    vxAFConstraint(const vxAFConstraint&) = delete;
    vxAFConstraint& operator=(const vxAFConstraint&) = delete;

    vxAFConstraintType GetType() const { return type; }
    const vxStr& GetName() const { return name; }
    vxAFBody* GetBody1() const { return body1; }
    vxAFBody* GetBody2() const { return body2; }
    const vxVecX& GetMultiplier() const { return lambda; }
    int GetNumRows() const { return J1.GetNumRows(); }
    void SetPhysics(vxPhysics_AF* p) { figure = p; }

    virtual void SetBody1(vxAFBody* body);
    virtual void SetBody2(vxAFBody* body);
    virtual void DebugDraw();
    // The force and moment (six floats) the last solve's multipliers apply to the body.
    virtual void GetForce(vxAFBody* body, vxVec6& force);
    virtual void Translate(const vxVec3& translation);
    virtual void Rotate(const vxRotation& rotation);
    virtual void GetCenter(vxVec3& center);
    virtual void Save(vxSaveGame* savefile) const;
    virtual void Restore(vxRestoreGame* savefile);
    // What Restore would refuse in the multipliers Save writes now, "" when nothing.
    vxStr RestoreRefusal() const;
    virtual void Evaluate(float invTimeStep);
    virtual void ApplyFriction(float invTimeStep);

    // Rows of n zeros; lo, hi and e keep their six elements.
    void InitSize(int size);

    vxAFConstraintType type;
    vxStr name;
    vxAFBody* body1;
    vxAFBody* body2;
    vxPhysics_AF* figure;
    vxMatX J1;
    vxMatX J2;
    vxVecX c1;
    vxVecX c2;
    vxVecX lo;
    vxVecX hi;
    vxVecX e;
    vxAFConstraint* boxConstraint;
    int boxIndex[6];
    vxMatX treeInverseInertia;
    vxMatX treeJacobian;
    vxVecX solveVector;
    vxVecX lambda;
    int firstAuxRow;

    struct flags {
        bool primaryAllowed : 1;
        bool noBodyCollision : 1;
        bool primary : 1;
        bool solveVectorZero : 1;
    } fl;

protected:
    // A world vector in the frame of an axis: element i is w . row i.
    static vxVec3 ToFrame(const vxMat3& axis, const vxVec3& w) { return vxVec3(axis[0] * w, axis[1] * w, axis[2] * w); }
    // Row r of J becomes sign * [d, p x d]: the velocity along d of the point at p from the origin.
    static void SetPointRow(vxMatX& J, int r, const vxVec3& d, const vxVec3& p, float sign);
    // Row r of J becomes sign * [0, w]: the angular velocity about w.
    static void SetAngularRow(vxMatX& J, int r, const vxVec3& w, float sign);
    // Rows of zero force: the multipliers of a constraint that adds no row this step.
    void ZeroMultipliers();
    // Reads the record's type and refuses a record of another kind.
    void RestoreType(vxRestoreGame* savefile);
    const char* EntityName() const;

    // Limits each correction term to +-256 per step.
    void ClampErrors();
    // Rows 0 to 2 pinning anchor1 (body-1 space) to anchor2 (body-2 or world space).
    void EvaluateAnchorRows(const vxVec3& anchor1, const vxVec3& anchor2, float invTimeStep);
    // The body the body-2 quantities are read back with: body 2, else the figure's master body.
    vxAFBody* ReferenceBody() const;

    // What the joints share.
    // Kind, name, bodies and rows of a joint; joints may link trees and keep their bodies apart.
    void InitJoint(vxAFConstraintType kind, const vxStr& jointName, vxAFBody* b1, vxAFBody* b2, int rows);
    // A world point in body-1 space and in body-2 space (world space without body 2).
    void AnchorsFromWorld(const vxVec3& worldPosition, vxVec3& a1, vxVec3& a2) const;
    // A body-2-space point back in the world; without body 2 it is a world point already.
    vxVec3 Body2PointToWorld(const vxVec3& a2) const;
    // A world direction in body-2 space; unchanged without body 2.
    vxVec3 Body2Dir(const vxVec3& worldDir) const {
        return body2 ? ToFrame(body2->GetWorldAxis(), worldDir) : worldDir;
    }
    // Points and directions in world space move with the figure only without body 2.
    void TranslateWorldPoint(vxVec3& p, const vxVec3& translation) const;
    void RotateWorldPoint(vxVec3& p, const vxRotation& rotation) const;
    void RotateWorldDir(vxVec3& d, const vxRotation& rotation) const;
    // The body-1 point of anchor1 in the world.
    vxVec3 Body1PointToWorld(const vxVec3& a1) const { return body1->GetWorldOrigin() + a1 * body1->GetWorldAxis(); }

    // The swing limit of a joint, a cone or a pyramid, never both: each setter drops the other.
    void SetupConeLimit(vxAFConstraint_ConeLimit*& cone, vxAFConstraint_PyramidLimit*& pyramid, const vxVec3& apex,
                        const vxVec3& worldConeAxis, const vxVec3& bodyAxis, float coneAngle);
    void SetupPyramidLimit(vxAFConstraint_ConeLimit*& cone, vxAFConstraint_PyramidLimit*& pyramid, const vxVec3& apex,
                           const vxVec3& worldPyramidAxis, const vxVec3& worldBaseAxis, const vxVec3& bodyAxis,
                           float angle1, float angle2);
    static void RemoveLimits(vxAFConstraint_ConeLimit*& cone, vxAFConstraint_PyramidLimit*& pyramid);
    static void SetLimitApex(vxAFConstraint_ConeLimit* cone, vxAFConstraint_PyramidLimit* pyramid, const vxVec3& apex);
    static void SetLimitBodyAxis(vxAFConstraint_ConeLimit* cone, vxAFConstraint_PyramidLimit* pyramid,
                                 const vxVec3& bodyAxis);
    // The limit a joint holds, or null.
    static vxAFConstraint* SwingLimit(vxAFConstraint_ConeLimit* cone, vxAFConstraint_PyramidLimit* pyramid);
    // Adds the limit's row when the limit is reached.
    void AddSwingLimit(vxAFConstraint_ConeLimit* cone, vxAFConstraint_PyramidLimit* pyramid, float invTimeStep);
    static void DrawLimit(vxAFConstraint* limit);
    // The limit record follows without a presence flag: the rebuilt joint has the same limit.
    void RestoreLimit(vxAFConstraint* limit, vxRestoreGame* savefile) const;

    // Joint friction: "af_forceFriction" when set, else the joint's friction times the figure's
    // scale.
    float JointFriction(float friction) const;
    // True when the friction needs no rows this step: there is none, or it went as an impulse.
    bool JointFrictionWithoutRows(float f);
    // A friction constraint of a joint: its rows follow the joint's bodies.
    void InitFriction(const char* frictionName, int rows);
    void FollowJoint(const vxAFConstraint* joint);
    // The bound of the rows: f times the length of the joint's last multipliers.
    static float FrictionBound(float f, const vxVecX& jointLambda);
    // Every row bounded by +-bound, no correction; the constraint joins the step's frame list.
    bool AddFrictionRows(vxPhysics_AF* phys, float bound);
};

// Welds body 1 to body 2 (or the world) at the placement they had when joined.
class vxAFConstraint_Fixed : public vxAFConstraint {
public:
    vxAFConstraint_Fixed(const vxStr& name, vxAFBody* body1, vxAFBody* body2);

    void SetRelativeOrigin(const vxVec3& origin) { offset = origin; }
    void SetRelativeAxis(const vxMat3& axis) { relAxis = axis; }
    void SetBody1(vxAFBody* body) override;
    void SetBody2(vxAFBody* body) override;
    void DebugDraw() override;
    void Translate(const vxVec3& translation) override;
    void Rotate(const vxRotation& rotation) override;
    void GetCenter(vxVec3& center) override;
    void Save(vxSaveGame* savefile) const override;
    void Restore(vxRestoreGame* savefile) override;
    void Evaluate(float invTimeStep) override;

    vxVec3 offset;   // body 1's origin in body-2 space, else a world position
    vxMat3 relAxis;  // body 1's orientation relative to body 2, else its world orientation

protected:
    void InitOffset();
};

class vxAFConstraint_ConeLimit;
class vxAFConstraint_PyramidLimit;
class vxAFConstraint_BallAndSocketJointFriction;
class vxAFConstraint_UniversalJointFriction;
class vxAFConstraint_HingeFriction;
class vxAFConstraint_HingeSteering;

// Keeps an axis of body 1 inside a circular cone about an axis of body 2 (or the world): no row
// while inside, one one-sided row at the boundary once reached.
class vxAFConstraint_ConeLimit : public vxAFConstraint {
public:
    vxAFConstraint_ConeLimit();

    // Apex and cone axis in body-2 space (world without body 2), the body axis in body-1 space.
    void Setup(vxAFBody* body1, vxAFBody* body2, const vxVec3& coneAnchor, const vxVec3& axis, const vxVec3& bodyAxis,
               float coneAngle);
    void SetApex(const vxVec3& p) { apex = p; }
    void SetBodyAxis(const vxVec3& a) { bodyAxis = a; }
    // True when the limit is reached: its row is built and it joins the step's frame constraints.
    bool Add(vxPhysics_AF* phys, float invTimeStep);

    void DebugDraw() override;
    void Translate(const vxVec3& translation) override;
    void Rotate(const vxRotation& rotation) override;
    void Save(vxSaveGame* savefile) const override;
    void Restore(vxRestoreGame* savefile) override;

    vxVec3 apex;
    vxVec3 coneAxis;
    vxVec3 bodyAxis;
    float cosLimit;      // of half the cone angle
    float sinHalfLimit;  // of a quarter of the cone angle
    float cosHalfLimit;
    float spare;
};

// Keeps an axis of body 1 inside a pyramid with two opening angles.
class vxAFConstraint_PyramidLimit : public vxAFConstraint {
public:
    vxAFConstraint_PyramidLimit();

    void Setup(vxAFBody* body1, vxAFBody* body2, const vxVec3& pyramidAnchor, const vxVec3& pyramidAxis,
               const vxVec3& baseAxis, const vxVec3& bodyAxis, float angle1, float angle2);
    void SetApex(const vxVec3& p) { apex = p; }
    void SetBodyAxis(const vxVec3& a) { bodyAxis = a; }
    bool Add(vxPhysics_AF* phys, float invTimeStep);

    void DebugDraw() override;
    void Translate(const vxVec3& translation) override;
    void Rotate(const vxRotation& rotation) override;
    void Save(vxSaveGame* savefile) const override;
    void Restore(vxRestoreGame* savefile) override;

    vxVec3 apex;
    vxMat3 pyramidFrame;  // rows: base direction, row 0 x row 2, pyramid axis
    vxVec3 bodyAxis;      // not normalised: its length scales the correction
    float cosLimit[2];
    float sinHalfLimit[2];
    float cosHalfLimit[2];
    float spare;
};

// Pins one anchor point of body 1 to one of body 2 (or the world); rotation stays free but for
// an optional swing limit.
class vxAFConstraint_BallAndSocketJoint : public vxAFConstraint {
public:
    vxAFConstraint_BallAndSocketJoint(const vxStr& name, vxAFBody* body1, vxAFBody* body2);
    ~vxAFConstraint_BallAndSocketJoint() override;

    void SetAnchor(const vxVec3& worldPosition);
    vxVec3 GetAnchor() const;
    void SetFriction(float f) { friction = f; }
    float GetFriction() const;
    // Axes in world space, angles in degrees; each setter removes the other kind of limit.
    void SetConeLimit(const vxVec3& coneAxis, const vxVec3& bodyAxis, float coneAngle);
    void SetPyramidLimit(const vxVec3& pyramidAxis, const vxVec3& baseAxis, const vxVec3& bodyAxis, float angle1,
                         float angle2);
    void SetNoLimit();

    void DebugDraw() override;
    void GetForce(vxAFBody* body, vxVec6& force) override;
    void Translate(const vxVec3& translation) override;
    void Rotate(const vxRotation& rotation) override;
    void GetCenter(vxVec3& center) override;
    void Save(vxSaveGame* savefile) const override;
    void Restore(vxRestoreGame* savefile) override;
    void Evaluate(float invTimeStep) override;
    void ApplyFriction(float invTimeStep) override;

    vxVec3 anchor1;  // body-1 space
    vxVec3 anchor2;  // body-2 space, else world space
    float friction;
    vxAFConstraint_ConeLimit* coneLimit;                            // owned
    vxAFConstraint_PyramidLimit* pyramidLimit;                      // owned
    vxAFConstraint_BallAndSocketJointFriction* frictionConstraint;  // owned
};

// A cardan joint: the anchor rows and one row coupling the spins of the two shafts.
class vxAFConstraint_UniversalJoint : public vxAFConstraint {
public:
    vxAFConstraint_UniversalJoint(const vxStr& name, vxAFBody* body1, vxAFBody* body2);
    ~vxAFConstraint_UniversalJoint() override;

    void SetAnchor(const vxVec3& worldPosition);
    vxVec3 GetAnchor() const;
    void SetShafts(const vxVec3& cardanShaft1, const vxVec3& cardanShaft2);
    void SetFriction(float f) { friction = f; }
    float GetFriction() const;
    void SetConeLimit(const vxVec3& coneAxis, float coneAngle);
    void SetPyramidLimit(const vxVec3& pyramidAxis, const vxVec3& baseAxis, float angle1, float angle2);
    void SetNoLimit();

    void DebugDraw() override;
    void GetForce(vxAFBody* body, vxVec6& force) override;
    void Translate(const vxVec3& translation) override;
    void Rotate(const vxRotation& rotation) override;
    void GetCenter(vxVec3& center) override;
    void Save(vxSaveGame* savefile) const override;
    void Restore(vxRestoreGame* savefile) override;
    void Evaluate(float invTimeStep) override;
    void ApplyFriction(float invTimeStep) override;

    vxVec3 anchor1;
    vxVec3 anchor2;
    vxVec3 shaft1;  // body-1 space
    vxVec3 shaft2;  // body-2 space, else world space
    vxVec3 axis1;   // the cardan axis in body-1 space
    vxVec3 axis2;   // the same axis in body-2 space, else world space
    float friction;
    vxAFConstraint_ConeLimit* coneLimit;                        // owned
    vxAFConstraint_PyramidLimit* pyramidLimit;                  // owned
    vxAFConstraint_UniversalJointFriction* frictionConstraint;  // owned

private:
    // The world shafts and cardan axes, the body-2 axis carried onto the body-1 side.
    void WorldAxes(vxVec3& s1, vxVec3& c1w, vxVec3& s2, vxVec3& c2w) const;
};

// A declared kind without rows.
class vxAFConstraint_CylindricalJoint : public vxAFConstraint {
public:
    vxAFConstraint_CylindricalJoint() {}
};

// Body 1 turns against body 2 about one axis; an optional angle limit or a steering.
class vxAFConstraint_Hinge : public vxAFConstraint {
public:
    vxAFConstraint_Hinge(const vxStr& name, vxAFBody* body1, vxAFBody* body2);
    ~vxAFConstraint_Hinge() override;

    void SetAnchor(const vxVec3& worldPosition);
    vxVec3 GetAnchor() const;
    void SetAxis(const vxVec3& worldAxis);
    vxVec3 GetAxis() const;
    void SetFriction(float f) { friction = f; }
    float GetFriction() const;
    void SetLimit(const vxVec3& limitAxis, const vxVec3& bodyAxis, float angle);
    void SetNoLimit();
    // Degrees from the placement at construction, signed by the hinge axis.
    float GetAngle() const;
    // Steering replaces the limit for good.
    void SetSteerAngle(float degrees);
    void SetSteerSpeed(float speed);

    void DebugDraw() override;
    void GetForce(vxAFBody* body, vxVec6& force) override;
    void Translate(const vxVec3& translation) override;
    void Rotate(const vxRotation& rotation) override;
    void GetCenter(vxVec3& center) override;
    void Save(vxSaveGame* savefile) const override;
    void Restore(vxRestoreGame* savefile) override;
    void Evaluate(float invTimeStep) override;
    void ApplyFriction(float invTimeStep) override;

    vxVec3 anchor1;
    vxVec3 anchor2;
    vxVec3 axis1;        // body-1 space
    vxVec3 axis2;        // body-2 space, else world space
    vxMat3 initialAxis;  // the bodies' relative orientation at construction
    float friction;
    vxAFConstraint_ConeLimit* coneLimit;               // owned
    vxAFConstraint_HingeSteering* steering;            // owned
    vxAFConstraint_HingeFriction* frictionConstraint;  // owned
};

// Drives a hinge's angle towards a target at a bounded rate.
class vxAFConstraint_HingeSteering : public vxAFConstraint {
public:
    vxAFConstraint_HingeSteering();

    void SetHinge(vxAFConstraint_Hinge* h) { hinge = h; }
    void SetSteerAngle(float degrees) { steerAngle = degrees; }
    void SetSteerSpeed(float speed) { steerSpeed = speed; }
    bool Add(vxPhysics_AF* phys, float invTimeStep);

    void Save(vxSaveGame* savefile) const override;
    void Restore(vxRestoreGame* savefile) override;

    vxAFConstraint_Hinge* hinge;
    float steerAngle;
    float steerSpeed;  // degrees per step at most; 0 for no bound
    float epsilon;
};

// The joint frictions: rows on the relative rotation bounded by the friction times the joint's
// last load.
class vxAFConstraint_BallAndSocketJointFriction : public vxAFConstraint {
public:
    vxAFConstraint_BallAndSocketJointFriction();
    void Setup(vxAFConstraint_BallAndSocketJoint* j);
    bool Add(vxPhysics_AF* phys, float invTimeStep);

    vxAFConstraint_BallAndSocketJoint* joint;
};

class vxAFConstraint_UniversalJointFriction : public vxAFConstraint {
public:
    vxAFConstraint_UniversalJointFriction();
    void Setup(vxAFConstraint_UniversalJoint* j);
    bool Add(vxPhysics_AF* phys, float invTimeStep);

    vxAFConstraint_UniversalJoint* joint;
};

class vxAFConstraint_HingeFriction : public vxAFConstraint {
public:
    vxAFConstraint_HingeFriction();
    void Setup(vxAFConstraint_Hinge* h);
    bool Add(vxPhysics_AF* phys, float invTimeStep);

    vxAFConstraint_Hinge* hinge;
};

// Body 1 keeps its orientation against body 2 (or the world) and moves only along one axis.
class vxAFConstraint_Slider : public vxAFConstraint {
public:
    vxAFConstraint_Slider(const vxStr& name, vxAFBody* body1, vxAFBody* body2);

    void SetAxis(const vxVec3& worldAxis);

    void DebugDraw() override;
    void Translate(const vxVec3& translation) override;
    void Rotate(const vxRotation& rotation) override;
    void GetCenter(vxVec3& center) override;
    void Save(vxSaveGame* savefile) const override;
    void Restore(vxRestoreGame* savefile) override;
    void Evaluate(float invTimeStep) override;

    vxVec3 slideAxis;   // body-2 space, else world space
    vxVec3 restOffset;  // body 1's origin in body-2 space at construction, else its world origin
    vxMat3 restAxis;

private:
    // Body 2, else the master body, else none (world space).
    const vxAFBody* FrameBody() const { return ReferenceBody(); }
};

// A declared kind without rows.
class vxAFConstraint_Line : public vxAFConstraint {
public:
    vxAFConstraint_Line() {}
};

// A point of body 1 stays on a plane fixed to body 2 (or the world).
class vxAFConstraint_Plane : public vxAFConstraint {
public:
    vxAFConstraint_Plane(const vxStr& name, vxAFBody* body1, vxAFBody* body2);

    void SetPlane(const vxVec3& normal, const vxVec3& anchor);

    void DebugDraw() override;
    void Translate(const vxVec3& translation) override;
    void Rotate(const vxRotation& rotation) override;
    void Save(vxSaveGame* savefile) const override;
    void Restore(vxRestoreGame* savefile) override;
    void Evaluate(float invTimeStep) override;

    vxVec3 bodyAnchor;   // body-1 space
    vxVec3 planeAnchor;  // body-2 space, else world space
    vxVec3 planeNormal;  // the same space, never normalised
};

// A spring between a point of body 1 and one of body 2 (or the world): a force every step, and
// one one-sided row only while the length is outside its limits.
class vxAFConstraint_Spring : public vxAFConstraint {
public:
    vxAFConstraint_Spring(const vxStr& name, vxAFBody* body1, vxAFBody* body2);

    void SetAnchor(const vxVec3& worldPosition1, const vxVec3& worldPosition2);
    void SetSpring(float stretch, float compress, float damping, float rest);
    void SetLimit(float minimum, float maximum);

    void DebugDraw() override;
    void Translate(const vxVec3& translation) override;
    void Rotate(const vxRotation& rotation) override;
    void GetCenter(vxVec3& center) override;
    void Save(vxSaveGame* savefile) const override;
    void Restore(vxRestoreGame* savefile) override;
    void Evaluate(float invTimeStep) override;

    vxVec3 bodyAnchor;   // body-1 space
    vxVec3 otherAnchor;  // body-2 space, else world space
    float stretchConstant;
    float compressConstant;
    float dampingConstant;
    float restLength;
    float minLength;
    float maxLength;  // 0 or less: no maximum

private:
    void AnchorPoints(vxVec3& p1, vxVec3& p2) const;
};

// A vehicle wheel: a swept wheel model on a sprung travel below body 1, with side friction and
// an optional drive.
class vxAFConstraint_Suspension : public vxAFConstraint {
public:
    vxAFConstraint_Suspension();

    void Setup(const char* name, vxAFBody* body, const vxVec3& origin, const vxMat3& axis, vxClipModel* clipModel);
    void SetSuspension(float up, float down, float k, float d, float f);
    void SetSteerAngle(float degrees) { steerAngle = degrees; }
    void EnableMotor(bool enable) { motorEnabled = enable; }
    void SetMotorForce(float force) { motorForce = force; }
    void SetMotorVelocity(float vel) { motorVelocity = vel; }
    vxVec3 GetWheelOrigin() const;
    const vxTraceResult& GetTrace() const { return trace; }

    void DebugDraw() override;
    void Evaluate(float invTimeStep) override;

    vxVec3 mountPoint;  // body-1 space
    vxMat3 mountAxis;   // rows: rolling, side, travel up; body-1 space
    float travelUp;
    float travelDown;
    float stiffness;
    float damping;
    float steerAngle;
    float tireFriction;
    bool motorEnabled;
    float motorForce;
    float motorVelocity;
    vxClipModel* wheelModel;  // not owned
    vxVec3 wheelOffset;       // body-1 space
    vxTraceResult trace;

private:
    // The wheel's axis: the mount frame in the world turned by the steering angle.
    vxMat3 WheelAxis(const vxMat3& mountWorld) const;
    bool warnedNoWheel;
};

class vxAFConstraint_ContactFriction;

// One non-penetration row between a touching body and a second body of the figure or the world.
class vxAFConstraint_Contact : public vxAFConstraint {
public:
    vxAFConstraint_Contact();
    ~vxAFConstraint_Contact() override;

    void Setup(vxAFBody* body1, vxAFBody* body2, const vxContactInfo& contactInfo);
    const vxContactInfo& GetContact() const { return contact; }
    vxAFConstraint_ContactFriction* GetFrictionConstraint() const { return frictionConstraint; }

    void DebugDraw() override;
    void GetCenter(vxVec3& center) override;
    void ApplyFriction(float invTimeStep) override;

    vxContactInfo contact;
    vxAFConstraint_ContactFriction* frictionConstraint;  // owned

private:
    void ApplyImpulseFriction(float mu);
};

// The friction rows of a contact, bounded by the friction coefficient times its normal force.
class vxAFConstraint_ContactFriction : public vxAFConstraint {
public:
    vxAFConstraint_ContactFriction();

    void Setup(vxAFConstraint_Contact* contact);
    bool Add(vxPhysics_AF* phys, float invTimeStep);

    vxAFConstraint_Contact* contactConstraint;
};

//===============================================================================================
// Trees
//===============================================================================================

// The bodies linked by primary constraints, root first and every body after its parent.
class vxAFTree {
public:
    // Root first, then each body's children as one block; an empty or rootless tree is a game error.
    void SortBodies();
    void Factor() const;
    // One backward and one forward sweep; the auxiliary row index limits the work under symmetry.
    void Solve(int auxiliaryIndex = 0) const;
    void CalculateForces(float timeStep) const;
    // Stores in every body the row reaches the force one unit of that row applies to it.
    void Response(const vxAFConstraint* constraint, int row, int auxiliaryIndex) const;
    void DebugDraw(const vxVec4& color) const;

    vxList<vxAFBody*> sortedBodies;

private:
    void SortBodies_r(vxList<vxAFBody*>& sorted, vxAFBody* body);
};

//===============================================================================================
// The figure
//===============================================================================================

// The figure's dynamic state; the figure keeps a current and a saved copy.
struct vxAFState {
    int atRest;           // game time the figure came to rest, -1 while active
    float noMoveElapsed;  // seconds since the rest pose was recorded; 0 records it next
    float activeTime;     // seconds moving since last woken
    float lastTimeStep;   // seconds
    vxVec6 pushVelocity;  // imparted by a pusher this frame: linear, then angular
};

// Timing sums of every figure stepped since the last reset, in milliseconds of the system
// clock, with the number of figures counted in that time.
struct vxAFTimings {
    unsigned int total;
    unsigned int primary;
    unsigned int auxiliary;
    unsigned int lcp;
    unsigned int collision;
    int figures;
    int lastReset;  // game time
};
extern vxAFTimings afTimings;

// A blocked move of the last step.
struct vxAFCollision {
    vxTraceResult trace;
    vxAFBody* body;
};

// The most bodies a figure file or a chain may build: the auxiliary solve grows much faster than
// the body count, and a few hundred bodies already take seconds a frame.
const int MAX_AF_BODIES = 64;

// The articulated figure: bodies tied by constraints, split into trees of primary constraints
// solved in linear time and the auxiliary constraints solved with the contacts as one LCP.
// Milliseconds of game time between two reports of a figure's failed solves.
const int LCP_REPORT_INTERVAL_MS = 1000;

class vxPhysics_AF : public vxPhysics_Base {
public:
    CLASS_PROTOTYPE(vxPhysics_AF);

    vxPhysics_AF();
    ~vxPhysics_AF() override;

    // When a liquid may next splash for this figure.
    int nextSplashTime = 0;

    vxPhysics_AF(const vxPhysics_AF&) = delete;
    vxPhysics_AF& operator=(const vxPhysics_AF&) = delete;

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);
    vxStr RestoreRefusal() const override;

    // Structure; misuse is a game error and changes nothing.
    int AddBody(vxAFBody* body);
    void AddConstraint(vxAFConstraint* constraint);
    void ForceBodyId(vxAFBody* body, int newId);
    int GetBodyId(vxAFBody* body) const;
    int GetBodyId(const char* bodyName) const;
    int GetConstraintId(vxAFConstraint* constraint) const;
    int GetConstraintId(const char* constraintName) const;
    vxAFBody* GetBody(int id) const;
    vxAFBody* GetBodyByName(const char* bodyName) const;
    vxAFConstraint* GetConstraint(int id) const;
    vxAFConstraint* GetConstraintByName(const char* constraintName) const;
    int GetNumConstraints() const { return constraints.Num(); }
    void DeleteBody(int id);
    void DeleteBody(const char* bodyName);
    void DeleteConstraint(int id);
    void DeleteConstraint(const char* constraintName);
    int GetBodyContactConstraints(int id, vxAFConstraint_Contact* contacts[], int maxContacts) const;
    bool IsClosedLoop(const vxAFBody* body1, const vxAFBody* body2) const;
    void BuildTrees();

    // Settings.
    void SetDefaultFriction(float linear, float angular, float contact);
    void SetSuspendSpeed(const vxVec2& velocity, const vxVec2& acceleration);
    void SetSuspendTolerance(float noMoveTime, float noMoveTranslation, float noMoveRotation);
    void SetSuspendTime(float minTime, float maxTime);
    void SetTimeScaleRamp(float start, float end);
    // The figure's own time scale (1 for normal speed); the homing cube slows its victim with it.
    void SetTimeScale(float scale) { timeScale = scale; }
    float GetTimeScale() const { return timeScale; }
    void SetJointFrictionDent(float dent, float start, float end);
    void SetContactFrictionDent(float dent, float start, float end);
    float GetJointFrictionScale() const;
    float GetContactFrictionScale() const;
    void EnableImpact() { noImpact = false; }
    void DisableImpact() { noImpact = true; }
    void SetLiquidDensity(float density) { liquidDensity = density; }
    float GetLiquidDensity() const { return liquidDensity; }
    void SetFixedDensityBuoyancy(bool fixed);
    bool GetFixedDensityBuoyancy() const { return fixedDensityBuoyancy; }
    vxAFBody* GetMasterBody() const { return masterBody; }
    const vxAFState& GetCurrentState() const { return current; }
    // Locked, moving the figure leaves the constraints held by the world where they are.
    void LockWorldConstraints(bool lock) { worldConstraintsLocked = lock; }
    // Pushable even while bound to a master.
    void SetForcePushable(bool force) { forcePushable = force; }

    // The physics interface.
    void SetClipModel(vxClipModel* model, float density, int id = 0, bool freeOld = true) override;
    vxClipModel* GetClipModel(int id = 0) const override;
    int GetNumClipModels() const override;
    void SetMass(float mass, int id = -1) override;
    float GetMass(int id = -1) const override;
    void SetContents(int contents, int id = -1) override;
    int GetContents(int id = -1) const override;
    const vxBounds& GetBounds(int id = -1) const override;
    const vxBounds& GetAbsBounds(int id = -1) const override;
    bool Evaluate(int timeStepMSec, int endTimeMSec) override;
    void UpdateTime(int endTimeMSec) override;
    int GetTime() const override;
    void GetImpactInfo(int id, const vxVec3& point, vxImpactInfo* info) const override;
    void ApplyImpulse(int id, const vxVec3& point, const vxVec3& impulse) override;
    void AddForce(int id, const vxVec3& point, const vxVec3& force) override;
    void Activate() override;
    void PutToRest() override;
    bool IsAtRest() const override;
    int GetRestStartTime() const override;
    bool IsPushable() const override;
    void SaveState() override;
    void RestoreState() override;
    void SetOrigin(const vxVec3& newOrigin, int id = -1) override;
    void SetAxis(const vxMat3& newAxis, int id = -1) override;
    void Translate(const vxVec3& translation, int id = -1) override;
    void Rotate(const vxRotation& rotation, int id = -1) override;
    const vxVec3& GetOrigin(int id = 0) const override;
    const vxMat3& GetAxis(int id = 0) const override;
    void SetLinearVelocity(const vxVec3& newLinearVelocity, int id = 0) override;
    void SetAngularVelocity(const vxVec3& newAngularVelocity, int id = 0) override;
    const vxVec3& GetLinearVelocity(int id = 0) const override;
    const vxVec3& GetAngularVelocity(int id = 0) const override;
    bool ClipTranslation(vxTraceResult& results, const vxVec3& translation, const vxClipModel* model) const override;
    bool ClipRotation(vxTraceResult& results, const vxRotation& rotation, const vxClipModel* model) const override;
    int ClipContents(const vxClipModel* model) const override;
    void DisableClip() override;
    void EnableClip() override;
    void UnlinkClip() override;
    void LinkClip() override;
    bool EvaluateContacts() override;
    void SetMaster(vxEntity* master, bool orientated = true) override;
    void SetPushed(int deltaTime) override;
    const vxVec3& GetPushedLinearVelocity(int id = 0) const override;
    const vxVec3& GetPushedAngularVelocity(int id = 0) const override;
    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;

    // Parts of the time step on their own.
    void Rest();
    bool CheckForRest(float timeStep);
    bool ApplyCollisions(float timeStep);
    void SwapStates();
    void ClearExternalForce();
    void UpdateClipModels();
    void AddGravity();
    void AddPushVelocity(const vxVec6& pushVelocity);
    static void WriteState(vxSaveGame* savefile, const vxAFState& state);
    static void ReadState(vxRestoreGame* savefile, vxAFState& state);

    void DebugDraw();
    // Silhouette edges of a clip model's trace model seen from a point, as arrows.
    void DrawTraceModelSilhouette(const vxVec3& projectionOrigin, const vxClipModel* clipModel,
                                  const vxVec4& color) const;

    // The force steps of one time step, in calling order.
    void EvaluateBodies();
    void EvaluateConstraints(float timeStep);
    void AddFrameConstraints();
    void PrimaryFactor();
    void PrimaryForces(float timeStep);
    void AuxiliaryForces(float timeStep);
    void RemoveFrameConstraints();

    // The name of the entity in messages.
    const char* EntityName() const;

    // The last auxiliary problem, for inspection: A (restored by the solver), b, the bounds and
    // the solution, one element per auxiliary row.
    const vxMatX& GetAuxiliaryMatrix() const { return auxMatrix; }
    const vxVecX& GetAuxiliaryRhs() const { return auxRhs; }
    const vxVecX& GetAuxiliaryLower() const { return auxLower; }
    const vxVecX& GetAuxiliaryUpper() const { return auxUpper; }
    const vxVecX& GetAuxiliaryResult() const { return auxResult; }

    vxList<vxAFTree*> trees;
    vxList<vxAFBody*> bodies;
    vxList<vxAFConstraint*> constraints;
    vxList<vxAFConstraint*> primaryConstraints;
    vxList<vxAFConstraint*> auxiliaryConstraints;
    vxList<vxAFConstraint*> frameConstraints;
    vxList<vxAFConstraint_Contact*> contactConstraints;  // the contacts of the last step
    vxList<int> contactBodies;
    vxList<vxAFCollision> collisions;
    bool changedAF;
    float linearFriction;
    float angularFriction;
    float contactFriction;
    float bouncyness;
    float totalMass;
    float forceTotalMass;
    vxVec2 suspendVelocity;
    vxVec2 suspendAcceleration;
    float noMoveTime;
    float noMoveTranslation;
    float noMoveRotation;
    float minMoveTime;
    float maxMoveTime;
    float impulseThreshold;
    float timeScale;
    float timeScaleRampStart;
    float timeScaleRampEnd;
    float jointFrictionScale;
    float jointFrictionDent;
    float jointFrictionDentStart;
    float jointFrictionDentEnd;
    float jointFrictionDentScale;
    float contactFrictionScale;
    float contactFrictionDent;
    float contactFrictionDentStart;
    float contactFrictionDentEnd;
    float contactFrictionDentScale;
    bool enableCollision;
    bool selfCollision;
    bool comeToRest;
    bool linearTime;
    bool noImpact;
    bool worldConstraintsLocked;
    bool forcePushable;
    vxAFState current;
    vxAFState saved;
    bool fixedDensityBuoyancy;
    float liquidDensity;
    vxAFBody* masterBody;  // owned
    vxLCP* lcp;            // owned

private:
    // The game time of the solver's last failure report: at most one a second per figure.
    int lastLCPReportTime;

    // Every contact constraint ever made, reused from step to step; owned.
    vxList<vxAFConstraint_Contact*> contactPool;

    // Scratch of AuxiliaryForces, grown to the largest step and kept, so that a step allocates
    // nothing once the figure has reached its size.
    vxVecX auxResponses;
    vxList<int> auxResponseRows;
    vxMatX auxMatrix;
    vxVecX auxResult;
    vxVecX auxRhs;
    vxVecX auxLower;
    vxVecX auxUpper;
    vxList<int> auxBoxIndex;
    vxVecX auxRow;

    void SetupResponseStorage(int numRows);
    void BuildResponseMatrix(int numRows, bool useSymmetry);
    void BuildRhsAndBounds(int numRows, float invStep);

    // The time step's parts.
    float ScaledTimeStep(int timeStepMSec, float t) const;
    vxEntity* SetupCollisionForBody(vxAFBody* body) const;
    void SetupContactConstraints();
    void ApplyFriction(float timeStep, float t);
    void Integrate(float timeStep);
    void ClampContactVelocities();
    void CheckForCollisions(float timeStep);
    bool CollisionImpulse(float timeStep, vxAFBody* body, vxTraceResult& collision);
    bool TestIfAtRest(float timeStep);
    void PrintTimings(int endTimeMSec, int primaryRows, int auxiliaryRows) const;
    void TranslateWorldConstraints(const vxVec3& translation);
    void RotateWorldConstraints(const vxRotation& rotation);
    bool ValidBodyId(int id) const { return id >= 0 && id < bodies.Num(); }
};

#endif
