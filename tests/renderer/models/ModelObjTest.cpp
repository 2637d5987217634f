// The OBJ reader: the subset it accepts, its private settings, and broken text refused with a
// warning naming the file and line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/models/ModelObj.h"
#include "tests/support/TestCommon.h"

namespace {

// The fixed file name matters to the refusal cases, which look for it in the warning. Text the
// reader refuses comes back as null; otherwise the model belongs to the test, which must delete
// it.
vxObjModel* Parse(const std::string& text) {
    return ParseOBJ("models/test.obj", text.c_str(), static_cast<int>(text.size()));
}

// A file that can't be opened gives an empty string rather than a failure here. Empty text is
// valid input to the reader and gives a model with no objects, so a test must check the string or
// the object count before it reads any object.
std::string ReadFixture(const char* name) {
    std::string path = std::string(VX_TEST_DATA) + "/models/obj/" + name;
    // Opened as binary so that the reader gets the line ends exactly as they are stored.
    FILE* f = fopen(path.c_str(), "rb");
    std::string text;
    if (f) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) {
            text.append(buffer, n);
        }
        fclose(f);
    }
    return text;
}

// The nine values all differ, so a swapped axis or corner shows. Corner i has x = 1 + 3i and z = 3
// + 3i: corner 2 is (7, 8, 9).
const char* kTriangle = "v 1 2 3\nv 4 5 6\nv 7 8 9\nf 1 2 3\n";

}  // namespace

TEST(ModelObj, PlainTriangleSpellsOutCorners) {
    vxObjModel* model = Parse(kTriangle);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->objects.Num(), 1);
    const vxObjObject* object = model->objects[0];
    ASSERT_EQ(object->vertexes.Num(), 3);
    // The three arrays run in parallel, one entry per corner. A face that names no texture
    // coordinate or normal still gets entries, filled with zeros, so one index serves all three.
    EXPECT_EQ(object->texcoords.Num(), 3);
    EXPECT_EQ(object->normals.Num(), 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(object->indexes[i], i);
        EXPECT_FLOAT_EQ(object->vertexes[i].x, 1.0f + 3 * i);
        EXPECT_FLOAT_EQ(object->vertexes[i].z, 3.0f + 3 * i);
        EXPECT_FLOAT_EQ(object->texcoords[i].x, 0.0f);
        EXPECT_FLOAT_EQ(object->normals[i].z, 0.0f);
    }
    EXPECT_STREQ(object->material.c_str(), "");
    delete model;
}

// Scale 2 turns (1, 2, 3) into (2, 4, 6), and transposing maps (x, y, z) to (x, -z, y), giving (1,
// -3, 2). The keywords match in either case, a scale that isn't a number leaves positions as they
// were, and ordinary or bare comments change nothing.
TEST(ModelObj, ScaleAndTransposeApplyToPositionsOnly) {
    struct scaleCase_t {
        const char* header;
        vxVec3 expected;
    };
    const scaleCase_t cases[] = {
        {"# parm scale 2\n", vxVec3(2, 4, 6)},   {"# PARM SCALE 2\n", vxVec3(2, 4, 6)},
        {"# parm scale big\n", vxVec3(1, 2, 3)}, {"# parm transpose_vertex\n", vxVec3(1, -3, 2)},
        {"# just a comment\n", vxVec3(1, 2, 3)}, {"#\n", vxVec3(1, 2, 3)},
    };
    for (const scaleCase_t& c : cases) {
        SCOPED_TRACE(c.header);
        // The header goes first so that its setting is in force when the positions are read. The
        // normal repeats the position's numbers: had scale reached it, y and z would be 4 and 6,
        // and had the transpose, -3 and 2.
        vxObjModel* model = Parse(std::string(c.header) + "v 1 2 3\nv 1 2 3\nv 1 2 3\nvn 1 2 3\nf 1//1 2//1 3//1\n");
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->objects.Num(), 1);
        const vxObjObject* object = model->objects[0];
        EXPECT_FLOAT_EQ(object->vertexes[0].x, c.expected.x);
        EXPECT_FLOAT_EQ(object->vertexes[0].y, c.expected.y);
        EXPECT_FLOAT_EQ(object->vertexes[0].z, c.expected.z);
        EXPECT_FLOAT_EQ(object->normals[0].y, 2.0f);
        EXPECT_FLOAT_EQ(object->normals[0].z, 3.0f);
        delete model;
    }
}

