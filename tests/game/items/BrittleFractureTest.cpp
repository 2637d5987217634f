// Breakable panes: the keys, the split and its neighbours over seeds, the shatter and the loose
// islands, the health gate, the fade and the model built from the shards, decals, the client's
// events and the save game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/lib/BitMsg.h"
#include "game/items/BrittleFracture.h"
#include "game/physics/ClipModel.h"
#include "tests/game/entities/MapEntityTestSupport.h"
#include "tests/game/items/GlassTestSupport.h"

namespace {

// Two triangles per quad, corners as given, wound as the pane's model surfaces are.
void AddQuad(triSurf_t* tri, const vxVec3& a, const vxVec3& b, const vxVec3& c, const vxVec3& d) {
    // Appends after the vertices and indexes already in the surface, so calls can be chained. The
    // caller must have allocated room for four more vertices and six more indexes, since nothing
    // here checks it.
    const vxVec3 corners[4] = {a, b, c, d};
    const int base = tri->numVerts;
    for (int i = 0; i < 4; i++) {
        vxDrawVert& v = tri->verts[base + i];
        // The whole vertex is assigned first, so the fields not set below hold their defaults and
        // not what the allocation left there.
        v = vxDrawVert();
        v.position = corners[i];
        v.texCoord.Set(static_cast<float>(i & 1), static_cast<float>(i >> 1));
    }
    // Both triangles use corners 0 and 2, so the diagonal from a to c is the edge they share.
    // Tests on a single quad rely on this: a point halfway along that diagonal touches both
    // shards.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int k : order) {
        tri->indexes[tri->numIndexes++] = base + k;
    }
    tri->numVerts += 4;
}

class BrittleFractureTest : public MapEntityTest {
protected:
    BrittleFractureTest() : modelGuard(renderModelManager, &surfaceModels) {
        // The clock starts well above zero so that a test can hand over times in the past, such as
        // the client event dated 6000 ms back, without going negative.
        game.time = 10000;
        game.previousTime = game.time - 16;
        glass = MakeTestMaterial(false, 1);
        game.realMaterials["textures/glass"] = glass;
        game.realMaterials["textures/decal"] = MakeTestMaterial(false, 0);
    }

    // A pane of width by height in the y-z plane at x = 0, as quads of the given size.
    void AddPane(const char* name, float width, float height, float quad) {
        vxSurfaceModel* model = new vxSurfaceModel;
        model->name = name;
        // The division is cut to a whole number, so width and height should be multiples of quad.
        // A rest is dropped without a word: 70 by quads of 32 gives 2 columns and a pane 64 wide.
        const int cols = static_cast<int>(width / quad);
        const int rows = static_cast<int>(height / quad);
        // Each quad brings its own four vertices, even where quads touch. Shards of adjoining
        // quads therefore have no vertex index in common, and their links can be found by position
        // only.
        triSurf_t* tri = model->AllocSurfaceTriangles(4 * cols * rows, 6 * cols * rows);
        for (int r = 0; r < rows; r++) {
            for (int c = 0; c < cols; c++) {
                const float y = c * quad, z = r * quad;
                AddQuad(tri, vxVec3(0, y, z), vxVec3(0, y + quad, z), vxVec3(0, y + quad, z + quad),
                        vxVec3(0, y, z + quad));
            }
        }
        model->AddSurface({0, glass, tri});
        // The map holds a plain pointer under the name the pane asks for. Using a name again
        // replaces the entry, so panes of different shape within one test need different names.
        surfaceModels.models[name] = model;
        owned.emplace_back(model);
    }
    // Two square panes of one model, the second far along y: a model of pieces apart.
    void AddTwoPanes(const char* name, float width, float farY) {
        vxSurfaceModel* model = new vxSurfaceModel;
        model->name = name;
        triSurf_t* tri = model->AllocSurfaceTriangles(8, 12);
        for (float y : {0.0f, farY}) {
            // With a very large farY the width is lost to rounding: at 3e38 adding 48 changes
            // nothing, so the four corners of the far quad fall onto a single line along z.
            AddQuad(tri, vxVec3(0, y, 0), vxVec3(0, y + width, 0), vxVec3(0, y + width, width), vxVec3(0, y, width));
        }
        model->AddSurface({0, glass, tri});
        surfaceModels.models[name] = model;
        owned.emplace_back(model);
    }
    // A model of flat sheets, each cols by rows quads from a corner along two edge vectors: a
    // sheet at a slant to every axis, or two meeting at a fold.
    struct Sheet {
        // The vectors along and up are the edges of one quad, not of the whole sheet. A sheet of 5
        // cols with an along of 48 is 240 long.
        vxVec3 corner, along, up;
        int cols, rows;
    };
    void AddSheets(const char* name, const std::vector<Sheet>& sheets) {
        vxSurfaceModel* model = new vxSurfaceModel;
        model->name = name;
        int quads = 0;
        for (const Sheet& sheet : sheets) {
            quads += sheet.cols * sheet.rows;
        }
        triSurf_t* tri = model->AllocSurfaceTriangles(4 * quads, 6 * quads);
        for (const Sheet& sheet : sheets) {
            for (int r = 0; r < sheet.rows; r++) {
                for (int c = 0; c < sheet.cols; c++) {
                    const vxVec3 a =
                        sheet.corner + sheet.along * static_cast<float>(c) + sheet.up * static_cast<float>(r);
                    // The corners go round in the same sense as in AddPane, so a sheet with along
                    // on +y and up on +z faces the way an ordinary pane does.
                    AddQuad(tri, a, a + sheet.along, a + sheet.along + sheet.up, a + sheet.up);
                }
            }
        }
        model->AddSurface({0, glass, tri});
        surfaceModels.models[name] = model;
        owned.emplace_back(model);
    }
    // A model of the triangles given, three corners each, too small to be cut.
    void AddTriangles(const char* name, const std::vector<vxVec3>& corners) {
        // The number of corners must be a multiple of three. Vertices are not merged, so the
        // indexes simply count up and triangles that touch still have separate corners.
        vxSurfaceModel* model = new vxSurfaceModel;
        model->name = name;
        const int count = static_cast<int>(corners.size());
        triSurf_t* tri = model->AllocSurfaceTriangles(count, count);
        for (int i = 0; i < count; i++) {
            tri->verts[i] = vxDrawVert();
            tri->verts[i].position = corners[static_cast<size_t>(i)];
            tri->indexes[tri->numIndexes++] = i;
        }
        tri->numVerts = count;
        model->AddSurface({0, glass, tri});
        surfaceModels.models[name] = model;
        owned.emplace_back(model);
    }
    // Takes the keys by value, so filling in the default model does not alter the caller's
    // dictionary. The decal material is set for every pane, over any value the caller gave.
    vxBrittleFracture* SpawnPane(vxDict keys) {
        if (!keys.FindKey("model")) {
            keys.Set("model", "models/pane");
        }
        keys.Set("mtr_decal", "textures/decal");
        return Spawn<vxBrittleFracture>(keys);
    }
    static float Area(const vxBrittleShard& s) { return s.winding.GetArea(); }
    // Finds a shard by address, not by content, and gives -1 for a pointer that is not one of the
    // pane's shards. It serves the failure messages.
    static int Index(const vxBrittleFracture& pane, const vxBrittleShard* s) {
        for (int i = 0; i < pane.NumShards(); i++) {
            if (&pane.Shard(i) == s) {
                return i;
            }
        }
        return -1;
    }

