// Texture creation: the internal-format choice, size reduction, the mip chain built on the CPU
// and uploaded level by level, cube maps and empty render targets. Without a GL context the
// made texture is kept as a copy of its level-0 pixels, so the manager's passes can still tell
// which images are made and what they hold.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "framework/Common.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/images/ImageProcess.h"
#include "renderer/images/ImageWrite.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"

// Turns RGBA pixels into GL textures. Each creation goes through StartTexture, which drops the old
// texture, records the settings in the vxImage and tells whether a context exists; without one,
// KeepOffline records the size and a made-up texture number. With a context, a 2D image gets its
// format from the full-size pixels, is then reduced, rewritten where its clamp mode or normal
// layout asks for it, bound, filtered and uploaded down to 1 x 1. Kept pixels mark an offline
// image, which deletion and size accounting rely on. Temporary levels are freed here; the caller's
// pixels are not changed.
const byte mipBlendColors[16][4] = {
    {0, 0, 0, 0},     {255, 0, 0, 128}, {0, 255, 0, 128}, {0, 0, 255, 128}, {255, 0, 0, 128}, {0, 255, 0, 128},
    {0, 0, 255, 128}, {255, 0, 0, 128}, {0, 255, 0, 128}, {0, 0, 255, 128}, {255, 0, 0, 128}, {0, 255, 0, 128},
    {0, 0, 255, 128}, {255, 0, 0, 128}, {0, 255, 0, 128}, {0, 0, 255, 128},
};

// Counts textures generated in GL; offline ones do not pass through GenTexture and are left out.
uint32_t texturesMade = 0;

namespace {

// Stands for glGenTextures while there is no context.
unsigned int nextOfflineTexture = 1;

// n & (n - 1) clears the lowest set bit: 64 & 63 is 0, while 96 & 95 leaves 64. The first test
// refuses zero and negative sizes.
bool IsPowerOf2(int n) { return n > 0 && (n & (n - 1)) == 0; }

void DeleteTexture(vxImage* image) {
    // Kept pixels mean the number came from nextOfflineTexture, and handing it to GL could delete
    // an unrelated texture.
    if (image->HasTexture() && glConfig.isInitialized && !image->pixels) {
        const GLuint texture = image->glTexture;
        qgl.DeleteTextures(1, &texture);
    }
    R_StaticFree(image->pixels);
    image->pixels = nullptr;
    // A creation that gives up after this point leaves the image in this state, so it does not
    // look made.
    image->glTexture = TEXTURE_NOT_LOADED;
}

// What every creation starts with; false when there is no context to create in.
bool StartTexture(vxImage* image, vxTextureType type, vxTextureFilter filter, bool allowDownSize,
                  vxTextureRepeat repeat, vxTextureDepth depth) {
    // The old texture goes first, while the image still carries its old handle and pixels.
    DeleteTexture(image);
    image->type = type;
    image->filter = filter;
    image->allowDownSize = allowDownSize;
    image->repeat = repeat;
    image->depth = depth;
    // A 3D creation sets its slice count later; the others rely on this 1, since StorageSize
    // multiplies by it for offline copies.
    image->storedDepth = 1;
    // GL unbinds a deleted texture and may hand out its name again, so bindings remembered from
    // before no longer hold.
    backEnd.ResetBindings();
    return glConfig.isInitialized;
}

// Makes room for the pixels but copies none: the caller fills image->pixels. A 3D image passes its
// slices as faces.
void KeepOffline(vxImage* image, const byte* pic, int width, int height, int faces) {
    image->storedWidth = width;
    image->storedHeight = height;
    image->glTexture = nextOfflineTexture++;
    // Format 0 makes StorageSize count four bytes a texel instead of looking up a GL format.
    image->internalFormat = 0;
    // A cube image passes no single picture but six faces and still needs room. An empty 2D target
    // passes neither and keeps no pixels.
    if (pic || faces > 1) {
        const size_t faceBytes = static_cast<size_t>(width) * height * 4;
        image->pixels = static_cast<byte*>(R_StaticAlloc(static_cast<int>(faceBytes * faces)));
    }
}

// Clamping to zero is done with GL_CLAMP_TO_EDGE, so coordinates outside the image return its
// outermost texels. Painting those black and opaque, or white with zero alpha, gives the border
// colour; the other repeat modes leave the texels alone.
void PaintClampBorder(byte* data, int width, int height, vxTextureRepeat repeat) {
    static const byte zero[4] = {0, 0, 0, 255};
    static const byte zeroAlpha[4] = {255, 255, 255, 0};
    if (repeat == REPEAT_CLAMP_TO_ZERO) {
        R_PaintBorderTexels(data, width, height, zero);
    } else if (repeat == REPEAT_CLAMP_TO_ZERO_ALPHA) {
        R_PaintBorderTexels(data, width, height, zeroAlpha);
    }
}

// The name of a debugging dump: the precompressed file name with everything from its last "."
// replaced by the suffix; empty when there is no ".".
vxStr DumpFileName(const vxStr& imageName, const char* suffix) {
    const vxStr ddsName = GetDDSName(imageName.c_str());
    const int dot = ddsName.Last('.');
    vxStr dump;
    if (dot < 0) {
        return dump;
    }
    ddsName.Left(dot, dump);
    dump += suffix;
    return dump;
}

// What the format choice needs to know of the texels.
struct texelScan_t {
    // Stays 255 only while every alpha seen is 255.
    unsigned andAlpha = 255;
    // Stays 0 only while every alpha seen is 0.
    unsigned orAlpha = 0;
    unsigned colorDiff = 0;    // some texel's red, green and blue differ
    unsigned channelDiff = 0;  // some texel's four channels are not all equal