TEST(ModelObj, FaceFormsGiveTexturesAndNormals) {
    // The third number of "vt" is accepted and dropped. A fourth position that no face uses makes
    // the negative numbers differ from a simple count of three: -4 means 4 - 4 + 1, the first
    // position.
    const std::string pools = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0.25 0.75 9\nvt 1 1\nvn 0 0 1\n";
    struct formCase_t {
        const char* face;
        bool hasTexture;
        bool hasNormal;
    };
    const formCase_t cases[] = {
        {"f 1/1/1 2/2/1 3/1/1\n", true, true}, {"f 1/1 2/2 3/1\n", true, false},
        {"f 1//1 2//1 3//1\n", false, true},   {"f 1 2 3\n", false, false},
        {"f -4 -3 -2\n", false, false},        {"f 1 2 3 # a comment\n", false, false},
    };
    for (const formCase_t& c : cases) {
        SCOPED_TRACE(c.face);
        vxObjModel* model = Parse(pools + c.face);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->objects.Num(), 1);
        const vxObjObject* object = model->objects[0];
        ASSERT_EQ(object->vertexes.Num(), 3);
        EXPECT_FLOAT_EQ(object->vertexes[1].x, 1.0f);
        EXPECT_FLOAT_EQ(object->vertexes[2].y, 1.0f);
        EXPECT_FLOAT_EQ(object->texcoords[0].x, c.hasTexture ? 0.25f : 0.0f);
        // The reader stores t as 1 - t, so the file's 0.75 becomes 0.25. A corner without a
        // texture coordinate keeps a plain 0, not a flipped 0, which would be 1.
        EXPECT_FLOAT_EQ(object->texcoords[0].y, c.hasTexture ? 0.25f : 0.0f);
        EXPECT_FLOAT_EQ(object->normals[2].z, c.hasNormal ? 1.0f : 0.0f);
        delete model;
    }
}

TEST(ModelObj, ObjectsResetPoolsGroupsKeepThem) {
    std::string text = ReadFixture("two_objects.obj");
    // Without this check a missing fixture would show up only as a wrong object count, since empty
    // text parses without a warning.
    ASSERT_FALSE(text.empty());
    vxObjModel* model = Parse(text);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->objects.Num(), 2);
    EXPECT_STREQ(model->objects[0]->material.c_str(), "textures/a");
    EXPECT_STREQ(model->objects[1]->material.c_str(), "textures/b");
    EXPECT_FLOAT_EQ(model->objects[1]->vertexes[0].x, 5.0f);
    EXPECT_FLOAT_EQ(model->objects[1]->vertexes[2].y, 6.0f);
    EXPECT_FLOAT_EQ(model->objects[1]->normals[0].y, 1.0f);
    EXPECT_FLOAT_EQ(model->objects[0]->texcoords[2].y, 0.0f);
    delete model;

    // Groups keep the pools, so the second group's numbers point at the first group's data.
    model = Parse(ReadFixture("two_groups.obj"));
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->objects.Num(), 2);
    EXPECT_FLOAT_EQ(model->objects[1]->vertexes[0].x, 0.0f);
    EXPECT_FLOAT_EQ(model->objects[1]->vertexes[2].y, 6.0f);  // -1 is the last position given
    EXPECT_FLOAT_EQ(model->objects[1]->normals[0].z, 1.0f);
    delete model;
}

