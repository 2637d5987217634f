// Importing a static model by extension and finishing its surfaces: the extension table and its
// fallbacks, the height field (trimming, missing samples, the preview, a flat field), back
// faces, deform bounds, partial loads, broken surfaces, and flags that a later load clears.
#include <cmath>
#include <limits>

#include "core/math/Math.h"
#include "tests/renderer/models/ModelTestSupport.h"

namespace {

// Drives vxRenderModelStatic from file bytes or hand-made surfaces to finished geometry, then
// compares geometry, bounds, flags and warnings with worked values. Models read from a file go
// through InitFromFile, and LoadModel reads the same name again; built models need InitEmpty,
// AddSurface and FinishSurfaces in that order. Messages gather in the shared testCommon, so the
// loops over cases reset it before each model. The welding tests then feed the same vectors to the
// near-vector grids and to a plain reference walk, and the two must return the same index at each
// step.
class ModelImportTest : public vxModelTest {};

// The whole text must match, not a part of it, so a test that passes a message also fixes its
// exact wording and quotes.
bool HasWarning(const std::string& text) {
    for (const std::string& w : testCommon.warnings) {
        if (w == text) {
            return true;
        }
    }
    return false;
}

// No file is put in place, so each name fails to load and ends as the default model. What differs
// is how the extension was judged: a known one, in upper or lower case, leaves the model
// reloadable, while an unknown, empty or absent one does not. The spelling counts too: md5meshs is
// known and md5mesh is not.
TEST_F(ModelImportTest, ExtensionTable) {
    const struct {
        const char* name;
        bool reloadable;
        bool unknown;
    } cases[] = {
        {"models/a.ase", true, false},       {"models/a.ASE", true, false},      {"models/a.Lwo", true, false},
        {"models/a.ma", true, false},        {"models/a.md5meshs", true, false}, {"models/a.obj", true, false},
        {"models/a.dae", true, false},       {"models/a.psk", true, false},      {"models/a.iqm", true, false},
        {"models/a.smd", true, false},       {"models/a.gltf", true, false},     {"models/a.GLB", true, false},
        {"models/a.flt", true, false},       {"models/a.md5mesh", false, true},  {"models/a.md3", false, true},
        {"models/noextension", false, true}, {"models/a.", false, true},
    };
    for (const auto& c : cases) {
        testCommon.Reset();
        vxRenderModelStatic model;
        model.InitFromFile(c.name);
        EXPECT_EQ(model.IsReloadable(), c.reloadable) << c.name;
        EXPECT_TRUE(model.IsDefaultModel()) << c.name;
        EXPECT_TRUE(model.IsLoaded()) << c.name;
        EXPECT_EQ(model.NumSurfaces(), 1) << c.name;
        EXPECT_TRUE(HasWarning(std::string("Couldn't load model: '") + c.name + "'")) << c.name;
        // Comparing the two bools checks both directions: the unknown type warning must appear for
        // an unknown extension and must be absent for a known one, although both also get the load
        // warning above.
        EXPECT_EQ(
            HasWarning(std::string("vxRenderModelStatic::InitFromFile: unknown type for model: '") + c.name + "'"),
            c.unknown)
            << c.name;
    }
}

TEST_F(ModelImportTest, ObjFilesGoThroughTheObjBuilder) {
    // Face corners count from 1 in an OBJ file, so "f 1 2 3" uses the three vertices listed. The
    // upper-case extension has to reach the same loader as .obj.
    files.Put("models/tri.OBJ", "usemtl textures/stone\nv 0 0 0\nv 4 0 0\nv 4 4 0\nf 1 2 3\n");
    vxRenderModelStatic model;
    model.InitFromFile("models/tri.OBJ");
    EXPECT_FALSE(model.IsDefaultModel());
    EXPECT_TRUE(model.IsReloadable());
    ASSERT_EQ(model.NumSurfaces(), 1);
    EXPECT_EQ(model.Surface(0)->material, materials.Material("textures/stone"));
    EXPECT_EQ(model.Surface(0)->geometry->numVerts, 3);
    EXPECT_EQ(model.Bounds(), vxBounds(vxVec3(0, 0, 0), vxVec3(4, 4, 0)));
}

// A 4 x 4 field whose centre 2 x 2 rises above the ground.
TEST_F(ModelImportTest, HeightFieldTrimsToTheRaisedSamples) {
    // Sixteen samples make a 4 x 4 field. The two samples of height 1, in the first column and the
    // last row, do not count as raised, so only the rectangle of 3, 4, 5 and 6 is left after
    // trimming.
    files.Put("maps/hills.flt", HeightFieldBytes({0, 0, 0, 0,         //
                                                  0, 3, 4, 0,         //
                                                  1, 5, 6, -9999.0f,  //
                                                  0, 0, 1, 0}));
    vxRenderModelStatic model;
    model.InitFromFile("maps/hills.flt");
    ASSERT_FALSE(model.IsDefaultModel());
    EXPECT_TRUE(model.IsReloadable());
    ASSERT_EQ(model.NumSurfaces(), 1);
    const triSurf_t* tri = model.Surface(0)->geometry;
    EXPECT_EQ(model.Surface(0)->material, tr.defaultMaterial);
    ASSERT_EQ(tri->numVerts, 4);
    ASSERT_EQ(tri->numIndexes, 6);
    // Each row is x, y, z, s, t. Positions count from the corner of the trimmed rectangle, 10
    // units per sample, with rows running towards negative y. The sample 6 is in column 1, row 1
    // of what is left, so it lands at (10, -10, 6) with texture coordinate (1, 0); t is 1 on the
    // first row and falls to 0 on the last.
    const float expected[4][5] = {{0, 0, 3, 0, 1}, {10, 0, 4, 1, 1}, {0, -10, 5, 0, 0}, {10, -10, 6, 1, 0}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(tri->verts[i].position, vxVec3(expected[i][0], expected[i][1], expected[i][2])) << i;
        EXPECT_FLOAT_EQ(tri->verts[i].texCoord.x, expected[i][3]) << i;
        EXPECT_FLOAT_EQ(tri->verts[i].texCoord.y, expected[i][4]) << i;
    }
    // Both triangles share the diagonal from vertex 0 to vertex 3 and turn the same way, clockwise
    // when seen from above. Swapping two indexes of one triangle would make it face away from its
    // neighbour.
    const int indexes[6] = {0, 1, 3, 0, 3, 2};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(tri->indexes[i], indexes[i]);
    }
    // Only the bounds are made, starting from the origin.
    EXPECT_EQ(model.Bounds(), vxBounds(vxVec3(0, -10, 0), vxVec3(10, 0, 6)));

