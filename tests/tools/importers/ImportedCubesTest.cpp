// The same cube in every imported format (tests/data/models/import/make_cubes.py), each stored
// in its own axis order, winding and v direction: read and built, all give the same triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// A corner as position and texture coordinate; a triangle starts at its smallest corner, so the
// winding is kept and the listing compares across formats.
typedef std::array<float, 5> corner_t;
typedef std::array<corner_t, 3> triangle_t;

std::vector<triangle_t> Triangles(const vxRenderModelStatic& model, bool texCoords) {
    std::vector<triangle_t> out;
    for (int s = 0; s < model.surfaces.Num(); s++) {
        const triSurf_t* tri = model.surfaces[s].geometry;
        for (int i = 0; i + 2 < tri->numIndexes; i += 3) {
            triangle_t t;
            for (int k = 0; k < 3; k++) {
                const vxDrawVert& v = tri->verts[tri->indexes[i + k]];
                t[k] = {v.position.x, v.position.y, v.position.z, texCoords ? v.texCoord.x : 0.0f,
                        texCoords ? v.texCoord.y : 0.0f};
            }
            std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
            out.push_back(t);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

class ImportedCubesTest : public ModelBuildFixture {
protected:
    CubeFiles files;
    vxScopedGlobal<vxFileSystem> fileScope{fileSystem, &files};

    std::vector<triangle_t> Build(const char* fixture, bool texCoords = true) {
        files.files[fixture] = ReadFixture(fixture);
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
        return Triangles(model, texCoords);
    }
};

void ExpectSame(const std::vector<triangle_t>& a, const std::vector<triangle_t>& b, bool texCoords, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t t = 0; t < a.size(); t++) {
        for (int k = 0; k < 3; k++) {
            for (int c = 0; c < (texCoords ? 5 : 3); c++) {
                EXPECT_NEAR(a[t][k][c], b[t][k][c], 1e-6f) << what << " triangle " << t << " corner " << k;
            }
        }
    }
}

TEST_F(ImportedCubesTest, EveryFormatBuildsTheSameTriangles) {
    const std::vector<triangle_t> ase = Build("cube.ase");
    const std::vector<triangle_t> lwo2 = Build("cube_lwo2.lwo");
    const std::vector<triangle_t> lwob = Build("cube_lwob.lwo", false);
    const std::vector<triangle_t> asePositions = Build("cube.ase", false);
    ASSERT_EQ(ase.size(), 12u);
    // Counter-clockwise from outside: every face's normal points away from the centre.
    for (const triangle_t& t : ase) {
        const vxVec3 a(t[0][0], t[0][1], t[0][2]), b(t[1][0], t[1][1], t[1][2]), c(t[2][0], t[2][1], t[2][2]);
        EXPECT_GT((b - a).Cross(c - a) * (a + b + c), 0.0f);
    }
    ExpectSame(ase, lwo2, true, "LWO2 against ASE");
    ExpectSame(ase, Build("cube.dae"), true, "Collada against ASE");
    ExpectSame(ase, Build("cube.ma"), true, "Maya ASCII against ASE");
    // The older LightWave form has no texture coordinates.
    ExpectSame(asePositions, lwob, false, "LWOB against ASE");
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
    const badFile_t bad[] = {
        {"models/bad.ase", "*GEOMOBJECT { *MESH { *MESH_NUMTVFACES 3 } }",
         "LoadAseFile: 'models/bad.ase': MESH_NUMTVFACES != MESH_NUMFACES"},
        {"models/bad.lwo", lwo, "LoadLwoObject: 'models/bad.lwo' failed in chunk 'SURF' at position "},
        {"models/bad.dae", "<COLLADA><library_geometries><geometry/></library_geometries></COLLADA>",
         "Collada: models/bad.dae - Expected attribute \"id\" at element \"geometry\"."},
        {"models/bad.ma", "createNode mesh; setAttr -s 1 \".fc[0]\" -type \"polyFaces\" f 4 0 1 2 3;",
         "Maya Loader 'models/bad.ma': Face is not a triangle."},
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
