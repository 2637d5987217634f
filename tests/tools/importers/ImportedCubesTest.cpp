// The same cube in every imported format (tests/data/models/import/make_cubes.py), each stored
// in its own axis order, winding and v direction: read and built, all give the same triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "renderer/models/ModelBuild.h"
#include "tests/renderer/models/ModelBuildTestSupport.h"
#include "tests/support/MemoryFiles.h"
#include "tools/importers/AseModel.h"
#include "tools/importers/ColladaParser.h"
#include "tools/importers/LwoObject.h"
#include "tools/importers/MayaReader.h"

namespace {

// Serves the fixtures and turns host paths into game paths after their "base" folder.
class CubeFiles : public vxMemoryFiles {
public:
    std::string relative;
    const char* OSPathToRelativePath(const char* path) override {
        const char* base = strstr(path, "/base/");
        relative = base ? base + 6 : "";
        return relative.c_str();
    }
};

std::string ReadFixture(const char* name) {
    std::ifstream in(std::string(VX_TEST_DATA) + "/models/import/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A corner as position, texture coordinate and normal; a triangle starts at its smallest
// corner, so the winding is kept and the listing compares across formats.
typedef std::array<float, 8> corner_t;
typedef std::array<corner_t, 3> triangle_t;

bool BeforeInPlace(const corner_t& a, const corner_t& b) {
    return std::lexicographical_compare(a.begin(), a.begin() + 5, b.begin(), b.begin() + 5);
}

std::vector<triangle_t> Triangles(const vxRenderModelStatic& model, bool texCoords) {
    std::vector<triangle_t> out;
    for (int s = 0; s < model.surfaces.Num(); s++) {
        const triSurf_t* tri = model.surfaces[s].geometry;
        for (int i = 0; i + 2 < tri->numIndexes; i += 3) {
            triangle_t t;
            for (int k = 0; k < 3; k++) {
                const vxDrawVert& v = tri->verts[tri->indexes[i + k]];
                t[k] = {v.position.x,
                        v.position.y,
                        v.position.z,
                        texCoords ? v.texCoord.x : 0.0f,
                        texCoords ? v.texCoord.y : 0.0f,
                        v.normal.x,
                        v.normal.y,
                        v.normal.z};
            }
            std::rotate(t.begin(), std::min_element(t.begin(), t.end(), BeforeInPlace), t.end());
            out.push_back(t);
        }
    }
    // Ordered by position and texture coordinate only: the normals are compared, not sorted by.
    std::sort(out.begin(), out.end(), [](const triangle_t& a, const triangle_t& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), BeforeInPlace);
    });
    return out;
}

class ImportedCubesTest : public ModelBuildFixture {
protected:
    CubeFiles files;
    vxScopedGlobal<vxFileSystem> fileScope{fileSystem, &files};

    std::vector<triangle_t> Build(const char* fixture, bool texCoords = true) {
        files.files[fixture] = ReadFixture(fixture);
        return BuildLoaded(fixture, texCoords);
    }
    // The same for a file already served under its name.
    std::vector<triangle_t> BuildLoaded(const char* fixture, bool texCoords = true) {
        model.PurgeModel();
        bool built = false;
        if (strstr(fixture, ".ma")) {
            vxMayaModel* ma = LoadMayaFile(fixture);
            EXPECT_NE(ma, nullptr) << fixture;
            built = ma && ConvertMAToModelSurfaces(&model, ma);
            FreeMayaModel(ma);
        } else if (strstr(fixture, ".dae")) {
            ColladaParser* dae = LoadColladaFile(fixture);
            EXPECT_NE(dae, nullptr) << fixture;
            built = dae && ConvertDAEToModelSurfaces(&model, dae);
            delete dae;
        } else if (strstr(fixture, ".ase")) {
            vxAseModel* ase = LoadAseFile(fixture);
            EXPECT_NE(ase, nullptr) << fixture;
            built = ConvertASEToModelSurfaces(&model, ase);
            FreeAseModel(ase);
        } else {
            vxLwoObject* lwo = LoadLwoObject(fixture, nullptr, nullptr);
            EXPECT_NE(lwo, nullptr) << fixture;
            built = ConvertLWOToModelSurfaces(&model, lwo);
            FreeLwoObject(lwo);
        }
        EXPECT_TRUE(built) << fixture;
        numVerts = 0;
        for (int s = 0; s < model.surfaces.Num(); s++) {
            numVerts += model.surfaces[s].geometry->numVerts;
        }
        return Triangles(model, texCoords);
    }
    int numVerts = 0;  // of the last model built
};

// What of each corner to compare: the position always, the texture coordinate and the normal
// where the format stores them.
enum { SAME_TEXCOORDS = 1, SAME_NORMALS = 2 };

void ExpectSame(const std::vector<triangle_t>& a, const std::vector<triangle_t>& b, int same, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t t = 0; t < a.size(); t++) {
        for (int k = 0; k < 3; k++) {
            for (int c = 0; c < 8; c++) {
                if ((c >= 3 && c < 5 && !(same & SAME_TEXCOORDS)) || (c >= 5 && !(same & SAME_NORMALS))) {
                    continue;
                }
                EXPECT_NEAR(a[t][k][c], b[t][k][c], 1e-6f) << what << " triangle " << t << " corner " << k;
            }
        }
    }
}

