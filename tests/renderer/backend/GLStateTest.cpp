// The GL state cache on llvmpipe: what each state word sets in GL, what caching leaves out,
// and the wrappers' errors and warnings.
#include "framework/GLimp.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/world/RenderCommon.h"
#include "tests/renderer/RenderSystemFixture.h"

namespace {

// Direct GL calls, to look at or change GL behind the cache.
void DepthFuncBehindTheCache(GLenum func) {
    // The entry point is looked up by name and called directly, so the word GL_State remembers
    // doesn't change. From then on the cache and GL disagree about the depth function until that
    // group is sent again.
    reinterpret_cast<void(APIENTRY*)(GLenum)>(GLimp_ExtensionPointer("glDepthFunc"))(func);
}
bool IsEnabled(GLenum cap) {
    return reinterpret_cast<GLboolean(APIENTRY*)(GLenum)>(GLimp_ExtensionPointer("glIsEnabled"))(cap) != 0;
}
// The caller's array must have room for every value the query yields; the colour write mask fills
// four.
void GetBooleans(GLenum what, GLboolean* out) {
    reinterpret_cast<void(APIENTRY*)(GLenum, GLboolean*)>(GLimp_ExtensionPointer("glGetBooleanv"))(what, out);
}

// Each test starts with caching on and the default GL state set, then compares what GL itself
// reports with what the wrappers were asked for.
class GLStateTest : public RenderSystemTest {
protected:
    void SetUp() override {
        RenderSystemTest::SetUp();
        cvarSystem->SetCVarString("r_useStateCaching", "1");
        RB_SetDefaultGLState();
    }
    void TearDown() override {
        // A test may have turned caching off, so it is switched back on here, where it also
        // happens after a failed assertion.
        cvarSystem->SetCVarString("r_useStateCaching", "1");
        RenderSystemTest::TearDown();
    }
    static GLint Get(GLenum what) {
        // Some queries write more than one value (the polygon mode can give one for front and one
        // for back), so the buffer has four slots though only the first is returned.
        GLint v[4] = {0, 0, 0, 0};
        qgl.GetIntegerv(what, v);
        return v[0];
    }
    // Takes a plain function pointer, so only lambdas without captures fit. A call that raises
    // nothing yields "no error", which then shows up as a mismatch with the expected message.
    static std::string ErrorOf(void (*call)()) {
        try {
            call();
        } catch (const vxTestError& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(GLStateTest, EachWordSetsItsGroups) {
    struct Case {
        uint32_t bits;
        GLint depthFunc, src, dst, depthWrite, redWrite, alphaWrite, polygon, alphaTest, alphaFunc;
    };
    const GLenum ALPHA_TEST_FUNC = 0x0BC1;
    // A mask bit switches writing off, so its expected value is 0. Where EQUAL and ALWAYS are both
    // set, EQUAL wins. An alphaFunc of -1 marks rows with the alpha test off, whose function is
    // not compared.
    const Case cases[] = {
        {0, GL_LEQUAL, GL_ONE, GL_ZERO, 1, 1, 1, GL_FILL, 0, -1},
        {GLSTATE_DEPTHFUNC_ALWAYS | GLSTATE_SRCBLEND_SRC_ALPHA | GLSTATE_DSTBLEND_ONE_MINUS_SRC_ALPHA, GL_ALWAYS,
         GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 1, 1, 1, GL_FILL, 0, -1},
        {GLSTATE_DEPTHFUNC_EQUAL | GLSTATE_DEPTHFUNC_ALWAYS | GLSTATE_SRCBLEND_ZERO | GLSTATE_DSTBLEND_ONE, GL_EQUAL,
         GL_ZERO, GL_ONE, 1, 1, 1, GL_FILL, 0, -1},
        {GLSTATE_DEPTHMASK | GLSTATE_REDMASK | GLSTATE_POLYMODE_LINE | GLSTATE_SRCBLEND_ALPHA_SATURATE |
             GLSTATE_DSTBLEND_ONE_MINUS_DST_ALPHA,
         GL_LEQUAL, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_DST_ALPHA, 0, 0, 1, GL_LINE, 0, -1},
        {GLSTATE_ALPHAMASK | GLSTATE_ATEST_EQ_255, GL_LEQUAL, GL_ONE, GL_ZERO, 1, 1, 0, GL_FILL, 1, GL_EQUAL},
        {GLSTATE_ATEST_LT_128, GL_LEQUAL, GL_ONE, GL_ZERO, 1, 1, 1, GL_FILL, 1, GL_LESS},
        {GLSTATE_ATEST_GE_128 | GLSTATE_SRCBLEND_DST_COLOR | GLSTATE_DSTBLEND_SRC_COLOR, GL_LEQUAL, GL_DST_COLOR,
         GL_SRC_COLOR, 1, 1, 1, GL_FILL, 1, GL_GEQUAL},
    };
    // The state is not reset between rows, so a row also proves that the one before is undone:
    // after the GL_LINE row with depth and red writes off, the next expects GL_FILL and both
    // writes on.
    for (const Case& c : cases) {
        GL_State(c.bits);
        SCOPED_TRACE(testing::Message() << "bits 0x" << std::hex << c.bits);
        EXPECT_EQ(Get(GL_DEPTH_FUNC), c.depthFunc);
        EXPECT_EQ(Get(GL_BLEND_SRC), c.src);
        EXPECT_EQ(Get(GL_BLEND_DST), c.dst);
        EXPECT_EQ(Get(GL_DEPTH_WRITEMASK), c.depthWrite);
        GLboolean mask[4];
        GetBooleans(GL_COLOR_WRITEMASK, mask);
        EXPECT_EQ(mask[0], c.redWrite);
        EXPECT_EQ(mask[3], c.alphaWrite);
        EXPECT_EQ(Get(GL_POLYGON_MODE), c.polygon);
        EXPECT_EQ(IsEnabled(GL_ALPHA_TEST), c.alphaTest != 0);
        if (c.alphaFunc >= 0) {
            EXPECT_EQ(Get(ALPHA_TEST_FUNC), c.alphaFunc);
        }
    }
}

TEST_F(GLStateTest, CachingSendsOnlyWhatChanged) {
    const uint32_t word = GLSTATE_DEPTHFUNC_EQUAL | GLSTATE_SRCBLEND_ONE | GLSTATE_DSTBLEND_ONE;
    GL_State(word);
    // Changed behind the cache's back: a repeated word sends nothing.
    DepthFuncBehindTheCache(GL_NEVER);
    GL_State(word);
    EXPECT_EQ(Get(GL_DEPTH_FUNC), GL_NEVER);
    // Another word sends only its changed groups: the depth function stays as GL has it.
    GL_State(word | GLSTATE_DEPTHMASK);
    EXPECT_EQ(Get(GL_DEPTH_FUNC), GL_NEVER);
    // The mask did reach GL, so the call was not skipped as a whole; only the unchanged depth
    // group was left out.
    EXPECT_EQ(Get(GL_DEPTH_WRITEMASK), 0);
    // After the default state every group goes out again.
    RB_SetDefaultGLState();
    GL_State(word | GLSTATE_DEPTHMASK);
    EXPECT_EQ(Get(GL_DEPTH_FUNC), GL_EQUAL);
    // Without caching every call sends everything.
    cvarSystem->SetCVarString("r_useStateCaching", "0");
    DepthFuncBehindTheCache(GL_NEVER);
    // This is the same word as in the call before, which caching would have dropped, leaving
    // GL_NEVER in place.
    GL_State(word | GLSTATE_DEPTHMASK);
    EXPECT_EQ(Get(GL_DEPTH_FUNC), GL_EQUAL);
}

TEST_F(GLStateTest, BadArgumentsRaiseTheirMessages) {
    EXPECT_EQ(ErrorOf([] { GL_State(2); }), "GL_State: invalid src blend state bits\n");
    EXPECT_EQ(ErrorOf([] { GL_State(GLSTATE_SRCBLEND_SRC_ALPHA | 0x10); }), "GL_State: invalid dst blend state bits\n");
    // The source bits are zero here, which is the valid GL_ONE, so the check gets as far as the
    // destination bits.
    EXPECT_EQ(ErrorOf([] { GL_State(0xF0); }), "GL_State: invalid dst blend state bits\n");
    // The message prints the value in decimal: 0x1234 is 4660.
    EXPECT_EQ(ErrorOf([] { GL_TexEnv(0x1234); }), "GL_TexEnv: invalid env '4660' passed\n");
    testCommon.Reset();
    GL_SelectTexture(1);
    // Units run from 0 to maxTextureUnits - 1, so this is the first one too high and -1 the first
    // too low. Both only warn, and unit 1 stays selected in the cache and in GL.
    GL_SelectTexture(glConfig.maxTextureUnits);
    GL_SelectTexture(-1);
    EXPECT_EQ(glState.currentUnit, 1);
    ASSERT_EQ(testCommon.warnings.size(), 2u);
    EXPECT_EQ(testCommon.warnings[0], "GL_SelectTexture: unit = " + std::to_string(glConfig.maxTextureUnits));
    EXPECT_EQ(Get(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
}

TEST_F(GLStateTest, CullingFollowsTheMirror) {
    struct Case {
        bool mirror;
        int cull;
        GLint face;
    };
    const Case cases[] = {{false, CT_BACK_SIDED, GL_BACK},
                          {false, CT_FRONT_SIDED, GL_FRONT},
                          {true, CT_BACK_SIDED, GL_FRONT},
                          {true, CT_FRONT_SIDED, GL_BACK}};
    viewDef_t view = {};
    for (const Case& c : cases) {
        view.isMirror = c.mirror;
        // GL_Cull reads the mirror flag through this pointer, so it must be set before the calls.
        // A mirror reverses the winding on screen, which is why the culled face swaps.
        backEnd.currentView = &view;
        GL_Cull(CT_TWO_SIDED);
        EXPECT_FALSE(IsEnabled(GL_CULL_FACE));
        GL_Cull(c.cull);
        EXPECT_TRUE(IsEnabled(GL_CULL_FACE));
        EXPECT_EQ(Get(GL_CULL_FACE_MODE), c.face) << c.mirror << " " << c.cull;
    }
    // The view is a local of this test, so the back end must not keep pointing at it.
    backEnd.currentView = nullptr;
}

}  // namespace
