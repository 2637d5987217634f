// An OBJ file read, written back and read again builds the same surfaces.
#include <cstdio>
#include <string>

#include "renderer/models/ModelLocal.h"
#include "renderer/models/ModelObj.h"
#include "tests/renderer/models/ModelTestSupport.h"

namespace {

// Loads OBJ text from the test data directory, hands it to the file double and builds static
// models from it directly, without a model manager. The first test sends a parsed record through
// the writer and loads the result again, comparing the two models corner by corner, then checks
// how the writer treats control characters. The second checks the surfaces and bounds built from a
// file with polygons and materials. A fixture that can't be opened reads as empty text, which both
// tests assert against before going on.
std::string ReadFixture(const char* name) {
    const std::string path = std::string(VX_TEST_DATA) + "/models/obj/" + name;
    std::string text;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) {
            text.append(buffer, n);
        }
        fclose(f);
    }
    return text;
}

class ModelObjRoundTripTest : public vxModelTest {};

}  // namespace

TEST_F(ModelObjRoundTripTest, WrittenFileBuildsTheSameSurfaces) {
    const std::string text = ReadFixture("round_trip.obj");
    ASSERT_FALSE(text.empty());
    files.Put("models/in.obj", text);
    vxRenderModelStatic original;
    original.InitFromFile("models/in.obj");
    ASSERT_FALSE(original.IsDefaultModel());
    ASSERT_EQ(original.NumSurfaces(), 2);
    // The quad's shared corners were welded.
    EXPECT_EQ(original.Surface(0)->geometry->numVerts, 4);

    // The parsed record belongs to the caller, who deletes it once it has been written.
    vxObjModel* record = LoadOBJRecord("models/in.obj");
    ASSERT_NE(record, nullptr);
    WriteModelSurfacesOBJ(record, "models/out.obj");
    delete record;
    ASSERT_EQ(files.written.count("models/out.obj"), 1u);
    // Output is collected apart from the files that can be read, so it has to be put back under
    // its name before it can be loaded.
    files.Put("models/out.obj", files.written["models/out.obj"]);
    vxRenderModelStatic again;
    again.InitFromFile("models/out.obj");
    ASSERT_FALSE(again.IsDefaultModel());

    // Asserted, not just expected, because the loop indexes both models by the same surface
    // numbers.
    ASSERT_EQ(again.NumSurfaces(), original.NumSurfaces());
    for (int s = 0; s < original.NumSurfaces(); s++) {
        const modelSurface_t* a = original.Surface(s);
        const modelSurface_t* b = again.Surface(s);
        EXPECT_EQ(b->material, a->material) << s;
        ASSERT_EQ(b->geometry->numIndexes, a->geometry->numIndexes) << s;
        ASSERT_EQ(b->geometry->numVerts, a->geometry->numVerts) << s;
        for (int i = 0; i < a->geometry->numIndexes; i++) {
            // Goes through the indexes, so each triangle corner is compared by value and the
            // vertices themselves may be stored in another order.
            const vxDrawVert& va = a->geometry->verts[a->geometry->indexes[i]];
            const vxDrawVert& vb = b->geometry->verts[b->geometry->indexes[i]];
            EXPECT_EQ(vb.position, va.position) << s << " corner " << i;
            EXPECT_EQ(vb.texCoord, va.texCoord) << s << " corner " << i;
            EXPECT_EQ(vb.normal, va.normal) << s << " corner " << i;
        }
    }
    EXPECT_EQ(again.Bounds(), original.Bounds());
    // Both models give up their data while the fixture is still set up.
    original.PurgeModel();
    again.PurgeModel();

    // A control character in a material name cannot start a line of its own ("mtllib" among
    // them): the name stays on its one line.
    vxObjModel* named = LoadOBJRecord("models/in.obj");
    ASSERT_NE(named, nullptr);
    // Set on the record directly, since a name read from one line of a file could not hold a line
    // break. The writer turns the \n and the \r into an underscore each, giving "skin_mtllib
    // evil.mtl_".
    named->objects[0]->material = "skin\nmtllib evil.mtl\r";
    WriteModelSurfacesOBJ(named, "models/named.obj");
    delete named;
    const std::string& namedText = files.written["models/named.obj"];
    EXPECT_EQ(namedText.find("\nmtllib"), std::string::npos) << namedText;
    EXPECT_NE(namedText.find("usemtl skin_mtllib evil.mtl_\n"), std::string::npos) << namedText;
}

// The model a user loads from an exporter's file: the prism's polygons become 20 triangles on
// two surfaces, one a material.
TEST_F(ModelObjRoundTripTest, PolygonsAndMaterialsBuildTheirSurfaces) {
    const std::string text = ReadFixture("prism.obj");
    ASSERT_FALSE(text.empty());
    files.Put("models/prism.obj", text);
    vxRenderModelStatic prism;
    prism.InitFromFile("models/prism.obj");
    ASSERT_FALSE(prism.IsDefaultModel());
    ASSERT_EQ(prism.NumSurfaces(), 2);
    EXPECT_STREQ(prism.Surface(0)->material->GetName(), "textures/prism/cap");
    // Three indexes per triangle: 8 cap triangles and 12 side triangles make the 20.
    EXPECT_EQ(prism.Surface(0)->geometry->numIndexes, 8 * 3);
    EXPECT_STREQ(prism.Surface(1)->material->GetName(), "textures/prism/side");
    EXPECT_EQ(prism.Surface(1)->geometry->numIndexes, 12 * 3);
    // Index 1 of the bounds is the upper corner, index 0 the lower one.
    EXPECT_FLOAT_EQ(prism.Bounds()[1].z, 2.0f);
    EXPECT_FLOAT_EQ(prism.Bounds()[0].x, -1.0f);
    prism.PurgeModel();
}
