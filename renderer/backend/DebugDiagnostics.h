// The back end's lighting, overdraw and screen diagnostics: light and shadow counts shown from
// the stencil buffer, the overdraw report and material, the depth and intensity views, the two
// gamma charts and the test image or video over the view. The pixel maths is apart from the GL
// so that it can be checked on its own.
#ifndef VX_RENDERER_BACKEND_DEBUGDIAGNOSTICS_H
#define VX_RENDERER_BACKEND_DEBUGDIAGNOSTICS_H

#include <cstdint>

struct viewDef_t;

const int GAMMA_CHART_SIZE = 512;  // both charts are square RGBA images of this side

// Dark pixels turn red, middle ones green, bright ones blue; alpha is left alone.
void RB_IntensityColour(const uint8_t in[3], uint8_t out[3]);
// Row 0 is the bottom row on screen; the image holds GAMMA_CHART_SIZE squared RGBA pixels.
void RB_BuildGammaChart(uint8_t* rgba);
void RB_BuildGammaBiasChart(uint8_t* rgba);

// Where the test image goes on the unit square: x from x0 to x1, y from 0 to y1.
struct testImageQuad_t {
    float x0, x1, y1;
};
// A video's frame has a fixed place; an image keeps its proportions on a window of this size.
testImageQuad_t RB_TestImageQuad(bool video, int imageWidth, int imageHeight, int windowWidth, int windowHeight);

// While r_showOverDraw is set, every surface of the view gets the overdraw test material and,
// by the setting, the lights' lit surfaces join or replace the view's list; the lights then
// draw no interactions. Called before the view's passes.
void RB_ApplyOverdrawMaterial(viewDef_t* view);

// The tools the debug pass runs in its order; each tests nothing but what its caller does not.
void RB_DrawLightCount();
void RB_DrawShadowCount();
void RB_ReportStencilOverdraw();
void RB_DrawDepthBufferView();
void RB_DrawIntensityView();
void RB_DrawGammaChart();
void RB_DrawGammaBiasChart();
void RB_DrawTestImage();

#endif