    // The preview: the missing sample reads as 0 (black), the highest as white.
    const std::string& tga = files.written["maps/hills.tga"];
    // The preview holds the full field and not the trimmed part: an 18-byte TGA header, then 4
    // bytes for each of the 16 samples. A pixel is therefore found at row * 4 + column of the
    // untrimmed field.
    ASSERT_EQ(tga.size(), 18u + 16u * 4u);
    const unsigned char* pixels = reinterpret_cast<const unsigned char*>(tga.data()) + 18;
    EXPECT_EQ(pixels[10 * 4 + 0], 255);  // the sample 6 at row 2, column 2
    EXPECT_EQ(pixels[11 * 4 + 0], 0);    // the missing sample
    // Alpha stays opaque even where the height is missing; only the colour goes to black.
    EXPECT_EQ(pixels[11 * 4 + 3], 255);
}

// A field that is level everywhere has no height range: its preview is black, not a division
// by zero.
TEST_F(ModelImportTest, FlatHeightFieldHasABlackPreview) {
    // Nine samples of 5 make a 3 x 3 field with nothing to trim, so all nine vertices stay and the
    // sides are 2 * 10 = 20 long. The bounds still reach down to z = 0 because they start at the
    // origin.
    files.Put("maps/flat.flt", HeightFieldBytes(std::vector<float>(9, 5.0f)));
    vxRenderModelStatic model;
    model.InitFromFile("maps/flat.flt");
    ASSERT_FALSE(model.IsDefaultModel());
    ASSERT_EQ(model.NumSurfaces(), 1);
    EXPECT_EQ(model.Surface(0)->geometry->numVerts, 9);
    EXPECT_EQ(model.Bounds(), vxBounds(vxVec3(0, -20, 0), vxVec3(20, 0, 5)));
    const std::string& tga = files.written["maps/flat.tga"];
    ASSERT_EQ(tga.size(), 18u + 9u * 4u);
    for (int i = 0; i < 9; i++) {
        // The cast matters for the alpha check below: where char is signed, a stored 255 would
        // read as -1 and never equal 255.
        EXPECT_EQ(static_cast<unsigned char>(tga[18 + i * 4]), 0) << i;
        EXPECT_EQ(static_cast<unsigned char>(tga[18 + i * 4 + 3]), 255) << i;
    }
}

