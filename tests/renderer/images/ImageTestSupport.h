// What the image tests share: a file system in memory that the readers load from, writers of
// small TGA, BMP, PCX and PNG files built byte by byte, and a fixture that installs the file
// system and resets the image variables the readers and the manager read.
#ifndef VX_TESTS_RENDERER_IMAGES_IMAGETESTSUPPORT_H
#define VX_TESTS_RENDERER_IMAGES_IMAGETESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/files/File.h"
#include "renderer/images/ImageFiles.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/world/RenderCommon.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

typedef std::vector<uint8_t> vxBytes;

// Files by relative name with their time stamps; ReadFile hands out copies.
class vxMemoryFileSystem : public vxFileSystemDouble {
public:
    struct entry_t {
        vxBytes data;
        int timestamp;
    };
    std::map<std::string, entry_t> files;
    std::vector<std::string> reads;  // every name asked for, in order

    void Add(const std::string& name, const vxBytes& data, int timestamp = 100) { files[name] = {data, timestamp}; }

    int ReadFile(const char* name, void** buffer, int* timestamp) override {
        reads.push_back(name);
        if (buffer) {
            *buffer = nullptr;
        }
        auto it = files.find(name);
        if (it == files.end()) {
            if (timestamp) {
                *timestamp = -1;
            }
            return -1;
        }
        if (timestamp) {
            *timestamp = it->second.timestamp;
        }
        const vxBytes& data = it->second.data;
        if (buffer) {
            // Exactly the file's bytes plus the terminator, so ASan sees any read past them.
            uint8_t* copy = new uint8_t[data.size() + 1];
            if (!data.empty()) {
                memcpy(copy, data.data(), data.size());
            }
            copy[data.size()] = 0;
            *buffer = copy;
        }
        return static_cast<int>(data.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<uint8_t*>(buffer); }
    vxFile* OpenFileReadDefault(const char* name, bool, const char*) override {
        reads.push_back(name);
        auto it = files.find(name);
        if (it == files.end()) {
            return nullptr;
        }
        return new vxTimedMemoryFile(name, it->second);
    }

private:
    class vxTimedMemoryFile : public vxFile_Memory {
    public:
        vxTimedMemoryFile(const char* name, const entry_t& entry)
            : vxFile_Memory(name, reinterpret_cast<const char*>(entry.data.data()),
                            static_cast<int>(entry.data.size())),
              time(entry.timestamp) {}
        int Timestamp() override { return time; }

    private:
        int time;
    };
};

// Keeps files written through OpenFileWrite or WriteFile where the readers find them, with
// the base path each was written under.
class vxRecordingFileSystem : public vxMemoryFileSystem {
public:
    std::map<std::string, std::string> basePaths;
    bool refuseWrites = false;

