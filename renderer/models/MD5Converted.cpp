// Converted skeletal model records and their md5mesh / md5anim text writers.
#include "renderer/models/MD5Converted.h"

#include <cstdarg>
#include <cstring>

#include "framework/files/FileSystem.h"

void vxMd5ConvertMesh::Clear() {
    version = MD5_CONVERT_VERSION;
    commandLine = "";
    joints.SetGranularity(16);
    meshes.SetGranularity(16);
}

void vxMd5ConvertMesh::FreeMeshes() {
    meshes.Clear();
    joints.Clear();
    commandLine.FreeData();
}

void vxMd5ConvertMesh::FreeContents() {
    version = MD5_CONVERT_VERSION;
    commandLine.FreeData();
    joints.Clear();
    meshes.Clear();
}

vxMd5ConvertAnim::vxMd5ConvertAnim() : version(MD5_CONVERT_VERSION), frameRate(24), numAnimatedComponents(0) {}

vxMd5ConvertAnim::~vxMd5ConvertAnim() { Clear(); }

void vxMd5ConvertAnim::Clear() {
    commandLine.FreeData();
    hierarchy.Clear();
    bounds.Clear();
    baseFrame.Clear();
    frames.Clear();
    version = MD5_CONVERT_VERSION;
    numAnimatedComponents = 0;
}

namespace {

// Room for more text, growing by halves: a whole model's text is megabytes, and growing by the
// string's own small steps would copy it over and over.
void Grow(vxStr& text, int extra) {
    const int needed = text.Length() + extra + 1;
    if (needed > text.Allocated()) {
        const int grown = text.Allocated() + text.Allocated() / 2;
        text.Reserve(needed > grown ? needed : grown);
    }
}

void Add(vxStr& text, const char* piece) {
    Grow(text, static_cast<int>(strlen(piece)));
    text += piece;
}

void Add(vxStr& text, const vxStr& piece) {
    Grow(text, piece.Length());
    text.AppendStr(piece);
}

// One formatted piece of numbers and short words; names go in through PutQuoted, whole.
void Put(vxStr& text, const char* fmt, ...) VX_PRINTF_LIKE(2, 3);
void Put(vxStr& text, const char* fmt, ...) {
    char piece[4096];
    va_list args;
    va_start(args, fmt);
    vxStr::vsnPrintf(piece, sizeof(piece), fmt, args);
    va_end(args);
    Add(text, piece);
}

// The stored orientation leaves out w, so it must be the non-negative one.
vxCQuat Compressed(const vxQuat& q) {
    if (q.w < 0.0f) {
        return vxCQuat(-q.x, -q.y, -q.z);
    }
    return vxCQuat(q.x, q.y, q.z);
}

// A name, shader or command line in quotes, however long. A control character would start a
// line of its own and a quote would close the string early: each is written as '_', the same in
// the mesh and its animations, so their joint names still match.
void PutQuoted(vxStr& text, const vxStr& value) {
    Add(text, "\"");
    vxStr safe = value;
    for (int i = 0; i < safe.Length(); i++) {
        const unsigned char c = static_cast<unsigned char>(safe[i]);
        if (c < 0x20 || c == 0x7f || c == '"') {
            safe[i] = '_';
        }
    }
    Add(text, safe);
    Add(text, "\"");
}

// Written whole or not at all: the file system writes a temporary file beside the old one and
// renames it over only when every byte is on disk, so a full disk or a failed write keeps the
// old file and no later load meets a cut one.
bool WriteText(const vxStr& text, const char* path) {
    return fileSystem->WriteFile(path, text.c_str(), text.Length(), "fs_savepath") == text.Length();
}

void PutHeader(vxStr& text, int version, const vxStr& commandLine) {
    Put(text, "MD5Version %d\n", version);
    Add(text, "commandline ");
    PutQuoted(text, commandLine);
    Add(text, "\n\n");
}

void PutPose(vxStr& text, const vxVec3& p, const vxCQuat& q) {
    Put(text, "( %.10f %.10f %.10f ) ( %.10f %.10f %.10f )", p.x, p.y, p.z, q.x, q.y, q.z);
}

}  // namespace

