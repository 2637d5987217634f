// The back end's surface loops, depth hacks and element drawing on llvmpipe: what each loop
// loads per surface, the projection of each depth hack, and what the element drawing draws and
// counts under r_singleTriangle and r_useIndexBuffers.
#include "tests/renderer/backend/BackEndDrawTestSupport.h"

namespace {

// What the surface function saw, one record per call.
struct seen_t {
    const drawSurf_t* surf;
    // The loops move this on only after the surface function returns, so during the call it is not
    // yet the entity of surf, unless the surface before had the same one.
    const viewEntity_t* currentEntity;
    float modelView[16];
    float projection[16];
    float depthRange[2];
    GLint scissor[4];
};
// A global, because the surface function gets nothing but the surface and has no other place to
// leave its records.
std::vector<seen_t> seen;

void RecordSurface(const drawSurf_t* surf) {
    seen_t s;
    s.surf = surf;
    s.currentEntity = backEnd.currentEntity;
    // Matrices, depth range and scissor are read back from GL, so a record shows what was really
    // sent and not what the back end believes it sent.
    qgl.GetFloatv(GL_MODELVIEW_MATRIX, s.modelView);
    qgl.GetFloatv(GL_PROJECTION_MATRIX, s.projection);
    qgl.GetFloatv(GL_DEPTH_RANGE, s.depthRange);
    qgl.GetIntegerv(GL_SCISSOR_BOX, s.scissor);
    seen.push_back(s);
}

class BackEndDrawTest : public BackEndDrawFixture {
protected:
    void SetUp() override {
        BackEndDrawFixture::SetUp();
        seen.clear();
        for (int i = 0; i < 2; i++) {
            // Zero also means no weapon depth and no depth hack, so a test gets only the hacks it
            // sets itself.
            memset(static_cast<void*>(&entities[i]), 0, sizeof(viewEntity_t));
            SetIdentity(entities[i].modelMatrix);
            SetIdentity(entities[i].modelViewMatrix);
            entities[i].modelViewMatrix[12] = 0.25f * static_cast<float>(i + 1);  // tells them apart
        }
    }
    viewEntity_t entities[2];
};

TEST_F(BackEndDrawTest, LoopsLoadEachEntityAndScissorAndKeepThePreviousEntityCurrent) {
    testQuad_t quad(-1, -1, 1, 1, 0);
    drawSurf_t surfs[3] = {MakeSurf(&quad.tri, &entities[0]), MakeSurf(&quad.tri, &entities[0]),
                           MakeSurf(&quad.tri, &entities[1])};
    // The corners are inclusive: 10 to 109 is 100 pixels wide and 20 to 69 is 50 high.
    surfs[1].scissor = {10, 20, 109, 69, 0.0f, 1.0f};
    surfs[2].scissor = surfs[1].scissor;
    // A viewport away from the origin shows that a scissor is relative to it: 10 + 5 = 15 and 20 +
    // 6 = 26 are the corner expected in GL.
    view.viewport = {5, 6, 644, 485, 0.0f, 1.0f};
    backEnd.currentScissor = view.scissor;
    drawSurf_t* list[3] = {&surfs[0], &surfs[1], &surfs[2]};
    // The same three surfaces are linked as a chain as well, so both loops must give the same
    // records.
    surfs[0].nextInChain = &surfs[1];
    surfs[1].nextInChain = &surfs[2];

    struct Loop {
        const char* name;
        bool chain;
    };
    for (const Loop& loop : {Loop{"list", false}, Loop{"chain", true}}) {
        seen.clear();
        backEnd.currentEntity = &entities[1];  // a loop forgets whatever was current
        // The loop before leaves the scissor of the last surfaces as the current one. It is set
        // back so that both loops start from the same state.
        backEnd.currentScissor = view.scissor;
        if (loop.chain) {
            RB_RenderDrawSurfChainWithFunction(&surfs[0], RecordSurface);
        } else {
            RB_RenderDrawSurfListWithFunction(list, 3, RecordSurface);
        }
        ASSERT_EQ(seen.size(), 3u) << loop.name;
        // Surface 2 belongs to entities[1] but still sees entities[0], since the current entity
        // changes only after the call. The first surface sees null although entities[1] was
        // current when the loop began.
        const viewEntity_t* before[3] = {nullptr, &entities[0], &entities[0]};
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(seen[i].surf, &surfs[i]) << loop.name;
            EXPECT_EQ(seen[i].currentEntity, before[i]) << loop.name << " surface " << i;
            // Unlike the current entity, the model-view matrix is already that of the surface's
            // own entity when the function is called.
            EXPECT_FLOAT_EQ(seen[i].modelView[12], surfs[i].viewEntity->modelViewMatrix[12]) << loop.name << i;
        }
        EXPECT_EQ(backEnd.currentEntity, &entities[1]) << loop.name;
        // The first surface keeps the view's scissor: nothing is sent for it.
        EXPECT_EQ(seen[1].scissor[0], 15) << loop.name;
        EXPECT_EQ(seen[1].scissor[1], 26) << loop.name;
        EXPECT_EQ(seen[1].scissor[2], 100) << loop.name;
        EXPECT_EQ(seen[1].scissor[3], 50) << loop.name;
        EXPECT_TRUE(backEnd.currentScissor.Equals(surfs[1].scissor)) << loop.name;
    }