    int WriteFile(const char* name, const void* buffer, int size, const char* basePath) override {
        if (refuseWrites) {
            return -1;
        }
        const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
        Add(name, vxBytes(bytes, bytes + size));
        basePaths[name] = basePath;
        return size;
    }
    vxFile* OpenFileWrite(const char* name, const char* basePath) override {
        if (refuseWrites) {
            return nullptr;
        }
        basePaths[name] = basePath;
        return new vxWrittenFile(name);
    }
    void CloseFile(vxFile* f) override {
        if (vxWrittenFile* w = dynamic_cast<vxWrittenFile*>(f)) {
            Add(w->GetName(), w->Bytes());
        }
        delete f;
    }
    const vxBytes& Written(const std::string& name) const {
        static const vxBytes none;
        auto it = files.find(name);
        return it == files.end() ? none : it->second.data;
    }

private:
    class vxWrittenFile : public vxFile_Memory {
    public:
        explicit vxWrittenFile(const char* name) : vxFile_Memory(name) {}
        vxBytes Bytes() const {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(filePtr);
            return p ? vxBytes(p, p + fileSize) : vxBytes();
        }
    };
};

// One RGBA texel.
struct vxTexel {
    uint8_t r, g, b, a;
    bool operator==(const vxTexel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline std::ostream& operator<<(std::ostream& os, const vxTexel& t) {
    return os << "(" << int(t.r) << "," << int(t.g) << "," << int(t.b) << "," << int(t.a) << ")";
}

inline vxTexel TexelAt(const byte* pic, int width, int x, int y) {
    const byte* p = pic + (static_cast<size_t>(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A distinct colour for each position, so a texel in the wrong place shows.
inline vxTexel PatternTexel(int x, int y) {
    return {static_cast<uint8_t>(10 + x * 20), static_cast<uint8_t>(15 + y * 30), static_cast<uint8_t>(200 - x - y),
            static_cast<uint8_t>(255 - x * 3 - y * 5)};
}

inline void Put16(vxBytes& b, int v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

inline void Put32(vxBytes& b, uint32_t v) {
    Put16(b, static_cast<int>(v & 0xFFFF));
    Put16(b, static_cast<int>(v >> 16));
}

inline vxBytes TGAHeader(int imageType, int width, int height, int pixelSize, int attributes, int colormapType = 0,
                         int idLength = 0) {
    vxBytes b = {static_cast<uint8_t>(idLength), static_cast<uint8_t>(colormapType), static_cast<uint8_t>(imageType)};
    b.resize(12, 0);
    Put16(b, width);
    Put16(b, height);
    b.push_back(static_cast<uint8_t>(pixelSize));
    b.push_back(static_cast<uint8_t>(attributes));
    for (int i = 0; i < idLength; i++) {
        b.push_back('i');
    }
    return b;
}

// An uncompressed TGA of PatternTexel, stored top row first when topFirst (bit 5).
inline vxBytes PlainTGA(int width, int height, int pixelSize, bool topFirst) {
    vxBytes b = TGAHeader(pixelSize == 8 ? 3 : 2, width, height, pixelSize, topFirst ? 0x20 : 0, 0, 3);
    for (int i = 0; i < height; i++) {
        const int y = topFirst ? i : height - 1 - i;
        for (int x = 0; x < width; x++) {
            const vxTexel t = PatternTexel(x, y);
            if (pixelSize == 8) {
                b.push_back(t.r);
                continue;
            }
            b.push_back(t.b);
            b.push_back(t.g);
            b.push_back(t.r);
            if (pixelSize == 32) {
                b.push_back(t.a);
            }
        }
    }
    return b;
}

// A BMP with the given row order; rows padded to four bytes.
inline vxBytes MakeBMP(int width, int height, int bits, bool topDown) {
    const int stride = (width * bits + 31) / 32 * 4;
    const int dataStart = bits == 8 ? 1078 : 54;
    const int size = dataStart + stride * height;
    vxBytes b = {'B', 'M'};
    Put32(b, static_cast<uint32_t>(size));
    Put32(b, 0);
    Put32(b, static_cast<uint32_t>(dataStart));
    Put32(b, 40);
    Put32(b, static_cast<uint32_t>(width));
    Put32(b, static_cast<uint32_t>(topDown ? -height : height));
    Put16(b, 1);
    Put16(b, bits);
    for (int i = 0; i < 6; i++) {
        Put32(b, 0);
    }
    if (bits == 8) {
        // Palette entry i is (blue i, green 255 - i, red i / 2).
        for (int i = 0; i < 256; i++) {
            b.push_back(static_cast<uint8_t>(i));
            b.push_back(static_cast<uint8_t>(255 - i));
            b.push_back(static_cast<uint8_t>(i / 2));
            b.push_back(0);
        }
    }
    for (int i = 0; i < height; i++) {
        const int y = topDown ? i : height - 1 - i;
        const size_t rowStart = b.size();
        for (int x = 0; x < width; x++) {
            const vxTexel t = PatternTexel(x, y);
            switch (bits) {
                case 8: b.push_back(static_cast<uint8_t>(x * 16 + y)); break;
                case 16: Put16(b, ((t.r >> 3) << 10) | ((t.g >> 3) << 5) | (t.b >> 3)); break;
                case 24: b.insert(b.end(), {t.b, t.g, t.r}); break;
                default: b.insert(b.end(), {t.b, t.g, t.r, t.a}); break;
            }
        }
        while (b.size() - rowStart < static_cast<size_t>(stride)) {
            b.push_back(0xEE);  // padding that must never show up as a texel
        }
    }
    return b;
}

// A PCX header for an image of width by height.
inline vxBytes PCXHeader(int width, int height) {
    vxBytes b = {0x0a, 5, 1, 8, 0, 0, 0, 0};
    Put16(b, width - 1);
    Put16(b, height - 1);
    b.resize(128, 0);
    return b;
}

// The same with the colour planes and the bytes of each plane's line set.
inline vxBytes PCXHeader(int width, int height, int planes, int lineBytes) {
    vxBytes b = PCXHeader(width, height);
    b[65] = static_cast<uint8_t>(planes);
    b[66] = static_cast<uint8_t>(lineBytes & 0xff);
    b[67] = static_cast<uint8_t>(lineBytes >> 8);
    return b;
}

// Palette entry i is (i, 255 - i, i ^ 0x55).
inline void AppendPCXPalette(vxBytes& b) {
    for (int i = 0; i < 256; i++) {
        b.insert(b.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i ^ 0x55)});
    }
}

inline vxBytes ReadDataFile(const std::string& relative) {
    std::ifstream in(std::string(VX_TEST_DATA) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    return vxBytes(s.begin(), s.end());
}

// Installs a memory file system and restores the image variables and the renderer flags.
class ImageTest : public testing::Test {
protected:
    void SetUp() override {
        testCommon.Reset();
        cvarSystem->SetCVarString("developer", "0");
        image_roundDown.SetBool(true);
        image_preload.SetBool(true);
        image_useNormalCompression.SetInteger(2);
        image_filter.SetString("GL_LINEAR_MIPMAP_LINEAR");
        image_anisotropy.SetString("0");
        r_noLight.SetBool(false);
        simpleLightingMode = false;
        backEndChosen = false;
        allocCountAtStart = R_StaticAllocCount();
    }

    // Loads a file, keeping the result in pic (freed by the test's end).
    void Load(const char* name, bool powerOf2 = false, bool neverRoundDown = false) {
        Free();
        R_LoadImageFile(name, &pic, &width, &height, &timestamp, powerOf2, neverRoundDown);
    }
    void Free() {
        R_StaticFree(pic);
        pic = nullptr;
    }
    void TearDown() override { Free(); }

    vxMemoryFileSystem files;
    vxScopedGlobal<vxFileSystem> installFiles{fileSystem, &files};
    byte* pic = nullptr;
    int width = -1;
    int height = -1;
    int timestamp = 0;
    int allocCountAtStart = 0;
};

#endif
