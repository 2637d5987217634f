// md5mesh text: the converters' writer, the skinned model's reader, and skinning with the packed
// weights, checked against a quaternion reference written here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/geometry/DrawVert.h"
#include "core/simd/Simd.h"
#include "framework/CVarSystem.h"
#include "framework/decls/DeclManager.h"
#include "renderer/RenderWorld.h"
#include "renderer/models/MD5Converted.h"
#include "renderer/models/ModelMD5.h"
#include "renderer/shadows/Alloca16.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// Rotates v as the engine's joints do: the joint's x axis is the first row of the quaternion's
// matrix, so a local vector goes to object space by conj(q) v q.
vxVec3 RotateReference(const vxQuat& q, const vxVec3& v) {
    // p = conj(q) * (v, 0)
    const float pw = q.x * v.x + q.y * v.y + q.z * v.z;
    // Conjugation negates the vector part of q, so pw is plus the dot product and the cross
    // product is subtracted here. For q = (0, 0, 0.7071, 0.7071) and v = (1, 0, 0), p is (0.7071,
    // -0.7071, 0) with pw = 0, and the result is (0, -1, 0): x turns onto -y.
    const float px = q.w * v.x - (q.y * v.z - q.z * v.y);
    const float py = q.w * v.y - (q.z * v.x - q.x * v.z);
    const float pz = q.w * v.z - (q.x * v.y - q.y * v.x);
    // r = p * q, vector part
    return vxVec3(pw * q.x + px * q.w + (py * q.z - pz * q.y), pw * q.y + py * q.w + (pz * q.x - px * q.z),
                  pw * q.z + pz * q.w + (px * q.y - py * q.x));
}

// The text format stores x, y and z alone and the reader rebuilds w from a unit length, so a
// quaternion of another length would not survive the round trip. The input must not be all zeros,
// since the length is a divisor.
vxQuat Normalized(float x, float y, float z, float w) {
    const float len = std::sqrt(x * x + y * y + z * z + w * w);
    return vxQuat(x / len, y / len, z / len, w / len);
}

// Position and orientation are in object space, not relative to the parent; a parent of -1 marks a
// root.
vxMd5ConvertJoint Joint(const char* name, int parent, vxVec3 position, vxQuat orientation) {
    vxMd5ConvertJoint joint;
    joint.name = name;
    joint.parent = parent;
    joint.position = position;
    joint.orientation = orientation;
    return joint;
}

// Three joints in a chain with real rotations (one stored with a negative w), one mesh of two
// triangles whose vertices have one, two and three weights.
vxMd5ConvertMesh ChainMesh() {
    vxMd5ConvertMesh mesh;
    mesh.commandLine = "test chain";
    mesh.joints.Append(Joint("origin", -1, vxVec3(0.0f, 0.0f, 0.0f), vxQuat(0.0f, 0.0f, 0.0f, 1.0f)));
    mesh.joints.Append(Joint("pelvis", 0, vxVec3(1.0f, 2.0f, 3.0f), Normalized(0.1f, 0.2f, 0.3f, 0.9f)));
    // The length is sqrt(0.85), about 0.922, so x is about 0.434 and w about -0.868. The sign of w
    // cannot be stored, so the writer has to emit the negated x, y, z, which describe the same
    // rotation with a positive w.
    mesh.joints.Append(Joint("spine", 1, vxVec3(-2.0f, 0.5f, 4.0f), Normalized(0.4f, -0.1f, 0.2f, -0.8f)));
    vxMd5ConvertSubMesh sub;
    sub.shader = "models/chain";
    const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    // Running sums of the counts below: 0, 0+1, 1+2, 3+3. The last vertex starts at 6 and has one
    // weight, which makes seven weights in the table.
    const int first[4] = {0, 1, 3, 6};
    const int count[4] = {1, 2, 3, 1};
    for (int i = 0; i < 4; i++) {
        vxMd5ConvertVert v;
        v.texCoord = vxVec2(uv[i][0], uv[i][1]);
        v.firstWeight = first[i];
        v.numWeights = count[i];
        sub.verts.Append(v);
    }
    vxMd5ConvertTri t0;
    t0.indexes[0] = 0;
    t0.indexes[1] = 1;
    t0.indexes[2] = 2;
    vxMd5ConvertTri t1;
    // Shares the edge between vertices 1 and 2 with the first triangle, walked in the opposite
    // direction, so both have the same winding.
    t1.indexes[0] = 2;
    t1.indexes[1] = 1;
    t1.indexes[2] = 3;
    sub.tris.Append(t0);
    sub.tris.Append(t1);
    const int joint[7] = {0, 1, 2, 0, 1, 2, 2};
    // The biases of one vertex add up to 1: 1.0, then 0.25 + 0.75, then 0.2 + 0.3 + 0.5, then 1.0.
    const float bias[7] = {1.0f, 0.25f, 0.75f, 0.2f, 0.3f, 0.5f, 1.0f};
    for (int i = 0; i < 7; i++) {
        vxMd5ConvertWeight w;
        w.joint = joint[i];
        w.bias = bias[i];
        // Each weight gets its own offset, for example (1, -1, 2.5) for i = 2, so reading a
        // neighbouring weight by mistake changes the result.
        w.offset = vxVec3(0.5f * i, 1.0f - i, 2.0f + 0.25f * i);
        sub.weights.Append(w);
    }
    mesh.meshes.Append(sub);
    return mesh;
}

