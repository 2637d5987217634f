// The shadow-map frame buffers on SDL's offscreen driver: five complete ones after start-up,
// binding without repeated GL calls, depth-only start-up, the refused colour attachment, "listFramebuffers" and a
// full "vid_restart" that builds a fresh set.
#include <gtest/gtest.h>

#include <string>

#include "renderer/Image.h"
#include "renderer/backend/FrameBuffer.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/world/RenderCVars.h"
#include "tests/renderer/RenderSystemFixture.h"
#include "tests/support/CVarSnapshot.h"

namespace {

#ifndef GL_FRAMEBUFFER_COMPLETE
const GLenum GL_FRAMEBUFFER_COMPLETE = 0x8CD5;
#endif
const GLenum FB = 0x8D40, RB = 0x8D41, RB_WIDTH = 0x8D42, RB_HEIGHT = 0x8D43, RB_FORMAT = 0x8D44;

int bindCalls = 0;
void(APIENTRY* realBind)(GLenum, GLuint) = nullptr;
void APIENTRY CountingBind(GLenum target, GLuint name) {
    bindCalls++;
    realBind(target, name);
}

using FrameBufferTest = RenderSystemTest;

TEST_F(FrameBufferTest, StartUpBuildsFiveCompleteShadowMapFrameBuffers) {
    ASSERT_TRUE(glConfig.framebufferObjectAvailable);
    ASSERT_EQ(frameBuffers.Num(), 5);
    EXPECT_EQ(currentFrameBuffer, nullptr);
    const int sizes[5] = {2048, 1024, 512, 512, 256};
    for (int i = 0; i < 5; i++) {
        Framebuffer* fb = frameBuffers[i];
        EXPECT_EQ(shadowMapFrameBuffers[i], fb);
        EXPECT_EQ(fb->GetName(), vxStr(("_shadowMap_" + std::to_string(i)).c_str()));
        EXPECT_EQ(fb->GetWidth(), sizes[i]);
        EXPECT_EQ(fb->GetHeight(), sizes[i]);
        EXPECT_NE(fb->GetFramebuffer(), 0u);
        for (int c = 0; c < Framebuffer::MAX_COLOR_BUFFERS; c++) {
            EXPECT_EQ(fb->GetColorBuffer(c), 0u) << i;
        }
        ASSERT_NE(fb->GetDepthBuffer(), 0u) << i;
        EXPECT_EQ(fb->GetDepthFormat(), 0x81A6);  // GL_DEPTH_COMPONENT24
        // The depth storage (16 MB for the largest) comes with the first bind, not at start-up.
        GLint width = -1, height = 0, format = 0;
        qgl.BindRenderbuffer(RB, fb->GetDepthBuffer());
        qgl.GetRenderbufferParameteriv(RB, RB_WIDTH, &width);
        EXPECT_EQ(width, 0) << i;
        fb->Bind();
        EXPECT_EQ(qgl.CheckFramebufferStatus(FB), GL_FRAMEBUFFER_COMPLETE) << i;
        qgl.BindRenderbuffer(RB, fb->GetDepthBuffer());
        qgl.GetRenderbufferParameteriv(RB, RB_WIDTH, &width);
        qgl.GetRenderbufferParameteriv(RB, RB_HEIGHT, &height);
        qgl.GetRenderbufferParameteriv(RB, RB_FORMAT, &format);
        EXPECT_EQ(width, sizes[i]);
        EXPECT_EQ(height, sizes[i]);
        EXPECT_EQ(format, 0x81A6);
    }
    Framebuffer::BindNull();
    EXPECT_EQ(qgl.GetError(), 0u);
    // No colour attachments are allowed, so start-up asks for none and warns of none.
    for (const std::string& w : startWarnings) {
        EXPECT_EQ(w.find("Framebuffer::AddColorBuffer"), std::string::npos) << w;
    }
}

TEST_F(FrameBufferTest, BindingTheCurrentFrameBufferCallsNoGL) {
    realBind = qgl.BindFramebuffer;
    qgl.BindFramebuffer = CountingBind;
    bindCalls = 0;
    shadowMapFrameBuffers[2]->Bind();
    shadowMapFrameBuffers[2]->Bind();
    EXPECT_EQ(bindCalls, 1);
    EXPECT_EQ(currentFrameBuffer, shadowMapFrameBuffers[2]);
    shadowMapFrameBuffers[3]->Bind();
    EXPECT_EQ(bindCalls, 2);
    Framebuffer::BindNull();
    EXPECT_EQ(bindCalls, 3);
    EXPECT_EQ(currentFrameBuffer, nullptr);
    qgl.BindFramebuffer = realBind;
}

TEST_F(FrameBufferTest, BadColourIndexWarnsAndChangesNothing) {
    Framebuffer* fb = shadowMapFrameBuffers[4];
    fb->Bind();
    for (int index : {-1, 0, 16}) {
        testCommon.Reset();
        fb->AddColorBuffer(GL_RGBA, index);
        ASSERT_EQ(testCommon.warnings.size(), 1u) << index;
        EXPECT_EQ(testCommon.warnings[0],
                  "Framebuffer::AddColorBuffer( _shadowMap_4 ): bad index = " + std::to_string(index));
    }
    // With room for attachments the buffer is made once and then only given new storage.
    glConfig.maxColorAttachments = 8;
    fb->AddColorBuffer(GL_RGBA, 1);
    const unsigned int made = fb->GetColorBuffer(1);
    EXPECT_NE(made, 0u);
    fb->AddColorBuffer(GL_RGBA, 1);
    EXPECT_EQ(fb->GetColorBuffer(1), made);
    glConfig.maxColorAttachments = 0;
    Framebuffer::BindNull();
}

TEST_F(FrameBufferTest, ListFramebuffersFollowsTheContextsFlag) {
    cmdSystem->BufferCommandText(EXEC_NOW, "listFramebuffers");
    EXPECT_EQ(testCommon.printed,
              "_shadowMap_0   2048 x 2048 depth (depth24)\n"
              "_shadowMap_1   1024 x 1024 depth (depth24)\n"
              "_shadowMap_2    512 x 512  depth (depth24)\n"
              "_shadowMap_3    512 x 512  depth (depth24)\n"
              "_shadowMap_4    256 x 256  depth (depth24)\n"
              "5 framebuffers\n");
    testCommon.Reset();
    glConfig.framebufferObjectAvailable = false;
    cmdSystem->BufferCommandText(EXEC_NOW, "listFramebuffers");
    glConfig.framebufferObjectAvailable = true;
    EXPECT_EQ(testCommon.printed, "GL_EXT_framebuffer_object is not available.\n");
}

TEST_F(FrameBufferTest, FullVidRestartBuildsAFreshSetAndRegistersTheCommandOnce) {
    cmdSystem->BufferCommandText(EXEC_NOW, "vid_restart");
    EXPECT_EQ(testCommon.printed.find("already defined"), std::string::npos) << testCommon.printed;
    ASSERT_EQ(frameBuffers.Num(), 5);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(shadowMapFrameBuffers[i], frameBuffers[i]);
        shadowMapFrameBuffers[i]->Bind();
        EXPECT_EQ(qgl.CheckFramebufferStatus(FB), GL_FRAMEBUFFER_COMPLETE) << i;
    }
    Framebuffer::BindNull();
    testCommon.Reset();
    cmdSystem->BufferCommandText(EXEC_NOW, "vid_restart partial");
    EXPECT_EQ(frameBuffers.Num(), 5);
    EXPECT_EQ(currentFrameBuffer, nullptr);
}

