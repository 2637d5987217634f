// Render crops: the stack of pixel rectangles that the 640 by 480 virtual screen maps onto,
// the viewport of a virtual rectangle inside the top crop, and the captures of the top crop
// into an image or a TGA file, with their render-demo records.
#include <cmath>
#include <cstring>

#include "framework/Common.h"
#include "framework/System.h"
#include "framework/files/DemoFile.h"
#include "renderer/Image.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/images/ImageWrite.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"

// The crops form a stack indexed by currentRenderCrop: CropRenderSize pushes, UnCrop pops, and the
// viewport conversion and both captures read the top entry. Pending gui drawing is emitted before
// the stack moves or a capture is made, so that it goes with the crop it was drawn for. A capture
// to an image queues a copy command for later, while a capture to a file has to run the queue and
// have the pixels before it returns.
static float RoundToward(float value) { return floorf(value + 0.5f); }

// The two factors are 1/640 and 1/480. Virtual y runs down and viewport y runs up, so the lower
// edge, y + height, gives y1. The far edges are inclusive: in a 1280 by 960 crop at 0,0 the
// rectangle 0,0,320,240 gives x 0 to 639 and y 480 to 959.
void vxRenderSystemLocal::RenderViewToViewport(int x, int y, int width, int height, vxScreenRect& viewport) const {
    const renderCrop_t& crop = renderCrops[currentRenderCrop];
    const float wRatio = static_cast<float>(crop.width) * 0.0015625f;
    const float hRatio = static_cast<float>(crop.height) * 0.0020833334f;
    const float top = static_cast<float>(crop.y + crop.height);
    viewport.x1 = static_cast<int16_t>(static_cast<float>(crop.x) + static_cast<float>(x) * wRatio);
    viewport.x2 =
        static_cast<int16_t>(static_cast<float>(crop.x - 1) + RoundToward(static_cast<float>(x + width) * wRatio));
    viewport.y1 = static_cast<int16_t>(top - RoundToward(static_cast<float>(y + height) * hRatio));
    viewport.y2 = static_cast<int16_t>(top - 1.0f - RoundToward(static_cast<float>(y) * hRatio));
}

// The largest power of two not above the value; values past 2^19 take 2^20.
static int PowerOfTwoBelow(int value) {
    if (value > (1 << 19)) {
        return 1 << 20;
    }
    // Starting from 1, a value of 0 or less also yields 1; 800 stops at 512, since 1024 would
    // exceed it.
    int result = 1;
    while (result * 2 <= value) {
        result *= 2;
    }
    return result;
}

void vxRenderSystemLocal::CropRenderSize(int width, int height, bool makePowerOfTwo, bool forceDimensions) {
    if (!glConfig.isInitialized) {
        return;
    }
    EmitGuiModel();
    if (width < 1 || height < 1) {
        common->Error("CropRenderSize: bad sizes");
    }
    // The record holds the caller's numbers, so it is written before width and height are turned
    // into pixels below.
    if (R_WriteDemoCommand(DC_CROP_RENDER, nullptr)) {
        vxDemoFile* demo = R_DemoOut();
        demo->WriteInt(width);
        demo->WriteInt(height);
        demo->WriteInt(makePowerOfTwo ? 1 : 0);
        if (r_showDemo.GetBool()) {
            common->Printf("write DC_CROP_RENDER\n");
        }
    }
    // Sizes that are not forced are in virtual units. The viewport edges are inclusive, hence the
    // + 1: 320 by 240 in a 1280 by 960 crop becomes 640 by 480 pixels.
    if (!forceDimensions) {
        vxScreenRect viewport;
        RenderViewToViewport(0, 0, width, height, viewport);
        width = viewport.x2 - viewport.x1 + 1;
        height = viewport.y2 - viewport.y1 + 1;
    }
    if (makePowerOfTwo) {
        width = PowerOfTwoBelow(width);
        height = PowerOfTwoBelow(height);
    }
    // A crop lies inside the window; a size of 0 stops the halving.
    while (width > glConfig.vidWidth && width > 0) {
        width >>= 1;
    }
    while (height > glConfig.vidHeight && height > 0) {
        height >>= 1;
    }
    if (currentRenderCrop == MAX_RENDER_CROPS - 1) {
        common->Error("vxRenderSystemLocal::CropRenderSize: currentRenderCrop == MAX_RENDER_CROPS");
    }
    currentRenderCrop++;
    renderCrops[currentRenderCrop] = {0, 0, width, height};
}

