// Surface deforms against brute-force references: positions, texture coordinates, normals,
// index lists, the refusals and their messages, and the particle surfaces they queue.
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/decls/DeclParticle.h"
#include "framework/decls/DeclTable.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/Deform.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderWorldLocal.h"
#include "renderer/world/ViewDef.h"
#include "tests/renderer/RenderSystemFixture.h"

namespace {

// Feeds small quads, discs and triangles to R_DeformSurface and compares what comes out with
// references computed in the tests. A TestSurf holds the source arrays, and Surface() wraps it in
// a drawSurf_t tied to the fixture's view, space, material and registers. The deform then either
// leaves ds.geometry pointing at the source or replaces it, and Out() reads the new vertices from
// the vertex cache. Refusals are read back through testCommon. For particle deforms the source
// stays, and the results are the surfaces queued in the view and the generators kept by
// RecordingStage.
vxDrawVert Vert(float x, float y, float z, float s = 0.0f, float t = 0.0f) {
    vxDrawVert v;
    memset(&v, 0, sizeof(v));
    v.position.Set(x, y, z);
    v.texCoord.Set(s, t);
    // The normal is +z whatever plane the shape lies in. A test whose deform should rebuild
    // normals can thus tell a new one from the one made here.
    v.normal.Set(0.0f, 0.0f, 1.0f);
    v.tangents[0].Set(1.0f, 0.0f, 0.0f);
    v.tangents[1].Set(0.0f, 1.0f, 0.0f);
    return v;
}

// A surface that owns its arrays.
struct TestSurf {
    std::vector<vxDrawVert> verts;
    std::vector<int32_t> indexes;
    triSurf_t tri;

    // Rebuilds tri from the vectors each time and points into their storage. Adding vertices or
    // indexes afterwards may move that storage, so call this again after a change. The returned
    // address stays the same for one TestSurf, which lets tests compare ds.geometry with &s.tri.
    const triSurf_t* Tri() {
        memset(&tri, 0, sizeof(tri));
        tri.numVerts = static_cast<int>(verts.size());
        tri.verts = verts.data();
        tri.numIndexes = static_cast<int>(indexes.size());
        tri.indexes = indexes.data();
        // The bounds must start cleared, because zeroed ones would pull the origin into surfaces
        // that lie far from it.
        tri.bounds.Clear();
        for (const vxDrawVert& v : verts) {
            tri.bounds.AddPoint(v.position);
        }
        return &tri;
    }
    void AddQuad(const vxVec3& a, const vxVec3& b, const vxVec3& c, const vxVec3& d) {
        // Taken before the pushes, so the indexes are relative to this quad: the second quad in a
        // surface gets 4, 5, 6, 4, 6, 7.
        const int base = static_cast<int>(verts.size());
        verts.push_back(Vert(a.x, a.y, a.z, 0, 0));
        verts.push_back(Vert(b.x, b.y, b.z, 1, 0));
        verts.push_back(Vert(c.x, c.y, c.z, 1, 1));
        verts.push_back(Vert(d.x, d.y, d.z, 0, 1));
        for (int k : {0, 1, 2, 0, 2, 3}) {
            indexes.push_back(base + k);
        }
    }
    void AddTri(const vxVec3& a, const vxVec3& b, const vxVec3& c) {
        // The three vertices are new ones, so triangles added this way share no index with their
        // neighbours.
        const int base = static_cast<int>(verts.size());
        verts.push_back(Vert(a.x, a.y, a.z));
        verts.push_back(Vert(b.x, b.y, b.z));
        verts.push_back(Vert(c.x, c.y, c.z));
        for (int k : {0, 1, 2}) {
            indexes.push_back(base + k);
        }
    }
};

// A fan disc of n triangles around a centre, in the plane x = px.
void AddDisc(TestSurf& s, float px, float cy, float cz, int n) {
    // A disc of n triangles takes n + 1 vertices and 3n indexes; with n = 6 that is 7 and 18, the
    // strides the eyeball test counts with.
    const int centre = static_cast<int>(s.verts.size());
    s.verts.push_back(Vert(px, cy, cz));
    for (int i = 0; i < n; i++) {
        const float a = 2.0f * 3.14159265f * static_cast<float>(i) / static_cast<float>(n);
        s.verts.push_back(Vert(px, cy + std::cos(a), cz + std::sin(a)));
    }
    for (int i = 0; i < n; i++) {
        s.indexes.push_back(centre);
        s.indexes.push_back(centre + 1 + i);
        // The modulo closes the fan: with n = 6 the last triangle, i = 5, goes back to the first
        // rim vertex.
        s.indexes.push_back(centre + 1 + (i + 1) % n);
    }
}

class DeformTest : public RenderSystemTest {
protected:
    void SetUp() override {
        // Set ahead of the base SetUp so that the setting is in force when the renderer comes up.
        // Out() reads the cached vertices through a plain pointer, so they have to be in memory
        // the CPU can read.
        cvarSystem->SetCVarString("r_useVertexBuffers", "0");
        RenderSystemTest::SetUp();
        memset(&view, 0, sizeof(view));
        // The viewer stands on the -x side; with the unit axis it looks along +x, with +y to the
        // left and +z up. Expected positions are worked out from this.
        view.renderView.viewOrigin.Set(-100.0f, 0.0f, 0.0f);
        view.renderView.viewAxis = vxMat3(1, 0, 0, 0, 1, 0, 0, 0, 1);
        view.renderView.time = 1000;
        // Must match the length of surfaceArray, where queued particle surfaces are stored.
        view.maxSurfaces = 64;
        view.surfaces = surfaceArray;
        tr.viewDef = &view;
        memset(&space, 0, sizeof(space));
        vxMat3 identity(1, 0, 0, 0, 1, 0, 0, 0, 1);
        // With an identity model matrix, local and world coordinates agree, so the references can
        // use the view origin without transforming it.
        R_AxisToModelMatrix(identity, vxVec3(0, 0, 0), space.modelMatrix);
        memset(registers, 0, sizeof(registers));
        // The material names register numbers, not values: its first parameter is read from
        // registers[1], the second from registers[2], the third from registers[3]. That is why the
        // tests fill the array from 1 on.
        material.deformRegisters[0] = 1;
        material.deformRegisters[1] = 2;
        material.deformRegisters[2] = 3;
    }
    void TearDown() override {
        // Put back here and not at the end of the tests, so that a test left early by an ASSERT
        // does not carry its setting into the next one.
        cvarSystem->SetCVarString("r_skipDeforms", "0");
        cvarSystem->SetCVarString("r_skipParticles", "0");
        // The renderer must not keep pointing at the view, which is a member of this fixture.
        tr.viewDef = nullptr;
        RenderSystemTest::TearDown();
        cvarSystem->SetCVarString("r_useVertexBuffers", "1");
    }

