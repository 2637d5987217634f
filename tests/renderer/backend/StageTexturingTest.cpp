// Stage texturing: the texture matrix with its wrapped translations, the screen texture
// generation's planes, which programs a glass-warp stage uses per back end, and the image bound
// for a cinematic stage.
#include "framework/GLimp.h"
#include "renderer/Cinematic.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/backend/ARBProgram.h"
#include "renderer/backend/BackEndGL.h"
#include "renderer/backend/RenderMatrix.h"
#include "renderer/images/ImageLocal.h"
#include "tests/renderer/backend/BackEndDrawTestSupport.h"

namespace {

TEST(StageTextureMatrixTest, TranslationsBeyondFortyKeepOnlyTheirFraction) {
    struct Case {
        float in, out;
    };
    const Case cases[] = {{41.25f, 0.25f}, {-41.25f, -0.25f}, {40.0f, 40.0f},  {-40.0f, -40.0f},
                          {0.5f, 0.5f},    {100.0f, 0.0f},    {-39.5f, -39.5f}};
    for (const Case& c : cases) {
        // Scales and rotations stay whatever their size.
        const float registers[6] = {50.0f, -2.0f, c.in, 3.0f, 60.0f, c.in};
        stageTexture_t texture;
        texture.hasMatrix = true;
        const int regs[2][3] = {{0, 1, 2}, {3, 4, 5}};
        memcpy(texture.matrix, regs, sizeof(regs));
        float m[16];
        RB_GetShaderTextureMatrix(registers, &texture, m);
        const float want[16] = {50.0f, 3.0f, 0, 0, -2.0f, 60.0f, 0, 0, 0, 0, 1, 0, c.out, c.out, 0, 1};
        for (int i = 0; i < 16; i++) {
            EXPECT_FLOAT_EQ(m[i], want[i]) << c.in << " element " << i;
        }
    }
}

// A cinematic that hands out a fixed frame, or none, and remembers what it was asked.
class vxRecordingCinematic : public vxCinematic {
public:
    vxCinematicFrame ImageForTime(int milliseconds) override {
        asked.push_back(milliseconds);
        vxCinematicFrame frame = {0, 0, nullptr, FMV_IDLE};
        if (withFrame) {
            frame = {2, 2, pixels, FMV_PLAY};
        }
        return frame;
    }
    std::vector<int> asked;
    bool withFrame = false;
    unsigned char pixels[16] = {};
};

GLboolean IsEnabled(GLenum cap) {
    typedef GLboolean(APIENTRY * isEnabled_t)(GLenum);
    static auto isEnabled = reinterpret_cast<isEnabled_t>(GLimp_ExtensionPointer("glIsEnabled"));
    return isEnabled(cap);
}

class StageTexturingTest : public BackEndDrawFixture {
protected:
    void SetUp() override {
        BackEndDrawFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (!imageManager->whiteImage) {
            imageManager->Init();
        }
        material.stages = new materialStage_t[1];
        material.numStages = 1;
        material.materialFlags = 0;
        stage = &material.stages[0];
        surf = MakeSurf(&quad.tri, &view.worldEntity);
        surf.material = &material;
        surf.registers = registers;
        savedRenderer = tr.backEndRenderer;
    }
    void TearDown() override {
        tr.backEndRenderer = savedRenderer;
        cvarSystem->SetCVarString("r_skipDynamicTextures", "0");
        BackEndDrawFixture::TearDown();
    }
    // The texture the back end records on unit 0.
    static int BoundOnUnitZero() { return backEnd.textureUnits[0].current2DMap; }
    // The 2D texture GL itself has on a unit; the active unit is left as it was.
    static GLuint BoundInGL(int unit) {
        const int active = glState.currentUnit;
        GL_SelectTexture(unit);
        GLint name = 0;
        qgl.GetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        GL_SelectTexture(active);
        return static_cast<GLuint>(name);
    }

