// The fixture of golden-frame suites: the render system's GL fixture in the fixed golden
// window; the render system fixture puts the window settings back for the suites that follow.
#ifndef VX_TESTS_RENDERER_GOLDENFRAMEFIXTURE_H
#define VX_TESTS_RENDERER_GOLDENFRAMEFIXTURE_H

#include "tests/renderer/RenderSystemFixture.h"
#include "tests/support/GoldenFrame.h"

class GoldenFrameTest : public RenderSystemTest {
protected:
    void ConfigureWindow() override { GoldenFrame_ConfigureWindow(); }
};

#endif