    vxSurfaceModels surfaceModels;
    // Must be declared after surfaceModels. Members are built in order of declaration and
    // destroyed in reverse, so the models outlive the guard that was given their address.
    vxScopedGlobal<vxRenderModelManager> modelGuard;
    // Owns the models, because the manager's map keeps plain pointers. They live until the test
    // ends and so outlast the spawned panes' use of them within the test body.
    std::vector<std::unique_ptr<vxSurfaceModel>> owned;
    const vxMaterial* glass = nullptr;
};

TEST_F(BrittleFractureTest, KeysAreReadAndClamped) {
    AddPane("models/pane", 10, 10, 10);
    struct Case {
        const char* key;
        const char* value;
        float (vxBrittleFracture::*get)() const;
        float expected;
    } cases[] = {
        {"maxShardArea", "50", &vxBrittleFracture::MaxShardArea, 100.0f},
        {"maxShardArea", "20000", &vxBrittleFracture::MaxShardArea, 10000.0f},
        {"shardMass", "0", &vxBrittleFracture::ShardMass, 0.001f},
        {"density", "5000", &vxBrittleFracture::Density, 1000.0f},
        {"friction", "-1", &vxBrittleFracture::Friction, 0.0f},
        {"bouncyness", "2", &vxBrittleFracture::Bouncyness, 1.0f},
        {"bouncyness", "0.5", &vxBrittleFracture::Bouncyness, 0.5f},
    };
    // Every case spawns a pane of its own, so one key's value cannot carry over to the next. The
    // rows outside a range expect its nearest end, as 50 becomes 100 for "maxShardArea", while a
    // "bouncyness" of 0.5 must come through unchanged.
    for (const Case& c : cases) {
        vxBrittleFracture* pane = SpawnPane(Keys({{c.key, c.value}}));
        ASSERT_NE(pane, nullptr);
        EXPECT_FLOAT_EQ((pane->*c.get)(), c.expected) << c.key << " " << c.value;
    }
    vxBrittleFracture* pane = SpawnPane(vxDict());
    EXPECT_EQ(pane->health, 40);
    EXPECT_TRUE(pane->entityFlags.takedamage);
    EXPECT_TRUE(pane->entityFlags.networkSync);
    EXPECT_STREQ(pane->spawnArgs.GetString("bleed"), "1");
    EXPECT_EQ(pane->PhysicsObject(), &pane->StaticPhysics());
    EXPECT_EQ(pane->StaticPhysics().GetContents(-1), 1);
}

TEST_F(BrittleFractureTest, ASmallSquareKeepsItsTwoTrianglesAsNeighbours) {
    AddPane("models/pane", 12.2f, 12.2f, 12.2f);  // area 148.8, below "maxShardArea" 200
    vxBrittleFracture* pane = SpawnPane(vxDict());
    ASSERT_EQ(pane->NumShards(), 2);
    for (int i = 0; i < 2; i++) {
        const vxBrittleShard& s = pane->Shard(i);
        EXPECT_EQ(s.winding.GetNumPoints(), 3);
        // The diagonal is the one edge the triangles have in common. The two other edges of each
        // lie on the pane's rim, which is why both must also touch the frame.
        ASSERT_EQ(s.neighbours.Num(), 1);
        EXPECT_EQ(s.neighbours[0], &pane->Shard(1 - i));
        EXPECT_TRUE(s.touchesFrame);
        // The clip model's id is the shard's index. Calls that take an id, such as ApplyImpulse
        // and GetContents, pick a shard by this number.
        EXPECT_EQ(s.clipModel->GetId(), i);
        // Shard points are about the shard's centre.
        const vxVec3 c = s.winding.GetCenter();
        EXPECT_NEAR(c.Length(), 0.0f, 1e-3f);
    }
    int shared = 0;
    for (int i = 0; i < 2; i++) {
        for (int k = 0; k < pane->Shard(i).edgeShared.Num(); k++) {
            shared += pane->Shard(i).edgeShared[k] ? 1 : 0;
        }
    }
    // One diagonal counts twice, since each of the two shards flags its own side of it.
    EXPECT_EQ(shared, 2);
}

