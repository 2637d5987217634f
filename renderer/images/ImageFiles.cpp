// The image file entry points (the reader chosen by extension, the TGA fallback chain, power-of-
// two rounding, cube faces) and the TGA, PCX and BMP readers. Every reader checks the file's
// own sizes against the bytes it holds before allocating, and reads and writes only inside the
// file and the pixel block; a bad file gives a warning naming it and no pixels.
#include <cstring>
#include <vector>

#include "core/lib/Str.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "renderer/images/ImageBimage.h"
#include "renderer/images/ImageFilesLocal.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/images/ImageProcess.h"
#include "renderer/world/RenderCommon.h"

namespace {

// Pixels are wanted and none came, or only the time stamp was wanted and the file is missing.
bool GaveNothing(byte** pic, const int* timestamp) { return pic ? *pic == nullptr : (timestamp && *timestamp == -1); }

// Doubles from 1 until it reaches n, so 640 gives 1024, 256 stays 256, and 0 or less gives 1. n
// must not exceed 2^30, the largest power of two an int holds.
int SmallestPowerOf2AtLeast(int n) {
    int p = 1;
    while (p < n) {
        p <<= 1;
    }
    return p;
}

// A whole file read through the file system, released on scope exit.
class vxFileBuffer {
public:
    // The member initialisers run before this body, so data starts null and length negative. Ok()
    // therefore reports failure unless ReadFile fills in both.
    vxFileBuffer(const char* name, int* timestamp) {
        length = fileSystem->ReadFile(name, reinterpret_cast<void**>(&data), timestamp);
    }
    // Covers the many early returns of the readers, none of which frees the file itself. Pointers
    // into data (the input cursors and palettes) die with this object, so decoding must finish
    // while it is in scope.
    ~vxFileBuffer() {
        if (data) {
            fileSystem->FreeFile(data);
        }
    }
    // An empty file that still yields a buffer passes here. The readers' header length checks are
    // what turn it away.
    bool Ok() const { return data != nullptr && length >= 0; }

    byte* data = nullptr;
    int length = -1;

private:
    // A copy would hold the same data pointer and the file would be freed twice.
    vxFileBuffer(const vxFileBuffer&) = delete;
    vxFileBuffer& operator=(const vxFileBuffer&) = delete;
};

// Decoded texels live only until the texture is made: a large block gets pages of its own.
byte* AllocPixels(int width, int height) { return static_cast<byte*>(R_StaticAllocPages(width * height * 4)); }

// ---- TGA ----

const int TGA_HEADER_SIZE = 18;

// Fields are widened to int and filled byte by byte instead of being laid over the file, so struct
// padding and byte order don't matter. Width and height can be 0 to 65535.
struct tgaHeader_t {
    int idLength;
    int colormapType;
    int imageType;
    int width;
    int height;
    int pixelSize;
    int attributes;
};

// Reads up to offset 17, so the caller must have checked for TGA_HEADER_SIZE bytes first. Bytes 3
// to 11 are skipped: they describe the colour map and the image origin, which this reader does not
// use.
void ReadTGAHeader(const byte* p, tgaHeader_t& h) {
    h.idLength = p[0];
    h.colormapType = p[1];
    h.imageType = p[2];
    h.width = ReadLittleUInt16(p + 12);
    h.height = ReadLittleUInt16(p + 14);
    h.pixelSize = p[16];
    h.attributes = p[17];
}

// Texel conversions of whole rows; the rows never overlap, which lets the compiler turn the
// byte moves into whole-word ones.
void BGRToRGBA(const byte* __restrict in, byte* __restrict out, int count) {
    // count is in texels, not bytes: 3 * count bytes are read and 4 * count written. With no alpha
    // in the source, each texel is made opaque.
    for (int x = 0; x < count; x++, in += 3, out += 4) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = 255;
    }
}

void BGRAToRGBA(const byte* __restrict in, byte* __restrict out, int count) {
    for (int x = 0; x < count; x++, in += 4, out += 4) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = in[3];
    }
}

