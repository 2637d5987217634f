// The Collada reader: small documents and what they become (the libraries' contents, or the one
// warning that refuses them), the node transforms as matrices, and the builder's walk.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "core/lib/Color.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"
#include "tools/importers/ColladaParser.h"

namespace {

// Runs small Collada texts through the reader and compares the parser, or the warning, that comes
// back. Mesh and Scene wrap a fragment in the elements a document needs; the fixture's Load then
// serves the text under this one name from memory and calls LoadColladaFile. A parser that comes
// back is inspected through its libraries, while a refusal comes back as null with its reason left
// in testCommon. The refusal tests build their expected text from the same name, so it may change
// freely here. The matrix test at the end needs no document: it hands transform lists straight to
// ComputeNodeTransform.
const char* const kFile = "models/t.dae";

// Three positions, three normals and three texture coordinates, and the vertices "v".
const char* const kSources =
    "<source id=\"pos\"><float_array id=\"pa\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array>"
    "<technique_common><accessor source=\"#pa\" count=\"3\" stride=\"3\">"
    "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/>"
    "</accessor></technique_common></source>"
    "<source id=\"nor\"><float_array id=\"na\" count=\"9\">0 0 1 0 0 1 0 0 1</float_array>"
    "<technique_common><accessor source=\"#na\" count=\"3\" stride=\"3\">"
    "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/>"
    "</accessor></technique_common></source>"
    "<source id=\"uv\"><float_array id=\"ua\" count=\"6\">0 0 1 0.25 0 1</float_array>"
    "<technique_common><accessor source=\"#ua\" count=\"3\" stride=\"2\">"
    "<param name=\"S\" type=\"float\"/><param name=\"T\" type=\"float\"/></accessor></technique_common></source>"
    "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>";

// The sources argument replaces the whole default block, the vertices "v" included. A case that
// passes its own must declare "v" itself if its primitives refer to it, and a case that passes ""
// gets a mesh with nothing but its body. The text is copied into the result, so a c_str() of a
// temporary is fine as an argument.
std::string Mesh(const std::string& body, const char* sources = kSources) {
    return std::string("<COLLADA><library_geometries><geometry id=\"g\"><mesh>") + sources + body +
           "</mesh></geometry></library_geometries></COLLADA>";
}

// Values go through a stream, so the float 1.0 is listed as "1" and the expected strings need no
// decimals. An empty list gives an empty string.
template <class T>
std::string Join(const vxList<T>& list) {
    std::string out;
    for (int i = 0; i < list.Num(); i++) {
        std::ostringstream value;
        value << list[i];
        // The blank goes before every value but the first, so 0, 1, 2 becomes "0 1 2" with nothing
        // trailing.
        out += (i ? " " : "") + value.str();
    }
    return out;
}

// Counts of the streams of mesh "g", its face sizes, face position indices and sub-meshes.
std::string DumpMesh(const ColladaParser& dae) {
    // Get answers with a pointer to the stored mesh pointer, null when the id has no entry, hence
    // the two dereferences below.
    ColladaMesh* const* found = dae.meshLibrary.Get("g");
    if (!found) {
        return "no mesh";
    }
    const ColladaMesh& m = **found;
    // One triangle with normals reads "p3 n3 t3 c0 f[3] i[0 1 2] s1". The letters and their order
    // are the format of the dump strings in the geometry test, so a change here means changing all
    // of those.
    return "p" + std::to_string(m.positions.Num()) + " n" + std::to_string(m.normals.Num()) + " t" +
           std::to_string(m.texCoords.Num()) + " c" + std::to_string(m.colors.Num()) + " f[" + Join(m.faceSizes) +
           "] i[" + Join(m.facePositionIndices) + "] s" + std::to_string(m.subMeshes.Num());
}

// Members are built in this order and destroyed in reverse. The two scopes take the addresses of
// testCommon and files, so they must stay declared after them: then the globals never refer to an
// object that is already gone while the scopes are alive.
class ColladaParserTest : public testing::Test {
protected:
    vxTestCommon testCommon;
    vxMemoryFiles files;
    vxScopedGlobal<vxCommon> commonScope{common, &testCommon};
    vxScopedGlobal<vxFileSystem> fileScope{fileSystem, &files};

