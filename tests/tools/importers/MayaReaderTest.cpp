// The Maya ASCII reader: small scenes and what they become (axes, corners, normals, tweaks,
// materials, transforms) or the text that refuses them, and hard-edge normal sharing against a
// literal search over every earlier face.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "tests/support/MemoryFiles.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"
#include "tools/importers/MayaReader.h"

namespace {

// Lets unique_ptr release a model through FreeMayaModel instead of delete. A null pointer is never
// passed on, and assigning a new parse to the same variable frees the earlier model.
struct ModelDeleter {
    void operator()(vxMayaModel* model) const { FreeMayaModel(model); }
};
typedef std::unique_ptr<vxMayaModel, ModelDeleter> modelPtr_t;

class PathFiles : public vxMemoryFiles {
public:
    // Skips the six characters of the first "/base/", so "C:/game/base/textures/wood.tga" gives
    // "textures/wood.tga"; a path without it comes back whole. The result points into the argument
    // and lasts no longer than that string does.
    const char* OSPathToRelativePath(const char* path) override {
        const char* base = strstr(path, "/base/");
        return base ? base + 6 : path;
    }
};

class MayaReaderTest : public testing::Test {
protected:
    vxTestCommon testCommon;
    PathFiles files;
    vxScopedGlobal<vxCommon> commonScope{common, &testCommon};
    vxScopedGlobal<vxFileSystem> fileScope{fileSystem, &files};

