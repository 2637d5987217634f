// Decoding DXT1 and DXT5 blocks (4 by 4 pixels) into RGBA pixels. The 16-bit endpoints and
// the 32-bit colour index words are stored most significant byte first; the 48 bits of alpha
// indices run little-endian across their six bytes.
#ifndef VX_RENDERER_IMAGEDXT_H
#define VX_RENDERER_IMAGEDXT_H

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
};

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

// The byte size of a width by height image's blocks of blockBytes each, or -1 for a size
// below 1.
int64_t DXT_ImageBytes(int width, int height, int blockBytes);

#endif
