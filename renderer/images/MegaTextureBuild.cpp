// "MakeMegaTexture": cuts a large TGA image into the tiles of a ".mega" file, builds every
// lower level from the file itself by 2 x 2 box filtering, and writes a preview image of the
// first level that fits 2048 x 2048. Only 128 rows of the source are held at a time.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "framework/Common.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "renderer/images/ImageWrite.h"
#include "renderer/images/MegaTexture.h"
#include "renderer/shadows/Alloca16.h"
#include "renderer/world/RenderCommon.h"
#include "session/Session.h"

namespace {

// Turns a TGA image into a tiled ".mega" file in a single streaming pass. The reader decodes 128
// rows at a time into a band, the builder slices the band into tiles from block 1 on, and the mip
// pass then reads finished tiles back through a second handle to append each smaller level. Levels
// lie one after another, row by row, so the block number of a tile follows from the level sizes
// alone. Holder structs close files and free memory on each way out, which is why a handle or
// block released by hand is also set to null.
const int TGA_HEADER_BYTES = 18;
// 128 x 128 x 4 is 65536, the same as MEGA_BLOCK_SIZE, so one tile fills one block and block
// numbers can serve as tile numbers.
const int TILE_BYTES = MEGA_TILE_SIZE * MEGA_TILE_SIZE * 4;
const int PREVIEW_LIMIT = 2048;

void UpdateScreen() {
    if (session) {
        session->UpdateScreen();
    }
}

// The block limit has to be tested before the cast: block 32767 gives offset 2147418112, which
// fits an int, while block 32768 would give 2147483648, which doesn't. False means the position is
// unusable and the caller must not read or write there.
bool SeekBlock(vxFile* f, int64_t block) {
    return block < MEGA_MAX_BLOCKS && f->Seek(static_cast<int>(block * MEGA_BLOCK_SIZE), SEEK_FROM_START) == 0;
}

// Box filters a whole tile into the 64 x 64 quadrant of out that starts at (qx, qy).
void ReduceIntoQuadrant(const uint8_t* in, uint8_t* out, int qx, int qy) {
    // Four calls, one for each quadrant, fill a whole output tile; a single call leaves the other
    // three quarters untouched.
    const int half = MEGA_TILE_SIZE / 2;
    for (int y = 0; y < half; y++) {
        const uint8_t* row0 = in + (2 * y) * MEGA_TILE_SIZE * 4;
        const uint8_t* row1 = row0 + MEGA_TILE_SIZE * 4;
        uint8_t* dst = out + ((qy * half + y) * MEGA_TILE_SIZE + qx * half) * 4;
        for (int x = 0; x < half; x++) {
            for (int c = 0; c < 4; c++) {
                // Four bytes add up to 1020 at most, so the shifted sum fits a byte; the fraction
                // is dropped, so 1, 2, 2, 2 gives 1. For x = 1 the inputs are texels 2 and 3 of
                // both rows.
                dst[x * 4 + c] = static_cast<uint8_t>(
                    (row0[x * 8 + c] + row0[x * 8 + 4 + c] + row1[x * 8 + c] + row1[x * 8 + 4 + c]) >> 2);
            }
        }
    }
}

// Closes and removes the temporary destination unless the build got to its end, also when an
// error unwinds it: a failed build never leaves a partial file behind.
struct megaOutput_t {
    // Doubles as the "not finished" mark: the builder sets it to null once the file is complete
    // and closed, and the destructor then leaves the file in place.
    vxFile* file = nullptr;
    vxStr name;
    ~megaOutput_t() {
        if (file) {
            fileSystem->CloseFile(file);
            fileSystem->RemoveFile(name.c_str());
        }
    }
};

// Closes the file on early returns. Code that closes it sooner must set file to null, or it would
// be closed twice.
struct sourceFile_t {
    vxFile* file = nullptr;
    ~sourceFile_t() {
        if (file) {
            fileSystem->CloseFile(file);
        }
    }
};

struct staticBlock_t {
    void* block = nullptr;
    ~staticBlock_t() { R_StaticFree(block); }
};

}  // namespace

int RoundDownToPowerOfTwo(int n) {
    if (n <= 1) {
        return 1;
    }
    int p = 1;
    // Comparing with n / 2 rather than doubling p first keeps p from overflowing for n near the
    // int limit. For n = 3000, p = 1024 is still within 1500 and doubles to 2048, which ends the
    // loop.
    while (p <= n / 2) {
        p *= 2;
    }
    return p;
}