// Uncompressed rows, stored bottom row first.
void DecodeTGAPlain(const byte* in, byte* pic, int width, int height, int pixelSize) {
    // Nothing here checks for the end of the data. LoadTGA has already made sure that width *
    // height * pixelSize / 8 bytes follow in, and in runs straight through them while the output
    // row climbs.
    for (int row = height - 1; row >= 0; row--) {
        byte* out = pic + static_cast<size_t>(row) * width * 4;
        switch (pixelSize) {
            // Gray is copied into red, green and blue. This loop moves in along itself; the other
            // two cases hand a whole row to a converter and must step in past it afterwards.
            case 8:
                for (int x = 0; x < width; x++, in++, out += 4) {
                    out[0] = out[1] = out[2] = in[0];
                    out[3] = 255;
                }
                break;
            case 24:
                BGRToRGBA(in, out, width);
                in += width * 3;
                break;
            default:  // 32
                BGRAToRGBA(in, out, width);
                in += width * 4;
                break;
        }
    }
}

// Run-length packets; a packet may carry on into the next row up, and decoding ends when the
// top row is full, even inside a packet. False when the data ends first.
bool DecodeTGARunLength(const byte* in, const byte* end, byte* pic, int width, int height, int pixelSize) {
    // LoadTGA lets 8-bit texels through for type 3 only, so run-length data arrives here with 24
    // or 32 bits and this is 3 or 4. The reads of in[2] below depend on that.
    const int bytesPerPixel = pixelSize / 8;
    int row = height - 1;
    int column = 0;
    byte* out = pic + static_cast<size_t>(row) * width * 4;
    while (row >= 0) {
        // Tested for each packet header, because LoadTGA's size check is only an upper bound on
        // what the bytes could hold.
        if (in >= end) {
            return false;
        }
        const int header = *in++;
        // The low seven bits hold the count less one, the top bit marks a run. 0x83 repeats the
        // next texel 4 times, 0x03 is followed by 4 separate texels, and the longest packet has
        // 128.
        int count = (header & 0x7F) + 1;
        const bool isRun = (header & 0x80) != 0;
        // A run needs just one texel of input, so it is checked once here. Separate texels are
        // checked below for each piece of a row. Comparing the bytes left avoids forming a pointer
        // past the end.
        if (isRun && end - in < bytesPerPixel) {
            return false;
        }
        // Alpha starts at 255 so that a 24-bit run, which has no fourth byte, comes out opaque.
        byte texel[4] = {0, 0, 0, 255};
        if (isRun) {
            texel[0] = in[2];
            texel[1] = in[1];
            texel[2] = in[0];
            if (bytesPerPixel == 4) {
                texel[3] = in[3];
            }
            in += bytesPerPixel;
        }
        // Splits the packet at row ends. With width 100, column 90 and a packet of 25, the first
        // pass writes 10 texels and finishes the row, and the second writes 15 at the start of the
        // row above.
        while (count > 0) {
            // As many texels of this packet as fit in the current row.
            int n = width - column;
            if (n > count) {
                n = count;
            }
            if (isRun) {
                for (int i = 0; i < n; i++, out += 4) {
                    memcpy(out, texel, 4);
                }
            } else {
                if (end - in < static_cast<ptrdiff_t>(n) * bytesPerPixel) {
                    return false;
                }
                for (int i = 0; i < n; i++, in += bytesPerPixel, out += 4) {
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                    out[3] = bytesPerPixel == 4 ? in[3] : 255;
                }
            }
            count -= n;
            column += n;
            if (column == width) {
                column = 0;
                row--;
                // Must come before out is recomputed: row is -1 here, and the cast to size_t would
                // turn it into a huge offset. Whatever is left of the packet is dropped.
                if (row < 0) {
                    return true;
                }
                out = pic + static_cast<size_t>(row) * width * 4;
            }
        }
    }
    return true;
}

// ---- PCX ----

const int PCX_HEADER_SIZE = 128;
// 256 colours of three bytes each, taken from the very end of the file.
const int PCX_PALETTE_SIZE = 768;
// Header offset of the number of colour planes, a single byte.
const int PCX_PLANES_AT = 65;
// Header offset of the bytes per line of one plane, a 16-bit value.
const int PCX_LINE_BYTES_AT = 66;