// A surface needs at least two rows and two columns after trimming. A 3 x 3 field with one raised
// column shrinks to a strip one sample wide, which has no triangles, so it is refused like an
// empty file. Heights of exactly 1 count as ground. The raw byte cases pass their length because a
// string built from the literal alone would end at its first zero byte.
TEST_F(ModelImportTest, HeightFieldsWithoutAreaFailToLoad) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"shorter than one sample", std::string("\x40\x40", 2)},
        {"nothing above the ground", HeightFieldBytes({1, 1, 1, 1})},
        {"a single raised column", HeightFieldBytes({0, 5, 0, 0, 5, 0, 0, 5, 0})},
        {"a single raised row", HeightFieldBytes({0, 0, 0, 5, 5, 5, 0, 0, 0})},
        {"one sample", HeightFieldBytes({7})},
        {"not a number", std::string("\x7f\xc0\x00\x00\x7f\xc0\x00\x00\x7f\xc0\x00\x00\x7f\xc0\x00\x00", 16)},
    };
    for (const auto& c : cases) {
        testCommon.Reset();
        files.Put("maps/bad.flt", c.bytes);
        vxRenderModelStatic model;
        model.InitFromFile("maps/bad.flt");
        EXPECT_TRUE(model.IsDefaultModel()) << c.what;
        EXPECT_TRUE(HasWarning("Couldn't load model: 'maps/bad.flt'")) << c.what;
        // A failed load leaves a usable model behind: a cube reaching 8 units from the origin
        // along each axis.
        EXPECT_EQ(model.Bounds(), vxBounds(vxVec3(-8, -8, -8), vxVec3(8, 8, 8))) << c.what;
    }
}