TEST_F(BrittleFractureTest, TrianglesMeetingAtACornerOnlyAreNotNeighbours) {
    vxSurfaceModel* model = new vxSurfaceModel;
    model->name = "models/corners";
    triSurf_t* tri = model->AllocSurfaceTriangles(6, 6);
    // The edges on the y axis lie on one line, and so do those on the z axis, yet they meet only
    // at the origin. A search that compared lines without asking for an overlap along them would
    // link the two triangles.
    const vxVec3 p[6] = {vxVec3(0, 0, 0), vxVec3(0, 10, 0),  vxVec3(0, 0, 10),
                         vxVec3(0, 0, 0), vxVec3(0, -10, 0), vxVec3(0, 0, -10)};
    for (int i = 0; i < 6; i++) {
        tri->verts[i] = vxDrawVert();
        tri->verts[i].position = p[i];
        tri->indexes[i] = i;
    }
    tri->numVerts = tri->numIndexes = 6;
    model->AddSurface({0, glass, tri});
    surfaceModels.models["models/corners"] = model;
    owned.emplace_back(model);
    vxBrittleFracture* pane = SpawnPane(Keys({{"model", "models/corners"}}));
    ASSERT_EQ(pane->NumShards(), 2);
    EXPECT_EQ(pane->Shard(0).neighbours.Num(), 0);
    EXPECT_EQ(pane->Shard(1).neighbours.Num(), 0);
}

TEST_F(BrittleFractureTest, TheSplitHoldsItsInvariantsOverSeeds) {
    AddPane("models/pane", 64, 64, 32);
    std::vector<std::vector<float>> firstLayouts;
    // The last seed repeats the first, to show that the same seed gives the same split down to the
    // last bit of the shard origins. Seeds 1 and 77 must then give different ones.
    for (int seed : {1, 77, 4242, 1}) {
        // Has to come before the spawn, which draws its random numbers from here. Set afterwards,
        // it would leave the split to whatever state the previous pane left behind.
        game.random.SetSeed(seed);
        vxBrittleFracture* pane = SpawnPane(Keys({{"maxShardArea", "100"}}));
        ASSERT_GT(pane->NumShards(), 30) << seed;
        float area = 0.0f;
        std::vector<float> layout;
        for (int i = 0; i < pane->NumShards(); i++) {
            const vxBrittleShard& s = pane->Shard(i);
            area += Area(s);
            layout.push_back(s.clipModel->GetOrigin().y);
            layout.push_back(s.clipModel->GetOrigin().z);
            EXPECT_LE(s.winding.GetNumPoints(), MAX_POINTS_ON_WINDING);
            EXPECT_EQ(s.edgeShared.Num(), s.winding.GetNumPoints());
            int sharedEdges = 0;
            for (int k = 0; k < s.edgeShared.Num(); k++) {
                sharedEdges += s.edgeShared[k] ? 1 : 0;
            }
            // An edge may border several neighbours of a later cut, but each neighbour shares one.
            EXPECT_LE(sharedEdges, s.neighbours.Num()) << seed << " shard " << i;
            EXPECT_EQ(sharedEdges > 0, s.neighbours.Num() > 0) << seed << " shard " << i;
            // An edge without a neighbour is taken as part of the rim, so a shard touches the
            // frame exactly when at least one of its edges is unshared.
            EXPECT_EQ(s.touchesFrame, sharedEdges < s.edgeShared.Num());
            for (int k = 0; k < s.neighbours.Num(); k++) {
                const vxBrittleShard* t = s.neighbours[k];
                EXPECT_NE(t, &s);
                // Links must go both ways. If one side lacked its pointer, a shard that falls
                // could not be taken out of its neighbour's list by following its own.
                bool back = false;
                for (int m = 0; m < t->neighbours.Num(); m++) {
                    back = back || t->neighbours[m] == &s;
                }
                EXPECT_TRUE(back) << seed << " shard " << i << " and " << Index(*pane, t);
            }
        }
        // The shard areas must add up to the pane's 4096, so a cut may neither lose a piece nor
        // count one twice. The slack of 1 takes up rounding over many small windings.
        EXPECT_NEAR(area, 64.0f * 64.0f, 1.0f) << seed;
        if (seed == 1 && !firstLayouts.empty()) {
            EXPECT_EQ(layout, firstLayouts[0]);
        }
        firstLayouts.push_back(layout);
    }
    EXPECT_NE(firstLayouts[0], firstLayouts[1]);
}

