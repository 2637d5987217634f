// What the model converters' tests share: a little-endian byte writer for binary sources (and
// PSK/PSA chunks), a memory file system that keeps what is written below the save folder (and
// can refuse or cut writes), and the semaphore, an analytic reference model: three joints, a post
// and an arm in one sub-mesh, a flag in another, and its animation "wave" with skinned positions
// per frame; also written as PSK and PSA files and as SMD text. Also the reference tests' option
// cases and their comparisons of skinned positions.
#ifndef VX_TESTS_TOOLS_CONVERT_CONVERTFIXTURES_H
#define VX_TESTS_TOOLS_CONVERT_CONVERTFIXTURES_H

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "framework/files/File.h"
#include "renderer/models/MD5Converted.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/TestCommon.h"
#include "tools/convert/ConvertSettings.h"
#include "tools/convert/ConvertSteps.h"

// Bytes in file order: every number little-endian whatever the host.
class vxLeBytes {
public:
    std::string bytes;

    void U8(uint32_t v) { bytes.push_back(static_cast<char>(v & 0xFF)); }
    void U16(uint32_t v) {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float f) {
        uint32_t v;
        memcpy(&v, &f, sizeof(v));
        U32(v);
    }
    // The text in a field of n bytes, zero-padded (cut when longer).
    void Text(const std::string& text, size_t n) {
        for (size_t i = 0; i < n; i++) {
            U8(i < text.size() ? static_cast<unsigned char>(text[i]) : 0);
        }
    }
};

// PSK and PSA files chunk by chunk: each chunk's 32-byte header, then its records.
class vxPskChunks : public vxLeBytes {
public:
    // The header; the caller writes count records of recordSize bytes after it.
    void Chunk(const char* identifier, int32_t recordSize, int32_t count, int32_t typeFlag = 0x1e83b9) {
        Text(identifier, 20);
        I32(typeFlag);
        I32(recordSize);
        I32(count);
    }
    // A bone record: orientation x, y, z, w as the file holds them.
    void Bone(const std::string& name, int32_t parent, int32_t children, const vxQuat& q, const vxVec3& position) {
        Text(name, 64);
        I32(0);
        I32(children);
        I32(parent);
        F32(q.x), F32(q.y), F32(q.z), F32(q.w);
        F32(position.x), F32(position.y), F32(position.z);
        F32(1.0f);
        F32(1.0f), F32(1.0f), F32(1.0f);
    }
    void Wedge(uint32_t point, float u, float v, uint8_t material) {
        U32(point);
        F32(u), F32(v);
        U8(material), U8(0), U8(0), U8(0);
    }
    // Three 16-bit wedge indices (the file holds 65,536 wedges or fewer).
    void Face(int a, int b, int c, uint8_t material) {
        U16(a), U16(b), U16(c);
        U8(material), U8(0);
        U32(1);
    }
    void Material(const std::string& name) {
        Text(name, 64);
        for (int i = 0; i < 24; i++) {
            U8(0);
        }
    }
};

// Files to read by game path, and what the converters write below the save folder.
class vxConvertFiles : public vxMemoryFiles {
public:
    std::map<std::string, std::string> saved;
    bool refuseWrites = false;
    int writeLimit = -1;     // bytes a written file takes before its writes come up short (a full disk)
    int emptyNameReads = 0;  // the engine's file system ends the engine on these

    class Out : public vxFile_Memory {
    public:
        Out(std::string& to, const char* name, int limit) : vxFile_Memory(name), to(to), limit(limit) {}
        ~Out() override { to.assign(filePtr ? filePtr : "", static_cast<size_t>(fileSize)); }
        int Write(const void* buffer, int len) override {
            if (limit >= 0 && fileSize + len > limit) {
                len = limit - fileSize;
            }
            return len > 0 ? vxFile_Memory::Write(buffer, len) : 0;
        }
        std::string& to;
        int limit;
    };

    vxFile* OpenFileWrite(const char* path, const char*) override {
        if (refuseWrites) {
            return nullptr;
        }
        return new Out(saved[path], path, writeLimit);
    }
    // As the engine's file system writes a whole file: through a temporary file renamed over
    // the old one, so a refused or short write fails and leaves what was saved before.
    int WriteFile(const char* path, const void* buffer, int size, const char*) override {
        if (refuseWrites || (writeLimit >= 0 && size > writeLimit)) {
            return -1;
        }
        saved[path].assign(static_cast<const char*>(buffer), static_cast<size_t>(size));
        return size;
    }
    // Opened over the held bytes, which outlive the file.
    vxFile* OpenFileReadDefault(const char* path, bool, const char*) override {
        emptyNameReads += path[0] == '\0' ? 1 : 0;
        if (files.count(path) == 0 && saved.count(path) != 0) {
            files[path] = saved[path];
        }
        auto it = files.find(path);
        if (it == files.end()) {
            return nullptr;
        }
        return new vxFile_Memory(path, static_cast<const char*>(it->second.data()),
                                 static_cast<int>(it->second.size()));
    }
    // The save folder is on the search path too.
    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        emptyNameReads += path[0] == '\0' ? 1 : 0;
        if (files.count(path) == 0 && saved.count(path) != 0) {
            files[path] = saved[path];
        }
        return vxMemoryFiles::ReadFile(path, buffer, timestamp);
    }
};

// The semaphore: joints "base" (root at the origin), "arm" (0 0 44) and "flag" (28 0 44, child
// of arm), all unrotated in the bind pose.
namespace semaphore {

const int NUM_FRAMES = 24;
const int FRAME_RATE = 24;

// A right-handed turn about +y or +z as the engine stores it: the conjugate of the usual
// quaternion, as its angles give it (pitch and yaw by the same degrees). Formats that store
// the usual quaternion convert to these by conjugating.
inline vxQuat AboutY(float degrees) {
    const float half = degrees * 3.14159265358979f / 360.0f;
    return vxQuat(0.0f, -sinf(half), 0.0f, cosf(half));
}
inline vxQuat AboutZ(float degrees) {
    const float half = degrees * 3.14159265358979f / 360.0f;
    return vxQuat(0.0f, 0.0f, -sinf(half), cosf(half));
}
// The arm's turn about y and the flag's about z, relative to their parents, in frame f.
inline float ArmDegrees(int f) { return -60.0f * sinf(3.14159265358979f * f / 23.0f); }
inline float FlagDegrees(int f) { return 15.0f * sinf(2.0f * 3.14159265358979f * f / 23.0f); }

struct box_t {
    vxVec3 mins, maxs;
};
const box_t POST = {vxVec3(-2, -2, 0), vxVec3(2, 2, 44)};
const box_t ARM = {vxVec3(0, -1, 42), vxVec3(32, 1, 46)};
const box_t FLAG = {vxVec3(28, -0.5f, 46), vxVec3(40, 0.5f, 56)};
const vxVec3 ARM_ORIGIN(0, 0, 44);
const vxVec3 FLAG_ORIGIN(28, 0, 44);

// The 24 corners of a box, four a face, each face's corners counter-clockwise seen from
// outside; the texture coordinates run round each face.
inline void BoxCorners(const box_t& box, std::vector<vxVec3>& corners, std::vector<vxVec2>& st) {
    const vxVec3& a = box.mins;
    const vxVec3& b = box.maxs;
    const vxVec3 faces[6][4] = {
        {{b.x, a.y, a.z}, {b.x, b.y, a.z}, {b.x, b.y, b.z}, {b.x, a.y, b.z}},  // +x
        {{a.x, b.y, a.z}, {a.x, a.y, a.z}, {a.x, a.y, b.z}, {a.x, b.y, b.z}},  // -x
        {{b.x, b.y, a.z}, {a.x, b.y, a.z}, {a.x, b.y, b.z}, {b.x, b.y, b.z}},  // +y
        {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, a.y, b.z}, {a.x, a.y, b.z}},  // -y
        {{a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}},  // +z
        {{a.x, b.y, a.z}, {b.x, b.y, a.z}, {b.x, a.y, a.z}, {a.x, a.y, a.z}},  // -z
    };
    const vxVec2 round[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& face : faces) {
        for (int k = 0; k < 4; k++) {
            corners.push_back(face[k]);
            st.push_back(round[k]);
        }
    }
}