// One scan line of run-length data (every plane's line, one after the other) into out. A byte
// with both top bits set repeats the next byte by its low six bits (0 writes nothing); a run past
// the scan line's end is cut there, and the next line starts afresh. False when the data ends.
bool DecodePCXScanLine(const byte*& in, const byte* end, byte* out, int count) {
    // x moves only in the inner loop. A run of 0 leaves it alone but still uses up two bytes, so
    // the loop ends at the latest when the data does.
    for (int x = 0; x < count;) {
        if (in >= end) {
            return false;
        }
        int value = *in++;
        int run = 1;
        // 0xC5 0x10 writes 0x10 five times. A plain value of 0xC0 or more can't stand by itself
        // and has to come as a run of one, such as 0xC1 0xF0.
        if ((value & 0xC0) == 0xC0) {
            run = value & 0x3F;
            if (in >= end) {
                return false;
            }
            value = *in++;
        }
        // The test on x keeps a run that is too long from writing past out, which holds exactly
        // count bytes.
        for (; run > 0 && x < count; run--, x++) {
            out[x] = static_cast<byte>(value);
        }
    }
    return true;
}

// ---- BMP ----

const int BMP_HEADER_SIZE = 54;
// The 54 header bytes plus 256 palette entries of four bytes: 54 + 1024 = 1078.
const int BMP_PALETTE_END = 1078;

}  // namespace

// Checks run from header to sizes to allocation, and the out-parameters are written only at the
// end. On any earlier return they keep what the caller put there, which is how R_LoadImageFile
// recognises a failed load.
void LoadTGA(const char* name, byte** pic, int* width, int* height, int* timestamp) {
    // Only the time stamp is wanted, so the contents are not examined: a damaged file still
    // reports its time.
    if (!pic) {
        fileSystem->ReadFile(name, nullptr, timestamp);
        return;
    }
    vxFileBuffer file(name, timestamp);
    if (!file.Ok()) {
        return;
    }
    // Has to precede ReadTGAHeader, which reads 18 bytes without checking.
    if (file.length < TGA_HEADER_SIZE) {
        common->Warning("LoadTGA( %s ): incomplete file\n", name);
        return;
    }
    tgaHeader_t header;
    ReadTGAHeader(file.data, header);

    if (header.imageType != 2 && header.imageType != 10 && header.imageType != 3) {
        common->Warning("LoadTGA( %s ): Only type 2 (RGB), 3 (gray), and 10 (RGB) TGA images supported\n", name);
        return;
    }
    if (header.colormapType != 0) {
        common->Warning("LoadTGA( %s ): colormaps not supported\n", name);
        return;
    }
    // Gray images are exempt here and are held to 8, 24 or 32 bits by the next test. After both,
    // pixelSize / 8 is 1, 3 or 4, and a type 3 file with 24 or 32 bits is decoded as colour.
    if (header.pixelSize != 32 && header.pixelSize != 24 && header.imageType != 3) {
        common->Warning("LoadTGA( %s ): Only 32 or 24 bit images supported (no colormaps)\n", name);
        return;
    }
    if (header.pixelSize != 8 && header.pixelSize != 24 && header.pixelSize != 32) {
        common->Warning("LoadTGA( %s ): illegal pixel_size '%d'\n", name, header.pixelSize);
        return;
    }
    // The id field, up to 255 bytes long, lies between header and pixels. It may claim more than
    // the file holds, which makes dataBytes negative.
    const int dataStart = TGA_HEADER_SIZE + header.idLength;
    const int64_t dataBytes = static_cast<int64_t>(file.length) - dataStart;
    // 64 bits are needed: 65535 x 65535 is about 4.29 billion, more than an int holds.
    const int64_t pixelCount = static_cast<int64_t>(header.width) * header.height;
    if (header.imageType == 2 || header.imageType == 3) {
        if (dataBytes < pixelCount * (header.pixelSize / 8)) {
            common->Warning("LoadTGA( %s ): incomplete file\n", name);
            // Bounds what the data could unpack to. At 24 bits a packet takes at least 4 bytes, so
            // 40 bytes make at most 10 packets or 1280 texels, and a 64 x 64 image (4096) is
            // refused before allocating. The separate test for negative dataBytes matters because
            // -3 / 4 rounds to 0, which would pass when pixelCount is 0.
            return;
        }
    } else if (dataBytes < 0 || dataBytes / (1 + header.pixelSize / 8) * 128 < pixelCount) {
        // A packet of at most 128 texels takes its header and at least one texel.
        common->Warning("LoadTGA( %s ): incomplete file\n", name);
        return;
    }
    // A zero width or height ends here with *pic untouched, so no block of zero bytes is
    // requested.
    if (pixelCount == 0) {
        return;
    }
    // Must stay ahead of AllocPixels, which multiplies in int. At MAX_IMAGE_EDGE, 8192 * 8192 * 4
    // is 268435456 and fits; the 65535 a header can state would not.
    if (!R_ImageSizeAllowed(header.width, header.height)) {
        common->Warning("LoadTGA( %s ): image too large (%i x %i)\n", name, header.width, header.height);
        return;
    }

    byte* pixels = AllocPixels(header.width, header.height);
    const byte* in = file.data + dataStart;
    if (header.imageType == 10) {
        if (!DecodeTGARunLength(in, file.data + file.length, pixels, header.width, header.height, header.pixelSize)) {
            // The block has not been handed to the caller yet, so it has to be released here.
            R_StaticFree(pixels);
            common->Warning("LoadTGA( %s ): incomplete file\n", name);
            return;
        }
    } else {
        DecodeTGAPlain(in, pixels, header.width, header.height, header.pixelSize);
    }
    // Bit 5: the first stored row is the top row.
    if (header.attributes & 0x20) {
        R_VerticalFlip(pixels, header.width, header.height);
    }
    *pic = pixels;
    if (width) {
        *width = header.width;
    }
    if (height) {
        *height = header.height;
    }
}