    drawSurf_t Surface(TestSurf& s, deformKind_t kind) {
        // The kind is stored in the one material the fixture has, so the latest call decides for
        // draw surfaces made earlier too. Make a surface and deform it before making one of
        // another kind.
        material.deform = kind;
        drawSurf_t ds;
        memset(&ds, 0, sizeof(ds));
        ds.geometry = s.Tri();
        ds.sourceGeometry = ds.geometry;
        ds.viewEntity = &space;
        ds.material = &material;
        ds.registers = registers;
        ds.scissor.Clear();
        return ds;
    }
    // The vertices the deform left in the vertex cache.
    static const vxDrawVert* Out(const drawSurf_t& ds) {
        // A deformed surface has its vertices in the cache alone, hence the null verts; there is
        // no second copy to read.
        EXPECT_NE(ds.geometry->ambientCache, nullptr);
        EXPECT_EQ(ds.geometry->verts, nullptr);
        return static_cast<const vxDrawVert*>(vertexCache.Position(ds.geometry->ambientCache));
    }
    static void ExpectVec(const vxVec3& got, const vxVec3& want, const char* what, float eps = 1e-3f) {
        EXPECT_NEAR(got.x, want.x, eps) << what;
        EXPECT_NEAR(got.y, want.y, eps) << what;
        EXPECT_NEAR(got.z, want.z, eps) << what;
    }

