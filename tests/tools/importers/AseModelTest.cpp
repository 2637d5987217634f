// The ASE scene reader on small texts: tokens, corner order, values, nested lists, and the
// refusals that end one model's load with a message instead of the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/MemoryFiles.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"
#include "tools/importers/AseModel.h"

namespace {

// One scene that touches most of what the reader handles. Some numbers are chosen so that a
// mistake shows: rows 0 and 1 of the matrix trade x and y, row 1 has length 2, the texture face
// names 3, 4 and 5 though only one texture vertex exists, and the material reference is 5 though
// the list holds one material. The parse must still succeed, so neither of those references is
// checked against its list while reading.
const char* const cube =
    "*COMMENT \"made by a test\"\n"
    "*MATERIAL_LIST {\n"
    "  *MATERIAL_COUNT 1\n"
    "  *MATERIAL 0 {\n"
    "    *MAP_DIFFUSE {\n"
    "      *BITMAP \"textures/formats/ase\"\n"
    "      *UVW_U_OFFSET 0.5 *UVW_V_TILING 2\n"
    "    }\n"
    "  }\n"
    "}\n"
    "*GEOMOBJECT {\n"
    "  *NODE_NAME \"box\"\n"
    "  *NODE_TM { *TM_ROW0 0 1 0 *TM_ROW1 2 0 0 *TM_ROW2 0 0 1 *TM_ROW3 5 6 7 }\n"
    "  *MESH {\n"
    "    *MESH_NUMVERTEX 3 *MESH_NUMFACES 1\n"
    "    *MESH_VERTEX_LIST { *MESH_VERTEX 0 0 0 0 *MESH_VERTEX 1 1 0 0 *MESH_VERTEX 2 0 1 0 }\n"
    "    *MESH_FACE_LIST { *MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING 1\n }\n"
    "    *MESH_NUMTVERTEX 1\n"
    "    *MESH_TVERTLIST { *MESH_TVERT 0 0.25 0.75 0 }\n"
    "    *MESH_NUMTVFACES 1\n"
    "    *MESH_TFACELIST { *MESH_TFACE 0 3 4 5 }\n"
    "    *MESH_NUMCVERTEX 1\n"
    "    *MESH_CVERTLIST { *MESH_VERTCOL 0 1.0 0.5 0 }\n"
    "    *MESH_NUMCVFACES 1\n"
    "    *MESH_CFACELIST { *MESH_CFACE 0 0 0 0 }\n"
    "    *MESH_NORMALS {\n"
    "      *MESH_FACENORMAL 0 0 0 3\n"
    "      *MESH_VERTEXNORMAL 1 1 0 0\n"
    "      *MESH_VERTEXNORMAL 2 0 0 0\n"
    "    }\n"
    "  }\n"
    "  *MATERIAL_REF 5\n"
    "}\n";

class AseModelTest : public ::testing::Test {
protected:
    // The two scopes below take the addresses of these fakes, so the fakes must be declared first.
    // Members are destroyed in reverse order, which ends both scopes while the fakes still exist.
    vxTestCommon testCommon;
    vxMemoryFiles files;
    vxScopedGlobal<vxCommon> commonScope{common, &testCommon};
    vxScopedGlobal<vxFileSystem> fileScope{fileSystem, &files};
};

TEST_F(AseModelTest, ReadsTheSceneWithSwappedCornersFlippedVAndTurnedNormals) {
    vxAseModel* model = ParseAseText(cube);
    // The reader reports through the global ase, so its message is streamed here to explain a null
    // result. ASSERT ends the test before the lines below use the pointer.
    ASSERT_NE(model, nullptr) << ase.message;
    ASSERT_EQ(model->materials.Num(), 1);
    const vxAseMaterial* material = model->materials[0];
    EXPECT_FLOAT_EQ(material->uOffset, 0.5f);
    // The text gives no U tiling, so this checks the default of 1 and that the V tiling of 2 went
    // to its own field.
    EXPECT_FLOAT_EQ(material->uTiling, 1.0f);
    EXPECT_FLOAT_EQ(material->vTiling, 2.0f);
    ASSERT_EQ(model->objects.Num(), 1);
    const vxAseObject* object = model->objects[0];
    // The name keeps the quotes it has in the text; code that compares node names has to allow for
    // them.
    EXPECT_STREQ(object->nodeName, "\"box\"");
    EXPECT_EQ(object->materialRef, 5);
    const vxAseMesh& mesh = object->mesh;
    const vxAseFace& face = mesh.faces[0];
    // Corner 0 keeps its place and corners 1 and 2 trade places: A, B, C = 0, 1, 2 is stored as 0,
    // 2, 1. The texture face follows the same order, so 3, 4, 5 becomes 3, 5, 4. Swapping one list
    // without the other would pair corners with the wrong coordinates.
    EXPECT_EQ(face.vertexIndex[0], 0);
    EXPECT_EQ(face.vertexIndex[1], 2);
    EXPECT_EQ(face.vertexIndex[2], 1);
    EXPECT_EQ(face.tVertexIndex[0], 3);
    EXPECT_EQ(face.tVertexIndex[1], 5);
    EXPECT_EQ(face.tVertexIndex[2], 4);
    EXPECT_FLOAT_EQ(mesh.tVertexes[0].x, 0.25f);
    // V is stored as one minus the value read: 1 - 0.75 = 0.25. U is kept as read, and it is also
    // 0.25 here.
    EXPECT_FLOAT_EQ(mesh.tVertexes[0].y, 0.25f);
    // The colour face is resolved to bytes while parsing, through entry 0 of the colour list: 1.0,
    // 0.5, 0 becomes 255, 127, 0. Since 0.5 * 255 is 127.5, the 127 shows that the fraction is
    // dropped, not rounded.
    EXPECT_EQ(face.vertexColor[0][0], 255);
    EXPECT_EQ(face.vertexColor[0][1], 127);
    EXPECT_EQ(face.vertexColor[0][2], 0);
    EXPECT_TRUE(mesh.hasVertexColors);
    EXPECT_TRUE(mesh.hasNormals);
    // (0, 0, 3) through rows 0 to 2 and made unit length.
    EXPECT_FLOAT_EQ(face.faceNormal.z, 1.0f);
    // Vertex 1 is stored corner 2; (1, 0, 0) turns to row 0 = (0, 1, 0).
    EXPECT_FLOAT_EQ(face.vertexNormal[2].x, 0.0f);
    EXPECT_FLOAT_EQ(face.vertexNormal[2].y, 1.0f);
    // A zero normal stays zero.
    EXPECT_FLOAT_EQ(face.vertexNormal[1].Length(), 0.0f);
    // Row 3 of the node matrix is kept as read, (5, 6, 7). The normals above are turned by rows 0
    // to 2 alone; adding this row would bend their directions.
    EXPECT_FLOAT_EQ(mesh.transform[3].x, 5.0f);
    FreeAseModel(model);
}

TEST_F(AseModelTest, ANestedChannelReplacesTheFirstAndGroupsFlatten) {
    // The first object sits two groups deep and the second is empty and outside both. The mesh
    // first gives one texture vertex with u = 0.1, then channel 2 gives two with u = 0.5 and 0.7.
    const char* text =
        "*GROUP \"g\" { *GROUP \"h\" { *GEOMOBJECT { *MESH {\n"
        " *MESH_NUMVERTEX 1 *MESH_VERTEX_LIST { *MESH_VERTEX 0 1 2 3 }\n"
        " *MESH_NUMFACES 1 *MESH_FACE_LIST { *MESH_FACE 0: A: 0 B: 0 C: 0 AB: 1\n }\n"
        " *MESH_NUMTVERTEX 1 *MESH_TVERTLIST { *MESH_TVERT 0 0.1 0 0 }\n"
        " *MESH_MAPPINGCHANNEL 2 { *MESH_NUMTVERTEX 2 *MESH_TVERTLIST { *MESH_TVERT 0 0.5 0 0 *MESH_TVERT 1 0.7 0 0 } "
        "}\n"
        "} } } } *GEOMOBJECT { }\n";
    vxAseModel* model = ParseAseText(text);
    ASSERT_NE(model, nullptr) << ase.message;
    // Both objects land in one flat list in text order, and an object with no mesh block still
    // counts.
    ASSERT_EQ(model->objects.Num(), 2);
    const vxAseMesh& mesh = model->objects[0]->mesh;
    // The count has to change together with the list: 2, not the first channel's 1 and not a sum
    // of 3. ASSERT guards the reads of entry 1 below.
    ASSERT_EQ(mesh.numTVertexes, 2);
    EXPECT_FLOAT_EQ(mesh.tVertexes[0].x, 0.5f);
    EXPECT_FLOAT_EQ(mesh.tVertexes[1].x, 0.7f);
    FreeAseModel(model);
}

TEST_F(AseModelTest, UnknownTopLevelTokensArePrintedAndTrailingBlanksAreNot) {
    // A closing brace with no open block is only printed at the top level, and the parse still
    // gives a scene; inside a mesh list a stray token ends the load. The blanks at the end must
    // not come back as one more, empty token.
    vxAseModel* model = ParseAseText("*WHAT }  \n\t ");
    ASSERT_NE(model, nullptr);
    FreeAseModel(model);
    const std::string printed = testCommon.printed;
    EXPECT_NE(printed.find("Unknown token '*WHAT'\n"), std::string::npos);
    EXPECT_NE(printed.find("Unknown token '}'\n"), std::string::npos);
    EXPECT_EQ(printed.find("Unknown token ''"), std::string::npos);
}

// Each malformed text gives no scene and the message that says why.
TEST_F(AseModelTest, MalformedTextsAreRefusedWithTheirMessage) {
    struct refusal_t {
        const char* text;
        const char* message;
    };
    // Many rows depend on what comes before the fault. A count that was never given is 0, so
    // MESH_NUMTVFACES 2 alone already differs from it. A bad count is reported by the list that
    // uses it, not where it is declared. In the row ending in vertex index 3, the normals for 2, 1
    // and 0 pass first, so they are matched by vertex number and not by order. 1e39 is a
    // well-formed number that is too large for a float and becomes infinity.
    const refusal_t refusals[] = {
        {"*GEOMOBJECT { *MESH } }", "Unexpected '}'"},
        {"*GEOMOBJECT { *MESH { *MESH_NUMTVFACES 2 } }", "MESH_NUMTVFACES != MESH_NUMFACES"},
        {"*GEOMOBJECT { *MESH { *MESH_NUMFACES 1 *MESH_NUMCVFACES 2 } }", "MESH_NUMCVFACES != MESH_NUMFACES"},
        {"*GEOMOBJECT { *MESH { *MESH_NUMVERTEX 1 *MESH_VERTEX_LIST { *MESH_VERTEX 0 0 0 0 *MESH_VERTEX 1 0 0 0 } } }",
         "ase.currentVertex >= pMesh->numVertexes"},
        {"*GEOMOBJECT { *MESH { *MESH_VERTEX_LIST { *BAD } } }", "Unknown token '*BAD' while parsing MESH_VERTEX_LIST"},
        {"*GEOMOBJECT { *MESH { *MESH_TFACELIST { } } }", "*MESH_TFACELIST before *MESH_FACE_LIST"},
        {"*GEOMOBJECT { *MESH { *MESH_CFACELIST { } } }", "*MESH_CFACELIST before *MESH_FACE_LIST"},
        {"*GEOMOBJECT { *MESH_ANIMATION { *OTHER } }", "Unknown token '*OTHER' while parsing MESH_ANIMATION"},
        {"*GEOMOBJECT { *MESH { *MESH_NUMFACES 1 *MESH_FACE_LIST { *MESH_FACE 0: A: 0 B: 0 C: 0 AB: 1\n }"
         " *MESH_NORMALS { *MESH_FACENORMAL 1 0 0 1 } } }",
         "MESH_NORMALS face index out of range: 1"},
        {"*GEOMOBJECT { *MESH { *MESH_NUMVERTEX 3 *MESH_VERTEX_LIST { } *MESH_NUMFACES 1"
         " *MESH_FACE_LIST { *MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1\n }"
         " *MESH_NORMALS { *MESH_FACENORMAL 0 0 0 1 *MESH_VERTEXNORMAL 2 0 0 1 *MESH_VERTEXNORMAL 1 0 0 1"
         " *MESH_VERTEXNORMAL 0 0 0 1 } *MESH_NORMALS { *MESH_FACENORMAL 0 0 0 1 *MESH_VERTEXNORMAL 3 0 0 1 } } }",
         "MESH_NORMALS vertex index out of range: 3"},
        // Guards the reader adds: more entries than declared, bad indices, impossible counts.
        {"*GEOMOBJECT { *MESH { *MESH_NUMFACES 1 *MESH_FACE_LIST { *MESH_FACE 0: A: 0 B: 0 C: 0 AB: 1\n"
         " *MESH_FACE 1: A: 0 B: 0 C: 0 AB: 1\n } } }",
         "MESH_FACE_LIST: more faces than MESH_NUMFACES"},
        {"*GEOMOBJECT { *MESH { *MESH_NUMFACES 1 *MESH_FACE_LIST { } *MESH_NUMCVERTEX 1"
         " *MESH_CVERTLIST { *MESH_VERTCOL 0 1 1 1 } *MESH_CFACELIST { *MESH_CFACE 0 0 1 0 } } }",
         "MESH_CFACE colour index out of range: 1"},
        {"*GEOMOBJECT { *MESH { *MESH_NUMFACES 1 *MESH_FACE_LIST { } *MESH_CFACELIST { } } }",
         "*MESH_CFACELIST before *MESH_CVERTLIST"},
        {"*GEOMOBJECT { *MESH { *MESH_NUMVERTEX 1 *MESH_NUMFACES 1 *MESH_FACE_LIST { }"
         " *MESH_NORMALS { *MESH_VERTEXNORMAL 0 0 0 1 } } }",
         "*MESH_VERTEXNORMAL before *MESH_FACENORMAL"},
        {"*GEOMOBJECT { *MESH { *MESH_NUMFACES 1 *MESH_NORMALS { *MESH_FACENORMAL 0 0 0 1 } } }",
         "*MESH_NORMALS before *MESH_FACE_LIST"},
        {"*GEOMOBJECT { *MESH { *MESH_NUMVERTEX -1 *MESH_VERTEX_LIST { } } }", "MESH_VERTEX_LIST: bad count -1"},
        {"*GEOMOBJECT { *MESH { *MESH_NUMFACES 2000000000 *MESH_FACE_LIST { } } }",
         "MESH_FACE_LIST: bad count 2000000000"},
        {"*GEOMOBJECT { *MESH { *MESH_NUMVERTEX 4 } }", "mesh declares entries that no list gives"},
        {"*GEOMOBJECT { *MESH { *MESH_NUMVERTEX 2 *MESH_VERTEX_LIST { *MESH_VERTEX 0 10 nan 5 *MESH_VERTEX 1 0 0 0 } } "
         "}",
         "MESH_VERTEX 0 is not finite"},
        {"*GEOMOBJECT { *MESH { *MESH_NUMVERTEX 2 *MESH_VERTEX_LIST { *MESH_VERTEX 0 0 0 0 *MESH_VERTEX 1 1e39 0 0 } } "
         "}",
         "MESH_VERTEX 1 is not finite"},
        {"*GEOMOBJECT { *MESH { *MESH_NUMVERTEX 1 *MESH_VERTEX_LIST { *MESH_VERTEX 0 1 -inf 2 } } }",
         "MESH_VERTEX 0 is not finite"},
        {"*GEOMOBJECT { *MESH { *MESH_NUMCVERTEX 1 *MESH_CVERTLIST { *MESH_VERTCOL 0 1 1e39 1 } } }",
         "MESH_VERTCOL 0 is not finite"},
        {"*GEOMOBJECT { *NODE_TM { *TM_ROW3 0 -1e39 0 } }", "TM_ROW3 is not finite"},
        {"*GEOMOBJECT { *MESH { *MESH_NUMTVERTEX 2 *MESH_TVERTLIST { *MESH_TVERT 0 0 0 0 *MESH_TVERT 1 1e39 0 0 } } }",
         "MESH_TVERT 1 is not finite"},
        {"*GEOMOBJECT { *MESH { *MESH_NUMTVERTEX 1 *MESH_TVERTLIST { *MESH_TVERT 0 0.5 nan 0 } } }",
         "MESH_TVERT 0 is not finite"},
        {"*GEOMOBJECT { *MESH { *MESH_NUMTVERTEX 1 *MESH_TVERTLIST { *MESH_TVERT 0 -inf 0 0 } } }",
         "MESH_TVERT 0 is not finite"},
        {"*MATERIAL_LIST { *MATERIAL 0 { *MAP_DIFFUSE { *UVW_U_TILING 1e39 } } }", "UVW_U_TILING is not finite"},
        {"*MATERIAL_LIST { *MATERIAL 0 { *MAP_DIFFUSE { *UVW_V_OFFSET nan } } }", "UVW_V_OFFSET is not finite"},
        {"*MATERIAL_LIST { *MATERIAL 0 { *MAP_DIFFUSE { *UVW_ANGLE inf } } }", "UVW_ANGLE is not finite"},
    };
    for (const refusal_t& refusal : refusals) {
        vxAseModel* model = ParseAseText(refusal.text);
        EXPECT_EQ(model, nullptr) << refusal.text;
        // ase.message is shared by all parses, so it must be compared before the next row
        // overwrites it. The text is matched whole, including the index or count it names.
        EXPECT_STREQ(ase.message, refusal.message) << refusal.text;
        // The pointer is null when the row passes. EXPECT does not stop the loop, so a scene given
        // by mistake is released here.
        FreeAseModel(model);
    }
}

TEST_F(AseModelTest, ABadFileGivesOneWarningNamingItAndAMissingFileNone) {
    // Refused because 3 differs from the face count, which is still 0.
    files.files["models/bad.ase"] = "*GEOMOBJECT { *MESH { *MESH_NUMTVFACES 3 } }";
    EXPECT_EQ(LoadAseFile("models/bad.ase"), nullptr);
    EXPECT_EQ(LoadAseFile("models/missing.ase"), nullptr);
    // Two loads have failed by now but only one warning may exist: the missing file returns null
    // silently. ASSERT also protects the index on the next line.
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings[0], "LoadAseFile: 'models/bad.ase': MESH_NUMTVFACES != MESH_NUMFACES");