// The object-space position of a vertex written in the converted record.
vxVec3 ReferencePosition(const vxMd5ConvertMesh& mesh, const vxMd5ConvertSubMesh& sub, int vertex, float scale) {
    vxVec3 sum(0.0f, 0.0f, 0.0f);
    const vxMd5ConvertVert& v = sub.verts[vertex];
    for (int j = 0; j < v.numWeights; j++) {
        const vxMd5ConvertWeight& w = sub.weights[v.firstWeight + j];
        const vxMd5ConvertJoint& joint = mesh.joints[w.joint];
        // The offset is turned into object space and moved by the joint before it is weighted. The
        // scale multiplies the joint position too, so the model grows around the object origin and
        // not around each joint.
        sum += (RotateReference(joint.orientation, w.offset) + joint.position) * (w.bias * scale);
    }
    return sum;
}

class ModelMD5Test : public testing::Test {
protected:
    void SetUp() override {
        R_InitTriSurfData();
        testCommon.Reset();
    }
    void TearDown() override { R_ShutdownTriSurfData(); }

    // The text always goes in under the same file name, which the tests on broken input look for
    // in the warnings. The length is passed explicitly.
    bool Parse(const std::string& text, vxMD5MeshText& out) {
        return ParseMD5MeshText(text.c_str(), static_cast<int>(text.size()), "models/test.md5mesh", out);
    }

    vxDeclManagerDouble decls;
    // Declared after decls, so it is destroyed before the object it points at.
    vxScopedGlobal<vxDeclManager> declsSwap{declManager, &decls};
};

TEST_F(ModelMD5Test, WriterProducesTheExactText) {
    vxMd5ConvertMesh mesh;
    mesh.commandLine = "cmd";
    // The negative zero has to come out as -0.0000000000: the writer keeps the sign and does not
    // tidy it away.
    mesh.joints.Append(Joint("root", -1, vxVec3(-0.0f, 1.0f, 0.5f), vxQuat(0.0f, 0.0f, 0.0f, 1.0f)));
    // With w at -0.8 the writer negates the other three components, which gives -0.6 and two
    // negative zeros. The digits -0.6000000238 are the nearest float to 0.6 printed with ten
    // decimals.
    mesh.joints.Append(Joint("pelvis", 0, vxVec3(0.0f, 0.0f, 0.0f), vxQuat(0.6f, 0.0f, 0.0f, -0.8f)));
    vxMd5ConvertSubMesh sub;
    // The converted record can hold a mesh name, but the writer leaves it out: the expected text
    // goes straight from the opening brace to the shader.
    sub.name = "never written";
    sub.shader = "skin";
    vxMd5ConvertVert v;
    v.texCoord = vxVec2(0.25f, 1.0f);
    v.numWeights = 1;
    sub.verts.Append(v);
    vxMd5ConvertTri t;
    sub.tris.Append(t);
    vxMd5ConvertWeight w;
    w.joint = 1;
    w.bias = 1.0f;
    w.offset = vxVec3(1.0f, -2.0f, 3.0f);
    sub.weights.Append(w);
    mesh.meshes.Append(sub);

    vxStr text;
    vxMd5MeshWriter::Format(mesh, text);
    // A joint with a parent is followed by a comment holding its own index and the parent's name;
    // a root gets none. The blank lines and tabs count as well, since the comparison is on the
    // whole string.
    const char* expected =
        "MD5Version 10\n"
        "commandline \"cmd\"\n"
        "\n"
        "numJoints 2\n"
        "numMeshes 1\n"
        "\n"
        "joints {\n"
        "\t\"root\" -1 ( -0.0000000000 1.0000000000 0.5000000000 ) ( 0.0000000000 0.0000000000 0.0000000000 )\n"
        "\t\"pelvis\" 0 ( 0.0000000000 0.0000000000 0.0000000000 ) ( -0.6000000238 -0.0000000000 -0.0000000000 )"
        " // 1 root\n"
        "}\n"
        "\n"
        "mesh {\n"
        "\tshader \"skin\"\n"
        "\n"
        "\tnumverts 1\n"
        "\tvert 0 ( 0.2500000000 1.0000000000 ) 0 1\n"
        "\n"
        "\tnumtris 1\n"
        "\ttri 0 0 0 0\n"
        "\n"
        "\tnumweights 1\n"
        "\tweight 0 1 1.0000000000 ( 1.0000000000 -2.0000000000 3.0000000000 )\n"
        "\n"
        "}\n"
        "\n";
    EXPECT_STREQ(expected, text.c_str());

    vxMd5ConvertMesh empty;
    // The same text object is passed again, so this also shows that Format replaces the previous
    // contents and does not append to them.
    vxMd5MeshWriter::Format(empty, text);
    EXPECT_STREQ("MD5Version 10\ncommandline \"\"\n\nnumJoints 0\nnumMeshes 0\n\njoints {\n}\n\n", text.c_str());

    // A control character or a quote in a name cannot add a line or end the string early.
    mesh.commandLine = "c\nnumJoints 9";
    // The quote and the carriage return each become one underscore, so the name keeps its length
    // and stays inside its quotes.
    mesh.joints[1].name = "pel\"vis\r";
    mesh.meshes[0].shader = "sk\nin\x01";
    vxMd5MeshWriter::Format(mesh, text);
    const std::string written = text.c_str();
    EXPECT_NE(written.find("commandline \"c_numJoints 9\"\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\t\"pel_vis_\" 0 "), std::string::npos) << written;
    EXPECT_NE(written.find("\tshader \"sk_in_\"\n"), std::string::npos) << written;
    // The cleaned text also has to be readable: the parser accepts it with the joint and mesh
    // counts unchanged.
    vxMD5MeshText parsed;
    EXPECT_TRUE(Parse(written, parsed)) << written;
}

