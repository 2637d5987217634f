// Precompressed images: the DDS file name of an image, the header that is written and read,
// the checks a file passes before its levels go to GL, and the write of a made texture.
#include <GL/gl.h>
#include <GL/glext.h>

#include <strings.h>

#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/files/File.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"

#ifndef GL_INTENSITY8
#define GL_INTENSITY8 0x804B
#endif
#ifndef GL_LUMINANCE8_ALPHA8
#define GL_LUMINANCE8_ALPHA8 0x8045
#endif

namespace {

// DDSD flags say which header fields are valid, DDPF flags describe the pixel format and DDSCAPS
// flags the kind of surface. They are stored in files, so the values cannot be changed freely.
const uint32_t DDSD_CAPS = 0x1;
const uint32_t DDSD_HEIGHT = 0x2;
const uint32_t DDSD_WIDTH = 0x4;
const uint32_t DDSD_PITCH = 0x8;
const uint32_t DDSD_PIXELFORMAT = 0x1000;
const uint32_t DDSD_MIPMAPCOUNT = 0x20000;
const uint32_t DDSD_LINEARSIZE = 0x80000;
const uint32_t DDPF_ALPHAPIXELS = 0x1;
const uint32_t DDPF_FOURCC = 0x4;
const uint32_t DDPF_RGB = 0x40;
// Set in headers made for GL_COLOR_INDEX8_EXT and tested by R_TryPrecompressedImage, which turns
// such files down when shared palettes are not available.
const uint32_t DDPF_PALETTEINDEXED8 = 0x10000000;
const uint32_t DDSCAPS_TEXTURE = 0x1000;
// The texture bit 0x1000 together with the complex bit 0x8 and the mipmap bit 0x400000.
const uint32_t DDSCAPS_MIPMAP_COMPLEX = 0x401008;
// R_ParseDDS applies this limit before it converts sizes to int. Even the largest level then fits
// an int: 4096 * 4096 blocks of 16 bytes are 268435456 bytes.
const int MAX_DDS_SIDE = 16384;

// The entry points in qgl are cast to these types, which switches off the compiler's checks:
// parameters and calling convention must match GL exactly.
typedef void(APIENTRY* compressedTexImage2D_t)(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*);
typedef void(APIENTRY* getCompressedTexImage_t)(GLenum, GLint, void*);

// Reads four characters as the header stores them, first character in the lowest byte: "DXT1"
// gives 0x31545844. The string needs at least four characters.
uint32_t FourCC(const char* s) { return ReadLittleUInt32(s); }

// How one internal format is stored in a file; bits 0 marks a format that is not written.
struct vxDDSFormat {
    uint32_t pixelFlags;
    uint32_t fourCC;
    int bits;
    uint32_t alphaMask;
    GLenum readFormat;  // 0 for the compressed formats
};

// Clears out before the switch, so an unknown format returns false with bits 0 and no flags
// instead of leftovers. R_MakeDDSHeader ignores the result and depends on this.
bool FormatFor(int internalFormat, vxDDSFormat& out) {
    out = vxDDSFormat{0, 0, 0, 0, 0};
    switch (internalFormat) {
        case GL_COMPRESSED_RGB_S3TC_DXT1_EXT: out = {DDPF_FOURCC, FourCC("DXT1"), 4, 0, 0}; return true;
        // Both DXT1 variants share one four-character code; the alpha flag is what lets R_ParseDDS
        // tell them apart when the file is read.
        case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
            out = {DDPF_FOURCC | DDPF_ALPHAPIXELS, FourCC("DXT1"), 4, 0, 0};
            return true;
        case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT: out = {DDPF_FOURCC, FourCC("DXT3"), 8, 0, 0}; return true;
        case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT: out = {DDPF_FOURCC, FourCC("DXT5"), 8, 0, 0}; return true;
        // Formats without alpha are all written as 24-bit blue, green, red, whatever number of
        // channels the texture was asked for; those with colour and alpha below become 32-bit.
        case 1:
        case 3:
        case GL_LUMINANCE8:
        case GL_INTENSITY8:
        case GL_RGB8: out = {DDPF_RGB, 0, 24, 0, GL_BGR}; return true;
        case 4:
        case GL_LUMINANCE8_ALPHA8:
        case GL_RGBA8: out = {DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0xFF000000u, GL_BGRA}; return true;
        case GL_ALPHA8: out = {DDPF_ALPHAPIXELS, 0, 8, 0xFF000000u, GL_ALPHA}; return true;
        case GL_COLOR_INDEX: out = {DDPF_RGB, 0, 24, 0, GL_COLOR_INDEX}; return true;
        case GL_COLOR_INDEX8_EXT: out = {DDPF_PALETTEINDEXED8 | DDPF_RGB, 0, 24, 0, GL_COLOR_INDEX}; return true;
        default: return false;
    }
}

bool IsCompressed(int internalFormat) {
    // Relies on the four S3TC constants being consecutive: RGB DXT1, RGBA DXT1, DXT3, DXT5.
    return internalFormat >= GL_COMPRESSED_RGB_S3TC_DXT1_EXT && internalFormat <= GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
}

// A side stops at 1 while the other goes on shrinking: 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x
// 1.
int Half(int side) { return side > 1 ? side >> 1 : 1; }

}  // namespace

