// The articulated-figure grammar: settings, body and constraint sections inside one pair of
// braces. Each record is appended with its defaults before its section is read, so a section
// that fails leaves what it read; the first failing section ends the parse.
#include "core/geometry/TraceModel.h"
#include "core/text/Lexer.h"
#include "framework/decls/DeclAF.h"
#include "framework/decls/DeclLocal.h"

namespace {

// Keywords match in any case, which is how "containedjoints" in ParseBody accepts the
// "containedJoints" of the default text.
bool Is(const vxToken& token, const char* keyword) { return vxStr::CompareNoCase(token.c_str(), keyword) == 0; }

// Insists on a quoted string and leaves out untouched on failure, so a default already stored
// there survives.
bool ReadString(vxLexer& src, vxStr& out) {
    vxToken token;
    if (!src.ExpectTokenType(TOKEN_STRING, 0, &token)) {
        return false;
    }
    out = token;
    return true;
}

// An integer that must be there: a number, or a "-" before one.
bool ReadInt(vxLexer& src, int& out) {
    // The peeks consume nothing, leaving sign and digits for ParseInt. On failure the offending
    // token is read only to be named in the message, and out keeps its value.
    vxToken token;
    if (!src.PeekTokenType(TOKEN_NUMBER, 0, &token) && !src.PeekTokenString("-")) {
        if (src.ReadToken(&token)) {
            src.Error("expected integer value, found '%s'", token.c_str());
        } else {
            src.Error("couldn't read expected integer");
        }
        return false;
    }
    out = src.ParseInt();
    return true;
}

// Turns the lexer's failure flag into a return value that fits the && chains of ReadShape. Unlike
// in ReadInt, out is overwritten even on failure.
bool ReadFloat(vxLexer& src, float& out) {
    bool failed = false;
    out = src.ParseFloat(&failed);
    return !failed;
}

// "a, b, c": a missing comma is reported and the numbers are read regardless.
void ReadLooseTriple(vxLexer& src, float* out) {
    // Returns nothing, so a body's friction line with a missing comma does not by itself end the
    // parse, unlike the lists read by ReadFloatList.
    out[0] = src.ParseFloat();
    src.ExpectTokenString(",");
    out[1] = src.ParseFloat();
    src.ExpectTokenString(",");
    out[2] = src.ParseFloat();
}

// "a, b, ..." where every comma must be there.
bool ReadFloatList(vxLexer& src, float* out, int count) {
    // Commas are wanted only between numbers, so three values need two. Values read before a
    // missing comma stay in out.
    for (int i = 0; i < count; i++) {
        if (i > 0 && !src.ExpectTokenString(",")) {
            return false;
        }
        out[i] = src.ParseFloat();
    }
    return true;
}

}  // namespace

bool vxDeclAF::Parse(const char* text, int textLength) {
    vxLexer src;
    // The file name and starting line let the lexer report errors at their place in the source
    // file.
    src.LoadMemory(text, textLength, GetFileName(), GetLineNum());
    src.SetFlags(DECL_LEXER_FLAGS);
    // Passes over the declaration's type and name, so the loop starts at the first section keyword
    // and a "}" seen there closes the figure.
    src.SkipUntilString("{");

    vxToken token;
    while (src.ReadToken(&token) && token != "}") {
        bool ok;
        // Sections take effect in text order. Records copy the figure's settings when they are
        // appended, so a settings section has to come before the bodies and constraints that are
        // to inherit from it.
        if (Is(token, "settings")) {
            ok = ParseSettings(src);
        } else if (Is(token, "body")) {
            ok = ParseBody(src);
        } else if (Is(token, "fixed")) {
            ok = ParseFixed(src);
        } else if (Is(token, "ballAndSocketJoint")) {
            ok = ParseBallAndSocketJoint(src);
        } else if (Is(token, "universalJoint")) {
            ok = ParseUniversalJoint(src);
        } else if (Is(token, "hinge")) {
            ok = ParseHinge(src);
        } else if (Is(token, "slider")) {
            ok = ParseSlider(src);
        } else if (Is(token, "spring")) {
            ok = ParseSpring(src);
        } else {
            src.Error("unknown keyword %s", token.c_str());
            return false;
        }
        if (!ok) {
            // Leaving here skips both the name checks and the reordering; the records read so far
            // stay in the lists.
            return false;
        }
    }
    // Runs after the last section, when both lists are complete, so a duplicate is found wherever
    // it appears in the text.
    CheckNames(src);

    // The loader expects the body on the model's origin first.
    for (int i = 0; i < bodies.Num(); i++) {
        // Only the first match moves, and it trades places with the first body instead of shifting
        // the rest: a, b, c with c on "origin" becomes c, b, a. Constraints refer to bodies by
        // name, so the swap does not disturb them.
        if (bodies[i]->joint == "origin") {
            if (i != 0) {
                vxDeclAFBody* first = bodies[0];
                bodies[0] = bodies[i];
                bodies[i] = first;
            }
            break;
        }
    }
    return true;
}

