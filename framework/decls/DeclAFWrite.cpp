// The articulated-figure writer and the figure editor's operations: the data written back in
// the grammar the parser reads, the text saved into its file, and bodies and constraints
// added, renamed and deleted in memory.
#include "core/lib/Heap.h"
#include "framework/decls/DeclAF.h"
#include "framework/files/File.h"

namespace {

bool SameName(const vxStr& a, const char* b) { return vxStr::CompareNoCase(a.c_str(), b) == 0; }

void WriteLine(vxFile* f, const char* label, const vxDeclAFVector& v) {
    f->WriteFloatString("%s", label);
    v.Write(f);
    f->WriteFloatString("\n");
}

}  // namespace

bool vxDeclAF::WriteSettings(vxFile* f) const {
    vxStr str;
    f->WriteFloatString("\nsettings {\n");
    f->WriteFloatString("\tmodel \"%s\"\n", model.c_str());
    f->WriteFloatString("\tskin \"%s\"\n", skin.c_str());
    f->WriteFloatString("\tfriction %f, %f, %f, %f\n", friction[0], friction[1], friction[2], friction[3]);
    f->WriteFloatString("\tsuspendSpeed %f, %f, %f, %f\n", suspendSpeed[0], suspendSpeed[1], suspendSpeed[2],
                        suspendSpeed[3]);
    f->WriteFloatString("\tnoMoveTime %f\n", noMoveTime);
    f->WriteFloatString("\tnoMoveTranslation %f\n", noMoveTranslation);
    f->WriteFloatString("\tnoMoveRotation %f\n", noMoveRotation);
    f->WriteFloatString("\tminMoveTime %f\n", minMoveTime);
    f->WriteFloatString("\tmaxMoveTime %f\n", maxMoveTime);
    f->WriteFloatString("\ttotalMass %f\n", totalMass);
    f->WriteFloatString("\tcontents %s\n", ContentsToString(contents, str));
    f->WriteFloatString("\tclipMask %s\n", ContentsToString(clipMask, str));
    f->WriteFloatString("\tselfCollision %d\n", selfCollision);
    f->WriteFloatString("}\n");
    return true;
}

