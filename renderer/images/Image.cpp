// The image record's texture operations: loading on demand, binding through the back end's
// per-unit record, purging. Creation and upload are in ImageUpload.cpp.
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "renderer/Cinematic.h"
#include "renderer/images/ImageFiles.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/images/ImageProgram.h"
#include "renderer/world/RenderCommon.h"

#include <GL/gl.h>

#include "renderer/backend/RenderGL.h"

namespace {

GLenum TargetOf(int type) {
    switch (type) {
        case TEXTURE_2D: return GL_TEXTURE_2D;
        case TEXTURE_3D: return GL_TEXTURE_3D;
        case TEXTURE_CUBE: return GL_TEXTURE_CUBE_MAP;
        default: return 0;
    }
}

}  // namespace

vxImage::vxImage()
    : glTexture(TEXTURE_NOT_LOADED),
      type(TEXTURE_NONE),
      lastBindFrame(0),
      bindCounter(0),
      partialImage(nullptr),
      isPartial(false),
      backgroundLoadStarted(false),
      nextBackgroundLoad(nullptr),
      generator(nullptr),
      allowDownSize(false),
      filter(FILTER_DEFAULT),
      repeat(REPEAT_WRAP),
      depth(DEPTH_DEFAULT),
      cubeFiles(CUBE_FILES_NONE),
      referencedOutsideLevelLoad(false),
      referencedThisLevel(false),
      precompressed(false),
      defaulted(false),
      timestamp(0),
      imageHash(0),
      tag(0),
      storedWidth(0),
      storedHeight(0),
      storedDepth(0),
      internalFormat(0),
      lruPrev(nullptr),
      lruNext(nullptr),
      hashNext(nullptr),
      referenceCount(0),
      cinematic(nullptr),
      cinematicTime(0),
      queuedForPurge(false),
      pixels(nullptr) {
    backgroundRequest.opcode = 1;
}

vxImage::~vxImage() { R_StaticFree(pixels); }

// The default pattern in place of a file that did not load. The record keeps the options it
// was asked for: they are what later requests look it up by.
static void DefaultInPlaceOfFile(vxImage* image) {
    const vxTextureFilter filter = image->filter;
    const vxTextureRepeat repeat = image->repeat;
    const bool allowDownSize = image->allowDownSize;
    const vxTextureDepth depth = image->depth;
    R_DefaultImage(image);
    image->filter = filter;
    image->repeat = repeat;
    image->allowDownSize = allowDownSize;
    image->depth = depth;
}

void vxImage::LoadTexture(bool checkPrecompressed, bool fromBackEnd, bool queueWhenThreaded) {
    // GL work belongs to the render thread while it runs.
    if (backEnd.renderThreadRunning && (queueWhenThreaded || fromBackEnd)) {
        imageManager->QueueLoad(this, checkPrecompressed, fromBackEnd);
        return;
    }
    // An image that shows a video has no file of its own.
    if (cinematic) {
        // The render thread shows the video's frame for the time the back end asked for.
        const vxCinematicFrame frame = cinematic->ImageForTime(cinematicTime);
        if (frame.image) {
            UploadScratch(frame.image, frame.imageWidth, frame.imageHeight);
        } else if (!HasTexture() && glConfig.isInitialized) {
            GLuint texture = 0;
            qgl.GenTextures(1, &texture);
            glTexture = texture;
        }
        return;
    }
    if (generator) {
        generator(this);
        return;
    }
    imageHash = name.FileNameHash();
    defaulted = false;
    if (isPartial) {
        // A stand-in comes from the precompressed file only: reading the source is what the
        // full image it stands in for is spared.
        if (!R_TryPrecompressedImage(this)) {
            DefaultInPlaceOfFile(this);
        }
        return;
    }
    if (cubeFiles != CUBE_FILES_NONE) {
        byte* faces[6];
        int size = 0;
        if (!R_LoadCubeFaces(name.c_str(), cubeFiles, faces, &size, &timestamp)) {
            common->Warning("Couldn't load cube image: %s", name.c_str());
            DefaultInPlaceOfFile(this);
            return;
        }
        R_CreateCubeImage(this, faces, size, filter, allowDownSize, depth);
        for (byte* face : faces) {
            R_StaticFree(face);
        }
        return;
    }
    if (checkPrecompressed && image_usePrecompressedTextures.GetBool() && R_TryPrecompressedImage(this)) {
        return;
    }
    byte* pic = nullptr;
    int width = 0;
    int height = 0;
    vxTextureDepth programDepth = depth;
    R_LoadImageProgram(name.c_str(), &pic, &width, &height, &timestamp, &programDepth);
    if (!pic) {
        common->Warning("Couldn't load image: %s", name.c_str());
        DefaultInPlaceOfFile(this);
        return;
    }
    depth = programDepth;
    R_CreateImage(this, pic, width, height, filter, allowDownSize, repeat, depth);
    R_StaticFree(pic);
    R_WritePrecompressedImage(this);
}