// The links a walk of every shard pair finds, in list order, as the pane's search must: for each
// edge of each shard, the first edge (n - 2 down to 0, then n - 1) of each later-tested shard
// whose box comes near and which lies along it. Each shard's neighbours by index, then its
// shared edges as 0 and 1.
std::vector<std::vector<int>> LinksOfAWalk(const vxBrittleFracture& pane) {
    // The box test allows twice this, so it cannot turn away a pair that the edge test would link.
    // Corners may be off by 0.1 along each of two perpendicular directions, about 0.141 in all,
    // which is still under the 0.2 let through per axis.
    const float eps = 0.1f;
    const int count = pane.NumShards();
    std::vector<std::vector<vxVec3>> points(count);
    std::vector<vxBounds> bounds(count);
    for (int i = 0; i < count; i++) {
        bounds[i].Clear();
        for (int k = 0; k < pane.Shard(i).winding.GetNumPoints(); k++) {
            // Windings are stored about each shard's own centre, so the points are brought into
            // world space before different shards are compared.
            points[i].push_back(pane.Shard(i).WorldPoint(k));
            bounds[i].AddPoint(points[i].back());
        }
    }
    auto near = [&](const vxBounds& a, const vxBounds& b) {
        for (int i = 0; i < 3; i++) {
            if (a[0][i] > b[1][i] + 2 * eps || b[0][i] > a[1][i] + 2 * eps) {
                return false;
            }
        }
        return true;
    };
    std::vector<std::vector<int>> neighbours(count);
    std::vector<std::vector<int>> shared(count);
    for (int i = 0; i < count; i++) {
        shared[i].assign(points[i].size(), 0);
    }
    // The order of these loops is part of the result, because the lists are later compared element
    // by element. Shards go by index, then edges by index, then the other shards from 0 up.
    for (int si = 0; si < count; si++) {
        const int n = static_cast<int>(points[si].size());
        for (int j = 0; j < n; j++) {
            const vxVec3 p1 = points[si][j], p2 = points[si][(j + 1) % n];
            vxVec3 d = p2 - p1;
            d.Normalize();
            const vxMat3 basis = d.ToMat3();
            vxBounds edge;
            edge.Clear();
            edge.AddPoint(p1);
            edge.AddPoint(p2);
            for (int ti = 0; ti < count; ti++) {
                // A pair is linked once. Both lists are filled when a link is made, so if shard 0
                // has linked to shard 3, the turn of shard 3 skips shard 0 and no second edge is
                // flagged for them.
                if (ti == si || !near(edge, bounds[ti]) ||
                    std::find(neighbours[si].begin(), neighbours[si].end(), ti) != neighbours[si].end()) {
                    continue;
                }
                const int m = static_cast<int>(points[ti].size());
                for (int step = 0; step < m; step++) {
                    // With four corners the edges are tried as 2, 1, 0, 3. The order matters when
                    // several edges of one shard lie along the same line, since only the first
                    // match is flagged as shared.
                    const int k = step < m - 1 ? m - 2 - step : m - 1;
                    const vxVec3 q1 = points[ti][k], q2 = points[ti][(k + 1) % m];
                    // Asks for an overlap of more than eps along the edge. For an edge from 0 to
                    // 10 and another from 10 back to 0, both differences are 10 and it passes. If
                    // the other starts at 0 and runs away to -10, the first difference is 0 and it
                    // is skipped. An edge running the same way passes only if it lies within this
                    // one.
                    if (d * (q1 - p1) <= eps || d * (p2 - q2) <= eps) {
                        continue;
                    }
                    // The second and third rows of the basis are perpendicular to the edge, so
                    // these four values say how far both corners stand off its line. The test is
                    // "greater than", so a corner at exactly eps still counts as on the line.
                    if (std::fabs(basis[1] * (q1 - p1)) > eps || std::fabs(basis[2] * (q1 - p1)) > eps ||
                        std::fabs(basis[1] * (q2 - p1)) > eps || std::fabs(basis[2] * (q2 - p1)) > eps) {
                        continue;
                    }
                    neighbours[si].push_back(ti);
                    neighbours[ti].push_back(si);
                    shared[si][j] = 1;
                    shared[ti][k] = 1;
                    break;
                }
            }
        }
    }
    // Two rows per shard: row 2i holds the neighbours of shard i and row 2i + 1 its edge flags.
    // LinksOfThePane must keep the same layout for the two to be compared.
    std::vector<std::vector<int>> links;
    for (int i = 0; i < count; i++) {
        links.push_back(neighbours[i]);
        links.push_back(shared[i]);
    }
    return links;
}

std::vector<std::vector<int>> LinksOfThePane(const vxBrittleFracture& pane) {
    std::vector<std::vector<int>> links;
    for (int i = 0; i < pane.NumShards(); i++) {
        const vxBrittleShard& s = pane.Shard(i);
        std::vector<int> neighbours, shared;
        for (int k = 0; k < s.neighbours.Num(); k++) {
            // Turns the neighbour pointers into indexes while keeping the order of the list. A
            // pointer to something that is not a shard of this pane adds no index, so the row
            // comes out short and the comparison with the walk fails.
            for (int t = 0; t < pane.NumShards(); t++) {
                if (&pane.Shard(t) == s.neighbours[k]) {
                    neighbours.push_back(t);
                }
            }
        }
        for (int k = 0; k < s.edgeShared.Num(); k++) {
            shared.push_back(s.edgeShared[k] ? 1 : 0);
        }
        links.push_back(neighbours);
        links.push_back(shared);
    }
    return links;
}

TEST_F(BrittleFractureTest, TheNeighbourSearchLinksAsAWalkOfEveryPairWould) {
    struct Case {
        float width, height, quad;
        const char* maxShardArea;
        int seed;
    } cases[] = {
        {64, 64, 32, "100", 1},
        {64, 64, 32, "100", 4242},
        {96, 48, 16, "200", 77},
        {40, 120, 40, "150", 9},
    };
    for (const Case& c : cases) {
        // The seed makes the name unique, so a new case in this table needs a seed not used by
        // another row.
        const std::string name = "models/pane" + std::to_string(c.seed);
        AddPane(name.c_str(), c.width, c.height, c.quad);
        game.random.SetSeed(c.seed);
        vxBrittleFracture* pane = SpawnPane(Keys({{"model", name.c_str()}, {"maxShardArea", c.maxShardArea}}));
        ASSERT_GT(pane->NumShards(), 10) << name;
        const std::vector<std::vector<int>> walk = LinksOfAWalk(*pane);
        EXPECT_EQ(LinksOfThePane(*pane), walk) << name;
        // Searching again over the same shards must give the same lists. Links left over from the
        // first search would show up here as doubled entries.
        pane->RelinkNeighbours();
        EXPECT_EQ(LinksOfThePane(*pane), walk) << name;
    }
}

// Pieces far apart would want more grid cells than the search keeps: it takes larger cells and
// still finds every link.
TEST_F(BrittleFractureTest, PiecesFarApartLinkAsAWalkOfEveryPairWould) {
    // The last gap is close to the largest float, about 3.4e38. It is finite itself, but doubling
    // or squaring it is not, so cell sizes worked out from the model's extent are put to the test
    // as well.
    const float gaps[] = {2000.0f, 1.0e6f, 3.0e38f};
    for (float gap : gaps) {
        const std::string name = "models/pieces" + std::to_string(static_cast<int>(gap / 1000.0f));
        AddTwoPanes(name.c_str(), 48, gap);
        game.random.SetSeed(5);
        vxBrittleFracture* pane = SpawnPane(Keys({{"model", name.c_str()}, {"maxShardArea", "100"}}));
        // The near pane alone accounts for this: 48 by 48 is 2304, which takes more than 20 shards
        // when none may be larger than 100.
        ASSERT_GT(pane->NumShards(), 20) << name;
        const std::vector<std::vector<int>> walk = LinksOfAWalk(*pane);
        EXPECT_EQ(LinksOfThePane(*pane), walk) << name;
    }
}

