// Interaction records formed on the CPU: the grouping of a material's bump, diffuse and
// specular stages under each light stage, the black and flat stand-ins, colours, texture
// matrices and the model-space light, recorded through the callback instead of drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCommon.h"

namespace {

std::vector<drawInteraction_t> recorded;
void Record(const drawInteraction_t* din) { recorded.push_back(*din); }

// Registers: 0 is zero, 1 is one, the rest as each test sets them.
enum { REG_ZERO = 0, REG_ONE = 1, REG_HALF = 2, REG_BIG = 3, REG_SCROLL = 4, REG_FORTY = 5, NUM_REGS = 8 };

struct stageSpec_t {
    stageLighting_t lighting;
    vxImage* image;
    int condition = REG_ONE;
    int color = REG_ONE;  // every colour channel from this register
    vertexColorMode_t vertexColor = VERTEXCOLOR_IGNORE;
};

void FillMaterial(vxMaterial& material, const std::vector<stageSpec_t>& specs) {
    delete[] material.stages;
    material.numStages = static_cast<int>(specs.size());
    material.stages = new materialStage_t[specs.size()];
    for (size_t i = 0; i < specs.size(); i++) {
        materialStage_t& stage = material.stages[i];
        stage.lighting = specs[i].lighting;
        stage.texture.image = specs[i].image;
        stage.conditionRegister = specs[i].condition;
        for (int& c : stage.color) {
            c = specs[i].color;
        }
        stage.vertexColor = specs[i].vertexColor;
    }
}

class DrawInteractionTest : public testing::Test {
protected:
    vxImage bump, bump2, diffuse, diffuse2, specular, lightImage, falloff, black, flat;
    vxMaterial surfaceMaterial, lightMaterial;
    float surfaceRegs[NUM_REGS] = {0, 1, 0.5f, 2.5f, 41.25f, 40.0f, 0, 0};
    float lightRegs[NUM_REGS] = {0, 1, 0.5f, 2.5f, 0, 0, 0, 0};
    vertCache_t* cacheBlock = reinterpret_cast<vertCache_t*>(this);  // only tested for null
    triSurf_t tri = {};
    viewEntity_t space = {};
    drawSurf_t surf = {};
    viewLight_t vLight = {};
    viewDef_t view = {};
    vxImage* savedBlack = nullptr;
    vxImage* savedFlat = nullptr;