void vxRenderSystemLocal::UnCrop() {
    if (!glConfig.isInitialized) {
        return;
    }
    if (currentRenderCrop < 1) {
        common->Error("vxRenderSystemLocal::UnCrop: currentRenderCrop < 1");
    }
    EmitGuiModel();
    currentRenderCrop--;
    R_WriteDemoCommand(DC_UNCROP, "write DC_UNCROP\n");
}

void vxRenderSystemLocal::CaptureRenderToImage(const char* imageName) {
    if (!glConfig.isInitialized) {
        return;
    }
    EmitGuiModel();
    if (R_WriteDemoCommand(DC_CAPTURE_RENDER, nullptr)) {
        R_DemoOut()->WriteHashString(imageName);
        if (r_showDemo.GetBool()) {
            common->Printf("write DC_CAPTURE_RENDER: %s\n", imageName);
        }
    }
    // A capture names a render target, not a file: one that does not exist yet is made here, so
    // its first capture does not look for a picture on disk.
    vxImage* image = imageManager->GetImage(imageName);
    if (!image) {
        image = imageManager->ImageFromFunction(imageName, R_RGBA8Image);
    }
    const renderCrop_t& crop = renderCrops[currentRenderCrop];
    // The command carries the rectangle by value, so a later push or pop does not change what is
    // copied when the back end gets to it.
    auto* cmd = static_cast<copyRenderCommand_t*>(R_AllocRenderCommand(sizeof(copyRenderCommand_t)));
    cmd->commandId = RC_COPY_RENDER;
    cmd->x = crop.x;
    cmd->y = crop.y;
    cmd->imageWidth = crop.width;
    cmd->imageHeight = crop.height;
    cmd->image = image;
    guiModel->Clear();
}

void vxRenderSystemLocal::CaptureRenderToFile(const char* fileName, bool) {
    if (!glConfig.isInitialized) {
        return;
    }
    const renderCrop_t crop = renderCrops[currentRenderCrop];
    EmitGuiModel();
    // Without a render thread the queued commands run here, so that the pixels read below include
    // them; the reset then keeps them from running a second time.
    if (!multithreadActive && R_CommandListHoldsAnything()) {
        if (!r_skipBackEnd.GetBool()) {
            backEnd.frameWidth = glConfig.vidWidth;
            backEnd.frameHeight = glConfig.vidHeight;
            RB_ExecuteBackEndCommands(currentFrameData->commandHead);
        }
        R_ResetRenderCommands();
    }
    // Room for 3 more pixels per row than the conversion loop reads: a 5 by 2 crop reserves 16
    // pixels and uses 10.
    const int pixels = (crop.width + 3) * crop.height;
    auto* rgb = static_cast<byte*>(R_StaticAlloc(pixels * 3));
    backEndCapture_t capture = {crop.x, crop.y, crop.width, crop.height, rgb, true};
    if (!multithreadActive) {
        RB_ReadCapture(&capture);
    } else {
        // With a render thread the read goes along with the frame; rgb must be filled by the time
        // this call returns, as the loop below reads it at once.
        HandOverFrame(&capture);
    }
    auto* rgba = static_cast<byte*>(R_StaticAlloc(pixels * 4));
    for (int i = 0; i < crop.width * crop.height; i++) {
        rgba[i * 4 + 0] = rgb[i * 3 + 0];
        rgba[i * 4 + 1] = rgb[i * 3 + 1];
        rgba[i * 4 + 2] = rgb[i * 3 + 2];
        rgba[i * 4 + 3] = 255;
    }
    R_WriteTGA(fileName, rgba, crop.width, crop.height, true);
    R_StaticFree(rgba);
    R_StaticFree(rgb);
}