    // Clears the warnings first, so those read afterwards belong to this text. The name "t.ma" is
    // what such warnings call the model.
    modelPtr_t Parse(const std::string& text) {
        testCommon.Reset();
        return modelPtr_t(ParseMayaText(text.c_str(), static_cast<int>(text.size()), "t.ma"));
    }
    // Goes through LoadMayaFile, not ParseMayaText, so the message carries the file path. It
    // returns the first warning, or an empty string when there was none, which then fails the
    // comparison with the expected text.
    std::string Refusal(const std::string& text) {
        files.files["models/t.ma"] = text;
        testCommon.Reset();
        modelPtr_t model(LoadMayaFile("models/t.ma"));
        EXPECT_FALSE(model);
        return testCommon.warnings.empty() ? "" : testCommon.warnings[0];
    }
};

// A triangle over the vertices 0, 1, 2 with edges 0-1, 1-2, 2-0, texture coordinates and
// colours; the face list reads to the end of the node, so it comes last, after any extra lines.
std::string Triangle(const std::string& extra = "") {
    return "createNode mesh -n \"shape\";\n"
           "\tsetAttr -s 3 \".vt[0:2]\" 1 2 3 4 5 6 7 8 9;\n"
           "\tsetAttr -s 3 \".ed[0:2]\" 0 1 0 1 2 0 2 0 0;\n"
           "\tsetAttr \".uvst[0].uvsn\" -type \"string\" \"map1\";\n"
           "\tsetAttr -s 3 \".uvst[0].uvsp[0:2]\" -type \"float2\" 0.25 0.75 1 0 0 1;\n"
           "\tsetAttr -s 2 \".clr[0:1]\" 1 0.5 0 1 0.25 0.25 0.25 0.25;\n" +
           extra + "\tsetAttr -s 1 \".fc[0]\" -type \"polyFaces\" f 3 0 1 -3 mu 0 3 0 1 2 fc 3 0 1 0;\n";
}

TEST_F(MayaReaderTest, MeshesAxesCornersAndColours) {
    // Text without any node still gives a model, with empty lists, and not a null pointer.
    modelPtr_t model = Parse("select -ne :time1;\n");
    EXPECT_EQ(model->meshes.Num(), 0);
    EXPECT_EQ(model->materials.Num(), 0);

    model = Parse(Triangle());
    ASSERT_EQ(model->meshes.Num(), 1);
    const vxMayaMesh& mesh = *model->meshes[0];
    EXPECT_STREQ(mesh.name, "shape");
    EXPECT_EQ(mesh.materialRef, -1);
    // The file's y is up and the engine's z is, so (x, y, z) becomes (x, -z, y): (1, 2, 3) turns
    // into (1, -3, 2).
    EXPECT_EQ(mesh.vertexes[0], vxVec3(1, -3, 2));
    // The second texture coordinate is flipped: 0.75 becomes 1 - 0.75 = 0.25.
    EXPECT_EQ(mesh.tvertexes[0], vxVec2(0.25f, 0.25f));
    // Edges 0, 1 and -3: the first vertices of edges 0 and 1, the second of edge 2, then
    // corners 1 and 2 swapped.
    EXPECT_EQ(mesh.faces[0].vertexNum[0], 0);
    // Edge 2 runs from 2 to 0, so walked backwards it starts at 0. The corners are 0, 1, 0 in file
    // order and 0, 0, 1 once the last two are swapped.
    EXPECT_EQ(mesh.faces[0].vertexNum[1], 0);
    EXPECT_EQ(mesh.faces[0].vertexNum[2], 1);
    // Edges keep the order and sign of the file; the swap touches corners only. LiteralNormals
    // depends on this when it reads them back.
    EXPECT_EQ(mesh.faces[0].edges[2], -3);
    // Texture and colour indices swap along with the corners: 0 1 2 becomes 0 2 1, and 0 1 0
    // becomes 0 0 1.
    EXPECT_EQ(mesh.faces[0].tVertexNum[1], 2);
    EXPECT_EQ(mesh.faces[0].vertexColors[1], 0);
    EXPECT_EQ(mesh.faces[0].vertexColors[2], 1);
    // Scaling by 255 cuts the fraction off: 0.5 gives 127.5 and so 127, and 0.25 gives 63.75 and
    // so 63. Rounding to nearest would give 128 and 64.
    const uint8_t colors[8] = {255, 127, 0, 255, 63, 63, 63, 63};
    EXPECT_EQ(memcmp(mesh.colors, colors, 8), 0);
    EXPECT_FALSE(mesh.normalsParsed);
}

TEST_F(MayaReaderTest, TransformsTweaksAndMaterials) {
    // The order of the nodes matters here. Mesh a has its tweaks before its vertices, so they have
    // to wait for them, and mesh b names a parent that is created after it.
    modelPtr_t model = Parse(
        "createNode transform -n \"root\";\n\tsetAttr \".t\" -type \"double3\" 1 2 3;\n"
        "\tsetAttr \".r\" -type \"double3\" 10 20 30;\n\tsetAttr \".v\" no;\n"
        "createNode transform -n \"child\" -p \"root\";\n\tsetAttr \".s\" -type \"double3\" 2 2 2;\n"
        "createNode mesh -n \"a\" -p \"child\";\n"
        "\tsetAttr -s 2 \".pt[1:2]\" -type \"float3\" 0 1 0 0 0 0;\n"
        "\tsetAttr -s 3 \".vt[0:2]\" 0 0 0 1 0 0 0 1 0;\n"
        "createNode mesh -n \"b\" -p \"later\";\n\tsetAttr -s 1 \".vt[0]\" 1 2 3;\n"
        "\tsetAttr -s 2 \".pt[0]\" 0 0 1;\n\tsetAttr \".pt[5]\" 0 0 0;\n"
        "createNode transform -n \"later\";\n"
        "createNode file -n \"tex\";\n\tsetAttr \".ftn\" -type \"string\" \"C:/game/base/textures/wood.tga\";\n"
        "createNode lambert -n \"mat\";\ncreateNode shadingEngine -n \"sg\";\n"
        "connectAttr \"tex.oc\" \"mat.c\";\nconnectAttr \"mat.oc\" \"sg.ss\";\n"
        "connectAttr \"a.iog\" \"sg.dsm\" -na;\nconnectAttr \"b.iog\" \"sg.dsm\" -na;\n");
    vxMayaTransform* root = *model->transforms.Get("root");
    EXPECT_EQ(root->translate, vxVec3(1, -3, 2));
    // Angles swap y and z like positions do but keep their sign, so 10 20 30 becomes 10 30 20. The
    // reversed direction of that axis is left to the rotation itself.
    EXPECT_EQ(root->rotate, vxVec3(10, 30, 20));
    EXPECT_EQ(root->scale, vxVec3(1, 1, 1));
    EXPECT_EQ((*model->transforms.Get("child"))->parent, root);
    ASSERT_EQ(model->meshes.Num(), 2);
    const vxMayaMesh& a = *model->meshes[0];
    const vxMayaMesh& b = *model->meshes[1];
    EXPECT_EQ(a.transform, *model->transforms.Get("child"));
    // "later" does not exist yet when b is created, so b stays without a transform. Its vertex
    // below is therefore moved by its tweak alone.
    EXPECT_EQ(b.transform, nullptr);
    // The tweak written before the vertices still applies; b's second one is out of range.
    EXPECT_EQ(b.vertexes[0], vxVec3(1, -3 - 1, 2 + 0));
    // An out-of-range tweak costs a warning and is dropped, while the model still loads. A bad
    // index in a face or an edge refuses the whole file.
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings[0],
              "Model t.ma tried to set an out-of-bounds vertex transform (5, but max vert. index is 0)!");
    // a's vertex 1 (1, 0, 0) tweaked by (0, 0, 1) in engine axes, scaled by 2, then rotated by
    // root's 10 degrees about x, 20 about z and 30 about y, and moved by (1, -3, 2).
    vxVec3 p(2, 0, 2);
    // The file's y angle of 20 turns about the engine's z, and its z angle of 30 about the
    // engine's y. The steps below must stay in the order x, z, y, because rotations do not
    // commute.
    const float rx = 10 * vxMath::DegToRad, rz = 20 * vxMath::DegToRad, ry = 30 * vxMath::DegToRad;
    p = vxVec3(p.x, p.y * cosf(rx) - p.z * sinf(rx), p.y * sinf(rx) + p.z * cosf(rx));
    p = vxVec3(p.x * cosf(rz) - p.y * sinf(rz), p.x * sinf(rz) + p.y * cosf(rz), p.z);
    // The signs are the reverse of a right-handed turn about y. The file's z axis points along the
    // engine's -y, so a positive angle there turns the other way here.
    p = vxVec3(p.x * cosf(ry) - p.z * sinf(ry), p.y, p.x * sinf(ry) + p.z * cosf(ry));
    p += vxVec3(1, -3, 2);
    EXPECT_NEAR(a.vertexes[1].x, p.x, 1e-5f);
    EXPECT_NEAR(a.vertexes[1].y, p.y, 1e-5f);
    EXPECT_NEAR(a.vertexes[1].z, p.z, 1e-5f);
    EXPECT_STREQ(a.shadingGroup, "sg");
    // Each mesh on the group gets a material record of its own.
    ASSERT_EQ(model->materials.Num(), 2);
    EXPECT_EQ(a.materialRef, 0);
    EXPECT_EQ(b.materialRef, 1);
    // Reached by following the connections from mesh to shading group, from there to the material
    // and on to its file node. The path has lost everything up to "/base/" through PathFiles.
    EXPECT_STREQ(model->materials[1]->name, "textures/wood.tga");
}