megaTextureHeader_t R_ReadMegaHeader(const uint8_t b[MEGA_HEADER_SIZE]) {
    int32_t v[3];
    for (int i = 0; i < 3; i++) {
        const uint8_t* p = b + i * 4;
        // The top byte is widened to unsigned first, as shifting 128 or more by 24 would not fit a
        // signed int. Bytes 0, 0, 0, 128 give 128.
        v[i] = static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
    }
    return {v[0], v[1], v[2]};
}

void R_WriteMegaHeader(const megaTextureHeader_t& h, uint8_t b[MEGA_HEADER_SIZE]) {
    const int32_t v[3] = {h.tileSize, h.tilesWide, h.tilesHigh};
    for (int i = 0; i < 3; i++) {
        const uint32_t u = static_cast<uint32_t>(v[i]);
        b[i * 4] = static_cast<uint8_t>(u >> 24);
        b[i * 4 + 1] = static_cast<uint8_t>(u >> 16);
        b[i * 4 + 2] = static_cast<uint8_t>(u >> 8);
        b[i * 4 + 3] = static_cast<uint8_t>(u);
    }
}

int R_MegaLevelCount(int w, int h, bool stopAtWindow) {
    int levels = 1;
    while (stopAtWindow ? (w > 4 || h > 4) : (w > 1 || h > 1)) {
        // Halving rounds up so that an odd row or column keeps a tile in the next level, and a
        // side that has reached 1 stays at 1. A 5 x 1 level is followed by 3 x 1, so it counts 2
        // levels with stopAtWindow and 4 (5, 3, 2, 1) without.
        w = (w + 1) / 2;
        h = (h + 1) / 2;
        levels++;
    }
    return levels;
}

int64_t R_MegaBlockCount(int w, int h) {
    // Starts at 1 for the header block. A 4 x 2 file needs 1 + 8 + 2 + 1 = 12 blocks. The halving
    // must match the one in GenerateMegaMipMaps, or the size test would no longer cover what is
    // written.
    int64_t blocks = 1 + static_cast<int64_t>(w) * h;
    while (w > 1 || h > 1) {
        w = (w + 1) / 2;
        h = (h + 1) / 2;
        blocks += static_cast<int64_t>(w) * h;
    }
    return blocks;
}

bool R_MegaHeaderIsValid(const megaTextureHeader_t& h) {
    // Tiles are always read as 128 x 128, whatever the header says.
    if (h.tileSize != MEGA_TILE_SIZE || h.tilesWide < 1 || h.tilesHigh < 1) {
        return false;
    }
    // Comes before the two counts below, whose w + 1 would overflow for a side at the int limit.
    if (h.tilesWide > MEGA_MAX_BLOCKS || h.tilesHigh > MEGA_MAX_BLOCKS) {
        return false;
    }
    // Neither test covers the other: 512 x 1 tiles need only 1024 blocks but 8 levels, while 256 x
    // 256 tiles make do with 7 levels but exceed the block limit with level 0 alone.
    return R_MegaLevelCount(h.tilesWide, h.tilesHigh, true) <= MEGA_COLORED_LEVELS &&
           R_MegaBlockCount(h.tilesWide, h.tilesHigh) <= MEGA_MAX_BLOCKS;
}

// ---- the TGA reader ----

