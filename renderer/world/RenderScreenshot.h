// Screenshots: the tiled read-back, the automatic numbered names and the "screenshot" command.
#ifndef VX_RENDERER_WORLD_RENDERSCREENSHOT_H
#define VX_RENDERER_WORLD_RENDERSCREENSHOT_H

#include "core/lib/Lib.h"
#include "renderer/RenderSystem.h"

class vxCmdArgs;
class vxStr;
struct renderView_t;

// Larger sides overflow the pixel buffer sizes; more blends wrap the 16-bit sums.
const int MAX_SCREENSHOT_SIZE = 16384;
const int MAX_SCREENSHOT_BLENDS = 256;

// Fills width x height x 3 bytes with the RGB pixels of a render of that size, bottom row first.
void R_ReadScreenTiles(int width, int height, byte* buffer, renderView_t* ref);
bool R_ScreenshotSizeIsValid(int width, int height);
int R_ClampScreenshotBlends(int blends);
// The counter of the "screenshot" command's automatic names.
int& R_ScreenshotCounter();
void R_Screenshot_f(const vxCmdArgs& args);
void R_Envshot_f(const vxCmdArgs& args);
void R_MakeAmbientMap_f(const vxCmdArgs& args);
// The RGBA texel of the six square faces (size x size each) that the direction points at,
// through the cube axes of the last "makeAmbientMap".
void R_SampleCubeFaces(const float dir[3], int size, byte* const faces[6], byte result[4]);
// Fills the cube axes that R_SampleCubeFaces reads.
void R_FillCubeAxes();

#endif
