// Articulated figures: the records and their defaults, the vector forms (coordinates or joints
// of the model) with their parsing, resolution and text, and the contents and joint-modifier
// names. The grammar is in DeclAFParse.cpp, the writer and the editing in DeclAFWrite.cpp.
#include "framework/decls/DeclAF.h"

#include <cstring>

#include "core/text/Lexer.h"
#include "framework/Common.h"
#include "framework/files/File.h"

// ---------------------------------------------------------------------------------------------
// Vectors

bool vxDeclAFVector::Parse(vxLexer& src) {
    vxToken token;
    if (!src.ReadToken(&token)) {
        return false;
    }
    // The sign is its own token ahead of any form, so -joint( "a" ) and -( 1, 2, 3 ) both work. It
    // is only recorded here: value keeps the unsigned coordinates until Resolve.
    negate = token == "-";
    if (negate && !src.ReadToken(&token)) {
        return false;
    }
    // Fresh text brings fresh coordinates. A flag left over from an earlier resolution would make
    // Written() flip their sign.
    negatedInPlace = false;
    // A missing piece inside a form is the lexer's report; the vector keeps what was read.
    if (token == "(") {
        kind = VEC_COORDS;
        value.x = src.ParseFloat();
        src.ExpectTokenString(",");
        value.y = src.ParseFloat();
        src.ExpectTokenString(",");
        value.z = src.ParseFloat();
        src.ExpectTokenString(")");
    } else if (token == "joint") {
        // The joint forms store only names; value means nothing for them until Resolve has seen a
        // model frame.
        kind = VEC_JOINT;
        src.ExpectTokenString("(");
        src.ExpectAnyToken(&token);
        joint1 = token;
        src.ExpectTokenString(")");
    } else if (token == "bonecenter" || token == "bonedir") {
        // Both forms share one syntax and differ only in Resolve, which takes the midpoint for one
        // and the difference for the other.
        kind = token == "bonecenter" ? VEC_BONECENTER : VEC_BONEDIR;
        src.ExpectTokenString("(");
        src.ExpectAnyToken(&token);
        joint1 = token;
        src.ExpectTokenString(",");
        src.ExpectAnyToken(&token);
        joint2 = token;
        src.ExpectTokenString(")");
    } else {
        src.Error("unknown token %s in vector", token.c_str());
        return false;
    }
    return true;
}

namespace {

// Looks up one joint for Resolve. An unknown joint is a warning, not a failure, and counts as (0,
// 0, 0), so the rest of the figure still resolves. The form name serves only the message.
vxVec3 JointOrigin(const vxStr& joint, const char* form, const char* declName, vxGetJointTransform GetJointTransform,
                   const void* frame, void* model) {
    vxVec3 origin(0.0f, 0.0f, 0.0f);
    vxMat3 axis;
    if (!GetJointTransform(model, frame, joint.c_str(), origin, axis)) {
        common->Warning("invalid joint %s in %s() in '%s'", joint.c_str(), form, declName);
        // Discards whatever the callback may have stored before it reported failure.
        origin.Zero();
    }
    return origin;
}

}  // namespace

// The joint forms are worked out afresh from the names on each call, so the same vector can be
// resolved against one frame after another. The result replaces value.
bool vxDeclAFVector::Resolve(const char* declName, vxGetJointTransform GetJointTransform, const void* frame,
                             void* model) {
    switch (kind) {
        case VEC_JOINT: value = JointOrigin(joint1, "joint", declName, GetJointTransform, frame, model); break;
        case VEC_BONECENTER: {
            const vxVec3 a = JointOrigin(joint1, "bonecenter", declName, GetJointTransform, frame, model);
            const vxVec3 b = JointOrigin(joint2, "bonecenter", declName, GetJointTransform, frame, model);
            // Joints at (0, 0, 10) and (0, 0, 30) give (0, 0, 20).
            value = (a + b) * 0.5f;
            break;
        }
        case VEC_BONEDIR: {
            const vxVec3 a = JointOrigin(joint1, "bonedir", declName, GetJointTransform, frame, model);
            const vxVec3 b = JointOrigin(joint2, "bonedir", declName, GetJointTransform, frame, model);
            // Points from joint1 to joint2 and keeps the distance as its length: (0, 0, 10) to (0,
            // 0, 30) gives (0, 0, 20), not a unit vector.
            value = b - a;
            break;
        }
        default:
            // For coordinates value is both input and result, so the flag limits the flip to one.
            // This case returns by itself because the shared negation below would flip the sign
            // again on every call.
            if (negate && !negatedInPlace) {
                value = -value;
                negatedInPlace = true;
            }
            return true;
    }
    // Reached only by the joint forms, whose value was just recomputed, so negating on each call
    // cannot pile up.
    if (negate) {
        value = -value;
    }
    return true;
}

