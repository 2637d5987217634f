// Reading, writing and extracting binary image cache files. Every size in a file is checked
// against the bytes the file still holds and against what its format needs before anything is
// allocated or decoded, so a damaged file gives a warning naming it and no image.
#include "renderer/images/ImageBimage.h"

#include <cstring>

#include "core/lib/CmdArgs.h"
#include "framework/Common.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "renderer/images/ImageDxt.h"
#include "renderer/images/ImageFilesLocal.h"
#include "renderer/images/ImageWrite.h"
#include "renderer/world/RenderCommon.h"

namespace {

// Most significant byte first, whatever the machine's own order: 00 00 01 00 gives 256 and FF FF
// FF FF gives -1. Each byte is widened to unsigned before its shift, since a top byte of 80 or
// more shifted as an int would run into the sign bit.
int BigInt(const byte* p) {
    return static_cast<int>((static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                            (static_cast<uint32_t>(p[2]) << 8) | p[3]);
}

// Inverse of BigInt: 256 is stored as 00 00 01 00. The shifts work on the unsigned value, so
// negative numbers keep their bit pattern.
void PutBigInt(byte* p, int value) {
    const uint32_t v = static_cast<uint32_t>(value);
    p[0] = static_cast<byte>(v >> 24);
    p[1] = static_cast<byte>(v >> 16);
    p[2] = static_cast<byte>(v >> 8);
    p[3] = static_cast<byte>(v);
}

// Closes the file on every way out.
class vxOpenFile {
public:
    // Takes over the file, which may be null when the open failed. Callers test f first, because
    // the other methods use it unchecked.
    explicit vxOpenFile(vxFile* file) : f(file) {}
    ~vxOpenFile() {
        if (f) {
            fileSystem->CloseFile(f);
        }
    }
    // Counted from the current position, so the answer shrinks with every read.
    int Remaining() const { return f->Length() - f->Tell(); }
    // The buffer holds eight integers, so count must not exceed 8. On a short read values is left
    // untouched.
    bool ReadInts(int* values, int count) {
        byte raw[32];
        if (f->Read(raw, count * 4) != count * 4) {
            return false;
        }
        for (int i = 0; i < count; i++) {
            values[i] = BigInt(raw + i * 4);
        }
        return true;
    }
    // Passes over bytes the caller checked are there.
    bool Skip(int bytes) { return bytes == 0 || f->Seek(bytes, SEEK_FROM_CURRENT) == 0; }

    vxFile* f;

private:
    vxOpenFile(const vxOpenFile&) = delete;
    vxOpenFile& operator=(const vxOpenFile&) = delete;
};

// Takes the eight integers in the order WriteGenerated puts them out. False means either a short
// file or a wrong magic number; in the second case h has already been filled.
bool ReadHeader(vxOpenFile& file, bimageFile_t& h) {
    int v[8];
    if (!file.ReadInts(v, 8)) {
        return false;
    }
    h.timestamp = v[0];
    h.magic = v[1];
    h.type = v[2];
    h.format = v[3];
    h.colorFormat = v[4];
    h.width = v[5];
    h.height = v[6];
    h.numLevels = v[7];
    return h.magic == BIMAGE_MAGIC;
}

// Fills all fields but data, which stays the caller's concern. On success the file stands at the
// first byte of the level's data.
bool ReadRecord(vxOpenFile& file, bimageImage_t& r) {
    int v[5];
    if (!file.ReadInts(v, 5)) {
        return false;
    }
    r.level = v[0];
    r.destZ = v[1];
    r.width = v[2];
    r.height = v[3];
    r.dataSize = v[4];
    // Checked after the 20 record bytes are consumed, so Remaining() counts from the level's data
    // on. Refusing negative sizes also means a later Skip can only move forward, which lets the
    // loops that search for level 0 come to an end.
    return r.dataSize >= 0 && r.dataSize <= file.Remaining();
}

// Keep this in step with the switch in LevelBytesNeeded: a format listed here but not there gets
// -1, and ReadLevel then refuses all its levels.
bool IsDecodedFormat(int format) {
    return format == BIMAGE_FORMAT_DXT1 || format == BIMAGE_FORMAT_DXT5 || format == BIMAGE_FORMAT_RGB565;
}

// The stored bytes a decoded level needs, or -1 when its size cannot be decoded.
int64_t LevelBytesNeeded(int format, int width, int height) {
    // Comes before any size arithmetic, as width and height are raw values from the file.
    if (!R_ImageSizeAllowed(width, height)) {
        return -1;
    }
    switch (format) {
        case BIMAGE_FORMAT_DXT1: return DXT_ImageBytes(width, height, DXT1_BLOCK_BYTES);
        case BIMAGE_FORMAT_DXT5: return DXT_ImageBytes(width, height, DXT5_BLOCK_BYTES);
        // Two bytes a pixel, multiplied in 64 bits so that the product is compared with the data
        // size before it is narrowed.
        case BIMAGE_FORMAT_RGB565: return static_cast<int64_t>(width) * height * 2;
        default: return -1;
    }
}

// Expands 16-bit big-endian 5-6-5 pixels to RGBA in place, from the last pixel back, so no
// pixel is overwritten before it is read.
void Expand565InPlace(byte* data, int pixels) {
    // Pixel i is read from bytes 2i and 2i + 1 and written to 4i to 4i + 3. Going forward, pixel 0
    // would fill bytes 0 to 3 and destroy pixel 1, which is stored in bytes 2 and 3.
    for (int i = pixels - 1; i >= 0; i--) {
        // The whole word is taken before anything is written, which pixel 0 needs because its
        // source and target overlap. Bytes F8 00 give r5 = 31, g6 = 0, b5 = 0, so the pixel
        // becomes 255, 0, 0, 255.
        const int word = (data[i * 2] << 8) | data[i * 2 + 1];
        const int r5 = (word >> 11) & 31;
        const int g6 = (word >> 5) & 63;
        const int b5 = word & 31;
        byte* out = data + i * 4;
        // Scales 0..31 to 0..255 with rounding and no division: 31 * 527 + 23 = 16360, shifted by
        // 6 is 255, and 16 gives 132. Green does the same from 0..63: 63 * 259 + 33 = 16350, also
        // 255.
        out[0] = static_cast<byte>((r5 * 527 + 23) >> 6);
        out[1] = static_cast<byte>((g6 * 259 + 33) >> 6);
        out[2] = static_cast<byte>((b5 * 527 + 23) >> 6);
        out[3] = 255;
    }
}

// Reads the level's data and decodes it to RGBA (raw bytes for undecoded formats when
// allowRaw); null after a warning when the data is short or cannot be decoded. The file is
// left after the level's data either way it succeeds.
byte* ReadLevel(vxOpenFile& file, const char* name, int format, const bimageImage_t& r, bool allowRaw) {
    if (!IsDecodedFormat(format)) {
        if (!allowRaw) {
            common->Warning("LoadBimage( %s ): unsupported format %d\n", name, format);
            return nullptr;
        }
        // A level without data still gets a one-byte block, because LoadFile takes a null pointer
        // to mean a damaged record.
        byte* raw = static_cast<byte*>(R_StaticAlloc(r.dataSize > 0 ? r.dataSize : 1));
        if (file.f->Read(raw, r.dataSize) != r.dataSize) {
            R_StaticFree(raw);
            return nullptr;
        }
        return raw;
    }
    const int64_t needed = LevelBytesNeeded(format, r.width, r.height);
    // ReadRecord has already held dataSize to what the file contains, so passing this test means
    // the needed bytes are there too. More data than needed is accepted and passed over at the
    // end.
    if (needed < 0 || needed > r.dataSize) {
        common->Warning("LoadBimage( %s ): level %d of %d x %d has %d bytes, too few for format %d\n", name, r.level,
                        r.width, r.height, r.dataSize, format);
        return nullptr;
    }
    // Fits an int, being no larger than r.dataSize.
    const int stored = static_cast<int>(needed);
    // Four bytes a pixel for the RGBA result. On success the block belongs to the caller, who
    // releases it with R_StaticFree.
    byte* pixels = static_cast<byte*>(R_StaticAlloc(r.width * r.height * 4));
    // The packed pixels go straight into the first half of the output block and are widened there:
    // 64 x 64 reads 8192 bytes into a block of 16384.
    if (format == BIMAGE_FORMAT_RGB565) {
        if (file.f->Read(pixels, stored) != stored) {
            R_StaticFree(pixels);
            return nullptr;
        }
        Expand565InPlace(pixels, r.width * r.height);
    } else {
        // Compressed blocks can't be expanded in place like the 16-bit pixels, so they get a
        // buffer of their own that is freed once decoded.
        byte* blocks = static_cast<byte*>(R_StaticAlloc(stored));
        if (file.f->Read(blocks, stored) != stored) {
            R_StaticFree(blocks);
            R_StaticFree(pixels);
            return nullptr;
        }
        vxBlockDecoder decoder;
        if (format == BIMAGE_FORMAT_DXT1) {
            DecompressImageDXT1(&decoder, blocks, pixels, r.width, r.height);
        } else {
            DecompressImageDXT5(&decoder, blocks, pixels, r.width, r.height);
        }
        R_StaticFree(blocks);
    }
    // Passes any surplus bytes so that the next ReadRecord starts on a record. Without it LoadFile
    // would read leftover data as the following level's fields.
    if (!file.Skip(r.dataSize - stored)) {
        R_StaticFree(pixels);
        return nullptr;
    }
    return pixels;
}

}  // namespace

// For example "fonts/a.tga" becomes "generated/images/fonts/a#__0400.bimage". The extension is
// stripped before the suffix is added, otherwise ".bimage" would be the part removed.
vxStr GetBimageName(const char* imageName) {
    vxStr name = "generated/images";
    name.AppendPath(imageName);
    name.StripFileExtension();
    name += "#__0400.bimage";
    return name;
}

// Returns its result through *pic, which stays null on every failure and otherwise belongs to the
// caller. Width and height are written only on success. A file that can't be opened is passed over
// without a warning and leaves the timestamp unset.
void LoadBimage(const char* imageName, byte** pic, int* width, int* height, int* timestamp) {
    if (pic) {
        *pic = nullptr;
    }
    const vxStr fileName = GetBimageName(imageName);
    vxOpenFile file(fileSystem->OpenFileReadDefault(fileName.c_str()));
    if (!file.f) {
        return;
    }
    if (timestamp) {
        *timestamp = file.f->Timestamp();
    }
    // A null pic asks for the timestamp alone, so the contents are not even read.
    if (!pic) {
        return;
    }
    bimageFile_t header;
    if (!ReadHeader(file, header)) {
        common->Warning("LoadBimage( %s ): not a binary image file\n", fileName.c_str());
        return;
    }
    if (header.type == BIMAGE_TYPE_CUBE) {
        common->Warning("LoadBimage( %s ): cube maps are not read as images\n", fileName.c_str());
        return;
    }
    // Levels may come in any order; the first one numbered 0 is used. Each pass consumes at least
    // a record's 20 bytes, so a file without level 0 ends in the failed ReadRecord.
    for (;;) {
        bimageImage_t record;
        if (!ReadRecord(file, record)) {
            common->Warning("LoadBimage( %s ): truncated file, no level 0\n", fileName.c_str());
            return;
        }
        if (record.level != 0) {
            if (!file.Skip(record.dataSize)) {
                return;
            }
            continue;
        }
        byte* pixels = ReadLevel(file, fileName.c_str(), header.format, record, false);
        if (!pixels) {
            return;
        }
        const int count = record.width * record.height;
        // The picture is stored in the green channel and is really an alpha mask: it moves to
        // alpha and the colour turns white, so 10, 200, 30, 255 becomes 255, 255, 255, 200. Alpha
        // must be set first, while green still holds its value.
        if (header.colorFormat == BIMAGE_COLOR_GREEN_ALPHA) {
            for (int i = 0; i < count; i++) {
                byte* p = pixels + i * 4;
                p[3] = p[1];
                p[0] = p[1] = p[2] = 255;
            }
        }
        *pic = pixels;
        // The size comes from the level's record, which is what the pixels were decoded by, and
        // not from the file header.
        if (width) {
            *width = record.width;
        }
        if (height) {
            *height = record.height;
        }
        return;
    }
}

// Releases each level's block before dropping the list, which holds the only pointers to them
// here. Calling it on an empty list does nothing.
void vxBinaryImage::Free() {
    for (int i = 0; i < images.Num(); i++) {
        R_StaticFree(images[i].data);
    }
    images.Clear();
}

// Finds the size of level 0 without decoding it and without touching this object's own images or
// header. It fails silently, and success says nothing about whether the pixel format can be
// decoded.
bool vxBinaryImage::ReadGenerated(const char* imageName, int* width, int* height) {
    const vxStr fileName = GetBimageName(imageName);
    vxOpenFile file(fileSystem->OpenFileReadDefault(fileName.c_str()));
    if (!file.f) {
        return false;
    }
    bimageFile_t header;
    if (!ReadHeader(file, header) || header.type == BIMAGE_TYPE_CUBE) {
        return false;
    }
    for (;;) {
        bimageImage_t record;
        if (!ReadRecord(file, record)) {
            return false;
        }
        if (record.level == 0) {
            if (width) {
                *width = record.width;
            }
            if (height) {
                *height = record.height;
            }
            return true;
        }
        if (!file.Skip(record.dataSize)) {
            return false;
        }
    }
}

// Drops the previous contents first, so after a failure the list is empty. Unlike LoadBimage it
// accepts cube maps and keeps every level, including those in formats that are not decoded.
bool vxBinaryImage::LoadFile(const char* path) {
    Free();
    vxOpenFile file(fileSystem->OpenFileReadDefault(path));
    if (!file.f) {
        return false;
    }
    bimageFile_t header;
    if (!ReadHeader(file, header)) {
        common->Warning("vxBinaryImage::LoadFile( %s ): not a binary image file\n", path);
        return false;
    }
    // A cube map has numLevels records for each of its six faces: 10 levels make 60 records, at
    // least 1200 bytes. The 64-bit product can't overflow however large the stored count is.
    const int64_t records = static_cast<int64_t>(header.numLevels) * (header.type == BIMAGE_TYPE_CUBE ? 6 : 1);
    // Every record takes at least its 20 bytes, which bounds the list by the file.
    if (records < 0 || records * BIMAGE_RECORD_BYTES > file.Remaining()) {
        common->Warning("vxBinaryImage::LoadFile( %s ): %d levels do not fit the file\n", path, header.numLevels);
        return false;
    }
    images.SetNum(static_cast<int>(records));
    for (int i = 0; i < images.Num(); i++) {
        bimageImage_t& record = images[i];
        // Cleared before reading so that a failed ReadRecord, which never sets it, is recognised
        // by the null test below.
        record.data = nullptr;
        if (ReadRecord(file, record)) {
            record.data = ReadLevel(file, path, header.format, record, true);
        }
        if (!record.data) {
            common->Warning("vxBinaryImage::LoadFile( %s ): record %d is damaged\n", path, i);
            // Cuts off the damaged record and those after it, whose data was never set, so that
            // Free releases only the levels that were loaded.
            images.SetNum(i);
            Free();
            return false;
        }
    }
    // The header is taken over only once every record has been read.
    fileData = header;
    return true;
}

// Writes the layout LoadFile reads: the header, then each record followed directly by its data.
bool vxBinaryImage::WriteGenerated(const char* path) const {
    vxFile* f = fileSystem->OpenFileWrite(path, "fs_basepath");
    if (!f) {
        vxLib::Warning("vxBinaryImage: Could not open file '%s'", path);
        return false;
    }
    common->Printf("Writing %s: %ix%i\n", path, fileData.width, fileData.height);
    byte header[BIMAGE_HEADER_BYTES];
    // The order is the file format and must match ReadHeader; changing one without the other makes
    // existing files unreadable.
    const int values[8] = {fileData.timestamp,   fileData.magic, fileData.type,   fileData.format,
                           fileData.colorFormat, fileData.width, fileData.height, fileData.numLevels};
    for (int i = 0; i < 8; i++) {
        PutBigInt(header + i * 4, values[i]);
    }
    f->Write(header, BIMAGE_HEADER_BYTES);
    for (int i = 0; i < images.Num(); i++) {
        const bimageImage_t& r = images[i];
        byte record[BIMAGE_RECORD_BYTES];
        // Same order as in ReadRecord, with dataSize last.
        const int fields[5] = {r.level, r.destZ, r.width, r.height, r.dataSize};
        for (int k = 0; k < 5; k++) {
            PutBigInt(record + k * 4, fields[k]);
        }
        f->Write(record, BIMAGE_RECORD_BYTES);
        if (r.dataSize > 0 && r.data) {
            f->Write(r.data, r.dataSize);
        }
    }
    fileSystem->CloseFile(f);
    return true;
}

void ExtractBimage_f(const vxCmdArgs& args) {
    // Argc counts the command's own name, so fewer than two means that no file was given.
    if (args.Argc() < 2) {
        common->Printf("[Usage]: %s <bimage file> [<output font folder name. default to base folder']\n", args.Argv(0));
        return;
    }
    const char* fileName = args.Argv(1);
    const char* outFolder = args.Argc() >= 3 ? args.Argv(2) : "";
    // Both names come from the console: they stay below the game folders.
    if (!vxStr::IsPlainRelativePath(fileName) || (outFolder[0] && !vxStr::IsPlainRelativePath(outFolder))) {
        common->Warning("Extract bimage: '%s' or '%s' is not a relative path inside the game folders\n", fileName,
                        outFolder);
        return;
    }
    common->Printf("Extract bimage file(bimage=%s, out=%s)......\n", fileName, outFolder);
    vxBinaryImage image;
    // Formats that can't be decoded load as raw bytes, so their header and layers are still listed
    // even though no picture is written.
    if (!image.LoadFile(fileName)) {
        common->Warning("Extract bimage fail.");
        return;
    }
    const bimageFile_t& h = image.fileData;
    common->Printf("bimage: timestamp=%ld, magic=%ud, type=%d, format=%d, color=%d, size=%d x %d images=%d\n",
                   static_cast<long>(h.timestamp), static_cast<unsigned>(h.magic), h.type, h.format, h.colorFormat,
                   h.width, h.height, h.numLevels);

    vxStr path = fileName;
    path.BackSlashesToSlashes();
    // The prefix is 16 characters long. With output folder "x",
    // "generated/images/fonts/a#__0400.bimage" is cut to "/fonts/a#__0400.bimage" and ends up as
    // "x/fonts/a.tga".
    if (vxStr::CompareNoCaseN(path.c_str(), "generated/images", 16) == 0) {
        path = path.c_str() + 16;
    }
    // Removes the slash left by cutting the prefix, which would otherwise begin the output path.
    path.StripLeading('/');
    vxStr baseName;
    path.ExtractFileBase(baseName);
    // Drops the suffix GetBimageName adds, turning "a#__0400" into "a". A name without '#' is kept
    // whole.
    const int hash = baseName.Find('#');
    if (hash >= 0) {
        baseName.Truncate(hash);
    }
    vxStr directory;
    path.ExtractFilePath(directory);
    directory.StripTrailing('/');
    vxStr outDir = outFolder;
    if (directory.Length()) {
        if (outDir.Length()) {
            outDir.AppendPath(directory.c_str());
        } else {
            outDir = directory;
        }
    }

    for (int i = 0; i < image.images.Num(); i++) {
        const bimageImage_t& r = image.images[i];
        common->Printf("bimage layer %d: level=%d, size=%d x %d x %d size=%d\n", i, r.level, r.width, r.height, r.destZ,
                       r.dataSize);
        vxStr outName = outDir;
        if (outName.Length()) {
            outName.AppendPath(baseName.c_str());
        } else {
            outName = baseName;
        }
        // The first record gets the plain name and later ones their level number: levels 0 and 1
        // become "a.tga" and "a_1.tga".
        if (i > 0) {
            char suffix[16];
            vxStr::snPrintf(suffix, sizeof(suffix), "_%d", r.level);
            outName += suffix;
        }
        outName += ".tga";
        common->Printf("Extract bimage layer %d: '%s'\n", i, outName.c_str());
        // Raw levels are not pixels: writing them as a picture would read past their data.
        if (!IsDecodedFormat(h.format)) {
            common->Warning("Extract bimage: format %d of '%s' is not decoded, layer %d skipped\n", h.format, fileName,
                            i);
            continue;
        }
        R_WriteTGA(outName.c_str(), r.data, r.width, r.height, false);
    }
    common->Printf("Extract bimage file done(bimage=%s, out=%s)......\n", fileName, outFolder);
}
