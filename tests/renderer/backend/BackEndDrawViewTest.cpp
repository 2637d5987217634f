// A world view drawn by the back end's passes on llvmpipe, from surfaces and materials made by
// hand: the depth fill, ambient and blended stages, polygon offset, depth hacks, post-process
// stages reading the copied picture, and the light-scale passes.
#include <memory>

#include "framework/GLimp.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/backend/BackEndGL.h"
#include "renderer/backend/RenderMatrix.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/renderer/backend/BackEndDrawTestSupport.h"
#include "tests/support/ScopedGlobal.h"

namespace {

// Registers every test surface reads.
enum { R_ZERO = 0, R_ONE = 1, R_HALF = 2, R_QUARTER = 3, R_FIFTH = 4, R_TENTH = 5, NUM_TEST_REGISTERS = 8 };
const float testRegisters[NUM_TEST_REGISTERS] = {0.0f, 1.0f, 0.5f, 0.25f, 0.2f, 0.1f, 0.0f, 0.0f};

// A material of one stage drawn with the colour registers given; owns its stage.
std::unique_ptr<vxMaterial> OneStage(const int colour[4], int stateBits, materialCoverage_t coverage,
                                     float sort = SORT_OPAQUE) {
    std::unique_ptr<vxMaterial> m(new vxMaterial);
    m->stages = new materialStage_t[1];
    m->numStages = 1;
    m->numAmbientStages = 1;
    materialStage_t& stage = m->stages[0];
    stage.conditionRegister = R_ONE;
    for (int i = 0; i < 4; i++) {
        stage.color[i] = colour[i];
    }
    stage.drawStateBits = stateBits;
    stage.texture.image = imageManager->whiteImage;
    m->coverage = coverage;
    m->sort = sort;
    m->cullType = CULL_TWO_SIDED;
    m->materialFlags = 0;
    m->polygonOffset = 0.0f;
    m->suppressInSubview = false;
    m->portalSky = false;
    return m;
}

const uint32_t BLEND = GLSTATE_SRCBLEND_SRC_ALPHA | GLSTATE_DSTBLEND_ONE_MINUS_SRC_ALPHA;

class BackEndDrawViewTest : public BackEndDrawFixture {
protected:
    void SetUp() override {
        BackEndDrawFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (!imageManager->whiteImage) {
            imageManager->Init();
        }
        memset(static_cast<void*>(&entity), 0, sizeof(entity));
        SetIdentity(entity.modelMatrix);
        SetIdentity(entity.modelViewMatrix);
        view.entityChain = &entity;  // a world view
        view.worldEntity.entity = nullptr;
        tr.backEndRenderer = BE_ARB2;
        tr.backEndRendererMaxLight = 999.0f;
        savedSimpleLighting = simpleLightingMode;
        simpleLightingMode = false;
        tr.viewportOffset[0] = tr.viewportOffset[1] = 0;
    }
    void TearDown() override {
        for (const char* name : {"r_skipPostProcess", "r_skipAmbient", "r_skipRender", "r_noLight"}) {
            cvarSystem->SetCVarString(name, "0");
        }
        simpleLightingMode = savedSimpleLighting;
        BackEndDrawFixture::TearDown();
    }
    // A surface of the world entity with the test registers.
    drawSurf_t* Add(const triSurf_t* tri, const vxMaterial* material, const viewEntity_t* e = nullptr) {
        surfs.emplace_back(new drawSurf_t(MakeSurf(tri, e ? e : &view.worldEntity)));
        drawSurf_t* s = surfs.back().get();
        s->material = material;
        s->sort = material->GetSort();
        s->registers = testRegisters;
        list.push_back(s);
        return s;
    }
    // Clears the frame to (0, green, 0) and draws the view.
    void Draw(float green = 0.0f) {
        view.surfaces = list.data();
        view.numSurfaces = static_cast<int>(list.size());
        drawViewCommand_t cmd = {RC_DRAW_VIEW, nullptr, &view};
        qgl.ClearColor(0, green, 0, 1);
        qgl.Disable(GL_SCISSOR_TEST);
        qgl.Clear(GL_COLOR_BUFFER_BIT);
        qgl.Enable(GL_SCISSOR_TEST);
        RB_DrawView(&cmd);
    }
    static void Expect(int x, int y, int r, int g, int b, const char* what) {
        const std::vector<unsigned char> p = Pixel(x, y);
        EXPECT_NEAR(p[0], r, 2) << what;
        EXPECT_NEAR(p[1], g, 2) << what;
        EXPECT_NEAR(p[2], b, 2) << what;
    }