TEST_F(ModelMD5Test, AnimWriterWritesEveryBlockAndOnlyTheFramesItHas) {
    vxMd5ConvertAnim anim;
    anim.frameRate = 30;
    // Two joints with six animated components each. The flags value 63 has six bits set, one per
    // component, and the child's components start at 6, right behind the root's.
    anim.numAnimatedComponents = 12;
    vxMd5ConvertHierarchyJoint root;
    root.name = "root";
    root.flags = 63;
    vxMd5ConvertHierarchyJoint child;
    child.name = "arm";
    // The root keeps the default parent, which the expected hierarchy shows as -1.
    child.parent = 0;
    child.flags = 63;
    child.firstComponent = 6;
    anim.hierarchy.Append(root);
    anim.hierarchy.Append(child);
    vxMd5ConvertJointPose pose;
    pose.position = vxVec3(1.0f, 2.0f, 3.0f);
    pose.orientation = vxCQuat(0.5f, 0.0f, -0.5f);
    // The base frame has one pose per joint in hierarchy order. No frames or bounds exist yet, so
    // the expected text has numFrames 0, an empty bounds block and no frame block.
    anim.baseFrame.Append(pose);
    anim.baseFrame.Append(pose);

    vxStr text;
    vxMd5AnimWriter::Format(anim, text);
    const std::string noFrames =
        "MD5Version 10\ncommandline \"\"\n\n"
        "numFrames 0\nnumJoints 2\nframeRate 30\nnumAnimatedComponents 12\n\n"
        "hierarchy {\n\t\"root\" -1 63 0\n\t\"arm\" 0 63 6 // 1 root\n}\n\n"
        "bounds {\n}\n\n"
        "baseframe {\n"
        "\t( 1.0000000000 2.0000000000 3.0000000000 ) ( 0.5000000000 0.0000000000 -0.5000000000 ) // 0 root\n"
        "\t( 1.0000000000 2.0000000000 3.0000000000 ) ( 0.5000000000 0.0000000000 -0.5000000000 ) // 1 arm\n"
        "}\n\n";
    EXPECT_EQ(noFrames, text.c_str());

    vxMd5ConvertFrame frame;
    frame.joints.Append(pose);
    frame.joints.Append(pose);
    anim.frames.Append(frame);
    // One box to go with the one frame; its line in the bounds block ends with the frame number.
    anim.bounds.Append(vxBounds(vxVec3(-1.0f, -2.0f, -3.0f), vxVec3(1.0f, 2.0f, 3.0f)));
    vxMd5AnimWriter::Format(anim, text);
    const std::string written = text.c_str();
    EXPECT_NE(std::string::npos, written.find("numFrames 1\n"));
    EXPECT_NE(std::string::npos,
              written.find("bounds {\n\t( -1.0000000000 -2.0000000000 -3.0000000000 ) ( 1.0000000000 2.0000000000 "
                           "3.0000000000 ) // 0\n}\n\n"));
    EXPECT_NE(std::string::npos,
              written.find("frame 0 {\n\t1.0000000000 2.0000000000 3.0000000000 0.5000000000 0.0000000000 "
                           "-0.5000000000 // 0 root\n"));
    // The last closing brace and blank line have to start three characters before the end, so
    // nothing follows the frame block.
    EXPECT_EQ(written.size() - 3, written.rfind("}\n\n"));
}

