// The material parser: general keywords and the finishing rules (coverage, sort, depth,
// overlays), implicit stages and interaction order, the simple-pass rules, stage options,
// texture matrices, and the table of broken materials.
#include <fstream>
#include <iterator>

#include "tests/renderer/materials/MaterialTestFixture.h"

namespace {

// The depth bits expected on a plain opaque stage. A stage with ignoreAlphaTest and the stages of
// translucent materials are expected to lack the equal test.
const int DEPTH_OPAQUE = STATE_DEPTHFUNC_EQUAL | STATE_DEPTHMASK;

// One material body with the state that the finishing rules must leave. The flag words are
// compared whole, so a bit that appears unasked fails as well.
struct generalCase_t {
    const char* body;
    materialCoverage_t coverage;
    float sort;
    int contentFlags;   // exact
    int surfaceFlags;   // exact
    int materialFlags;  // exact
    bool allowOverlays;
};

// Keywords apply in order: water solid keeps CONTENTS_SOLID while solid water loses it, and of two
// surface types the later one stays. A body with no stages, or with blended ones only, becomes
// translucent, which also sets MATERIAL_NOSHADOWS and refuses overlays unless forceOverlays is
// given. sort portalSky keeps a _currentRender material opaque, which otherwise turns translucent
// and moves to post-process.
TEST_F(MaterialTest, GeneralKeywordsAndFinishingRules) {
    // The contents expected of an opaque body that names none. The _currentRender row has them
    // too, and no MATERIAL_NOSHADOWS, although its coverage ends translucent, so these flags can't
    // be derived from the final coverage alone.
    const int SOLID_OPAQUE = CONTENTS_SOLID | CONTENTS_OPAQUE;
    const generalCase_t cases[] = {
        {"", COVERAGE_TRANSLUCENT, SORT_MEDIUM, CONTENTS_SOLID, 0, MATERIAL_NOSHADOWS, false},
        {"{ map textures/a }", COVERAGE_OPAQUE, SORT_OPAQUE, SOLID_OPAQUE, 0, 0, true},
        {"{ blend add\n map textures/a }", COVERAGE_TRANSLUCENT, SORT_MEDIUM, CONTENTS_SOLID, 0, MATERIAL_NOSHADOWS,
         false},
        {"{ blend filter\n map textures/a }", COVERAGE_TRANSLUCENT, SORT_MEDIUM, CONTENTS_SOLID, 0, MATERIAL_NOSHADOWS,
         false},
        {"water solid\n{ map a }", COVERAGE_OPAQUE, SORT_OPAQUE, SOLID_OPAQUE | CONTENTS_WATER, 0, 0, true},
        {"solid water\n{ map a }", COVERAGE_OPAQUE, SORT_OPAQUE, CONTENTS_OPAQUE | CONTENTS_WATER, 0, 0, true},
        {"metal stone slick\n{ map a }", COVERAGE_OPAQUE, SORT_OPAQUE, SOLID_OPAQUE, 2 | SURF_SLICK, 0, true},
        {"noimpact\n{ map a }", COVERAGE_OPAQUE, SORT_OPAQUE, SOLID_OPAQUE, SURF_NOIMPACT, 0, false},
        {"translucent forceOpaque\n{ blend add\n map a }", COVERAGE_OPAQUE, SORT_OPAQUE, SOLID_OPAQUE, 0, 0, true},
        {"forceOpaque translucent\n{ map a }", COVERAGE_TRANSLUCENT, SORT_MEDIUM, CONTENTS_SOLID, 0, MATERIAL_NOSHADOWS,
         false},
        {"translucent forceOverlays", COVERAGE_TRANSLUCENT, SORT_MEDIUM, CONTENTS_SOLID, 0, MATERIAL_NOSHADOWS, true},
        {"noOverlays\n{ map a }", COVERAGE_OPAQUE, SORT_OPAQUE, SOLID_OPAQUE, 0, 0, false},
        {"polygonOffset\n{ map a }", COVERAGE_OPAQUE, SORT_DECAL, SOLID_OPAQUE, 0, MATERIAL_POLYGONOFFSET, true},
        {"DECAL_MACRO\n{ map a }", COVERAGE_OPAQUE, SORT_DECAL, CONTENTS_OPAQUE, SURF_DISCRETE,
         MATERIAL_POLYGONOFFSET | MATERIAL_NOSHADOWS, true},
        {"mirror\n{ map a }", COVERAGE_OPAQUE, SORT_SUBVIEW, SOLID_OPAQUE, 0, 0, true},
        {"sort decal\n{ map a }", COVERAGE_OPAQUE, SORT_DECAL, SOLID_OPAQUE, 0, 0, true},
        {"sort 5.5\n{ map a }", COVERAGE_OPAQUE, 5.5f, SOLID_OPAQUE, 0, 0, true},
        {"sort almostNearest\n{ map a }", COVERAGE_OPAQUE, SORT_ALMOST_NEAREST, SOLID_OPAQUE, 0, 0, true},
        {"{ map _currentRender }", COVERAGE_TRANSLUCENT, SORT_POST_PROCESS, SOLID_OPAQUE, 0, 0, false},
        {"sort portalSky\n{ map _currentRender }", COVERAGE_OPAQUE, SORT_PORTAL_SKY, SOLID_OPAQUE, 0, 0, true},
        {"{ map a\n alphaTest 0.5 }", COVERAGE_PERFORATED, SORT_OPAQUE, SOLID_OPAQUE, 0, 0, false},
        {"twoSided noSelfShadow forceShadows noPortalFog\n{ map a }", COVERAGE_OPAQUE, SORT_OPAQUE, SOLID_OPAQUE, 0,
         MATERIAL_NOSHADOWS | MATERIAL_NOSELFSHADOW | MATERIAL_FORCESHADOWS | MATERIAL_NOPORTALFOG, true},
        {"nonsolid areaportal playerclip\n{ map a }", COVERAGE_OPAQUE, SORT_OPAQUE,
         CONTENTS_OPAQUE | CONTENTS_AREAPORTAL | CONTENTS_PLAYERCLIP, 0, 0, true},
        {"surftype15 nullNormal ladder\n{ map a }", COVERAGE_OPAQUE, SORT_OPAQUE, SOLID_OPAQUE,
         15 | SURF_NULLNORMAL | SURF_LADDER, 0, true},
    };
    for (const generalCase_t& c : cases) {
        auto m = Body(c.body);
        // Names the body in each failure below, since most of the expectations print only the two
        // values.
        SCOPED_TRACE(c.body);
        EXPECT_TRUE(m->parsed) << AllWarnings();
        EXPECT_EQ((*m)->coverage, c.coverage);
        EXPECT_EQ((*m)->sort, c.sort);
        EXPECT_EQ((*m)->contentFlags, c.contentFlags);
        EXPECT_EQ((*m)->surfaceFlags, c.surfaceFlags);
        EXPECT_EQ((*m)->materialFlags, c.materialFlags);
        EXPECT_EQ((*m)->allowOverlays, c.allowOverlays);
    }
}

TEST_F(MaterialTest, ArgumentsOfGeneralKeywords) {
    // decalInfo takes its times in seconds and they are kept in milliseconds: 2.5 becomes 2500.
    // renderbump keeps the rest of its line as one text, whereas qer_editorimage takes the first
    // word and drops the others. The line breaks in the body therefore matter, as they end such
    // arguments.
    auto m = Body(
        "polygonOffset -2\n description \"a wall\"\n spectrum 3\n guisurf entity2\n"
        "decalInfo 2.5 1.25 ( 1 0.5 0 1 ) ( 0 0 0 0.5 )\n renderbump -size 256 256 models/x.lwo\n"
        "qer_editorimage textures/editor.tga extra words\n noFog fogLight unsmoothedTangents portalSky\n");
    ASSERT_TRUE(m->parsed) << AllWarnings();
    EXPECT_EQ((*m)->polygonOffset, -2.0f);
    EXPECT_STREQ((*m)->desc.c_str(), "a wall");
    EXPECT_EQ((*m)->spectrum, 3);
    // The digit of entity2 becomes the number 2, whereas the path given to guisurf further down is
    // kept as a gui name.
    EXPECT_EQ((*m)->GetEntityGui(), 2);
    EXPECT_EQ((*m)->decalInfo.stayTime, 2500);
    EXPECT_EQ((*m)->decalInfo.fadeTime, 1250);
    EXPECT_EQ((*m)->decalInfo.start[1], 0.5f);
    EXPECT_EQ((*m)->decalInfo.end[3], 0.5f);
    EXPECT_STREQ((*m)->renderBump.c_str(), "-size 256 256 models/x.lwo");
    EXPECT_STREQ((*m)->editorImageName.c_str(), "textures/editor.tga");
    EXPECT_TRUE((*m)->noFog && (*m)->fogLight && (*m)->unsmoothedTangents && (*m)->portalSky);

    auto gui = Body("guisurf guis/panel.gui\n{ map a }");
    EXPECT_TRUE((*gui)->HasGui());
    EXPECT_STREQ((*gui)->GetGuiName(), "guis/panel.gui");
    // The offset is optional: with nothing left on its line it is 1, and the brace on the next
    // line still opens the stage.
    auto offset = Body("polygonOffset\n{ map a }");
    EXPECT_EQ((*offset)->polygonOffset, 1.0f);
}

TEST_F(MaterialTest, DepthStateFollowsCoverageAndSort) {
    // ignoreAlphaTest takes the equal test off the second stage, which keeps STATE_DEPTHMASK
    // beside its blend bits. The post-process stage at the end gets neither of the two depth bits.
    auto opaque = Body("{ map a }\n{ blend add\n map b\n ignoreAlphaTest }");
    EXPECT_EQ((*opaque)->GetStage(0)->drawStateBits, DEPTH_OPAQUE);
    EXPECT_EQ((*opaque)->GetStage(1)->drawStateBits, STATE_DSTBLEND_ONE | STATE_DEPTHMASK);
    auto translucent = Body("translucent\n{ map a }");
    EXPECT_EQ((*translucent)->GetStage(0)->drawStateBits, STATE_DEPTHMASK);
    auto post = Body("{ blend add\n map _currentRender }");
    EXPECT_EQ((*post)->GetStage(0)->drawStateBits, STATE_DSTBLEND_ONE);
}

// The lighting and image name of every stage, in order.
std::string StageList(const vxMaterial* m) {
    std::string list;
    for (int i = 0; i < m->GetNumStages(); i++) {
        // lighting indexes this array, so the names have to follow the order of its enumeration,
        // and a value beyond specular would read past the end.
        const char* kinds[] = {"ambient", "bump", "diffuse", "specular"};
        list += std::string(list.empty() ? "" : " ") + kinds[m->GetStage(i)->lighting] + ":" +
                m->GetStage(i)->imageName.c_str();
    }
    return list;
}

TEST_F(MaterialTest, ImplicitStagesAndInteractionOrder) {
    // A bump map alone gets a _white diffuse stage, and a diffuse or specular map without a bump
    // map gets a _flat bump stage. Ambient stages go first, then each group as bump, diffuse,
    // specular. A further bump map starts a new group only if the current one began with a bump
    // map. With a reflect stage in the material, the last case gets no _white.
    const struct {
        const char* body;
        const char* stages;
    } cases[] = {
        {"bumpmap b", "bump:b diffuse:_white"},
        {"diffusemap d", "bump:_flat diffuse:d"},
        {"specularmap s", "bump:_flat specular:s"},
        {"specularmap s\n diffusemap d\n bumpmap b", "bump:b diffuse:d specular:s"},
        // A bump stage joins a group that began with another kind.
        {"diffusemap d1\n bumpmap b1\n bumpmap b2\n specularmap s2", "bump:b1 bump:b2 diffuse:d1 specular:s2"},
        {"bumpmap b1\n specularmap s1\n diffusemap d1\n bumpmap b2\n specularmap s2\n diffusemap d2",
         "bump:b1 diffuse:d1 specular:s1 bump:b2 diffuse:d2 specular:s2"},
        {"{ map a }\n bumpmap b", "ambient:a bump:b diffuse:_white"},
        {"{ map a }", "ambient:a"},
        {"bumpmap b\n { texgen reflect\n map env }", "ambient:env bump:b"},
    };
    for (const auto& c : cases) {
        auto m = Body(c.body);
        EXPECT_EQ(StageList(m->material.get()), c.stages) << c.body;
    }
    auto lit = Body("diffusemap d");
    // Without any ambient stage the material must still count as opaque. The diffuse map is stage
    // 1 because the implicit _flat bump stage takes index 0.
    EXPECT_EQ((*lit)->GetNumAmbientStages(), 0);
    EXPECT_EQ((*lit)->coverage, COVERAGE_OPAQUE);
    EXPECT_EQ((*lit)->GetStage(1)->depth, DEPTH_DIFFUSE);
    EXPECT_EQ((*lit)->GetStage(0)->depth, DEPTH_BUMP);
}

TEST_F(MaterialTest, DefaultRepeatModeReachesLaterStagesButNotImplicitOnes) {
    // As a general keyword alphazeroclamp sets the default from that point on and asks for
    // REPEAT_CLAMP_TO_ZERO. Inside a stage, as in the second material, the same word asks for
    // REPEAT_CLAMP_TO_ZERO_ALPHA.
    auto m = Body("{ map before }\n alphazeroclamp\n diffusemap after");
    EXPECT_EQ(images.Request("before")->repeat, REPEAT_WRAP);
    EXPECT_EQ(images.Request("after")->repeat, REPEAT_CLAMP_TO_ZERO);
    EXPECT_EQ(images.Request("_flat")->repeat, REPEAT_WRAP);
    auto stage = Body("{ map s\n alphazeroclamp }");
    EXPECT_EQ(images.Request("s")->repeat, REPEAT_CLAMP_TO_ZERO_ALPHA);
}

TEST_F(MaterialTest, TwoSidedLitMaterialsBuildBackSides) {
    // With a diffuse map, twoSided turns into front-sided culling plus generated back sides. With
    // ambient stages alone the material itself is culled as two-sided and needs no extra geometry.
    auto lit = Body("twoSided\n diffusemap d");
    EXPECT_EQ((*lit)->cullType, CULL_FRONT_SIDED);
    EXPECT_TRUE((*lit)->shouldCreateBackSides);
    auto plain = Body("twoSided\n { map a }");
    EXPECT_EQ((*plain)->cullType, CULL_TWO_SIDED);
    EXPECT_FALSE((*plain)->shouldCreateBackSides);
}

TEST_F(MaterialTest, ProgramBackEndsMarkTheBumpStageAsSimplePass) {
    // The back end affects how the stages are built, so it has to be set before Body parses. Under
    // BE_ARB2 the bump stage carries the marker and counts as ambient although its lighting stays
    // bump; under BE_ARB the count is 0.
    tr.backEndRenderer = BE_ARB2;
    auto m = Body("bumpmap b\n diffusemap d\n specularmap s");
    EXPECT_EQ((*m)->GetStage(0)->drawStateBits, STATE_SIMPLE_PASS_MARKER);
    EXPECT_EQ((*m)->GetNumAmbientStages(), 1);
    EXPECT_EQ(StageList(m->material.get()), "bump:b diffuse:d specular:s");
    tr.backEndRenderer = BE_ARB;
    auto arb = Body("bumpmap b\n diffusemap d");
    EXPECT_EQ((*arb)->GetNumAmbientStages(), 0);
}

TEST_F(MaterialTest, HackFlatLightsChangesLaterMaterialsOnly) {
    // The keyword switches the global simpleLightingMode, and stages are shaped while parsing. The
    // material parsed earlier therefore keeps its diffuse stage, while the same text parsed later
    // gets a marked ambient stage instead.
    auto before = Body("bumpmap b\n diffusemap d");
    auto hack = Body("hackFlatLights\n { map a }");
    EXPECT_TRUE(simpleLightingMode);
    auto after = Body("bumpmap b\n diffusemap d");
    EXPECT_EQ(StageList(before->material.get()), "bump:b diffuse:d");
    EXPECT_EQ((*before)->GetNumAmbientStages(), 0);
    EXPECT_EQ(StageList(after->material.get()), "bump:b ambient:d");
    EXPECT_EQ((*after)->GetStage(1)->drawStateBits, STATE_SIMPLE_PASS_MARKER);
    EXPECT_EQ((*after)->GetNumAmbientStages(), 1);
    // Choosing a back end again ends it.
    tr.backEndRenderer = BE_BEST;
    r_renderer.SetModified();
    // The ARB2 path is allowed only around this call, as glConfig is global. If simpleLightingMode
    // stayed on, lit materials parsed afterwards would be turned into ambient ones as well.
    glConfig.allowARB2Path = true;
    tr.SetBackEndRenderer();
    glConfig.allowARB2Path = false;
    EXPECT_FALSE(simpleLightingMode);
}

TEST_F(MaterialTest, BlendModesAndMasks) {
    // The lowest hex digit is the source factor and the next one the destination:
    // GL_ONE_MINUS_DST_ALPHA, GL_SRC_COLOR gives 0x38. blend overwrites masks set before it, so
    // maskColor first leaves 0x65, while maskColor afterwards adds its bits and gives 0xE65.
    // Factor names are accepted in either case.
    const struct {
        const char* stage;
        int bits;  // before the depth bits of an opaque or translucent material
    } cases[] = {
        {"blend blend", 0x65},
        {"maskColor\n blend blend", 0x65},
        {"blend blend\n maskColor", 0xE65},
        {"blend add", 0x20},
        {"blend modulate", 0x3},
        {"blend none", 0x21},
        {"blend GL_ONE_MINUS_DST_ALPHA, GL_SRC_COLOR", 0x38},
        {"blend gl_src_alpha_saturate, gl_one_minus_src_color", 0x49},
        {"maskRed maskAlpha maskDepth", 0x1300},
    };
    for (const auto& c : cases) {
        auto m = Body(std::string("{ map a\n ") + c.stage + " }");
        ASSERT_TRUE(m->parsed) << c.stage << AllWarnings();
        // The finishing rules add depth bits according to the coverage, so these are taken out
        // before comparing and the table can list the bits of the stage text alone.
        EXPECT_EQ((*m)->GetStage(0)->drawStateBits & ~(STATE_DEPTHMASK | STATE_DEPTHFUNC_EQUAL),
                  c.bits & ~STATE_DEPTHMASK)
            << c.stage;
    }
}

TEST_F(MaterialTest, StageImageOptions) {
    // The expected values are those of the image request, not of the stage. Lit stages choose the
    // depth by their kind, but an explicit uncompressed goes before that: the bump stage then asks
    // for DEPTH_HIGH_QUALITY. nopicmip clears allowDownSize, and noclamp asks for plain wrap.
    const struct {
        const char* stage;
        vxTextureFilter filter;
        bool allowDownSize;
        vxTextureRepeat repeat;
        vxTextureDepth depth;
        vxCubeFiles cube;
    } cases[] = {
        {"map img", FILTER_DEFAULT, true, REPEAT_WRAP, DEPTH_DEFAULT, CUBE_FILES_NONE},
        {"map img\n nearest clamp nopicmip", FILTER_NEAREST, false, REPEAT_CLAMP, DEPTH_DEFAULT, CUBE_FILES_NONE},
        {"map img\n linear zeroclamp highquality", FILTER_LINEAR, true, REPEAT_CLAMP_TO_ZERO, DEPTH_HIGH_QUALITY,
         CUBE_FILES_NONE},
        {"blend diffusemap\n map img", FILTER_DEFAULT, true, REPEAT_WRAP, DEPTH_DIFFUSE, CUBE_FILES_NONE},
        {"blend specularmap\n map img", FILTER_DEFAULT, true, REPEAT_WRAP, DEPTH_SPECULAR, CUBE_FILES_NONE},
        {"blend bumpmap\n map img", FILTER_DEFAULT, true, REPEAT_WRAP, DEPTH_BUMP, CUBE_FILES_NONE},
        {"blend bumpmap\n map img\n uncompressed", FILTER_DEFAULT, true, REPEAT_WRAP, DEPTH_HIGH_QUALITY,
         CUBE_FILES_NONE},
        {"cubeMap img", FILTER_DEFAULT, true, REPEAT_WRAP, DEPTH_DEFAULT, CUBE_FILES_NATIVE},
        {"cameraCubeMap img\n noclamp", FILTER_DEFAULT, true, REPEAT_WRAP, DEPTH_DEFAULT, CUBE_FILES_CAMERA},
    };
    for (const auto& c : cases) {
        // Each case uses the same image name, so the requests of the previous case have to go
        // before the lookup.
        images.requests.clear();
        auto m = Body(std::string("{ ") + c.stage + " }");
        const vxImageManagerDouble::request_t* r = images.Request("img");
        // A fatal check, because r is dereferenced right below.
        ASSERT_NE(r, nullptr) << c.stage;
        EXPECT_EQ(r->filter, c.filter) << c.stage;
        EXPECT_EQ(r->allowDownSize, c.allowDownSize) << c.stage;
        EXPECT_EQ(r->repeat, c.repeat) << c.stage;
        EXPECT_EQ(r->depth, c.depth) << c.stage;
        EXPECT_EQ(r->cube, c.cube) << c.stage;
    }
    // With this setting highquality falls back to the default depth, while forceHighQuality still
    // gets through.
    image_ignoreHighQuality.SetString("1");
    auto ignored = Body("{ map img\n highquality }");
    EXPECT_EQ(images.Request("img")->depth, DEPTH_DEFAULT);
    auto forced = Body("{ map img\n forceHighQuality }");
    EXPECT_EQ(images.Request("img")->depth, DEPTH_HIGH_QUALITY);
}

TEST_F(MaterialTest, StageAttributes) {
    // A bare privatePolygonOffset means 1, and rgb sets three colour registers at once, of which
    // the last is checked. The second stage has a condition of 0; the first names none and has to
    // get 1.
    auto m = Body(
        "{ map a\n vertexColor\n privatePolygonOffset -1.5\n ignoreAlphaTest\n alphaTest 0.25\n"
        "  color 0.1, 0.2, 0.3, 0.4 }\n"
        "{ map b\n inverseVertexColor\n privatePolygonOffset\n rgb 0.5\n alpha 0.75\n if 0 }\n"
        "{ mirrorRenderMap 256 128 }\n"
        "{ map c\n colored\n texgen wobbleSky 1 2 3 }");
    ASSERT_TRUE(m->parsed) << AllWarnings();
    const materialStage_t* s0 = (*m)->GetStage(0);
    EXPECT_EQ(s0->vertexColor, VERTEXCOLOR_MODULATE);
    EXPECT_EQ(s0->privatePolygonOffset, -1.5f);
    // Both hold at once: ignoreAlphaTest doesn't cancel the alphaTest of the same stage.
    EXPECT_TRUE(s0->ignoreAlphaTest && s0->hasAlphaTest);
    EXPECT_EQ(Evaluate(m->material.get(), s0->alphaTestRegister), 0.25f);
    const float color0[] = {0.1f, 0.2f, 0.3f, 0.4f};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(Evaluate(m->material.get(), s0->color[i]), color0[i]);
    }
    const materialStage_t* s1 = (*m)->GetStage(1);
    EXPECT_EQ(s1->vertexColor, VERTEXCOLOR_INVERSE_MODULATE);
    EXPECT_EQ(s1->privatePolygonOffset, 1.0f);
    EXPECT_EQ(Evaluate(m->material.get(), s1->color[2]), 0.5f);
    EXPECT_EQ(Evaluate(m->material.get(), s1->color[3]), 0.75f);
    EXPECT_EQ(Evaluate(m->material.get(), s1->conditionRegister), 0.0f);
    EXPECT_EQ(Evaluate(m->material.get(), s0->conditionRegister), 1.0f);
    const materialStage_t* s2 = (*m)->GetStage(2);
    EXPECT_EQ(s2->texture.dynamic, DYNAMIC_MIRROR);
    // mirrorRenderMap brings the screen texgen along without naming it. Together with wobbleSky in
    // the next stage that makes two texgen stages, hence the warning checked at the end; it
    // doesn't default the material.
    EXPECT_EQ(s2->texture.texgen, TEXGEN_SCREEN);
    EXPECT_EQ(s2->texture.width, 256);
    EXPECT_EQ(s2->texture.height, 128);
    EXPECT_EQ(s2->texture.image, nullptr);
    EXPECT_TRUE((*m)->hasSubview);
    const materialStage_t* s3 = (*m)->GetStage(3);
    // colored refers to the input registers directly: register 0 is time, so parm0 to parm3 are 1
    // to 4.
    EXPECT_EQ(s3->color[0], 1);
    EXPECT_EQ(s3->color[3], 4);
    EXPECT_EQ(s3->texture.texgen, TEXGEN_WOBBLESKY);
    // The wobbleSky arguments are kept on the material rather than on the stage, and index 2 is
    // the third of them.
    EXPECT_EQ(Evaluate(m->material.get(), (*m)->texGenRegisters[2]), 3.0f);
    EXPECT_EQ((*m)->ConstantRegisters(), nullptr);  // "colored" reads the entity
    EXPECT_TRUE(Warned("has multiple stages with a texgen"));
}