    viewEntity_t entity;
    bool savedSimpleLighting = false;
    std::vector<std::unique_ptr<drawSurf_t>> surfs;
    std::vector<drawSurf_t*> list;
};

// An opaque wall, a hidden wall behind it and a half-transparent red pane over the left half.
TEST_F(BackEndDrawViewTest, DepthFillThenAmbientAndBlendedStages) {
    const int wallColour[4] = {R_HALF, R_QUARTER, R_ONE, R_ONE};
    const int green[4] = {R_ZERO, R_ONE, R_ZERO, R_ONE};
    const int red[4] = {R_ONE, R_ZERO, R_ZERO, R_HALF};
    auto wallMaterial = OneStage(wallColour, 0, COVERAGE_OPAQUE);
    auto hiddenMaterial = OneStage(green, 0, COVERAGE_OPAQUE);
    auto paneMaterial = OneStage(red, BLEND, COVERAGE_TRANSLUCENT, SORT_DECAL);
    testQuad_t wall(-1, -1, 1, 1, 0.0f), hidden(-1, -1, 1, 1, 0.5f), pane(-1, -1, 0, 1, -0.5f);
    for (testQuad_t* q : {&wall, &hidden, &pane}) {
        q->Cache();
    }
    Add(&hidden.tri, hiddenMaterial.get());
    Add(&wall.tri, wallMaterial.get());
    Add(&pane.tri, paneMaterial.get());
    Draw();
    Expect(480, 240, 128, 64, 255, "wall");
    Expect(160, 240, 191, 32, 128, "pane over the wall");
    EXPECT_EQ(backEnd.currentView, &view);
    EXPECT_FALSE(backEnd.renderCopied);
    EXPECT_EQ(backEnd.depthFunction, GLSTATE_DEPTHFUNC_EQUAL);

    // Without ambient drawing only the depth fill's black is left.
    cvarSystem->SetCVarString("r_skipAmbient", "1");
    Draw();
    Expect(480, 240, 0, 0, 0, "r_skipAmbient");
    cvarSystem->SetCVarString("r_skipAmbient", "0");
    cvarSystem->SetCVarString("r_skipRender", "1");
    Draw(1.0f);
    Expect(480, 240, 0, 255, 0, "r_skipRender leaves the cleared frame");
}

// A stage marked as a simple interaction pass adds itself at equal depth; a stage that cannot
// change the picture is not drawn.
TEST_F(BackEndDrawViewTest, SimplePassStagesAddAndNoOpStagesAreSkipped) {
    const int blue[4] = {R_ZERO, R_ZERO, R_HALF, R_ONE};
    const int red[4] = {R_QUARTER, R_ZERO, R_ZERO, R_ONE};
    const int white[4] = {R_ONE, R_ONE, R_ONE, R_ONE};
    auto wallMaterial = OneStage(blue, 0, COVERAGE_OPAQUE);
    auto addMaterial = OneStage(red, STATE_SIMPLE_PASS_MARKER, COVERAGE_OPAQUE);
    auto noOpMaterial = OneStage(white, GLSTATE_SRCBLEND_ZERO | GLSTATE_DSTBLEND_ONE, COVERAGE_TRANSLUCENT);
    const int blackAdd[4] = {R_ZERO, R_ZERO, R_ZERO, R_ONE};
    auto blackAddMaterial = OneStage(blackAdd, GLSTATE_SRCBLEND_ONE | GLSTATE_DSTBLEND_ONE, COVERAGE_TRANSLUCENT);
    testQuad_t wall(-1, -1, 1, 1, 0.0f), front(-1, -1, 1, 1, -0.5f), added(-1, -1, 0, 1, 0.0f);
    for (testQuad_t* q : {&wall, &front, &added}) {
        q->Cache();
    }
    Add(&wall.tri, wallMaterial.get());
    Add(&added.tri, addMaterial.get());
    Add(&front.tri, noOpMaterial.get());
    Add(&front.tri, blackAddMaterial.get());
    backEnd.counters = backEndState_t::counters_t();
    Draw();
    Expect(160, 240, 64, 0, 128, "added at equal depth");
    Expect(480, 240, 0, 0, 128, "wall");
    // Depth fill of the two opaque surfaces, then their two stages; the others draw nothing.
    EXPECT_EQ(backEnd.counters.drawElements, 4);
}

TEST_F(BackEndDrawViewTest, PolygonOffsetAndDepthHacksWinTheDepthTest) {
    const int blue[4] = {R_ZERO, R_ZERO, R_ONE, R_ONE};
    const int red[4] = {R_ONE, R_ZERO, R_ZERO, R_ONE};
    struct Case {
        const char* name;
        bool offset;
        bool weapon;
        float z;
        int red;
    };
    const Case cases[] = {
        {"decal just behind", false, false, 0.0002f, 0},
        {"decal with polygon offset", true, false, 0.0002f, 255},
        {"model behind", false, false, 0.5f, 0},
        {"weapon behind", false, true, 0.5f, 255},
    };
    for (const Case& c : cases) {
        list.clear();
        auto wallMaterial = OneStage(blue, 0, COVERAGE_OPAQUE);
        auto decalMaterial = OneStage(red, 0, COVERAGE_TRANSLUCENT, SORT_DECAL);
        if (c.offset) {
            decalMaterial->materialFlags |= MATERIAL_POLYGONOFFSET;
            decalMaterial->polygonOffset = 4.0f;
        }
        entity.weaponDepth = c.weapon;
        testQuad_t wall(-1, -1, 1, 1, 0.0f), decal(-1, -1, 0, 1, c.z);
        wall.Cache();
        decal.Cache();
        Add(&wall.tri, wallMaterial.get());
        Add(&decal.tri, decalMaterial.get(), &entity);
        Draw();
        Expect(160, 240, c.red, 0, 255 - c.red, c.name);
        Expect(480, 240, 0, 0, 255, c.name);
        GLint offsetFill = 1;
        qgl.GetIntegerv(GL_POLYGON_OFFSET_FILL, &offsetFill);
        EXPECT_EQ(offsetFill, 0) << c.name;
    }
}

// A perforated surface whose alpha-tested stage has alpha 0 fills no depth, so the wall
// behind it shows; with alpha 1 it hides the wall.
TEST_F(BackEndDrawViewTest, PerforatedSurfacesFillDepthOnlyWhereTheirAlphaTestPasses) {
    const int blue[4] = {R_ZERO, R_ZERO, R_ONE, R_ONE};
    for (int alpha : {R_ZERO, R_ONE}) {
        list.clear();
        const int clear[4] = {R_ONE, R_ZERO, R_ZERO, alpha};
        auto wallMaterial = OneStage(blue, 0, COVERAGE_OPAQUE);
        auto grateMaterial = OneStage(clear, GLSTATE_SRCBLEND_ZERO | GLSTATE_DSTBLEND_ONE, COVERAGE_PERFORATED);
        grateMaterial->stages[0].hasAlphaTest = true;
        grateMaterial->stages[0].alphaTestRegister = R_HALF;
        testQuad_t grate(-1, -1, 1, 1, -0.5f), wall(-1, -1, 1, 1, 0.0f);
        grate.Cache();
        wall.Cache();
        Add(&grate.tri, grateMaterial.get());
        Add(&wall.tri, wallMaterial.get());
        Draw();
        Expect(320, 240, 0, 0, alpha == R_ZERO ? 255 : 0, alpha == R_ZERO ? "alpha 0" : "alpha 1");
    }
}

// The post-process surface sees the wall through one copy of the picture made after the
// other surfaces; with r_skipPostProcess it is not drawn and nothing is copied.
TEST_F(BackEndDrawViewTest, PostProcessStagesReadOneCopyOfTheRender) {
    const int wallColour[4] = {R_FIFTH, R_HALF, R_ONE, R_ONE};
    const int post[4] = {R_ONE, R_ONE, R_HALF, R_ONE};
    auto wallMaterial = OneStage(wallColour, 0, COVERAGE_OPAQUE);
    auto postMaterial = OneStage(post, GLSTATE_DEPTHFUNC_ALWAYS, COVERAGE_TRANSLUCENT, SORT_POST_PROCESS);
    postMaterial->stages[0].texture.image = imageManager->currentRenderImage;
    testQuad_t wall(-1, -1, 1, 1, 0.0f), screen(-1, -1, 1, 1, -0.9f);
    wall.Cache();
    screen.Cache();
    Add(&wall.tri, wallMaterial.get());
    Add(&screen.tri, postMaterial.get());
    Add(&screen.tri, postMaterial.get());

    // Alone, the passes stop at the first post-process surface until the picture was copied.
    backEnd.renderCopied = false;
    EXPECT_EQ(RB_DrawShaderPasses(list.data(), 3), 1);

    backEnd.c_copyFrameBuffer = 0;
    Draw();
    EXPECT_TRUE(backEnd.renderCopied);
    EXPECT_EQ(backEnd.c_copyFrameBuffer, 1);
    // The second post-process surface reads the same copy: one copy a view.
    Expect(320, 240, 51, 128, 128, "post-processed");

    cvarSystem->SetCVarString("r_skipPostProcess", "1");
    backEnd.c_copyFrameBuffer = 0;
    Draw();
    EXPECT_EQ(backEnd.c_copyFrameBuffer, 0);
    Expect(320, 240, 51, 128, 255, "r_skipPostProcess");
}

int quads = 0;
void(APIENTRY* realBegin)(GLenum) = nullptr;
void APIENTRY CountQuads(GLenum mode) {
    quads += mode == GL_QUADS;
    realBegin(mode);
}

TEST_F(BackEndDrawViewTest, LightScalePassesMultiplyThePictureAtMostTwiceEach) {
    struct Case {
        float overBright;
        int passes;
        float start, result;
    };
    const Case cases[] = {
        {3.0f, 2, 0.2f, 0.6f}, {1.005f, 0, 0.5f, 0.5f}, {5.0f, 3, 0.1f, 0.5f}, {2.0f, 1, 0.25f, 0.5f}};
    realBegin = qgl.Begin;
    qgl.Begin = CountQuads;
    for (const Case& c : cases) {
        qgl.Disable(GL_SCISSOR_TEST);
        qgl.ClearColor(c.start, c.start, c.start, 1);
        qgl.Clear(GL_COLOR_BUFFER_BIT);
        qgl.Enable(GL_SCISSOR_TEST);
        backEnd.overBright = c.overBright;
        quads = 0;
        RB_ApplyLightScale();
        EXPECT_EQ(quads, c.passes) << c.overBright;
        const std::vector<unsigned char> p = Pixel(320, 240);
        EXPECT_NEAR(p[0], c.result * 255.0f, 3.0f) << c.overBright;
    }
    qgl.Begin = realBegin;
}

TEST_F(BackEndDrawViewTest, LightScaleFollowsTheBrightestLitLightAndTheBackEndsLargestValue) {
    const int colour[4] = {R_ONE, R_HALF, R_ZERO, R_ONE};
    auto lightMaterial = OneStage(colour, 0, COVERAGE_UNSET);
    testQuad_t quad(-1, -1, 1, 1, 0);
    drawSurf_t lit = MakeSurf(&quad.tri, &view.worldEntity);
    viewLight_t light;
    memset(static_cast<void*>(&light), 0, sizeof(light));
    light.lightShader = lightMaterial.get();
    light.registers = testRegisters;
    struct Case {
        float maxLight;
        bool lit;
        float overBright, lightScale, reported;
    };
    const Case cases[] = {
        {1.0f, true, 2.0f, 1.0f, 2.0f},
        {999.0f, true, 1.0f, 2.0f, 2.0f},
        {1.0f, false, 1.0f, 2.0f, 1.0f},  // a light without lit surfaces does not count
    };
    view.lightChain = &light;
    for (const Case& c : cases) {
        tr.backEndRendererMaxLight = c.maxLight;
        light.litShadowed = c.lit ? &lit : nullptr;
        RB_DetermineLightScale();
        EXPECT_FLOAT_EQ(backEnd.overBright, c.overBright) << c.maxLight << c.lit;
        EXPECT_FLOAT_EQ(backEnd.lightScale, c.lightScale) << c.maxLight << c.lit;
        EXPECT_FLOAT_EQ(backEnd.counters.reportedLightScale, c.reported) << c.maxLight << c.lit;
    }
    view.lightChain = nullptr;
}

// The texture environments at the shader pass's draw: unit 0's mode and its second operand,
// whether unit 1 textures, and whether the colour array is on.
struct envAtDraw_t {
    GLint unit0Mode, unit0Operand1, unit1Texturing, unit1Mode, colourArray;
};
std::vector<envAtDraw_t> envs;
void(APIENTRY* realDrawElements)(GLenum, GLsizei, GLenum, const void*) = nullptr;
void APIENTRY RecordEnvAndDraw(GLenum mode, GLsizei count, GLenum type, const void* indexes) {
    typedef void(APIENTRY * getTexEnv_t)(GLenum, GLenum, GLint*);
    static auto getTexEnv = reinterpret_cast<getTexEnv_t>(GLimp_ExtensionPointer("glGetTexEnviv"));
    envAtDraw_t e = {};
    getTexEnv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &e.unit0Mode);
    getTexEnv(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, &e.unit0Operand1);
    qgl.GetIntegerv(GL_COLOR_ARRAY, &e.colourArray);
    GL_SelectTexture(1);
    qgl.GetIntegerv(GL_TEXTURE_2D, &e.unit1Texturing);
    getTexEnv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &e.unit1Mode);
    GL_SelectTexture(0);
    envs.push_back(e);
    realDrawElements(mode, count, type, indexes);
}