// Reported only: the figure still loads.
void vxDeclAF::CheckNames(vxLexer& src) const {
    // The inner index starts past the outer one, so each pair is compared once. Three bodies
    // sharing a name make three pairs and so three reports.
    for (int i = 0; i < bodies.Num(); i++) {
        for (int j = i + 1; j < bodies.Num(); j++) {
            if (bodies[i]->name == bodies[j]->name) {
                src.Error("two bodies with the same name \"%s\"", bodies[i]->name.c_str());
            }
        }
    }
    for (int i = 0; i < constraints.Num(); i++) {
        const vxDeclAFConstraint* c = constraints[i];
        for (int j = i + 1; j < constraints.Num(); j++) {
            if (c->name == constraints[j]->name) {
                src.Error("two constraints with the same name \"%s\"", c->name.c_str());
            }
        }
        // Leaving out the keyword does not in itself trip these checks, because SetDefault has
        // already filled in both ends.
        if (c->body1.Length() == 0) {
            src.Error("no valid body1 specified for constraint '%s'", c->name.c_str());
        }
        if (c->body2.Length() == 0) {
            src.Error("no valid body2 specified for constraint '%s'", c->name.c_str());
        }
    }
}

// Gathers the comma-separated words into one string for ContentsFromString. A word with no comma
// after it ends the list, so the next keyword stays in the lexer. The result replaces c instead of
// adding to it, and the return value is true in every case.
bool vxDeclAF::ParseContents(vxLexer& src, int& c) const {
    vxStr str;
    vxToken token;
    while (src.ReadToken(&token)) {
        str += token.c_str();
        if (!src.CheckTokenString(",")) {
            break;
        }
        // Keeps the words apart: "solid,corpse" splits into two names again, while "solidcorpse"
        // would match none.
        str += ",";
    }
    c = ContentsFromString(str.c_str());
    return true;
}

// Writes straight into the figure. A setting the text omits keeps its FreeData value, a second
// settings section changes only what it names, and values read before an error remain.
bool vxDeclAF::ParseSettings(vxLexer& src) {
    if (!src.ExpectTokenString("{")) {
        return false;
    }
    vxToken token;
    vxStr ignored;
    while (src.ReadToken(&token) && token != "}") {
        // These two are accepted and their values dropped, but a quoted string must still follow.
        if (Is(token, "mesh") || Is(token, "anim")) {
            if (!ReadString(src, ignored)) {
                return false;
            }
        } else if (Is(token, "model")) {
            if (!ReadString(src, model)) {
                return false;
            }
        } else if (Is(token, "skin")) {
            if (!ReadString(src, skin)) {
                return false;
            }
        } else if (Is(token, "friction")) {
            // Three numbers are required and the fourth is optional. "friction 0.01, 0.01, 0.8"
            // leaves the constraint friction at its earlier value, 0.5 after FreeData.
            if (!ReadFloatList(src, friction, 3)) {
                return false;
            }
            if (src.CheckTokenString(",")) {
                friction[3] = src.ParseFloat();
            }
        } else if (Is(token, "totalMass")) {
            totalMass = src.ParseFloat();
        } else if (Is(token, "suspendSpeed")) {
            if (!ReadFloatList(src, suspendSpeed, 4)) {
                return false;
            }
        } else if (Is(token, "noMoveTime")) {
            noMoveTime = src.ParseFloat();
        } else if (Is(token, "noMoveTranslation")) {
            noMoveTranslation = src.ParseFloat();
        } else if (Is(token, "noMoveRotation")) {
            noMoveRotation = src.ParseFloat();
        } else if (Is(token, "minMoveTime")) {
            minMoveTime = src.ParseFloat();
        } else if (Is(token, "maxMoveTime")) {
            maxMoveTime = src.ParseFloat();
        } else if (Is(token, "contents")) {
            ParseContents(src, contents);
        } else if (Is(token, "clipMask")) {
            ParseContents(src, clipMask);
        } else if (Is(token, "selfCollision")) {
            selfCollision = src.ParseInt() != 0;
        } else {
            src.Error("unknown token %s in settings", token.c_str());
            return false;
        }
    }
    return true;
}