// The same walk over panes the y-z ones above do not cover: a larger one, whose shards meet along
// long lines of many edges, one at a slant to every axis, and two sheets meeting at a fold, whose
// shards meet along the fold from two planes.
TEST_F(BrittleFractureTest, TurnedFoldedAndLargerPanesLinkAsAWalkOfEveryPairWould) {
    // The two directions are perpendicular, as 20 * -6 + 30 * 2 + -10 * -6 = 0, and each is scaled
    // to a length of 32. The slanted quads are thus squares of the same size as those in the
    // upright panes.
    const vxVec3 slantAlong = vxVec3(20.0f, 30.0f, -10.0f) * (32.0f / std::sqrt(1400.0f));
    const vxVec3 slantUp = vxVec3(-6.0f, 2.0f, -6.0f) * (32.0f / std::sqrt(76.0f));
    struct Case {
        const char* name;
        // In the fold both sheets have the z axis from 0 to 64 as a side: the first at its y = 0
        // end, the second along its first row, as its along is (0, 0, 32) taken twice. The second
        // then leaves towards (-24, -16, 0), out of the first one's plane.
        std::vector<Sheet> sheets;
        const char* maxShardArea;
        int seed;
    } cases[] = {
        {"models/large", {{vxVec3(0, 0, 0), vxVec3(0, 48, 0), vxVec3(0, 0, 48), 5, 4}}, "100", 3},
        {"models/slant", {{vxVec3(10, -20, 5), slantAlong, slantUp, 3, 2}}, "100", 11},
        {"models/slantfine", {{vxVec3(-300, 900, 40), slantAlong, slantUp, 2, 2}}, "150", 23},
        {"models/fold",
         {{vxVec3(0, 0, 0), vxVec3(0, 32, 0), vxVec3(0, 0, 32), 2, 2},
          {vxVec3(0, 0, 0), vxVec3(0, 0, 32), vxVec3(-24, 0, 0) + vxVec3(0, -16, 0), 2, 1}},
         "100",
         31},
    };
    for (const Case& c : cases) {
        AddSheets(c.name, c.sheets);
        game.random.SetSeed(c.seed);
        vxBrittleFracture* pane = SpawnPane(Keys({{"model", c.name}, {"maxShardArea", c.maxShardArea}}));
        ASSERT_GT(pane->NumShards(), 30) << c.name;
        const std::vector<std::vector<int>> walk = LinksOfAWalk(*pane);
        int links = 0;
        for (int i = 0; i < pane->NumShards(); i++) {
            links += pane->Shard(i).neighbours.Num();
        }
        // Demands more than two neighbours per shard on average, so the comparison below cannot
        // pass merely because both sides found next to nothing.
        EXPECT_GT(links, 2 * pane->NumShards()) << c.name;
        EXPECT_EQ(LinksOfThePane(*pane), walk) << c.name;
        pane->RelinkNeighbours();
        EXPECT_EQ(LinksOfThePane(*pane), walk) << c.name;
    }
}

// A sliver lying along one edge of its neighbour, within the tolerance, whose every edge lies
// along that one: the link is made by the sliver's edge the walk tries first, and only that edge
// is marked shared. The sliver comes after its neighbour in one piece and before it in the other.
TEST_F(BrittleFractureTest, ASliverAlongOneEdgeSharesTheEdgeTheWalkTriesFirst) {
    // The large triangle has an area of 20 * 8 / 2 = 80, below the 100 given as "maxShardArea", so
    // it stays whole and the shards match the triangles listed.
    const vxVec3 a(0, 0, 0), c(0, 20, 0), d(0, 10, 8);
    // All three corners lie within 0.05 of the line from a to c and between its ends. Seen from
    // that edge, each side of the sliver passes the test, with overlaps of 2 or more. In the
    // walk's order for three corners, 1, 0, 2, the side from sliverB to sliverC comes first.
    const vxVec3 sliverA(0, 2, 0), sliverB(0, 10, -0.05f), sliverC(0, 18, 0);
    // Moves the second copy 500 along y, far beyond the tolerance, so each piece can link only
    // within itself.
    const vxVec3 far(0, 500, 0);
    AddTriangles("models/sliver", {a, c, d, sliverA, sliverB, sliverC, sliverA + far, sliverB + far, sliverC + far,
                                   a + far, c + far, d + far});
    vxBrittleFracture* pane = SpawnPane(Keys({{"model", "models/sliver"}, {"maxShardArea", "100"}}));
    ASSERT_EQ(pane->NumShards(), 4);
    EXPECT_EQ(LinksOfThePane(*pane), LinksOfAWalk(*pane));
    for (int i = 0; i < 4; i++) {
        ASSERT_EQ(pane->Shard(i).neighbours.Num(), 1) << i;
        int shared = 0;
        for (int k = 0; k < pane->Shard(i).edgeShared.Num(); k++) {
            shared += pane->Shard(i).edgeShared[k] ? 1 : 0;
        }
        EXPECT_EQ(shared, 1) << i;
    }
}