// Vertex colour modes, with a white stage colour (unit 0 only) and a grey one (unit 1 too).
TEST_F(BackEndDrawViewTest, VertexColourModesAndTheStageColourOnUnitOne) {
    struct Case {
        vertexColorMode_t mode;
        int colourRegister;
        GLint unit0Mode, unit0Operand1;
        bool unit1, colourArray;
    };
    const Case cases[] = {
        {VERTEXCOLOR_IGNORE, R_HALF, GL_MODULATE, GL_SRC_COLOR, false, false},
        {VERTEXCOLOR_MODULATE, R_ONE, GL_MODULATE, GL_SRC_COLOR, false, true},
        {VERTEXCOLOR_INVERSE_MODULATE, R_ONE, GL_COMBINE_ARB, GL_ONE_MINUS_SRC_COLOR, false, true},
        {VERTEXCOLOR_MODULATE, R_HALF, GL_MODULATE, GL_SRC_COLOR, true, true},
        {VERTEXCOLOR_INVERSE_MODULATE, R_HALF, GL_COMBINE_ARB, GL_ONE_MINUS_SRC_COLOR, true, true},
    };
    realDrawElements = bgl.DrawElements;
    for (const Case& c : cases) {
        list.clear();
        const int colour[4] = {c.colourRegister, c.colourRegister, c.colourRegister, R_ONE};
        auto material = OneStage(colour, 0, COVERAGE_TRANSLUCENT);  // no depth fill: one draw
        material->stages[0].vertexColor = c.mode;
        testQuad_t quad(-1, -1, 1, 1, 0.0f);
        quad.Cache();
        Add(&quad.tri, material.get());
        envs.clear();
        bgl.DrawElements = RecordEnvAndDraw;
        Draw();
        bgl.DrawElements = realDrawElements;
        const std::string what = std::to_string(c.mode) + " colour register " + std::to_string(c.colourRegister);
        ASSERT_EQ(envs.size(), 1u) << what;
        EXPECT_EQ(envs[0].unit0Mode, c.unit0Mode) << what;
        if (c.unit0Mode == GL_COMBINE_ARB) {
            EXPECT_EQ(envs[0].unit0Operand1, c.unit0Operand1) << what;
        }
        EXPECT_EQ(envs[0].unit1Texturing != 0, c.unit1) << what;
        if (c.unit1) {
            EXPECT_EQ(envs[0].unit1Mode, GL_COMBINE_ARB) << what;
        }
        EXPECT_EQ(envs[0].colourArray != 0, c.colourArray) << what;
        // Afterwards both units modulate again and the colour array is off.
        GLint array = 1;
        qgl.GetIntegerv(GL_COLOR_ARRAY, &array);
        EXPECT_EQ(array, 0) << what;
        EXPECT_EQ(glState.textureUnits[0].texEnvMode, GL_MODULATE) << what;
        EXPECT_EQ(glState.textureUnits[1].texEnvMode, GL_MODULATE) << what;
    }
}