namespace {

// "( v1, v2" of a shape; the caller reads what follows.
bool ReadShapeCorners(vxLexer& src, vxDeclAFBody* body) {
    // Each corner may take any vector form, joints included, so a shape can follow the model's
    // bones. The chain stops at the first piece that fails.
    return src.ExpectTokenString("(") && body->modelV1.Parse(src) && src.ExpectTokenString(",") &&
           body->modelV2.Parse(src);
}

// The most sides a trace model can give each shape: a cylinder of n sides has 3n edges (of 32),
// a cone n + 1 polygons (of 16); fewer than 3 make no solid.
const int MIN_SHAPE_SIDES = 3;
// Whole-number division rounds down: 32 / 3 gives 10 sides and 30 edges, where 11 sides would need
// 33.
const int MAX_CYLINDER_SIDES = MAX_TRACE_MODEL_EDGES / 3;
// The base takes one polygon, so 16 leaves 15 for the sides.
const int MAX_CONE_SIDES = MAX_TRACE_MODEL_POLYGONS - 1;

// A count out of range is corrected with a warning and the body is kept. A cylinder of 12 sides
// becomes 10, a count of -2 becomes 3, and one already in range passes silently.
void ClampSides(vxLexer& src, const char* shape, int maxSides, int& sides) {
    const int clamped = sides < MIN_SHAPE_SIDES ? MIN_SHAPE_SIDES : (sides > maxSides ? maxSides : sides);
    if (clamped != sides) {
        src.Warning("%s side count %d clamped to %d", shape, sides, clamped);
        sides = clamped;
    }
}

// Reads the shape's name and then its arguments into the body. modelKind is set before the
// arguments are read, so a failure part way leaves the new kind beside some of the old values.
bool ReadShape(vxLexer& src, vxDeclAFBody* body) {
    vxToken shape;
    if (!src.ExpectTokenType(TOKEN_NAME, 0, &shape)) {
        return false;
    }
    // The position in this array determines the stored kind: box 1, octahedron 2, dodecahedron 3.
    // Reordering it would change what the names mean, and 1 must stay the box that SetDefault
    // assumes.
    const char* const CORNER_SHAPES[] = {"box", "octahedron", "dodecahedron"};
    for (int i = 0; i < 3; i++) {
        if (Is(shape, CORNER_SHAPES[i])) {
            body->modelKind = 1 + i;
            return ReadShapeCorners(src, body) && src.ExpectTokenString(")");
        }
    }
    if (Is(shape, "cylinder") || Is(shape, "cone")) {
        // The two shapes differ only in their kind and in the largest side count they allow.
        const bool cylinder = Is(shape, "cylinder");
        body->modelKind = cylinder ? 4 : 5;
        if (!ReadShapeCorners(src, body) || !src.ExpectTokenString(",") || !ReadInt(src, body->modelSides)) {
            return false;
        }
        // Clamped as soon as it is read, so a body parsed from text never carries a side count its
        // shape cannot be built with.
        ClampSides(src, shape.c_str(), cylinder ? MAX_CYLINDER_SIDES : MAX_CONE_SIDES, body->modelSides);
        return src.ExpectTokenString(")");
    }
    if (Is(shape, "bone")) {
        // A bone takes a width, which may be fractional, where the cylinder and cone take a side
        // count.
        body->modelKind = 6;
        return ReadShapeCorners(src, body) && src.ExpectTokenString(",") && ReadFloat(src, body->modelWidth) &&
               src.ExpectTokenString(")");
    }
    if (Is(shape, "custom")) {
        src.Error("custom models not yet implemented");
        return false;
    }
    src.Error("unknown model type %s", shape.c_str());
    return false;
}

}  // namespace

