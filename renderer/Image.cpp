// The image record's texture operations and texture creation. There is no GL upload yet: a
// made texture is the image's kept copy of its pixels under a counted texture number, so the
// manager's passes and the tests see which images have textures and what they hold.
#include <cstring>

#include "framework/Common.h"
#include "renderer/ImageFiles.h"
#include "renderer/ImageLocal.h"
#include "renderer/RenderCommon.h"

namespace {

// Stands for glGenTextures until textures are uploaded.
unsigned int nextTextureNumber = 1;

// A power of two has a single bit set, which n - 1 clears: 64 & 63 is 0, while 96 & 95 is 64. The
// n > 0 test is needed because 0 would pass the bit test.
bool IsPowerOf2(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The bindings are reset along with the texture, since a unit may still be recorded as holding the
// number that goes away.
void DeleteTexture(vxImage* image) {
    R_StaticFree(image->pixels);
    image->pixels = nullptr;
    image->glTexture = TEXTURE_NOT_LOADED;
    backEnd.ResetBindings();
}

// Texture state common to every creator.
void StartTexture(vxImage* image, vxTextureType type, vxTextureFilter filter, bool allowDownSize,
                  vxTextureRepeat repeat, vxTextureDepth depth, int width, int height) {
    // The old pixels go first, so pixels is null when this returns and a creator that keeps texels
    // must allocate them afterwards.
    DeleteTexture(image);
    image->type = type;
    image->filter = filter;
    image->allowDownSize = allowDownSize;
    image->repeat = repeat;
    image->depth = depth;
    image->storedWidth = width;
    image->storedHeight = height;
    image->storedDepth = 1;
    // Each call takes a new number, so remaking an image never reuses its previous one.
    image->glTexture = nextTextureNumber++;
    backEnd.ResetBindings();
}

// Overwrites the outermost ring of four-byte texels: first the top and bottom rows, then the left
// and right columns. Corners are written twice with the same colour. Both sizes must be at least
// 1.
void PaintBorderTexels(byte* data, int width, int height, const byte color[4]) {
    for (int x = 0; x < width; x++) {
        memcpy(data + x * 4, color, 4);
        memcpy(data + (static_cast<size_t>(height - 1) * width + x) * 4, color, 4);
    }
    for (int y = 0; y < height; y++) {
        memcpy(data + static_cast<size_t>(y) * width * 4, color, 4);
        memcpy(data + (static_cast<size_t>(y) * width + width - 1) * 4, color, 4);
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

// The image owns pixels: the creators copy into it, so no caller's buffer is released here.
vxImage::~vxImage() { R_StaticFree(pixels); }

// The default pattern in place of a file that did not load. The record keeps the options it
// was asked for: they are what later requests look it up by.
static void DefaultInPlaceOfFile(vxImage* image) {
    // Saved first because making a texture writes these four fields, as StartTexture shows.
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

// Tries the sources in a fixed order: a generator, then six cube faces, then the image program in
// the name. If neither flag asks for queueing, the load runs at once even while the render thread
// is running.
void vxImage::LoadTexture(bool checkPrecompressed, bool fromBackEnd, bool queueWhenThreaded) {
    // GL work belongs to the render thread while it runs.
    if (backEnd.renderThreadRunning && (queueWhenThreaded || fromBackEnd)) {
        imageManager->QueueLoad(this, checkPrecompressed, fromBackEnd);
        return;
    }
    // A generator makes the whole image itself, so the name is neither hashed nor read as a file.
    if (generator) {
        generator(this);
        return;
    }
    imageHash = name.FileNameHash();
    // Cleared before each attempt, so an earlier failure does not mark an image that now loads.
    defaulted = false;
    if (cubeFiles != CUBE_FILES_NONE) {
        byte* faces[6];
        int size = 0;
        if (!R_LoadCubeFaces(name.c_str(), cubeFiles, faces, &size, &timestamp)) {
            DefaultInPlaceOfFile(this);
            return;
        }
        R_CreateCubeImage(this, faces, size, filter, allowDownSize, depth);
        // R_CreateCubeImage has copied the faces, so the loaded buffers are still this method's to
        // free.
        for (byte* face : faces) {
            R_StaticFree(face);
        }
        return;
    }
    byte* pic = nullptr;
    int width = 0;
    int height = 0;
    // The loader works on a copy of the depth and may change it. The image takes the result only
    // on success; after a failure it keeps the depth it was asked for.
    vxTextureDepth programDepth = depth;
    R_LoadImageProgram(name.c_str(), &pic, &width, &height, &timestamp, &programDepth);
    if (!pic) {
        DefaultInPlaceOfFile(this);
        return;
    }
    depth = programDepth;
    R_CreateImage(this, pic, width, height, filter, allowDownSize, repeat, depth);
    R_StaticFree(pic);
}

// Records this image on the current texture unit, loading it first if it has no texture. An image
// with a partial version lets that one be bound in its place until its own texture exists.
void vxImage::Bind() {
    if (partialImage) {
        R_TouchPartialCachedImage(this);
        if (!HasTexture()) {
            // The reduced image stands in until the full file has been read.
            if (!backgroundLoadStarted) {
                StartBackgroundImageLoad();
            }
            // The use is counted on this image as well, although the reduced one is what gets
            // bound; its own Bind counts it separately.
            lastBindFrame = backEnd.frameCount;
            bindCounter++;
            partialImage->Bind();
            return;
        }
    }
    if (!HasTexture()) {
        LoadTexture(true, false, true);
    }
    lastBindFrame = backEnd.frameCount;
    bindCounter++;
    // Read after the load, because type and glTexture are set by the creators.
    backEndState_t::textureUnit_t& unit = backEnd.textureUnits[backEnd.currentTextureUnit];
    unit.textureType = type;
    unit.boundTexture = static_cast<int>(glTexture);
}

// A deferred purge during rendering is only queued. queuedForPurge is cleared when the purge is
// really carried out, even if there was no texture left to delete.
void vxImage::Purge(bool deferred) {
    if (deferred && backEnd.renderThreadRunning) {
        imageManager->QueuePurge(this);
        return;
    }
    if (HasTexture()) {
        DeleteTexture(this);
    }
    queuedForPurge = false;
}

int vxImage::StorageSize() const {
    if (!HasTexture()) {
        return 0;
    }
    // Counts four bytes per texel: a 256 x 128 2D image gives 131072, and a cube with 64-texel
    // sides gives 64 * 64 * 4 * 6 = 98304. Images created without kept pixels are counted by their
    // stored size too.
    const int faces = type == TEXTURE_CUBE ? 6 : 1;
    return storedWidth * storedHeight * storedDepth * 4 * faces;
}

bool vxImage::ShouldBePartialCached() {
    // A minimum of zero or less switches partial caching off, and images that may not be downsized
    // never take part.
    if (!glConfig.textureCompressionAvailable || !image_useCache.GetBool() || !allowDownSize ||
        image_cacheMinK.GetInteger() <= 0 || fileSystem->PerformingCopyFiles()) {
        return false;
    }
    int fileTime = -1;
    // No buffer is passed: only the file's length and time are wanted.
    const int length = fileSystem->ReadFile(GetDDSName(name.c_str()).c_str(), nullptr, &fileTime);
    if (length < 0) {
        return false;
    }
    // Stored as soon as the file is found, even if it then proves too small for caching.
    timestamp = fileTime;
    // The limit itself does not qualify: with a minimum of 64, a file of 65536 bytes is refused
    // and one of 65537 is accepted.
    return length > image_cacheMinK.GetInteger() * 1024;
}

void vxImage::UploadPrecompressed(const byte* data, int length) {
    // Until textures go to the GPU, the upload keeps the size the file's header names
    // (height at byte 12, width at 16, little-endian) and no texels.
    int width = 1;
    int height = 1;
    // The width's last byte is number 19, so 20 bytes are needed. The length is tested first,
    // which keeps the later reads inside data.
    if (length >= 20 && memcmp(data, "DDS ", 4) == 0) {
        const int w = static_cast<int>(ReadLittleUInt32(data + 16));
        const int h = static_cast<int>(ReadLittleUInt32(data + 12));
        // A header value too large for int turns negative in the cast and fails the lower bound. A
        // rejected header leaves the size at 1 x 1.
        if (w >= 1 && h >= 1 && w <= 16384 && h <= 16384) {
            width = w;
            height = h;
        }
    }
    StartTexture(this, TEXTURE_2D, filter, allowDownSize, repeat, depth, width, height);
    precompressed = true;
}

// Only the type is cleared; boundTexture keeps its old number, so the type is what marks a unit as
// empty.
void vxImage::UnbindCurrentUnit() { backEnd.textureUnits[backEnd.currentTextureUnit].textureType = TEXTURE_NONE; }

// Keeps a private copy of pic, which must hold width * height * 4 bytes. pic must not be the
// image's own pixels, because StartTexture frees those before the copy is made.
void R_CreateImage(vxImage* image, const byte* pic, int width, int height, vxTextureFilter filter, bool allowDownSize,
                   vxTextureRepeat repeat, vxTextureDepth depth) {
    if (!IsPowerOf2(width) || !IsPowerOf2(height)) {
        common->Error("R_CreateImage: not a power of 2 image");
    }
    StartTexture(image, TEXTURE_2D, filter, allowDownSize, repeat, depth, width, height);
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    image->pixels = static_cast<byte*>(R_StaticAlloc(static_cast<int>(bytes)));
    memcpy(image->pixels, pic, bytes);
    // With clamping, coordinates outside the image repeat its edge texels, so the edge decides
    // what is seen there: opaque black here, fully transparent white in the other case. The border
    // is painted on the copy and leaves pic unchanged.
    if (repeat == REPEAT_CLAMP_TO_ZERO) {
        static const byte zero[4] = {0, 0, 0, 255};
        PaintBorderTexels(image->pixels, width, height, zero);
    } else if (repeat == REPEAT_CLAMP_TO_ZERO_ALPHA) {
        static const byte zeroAlpha[4] = {255, 255, 255, 0};
        PaintBorderTexels(image->pixels, width, height, zeroAlpha);
    }
}

void R_CreateCubeImage(vxImage* image, const byte* const pic[6], int size, vxTextureFilter filter, bool allowDownSize,
                       vxTextureDepth depth) {
    StartTexture(image, TEXTURE_CUBE, filter, allowDownSize, REPEAT_CLAMP, depth, size, size);
    const size_t faceBytes = static_cast<size_t>(size) * size * 4;
    // The six faces share one block in the order of pic. At size 64 a face takes 16384 bytes, so
    // face 2 starts at byte 32768.
    image->pixels = static_cast<byte*>(R_StaticAlloc(static_cast<int>(faceBytes * 6)));
    for (int i = 0; i < 6; i++) {
        memcpy(image->pixels + faceBytes * i, pic[i], faceBytes);
    }
}

// Sets up the record and a texture number but no texels, so pixels stays null; the same holds for
// the two creators below.
void R_CreateShadowMapImage(vxImage* image, int width, int height, vxTextureFilter filter, bool allowDownSize,
                            vxTextureRepeat repeat) {
    StartTexture(image, TEXTURE_2D, filter, allowDownSize, repeat, DEPTH_HIGH_QUALITY, width, height);
}

void R_CreateDepthImage(vxImage* image, int width, int height, vxTextureFilter filter, bool allowDownSize,
                        vxTextureRepeat repeat) {
    StartTexture(image, TEXTURE_2D, filter, allowDownSize, repeat, DEPTH_HIGH_QUALITY, width, height);
}

void GenerateShadowMapDepthCubeImage(vxImage* image, int size, vxTextureFilter filter, bool allowDownSize) {
    StartTexture(image, TEXTURE_CUBE, filter, allowDownSize, REPEAT_CLAMP, DEPTH_HIGH_QUALITY, size, size);
}