    void SetUp() override {
        recorded.clear();
        savedBlack = imageManager->blackImage;
        savedFlat = imageManager->flatNormalMap;
        imageManager->blackImage = &black;
        imageManager->flatNormalMap = &flat;
        tri.ambientCache = cacheBlock;
        for (int i = 0; i < 16; i++) {
            space.modelMatrix[i] = space.modelViewMatrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        }
        surf.geometry = &tri;
        surf.viewEntity = &space;
        surf.material = &surfaceMaterial;
        surf.registers = surfaceRegs;
        FillMaterial(lightMaterial, {{LIGHTING_AMBIENT, &lightImage}});
        vLight.lightShader = &lightMaterial;
        vLight.registers = lightRegs;
        vLight.falloffImage = &falloff;
        vLight.lightOrigin = vxVec3(10, 20, 30);
        vLight.lightProject[0] = vxPlane(1, 0, 0, 0);
        vLight.lightProject[1] = vxPlane(0, 1, 0, 0);
        vLight.lightProject[2] = vxPlane(0, 0, 1, 0);
        vLight.lightProject[3] = vxPlane(0, 0, 0, 1);
        view.renderView.viewOrigin = vxVec3(1, 2, 3);
        backEnd.currentView = &view;
        backEnd.currentLight = &vLight;
        // The surface's space is already loaded: no GL call is needed for the records.
        backEnd.currentEntity = &space;
        backEnd.lightScale = 1.0f;
        cvarSystem->SetCVarBool("r_useScissor", false);
    }
    void TearDown() override {
        imageManager->blackImage = savedBlack;
        imageManager->flatNormalMap = savedFlat;
        for (const char* name :
             {"r_useScissor", "r_skipDiffuse", "r_skipSpecular", "r_skipBump", "r_skipInteractions"}) {
            cvarSystem->SetCVarString(name, name == std::string("r_useScissor") ? "1" : "0");
        }
        backEnd = backEndState_t();
    }
    void Run(const std::vector<stageSpec_t>& stages) {
        FillMaterial(surfaceMaterial, stages);
        RB_CreateSingleDrawInteractions(&surf, Record);
    }
};

struct groupingCase_t {
    const char* name;
    std::vector<char> stages;           // B b (second bump), D d (second diffuse), S
    std::vector<std::string> expected;  // per record: bump, diffuse and specular letters, '-' black
};

TEST_F(DrawInteractionTest, StagesGroupUnderEachBumpStage) {
    const groupingCase_t cases[] = {
        {"bump diffuse specular diffuse", {'B', 'D', 'S', 'd'}, {"BDS", "BdS"}},
        {"stages before the first bump submit nothing", {'D', 'S', 'B', 'd'}, {"Bd-"}},
        {"a second bump starts an empty group", {'B', 'D', 'b'}, {"BD-"}},
        {"a second bump with its own diffuse", {'B', 'D', 'b', 'd'}, {"BD-", "bd-"}},
        {"no bump stage at all", {'D', 'S'}, {}},
        {"bump only", {'B'}, {}},
        {"two specular stages", {'B', 'D', 'S', 'S'}, {"BDS", "BDS"}},
    };
    for (const groupingCase_t& c : cases) {
        std::vector<stageSpec_t> specs;
        for (char s : c.stages) {
            switch (s) {
                case 'B': specs.push_back({LIGHTING_BUMP, &bump}); break;
                case 'b': specs.push_back({LIGHTING_BUMP, &bump2}); break;
                case 'D': specs.push_back({LIGHTING_DIFFUSE, &diffuse}); break;
                case 'd': specs.push_back({LIGHTING_DIFFUSE, &diffuse2}); break;
                case 'S': specs.push_back({LIGHTING_SPECULAR, &specular}); break;
            }
        }
        recorded.clear();
        Run(specs);
        std::vector<std::string> got;
        for (const drawInteraction_t& din : recorded) {
            std::string r;
            r += din.bumpImage == &bump ? 'B' : (din.bumpImage == &bump2 ? 'b' : '?');
            r += din.diffuseImage == &diffuse
                     ? 'D'
                     : (din.diffuseImage == &diffuse2 ? 'd' : (din.diffuseImage == &black ? '-' : '?'));
            r += din.specularImage == &specular ? 'S' : (din.specularImage == &black ? '-' : '?');
            got.push_back(r);
            EXPECT_EQ(din.lightImage, &lightImage) << c.name;
            EXPECT_EQ(din.lightFalloffImage, &falloff) << c.name;
            EXPECT_EQ(din.surf, &surf) << c.name;
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST_F(DrawInteractionTest, ConditionsOfSurfaceAndLightStages) {
    // A disabled surface stage is passed over as if absent.
    Run({{LIGHTING_BUMP, &bump}, {LIGHTING_DIFFUSE, &diffuse}, {LIGHTING_DIFFUSE, &diffuse2, REG_ZERO}});
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].diffuseImage, &diffuse);

    // Two enabled light stages give every group twice; a disabled one gives nothing.
    vxImage second;
    FillMaterial(lightMaterial,
                 {{LIGHTING_AMBIENT, &lightImage}, {LIGHTING_AMBIENT, &second}, {LIGHTING_AMBIENT, &second, REG_ZERO}});
    recorded.clear();
    Run({{LIGHTING_BUMP, &bump}, {LIGHTING_DIFFUSE, &diffuse}, {LIGHTING_DIFFUSE, &diffuse2}});
    ASSERT_EQ(recorded.size(), 4u);
    EXPECT_EQ(recorded[0].lightImage, &lightImage);
    EXPECT_EQ(recorded[1].lightImage, &lightImage);
    EXPECT_EQ(recorded[2].lightImage, &second);
    EXPECT_EQ(recorded[3].diffuseImage, &diffuse2);
}

TEST_F(DrawInteractionTest, NothingWithoutGeometryCacheOrWhenSkipped) {
    const std::vector<stageSpec_t> lit = {{LIGHTING_BUMP, &bump}, {LIGHTING_DIFFUSE, &diffuse}};
    tri.ambientCache = nullptr;
    Run(lit);
    EXPECT_TRUE(recorded.empty());
    tri.ambientCache = cacheBlock;
    cvarSystem->SetCVarBool("r_skipInteractions", true);
    Run(lit);
    EXPECT_TRUE(recorded.empty());
    cvarSystem->SetCVarBool("r_skipInteractions", false);
    surf.geometry = nullptr;
    Run(lit);
    EXPECT_TRUE(recorded.empty());
}

TEST_F(DrawInteractionTest, SkipSwitchesReplaceImages) {
    const std::vector<stageSpec_t> full = {
        {LIGHTING_BUMP, &bump}, {LIGHTING_DIFFUSE, &diffuse}, {LIGHTING_SPECULAR, &specular}};
    cvarSystem->SetCVarBool("r_skipBump", true);
    Run(full);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].bumpImage, &flat);
    cvarSystem->SetCVarBool("r_skipBump", false);