    viewDef_t view;
    drawSurf_t* surfaceArray[64];
    viewEntity_t space;
    vxMaterial material;
    float registers[8];
};

TEST_F(DeformTest, SurfacesThatMustNotChangeKeepTheirGeometry) {
    TestSurf s;
    s.AddQuad(vxVec3(0, 0, 0), vxVec3(0, 1, 0), vxVec3(0, 1, 1), vxVec3(0, 0, 1));
    // A distance other than zero, so that a move which ran in spite of r_skipDeforms would be
    // noticed.
    registers[1] = 5.0f;
    const struct {
        deformKind_t kind;
        bool skip;
    } cases[] = {{DEFORM_NONE, false},
                 {DEFORM_FLARE, false},
                 {DEFORM_MOVE, true},
                 {DEFORM_SPRITE, true},
                 {static_cast<deformKind_t>(10), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        cvarSystem->SetCVarString("r_skipDeforms", c.skip ? "1" : "0");
        drawSurf_t ds = Surface(s, c.kind);
        const triSurf_t* before = ds.geometry;
        R_DeformSurface(&ds);
        // Comparing the pointer is enough to show that the surface was not replaced; the vertex
        // check after it covers a change made in place.
        EXPECT_EQ(ds.geometry, before);
        EXPECT_EQ(s.verts[1].position, vxVec3(0, 1, 0));
    }
}

TEST_F(DeformTest, MoveExpandAndTurbulentMatchTheirFormulas) {
    vxDeclTable table;
    for (float v : {0.0f, 1.0f, 0.25f, -0.5f, 0.0f}) {
        table.values.Append(v);
    }
    material.deformDecl = &table;
    TestSurf s;
    s.AddQuad(vxVec3(10, 20, 30), vxVec3(10, 60, 30), vxVec3(10, 60, 90), vxVec3(10, 20, 90));
    // A tilted normal shows that the expansion follows the normal and not an axis: with 2.5 this
    // vertex goes from (10,60,90) to (10,61.5,92).
    s.verts[2].normal.Set(0.0f, 0.6f, 0.8f);
    registers[1] = 2.5f;    // distance, offset or range
    registers[2] = 0.125f;  // time offset
    registers[3] = 3.0f;    // domain
    for (deformKind_t kind : {DEFORM_MOVE, DEFORM_EXPAND, DEFORM_TURBULENT}) {
        SCOPED_TRACE(static_cast<int>(kind));
        drawSurf_t ds = Surface(s, kind);
        R_DeformSurface(&ds);
        // Stops the loop if nothing was replaced, as Out() would then look for a cache entry on
        // the source surface.
        ASSERT_NE(ds.geometry, &s.tri);
        // The indexes are shared with the source, never copied.
        EXPECT_EQ(ds.geometry->indexes, s.indexes.data());
        EXPECT_EQ(ds.geometry->numIndexes, 6);
        const vxDrawVert* out = Out(ds);
        for (int i = 0; i < 4; i++) {
            const vxDrawVert& in = s.verts[i];
            vxVec3 p = in.position;
            float st[2] = {in.texCoord.x, in.texCoord.y};
            if (kind == DEFORM_MOVE) {
                p.x += 2.5f;
            } else if (kind == DEFORM_EXPAND) {
                p += in.normal * 2.5f;
            } else {
                // Vertex 0 at (10,20,30) gives 0.03 + 0.14 + 0.33 = 0.5, times the domain 3 is
                // 1.5, plus 0.25 for the time offset is 1.75. The table is read there for s and
                // half a unit further on for t. The position stays as it was.
                const float phase = 3.0f * (0.003f * p.x + 0.007f * p.y + 0.011f * p.z) + 2.0f * 0.125f;
                st[0] += 2.5f * table.TableLookup(phase);
                st[1] += 2.5f * table.TableLookup(phase + 0.5f);
            }
            ExpectVec(out[i].position, p, "position", 1e-5f);
            EXPECT_NEAR(out[i].texCoord.x, st[0], 1e-5f);
            EXPECT_NEAR(out[i].texCoord.y, st[1], 1e-5f);
            // Unlit materials keep the source normals.
            ExpectVec(out[i].normal, in.normal, "normal", 1e-6f);
        }
        // The source is untouched.
        EXPECT_EQ(s.verts[0].position, vxVec3(10, 20, 30));
    }
}

TEST_F(DeformTest, SpritesFaceTheViewerAndReverseInMirrors) {
    // The viewer looks down +x, so left is +y and up +z; in a mirror left is -y.
    TestSurf s;
    s.AddQuad(vxVec3(5, 0, 0), vxVec3(7, 2, 0), vxVec3(5, 2, 2), vxVec3(3, 0, 2));
    // Four equal corners give a square of size zero, which must still produce its four vertices
    // and six indexes.
    s.AddQuad(vxVec3(1, 1, 1), vxVec3(1, 1, 1), vxVec3(1, 1, 1), vxVec3(1, 1, 1));
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(mirror);
        view.isMirror = mirror;
        drawSurf_t ds = Surface(s, DEFORM_SPRITE);
        R_DeformSurface(&ds);
        ASSERT_NE(ds.geometry, &s.tri);
        const vxDrawVert* out = Out(ds);
        for (int q = 0; q < 2; q++) {
            const vxDrawVert* in = &s.verts[q * 4];
            const vxVec3 mid = (in[0].position + in[1].position + in[2].position + in[3].position) * 0.25f;
            // The distance from the centre to a corner is half the diagonal, and 0.707 turns it
            // into half the side. Quad 0 has its centre at (5,1,1) and corner 0 about 1.414 away,
            // so r is about 1 and its first corner lands near (5,2,2) outside a mirror.
            const float r = 0.707f * (mid - in[0].position).Length();
            // Swapping left and right in a mirror reverses the winding of the square while the
            // index order stays the same.
            const vxVec3 left = vxVec3(0, mirror ? -1.0f : 1.0f, 0) * r;
            const vxVec3 up = vxVec3(0, 0, 1) * r;
            const vxVec3 want[4] = {mid + left + up, mid - left + up, mid - left - up, mid + left - up};
            const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k = 0; k < 4; k++) {
                ExpectVec(out[q * 4 + k].position, want[k], "corner");
                EXPECT_EQ(out[q * 4 + k].texCoord.x, st[k][0]);
                EXPECT_EQ(out[q * 4 + k].texCoord.y, st[k][1]);
            }
            const int want6[6] = {0, 1, 2, 0, 2, 3};
            for (int k = 0; k < 6; k++) {
                // Unlike the move kinds, sprites have their indexes checked by value, in a fixed
                // pattern per quad.
                EXPECT_EQ(ds.geometry->indexes[q * 6 + k], q * 4 + want6[k]);
            }
        }
        // The quad whose corners coincide collapses to its centre.
        ExpectVec(out[5].position, vxVec3(1, 1, 1), "collapsed", 1e-6f);
    }
}