// Size in bytes of one level, without row padding; 0 for a format that FormatFor does not know.
// Parsing, uploading and writing all step through a file with this function, so a change here
// moves the level offsets in each of them.
int R_DDSLevelBytes(int internalFormat, int width, int height) {
    if (IsCompressed(internalFormat)) {
        const int blockBytes = internalFormat <= GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ? 8 : 16;
        // Partial 4 x 4 blocks count as whole ones: a 5 x 5 DXT1 level has 2 * 2 blocks of 8
        // bytes, 32 in all, and a 1 x 1 level still takes 8.
        return ((width + 3) / 4) * ((height + 3) / 4) * blockBytes;
    }
    vxDDSFormat format;
    if (!FormatFor(internalFormat, format)) {
        return 0;
    }
    // The product is formed in 64 bits, since width * height * bits can pass the int range
    // although the byte count does not.
    return static_cast<int>(static_cast<int64_t>(width) * height * format.bits / 8);
}

// Turns an image name, which may be a whole image program, into a file path: "add(a, b)" becomes
// "dds/add/a b.dds". Reader and writer both go through here, so a changed rule makes files written
// earlier unreachable. An empty string means that the name does not fit, and callers must test for
// it.
vxStr GetDDSName(const char* imageName) {
    char buffer[MAX_DDS_NAME];
    int length = 0;
    int separators = 0;
    bool fits = true;
    auto put = [&](char c) {
        // One place stays reserved for the terminator. Once a character is dropped, fits remains
        // false and the shortened name is not used, as two long names could otherwise end up
        // sharing one file.
        if (length < MAX_DDS_NAME - 1) {
            buffer[length++] = c;
        } else {
            fits = false;
        }
    };
    for (const char* p = "dds/"; *p; p++) {
        put(*p);
    }
    for (const char* p = imageName; *p; p++) {
        const char c = *p;
        if (c == '/' || c == '\\' || c == '(') {
            // Only the first four separators open a directory; later ones turn into spaces, which
            // bounds the depth of the path. An opening parenthesis counts like a slash.
            put(separators++ < 4 ? '/' : ' ');
        } else if (c == ' ') {
            // A space right after a slash is dropped, so "add( a" and "add(a" give the same
            // directory and file. Reading length - 1 is valid because "dds/" is already in the
            // buffer.
            if (buffer[length - 1] != '/') {
                put(' ');
            }
        } else if (c == ',' || c == ')') {
            continue;
        } else if (strchr("\".:<>|", c)) {
            put('_');
        } else {
            put(c);
        }
    }
    for (const char* p = ".dds"; *p; p++) {
        put(*p);
    }
    if (!fits) {
        common->Warning("image name too long for a precompressed file: %.64s...", imageName);
        return vxStr();
    }
    buffer[length] = '\0';
    return vxStr(buffer);
}

