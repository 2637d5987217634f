// Frame-buffer objects and the "listFramebuffers" command.
#include "renderer/backend/FrameBuffer.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "renderer/GLConfig.h"
#include "renderer/Image.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderSystemLocal.h"

#ifndef GL_FRAMEBUFFER
#define GL_FRAMEBUFFER 0x8D40
#define GL_RENDERBUFFER 0x8D41
#define GL_COLOR_ATTACHMENT0 0x8CE0
#define GL_DEPTH_ATTACHMENT 0x8D00
#endif
#ifndef GL_DEPTH_COMPONENT24
#define GL_DEPTH_COMPONENT24 0x81A6
#endif
#ifndef GL_TEXTURE_CUBE_MAP_POSITIVE_X
#define GL_TEXTURE_CUBE_MAP_POSITIVE_X 0x8515
#endif

// This list owns the records, and R_ShutdownFramebuffers deletes them. The two variables below
// only point into it, and a null currentFrameBuffer stands for the window's own.
vxList<Framebuffer*> frameBuffers;
Framebuffer* shadowMapFrameBuffers[MAX_SHADOWMAP_RESOLUTIONS];
Framebuffer* currentFrameBuffer = nullptr;

int shadowMapSizes[MAX_SHADOWMAP_RESOLUTIONS] = {2048, 1024, 512, 512, 256};

// Since the edge length is part of the name, a new size never finds an image of the old one. At an
// edge of 1024, level 1 gives "_shadowMap1_1024" for slot 0 and "_shadowMap1_2_1024" for slot 2.
// The level isn't checked here, so it must be 0 to 4.
void R_KeptShadowMapName(char* out, int size, bool cube, int lod, int slot) {
    const char* family = cube ? "_shadowMapCube" : "_shadowMap";
    if (slot == 0) {
        snprintf(out, static_cast<size_t>(size), "%s%d_%i", family, lod, shadowMapSizes[lod]);
    } else {
        snprintf(out, static_cast<size_t>(size), "%s%d_%d_%i", family, lod, slot, shadowMapSizes[lod]);
    }
}

// Which kept maps' images are named; forgotten with new edge lengths.
static bool keptMapNamed[2][MAX_SHADOWMAP_RESOLUTIONS][MAX_KEPT_SHADOW_MAPS];

int R_KeptShadowMapsAtLevel(bool cube, int lod) {
    const int64_t edge = shadowMapSizes[lod];
    // Four bytes per texel, times six sides for a cube. A flat map of 2048 takes exactly 16 MB,
    // which is not above the limit, so its level still keeps four.
    const int64_t bytes = edge * edge * 4 * (cube ? 6 : 1);
    return bytes > 16 * 1024 * 1024 ? 2 : MAX_KEPT_SHADOW_MAPS;
}

void R_NeedKeptShadowMap(bool cube, int lod, int slot) {
    // The level is tested before R_KeptShadowMapsAtLevel uses it as an index, so the order
    // matters. Slot 0 is turned away because it uses the built-in image.
    if (lod < 0 || lod >= MAX_SHADOWMAP_RESOLUTIONS || slot <= 0 || slot >= R_KeptShadowMapsAtLevel(cube, lod) ||
        !imageManager) {
        return;
    }
    // A reference, so setting it below marks the table entry itself.
    bool& named = keptMapNamed[cube ? 1 : 0][lod][slot];
    if (!named) {
        char name[64];
        R_KeptShadowMapName(name, sizeof(name), cube, lod, slot);
        imageManagerLocal.RenderTargetFromFunction(name, cube ? R_ShadowMapCubeImage : R_ShadowMapImage);
        named = true;
    }
}