    // No further texel can change the choice.
    bool Settled() const { return colorDiff && andAlpha != 255 && orAlpha != 0; }
};

// Without branches per texel, a row at a time until the answers are settled.
void ScanTexels(const byte* p, int width, int height, texelScan_t& scan) {
    for (int y = 0; y < height && !scan.Settled(); y++) {
        for (int x = 0; x < width; x++, p += 4) {
            const unsigned a = p[3];
            scan.andAlpha &= a;
            scan.orAlpha |= a;
            // An XOR is 0 for equal bytes, so c is 0 exactly when red, green and blue agree;
            // comparing red with blue as well would add nothing.
            const unsigned c = (p[0] ^ p[1]) | (p[1] ^ p[2]);
            scan.colorDiff |= c;
            // Taking c in sets channelDiff whenever colorDiff is set, which is why Settled need
            // not ask for it.
            scan.channelDiff |= c | (p[2] ^ a);
        }
    }
}

GLuint GenTexture() {
    GLuint texture = 0;
    qgl.GenTextures(1, &texture);
    texturesMade++;
    return texture;
}

// Acts on the texture bound to the target. FILTER_DEFAULT follows the manager's current filters,
// so such images need R_ApplyTextureFilter when those change.
void SetMinMag(GLenum target, vxTextureFilter filter) {
    GLint minFilter = GL_LINEAR;
    GLint magFilter = GL_LINEAR;
    switch (filter) {
        case FILTER_LINEAR: break;
        case FILTER_NEAREST: minFilter = magFilter = GL_NEAREST; break;
        case FILTER_DEFAULT:
            minFilter = imageManagerLocal.minFilter;
            magFilter = imageManagerLocal.magFilter;
            break;
        default: common->FatalError("R_CreateImage: bad texture filter");
    }
    qgl.TexParameterf(target, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(minFilter));
    qgl.TexParameterf(target, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(magFilter));
}

// A texture's channels can be remapped where it is sampled (GL 3.3, or the extension).
bool TextureSwizzleAvailable() {
    // Searching for the end of the name finds both the ARB and the EXT form of the extension.
    return glConfig.glVersion >= 3.3f || strstr(glConfig.extensions_string, "_texture_swizzle") != nullptr;
}

// White texels that differ only in alpha (the font pages, 1024 by 1024 each) are kept as alpha
// alone, read as white through the texture's swizzle: a quarter of the bytes of RGBA8, sampled as
// the same texels. Without the swizzle they are kept as luminance and alpha, which GL hands back
// white as it is. Their mip levels stay white, unless they are tinted.
GLint StorageFormat(const vxImage* image, const byte* level, int width, int height) {
    if (image->internalFormat != GL_RGBA8 || (image->depth == DEPTH_DIFFUSE && image_colorMipLevels.GetBool())) {
        return image->internalFormat;
    }
    const byte* end = level + static_cast<size_t>(width) * height * 4;
    for (const byte* p = level; p < end; p += 4) {
        // The AND of three bytes is 255 only if each of them is. One texel that is not white
        // settles it, so coloured images usually leave this loop early.
        if ((p[0] & p[1] & p[2]) != 255) {
            return image->internalFormat;
        }
    }
    return TextureSwizzleAvailable() ? GL_ALPHA8 : GL_LUMINANCE8_ALPHA8;
}

// The bound texture, stored as alpha alone, samples white in red, green and blue.
void SampleAlphaAsWhite() {
    qgl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    qgl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    qgl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
}

// The storage format must be the same for all levels of a texture, or GL treats the mip chain as
// incomplete; that is why it is passed in and not chosen here. Paletted maps ignore it and are
// turned into indices first.
void UploadLevel(vxImage* image, GLint storage, int level, int width, int height, const byte* data) {
    if (image->internalFormat == GL_COLOR_INDEX8_EXT) {
        image->UploadPalettedNormalMap(width, height, data, level);
    } else {
        qgl.TexImage2D(GL_TEXTURE_2D, level, storage, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
    }
}

}  // namespace

// Undoes SampleAlphaAsWhite on the bound 2D texture. The swizzle belongs to the texture object and
// not to its storage, so a texture given new pixels would otherwise still sample white. Alpha is
// not remapped by either function.
void R_SampleChannelsAsStored() {
    if (glConfig.isInitialized && TextureSwizzleAvailable()) {
        qgl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_RED);
        qgl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_GREEN);
        qgl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_BLUE);
    }
}

