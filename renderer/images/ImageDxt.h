// Decoding DXT1 and DXT5 blocks (4 by 4 pixels) into RGBA pixels. The 16-bit endpoints and
// the 32-bit colour index words are stored most significant byte first; the 48 bits of alpha
// indices run little-endian across their six bytes.
#ifndef VX_RENDERER_IMAGES_IMAGEDXT_H
#define VX_RENDERER_IMAGES_IMAGEDXT_H

#include <cstdint>

#include "core/lib/Lib.h"

const int DXT_BLOCK_PIXELS = 16;
const int DXT1_BLOCK_BYTES = 8;
const int DXT5_BLOCK_BYTES = 16;

// The image being decoded and the read position in its blocks. Each block decoder reads its
// block at the position, advances past it and writes a block of 16 RGBA pixels, row by row.
class vxBlockDecoder {
public:
    int width = 0;
    int height = 0;
    const byte* inData = nullptr;

    // Four colours when colour 0 is greater than colour 1, else three and transparent black.
    void DecodeColorBlock(byte* colorBlock, bool writeAlpha);
    void DecodeColorBlockFourColor(byte* colorBlock, bool forceFourColors, bool writeAlpha);
    void DecodeAlphaBlock(byte* colorBlock);
    void DecodeAlphaBlockToRed(byte* colorBlock);
    // The alpha block's values into the byte at offset 0 to 3 of each pixel.
    void DecodeAlphaBlockToChannel(byte* colorBlock, int channel);
    // Two endpoints of (x, y) and four levels between them into red and green.
    void DecodeTwoChannelBlock(byte* colorBlock);
    // The green of a colour block's four levels (always four) into the byte at offset channel
    // of each pixel; red and blue of colour 0, expanded to 8 bits, come back.
    void DecodeGreenBlock(byte* colorBlock, int channel, byte& red0, byte& blue0);

    // The endpoints and reordered indices of a block instead of its colours. Colour blocks:
    // red, green, blue of each endpoint in endpoints[0..2] and [4..6]. Alpha blocks: the two
    // alphas in endpoints[3] and [7]. Indices are numbered by their place on the line.
    void ExtractColorIndices(bool forceFourColors, byte endpoints[8], uint32_t indices[16]);
    void ExtractAlphaIndices(byte endpoints[8], uint32_t indices[16]);
};

// Operations on a decoded block of 16 RGBA pixels, for the normal-map layouts.
int IntegerSquareRoot16(int value);
// z from x and y around 127: byte 2 becomes the root of (16383 - x^2 - y^2) mod 65536, plus 128.
void DeriveNormalZ16(byte* block);
// x and y of each pixel, y first descaled by the scale byte, turned back by angle (radians)
// as floats in -1..1: normals[2 * i] and normals[2 * i + 1].
void UnrotateNormalBlock(const byte* block, float angle, int scale, float normals[32]);
// The byte at offset channel: (a - 4) + (byte - 128) / ((s >> 3) + 1), modulo 256.
void DescaleChannel(byte* block, int channel, int a, int s);
// x and the descaled y of each pixel as floats in -1..1.
void UnpackScaledNormals(const byte* block, int a, int s, float normals[32]);

// Image decoders: width by height RGBA pixels from the blocks, which must hold a whole number
// of blocks for each dimension rounded up to 4; the right and bottom edge blocks are cut to
// the image. Nothing happens for a width or height below 1.
void DecompressImageDXT1(vxBlockDecoder* decoder, const byte* inBuf, byte* outBuf, int width, int height);
// The colour block always in four-colour mode, under the alpha block's alpha.
void DecompressImageDXT5(vxBlockDecoder* decoder, const byte* inBuf, byte* outBuf, int width, int height);
// The colour mode chosen by the endpoint order, as a DXT1 block would be.
void DecompressImageDXT5Exact(vxBlockDecoder* decoder, const byte* inBuf, byte* outBuf, int width, int height);
void DecompressImageYCoCgDXT5(vxBlockDecoder* decoder, const byte* inBuf, byte* outBuf, int width, int height);
void DecompressImageAlphaTwoChannel(vxBlockDecoder* decoder, const byte* inBuf, byte* outBuf, int width, int height);

// Normal maps: renormalised (x, y, z) in red, green and blue.
void DecompressNormalMapDXT1(vxBlockDecoder* decoder, const byte* inBuf, byte* outBuf, int width, int height);
// The normal is (alpha, green, blue).
void DecompressNormalMapDXT5(vxBlockDecoder* decoder, const byte* inBuf, byte* outBuf, int width, int height);
// Normals turned per block by an angle byte (the first pixel's blue), z derived.
void DecompressRotatedNormalMapDXT1(vxBlockDecoder* decoder, const byte* inBuf, byte* outBuf, int width, int height);
// x in the alpha block, y in the green of the colour block, whose colour 0 holds the angle
// (red) and the scale (blue); z derived.
void DecompressRotatedNormalMapDXT5(vxBlockDecoder* decoder, const byte* inBuf, byte* outBuf, int width, int height);
// Two alpha blocks of 16 bytes: x and y; z derived.
void DecompressNormalMapTwoAlpha(vxBlockDecoder* decoder, const byte* inBuf, byte* outBuf, int width, int height);

// Index planes: one byte a pixel, rows the image width apart; endpoint planes: one 32-bit
// word (four bytes in memory order) a block, rows of blocks (width + 3) / 4 words apart, which
// is the image width in bytes when it is a multiple of 4.
void ExtractIndicesDXT1(vxBlockDecoder* decoder, const byte* inBuf, byte* indexPlane, byte* endpoints0,
                        byte* endpoints1, int width, int height);
void ExtractIndicesDXT5(vxBlockDecoder* decoder, const byte* inBuf, byte* indexPlane, byte* unusedPlane,
                        byte* endpoints0, byte* endpoints1, int width, int height);

// The byte size of a width by height image's blocks of blockBytes each, or -1 for a size
// below 1.
int64_t DXT_ImageBytes(int width, int height, int blockBytes);

#endif