TEST_F(MaterialTest, TextureMatricesComposeWithTheLaterTransformFirst) {
    // A later transform acts on the coordinate first: scale 2 then scroll 0.5 gives 2 * ( s + 0.5
    // ) = 2s + 1, while the reverse order gives 2s + 0.5. centerScale and shear work about the
    // middle: 4 * ( t - 0.5 ) + 0.5 = 4t - 1.5, and s + 1 * ( t - 0.5 ) = s + t - 0.5.
    const struct {
        const char* transforms;
        float rows[2][3];
    } cases[] = {
        {"scale 2, 2\n scroll 0.5, 0", {{2, 0, 1}, {0, 2, 0}}},
        {"scroll 0.5, 0\n scale 2, 2", {{2, 0, 0.5f}, {0, 2, 0}}},
        {"centerScale 2, 4", {{2, 0, -0.5f}, {0, 4, -1.5f}}},
        {"shear 1, 2", {{1, 1, -0.5f}, {2, 1, -1}}},
        {"translate 0.25, 0.75", {{1, 0, 0.25f}, {0, 1, 0.75f}}},
    };
    for (const auto& c : cases) {
        auto m = Body(std::string("{ map a\n ") + c.transforms + " }");
        ASSERT_TRUE(m->parsed) << c.transforms << AllWarnings();
        EXPECT_TRUE((*m)->GetStage(0)->texture.hasMatrix);
        // A subtraction leaves an op even between constants, so the transforms have to build their
        // offsets from sums and products to pass this check.
        EXPECT_EQ((*m)->numOps, 0) << c.transforms;  // constants fold
        for (int r = 0; r < 2; r++) {
            for (int k = 0; k < 3; k++) {
                EXPECT_FLOAT_EQ(Evaluate(m->material.get(), (*m)->GetStage(0)->texture.matrix[r][k]), c.rows[r][k])
                    << c.transforms << " " << r << "," << k;
            }
        }
    }
    auto timed = Body("{ map a\n scroll time, 0 }");
    EXPECT_EQ((*timed)->GetStage(0)->texture.matrix[0][2], 0);  // the time register itself
}