vxMegaTgaReader::vxMegaTgaReader(vxFile* f, int fileLength, const char* fileName) : file(f), name(fileName) {
    // Zeroed so that a file shorter than the header yields zeros for the missing fields; a missing
    // image type then fails the first check.
    uint8_t b[TGA_HEADER_BYTES] = {};
    file->Read(b, TGA_HEADER_BYTES);
    tga.idLength = b[0];
    tga.colorMapType = b[1];
    tga.imageType = b[2];
    // Two-byte fields are stored low byte first: 0 followed by 8 is 2048.
    tga.colorMapStart = b[3] | (b[4] << 8);
    tga.colorMapLength = b[5] | (b[6] << 8);
    tga.colorMapEntrySize = b[7];
    tga.xOrigin = b[8] | (b[9] << 8);
    tga.yOrigin = b[10] | (b[11] << 8);
    tga.width = b[12] | (b[13] << 8);
    tga.height = b[14] | (b[15] << 8);
    tga.pixelSize = b[16];
    tga.attributes = b[17];
    if (tga.imageType != 2 && tga.imageType != 3 && tga.imageType != 10) {
        common->Error("LoadTGA( %s ): Only type 2 (RGB), 3 (gray), and 10 (RGB) TGA images supported\n", name);
    }
    if (tga.colorMapType != 0) {
        common->Error("LoadTGA( %s ): colormaps not supported\n", name);
    }
    if (tga.imageType != 3 && tga.pixelSize != 32 && tga.pixelSize != 24) {
        common->Error("LoadTGA( %s ): Only 32 or 24 bit images supported (no colormaps)\n", name);
    }
    // Only uncompressed types can be measured in advance. The packed size of type 10 isn't known
    // here, so a short file of that type is noticed while its packets are decoded.
    if (tga.imageType == 2 || tga.imageType == 3) {
        // In 64 bits: a 65535 x 65535 image of 32-bit texels needs more than 32 bits count.
        const int64_t needed = static_cast<int64_t>(tga.width) * tga.height * (tga.pixelSize / 8);
        if (static_cast<int64_t>(fileLength) - TGA_HEADER_BYTES - tga.idLength < needed) {
            common->Error("LoadTGA( %s ): incomplete file\n", name);
        }
    }
    if (tga.imageType == 3 && tga.pixelSize != 8 && tga.pixelSize != 24 && tga.pixelSize != 32) {
        common->Error("LoadTGA( %s ): illegal pixel_size '%d'\n", name, tga.pixelSize);
    }
    // The id field is skipped through the same buffer the texels come from, which leaves the read
    // position on the first texel.
    for (int i = 0; i < tga.idLength; i++) {
        ReadByte();
    }
}

// Call it only when the buffer is used up, since unread bytes would be overwritten. Once a read
// returns nothing, ended stays set and later calls no longer touch the file.
void vxMegaTgaReader::Fill() {
    bufferLength = ended ? 0 : file->Read(buffer, sizeof(buffer));
    bufferUsed = 0;
    if (bufferLength <= 0) {
        bufferLength = 0;
        ended = true;
    }
}

int vxMegaTgaReader::ReadByte() {
    if (bufferUsed == bufferLength) {
        Fill();
        if (bufferLength == 0) {
            // -1 lies outside the byte range 0 to 255, so callers can tell the end of the file
            // from a zero byte.
            return -1;
        }
    }
    return buffer[bufferUsed++];
}

void vxMegaTgaReader::ReadPixel(uint8_t* out) {
    // Kept as ints so that the -1 of ReadByte survives until the check below. Alpha starts at 255
    // for pixels that store none.
    int v[4] = {0, 0, 0, 255};
    if (tga.pixelSize == 8) {
        v[0] = v[1] = v[2] = ReadByte();
    } else {
        // Colour is stored as blue, green, red, so the slots are filled from 2 down to 0.
        v[2] = ReadByte();
        v[1] = ReadByte();
        v[0] = ReadByte();
        if (tga.pixelSize == 32) {
            v[3] = ReadByte();
        }
    }
    if (v[0] < 0 || v[1] < 0 || v[2] < 0 || v[3] < 0) {
        common->Error("LoadTGA( %s ): incomplete file\n", name);
    }
    for (int c = 0; c < 4; c++) {
        out[c] = static_cast<uint8_t>(v[c]);
    }
}

int vxMegaTgaReader::ReadBytes(uint8_t* out, int count) {
    int got = 0;
    // Bytes already buffered come first in the file and must go out first; the rest is read
    // straight into out. With a 10-byte id and a full buffer, 16374 bytes are copied before the
    // file is read again.
    if (bufferUsed < bufferLength) {
        got = std::min(count, bufferLength - bufferUsed);
        memcpy(out, buffer + bufferUsed, static_cast<size_t>(got));
        bufferUsed += got;
    }
    if (got < count && !ended) {
        const int read = file->Read(out + got, count - got);
        if (read < count - got) {
            ended = true;
        }
        got += read > 0 ? read : 0;
    }
    return got;
}