TEST_F(ImportedCubesTest, EveryFormatBuildsTheSameTriangles) {
    const std::vector<triangle_t> ase = Build("cube.ase");
    const int aseVerts = numVerts;
    const std::vector<triangle_t> lwo2 = Build("cube_lwo2.lwo");
    const int lwo2Verts = numVerts;
    const std::vector<triangle_t> lwob = Build("cube_lwob.lwo", false);
    const std::vector<triangle_t> asePositions = Build("cube.ase", false);
    ASSERT_EQ(ase.size(), 12u);
    // Each face's four corners are shared by its two triangles, and no more.
    EXPECT_EQ(aseVerts, 24);
    // Counter-clockwise from outside: every face's normal points away from the centre, and the
    // stored normal is the face's.
    for (const triangle_t& t : ase) {
        const vxVec3 a(t[0][0], t[0][1], t[0][2]), b(t[1][0], t[1][1], t[1][2]), c(t[2][0], t[2][1], t[2][2]);
        EXPECT_GT((b - a).Cross(c - a) * (a + b + c), 0.0f);
        const vxVec3 face = (b - a).Cross(c - a) * (1.0f / (b - a).Cross(c - a).Length());
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(vxVec3(t[k][5], t[k][6], t[k][7]) * face, 1.0f, 1e-6f);
        }
    }
    // LightWave stores no normals: its corners are compared without them.
    ExpectSame(ase, lwo2, SAME_TEXCOORDS, "LWO2 against ASE");
    EXPECT_EQ(lwo2Verts, aseVerts);
    ExpectSame(ase, Build("cube.dae"), SAME_TEXCOORDS | SAME_NORMALS, "Collada against ASE");
    EXPECT_EQ(numVerts, aseVerts) << "Collada";
    ExpectSame(ase, Build("cube.ma"), SAME_TEXCOORDS | SAME_NORMALS, "Maya ASCII against ASE");
    EXPECT_EQ(numVerts, aseVerts) << "Maya ASCII";
    // The older LightWave form has no texture coordinates.
    ExpectSame(asePositions, lwob, 0, "LWOB against ASE");
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
    EXPECT_NE(std::find(decls.asked.begin(), decls.asked.end(), "textures/cube"), decls.asked.end());
}