// Fills the header for a file whose levels follow directly, largest first. The caller has to make
// sure the format is known. Fields that are not set stay zero through the memset.
void R_MakeDDSHeader(int internalFormat, int width, int height, int levels, byte header[DDS_HEADER_BYTES]) {
    memset(header, 0, DDS_HEADER_BYTES);
    vxDDSFormat format;
    FormatFor(internalFormat, format);
    const bool compressed = IsCompressed(internalFormat);
    uint32_t flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    flags |= compressed ? DDSD_LINEARSIZE : DDSD_PITCH;
    if (levels > 1) {
        flags |= DDSD_MIPMAPCOUNT;
    }
    // For compressed formats this field holds the byte size of the whole top level, not of a row,
    // which is why the flag is DDSD_LINEARSIZE.
    const uint32_t pitch = compressed ? static_cast<uint32_t>(R_DDSLevelBytes(internalFormat, width, height))
                                      : static_cast<uint32_t>(((width * format.bits + 31) / 8) & ~3);
    memcpy(header, "DDS ", 4);
    // The header size does not count the four magic bytes before it, so offsets in this buffer are
    // 4 higher than offsets within the header structure.
    WriteLittleUInt32(header + 4, 124);
    WriteLittleUInt32(header + 8, flags);
    WriteLittleUInt32(header + 12, static_cast<uint32_t>(height));
    WriteLittleUInt32(header + 16, static_cast<uint32_t>(width));
    WriteLittleUInt32(header + 20, pitch);
    // A single level is written as 0 with DDSD_MIPMAPCOUNT left off; R_ParseDDS then takes the
    // count as 1 without looking at the field.
    WriteLittleUInt32(header + 28, levels > 1 ? static_cast<uint32_t>(levels) : 0);
    WriteLittleUInt32(header + 76, 32);
    WriteLittleUInt32(header + 80, format.pixelFlags);
    WriteLittleUInt32(header + 84, format.fourCC);
    if (!compressed) {
        WriteLittleUInt32(header + 88, static_cast<uint32_t>(format.bits));
        if (format.bits >= 24) {
            // Masks for red, green and blue. In a little-endian pixel the lowest byte is blue,
            // which matches the GL_BGR and GL_BGRA order the texels are read back in.
            WriteLittleUInt32(header + 92, 0x00FF0000u);
            WriteLittleUInt32(header + 96, 0x0000FF00u);
            WriteLittleUInt32(header + 100, 0x000000FFu);
        }
        WriteLittleUInt32(header + 104, format.alphaMask);
    }
    WriteLittleUInt32(header + 108, levels > 1 ? DDSCAPS_MIPMAP_COMPLEX : DDSCAPS_TEXTURE);
}