// Two triangles a face whose normal (c - a) x (b - a) points outward.
inline void AddBoxTris(vxMd5ConvertSubMesh& sub, int first) {
    for (int f = 0; f < 6; f++) {
        const int v = first + f * 4;
        vxMd5ConvertTri t1, t2;
        t1.indexes[0] = v, t1.indexes[1] = v + 2, t1.indexes[2] = v + 1;
        t2.indexes[0] = v, t2.indexes[1] = v + 3, t2.indexes[2] = v + 2;
        sub.tris.Append(t1);
        sub.tris.Append(t2);
    }
}

inline void AddWeight(vxMd5ConvertSubMesh& sub, int joint, float bias, const vxVec3& offset) {
    vxMd5ConvertWeight w;
    w.joint = joint;
    w.bias = bias;
    w.offset = offset;
    sub.weights.Append(w);
}

inline vxVec3 JointOrigin(int joint) { return joint == 0 ? vxVec3(0, 0, 0) : joint == 1 ? ARM_ORIGIN : FLAG_ORIGIN; }

// A box of vertices each on one joint (or, for the flag's x = 28 edge, half arm, half flag).
inline void AddBox(vxMd5ConvertSubMesh& sub, const box_t& box, int joint) {
    std::vector<vxVec3> corners;
    std::vector<vxVec2> st;
    BoxCorners(box, corners, st);
    const int first = sub.verts.Num();
    for (size_t i = 0; i < corners.size(); i++) {
        vxMd5ConvertVert v;
        v.texCoord = st[i];
        v.firstWeight = sub.weights.Num();
        if (joint == 2 && corners[i].x == FLAG.mins.x) {
            v.numWeights = 2;
            AddWeight(sub, 1, 0.5f, corners[i] - ARM_ORIGIN);
            AddWeight(sub, 2, 0.5f, corners[i] - FLAG_ORIGIN);
        } else {
            v.numWeights = 1;
            AddWeight(sub, joint, 1.0f, corners[i] - JointOrigin(joint));
        }
        sub.verts.Append(v);
    }
    AddBoxTris(sub, first);
}

inline vxMd5ConvertJoint Joint(const char* name, int parent, const vxVec3& position) {
    vxMd5ConvertJoint j;
    j.name = name;
    j.parent = parent;
    j.position = position;
    j.orientation = vxQuat(0.0f, 0.0f, 0.0f, 1.0f);
    return j;
}

// The bind-pose mesh; the flag's material names its colour.
inline void Mesh(vxMd5ConvertMesh& mesh, const char* flagShader = "models/sources/flag_md5") {
    mesh.joints.Append(Joint("base", -1, vxVec3(0, 0, 0)));
    mesh.joints.Append(Joint("arm", 0, ARM_ORIGIN));
    mesh.joints.Append(Joint("flag", 1, FLAG_ORIGIN));
    vxMd5ConvertSubMesh body;
    body.name = "semaphore";
    body.shader = "models/sources/semaphore";
    AddBox(body, POST, 0);
    AddBox(body, ARM, 1);
    vxMd5ConvertSubMesh flag;
    flag.name = "flag";
    flag.shader = flagShader;
    AddBox(flag, FLAG, 2);
    mesh.meshes.Append(body);
    mesh.meshes.Append(flag);
}

// Object-space positions of every sub-mesh's vertices in frame f (-1: the bind pose).
inline std::vector<std::vector<vxVec3>> Positions(int f) {
    const vxMat3 arm = f < 0 ? mat3Identity : AboutY(ArmDegrees(f)).ToMat3();
    const vxMat3 flagLocal = f < 0 ? mat3Identity : AboutZ(FlagDegrees(f)).ToMat3();
    const vxMat3 flagAxis = flagLocal * arm;
    const vxVec3 flagOrigin = ARM_ORIGIN + (FLAG_ORIGIN - ARM_ORIGIN) * arm;
    auto onArm = [&](const vxVec3& p) { return ARM_ORIGIN + (p - ARM_ORIGIN) * arm; };
    auto onFlag = [&](const vxVec3& p) { return flagOrigin + (p - FLAG_ORIGIN) * flagAxis; };
    std::vector<std::vector<vxVec3>> out(2);
    std::vector<vxVec3> corners;
    std::vector<vxVec2> st;
    BoxCorners(POST, corners, st);
    out[0] = corners;
    corners.clear();
    BoxCorners(ARM, corners, st);
    for (const vxVec3& p : corners) {
        out[0].push_back(onArm(p));
    }
    corners.clear();
    BoxCorners(FLAG, corners, st);
    for (const vxVec3& p : corners) {
        out[1].push_back(p.x == FLAG.mins.x ? (onArm(p) + onFlag(p)) * 0.5f : onFlag(p));
    }
    return out;
}

inline vxBounds BoundsOf(const std::vector<std::vector<vxVec3>>& positions) {
    vxBounds b;
    b.Clear();
    for (const auto& sub : positions) {
        for (const vxVec3& p : sub) {
            b.AddPoint(p);
        }
    }
    return b;
}

inline vxMd5ConvertJointPose Pose(const vxVec3& p, const vxQuat& q) {
    vxMd5ConvertJointPose pose;
    pose.position = p;
    pose.orientation = q.ToCQuat();
    return pose;
}

// The animation "wave": every component of every joint, parent-relative poses.
inline void Wave(vxMd5ConvertAnim& anim) {
    const char* names[3] = {"base", "arm", "flag"};
    anim.frameRate = FRAME_RATE;
    anim.numAnimatedComponents = 18;
    const vxQuat identity(0.0f, 0.0f, 0.0f, 1.0f);
    for (int j = 0; j < 3; j++) {
        vxMd5ConvertHierarchyJoint h;
        h.name = names[j];
        h.parent = j - 1;
        h.flags = 63;
        h.firstComponent = 6 * j;
        anim.hierarchy.Append(h);
    }
    anim.baseFrame.Append(Pose(vxVec3(0, 0, 0), identity));
    anim.baseFrame.Append(Pose(ARM_ORIGIN, identity));
    anim.baseFrame.Append(Pose(FLAG_ORIGIN - ARM_ORIGIN, identity));
    for (int f = 0; f < NUM_FRAMES; f++) {
        vxMd5ConvertFrame frame;
        frame.index = f;
        frame.joints.Append(Pose(vxVec3(0, 0, 0), identity));
        frame.joints.Append(Pose(ARM_ORIGIN, AboutY(ArmDegrees(f))));
        frame.joints.Append(Pose(FLAG_ORIGIN - ARM_ORIGIN, AboutZ(FlagDegrees(f))));
        anim.frames.Append(frame);
        anim.bounds.Append(BoundsOf(Positions(f)));
    }
}

// Object-space positions of the mesh's vertices under one frame of the animation: the frame's
// parent-relative poses chained through the hierarchy, then every vertex skinned.
inline std::vector<std::vector<vxVec3>> PosedPositions(const vxMd5ConvertMesh& mesh, const vxMd5ConvertAnim& anim,
                                                       int frame) {
    const int n = anim.hierarchy.Num();
    std::vector<vxVec3> origins(n);
    std::vector<vxMat3> axes(n);
    for (int j = 0; j < n; j++) {
        const vxMd5ConvertJointPose& pose = anim.frames[frame].joints[j];
        const vxMat3 local = pose.orientation.ToMat3();
        const int parent = anim.hierarchy[j].parent;
        if (parent < 0) {
            origins[j] = pose.position;
            axes[j] = local;
        } else {
            origins[j] = origins[parent] + pose.position * axes[parent];
            axes[j] = local * axes[parent];
        }
    }
    std::vector<std::vector<vxVec3>> out(mesh.meshes.Num());
    for (int m = 0; m < mesh.meshes.Num(); m++) {
        const vxMd5ConvertSubMesh& sub = mesh.meshes[m];
        for (int v = 0; v < sub.verts.Num(); v++) {
            vxVec3 p(0, 0, 0);
            for (int w = 0; w < sub.verts[v].numWeights; w++) {
                const vxMd5ConvertWeight& weight = sub.weights[sub.verts[v].firstWeight + w];
                p += (weight.offset * axes[weight.joint] + origins[weight.joint]) * weight.bias;
            }
            out[m].push_back(p);
        }
    }
    return out;
}