TEST_F(ModelMD5Test, WrittenTextLoadsBackIntoTheSameSkeletonAndMeshes) {
    const vxMd5ConvertMesh mesh = ChainMesh();
    vxStr text;
    vxMd5MeshWriter::Format(mesh, text);
    vxMD5MeshText loaded;
    ASSERT_TRUE(Parse(text.c_str(), loaded)) << (testCommon.warnings.empty() ? "" : testCommon.warnings[0]);
    // A successful parse alone is not enough: the writer's own output must not cause a single
    // warning.
    EXPECT_TRUE(testCommon.warnings.empty());

    ASSERT_EQ(3, loaded.jointNames.Num());
    EXPECT_STREQ("spine", loaded.jointNames[2].c_str());
    EXPECT_EQ(-1, loaded.jointParents[0]);
    EXPECT_EQ(1, loaded.jointParents[2]);
    for (int i = 0; i < 3; i++) {
        // The object-space pose, with the written quaternion or its negation (w recomputed >= 0).
        const vxJointMat& m = loaded.bindMatrices[i];
        EXPECT_TRUE(m.ToVec3().Compare(mesh.joints[i].position, 1e-5f)) << i;
        // Three different components, none of them zero and one negative, so a transposed matrix
        // or a wrong sign shows up in the result.
        const vxVec3 axis(0.3f, -0.7f, 1.1f);
        // The vector stands on the left of the matrix, as a row vector; this is the order that
        // agrees with conj(q) v q in RotateReference.
        EXPECT_TRUE((axis * m.ToMat3()).Compare(RotateReference(mesh.joints[i].orientation, axis), 1e-5f)) << i;
        // The default pose is parent-relative: composing it with the parent's gives the same.
        const int p = loaded.jointParents[i];
        const vxJointQuat& local = loaded.defaultPose[i];
        EXPECT_GE(local.q.w, -1e-6f);
        // Position and direction start out relative to the parent. The direction is a turned test
        // vector, not a point, so below it takes the parent's rotation but not its translation.
        vxVec3 position = local.t;
        vxVec3 direction = RotateReference(local.q, axis);
        if (p >= 0) {
            // The parent used here is the object-space joint of the source record, so one step is
            // enough even for the spine, whose parent has a parent itself.
            position = RotateReference(mesh.joints[p].orientation, position) + mesh.joints[p].position;
            direction = RotateReference(mesh.joints[p].orientation, direction);
        }
        EXPECT_TRUE(position.Compare(mesh.joints[i].position, 1e-4f)) << i;
        EXPECT_TRUE(direction.Compare(RotateReference(mesh.joints[i].orientation, axis), 1e-4f)) << i;
    }

    ASSERT_EQ(1, loaded.meshes.Num());
    const vxMD5Mesh& m = *loaded.meshes[0];
    EXPECT_EQ(4, m.NumVerts());
    EXPECT_EQ(2, m.NumTris());
    EXPECT_EQ(7, m.NumWeights());
    EXPECT_EQ(1.0f, m.texCoords[3].x);
    EXPECT_EQ(1.0f, m.texCoords[2].y);
    // The shared topology holds the triangles, a mirrored copy standing for its source vertex.
    const int expectedIndexes[6] = {0, 1, 2, 2, 1, 3};
    const deformInfo_t* info = m.deformInfo;
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(4, info->numSourceVerts);
    ASSERT_EQ(6, info->numIndexes);
    for (int i = 0; i < 6; i++) {
        const int index = info->indexes[i];
        // Indexes from numSourceVerts up refer to mirrored copies, and mirrorVerts names the
        // vertex each one was copied from. With four source vertices, index 4 looks up
        // mirrorVerts[0].
        const int source = index < info->numSourceVerts ? index : info->mirrorVerts[index - info->numSourceVerts];
        EXPECT_EQ(expectedIndexes[i], source) << i;
    }
    // Packed in vertex order: offset times bias, the bias, joint * 48, the last-weight marks.
    const int lastMarks[7] = {1, 0, 1, 0, 0, 1, 1};
    for (int k = 0; k < 7; k++) {
        const vxMd5ConvertWeight& w = mesh.meshes[0].weights[k];
        // Weight 3 has the offset (1.5, -2, 2.75) and the bias 0.2, so it is stored as (0.3, -0.4,
        // 0.55, 0.2). The bias stays in the fourth component because the joint's translation still
        // has to be scaled by it.
        EXPECT_TRUE(m.scaledWeights[k].Compare(
            vxVec4(w.offset.x * w.bias, w.offset.y * w.bias, w.offset.z * w.bias, w.bias), 1e-6f))
            << k;
        // The joint is kept as a multiple of 48, not as its number: joint 2 becomes 96. The value
        // takes the even slots, and the odd slots hold the marks.
        EXPECT_EQ(w.joint * 48, m.weightIndex[k * 2]) << k;
        // The marks are the sole record of where one vertex ends and the next begins in this
        // packed list. The counts 1, 2, 3, 1 give 1 | 0 1 | 0 0 1 | 1.
        EXPECT_EQ(lastMarks[k], m.weightIndex[k * 2 + 1]) << k;
    }
}