// Checks that the header is usable and that all the levels it announces lie inside length, so that
// UploadPrecompressed can walk the data without testing bounds again. On failure it warns and
// returns false; info may then be partly filled and must not be used.
bool R_ParseDDS(const byte* data, int length, const char* name, vxDDSInfo& info) {
    info = vxDDSInfo();
    // The fixed offsets read below all depend on a full header being present.
    if (!data || length < DDS_HEADER_BYTES) {
        common->Warning("precompressed image %s: %i bytes is shorter than a header", name, length);
        return false;
    }
    if (memcmp(data, "DDS ", 4) != 0) {
        common->Warning("CheckPrecompressedImage( %s ): magic != 'DDS '", name);
        return false;
    }
    if (ReadLittleUInt32(data + 4) != 124) {
        common->Warning("precompressed image %s: header size %u is not 124", name, ReadLittleUInt32(data + 4));
        return false;
    }
    const uint32_t flags = ReadLittleUInt32(data + 8);
    const uint32_t height = ReadLittleUInt32(data + 12);
    const uint32_t width = ReadLittleUInt32(data + 16);
    const uint32_t mipCount = ReadLittleUInt32(data + 28);
    const uint32_t pixelFlags = ReadLittleUInt32(data + 80);
    const uint32_t fourCC = ReadLittleUInt32(data + 84);
    // Only block-compressed files get past this point; a header with raw pixels is refused here.
    if (!(pixelFlags & DDPF_FOURCC)) {
        common->Warning("Invalid uncompressed internal format\n");
        return false;
    }
    if (fourCC == FourCC("DXT1")) {
        info.internalFormat =
            (pixelFlags & DDPF_ALPHAPIXELS) ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
    } else if (fourCC == FourCC("DXT3")) {
        info.internalFormat = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    } else if (fourCC == FourCC("DXT5") || fourCC == FourCC("RXGB")) {
        info.internalFormat = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    } else {
        common->Warning("Invalid compressed internal format\n");
        return false;
    }
    // The comparison is made on the unsigned values: a width such as 0xFFFFFFFF would turn
    // negative as an int and slip under the upper limit.
    if (width < 1 || height < 1 || width > MAX_DDS_SIDE || height > MAX_DDS_SIDE) {
        common->Warning("precompressed image %s: bad size %u x %u", name, width, height);
        return false;
    }
    info.width = static_cast<int>(width);
    info.height = static_cast<int>(height);
    info.levels = 1;
    if (flags & DDSD_MIPMAPCOUNT) {
        // The count may not go beyond the level of 1 x 1: a 256 x 256 file can have at most 9
        // levels. Fewer are accepted.
        const uint32_t chain = static_cast<uint32_t>(R_CountMipLevels(info.width, info.height));
        if (mipCount < 1 || mipCount > MAX_TEXTURE_LEVELS || mipCount > chain) {
            common->Warning("precompressed image %s: bad level count %u", name, mipCount);
            return false;
        }
        info.levels = static_cast<int>(mipCount);
    }
    // Adds up header and levels in 64 bits. DXT1 at 256 x 256 with 9 levels needs 43704 bytes
    // after the header; the last three levels take 8 bytes each. Extra bytes at the end of a file
    // are tolerated.
    int64_t end = DDS_HEADER_BYTES;
    int w = info.width;
    int h = info.height;
    for (int level = 0; level < info.levels; level++) {
        end += R_DDSLevelBytes(info.internalFormat, w, h);
        w = Half(w);
        h = Half(h);
    }
    if (end > length) {
        common->Warning("precompressed image %s: levels need %lld bytes, the file has %i", name,
                        static_cast<long long>(end), length);
        return false;
    }
    return true;
}

