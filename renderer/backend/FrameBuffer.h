// OpenGL frame-buffer objects with their render buffers. Five serve the shadow maps, one per
// shadow-map resolution; the shadow pass binds one, attaches its images, draws and binds the
// window's frame buffer again.
#ifndef VX_RENDERER_BACKEND_FRAMEBUFFER_H
#define VX_RENDERER_BACKEND_FRAMEBUFFER_H

#include "core/lib/List.h"
#include "core/lib/Str.h"

class vxImage;
class vxCmdArgs;

class Framebuffer {
public:
    static const int MAX_COLOR_BUFFERS = 16;

    // Generates the GL frame buffer and enters the record in frameBuffers.
    Framebuffer(const char* name, int width, int height);

    // Binds it, first giving a reserved depth buffer its storage.
    void Bind();
    static void BindNull();

    void AddColorBuffer(int format, int index);
    void AddDepthBuffer(int format);
    // Makes and attaches the depth buffer now, its storage at the first Bind (on the bound
    // frame buffer, as the Add functions).
    void ReserveDepthBuffer(int format);

    // These act on the frame buffer bound now.
    void AttachImageDepth(const vxImage* image);
    void AttachImageColor(const vxImage* image);
    void AttachImageColorSide(const vxImage* image, int side);

    const vxStr& GetName() const { return name; }
    unsigned int GetFramebuffer() const { return frameBuffer; }
    unsigned int GetColorBuffer(int index) const { return colorBuffers[index]; }
    unsigned int GetDepthBuffer() const { return depthBuffer; }
    int GetDepthFormat() const { return depthFormat; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }

private:
    vxStr name;
    unsigned int frameBuffer;
    unsigned int colorBuffers[MAX_COLOR_BUFFERS];
    int colorFormat;
    unsigned int depthBuffer;
    int depthFormat;
    bool depthStoragePending;
    int width, height;
};

const int MAX_SHADOWMAP_RESOLUTIONS = 5;

// Edge lengths of the shadow-map levels: 2048, 1024, 512, 512 and 256 at the default
// r_shadowMapImageSize of 1024, in proportion to it otherwise (its power of two at or below it).
extern int shadowMapSizes[MAX_SHADOWMAP_RESOLUTIONS];
// Takes the edge lengths from r_shadowMapImageSize, as the maps' images and frame buffers are
// made; true when they changed.
bool R_TakeShadowMapSizes();
// Lights of one level whose maps are kept at the same time; a light beyond them draws over the
// map unused longest.
const int MAX_KEPT_SHADOW_MAPS = 4;
// How many of them a level keeps: two where a map takes more than 16 MB (a cube of 1024 texels'
// edge takes 24 MB, of 2048 96 MB). Past the two lights a room's light stays on, the lights of
// a level are mostly a shot's or an explosion's, which live a few frames and whose maps are drawn
// again every frame anyway.
int R_KeptShadowMapsAtLevel(bool cube, int lod);
// The colour map (2D or cube) of a level kept for the slot-th light: the built-in image's name
// for slot 0, "_shadowMap<level>_<slot>_<edge>" ("_shadowMapCube...") for the others.
void R_KeptShadowMapName(char* out, int size, bool cube, int lod, int slot);
// Names the image of a light's kept map beyond the first of its level, once: the front end asks
// for it when a view holds that many lights of the level, so the back end (perhaps on a thread of
// its own) only looks it up. Its texture is made by the first pass that draws into it: a light
// in the view need not be drawn.
void R_NeedKeptShadowMap(bool cube, int lod, int slot);

extern vxList<Framebuffer*> frameBuffers;
extern Framebuffer* shadowMapFrameBuffers[MAX_SHADOWMAP_RESOLUTIONS];
extern Framebuffer* currentFrameBuffer;

// Builds the shadow-map frame buffers for the context just made; the records of an earlier
// context are dropped first, their GL objects having gone with it.
void R_InitFramebuffers();
// Drops every record without GL calls: the context is gone or about to go.
void R_ShutdownFramebuffers();
void R_ListFramebuffers_f(const vxCmdArgs& args);

#endif