// Through the static model's import table, as the engine loads models: a malformed file warns
// once with its reason, then "Couldn't load model", and the model is the default cube; a good
// file of the same format loads after it.
TEST_F(ImportedCubesTest, AMalformedFileBecomesTheDefaultModelAndTheNextLoads) {
    R_SetSceneLoaders(LoadAseFile, LoadLwoObject);
    R_SetColladaLoader(LoadColladaFile);
    R_SetMayaLoader(LoadMayaFile);
    struct badFile_t {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    std::string lwo = ReadFixture("cube_lwo2.lwo");
    lwo.resize(lwo.size() - 20);  // the surface chunk cut short
    // The cube's second point with an infinite y (big-endian bits of +inf).
    std::string infiniteLwo = ReadFixture("cube_lwo2.lwo");
    const size_t points = infiniteLwo.find("PNTS");
    ASSERT_NE(points, std::string::npos);
    infiniteLwo.replace(points + 8 + 12 + 4, 4, std::string("\x7f\x80\0\0", 4));
    // The last texture coordinate of the cube's vertex map a NaN.
    std::string nanLwo = ReadFixture("cube_lwo2.lwo");
    const size_t vmap = nanLwo.find("VMAP");
    ASSERT_NE(vmap, std::string::npos);
    const size_t vmapSize =
        (static_cast<size_t>(static_cast<uint8_t>(nanLwo[vmap + 6])) << 8) | static_cast<uint8_t>(nanLwo[vmap + 7]);
    nanLwo.replace(vmap + 8 + vmapSize - 4, 4, std::string("\x7f\xc0\0\0", 4));
    const badFile_t bad[] = {
        {"models/bad.ase", "*GEOMOBJECT { *MESH { *MESH_NUMTVFACES 3 } }",
         "LoadAseFile: 'models/bad.ase': MESH_NUMTVFACES != MESH_NUMFACES"},
        {"models/bad.lwo", lwo, "LoadLwoObject: 'models/bad.lwo' failed in chunk 'SURF' at position "},
        {"models/bad.dae", "<COLLADA><library_geometries><geometry/></library_geometries></COLLADA>",
         "Collada: models/bad.dae - Expected attribute \"id\" at element \"geometry\"."},
        {"models/bad.ma", "createNode mesh; setAttr -s 1 \".fc[0]\" -type \"polyFaces\" f 4 0 1 2 3;",
         "Maya Loader 'models/bad.ma': Face is not a triangle."},
        // Non-finite coordinates: bounds and normals cannot be made from them.
        {"models/nan.ase",
         "*GEOMOBJECT { *MESH { *MESH_NUMVERTEX 3 *MESH_NUMFACES 1 *MESH_VERTEX_LIST { *MESH_VERTEX 0 10 -inf 5"
         " *MESH_VERTEX 1 inf 20 5 *MESH_VERTEX 2 0 0 nan } *MESH_FACE_LIST { *MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1\n }"
         " } }",
         "LoadAseFile: 'models/nan.ase': MESH_VERTEX 0 is not finite"},
        {"models/inf.lwo", infiniteLwo, "LoadLwoObject: 'models/inf.lwo' failed in chunk 'PNTS' at position "},
        {"models/nan.lwo", nanLwo, "LoadLwoObject: 'models/nan.lwo' failed in chunk 'VMAP' at position "},
        // Files that give no triangle.
        {"models/empty.ase",
         "*GEOMOBJECT { *MESH { *MESH_NUMVERTEX 3 *MESH_VERTEX_LIST { *MESH_VERTEX 0 0 0 0 *MESH_VERTEX 1 1 0 0"
         " *MESH_VERTEX 2 0 1 0 } } }",
         "Model 'models/empty.ase' has no triangles"},
        {"models/empty.ma",
         "createNode transform -n \"b\"; createNode mesh -n \"bShape\" -p \"b\";"
         " setAttr -s 3 \".vt[0:2]\" 0 0 0 1 0 0 0 1 0;",
         "Model 'models/empty.ma' has no triangles"},
    };
    for (const badFile_t& b : bad) {
        files.files[b.name] = b.bytes;
        testCommon.Reset();
        model.PurgeModel();
        model.InitFromFile(b.name);
        EXPECT_TRUE(model.IsDefaultModel()) << b.name;
        ASSERT_EQ(testCommon.warnings.size(), 2u) << b.name;
        EXPECT_EQ(testCommon.warnings[0].rfind(b.reason, 0), 0u) << testCommon.warnings[0];
        EXPECT_EQ(testCommon.warnings[1], std::string("Couldn't load model: '") + b.name + "'");
    }
    for (const char* good : {"cube.ase", "cube_lwo2.lwo", "cube.dae", "cube.ma"}) {
        files.files[good] = ReadFixture(good);
        testCommon.Reset();
        model.PurgeModel();
        model.InitFromFile(good);
        EXPECT_FALSE(model.IsDefaultModel()) << good;
        EXPECT_TRUE(testCommon.warnings.empty()) << good;
        if (strstr(good, ".dae")) {
            EXPECT_NE(testCommon.printed.find("...loaded 'cube.dae' in "), std::string::npos);
        }
    }
    R_SetSceneLoaders(nullptr, nullptr);
    R_SetColladaLoader(nullptr);
    R_SetMayaLoader(nullptr);
}

}  // namespace

// Exporters write the cube's faces as quads: a "polylist" with a vcount of 4 a face, or
// "polygons" with a "p" a face. Fanned out from each face's first corner, they are the cube
// written as "triangles", whose second triangle of a face is its first, third and fourth corner.
TEST_F(ImportedCubesTest, ColladaPolygonsBuildTheSameTriangles) {
    const std::vector<triangle_t> triangles = Build("cube.dae");
    ASSERT_EQ(triangles.size(), 12u);
    const std::string text = ReadFixture("cube.dae");
    const size_t start = text.find("<triangles");
    const size_t inputs = text.find("<input", start);
    const size_t p = text.find("<p>", start);
    const size_t end = text.find("</triangles>");
    ASSERT_NE(end, std::string::npos);
    const std::string inputLines = text.substr(inputs, p - inputs);
    std::string polylist = "<polylist count=\"6\" material=\"m\">" + inputLines + "<vcount>4 4 4 4 4 4</vcount><p>";
    std::string polygons = "<polygons count=\"6\" material=\"m\">" + inputLines;
    for (int face = 0; face < 6; face++) {
        std::string corners;
        for (int k = 0; k < 4; k++) {
            const std::string r = std::to_string(face * 6 + k);
            corners += r + " " + r + " " + r + " ";
        }
        polylist += corners;
        polygons += "<p>" + corners + "</p>";
    }
    polylist += "</p></polylist>";
    polygons += "</polygons>";
    const std::string after = text.substr(end + strlen("</triangles>"));
    files.files["polylist.dae"] = text.substr(0, start) + polylist + after;
    files.files["polygons.dae"] = text.substr(0, start) + polygons + after;
    ExpectSame(triangles, BuildLoaded("polylist.dae"), SAME_TEXCOORDS | SAME_NORMALS, "polylist");
    ExpectSame(triangles, BuildLoaded("polygons.dae"), SAME_TEXCOORDS | SAME_NORMALS, "polygons");
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
}