// 100 gives 128, 128 stays 128, and zero or a negative number gives 1. The second test stops at
// 2^30, before the shift could overflow an int.
int R_RoundUpToPowerOfTwo(int n) {
    int p = 1;
    while (p < n && p < (1 << 30)) {
        p <<= 1;
    }
    return p;
}

// Halves the sides exactly as the upload loops do, so the longer side decides: 8 x 2, 4 x 1, 2 x 1
// and 1 x 1 make 4 levels.
int R_CountMipLevels(int width, int height) {
    int levels = 1;
    while (width > 1 || height > 1) {
        width = width > 1 ? width >> 1 : 1;
        height = height > 1 ? height >> 1 : 1;
        levels++;
    }
    return levels;
}

// Bits per texel, used by StorageSize. The S3TC values follow from 4 x 4 blocks: 8 bytes over 16
// texels is 4 bits, 16 bytes is 8 bits. The cases 1 to 4 are GL's old component counts used as
// formats.
int R_BitsForInternalFormat(int internalFormat) {
    switch (internalFormat) {
        case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
        case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
        case GL_COMPRESSED_RGB_ARB: return 4;
        case 1:
        case GL_ALPHA8:
        case GL_LUMINANCE8:
        case GL_INTENSITY8:
        case GL_COLOR_INDEX:
        case GL_COLOR_INDEX8_EXT:
        case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
        case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
        case GL_COMPRESSED_RGBA_ARB: return 8;
        case 2:
        case GL_LUMINANCE8_ALPHA8:
        case GL_RGB5:
        case GL_RGBA4:
        case GL_RGB5_A1: return 16;
        case GL_RGB:
        case GL_BGR:
        case GL_DEPTH_COMPONENT24: return 24;
        case 3:
        case 4:
        case GL_RGBA:
        case GL_BGRA:
        case GL_RGB8:
        case GL_RGBA8:
        case GL_DEPTH24_STENCIL8: return 32;
        default: break;
    }
    // A format that R_CreateImage and its siblings may store needs a case above, or asking for its
    // size ends here.
    common->Error("R_BitsForInternalFormat: BAD FORMAT:%i", internalFormat);
    return 0;
}