// Joint forms go out by name, never as the position last resolved, so the saved text still follows
// the model.
bool vxDeclAFVector::Write(vxFile* f) const {
    if (negate) {
        f->WriteFloatString("-");
    }
    switch (kind) {
        case VEC_JOINT: f->WriteFloatString("joint( \"%s\" )", joint1.c_str()); break;
        case VEC_BONECENTER: f->WriteFloatString("bonecenter( \"%s\", \"%s\" )", joint1.c_str(), joint2.c_str()); break;
        case VEC_BONEDIR: f->WriteFloatString("bonedir( \"%s\", \"%s\" )", joint1.c_str(), joint2.c_str()); break;
        default: {
            // The sign is already written, so the coordinates must be the unflipped ones: after
            // resolving -( 1, 2, 3 ), value is (-1, -2, -3) but the text gets 1, 2, 3 again.
            const vxVec3 v = Written();
            f->WriteFloatString("( %f, %f, %f )", v.x, v.y, v.z);
            break;
        }
    }
    return true;
}

// The returned pointer is str's own buffer and lasts only as long as str is left unchanged. The
// precision affects coordinates alone.
const char* vxDeclAFVector::ToString(vxStr& str, int precision) const {
    switch (kind) {
        case VEC_JOINT: vxStr::Format(str, "joint( \"%s\" )", joint1.c_str()); break;
        case VEC_BONECENTER: vxStr::Format(str, "bonecenter( \"%s\", \"%s\" )", joint1.c_str(), joint2.c_str()); break;
        case VEC_BONEDIR: vxStr::Format(str, "bonedir( \"%s\", \"%s\" )", joint1.c_str(), joint2.c_str()); break;
        default: {
            char format[64];
            // Builds the format in a first pass, where each doubled percent becomes a single one:
            // precision 8 yields "( %.8f, %.8f, %.8f )" for the second pass.
            vxStr::snPrintf(format, sizeof(format), "( %%.%df, %%.%df, %%.%df )", precision, precision, precision);
            const vxVec3 v = Written();
            vxStr::Format(str, format, v.x, v.y, v.z);
            break;
        }
    }
    if (negate) {
        vxStr negated("-");
        negated += str.c_str();
        str = negated;
    }
    return str.c_str();
}

// ---------------------------------------------------------------------------------------------
// Records

vxDeclAFBody::vxDeclAFBody() { inertiaScale.Zero(); }

// Copies the figure's settings as they stand at the call, so later changes to them do not reach
// this body. It expects a newly built record: the vectors' negate flags are not reset.
void vxDeclAFBody::SetDefault(const vxDeclAF* file) {
    name = "noname";
    joint = "origin";
    mod = DECLAF_JOINTMOD_AXIS;
    modelKind = 1;  // a box
    modelV1.kind = VEC_COORDS;
    modelV1.value.Set(-10.0f, -10.0f, -10.0f);
    modelV2.kind = VEC_COORDS;
    modelV2.value.Set(10.0f, 10.0f, 10.0f);
    modelSides = 3;
    modelWidth = 0.0f;
    density = 0.2f;
    origin.value.Zero();
    angles.Set(0.0f, 0.0f, 0.0f);
    contents = file->contents;
    clipMask = file->clipMask;
    selfCollision = file->selfCollision;
    inertiaScale.Identity();
    // The figure's fourth friction value belongs to constraints and is left out.
    for (int i = 0; i < 3; i++) {
        friction[i] = file->friction[i];
    }
    containedJoints = "*origin";
    frictionDirection.value.Zero();
    contactMotorDirection.value.Zero();
}