// The shadow-map image size scales every level from the default table, as a power of two; a new
// context builds the frame buffers and names the maps' images by the new edges.
TEST_F(FrameBufferTest, TheShadowMapImageSizeScalesEveryLevelFromTheNextContext) {
    struct sizeCase_t {
        const char* value;
        int edges[5];
    };
    const sizeCase_t cases[] = {
        {"1024", {2048, 1024, 512, 512, 256}},   {"512", {1024, 512, 256, 256, 128}},
        {"700", {1024, 512, 256, 256, 128}},     {"128", {256, 128, 64, 64, 32}},
        {"4096", {4096, 2048, 1024, 1024, 512}},
    };
    for (const sizeCase_t& c : cases) {
        SCOPED_TRACE(c.value);
        r_shadowMapImageSize.SetString(c.value);
        R_TakeShadowMapSizes();
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(shadowMapSizes[i], c.edges[i]) << "level " << i;
        }
    }
    r_shadowMapImageSize.SetString("512");
    cmdSystem->BufferCommandText(EXEC_NOW, "vid_restart");
    ASSERT_EQ(frameBuffers.Num(), 5);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(shadowMapFrameBuffers[i]->GetWidth(), cases[1].edges[i]) << i;
    }
    EXPECT_NE(imageManager->GetImage("_shadowMapCube1_512"), nullptr);
    EXPECT_NE(imageManager->GetImage("_shadowMapDepth0_1024"), nullptr);
    r_shadowMapImageSize.SetString("1024");
    cmdSystem->BufferCommandText(EXEC_NOW, "vid_restart");
    EXPECT_EQ(shadowMapFrameBuffers[0]->GetWidth(), 2048);
}

// A light's kept map beyond the first of its level is named when a view holds that many lights
// of the level, and made only by the pass that first draws into it, whatever image_preload says.
// Levels whose maps take more than 16 MB keep two: a 1024 cube is 24 MB, a 2048 cube 96 MB.
TEST_F(FrameBufferTest, KeptShadowMapsAreMadeWhenDrawnAndTheLargeLevelsKeepTwo) {
    const vxCVarSnapshot saved({"image_preload"});
    cvarSystem->SetCVarBool("image_preload", true);
    struct levelCase_t {
        bool cube;
        int lod;
        int kept;
    };
    const levelCase_t cases[] = {
        {true, 0, 2}, {true, 1, 2}, {true, 2, 4}, {true, 4, 4}, {false, 0, 4}, {false, 1, 4},
    };
    for (const levelCase_t& c : cases) {
        SCOPED_TRACE(std::string(c.cube ? "cube " : "2D ") + std::to_string(c.lod));
        EXPECT_EQ(R_KeptShadowMapsAtLevel(c.cube, c.lod), c.kept);
        for (int slot = 1; slot < MAX_KEPT_SHADOW_MAPS; slot++) {
            R_NeedKeptShadowMap(c.cube, c.lod, slot);
            char name[64];
            R_KeptShadowMapName(name, sizeof(name), c.cube, c.lod, slot);
            vxImage* image = imageManager->GetImage(name);
            EXPECT_EQ(image != nullptr, slot < c.kept) << name;
            if (image) {
                EXPECT_FALSE(image->HasTexture()) << name;
            }
        }
    }
}

}  // namespace