// Every exporter writes polygons as one face line: fanned from the first corner, every corner
// keeping its own texture coordinate and normal.
TEST(ModelObj, PolygonsFanIntoTriangles) {
    // Each texture coordinate repeats the x and y of the position with the same number, so a
    // corner paired with the wrong entry is noticed.
    const std::string pools =
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 2 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0 2\nvn 0 0 1\n";
    struct polygonCase_t {
        const char* face;
        std::vector<float> xs;  // the corners' positions' x, triangle after triangle
        bool hasTexture;
    };
    // A polygon of n corners gives n - 2 triangles: "1 2 3 4" becomes (1, 2, 3) and (1, 3, 4),
    // whose x values are 0 1 1 and 0 1 0. The last case starts at position 2 and gives (2, 3, 4),
    // (2, 4, 5) and (2, 5, 1), so the fan turns about the first corner written, not the lowest
    // number.
    const polygonCase_t cases[] = {
        {"f 1 2 3 4\n", {0, 1, 1, 0, 1, 0}, false},
        {"f -5 -4 -3 -2\n", {0, 1, 1, 0, 1, 0}, false},
        {"f 1/1/1 2/2/1 3/3/1 4/4/1 5/5/1\n", {0, 1, 1, 0, 1, 0, 0, 0, 0}, true},
        {"f 1/1 2/2 3/3 4/4\n", {0, 1, 1, 0, 1, 0}, true},
        {"f 2//1 3//1 4//1 5//1 1//1\n", {1, 1, 0, 1, 0, 0, 1, 0, 0}, false},
    };
    for (const polygonCase_t& c : cases) {
        SCOPED_TRACE(c.face);
        vxObjModel* model = Parse(pools + c.face);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->objects.Num(), 1);
        const vxObjObject* object = model->objects[0];
        ASSERT_EQ(object->vertexes.Num(), static_cast<int>(c.xs.size()));
        ASSERT_EQ(object->indexes.Num(), static_cast<int>(c.xs.size()));
        for (int i = 0; i < object->vertexes.Num(); i++) {
            EXPECT_FLOAT_EQ(object->vertexes[i].x, c.xs[i]) << i;
            // Corners are not shared between the triangles of a fan, so a quad has 6 vertices
            // rather than 4 and the indexes simply count up.
            EXPECT_EQ(object->indexes[i], i);
        }
        // Corners 1 and 4 are the file's second and third: (1, 0) and (1, 1) stored with t flipped.
        EXPECT_FLOAT_EQ(object->texcoords[1].y, c.hasTexture ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(object->texcoords[4].x, c.hasTexture ? 1.0f : 0.0f);
        // One value serves both kinds of case: the file's t of 1 flips to 0, which is also what an
        // untextured corner holds.
        EXPECT_FLOAT_EQ(object->texcoords[4].y, 0.0f);
        delete model;
    }

    // The hexagonal prism: two six-cornered caps and six quads make 20 triangles, 8 of them
    // under the caps' material and 12 under the sides'.
    vxObjModel* prism = Parse(ReadFixture("prism.obj"));
    ASSERT_NE(prism, nullptr);
    ASSERT_EQ(prism->objects.Num(), 2);
    EXPECT_STREQ(prism->objects[0]->material.c_str(), "textures/prism/cap");
    // A cap of six corners fans into 4 triangles, or 12 vertices, so the first cap fills entries 0
    // to 11 and the second starts at 12.
    EXPECT_EQ(prism->objects[0]->vertexes.Num(), 8 * 3);
    EXPECT_STREQ(prism->objects[1]->material.c_str(), "textures/prism/side");
    EXPECT_EQ(prism->objects[1]->vertexes.Num(), 12 * 3);
    // The top cap's first triangle: positions 7, 8 and 9, at height 2.
    EXPECT_FLOAT_EQ(prism->objects[0]->vertexes[12].x, 1.0f);
    EXPECT_FLOAT_EQ(prism->objects[0]->vertexes[13].y, 0.866025f);
    EXPECT_FLOAT_EQ(prism->objects[0]->vertexes[14].z, 2.0f);
    delete prism;
}