TEST_F(MaterialTest, RotateReadsTheSineAndCosineTables) {
    // rotate looks both tables up by name while parsing and defaults the material if they are
    // missing. The four entries cover one turn, so an angle of 0.25 reads entry 1 of each: sine 1
    // and cosine 0.
    decls.AddTable("sinTable", "{ { 0, 1, 0, -1 } }");
    decls.AddTable("cosTable", "{ { 1, 0, -1, 0 } }");
    auto m = Body("{ map a\n rotate parm0 }");
    ASSERT_TRUE(m->parsed) << AllWarnings();
    const float quarter[NUM_ENTITY_PARM_REGISTERS] = {0.25f};
    const materialStage_t* s = (*m)->GetStage(0);
    // A quarter turn: s' = -t + 1, t' = s.
    EXPECT_FLOAT_EQ(Evaluate(m->material.get(), s->texture.matrix[0][0], 0, quarter), 0.0f);
    EXPECT_FLOAT_EQ(Evaluate(m->material.get(), s->texture.matrix[0][1], 0, quarter), -1.0f);
    // The turn is about the middle of the image, so the offset is 0.5 - 0.5 * cos + 0.5 * sin =
    // 0.5 - 0 + 0.5 = 1.
    EXPECT_FLOAT_EQ(Evaluate(m->material.get(), s->texture.matrix[0][2], 0, quarter), 1.0f);
    EXPECT_FLOAT_EQ(Evaluate(m->material.get(), s->texture.matrix[1][0], 0, quarter), 1.0f);
    EXPECT_FLOAT_EQ(Evaluate(m->material.get(), s->texture.matrix[1][2], 0, quarter), 0.0f);
}