// The semaphore as a PSK: a point and a wedge a reference vertex, its raw weights, the faces in
// the reference's winding, the bones relative to their parents (the first mirrored as (-x, y,
// -z, w), here the identity).
inline std::string Psk(const char* flagShader = "models/sources/flag_psk") {
    vxMd5ConvertMesh mesh;
    Mesh(mesh, flagShader);
    const std::vector<std::vector<vxVec3>> bind = Positions(-1);
    int numVerts = 0, numTris = 0, numWeights = 0;
    for (int m = 0; m < mesh.meshes.Num(); m++) {
        numVerts += mesh.meshes[m].verts.Num();
        numTris += mesh.meshes[m].tris.Num();
        numWeights += mesh.meshes[m].weights.Num();
    }
    vxPskChunks out;
    out.Chunk("ACTRHEAD", 0, 0);
    out.Chunk("PNTS0000", 12, numVerts);
    for (const auto& sub : bind) {
        for (const vxVec3& p : sub) {
            out.F32(p.x), out.F32(p.y), out.F32(p.z);
        }
    }
    out.Chunk("VTXW0000", 16, numVerts);
    for (int m = 0, point = 0; m < mesh.meshes.Num(); m++) {
        for (int v = 0; v < mesh.meshes[m].verts.Num(); v++, point++) {
            out.Wedge(point, mesh.meshes[m].verts[v].texCoord.x, mesh.meshes[m].verts[v].texCoord.y, m);
        }
    }
    out.Chunk("FACE0000", 12, numTris);
    for (int m = 0, first = 0; m < mesh.meshes.Num(); first += mesh.meshes[m].verts.Num(), m++) {
        for (int t = 0; t < mesh.meshes[m].tris.Num(); t++) {
            const int32_t* idx = mesh.meshes[m].tris[t].indexes;
            out.Face(first + idx[0], first + idx[1], first + idx[2], m);
        }
    }
    out.Chunk("MATT0000", 88, mesh.meshes.Num());
    for (int m = 0; m < mesh.meshes.Num(); m++) {
        out.Material(mesh.meshes[m].shader.c_str());
    }
    out.Chunk("REFSKELT", 120, 3);
    const vxQuat identity(0.0f, 0.0f, 0.0f, 1.0f);
    out.Bone("base", 0, 1, identity, vxVec3(0, 0, 0));
    out.Bone("arm", 0, 1, identity, ARM_ORIGIN);
    out.Bone("flag", 1, 0, identity, FLAG_ORIGIN - ARM_ORIGIN);
    out.Chunk("RAWWEIGHTS", 12, numWeights);
    for (int m = 0, point = 0; m < mesh.meshes.Num(); m++) {
        const vxMd5ConvertSubMesh& sub = mesh.meshes[m];
        for (int v = 0; v < sub.verts.Num(); v++, point++) {
            for (int w = 0; w < sub.verts[v].numWeights; w++) {
                const vxMd5ConvertWeight& weight = sub.weights[sub.verts[v].firstWeight + w];
                out.F32(weight.bias), out.I32(point), out.I32(weight.joint);
            }
        }
    }
    return out.bytes;
}

// "wave" as a PSA: one animation record, a key a bone a frame, parent-relative.
inline std::string Psa() {
    vxPskChunks out;
    out.Chunk("ANIMHEAD", 0, 0);
    out.Chunk("BONENAME", 120, 3);
    const vxQuat identity(0.0f, 0.0f, 0.0f, 1.0f);
    out.Bone("base", 0, 1, identity, vxVec3(0, 0, 0));
    out.Bone("arm", 0, 1, identity, ARM_ORIGIN);
    out.Bone("flag", 1, 0, identity, FLAG_ORIGIN - ARM_ORIGIN);
    out.Chunk("ANIMINFO", 168, 1);
    out.Text("wave", 64);
    out.Text("none", 64);
    out.I32(3), out.I32(0), out.I32(0), out.I32(3 * NUM_FRAMES);
    out.F32(1.0f), out.F32(static_cast<float>(NUM_FRAMES)), out.F32(static_cast<float>(FRAME_RATE));
    out.I32(0), out.I32(0), out.I32(NUM_FRAMES);
    out.Chunk("ANIMKEYS", 32, 3 * NUM_FRAMES);
    for (int f = 0; f < NUM_FRAMES; f++) {
        const vxVec3 positions[3] = {vxVec3(0, 0, 0), ARM_ORIGIN, FLAG_ORIGIN - ARM_ORIGIN};
        const vxQuat turns[3] = {identity, AboutY(ArmDegrees(f)), AboutZ(FlagDegrees(f))};
        for (int b = 0; b < 3; b++) {
            out.F32(positions[b].x), out.F32(positions[b].y), out.F32(positions[b].z);
            out.F32(turns[b].x), out.F32(turns[b].y), out.F32(turns[b].z), out.F32(turns[b].w);
            out.F32(1.0f);
        }
    }
    return out.bytes;
}

inline std::string SmdNum(float v) {
    char text[32];
    snprintf(text, sizeof(text), "%.6f", v);
    return strcmp(text, "-0.000000") == 0 ? "0.000000" : text;
}

inline std::string SmdNodes() { return "nodes\n0 \"base\" -1\n1 \"arm\" 0\n2 \"flag\" 1\nend\n"; }

// One skeleton frame: the joints' parent-relative positions and Euler angles in radians.
inline std::string SmdFrame(int time, float armDegrees, float flagDegrees) {
    const float toRadians = 3.14159265358979f / 180.0f;
    const vxVec3 positions[3] = {vxVec3(0, 0, 0), ARM_ORIGIN, FLAG_ORIGIN - ARM_ORIGIN};
    const vxVec3 angles[3] = {vxVec3(0, 0, 0), vxVec3(0, armDegrees * toRadians, 0),
                              vxVec3(0, 0, flagDegrees * toRadians)};
    std::string text = "time " + std::to_string(time) + "\n";
    for (int b = 0; b < 3; b++) {
        text += std::to_string(b);
        for (int k = 0; k < 3; k++) {
            text += " " + SmdNum(positions[b][k]);
        }
        for (int k = 0; k < 3; k++) {
            text += " " + SmdNum(angles[b][k]);
        }
        text += "\n";
    }
    return text;
}

// The semaphore as an SMD model: the bind pose as its one frame, each reference triangle as three
// vertex lines in the file's winding (the reverse of the md5 triangle), links on every line.
inline std::string Smd(const char* flagShader = "models/sources/flag_smd") {
    vxMd5ConvertMesh mesh;
    Mesh(mesh, flagShader);
    const std::vector<std::vector<vxVec3>> bind = Positions(-1);
    std::string text = "version 1\n" + SmdNodes() + "skeleton\n" + SmdFrame(0, 0.0f, 0.0f) + "end\ntriangles\n";
    for (int m = 0; m < mesh.meshes.Num(); m++) {
        const vxMd5ConvertSubMesh& sub = mesh.meshes[m];
        for (int t = 0; t < sub.tris.Num(); t++) {
            const int32_t* idx = sub.tris[t].indexes;
            const vxVec3& a = bind[m][idx[0]];
            vxVec3 n = (bind[m][idx[2]] - a).Cross(bind[m][idx[1]] - a);
            n.Normalize();
            text += std::string(sub.shader.c_str()) + "\n";
            for (int k = 2; k >= 0; k--) {
                const vxMd5ConvertVert& v = sub.verts[idx[k]];
                const vxMd5ConvertWeight& first = sub.weights[v.firstWeight];
                const vxVec3& p = bind[m][idx[k]];
                text += std::to_string(first.joint) + " " + SmdNum(p.x) + " " + SmdNum(p.y) + " " + SmdNum(p.z) + " " +
                        SmdNum(n.x) + " " + SmdNum(n.y) + " " + SmdNum(n.z) + " " + SmdNum(v.texCoord.x) + " " +
                        SmdNum(1.0f - v.texCoord.y) + " " + std::to_string(v.numWeights);
                for (int w = 0; w < v.numWeights; w++) {
                    const vxMd5ConvertWeight& weight = sub.weights[v.firstWeight + w];
                    text += " " + std::to_string(weight.joint) + " " + SmdNum(weight.bias);
                }
                text += "\n";
            }
        }
    }
    return text + "end\n";
}