    // Loading a good file after a refused one shows that the failure leaves nothing behind in the
    // shared reader state that spoils the next load.
    files.files["models/good.ase"] = cube;
    vxAseModel* model = LoadAseFile("models/good.ase");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->timeStamp, 1);
    FreeAseModel(model);
}

// Numbers read as the C library reads them, bit for bit, the short plain decimals included.
TEST_F(AseModelTest, NumbersReadExactlyAsStrtofReadsThem) {
    // The 18 entries must match the count written into the text and both loop limits below. All of
    // them read as finite, since a vertex that is not finite would refuse the whole text. "7abc"
    // reads as 7, "abc" and "-" as 0, and 16777217, which is 2 to the 24th plus 1, has no float of
    // its own and rounds to 16777216.
    const char* const numbers[] = {"0.7071",    "-12.5",   "1e3",          "3.40282347e38", "0.1", "123456.7",
                                   "1234567.8", "9999999", "0.0000000001", "0.00000000001", ".5",  "5.",
                                   "-0",        "+2.25",   "7abc",         "abc",           "-",   "16777217"};
    std::string text = "*GEOMOBJECT { *MESH { *MESH_NUMVERTEX 18 *MESH_VERTEX_LIST {\n";
    for (int i = 0; i < 18; i++) {
        text += "*MESH_VERTEX " + std::to_string(i) + " " + numbers[i] + " 0 0\n";
    }
    text += "} } }";
    vxAseModel* model = ParseAseText(text.c_str());
    ASSERT_NE(model, nullptr) << ase.message;
    for (int i = 0; i < 18; i++) {
        const float expected = strtof(numbers[i], nullptr);
        // Bytes are compared because == treats -0 and 0 as equal and would miss a lost sign.
        EXPECT_EQ(memcmp(&model->objects[0]->mesh.vertexes[i].x, &expected, sizeof(float)), 0) << numbers[i];
    }
    FreeAseModel(model);
}