    // Specular still lights with the diffuse map blackened, as its colour is positive.
    cvarSystem->SetCVarBool("r_skipDiffuse", true);
    recorded.clear();
    Run(full);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].diffuseImage, &black);
    EXPECT_EQ(recorded[0].specularImage, &specular);

    // Both black: nothing to add.
    cvarSystem->SetCVarBool("r_skipSpecular", true);
    recorded.clear();
    Run(full);
    EXPECT_TRUE(recorded.empty());
}

TEST_F(DrawInteractionTest, ColoursTimesLightUnclampedAndBlackDiffuseDrops) {
    lightRegs[REG_HALF] = 0.5f;
    FillMaterial(lightMaterial, {{LIGHTING_AMBIENT, &lightImage, REG_ONE, REG_HALF}});
    backEnd.lightScale = 2.0f;
    Run({{LIGHTING_BUMP, &bump},
         {LIGHTING_DIFFUSE, &diffuse, REG_ONE, REG_BIG, VERTEXCOLOR_MODULATE},
         {LIGHTING_SPECULAR, &specular, REG_ONE, REG_HALF, VERTEXCOLOR_INVERSE_MODULATE}});
    ASSERT_EQ(recorded.size(), 1u);
    // 2.5 x (2 x 0.5) on red, green, blue; alpha 2.5 x 0.5 (no light scale on alpha).
    EXPECT_FLOAT_EQ(recorded[0].diffuseColor.x, 2.5f);
    EXPECT_FLOAT_EQ(recorded[0].diffuseColor.z, 2.5f);
    EXPECT_FLOAT_EQ(recorded[0].diffuseColor.w, 1.25f);
    EXPECT_FLOAT_EQ(recorded[0].specularColor.y, 0.5f);
    EXPECT_EQ(recorded[0].vertexColor, VERTEXCOLOR_INVERSE_MODULATE);

    // A black diffuse colour drops the record even with a bright specular stage.
    recorded.clear();
    Run({{LIGHTING_BUMP, &bump}, {LIGHTING_DIFFUSE, &diffuse, REG_ONE, REG_ZERO}, {LIGHTING_SPECULAR, &specular}});
    EXPECT_TRUE(recorded.empty());
}

TEST_F(DrawInteractionTest, TextureMatrixRowsWrapLargeTranslations) {
    FillMaterial(surfaceMaterial, {{LIGHTING_BUMP, &bump}, {LIGHTING_DIFFUSE, &diffuse}});
    materialStage_t& d = surfaceMaterial.stages[1];
    d.texture.hasMatrix = true;
    const int m[2][3] = {{REG_HALF, REG_ZERO, REG_SCROLL}, {REG_ZERO, REG_BIG, REG_FORTY}};
    memcpy(d.texture.matrix, m, sizeof(m));
    RB_CreateSingleDrawInteractions(&surf, Record);
    ASSERT_EQ(recorded.size(), 1u);
    const drawInteraction_t& r = recorded[0];
    EXPECT_FLOAT_EQ(r.diffuseMatrix[0].x, 0.5f);
    EXPECT_FLOAT_EQ(r.diffuseMatrix[0].z, 0.0f);
    EXPECT_FLOAT_EQ(r.diffuseMatrix[0].w, 0.25f);  // 41.25 keeps its fraction
    EXPECT_FLOAT_EQ(r.diffuseMatrix[1].y, 2.5f);
    EXPECT_FLOAT_EQ(r.diffuseMatrix[1].w, 40.0f);  // 40 is kept
    // Without a matrix: identity rows.
    EXPECT_FLOAT_EQ(r.bumpMatrix[0].x, 1.0f);
    EXPECT_FLOAT_EQ(r.bumpMatrix[0].y, 0.0f);
    EXPECT_FLOAT_EQ(r.bumpMatrix[1].y, 1.0f);
    EXPECT_FLOAT_EQ(r.bumpMatrix[1].w, 0.0f);

    // Negative translations beyond the range keep their sign.
    surfaceRegs[REG_SCROLL] = -41.25f;
    recorded.clear();
    RB_CreateSingleDrawInteractions(&surf, Record);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_FLOAT_EQ(recorded[0].diffuseMatrix[0].w, -0.25f);
}