// Like the body's defaults, this depends on what the figure holds at the call, both its bodies and
// its friction.
void vxDeclAFConstraint::SetDefault(const vxDeclAF* file) {
    name = "noname";
    // The name is copied, not linked. With bodies "hips" and "chest" a new constraint starts as
    // "hips" to "world"; with no bodies both ends are "world".
    body1 = file->bodies.Num() ? file->bodies[0]->name : vxStr("world");
    body2 = "world";
    kind = DECLAF_CONSTRAINT_UNIVERSALJOINT;
    friction = file->friction[3];
    stretch = compress = damping = restLength = minLength = maxLength = 0.0f;
    anchor.value.Zero();
    anchor2.value.Zero();
    shafts[0].value.Set(0.0f, 0.0f, -1.0f);
    shafts[1].value.Set(0.0f, 0.0f, 1.0f);
    axis.value.Set(1.0f, 0.0f, 0.0f);
    // No limit has to be set explicitly, since zero is the cone limit.
    limit = DECLAF_LIMIT_NONE;
    limitAxis.value.Set(0.0f, 0.0f, -1.0f);
    limitAngles[0] = limitAngles[1] = limitAngles[2] = 0.0f;
}

// ---------------------------------------------------------------------------------------------
// The declaration

vxDeclAF::vxDeclAF() {
    // Granularity is set before anything is appended. FreeData then supplies the starting values;
    // its deletion step finds both lists empty.
    bodies.SetGranularity(16);
    constraints.SetGranularity(16);
    FreeData();
}

vxDeclAF::~vxDeclAF() { DeleteRecords(); }

// The figure owns its records through plain pointers, so each is deleted before the lists are
// emptied. Pointers to bodies or constraints held elsewhere are dangling after this.
void vxDeclAF::DeleteRecords() {
    for (int i = 0; i < bodies.Num(); i++) {
        delete bodies[i];
    }
    for (int i = 0; i < constraints.Num(); i++) {
        delete constraints[i];
    }
    bodies.Clear();
    constraints.Clear();
}

// The model and the skin outlive a parse.
void vxDeclAF::FreeData() {
    // These values match the settings in DefaultDefinition. Parse assigns only the settings it
    // meets and appends to the lists without emptying them, so this has to run before a figure is
    // parsed again.
    modified = false;
    friction[0] = 0.01f;
    friction[1] = 0.01f;
    friction[2] = 0.8f;
    friction[3] = 0.5f;
    totalMass = -1.0f;
    suspendSpeed[0] = 20.0f;
    suspendSpeed[1] = 30.0f;
    suspendSpeed[2] = 40.0f;
    suspendSpeed[3] = 60.0f;
    noMoveTime = 1.0f;
    noMoveTranslation = 10.0f;
    noMoveRotation = 10.0f;
    minMoveTime = -1.0f;
    maxMoveTime = -1.0f;
    contents = AF_CONTENTS_CORPSE;
    clipMask = AF_CONTENTS_SOLID | AF_CONTENTS_CORPSE;
    selfCollision = true;
    DeleteRecords();
}

// Has to be acceptable to Parse itself. The body names its joint because ParseBody rejects one
// that does not.
const char* vxDeclAF::DefaultDefinition() const {
    return "{\n"
           "\tsettings {\n"
           "\t\tmodel \"\"\n"
           "\t\tskin \"\"\n"
           "\t\tfriction 0.01, 0.01, 0.8, 0.5\n"
           "\t\tsuspendSpeed 20, 30, 40, 60\n"
           "\t\tnoMoveTime 1\n"
           "\t\tnoMoveTranslation 10\n"
           "\t\tnoMoveRotation 10\n"
           "\t\tminMoveTime -1\n"
           "\t\tmaxMoveTime -1\n"
           "\t\ttotalMass -1\n"
           "\t\tcontents corpse\n"
           "\t\tclipMask solid, corpse\n"
           "\t\tselfCollision 1\n"
           "\t}\n"
           "\tbody \"body\" {\n"
           "\t\tjoint \"origin\"\n"
           "\t\tmod orientation\n"
           "\t\tmodel box( ( -10, -10, -10 ), ( 10, 10, 10 ) )\n"
           "\t\torigin ( 0, 0, 0 )\n"
           "\t\tdensity 0.2\n"
           "\t\tfriction 0.01, 0.01, 0.8\n"
           "\t\tcontents corpse\n"
           "\t\tclipMask solid, corpse\n"
           "\t\tselfCollision 1\n"
           "\t\tcontainedJoints \"*origin\"\n"
           "\t}\n"
           "}\n";
}