// The number texts of the wide table: plain decimals of every length around the short path's
// limits (signs, leading and ending zeros, a bare point), forms only the library reads, malformed
// tails, and words longer than the token field, which are read as their cut copy.
std::vector<std::string> WideNumberTexts() {
    std::vector<std::string> texts = {
        "0",          "-0",         "+0",          ".",         "-.",         "..5",       "1..2",
        "1.2.3",      "--1",        "+-1",         "1-",        "1e5",        "1.5e-3",    "2E+2",
        "0x1p3",      "inf",        "-nan",        "1e",        "5.e1",       "0.0000000", "0.00000000000",
        "00000001.5", "0001234567", "00012345678", "9999999.9", "0.99999999", "1677721.7", "3.4028236e38",
        "1e-46",      "7,5"};
    // A fixed seed gives the same digits on every run, so a failure can be repeated. The unsigned
    // product wraps by definition, and the digit comes from the upper 16 bits: the first step
    // gives 3554416254, shifted 54236, digit 6, which makes the text ".6".
    uint32_t seed = 12345;
    for (int whole = 0; whole <= 9; whole++) {
        // Here -1 means no point at all and 0 means a point with nothing after it, so two whole
        // digits give a form like "47" and then "47.".
        for (int fraction = -1; fraction <= 12; fraction++) {
            for (const char* sign : {"", "-", "+"}) {
                std::string text = sign;
                for (int i = 0; i < whole; i++) {
                    seed = seed * 1103515245u + 12345u;
                    text += static_cast<char>('0' + (seed >> 16) % 10);
                }
                if (fraction >= 0) {
                    text += '.';
                }
                for (int i = 0; i < fraction; i++) {
                    seed = seed * 1103515245u + 12345u;
                    text += static_cast<char>('0' + (seed >> 16) % 10);
                }
                // Just one combination is empty: no sign, no whole digits and no point. An empty
                // word would disappear between the blanks, and each later number would be read one
                // place early.
                if (!text.empty()) {
                    texts.push_back(text);
                }
            }
        }
    }
    // The 5 lies beyond the cut, so the word reads as 0 and not as 5.
    texts.push_back(std::string(1100, '0') + "5");
    texts.push_back("0." + std::string(1100, '0') + "5");
    // This entry must stay last: the test below puts the last text at the very end of its input
    // and expects it to saturate as an integer.
    texts.push_back(std::string(1030, '1'));
    return texts;
}