// "wave" as an SMD animation: the nodes and a skeleton frame a frame, no triangles.
inline std::string SmdWave() {
    std::string text = "version 1\n" + SmdNodes() + "skeleton\n";
    for (int f = 0; f < NUM_FRAMES; f++) {
        text += SmdFrame(f, ArmDegrees(f), FlagDegrees(f));
    }
    return text + "end\n";
}

// The corners of each sub-mesh's triangles under per-vertex positions: what a conversion must
// keep whatever numbering its vertices take.
inline std::vector<std::vector<vxVec3>> CornerPositions(const vxMd5ConvertMesh& mesh,
                                                        const std::vector<std::vector<vxVec3>>& positions) {
    std::vector<std::vector<vxVec3>> out(mesh.meshes.Num());
    for (int m = 0; m < mesh.meshes.Num(); m++) {
        for (int t = 0; t < mesh.meshes[m].tris.Num(); t++) {
            for (int k = 0; k < 3; k++) {
                out[m].push_back(positions[m][mesh.meshes[m].tris[t].indexes[k]]);
            }
        }
    }
    return out;
}

}  // namespace semaphore

inline void ExpectVecNear(const vxVec3& a, const vxVec3& b, float eps, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

// Whether a warning since the last reset holds the text.
inline bool WarningContains(const std::string& text) {
    for (const std::string& w : testCommon.warnings) {
        if (w.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Every warning since the last reset, a line each, for a failure's message.
inline std::string AllWarnings() {
    std::string all;
    for (const std::string& w : testCommon.warnings) {
        all += w + "\n";
    }
    return all;
}

// Positions per sub-mesh within eps, in the same numbers.
inline void ExpectPositionsNear(const std::vector<std::vector<vxVec3>>& got,
                                const std::vector<std::vector<vxVec3>>& want, float eps, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t m = 0; m < got.size(); m++) {
        ASSERT_EQ(got[m].size(), want[m].size()) << what;
        for (size_t v = 0; v < got[m].size(); v++) {
            ExpectVecNear(got[m][v], want[m][v], eps, what + " point " + std::to_string(v));
        }
    }
}

// Every sub-mesh's vertices skinned in the mesh's bind pose.
inline std::vector<std::vector<vxVec3>> BindPositions(const vxMd5ConvertMesh& mesh) {
    vxList<vxMd5ConvertJointFrame> frames;
    BuildJointFrames(mesh.joints, frames);
    std::vector<std::vector<vxVec3>> out(mesh.meshes.Num());
    for (int m = 0; m < mesh.meshes.Num(); m++) {
        for (int v = 0; v < mesh.meshes[m].verts.Num(); v++) {
            out[m].push_back(SkinConvertVertex(mesh.meshes[m], mesh.meshes[m].verts[v], frames));
        }
    }
    return out;
}

// The positions where the transform puts them.
inline std::vector<std::vector<vxVec3>> MovedPositions(std::vector<std::vector<vxVec3>> positions,
                                                       const vxMd5ConvertTransform& transform) {
    for (auto& sub : positions) {
        for (vxVec3& p : sub) {
            p = transform.Point(p);
        }
    }
    return positions;
}

// The options every converter's reference test runs, and the joints they leave: a transform,
// each origin option, and both (the plain conversion first when asked for).
struct vxConvertOptionCase {
    int flags;
    float scale;
    const vxVec3* offset;
    const vxMat3* rotation;
    int numJoints;
    const char* firstName;
};
inline std::vector<vxConvertOptionCase> ConvertOptionCases(bool withPlain) {
    static const vxVec3 offset(1, 0, 0);
    static const vxMat3 rotation = vxAngles(0, 90, 0).ToMat3();
    std::vector<vxConvertOptionCase> cases = {
        {0, 2.0f, &offset, &rotation, 3, "base"},
        {MD5_CONVERT_ADD_ORIGIN, -1.0f, nullptr, nullptr, 4, "origin"},
        {MD5_CONVERT_RENAME_ORIGIN, -1.0f, nullptr, nullptr, 3, "origin"},
        {MD5_CONVERT_ADD_ORIGIN, 2.0f, &offset, &rotation, 4, "origin"},
    };
    if (withPlain) {
        cases.insert(cases.begin(), {0, -1.0f, nullptr, nullptr, 3, "base"});
    }
    return cases;
}

// Equal records within eps; the command lines are not compared.
inline void ExpectMeshNear(const vxMd5ConvertMesh& a, const vxMd5ConvertMesh& b, float eps) {
    ASSERT_EQ(a.joints.Num(), b.joints.Num());
    for (int j = 0; j < a.joints.Num(); j++) {
        const std::string what = "joint " + std::to_string(j);
        EXPECT_STREQ(a.joints[j].name.c_str(), b.joints[j].name.c_str()) << what;
        EXPECT_EQ(a.joints[j].parent, b.joints[j].parent) << what;
        ExpectVecNear(a.joints[j].position, b.joints[j].position, eps, what);
        const vxCQuat qa = a.joints[j].orientation.ToCQuat();
        const vxCQuat qb = b.joints[j].orientation.ToCQuat();
        ExpectVecNear(vxVec3(qa.x, qa.y, qa.z), vxVec3(qb.x, qb.y, qb.z), eps, what);
    }
    ASSERT_EQ(a.meshes.Num(), b.meshes.Num());
    for (int m = 0; m < a.meshes.Num(); m++) {
        const vxMd5ConvertSubMesh& sa = a.meshes[m];
        const vxMd5ConvertSubMesh& sb = b.meshes[m];
        EXPECT_STREQ(sa.shader.c_str(), sb.shader.c_str());
        ASSERT_EQ(sa.verts.Num(), sb.verts.Num());
        ASSERT_EQ(sa.tris.Num(), sb.tris.Num());
        ASSERT_EQ(sa.weights.Num(), sb.weights.Num());
        for (int v = 0; v < sa.verts.Num(); v++) {
            EXPECT_NEAR(sa.verts[v].texCoord.x, sb.verts[v].texCoord.x, eps);
            EXPECT_NEAR(sa.verts[v].texCoord.y, sb.verts[v].texCoord.y, eps);
            EXPECT_EQ(sa.verts[v].firstWeight, sb.verts[v].firstWeight);
            EXPECT_EQ(sa.verts[v].numWeights, sb.verts[v].numWeights);
        }
        for (int t = 0; t < sa.tris.Num(); t++) {
            for (int k = 0; k < 3; k++) {
                EXPECT_EQ(sa.tris[t].indexes[k], sb.tris[t].indexes[k]);
            }
        }
        for (int w = 0; w < sa.weights.Num(); w++) {
            const std::string what = "weight " + std::to_string(w);
            EXPECT_EQ(sa.weights[w].joint, sb.weights[w].joint) << what;
            EXPECT_NEAR(sa.weights[w].bias, sb.weights[w].bias, eps) << what;
            ExpectVecNear(sa.weights[w].offset, sb.weights[w].offset, eps, what);
        }
    }
}

// Equal within eps corner by corner: joints as ExpectMeshNear, and for every triangle corner
// its texture coordinates and weights, whatever numbering the vertices take.
inline void ExpectMeshCornersNear(const vxMd5ConvertMesh& a, const vxMd5ConvertMesh& b, float eps) {
    ASSERT_EQ(a.joints.Num(), b.joints.Num());
    for (int j = 0; j < a.joints.Num(); j++) {
        const std::string what = "joint " + std::to_string(j);
        EXPECT_STREQ(a.joints[j].name.c_str(), b.joints[j].name.c_str()) << what;
        EXPECT_EQ(a.joints[j].parent, b.joints[j].parent) << what;
        ExpectVecNear(a.joints[j].position, b.joints[j].position, eps, what);
        const vxCQuat qa = a.joints[j].orientation.ToCQuat();
        const vxCQuat qb = b.joints[j].orientation.ToCQuat();
        ExpectVecNear(vxVec3(qa.x, qa.y, qa.z), vxVec3(qb.x, qb.y, qb.z), eps, what);
    }
    ASSERT_EQ(a.meshes.Num(), b.meshes.Num());
    for (int m = 0; m < a.meshes.Num(); m++) {
        const vxMd5ConvertSubMesh& sa = a.meshes[m];
        const vxMd5ConvertSubMesh& sb = b.meshes[m];
        EXPECT_STREQ(sa.shader.c_str(), sb.shader.c_str());
        ASSERT_EQ(sa.tris.Num(), sb.tris.Num());
        for (int t = 0; t < sa.tris.Num(); t++) {
            for (int k = 0; k < 3; k++) {
                const std::string what = "sub-mesh " + std::to_string(m) + " corner " + std::to_string(t * 3 + k);
                const vxMd5ConvertVert& va = sa.verts[sa.tris[t].indexes[k]];
                const vxMd5ConvertVert& vb = sb.verts[sb.tris[t].indexes[k]];
                EXPECT_NEAR(va.texCoord.x, vb.texCoord.x, eps) << what;
                EXPECT_NEAR(va.texCoord.y, vb.texCoord.y, eps) << what;
                ASSERT_EQ(va.numWeights, vb.numWeights) << what;
                for (int w = 0; w < va.numWeights; w++) {
                    const vxMd5ConvertWeight& wa = sa.weights[va.firstWeight + w];
                    const vxMd5ConvertWeight& wb = sb.weights[vb.firstWeight + w];
                    EXPECT_EQ(wa.joint, wb.joint) << what;
                    EXPECT_NEAR(wa.bias, wb.bias, eps) << what;
                    ExpectVecNear(wa.offset, wb.offset, eps, what);
                }
            }
        }
    }
}

inline void ExpectPoseNear(const vxMd5ConvertJointPose& a, const vxMd5ConvertJointPose& b, float eps,
                           const std::string& what) {
    ExpectVecNear(a.position, b.position, eps, what);
    ExpectVecNear(vxVec3(a.orientation.x, a.orientation.y, a.orientation.z),
                  vxVec3(b.orientation.x, b.orientation.y, b.orientation.z), eps, what);
}

inline void ExpectAnimNear(const vxMd5ConvertAnim& a, const vxMd5ConvertAnim& b, float eps) {
    EXPECT_EQ(a.frameRate, b.frameRate);
    EXPECT_EQ(a.numAnimatedComponents, b.numAnimatedComponents);
    ASSERT_EQ(a.hierarchy.Num(), b.hierarchy.Num());
    for (int j = 0; j < a.hierarchy.Num(); j++) {
        EXPECT_STREQ(a.hierarchy[j].name.c_str(), b.hierarchy[j].name.c_str());
        EXPECT_EQ(a.hierarchy[j].parent, b.hierarchy[j].parent);
        EXPECT_EQ(a.hierarchy[j].flags, b.hierarchy[j].flags);
        EXPECT_EQ(a.hierarchy[j].firstComponent, b.hierarchy[j].firstComponent);
    }
    ASSERT_EQ(a.baseFrame.Num(), b.baseFrame.Num());
    for (int j = 0; j < a.baseFrame.Num(); j++) {
        ExpectPoseNear(a.baseFrame[j], b.baseFrame[j], eps, "base pose " + std::to_string(j));
    }
    ASSERT_EQ(a.frames.Num(), b.frames.Num());
    ASSERT_EQ(a.bounds.Num(), b.bounds.Num());
    for (int f = 0; f < a.frames.Num(); f++) {
        const std::string what = "frame " + std::to_string(f);
        EXPECT_EQ(a.frames[f].index, b.frames[f].index) << what;
        ExpectVecNear(a.bounds[f][0], b.bounds[f][0], eps, what + " mins");
        ExpectVecNear(a.bounds[f][1], b.bounds[f][1], eps, what + " maxs");
        ASSERT_EQ(a.frames[f].joints.Num(), b.frames[f].joints.Num()) << what;
        for (int j = 0; j < a.frames[f].joints.Num(); j++) {
            ExpectPoseNear(a.frames[f].joints[j], b.frames[f].joints[j], eps, what + " joint " + std::to_string(j));
        }
    }
}

// An IQM file from its records, either version: the header (filesize included) and every
// array laid out after it in the order the fields are declared.
class vxIqmFileBuilder {
public:
    struct mesh_t {
        uint32_t name, material, firstVertex, numVertexes, firstTriangle, numTriangles;
    };
    struct array_t {
        uint32_t type, flags, format, size;
        std::string data;     // the bytes, num_vertexes x size components
        uint32_t offset = 0;  // 0: where the builder puts the data
    };
    struct joint_t {
        uint32_t name;
        int32_t parent;
        float translate[3];
        float rotate[4];  // version 1 writes x, y, z only
        float scale[3];
    };
    struct pose_t {
        int32_t parent;
        uint32_t mask;
        float offset[10];  // the version 2 layout; version 1 writes all but the rotation's w
        float scale[10];
    };
    struct anim_t {
        uint32_t name, firstFrame, numFrames;
        float framerate;
        uint32_t flags;
    };
    struct bounds_t {
        float bbmin[3], bbmax[3], xyradius, radius;
    };

    uint32_t version = 2;
    std::string text;
    std::vector<mesh_t> meshes;
    uint32_t numVertexes = 0;
    std::vector<array_t> arrays;
    std::vector<std::array<int32_t, 3>> triangles;
    std::vector<joint_t> joints;
    std::vector<pose_t> poses;
    std::vector<anim_t> anims;
    uint32_t numFrames = 0;
    uint32_t numFrameChannels = 0;
    std::vector<uint16_t> frames;
    std::vector<bounds_t> bounds;  // none: ofs_bounds 0

    // The text's offset in the block; every name ends in a zero byte.
    uint32_t Name(const std::string& name) {
        const uint32_t at = static_cast<uint32_t>(text.size());
        text += name;
        text.push_back('\0');
        return at;
    }
    void FloatArray(uint32_t type, uint32_t size, const std::vector<float>& values) {
        vxLeBytes b;
        for (float v : values) {
            b.F32(v);
        }
        arrays.push_back(array_t{type, 0, 7, size, b.bytes});
    }
    void ByteArray(uint32_t type, uint32_t size, const std::vector<uint8_t>& values) {
        arrays.push_back(array_t{type, 0, 1, size, std::string(values.begin(), values.end())});
    }

    // Header word offsets, for tests that patch a built file.
    enum {
        VERSION = 16,
        FILESIZE = 20,
        NUM_VERTEXES = 48,
        OFS_JOINTS = 72,
        NUM_ANIMS = 84,
        OFS_ANIMS = 88,
        NUM_FRAMES = 92,
        OFS_BOUNDS = 104
    };

    std::string Build() const {
        vxLeBytes body;
        const uint32_t base = 124;
        auto here = [&]() { return static_cast<uint32_t>(base + body.bytes.size()); };
        const uint32_t ofsText = text.empty() ? 0 : here();
        body.bytes += text;
        const uint32_t ofsMeshes = meshes.empty() ? 0 : here();
        for (const mesh_t& m : meshes) {
            for (uint32_t v : {m.name, m.material, m.firstVertex, m.numVertexes, m.firstTriangle, m.numTriangles}) {
                body.U32(v);
            }
        }
        // Array data first, then the records that point at it.
        std::vector<uint32_t> dataAt;
        for (const array_t& a : arrays) {
            dataAt.push_back(a.offset != 0 ? a.offset : here());
            body.bytes += a.data;
        }
        const uint32_t ofsArrays = arrays.empty() ? 0 : here();
        for (size_t i = 0; i < arrays.size(); i++) {
            const array_t& a = arrays[i];
            for (uint32_t v : {a.type, a.flags, a.format, a.size, dataAt[i]}) {
                body.U32(v);
            }
        }
        const uint32_t ofsTriangles = triangles.empty() ? 0 : here();
        for (const auto& t : triangles) {
            for (int32_t v : t) {
                body.I32(v);
            }
        }
        const uint32_t ofsJoints = joints.empty() ? 0 : here();
        for (const joint_t& j : joints) {
            body.U32(j.name);
            body.I32(j.parent);
            for (int k = 0; k < 3; k++) {
                body.F32(j.translate[k]);
            }
            for (int k = 0; k < (version == 1 ? 3 : 4); k++) {
                body.F32(j.rotate[k]);
            }
            for (int k = 0; k < 3; k++) {
                body.F32(j.scale[k]);
            }
        }
        const uint32_t ofsPoses = poses.empty() ? 0 : here();
        for (const pose_t& p : poses) {
            body.I32(p.parent);
            body.U32(p.mask);
            for (const float* channels : {p.offset, p.scale}) {
                for (int c = 0; c < 10; c++) {
                    if (version != 1 || c != 6) {
                        body.F32(channels[c]);
                    }
                }
            }
        }
        const uint32_t ofsAnims = anims.empty() ? 0 : here();
        for (const anim_t& a : anims) {
            body.U32(a.name);
            body.U32(a.firstFrame);
            body.U32(a.numFrames);
            body.F32(a.framerate);
            body.U32(a.flags);
        }
        const uint32_t ofsFrames = frames.empty() ? 0 : here();
        for (uint16_t v : frames) {
            body.U16(v);
        }
        const uint32_t ofsBounds = bounds.empty() ? 0 : here();
        for (const bounds_t& b : bounds) {
            for (float v :
                 {b.bbmin[0], b.bbmin[1], b.bbmin[2], b.bbmax[0], b.bbmax[1], b.bbmax[2], b.xyradius, b.radius}) {
                body.F32(v);
            }
        }
        vxLeBytes file;
        file.Text("INTERQUAKEMODEL", 16);
        const uint32_t words[] = {version,
                                  static_cast<uint32_t>(base + body.bytes.size()),
                                  0,
                                  static_cast<uint32_t>(text.size()),
                                  ofsText,
                                  static_cast<uint32_t>(meshes.size()),
                                  ofsMeshes,
                                  static_cast<uint32_t>(arrays.size()),
                                  numVertexes,
                                  ofsArrays,
                                  static_cast<uint32_t>(triangles.size()),
                                  ofsTriangles,
                                  0,
                                  static_cast<uint32_t>(joints.size()),
                                  ofsJoints,
                                  static_cast<uint32_t>(poses.size()),
                                  ofsPoses,
                                  static_cast<uint32_t>(anims.size()),
                                  ofsAnims,
                                  numFrames,
                                  numFrameChannels,
                                  ofsFrames,
                                  ofsBounds,
                                  0,
                                  0,
                                  0,
                                  0};
        for (uint32_t w : words) {
            file.U32(w);
        }
        return file.bytes + body.bytes;
    }
};

// A small skinned file: two joints, three vertices of one triangle, one animation "run" of two
// frames.
inline vxIqmFileBuilder SmallSkinnedIqm(uint32_t version = 2) {
    vxIqmFileBuilder b;
    b.version = version;
    const uint32_t root = b.Name("root"), arm = b.Name("arm"), skin = b.Name("skin"), run = b.Name("run");
    b.numVertexes = 3;
    b.FloatArray(0, 3, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    b.FloatArray(1, 2, {0, 0, 1, 0, 0, 1});
    b.ByteArray(4, 4, {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0});
    b.ByteArray(5, 4, {255, 0, 0, 0, 255, 0, 0, 0, 128, 127, 0, 0});
    b.triangles.push_back({0, 1, 2});
    b.meshes.push_back({0, skin, 0, 3, 0, 1});
    b.joints.push_back({root, -1, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}});
    b.joints.push_back({arm, 0, {1, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}});
    b.poses.push_back({-1, 0, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1}, {}});
    b.poses.push_back({0, 0x1, {1, 0, 0, 0, 0, 0, 1, 1, 1, 1}, {0.5f}});
    b.numFrames = 2;
    b.numFrameChannels = 1;
    b.frames = {0, 2};
    b.bounds.resize(2);
    b.anims.push_back({run, 0, 2, 24.0f, 0});
    return b;
}

// The small file, its triangle only when withMesh; a second animation "wave" whose frames pass
// the file's when badSecond.
inline std::string TinySkinnedIqm(bool withMesh, bool badSecond) {
    vxIqmFileBuilder b = SmallSkinnedIqm();
    if (!withMesh) {
        b.triangles.clear();
        b.meshes.clear();
    }
    if (badSecond) {
        b.anims.push_back({b.Name("wave"), 1, 5, 24.0f, 0});
    }
    return b.Build();
}

// A little-endian word written over a built file.
inline void PatchU32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

namespace semaphore {

// What a format that stores weights in bytes keeps of the reference: the two shared weights
// of the flag's edge become 128/255 and 127/255.
inline void QuantizeWeights(vxMd5ConvertMesh& mesh) {
    for (int m = 0; m < mesh.meshes.Num(); m++) {
        vxMd5ConvertSubMesh& sub = mesh.meshes[m];
        for (int v = 0; v < sub.verts.Num(); v++) {
            if (sub.verts[v].numWeights == 2) {
                sub.weights[sub.verts[v].firstWeight].bias = 128 * (1.0f / 255.0f);
                sub.weights[sub.verts[v].firstWeight + 1].bias = 127 * (1.0f / 255.0f);
            }
        }
    }
}

// Channels quantised to 16 bits: the offset is the least value, the scale spans the rest.
inline void QuantizeChannel(const std::vector<float>& values, float& offset, float& scale, std::vector<uint16_t>& out) {
    float low = values[0], high = values[0];
    for (float v : values) {
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    offset = low;
    scale = high > low ? (high - low) / 65535.0f : 0.0f;
    out.clear();
    for (float v : values) {
        out.push_back(static_cast<uint16_t>(scale > 0.0f ? lroundf((v - low) / scale) : 0));
    }
}

// The semaphore as an IQM file of either version: its vertices in reference order with their
// bind positions, joints relative to their parents, "wave" as poses whose masks animate only
// the rotation channels that change (with w in version 2), and the frames' bounds.
inline std::string Iqm(uint32_t version, const char* flagShader = "models/sources/flag_iqm") {
    vxMd5ConvertMesh mesh;
    Mesh(mesh, flagShader);
    vxIqmFileBuilder b;
    b.version = version;
    const uint32_t names[3] = {b.Name("base"), b.Name("arm"), b.Name("flag")};
    const uint32_t body = b.Name("models/sources/semaphore");
    const uint32_t flag = b.Name(flagShader);
    const uint32_t wave = b.Name("wave");
    const std::vector<std::vector<vxVec3>> bind = Positions(-1);
    std::vector<float> xyz, st;
    std::vector<uint8_t> indexes, weights;
    uint32_t firstVertex = 0;
    for (int m = 0; m < mesh.meshes.Num(); m++) {
        const vxMd5ConvertSubMesh& sub = mesh.meshes[m];
        for (int v = 0; v < sub.verts.Num(); v++) {
            const vxVec3& p = bind[m][v];
            xyz.insert(xyz.end(), {p.x, p.y, p.z});
            st.insert(st.end(), {sub.verts[v].texCoord.x, sub.verts[v].texCoord.y});
            const vxMd5ConvertWeight* w = &sub.weights[sub.verts[v].firstWeight];
            if (sub.verts[v].numWeights == 1) {
                indexes.insert(indexes.end(), {static_cast<uint8_t>(w[0].joint), 0, 0, 0});
                weights.insert(weights.end(), {255, 0, 0, 0});
            } else {
                indexes.insert(indexes.end(),
                               {static_cast<uint8_t>(w[0].joint), static_cast<uint8_t>(w[1].joint), 0, 0});
                weights.insert(weights.end(), {128, 127, 0, 0});
            }
        }
        const uint32_t firstTriangle = static_cast<uint32_t>(b.triangles.size());
        for (int t = 0; t < sub.tris.Num(); t++) {
            const int32_t* i = sub.tris[t].indexes;
            const int32_t f = static_cast<int32_t>(firstVertex);
            b.triangles.push_back({i[0] + f, i[1] + f, i[2] + f});
        }
        b.meshes.push_back({0, m == 0 ? body : flag, firstVertex, static_cast<uint32_t>(sub.verts.Num()), firstTriangle,
                            static_cast<uint32_t>(sub.tris.Num())});
        firstVertex += static_cast<uint32_t>(sub.verts.Num());
    }
    b.numVertexes = firstVertex;
    b.FloatArray(0, 3, xyz);
    b.FloatArray(1, 2, st);
    b.ByteArray(4, 4, indexes);
    b.ByteArray(5, 4, weights);
    const vxVec3 local[3] = {vxVec3(0, 0, 0), ARM_ORIGIN, FLAG_ORIGIN - ARM_ORIGIN};
    for (int j = 0; j < 3; j++) {
        b.joints.push_back({names[j], j - 1, {local[j].x, local[j].y, local[j].z}, {0, 0, 0, 1}, {1, 1, 1}});
    }
    // The usual quaternion of each turn is the conjugate of the reference's.
    std::vector<float> armY, armW, flagZ, flagW;
    for (int f = 0; f < NUM_FRAMES; f++) {
        const vxQuat arm = AboutY(ArmDegrees(f)), flagTurn = AboutZ(FlagDegrees(f));
        armY.push_back(-arm.y);
        armW.push_back(arm.w);
        flagZ.push_back(-flagTurn.z);
        flagW.push_back(flagTurn.w);
    }
    struct channel_t {
        int joint, channel;
        const std::vector<float>* values;
        std::vector<uint16_t> quantized;
    };
    std::vector<channel_t> channels = {{1, 4, &armY, {}}, {2, 5, &flagZ, {}}};
    if (version == 2) {
        channels.insert(channels.begin() + 1, {1, 6, &armW, {}});
        channels.push_back({2, 6, &flagW, {}});
    }
    for (int j = 0; j < 3; j++) {
        vxIqmFileBuilder::pose_t pose = {j - 1, 0, {local[j].x, local[j].y, local[j].z, 0, 0, 0, 1, 1, 1, 1}, {}};
        for (channel_t& c : channels) {
            if (c.joint == j) {
                QuantizeChannel(*c.values, pose.offset[c.channel], pose.scale[c.channel], c.quantized);
                pose.mask |= 1u << c.channel;
            }
        }
        b.poses.push_back(pose);
    }
    b.numFrames = NUM_FRAMES;
    b.numFrameChannels = static_cast<uint32_t>(channels.size());
    for (int f = 0; f < NUM_FRAMES; f++) {
        for (const channel_t& c : channels) {
            b.frames.push_back(c.quantized[f]);
        }
        const vxBounds box = BoundsOf(Positions(f));
        b.bounds.push_back({{box[0].x, box[0].y, box[0].z}, {box[1].x, box[1].y, box[1].z}, 0, 0});
    }
    b.anims.push_back({wave, 0, NUM_FRAMES, static_cast<float>(FRAME_RATE), 0});
    return b.Build();
}

}  // namespace semaphore

// The same triangles corner by corner: each corner's texture coordinate and weights, whatever
// numbers the vertices were given; the joints as ExpectMeshNear compares them.
inline void ExpectCornersNear(const vxMd5ConvertMesh& a, const vxMd5ConvertMesh& b, float eps) {
    ASSERT_EQ(a.joints.Num(), b.joints.Num());
    for (int j = 0; j < a.joints.Num(); j++) {
        const std::string what = "joint " + std::to_string(j);
        EXPECT_STREQ(a.joints[j].name.c_str(), b.joints[j].name.c_str()) << what;
        EXPECT_EQ(a.joints[j].parent, b.joints[j].parent) << what;
        ExpectVecNear(a.joints[j].position, b.joints[j].position, eps, what);
        const vxCQuat qa = a.joints[j].orientation.ToCQuat();
        const vxCQuat qb = b.joints[j].orientation.ToCQuat();
        ExpectVecNear(vxVec3(qa.x, qa.y, qa.z), vxVec3(qb.x, qb.y, qb.z), eps, what);
    }
    ASSERT_EQ(a.meshes.Num(), b.meshes.Num());
    for (int m = 0; m < a.meshes.Num(); m++) {
        const vxMd5ConvertSubMesh& sa = a.meshes[m];
        const vxMd5ConvertSubMesh& sb = b.meshes[m];
        EXPECT_STREQ(sa.shader.c_str(), sb.shader.c_str());
        ASSERT_EQ(sa.verts.Num(), sb.verts.Num());
        ASSERT_EQ(sa.tris.Num(), sb.tris.Num());
        ASSERT_EQ(sa.weights.Num(), sb.weights.Num());
        for (int t = 0; t < sa.tris.Num(); t++) {
            for (int k = 0; k < 3; k++) {
                const std::string what = "mesh " + std::to_string(m) + " triangle " + std::to_string(t);
                const vxMd5ConvertVert& va = sa.verts[sa.tris[t].indexes[k]];
                const vxMd5ConvertVert& vb = sb.verts[sb.tris[t].indexes[k]];
                EXPECT_NEAR(va.texCoord.x, vb.texCoord.x, eps) << what;
                EXPECT_NEAR(va.texCoord.y, vb.texCoord.y, eps) << what;
                ASSERT_EQ(va.numWeights, vb.numWeights) << what;
                for (int w = 0; w < va.numWeights; w++) {
                    const vxMd5ConvertWeight& wa = sa.weights[va.firstWeight + w];
                    const vxMd5ConvertWeight& wb = sb.weights[vb.firstWeight + w];
                    EXPECT_EQ(wa.joint, wb.joint) << what;
                    EXPECT_NEAR(wa.bias, wb.bias, eps) << what;
                    ExpectVecNear(wa.offset, wb.offset, eps, what);
                }
            }
        }
    }
}

inline std::string Base64Text(const std::string& bytes) {
    static const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) {
            v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        }
        if (i + 2 < bytes.size()) {
            v |= static_cast<uint8_t>(bytes[i + 2]);
        }
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[v & 63] : '=';
    }
    return out;
}

// A glTF document from its parts: accessors over one buffer whose bytes the builder lays out
// (each view 4-byte aligned), the other sections as JSON array text the test writes. Gltf()
// gives the JSON with the buffer as a base64 data URI, Glb() the container (JSON padded with
// spaces, the binary chunk with zeros).
class vxGltfDocBuilder {
public:
    std::string bin;
    std::vector<std::string> bufferViews, accessors;
    std::string scenes = "[{\"nodes\": [0]}]";
    std::string nodes, meshes, materials, skins, animations;
    std::string extra;  // more top-level members, each followed by a comma

    int Accessor(const std::string& bytes, int componentType, const char* type, int count, bool normalized = false) {
        while (bin.size() % 4 != 0) {
            bin.push_back('\0');
        }
        const int view = static_cast<int>(bufferViews.size());
        bufferViews.push_back("{\"buffer\": 0, \"byteOffset\": " + std::to_string(bin.size()) +
                              ", \"byteLength\": " + std::to_string(bytes.size()) + "}");
        bin += bytes;
        accessors.push_back("{\"bufferView\": " + std::to_string(view) + ", \"componentType\": " +
                            std::to_string(componentType) + ", \"count\": " + std::to_string(count) + ", \"type\": \"" +
                            type + "\"" + (normalized ? ", \"normalized\": true" : "") + "}");
        return static_cast<int>(accessors.size()) - 1;
    }
    // The 32-bit indexes of a grid of columns x rows vertices, two triangles a cell.
    int GridIndexes(int columns, int rows) {
        vxLeBytes idx;
        int count = 0;
        for (int r = 0; r + 1 < rows; r++) {
            for (int c = 0; c + 1 < columns; c++) {
                const uint32_t v = static_cast<uint32_t>(r * columns + c);
                for (uint32_t i : {v, v + 1, v + columns, v + 1, v + 1 + columns, v + columns}) {
                    idx.U32(i);
                    count++;
                }
            }
        }
        return Accessor(idx.bytes, 5125, "SCALAR", count);
    }
    int Floats(const std::vector<float>& values, const char* type, int components) {
        vxLeBytes b;
        for (float v : values) {
            b.F32(v);
        }
        return Accessor(b.bytes, 5126, type, static_cast<int>(values.size()) / components);
    }

    std::string Json(const std::string& uri) const {
        auto join = [](const std::vector<std::string>& parts) {
            std::string out = "[";
            for (size_t i = 0; i < parts.size(); i++) {
                out += (i ? ", " : "") + parts[i];
            }
            return out + "]";
        };
        std::string json = "{\"asset\": {\"version\": \"2.0\"}, \"scene\": 0, \"scenes\": " + scenes + ", " + extra;
        json += "\"nodes\": " + nodes + ", \"bufferViews\": " + join(bufferViews) +
                ", \"buffers\": [{\"byteLength\": " + std::to_string(bin.size()) +
                (uri.empty() ? "" : ", \"uri\": \"" + uri + "\"") + "}], ";
        json += "\"accessors\": " + join(accessors) + ", \"materials\": " + materials + ", \"meshes\": " + meshes;
        if (!skins.empty()) {
            json += ", \"skins\": " + skins;
        }
        if (!animations.empty()) {
            json += ", \"animations\": " + animations;
        }
        return json + "}";
    }
    std::string Gltf() const { return Json("data:application/octet-stream;base64," + Base64Text(bin)); }
    std::string Glb() const {
        std::string json = Json("");
        while (json.size() % 4 != 0) {
            json.push_back(' ');
        }
        std::string data = bin;
        while (data.size() % 4 != 0) {
            data.push_back('\0');
        }
        vxLeBytes b;
        b.U32(0x46546C67);
        b.U32(2);
        b.U32(static_cast<uint32_t>(12 + 8 + json.size() + 8 + data.size()));
        b.U32(static_cast<uint32_t>(json.size()));
        b.U32(0x4E4F534A);
        b.bytes += json;
        b.U32(static_cast<uint32_t>(data.size()));
        b.U32(0x004E4942);
        return b.bytes + data;
    }
};

namespace semaphore {

// The semaphore as a glTF document: a mesh node carrying the skin beside the joint nodes
// "base", "arm" and "flag" (rest translations relative to their parents, no rest rotation),
// one primitive per sub-mesh (each reference triangle (a, b, c) stored as (a, c, b), since the
// converter reverses the winding), float weights, and "wave" as translation and rotation
// channels of 24 keys each.
inline vxGltfDocBuilder GltfDoc(const char* flagShader) {
    vxMd5ConvertMesh mesh;
    Mesh(mesh, flagShader);
    vxGltfDocBuilder d;
    const std::vector<std::vector<vxVec3>> bind = Positions(-1);
    std::string primitives;
    for (int m = 0; m < mesh.meshes.Num(); m++) {
        const vxMd5ConvertSubMesh& sub = mesh.meshes[m];
        std::vector<float> xyz, st, weights;
        std::string joints;
        for (int v = 0; v < sub.verts.Num(); v++) {
            xyz.insert(xyz.end(), {bind[m][v].x, bind[m][v].y, bind[m][v].z});
            st.insert(st.end(), {sub.verts[v].texCoord.x, sub.verts[v].texCoord.y});
            const vxMd5ConvertWeight* w = &sub.weights[sub.verts[v].firstWeight];
            const int n = sub.verts[v].numWeights;
            for (int k = 0; k < 4; k++) {
                joints.push_back(static_cast<char>(k < n ? w[k].joint : 0));
                weights.push_back(k < n ? w[k].bias : 0.0f);
            }
        }
        vxLeBytes indexes;
        for (int t = 0; t < sub.tris.Num(); t++) {
            indexes.U16(sub.tris[t].indexes[0]);
            indexes.U16(sub.tris[t].indexes[2]);
            indexes.U16(sub.tris[t].indexes[1]);
        }
        const int ia = d.Accessor(indexes.bytes, 5123, "SCALAR", sub.tris.Num() * 3);
        const int pa = d.Floats(xyz, "VEC3", 3);
        const int ta = d.Floats(st, "VEC2", 2);
        const int ja = d.Accessor(joints, 5121, "VEC4", sub.verts.Num());
        const int wa = d.Floats(weights, "VEC4", 4);
        primitives += std::string(m ? ", " : "") + "{\"attributes\": {\"POSITION\": " + std::to_string(pa) +
                      ", \"TEXCOORD_0\": " + std::to_string(ta) + ", \"JOINTS_0\": " + std::to_string(ja) +
                      ", \"WEIGHTS_0\": " + std::to_string(wa) + "}, \"indices\": " + std::to_string(ia) +
                      ", \"material\": " + std::to_string(m) + "}";
    }
    d.meshes = "[{\"primitives\": [" + primitives + "]}]";
    d.materials = "[{\"name\": \"models/sources/semaphore\"}, {\"name\": \"" + std::string(flagShader) + "\"}]";
    d.scenes = "[{\"nodes\": [0, 1]}]";
    d.nodes =
        "[{\"name\": \"semaphore\", \"mesh\": 0, \"skin\": 0}, {\"name\": \"base\", \"children\": [2]}, "
        "{\"name\": \"arm\", \"translation\": [0, 0, 44], \"children\": [3]}, "
        "{\"name\": \"flag\", \"translation\": [28, 0, 0]}]";
    d.skins = "[{\"joints\": [1, 2, 3]}]";
    std::vector<float> times, baseT, armT, flagT, armR, flagR, identity;
    for (int f = 0; f < NUM_FRAMES; f++) {
        times.push_back(f / static_cast<float>(FRAME_RATE));
        baseT.insert(baseT.end(), {0, 0, 0});
        armT.insert(armT.end(), {ARM_ORIGIN.x, ARM_ORIGIN.y, ARM_ORIGIN.z});
        flagT.insert(flagT.end(), {28, 0, 0});
        // The usual quaternion: the conjugate of the reference's.
        const vxQuat a = AboutY(ArmDegrees(f)), g = AboutZ(FlagDegrees(f));
        armR.insert(armR.end(), {-a.x, -a.y, -a.z, a.w});
        flagR.insert(flagR.end(), {-g.x, -g.y, -g.z, g.w});
        identity.insert(identity.end(), {0, 0, 0, 1});
    }
    const int input = d.Floats(times, "SCALAR", 1);
    const int outputs[6] = {d.Floats(baseT, "VEC3", 3), d.Floats(identity, "VEC4", 4), d.Floats(armT, "VEC3", 3),
                            d.Floats(armR, "VEC4", 4),  d.Floats(flagT, "VEC3", 3),    d.Floats(flagR, "VEC4", 4)};
    std::string samplers, channels;
    for (int c = 0; c < 6; c++) {
        samplers += std::string(c ? ", " : "") + "{\"input\": " + std::to_string(input) +
                    ", \"output\": " + std::to_string(outputs[c]) + ", \"interpolation\": \"LINEAR\"}";
        channels += std::string(c ? ", " : "") + "{\"sampler\": " + std::to_string(c) +
                    ", \"target\": {\"node\": " + std::to_string(1 + c / 2) + ", \"path\": \"" +
                    (c % 2 ? "rotation" : "translation") + "\"}}";
    }
    d.animations = "[{\"name\": \"wave\", \"samplers\": [" + samplers + "], \"channels\": [" + channels + "]}]";
    return d;
}

}  // namespace semaphore

#endif