// Replaces the image's texture with the levels of a DDS file. Every test that can fail comes
// before R_DeleteImageTexture, so after a false return the image still has the texture it had
// before. The data is only read; the caller keeps and frees it.
bool vxImage::UploadPrecompressed(const byte* data, int length) {
    vxDDSInfo info;
    if (!R_ParseDDS(data, length, name.c_str(), info)) {
        return false;
    }
    const auto compressedTexImage = reinterpret_cast<compressedTexImage2D_t>(qgl.compressedTexImage2DARB);
    // Without a context nothing is uploaded, so the missing entry point is an error only when GL
    // is running.
    if (glConfig.isInitialized && !compressedTexImage) {
        common->Warning("precompressed image %s: no compressed texture upload in this GL", name.c_str());
        return false;
    }
    int uploadWidth = info.width;
    int uploadHeight = info.height;
    ReduceUploadSize(uploadWidth, uploadHeight);
    // Levels above the reduced size are skipped; the file must reach down to it, or the
    // texture would have no levels at all.
    int firstLevel = 0;
    int width = info.width;
    int height = info.height;
    const byte* level = data + DDS_HEADER_BYTES;
    // Halves the size until both sides are within the reduced one. A 1024 x 1024 file reduced to
    // 256 x 256 skips two levels, leaving firstLevel at 2 and level pointing at the 256 x 256
    // data.
    while (width > uploadWidth || height > uploadHeight) {
        if (++firstLevel >= info.levels) {
            common->Warning("precompressed image %s has no level of %i x %i", name.c_str(), uploadWidth, uploadHeight);
            return false;
        }
        // The pointer moves by the size of the level being skipped, so this has to happen before
        // width and height are halved.
        level += R_DDSLevelBytes(info.internalFormat, width, height);
        width = Half(width);
        height = Half(height);
    }
    R_DeleteImageTexture(this);
    type = TEXTURE_2D;
    storedDepth = 1;
    // The size recorded is that of the first level kept, not the size in the file header.
    storedWidth = width;
    storedHeight = height;
    precompressed = true;
    if (!glConfig.isInitialized) {
        // No context: the record keeps the size and a counted number, as other creations do.
        static unsigned int nextOfflineNumber = 0x40000000u;
        internalFormat = 0;
        glTexture = nextOfflineNumber++;
        return true;
    }
    GLuint texture = 0;
    qgl.GenTextures(1, &texture);
    glTexture = texture;
    internalFormat = info.internalFormat;
    Bind();
    for (int i = firstLevel; i < info.levels; i++) {
        const int size = R_DDSLevelBytes(info.internalFormat, width, height);
        // GL levels have to start at 0, hence i - firstLevel: with two levels skipped, file level
        // 2 becomes GL level 0.
        compressedTexImage(GL_TEXTURE_2D, i - firstLevel, info.internalFormat, width, height, 0, size, level);
        level += size;
        width = Half(width);
        height = Half(height);
    }
    SetFilterAndRepeat();
    GL_CheckErrors();
    return true;
}

// Tries to make the image from its DDS file. False covers a file that is absent, out of date,
// unsuited to the settings or damaged, and means that the image was not made from it.
bool R_TryPrecompressedImage(vxImage* image) {
    if (!glConfig.isInitialized || !glConfig.textureCompressionAvailable || fileSystem->PerformingCopyFiles()) {
        return false;
    }
    // Bump maps use their precompressed file only when image_useNormalCompression is exactly 2.
    if (image->depth == DEPTH_BUMP && image_useNormalCompression.GetInteger() != 2) {
        return false;
    }
    if (cvarSystem->GetCVarInteger("com_machineSpec") >= 1 && strncasecmp(image->name.c_str(), "lights/", 7) == 0) {
        return false;
    }
    const vxStr ddsName = GetDDSName(image->name.c_str());
    if (ddsName.Length() == 0) {
        return false;
    }
    int fileTime = -1;
    // Without a buffer the call serves as a probe for the file time; fileTime keeps its -1 when no
    // file is found.
    fileSystem->ReadFile(ddsName.c_str(), nullptr, &fileTime);
    if (fileTime == -1) {
        return false;
    }
    // A file older than the image's timestamp is stale and is passed over. Images with a generator
    // function skip this comparison.
    if (!image->generator && fileTime < image->timestamp) {
        return false;
    }
    image->timestamp = fileTime;
    void* buffer = nullptr;
    const int length = fileSystem->ReadFile(ddsName.c_str(), &buffer, nullptr);
    if (!buffer) {
        return false;
    }
    const byte* data = static_cast<const byte*>(buffer);
    bool made = false;
    // The length test has to come first, because the pixel flags are read at byte 80 before
    // R_ParseDDS has checked the size of the file.
    if (length >= DDS_HEADER_BYTES && (ReadLittleUInt32(data + 80) & DDPF_PALETTEINDEXED8) &&
        !glConfig.sharedTexturePaletteAvailable) {
        made = false;
    } else {
        made = image->UploadPrecompressed(data, length);
    }
    // Reached whether the upload worked or not, so the file buffer is released in both cases.
    fileSystem->FreeFile(buffer);
    return made;
}