// Uncompressed texels a row at a time, swizzled in one loop.
void vxMegaTgaReader::DecodePlain(uint8_t* rgba, int64_t count) {
    const int bytes = tga.pixelSize / 8;
    if (bytes == 4) {
        // Read in place and swap red and blue: no copy through the chunk.
        if (count * 4 > INT32_MAX || ReadBytes(rgba, static_cast<int>(count * 4)) != count * 4) {
            common->Error("LoadTGA( %s ): incomplete file\n", name);
        }
        for (int64_t i = 0; i < count; i++) {
            std::swap(rgba[i * 4], rgba[i * 4 + 2]);
        }
        return;
    }
    // Whole texels only, so none is split between two chunks: at 3 bytes each that is 5461 texels,
    // or 16383 bytes.
    const int64_t perChunk = static_cast<int64_t>(sizeof(buffer)) / bytes;
    uint8_t chunk[sizeof(buffer)];
    for (int64_t done = 0; done < count;) {
        const int texels = static_cast<int>(std::min(perChunk, count - done));
        if (ReadBytes(chunk, texels * bytes) != texels * bytes) {
            common->Error("LoadTGA( %s ): incomplete file\n", name);
        }
        uint8_t* out = rgba + done * 4;
        const uint8_t* in = chunk;
        if (bytes == 1) {
            for (int i = 0; i < texels; i++, out += 4) {
                out[0] = out[1] = out[2] = in[i];
                out[3] = 255;
            }
        } else {
            for (int i = 0; i < texels; i++, out += 4, in += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = 255;
            }
        }
        done += texels;
    }
}

void vxMegaTgaReader::DecodeRows(uint8_t* rgba, int rows) {
    const int64_t count = static_cast<int64_t>(tga.width) * rows;
    if (tga.imageType != 10) {
        DecodePlain(rgba, count);
        return;
    }
    // A raw packet may go on into the next row; a run may not, as the tool that wrote the
    // file then most likely packed across the blocks too.
    for (int64_t i = 0; i < count; i++) {
        // Packet state outlives the call, so a run left over from the previous band is caught at i
        // = 0 just as one crossing a row inside this band.
        if (packetLeft > 0 && packetIsRun && i % tga.width == 0) {
            common->Error("TGA had RLE across columns, probably breaks block");
        }
        if (packetLeft == 0) {
            const int packetHeader = ReadByte();
            if (packetHeader < 0) {
                common->Error("LoadTGA( %s ): incomplete file\n", name);
            }
            // The low seven bits hold the count less one and the top bit marks a run: 0x83 is one
            // pixel repeated 4 times, 0x03 is 4 separate pixels.
            packetLeft = (packetHeader & 0x7F) + 1;
            packetIsRun = (packetHeader & 0x80) != 0;
            if (packetIsRun) {
                ReadPixel(runPixel);
            }
        }
        if (packetIsRun) {
            memcpy(rgba + i * 4, runPixel, 4);
        } else {
            ReadPixel(rgba + i * 4);
        }
        packetLeft--;
    }
}

// ---- the builder ----