bool vxDeclAF::WriteBody(vxFile* f, const vxDeclAFBody& body) const {
    static const char* const SHAPE_WORDS[] = {"box", "octahedron", "dodecahedron", "cylinder", "cone", "bone"};
    vxStr str;
    f->WriteFloatString("\nbody \"%s\" {\n", body.name.c_str());
    f->WriteFloatString("\tjoint \"%s\"\n", body.joint.c_str());
    f->WriteFloatString("\tmod %s\n", JointModToString(body.mod));
    if (body.modelKind >= 1 && body.modelKind <= 6) {
        f->WriteFloatString("\tmodel %s( ", SHAPE_WORDS[body.modelKind - 1]);
        body.modelV1.Write(f);
        f->WriteFloatString(", ");
        body.modelV2.Write(f);
        if (body.modelKind <= 3) {
            f->WriteFloatString(" )\n");
        } else if (body.modelKind <= 5) {
            f->WriteFloatString(", %d )\n", body.modelSides);
        } else {
            f->WriteFloatString(", %f )\n", body.modelWidth);
        }
    }
    WriteLine(f, "\torigin ", body.origin);
    if (body.angles.pitch != 0.0f || body.angles.yaw != 0.0f || body.angles.roll != 0.0f) {
        f->WriteFloatString("\tangles ( %f, %f, %f )\n", body.angles.pitch, body.angles.yaw, body.angles.roll);
    }
    f->WriteFloatString("\tdensity %f\n", body.density);
    vxMat3 identity;
    identity.Identity();
    if (body.inertiaScale != identity) {
        const vxMat3& m = body.inertiaScale;
        f->WriteFloatString("\tinertiaScale (%f %f %f %f %f %f %f %f %f)\n", m[0][0], m[0][1], m[0][2], m[1][0],
                            m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
    }
    if (body.friction[0] != -1.0f) {
        f->WriteFloatString("\tfriction %f, %f, %f\n", body.friction[0], body.friction[1], body.friction[2]);
    }
    f->WriteFloatString("\tcontents %s\n", ContentsToString(body.contents, str));
    f->WriteFloatString("\tclipMask %s\n", ContentsToString(body.clipMask, str));
    f->WriteFloatString("\tselfCollision %d\n", body.selfCollision);
    const vxVec3 zero(0.0f, 0.0f, 0.0f);
    if (body.frictionDirection.value != zero) {
        WriteLine(f, "\tfrictionDirection ", body.frictionDirection);
    }
    if (body.contactMotorDirection.value != zero) {
        WriteLine(f, "\tcontactMotorDirection ", body.contactMotorDirection);
    }
    f->WriteFloatString("\tcontainedJoints \"%s\"\n", body.containedJoints.c_str());
    f->WriteFloatString("}\n");
    return true;
}

bool vxDeclAF::WriteConstraint(vxFile* f, const vxDeclAFConstraint& c) const {
    static const char* const KIND_WORDS[] = {"fixed", "ballAndSocketJoint", "universalJoint", "hinge", "slider",
                                             "spring"};
    if (c.kind < DECLAF_CONSTRAINT_FIXED || c.kind > DECLAF_CONSTRAINT_SPRING) {
        return false;
    }
    f->WriteFloatString("\n%s \"%s\" {\n", KIND_WORDS[c.kind - 1], c.name.c_str());
    f->WriteFloatString("\tbody1 \"%s\"\n", c.body1.c_str());
    f->WriteFloatString("\tbody2 \"%s\"\n", c.body2.c_str());
    switch (c.kind) {
        case DECLAF_CONSTRAINT_BALLANDSOCKETJOINT:
            WriteLine(f, "\tanchor ", c.anchor);
            f->WriteFloatString("\tfriction %f\n", c.friction);
            if (c.limit == DECLAF_LIMIT_CONE) {
                f->WriteFloatString("\tconeLimit ");
                c.limitAxis.Write(f);
                f->WriteFloatString(", %f, ", c.limitAngles[0]);
                WriteLine(f, "", c.shafts[0]);
            } else if (c.limit == DECLAF_LIMIT_PYRAMID) {
                f->WriteFloatString("\tpyramidLimit ");
                c.limitAxis.Write(f);
                f->WriteFloatString(", %f, %f, %f, ", c.limitAngles[0], c.limitAngles[1], c.limitAngles[2]);
                WriteLine(f, "", c.shafts[0]);
            }
            break;
        case DECLAF_CONSTRAINT_UNIVERSALJOINT:
            WriteLine(f, "\tanchor ", c.anchor);
            f->WriteFloatString("\tshafts ");
            c.shafts[0].Write(f);
            f->WriteFloatString(", ");
            WriteLine(f, "", c.shafts[1]);
            f->WriteFloatString("\tfriction %f\n", c.friction);
            if (c.limit == DECLAF_LIMIT_CONE) {
                f->WriteFloatString("\tconeLimit ");
                c.limitAxis.Write(f);
                f->WriteFloatString(", %f\n", c.limitAngles[0]);
            } else if (c.limit == DECLAF_LIMIT_PYRAMID) {
                f->WriteFloatString("\tpyramidLimit ");
                c.limitAxis.Write(f);
                f->WriteFloatString(", %f, %f, %f\n", c.limitAngles[0], c.limitAngles[1], c.limitAngles[2]);
            }
            break;
        case DECLAF_CONSTRAINT_HINGE:
            WriteLine(f, "\tanchor ", c.anchor);
            WriteLine(f, "\taxis ", c.axis);
            f->WriteFloatString("\tfriction %f\n", c.friction);
            if (c.limit == DECLAF_LIMIT_CONE) {
                f->WriteFloatString("\tlimit ");
                f->WriteFloatString("%f, %f, %f", c.limitAngles[0], c.limitAngles[1], c.limitAngles[2]);
                f->WriteFloatString("\n");
            }
            break;
        case DECLAF_CONSTRAINT_SLIDER:
            WriteLine(f, "\taxis ", c.axis);
            f->WriteFloatString("\tfriction %f\n", c.friction);
            break;
        case DECLAF_CONSTRAINT_SPRING:
            WriteLine(f, "\tanchor1 ", c.anchor);
            WriteLine(f, "\tanchor2 ", c.anchor2);
            f->WriteFloatString("\tfriction %f\n", c.friction);
            f->WriteFloatString("\tstretch %f\n", c.stretch);
            f->WriteFloatString("\tcompress %f\n", c.compress);
            f->WriteFloatString("\tdamping %f\n", c.damping);
            f->WriteFloatString("\trestLength %f\n", c.restLength);
            f->WriteFloatString("\tminLength %f\n", c.minLength);
            f->WriteFloatString("\tmaxLength %f\n", c.maxLength);
            break;
        default: break;
    }
    f->WriteFloatString("}\n");
    return true;
}

bool vxDeclAF::RebuildText() {
    vxFile_Memory f;
    f.WriteFloatString(
        "\n\n/*\n\tGenerated by the Articulated Figure Editor.\n\tDo not edit directly but launch the game and type "
        "'editAFs' on the console.\n*/\n");
    f.WriteFloatString("\narticulatedFigure %s {\n", GetName());
    WriteSettings(&f);
    for (int i = 0; i < bodies.Num(); i++) {
        WriteBody(&f, *bodies[i]);
    }
    for (int i = 0; i < constraints.Num(); i++) {
        if (!WriteConstraint(&f, *constraints[i])) {
            return false;
        }
    }
    f.WriteFloatString("\n}");

    const int length = f.Length();
    char* text = static_cast<char*>(Mem_Alloc(length + 1));
    f.MakeReadOnly();
    f.Read(text, length);
    text[length] = '\0';
    SetText(text);
    Mem_Free(text);
    return true;
}

// A rebuild that failed still writes the text in memory (the last good one), but neither
// failure is reported as a save, and the figure stays marked as changed.
bool vxDeclAF::Save() {
    const bool rebuilt = RebuildText();
    const bool written = ReplaceSourceFileText();
    if (!rebuilt || !written) {
        return false;
    }
    modified = false;
    return true;
}

void vxDeclAF::AddBody(const char* name) {
    vxDeclAFBody* body = new vxDeclAFBody;
    body->SetDefault(this);
    body->name = name;
    bodies.Append(body);
}

void vxDeclAF::AddConstraint(const char* name) {
    vxDeclAFConstraint* c = new vxDeclAFConstraint;
    c->SetDefault(this);
    c->name = name;
    constraints.Append(c);
}

void vxDeclAF::RenameBody(const char* oldName, const char* newName) {
    // Copied first: the old name may be the text of the body being renamed.
    const vxStr from = oldName;
    const vxStr to = newName;
    for (int i = 0; i < bodies.Num(); i++) {
        if (SameName(bodies[i]->name, from.c_str())) {
            bodies[i]->name = to;
            break;
        }
    }
    for (int i = 0; i < constraints.Num(); i++) {
        vxDeclAFConstraint* c = constraints[i];
        if (SameName(c->body1, from.c_str())) {
            c->body1 = to;
        } else if (SameName(c->body2, from.c_str())) {
            c->body2 = to;
        }
    }
}

void vxDeclAF::DeleteBody(const char* name) {
    const vxStr target = name;
    for (int i = 0; i < bodies.Num(); i++) {
        if (SameName(bodies[i]->name, target.c_str())) {
            delete bodies[i];
            bodies.RemoveIndex(i);
            break;
        }
    }
    for (int i = 0; i < constraints.Num();) {
        vxDeclAFConstraint* c = constraints[i];
        if (SameName(c->body1, target.c_str()) || SameName(c->body2, target.c_str())) {
            delete c;
            constraints.RemoveIndex(i);
        } else {
            i++;
        }
    }
}

void vxDeclAF::RenameConstraint(const char* oldName, const char* newName) {
    const vxStr to = newName;
    for (int i = 0; i < constraints.Num(); i++) {
        if (SameName(constraints[i]->name, oldName)) {
            constraints[i]->name = to;
            break;
        }
    }
}

void vxDeclAF::DeleteConstraint(const char* name) {
    for (int i = 0; i < constraints.Num(); i++) {
        if (SameName(constraints[i]->name, name)) {
            delete constraints[i];
            constraints.RemoveIndex(i);
            break;
        }
    }
}