// Tells whether the DDS file is large enough for partial caching. It is more than a query: once
// the file is found, the image's timestamp is set to the file's time, even if the answer is false.
bool vxImage::ShouldBePartialCached() {
    if (!glConfig.textureCompressionAvailable || !image_useCache.GetBool() || !allowDownSize ||
        image_cacheMinK.GetInteger() <= 0 || fileSystem->PerformingCopyFiles()) {
        return false;
    }
    const vxStr ddsName = GetDDSName(name.c_str());
    if (ddsName.Length() == 0) {
        return false;
    }
    int fileTime = -1;
    const int length = fileSystem->ReadFile(ddsName.c_str(), nullptr, &fileTime);
    if (length < 0) {
        return false;
    }
    timestamp = fileTime;
    // The limit is in units of 1024 bytes and has to be exceeded: with a setting of 20, a file of
    // 20480 bytes gives false and one of 20481 gives true.
    return length > image_cacheMinK.GetInteger() * 1024;
}

namespace {

// White texels are kept as luminance and alpha (see R_CreateImage), which GL reads back with the
// luminance in red alone: blue and green get it too, as the RGBA8 texture would hold them.
void SpreadLuminance(byte* bgra, int bytes) {
    // Works on whole four-byte texels; byte 2 is red in this order. A texel 0, 0, 200, 90 becomes
    // 200, 200, 200, 90, with alpha untouched.
    for (int i = 0; i + 3 < bytes; i += 4) {
        bgra[i] = bgra[i + 2];
        bgra[i + 1] = bgra[i + 2];
    }
}

// Or as alpha alone, sampled white through the swizzle, which a read does not apply.
void FillWhite(byte* bgra, int bytes) {
    // Only the three colour bytes are set; byte 3 holds the alpha that was read back and must
    // survive.
    for (int i = 0; i + 3 < bytes; i += 4) {
        bgra[i] = 255;
        bgra[i + 1] = 255;
        bgra[i + 2] = 255;
    }
}

// Queues a command line for an external converter instead of writing the file here. Source and
// target share a path and differ in extension, so the command expects a .tga beside the .dds.
void AddOfflineCommand(const vxImage* image, const vxStr& ddsName) {
    const int format = image->internalFormat;
    const vxStr ddsPath = fileSystem->RelativePathToOSPath(ddsName.c_str(), "fs_basepath");
    vxStr sourcePath = ddsPath;
    sourcePath.SetFileExtension("tga");
    // The bump test comes first, so a normal map gets RXGB whatever its format. R_ParseDDS accepts
    // that code and loads it as DXT5.
    const char* options = image->depth == DEPTH_BUMP                   ? "RXGB +red 0.0 +green 0.5 +blue 0.5"
                          : format == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT ? "DXT3"
                          : format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT ? "DXT5"
                          : format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ? "DXT1 -alpha_threshold"
                                                                       : "DXT1";
    vxStr command;
    vxStr::Format(command, "z:/vr3xp/compressonator/thecompressonator -convert \"%s\" \"%s\" %s -mipmaps\n",
                  sourcePath.c_str(), ddsPath.c_str(), options);
    imageManager->AddDDSCommand(command.c_str());
}

}  // namespace