    // Without r_useScissor the scissor is left as it is.
    cvarSystem->SetCVarString("r_useScissor", "0");
    // Values that no surface here would produce, so finding them again proves that no scissor was
    // sent.
    qgl.Scissor(1, 2, 3, 4);
    backEnd.currentScissor = view.scissor;
    seen.clear();
    RB_RenderDrawSurfListWithFunction(list, 3, RecordSurface);
    EXPECT_EQ(seen[2].scissor[0], 1);
    EXPECT_EQ(seen[2].scissor[3], 4);
    EXPECT_TRUE(backEnd.currentScissor.Equals(view.scissor));
}

TEST_F(BackEndDrawTest, DepthHacksChangeOnlyTheDepthRangeAndTheZTranslation) {
    struct Case {
        bool weapon;
        float hack;
        float near, far, z;
    };
    // The weapon hack halves the depth range and multiplies the z translation by a quarter: -2 *
    // 0.25 = -0.5. The model hack subtracts its value, -2 - 0.25 = -2.25, and uses the full range.
    // With both set the result is -2.25 and not -0.75, so the two do not add up.
    const Case cases[] = {
        {false, 0.0f, 0.0f, 1.0f, -2.0f},
        {true, 0.0f, 0.0f, 0.5f, -0.5f},
        {false, 0.25f, 0.0f, 1.0f, -2.25f},
        {true, 0.25f, 0.0f, 1.0f, -2.25f},  // the model hack replaces the weapon hack
    };
    // Must not be zero: the weapon hack scales this element, and a scaled zero would look like no
    // hack at all.
    view.projectionMatrix[14] = -2.0f;
    qgl.MatrixMode(GL_PROJECTION);
    qgl.LoadMatrixf(view.projectionMatrix);
    qgl.MatrixMode(GL_MODELVIEW);
    testQuad_t quad(-1, -1, 1, 1, 0);
    for (const Case& c : cases) {
        seen.clear();
        // Both fields are set in each case because the entity is shared, and a value from the case
        // before would otherwise carry over.
        entities[0].weaponDepth = c.weapon;
        entities[0].depthHack = c.hack;
        drawSurf_t surf = MakeSurf(&quad.tri, &entities[0]);
        drawSurf_t* list[1] = {&surf};
        RB_RenderDrawSurfListWithFunction(list, 1, RecordSurface);
        ASSERT_EQ(seen.size(), 1u);
        const std::string what = std::to_string(c.weapon) + " " + std::to_string(c.hack);
        EXPECT_FLOAT_EQ(seen[0].depthRange[0], c.near) << what;
        EXPECT_FLOAT_EQ(seen[0].depthRange[1], c.far) << what;
        EXPECT_FLOAT_EQ(seen[0].projection[14], c.z) << what;
        for (int i = 0; i < 16; i++) {
            if (i != 14) {
                EXPECT_FLOAT_EQ(seen[0].projection[i], view.projectionMatrix[i]) << what << " element " << i;
            }
        }
        // Afterwards the view's own projection and the full range are back.
        float projection[16], range[2];
        qgl.GetFloatv(GL_PROJECTION_MATRIX, projection);
        qgl.GetFloatv(GL_DEPTH_RANGE, range);
        EXPECT_FLOAT_EQ(projection[14], -2.0f) << what;
        EXPECT_FLOAT_EQ(range[1], 1.0f) << what;
    }
}

TEST_F(BackEndDrawTest, LoadSurfaceAndWorldSpace) {
    testQuad_t quad(-1, -1, 1, 1, 0);
    drawSurf_t surf = MakeSurf(&quad.tri, &entities[1]);
    surf.scissor = {1, 2, 10, 20, 0.0f, 1.0f};
    backEnd.currentEntity = nullptr;
    backEnd.currentScissor = view.scissor;
    // Called directly, this makes the surface's entity the current one itself; in the loops above
    // that happens only after the surface function.
    RB_LoadSurfaceSpace(&surf);
    float m[16];
    GLint box[4];
    qgl.GetFloatv(GL_MODELVIEW_MATRIX, m);
    qgl.GetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(backEnd.currentEntity, &entities[1]);
    // entities[1] was given 0.25 * 2 = 0.5 in SetUp.
    EXPECT_FLOAT_EQ(m[12], 0.5f);
    // The viewport starts at 0 here, so the corner is unchanged; the height is 20 - 2 + 1 = 19.
    EXPECT_EQ(box[0], 1);
    EXPECT_EQ(box[3], 19);

    // The world's space and the view's scissor, even without r_useScissor.
    cvarSystem->SetCVarString("r_useScissor", "0");
    // Changes the world matrix from identity, so that the matrix loaded by the call can be told
    // from the one left by the surface.
    view.worldEntity.modelViewMatrix[13] = 3.0f;
    RB_LoadWorldSpace();
    qgl.GetFloatv(GL_MODELVIEW_MATRIX, m);
    qgl.GetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(backEnd.currentEntity, &view.worldEntity);
    EXPECT_FLOAT_EQ(m[13], 3.0f);
    EXPECT_EQ(box[2], 640);
    EXPECT_EQ(box[3], 480);
    EXPECT_TRUE(backEnd.currentScissor.Equals(view.scissor));
}