// Faces read under one material keep it when the next "usemtl" names another: each material
// gets an object of its own. A "usemtl" before any face, or naming the material in use, starts
// no object.
TEST(ModelObj, EachMaterialKeepsItsFaces) {
    // The spaces around the second name must not become part of it, or the third "usemtl" would
    // look like a change of material. As it names the one in use, both later faces land in the
    // same object, which gives 6 indexes.
    vxObjModel* model = Parse(std::string("usemtl a\n") + kTriangle + "usemtl  b \nf 3 2 1\nusemtl b\nf 1 2 3\n");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->objects.Num(), 2);
    EXPECT_STREQ(model->objects[0]->material.c_str(), "a");
    EXPECT_EQ(model->objects[0]->indexes.Num(), 3);
    EXPECT_FLOAT_EQ(model->objects[0]->vertexes[0].x, 1.0f);
    EXPECT_STREQ(model->objects[1]->material.c_str(), "b");
    ASSERT_EQ(model->objects[1]->indexes.Num(), 6);
    // Indexes start again from 0 in each object and run on across its faces.
    EXPECT_EQ(model->objects[1]->indexes[5], 5);
    // "f 3 2 1" begins with the third position, whose x is 7.
    EXPECT_FLOAT_EQ(model->objects[1]->vertexes[0].x, 7.0f);
    delete model;

    // Back to the first material: a third object, which the surface builder merges with the first.
    model = Parse(std::string("usemtl a\nusemtl b\n") + kTriangle + "usemtl a\nf 1 2 3\nusemtl b\nf 1 2 3\n");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->objects.Num(), 3);
    EXPECT_STREQ(model->objects[0]->material.c_str(), "b");
    EXPECT_STREQ(model->objects[1]->material.c_str(), "a");
    EXPECT_STREQ(model->objects[2]->material.c_str(), "b");
    delete model;
}

// Null is kept for refused text. Text that is valid but draws nothing, even an empty string, gives
// a model with an empty object list.
TEST(ModelObj, TextWithoutFacesGivesNoObjects) {
    vxObjModel* model = Parse("v 1 2 3\n# nothing else\n");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->objects.Num(), 0);
    delete model;
    model = Parse("");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->objects.Num(), 0);
    delete model;
}