// One scan runs over all the pictures because the faces of a cube map must share a format: a
// single face with alpha gives all six a format with alpha.
int R_ChooseInternalFormatForFaces(const byte* const* pics, int count, int width, int height, vxTextureDepth depth) {
    texelScan_t scan;
    for (int i = 0; i < count && !scan.Settled(); i++) {
        ScanTexels(pics[i], width, height, scan);
    }
    const bool colorDiffers = scan.colorDiff != 0;
    const bool channelsDiffer = scan.channelDiff != 0;
    // Alpha that is 255 throughout or 0 throughout counts as none; a mix such as 255 and 0 gives
    // an AND of 0 and an OR of 255, and alpha is kept.
    const bool needAlpha = scan.andAlpha != 255 && scan.orAlpha != 0;
    const bool canCompress = glConfig.textureCompressionAvailable;
    const bool highQuality = depth == DEPTH_HIGH_QUALITY;
    const bool compression = image_useCompression.GetBool();
    const bool allFormats = image_useAllFormats.GetBool();

    // Normal maps are settled by the settings and the hardware alone; the texels have no say.
    if (depth == DEPTH_BUMP) {
        if (!compression) {
            return GL_RGBA8;
        }
        const int normal = image_useNormalCompression.GetInteger();
        if (normal == 0) {
            return GL_RGBA8;
        }
        // Setting 1 asks for the palette. Without the extension it falls through to the same
        // choice as higher values.
        if (normal == 1 && glConfig.sharedTexturePaletteAvailable) {
            return GL_COLOR_INDEX8_EXT;
        }
        return canCompress ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT : GL_RGBA8;
    }
    if (!compression) {
        if (!allFormats) {
            return needAlpha ? GL_RGBA8 : GL_RGB8;
        }
        if (!needAlpha) {
            return GL_RGB8;
        }
        // With four equal channels one byte is enough: GL samples an intensity texture as that
        // value in red, green, blue and alpha.
        return channelsDiffer ? GL_RGBA8 : GL_INTENSITY8;
    }
    // Specular maps give up their alpha here even when the texels use it, since neither format
    // keeps a graded one.
    if (depth == DEPTH_SPECULAR) {
        return canCompress ? GL_COMPRESSED_RGB_S3TC_DXT1_EXT : GL_RGB5;
    }
    if (depth == DEPTH_DIFFUSE) {
        if (canCompress) {
            return needAlpha ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
        }
        return needAlpha ? GL_RGBA4 : GL_RGB5;
    }
    // From here on the depth no longer separates the image kinds except for high quality, which
    // avoids lossy S3TC and the 16-bit colour formats.
    if (!needAlpha) {
        if (highQuality) {
            return GL_RGB8;
        }
        return canCompress ? GL_COMPRESSED_RGB_S3TC_DXT1_EXT : GL_RGB5;
    }
    if (allFormats) {
        if (channelsDiffer) {
            if (highQuality) {
                return GL_RGBA8;
            }
            if (canCompress) {
                return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
            }
            // The one place that needs colorDiffers: grey texels with an alpha of their own fit
            // luminance and alpha, while coloured ones need all four channels.
            return colorDiffers ? GL_RGBA4 : GL_LUMINANCE8_ALPHA8;
        }
        if (highQuality) {
            return GL_INTENSITY8;
        }
        return canCompress ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT : GL_INTENSITY8;
    }
    if (highQuality) {
        return GL_RGBA8;
    }
    return canCompress ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT : GL_RGBA4;
}

int R_ChooseInternalFormat(const byte* pic, int width, int height, vxTextureDepth depth) {
    // Passes the address of the one picture as a list of length 1.
    return R_ChooseInternalFormatForFaces(&pic, 1, width, height, depth);
}

// Acts on the bound texture, so the image has to be bound first, as the callers here do.
void vxImage::SetFilterAndRepeat() const {
    SetMinMag(GL_TEXTURE_2D, filter);
    if (glConfig.anisotropicAvailable) {
        // An image with a fixed filter gets 1, which turns anisotropic filtering off for it.
        const float aniso = filter == FILTER_DEFAULT ? imageManagerLocal.anisotropy : 1.0f;
        qgl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, aniso);
    }
    if (glConfig.textureLODBiasAvailable) {
        qgl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, imageManagerLocal.lodBias);
    }
    GLint wrap = GL_REPEAT;
    switch (repeat) {
        case REPEAT_WRAP: break;
        case REPEAT_CLAMP:
        case REPEAT_CLAMP_TO_ZERO:
        // Both zero modes clamp to the edge; the border painted by PaintClampBorder supplies the
        // colour.
        case REPEAT_CLAMP_TO_ZERO_ALPHA: wrap = GL_CLAMP_TO_EDGE; break;
        case REPEAT_CLAMP_TO_BORDER: wrap = GL_CLAMP_TO_BORDER; break;
        default: common->FatalError("R_CreateImage: bad texture repeat");
    }
    qgl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(wrap));
    qgl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(wrap));
}

// For 3D and cube textures just the two filters are renewed; their wrap modes stay as set at
// creation.
void R_ApplyTextureFilter(vxImage* image) {
    image->Bind();
    switch (image->type) {
        case TEXTURE_2D: image->SetFilterAndRepeat(); break;
        case TEXTURE_3D: SetMinMag(GL_TEXTURE_3D, image->filter); break;
        case TEXTURE_CUBE: SetMinMag(GL_TEXTURE_CUBE_MAP, image->filter); break;
        default: break;
    }
}