// Follows the same pattern as LoadTGA: a null pic asks for the time stamp only, and the
// out-parameters are written after the last line has decoded.
void LoadPCX32(const char* name, byte** pic, int* width, int* height, int* timestamp) {
    if (!pic) {
        fileSystem->ReadFile(name, nullptr, timestamp);
        return;
    }
    vxFileBuffer file(name, timestamp);
    if (!file.Ok()) {
        return;
    }
    if (file.length < PCX_HEADER_SIZE) {
        common->Warning("PCX file %s was malformed", name);
        return;
    }
    const byte* raw = file.data;
    // xmax and ymax are the last column and row, not counts: 1023 is the highest accepted and
    // gives an edge of 1024.
    const int xmax = ReadLittleUInt16(raw + 8);
    const int ymax = ReadLittleUInt16(raw + 10);
    if (raw[0] != 0x0a || raw[1] != 5 || raw[2] != 1 || raw[3] != 8 || xmax >= 1024 || ymax >= 1024) {
        common->Warning("Bad pcx file %s (%i x %i) (%i x %i)\n", name, xmax + 1, ymax + 1, xmax, ymax);
        return;
    }
    // Planes 0 and 1 are a palette picture; 3 and 4 are red, green, blue (and alpha) planes, one
    // after the other in every line, as image tools write true-colour files.
    const int planes = raw[PCX_PLANES_AT] == 0 ? 1 : raw[PCX_PLANES_AT];
    if (planes != 1 && planes != 3 && planes != 4) {
        common->Warning("PCX file %s has %i colour planes: only 1, 3 or 4 are read", name, planes);
        return;
    }
    // Keeps the palette, counted back from the end of the file, from reaching into the header.
    if (planes == 1 && file.length < PCX_HEADER_SIZE + PCX_PALETTE_SIZE) {
        common->Warning("PCX file %s was malformed", name);
        return;
    }
    const int w = xmax + 1;
    const int h = ymax + 1;
    // A line is padded to an even length; a header that gives no length (or too short a one)
    // has lines of exactly the width.
    const int headerLine = ReadLittleUInt16(raw + PCX_LINE_BYTES_AT);
    // Taking the larger value keeps reads of columns 0 to w - 1 inside their own plane. With w =
    // 101, a header length of 102 and 3 planes, a scan is 306 bytes: red starts at 0, green at
    // 102, blue at 204, and the last byte of each plane is padding.
    const int lineBytes = headerLine < w ? w : headerLine;
    const int scanBytes = lineBytes * planes;
    // Used only for one-plane pictures. The highest index, 255, reads offsets 765 to 767, the last
    // bytes of the file.
    const byte* palette = raw + file.length - PCX_PALETTE_SIZE;
    const byte* in = raw + PCX_HEADER_SIZE;
    const byte* end = raw + file.length;

    std::vector<byte> scan(static_cast<size_t>(scanBytes));
    byte* pixels = AllocPixels(w, h);
    for (int y = 0; y < h; y++) {
        // in is passed by reference, so each call carries on where the previous line stopped.
        if (!DecodePCXScanLine(in, end, scan.data(), scanBytes)) {
            R_StaticFree(pixels);
            common->Warning("PCX file %s was malformed", name);
            return;
        }
        byte* out = pixels + static_cast<size_t>(y) * w * 4;
        for (int x = 0; x < w; x++) {
            if (planes == 1) {
                const byte* rgb = palette + scan[static_cast<size_t>(x)] * 3;
                out[x * 4 + 0] = rgb[0];
                out[x * 4 + 1] = rgb[1];
                out[x * 4 + 2] = rgb[2];
                out[x * 4 + 3] = 255;
            } else {
                for (int c = 0; c < 3; c++) {
                    out[x * 4 + c] = scan[static_cast<size_t>(c) * lineBytes + x];
                }
                out[x * 4 + 3] = planes == 4 ? scan[static_cast<size_t>(3) * lineBytes + x] : 255;
            }
        }
    }
    *pic = pixels;
    if (width) {
        *width = w;
    }
    if (height) {
        *height = h;
    }
}