TEST_F(ModelMD5Test, SkinningMatchesTheReference) {
    const vxMd5ConvertMesh mesh = ChainMesh();
    vxStr text;
    vxMd5MeshWriter::Format(mesh, text);
    vxMD5MeshText loaded;
    ASSERT_TRUE(Parse(text.c_str(), loaded));
    const vxMD5Mesh& m = *loaded.meshes[0];
    const vxJointMat* joints = &loaded.bindMatrices[0];

    std::vector<vxDrawVert> verts(4);
    // The bind matrices serve as the pose, so the expected positions follow directly from the
    // joints and weights of the source record.
    m.TransformVerts(verts.data(), joints);
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(verts[i].position.Compare(ReferencePosition(mesh, mesh.meshes[0], i, 1.0f), 1e-4f)) << i;
    }
    // Overwrites the positions of the unscaled pass in the same array; a vertex left untouched
    // would still hold the old value and fail the comparison.
    m.TransformScaledVerts(verts.data(), joints, 2.0f);
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(verts[i].position.Compare(ReferencePosition(mesh, mesh.meshes[0], i, 2.0f), 1e-4f)) << i;
    }

    vxBounds expected;
    // Makes the box empty, so the first point added sets both corners.
    expected.Clear();
    for (int i = 0; i < 4; i++) {
        expected.AddPoint(ReferencePosition(mesh, mesh.meshes[0], i, 1.0f));
    }
    // CalcBounds works from the joints alone and needs no vertices skinned beforehand by the
    // caller.
    const vxBounds bounds = m.CalcBounds(joints);
    EXPECT_TRUE(bounds[0].Compare(expected[0], 1e-4f));
    EXPECT_TRUE(bounds[1].Compare(expected[1], 1e-4f));
}

// The three arguments are the corners of a triangle. The first one within 0 to 3 is used, and the
// joint with the largest bias of that vertex is the answer. Corners out of range are skipped: for
// 9, -3, 0 the choice falls to vertex 0. Vertex 4 is already out of range, so -1, 4, 100 leaves
// nothing to use and gives joint 0.
TEST_F(ModelMD5Test, NearestJointTakesTheHeaviestWeightOfTheFirstValidVertex) {
    const vxMd5ConvertMesh mesh = ChainMesh();
    vxStr text;
    vxMd5MeshWriter::Format(mesh, text);
    vxMD5MeshText loaded;
    ASSERT_TRUE(Parse(text.c_str(), loaded));
    const vxMD5Mesh& m = *loaded.meshes[0];
    struct Case {
        int a, b, c, joint;
    } cases[] = {
        {2, 0, 0, 2},     // weights 0.2 (joint 0), 0.3 (joint 1), 0.5 (joint 2)
        {-1, 1, 0, 2},    // 0.25 (joint 1), 0.75 (joint 2)
        {9, -3, 0, 0},    // vertex 0: one weight on joint 0
        {-1, 4, 100, 0},  // none valid
        {3, 0, 0, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.joint, m.NearestJoint(c.a, c.b, c.c)) << c.a << " " << c.b << " " << c.c;
    }
}

// The vertex is labelled 7 and the weight 9, although each is the first of its table. The reader
// goes by order of appearance, so both land in slot 0. The second mesh shows that counts of zero
// are accepted.
TEST_F(ModelMD5Test, OptionalNameAndIgnoredNumbersChangeNothing) {
    const std::string text =
        "MD5Version 10 commandline \"\" numJoints 1 numMeshes 2\n"
        "joints { \"root\" -1 ( 1 2 3 ) ( 0 0 0 ) }\n"
        "mesh { name \"body\" shader \"a\" numverts 1 vert 7 ( 0.5 0.5 ) 0 1 numtris 0 numweights 1\n"
        "  weight 9 0 1 ( 1 0 0 ) }\n"
        "mesh { shader \"b\" numverts 0 numtris 0 numweights 0 }\n";
    vxMD5MeshText loaded;
    ASSERT_TRUE(Parse(text, loaded));
    ASSERT_EQ(2, loaded.meshes.Num());
    EXPECT_EQ(1, loaded.meshes[0]->NumVerts());
    EXPECT_EQ(0, loaded.meshes[1]->NumVerts());
    EXPECT_EQ(0, loaded.meshes[1]->NumWeights());
    std::vector<vxDrawVert> verts(1);
    loaded.meshes[0]->TransformVerts(verts.data(), &loaded.bindMatrices[0]);
    // The root sits at (1,2,3) without rotation, so the weight offset (1,0,0) is simply added to
    // it.
    EXPECT_TRUE(verts[0].position.Compare(vxVec3(2.0f, 2.0f, 3.0f), 1e-6f));
}