// Both triangles of a full-screen quad: the first covers the bottom left corner, the second the
// top right one.
TEST_F(BackEndDrawTest, ElementsDrawAndCountUnderTheSwitches) {
    struct Case {
        const char* name;
        bool singleTriangle;
        bool indexBuffers;
        bool indexBlock;
        bool immediate;  // no vertex-cache copy
        int topRight;    // expected red at the top right corner
        // Indexes counted as drawn from an index block: 6 only where the surface has a block and
        // r_useIndexBuffers is on.
        int vboIndexes;
    };
    const Case cases[] = {
        {"plain", false, false, false, false, 255, 0},
        {"single triangle", true, false, false, false, 0, 0},
        {"index block", false, true, true, false, 255, 6},
        {"index block, single triangle", true, true, true, false, 0, 6},
        {"index block unused", false, false, true, false, 255, 0},
        {"no index block", false, true, false, false, 255, 0},
        {"immediate", false, false, false, true, 255, 0},
    };
    for (const Case& c : cases) {
        testQuad_t quad(-1, -1, 1, 1, 0);
        if (!c.immediate) {
            quad.Cache();
        }
        if (c.indexBlock) {
            vertexCache.Alloc(quad.indexes, sizeof(quad.indexes), &quad.tri.indexCache, 1);
        }
        // An index block of another surface is left bound from before.
        testQuad_t other(-1, -1, 1, 1, 0);
        other.Cache();
        vertexCache.Alloc(other.indexes, sizeof(other.indexes), &other.tri.indexCache, 1);
        cvarSystem->SetCVarString("r_useIndexBuffers", "1");
        // Drawn with index buffers on, this leaves its own block bound. While a block is bound GL
        // takes the index pointer as an offset into it, so the cases that draw from plain memory
        // fail unless the block is unbound first.
        RB_RenderTriangleSurface(&other.tri);

        cvarSystem->SetCVarString("r_singleTriangle", c.singleTriangle ? "1" : "0");
        cvarSystem->SetCVarString("r_useIndexBuffers", c.indexBuffers ? "1" : "0");
        // Removes the other quad's pixels, which would otherwise cover both corners in each case.
        qgl.Clear(GL_COLOR_BUFFER_BIT);
        // Reset after the other surface was drawn, so only the one draw below is counted.
        backEnd.counters = backEndState_t::counters_t();
        qgl.Color4f(1, 0, 0, 1);
        RB_RenderTriangleSurface(&quad.tri);
        EXPECT_EQ(Pixel(10, 10)[0], 255) << c.name;
        EXPECT_EQ(Pixel(630, 470)[0], c.topRight) << c.name;
        EXPECT_EQ(backEnd.counters.drawElements, 1) << c.name;
        // The counters describe the surface and not what reached the screen: with r_singleTriangle
        // half of it is missing, but 6 indexes and 4 vertices are still counted.
        EXPECT_EQ(backEnd.counters.drawIndexes, 6) << c.name;
        EXPECT_EQ(backEnd.counters.drawVertexes, 4) << c.name;
        EXPECT_EQ(backEnd.counters.vboIndexes, c.vboIndexes) << c.name;
        // Index blocks are not frame temporaries like the vertices, so they are freed here, while
        // the quads whose fields were handed to Alloc still exist.
        vertexCache.Free(other.tri.indexCache);
        if (quad.tri.indexCache) {
            vertexCache.Free(quad.tri.indexCache);
        }
    }
}

TEST_F(BackEndDrawTest, SharedArraysOfTheAmbientSurfaceAreCountedAsReferences) {
    testQuad_t ambient(-1, -1, 1, 1, 0);
    testQuad_t quad(-1, -1, 1, 1, 0);
    quad.Cache();
    struct Case {
        bool shareIndexes, shareVerts;
    };
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        quad.tri.ambientSurface = &ambient.tri;
        // Sharing means that both surfaces point to the same array. The ambient quad's own indexes
        // have equal contents but another address, and do not count as references.
        ambient.tri.indexes = c.shareIndexes ? quad.indexes : ambient.indexes;
        ambient.tri.verts = c.shareVerts ? quad.verts : ambient.verts;
        backEnd.counters = backEndState_t::counters_t();
        RB_DrawElementsWithCounters(&quad.tri);
        RB_DrawTrianglesImmediate(&quad.tri);
        EXPECT_EQ(backEnd.counters.drawElements, 2);
        // Each of the two draws adds 6 indexes and 4 vertices, which makes 12 and 8 when the
        // arrays are shared. The two kinds are counted independently.
        EXPECT_EQ(backEnd.counters.drawRefIndexes, c.shareIndexes ? 12 : 0);
        EXPECT_EQ(backEnd.counters.drawRefVertexes, c.shareVerts ? 8 : 0);
    }
}

}  // namespace