void LoadBMP(const char* name, byte** pic, int* width, int* height, int* timestamp) {
    if (!pic) {
        fileSystem->ReadFile(name, nullptr, timestamp);
        return;
    }
    vxFileBuffer file(name, timestamp);
    if (!file.Ok()) {
        return;
    }
    const byte* raw = file.data;
    // The length is tested first, so the signature bytes and the fixed header offsets read below
    // lie inside the file.
    if (file.length < BMP_HEADER_SIZE || raw[0] != 'B' || raw[1] != 'M') {
        common->Warning("LoadBMP: only Windows-style BMP files supported (%s)\n", name);
        return;
    }
    const unsigned int fileSize = ReadLittleUInt32(raw + 2);
    // The cast to int32_t brings back the sign, and the 64-bit type then lets a height of
    // -2147483648 be negated below without overflow.
    const int64_t w = static_cast<int32_t>(ReadLittleUInt32(raw + 18));
    const int64_t storedHeight = static_cast<int32_t>(ReadLittleUInt32(raw + 22));
    const int bitsPerPixel = ReadLittleUInt16(raw + 28);
    const unsigned int compression = ReadLittleUInt32(raw + 30);
    // The match must be exact: a file with extra bytes at the end is refused as well as one cut
    // short.
    if (fileSize != static_cast<unsigned int>(file.length)) {
        common->Warning("LoadBMP: header size does not match file size (%u vs. %d) (%s)\n", fileSize, file.length,
                        name);
        return;
    }
    if (compression != 0) {
        common->Warning("LoadBMP: only uncompressed BMP files supported (%s)\n", name);
        return;
    }
    if (bitsPerPixel < 8) {
        common->Warning("LoadBMP: monochrome and 4-bit BMP files not supported (%s)\n", name);
        return;
    }
    // After this the depth is 8, 16, 24 or 32, so the default branch of the switch below can only
    // mean 32.
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) {
        common->Warning("LoadBMP: illegal pixel_size '%d' in file '%s'\n", bitsPerPixel, name);
        return;
    }
    const int64_t h = storedHeight < 0 ? -storedHeight : storedHeight;
    // The stride, the narrowing to int and the allocation all come after this test and rely on the
    // sizes it lets through.
    if (!R_ImageSizeAllowed(w, h)) {
        common->Warning("LoadBMP: bad image size %lld x %lld (%s)\n", static_cast<long long>(w),
                        static_cast<long long>(h), name);
        return;
    }
    // Rows are padded to four bytes; a negative height stores the top row first.
    const int64_t stride = (w * bitsPerPixel + 31) / 32 * 4;
    const int dataStart = bitsPerPixel == 8 ? BMP_PALETTE_END : BMP_HEADER_SIZE;
    // Computed in 64 bits, and counts the padding of the last row too.
    if (file.length < dataStart + stride * h) {
        common->Warning("LoadBMP: incomplete file (%s)\n", name);
        return;
    }
    const byte* palette = raw + BMP_HEADER_SIZE;
    const bool topDown = storedHeight < 0;
    const int iw = static_cast<int>(w);
    const int ih = static_cast<int>(h);

    byte* pixels = AllocPixels(iw, ih);
    for (int i = 0; i < ih; i++) {
        const byte* in = raw + dataStart + stride * i;
        // For the usual bottom-up order with three rows, stored row 0 goes to output row 2. in is
        // worked out afresh from i, so the padding needs no skipping.
        const int row = topDown ? i : ih - 1 - i;
        byte* out = pixels + static_cast<size_t>(row) * iw * 4;
        switch (bitsPerPixel) {
            case 8:
                for (int x = 0; x < iw; x++, in++, out += 4) {
                    // Palette entries are four bytes, blue first; the fourth is ignored and the
                    // texel made opaque.
                    const byte* bgr = palette + in[0] * 4;
                    out[0] = bgr[2];
                    out[1] = bgr[1];
                    out[2] = bgr[0];
                    out[3] = 255;
                }
                break;
            case 16:
                for (int x = 0; x < iw; x++, in += 2, out += 4) {
                    const int word = ReadLittleUInt16(in);
                    // Five bits per channel, red highest, with the top bit ignored. The shift
                    // fills the low three bits with zeros, so full intensity becomes 31 << 3 =
                    // 248, not 255.
                    out[0] = static_cast<byte>(((word >> 10) & 0x1F) << 3);
                    out[1] = static_cast<byte>(((word >> 5) & 0x1F) << 3);
                    out[2] = static_cast<byte>((word & 0x1F) << 3);
                    out[3] = 255;
                }
                break;
            case 24: BGRToRGBA(in, out, iw); break;
            default:  // 32
                // The fourth byte of the file becomes alpha as it stands, unlike the other depths,
                // which are always opaque.
                BGRAToRGBA(in, out, iw);
                break;
        }
    }
    *pic = pixels;
    if (width) {
        *width = iw;
    }
    if (height) {
        *height = ih;
    }
}