// Individual results are not checked, as a missing joint is only warned about and resolves to
// zero. A vector field added to either record must be added here too, or its joint forms never get
// a value.
bool vxDeclAF::ResolveVectors(vxGetJointTransform GetJointTransform, const void* frame, void* model) {
    const char* name = GetName();
    for (int i = 0; i < bodies.Num(); i++) {
        vxDeclAFBody* body = bodies[i];
        body->modelV1.Resolve(name, GetJointTransform, frame, model);
        body->modelV2.Resolve(name, GetJointTransform, frame, model);
        body->origin.Resolve(name, GetJointTransform, frame, model);
        body->frictionDirection.Resolve(name, GetJointTransform, frame, model);
        body->contactMotorDirection.Resolve(name, GetJointTransform, frame, model);
    }
    for (int i = 0; i < constraints.Num(); i++) {
        vxDeclAFConstraint* c = constraints[i];
        c->anchor.Resolve(name, GetJointTransform, frame, model);
        c->anchor2.Resolve(name, GetJointTransform, frame, model);
        c->shafts[0].Resolve(name, GetJointTransform, frame, model);
        c->shafts[1].Resolve(name, GetJointTransform, frame, model);
        c->axis.Resolve(name, GetJointTransform, frame, model);
        c->limitAxis.Resolve(name, GetJointTransform, frame, model);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Names

namespace {

// One table serves both directions, so a name that can be read can also be written.
struct vxContentsName {
    const char* name;
    int bit;
};

// In the order the writer names them.
const vxContentsName CONTENTS_NAMES[] = {{"solid", AF_CONTENTS_SOLID},
                                         {"body", AF_CONTENTS_BODY},
                                         {"corpse", AF_CONTENTS_CORPSE},
                                         {"playerclip", AF_CONTENTS_PLAYERCLIP},
                                         {"monsterclip", AF_CONTENTS_MONSTERCLIP}};

}  // namespace

// Words add up: "solid, corpse" gives 1 | 1024 = 1025. "none" drops what came before it, so
// "solid, none, body" gives 256. An unknown word ends the reading without a report and keeps the
// bits so far.
int vxDeclAF::ContentsFromString(const char* str) {
    vxLexer src;
    src.LoadMemory(str, static_cast<int>(strlen(str)), "vxDeclAF::ContentsFromString");
    src.SetFlags(0);
    int c = 0;
    vxToken token;
    while (src.ReadToken(&token)) {
        if (vxStr::CompareNoCase(token.c_str(), "none") == 0) {
            c = 0;
            continue;
        }
        if (token == ",") {
            continue;
        }
        bool known = false;
        for (const vxContentsName& entry : CONTENTS_NAMES) {
            if (vxStr::CompareNoCase(token.c_str(), entry.name) == 0) {
                c |= entry.bit;
                known = true;
                break;
            }
        }
        if (!known) {
            break;
        }
    }
    return c;
}

// The order is the table's, not that of the original text: "corpse, solid" comes back as "solid,
// corpse". Bits without a table entry are left out, so AF_CONTENTS_MOVEABLECLIP alone reads
// "none".
const char* vxDeclAF::ContentsToString(int contents, vxStr& str) {
    str = "";
    for (const vxContentsName& entry : CONTENTS_NAMES) {
        if (contents & entry.bit) {
            if (str.Length()) {
                str += ", ";
            }
            str += entry.name;
        }
    }
    if (str.Length() == 0) {
        str = "none";
    }
    return str.c_str();
}

// Anything but the two names tested, "orientation" included, means the axis alone; no error is
// raised for an unknown word.
int vxDeclAF::JointModFromString(const char* str) {
    if (vxStr::CompareNoCase(str, "position") == 0) {
        return DECLAF_JOINTMOD_ORIGIN;
    }
    if (vxStr::CompareNoCase(str, "both") == 0) {
        return DECLAF_JOINTMOD_BOTH;
    }
    return DECLAF_JOINTMOD_AXIS;
}

// The inverse of JointModFromString, with the same fallback, so a name written here reads back as
// the same value.
const char* vxDeclAF::JointModToString(int jointMod) {
    switch (jointMod) {
        case DECLAF_JOINTMOD_ORIGIN: return "position";
        case DECLAF_JOINTMOD_BOTH: return "both";
        default: return "orientation";
    }
}