TEST_F(MaterialTest, FragmentMapsAndProgramKeywords) {
    // The options of a fragmentMap stand between its number and its image. clamp and cubeMap reach
    // env/sky only; textures/n, given without options, is requested as a bump map with plain wrap.
    auto m = Body("{ program test.vfp\n fragmentMap 1 textures/n\n fragmentMap 7 clamp cubeMap env/sky\n map a }");
    ASSERT_TRUE(m->parsed) << AllWarnings();
    EXPECT_EQ(images.Request("textures/n")->depth, DEPTH_BUMP);
    EXPECT_EQ(images.Request("textures/n")->repeat, REPEAT_WRAP);
    EXPECT_EQ(images.Request("env/sky")->repeat, REPEAT_CLAMP);
    EXPECT_EQ(images.Request("env/sky")->cube, CUBE_FILES_NATIVE);
    // "test.vfp" is a built-in program: both targets take its fixed identifiers.
    ASSERT_NE((*m)->GetStage(0)->programStage, nullptr);
    EXPECT_EQ((*m)->GetStage(0)->programStage->vertexProgram, 5);
    EXPECT_EQ((*m)->GetStage(0)->programStage->fragmentProgram, 9);
}

TEST_F(MaterialTest, StageWithoutImageWarnsAndDrawsTheDefault) {
    auto m = Body("{ blend add }");
    // A missing image alone doesn't default the material; the stage stays in place.
    EXPECT_TRUE(m->parsed);
    EXPECT_TRUE(Warned("material 'test/material' had stage with no image"));
    EXPECT_EQ((*m)->GetStage(0)->texture.image, images.defaultImage);
}

