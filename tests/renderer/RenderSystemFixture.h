// The render system tests' fixture: OpenGL up on SDL's offscreen driver (Mesa llvmpipe),
// the two GUI surface lists made, a stand-in material and helpers to read pixels back.
#ifndef VX_TESTS_RENDERER_RENDERSYSTEMFIXTURE_H
#define VX_TESTS_RENDERER_RENDERSYSTEMFIXTURE_H

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/System.h"
#include "framework/Threads.h"
#include "framework/files/FileSystem.h"
#include "renderer/Material.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/support/CVarSnapshot.h"
#include "tests/support/TestCommon.h"

// Makes `material` what an implicit "_white" material is: one blended stage of the white image
// coloured by the surface's shader parameters 0 to 3 (registers 1 to 4).
inline void MakeFlatMaterial(vxMaterial& material) {
    if (!material.stages) {
        material.stages = new materialStage_t[1];
    }
    material.numStages = 1;
    material.numAmbientStages = 1;
    material.coverage = COVERAGE_TRANSLUCENT;
    material.cullType = CULL_FRONT_SIDED;
    material.materialFlags = 0;
    material.suppressInSubview = false;
    material.portalSky = false;
    // The stage is always on: its condition is a constant 1 after the predefined registers.
    if (!material.expressionRegisters) {
        material.numRegisters = NUM_PREDEFINED_REGISTERS + 1;
        material.expressionRegisters =
            static_cast<float*>(R_StaticAllocCleared(material.numRegisters * static_cast<int>(sizeof(float))));
        material.expressionRegisters[NUM_PREDEFINED_REGISTERS] = 1.0f;
    }
    materialStage_t& stage = material.stages[0];
    stage.conditionRegister = NUM_PREDEFINED_REGISTERS;
    for (int i = 0; i < 4; i++) {
        stage.color[i] = 1 + i;
    }
    stage.drawStateBits = STATE_SRCBLEND_SRC_ALPHA | STATE_DSTBLEND_ONE_MINUS_SRC_ALPHA;
    stage.texture.image = imageManager->whiteImage;
}

// The flat material the render system tests draw with; each set-up makes it again, after the
// image manager is up (before, at static initialisation, there is no manager to ask).
inline vxMaterial& FlatMaterial() {
    static vxMaterial material;
    return material;
}
inline const vxMaterial* const whiteMaterial = &FlatMaterial();

inline std::vector<std::string> Lines(const std::string& text, const char* prefix) {
    std::vector<std::string> found;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
        at = end + 1;
    }
    return found;
}

class RenderSystemTest : public testing::Test {
protected:
    // Taken before any derived fixture's set-up changes them: the window and picture settings
    // and the file systems go back as they were for the suites that follow.
    RenderSystemTest()
        : savedSettings({"r_mode", "r_customWidth", "r_customHeight", "r_multiSamples", "r_fullscreen", "r_gamma",
                         "r_brightness", "r_gammaInShader"}),
          savedFileSystem(fileSystem),
          savedLibFileSystem(vxLib::fileSystem) {}

    // Once for all the suites built on this fixture: SDL keeps what it loads until the end.
    static void SetUpTestSuite() {
        static bool started = false;
        if (started) {
            return;
        }
        started = true;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            noDriver = std::string("SDL offscreen video did not start: ") + SDL_GetError();
            return;
        }
        SDL_GL_LoadLibrary(nullptr);
        sdlVideoAvailable = true;
        Sys_InitThreads();
    }

    void SetUp() override {
        if (!noDriver.empty()) {
            GTEST_SKIP() << noDriver;
        }
        // Start-up sorts the mode list; the mode tests want to see it as they left it.
        memcpy(savedModes, sortedModes, sizeof(savedModes));
        // Suites between may have cleared the command system; registering again is harmless.
        R_RegisterRenderCommands();
        ConfigureWindow();
        tr.guiModel = new vxGuiSurfaceList;
        tr.guiModel->Init();
        tr.demoGuiModel = new vxGuiSurfaceList;
        tr.demoGuiModel->Init();
        tr.defaultMaterial = whiteMaterial;
        tr.guiModel->Clear();
        testCommon.Reset();
        tr.InitOpenGL();
        ASSERT_TRUE(glConfig.isInitialized) << testCommon.printed;
        if (!imageManager->whiteImage) {
            imageManager->Init();
        }
        MakeFlatMaterial(FlatMaterial());  // takes the manager's white image
        startLog = testCommon.printed;
        startWarnings = testCommon.warnings;
        testCommon.Reset();
    }
    void TearDown() override {
        if (multithreadActive) {
            Sys_StopRenderThread();
            multithreadActive = false;
        }
        // The next test's context makes the textures anew.
        imageManager->PurgeAllImages();
        tr.ShutdownOpenGL();
        delete tr.guiModel;
        delete tr.demoGuiModel;
        tr.guiModel = tr.demoGuiModel = nullptr;
        memcpy(sortedModes, savedModes, sizeof(savedModes));
        savedSettings.Restore();
        fileSystem = savedFileSystem;
        vxLib::fileSystem = savedLibFileSystem;
    }

    // The window the GL start opens; golden-frame suites open their own.
    virtual void ConfigureWindow() {
        cvarSystem->SetCVarString("r_mode", "3");
        cvarSystem->SetCVarString("r_multiSamples", "0");
    }

    // Draws the test picture: a black frame, a red rectangle on the left half, a blue one at the
    // bottom right, half-transparent green over the middle; reads it back before the swap.
    std::vector<unsigned char> DrawPicture() {
        tr.BeginFrame(640, 480);
        tr.SetColor4(1, 0, 0, 1);
        tr.DrawStretchPic(0, 0, 320, 480, 0, 0, 1, 1, whiteMaterial);
        tr.SetColor4(0, 0, 1, 1);
        tr.DrawStretchPic(400, 300, 240, 180, 0, 0, 1, 1, whiteMaterial);
        tr.SetColor4(0, 1, 0, 0.5f);
        tr.DrawStretchPic(160, 200, 320, 80, 0, 0, 1, 1, whiteMaterial);
        std::vector<unsigned char> pixels(640 * 480 * 4);
        tr.FinishFrame(pixels.data(), nullptr, nullptr);
        glConfig.vidWidth = 640;
        glConfig.vidHeight = 480;
        return pixels;
    }

    // Pixel (x, y) in virtual-screen terms: y from the top.
    static const unsigned char* At(const std::vector<unsigned char>& pixels, int x, int y) {
        return &pixels[((479 - y) * 640 + x) * 4];
    }
    static void ExpectColour(const unsigned char* p, int r, int g, int b, const char* where) {
        EXPECT_NEAR(p[0], r, 2) << where;
        EXPECT_NEAR(p[1], g, 2) << where;
        EXPECT_NEAR(p[2], b, 2) << where;
    }

    std::string startLog;
    sortedMode_t savedModes[NUM_VIDEO_MODES];
    vxCVarSnapshot savedSettings;
    vxFileSystem* savedFileSystem;
    vxLibFileSystem* savedLibFileSystem;
    std::vector<std::string> startWarnings;
    static std::string noDriver;
};

inline std::string RenderSystemTest::noDriver;

#endif
