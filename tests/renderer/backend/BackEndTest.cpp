// The back end's command loop on llvmpipe, with command lists built by hand: the screen clear
// of the set-buffer command, the empty list, a bad command and the opaque-alpha fill.
#include <vector>

#include "framework/GLimp.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/world/RenderCommands.h"
#include "renderer/world/RenderCommon.h"
#include "tests/renderer/RenderSystemFixture.h"

namespace {

// The tests chain hand-built commands behind nop, run them through RunOver and judge the back end
// by the pixel, the printed text and the globals it leaves.
class BackEndTest : public RenderSystemTest {
protected:
    void TearDown() override {
        for (const char* name :
             {"r_showOverDraw", "r_singleArea", "r_debugRenderToTexture", "r_frontBuffer", "r_fillWindowAlphaChan"}) {
            // Comparing through std::string compares the text, where comparing two char pointers
            // would compare addresses.
            cvarSystem->SetCVarString(name, name == std::string("r_fillWindowAlphaChan") ? "-1" : "0");
        }
        cvarSystem->SetCVarString("r_clear", "2");
        RenderSystemTest::TearDown();
    }
    // Fills the back buffer behind the back end's back, then runs the list and reads pixel (8, 8).
    std::vector<unsigned char> RunOver(const renderCommand_t* list, float r, float g, float b, float a) {
        // glClear respects the scissor rectangle, so a leftover scissor could keep the fill away
        // from pixel (8, 8).
        qgl.Disable(GL_SCISSOR_TEST);
        qgl.ClearColor(r, g, b, a);
        qgl.Clear(GL_COLOR_BUFFER_BIT);
        RB_ExecuteBackEndCommands(list);
        std::vector<unsigned char> pixel(4);
        qgl.ReadBuffer(GL_BACK);
        qgl.ReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }
    // The head of each list; with next still null it is the empty list.
    renderCommand_t nop = {RC_NOP, nullptr};
};

TEST_F(BackEndTest, SetBufferClearsByRClear) {
    struct Case {
        const char* clear;
        const char* forcing;  // a debug variable set to 1, or null
        int r, g, b;
    };
    // Green in the result means that no clear took place. "0" leaves it, unless a forcing variable
    // is set, while "00" clears like "1". "0.5 0 0" is read as a colour: 0.5 x 255 = 127.5, which
    // reads back as 128.
    const Case cases[] = {
        {"2", nullptr, 0, 0, 0},           {"0", nullptr, 0, 255, 0},
        {"0", "r_singleArea", 102, 0, 64}, {"0", "r_showOverDraw", 255, 255, 255},
        {"1", nullptr, 102, 0, 64},        {"0.5 0 0", nullptr, 128, 0, 0},
        {"00", nullptr, 102, 0, 64},
    };
    setBufferCommand_t setBuffer = {RC_SET_BUFFER, nullptr, GL_BACK, 77};
    // The cast works because the command structs begin with the same two fields, the id and the
    // next pointer.
    nop.next = reinterpret_cast<renderCommand_t*>(&setBuffer);
    for (const Case& c : cases) {
        cvarSystem->SetCVarString("r_clear", c.clear);
        if (c.forcing) {
            cvarSystem->SetCVarString(c.forcing, "1");
        }
        const std::vector<unsigned char> p = RunOver(&nop, 0, 1, 0, 1);
        // Reset at once, so that the next case runs without this variable.
        if (c.forcing) {
            cvarSystem->SetCVarString(c.forcing, "0");
        }
        ExpectColour(p.data(), c.r, c.g, c.b, c.clear);
    }
    EXPECT_EQ(backEnd.frameCount, 77);
}

TEST_F(BackEndTest, AnEmptyListLeavesGLAloneAndABadCommandIsAnError) {
    // An arbitrary marker: any write to the timing during the empty list would replace it.
    backEndMsec = 12345;
    qgl.Disable(GL_DEPTH_TEST);
    const std::vector<unsigned char> p = RunOver(&nop, 0, 0, 1, 1);
    ExpectColour(p.data(), 0, 0, 255, "untouched");
    EXPECT_EQ(backEndMsec, 12345);
    // Starts at 1, so the 0 expected below has to come from GL.
    GLint depthTest = 1;
    qgl.GetIntegerv(GL_DEPTH_TEST, &depthTest);
    EXPECT_EQ(depthTest, 0) << "no default state for an empty list";

    renderCommand_t bad = {7, nullptr};
    // With a successor the list no longer counts as empty, and the loop steps over the no-op to
    // reach the bad id.
    nop.next = &bad;
    try {
        RB_ExecuteBackEndCommands(&nop);
        ADD_FAILURE() << "no error";
    } catch (const vxTestError& e) {
        EXPECT_STREQ(e.what(), "RB_ExecuteBackEndCommands: bad commandId");
    }
}

TEST_F(BackEndTest, CountsAndOpaqueAlphaAtTheSwap) {
    cvarSystem->SetCVarString("r_clear", "0");
    cvarSystem->SetCVarString("r_frontBuffer", "1");  // keeps the picture readable after the swap
    cvarSystem->SetCVarString("r_debugRenderToTexture", "1");
    swapBuffersCommand_t swap = {RC_SWAP_BUFFERS, nullptr};
    setBufferCommand_t setBuffer = {RC_SET_BUFFER, reinterpret_cast<renderCommand_t*>(&swap), GL_BACK, 1};
    nop.next = reinterpret_cast<renderCommand_t*>(&setBuffer);
    testCommon.Reset();
    cvarSystem->SetCVarString("r_fillWindowAlphaChan", "0");
    // Filled with alpha 0, so an alpha of 255 after the run cannot come from the fill itself.
    const std::vector<unsigned char> kept = RunOver(&nop, 0.2f, 0.4f, 0.6f, 0.0f);
    EXPECT_EQ(testCommon.printed, "3d: 0, 2d: 0, SetBuf: 1, SwpBuf: 1, CpyRenders: 0, CpyFrameBuf: 0\n");
    cvarSystem->SetCVarString("r_fillWindowAlphaChan", "1");
    const std::vector<unsigned char> filled = RunOver(&nop, 0.2f, 0.4f, 0.6f, 0.0f);
    ExpectColour(filled.data(), 51, 102, 153, "colour stays");
    EXPECT_EQ(filled[3], 255);
    // A window without alpha bits reads back 255 whatever was written, so the kept value proves
    // nothing there. The checks above hold either way and run before the skip.
    if (kept[3] == 255) {
        GTEST_SKIP() << "the window has no alpha channel";
    }
    EXPECT_EQ(kept[3], 0);
}

}  // namespace