TEST_F(MaterialTest, OverlongImageTextIsRefusedNotCut) {
    // The name has 9 + 260 = 269 characters. The two materials differ only in the letter behind
    // it, so cutting the text at 255 would make both ask for the same image.
    const std::string longName = "textures/" + std::string(260, 'x');
    auto a = Body("{ map " + longName + "a }");
    auto b = Body("{ map " + longName + "b }");
    EXPECT_TRUE(a->parsed);
    EXPECT_EQ((*a)->GetStage(0)->texture.image, images.defaultImage);
    EXPECT_EQ((*b)->GetStage(0)->texture.image, images.defaultImage);
    EXPECT_TRUE(Warned("image program of more than 255 characters in material 'test/material'"));
    // The shorthand keywords have to keep to the same limit. The diffuse map is stage 1, behind
    // the implicit _flat bump stage.
    auto shorthand = Body("diffusemap " + longName);
    EXPECT_EQ((*shorthand)->GetStage(1)->texture.image, images.defaultImage);
}

TEST_F(MaterialTest, ImageProgramsAreStoredByTheirCanonicalText) {
    // Text written without blanks comes back with one after each opening bracket and each comma,
    // so different spellings of a program lead to the same image name.
    auto m = Body("{ map addnormals(textures/a.tga,heightmap(textures/b.tga,4))\n clamp }");
    ASSERT_TRUE(m->parsed) << AllWarnings();
    EXPECT_STREQ((*m)->GetStage(0)->imageName.c_str(), "addnormals( textures/a.tga, heightmap( textures/b.tga, 4))");
    EXPECT_EQ(images.requests.back().repeat, REPEAT_CLAMP);  // the keyword after the program is read
    // The shorthand keywords rewrite the program in the same way, and quotes keep a file name with
    // a blank together as one token.
    auto shorthand = Body("bumpmap heightmap(textures/b.tga,4)\n diffusemap \"textures/with blank.tga\"");
    ASSERT_TRUE(shorthand->parsed) << AllWarnings();
    EXPECT_STREQ((*shorthand)->GetStage(0)->imageName.c_str(), "heightmap( textures/b.tga, 4)");
    EXPECT_STREQ((*shorthand)->GetStage(1)->imageName.c_str(), "textures/with blank.tga");
}