    // Returns null when the document was refused. The raw pointer from LoadColladaFile belongs to
    // the caller, so it goes straight into a unique_ptr and a test may leave early on a failed
    // ASSERT without leaking.
    std::unique_ptr<ColladaParser> Load(const std::string& text) {
        files.files[kFile] = text;
        // Clearing the messages before the load makes a test see those of its latest Load alone.
        // The refusal loops count on it when they expect exactly one warning per document.
        testCommon.Reset();
        return std::unique_ptr<ColladaParser>(LoadColladaFile(kFile));
    }
};

TEST_F(ColladaParserTest, DocumentFrameAndAsset) {
    struct frameCase_t {
        const char* text;
        float unit;
        int up;
        int format;
        const char* printed;
    };
    // What a document leaves out keeps its default: unit 1, UP_Z, FORMAT_1_5. Version 2.0 also
    // ends at FORMAT_1_5 and prints nothing, and a unit element without a meter stays 1. The axis
    // text is matched from its first character, so "X_UP and more" counts as X_UP, while the blank
    // before "Y_UP" makes it unrecognised and leaves UP_Z.
    const frameCase_t cases[] = {
        {"<other><COLLADA/></other>", 1.0f, ColladaParser::UP_Z, ColladaParser::FORMAT_1_5,
         "Ignoring global element \"other\".\n"},
        {"<COLLADA version=\"1.4.1\"/>", 1.0f, ColladaParser::UP_Z, ColladaParser::FORMAT_1_4,
         "Collada schema version is 1.4.n\n"},
        {"<COLLADA version=\"1.3\"></COLLADA>", 1.0f, ColladaParser::UP_Z, ColladaParser::FORMAT_1_3,
         "Collada schema version is 1.3.n\n"},
        {"<COLLADA version=\"2.0\"/>", 1.0f, ColladaParser::UP_Z, ColladaParser::FORMAT_1_5, ""},
        {"<COLLADA><asset><unit/><up_axis>Y_UP</up_axis></asset></COLLADA>", 1.0f, ColladaParser::UP_Y,
         ColladaParser::FORMAT_1_5, ""},
        {"<COLLADA><asset><created>today</created><unit meter=\"0.01\"></unit><up_axis>X_UP and more</up_axis>"
         "</asset></COLLADA>",
         0.01f, ColladaParser::UP_X, ColladaParser::FORMAT_1_5, ""},
        {"<COLLADA><asset><up_axis> Y_UP</up_axis></asset></COLLADA>", 1.0f, ColladaParser::UP_Z,
         ColladaParser::FORMAT_1_5, ""},
        // The skip ends at the inner element of its own name; the asset after it is read at the
        // top level, and the outer end tag then ends the document's content.
        {"<COLLADA><library_images><library_images><x/></library_images><asset><unit meter=\"2\"/></asset>"
         "</library_images><asset><unit meter=\"3\"/></asset></COLLADA>",
         2.0f, ColladaParser::UP_Z, ColladaParser::FORMAT_1_5, "Ignoring global element \"asset\".\n"},
    };
    for (const frameCase_t& c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<ColladaParser> dae = Load(c.text);
        ASSERT_TRUE(dae);
        EXPECT_FLOAT_EQ(dae->unitSize, c.unit);
        EXPECT_EQ(dae->upAxis, c.up);
        EXPECT_EQ(dae->format, c.format);
        // Compared whole, so an extra printed line fails a case just as a missing one does.
        EXPECT_EQ(testCommon.printed, c.printed);
        EXPECT_TRUE(testCommon.warnings.empty());
        // The memory file system reports time 1 for a file it serves; the load of an absent file
        // below ends with -1 instead.
        EXPECT_EQ(dae->fileTime, 1);
    }

    // An absent file is not a refusal: the load still gives a parser, with empty libraries, time
    // -1 and no message. LoadColladaFile is called directly because Load would serve a text first.
    files.files.clear();
    testCommon.Reset();
    std::unique_ptr<ColladaParser> missing(LoadColladaFile("models/none.dae"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->fileTime, -1);
    EXPECT_EQ(missing->nodeLibrary.Num(), 0);
    EXPECT_TRUE(testCommon.warnings.empty());
    EXPECT_EQ(testCommon.printed, "");
}

TEST_F(ColladaParserTest, GeometryStreamsFromSmallDocuments) {
    struct meshCase_t {
        const char* what;
        // Mesh returns its text by value, so the table has to own it; a const char* into that
        // temporary would dangle before the loop runs.
        std::string text;
        const char* dump;
    };
    // A face of n corners becomes n - 2 triangles, and one with fewer than three corners gives
    // none. The vcount "5 2 0 3 4" yields 3 + 0 + 0 + 1 + 2 = 6 triangles, so 18 positions; the
    // two indices of the line are still consumed, or the faces after it would start at the wrong
    // place. Lines given as a lines element do stay, with face size 2. The t count equals the p
    // count even where no TEXCOORD input exists, whereas n stays 0 without a NORMAL input.
    const meshCase_t cases[] = {
        {"normals per index",
         Mesh("<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
              "<input semantic=\"NORMAL\" source=\"#nor\" offset=\"1\"/><p>0 0 1 1 2 2</p>"
              "</triangles>"),
         "p3 n3 t3 c0 f[3] i[0 1 2] s1"},
        {"negative index read as 0",
         Mesh("<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\"/><p>2 -1 1</p></triangles>"),
         "p3 n0 t3 c0 f[3] i[2 0 1] s1"},
        {"lines", Mesh("<lines count=\"2\"><input semantic=\"VERTEX\" source=\"#v\"/><p>0 1 1 2</p></lines>"),
         "p4 n0 t4 c0 f[2 2] i[0 1 1 2] s1"},
        {"polylist",
         Mesh("<polylist count=\"2\"><input semantic=\"VERTEX\" source=\"#v\"/><vcount>3 4</vcount>"
              "<p>0 1 2 0 1 2 0</p></polylist>"),
         "p9 n0 t9 c0 f[3 3 3] i[0 1 2 0 1 2 0 2 0] s1"},
        // Polygons are fanned from their first vertex into the triangle list the streams are.
        {"polylist of polygons, a line and an empty one",
         Mesh("<polylist count=\"5\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
              "<input semantic=\"NORMAL\" source=\"#nor\" offset=\"1\"/><vcount>5 2 0 3 4</vcount>"
              "<p>0 0 1 1 2 2 1 0 0 1  2 2 0 0  1 1 2 2 0 0  2 0 1 1 0 2 1 0</p></polylist>"),
         "p18 n18 t18 c0 f[3 3 3 3 3 3] i[0 1 2 0 2 1 0 1 0 1 2 0 2 1 0 2 0 1] s1"},
        {"polygons",
         Mesh("<polygons count=\"2\"><input semantic=\"VERTEX\" source=\"#v\"/><p>0 1 2</p>"
              "<p>0 2 1 2</p></polygons>"),
         "p9 n0 t9 c0 f[3 3 3] i[0 1 2 0 2 1 0 1 2] s1"},
        {"polygons with two inputs",
         Mesh("<polygons count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
              "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"1\"/><p>2 0 1 1 0 2 1 1</p></polygons>"),
         "p6 n0 t6 c0 f[3 3] i[2 1 0 2 0 1] s1"},
        {"trifans", Mesh("<trifans count=\"1\"><input semantic=\"VERTEX\" source=\"#v\"/><p>1 2 0 2</p></trifans>"),
         "p6 n0 t6 c0 f[3 3] i[1 2 0 1 0 2] s1"},
        {"tristrips without primitives",
         Mesh("<tristrips count=\"0\"><input semantic=\"VERTEX\" source=\"#v\"/>"
              "<p>0 1 2</p></tristrips>"),
         "p0 n0 t0 c0 f[] i[] s1"},
        {"normals from the vertices",
         Mesh("<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\"/><p>0 1 2</p></triangles>",
              "<source id=\"pos\"><float_array id=\"pa\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array>"
              "<accessor source=\"#pa\" count=\"3\" stride=\"3\"><param name=\"X\"/><param name=\"Y\"/>"
              "<param name=\"Z\"/></accessor></source>"
              "<source id=\"nor\"><float_array id=\"na\" count=\"9\">0 0 1 0 0 1 0 0 1</float_array>"
              "<accessor source=\"#na\" count=\"3\" stride=\"3\"><param name=\"X\"/><param name=\"Y\"/>"
              "<param name=\"Z\"/></accessor></source>"
              "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/>"
              "<input semantic=\"NORMAL\" source=\"#nor\"/></vertices>"),
         "p3 n3 t3 c0 f[3] i[0 1 2] s1"},
        {"an unknown input and an unknown mesh child",
         Mesh("<extra><x/></extra><triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\"/>"
              "<input semantic=\"WEIGHT\" source=\"#nor\" offset=\"1\"/><p>0 1 2</p></triangles>"),
         "p3 n0 t3 c0 f[3] i[0 1 2] s1"},
    };
    for (const meshCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ColladaParser> dae = Load(c.text);
        // The streamed message is evaluated only when the assertion fails, so warnings[0] is not
        // touched for a document that loads without a warning.
        ASSERT_TRUE(dae) << testCommon.warnings[0];
        EXPECT_EQ(DumpMesh(*dae), c.dump);
    }
    // Load has reset the messages for each case, so these are the warnings of the last one. The
    // case with the WEIGHT input must therefore stay at the end of the table.
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings[0], "Unknown vertex input type \"WEIGHT\". Ignoring.");

    // Texture coordinates come with t flipped; the params S and T feed components 0 and 1.
    std::unique_ptr<ColladaParser> dae =
        Load(Mesh("<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
                  "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"1\" set=\"0\"/>"
                  "<input semantic=\"COLOR\" source=\"#nor\" offset=\"1\"/><p>0 0 1 1 2 2</p></triangles>"));
    ASSERT_TRUE(dae);
    // This reference and the accessor reference below come from the current parser. Finish with
    // them before dae is assigned again further down, since that deletes the parser.
    const ColladaMesh& mesh = **dae->meshLibrary.Get("g");
    ASSERT_EQ(mesh.texCoords.Num(), 3);
    EXPECT_FLOAT_EQ(mesh.texCoords[1].x, 1.0f);
    // Index 1 picks the second pair of the array, 1 and 0.25, and the flip makes t 1 - 0.25 =
    // 0.75.
    EXPECT_FLOAT_EQ(mesh.texCoords[1].y, 0.75f);
    ASSERT_EQ(mesh.colors.Num(), 3);
    // The colour's fourth component is the accessor's component 0 (no "A" param): 0.
    EXPECT_EQ(mesh.colors[0], PackColor(vxVec4(0, 0, 1, 0)));
    // An accessor is filed under the id of the source element around it, here "uv", not under the
    // id of its float_array, "ua".
    const ColladaAccessor& uv = **dae->accessorLibrary.Get("uv");
    EXPECT_EQ(uv.components[0], 0);
    EXPECT_EQ(uv.components[1], 1);
    EXPECT_EQ(uv.size, 2);
    // The id is kept without the leading '#' of the reference.
    EXPECT_EQ(mesh.vertexId, "v");

    // Data arrays: exactly count entries, names kept, a float4x4 param is sixteen values.
    dae = Load(
        "<COLLADA><library_geometries><geometry id=\"g\"><mesh>"
        "<source id=\"s\"><float_array id=\"f\" count=\"3\">1 2 3 4</float_array>"
        "<Name_array id=\"n\" count=\"2\">joint1 joint2</Name_array>"
        "<float_array id=\"e\" count=\"5\"/><float_array id=\"z\" count=\"2\"></float_array>"
        "<accessor source=\"#f\" count=\"1\"><param name=\"U\" type=\"float\"/><param name=\"V\"/>"
        "<param name=\"W\" type=\"float\"/><param type=\"float4x4\"/></accessor></source>"
        "</mesh></geometry></library_geometries></COLLADA>");
    ASSERT_TRUE(dae);
    // The array lists four values for a count of 3, and the fourth is dropped. Too few is another
    // matter: "1 2" for a count of 3 is among the refused documents.
    EXPECT_EQ(Join((*dae->dataLibrary.Get("f"))->floats), "1 2 3");
    EXPECT_EQ((*dae->dataLibrary.Get("n"))->strings[1], "joint2");
    EXPECT_TRUE((*dae->dataLibrary.Get("n"))->isString);
    // An array with no content at all is accepted whatever its count says, 5 here and 2 for "z",
    // and holds no values. Code that reads the floats must go by their number and not by the count
    // in the document.
    EXPECT_EQ((*dae->dataLibrary.Get("e"))->floats.Num(), 0);
    EXPECT_EQ((*dae->dataLibrary.Get("z"))->floats.Num(), 0);
    const ColladaAccessor& accessor = **dae->accessorLibrary.Get("s");
    // The size adds up the params' types: U gives 1, V has no type and gives 0, W gives 1 and the
    // float4x4 gives 16, so 18 in all.
    EXPECT_EQ(accessor.size, 18);
    EXPECT_EQ(accessor.params.Num(), 4);
    EXPECT_EQ(accessor.components[0], 0);
    // V is the second param, so component 1 reads offset 1, even though V added nothing to the
    // size.
    EXPECT_EQ(accessor.components[1], 1);
    // W is the third param, at offset 2, yet component 2 is 0: W does not feed it.
    EXPECT_EQ(accessor.components[2], 0);
}

// Indices for exactly one triangle. Under a count of 2 the reader wants six and runs out after
// three.
const char* const kTri = "<input semantic=\"VERTEX\" source=\"#v\"/><p>0 1 2</p>";

// Each document is refused with one warning naming the file and the reason; nothing is kept.
TEST_F(ColladaParserTest, RefusedDocumentsSayWhy) {
    // The message is the beginning of the reason, not necessarily all of it: the entry for broken
    // XML stops after "pugixml: " and leaves the wording of the library open.
    struct refusal_t {
        std::string text;
        const char* message;
    };
    // Several cases sit right at a limit. The sources hold three positions, so index 3 is the
    // first one outside 0 to 2 and is reported as 3/3. A vcount of 2147483648 is one more than a
    // 32-bit int holds. An accessor of count 3 and stride 3 wants nine values from an array of
    // two. Five polygon indices cannot be split between two inputs per vertex. 1e39 lies beyond
    // the largest float, about 3.4e38. A count of 2000000000 must end as too few values, not as an
    // attempt to trust the number.
    const refusal_t cases[] = {
        {"<COLLADA><library_geometries><geometry/></library_geometries></COLLADA>",
         "Expected attribute \"id\" at element \"geometry\"."},
        {Mesh("", "<source id=\"s\"><float_array id=\"f\" count=\"3\">1 2</float_array></source>"),
         "ColladaParser::ReadDataArray: Expected more values while reading float_array contents."},
        {Mesh("", "<source id=\"s\"><Name_array id=\"f\" count=\"3\">a b</Name_array></source>"),
         "ColladaParser::ReadDataArray: Expected more values while reading IDREF_array contents."},
        {Mesh("", "<source id=\"s\"><accessor source=\"f\" count=\"1\"/></source>"),
         "Unknown reference format in url \"f\"."},
        {Mesh("", "<source id=\"s\"><accessor source=\"#f\" count=\"1\"><x/></accessor></source>"),
         "Unexpected sub element in tag \"accessor\"."},
        {Mesh("<vertices id=\"w\"><x/></vertices>", ""), "Unexpected sub element in tag \"vertices\"."},
        {Mesh("<tristrips count=\"1\"><input semantic=\"VERTEX\" source=\"#v\"/><p>0 1 2</p></tristrips>"),
         "Unsupported primitive type."},
        {Mesh("<triangles count=\"2\">" + std::string(kTri) + "</triangles>"),
         "file indices, line 1: couldn't read expected integer"},
        {Mesh("<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\"/>"
              "<input semantic=\"TEXCOORD\" source=\"#uv\" set=\"1\"/><p>0 1 2</p></triangles>"),
         "Collada: too many texture coordinate sets. Skipping."},
        {Mesh("<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\"/>"
              "<input semantic=\"COLOR\" source=\"#uv\" set=\"-1\"/><p>0 1 2</p></triangles>"),
         "Invalid index \"-1\" for set attribute"},
        {Mesh("<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#w\"/><p>0 1 2</p></triangles>"),
         "Unsupported vertex referencing scheme."},
        {Mesh("<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\"/><p>0 1 3</p></triangles>"),
         "Invalid data index (3/3) in primitive specification"},
        {Mesh("<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\"/><x/></triangles>"),
         "Unexpected sub element in tag \"triangles\"."},
        {Mesh("<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#nowhere\"/><p>0 1 2</p></triangles>",
              "<vertices id=\"nowhere\"><input semantic=\"POSITION\" source=\"#gone\"/></vertices>"),
         "Unable to resolve library reference \"gone\"."},
        {"<COLLADA><asset><up_axis><x/></up_axis></asset></COLLADA>", "Invalid contents in element \"n\"."},
        {"<COLLADA><asset><up_axis>Y_UP<x/></up_axis></asset></COLLADA>", "Expected end of \"up_axis\" element."},
        // What the reader refuses beyond the format's own checks.
        {Mesh("", "<source id=\"s\"><float_array id=\"f\" count=\"-1\">1</float_array></source>"),
         "Invalid count -1 in element \"float_array\"."},
        {Mesh("", "<source id=\"s\"><float_array id=\"f\" count=\"2000000000\">1 2</float_array></source>"),
         "ColladaParser::ReadDataArray: Expected more values while reading float_array contents."},
        {Mesh("<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\"/>"
              "<input semantic=\"NORMAL\" source=\"#s\" offset=\"1\"/><p>0 0 1 1 2 2</p></triangles>",
              (std::string(kSources) + "<source id=\"s\"><float_array id=\"f\" count=\"2\">1 2</float_array>"
                                       "<accessor source=\"#f\" count=\"3\" stride=\"3\"></accessor></source>")
                  .c_str()),
         "Accessor of \"f\" reads past its array."},
        {Mesh("<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\"/>"
              "<input semantic=\"NORMAL\" source=\"#s\" offset=\"1\"/><p>0 0 1 1 2 2</p></triangles>",
              (std::string(kSources) + "<source id=\"s\"><Name_array id=\"f\" count=\"3\">a b c</Name_array>"
                                       "<accessor source=\"#f\" count=\"3\"></accessor></source>")
                  .c_str()),
         "Accessor of \"f\" reads a string array."},
        {Mesh("<triangles count=\"1\"><input semantic=\"NORMAL\" source=\"#nor\"/><p>0 1 2</p></triangles>"),
         "Primitive element without a VERTEX input."},
        {Mesh("<polylist count=\"1\"><input semantic=\"VERTEX\" source=\"#v\"/><vcount>x</vcount></polylist>"),
         "Invalid vcount entry \"x\"."},
        {Mesh("<polylist count=\"1\"><input semantic=\"VERTEX\" source=\"#v\"/><vcount>-3</vcount></polylist>"),
         "Invalid vcount entry \"-\"."},
        {Mesh("<polylist count=\"1\"><input semantic=\"VERTEX\" source=\"#v\"/><p>0 1 2</p></polylist>"),
         "Polylist without vcount."},
        {Mesh("<polylist count=\"2\"><input semantic=\"VERTEX\" source=\"#v\"/><vcount>58888888888888888888 "
              "3</vcount><p>0 1 2</p></polylist>"),
         "Invalid vcount entry \"58888888888888888888\"."},
        {Mesh("<polylist count=\"2\"><input semantic=\"VERTEX\" source=\"#v\"/><vcount>2147483648 "
              "3</vcount><p>0 1 2</p></polylist>"),
         "Invalid vcount entry \"2147483648\"."},
        {Mesh("<polylist count=\"1\"><input semantic=\"VERTEX\" source=\"#v\"/><vcount>4</vcount>"
              "<p>0 1 2</p></polylist>"),
         "file indices, line 1: couldn't read expected integer"},
        {Mesh("<polygons count=\"1\"><input semantic=\"VERTEX\" source=\"#v\"/>"
              "<input semantic=\"NORMAL\" source=\"#nor\" offset=\"1\"/><p>0 0 1 1 2</p></polygons>"),
         "A polygon lists 5 indices, not a whole number of 2 per vertex."},
        {Mesh("<polygons count=\"1\"><input semantic=\"VERTEX\" source=\"#v\"/><p>0 1 3 2</p></polygons>"),
         "Invalid data index (3/3) in primitive specification"},
        {Mesh("<triangles count=\"-1\"><input semantic=\"VERTEX\" source=\"#v\"/></triangles>"),
         "Invalid count -1 in element \"triangles\"."},
        {Mesh("<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"-2\"/></triangles>"),
         "Invalid offset -2 for input \"#v\"."},
        {"<COLLADA><broken></COLLADA>", "pugixml: "},
        // Past float's range a number rounds to an infinity: refused where it stands.
        {Mesh("", "<source id=\"s\"><float_array id=\"f\" count=\"3\">1 1e39 2</float_array></source>"),
         "float_array \"f\" value 1 is out of range or not finite"},
        {"<COLLADA><library_visual_scenes><visual_scene id=\"vs\"><node id=\"n\"><translate>0 -1e39 0</translate>"
         "</node></visual_scene></library_visual_scenes></COLLADA>",
         "transform \"translate\" holds a value out of range or not finite"},
    };
    for (const refusal_t& c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<ColladaParser> dae = Load(c.text);
        EXPECT_FALSE(dae);
        // Exactly one: a refusal that also warned on its way out would fail here. ASSERT is needed
        // because the next lines index the first warning.
        ASSERT_EQ(testCommon.warnings.size(), 1u);
        const std::string expected = std::string("Collada: ") + kFile + " - " + c.message;
        // Only as much of the warning as the expected text is long gets compared. If the warning
        // is shorter, substr returns all of it and the comparison fails without throwing.
        EXPECT_EQ(testCommon.warnings[0].substr(0, expected.size()), expected);
    }
}

const char* const kSceneTail = "</COLLADA>";

// A count of 0 or less gives an empty string.
std::string Repeat(const char* text, int count) {
    std::string out;
    for (int i = 0; i < count; i++) {
        out += text;
    }
    return out;
}

// The nodes go inside the visual scene "vs". The second argument lands beside
// library_visual_scenes, directly under COLLADA, which is where the materials and the scene
// element that picks the root belong.
std::string Scene(const std::string& nodes, const std::string& after = "") {
    return "<COLLADA><library_visual_scenes><visual_scene id=\"vs\">" + nodes +
           "</visual_scene></library_visual_scenes>" + after + kSceneTail;
}

TEST_F(ColladaParserTest, ScenesNodesAndMaterials) {
    // One document covers most of what a node can hold, with an incomplete or unknown element next
    // to many of the good ones: a scale without numbers, a bind without meaning to the reader, a
    // light without a url.
    std::unique_ptr<ColladaParser> dae = Load(Scene(
        "<render camera_node=\"#cam\"/><render camera_node=\"#other\"/>"
        "<node id=\"a\" sid=\"sa\" name=\"A\"><translate sid=\"t\">1 2 3</translate><rotate>0 0 1 90</rotate>"
        "<skew>1 2 3 4 5 6 7</skew><scale/>"
        "<instance_geometry url=\"#g\"><bind_material><technique_common>"
        "<instance_material symbol=\"m\" target=\"#wood_planks-material\"><bind_vertex_input semantic=\"UV\" "
        "input_semantic=\"TEXCOORD\"/><bind/></instance_material>"
        "<instance_material symbol=\"k\" target=\"plain\"/></technique_common></bind_material></instance_geometry>"
        "<instance_light/><instance_light url=\"#sun\"/><instance_camera url=\"#eye\"/>"
        "<instance_node url=\"#b\"/><node/><node/></node>",
        "<library_materials><material id=\"wood\"><instance_effect url=\"#fx\"/></material></library_materials>"
        "<scene><instance_visual_scene url=\"#vs\"/></scene>"));
    ASSERT_TRUE(dae);
    ASSERT_NE(dae->rootNode, nullptr);
    // The visual scene has an id but no name, and "unnamed" is what it gets.
    EXPECT_EQ(dae->rootNode->name, "unnamed");
    // Two render elements name a camera, and the first one is kept.
    EXPECT_EQ(dae->rootNode->primaryCamera, "cam");
    // vs, a and the one kept of the two nodes without an id.
    EXPECT_EQ(dae->nodeLibrary.Num(), 3);
    const ColladaNode& a = **dae->nodeLibrary.Get("a");
    EXPECT_EQ(a.parent, dae->rootNode);
    EXPECT_EQ(a.sid, "sa");
    EXPECT_EQ(a.name, "A");
    // Both nodes without an id are children of "a", although the library above has a single entry
    // for the pair. Walking the children finds nodes that a lookup by id does not.
    EXPECT_EQ(a.children.Num(), 2);
    ASSERT_EQ(a.transforms.Num(), 3);  // the empty scale adds nothing
    EXPECT_EQ(a.transforms[0].sid, "t");
    EXPECT_EQ(a.transforms[2].kind, TRANSFORM_SKEW);
    // A skew has seven numbers, so index 6 is its last and shows that the whole element was read.
    EXPECT_FLOAT_EQ(a.transforms[2].values[6], 7.0f);
    ASSERT_EQ(a.geometryInstances.Num(), 1);
    EXPECT_EQ(a.geometryInstances[0].geometry, "g");
    ASSERT_EQ(a.geometryInstances[0].materials.Num(), 2);
    // The leading '#' of a target is removed, and a target without one, like "plain", is taken as
    // it stands. Geometry and light urls are stricter: without '#' they are refused in the table
    // below.
    EXPECT_EQ(a.geometryInstances[0].materials[0], "wood_planks-material");
    EXPECT_EQ(a.geometryInstances[0].materials[1], "plain");
    // The instance_light without a url is passed over and leaves no empty entry.
    ASSERT_EQ(a.lightInstances.Num(), 1);
    EXPECT_EQ(a.lightInstances[0], "sun");
    EXPECT_EQ(a.cameraInstances[0], "eye");
    EXPECT_EQ(a.nodeInstances[0], "b");
    EXPECT_EQ((*dae->materialLibrary.Get("wood"))->effect, "fx");
    // Translation, then rotation: the mesh's (1, 0, 0) lands at (1, 1, 3).
    const vxMat4 m = dae->ComputeNodeTransform(a.transforms);
    // A row of the matrix is applied to a column vector, with the translation in the fourth
    // column. In this convention a turn of 90 about z takes (1, 0, 0) to (0, -1, 0); adding (1, 2,
    // 3) gives (1, 1, 3). The skew is still in the list and must not change the result.
    EXPECT_NEAR(m[0][0] * 1 + m[0][3], 1.0f, 1e-6f);
    EXPECT_NEAR(m[1][0] * 1 + m[1][3], 1.0f, 1e-6f);
    EXPECT_NEAR(m[2][0] * 1 + m[2][3], 3.0f, 1e-6f);

    // Unlike the table of the mesh refusals, these messages are compared to the end. Those that
    // begin with "Collada: " themselves appear after the common prefix, so the whole warning
    // contains that word twice. The last entry nests 300 nodes against a limit of 256.
    const struct {
        std::string text;
        const char* message;
    } refusals[] = {
        {Scene("<node><instance_geometry url=\"g\"/></node>"), "Unknown reference format"},
        {Scene("<node><instance_geometry url=\"#g\"><instance_material target=\"#m\"/></instance_geometry></node>"),
         "Expected attribute \"symbol\" at element \"instance_material\"."},
        {Scene("", "<scene><instance_visual_scene url=\"#vs\"/><instance_visual_scene url=\"#vs\"/></scene>"),
         "Invalid scene containing multiple root nodes"},
        {Scene("", "<scene><instance_visual_scene url=\"#nope\"/></scene>"),
         "Unable to resolve visual_scene reference \"#nope\"."},
        {Scene("<node><instance_light url=\"sun\"/></node>"), "Unknown reference format in <instance_light> element"},
        {Scene("<node><instance_node url=\"b\"/></node>"), "Collada: Unresolved reference format of node"},
        {Scene("<render camera_node=\"cam\"/>"), "Collada: Unresolved reference format of camera"},
        {Scene("<node><rotate>0 0 1</rotate></node>"), "file sid, line 1: expected a number"},
        {"<COLLADA><library_materials><material id=\"m\"><instance_effect url=\"fx\"/></material>"
         "</library_materials></COLLADA>",
         "Unknown reference format"},
        {Scene(Repeat("<node>", 300) + Repeat("</node>", 300)), "Nodes nested deeper than 256."},
    };
    for (const auto& c : refusals) {
        // The nested case is thousands of characters long, so the trace is cut to the first 200.
        SCOPED_TRACE(c.text.substr(0, 200));
        dae = Load(c.text);
        EXPECT_FALSE(dae);
        ASSERT_EQ(testCommon.warnings.size(), 1u);
        EXPECT_EQ(testCommon.warnings[0], std::string("Collada: ") + kFile + " - " + c.message);
    }

    // library_nodes holding an asset: the asset's first inner end tag ends the node reading and
    // the next end tag ends the document's content, so the geometry after it is never read.
    dae = Load(
        "<COLLADA><library_nodes><asset><unit meter=\"5\"></unit></asset><node id=\"n\"/></library_nodes>"
        "<library_geometries><geometry id=\"g\"/></library_geometries></COLLADA>");
    ASSERT_TRUE(dae);
    // The unit of 5 is not taken over, because the asset stands inside library_nodes; the default
    // of 1 remains.
    EXPECT_FLOAT_EQ(dae->unitSize, 1.0f);
    // Node "n" follows the end tag that stopped the reading, so it is absent too.
    EXPECT_EQ(dae->nodeLibrary.Num(), 0);
    EXPECT_EQ(dae->meshLibrary.Num(), 0);
}

// Values the list does not give are 0, so a case writes just the numbers its kind uses. The copy
// loop has no bounds check: the longest list here is the matrix with 16 numbers, and none may
// exceed the size of values.
ColladaTransform Transform(int kind, std::initializer_list<float> values) {
    ColladaTransform t;
    t.kind = kind;
    memset(t.values, 0, sizeof(t.values));
    int i = 0;
    for (float v : values) {
        t.values[i++] = v;
    }
    return t;
}

// The expected arrays are read row by row, so a translation stands at positions 3, 7 and 11.
TEST(ColladaNodeTransform, GoldenMatrices) {
    struct transformCase_t {
        const char* what;
        std::vector<ColladaTransform> list;
        float expected[16];
    };
    // Transforms multiply in list order, the first being the outermost. After a scale of 2 a
    // translation of 1 moves by 2, while a translation listed before a rotation keeps its 1, 2, 3.
    // A lookat from (0, 0, 5) to the origin with y up has the plain axes and gives just the eye's
    // position. When no view frame can be made, because eye and target coincide or up is zero or
    // parallel to the view, the result is the full identity: the eye's position is dropped as
    // well.
    const transformCase_t cases[] = {
        {"rotate about z by 90",
         {Transform(TRANSFORM_ROTATE, {0, 0, 1, 90})},
         {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"translate then rotate",
         {Transform(TRANSFORM_TRANSLATE, {1, 2, 3}), Transform(TRANSFORM_ROTATE, {0, 0, 1, 90})},
         {0, 1, 0, 1, -1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1}},
        {"scale then translate",
         {Transform(TRANSFORM_SCALE, {2, 2, 2}), Transform(TRANSFORM_TRANSLATE, {1, 0, 0})},
         {2, 0, 0, 2, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}},
        {"matrix",
         {Transform(TRANSFORM_MATRIX, {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1})},
         {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1}},
        {"skew is not applied",
         {Transform(TRANSFORM_SKEW, {45, 1, 0, 0, 0, 1, 0})},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"lookat",
         {Transform(TRANSFORM_LOOKAT, {0, 0, 5, 0, 0, 0, 0, 1, 0})},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 5, 0, 0, 0, 1}},
        {"lookat at its own eye",
         {Transform(TRANSFORM_LOOKAT, {1, 1, 1, 1, 1, 1, 0, 1, 0})},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"lookat with up along the view",
         {Transform(TRANSFORM_LOOKAT, {0, 0, 5, 0, 0, 0, 0, 0, 2})},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"lookat with no up",
         {Transform(TRANSFORM_LOOKAT, {0, 0, 5, 0, 0, 0, 0, 0, 0})},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    // A parser that has read nothing is enough, since the result depends on the list passed in.
    ColladaParser dae;
    for (const transformCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        vxList<ColladaTransform> list;
        for (const ColladaTransform& t : c.list) {
            list.Append(t);
        }
        const vxMat4 m = dae.ComputeNodeTransform(list);
        // The tolerance is needed because sine and cosine of 90 degrees do not come out as exact 0
        // and 1 in floats. The streamed index tells which of the 16 elements is off.
        for (int i = 0; i < 16; i++) {
            EXPECT_NEAR(m.ToFloatPtr()[i], c.expected[i], 1e-6f) << i;
        }
    }
}

}  // namespace