void vxMegaTexture::MakeMegaTexture_f(const vxCmdArgs& args) {
    if (args.Argc() != 2) {
        common->Printf("USAGE: makeMegaTexture <filebase>\n");
        return;
    }
    vxStr name = "megaTextures/";
    name += args.Argv(1);
    // Any extension is dropped before ".tga" is added, so "terrain" and "terrain.tga" name the
    // same source.
    name.StripFileExtension();
    name += ".tga";
    common->Printf("Opening %s.\n", name.c_str());
    const int fileLength = fileSystem->ReadFile(name.c_str(), nullptr, nullptr);
    sourceFile_t source;
    source.file = fileLength > 0 ? fileSystem->OpenFileRead(name.c_str()) : nullptr;
    if (!source.file) {
        common->Printf("Couldn't open %s\n", name.c_str());
        return;
    }
    vxMegaTgaReader reader(source.file, fileLength, name.c_str());
    const megaTga_t& tga = reader.Header();
    megaTextureHeader_t header;
    header.tileSize = MEGA_TILE_SIZE;
    // Sizes are cut down, not scaled: a 3000-texel width becomes 2048, or 16 tiles, and the
    // columns to the right of that are decoded but not written.
    header.tilesWide = RoundDownToPowerOfTwo(tga.width) / MEGA_TILE_SIZE;
    header.tilesHigh = RoundDownToPowerOfTwo(tga.height) / MEGA_TILE_SIZE;

    vxStr outName = name;
    outName.SetFileExtension(".mega");
    common->Printf("Writing %i x %i size %i tiles to %s.\n", header.tilesWide, header.tilesHigh, MEGA_TILE_SIZE,
                   outName.c_str());
    if (R_MegaBlockCount(header.tilesWide, header.tilesHigh) > MEGA_MAX_BLOCKS) {
        common->Warning("MakeMegaTexture: %s needs more tiles than a .mega file can address (%i)", name.c_str(),
                        MEGA_MAX_BLOCKS - 1);
        return;
    }
    // Written under a temporary name and renamed at the end, so a failure keeps an older file.
    megaOutput_t out;
    out.name = outName;
    out.name += ".tmp";
    // In place: the mip levels are read back from the file while it is written.
    out.file = fileSystem->OpenFileWriteInPlace(out.name.c_str(), "fs_savepath");
    if (!out.file) {
        common->Warning("MakeMegaTexture: couldn't write %s", out.name.c_str());
        return;
    }
    uint8_t headerBytes[MEGA_HEADER_SIZE];
    R_WriteMegaHeader(header, headerBytes);
    out.file->Write(headerBytes, MEGA_HEADER_SIZE);
    // Level 0 starts at block 1, and the tiles that follow are written in sequence without further
    // seeks.
    out.file->Seek(MEGA_BLOCK_SIZE, SEEK_FROM_START);

    staticBlock_t band;
    // The stride is that of the full source width, because DecodeRows delivers whole rows even
    // where fewer columns are kept.
    const int rowBytes = tga.width * 4;
    band.block = R_StaticAlloc(rowBytes * MEGA_TILE_SIZE > 0 ? rowBytes * MEGA_TILE_SIZE : 4);
    uint8_t* bandTexels = static_cast<uint8_t*>(band.block);
    for (int row = 0; row < header.tilesHigh; row++) {
        common->Printf("%i blockRowsRemaining\n", header.tilesHigh - 1 - row);
        UpdateScreen();
        reader.DecodeRows(bandTexels, MEGA_TILE_SIZE);
        for (int x = 0; x < header.tilesWide; x++) {
            for (int y = 0; y < MEGA_TILE_SIZE; y++) {
                // One 512-byte slice of a tile; the 128 slices of a tile go out back to back, so
                // the tile is contiguous in the file although its rows are spread over the band.
                out.file->Write(bandTexels + y * rowBytes + x * MEGA_TILE_SIZE * 4, MEGA_TILE_SIZE * 4);
            }
        }
    }
    R_StaticFree(band.block);
    band.block = nullptr;

    GenerateMegaMipMaps(&header, out.file, out.name.c_str());
    // The file has to be closed before it is renamed. From here on the holder no longer removes
    // it, so a failed rename does so itself.
    fileSystem->CloseFile(out.file);
    out.file = nullptr;
    fileSystem->CloseFile(source.file);
    source.file = nullptr;

    // rename belongs to the C library and knows nothing of the game's search paths, hence the
    // conversion to system paths.
    const vxStr from = fileSystem->RelativePathToOSPath(out.name.c_str(), "fs_savepath");
    const vxStr to = fileSystem->RelativePathToOSPath(outName.c_str(), "fs_savepath");
    if (rename(from.c_str(), to.c_str()) != 0) {
        common->Warning("MakeMegaTexture: couldn't rename %s to %s", from.c_str(), to.c_str());
        fileSystem->RemoveFile(out.name.c_str());
        return;
    }
    GenerateMegaPreview(outName.c_str());
}