TEST_F(MaterialTest, ImplicitTextDrawsTheImageOfTheSameName) {
    vxMaterial material;
    // The record supplies the name from which SetDefaultText builds the text, and receives that
    // text. The material is used here without the fixture's wrapper, so the test calls Parse and
    // FreeData itself.
    vxDeclRecordDouble record(&material, "textures/crate", DECL_MATERIAL, 0);
    ASSERT_TRUE(material.SetDefaultText());
    EXPECT_NE(record.text.find("// IMPLICITLY GENERATED"), std::string::npos);
    ASSERT_TRUE(material.Parse(record.text.c_str(), static_cast<int>(record.text.size())));
    ASSERT_EQ(material.GetNumStages(), 1);
    EXPECT_STREQ(material.GetStage(0)->imageName.c_str(), "textures/crate");
    EXPECT_EQ(images.Request("textures/crate")->repeat, REPEAT_CLAMP);
    // Register 1 is parm0, so the generated stage takes its colour from the entity.
    EXPECT_EQ(material.GetStage(0)->color[0], 1);
    material.FreeData();
}

TEST_F(MaterialTest, SizeAndFreeing) {
    auto empty = Body("");
    auto many = Body("{ map a }\n{ map b }\n{ map c }");
    // The reported size must not grow with the stages. An empty material has no first stage to
    // name an image, so ImageName has to answer with a fixed name.
    EXPECT_EQ((*empty)->Size(), (*many)->Size());
    EXPECT_STREQ((*empty)->ImageName(), "_scratch");
    EXPECT_STREQ((*many)->ImageName(), "a");
    // Taken after all the parsing, so the drop measured below comes from FreeData alone.
    const int before = R_StaticAllocCount();
    (*many)->FreeData();
    EXPECT_LT(R_StaticAllocCount(), before);
    EXPECT_EQ((*many)->stages, nullptr);
}