// Specular and bump maps have limits of their own, but fall to the general rule when their own
// switch is off. A limit of 0 means the default, 64 or 256, and a negative one means no reduction.
// Results are at least 1 x 1.
void vxImage::ReduceUploadSize(int& width, int& height) const {
    int limit = -1;
    if (depth == DEPTH_SPECULAR && image_downSizeSpecular.GetBool()) {
        limit = image_downSizeSpecularLimit.GetInteger();
        limit = limit == 0 ? 64 : limit;
    } else if (depth == DEPTH_BUMP && image_downSizeBump.GetBool()) {
        limit = image_downSizeBumpLimit.GetInteger();
        limit = limit == 0 ? 64 : limit;
    } else if ((allowDownSize || image_forceDownSize.GetBool()) && image_downSize.GetBool()) {
        limit = image_downSizeLimit.GetInteger();
        limit = limit == 0 ? 256 : limit;
    }
    if (limit > 0) {
        // Both sides halve together until the longer one fits: 1024 x 256 with a limit of 256 goes
        // to 512 x 128 and then 256 x 64.
        while (width > limit || height > limit) {
            width = width > 1 ? width >> 1 : width;
            height = height > 1 ? height >> 1 : height;
        }
    }
    width = width < 1 ? 1 : width;
    height = height < 1 ? 1 : height;
    // Halving together keeps the aspect; a side already at 1 stays there.
    const int maxSize = glConfig.maxTextureSize;
    while (maxSize > 0 && (width > maxSize || height > maxSize)) {
        width = width > 1 ? width >> 1 : 1;
        height = height > 1 ? height >> 1 : 1;
    }
}

void vxImage::UploadPalettedNormalMap(int width, int height, const byte* rgba, int mipLevel) {
    // GL by default expects rows to start at multiples of four bytes. Widths of 4 and up are
    // powers of two and fit already; the levels of width 2 and 1 need padding.
    const int rowBytes = width < 4 ? 4 : width;
    // On the heap: a 4096-wide map would not fit a thread's stack.
    byte* indices = static_cast<byte*>(R_StaticAlloc(rowBytes * height));
    const byte* table = imageManagerLocal.normalToPaletteIndex;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const byte* p = rgba + (static_cast<size_t>(y) * width + x) * 4;
            int index;
            // The zero vector has no direction, so index 255 is set aside for it.
            if (p[0] == 128 && p[1] == 128 && p[2] == 128) {
                index = 255;
            } else {
                // X goes into the high four bits and Y into the low four, so table entries have to
                // lie in 0..15. Z is not stored in the index; the palette supplies it.
                index = (table[p[0]] << 4) | table[p[1]];
                // 15 and 15 would give 255, the index of the zero vector, so that direction shares
                // 254.
                index = index == 255 ? 254 : index;
            }
            indices[static_cast<size_t>(y) * rowBytes + x] = static_cast<byte>(index);
        }
    }
    if (mipLevel == 0 && image_writeNormalTGAPalletized.GetBool()) {
        const vxStr dump = DumpFileName(name, "_pal.tga");
        if (dump.Length() > 0) {
            // The file holds the texels alone, without the rows' padding.
            byte* packed = static_cast<byte*>(R_StaticAlloc(width * height));
            for (int y = 0; y < height; y++) {
                memcpy(packed + static_cast<size_t>(y) * width, indices + static_cast<size_t>(y) * rowBytes,
                       static_cast<size_t>(width));
            }
            R_WriteIndexedTGA(dump.c_str(), packed, imageManagerLocal.normalPalette, width, height);
            R_StaticFree(packed);
        }
    }
    // Without the extension the indices serve just the dump above.
    if (glConfig.sharedTexturePaletteAvailable) {
        qgl.TexImage2D(GL_TEXTURE_2D, mipLevel, GL_COLOR_INDEX8_EXT, width, height, 0, GL_COLOR_INDEX, GL_UNSIGNED_BYTE,
                       indices);
    }
    R_StaticFree(indices);
}