// From the append onwards the figure owns the body, so the early returns need no delete;
// DeleteRecords frees it later. The defaults reflect the settings read up to this point.
bool vxDeclAF::ParseBody(vxLexer& src) {
    vxDeclAFBody* body = new vxDeclAFBody;
    body->SetDefault(this);
    bodies.Append(body);

    if (!ReadString(src, body->name) || !src.ExpectTokenString("{")) {
        return false;
    }
    // "world" is the name constraints use for the end that is not tied to a body, so a body called
    // that would be ambiguous. The test ignores case, and "World" is refused as well.
    if (vxStr::CompareNoCase(body->name.c_str(), "origin") == 0 ||
        vxStr::CompareNoCase(body->name.c_str(), "world") == 0) {
        src.Error("a body may not be named \"origin\" or \"world\"");
        return false;
    }

    // A separate flag is needed because SetDefault already put "origin" in the joint field, so the
    // field cannot show whether the text named one.
    bool hasJoint = false;
    vxToken token;
    while (src.ReadToken(&token) && token != "}") {
        if (Is(token, "model")) {
            if (!ReadShape(src, body)) {
                return false;
            }
        } else if (Is(token, "origin")) {
            if (!body->origin.Parse(src)) {
                return false;
            }
        } else if (Is(token, "angles")) {
            // Borrows the vector syntax to read three numbers in parentheses. The temporary goes
            // away and only its coordinates become the angles.
            vxDeclAFVector angles;
            if (!angles.Parse(src)) {
                return false;
            }
            body->angles = vxAngles(angles.value);
        } else if (Is(token, "joint")) {
            if (!ReadString(src, body->joint)) {
                return false;
            }
            hasJoint = true;
        } else if (Is(token, "mod")) {
            // The keyword token is reused for the value, which is harmless as the loop reads a new
            // one next. The word may be quoted or bare, and an unknown one means "orientation".
            if (!src.ExpectAnyToken(&token)) {
                return false;
            }
            body->mod = JointModFromString(token.c_str());
        } else if (Is(token, "density")) {
            body->density = src.ParseFloat();
        } else if (Is(token, "inertiaScale")) {
            // The nine numbers come row by row: index 5 goes to row 5 / 3 = 1, column 5 % 3 = 2.
            float m[9];
            src.Parse1DMatrix(9, m);
            for (int i = 0; i < 9; i++) {
                body->inertiaScale[i / 3][i % 3] = m[i];
            }
        } else if (Is(token, "friction")) {
            ReadLooseTriple(src, body->friction);
        } else if (Is(token, "contents")) {
            // Replaces the contents copied from the figure; the two are not combined.
            ParseContents(src, body->contents);
        } else if (Is(token, "clipMask")) {
            ParseContents(src, body->clipMask);
        } else if (Is(token, "selfCollision")) {
            body->selfCollision = src.ParseInt() != 0;
        } else if (Is(token, "containedjoints")) {
            if (!ReadString(src, body->containedJoints)) {
                return false;
            }
        } else if (Is(token, "frictionDirection")) {
            if (!body->frictionDirection.Parse(src)) {
                return false;
            }
        } else if (Is(token, "contactMotorDirection")) {
            if (!body->contactMotorDirection.Parse(src)) {
                return false;
            }
        } else {
            src.Error("unknown token %s in body", token.c_str());
            return false;
        }
    }
    // Checked at the end of the section so that the joint line may stand anywhere in it.
    if (!hasJoint) {
        src.Error("no joint set for body");
        return false;
    }
    // Added last because a clipMask line replaces the whole mask and would drop the bit. "solid,
    // corpse" ends as 1025 | 32 = 1057. ContentsToString has no name for this bit, so it does not
    // show in text made from the mask.
    body->clipMask |= AF_CONTENTS_MOVEABLECLIP;
    return true;
}

// The common start of the constraint sections. The list owns the record, and the pointer returned
// is for filling it in, not for deleting. On failure the record stays in the list as SetDefault
// made it, a universal joint called "noname".
vxDeclAFConstraint* vxDeclAF::BeginConstraint(vxLexer& src, int kind) {
    vxDeclAFConstraint* c = new vxDeclAFConstraint;
    c->SetDefault(this);
    constraints.Append(c);

    vxToken name;
    if (!src.ExpectTokenType(TOKEN_STRING, 0, &name) || !src.ExpectTokenString("{")) {
        return nullptr;
    }
    // Replaces the universal joint that SetDefault assumed; the kind and name are stored only once
    // the section is known to open properly.
    c->kind = kind;
    c->limit = DECLAF_LIMIT_NONE;
    c->name = name;
    // Overrides the friction that SetDefault took from the figure. A hinge without a friction line
    // therefore gets 0.5, whatever the settings say. The fixed section has no friction keyword.
    if (kind != DECLAF_CONSTRAINT_FIXED) {
        c->friction = 0.5f;
    }
    return c;
}