// The text is a whole declaration rather than a body, so a case can leave its braces open.
// defaulted separates errors that replace the material from those that only warn.
struct brokenCase_t {
    const char* text;     // whole declaration
    const char* warning;  // a part of one warning
    bool defaulted;
};

TEST_F(MaterialTest, BrokenMaterials) {
    // demo has to be a known table, or the case without a bracket would end in a bad term instead
    // of the missing '['.
    decls.AddTable("demo", "{ { 0, 1 } }");
    std::string deep = "m { { map ";
    // 33 nested calls are one more than allowed, and the brackets are balanced so that the depth
    // is the only error. The string has to outlive cases, which holds a pointer into it.
    for (int i = 0; i < 33; i++) {
        deep += "invertAlpha(";
    }
    deep += "a" + std::string(33, ')') + " } }";
    // fragmentMap 8 lies just past the 7 that another test accepts. The videomap, soundmap and
    // double texgen cases only warn and keep the material; the others have to give it up.
    const brokenCase_t cases[] = {
        {"m { bogus }", "unknown general material parameter 'bogus' in 'test/material' at 'materials/test.mtr'", true},
        {"m { sort\n }", "line 1: missing sort parameter", true},
        {"m { { map a", "defaulted (materials/test.mtr, line 1)", true},
        {"m { { map a } ", "'}' missing", true},
        {"m { { bogus } }", "unknown token 'bogus' in material 'test/material' at 'materials/test.mtr'", true},
        {"m { { blend GL_FOO, GL_ONE } }", "unknown src blend mode 'GL_FOO' in material 'test/material'", true},
        {"m { { blend GL_ONE, GL_FOO } }", "unknown dst blend mode 'GL_FOO' in material 'test/material'", true},
        {"m { { blend GL_ONE GL_ZERO } }", "expected ','", true},
        {"m { { texGen wobble } }", "bad texGen 'wobble' in material test/material", true},
        {"m { { map a\n rotate 1 } }", "no sinTable for rotate defined", true},
        {"m { { map a\n scroll 1 2 } }", "expected ','", true},
        {"m { { map a\n vertexParm 4 1 } }", "bad vertexParm number", true},
        {"m { { map a\n vertexParm x 1 } }", "bad vertexParm number", true},
        {"m { { map a\n fragmentMap 8 b } }", "bad fragmentMap number", true},
        {"m { { map a\n megaTexture x.mega } }", "megaTexture 'x.mega' in material 'test/material'", true},
        {"m { { map a\n megaTexture\n } }", "unknown token 'megaTexture'", true},
        {"m { { map a\n rgb - time } }", "Bad negative number 'time'", true},
        {"m { { map a\n rgb nosuch[ 1 ] } }", "Bad term 'nosuch'", true},
        {"m { { map a\n rgb demo 1 } }", "expected '['", true},
        {"m { { map a\n rgb ( 1 + 2 } }", "expected ')'", true},
        {"m { deform bogus }", "Bad deform type 'bogus'", true},
        {"m { deform particle", "deform particle missing particle name", true},
        {"m { deform turbulent", "deform particle missing particle name", true},
        {"m { { videomap\n } }", "missing parameter for 'videoMap' keyword in material 'test/material'", false},
        {"m { { videomap loop\n } }", "missing parameter for 'videoMap' keyword", false},
        {"m { { soundmap\n } }", "missing parameter for 'soundmap' keyword in material 'test/material'", false},
        {"m { { map a\n screen } { map b\n screen2 } }", "material 'test/material' has multiple stages with a texgen",
         false},
        {deep.c_str(), "image program nested deeper than 32 levels", true},
    };
    for (const brokenCase_t& c : cases) {
        // Parsing happens while m is constructed, so the warnings of the previous case have to be
        // cleared before that.
        testCommon.Reset();
        vxTestMaterial m(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(Warned(c.warning)) << AllWarnings();
        EXPECT_EQ(!m.parsed, c.defaulted);
        EXPECT_EQ(m->IsDefaulted(), c.defaulted);
        // Compared as a count, so a material that is defaulted twice fails too.
        EXPECT_EQ(m.record->madeDefault, c.defaulted ? 1 : 0);
        if (c.defaulted) {
            // The default definition: one blended stage of "_default".
            ASSERT_EQ(m->GetNumStages(), 1);
            EXPECT_EQ(m->GetStage(0)->texture.image, images.defaultImage);
            // The mask keeps the two blend digits and leaves out the depth bits above them; 0x65
            // is also what the stage text blend blend gives.
            EXPECT_EQ(m->GetStage(0)->drawStateBits & 0xFF, 0x65);
            EXPECT_TRUE(Warned("material 'test/material' defaulted ("));
        }
    }
}

TEST_F(MaterialTest, StageLimitDefaultsWithoutOverrunningTheStageTable) {
    std::string body;
    // One stage more than fits, so the parser has to give up instead of writing a 257th entry.
    for (int i = 0; i < MAX_MATERIAL_STAGES + 1; i++) {
        body += "{ map a }\n";
    }
    auto full = Body(body);
    EXPECT_FALSE(full->parsed);
    EXPECT_TRUE(Warned("material 'test/material' exceeded 256 stages"));
    // Cutting two of the 257 equal lines leaves 255 stages, and the diffuse map makes 256.
    // Normally it would bring a _flat bump stage along, but here the count has to stay at the
    // limit.
    body.resize(body.size() - 2 * std::string("{ map a }\n").size());
    body += "diffusemap d";  // the 256th stage: no room for implicit ones
    auto exact = Body(body);
    EXPECT_TRUE(exact->parsed) << AllWarnings();
    EXPECT_EQ((*exact)->GetNumStages(), MAX_MATERIAL_STAGES);
}

}  // namespace

