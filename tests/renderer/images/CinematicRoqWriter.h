// A writer of small RoQ streams for the cinematic tests and benchmarks: the file header, chunks
// with 24-bit sizes, stream information, codebooks and vector-quantised frames whose 2-bit
// codes are packed into little-endian words from the top bits down, as the player reads them.
#ifndef VX_TESTS_RENDERER_IMAGES_CINEMATICROQWRITER_H
#define VX_TESTS_RENDERER_IMAGES_CINEMATICROQWRITER_H

#include <cstdint>
#include <vector>

typedef std::vector<uint8_t> vxRoqBytes;

class vxRoqWriter {
public:
    explicit vxRoqWriter(int framesPerSecond = 30) {
        Put16(0x1084);
        Put16(0xFFFF);
        Put16(0xFFFF);
        Put16(framesPerSecond);
    }
    void Chunk(int type, int argument, const vxRoqBytes& data) {
        Put16(type);
        const uint32_t size = static_cast<uint32_t>(data.size());
        bytes.push_back(static_cast<uint8_t>(size));
        bytes.push_back(static_cast<uint8_t>(size >> 8));
        bytes.push_back(static_cast<uint8_t>(size >> 16));
        bytes.push_back(0);
        Put16(argument);
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    void Info(int width, int height) {
        Chunk(0x1001, 0,
              {static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(height),
               static_cast<uint8_t>(height >> 8), 8, 0, 4, 0});
    }
    // 2x2 entries of six bytes (four luminances, u, v) and 4x4 entries of four 2x2 indices.
    void Codebook(int argument, const std::vector<std::vector<uint8_t>>& cells2,
                  const std::vector<std::vector<uint8_t>>& cells4) {
        vxRoqBytes data;
        for (const auto& c : cells2) {
            data.insert(data.end(), c.begin(), c.end());
        }
        for (const auto& c : cells4) {
            data.insert(data.end(), c.begin(), c.end());
        }
        Chunk(0x1002, argument, data);
    }
    // A chunk that ends the stream cleanly: the player reads one header past the last chunk.
    void End() { Chunk(0x1013, 0, vxRoqBytes(24, 0)); }

    vxRoqBytes bytes;

private:
    void Put16(int v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
};

// The data of a vector-quantised frame: a code word is placed where the first of its eight
// codes is needed, argument bytes where their code uses them.
class vxRoqFrame {
public:
    void Code(int code) {
        if (used == 8) {
            word = data.size();
            data.push_back(0);
            data.push_back(0);
            used = 0;
        }
        const int shift = 2 * (7 - used);
        const int value = (data[word] | (data[word + 1] << 8)) | (code << shift);
        data[word] = static_cast<uint8_t>(value);
        data[word + 1] = static_cast<uint8_t>(value >> 8);
        used++;
    }
    void Byte(int b) { data.push_back(static_cast<uint8_t>(b)); }

    vxRoqBytes data;

private:
    size_t word = 0;
    int used = 8;
};

#endif