// Which surfaces the shader passes leave out: diffuse stages unless lighting is off, materials
// kept out of subviews, portal skies, and in an x-ray view every entity not marked for it.
TEST_F(BackEndDrawViewTest, ShaderPassesSkipByMaterialAndView) {
    struct Case {
        const char* name;
        bool diffuse, noLight, suppress, portalSky, xray;
        int red;
    };
    const Case cases[] = {
        {"ambient", false, false, false, false, false, 255},
        {"diffuse", true, false, false, false, false, 0},
        {"diffuse without lighting", true, true, false, false, false, 255},
        {"suppressInSubview", false, false, true, false, false, 0},
        {"portalSky", false, false, false, true, false, 0},
        {"x-ray view, world entity", false, false, false, false, true, 255},
    };
    const int red[4] = {R_ONE, R_ZERO, R_ZERO, R_ONE};
    for (const Case& c : cases) {
        list.clear();
        auto material = OneStage(red, 0, COVERAGE_OPAQUE);
        if (c.diffuse) {
            material->stages[0].lighting = LIGHTING_DIFFUSE;
            material->numAmbientStages = 0;
        }
        material->suppressInSubview = c.suppress;
        material->portalSky = c.portalSky;
        view.isXray = c.xray;
        cvarSystem->SetCVarString("r_noLight", c.noLight ? "1" : "0");
        testQuad_t quad(-1, -1, 1, 1, 0.0f);
        quad.Cache();
        Add(&quad.tri, material.get());
        Draw();
        Expect(320, 240, c.red, 0, 0, c.name);
    }
    cvarSystem->SetCVarString("r_noLight", "0");
    view.isXray = false;
}