void vxMegaTexture::GenerateMegaMipMaps(megaTextureHeader_t* header, vxFile* outFile, const char* outName) {
    // Pushes level 0 out of the write handle's buffer, as the tiles are read back through a
    // separate handle.
    outFile->Flush();
    sourceFile_t in;
    in.file = fileSystem->OpenFileReadDefault(outName);
    if (!in.file) {
        common->Warning("MakeMegaTexture: couldn't read back %s", outName);
        return;
    }
    vxTempBuffer sourceHolder, outputHolder;
    uint8_t* source = static_cast<uint8_t*>(TempAlloca16(sourceHolder, TILE_BYTES));
    uint8_t* output = static_cast<uint8_t*>(TempAlloca16(outputHolder, TILE_BYTES));
    int w = header->tilesWide, h = header->tilesHigh;
    // First block of the level being read. For 4 x 2 tiles the levels start at blocks 1, 9 and 11.
    int64_t first = 1;
    while (w > 1 || h > 1) {
        const int nw = (w + 1) / 2;
        const int nh = (h + 1) / 2 > 0 ? (h + 1) / 2 : 1;
        common->Printf("generating %i x %i block mip level\n", nw, nh);
        for (int y = 0; y < nh; y++) {
            common->Printf("row %i\n", y);
            UpdateScreen();
            for (int x = 0; x < nw; x++) {
                for (int q = 0; q < 4; q++) {
                    const int xx = q & 1, yy = q >> 1;
                    const int sx = 2 * x + xx, sy = 2 * y + yy;
                    // Clears what the previous quadrant left. A source tile outside the level then
                    // counts as zero: when 2 x 1 tiles shrink to 1 x 1, the lower half of the
                    // result is zero.
                    memset(source, 0, TILE_BYTES);
                    if (sx < w && sy < h && SeekBlock(in.file, first + static_cast<int64_t>(sy) * w + sx)) {
                        in.file->Read(source, TILE_BYTES);
                    }
                    ReduceIntoQuadrant(source, output, xx, yy);
                }
                if (SeekBlock(outFile, first + static_cast<int64_t>(w) * h + static_cast<int64_t>(y) * nw + x)) {
                    outFile->Write(output, TILE_BYTES);
                }
            }
        }
        // The next level reads this one through the other handle.
        outFile->Flush();
        first += static_cast<int64_t>(w) * h;
        w = nw;
        h = nh;
    }
    FreeHeapAlloca16(sourceHolder);
    FreeHeapAlloca16(outputHolder);
}

void vxMegaTexture::GenerateMegaPreview(const char* fileName) {
    sourceFile_t in;
    in.file = fileSystem->OpenFileReadDefault(fileName);
    if (!in.file) {
        common->Printf("vxMegaTexture: failed to open %s\n", fileName);
        return;
    }
    vxStr outName = fileName;
    outName.StripFileExtension();
    outName += "_preview.tga";
    common->Printf("Creating %s.\n", outName.c_str());
    uint8_t headerBytes[MEGA_HEADER_SIZE] = {};
    in.file->Read(headerBytes, MEGA_HEADER_SIZE);
    const megaTextureHeader_t header = R_ReadMegaHeader(headerBytes);
    // Must pass before the sizes are used: it holds each side to 256 tiles, so the multiplications
    // by 128 below stay small.
    if (!R_MegaHeaderIsValid(header)) {
        common->Printf("vxMegaTexture: bad header on %s\n", fileName);
        return;
    }
    int w = header.tilesWide, h = header.tilesHigh;
    int64_t first = 1;
    // Steps over whole levels until both sides fit. 64 x 32 tiles go to 32 x 16 and then 16 x 8,
    // an image of 2048 x 1024 that starts at block 1 + 2048 + 512 = 2561.
    while (w * MEGA_TILE_SIZE > PREVIEW_LIMIT || h * MEGA_TILE_SIZE > PREVIEW_LIMIT) {
        first += static_cast<int64_t>(w) * h;
        w = (w + 1) / 2;
        h = (h + 1) / 2;
    }
    const int width = w * MEGA_TILE_SIZE, height = h * MEGA_TILE_SIZE;
    staticBlock_t image;
    image.block = R_StaticAlloc(width * height * 4);
    uint8_t* texels = static_cast<uint8_t*>(image.block);
    vxTempBuffer tileHolder;
    uint8_t* tile = static_cast<uint8_t*>(TempAlloca16(tileHolder, TILE_BYTES));
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            // The buffer is reused, so without this a tile that can't be read would show the
            // texels of the one before it.
            memset(tile, 0, TILE_BYTES);
            if (SeekBlock(in.file, first + static_cast<int64_t>(y) * w + x)) {
                in.file->Read(tile, TILE_BYTES);
            }
            for (int row = 0; row < MEGA_TILE_SIZE; row++) {
                memcpy(texels + ((y * MEGA_TILE_SIZE + row) * width + x * MEGA_TILE_SIZE) * 4,
                       tile + row * MEGA_TILE_SIZE * 4, MEGA_TILE_SIZE * 4);
            }
        }
    }
    R_WriteTGA(outName.c_str(), texels, width, height, false);
    FreeHeapAlloca16(tileHolder);
}