// The text has no w. For 0.6, 0, 0 the remainder is 1 - 0.36 = 0.64 and w is 0.8. For 0.8, 0.8, 0
// it is 1 - 1.28 = -0.28, whose absolute value is taken before the root, so w is about 0.529 and
// not NaN. Both joints have the parent -1, so more than one root is allowed.
TEST_F(ModelMD5Test, JointOrientationWIsTheAbsoluteRemainder) {
    const std::string text =
        "MD5Version 10 commandline \"\" numJoints 2 numMeshes 0\n"
        "joints { \"a\" -1 ( 0 0 0 ) ( 0.6 0 0 ) \"b\" -1 ( 0 0 0 ) ( 0.8 0.8 0 ) }\n";
    vxMD5MeshText loaded;
    ASSERT_TRUE(Parse(text, loaded));
    EXPECT_NEAR(0.8f, loaded.defaultPose[0].q.w, 1e-6f);
    EXPECT_NEAR(std::sqrt(0.28f), loaded.defaultPose[1].q.w, 1e-6f);
}

TEST_F(ModelMD5Test, BrokenTextsWarnWithFileAndLine) {
    const std::string head = "MD5Version 10 commandline \"\" numJoints 2 numMeshes 1\n";
    const std::string joints = "joints {\n \"root\" -1 ( 0 0 0 ) ( 0 0 0 )\n \"arm\" 0 ( 0 0 0 ) ( 0 0 0 )\n}\n";
    const std::string meshHead = "mesh { shader \"s\"\n";
    // Three vertices that use the weights 0, 1 and 2. Several cases depend on these limits:
    // triangle index 3 is the first one out of range, and a table of two weights is one too short.
    const std::string verts = "numverts 3 vert 0 ( 0 0 ) 0 1 vert 1 ( 0 0 ) 1 1 vert 2 ( 0 0 ) 2 1\n";
    const std::string tris = "numtris 1 tri 0 0 1 2\n";
    const std::string weights = "numweights 3 weight 0 0 1 ( 0 0 0 ) weight 1 1 1 ( 0 0 0 ) weight 2 1 1 ( 0 0 0 ) }";
    // The joined pieces have to parse when nothing is changed; otherwise the cases could fail for
    // a reason they share and not for the one they name.
    ASSERT_TRUE([&] {
        vxMD5MeshText ok;
        return Parse(head + joints + meshHead + verts + tris + weights, ok);
    }());
    // The label identifies the case in a failure message; the message is the part of the warning
    // that has to appear. Parents must come earlier in the list than their children, so joint 0
    // with parent 0 and joint 1 with parent 1 are both refused. 1e39 is above the largest float,
    // about 3.4e38, and is therefore refused as not finite.
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"version", "MD5Version 6 commandline \"\"", "Invalid version 6.  Should be version 10"},
        {"negative joints", "MD5Version 10 commandline \"\" numJoints -1 numMeshes 0 joints { }", "Invalid size: -1"},
        {"negative meshes", "MD5Version 10 commandline \"\" numJoints 0 numMeshes -2", "Invalid size: -2"},
        {"huge count", "MD5Version 10 commandline \"\" numJoints 2000000000 numMeshes 0", "Invalid size: 2000000000"},
        {"own parent", head + "joints {\n \"root\" 0 ( 0 0 0 ) ( 0 0 0 )", "Invalid parent for joint 'root'"},
        {"later parent", head + "joints {\n \"root\" -1 ( 0 0 0 ) ( 0 0 0 )\n \"arm\" 1 ( 0 0 0 ) ( 0 0 0 )",
         "Invalid parent for joint 'arm'"},
        {"truncated joints", head + "joints {\n \"root\" -1 ( 0 0", "file models/test.md5mesh, line 3"},
        {"missing keyword", head + joints + "mesh { numverts 0", "expected 'shader'"},
        {"no weights", head + joints + meshHead + "numverts 1 vert 0 ( 0 0 ) 0 0", "Vertex without any joint weights."},
        {"negative first weight", head + joints + meshHead + "numverts 1 vert 0 ( 0 0 ) -1 1",
         "Vertex references weight -1"},
        {"triangle index", head + joints + meshHead + verts + "numtris 1 tri 0 0 1 3",
         "Triangle index out of range(3): 3"},
        {"weights past the table", head + joints + meshHead + verts + tris + "numweights 2",
         "Vertices reference out of range weights in model (3 of 2 weights)."},
        {"joint index", head + joints + meshHead + verts + tris + "numweights 3 weight 0 2 1 ( 0 0 0 )",
         "Joint Index out of range(2): 2"},
        {"bad number", head + joints + meshHead + verts + tris + "numweights 3 weight 0 0 x", "expected"},
        {"truncated mesh", head + joints + meshHead + verts + tris + "numweights 3 weight 0 0 1 ( 0 0 0 ) weight",
         "file models/test.md5mesh"},
        {"missing mesh", head + joints, "couldn't find expected 'mesh'"},
        // Past float's range a number is an infinity: refused where it stands.
        {"joint position 1e39", head + "joints {\n \"root\" -1 ( 0 1e39 0 ) ( 0 0 0 )",
         "number out of range or not finite"},
        {"joint orientation -1e39", head + "joints {\n \"root\" -1 ( 0 0 0 ) ( -1e39 0 0 )",
         "number out of range or not finite"},
        {"texture coordinate 1e39", head + joints + meshHead + "numverts 1 vert 0 ( 1e39 0 ) 0 1",
         "number out of range or not finite"},
        {"weight bias 1e39", head + joints + meshHead + verts + tris + "numweights 3 weight 0 0 1e39 ( 0 0 0 )",
         "number out of range or not finite"},
        {"weight offset 1e39", head + joints + meshHead + verts + tris + "numweights 3 weight 0 0 1 ( 0 0 1e39 )",
         "number out of range or not finite"},
    };
    for (const Case& c : cases) {
        // Drops the warnings of the previous case, which could otherwise satisfy the searches
        // below.
        testCommon.Reset();
        vxMD5MeshText loaded;
        EXPECT_FALSE(Parse(c.text, loaded)) << c.what;
        // A failed parse leaves no meshes behind, even if it stops in the middle of one, so a
        // caller does not see a partly read mesh.
        EXPECT_EQ(0, loaded.meshes.Num()) << c.what;
        // One error may produce more than one warning, so they are joined and the text is searched
        // for as a whole.
        std::string all;
        for (const std::string& w : testCommon.warnings) {
            all += w + "\n";
        }
        EXPECT_NE(std::string::npos, all.find(c.message)) << c.what << ": " << all;
        EXPECT_NE(std::string::npos, all.find("file models/test.md5mesh, line ")) << c.what << ": " << all;
    }
}