// The view's set-up culls back faces whatever culling state the view before it left.
TEST_F(BackEndDrawViewTest, BeginDrawingViewTurnsCullingBackOn) {
    GL_Cull(CT_TWO_SIDED);
    RB_BeginDrawingView();
    GLint cull = 0, face = 0;
    qgl.GetIntegerv(GL_CULL_FACE, &cull);
    qgl.GetIntegerv(GL_CULL_FACE_MODE, &face);
    EXPECT_EQ(cull, 1);
    EXPECT_EQ(face, GL_FRONT);
    EXPECT_EQ(glState.cullMode, CT_FRONT_SIDED);
}

// A view without surfaces draws nothing but is still the current one.
TEST_F(BackEndDrawViewTest, AnEmptyViewIsCurrentAndNotCopied) {
    backEnd.renderCopied = true;
    backEnd.currentView = nullptr;
    Draw();
    EXPECT_EQ(backEnd.currentView, &view);
    EXPECT_FALSE(backEnd.renderCopied);
    Expect(320, 240, 0, 0, 0, "untouched");
}

// While surfaces are locked the main view takes the locked view point, keeping this frame's own
// surfaces, lights, entities and time; its entities move into the locked eye space.
TEST_F(BackEndDrawViewTest, LockedSurfacesDrawTheMainViewFromTheLockedViewPoint) {
    viewDef_t locked = view;
    locked.renderView.viewOrigin = vxVec3(-40, 8, 3);
    locked.shaderTime = 99.0f;
    locked.surfaces = nullptr;
    locked.entityChain = nullptr;
    locked.lightChain = nullptr;
    for (int i = 0; i < 16; i++) {
        locked.worldEntity.modelViewMatrix[i] = static_cast<float>(i % 5) - 1.5f;
    }
    for (int i = 0; i < 16; i++) {
        entity.modelMatrix[i] = static_cast<float>((i * 7) % 3) + 0.25f;
    }
    view.entityChain = &entity;
    entity.next = nullptr;
    view.shaderTime = 2.0f;
    vxScopedGlobal<viewDef_t> primary(tr.primaryView, &view);
    tr.lockedView = locked;
    r_lockSurfaces.SetBool(true);
    Draw();
    r_lockSurfaces.SetBool(false);
    EXPECT_EQ(view.renderView.viewOrigin, vxVec3(-40, 8, 3));
    EXPECT_EQ(view.shaderTime, 2.0f);
    EXPECT_EQ(view.entityChain, &entity);
    EXPECT_EQ(view.surfaces, list.data());
    float want[16];
    R_MatrixMultiply(entity.modelMatrix, locked.worldEntity.modelViewMatrix, want);
    for (int i = 0; i < 16; i++) {
        EXPECT_FLOAT_EQ(entity.modelViewMatrix[i], want[i]) << i;
    }

    // A view that is not the main one keeps its own view point.
    viewDef_t other = view;
    other.renderView.viewOrigin = vxVec3(1, 2, 3);
    drawViewCommand_t cmd = {RC_DRAW_VIEW, nullptr, &other};
    r_lockSurfaces.SetBool(true);
    RB_DrawView(&cmd);
    r_lockSurfaces.SetBool(false);
    EXPECT_EQ(other.renderView.viewOrigin, vxVec3(1, 2, 3));
    tr.lockedView = viewDef_t{};
}