// Numbers that are not plain (a sign, an exponent, a suffix) between plain ones in an array.
TEST_F(MayaReaderTest, SignedAndExponentNumbersAmongPlainOnes) {
    // The lone "-" is a token of its own that negates the 4 after it, so ten tokens make nine
    // numbers. The vertices are (1, -2.5, 3), (10, 0.5, -4) and (6, 7.25, -0.1) before the change
    // of axes.
    modelPtr_t model = Parse(
        "createNode mesh -n \"m\";\n"
        "\tsetAttr -s 3 \".vt[0:2]\" 1 -2.5 3 1e1 0.5 - 4 6 7.25 -1e-1;\n");
    ASSERT_EQ(model->meshes.Num(), 1);
    const vxMayaMesh& mesh = *model->meshes[0];
    ASSERT_EQ(mesh.numVertexes, 3);
    EXPECT_EQ(mesh.vertexes[0], vxVec3(1, -3, -2.5f));
    EXPECT_EQ(mesh.vertexes[1], vxVec3(10, 4, 0.5f));
    EXPECT_EQ(mesh.vertexes[2], vxVec3(6, 0.1f, 7.25f));
}

TEST_F(MayaReaderTest, RefusedFilesSayWhy) {
    // Each text breaks one rule. An array declared with -s 2 has no room for the three slots of
    // [0:2], a second face has no slot in .fc[0], and edge numbers need an .ed array to point
    // into. The normals case offers two where the triangle's three corners each need their own.
    const struct {
        std::string text;
        // The full text has to match, prefix included. A wrong token or an out-of-range number is
        // reported with "file" and the path, the other refusals with "Maya Loader" and the path.
        const char* message;
    } cases[] = {
        {"createNode transform -n \"t\";\n\tsetAttr \".t\" 1 2 3;", "Maya Loader 'models/t.ma': Invalid Vec3"},
        {"createNode mesh;\n\tsetAttr -s 1 \".fc[0]\" -type \"polyFaces\" f 4 0 1 2 3;",
         "Maya Loader 'models/t.ma': Face is not a triangle."},
        {"createNode mesh;\n\tsetAttr -s 1 \".fc[0]\" -type \"polyFaces\" f 3 0 1 2 mu 0 2 0 1;",
         "Maya Loader 'models/t.ma': Invalid texture coordinates."},
        {"createNode mesh;\n\tsetAttr -s 1 \".fc[0]\" -type \"polyFaces\" f 3 0 1 2 mf 4 0 1 2 3;",
         "Maya Loader 'models/t.ma': Invalid texture coordinates."},
        {"createNode mesh;\n\tsetAttr -s 1 \".fc[0]\" -type \"polyFaces\" f 3 0 1 2 fc 1 0;",
         "Maya Loader 'models/t.ma': Invalid vertex color."},
        {Triangle("\tsetAttr -s 2 \".n[0:1]\" -type \"float3\" 0 1 0 0 1 0;\n"),
         "Maya Loader 'models/t.ma': Invalid Normals Index."},
        {"connectAttr \"a\" \"b.c\";", "Maya Loader 'models/t.ma': Invalid Connect Attribute."},
        // Indices outside their arrays.
        {"createNode mesh;\n\tsetAttr -s 2 \".vt[0:2]\" 1 2 3 4 5 6 7 8 9;",
         "Maya Loader 'models/t.ma': Invalid index range in \".vt[0:2]\"."},
        {"createNode mesh;\n\tsetAttr -s 1 \".fc[0]\" -type \"polyFaces\" f 3 0 1 2 f 3 0 1 2;",
         "Maya Loader 'models/t.ma': Invalid face index in \".fc[0]\"."},
        {"createNode mesh;\n\tsetAttr -s 1 \".fc[0]\" -type \"polyFaces\" f 3 0 1 2;",
         "Maya Loader 'models/t.ma': Invalid edge index in \".fc\"."},
        {"createNode mesh;\n\tsetAttr -s 1 \".vt[0]\" 0 0 0;\n\tsetAttr -s 3 \".ed[0:2]\" 0 1 0 1 2 0 2 0 0;\n"
         "\tsetAttr -s 1 \".fc[0]\" -type \"polyFaces\" f 3 0 1 2;",
         "Maya Loader 'models/t.ma': Invalid vertex index in \".ed\"."},
        {"createNode mesh;\n\tsetAttr -s 3 \".vt[0:2]\" 0 0 0 1 0 0 0 1 0;\n"
         "\tsetAttr -s 3 \".ed[0:2]\" 0 1 0 1 2 0 2 0 0;\n\tsetAttr -s 1 \".uvst[0].uvsp[0]\" 0 0;\n"
         "\tsetAttr -s 1 \".fc[0]\" -type \"polyFaces\" f 3 0 1 2 mu 0 3 0 0 1;",
         "Maya Loader 'models/t.ma': Invalid texture coordinate index in \".fc\"."},
        {"createNode mesh;\n\tsetAttr -s 3 \".vt[0:2]\" 0 0 0 1 0 0 0 1 0;\n"
         "\tsetAttr -s 3 \".ed[0:2]\" 0 1 0 1 2 0 2 0 0;\n"
         "\tsetAttr -s 1 \".fc[0]\" -type \"polyFaces\" f 3 0 1 2 fc 3 0 -1 0;",
         "Maya Loader 'models/t.ma': Invalid color index in \".fc\"."},
        {"createNode mesh;\n\tsetAttr -s 1 \".pt[0:1]\" 0 0 0 1 1 1;",
         "Maya Loader 'models/t.ma': Invalid tweak slot in \".pt[0:1]\"."},
        {"createNode mesh;\n\tsetAttr -s 99999999 \".vt[0]\" 0 0 0;",
         "Maya Loader 'models/t.ma': Invalid size 99999999."},
        {"createNode mesh;\n\tsetAttr -s 1 \".vt[0]\" 0 x 0;",
         "file models/t.ma, line 2: expected float value, found 'x'"},
        // Past float's range a number rounds to an infinity, which would reach the bounds.
        {"createNode mesh;\n\tsetAttr -s 1 \".vt[0]\" 0 1e39 0;", "file models/t.ma: float value out of range"},
        {"createNode transform -n \"t\";\n\tsetAttr \".t\" -type \"double3\" 1 -1e39 3;",
         "file models/t.ma: float value out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Refusal(c.text), c.message);
    }
    // A file that cannot be read is no model and no message.
    testCommon.Reset();
    EXPECT_EQ(LoadMayaFile("models/none.ma"), nullptr);
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(MayaReaderTest, NamesAndPathsAreCutToTheirFields) {
    const std::string longName(300, 'n');
    const std::string longPath(2000, 'p');
    modelPtr_t model = Parse("createNode mesh -n \"" + longName +
                             "\";\ncreateNode file -n \"f\";\n\tsetAttr \".ftn\" "
                             "-type \"string\" \"" +
                             longPath + "\";\n");
    // 127 characters and the terminator fill 128 bytes, and 1023 with theirs fill 1024. Longer
    // text is cut and the file still loads.
    EXPECT_EQ(strlen(model->meshes[0]->name), 127u);
    EXPECT_EQ(strlen((*model->fileNodes.Get("f"))->path), 1023u);
}

// A shading connection names its mesh by the name as stored: the first mesh of that name takes
// the group, a name past its field matches only in its cut form, and an unknown name or a
// connection to a transform takes nothing.
TEST_F(MayaReaderTest, ConnectionsFindTheFirstMeshOfTheName) {
    const std::string longName(300, 'n');
    const std::string cutName(127, 'n');
    // Meshes are indexed in the order written: 0 and 2 are "twin", 1 is "other", and 3 and 4 are
    // both stored as 127 n's. The transform called "twin" takes up no mesh index.
    modelPtr_t model = Parse(
        "createNode transform -n \"twin\";\n"
        "createNode mesh -n \"twin\";\ncreateNode mesh -n \"other\";\ncreateNode mesh -n \"twin\";\n"
        "createNode mesh -n \"" +
        longName + "\";\ncreateNode mesh -n \"" + longName +
        "\";\n"
        "connectAttr \"twin.iog\" \"sgA.dsm\" -na;\nconnectAttr \"twin.iog\" \"sgB.dsm\" -na;\n"
        "connectAttr \"ghost.iog\" \"sgC.dsm\" -na;\nconnectAttr \"" +
        longName + ".iog\" \"sgLong.dsm\";\nconnectAttr \"" + cutName + ".iog\" \"sgCut.dsm\";\n");
    ASSERT_EQ(model->meshes.Num(), 5);
    EXPECT_STREQ(model->meshes[0]->shadingGroup, "sgB");  // the later connection wins
    EXPECT_STREQ(model->meshes[1]->shadingGroup, "");
    // The second "twin" stays without a group although two connections use its name, as both go to
    // the first. The same holds for index 4, which shares its cut name with index 3.
    EXPECT_STREQ(model->meshes[2]->shadingGroup, "");
    EXPECT_STREQ(model->meshes[3]->shadingGroup, "sgCut");
    EXPECT_STREQ(model->meshes[4]->shadingGroup, "");
}

// Normals for corners on a hard edge come from the last earlier face holding their vertex
// (its first corner holding it); every other corner takes the next normal of the list.
void LiteralNormals(const vxMayaMesh& m, std::vector<vxVec3>& out) {
    std::vector<std::array<int, 3>> vn(m.numFaces);
    for (int f = 0; f < m.numFaces; f++) {
        // Corners 1 and 2 are swapped back, since the list hands out its normals in file order;
        // counting in the stored order would give two corners of a face each other's normal.
        vn[f] = {m.faces[f].vertexNum[0], m.faces[f].vertexNum[2], m.faces[f].vertexNum[1]};  // as before the swap
    }
    out.assign(m.numFaces * 3, vxVec3(0, 0, 0));
    int next = 0;
    for (int f = 0; f < m.numFaces; f++) {
        for (int k = 0; k < 3; k++) {
            const int v = vn[f][k];
            bool hard = false;
            for (int j = 0; j < 3; j++) {
                // Undoes the backward form: -3 becomes 3 - 1 = 2, and -1 becomes edge 0.
                const int e = m.faces[f].edges[j] >= 0 ? m.faces[f].edges[j] : -m.faces[f].edges[j] - 1;
                // An edge counts when its third number is 1 and either end is this vertex. All
                // three edges of the face are looked at, so one such edge is enough.
                hard |= m.edges[e].z == 1.0f && (int(m.edges[e].x) == v || int(m.edges[e].y) == v);
            }
            int found = -1;
            for (int g = 0; hard && g < f; g++) {
                if (vn[g][0] == v || vn[g][1] == v || vn[g][2] == v) {
                    // There is no break, so a later face replaces an earlier one and the last face
                    // before f remains. For a corner on no hard edge the loop does not run and
                    // found stays -1.
                    found = g;
                }
            }
            if (found >= 0) {
                const int corner = vn[found][0] == v ? 0 : (vn[found][1] == v ? 1 : 2);
                // Copies from out, not from the list, because the earlier corner may itself have
                // borrowed its normal. Faces must therefore be handled in ascending order.
                out[f * 3 + k] = out[found * 3 + corner];
            } else {
                // The position moves on just here; a corner that shares a normal uses up none of
                // the list.
                out[f * 3 + k] = m.normals[next++];
            }
        }
    }
}

TEST_F(MayaReaderTest, HardEdgeSharingMatchesALiteralSearch) {
    for (unsigned seed = 1; seed <= 20; seed++) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Gives 4 to 11 vertices for 1 to 30 faces. With so few vertices most faces meet others,
        // so there are many earlier faces to choose from.
        const int numVertexes = 4 + random() % 8;
        const int numFaces = 1 + random() % 30;
        std::string text = "createNode mesh -n \"m\";\n\tsetAttr -s " + std::to_string(numVertexes) +
                           " \".vt[0:" + std::to_string(numVertexes - 1) + "]\"";
        for (int i = 0; i < numVertexes * 3; i++) {
            text += " " + std::to_string(i);
        }
        text += ";\n";
        std::string edges, faces;
        for (int f = 0; f < numFaces; f++) {
            // The draws are independent, so a face may hold one vertex twice and an edge may join
            // a vertex to itself. That makes the choice of the first matching corner matter.
            // Values in braces are evaluated left to right, which keeps the scene the same for a
            // given seed.
            const int v[3] = {int(random() % numVertexes), int(random() % numVertexes), int(random() % numVertexes)};
            faces += " f 3";
            for (int k = 0; k < 3; k++) {
                // A backward edge is stored with its ends exchanged and named as -e - 1, so the
                // corner still starts at a. Edge 4, for example, is named -5; the extra -1 is
                // needed because edge 0 has no negative of its own.
                const bool backwards = random() % 2;
                const int a = v[k], b = v[(k + 1) % 3];
                edges += " " + std::to_string(backwards ? b : a) + " " + std::to_string(backwards ? a : b) + " " +
                         (random() % 4 == 0 ? "1" : "0");
                const int e = f * 3 + k;
                faces += " " + std::to_string(backwards ? -e - 1 : e);
            }
        }
        text += "\tsetAttr -s " + std::to_string(numFaces * 3) + " \".ed[0:" + std::to_string(numFaces * 3 - 1) +
                "]\"" + edges + ";\n";
        // One normal for each corner is the most that can be used up, so the list suffices however
        // few corners share.
        text += "\tsetAttr -s " + std::to_string(numFaces * 3) + " \".n[0:" + std::to_string(numFaces * 3 - 1) +
                "]\" -type \"float3\"";
        for (int i = 0; i < numFaces * 3; i++) {
            // The angle changes with i, so no two normals of a list are equal and taking the wrong
            // one shows up as a difference.
            text += " " + std::to_string(std::cos(i * 0.7)) + " " + std::to_string(std::sin(i * 0.7)) + " 0.5";
        }
        // The faces come last, as the face list reads to the end of the node and would take in
        // whatever followed it.
        text += ";\n\tsetAttr -s " + std::to_string(numFaces) + " \".fc[0:" + std::to_string(numFaces - 1) +
                "]\" -type \"polyFaces\"" + faces + ";\n";
        modelPtr_t model = Parse(text);
        const vxMayaMesh& m = *model->meshes[0];
        std::vector<vxVec3> expected;
        // Works from the normals as the reader stored them, already in engine axes, so both sides
        // can be compared exactly.
        LiteralNormals(m, expected);
        for (int f = 0; f < numFaces; f++) {
            // Takes the stored corners 0, 2, 1 to return to file order, the order in which
            // LiteralNormals fills expected.
            const vxVec3 got[3] = {m.faces[f].vertexNormals[0], m.faces[f].vertexNormals[2],
                                   m.faces[f].vertexNormals[1]};
            for (int k = 0; k < 3; k++) {
                EXPECT_EQ(got[k], expected[f * 3 + k]) << "face " << f << " corner " << k;
            }
        }
    }
}

// As many normals as the corners that need their own: every one is used, and the file loads.
TEST_F(MayaReaderTest, ANormalListOfExactlyTheNeededLengthLoads) {
    // None of the triangle's edges is hard, so its three corners take one normal each and the list
    // ends exactly there. One normal fewer is refused with "Invalid Normals Index."
    modelPtr_t model = Parse(Triangle("\tsetAttr -s 3 \".n[0:2]\" 0 1 0 1 0 0 0 0 1;\n"));
    const vxMayaMesh& m = *model->meshes[0];
    EXPECT_TRUE(m.normalsParsed);
    EXPECT_EQ(m.nextNormal, 3);
    EXPECT_EQ(m.faces[0].vertexNormals[0], vxVec3(0, 0, 1));  // (0, 1, 0) in engine axes
}

}  // namespace