bool R_TakeShadowMapSizes() {
    static const int atDefault[MAX_SHADOWMAP_RESOLUTIONS] = {2048, 1024, 512, 512, 256};
    // The variable keeps 128 to 2048; the maps need powers of two.
    int size = 128;
    // Finds the largest power of two not above the variable, within 128 to 2048: 1500 gives 1024,
    // and anything under 256 gives 128.
    while (size * 2 <= r_shadowMapImageSize.GetInteger() && size < 2048) {
        size *= 2;
    }
    bool changed = false;
    for (int i = 0; i < MAX_SHADOWMAP_RESOLUTIONS; i++) {
        // Multiplies before dividing, as integer division would otherwise lose small levels: 256 *
        // 128 / 1024 is 32, but 256 / 1024 is 0. A size of 2048 doubles the table, so level 0 asks
        // for 4096.
        int edge = atDefault[i] * size / 1024;
        // Halving keeps the edge a power of two while fitting it to the texture limit. A limit of
        // zero counts as unknown and is not applied.
        while (glConfig.maxTextureSize > 0 && edge > glConfig.maxTextureSize) {
            edge /= 2;
        }
        changed |= edge != shadowMapSizes[i];
        shadowMapSizes[i] = edge;
    }
    // Cleared even when no edge changed, so that the next R_NeedKeptShadowMap names its image
    // again.
    memset(keptMapNamed, 0, sizeof(keptMapNamed));
    return changed;
}

// Needs a current GL context. The record enters a list whose entries are later deleted, so it must
// be created with new. It isn't bound here: call Bind before adding buffers or attaching images.
Framebuffer::Framebuffer(const char* name_, int width_, int height_)
    : name(name_),
      frameBuffer(0),
      colorFormat(0),
      depthBuffer(0),
      depthFormat(0),
      depthStoragePending(false),
      width(width_),
      height(height_) {
    for (unsigned int& buffer : colorBuffers) {
        buffer = 0;
    }
    qgl.GenFramebuffers(1, &frameBuffer);
    frameBuffers.Append(this);
}

// Skips the GL call when this frame buffer is already recorded as bound. The record holds only
// while binding goes through Bind and BindNull.
void Framebuffer::Bind() {
    if (currentFrameBuffer != this) {
        qgl.BindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
        currentFrameBuffer = this;
    }
    // Kept outside the test above, so storage reserved while this frame buffer was already bound
    // is still created at the next Bind.
    if (depthStoragePending) {
        depthStoragePending = false;
        qgl.BindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        qgl.RenderbufferStorage(GL_RENDERBUFFER, static_cast<GLenum>(depthFormat), width, height);
        GL_CheckErrors();
    }
}

// Binds without looking at currentFrameBuffer, so it also restores the window's frame buffer when
// the record is out of step.
void Framebuffer::BindNull() {
    qgl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    qgl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    currentFrameBuffer = nullptr;
}

// Makes the render buffer when missing and attaches it, else gives it new storage.
static void SetRenderbuffer(unsigned int& buffer, int format, int width, int height, GLenum attachment) {
    // Attaching once is enough, because the attachment refers to the render buffer and new storage
    // shows through it. The owner's frame buffer must be bound, since GL attaches to the one in
    // use.
    const bool make = buffer == 0;
    if (make) {
        qgl.GenRenderbuffers(1, &buffer);
    }
    qgl.BindRenderbuffer(GL_RENDERBUFFER, buffer);
    qgl.RenderbufferStorage(GL_RENDERBUFFER, static_cast<GLenum>(format), width, height);
    if (make) {
        qgl.FramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, buffer);
    }
    GL_CheckErrors();
}

void Framebuffer::AddColorBuffer(int format, int index) {
    // The index must fit both the driver's limit and the colorBuffers array.
    if (index < 0 || index >= glConfig.maxColorAttachments || index >= MAX_COLOR_BUFFERS) {
        common->Warning("Framebuffer::AddColorBuffer( %s ): bad index = %i", name.c_str(), index);
        return;
    }
    colorFormat = format;
    SetRenderbuffer(colorBuffers[index], format, width, height, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(index));
}

void Framebuffer::AddDepthBuffer(int format) {
    depthFormat = format;
    // Storage is made right here, so an earlier reservation must not allocate it again at the next
    // Bind.
    depthStoragePending = false;
    SetRenderbuffer(depthBuffer, format, width, height, GL_DEPTH_ATTACHMENT);
}

void Framebuffer::ReserveDepthBuffer(int format) {
    depthFormat = format;
    // If the render buffer already exists it stays attached, and only its format and storage
    // change, at the next Bind.
    if (depthBuffer == 0) {
        qgl.GenRenderbuffers(1, &depthBuffer);
        qgl.BindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        qgl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
        GL_CheckErrors();
    }
    depthStoragePending = true;
}