namespace {

// "body1" and "body2" take the next token even when it is not a quoted string.
// The axis and angles of a "conelimit" (one angle) or "pyramidlimit" (three); false on bad
// syntax. The caller sets the limit's kind once the whole limit has been read.
bool ReadJointLimit(vxLexer& src, bool pyramid, vxDeclAFConstraint* c) {
    // For "conelimit ( 0, 0, -1 ), 30" the axis goes to limitAxis and 30 to limitAngles[0], while
    // the other two angles stay as they were. A shaft after the angles is left for the caller.
    if (!c->limitAxis.Parse(src) || !src.ExpectTokenString(",")) {
        return false;
    }
    if (pyramid) {
        return ReadFloatList(src, c->limitAngles, 3);
    }
    c->limitAngles[0] = src.ParseFloat();
    return true;
}

// False means that the keyword is some other one, not that reading failed, and nothing has been
// consumed then. Callers can try this first and go on to their own keywords.
bool ReadBodyName(vxLexer& src, const vxToken& keyword, vxDeclAFConstraint* c) {
    if (!Is(keyword, "body1") && !Is(keyword, "body2")) {
        return false;
    }
    vxToken name;
    src.ExpectTokenType(TOKEN_STRING, 0, &name);
    (Is(keyword, "body1") ? c->body1 : c->body2) = name;
    return true;
}

}  // namespace

// A rigid link needs nothing but its two bodies, so any other keyword ends the parse.
bool vxDeclAF::ParseFixed(vxLexer& src) {
    vxDeclAFConstraint* c = BeginConstraint(src, DECLAF_CONSTRAINT_FIXED);
    if (!c) {
        return false;
    }
    vxToken token;
    while (src.ReadToken(&token) && token != "}") {
        if (!ReadBodyName(src, token, c)) {
            src.Error("unknown token %s in fixed", token.c_str());
            return false;
        }
    }
    return true;
}

bool vxDeclAF::ParseBallAndSocketJoint(vxLexer& src) {
    vxDeclAFConstraint* c = BeginConstraint(src, DECLAF_CONSTRAINT_BALLANDSOCKETJOINT);
    if (!c) {
        return false;
    }
    // Clears the (0, 0, -1) shaft of SetDefault. This joint gets a shaft only as part of a limit,
    // so one without a limit keeps zero.
    c->anchor.value.Zero();
    c->shafts[0].value.Zero();
    vxToken token;
    while (src.ReadToken(&token) && token != "}") {
        if (ReadBodyName(src, token, c)) {
            continue;
        }
        if (Is(token, "anchor")) {
            if (!c->anchor.Parse(src)) {
                return false;
            }
        } else if (Is(token, "conelimit") || Is(token, "pyramidlimit")) {
            const bool pyramid = Is(token, "pyramidlimit");
            // The whole line is axis, angle or angles, then shaft: "conelimit ( 0, 0, -1 ), 30, (
            // 0, 0, 1 )" puts the last vector in shafts[0].
            if (!ReadJointLimit(src, pyramid, c) || !src.ExpectTokenString(",") || !c->shafts[0].Parse(src)) {
                return false;
            }
            // Set only after the shaft has been read too, so a line that breaks off leaves the
            // limit at none.
            c->limit = pyramid ? DECLAF_LIMIT_PYRAMID : DECLAF_LIMIT_CONE;
        } else if (Is(token, "friction")) {
            c->friction = src.ParseFloat();
        } else {
            src.Error("unknown token %s in ball and socket joint", token.c_str());
            return false;
        }
    }
    return true;
}

bool vxDeclAF::ParseUniversalJoint(vxLexer& src) {
    vxDeclAFConstraint* c = BeginConstraint(src, DECLAF_CONSTRAINT_UNIVERSALJOINT);
    if (!c) {
        return false;
    }
    // The shafts must come from the text here, so the opposed pair that SetDefault provides is
    // cleared.
    c->anchor.value.Zero();
    c->shafts[0].value.Zero();
    c->shafts[1].value.Zero();
    vxToken token;
    while (src.ReadToken(&token) && token != "}") {
        if (ReadBodyName(src, token, c)) {
            continue;
        }
        if (Is(token, "anchor")) {
            if (!c->anchor.Parse(src)) {
                return false;
            }
        } else if (Is(token, "shafts")) {
            // Both shafts are given on one line with a comma between them; the first is kept even
            // if the second fails.
            if (!c->shafts[0].Parse(src) || !src.ExpectTokenString(",") || !c->shafts[1].Parse(src)) {
                return false;
            }
        } else if (Is(token, "conelimit") || Is(token, "pyramidlimit")) {
            const bool pyramid = Is(token, "pyramidlimit");
            // Unlike in the ball and socket joint, no shaft follows the angles, because the shafts
            // line supplies them.
            if (!ReadJointLimit(src, pyramid, c)) {
                return false;
            }
            c->limit = pyramid ? DECLAF_LIMIT_PYRAMID : DECLAF_LIMIT_CONE;
        } else if (Is(token, "friction")) {
            c->friction = src.ParseFloat();
        } else {
            src.Error("unknown token %s in universal joint", token.c_str());
            return false;
        }
    }
    return true;
}