void R_LoadImageFile(const char* cname, byte** pic, int* width, int* height, int* timestamp, bool makePowerOf2,
                     bool neverRoundDown) {
    vxStr name(cname);
    // These empty values must be set before any reader runs. The readers leave them alone on
    // failure, and GaveNothing tests for exactly this null and the -1 below.
    if (pic) {
        *pic = nullptr;
    }
    if (timestamp) {
        *timestamp = -1;
    }
    if (width) {
        *width = 0;
    }
    if (height) {
        *height = 0;
    }

    name.DefaultFileExtension(".tga");
    // A four-character extension alone leaves no file name to look for.
    if (name.Length() < 5) {
        return;
    }
    // Lower case lets the extension comparisons below match names such as "Wall.TGA".
    name.ToLower();
    vxStr ext;
    name.ExtractFileExtension(ext);

    // An extension not listed in this chain calls no reader, and the outputs stay empty.
    if (ext == "tga") {
        LoadTGA(name.c_str(), pic, width, height, timestamp);
        // A missing TGA falls back to the other kinds, the binary image cache last.
        if (GaveNothing(pic, timestamp)) {
            name.SetFileExtension(".jpg");
            LoadJPG(name.c_str(), pic, width, height, timestamp);
        }
        if (GaveNothing(pic, timestamp)) {
            name.SetFileExtension(".png");
            LoadPNG(name.c_str(), pic, width, height, timestamp);
        }
        if (GaveNothing(pic, timestamp)) {
            LoadBimage(name.c_str(), pic, width, height, timestamp);
        }
    } else if (ext == "bimage") {
        LoadBimage(name.c_str(), pic, width, height, timestamp);
    } else if (ext == "pcx") {
        LoadPCX32(name.c_str(), pic, width, height, timestamp);
    } else if (ext == "bmp") {
        LoadBMP(name.c_str(), pic, width, height, timestamp);
    } else if (ext == "jpg") {
        LoadJPG(name.c_str(), pic, width, height, timestamp);
    } else if (ext == "png") {
        LoadPNG(name.c_str(), pic, width, height, timestamp);
    }

    // Pixels without a usable size are dropped, so the rounding below never works with an edge of
    // 0.
    if ((width && *width < 1) || (height && *height < 1)) {
        if (pic && *pic) {
            R_StaticFree(*pic);
            *pic = nullptr;
        }
    }

    if (pic && *pic && makePowerOf2) {
        const int w = *width;
        const int h = *height;
        int scaledWidth = SmallestPowerOf2AtLeast(w);
        int scaledHeight = SmallestPowerOf2AtLeast(h);
        // If both edges are already powers of two, the decoded block is returned as it is.
        if (scaledWidth != w || scaledHeight != h) {
            // Takes 300 x 256 to 256 x 256 instead of 512 x 256. The comparisons with w and h keep
            // an edge that is already a power of two from being halved.
            if (!neverRoundDown && image_roundDown.GetBool()) {
                if (scaledWidth > w) {
                    scaledWidth >>= 1;
                }
                if (scaledHeight > h) {
                    scaledHeight >>= 1;
                }
            }
            // The resampler holds each edge to its limit; report the size it made.
            byte* resampled = R_ResampleImage(*pic, w, h, scaledWidth, scaledHeight);
            R_StaticFree(*pic);
            *pic = resampled;
            *width = scaledWidth < MAX_RESAMPLE_SIZE ? scaledWidth : MAX_RESAMPLE_SIZE;
            *height = scaledHeight < MAX_RESAMPLE_SIZE ? scaledHeight : MAX_RESAMPLE_SIZE;
        }
    }
}