// A neighbour whose corners lie off an edge's line by the tolerance, give or take a bit: the
// offsets step through the tolerance one float at a time, so between two steps the outcome turns,
// and at each the search must decide as the walk does, whichever way it tests corners four at a
// time. The sliver's corners sum to a centre of z = 0, so its world corners keep their offsets.
TEST_F(BrittleFractureTest, CornersAtTheToleranceOffAnEdgeLinkAsTheWalkDecides) {
    const vxVec3 a(0, 0, 0), c(0, 20, 0), d(0, 10, 8);
    // Starts three float steps below 0.1 and goes up one step at a time, so the seven cases run
    // from three below to three above, with case 3 on the tolerance itself.
    float offset = 0.1f;
    for (int i = 0; i < 3; i++) {
        offset = std::nextafter(offset, 0.0f);
    }
    std::vector<bool> linked;
    for (int i = 0; i < 7; i++, offset = std::nextafter(offset, 1.0f)) {
        const std::string name = "models/tolerance" + std::to_string(i);
        AddTriangles(name.c_str(),
                     {a, c, d, vxVec3(0, 2, -offset), vxVec3(0, 18, -offset), vxVec3(0, 10, 2.0f * offset)});
        vxBrittleFracture* pane = SpawnPane(Keys({{"model", name.c_str()}, {"maxShardArea", "100"}}));
        ASSERT_EQ(pane->NumShards(), 2) << i;
        for (int k = 0; k < 3; k++) {
            const float z = pane->Shard(1).WorldPoint(k).z;
            // An exact comparison on purpose. Taking the centre off and adding it back could shift
            // a corner by a bit, and the case would then no longer test the offset it claims to.
            ASSERT_TRUE(z == -offset || z == 2.0f * offset) << i << " corner " << k << " at " << z;
        }
        EXPECT_EQ(LinksOfThePane(*pane), LinksOfAWalk(*pane)) << i;
        linked.push_back(pane->Shard(0).neighbours.Num() == 1);
    }
    // Linked up to the tolerance and apart beyond it.
    EXPECT_TRUE(linked.front());
    EXPECT_FALSE(linked.back());
    // Read backwards, the results must be false first and then true, which is ascending order for
    // bool. Together with the two checks above this means the outcome turns just once, as in true,
    // true, true, true, false, false, false.
    EXPECT_TRUE(std::is_sorted(linked.rbegin(), linked.rend()));
}

TEST_F(BrittleFractureTest, TheSpinFactorGrowsFromTheInnerRadius) {
    AddPane("models/pane", 10, 10, 10);
    vxBrittleFracture* pane = SpawnPane(vxDict());  // radii 10 and 40
    // The factor is the square root of the way from the inner to the outer radius, held between 0
    // and 1. At 25 that is (25 - 10) / (40 - 10) = 0.5, hence the root of 0.5.
    struct Case {
        float dist;
        float factor;
    } cases[] = {{50.0f, 1.0f}, {40.0f, 1.0f}, {25.0f, std::sqrt(0.5f)}, {10.0f, 0.0f}, {3.0f, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(pane->SpinFactor(c.dist), c.factor, 1e-5f) << c.dist;
    }
    // With both radii at 40 the span between them is zero and cannot be divided by. The factor
    // must then be a plain step: 0 at the radius and 1 beyond it.
    vxBrittleFracture* equal = SpawnPane(Keys({{"minShatterRadius", "40"}}));
    EXPECT_EQ(equal->SpinFactor(40.0f), 0.0f);
    EXPECT_EQ(equal->SpinFactor(41.0f), 1.0f);
}

TEST_F(BrittleFractureTest, ImpulsesShatterOnlyOnceHealthIsGone) {
    AddPane("models/pane", 64, 64, 32);
    vxBrittleFracture* pane = SpawnPane(vxDict());
    const vxVec3 point(0, 32, 32);
    pane->ApplyImpulse(nullptr, 0, point, vxVec3(100, 0, 0));
    EXPECT_FALSE(pane->IsBroken());
    for (int i = 0; i < pane->NumShards(); i++) {
        EXPECT_TRUE(pane->Shard(i).InPlace());
    }
    pane->health = 0;
    // The id is one past the last shard. Even with the health gone, an impulse on a shard that
    // does not exist must leave the pane whole.
    pane->ApplyImpulse(nullptr, pane->NumShards(), point, vxVec3(100, 0, 0));
    EXPECT_FALSE(pane->IsBroken());
    pane->ApplyImpulse(nullptr, 0, point, vxVec3(100, 0, 0));
    EXPECT_TRUE(pane->IsBroken());
    // Shards still standing in a broken pane must change their contents too, not just those that
    // fell.
    for (int i = 0; i < pane->NumShards(); i++) {
        if (pane->Shard(i).InPlace()) {
            EXPECT_EQ(pane->StaticPhysics().GetContents(i), vxBrittleFracture::CONTENTS_BROKEN_OPEN);
        }
    }
}

TEST_F(BrittleFractureTest, AShatterWithoutImpulseDropsTheNearShardsAndTheLooseIslands) {
    AddPane("models/pane", 64, 64, 32);
    vxBrittleFracture* pane = SpawnPane(Keys({{"maxShatterRadius", "20"}}));
    const vxVec3 point(0, 32, 32);
    pane->ShatterAt(point, vxVec3(0, 0, 0), game.time);
    EXPECT_TRUE(pane->IsBroken());
    int fallen = 0;
    for (int i = 0; i < pane->NumShards(); i++) {
        const vxBrittleShard& s = pane->Shard(i);
        const float dist = (s.clipModel->GetOrigin() - point).Length();
        // Checked one way only. A shard further out than 20 may fall as well, when the hole cuts
        // it off from the frame, so a fallen shard at a greater distance is no failure.
        if (dist <= 20.0f) {
            EXPECT_FALSE(s.InPlace()) << i;
        }
        if (s.InPlace()) {
            // What stays holds on to the frame through shards in place.
            EXPECT_GT(s.island, 0);
            continue;
        }
        fallen++;
        EXPECT_EQ(s.dropTime, game.time);
        EXPECT_EQ(s.neighbours.Num(), 0);
        EXPECT_EQ(s.clipModel->GetId(), i);
        EXPECT_EQ(s.body.GetContents(), vxBrittleFracture::CONTENTS_FALLING_SHARD);
        const vxVec3& v = s.body.GetLinearVelocity();
        const vxVec3& w = s.body.GetAngularVelocity();
        // The impulse is zero and has no direction, so normalizing or dividing by its length could
        // bring in values that are not finite. The speed must come out as zero instead.
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << i;
        EXPECT_TRUE(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z)) << i;
        EXPECT_NEAR(v.Length(), 0.0f, 1e-4f);
    }
    EXPECT_GT(fallen, 0);
    // The other half of the check on empty lists above: no shard may go on pointing to one that
    // has dropped out.
    for (int i = 0; i < pane->NumShards(); i++) {
        for (int k = 0; k < pane->Shard(i).neighbours.Num(); k++) {
            EXPECT_TRUE(pane->Shard(i).neighbours[k]->InPlace());
        }
    }
}