bool vxDeclAF::ParseHinge(vxLexer& src) {
    vxDeclAFConstraint* c = BeginConstraint(src, DECLAF_CONSTRAINT_HINGE);
    if (!c) {
        return false;
    }
    // Drops the (1, 0, 0) axis of SetDefault, so a nonzero axis on a parsed hinge came from its
    // own text.
    c->anchor.value.Zero();
    c->axis.value.Zero();
    vxToken token;
    while (src.ReadToken(&token) && token != "}") {
        if (ReadBodyName(src, token, c)) {
            continue;
        }
        if (Is(token, "anchor")) {
            if (!c->anchor.Parse(src)) {
                return false;
            }
        } else if (Is(token, "axis")) {
            if (!c->axis.Parse(src)) {
                return false;
            }
        } else if (Is(token, "limit")) {
            // A hinge turns about its own axis, so its limit is three numbers with no vector and
            // limitAxis is not touched.
            if (!ReadFloatList(src, c->limitAngles, 3)) {
                return false;
            }
            // The cone value only marks that a limit is present; hinges have no cone and pyramid
            // variants in this grammar.
            c->limit = DECLAF_LIMIT_CONE;
        } else if (Is(token, "friction")) {
            c->friction = src.ParseFloat();
        } else {
            src.Error("unknown token %s in hinge", token.c_str());
            return false;
        }
    }
    return true;
}

// The axis is not cleared as it is for a hinge, so a slider with no axis line slides along the
// default (1, 0, 0). There is no anchor keyword.
bool vxDeclAF::ParseSlider(vxLexer& src) {
    vxDeclAFConstraint* c = BeginConstraint(src, DECLAF_CONSTRAINT_SLIDER);
    if (!c) {
        return false;
    }
    vxToken token;
    while (src.ReadToken(&token) && token != "}") {
        if (ReadBodyName(src, token, c)) {
            continue;
        }
        if (Is(token, "axis")) {
            if (!c->axis.Parse(src)) {
                return false;
            }
        } else if (Is(token, "friction")) {
            c->friction = src.ParseFloat();
        } else {
            src.Error("unknown token %s in slider", token.c_str());
            return false;
        }
    }
    return true;
}

bool vxDeclAF::ParseSpring(vxLexer& src) {
    vxDeclAFConstraint* c = BeginConstraint(src, DECLAF_CONSTRAINT_SPRING);
    if (!c) {
        return false;
    }
    // Ties each plain number's keyword to its field in this record, so a new one needs only
    // another row. The pointers hold for the whole loop because the record is on the heap. Values
    // the text omits stay at zero, except friction at 0.5.
    struct vxSpringValue {
        const char* keyword;
        float* field;
    } const values[] = {{"friction", &c->friction},  {"stretch", &c->stretch},       {"compress", &c->compress},
                        {"damping", &c->damping},    {"restLength", &c->restLength}, {"minLength", &c->minLength},
                        {"maxLength", &c->maxLength}};
    vxToken token;
    while (src.ReadToken(&token) && token != "}") {
        if (ReadBodyName(src, token, c)) {
            continue;
        }
        // Anchors are vectors and can fail to parse, so they are handled apart from the table of
        // floats. "anchor1" is stored in the anchor field that the other joints share.
        if (Is(token, "anchor1") || Is(token, "anchor2")) {
            if (!(Is(token, "anchor1") ? c->anchor : c->anchor2).Parse(src)) {
                return false;
            }
            continue;
        }
        // Tells a finished table search from a match, so the error below is raised only for a
        // keyword that is neither a body, an anchor nor a listed value.
        bool known = false;
        for (const vxSpringValue& v : values) {
            if (Is(token, v.keyword)) {
                *v.field = src.ParseFloat();
                known = true;
                break;
            }
        }
        if (!known) {
            src.Error("unknown token %s in spring", token.c_str());
            return false;
        }
    }
    return true;
}
