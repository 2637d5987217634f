// The fixture of golden-frame suites: the render system's GL fixture in the fixed golden
// window, with gamma and brightness put back for the suites that follow.
#ifndef VX_TESTS_RENDERER_GOLDENFRAMEFIXTURE_H
#define VX_TESTS_RENDERER_GOLDENFRAMEFIXTURE_H

#include <string>

#include "tests/renderer/RenderSystemFixture.h"
#include "tests/support/GoldenFrame.h"

class GoldenFrameTest : public RenderSystemTest {
protected:
    void ConfigureWindow() override {
        savedGamma = cvarSystem->GetCVarString("r_gamma");
        savedBrightness = cvarSystem->GetCVarString("r_brightness");
        GoldenFrame_ConfigureWindow();
    }
    void TearDown() override {
        RenderSystemTest::TearDown();
        cvarSystem->SetCVarString("r_mode", "3");
        cvarSystem->SetCVarString("r_gamma", savedGamma.c_str());
        cvarSystem->SetCVarString("r_brightness", savedBrightness.c_str());
    }

    std::string savedGamma;
    std::string savedBrightness;
};

#endif