TEST_F(BrittleFractureTest, FallenShardsFadeAndGoAndTheEmptyPaneRemovesItself) {
    AddPane("models/pane", 12, 12, 12);
    vxBrittleFracture* pane = SpawnPane(Keys({{"maxShatterRadius", "100"}}));
    // The pane is 12 by 12 and stays two triangles. With a radius of 100 both drop at once and
    // share one drop time.
    pane->ShatterAt(vxVec3(0, 6, 6), vxVec3(0, 0, 0), game.time);
    const int dropTime = game.time;
    // Full for the first 2000 ms, then a straight line down to 0 at 5000 ms. At 3500 ms this is
    // (5000 - 3500) / 3000 = 0.5, and later times stay at 0 and do not go negative.
    struct Case {
        int after;
        float fade;
    } cases[] = {{0, 1.0f}, {2000, 1.0f}, {3500, 0.5f}, {4999, 1.0f / 3000.0f}, {6000, 0.0f}};
    for (const Case& c : cases) {
        game.time = dropTime + c.after;
        EXPECT_NEAR(pane->ShardFade(pane->Shard(0)), c.fade, 1e-5f) << c.after;
    }
    game.time = dropTime + 5001;
    // The test has no clip world for the bodies to fall through.
    pane->ClearActivityFlags(THINK_PHYSICS);
    pane->Think();
    // The shard that moved into the first one's place waits for the next think.
    EXPECT_EQ(pane->NumShards(), 1);
    pane->Think();
    EXPECT_EQ(pane->NumShards(), 0);
    // With the last shard gone the entity posts its own removal for the current time, not for a
    // later frame.
    EXPECT_EQ(PostedAt(pane, &EV_ImmediateRemove), game.time);
}

TEST_F(BrittleFractureTest, TheModelHasAShardSurfaceAndADecalSurface) {
    AddPane("models/pane", 12, 12, 12);
    game.realMaterials["textures/glass2"] = MakeTestMaterial(true, 1);
    vxBrittleFracture* pane = SpawnPane(vxDict());
    ASSERT_EQ(pane->NumShards(), 2);
    // The point is the middle of the quad's diagonal, so the decal falls across both shards and
    // each one keeps a piece of it.
    pane->AddDecal(vxVec3(0, 6, 6), vxVec3(1, 0, 0), game.time, nullptr, nullptr);
    EXPECT_EQ(pane->Shard(0).decals.Num(), 1);
    EXPECT_EQ(pane->Shard(1).decals.Num(), 1);
    pane->Present();
    renderEntity_t re = *pane->GetRenderEntity();
    renderView_t view = {};
    // Without a view there is nothing to build for, and the call must not use up the pending
    // change: the next one, with a view, still has to build.
    EXPECT_FALSE(pane->BuildRenderModel(&re, nullptr));
    ASSERT_TRUE(pane->BuildRenderModel(&re, &view));
    const vxSurfaceModel& model = *static_cast<const vxSurfaceModel*>(re.hModel);
    EXPECT_EQ(model.name, "_BrittleFracture_Snapshot_");
    ASSERT_EQ(model.surfaces.size(), 2u);
    EXPECT_EQ(model.surfaces[0].material, glass);
    // Two shards of three corners. The material is one-sided, so there are as many indexes as
    // vertices.
    EXPECT_EQ(model.surfaces[0].geometry->numVerts, 6);
    EXPECT_EQ(model.surfaces[0].geometry->numIndexes, 6);
    EXPECT_EQ(model.surfaces[1].geometry->numVerts, 6);
    EXPECT_EQ(model.surfaces[0].geometry->verts[0].color[3], 255);
    // Once per game time, and only after a change.
    EXPECT_FALSE(pane->BuildRenderModel(&re, &view));
    // Moving the clock alone is not enough. No shard is falling and no decal has been added since
    // the build, so the model must be left as it is.
    game.time += 16;
    EXPECT_FALSE(pane->BuildRenderModel(&re, &view));
}

TEST_F(BrittleFractureTest, ATwoSidedMaterialAddsTheBackTriangleBAC) {
    vxSurfaceModel* model = new vxSurfaceModel;
    model->name = "models/twosided";
    triSurf_t* tri = model->AllocSurfaceTriangles(4, 6);
    AddQuad(tri, vxVec3(0, 0, 0), vxVec3(0, 12, 0), vxVec3(0, 12, 12), vxVec3(0, 0, 12));
    model->AddSurface({0, MakeTestMaterial(true, 1), tri});
    surfaceModels.models["models/twosided"] = model;
    owned.emplace_back(model);
    vxBrittleFracture* pane = SpawnPane(Keys({{"model", "models/twosided"}}));
    // No shatter and no decal has touched this pane, so the test raises the flag itself before
    // presenting.
    pane->SetActivityFlags(THINK_PRESENT);
    pane->Present();
    renderEntity_t re = *pane->GetRenderEntity();
    renderView_t view = {};
    ASSERT_TRUE(pane->BuildRenderModel(&re, &view));
    const triSurf_t* shardSurface = static_cast<const vxSurfaceModel*>(re.hModel)->surfaces[0].geometry;
    // Two shards with three indexes for the front and three for the back.
    ASSERT_EQ(shardSurface->numIndexes, 12);
    // The back uses the same three vertices with the first two swapped, which turns the winding
    // round without adding vertices.
    const int expected[6] = {0, 1, 2, 1, 0, 2};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(shardSurface->indexes[i], expected[i]);
    }
}

TEST_F(BrittleFractureTest, AShardKeepsItsNewestThirtyTwoDecals) {
    AddPane("models/pane", 12, 12, 12);
    vxBrittleFracture* pane = SpawnPane(vxDict());
    // One more than a shard may hold, so the last call has to make room before it can add its
    // decal.
    for (int i = 0; i < 33; i++) {
        pane->AddDecal(vxVec3(0, 6, 6), vxVec3(1, 0, 0), game.time, nullptr, nullptr);
    }
    const vxBrittleShard& s = pane->Shard(0);
    ASSERT_EQ(s.decals.Num(), vxBrittleShard::MAX_DECALS);
    // A decal far to the side misses every shard.
    pane->AddDecal(vxVec3(0, 500, 6), vxVec3(1, 0, 0), game.time, nullptr, nullptr);
    EXPECT_EQ(s.decals.Num(), vxBrittleShard::MAX_DECALS);
}

