// DXT block decoding. Blocks are decoded into a 16-pixel scratch block and copied out row by
// row, so edge blocks of images that are not a multiple of 4 never write past the image.
#include "renderer/images/ImageDxt.h"

#include <cstdint>
#include <cstring>

#include "core/math/Math.h"

namespace {

// Bit replication, so 31 and 63 become 255.
inline void Expand565(int color, byte* out) {
    // The high bits of each field are copied into the low bits it lacks, so the range stays even
    // at both ends: a red of 16 becomes 128 | 4 = 132, a green of 32 becomes 128 | 2 = 130, and 0
    // stays 0.
    const int r = (color >> 11) & 31;
    const int g = (color >> 5) & 63;
    const int b = color & 31;
    out[0] = static_cast<byte>((r << 3) | (r >> 2));
    out[1] = static_cast<byte>((g << 2) | (g >> 4));
    out[2] = static_cast<byte>((b << 3) | (b >> 2));
    out[3] = 255;
}

// Each byte is widened to unsigned before its shift, since a byte of 128 or more moved up by 24
// would not fit a signed int. The last byte ends up in the low bits, so pixel 0 takes its index
// from the bottom two bits of p[3].
inline uint32_t ReadBig32(const byte* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// The eight values of an alpha block whose endpoints are at its start.
void AlphaValues(const byte* block, int values[8]) {
    const int a0 = block[0];
    const int a1 = block[1];
    values[0] = a0;
    values[1] = a1;
    // The order of the endpoints picks the mode. With 255 and 0 the six steps between run from
    // 1530 / 7 = 218 down to 255 / 7 = 36.
    if (a0 > a1) {
        for (int i = 1; i <= 6; i++) {
            values[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        }
    } else {
        // Equal endpoints land here too. With 0 and 255 the four steps are 51, 102, 153 and 204,
        // and the last two codes give exact 0 and 255 whatever the endpoints are.
        for (int i = 1; i <= 4; i++) {
            values[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        }
        values[6] = 0;
        values[7] = 255;
    }
}

// The 48 index bits of an alpha block, little-endian across bytes 2 to 7.
uint64_t AlphaIndexBits(const byte* block) {
    uint64_t bits = 0;
    // Going from the last byte down leaves byte 2 in the lowest eight bits, so the index of pixel
    // i sits at bit 3 * i.
    for (int i = 5; i >= 0; i--) {
        bits = (bits << 8) | block[2 + i];
    }
    return bits;
}

// Copies the decoded block to the image at block position (bx, by), cut to the image.
void StoreBlock(const byte* block, byte* out, int width, int height, int bx, int by) {
    const int x0 = bx * 4;
    const int y0 = by * 4;
    // The last block in a row or column may stick out of the image: at width 6, block 1 starts at
    // x 4 and keeps two columns.
    const int columns = width - x0 < 4 ? width - x0 : 4;
    const int rows = height - y0 < 4 ? height - y0 : 4;
    // The cast comes before the multiplication so the offset is computed in size_t and a large
    // image does not overflow int.
    byte* dest = out + (static_cast<size_t>(y0) * width + x0) * 4;
    const size_t stride = static_cast<size_t>(width) * 4;
    if (columns == 4) {
        for (int row = 0; row < rows; row++, dest += stride) {
            memcpy(dest, block + row * 16, 16);
        }
        return;
    }
    // The source still steps 16 bytes a row, because the scratch block is four pixels wide however
    // few of them are kept.
    for (int row = 0; row < rows; row++, dest += stride) {
        memcpy(dest, block + row * 16, static_cast<size_t>(columns) * 4);
    }
}

// The block-by-block walk shared by the image decoders.
template <typename DecodeBlock>
void DecodeImage(vxBlockDecoder* decoder, const byte* inBuf, byte* outBuf, int width, int height,
                 DecodeBlock decodeBlock) {
    // The walk never moves inData itself: decodeBlock has to consume exactly one block's bytes on
    // each call, or all the blocks after it are read from the wrong place. The three fields are
    // set before the size check, so they change even when nothing is decoded.
    decoder->width = width;
    decoder->height = height;
    decoder->inData = inBuf;
    if (width < 1 || height < 1) {
        return;
    }
    byte block[DXT_BLOCK_PIXELS * 4];
    // Rounds up to whole blocks, so a width of 5 gives 2.
    const int blocksWide = (width + 3) / 4;
    const int blocksHigh = (height + 3) / 4;
    for (int by = 0; by < blocksHigh; by++) {
        for (int bx = 0; bx < blocksWide; bx++) {
            decodeBlock(block);
            StoreBlock(block, outBuf, width, height, bx, by);
        }
    }
}

}  // namespace

void vxBlockDecoder::DecodeColorBlock(byte* colorBlock, bool writeAlpha) {
    DecodeColorBlockFourColor(colorBlock, false, writeAlpha);
}

// Builds a four-entry palette from the two endpoints, then looks up each pixel's 2-bit index in
// it. With writeAlpha false the alpha byte already in colorBlock survives, which lets a DXT5
// caller decode the alpha block first and the colour block over it.
void vxBlockDecoder::DecodeColorBlockFourColor(byte* colorBlock, bool forceFourColors, bool writeAlpha) {
    const int c0 = (inData[0] << 8) | inData[1];
    const int c1 = (inData[2] << 8) | inData[3];
    const uint32_t indices = ReadBig32(inData + 4);
    inData += DXT1_BLOCK_BYTES;

    byte colors[4][4];
    Expand565(c0, colors[0]);
    Expand565(c1, colors[1]);
    // The packed 16-bit values are compared, not the expanded colours. White and black as
    // endpoints give greys of 170 and 85 here.
    if (c0 > c1 || forceFourColors) {
        for (int i = 0; i < 3; i++) {
            colors[2][i] = static_cast<byte>((2 * colors[0][i] + colors[1][i]) / 3);
            colors[3][i] = static_cast<byte>((colors[0][i] + 2 * colors[1][i]) / 3);
        }
        colors[2][3] = 255;
        colors[3][3] = 255;
    } else {
        // Equal endpoints also come here. White and black give one midpoint of 127, and index 3
        // becomes black with alpha 0; that alpha reaches the pixel only when writeAlpha is true.
        for (int i = 0; i < 3; i++) {
            colors[2][i] = static_cast<byte>((colors[0][i] + colors[1][i]) >> 1);
            colors[3][i] = 0;
        }
        colors[2][3] = 255;
        colors[3][3] = 0;
    }
    if (writeAlpha) {
        for (int i = 0; i < DXT_BLOCK_PIXELS; i++) {
            memcpy(colorBlock + i * 4, colors[(indices >> (2 * i)) & 3], 4);
        }
        return;
    }
    // Whole pixels merged under a mask of the alpha byte, the same on either byte order.
    const byte alphaBytes[4] = {0, 0, 0, 0xFF};
    uint32_t alphaMask;
    memcpy(&alphaMask, alphaBytes, 4);
    uint32_t words[4];
    // The palette is copied in memory order, as the mask was, so the byte under the mask is the
    // fourth of each entry.
    memcpy(words, colors, sizeof(words));
    for (int i = 0; i < DXT_BLOCK_PIXELS; i++) {
        uint32_t pixel;
        memcpy(&pixel, colorBlock + i * 4, 4);
        pixel = (pixel & alphaMask) | (words[(indices >> (2 * i)) & 3] & ~alphaMask);
        memcpy(colorBlock + i * 4, &pixel, 4);
    }
}

void vxBlockDecoder::DecodeAlphaBlock(byte* colorBlock) { DecodeAlphaBlockToChannel(colorBlock, 3); }

void vxBlockDecoder::DecodeAlphaBlockToRed(byte* colorBlock) { DecodeAlphaBlockToChannel(colorBlock, 0); }

// Writes a single byte of each pixel and leaves the other three alone, so several calls or a
// colour decode can fill one block between them. Channel is added to the offset unchecked and must
// be 0 to 3.
void vxBlockDecoder::DecodeAlphaBlockToChannel(byte* colorBlock, int channel) {
    int values[8];
    AlphaValues(inData, values);
    const uint64_t bits = AlphaIndexBits(inData);
    // An alpha block is 8 bytes: two endpoints and six bytes of indices. In a DXT5 block this
    // leaves the position at the colour half.
    inData += 8;
    for (int i = 0; i < DXT_BLOCK_PIXELS; i++) {
        colorBlock[i * 4 + channel] = static_cast<byte>(values[(bits >> (3 * i)) & 7]);
    }
}

// The endpoints are stored interleaved as x0, y0, x1, y1 in full bytes, and one 2-bit index
// selects both x and y. There is no second mode by endpoint order: x endpoints of 90 and 30 give
// 70 and 50 between them. Blue and alpha are not touched.
void vxBlockDecoder::DecodeTwoChannelBlock(byte* colorBlock) {
    int x[4], y[4];
    x[0] = inData[0];
    y[0] = inData[1];
    x[1] = inData[2];
    y[1] = inData[3];
    x[2] = (2 * x[0] + x[1]) / 3;
    y[2] = (2 * y[0] + y[1]) / 3;
    x[3] = (x[0] + 2 * x[1]) / 3;
    y[3] = (y[0] + 2 * y[1]) / 3;
    const uint32_t indices = ReadBig32(inData + 4);
    inData += 8;
    for (int i = 0; i < DXT_BLOCK_PIXELS; i++) {
        const int index = (indices >> (2 * i)) & 3;
        colorBlock[i * 4 + 0] = static_cast<byte>(x[index]);
        colorBlock[i * 4 + 1] = static_cast<byte>(y[index]);
    }
}

void DecompressImageDXT1(vxBlockDecoder* decoder, const byte* inBuf, byte* outBuf, int width, int height) {
    DecodeImage(decoder, inBuf, outBuf, width, height,
                [decoder](byte* block) { decoder->DecodeColorBlock(block, true); });
}

void DecompressImageDXT5(vxBlockDecoder* decoder, const byte* inBuf, byte* outBuf, int width, int height) {
    DecodeImage(decoder, inBuf, outBuf, width, height, [decoder](byte* block) {
        // The alpha half comes first in the stream, so these calls can't be swapped: each reads
        // wherever the one before stopped.
        decoder->DecodeAlphaBlock(block);
        decoder->DecodeColorBlockFourColor(block, true, false);
    });
}

void DecompressImageDXT5Exact(vxBlockDecoder* decoder, const byte* inBuf, byte* outBuf, int width, int height) {
    DecodeImage(decoder, inBuf, outBuf, width, height, [decoder](byte* block) {
        decoder->DecodeAlphaBlock(block);
        // A block whose colour 0 is not greater than colour 1 gets a midpoint and black, yet keeps
        // the alpha of its alpha block.
        decoder->DecodeColorBlock(block, false);
    });
}

void DecompressImageYCoCgDXT5(vxBlockDecoder* decoder, const byte* inBuf, byte* outBuf, int width, int height) {
    DecodeImage(decoder, inBuf, outBuf, width, height, [decoder](byte* block) {
        decoder->DecodeAlphaBlock(block);
        decoder->DecodeColorBlock(block, false);
        for (int i = 0; i < DXT_BLOCK_PIXELS; i++) {
            byte* p = block + i * 4;
            // The top five bits of blue give a divisor of 1 to 32, which must be read before blue
            // is cleared below. With blue 24 the divisor is 4, and a red of 168 becomes 40 / 4 +
            // 128 = 138. Division truncates toward zero, so a red of 126 becomes 128. Alpha passes
            // through, and no conversion to RGB happens here.
            const int scale = (p[2] >> 3) + 1;
            p[0] = static_cast<byte>((p[0] - 128) / scale + 128);
            p[1] = static_cast<byte>((p[1] - 128) / scale + 128);
            p[2] = 0;
        }
    });
}

void DecompressImageAlphaTwoChannel(vxBlockDecoder* decoder, const byte* inBuf, byte* outBuf, int width, int height) {
    DecodeImage(decoder, inBuf, outBuf, width, height, [decoder](byte* block) {
        // Neither decoder below writes blue, so this clear is what makes it 0 in the output.
        memset(block, 0, sizeof(byte) * DXT_BLOCK_PIXELS * 4);
        decoder->DecodeAlphaBlock(block);
        decoder->DecodeTwoChannelBlock(block);
    });
}

int64_t DXT_ImageBytes(int width, int height, int blockBytes) {
    if (width < 1 || height < 1) {
        return -1;
    }
    // The cast on the first factor carries the whole product in 64 bits. A 5 by 5 image of 8-byte
    // blocks takes 2 * 2 * 8 = 32 bytes.
    return static_cast<int64_t>((width + 3) / 4) * ((height + 3) / 4) * blockBytes;
}

// ---- normal maps ----

namespace {

// c * 2 / 255 - 1
inline float UnitFromByte(int c) { return static_cast<float>(c) * (2.0f / 255.0f) - 1.0f; }

inline byte ByteFromUnit(float v) {
    // The clamp matters because a value a little over 1 would wrap in the cast to byte: 1.01
    // scales to about 256.3, which must become 255 and not 0.
    const int i = vxMath::FloatToIntSat((v + 1.0f) * 127.5f);
    return static_cast<byte>(i < 0 ? 0 : (i > 255 ? 255 : i));
}

inline byte ByteFromUnitRounded(float v) {
    // Adds half a step before converting, unlike ByteFromUnit, so the two can differ by one for
    // the same input; RenormalizeBlock uses this one and StoreNormalsWithZ the other.
    const int i = vxMath::FloatToIntSat((v + 1.0f) * 127.5f + 0.5f);
    return static_cast<byte>(i < 0 ? 0 : (i > 255 ? 255 : i));
}

// Renormalises (x, y, z) taken from the bytes at the offsets into red, green and blue.
void RenormalizeBlock(byte* block, int xOffset) {
    for (int i = 0; i < DXT_BLOCK_PIXELS; i++) {
        byte* p = block + i * 4;
        // All three components are read before any is written, as red is overwritten below. With
        // xOffset 3 the x comes from alpha, which keeps its old value.
        const float x = UnitFromByte(p[xOffset]);
        const float y = UnitFromByte(p[1]);
        const float z = UnitFromByte(p[2]);
        // The length can't be zero: no byte maps to exactly 0, the nearest being 127 and 128 at
        // about -0.004 and 0.004.
        const float s = vxMath::InvSqrt(x * x + y * y + z * z);
        p[0] = ByteFromUnitRounded(x * s);
        p[1] = ByteFromUnitRounded(y * s);
        p[2] = ByteFromUnitRounded(z * s);
    }
}

// Writes unit x and y with the derived z into red, green and blue.
void StoreNormalsWithZ(byte* block, const float* normals) {
    for (int i = 0; i < DXT_BLOCK_PIXELS; i++) {
        const float x = normals[2 * i];
        const float y = normals[2 * i + 1];
        const float lengthSqr = x * x + y * y;
        // Quantised x and y can fall outside the unit circle, where the root would be of a
        // negative number, so z becomes 0 there and x and y are stored unscaled. An x of 0.6 with
        // y 0 gives z 0.8.
        const float z = lengthSqr > 1.0f ? 0.0f : vxMath::Sqrt(1.0f - lengthSqr);
        byte* p = block + i * 4;
        p[0] = ByteFromUnit(x);
        p[1] = ByteFromUnit(y);
        p[2] = ByteFromUnit(z);
    }
}

// Shrinks the distance from 128 and recentres it on a - 4: value 200 with a 132 and s 24 gives 128
// + 72 / 4 = 146. Results outside 0 to 255 wrap instead of clamping. A byte for s keeps the
// divisor at 1 to 32; an s from -8 to -1 would make it zero.
inline int DescaleByte(int value, int a, int s) { return ((a - 4) + (value - 128) / ((s >> 3) + 1)) & 255; }

// Index reorderings by the place of each value on the line between the endpoints.
const uint32_t colorOrderFour[4] = {3, 0, 2, 1};
// Here the line runs from endpoint 0 to endpoint 1: transparent black is 0, endpoint 0 is 1, the
// midpoint 2 and endpoint 1 is 3. The four-colour table runs the other way, from endpoint 1 at 0
// to endpoint 0 at 3.
const uint32_t colorOrderThree[4] = {1, 3, 2, 0};
// The new numbers rise with the alpha value: the smaller endpoint, code 1, becomes 0, codes 7 down
// to 2 become 1 to 6, and code 0 becomes 7.
const uint32_t alphaOrderEight[8] = {7, 0, 6, 5, 4, 3, 2, 1};
// Also rising with alpha: the fixed 0 of code 6 comes first, then endpoint 0, the four steps,
// endpoint 1 and the fixed 255 of code 7.
const uint32_t alphaOrderSix[8] = {1, 6, 2, 3, 4, 5, 0, 7};

// Copies a block's 16 index bytes into the plane, cut to the image.
void StoreIndices(const uint32_t* indices, byte* plane, int width, int height, int bx, int by) {
    for (int row = 0; row < 4 && by * 4 + row < height; row++) {
        for (int column = 0; column < 4 && bx * 4 + column < width; column++) {
            plane[static_cast<size_t>(by * 4 + row) * width + bx * 4 + column] =
                static_cast<byte>(indices[row * 4 + column]);
        }
    }
}

}  // namespace

void vxBlockDecoder::DecodeGreenBlock(byte* colorBlock, int channel, byte& red0, byte& blue0) {
    const int c0 = (inData[0] << 8) | inData[1];
    const int c1 = (inData[2] << 8) | inData[3];
    const uint32_t indices = ReadBig32(inData + 4);
    inData += DXT1_BLOCK_BYTES;
    byte e0[4], e1[4];
    Expand565(c0, e0);
    Expand565(c1, e1);
    const int greens[4] = {e0[1], e1[1], (2 * e0[1] + e1[1]) / 3, (e0[1] + 2 * e1[1]) / 3};
    for (int i = 0; i < DXT_BLOCK_PIXELS; i++) {
        // Only the chosen channel is written, so the red an alpha block put there before stays
        // intact.
        colorBlock[i * 4 + channel] = static_cast<byte>(greens[(indices >> (2 * i)) & 3]);
    }
    red0 = e0[0];
    blue0 = e0[2];
}

void vxBlockDecoder::ExtractColorIndices(bool forceFourColors, byte endpoints[8], uint32_t indices[16]) {
    const int c0 = (inData[0] << 8) | inData[1];
    const int c1 = (inData[2] << 8) | inData[3];
    const uint32_t bits = ReadBig32(inData + 4);
    inData += DXT1_BLOCK_BYTES;
    byte e0[4], e1[4];
    Expand565(c0, e0);
    Expand565(c1, e1);
    // Three bytes and not four: Expand565 sets its fourth byte to 255, which would overwrite the
    // alphas that ExtractAlphaIndices keeps in endpoints[3] and [7].
    memcpy(endpoints, e0, 3);
    memcpy(endpoints + 4, e1, 3);
    const uint32_t* order = (c0 > c1 || forceFourColors) ? colorOrderFour : colorOrderThree;
    for (int i = 0; i < DXT_BLOCK_PIXELS; i++) {
        indices[i] = order[(bits >> (2 * i)) & 3];
    }
}

void vxBlockDecoder::ExtractAlphaIndices(byte endpoints[8], uint32_t indices[16]) {
    const int a0 = inData[0];
    const int a1 = inData[1];
    const uint64_t bits = AlphaIndexBits(inData);
    inData += 8;
    endpoints[3] = static_cast<byte>(a0);
    endpoints[7] = static_cast<byte>(a1);
    // The same test as in AlphaValues, equal endpoints included, so the table matches the mode the
    // codes were written for.
    const uint32_t* order = a1 < a0 ? alphaOrderEight : alphaOrderSix;
    for (int i = 0; i < DXT_BLOCK_PIXELS; i++) {
        indices[i] = order[(bits >> (3 * i)) & 7];
    }
}

// Finds the root one binary digit at a time, rounding down, with no division or floating point.
// For 10, the bit 4 leaves a remainder of 6 and root 4, then the bit 1 leaves 1 and root 3. Only
// the low 16 bits of the value count, so the result is at most 255.
int IntegerSquareRoot16(int value) {
    uint32_t v = static_cast<uint32_t>(value) & 0xFFFF;
    uint32_t root = 0;
    for (uint32_t bit = 1u << 14; bit; bit >>= 2) {
        if (v >= root + bit) {
            v -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
    }
    return static_cast<int>(root);
}

void DeriveNormalZ16(byte* block) {
    for (int i = 0; i < DXT_BLOCK_PIXELS; i++) {
        byte* p = block + i * 4;
        const int x = p[0] - 127;
        const int y = p[1] - 127;
        // At the centre, where x and y are both 0, the root of 16383 is 127 and blue becomes 255.
        p[2] = static_cast<byte>((IntegerSquareRoot16((16383 - x * x - y * y) & 0xFFFF) + 128) & 255);
    }
}

void UnrotateNormalBlock(const byte* block, float angle, int scale, float normals[32]) {
    const float c = vxMath::Cos(angle);
    const float s = vxMath::Sin(angle);
    for (int i = 0; i < DXT_BLOCK_PIXELS; i++) {
        const byte* p = block + i * 4;
        const float x = UnitFromByte(p[0]);
        // With 132 the descaled y is centred on 128 and stays within 0 to 255 for any scale byte,
        // so the wrap in DescaleByte never takes effect here.
        const float y = UnitFromByte(DescaleByte(p[1], 132, scale));
        // This turns the vector by minus angle: at a quarter turn (x, y) becomes (y, -x).
        normals[2 * i] = c * x + s * y;
        normals[2 * i + 1] = c * y - s * x;
    }
}

void DescaleChannel(byte* block, int channel, int a, int s) {
    for (int i = 0; i < DXT_BLOCK_PIXELS; i++) {
        block[i * 4 + channel] = static_cast<byte>(DescaleByte(block[i * 4 + channel], a, s));
    }
}

void UnpackScaledNormals(const byte* block, int a, int s, float normals[32]) {
    for (int i = 0; i < DXT_BLOCK_PIXELS; i++) {
        const byte* p = block + i * 4;
        normals[2 * i] = UnitFromByte(p[0]);
        // Repeats the arithmetic of DescaleByte without its wrap to a byte, so y stays continuous
        // when a moves the centre away from 128.
        normals[2 * i + 1] = static_cast<float>((p[1] - 128) / ((s >> 3) + 1) + (a - 4)) * (2.0f / 255.0f) - 1.0f;
    }
}

void DecompressNormalMapDXT1(vxBlockDecoder* decoder, const byte* inBuf, byte* outBuf, int width, int height) {
    DecodeImage(decoder, inBuf, outBuf, width, height, [decoder](byte* block) {
        decoder->DecodeColorBlock(block, true);
        // Blue is taken from the block and rescaled with the other two, not derived from them;
        // alpha stays as the colour block gave it.
        RenormalizeBlock(block, 0);
    });
}

void DecompressNormalMapDXT5(vxBlockDecoder* decoder, const byte* inBuf, byte* outBuf, int width, int height) {
    DecodeImage(decoder, inBuf, outBuf, width, height, [decoder](byte* block) {
        decoder->DecodeAlphaBlock(block);
        decoder->DecodeColorBlock(block, false);
        // The x was put in alpha by the alpha block; the red decoded from the colour block is
        // ignored and overwritten.
        RenormalizeBlock(block, 3);
    });
}

void DecompressRotatedNormalMapDXT1(vxBlockDecoder* decoder, const byte* inBuf, byte* outBuf, int width, int height) {
    DecodeImage(decoder, inBuf, outBuf, width, height, [decoder](byte* block) {
        decoder->DecodeColorBlock(block, true);
        // One angle serves the whole block, with byte 255 meaning a half turn. It has to be read
        // before StoreNormalsWithZ replaces blue with z.
        const float angle = vxMath::Pi * static_cast<float>(block[2]) / 255.0f;
        const float c = vxMath::Cos(angle);
        const float s = vxMath::Sin(angle);
        float normals[32];
        for (int i = 0; i < DXT_BLOCK_PIXELS; i++) {
            const float x = UnitFromByte(block[i * 4 + 0]);
            const float y = UnitFromByte(block[i * 4 + 1]);
            normals[2 * i] = c * x + s * y;
            normals[2 * i + 1] = c * y - s * x;
        }
        StoreNormalsWithZ(block, normals);
    });
}

void DecompressRotatedNormalMapDXT5(vxBlockDecoder* decoder, const byte* inBuf, byte* outBuf, int width, int height) {
    DecodeImage(decoder, inBuf, outBuf, width, height, [decoder](byte* block) {
        decoder->DecodeAlphaBlockToRed(block);
        byte angleByte = 0;
        byte scale = 0;
        // The angle and scale come from the endpoint itself, not from any pixel, so they hold for
        // the block whatever its indices are. Red already contains x by now, and this call adds
        // the scaled y in green.
        decoder->DecodeGreenBlock(block, 1, angleByte, scale);
        float normals[32];
        UnrotateNormalBlock(block, vxMath::Pi * static_cast<float>(angleByte) / 255.0f, scale, normals);
        StoreNormalsWithZ(block, normals);
    });
}

void DecompressNormalMapTwoAlpha(vxBlockDecoder* decoder, const byte* inBuf, byte* outBuf, int width, int height) {
    DecodeImage(decoder, inBuf, outBuf, width, height, [decoder](byte* block) {
        decoder->DecodeAlphaBlockToChannel(block, 0);
        // The first call moved the position on by 8 bytes, so this one reads the second alpha
        // block; the order of the two calls decides which is x and which is y.
        decoder->DecodeAlphaBlockToChannel(block, 1);
        float normals[32];
        for (int i = 0; i < DXT_BLOCK_PIXELS; i++) {
            normals[2 * i] = UnitFromByte(block[i * 4 + 0]);
            normals[2 * i + 1] = UnitFromByte(block[i * 4 + 1]);
        }
        StoreNormalsWithZ(block, normals);
    });
}

void ExtractIndicesDXT1(vxBlockDecoder* decoder, const byte* inBuf, byte* indexPlane, byte* endpoints0,
                        byte* endpoints1, int width, int height) {
    decoder->width = width;
    decoder->height = height;
    decoder->inData = inBuf;
    if (width < 1 || height < 1) {
        return;
    }
    const int blocksWide = (width + 3) / 4;
    const int blocksHigh = (height + 3) / 4;
    for (int by = 0; by < blocksHigh; by++) {
        for (int bx = 0; bx < blocksWide; bx++) {
            byte endpoints[8];
            uint32_t indices[16];
            decoder->ExtractColorIndices(false, endpoints, indices);
            StoreIndices(indices, indexPlane, width, height, bx, by);
            // A byte offset, four bytes a block: at width 10 there are 3 blocks a row, and block
            // (1, 1) starts at (3 + 1) * 4 = 16.
            const size_t word = (static_cast<size_t>(by) * blocksWide + bx) * 4;
            // The fourth byte of each endpoint word is not written and keeps what the caller had
            // there.
            memcpy(endpoints0 + word, endpoints, 3);
            memcpy(endpoints1 + word, endpoints + 4, 3);
        }
    }
}

void ExtractIndicesDXT5(vxBlockDecoder* decoder, const byte* inBuf, byte* indexPlane, byte*, byte* endpoints0,
                        byte* endpoints1, int width, int height) {
    decoder->width = width;
    decoder->height = height;
    decoder->inData = inBuf;
    if (width < 1 || height < 1) {
        return;
    }
    const int blocksWide = (width + 3) / 4;
    const int blocksHigh = (height + 3) / 4;
    for (int by = 0; by < blocksHigh; by++) {
        for (int bx = 0; bx < blocksWide; bx++) {
            byte endpoints[8];
            uint32_t indices[16];
            uint32_t colorIndices[16];
            // The alpha half must be read first. Its call fills endpoints[3] and [7] and the
            // colour call below the other six, so all eight bytes are set before they are copied
            // out.
            decoder->ExtractAlphaIndices(endpoints, indices);
            StoreIndices(indices, indexPlane, width, height, bx, by);
            // The colour indices are dropped, as the plane holds the alpha ones, but the call is
            // still needed for the colour endpoints and to move on to the next block.
            decoder->ExtractColorIndices(false, endpoints, colorIndices);
            const size_t word = (static_cast<size_t>(by) * blocksWide + bx) * 4;
            memcpy(endpoints0 + word, endpoints, 4);
            memcpy(endpoints1 + word, endpoints + 4, 4);
        }
    }
}