TEST(ModelObj, BrokenTextIsRefusedWithFileAndLine) {
    struct brokenCase_t {
        const char* text;
        const char* warning;  // a part of the expected warning
    };
    const brokenCase_t cases[] = {
        {"v 1 2 3 4\n", "line 1: vxRenderModelStatic::ParseOBJ: Unknown or unexpected token 4 in line 1"},
        {"v 1 2 3\nbogus\n", "line 2: vxRenderModelStatic::ParseOBJ: Unknown or unexpected token bogus"},
        {"v 1 2 3\nv 1 2 3\nv 1 2 3\nf 1 2\n", "line 4: Failed to parse face line in line 4"},
        {"v 1 2 3\nv 1 2 3\nv 1 2 3\nf a b c\n", "Failed to parse face line"},
        {"v 1 2 3\nv 1 2 3\nv 1 2 3\nf 0 1 2\n", "face number 0"},
        {"v 1 2 3\nv 1 2 3\nv 1 2 3\nf 1 2 4\n", "face number 4"},
        {"v 1 2 3\nv 1 2 3\nv 1 2 3\nf 1 2 -4\n", "face number -4"},
        {"v 1 2 3\nv 1 2 3\nv 1 2 3\nf 1/1 2/1 3/1\n", "face number 1"},
        {"v 1 2 3\nv 1 2 3\nv 1 2 3\nf 1 2 99999999999\n", "face number 2147483647"},
        // Every corner of a polygon is checked, and all are written in one form.
        {"v 1 2 3\nv 1 2 3\nv 1 2 3\nf 1 2 3 4\n", "line 4: face number 4 is outside the 3 entries"},
        {"v 1 2 3\nv 1 2 3\nv 1 2 3\nf 1 2 3 -4\n", "face number -4"},
        {"v 1 2 3\nv 1 2 3\nv 1 2 3\nvt 0 0\nf 1/1 2/1 3/1 1\n", "line 5: Failed to parse face line in line 5"},
        {"v 1 2 3\nv 1 2 3\nv 1 2 3\nvn 0 0 1\nf 1//1 2//1 3/1/1\n", "Failed to parse face line"},
        {"v 1 2 3\nv 1 2 3\nv 1 2 3\nf 1 2 3 x\n", "Failed to parse face line"},
        {"v 1 2 3\nv 1 2 3\nv 1 2 3\nf 1 2 3/\n", "Failed to parse face line"},
        {"v 1 2 3\nv 1 2 3\nv 1 2 3\nf 1 2 3//\n", "Failed to parse face line"},
        {"v 1 2 3\nv 1 2 3\nv 1 2 3\nf 1 2 3 4/\n", "Failed to parse face line"},
        {"v 1 2 3\nv 1 2 3\nv 1 2 3\nf 1 2 # 3\n", "Failed to parse face line"},
        {"v 1 2\nv 1 2 3\n", "line 1: bad number"},
        {"v 1 x 3\n", "bad number"},
        {"v 1 2 inf\n", "bad number"},
        {"vt 0.5\n", "bad number"},
        {"vn 1 2 nan\n", "bad number"},
        {"v 1 1e39 3\n", "bad number"},
        {"# ok\n\n\nxyz\n", "line 4: "},
    };
    for (const brokenCase_t& c : cases) {
        SCOPED_TRACE(c.text);
        // Warnings are collected across parses, so the count of one below holds only if each case
        // starts from an empty list.
        testCommon.Reset();
        vxObjModel* model = Parse(c.text);
        EXPECT_EQ(model, nullptr);
        // Deleting null does nothing; this matters only when the expectation above has failed and
        // a model did come back.
        delete model;
        // This has to stop the test when it fails, since the next lines read the first warning.
        ASSERT_EQ(testCommon.warnings.size(), 1u);
        EXPECT_NE(testCommon.warnings[0].find("models/test.obj"), std::string::npos) << testCommon.warnings[0];
        EXPECT_NE(testCommon.warnings[0].find(c.warning), std::string::npos) << testCommon.warnings[0];
    }
    testCommon.Reset();
}

TEST(ModelObj, LongLinesAndControlBytesStayInBounds) {
    std::string longName(5000, 'm');
    // A polygon of 2,000 corners, a line far longer than any buffer, read whole.
    std::string polygon = "f";
    // The corners alternate between -3, which with three positions is the first, and 2, some of
    // them followed by a tab. Every triangle of this fan therefore has no area, and the count
    // below shows that such triangles are kept.
    for (int i = 0; i < 2000; i++) {
        polygon += i % 2 ? " 2\t" : " -3";
    }
    std::string text = "usemtl " + longName + "\r\n" + kTriangle + polygon + "\r\n";
    vxObjModel* model = Parse(text);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->objects.Num(), 1);
    // Three vertices come from the plain triangle, and the 2,000 corners fan into 1,998 triangles.
    EXPECT_EQ(model->objects[0]->vertexes.Num(), 3 + 1998 * 3);
    // The last corner has the odd number 1999, so it is position 2, with x = 4.
    EXPECT_FLOAT_EQ(model->objects[0]->vertexes[model->objects[0]->vertexes.Num() - 1].x, 4.0f);
    // Only a lower limit is checked, so the reader is free to shorten a very long name.
    EXPECT_GT(model->objects[0]->material.Length(), 100);
    EXPECT_EQ(model->objects[0]->material.c_str()[0], 'm');
    delete model;
}