void R_CreateImage(vxImage* image, const byte* pic, int width, int height, vxTextureFilter filter, bool allowDownSize,
                   vxTextureRepeat repeat, vxTextureDepth depth) {
    // Offline, the image keeps its full size: no reduction, no mip levels and no moved normals.
    // The border is still painted, so the kept pixels show it.
    if (!StartTexture(image, TEXTURE_2D, filter, allowDownSize, repeat, depth)) {
        if (!IsPowerOf2(width) || !IsPowerOf2(height)) {
            common->Error("R_CreateImage: not a power of 2 image");
        }
        KeepOffline(image, pic, width, height, 1);
        memcpy(image->pixels, pic, static_cast<size_t>(width) * height * 4);
        PaintClampBorder(image->pixels, width, height, repeat);
        return;
    }
    int scaledWidth = R_RoundUpToPowerOfTwo(width);
    int scaledHeight = R_RoundUpToPowerOfTwo(height);
    // Rounding up leaves a side unchanged only if it is a power of two already, so any difference
    // means a bad size.
    if (scaledWidth != width || scaledHeight != height) {
        common->Error("R_CreateImage: not a power of 2 image");
    }
    image->ReduceUploadSize(scaledWidth, scaledHeight);
    image->glTexture = GenTexture();
    // Chosen from the pixels as given, before the border is painted or the normal's X is moved to
    // alpha; either step would change what the scan sees.
    image->internalFormat = R_ChooseInternalFormat(pic, width, height, depth);

    // Level 0 is read from the caller's pixels unless it is reduced or rewritten first.
    const bool border = repeat == REPEAT_CLAMP_TO_ZERO;
    // Setting 1 is excluded because UploadPalettedNormalMap looks X up in the red byte.
    const bool moveNormalX = depth == DEPTH_BUMP && !simpleLightingMode && image_useNormalCompression.GetInteger() != 1;
    const bool rewrite = repeat == REPEAT_CLAMP_TO_ZERO || repeat == REPEAT_CLAMP_TO_ZERO_ALPHA || moveNormalX;
    const byte* level = pic;
    byte* owned = nullptr;
    // ReduceUploadSize halves both sides in step, and so does this loop, so the two arrive at the
    // same size. 1024 x 256 reduced to 256 x 64 takes two passes.
    while (width > scaledWidth || height > scaledHeight) {
        byte* next = R_MipMap(level, width, height, border);
        // Freed after the next level is made, since level points into this buffer. On the first
        // pass owned is null and the caller's pixels stay untouched.
        R_StaticFree(owned);
        owned = next;
        level = next;
        width = width > 1 ? width >> 1 : 1;
        height = height > 1 ? height >> 1 : 1;
    }
    // A reduced level is already a private buffer and can be rewritten; an unreduced one is still
    // the caller's and must be copied first.
    if (rewrite && !owned) {
        owned = static_cast<byte*>(R_StaticAlloc(width * height * 4));
        memcpy(owned, pic, static_cast<size_t>(width) * height * 4);
        level = owned;
    }
    image->storedWidth = width;
    image->storedHeight = height;
    if (owned) {
        // Painted after the reduction, because averaging would have mixed a border painted earlier
        // with the texels inside it.
        PaintClampBorder(owned, width, height, repeat);
    }

    const bool dumpTGA = depth == DEPTH_BUMP ? image_writeNormalTGA.GetBool() : image_writeTGA.GetBool();
    // Written before X is moved, so the dump shows the normal map in its usual layout. Images with
    // a generator are not dumped.
    if (!image->generator && dumpTGA) {
        const vxStr dump = DumpFileName(image->name, ".tga");
        if (dump.Length() > 0) {
            R_WriteTGA(dump.c_str(), level, width, height);
        }
    }

    if (moveNormalX) {
        // The normal's X moves to alpha, where compressed formats keep it best.
        for (int i = 0; i < width * height; i++) {
            // The copy to alpha must come first, as the next statement clears X.
            owned[i * 4 + 3] = owned[i * 4 + 0];
            owned[i * 4 + 0] = 0;
        }
    }

    image->Bind();
    // The filter first: a level 0 given while the texture does not filter through mip levels
    // gets storage of its own, and every later level a second copy with the whole chain.
    image->SetFilterAndRepeat();
    // Looks at level 0 in its final form and fixes one storage format for the whole chain.
    const GLint storage = StorageFormat(image, level, width, height);
    if (storage == GL_ALPHA8 && image->internalFormat == GL_RGBA8) {
        SampleAlphaAsWhite();
    }
    UploadLevel(image, storage, 0, width, height, level);
    int mipLevel = 0;
    while (width > 1 || height > 1) {
        byte* next = R_MipMap(level, width, height, border);
        R_StaticFree(owned);
        owned = next;
        level = next;
        width = width > 1 ? width >> 1 : 1;
        height = height > 1 ? height >> 1 : 1;
        mipLevel++;
        if (depth == DEPTH_DIFFUSE && image_colorMipLevels.GetBool()) {
            // Level 0 is not tinted. The tinted texels are also the source of the next level, so
            // the tints mix further down the chain.
            R_TintTexels(owned, width * height, mipBlendColors[mipLevel & 15]);
        }
        UploadLevel(image, storage, mipLevel, width, height, level);
    }
    R_StaticFree(owned);
    GL_CheckErrors();
}