// What a word reads as: its first bytes up to the token field's size.
std::string CutToToken(const std::string& text) { return text.substr(0, sizeof(ase.token) - 1); }

// Floats bit for bit as strtof reads them and integers as strtol reads them saturated to 32 bits,
// over the wide table; the last word ends the text with no blank after it. Texture coordinates
// take the texts that read as finite numbers; each one that reads as an infinity or a NaN is
// refused there, as u and as v.
TEST_F(AseModelTest, AWideTableOfNumberTextsReadsAsTheCLibraryReadsIt) {
    const std::vector<std::string> texts = WideNumberTexts();
    std::vector<std::string> finite;
    std::vector<std::string> notFinite;
    for (const std::string& t : texts) {
        (std::isfinite(strtof(CutToToken(t).c_str(), nullptr)) ? finite : notFinite).push_back(t);
    }
    // "inf", "-nan", a number just past float's range and a word of 1,030 ones.
    EXPECT_EQ(notFinite.size(), 4u);
    const int count = static_cast<int>(texts.size());
    const int numFinite = static_cast<int>(finite.size());
    // The face list has to come before the texture faces, which are refused without it. The two
    // counts differ because the texture vertices take the finite texts alone, while the texture
    // faces take them all.
    std::string text = "*GEOMOBJECT { *MESH { *MESH_NUMTVERTEX " + std::to_string(numFinite) + " *MESH_NUMFACES " +
                       std::to_string(count) + " *MESH_TVERTLIST {\n";
    for (int i = 0; i < numFinite; i++) {
        // The same text serves as u and v, with tabs as separators here and spaces in the other
        // lists.
        text += "\t*MESH_TVERT " + std::to_string(i) + "\t" + finite[i] + "\t" + finite[i] + " 0\n";
    }
    text += "}\n*MESH_FACE_LIST {\n";
    for (int i = 0; i < count; i++) {
        text += "*MESH_FACE " + std::to_string(i) + ": A: 0 B: 0 C: 0 AB: 1\n";
    }
    text += "}\n*MESH_TFACELIST {\n";
    for (int i = 0; i < count; i++) {
        // The number under test goes into corner 0, the one corner that is not swapped.
        text += "*MESH_TFACE " + std::to_string(i) + " " + texts[i] + " 0 0\n";
    }
    // The two braces close the texture face list and the mesh. The object itself is left open, so
    // the end of the text has to finish both the last number and the object.
    text += "} } *MATERIAL_REF " + texts[count - 1];
    vxAseModel* model = ParseAseText(text.c_str());
    ASSERT_NE(model, nullptr) << ase.message;
    const vxAseObject* object = model->objects[0];
    for (int i = 0; i < numFinite; i++) {
        const float expected = strtof(CutToToken(finite[i]).c_str(), nullptr);
        // The flip is done in float, as the stored value must match it bit for bit.
        const float flipped = 1.0f - expected;
        const vxVec2& t = object->mesh.tVertexes[i];
        EXPECT_EQ(memcmp(&t.x, &expected, sizeof(float)), 0) << finite[i];
        EXPECT_EQ(memcmp(&t.y, &flipped, sizeof(float)), 0) << finite[i];
    }
    for (int i = 0; i < count; i++) {
        // Base 10 stops at the first character that is not a digit, so "1e5" is 1 here though it
        // is 100000 as a float, and "0x1p3" is 0.
        long wide = strtol(CutToToken(texts[i]).c_str(), nullptr, 10);
        // long may have 32 or 64 bits, and the clamp makes both give the same result. The lower
        // limit is written as a subtraction because 0x80000000 does not fit a 32-bit long.
        wide = wide > 0x7fffffffL ? 0x7fffffffL : (wide < -0x7fffffffL - 1 ? -0x7fffffffL - 1 : wide);
        EXPECT_EQ(object->mesh.faces[i].tVertexIndex[0], static_cast<int>(wide)) << texts[i];
    }
    EXPECT_EQ(object->materialRef, 0x7fffffff);
    FreeAseModel(model);

    for (const std::string& bad : notFinite) {
        // Entry 0 is good and the bad word is in entry 1, so the message must name the failing
        // entry. Each word is tried once as u and once as v.
        for (const std::string& uv : {bad + " 0", "0 " + bad}) {
            const std::string one =
                "*GEOMOBJECT { *MESH { *MESH_NUMTVERTEX 2 *MESH_TVERTLIST {"
                " *MESH_TVERT 0 0 0 0 *MESH_TVERT 1 " +
                uv + " 0 } } }";
            EXPECT_EQ(ParseAseText(one.c_str()), nullptr) << uv;
            EXPECT_STREQ(ase.message, "MESH_TVERT 1 is not finite") << uv;
        }
    }
}

TEST_F(AseModelTest, TokensLongerThanTheBufferAreCut) {
    std::string text = "*COMMENT x\n*";
    // The long word is also the last one and has no blank after it, so the cut and the end of the
    // text meet in one token. It is an unknown top-level token, which still gives a scene.
    text.append(5000, 'A');
    vxAseModel* model = ParseAseText(text.c_str());
    ASSERT_NE(model, nullptr);
    FreeAseModel(model);
}

}  // namespace