namespace {

// The declaration of a name in a fixture file: the name and its braced body.
std::string FixtureDecl(const char* file, const std::string& name) {
    // A file that can't be opened reads as empty text, so the search below fails and the result is
    // an empty string.
    std::ifstream in(std::string(VX_TEST_DATA) + "/materials/" + file);
    // The extra brackets around the first iterator keep this line from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With the line break included, a name doesn't match the beginning of a longer one.
    const size_t start = text.find(name + "\n");
    if (start == std::string::npos) {
        return "";
    }
    size_t pos = text.find('{', start);
    // Starts on the opening brace, so depth is 1 after the first step and returns to 0 at its
    // partner. Braces in comments and quoted text count too, so those in the fixtures have to
    // balance. If the partner is missing, substr clips the length and the rest of the file is
    // returned.
    for (int depth = 0; pos < text.size(); pos++) {
        depth += text[pos] == '{' ? 1 : text[pos] == '}' ? -1 : 0;
        if (depth == 0) {
            break;
        }
    }
    return text.substr(start, pos + 1 - start);
}

TEST_F(MaterialTest, FixtureMaterialsParse) {
    // Table names are resolved while parsing, so both tables are added before the first fixture is
    // read.
    decls.AddTable("sinTable", "{ { 0, 1, 0, -1 } }");
    decls.AddTable("cosTable", "{ { 1, 0, -1, 0 } }");
    vxTestMaterial wall(FixtureDecl("lit.mtr", "textures/test/wall"));
    ASSERT_TRUE(wall.parsed) << AllWarnings();
    // The glow stage is ambient and therefore listed first. All three lit kinds are given, so no
    // implicit stage is added.
    EXPECT_EQ(StageList(wall.material.get()),
              "ambient:textures/test/wall_glow.tga bump:addnormals( textures/test/wall_local.tga, heightmap( "
              "textures/test/wall_h.tga, 4)) diffuse:textures/test/wall_d.tga specular:textures/test/wall_s.tga");
    EXPECT_EQ(wall->GetNumAmbientStages(), 1);
    EXPECT_EQ(wall->GetSurfaceType(), 1);
    EXPECT_EQ(wall->ConstantRegisters(), nullptr);

    vxTestMaterial decal(FixtureDecl("lit.mtr", "textures/test/decal"));
    ASSERT_TRUE(decal.parsed) << AllWarnings();
    EXPECT_EQ(decal->sort, SORT_DECAL);
    EXPECT_EQ(decal->decalInfo.stayTime, 10000);
    EXPECT_STREQ(decal->GetStage(0)->imageName.c_str(), "makeIntensity( textures/test/scorch.tga)");

    const char* effects[] = {"textures/test/water", "textures/test/grate", "textures/test/flare",
                             "textures/test/glass"};
    for (const char* name : effects) {
        const std::string text = FixtureDecl("effects.mtr", name);
        // A misspelled name or file gives an empty text, and stopping here keeps that from showing
        // up as a parse error.
        ASSERT_FALSE(text.empty()) << name;
        vxTestMaterial m(text);
        EXPECT_TRUE(m.parsed) << name << AllWarnings();
    }
    vxTestMaterial water(FixtureDecl("effects.mtr", "textures/test/water"));
    EXPECT_EQ(water->deform, DEFORM_TURBULENT);
    // More than 0 ops means that not all expressions of the water folded into constants or plain
    // inputs.
    EXPECT_GT(water->numOps, 0);
    vxTestMaterial glass(FixtureDecl("effects.mtr", "textures/test/glass"));
    // Without a program loader the program stage is dropped, so only the mirror stage counts.
    EXPECT_TRUE(glass->hasSubview);
    // The mirror stage sets hasSubview but the sort is still opaque, unlike the general keyword
    // mirror, which gives SORT_SUBVIEW.
    EXPECT_EQ(glass->sort, SORT_OPAQUE);
}

}  // namespace