    vxMaterial material;
    materialStage_t* stage = nullptr;
    testQuad_t quad{-1, -1, 1, 1, 0};
    drawSurf_t surf;
    float registers[4] = {0, 1, 0, 0};
    int savedRenderer = 0;
};

TEST_F(StageTexturingTest, ScreenGenerationUsesTheRowsOfTheModelViewProjection) {
    for (int i = 0; i < 16; i++) {
        view.worldEntity.modelViewMatrix[i] = static_cast<float>(i % 5) * 0.5f + (i % 5 == 0 ? 1.0f : 0.0f);
        view.projectionMatrix[i] = static_cast<float>((i * 7) % 11) * 0.25f;
    }
    stage->texture.texgen = TEXGEN_SCREEN;
    RB_PrepareStageTexturing(stage, &surf, nullptr);
    float mvp[16];
    R_MatrixMultiply(view.worldEntity.modelViewMatrix, view.projectionMatrix, mvp);
    typedef void(APIENTRY * getTexGen_t)(GLenum, GLenum, GLfloat*);
    auto getTexGen = reinterpret_cast<getTexGen_t>(GLimp_ExtensionPointer("glGetTexGenfv"));
    const GLenum coords[3] = {GL_S, GL_T, GL_Q};
    const int columns[3] = {0, 1, 3};
    for (int c = 0; c < 3; c++) {
        float plane[4];
        getTexGen(coords[c], GL_OBJECT_PLANE, plane);
        for (int j = 0; j < 4; j++) {
            EXPECT_FLOAT_EQ(plane[j], mvp[j * 4 + columns[c]]) << "coordinate " << c << " element " << j;
        }
    }
    EXPECT_TRUE(IsEnabled(GL_TEXTURE_GEN_Q));
    RB_FinishStageTexturing(stage, &surf, nullptr);
    EXPECT_FALSE(IsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(IsEnabled(GL_TEXTURE_GEN_T));
    EXPECT_FALSE(IsEnabled(GL_TEXTURE_GEN_Q));
}

// Black on the left texel, white on the right; nearest filtering, clamped.
void RampImage(vxImage* image) {
    const byte pic[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    R_CreateImage(image, pic, 2, 1, FILTER_NEAREST, false, REPEAT_CLAMP, DEPTH_HIGH_QUALITY);
}

// A screen stage on a full-screen quad, drawn through a texture matrix that maps clip x of
// [-1, 1] to s of [0, 1] over the ramp: the left half of the viewport black, the right white.
TEST_F(StageTexturingTest, ScreenGenerationMapsTheViewportToClipSpace) {
    stage->texture.texgen = TEXGEN_SCREEN;
    stage->texture.hasMatrix = true;
    float regs[3] = {0.5f, 0.0f, 0.5f};  // s = 0.5 x + 0.5 q, t = 0.5 q
    const int matrix[2][3] = {{0, 1, 2}, {1, 1, 2}};
    memcpy(stage->texture.matrix, matrix, sizeof(matrix));
    surf.registers = regs;
    quad.Cache();
    vxImage* ramp = imageManager->ImageFromFunction("_stageTexturingRamp", RampImage);
    ramp->Bind();
    qgl.Color4f(1, 1, 1, 1);
    const auto* p = static_cast<const unsigned char*>(vertexCache.Position(quad.tri.ambientCache));
    bgl.VertexPointer(3, GL_FLOAT, 60, p);
    bgl.TexCoordPointer(2, GL_FLOAT, 60, p + 12);
    RB_PrepareStageTexturing(stage, &surf, p);
    RB_DrawElementsWithCounters(&quad.tri);
    RB_FinishStageTexturing(stage, &surf, p);
    EXPECT_EQ(Pixel(100, 240)[0], 0);
    EXPECT_EQ(Pixel(540, 240)[0], 255);
    float m[16];
    qgl.GetFloatv(GL_TEXTURE_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 1.0f) << "unit 0's texture matrix back at identity";
    EXPECT_FLOAT_EQ(m[12], 0.0f);
    EXPECT_FALSE(IsEnabled(GL_TEXTURE_GEN_Q));
}

TEST_F(StageTexturingTest, GlassWarpUsesItsProgramOnlyOnTheProgramBackEnds) {
    stage->texture.texgen = TEXGEN_GLASSWARP;
    // Both scratch images exist first: a texture made on the way would say nothing of unit 2.
    imageManager->scratchImage->Bind();
    imageManager->scratchImage2->Bind();
    vxImage::UnbindCurrentUnit();
    struct Case {
        int renderer;
        bool program;
    };
    for (const Case& c : {Case{BE_ARB, false}, Case{BE_ARB2, true}}) {
        if (c.program && !glConfig.ARBVertexProgramAvailable) {
            continue;
        }
        tr.backEndRenderer = c.renderer;
        RB_PrepareStageTexturing(stage, &surf, nullptr);
        EXPECT_EQ(IsEnabled(GL_FRAGMENT_PROGRAM_TARGET) != 0, c.program) << c.renderer;
        EXPECT_EQ(BoundInGL(2) == imageManager->scratchImage->glTexture, c.program) << c.renderer;
        RB_FinishStageTexturing(stage, &surf, nullptr);
        EXPECT_FALSE(IsEnabled(GL_FRAGMENT_PROGRAM_TARGET)) << c.renderer;
        EXPECT_EQ(glState.currentUnit, 0);
    }
}

// An ARB2 choice on a driver without vertex programs sets a reflection stage up with texture
// generation, and finishing it takes that generation away again.
TEST_F(StageTexturingTest, ReflectionFinishesWhatItSetUp) {
    stage->texture.texgen = TEXGEN_REFLECT;
    view.worldEntity.modelViewMatrix[4] = 0.5f;  // its transpose goes into the texture matrix
    const bool savedPrograms = glConfig.ARBVertexProgramAvailable;
    struct Case {
        int renderer;
        bool vertexPrograms;
    };
    for (const Case& c : {Case{BE_ARB, true}, Case{BE_ARB2, false}, Case{BE_ARB2, true}}) {
        tr.backEndRenderer = c.renderer;
        glConfig.ARBVertexProgramAvailable = c.vertexPrograms && savedPrograms;
        const bool programs = glConfig.ARBVertexProgramAvailable && c.renderer == BE_ARB2;
        RB_PrepareStageTexturing(stage, &surf, nullptr);
        EXPECT_EQ(IsEnabled(GL_TEXTURE_GEN_S) != 0, !programs) << c.renderer << c.vertexPrograms;
        EXPECT_EQ(IsEnabled(GL_VERTEX_PROGRAM_TARGET) != 0, programs) << c.renderer << c.vertexPrograms;
        RB_FinishStageTexturing(stage, &surf, nullptr);
        EXPECT_FALSE(IsEnabled(GL_TEXTURE_GEN_S)) << c.renderer << c.vertexPrograms;
        EXPECT_FALSE(IsEnabled(GL_TEXTURE_GEN_R)) << c.renderer << c.vertexPrograms;
        EXPECT_FALSE(IsEnabled(GL_VERTEX_PROGRAM_TARGET)) << c.renderer << c.vertexPrograms;
        EXPECT_FALSE(IsEnabled(GL_NORMAL_ARRAY)) << c.renderer << c.vertexPrograms;
        float m[16];
        qgl.GetFloatv(GL_TEXTURE_MATRIX, m);
        EXPECT_FLOAT_EQ(m[1], 0.0f) << c.renderer << c.vertexPrograms;
    }
    glConfig.ARBVertexProgramAvailable = savedPrograms;
}

TEST_F(StageTexturingTest, CinematicStagesShowTheFrameOfTheViewTimeOrBlackOrDefault) {
    vxRecordingCinematic cinematic;
    stage->texture.cinematic = &cinematic;
    view.shaderTime = 1.5f;
    view.renderView.shaderParms[11] = 0.2509f;
    // Every image made once, so that their texture numbers can be told apart.
    for (vxImage* image : {imageManager->defaultImage, imageManager->blackImage, imageManager->cinematicImage}) {
        image->Bind();
    }

    cvarSystem->SetCVarString("r_skipDynamicTextures", "1");
    RB_BindVariableStageImage(&stage->texture, registers);
    EXPECT_TRUE(cinematic.asked.empty());
    EXPECT_EQ(BoundOnUnitZero(), static_cast<int>(imageManager->defaultImage->glTexture));

    cvarSystem->SetCVarString("r_skipDynamicTextures", "0");
    RB_BindVariableStageImage(&stage->texture, registers);
    ASSERT_EQ(cinematic.asked.size(), 1u);
    EXPECT_EQ(cinematic.asked[0], 1750);
    EXPECT_EQ(BoundOnUnitZero(), static_cast<int>(imageManager->blackImage->glTexture)) << "no frame";

    cinematic.withFrame = true;
    RB_BindVariableStageImage(&stage->texture, registers);
    EXPECT_EQ(cinematic.asked.size(), 2u);
    EXPECT_EQ(BoundOnUnitZero(), static_cast<int>(imageManager->cinematicImage->glTexture));
    EXPECT_EQ(imageManager->cinematicImage->storedWidth, 2);
    stage->texture.cinematic = nullptr;
}

}  // namespace