// Reads the finished texture back from GL and stores it under the name R_TryPrecompressedImage
// looks for. Name, level count and format are checked before the file is opened, so a refused
// image leaves no empty file behind.
void R_WritePrecompressedImage(vxImage* image) {
    // A build writes files regardless of the other settings; otherwise both writing and using
    // precompressed textures must be switched on.
    const bool wanted = cvarSystem->GetCVarBool("com_makingBuild") ||
                        (image_writePrecompressedTextures.GetBool() && image_usePrecompressedTextures.GetBool());
    if (!wanted || !glConfig.isInitialized) {
        return;
    }
    const vxStr ddsName = GetDDSName(image->name.c_str());
    if (ddsName.Length() == 0) {
        return;
    }
    // Counts the full chain down to 1 x 1; the header announces this number and the loop below
    // writes exactly as many levels.
    const int levels = R_CountMipLevels(image->storedWidth, image->storedHeight);
    if (levels > MAX_TEXTURE_LEVELS) {
        common->Warning("R_WritePrecompressedImage: level > MAX_TEXTURE_LEVELS for image %s", ddsName.c_str());
        return;
    }
    const int format = image->internalFormat;
    vxDDSFormat ddsFormat;
    if (!FormatFor(format, ddsFormat)) {
        common->Warning("Unknown or unsupported format for %s", ddsName.c_str());
        return;
    }
    const bool compressed = IsCompressed(format);
    if (compressed && image_useOfflineCompression.GetBool()) {
        AddOfflineCommand(image, ddsName);
        return;
    }
    const auto getCompressed = reinterpret_cast<getCompressedTexImage_t>(qgl.getCompressedTexImageARB);
    // Only a texture in GL has levels to read back.
    if (!image->HasTexture() || image->pixels || (compressed && !getCompressed)) {
        return;
    }
    byte header[DDS_HEADER_BYTES];
    R_MakeDDSHeader(format, image->storedWidth, image->storedHeight, levels, header);
    vxFile* f = fileSystem->OpenFileWrite(ddsName.c_str(), "fs_savepath");
    if (!f) {
        common->Warning("Could not open %s trying to write precompressed image", ddsName.c_str());
        return;
    }
    common->Printf("Writing precompressed image: %s\n", ddsName.c_str());
    f->Write(header, DDS_HEADER_BYTES);

    image->Bind();
    GLint stored = 0;
    // The format GL really holds can differ from the one recorded in the image, and the two cases
    // below repair the texels according to the real one.
    qgl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &stored);
    const bool luminance = stored == GL_LUMINANCE8_ALPHA8 && ddsFormat.readFormat == GL_BGRA;
    const bool alphaOnly = stored == GL_ALPHA8 && ddsFormat.readFormat == GL_BGRA;
    GLint oldAlignment = 4;
    qgl.GetIntegerv(GL_PACK_ALIGNMENT, &oldAlignment);
    // Rows must be packed without padding. A row of 5 blue, green, red texels has 15 bytes; with
    // an alignment of 4 GL would write 16 and run past the level size. The old value is put back
    // after the loop.
    qgl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // Level 0 is the largest, so one buffer of its size serves the whole chain.
    const int bufferBytes = R_DDSLevelBytes(format, image->storedWidth, image->storedHeight);
    byte* buffer = static_cast<byte*>(R_StaticAlloc(bufferBytes));
    int width = image->storedWidth;
    int height = image->storedHeight;
    for (int level = 0; level < levels; level++) {
        const int size = R_DDSLevelBytes(format, width, height);
        // A read that fills less than the level (colour indices) leaves zeros, not old heap.
        memset(buffer, 0, size);
        if (compressed) {
            getCompressed(GL_TEXTURE_2D, level, buffer);
        } else {
            qgl.GetTexImage(GL_TEXTURE_2D, level, ddsFormat.readFormat, GL_UNSIGNED_BYTE, buffer);
            if (luminance) {
                SpreadLuminance(buffer, size);
            }
            if (alphaOnly) {
                FillWhite(buffer, size);
            }
        }
        f->Write(buffer, size);
        width = Half(width);
        height = Half(height);
    }
    qgl.PixelStorei(GL_PACK_ALIGNMENT, oldAlignment);
    R_StaticFree(buffer);
    fileSystem->CloseFile(f);
}