// One height that is not finite among raised ones would give the field infinite bounds.
TEST_F(ModelImportTest, HeightFieldsWithASampleThatIsNotFiniteFailToLoad) {
    // Negative infinity is in the list although it lies below the ground: it must be refused and
    // not trimmed away like the -9999 of a missing sample. A NaN makes every ordered comparison
    // false, so a plain search for the lowest and highest height could pass over it.
    const float bads[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
    for (const float bad : bads) {
        testCommon.Reset();
        // The bad value is at row 2, column 2, so its index is 2 * 4 + 2 = 10, the number that the
        // warning has to name.
        files.Put("maps/bad.flt", HeightFieldBytes({0, 0, 0, 0, 0, 3, 4, 0, 0, 5, bad, 0, 0, 0, 0, 0}));
        vxRenderModelStatic model;
        model.InitFromFile("maps/bad.flt");
        EXPECT_TRUE(model.IsDefaultModel()) << bad;
        EXPECT_TRUE(HasWarning("height field 'maps/bad.flt' has a sample that is not finite (sample 10)")) << bad;
        EXPECT_TRUE(HasWarning("Couldn't load model: 'maps/bad.flt'")) << bad;
    }
}

TEST_F(ModelImportTest, BackFacesAreReversedCopies) {
    // The flag has to be set before FinishSurfaces, which is where the back sides are made.
    materials.Material("twoSided")->shouldCreateBackSides = true;
    vxRenderModelStatic model;
    model.InitEmpty("models/built");
    model.AddSurface(Surface("a", MakeTriangle(vxVec3(0, 0, 0), vxVec3(1, 1, 0))));
    model.AddSurface(Surface("twoSided", MakeTriangle(vxVec3(0, 0, 1), vxVec3(2, 2, 1))));
    model.AddSurface(Surface("b", MakeTriangle(vxVec3(0, 0, 2), vxVec3(3, 3, 2))));
    model.FinishSurfaces();
    // The one copy is appended after the three originals. The two-sided surface therefore keeps
    // index 1 and its back gets index 3, and indexes that callers already hold stay valid.
    ASSERT_EQ(model.NumSurfaces(), 4);
    const triSurf_t* front = model.Surface(1)->geometry;
    const triSurf_t* back = model.Surface(3)->geometry;
    EXPECT_EQ(model.Surface(3)->material, model.Surface(1)->material);
    ASSERT_EQ(back->numIndexes, 3);
    ASSERT_EQ(back->numVerts, front->numVerts);
    // Wound the other way: the face normal points down.
    const vxVec3& a = back->verts[back->indexes[0]].position;
    const vxVec3& b = back->verts[back->indexes[1]].position;
    const vxVec3& c = back->verts[back->indexes[2]].position;
    // The cross product of two edges gives the face normal, whose sign follows the order of the
    // indexes. The vertices themselves keep their order, as the next check shows for vertex 0, so
    // the reversal is in the indexes alone.
    EXPECT_LT((b - a).Cross(c - a).z, 0.0f);
    EXPECT_EQ(front->verts[0].position, back->verts[0].position);
}

TEST_F(ModelImportTest, DeformedSurfacesGetRoomAndAreasAccumulate) {
    vxMaterial* wavy = materials.Material("wavy");
    // The deform can move vertices away from where they were built, so the bounds have to be wider
    // than the triangle. The radius is half the diagonal of the 2 x 2 square, about 1.414, plus
    // 20: x starts near 1 - 21.414 = -20.414 and z ends near 21.414, although the triangle is
    // flat.
    wavy->deform = DEFORM_SPRITE;
    vxRenderModelStatic model;
    model.InitEmpty("models/flag");
    model.AddSurface(Surface("wavy", MakeTriangle(vxVec3(0, 0, 0), vxVec3(2, 2, 0))));
    model.FinishSurfaces();
    const vxBounds b = model.Bounds();
    // Centre (1, 1, 0), radius sqrt(2) + 20 on every axis.
    const float r = std::sqrt(2.0f) + 20.0f;
    EXPECT_NEAR(b[0].x, 1.0f - r, 1e-4f);
    EXPECT_NEAR(b[1].z, r, 1e-4f);
    // The triangle is half of a 2 x 2 square, so its area is 2.
    EXPECT_FLOAT_EQ(wavy->surfaceArea, 2.0f);

    // The area is kept on the material and not on the model: a second model with the same material
    // adds its own 2 to the first.
    vxRenderModelStatic again;
    again.InitEmpty("models/flag2");
    again.AddSurface(Surface("wavy", MakeTriangle(vxVec3(0, 0, 0), vxVec3(2, 2, 0))));
    again.FinishSurfaces();
    EXPECT_FLOAT_EQ(wavy->surfaceArea, 4.0f);
}

TEST_F(ModelImportTest, PartialLoadBoundsStartAtTheOrigin) {
    vxRenderModelStatic model;
    model.InitEmpty("models/far");
    // The flag must be set before FinishSurfaces, which reads it to choose between the full
    // clean-up and plain bounds. The corners run from 10 to 20, yet the expected box starts at 0
    // because the origin is included.
    model.partialLoad = true;
    model.AddSurface(Surface("a", MakeTris({vxVec3(10, 10, 10), vxVec3(20, 10, 10), vxVec3(20, 20, 20)}, {0, 1, 2})));
    model.FinishSurfaces();
    EXPECT_EQ(model.Bounds(), vxBounds(vxVec3(0, 0, 0), vxVec3(20, 20, 20)));
    // No clean-up ran: no silhouette edges.
    EXPECT_EQ(model.Surface(0)->geometry->numSilEdges, 0);
}

// Surface 0 is sound, so the index 1 in the message shows that the broken one was identified. The
// error throws out of FinishSurfaces, and by then the model must already be the default cube: its
// two surfaces have become one, and code that catches the error is not left with half a model.
TEST_F(ModelImportTest, BrokenSurfacesRaiseAfterTheCube) {
    const struct {
        const char* material;
        bool geometry;
        const char* error;
    } cases[] = {
        {"a", false, "Model models/broken, surface 1 had NULL geometry"},
        {nullptr, true, "Model models/broken, surface 1 had NULL shader"},
    };
    for (const auto& c : cases) {
        testCommon.Reset();
        vxRenderModelStatic model;
        model.InitEmpty("models/broken");
        model.AddSurface(Surface("a", MakeTriangle(vxVec3(0, 0, 0), vxVec3(1, 1, 0))));
        model.AddSurface(Surface(c.material, c.geometry ? MakeTriangle(vxVec3(0, 0, 0), vxVec3(1, 1, 0)) : nullptr));
        EXPECT_THROW(model.FinishSurfaces(), vxTestError);
        ASSERT_EQ(testCommon.errors.size(), 1u);
        EXPECT_EQ(testCommon.errors[0], c.error);
        EXPECT_TRUE(model.IsDefaultModel());
        EXPECT_EQ(model.NumSurfaces(), 1);
    }
}

// A file that failed once and loads later is no longer flagged as the default model, and a
// partial load does not make every later load partial.
TEST_F(ModelImportTest, ALaterLoadClearsDefaultedAndPartial) {
    vxRenderModelStatic model;
    model.InitFromFile("maps/late.flt");
    EXPECT_TRUE(model.IsDefaultModel());

    files.Put("maps/late.flt", HeightFieldBytes({0, 0, 0, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0, 0, 0, 0}));
    // LoadModel takes no name; it uses the one kept from InitFromFile, which is what makes a
    // reload possible after a failure.
    model.LoadModel();
    EXPECT_FALSE(model.IsDefaultModel());
    EXPECT_FALSE(model.partialLoad);

    // A partial load of a missing file only bounds its cube; the next full load cleans it up.
    files.files.erase("maps/late.flt");
    model.PartialInitFromFile("maps/late.flt");
    EXPECT_TRUE(model.IsDefaultModel());
    EXPECT_FALSE(model.partialLoad);
    // Silhouette edges tell the two paths apart here, since both end in the default cube: a
    // partial load leaves the count at 0 and the full load below makes it positive.
    EXPECT_EQ(model.Surface(0)->geometry->numSilEdges, 0);
    model.LoadModel();
    EXPECT_GT(model.Surface(0)->geometry->numSilEdges, 0);
}

}  // namespace