void vxMd5MeshWriter::Format(const vxMd5ConvertMesh& mesh, vxStr& text) {
    text = "";
    PutHeader(text, mesh.version, mesh.commandLine);
    Put(text, "numJoints %d\n", mesh.joints.Num());
    Put(text, "numMeshes %d\n\n", mesh.meshes.Num());

    Add(text, "joints {\n");
    for (int i = 0; i < mesh.joints.Num(); i++) {
        const vxMd5ConvertJoint& joint = mesh.joints[i];
        Add(text, "\t");
        PutQuoted(text, joint.name);
        Put(text, " %d ", joint.parent);
        PutPose(text, joint.position, Compressed(joint.orientation));
        if (joint.parent >= 0 && joint.parent < mesh.joints.Num()) {
            Put(text, " // %d ", i);
            Add(text, mesh.joints[joint.parent].name);
        }
        Add(text, "\n");
    }
    Add(text, "}\n\n");

    for (int m = 0; m < mesh.meshes.Num(); m++) {
        const vxMd5ConvertSubMesh& sub = mesh.meshes[m];
        Add(text, "mesh {\n");
        Add(text, "\tshader ");
        PutQuoted(text, sub.shader);
        Add(text, "\n\n");
        Put(text, "\tnumverts %d\n", sub.verts.Num());
        for (int i = 0; i < sub.verts.Num(); i++) {
            const vxMd5ConvertVert& v = sub.verts[i];
            Put(text, "\tvert %d ( %.10f %.10f ) %d %d\n", i, v.texCoord.x, v.texCoord.y, v.firstWeight, v.numWeights);
        }
        Put(text, "\n\tnumtris %d\n", sub.tris.Num());
        for (int i = 0; i < sub.tris.Num(); i++) {
            const vxMd5ConvertTri& t = sub.tris[i];
            Put(text, "\ttri %d %d %d %d\n", i, t.indexes[0], t.indexes[1], t.indexes[2]);
        }
        Put(text, "\n\tnumweights %d\n", sub.weights.Num());
        for (int i = 0; i < sub.weights.Num(); i++) {
            const vxMd5ConvertWeight& w = sub.weights[i];
            Put(text, "\tweight %d %d %.10f ( %.10f %.10f %.10f )\n", i, w.joint, w.bias, w.offset.x, w.offset.y,
                w.offset.z);
        }
        Add(text, "\n}\n\n");
    }
}

bool vxMd5MeshWriter::Write(const vxMd5ConvertMesh& mesh, const char* path) {
    vxStr text;
    Format(mesh, text);
    return WriteText(text, path);
}

void vxMd5AnimWriter::Format(const vxMd5ConvertAnim& anim, vxStr& text) {
    text = "";
    PutHeader(text, anim.version, anim.commandLine);
    Put(text, "numFrames %d\n", anim.frames.Num());
    Put(text, "numJoints %d\n", anim.hierarchy.Num());
    Put(text, "frameRate %d\n", anim.frameRate);
    Put(text, "numAnimatedComponents %d\n\n", anim.numAnimatedComponents);

    Add(text, "hierarchy {\n");
    for (int i = 0; i < anim.hierarchy.Num(); i++) {
        const vxMd5ConvertHierarchyJoint& joint = anim.hierarchy[i];
        Add(text, "\t");
        PutQuoted(text, joint.name);
        Put(text, " %d %d %d", joint.parent, joint.flags, joint.firstComponent);
        if (joint.parent >= 0 && joint.parent < anim.hierarchy.Num()) {
            Put(text, " // %d ", i);
            Add(text, anim.hierarchy[joint.parent].name);
        }
        Add(text, "\n");
    }
    Add(text, "}\n\n");

    Add(text, "bounds {\n");
    for (int i = 0; i < anim.bounds.Num(); i++) {
        const vxBounds& b = anim.bounds[i];
        Put(text, "\t( %.10f %.10f %.10f ) ( %.10f %.10f %.10f ) // %d\n", b[0].x, b[0].y, b[0].z, b[1].x, b[1].y,
            b[1].z, i);
    }
    Add(text, "}\n\n");

    // A pose's comment names the hierarchy joint of the same number, when there is one.
    auto jointName = [&anim](int i) { return i < anim.hierarchy.Num() ? anim.hierarchy[i].name.c_str() : ""; };

    Add(text, "baseframe {\n");
    for (int i = 0; i < anim.baseFrame.Num(); i++) {
        Add(text, "\t");
        PutPose(text, anim.baseFrame[i].position, anim.baseFrame[i].orientation);
        Put(text, " // %d ", i);
        Add(text, jointName(i));
        Add(text, "\n");
    }
    Add(text, "}\n\n");

    for (int f = 0; f < anim.frames.Num(); f++) {
        Put(text, "frame %d {\n", f);
        const vxList<vxMd5ConvertJointPose>& poses = anim.frames[f].joints;
        for (int i = 0; i < poses.Num(); i++) {
            const vxVec3& p = poses[i].position;
            const vxCQuat& q = poses[i].orientation;
            Put(text, "\t%.10f %.10f %.10f %.10f %.10f %.10f // %d ", p.x, p.y, p.z, q.x, q.y, q.z, i);
            Add(text, jointName(i));
            Add(text, "\n");
        }
        Add(text, "}\n\n");
    }
}

bool vxMd5AnimWriter::Write(const vxMd5ConvertAnim& anim, const char* path) {
    vxStr text;
    Format(anim, text);
    return WriteText(text, path);
}
