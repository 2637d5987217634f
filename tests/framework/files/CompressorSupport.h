// Helpers of the compressor tests: coding a byte string through a compressor into memory and
// back with chosen Write and Read splits, an independent least-significant-bit-first bit
// writer for expected streams, and a wrapped file that refuses bytes after a limit.
#ifndef VX_TESTS_FRAMEWORK_FILES_COMPRESSORSUPPORT_H
#define VX_TESTS_FRAMEWORK_FILES_COMPRESSORSUPPORT_H

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/files/Compressor.h"

typedef std::vector<unsigned char> bytes_t;
typedef vxCompressor* (*compressorAlloc_t)();

// Bits packed least significant first, as the coders store them.
class BitWriter {
public:
    bytes_t out;
    int bits = 0;
    void Put(unsigned int value, int numBits) {
        for (int i = 0; i < numBits; i++, bits++) {
            if ((bits & 7) == 0) {
                out.push_back(0);
            }
            out.back() |= static_cast<unsigned char>(((value >> i) & 1) << (bits & 7));
        }
    }
};

// A memory file whose written bytes the test can see.
class MemoryOut : public vxFile_Memory {
public:
    using vxFile_Memory::vxFile_Memory;
    bytes_t Bytes() const {
        const unsigned char* start = reinterpret_cast<const unsigned char*>(filePtr);
        return start ? bytes_t(start, start + fileSize) : bytes_t();
    }
};

// Split lengths that add up to total: random ones from the seed, or the whole at once (seed 0).
inline std::vector<int> Splits(int total, unsigned seed) {
    std::vector<int> parts;
    if (seed == 0 || total == 0) {
        parts.push_back(total);
        return parts;
    }
    std::mt19937 random(seed);
    while (total > 0) {
        // Mostly small pieces, now and then one that spans blocks.
        int piece = random() % 8 == 0 ? 1 + static_cast<int>(random() % 100000) : 1 + static_cast<int>(random() % 300);
        if (piece > total) {
            piece = total;
        }
        parts.push_back(piece);
        total -= piece;
    }
    return parts;
}

// The compressed bytes of data written in the given pieces, then FinishCompress.
inline bytes_t Compress(compressorAlloc_t alloc, int wordLength, const bytes_t& data, const std::vector<int>& pieces) {
    MemoryOut file("packed");
    std::unique_ptr<vxCompressor> c(alloc());
    c->Init(&file, true, wordLength);
    size_t at = 0;
    for (int piece : pieces) {
        c->Write(data.data() + at, piece);
        at += piece;
    }
    c->FinishCompress();
    return file.Bytes();
}

inline bytes_t Compress(compressorAlloc_t alloc, int wordLength, const bytes_t& data) {
    return Compress(alloc, wordLength, data, Splits(static_cast<int>(data.size()), 0));
}

// Reads the pieces back; each read's count is kept in counts when given.
inline bytes_t Decompress(compressorAlloc_t alloc, int wordLength, const bytes_t& packed,
                          const std::vector<int>& pieces, std::vector<int>* counts = nullptr) {
    vxFile_Memory file("packed", reinterpret_cast<const char*>(packed.data()), static_cast<int>(packed.size()));
    std::unique_ptr<vxCompressor> c(alloc());
    c->Init(&file, false, wordLength);
    bytes_t out;
    for (int piece : pieces) {
        bytes_t part(static_cast<size_t>(piece) + 1, 0xEE);
        const int got = c->Read(part.data(), piece);
        if (counts) {
            counts->push_back(got);
        }
        part.resize(static_cast<size_t>(got > 0 ? got : 0));
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

inline bytes_t Bytes(std::initializer_list<int> list) {
    bytes_t b;
    for (int v : list) {
        b.push_back(static_cast<unsigned char>(v));
    }
    return b;
}

inline std::string Hex(const bytes_t& b) {
    std::string text;
    char part[4];
    for (size_t i = 0; i < b.size(); i++) {
        snprintf(part, sizeof(part), i ? " %02X" : "%02X", b[i]);
        text += part;
    }
    return text;
}

// Records of a demo: kinds, small ints, floats that repeat with drift, and names.
inline bytes_t DemoLikeRecords(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    static const char* names[] = {"player1", "monster_imp", "weapon_shotgun", "func_door", "light_42"};
    bytes_t out;
    float x = 0.0f;
    while (out.size() < size) {
        const int kind = random() % 4;
        const int header[2] = {kind, static_cast<int>(random() % 64)};
        out.insert(out.end(), reinterpret_cast<const unsigned char*>(header),
                   reinterpret_cast<const unsigned char*>(header) + sizeof(header));
        for (int i = 0; i < 6; i++) {
            x += static_cast<float>(random() % 16) * 0.125f;
            const unsigned char* p = reinterpret_cast<const unsigned char*>(&x);
            out.insert(out.end(), p, p + 4);
        }
        if (kind == 3) {
            const char* name = names[random() % 5];
            out.insert(out.end(), name, name + strlen(name));
        }
    }
    out.resize(size);
    return out;
}

// Takes bytes until a limit, then refuses: a full disk.
class FullDiskFile : public vxFile {
public:
    explicit FullDiskFile(int room) : room(room) {}
    const char* GetName() override { return "full.demo"; }
    int Write(const void* buffer, int len) override {
        const int take = len < room ? len : room;
        room -= take;
        data.insert(data.end(), static_cast<const unsigned char*>(buffer),
                    static_cast<const unsigned char*>(buffer) + take);
        return take;
    }
    int room;
    bytes_t data;
};

#endif
