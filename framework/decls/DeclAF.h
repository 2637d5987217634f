// Articulated figures: the rigid bodies bound to the joints of an animated model, the
// constraints between them and the figure-wide settings that the game's figure loader builds
// its physics from. Vectors may name joints; the loader resolves them against a model frame
// before each use. The text can be rebuilt from the data and saved for a figure editor.
#ifndef VX_FRAMEWORK_DECLS_DECLAF_H
#define VX_FRAMEWORK_DECLS_DECLAF_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "framework/decls/DeclManager.h"

class vxFile;
class vxLexer;

// Looks a joint up in a model frame; the model and the frame are the caller's, passed through.
typedef bool (*vxGetJointTransform)(void* model, const void* frame, const char* jointName, vxVec3& origin,
                                    vxMat3& axis);

enum declAFVectorKind_t { VEC_COORDS = 0, VEC_JOINT = 1, VEC_BONECENTER = 2, VEC_BONEDIR = 3 };

enum declAFJointMod_t { DECLAF_JOINTMOD_AXIS = 0, DECLAF_JOINTMOD_ORIGIN = 1, DECLAF_JOINTMOD_BOTH = 2 };

enum declAFConstraintType_t {
    DECLAF_CONSTRAINT_INVALID = 0,
    DECLAF_CONSTRAINT_FIXED = 1,
    DECLAF_CONSTRAINT_BALLANDSOCKETJOINT = 2,
    DECLAF_CONSTRAINT_UNIVERSALJOINT = 3,
    DECLAF_CONSTRAINT_HINGE = 4,
    DECLAF_CONSTRAINT_SLIDER = 5,
    DECLAF_CONSTRAINT_SPRING = 6
};

enum declAFLimit_t { DECLAF_LIMIT_NONE = -1, DECLAF_LIMIT_CONE = 0, DECLAF_LIMIT_PYRAMID = 1 };

// Contents bits the figure text names, and the one every body's clip mask gets.
const int AF_CONTENTS_SOLID = 1;
const int AF_CONTENTS_PLAYERCLIP = 8;
const int AF_CONTENTS_MONSTERCLIP = 16;
const int AF_CONTENTS_MOVEABLECLIP = 32;
const int AF_CONTENTS_BODY = 256;
const int AF_CONTENTS_CORPSE = 1024;

class vxDeclAFVector {
public:
    int kind = VEC_COORDS;
    vxStr joint1;
    vxStr joint2;
    vxVec3 value = vxVec3(0.0f, 0.0f, 0.0f);
    bool negate = false;

    bool Parse(vxLexer& src);
    bool Resolve(const char* declName, vxGetJointTransform GetJointTransform, const void* frame, void* model);
    bool Write(vxFile* f) const;
    const char* ToString(vxStr& str, int precision = 8) const;

private:
    // The coordinates as written; a negated coordinate vector is negated once, on its first
    // resolution, so resolving again keeps the sign and the writer still writes the text's form.
    vxVec3 Written() const { return negatedInPlace ? -value : value; }
    bool negatedInPlace = false;
};

class vxDeclAF;

class vxDeclAFBody {
public:
    vxStr name;
    vxStr joint;
    int mod = 0;
    int modelKind = 0;
    vxDeclAFVector modelV1;
    vxDeclAFVector modelV2;
    int modelSides = 0;
    float modelWidth = 0.0f;
    float density = 0.0f;
    vxDeclAFVector origin;
    vxAngles angles = vxAngles(0.0f, 0.0f, 0.0f);
    int contents = 0;
    int clipMask = 0;
    bool selfCollision = false;
    vxMat3 inertiaScale;
    float friction[3] = {0.0f, 0.0f, 0.0f};  // linear, angular, contact
    vxStr containedJoints;
    vxDeclAFVector frictionDirection;
    vxDeclAFVector contactMotorDirection;

    vxDeclAFBody();
    // The defaults of a new body, friction and collision from the figure's settings now.
    void SetDefault(const vxDeclAF* file);
};

class vxDeclAFConstraint {
public:
    vxStr name;
    vxStr body1;
    vxStr body2;
    int kind = DECLAF_CONSTRAINT_INVALID;
    float friction = 0.0f;
    float stretch = 0.0f;
    float compress = 0.0f;
    float damping = 0.0f;
    float restLength = 0.0f;
    float minLength = 0.0f;
    float maxLength = 0.0f;
    vxDeclAFVector anchor;
    vxDeclAFVector anchor2;
    vxDeclAFVector shafts[2];
    vxDeclAFVector axis;
    int limit = 0;
    vxDeclAFVector limitAxis;
    float limitAngles[3] = {0.0f, 0.0f, 0.0f};

    // A universal joint from the figure's first body (or the world) to the world.
    void SetDefault(const vxDeclAF* file);
};

class vxDeclAF : public vxDecl {
public:
    vxDeclAF();
    ~vxDeclAF() override;
    vxDeclAF(const vxDeclAF&) = delete;
    vxDeclAF& operator=(const vxDeclAF&) = delete;

    const char* DefaultDefinition() const override;
    bool Parse(const char* text, int textLength) override;
    void FreeData() override;
    size_t Size() const override { return sizeof(vxDeclAF); }

    // Computes the joint-based vectors from the model's joints in the frame; always true.
    virtual bool ResolveVectors(vxGetJointTransform GetJointTransform, const void* frame, void* model);

    // The figure's text from its data; false (text unchanged) for a constraint of no kind.
    bool RebuildText();
    // Rebuilds the text and writes it into the source file; true only when both succeeded.
    bool Save();

    void AddBody(const char* name);
    void AddConstraint(const char* name);
    void RenameBody(const char* oldName, const char* newName);
    void RenameConstraint(const char* oldName, const char* newName);
    void DeleteBody(const char* name);
    void DeleteConstraint(const char* name);

    static int ContentsFromString(const char* str);
    static const char* ContentsToString(int contents, vxStr& str);
    static int JointModFromString(const char* str);
    static const char* JointModToString(int jointMod);

    bool modified = false;
    vxStr model;
    vxStr skin;
    // Linear, angular and contact friction of bodies, then that of constraints.
    float friction[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float totalMass = 0.0f;
    float suspendSpeed[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float noMoveTime = 0.0f;
    float noMoveTranslation = 0.0f;
    float noMoveRotation = 0.0f;
    float minMoveTime = 0.0f;
    float maxMoveTime = 0.0f;
    int contents = 0;
    int clipMask = 0;
    bool selfCollision = false;
    vxList<vxDeclAFBody*> bodies;
    vxList<vxDeclAFConstraint*> constraints;

private:
    void DeleteRecords();
    bool ParseContents(vxLexer& src, int& c) const;
    bool ParseSettings(vxLexer& src);
    bool ParseBody(vxLexer& src);
    bool ParseFixed(vxLexer& src);
    bool ParseBallAndSocketJoint(vxLexer& src);
    bool ParseUniversalJoint(vxLexer& src);
    bool ParseHinge(vxLexer& src);
    bool ParseSlider(vxLexer& src);
    bool ParseSpring(vxLexer& src);
    // A new record of the kind, appended; false when its name or its "{" is missing.
    vxDeclAFConstraint* BeginConstraint(vxLexer& src, int kind);
    void CheckNames(vxLexer& src) const;

    bool WriteSettings(vxFile* f) const;
    bool WriteBody(vxFile* f, const vxDeclAFBody& body) const;
    bool WriteConstraint(vxFile* f, const vxDeclAFConstraint& c) const;
};

#endif