// Takes over the depth attachment point, replacing a render buffer attached there. Nothing is
// recorded in the object.
void Framebuffer::AttachImageDepth(const vxImage* image) {
    qgl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, image->glTexture, 0);
}

void Framebuffer::AttachImageColor(const vxImage* image) {
    qgl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, image->glTexture, 0);
}

// Sides 0 to 5 are +X, -X, +Y, -Y, +Z and -Z, whose GL constants are consecutive.
void Framebuffer::AttachImageColorSide(const vxImage* image, int side) {
    qgl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                             GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(side), image->glTexture, 0);
}

void R_ShutdownFramebuffers() {
    for (int i = 0; i < frameBuffers.Num(); i++) {
        delete frameBuffers[i];
    }
    frameBuffers.Clear();
    // These pointers would otherwise dangle after the deletion above.
    for (Framebuffer*& fb : shadowMapFrameBuffers) {
        fb = nullptr;
    }
    // A stale pointer here could equal a new record's address, and its first Bind would then skip
    // the GL call.
    currentFrameBuffer = nullptr;
}

void R_InitFramebuffers() {
    // A full video restart comes here again: the command stays registered once.
    cmdSystem->RemoveCommand("listFramebuffers");
    cmdSystem->AddCommand("listFramebuffers", R_ListFramebuffers_f, CMDF_RENDERER, "lists framebuffers");
    R_ShutdownFramebuffers();
    frameBuffers.SetGranularity(16);
    // A new image size takes effect with a new context: the maps' images are named by their edge.
    if (R_TakeShadowMapSizes()) {
        imageManagerLocal.CreateShadowImages();
    }
    // By now the command is registered and the edge lengths are taken, so both work without
    // frame-buffer support. The entries of shadowMapFrameBuffers then stay null.
    if (!glConfig.framebufferObjectAvailable) {
        return;
    }
    for (int i = 0; i < MAX_SHADOWMAP_RESOLUTIONS; i++) {
        vxStr name;
        vxStr::Format(name, "_shadowMap_%d", i);
        Framebuffer* fb = new Framebuffer(name.c_str(), shadowMapSizes[i], shadowMapSizes[i]);
        shadowMapFrameBuffers[i] = fb;
        // Bound first, because the buffers added below attach to the bound frame buffer.
        fb->Bind();
        // The configuration allows no colour attachments, so the shadow maps are depth-only
        // and the pass attaches its own images; asking anyway would only warn at every start.
        if (glConfig.maxColorAttachments > 0) {
            fb->AddColorBuffer(GL_RGBA, 0);
        }
        // The shadow pass attaches depth images of its own: most runs never need this storage.
        fb->ReserveDepthBuffer(GL_DEPTH_COMPONENT24);
    }
    // Drawing goes to the window again once the last shadow-map frame buffer is set up.
    Framebuffer::BindNull();
}

static const char* FormatName(int format) {
    switch (format) {
        case GL_DEPTH_COMPONENT24: return "depth24";
        case GL_RGBA: return "rgba";
        default: return "other";
    }
}

// Lists render buffers only. Images attached by the shadow pass don't appear, as the attach
// functions store nothing.
void R_ListFramebuffers_f(const vxCmdArgs&) {
    if (!glConfig.framebufferObjectAvailable) {
        common->Printf("GL_EXT_framebuffer_object is not available.\n");
        return;
    }
    for (int i = 0; i < frameBuffers.Num(); i++) {
        const Framebuffer* fb = frameBuffers[i];
        common->Printf("%-14s %4i x %-4i", fb->GetName().c_str(), fb->GetWidth(), fb->GetHeight());
        int colours = 0;
        for (int c = 0; c < Framebuffer::MAX_COLOR_BUFFERS; c++) {
            if (fb->GetColorBuffer(c)) {
                common->Printf(" color%i", c);
                colours++;
            }
        }
        if (fb->GetDepthBuffer()) {
            common->Printf(" depth (%s)", FormatName(fb->GetDepthFormat()));
        } else if (colours == 0) {
            common->Printf(" no attachments");
        }
        common->Printf("\n");
    }
    common->Printf("%i framebuffers\n", frameBuffers.Num());
}