bool vxImage::Bind(bool* loaded) {
    if (pixels && glConfig.isInitialized) {
        // Made before the context existed (the console's font at start-up): only a copy in
        // memory, so it is made again from its source, this time in GL.
        Purge(false);
    }
    if (partialImage) {
        R_TouchPartialCachedImage(this);
        if (!HasTexture()) {
            // The reduced image stands in until the full file has been read.
            if (!backgroundLoadStarted) {
                StartBackgroundImageLoad();
            }
            lastBindFrame = backEnd.frameCount;
            bindCounter++;
            partialImage->Bind();
            return false;
        }
    } else if (!HasTexture()) {
        LoadTexture(true, true, false);
        if (backEnd.renderThreadRunning && !HasTexture()) {
            // The render thread makes it at its next drain; black shows until then.
            vxImage* black = imageManager->blackImage;
            if (black && black != this) {
                black->Bind();
            }
            if (loaded) {
                *loaded = false;
            }
            return false;
        }
    }
    lastBindFrame = backEnd.frameCount;
    bindCounter++;
    backEndState_t::textureUnit_t& unit = backEnd.textureUnits[backEnd.currentTextureUnit];
    const bool gl = glConfig.isInitialized && !pixels;
    if (unit.textureType != type && backEnd.currentTextureUnit < glConfig.maxTextureUnits) {
        if (gl) {
            if (const GLenum old = TargetOf(unit.textureType)) {
                qgl.Disable(old);
            }
            if (const GLenum target = TargetOf(type)) {
                qgl.Enable(target);
            }
        }
        unit.textureType = type;
    }
    int* recorded = nullptr;
    switch (type) {
        case TEXTURE_2D: recorded = &unit.current2DMap; break;
        case TEXTURE_3D: recorded = &unit.current3DMap; break;
        case TEXTURE_CUBE: recorded = &unit.currentCubeMap; break;
        default: break;
    }
    if (recorded && *recorded != static_cast<int>(glTexture)) {
        *recorded = static_cast<int>(glTexture);
        if (gl) {
            qgl.BindTexture(TargetOf(type), glTexture);
        }
    }
    unit.boundTexture = static_cast<int>(glTexture);
    if (gl && qgl.PrioritizeTextures && cvarSystem->GetCVarBool("com_purgeAll")) {
        const GLuint texture = glTexture;
        const GLclampf priority = 1.0f;
        qgl.PrioritizeTextures(1, &texture, &priority);
    }
    return true;
}

void vxImage::Purge(bool deferred) {
    if (deferred && backEnd.renderThreadRunning) {
        imageManager->QueuePurge(this);
        return;
    }
    R_DeleteImageTexture(this);
    queuedForPurge = false;
}

void vxImage::UnbindCurrentUnit() {
    backEndState_t::textureUnit_t& unit = backEnd.textureUnits[backEnd.currentTextureUnit];
    if (glConfig.isInitialized) {
        if (const GLenum target = TargetOf(unit.textureType)) {
            qgl.Disable(target);
        }
    }
    unit.textureType = TEXTURE_NONE;
}