// Stops at the first face that fails, and face then tells how far it got. With null pics only the
// time stamps are looked up, sizes are not compared and *outSize becomes 0.
bool R_LoadCubeFaces(const char* baseName, vxCubeFiles layout, byte* pics[6], int* outSize, int* timestamp) {
    static const char* const nativeSuffixes[6] = {"_px.tga", "_nx.tga", "_py.tga", "_ny.tga", "_pz.tga", "_nz.tga"};
    static const char* const cameraSuffixes[6] = {"_forward.tga", "_back.tga", "_left.tga",
                                                  "_right.tga",   "_up.tga",   "_down.tga"};
    const char* const* suffixes = layout == CUBE_FILES_CAMERA ? cameraSuffixes : nativeSuffixes;
    if (pics) {
        for (int i = 0; i < 6; i++) {
            pics[i] = nullptr;
        }
    }
    if (timestamp) {
        *timestamp = 0;
    }

    int size = 0;
    int newest = 0;
    int face = 0;
    for (; face < 6; face++) {
        char faceName[256];
        vxStr::snPrintf(faceName, sizeof(faceName), "%s%s", baseName, suffixes[face]);
        int faceTime = -1;
        int w = 0;
        int h = 0;
        const bool neverRoundDown = vxStr::CompareNoCaseN(faceName, "newfonts/", 9) == 0;
        // Faces are rounded to powers of two before their sizes are compared. A 300 x 256 face
        // passes as square when rounding down gives 256 x 256, and is refused when rounding up
        // gives 512 x 256.
        R_LoadImageFile(faceName, pics ? &pics[face] : nullptr, pics ? &w : nullptr, pics ? &h : nullptr, &faceTime,
                        true, neverRoundDown);
        if (faceTime == -1 || (pics && !pics[face])) {
            break;
        }
        if (pics) {
            // The first face sets the size the other five must match.
            if (w != h || (face > 0 && w != size)) {
                common->Warning("Mismatched sizes on cube map '%s'", baseName);
                break;
            }
            size = w;
        }
        if (faceTime > newest) {
            newest = faceTime;
        }
    }

    if (face < 6) {
        if (pics) {
            // The failing face is included, because one refused for its size has already been
            // given a pixel block.
            for (int i = 0; i <= face && i < 6; i++) {
                R_StaticFree(pics[i]);
                pics[i] = nullptr;
            }
        }
        if (timestamp) {
            *timestamp = 0;
        }
        return false;
    }

    // Turns the camera views to the orientation of the native faces. The transposes need square
    // pictures, which the loop has ensured. On face 1 the transpose and both flips together mirror
    // it across the other diagonal: at size 4, the texel at row 0, column 1 ends at row 2, column
    // 3.
    if (pics && layout == CUBE_FILES_CAMERA) {
        R_TransposeSquare(pics[0], size);
        R_TransposeSquare(pics[1], size);
        R_HorizontalFlip(pics[1], size, size);
        R_VerticalFlip(pics[1], size, size);
        R_VerticalFlip(pics[2], size, size);
        R_HorizontalFlip(pics[3], size, size);
        R_TransposeSquare(pics[4], size);
        R_TransposeSquare(pics[5], size);
    }
    if (outSize) {
        *outSize = size;
    }
    if (timestamp) {
        *timestamp = newest;
    }
    return true;
}