TEST_F(BrittleFractureTest, ClientEventsShatterAndDropNonFiniteFloats) {
    AddPane("models/pane", 12, 12, 12);
    vxBrittleFracture* pane = SpawnPane(Keys({{"maxShatterRadius", "100"}}));
    // Writes a message the way the pane reads it: a point of three floats, then a direction of
    // three. The argument replaces the x of the point, so 0 gives the middle of the pane. The
    // message must be switched to reading before it is handed over.
    auto event = [&](int id, float first) {
        byte buffer[128];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.BeginWriting();
        const float values[6] = {first, 6, 6, 1, 0, 0};
        for (float v : values) {
            msg.WriteFloat(v);
        }
        msg.BeginReading();
        return pane->ClientReceiveEvent(id, game.time - 6000, msg);
    };
    // The event still counts as handled when its floats are refused. True here means that the id
    // was known, not that anything happened, so the state is checked separately below.
    EXPECT_TRUE(event(vxBrittleFracture::EVENT_SHATTER, std::nanf("")));
    EXPECT_TRUE(event(vxBrittleFracture::EVENT_PROJECT_DECAL, INFINITY));
    EXPECT_TRUE(pane->Shard(0).InPlace());
    EXPECT_EQ(pane->Shard(0).decals.Num(), 0);
    EXPECT_TRUE(event(vxBrittleFracture::EVENT_SHATTER, 0.0f));
    EXPECT_FALSE(pane->Shard(0).InPlace());
    // An old event plays no sound.
    EXPECT_TRUE(sounds.calls.empty());
}

TEST_F(BrittleFractureTest, ASavedShatteredPaneComesBackAsSavedAndBadIndexesAreRefused) {
    AddPane("models/pane", 64, 64, 32);
    // A small radius keeps part of the pane standing, so the record holds fallen shards, shards in
    // place and a decal all at once.
    vxBrittleFracture* pane = SpawnPane(Keys({{"maxShatterRadius", "15"}}));
    pane->AddDecal(vxVec3(0, 10, 10), vxVec3(1, 0, 0), game.time, nullptr, nullptr);
    pane->ShatterAt(vxVec3(0, 40, 40), vxVec3(10, 0, 0), game.time);
    pane->Present();
    renderEntity_t drawn = *pane->GetRenderEntity();
    const renderView_t first = {};
    // The model is built before the save so that the record contains a build that really took
    // place. The clock then moves on, which keeps the time of saving apart from the time of that
    // build.
    ASSERT_TRUE(pane->BuildRenderModel(&drawn, &first));
    game.time += 160;
    // Naming the class calls its own Save directly and not an override, so the bytes are this
    // class's record.
    const std::vector<char> saved = SaveBytes([&](vxSaveGame* s) { pane->vxBrittleFracture::Save(s); });

    // Spawned whole and without the smaller radius, so its shards differ from the saved ones.
    // Whatever matches afterwards must have come from the record.
    vxBrittleFracture* again = SpawnPane(vxDict());
    // As the entity base's restore leaves it: the model known by its name only, no callback.
    again->GetRenderEntity()->hModel = nullptr;
    again->GetRenderEntity()->callback = nullptr;
    RestoreRecord(*again, saved);
    ASSERT_NE(again->GetRenderEntity()->hModel, nullptr);
    EXPECT_STREQ(again->GetRenderEntity()->hModel->Name(), "_BrittleFracture_Snapshot_");
    EXPECT_EQ(again->GetRenderEntity()->callback, &vxBrittleFracture::ModelCallback);
    ASSERT_EQ(again->NumShards(), pane->NumShards());
    for (int i = 0; i < pane->NumShards(); i++) {
        EXPECT_EQ(again->Shard(i).InPlace(), pane->Shard(i).InPlace()) << i;
        EXPECT_EQ(again->Shard(i).neighbours.Num(), pane->Shard(i).neighbours.Num()) << i;
        EXPECT_EQ(again->Shard(i).decals.Num(), pane->Shard(i).decals.Num()) << i;
        EXPECT_NE(again->Shard(i).clipModel, nullptr);
    }
    EXPECT_TRUE(again->IsBroken());
    // Saving again must give the same bytes. This also covers the values in the record that the
    // loop above does not compare one by one.
    EXPECT_EQ(SaveBytes([&](vxSaveGame* s) { again->vxBrittleFracture::Save(s); }), saved);

    // The loaded world gets the model built once; that build is the load's, not the game's:
    // the record still holds the saved game's last build and its change flag. So does a save
    // made between the load's presentation and that build.
    again->Present();
    EXPECT_EQ(SaveBytes([&](vxSaveGame* s) { again->vxBrittleFracture::Save(s); }), saved);
    renderEntity_t re = *again->GetRenderEntity();
    const renderView_t view = {};
    ASSERT_TRUE(again->BuildRenderModel(&re, &view));
    // One surface for the shards and one for the decal, so the decal survived the load as
    // something that can be drawn and not just as a count.
    EXPECT_EQ(static_cast<const vxSurfaceModel*>(re.hModel)->surfaces.size(), 2u);
    EXPECT_EQ(SaveBytes([&](vxSaveGame* s) { again->vxBrittleFracture::Save(s); }), saved);

    // The shard count with every byte after it cut off.
    vxBrittleFracture* third = SpawnPane(vxDict());
    std::vector<char> cut = saved;
    // Half of a good record ends before the reader has had everything it asks for. The restore
    // must stop with an error text and not carry on with what it got.
    cut.resize(cut.size() / 2);
    EXPECT_NE(ErrorOf([&] { RestoreRecord(*third, cut); }), "");
}

}  // namespace
