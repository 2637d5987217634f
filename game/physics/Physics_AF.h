// Articulated figures: rigid bodies tied by constraints. The constraints that link the bodies
// into trees (primary constraints) are solved exactly in linear time by a sparse factorisation
// of each tree; every other constraint, the contacts and the frictions (auxiliary constraints)
// form one bounded LCP whose matrix is built from the trees' responses to unit row forces.
// The sources are split by part: bodies, the constraint base and joints, contacts, the tree
// solver, and the figure's force steps.
#ifndef VX_GAME_PHYSICS_PHYSICS_AF_H
#define VX_GAME_PHYSICS_PHYSICS_AF_H

#include "collision/CollisionModel.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/MatX.h"
#include "core/math/Matrix.h"
#include "core/math/VecX.h"
#include "core/math/Vector.h"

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
    // Limits each correction term to +-256 per step.
    void ClampErrors();
    // Rows 0 to 2 pinning anchor1 (body-1 space) to anchor2 (body-2 or world space).
    void EvaluateAnchorRows(const vxVec3& anchor1, const vxVec3& anchor2, float invTimeStep);
    // The body the body-2 quantities are read back with: body 2, else the figure's master body.
    vxAFBody* ReferenceBody() const;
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

// Pins one anchor point of body 1 to one of body 2 (or the world); rotation stays free.
class vxAFConstraint_BallAndSocketJoint : public vxAFConstraint {
public:
    vxAFConstraint_BallAndSocketJoint(const vxStr& name, vxAFBody* body1, vxAFBody* body2);

    void SetAnchor(const vxVec3& worldPosition);
    vxVec3 GetAnchor() const;
    void SetFriction(float f) { friction = f; }
    float GetFriction() const;

    void DebugDraw() override;
    void GetForce(vxAFBody* body, vxVec6& force) override;
    void Translate(const vxVec3& translation) override;
    void Rotate(const vxRotation& rotation) override;
    void GetCenter(vxVec3& center) override;
    void Save(vxSaveGame* savefile) const override;
    void Restore(vxRestoreGame* savefile) override;
    void Evaluate(float invTimeStep) override;

    vxVec3 anchor1;  // body-1 space
    vxVec3 anchor2;  // body-2 space, else world space
    float friction;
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

// The articulated figure as far as its solver steps reach: the lists of bodies, constraints and
// trees the steps walk, the friction scales the constraints read, the LCP and its scratch.
class vxPhysics_AF {
public:
    vxPhysics_AF();
    ~vxPhysics_AF();

    vxPhysics_AF(const vxPhysics_AF&) = delete;
    vxPhysics_AF& operator=(const vxPhysics_AF&) = delete;

    void SetSelf(vxEntity* e) { self = e; }
    vxAFBody* GetMasterBody() const { return masterBody; }
    float GetJointFrictionScale() const;
    float GetContactFrictionScale() const;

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
    vxList<vxAFConstraint_Contact*> contactConstraints;
    bool changedAF;
    float jointFrictionScale;
    float jointFrictionDentScale;
    float contactFrictionScale;
    float contactFrictionDentScale;
    vxAFBody* masterBody;  // owned
    vxLCP* lcp;            // owned
    vxEntity* self;
    vxPhysics_Liquid* water;  // the liquid the figure is in, if any

private:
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
};

#endif