TEST_F(ModelMD5Test, CommittedChainSkinsToHandComputedPositions) {
    std::ifstream in(std::string(VX_TEST_DATA) + "/models/md5/chain.md5mesh", std::ios::binary);
    // Checked separately from the parse, so an absent fixture is reported as such and not as a
    // text the parser refuses.
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    vxMD5MeshText loaded;
    ASSERT_TRUE(Parse(text.str(), loaded));
    ASSERT_EQ(1, loaded.meshes.Num());
    std::vector<vxDrawVert> verts(3);
    loaded.meshes[0]->TransformVerts(verts.data(), &loaded.bindMatrices[0]);
    // The arm turns its local x axis onto -y and sits 8 units up.
    EXPECT_TRUE(verts[0].position.Compare(vxVec3(1.0f, 0.0f, 0.0f), 1e-5f));
    EXPECT_TRUE(verts[1].position.Compare(vxVec3(0.0f, 0.0f, 4.0f), 1e-5f));
    // The arm contributes its height of 8 and the vertex lies one unit above it.
    EXPECT_TRUE(verts[2].position.Compare(vxVec3(0.0f, 0.0f, 9.0f), 1e-5f));
    // The arm's pose relative to the root is its own, the root being the identity.
    EXPECT_TRUE(loaded.defaultPose[1].t.Compare(vxVec3(0.0f, 0.0f, 8.0f), 1e-6f));
    // The cosine of 45 degrees. A quaternion holds half the angle, so the arm is turned by 90
    // degrees.
    EXPECT_NEAR(0.7071067691f, loaded.defaultPose[1].q.w, 1e-6f);
}