namespace {

// The welding grids: a vector within the distance of an earlier representative takes its
// index, also across a cell border; a vector farther away becomes a representative itself.
TEST(ModelWeldGridTest, FindOrAddWeldsWithinTheDistance) {
    // The box of 32 units has cells 1 unit wide. Vector 1 lies across the border at x = 1 from
    // vector 0 but only 0.005 away, so it takes index 0. Vector 2 is 0.021 from vector 0 and
    // starts its own entry. The last pair checks the outermost cell.
    const vxVec3 positions[] = {
        vxVec3(0.999f, 0.5f, 0.5f),  vxVec3(1.004f, 0.5f, 0.5f),  vxVec3(1.02f, 0.5f, 0.5f),
        vxVec3(0.999f, 0.5f, 0.51f), vxVec3(31.9f, 31.9f, 31.9f), vxVec3(31.905f, 31.895f, 31.9f),
    };
    const int expected[] = {0, 0, 2, 0, 4, 4};
    vxNearVectorGrid3 grid;
    grid.Init(vxVec3(0, 0, 0), vxVec3(32, 32, 32));
    // One bucket for each cell: 32 * 32 * 32 = 32768 here and 32 * 32 = 1024 for the flat grid
    // below.
    EXPECT_EQ(grid.hash.GetHashSize(), 32768);
    for (int j = 0; j < 6; j++) {
        EXPECT_EQ(grid.FindOrAdd(positions, j, 0.01f), expected[j]) << j;
    }

    // Cells are 1/32 wide, so 0.5 is itself a cell border. The last vector is 0.0005 below it in y
    // and still has to find vector 0 on the other side.
    const vxVec2 texCoords[] = {vxVec2(0.5f, 0.5f), vxVec2(0.5005f, 0.5f), vxVec2(0.502f, 0.5f), vxVec2(0.5f, 0.4995f)};
    const int expected2[] = {0, 0, 2, 0};
    vxNearVectorGrid2 grid2;
    grid2.Init(vxVec2(0, 0), vxVec2(1, 1));
    EXPECT_EQ(grid2.hash.GetHashSize(), 1024);
    for (int j = 0; j < 4; j++) {
        EXPECT_EQ(grid2.FindOrAdd(texCoords, j, 0.001f), expected2[j]) << j;
    }
    // A new Init forgets the representatives.
    grid2.Init(vxVec2(0, 0), vxVec2(1, 1));
    // Before the second Init this vector was given index 0. With the entries gone it finds no
    // neighbour and gets its own index, 1.
    EXPECT_EQ(grid2.FindOrAdd(texCoords, 1, 0.001f), 1);
}

}  // namespace