// A GUI view (no view entities) goes through the same passes: its blended stage is drawn, also
// while r_skipRender or r_skipAmbient is set, and it clears neither depth nor stencil.
TEST_F(BackEndDrawViewTest, A2DViewDrawsItsStagesWhateverTheSkipsAndKeepsTheStencil) {
    view.entityChain = nullptr;
    view.is2D = true;
    const int red[4] = {R_ONE, R_ZERO, R_ZERO, R_HALF};
    auto paneMaterial = OneStage(red, BLEND, COVERAGE_TRANSLUCENT);
    testQuad_t pane(-1, -1, 0, 1, 0.0f);
    pane.Cache();
    Add(&pane.tri, paneMaterial.get());
    for (const char* skip : {"", "r_skipRender", "r_skipAmbient"}) {
        if (skip[0]) {
            cvarSystem->SetCVarString(skip, "1");
        }
        bgl.StencilMask(255);
        bgl.ClearStencil(5);
        qgl.Clear(GL_STENCIL_BUFFER_BIT);
        Draw(1.0f);
        Expect(160, 240, 128, 128, 0, skip);
        Expect(480, 240, 0, 255, 0, skip);
        unsigned char stencil = 0;
        qgl.ReadPixels(160, 240, 1, 1, 0x1901, GL_UNSIGNED_BYTE, &stencil);  // GL_STENCIL_INDEX
        EXPECT_EQ(stencil, 5) << skip;
        if (skip[0]) {
            cvarSystem->SetCVarString(skip, "0");
        }
    }
}

}  // namespace