TEST_F(DrawInteractionTest, LightAndViewInModelSpace) {
    // The model is moved by (100, 0, 0) and turned 90 degrees about z: local x is global y.
    float* mm = space.modelMatrix;
    for (int i = 0; i < 16; i++) {
        mm[i] = 0.0f;
    }
    mm[1] = 1.0f;   // local x -> global y
    mm[4] = -1.0f;  // local y -> global -x
    mm[10] = 1.0f;
    mm[12] = 100.0f;
    mm[15] = 1.0f;
    vLight.lightProject[0] = vxPlane(1, 0, 0, -100);  // global x - 100
    Run({{LIGHTING_BUMP, &bump}, {LIGHTING_DIFFUSE, &diffuse}});
    ASSERT_EQ(recorded.size(), 1u);
    const drawInteraction_t& r = recorded[0];
    // Global (10, 20, 30) is 90 to the -x side of the origin: local y = 90, local x = 20.
    EXPECT_NEAR(r.localLightOrigin.x, 20.0f, 1e-4);
    EXPECT_NEAR(r.localLightOrigin.y, 90.0f, 1e-4);
    EXPECT_NEAR(r.localLightOrigin.z, 30.0f, 1e-4);
    EXPECT_EQ(r.localLightOrigin.w, 0.0f);
    EXPECT_NEAR(r.localViewOrigin.x, 2.0f, 1e-4);
    EXPECT_NEAR(r.localViewOrigin.y, 99.0f, 1e-4);
    EXPECT_EQ(r.localViewOrigin.w, 1.0f);
    // Global x - 100 is -(local y): the plane (0, -1, 0, 0) in model space.
    EXPECT_NEAR(r.lightProjection[0].x, 0.0f, 1e-5);
    EXPECT_NEAR(r.lightProjection[0].y, -1.0f, 1e-5);
    EXPECT_NEAR(r.lightProjection[0].w, 0.0f, 1e-4);
    EXPECT_EQ(r.ambientLight, 0);
}

TEST(BakeTextureMatrixIntoTexgen, SAndTFromTheMatrixRowsQAndFalloffKept) {
    vxVec4 planes[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    float m[16] = {};
    m[0] = 2.0f;   // m00
    m[4] = 0.5f;   // m01
    m[12] = 1.0f;  // m02
    m[1] = 0.0f;   // m10
    m[5] = -1.0f;  // m11
    m[13] = 3.0f;  // m12
    m[10] = m[15] = 1.0f;
    RB_BakeTextureMatrixIntoTexgen(planes, m);
    // S' = 2 S + 0.5 T + Q; T' = -T + 3 Q.
    const vxVec4 s(2 + 2.5f + 9, 4 + 3 + 10, 6 + 3.5f + 11, 8 + 4 + 12);
    const vxVec4 t(-5 + 27, -6 + 30, -7 + 33, -8 + 36);
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(planes[0][i], s[i]);
        EXPECT_FLOAT_EQ(planes[1][i], t[i]);
        EXPECT_FLOAT_EQ(planes[2][i], 9.0f + i);
        EXPECT_FLOAT_EQ(planes[3][i], 13.0f + i);
    }
}

// The window the programs hold the light image's coordinates to: where S / Q and T / Q can fall
// inside the light's volume through the stage's texture matrix, a unit wider on each side.
TEST(LightProjectionBounds, TheVolumesCoordinatesThroughTheMatrixWidenedByAUnit) {
    float scaled[16] = {};  // S' = 4 S + 0.5, T' = 4 T - 1
    scaled[0] = scaled[5] = 4.0f;
    scaled[12] = 0.5f;
    scaled[13] = -1.0f;
    float turned[16] = {};  // S' = T, T' = 1 - S
    turned[4] = 1.0f;
    turned[1] = -1.0f;
    turned[13] = 1.0f;
    const struct {
        const char* name;
        const float* matrix;
        vxVec4 bounds;
    } cases[] = {{"no matrix", nullptr, vxVec4(-1, -1, 2, 2)},
                 {"scaled and moved", scaled, vxVec4(-0.5f, -2, 5.5f, 4)},
                 {"turned a quarter", turned, vxVec4(-1, -1, 2, 2)}};
    for (const auto& c : cases) {
        const vxVec4 bounds = RB_LightProjectionBounds(c.matrix);
        for (int i = 0; i < 4; i++) {
            EXPECT_FLOAT_EQ(bounds[i], c.bounds[i]) << c.name << " " << i;
        }
    }
}

}  // namespace