TEST_F(DeformTest, LitSpritesGetNormalsTowardTheViewer) {
    // One stage that is not counted as ambient makes the material a lit one, which is what calls
    // for new normals.
    material.numStages = 1;
    material.numAmbientStages = 0;
    TestSurf s;
    s.AddQuad(vxVec3(5, 0, 0), vxVec3(7, 2, 0), vxVec3(5, 2, 2), vxVec3(3, 0, 2));
    drawSurf_t ds = Surface(s, DEFORM_SPRITE);
    R_DeformSurface(&ds);
    const vxDrawVert* out = Out(ds);
    for (int k = 0; k < 4; k++) {
        // The rebuilt square lies in the plane x = const, wound to face -x (toward the viewer).
        ExpectVec(out[k].normal, vxVec3(-1, 0, 0), "normal", 0.01f);
    }
    // No stage stands behind the count set above, so it goes back to zero before the material is
    // destroyed.
    material.numStages = 0;
}

TEST_F(DeformTest, BadSpriteAndTubeSurfacesAreRefused) {
    TestSurf oddVerts;
    oddVerts.AddTri(vxVec3(0, 0, 0), vxVec3(0, 1, 0), vxVec3(0, 1, 1));
    TestSurf oddIndexes;
    oddIndexes.AddQuad(vxVec3(0, 0, 0), vxVec3(0, 1, 0), vxVec3(0, 1, 1), vxVec3(0, 0, 1));
    // Four vertices are right for a quad, but three indexes are not six, so this surface passes
    // the vertex check and reaches the index check.
    oddIndexes.indexes.resize(3);
    const struct {
        TestSurf* surf;
        const char* message;
    } cases[] = {{&oddVerts, "R_AutospriteDeform: shader had odd vertex count"},
                 {&oddIndexes, "R_AutospriteDeform: autosprite had odd index count"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Cleared before both calls, so that exactly one warning or one error belongs to the
        // deform just run.
        testCommon.Reset();
        drawSurf_t ds = Surface(*c.surf, DEFORM_SPRITE);
        R_DeformSurface(&ds);
        EXPECT_EQ(ds.geometry, &c.surf->tri);
        ASSERT_EQ(testCommon.warnings.size(), 1u);
        EXPECT_NE(testCommon.warnings[0].find(c.message), std::string::npos) << testCommon.warnings[0];

        testCommon.Reset();
        // The same input is only warned about as a sprite but raises an error as a tube, with the
        // same message text. Calling Surface() again rebuilds the same tri, so the address
        // compared below still holds.
        ds = Surface(*c.surf, DEFORM_TUBE);
        EXPECT_THROW(R_DeformSurface(&ds), vxTestError);
        ASSERT_EQ(testCommon.errors.size(), 1u);
        EXPECT_NE(testCommon.errors[0].find(c.message), std::string::npos) << testCommon.errors[0];
        EXPECT_EQ(ds.geometry, &c.surf->tri);
    }
}

// The tube reference: each quad's two shortest edges turned around the line through their
// midpoints so that the quad faces the viewer.
TEST_F(DeformTest, TubesTurnAroundTheirLongAxis) {
    TestSurf s;
    // Long along z (length 10), short edges 2 wide along y, lying in the plane x = 0.
    s.AddQuad(vxVec3(0, -1, 0), vxVec3(0, 1, 0), vxVec3(0, 1, 10), vxVec3(0, -1, 10));
    // A square: every outer edge is 2 long, so the earliest two in edge order win.
    s.AddQuad(vxVec3(20, 0, 0), vxVec3(20, 2, 0), vxVec3(20, 2, 2), vxVec3(20, 0, 2));
    // The eye is now on the +x side, level with the middle of quad 0. That quad already faces it,
    // so its corners come out where they were and check the signs; quad 1 has to turn.
    view.renderView.viewOrigin.Set(50.0f, 0.0f, 5.0f);
    drawSurf_t ds = Surface(s, DEFORM_TUBE);
    R_DeformSurface(&ds);
    ASSERT_NE(ds.geometry, &s.tri);
    // Tubes get an index array of their own with the same contents, unlike the deforms that share
    // the source's.
    EXPECT_NE(ds.geometry->indexes, s.indexes.data());
    EXPECT_EQ(memcmp(ds.geometry->indexes, s.indexes.data(), 12 * sizeof(int32_t)), 0);
    const vxDrawVert* out = Out(ds);

    const vxVec3 eye(50.0f, 0.0f, 5.0f);
    // Quad 0: shortest edge (0,1) is vertices 0-1, second is entries (0,2) of triangle 2 = 3-0?
    // Edges by entry: (0,1)=v0-v1 len 2, (1,2)=v1-v2 len 10, (2,0)=v2-v0, (3,4)=v0-v2, (4,5)=v2-v3
    // len 2, (5,3)=v3-v0 len 10: shortest v0-v1, second v2-v3.
    {
        const vxVec3 mid0(0, 0, 0), mid1(0, 0, 10);
        const vxVec3 major = mid1 - mid0;
        // The long axis crossed with the line of sight gives the sideways direction. Here (0,0,10)
        // x (-50,0,-5) = (0,-500,0), normalized to (0,-1,0), so v0 stays at (0,-1,0). The unit
        // length needs no scaling because half of an edge 2 wide is 1.
        vxVec3 minor0 = major.Cross(mid0 - eye);
        minor0.Normalize();
        vxVec3 minor1 = major.Cross(mid1 - eye);
        minor1.Normalize();
        ExpectVec(out[0].position, mid0 + minor0, "v0");
        ExpectVec(out[1].position, mid0 - minor0, "v1");
        // The second short edge runs the opposite way round the quad, so its first vertex takes
        // the minus sign. With a plus sign the quad would cross itself.
        ExpectVec(out[2].position, mid1 - minor1, "v2");
        ExpectVec(out[3].position, mid1 + minor1, "v3");
        // The texture coordinates come with their vertices.
        EXPECT_EQ(out[2].texCoord.x, 1.0f);
        EXPECT_EQ(out[2].texCoord.y, 1.0f);
    }
    // Quad 1: (0,1) = v4-v5 is first; (1,2) = v5-v6 also 2 long becomes the second; the diagonal
    // and the later edges of equal length do not replace them. v7 is touched by neither.
    {
        const vxVec3 mid0(20, 1, 0), mid1(20, 2, 1);
        // These two edges meet at a corner, so the axis (0,1,1) runs diagonally across the square.
        const vxVec3 major = mid1 - mid0;
        vxVec3 minor0 = major.Cross(mid0 - eye);
        minor0.Normalize();
        vxVec3 minor1 = major.Cross(mid1 - eye);
        minor1.Normalize();
        ExpectVec(out[4].position, mid0 + minor0, "v4");
        // v5 ends the first edge and starts the second. The second is written later, so its value
        // is the one that remains.
        ExpectVec(out[5].position, mid1 - minor1, "v5 (first of the second edge)");
        ExpectVec(out[6].position, mid1 + minor1, "v6");
        ExpectVec(out[7].position, vxVec3(0, 0, 0), "v7 stays zero", 0.0f);
    }
}

TEST_F(DeformTest, EyeballsProjectTheirDiscsFromTheOtherIslands) {
    TestSurf s;
    AddDisc(s, 0.0f, 0.0f, 0.0f, 6);                                       // right eye
    AddDisc(s, 0.0f, 4.0f, 0.0f, 6);                                       // left eye
    s.AddTri(vxVec3(30, 2, 0), vxVec3(30, 2.5f, 0), vxVec3(30, 2, 0.5f));  // focus marker
    drawSurf_t ds = Surface(s, DEFORM_EYEBALL);
    testCommon.Reset();
    R_DeformSurface(&ds);
    ASSERT_NE(ds.geometry, &s.tri) << testCommon.printed;
    // The lone triangle is left out.
    ASSERT_EQ(ds.geometry->numIndexes, 36);
    EXPECT_EQ(memcmp(ds.geometry->indexes, s.indexes.data(), 36 * sizeof(int32_t)), 0);
    const vxDrawVert* out = Out(ds);

    vxBounds b[3];
    for (int i = 0; i < 3; i++) {
        b[i].Clear();
    }
    for (int t = 0; t < 13; t++) {
        // Triangles 0 to 5 are the first disc, 6 to 11 the second and 12 the marker, in the order
        // in which they were added.
        const int island = t < 6 ? 0 : (t < 12 ? 1 : 2);
        for (int k = 0; k < 3; k++) {
            b[island].AddPoint(s.verts[s.indexes[t * 3 + k]].position);
        }
    }
    // The centres are those of the bounding boxes, not vertex averages. The marker's is
    // (30,2.25,0.25).
    const vxVec3 mids[3] = {b[0].GetCenter(), b[1].GetCenter(), b[2].GetCenter()};
    // For each eye, "near" is the other eye and "far" the marker.
    for (int eye = 0; eye < 2; eye++) {
        const int near = 1 - eye;
        // Skips 18 indexes per disc; the first triangle alone gives the plane of a flat disc.
        const int32_t* nt = &s.indexes[near * 18];
        vxVec3 e1 = s.verts[nt[1]].position - s.verts[nt[0]].position;
        vxVec3 e2 = s.verts[nt[2]].position - s.verts[nt[0]].position;
        e1.Normalize();
        e2.Normalize();
        const vxVec3 n = e1.Cross(e2);
        vxVec3 d = mids[2] - mids[near];
        d.Normalize();
        const vxVec3 e = n.Cross(d);
        // What is left of the normal after removing its part along d. The marker stands off to the
        // side of both discs, so something is left; straight ahead of a disc, n and d would be
        // parallel and this axis would be zero.
        vxVec3 sAxis = n - d * (n * d);
        sAxis.Normalize();
        vxVec3 tAxis = e - d * (e * d);
        tAxis.Normalize();
        for (int v = eye * 7; v < eye * 7 + 7; v++) {
            const vxVec3 local = s.verts[v].position - mids[near];
            // Offsets are measured from the near island's centre, not from the centre of the disc
            // being textured. A vertex at that centre would get 0.5, the middle of the picture.
            EXPECT_NEAR(out[v].texCoord.x, local * sAxis + 0.5f, 1e-4f) << v;
            EXPECT_NEAR(out[v].texCoord.y, local * tAxis + 0.5f, 1e-4f) << v;
            ExpectVec(out[v].position, s.verts[v].position, "position", 0.0f);
        }
    }
}

TEST_F(DeformTest, EyeballLimitsAndTheirMessages) {
    TestSurf sixtyOne, sixty, twoIslands, bigIsland;
    for (int i = 0; i < 61; i++) {
        // A step of 3 between triangles 1 wide keeps them from touching, so each is an island by
        // itself.
        const float x = static_cast<float>(i) * 3.0f;
        (i < 60 ? sixty : sixtyOne).AddTri(vxVec3(x, 0, 0), vxVec3(x + 1, 0, 0), vxVec3(x, 1, 0));
        // For i below 60 both surfaces get the triangle, and the last pass adds one more to
        // sixtyOne alone. The two differ by exactly the triangle that crosses the limit.
        if (i < 60) {
            sixtyOne.AddTri(vxVec3(x, 0, 0), vxVec3(x + 1, 0, 0), vxVec3(x, 1, 0));
        }
    }
    AddDisc(twoIslands, 0, 0, 0, 5);
    AddDisc(twoIslands, 0, 5, 0, 5);
    // Three islands and 21 triangles pass both other checks, so the error must come from the 11
    // triangles in the first island.
    AddDisc(bigIsland, 0, 0, 0, 11);
    AddDisc(bigIsland, 0, 5, 0, 5);
    AddDisc(bigIsland, 0, 9, 0, 5);
    const struct {
        TestSurf* surf;
        const char* printed;
    } cases[] = {
        {&sixtyOne, "R_EyeballDeform: too many triangles in surface"},
        // Sixty are accepted by the count: sixty separate triangles fill all six islands.
        {&sixty, "R_EyeballDeform: 6 triangle islands\n"},
        {&twoIslands, "R_EyeballDeform: 2 triangle islands\n"},
    };
    ASSERT_EQ(sixtyOne.indexes.size(), 183u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        testCommon.Reset();
        drawSurf_t ds = Surface(*c.surf, DEFORM_EYEBALL);
        R_DeformSurface(&ds);
        EXPECT_EQ(ds.geometry, &c.surf->tri);
        // The whole printed text is compared, so a second message or a different line ending fails
        // too.
        EXPECT_EQ(testCommon.printed, c.printed);
        // Queued again, the message comes again.
        R_DeformSurface(&ds);
        EXPECT_EQ(testCommon.printed, std::string(c.printed) + c.printed);
    }
    testCommon.Reset();
    drawSurf_t ds = Surface(bigIsland, DEFORM_EYEBALL);
    EXPECT_THROW(R_DeformSurface(&ds), vxTestError);
    ASSERT_EQ(testCommon.errors.size(), 1u);
    EXPECT_NE(testCommon.errors[0].find("MAX_EYEBALL_TRIS"), std::string::npos);
}

// A stage that records what it was asked for and writes one quad at the particle's origin.
class RecordingStage : public vxParticleStage {
public:
    int QuadsPerParticle() const override { return 1; }
    int EmitParticle(vxParticleGen* g, vxDrawVert* verts) const override {
        // Copied at once, since g belongs to the caller. The copy holds the seeds as they are on
        // entry, which the test compares with its own.
        gens.push_back(*g);
        for (int k = 0; k < 4; k++) {
            verts[k] = Vert(g->origin.x, g->origin.y, g->origin.z);
            verts[k].position.x += static_cast<float>(k);
        }
        // The number of vertices written, which has to agree with one quad of four from
        // QuadsPerParticle().
        return 4;
    }
    // Mutable because EmitParticle is const. It grows until a test clears it, so tests that deform
    // more than once clear it first.
    mutable std::vector<vxParticleGen> gens;
};

class DeformParticleTest : public DeformTest {
protected:
    void SetUp() override {
        DeformTest::SetUp();
        stage.material = &stageMaterial;
        stage.particleCount = 8;
        stage.cycles = 0.0f;
        stage.cycleTimeMs = 1000;
        // With this value births are spread evenly over the cycle: eight particles in 1000 ms
        // start 125 ms apart.
        stage.bunching = 1.0f;
        stage.lifeTime = 1.0f;
        stage.timeOffset = 0.0f;
        stage.bounds = vxBounds(vxVec3(-1, -1, -1), vxVec3(1, 1, 1));
        // The stage is a fixture member and not the decl's own memory, so TearDown empties this
        // list before either is destroyed.
        decl.stages.Append(&stage);
        material.deformDecl = &decl;
        // Two right triangles in the z = 0 plane, areas 2048 and 6144: 8192 in all.
        s.AddTri(vxVec3(0, 0, 0), vxVec3(64, 0, 0), vxVec3(0, 64, 0));
        s.AddTri(vxVec3(100, 0, 0), vxVec3(196, 0, 0), vxVec3(100, 128, 0));
    }
    void TearDown() override {
        decl.stages.Clear();
        DeformTest::TearDown();
    }

    RecordingStage stage;
    vxMaterial stageMaterial;
    vxDeclParticle decl;
    TestSurf s;
};

TEST_F(DeformParticleTest, ParticlesAreEmittedFromTheTrianglesAndQueued) {
    for (deformKind_t kind : {DEFORM_PARTICLE, DEFORM_PARTICLE2}) {
        SCOPED_TRACE(static_cast<int>(kind));
        stage.gens.clear();
        // Empties the view's list, so that the surfaces counted below come from this pass.
        view.numSurfaces = 0;
        drawSurf_t ds = Surface(s, kind);
        R_DeformSurface(&ds);
        // The source surface is never replaced.
        EXPECT_EQ(ds.geometry, &s.tri);
        // By area the count scales with the area (8 x 8192 / 4096); otherwise 8 per triangle.
        const size_t want = 16;
        ASSERT_EQ(stage.gens.size(), want);
        // By area, the whole source makes one surface of 16 particles; otherwise each of the two
        // triangles makes its own surface of 8.
        const int surfaces = kind == DEFORM_PARTICLE ? 1 : 2;
        ASSERT_EQ(view.numSurfaces, surfaces);
        int perSurface = static_cast<int>(want) / surfaces;
        for (int i = 0; i < surfaces; i++) {
            const drawSurf_t* p = view.surfaces[i];
            EXPECT_EQ(p->material, &stageMaterial);
            EXPECT_EQ(p->viewEntity, &space);
            ASSERT_EQ(p->geometry->numVerts, perSurface * 4);
            ASSERT_EQ(p->geometry->numIndexes, perSurface * 6);
            // Particle quads keep their corners row by row, so the order differs from that of
            // AddQuad. The second quad is the one checked, as this also shows the offset of 4.
            const int want6[6] = {0, 2, 3, 0, 3, 1};
            for (int k = 0; k < 6; k++) {
                EXPECT_EQ(p->geometry->indexes[6 + k], 4 + want6[k]);
            }
            EXPECT_NE(p->geometry->ambientCache, nullptr);
        }
        // The reference: at 1000 ms with one-second cycles and lives, particle 0 starts its
        // second cycle and the others are still in their first.
        const int count = kind == DEFORM_PARTICLE ? 16 : 8;
        const float cumulative[2] = {0.0f, 2048.0f};
        for (size_t i = 0; i < stage.gens.size(); i++) {
            const vxParticleGen& g = stage.gens[i];
            const int index = static_cast<int>(i) % count;
            const int pass = static_cast<int>(i) / count;
            // Two random sequences, one for particles in the current cycle and one for those still
            // in the cycle before. Each is advanced index + 1 times, so a particle's seed depends
            // on its index and cycle alone.
            vxRandomGenerator stepping(1 << 10), stepping2(0);
            for (int k = 0; k <= index; k++) {
                stepping.RandomInt();
                stepping2.RandomInt();
            }
            // The birth time within the cycle, cut to whole milliseconds. With 8 particles, index
            // 3 is born at 375 and is 625 old, a life fraction of 0.625; with 16 it is born at
            // 187.
            const int bunch =
                static_cast<int>(1000.0f * (1.0f / static_cast<float>(count)) * static_cast<float>(index));
            const int age = 1000 - bunch;
            vxRandomGenerator seed = age / 1000 == 1 ? stepping : stepping2;
            const int inCycle = age % 1000;
            int tri = pass;
            if (kind == DEFORM_PARTICLE) {
                // Scales the draw to the total area, 8192. A draw of 10000 gives 2500, past the
                // 2048 of the first triangle, so the second is picked. The other kind must not
                // make this draw, or the weights after it would differ.
                const float pick = static_cast<float>(seed.RandomInt()) * (8192.0f / 32768.0f);
                tri = pick >= cumulative[1] ? 1 : 0;
            }
            // The order of the three draws matters: they weigh the first, second and third corner.
            const float f1 = seed.RandomFloat(), f2 = seed.RandomFloat(), f3 = seed.RandomFloat();
            // The small addition keeps the sum above zero even if all three draws are zero.
            const float sum = f1 + 0.0001f + f2 + f3;
            const vxVec3 want = s.verts[tri * 3].position * (f1 / sum) + s.verts[tri * 3 + 1].position * (f2 / sum) +
                                s.verts[tri * 3 + 2].position * (f3 / sum);
            SCOPED_TRACE(i);
            EXPECT_EQ(g.index, index);
            EXPECT_NEAR(g.lifeFraction, static_cast<float>(inCycle) * 0.001f, 1e-6f);
            EXPECT_NEAR(g.age, static_cast<float>(inCycle) * 0.001f, 1e-6f);
            ExpectVec(g.origin, want, "origin", 1e-3f);
            // Equal seeds show that the deform made exactly as many draws as the reference before
            // emitting; one more or fewer would differ here.
            EXPECT_EQ(g.seed.GetSeed(), seed.GetSeed());
            EXPECT_EQ(g.birthSeed.GetSeed(), seed.GetSeed());
            // The weights sum to just under one, so the interpolated normal is nearly unit.
            ExpectVec(g.axis[2], vxVec3(0, 0, 1), "normal");
            EXPECT_EQ(g.view, &view.renderView);
        }
    }
}

TEST_F(DeformParticleTest, CyclesStopTimeAndSkipSetting) {
    const struct {
        const char* what;
        float cycles;
        int time;
        float stopTime;  // entity shader parameter 8
        bool skip;
        size_t want;
    } cases[] = {
        {"endless", 0.0f, 5000, 0.0f, false, 8},
        // At 3200 ms every particle is in its third cycle: a two-cycle stage emits nothing.
        {"third cycle of two", 2.0f, 3200, 0.0f, false, 0},
        {"second cycle of two", 2.0f, 1500, 0.0f, false, 8},
        // Particle i was born 125 i ms ago, particle 0 a whole second ago: only those born
        // less than half a second ago are still emitted.
        {"stop after half a second", 0.0f, 1000, 0.5f, false, 3},
        {"r_skipParticles", 0.0f, 1000, 0.0f, true, 0},
    };
    vxRenderEntityLocal def;
    // The stop time is read from the entity, so one is attached here. It is a local object, and
    // the pointer is cleared at the end of the test.
    space.entity = &def;
    // One triangle: eight particles per cycle.
    s.indexes.resize(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stage.gens.clear();
        stage.cycles = c.cycles;
        view.renderView.time = c.time;
        def.parms.shaderParms[8] = c.stopTime;
        view.numSurfaces = 0;
        cvarSystem->SetCVarString("r_skipParticles", c.skip ? "1" : "0");
        drawSurf_t ds = Surface(s, DEFORM_PARTICLE2);
        R_DeformSurface(&ds);
        // In the stop case the three are particles 5, 6 and 7, aged 375, 250 and 125 ms. Particle
        // 4, exactly 500 ms old, is already left out.
        EXPECT_EQ(stage.gens.size(), c.want);
        // When no particle is emitted, no empty surface may be queued either.
        EXPECT_EQ(view.numSurfaces, c.want ? 1 : 0);
        for (const vxParticleGen& g : stage.gens) {
            EXPECT_EQ(g.entity, &def.parms);
        }
    }
    space.entity = nullptr;
}

}  // namespace