void R_Create3DImage(vxImage* image, const byte* pic, int width, int height, int slices, vxTextureFilter filter,
                     bool allowDownSize, vxTextureRepeat repeat, vxTextureDepth depth) {
    const bool gl = StartTexture(image, TEXTURE_3D, filter, allowDownSize, repeat, depth);
    if (!IsPowerOf2(width) || !IsPowerOf2(height) || !IsPowerOf2(slices)) {
        common->Error("R_Create3DImage: not a power of 2 image");
    }
    const size_t bytes = static_cast<size_t>(width) * height * slices * 4;
    if (!gl) {
        // Called with the slices as faces to get room for the whole volume. The depth is set
        // afterwards, because KeepOffline does not know slices from faces.
        KeepOffline(image, pic, width, height, slices);
        memcpy(image->pixels, pic, bytes);
        image->storedDepth = slices;
        return;
    }
    typedef void(APIENTRY * texImage3D_t)(GLenum, GLint, GLint, GLsizei, GLsizei, GLsizei, GLint, GLenum, GLenum,
                                          const void*);
    const auto texImage3D = reinterpret_cast<texImage3D_t>(qgl.texImage3D);
    if (!texImage3D) {
        // The image stays without a texture, as StartTexture left it.
        return;  // no 3D textures on this GL
    }
    image->glTexture = GenTexture();
    // The slices lie one behind the other in memory, so they can be scanned as a single picture of
    // height * slices rows.
    image->internalFormat = R_ChooseInternalFormat(pic, width, height * slices, depth);
    image->storedWidth = width;
    image->storedHeight = height;
    image->storedDepth = slices;
    image->Bind();

    // Every clamp mode keeps the first texel on the outer faces of the smaller levels.
    const bool border = repeat != REPEAT_WRAP;
    // Level 0 is copied so that the loop can free each level the same way without touching the
    // caller's pixels.
    byte* level = static_cast<byte*>(R_StaticAlloc(static_cast<int>(bytes)));
    memcpy(level, pic, bytes);
    texImage3D(GL_TEXTURE_3D, 0, image->internalFormat, width, height, slices, 0, GL_RGBA, GL_UNSIGNED_BYTE, level);
    int mipLevel = 0;
    // Runs until all three sides are 1; a side that gets there early stays at 1. Nothing reduces a
    // volume to the size limits here.
    while (width > 1 || height > 1 || slices > 1) {
        byte* next = R_MipMap3D(level, width, height, slices, border);
        R_StaticFree(level);
        level = next;
        width = width > 1 ? width >> 1 : 1;
        height = height > 1 ? height >> 1 : 1;
        slices = slices > 1 ? slices >> 1 : 1;
        mipLevel++;
        texImage3D(GL_TEXTURE_3D, mipLevel, image->internalFormat, width, height, slices, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   level);
    }
    R_StaticFree(level);

    SetMinMag(GL_TEXTURE_3D, filter);
    switch (repeat) {
        case REPEAT_WRAP:
            qgl.TexParameterf(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            qgl.TexParameterf(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_REPEAT);
            qgl.TexParameterf(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_REPEAT);
            break;
        case REPEAT_CLAMP:
        case REPEAT_CLAMP_TO_ZERO:
        case REPEAT_CLAMP_TO_ZERO_ALPHA:
            qgl.TexParameterf(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            qgl.TexParameterf(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            qgl.TexParameterf(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
            break;
        case REPEAT_CLAMP_TO_BORDER:
            qgl.TexParameterf(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
            qgl.TexParameterf(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
            break;
        default: common->FatalError("R_CreateImage: bad texture repeat");
    }
    GL_CheckErrors();
}

void R_CreateCubeImage(vxImage* image, const byte* const pic[6], int size, vxTextureFilter filter, bool allowDownSize,
                       vxTextureDepth depth) {
    if (!StartTexture(image, TEXTURE_CUBE, filter, allowDownSize, REPEAT_CLAMP, depth)) {
        // The faces are stored one after another in the order of pic.
        KeepOffline(image, nullptr, size, size, 6);
        const size_t faceBytes = static_cast<size_t>(size) * size * 4;
        for (int i = 0; i < 6; i++) {
            memcpy(image->pixels + faceBytes * i, pic[i], faceBytes);
        }
        return;
    }
    if (!glConfig.cubeMapAvailable) {
        common->Printf("No CubeMap Available.\n");
        return;
    }
    image->glTexture = GenTexture();
    // The six faces are judged together, since GL treats a cube map with differing face formats as
    // incomplete.
    image->internalFormat = R_ChooseInternalFormatForFaces(pic, 6, size, size, depth);
    image->storedWidth = size;
    image->storedHeight = size;
    image->Bind();
    qgl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    qgl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    SetMinMag(GL_TEXTURE_CUBE_MAP, filter);
    for (int face = 0; face < 6; face++) {
        // Faces need not be powers of two: odd sides take the defined odd-side box filter.
        int w = size;
        int h = size;
        // GL numbers the six face targets consecutively, so pic must be in the order +X, -X, +Y,
        // -Y, +Z, -Z.
        qgl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, image->internalFormat, w, h, 0, GL_RGBA,
                       GL_UNSIGNED_BYTE, pic[face]);
        const byte* level = pic[face];
        // Null while level is the caller's face, so the first pass frees nothing; after that it
        // owns the newest level.
        byte* owned = nullptr;
        int mipLevel = 0;
        while (w > 1 || h > 1) {
            byte* next = R_MipMap(level, w, h, false);
            R_StaticFree(owned);
            owned = next;
            level = next;
            w = w > 1 ? w >> 1 : 1;
            h = h > 1 ? h >> 1 : 1;
            mipLevel++;
            qgl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, mipLevel, image->internalFormat, w, h, 0, GL_RGBA,
                           GL_UNSIGNED_BYTE, level);
        }
        R_StaticFree(owned);
    }
    GL_CheckErrors();
}

// Makes storage with undefined contents for rendering into. Level 0 is the only one given, so a
// minifying filter that uses mip levels would leave the texture incomplete in GL.
static void CreateTarget(vxImage* image, int width, int height, vxTextureFilter filter, bool allowDownSize,
                         vxTextureRepeat repeat, bool depthTarget) {
    if (!StartTexture(image, TEXTURE_2D, filter, allowDownSize, repeat, DEPTH_HIGH_QUALITY)) {
        KeepOffline(image, nullptr, width, height, 1);
        return;
    }
    if (!IsPowerOf2(width) || !IsPowerOf2(height)) {
        common->Error("R_CreateImage: not a power of 2 image");
    }
    // DEPTH_HIGH_QUALITY rules out the specular and bump limits, but the general limit and the
    // hardware's maximum still apply. The size made can be smaller than asked for and is found in
    // storedWidth and storedHeight.
    image->ReduceUploadSize(width, height);
    image->glTexture = GenTexture();
    image->internalFormat = depthTarget ? GL_DEPTH_COMPONENT24 : GL_RGBA;
    image->storedWidth = width;
    image->storedHeight = height;
    image->Bind();
    image->SetFilterAndRepeat();
    if (depthTarget) {
        qgl.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                       nullptr);
    } else {
        qgl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    GL_CheckErrors();
}

void R_CreateShadowMapImage(vxImage* image, int width, int height, vxTextureFilter filter, bool allowDownSize,
                            vxTextureRepeat repeat) {
    // The false asks for an RGBA colour target; R_CreateDepthImage is the one that gets a depth
    // format.
    CreateTarget(image, width, height, filter, allowDownSize, repeat, false);
}

void R_CreateDepthImage(vxImage* image, int width, int height, vxTextureFilter filter, bool allowDownSize,
                        vxTextureRepeat repeat) {
    CreateTarget(image, width, height, filter, allowDownSize, repeat, true);
}

// Six empty RGBA colour faces of one level each, so the rule about mip filters in CreateTarget
// holds here too. The size is used as given and not reduced.
void GenerateShadowMapDepthCubeImage(vxImage* image, int size, vxTextureFilter filter, bool allowDownSize) {
    if (!StartTexture(image, TEXTURE_CUBE, filter, allowDownSize, REPEAT_CLAMP, DEPTH_HIGH_QUALITY)) {
        KeepOffline(image, nullptr, size, size, 1);
        return;
    }
    if (!IsPowerOf2(size)) {
        common->Error("GenerateShadowMapDepthCubeImage: not a power of 2 image");
    }
    image->glTexture = GenTexture();
    image->internalFormat = GL_RGBA;
    image->storedWidth = size;
    image->storedHeight = size;
    image->Bind();
    qgl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    qgl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    SetMinMag(GL_TEXTURE_CUBE_MAP, filter);
    for (int face = 0; face < 6; face++) {
        qgl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       nullptr);
    }
    GL_CheckErrors();
}

int vxImage::StorageSize() const {
    if (!HasTexture()) {
        return 0;
    }
    const int faces = type == TEXTURE_CUBE ? 6 : 1;
    if (pixels || internalFormat == 0) {
        // An offline copy: four bytes a texel.
        return storedWidth * storedHeight * storedDepth * 4 * faces;
    }
    int texels = storedWidth * storedHeight * faces;
    if (type == TEXTURE_3D) {
        texels *= storedDepth;
    }
    // The 4 / 3 adds the mip chain, as 1 + 1/4 + 1/16 and so on approach 4/3. A 256 x 256 DXT1
    // texture gives 65536 * 4 / 8 = 32768 bytes, and 43690 with its levels. It is an estimate,
    // applied to textures without mip levels as well.
    return texels * R_BitsForInternalFormat(internalFormat) / 8 * 4 / 3;
}

void R_DeleteImageTexture(vxImage* image) {
    DeleteTexture(image);
    // As in StartTexture, a remembered binding could name the texture just deleted.
    backEnd.ResetBindings();
}