namespace {

// The grid walk exactly as the welding is defined, without the shortcut for equal vectors.
int ReferenceFindOrAdd(vxHashIndex& hash, const vxVec3& min, const vxVec3& max, const vxVec3* vectors, int j,
                       float eps) {
    int k[3];
    vxVec3 scale, half;
    for (int a = 0; a < 3; a++) {
        scale[a] = 32.0f / (max[a] - min[a]);
        // Half the width of a cell, as there are 32 cells along each axis. Moving the vector back
        // by it makes the block of cells k and k + 1 surround the vector, so anything within half
        // a cell is found on either side. This holds only while eps is no larger than that.
        half[a] = (max[a] - min[a]) / 64.0f;
        k[a] = vxMath::FloatToIntSat((vectors[j][a] - min[a] - half[a]) * scale[a]);
    }
    // The three bits of c choose the lower or upper cell on x, y and z; c = 5 is the upper one on
    // x and z. The first match wins, so the order of this walk decides which of two near
    // representatives is returned.
    for (int c = 0; c < 8; c++) {
        const int key = ((k[0] + (c & 1)) * 32 + (k[1] + ((c >> 1) & 1))) * 32 + (k[2] + ((c >> 2) & 1));
        for (int i = hash.First(key); i >= 0; i = hash.Next(i)) {
            const vxVec3 d = vectors[i] - vectors[j];
            // The distance is tested on each axis by itself and includes the limit, so it is a box
            // and not a sphere. A NaN fails the test, so such a vector matches nothing, not even
            // an exact copy of itself.
            if (std::fabs(d.x) <= eps && std::fabs(d.y) <= eps && std::fabs(d.z) <= eps) {
                return i;
            }
        }
    }
    // A new representative is stored once, in the cell it really lies in, without the half-cell
    // shift used for searching. Using the shifted cell here would put it out of reach of some of
    // its neighbours.
    for (int a = 0; a < 3; a++) {
        k[a] = vxMath::FloatToIntSat((vectors[j][a] - min[a]) * scale[a]);
    }
    hash.Add((k[0] * 32 + k[1]) * 32 + k[2], j);
    return j;
}

// Corners on a coarse lattice, repeated exactly, nudged by less and by more than the
// distance, signed zeros and NaNs: the grid answers exactly as the plain walk does.
TEST(ModelWeldGridTest, EqualVectorsAnswerAsTheWalkDoes) {
    const float eps = 0.01f;
    for (unsigned seed = 1; seed <= 20; seed++) {
        // The seed is set again for each round and printed on failure, so one failing set can be
        // made again by itself.
        srand(seed);
        std::vector<vxVec3> v;
        for (int i = 0; i < 3000; i++) {
            const int kind = rand() % 6;
            if (kind < 2 && !v.empty()) {
                v.push_back(v[rand() % v.size()]);
            } else if (kind == 2 && !v.empty()) {
                // 0.006 is within the distance and 0.015 is beyond it, and both are added to x and
                // z with either sign.
                const float nudge = (rand() % 2 ? 0.006f : 0.015f) * (rand() % 2 ? 1.0f : -1.0f);
                v.push_back(v[rand() % v.size()] + vxVec3(nudge, 0.0f, nudge));
            } else if (kind == 3) {
                // Positive and negative zero compare equal but differ in their bits, so a shortcut
                // for equal vectors that hashed the bytes could answer differently from the walk.
                v.push_back(vxVec3(rand() % 2 ? 0.0f : -0.0f, static_cast<float>(rand() % 4), 0.0f));
            } else if (kind == 4 && rand() % 20 == 0) {
                v.push_back(vxVec3(std::nanf(""), 1.0f, 1.0f));
            } else {
                v.push_back(vxVec3(static_cast<float>(rand() % 20) * 0.5f, static_cast<float>(rand() % 20) * 0.5f,
                                   static_cast<float>(rand() % 3)));
            }
        }
        vxBounds b;
        b.Clear();
        for (const vxVec3& p : v) {
            // Only a NaN differs from itself. Such points are kept out of the bounds so that the
            // cell sizes stay finite, but they are still given to both grids.
            if (p.x == p.x) {
                b.AddPoint(p);
            }
        }
        // With 64 * eps on each side an axis is at least 128 * eps long, so half a cell is at
        // least 2 * eps, here 0.02. The search block then covers the whole distance, and an axis
        // without extent does not divide by zero.
        const vxVec3 margin(64 * eps, 64 * eps, 64 * eps);
        b[0] -= margin;
        b[1] += margin;
        vxNearVectorGrid3 grid;
        grid.Init(b[0], b[1]);
        vxHashIndex reference(32768, 1024);
        for (int j = 0; j < static_cast<int>(v.size()); j++) {
            // Both sides add vectors as they go, so after one different answer their contents
            // differ too. The assertion stops at the first difference, which is the one that tells
            // something.
            ASSERT_EQ(grid.FindOrAdd(v.data(), j, eps), ReferenceFindOrAdd(reference, b[0], b[1], v.data(), j, eps))
                << "seed " << seed << " vector " << j;
        }
    }
}

// Many vectors (more than the 32-cell grid has buckets), with pairs of representatives in
// reach of one vector, across cell borders and in any order, and a distance that changes on
// the way: the walk's choice each time.
TEST(ModelWeldGridTest, LargeSetsAndTiesAnswerAsTheWalkDoes) {
    srand(7);
    std::vector<vxVec3> v;
    for (int i = 0; i < 36000; i++) {
        // Lattice points are 0.018 apart in x, so a vector 0.009 further on is within 0.01 of two
        // of them. Either would be a valid weld, which makes the order of the walk visible in the
        // answer.
        const float x = static_cast<float>(rand() % 400) * 0.018f;
        const float y = static_cast<float>(rand() % 200) * 0.5f;
        const float z = static_cast<float>(rand() % 4) * 0.3f;
        switch (rand() % 4) {
            case 0: v.push_back(vxVec3(x, y, z)); break;
            case 1: v.push_back(vxVec3(x + 0.009f, y, z)); break;  // between two
            case 2: v.push_back(vxVec3(x + 0.009f, y + 0.004f, z - 0.006f)); break;
            default: v.push_back(vxVec3(x + 0.001f * (rand() % 30), y, z)); break;
        }
    }
    vxBounds b;
    b.Clear();
    for (const vxVec3& p : v) {
        b.AddPoint(p);
    }
    // Sized for 0.012, the larger of the two distances used below, so that half a cell covers
    // both.
    const vxVec3 margin(64 * 0.012f, 64 * 0.012f, 64 * 0.012f);
    b[0] -= margin;
    b[1] += margin;
    vxNearVectorGrid3 grid;
    grid.Init(b[0], b[1]);
    vxHashIndex reference(32768, 1024);
    for (int j = 0; j < static_cast<int>(v.size()); j++) {
        // Late in the run every third vector uses the larger distance. Representatives that were
        // kept apart at 0.01 can both be in reach at 0.012, so nothing remembered from an earlier
        // call may assume one fixed distance.
        const float eps = j > 34000 && j % 3 == 0 ? 0.012f : 0.01f;
        ASSERT_EQ(grid.FindOrAdd(v.data(), j, eps), ReferenceFindOrAdd(reference, b[0], b[1], v.data(), j, eps))
            << "vector " << j;
    }
}

}  // namespace