TEST_F(ModelMD5Test, UpdateSurfaceSkinsIntoReusedGeometryThatBorrowsTheTopology) {
    const vxMd5ConvertMesh mesh = ChainMesh();
    vxStr text;
    vxMd5MeshWriter::Format(mesh, text);
    vxMD5MeshText loaded;
    ASSERT_TRUE(Parse(text.c_str(), loaded));
    vxMD5Mesh& m = *loaded.meshes[0];

    renderEntity_t ent;
    std::memset(&ent, 0, sizeof(ent));
    ent.numJoints = loaded.bindMatrices.Num();
    ent.joints = &loaded.bindMatrices[0];
    // The null geometry makes the first UpdateSurface call create it; later calls find it here and
    // write into it.
    modelSurface_t surface = {0, nullptr, nullptr};
    m.UpdateSurface(&ent, ent.joints, &surface);
    triSurf_t* tri = surface.geometry;
    ASSERT_NE(nullptr, tri);
    // The surface shares the mesh's index array, as the equal pointers show, so it depends on
    // loaded and is freed while that still exists.
    EXPECT_TRUE(tri->topologyBorrowed);
    EXPECT_EQ(m.deformInfo->indexes, tri->indexes);
    // The output count covers the source vertices plus the mirrored copies, so it can exceed the
    // four vertices of the record.
    EXPECT_EQ(m.deformInfo->numOutputVerts, tri->numVerts);
    vxBounds expected;
    expected.Clear();
    for (int i = 0; i < 4; i++) {
        const vxVec3 want = ReferencePosition(mesh, mesh.meshes[0], i, 1.0f);
        EXPECT_TRUE(tri->verts[i].position.Compare(want, 1e-4f)) << i;
        EXPECT_EQ(mesh.meshes[0].verts[i].texCoord.x, tri->verts[i].texCoord.x) << i;
        expected.AddPoint(want);
    }
    // The copies sit behind the source vertices, so the first one is at numVerts - numMirrorVerts.
    // Each has to carry the freshly skinned position of its source, or the surface would tear
    // along the mirrored edge. Without copies the loop does nothing.
    for (int i = 0; i < tri->numMirrorVerts; i++) {
        const vxDrawVert& copy = tri->verts[tri->numVerts - tri->numMirrorVerts + i];
        EXPECT_TRUE(copy.position.Compare(tri->verts[tri->mirrorVerts[i]].position)) << i;
    }
    // The box is refreshed together with the vertices. The mirrored copies do not widen it, as
    // they share the positions of their sources.
    EXPECT_TRUE(tri->bounds[0].Compare(expected[0], 1e-4f));
    EXPECT_TRUE(tri->bounds[1].Compare(expected[1], 1e-4f));

    // The next frame, scaled by the skin-scale parameter, writes into the same geometry.
    ent.shaderParms[8] = 2.0f;
    m.UpdateSurface(&ent, ent.joints, &surface);
    // The same pointer means that no new geometry was allocated; the vertices behind tri have
    // changed in place, now at twice the size.
    EXPECT_EQ(tri, surface.geometry);
    EXPECT_TRUE(tri->verts[3].position.Compare(ReferencePosition(mesh, mesh.meshes[0], 3, 2.0f), 1e-4f));
    // The surface struct is a plain local that frees nothing by itself, so the geometry is
    // released by hand before TearDown shuts the surface data down.
    R_FreeStaticTriSurfNow(surface.geometry);
}

TEST_F(ModelMD5Test, VertexTemporariesFollowTheStackLimit) {
    const vxMd5ConvertMesh mesh = ChainMesh();
    vxStr text;
    vxMd5MeshWriter::Format(mesh, text);
    // The limit is a global setting shared with other tests, so its value is kept and put back at
    // the end.
    const int saved = AOS4_maxAllocStackMemory.GetInteger();
    // At 0 the temporary vertices come from the heap, and both the allocation and the release are
    // printed. At -1 that pair of messages must not appear.
    for (int limit : {0, -1}) {
        AOS4_maxAllocStackMemory.SetInteger(limit);
        testCommon.Reset();
        vxMD5MeshText loaded;
        ASSERT_TRUE(Parse(text.c_str(), loaded));
        std::vector<vxDrawVert> verts(4);
        loaded.meshes[0]->TransformScaledVerts(verts.data(), &loaded.bindMatrices[0], 2.0f);
        // Where the temporaries live must not affect the result: vertex 3 has to match the
        // reference at scale 2 under both limits.
        EXPECT_TRUE(verts[3].position.Compare(ReferencePosition(mesh, mesh.meshes[0], 3, 2.0f), 1e-4f));
        const bool announced = testCommon.printed.find("alloca16 on heap memory") != std::string::npos &&
                               testCommon.printed.find("free alloca16 heap memory") != std::string::npos;
        EXPECT_EQ(limit == 0, announced) << limit << ": " << testCommon.printed;
    }
    AOS4_maxAllocStackMemory.SetInteger(saved);
}

}  // namespace
