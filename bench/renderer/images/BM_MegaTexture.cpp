// The mega-texture builder's TGA decoder (24- and 32-bit, plain and run-length) beside
// stb_image decoding the same files from memory; and the tile reader beside pread of the same
// tiles from the same file.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <stb_image.h>

#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "renderer/images/MegaTexture.h"
#include "tests/support/FileSystemDouble.h"

namespace {

// Measures two pairs of workloads: decoding 1024 x 512 TGA images held in memory, and reading 64
// tiles from a file on disk. TgaFile and MegaPath build their input on the first call and keep it
// in statics, so both sides of a pair work on the same bytes. Building happens before the timed
// loops. BM_MegaTiles_ours points the global fileSystem at a DiskFiles for its run and restores it
// at the end, while the pread version works out the same tile positions by hand.
const int WIDTH = 1024, HEIGHT = 512;

// The 18 header bytes of a TGA file. Sizes go low byte first, so 1024 becomes 0x00 0x04 and 512
// becomes 0x00 0x02. The bytes left at zero mean no id field and no colour map, so texels follow
// the header directly.
std::string Header(int type, int bits) {
    std::string h(18, '\0');
    h[2] = static_cast<char>(type);
    h[12] = static_cast<char>(WIDTH & 0xFF);
    h[13] = static_cast<char>(WIDTH >> 8);
    h[14] = static_cast<char>(HEIGHT & 0xFF);
    h[15] = static_cast<char>(HEIGHT >> 8);
    h[16] = static_cast<char>(bits);
    h[17] = 0x20;  // top row first, as the builder reads rows
    return h;
}

// A slope that differs per channel and wraps at 256 through the cast. At x = 4, y = 0 the four
// channels are 3, 4, 5 and 6.
uint8_t Channel(int x, int y, int c) { return static_cast<uint8_t>((x * (c + 3) + y * 7) >> 2); }

// Plain texels, or packets of runs of 4 texels and 4 raw texels by turns.
const std::string& TgaFile(int bits, bool runs) {
    static std::string files[2][2];
    // One slot for each pair of depth and packing. The reference makes everything appended below
    // land in the cache, and a filled slot is returned as it is.
    std::string& f = files[bits == 32][runs];
    if (!f.empty()) {
        return f;
    }
    f = Header(runs ? 10 : 2, bits);
    const int bytes = bits / 8;
    for (int i = 0; i < WIDTH * HEIGHT;) {
        const int x = i % WIDTH, y = i / WIDTH;
        if (runs) {
            // Packets cover four texels, so texels 0 to 3 form a run, 4 to 7 are raw, and so on.
            // WIDTH is a multiple of 8, so no packet crosses a row end and each row starts with a
            // run.
            const bool run = (i / 4) % 2 == 0;
            // The high bit marks a run and the low seven bits hold the count less one: 0x83
            // repeats one texel four times, 0x03 announces four raw texels.
            f += static_cast<char>((run ? 0x80 : 0) | 3);
            for (int k = 0; k < (run ? 1 : 4); k++) {
                for (int c = 0; c < bytes; c++) {
                    f += static_cast<char>(Channel(x + k, y, c));
                }
            }
            i += 4;
        } else {
            for (int c = 0; c < bytes; c++) {
                f += static_cast<char>(Channel(x, y, c));
            }
            i++;
        }
    }
    return f;
}

void DecodeOurs(benchmark::State& state, int bits, bool runs) {
    const std::string& file = TgaFile(bits, runs);
    std::vector<uint8_t> band(static_cast<size_t>(WIDTH) * 4 * 128);
    for (auto _ : state) {
        // Decoding consumes the file, so file and reader are made afresh in each iteration and
        // their setup is part of the time.
        vxFile_Memory f("bench.tga", file.data(), static_cast<int>(file.size()));
        vxMegaTgaReader reader(&f, static_cast<int>(file.size()), "bench.tga");
        // 512 rows make exactly four bands of 128, each overwriting the one before. HEIGHT has to
        // stay a multiple of 128 for this loop to fit the image.
        for (int row = 0; row < HEIGHT; row += 128) {
            reader.DecodeRows(band.data(), 128);
        }
        benchmark::DoNotOptimize(band.data());
    }
    // Counts decoded RGBA bytes, 2097152 per iteration, not file bytes, so rates for 24-bit,
    // 32-bit and run-length input share one scale.
    state.SetBytesProcessed(state.iterations() * WIDTH * HEIGHT * 4);
}

void DecodeStb(benchmark::State& state, int bits, bool runs) {
    const std::string& file = TgaFile(bits, runs);
    for (auto _ : state) {
        int w, h, n;
        // The final 4 asks for RGBA output whatever the file holds. The picture is allocated and
        // freed inside the timed loop.
        stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(file.data()),
                                                static_cast<int>(file.size()), &w, &h, &n, 4);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed(state.iterations() * WIDTH * HEIGHT * 4);
}

void BM_TgaDecode24_ours(benchmark::State& s) { DecodeOurs(s, 24, false); }
void BM_TgaDecode24_stb(benchmark::State& s) { DecodeStb(s, 24, false); }
void BM_TgaDecode32_ours(benchmark::State& s) { DecodeOurs(s, 32, false); }
void BM_TgaDecode32_stb(benchmark::State& s) { DecodeStb(s, 32, false); }
void BM_TgaDecodeRle_ours(benchmark::State& s) { DecodeOurs(s, 32, true); }
void BM_TgaDecodeRle_stb(benchmark::State& s) { DecodeStb(s, 32, true); }
BENCHMARK(BM_TgaDecode24_ours);
BENCHMARK(BM_TgaDecode24_stb);
BENCHMARK(BM_TgaDecode32_ours);
BENCHMARK(BM_TgaDecode32_stb);
BENCHMARK(BM_TgaDecodeRle_ours);
BENCHMARK(BM_TgaDecodeRle_stb);

// A 16 x 16-tile file on disk and the tiles of a 4 x 4 window moved along one row.
const char* MegaPath() {
    static std::string path;
    if (path.empty()) {
        const char* tmp = getenv("TMPDIR");
        // The process id in the name keeps benchmark processes running at the same time from
        // writing to one file.
        path = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/vx_bench_mega_" + std::to_string(getpid()) + ".mega";
        FILE* f = fopen(path.c_str(), "wb");
        std::vector<uint8_t> block(MEGA_BLOCK_SIZE, 0);
        const megaTextureHeader_t header = {MEGA_TILE_SIZE, 16, 16};
        R_WriteMegaHeader(header, block.data());
        fwrite(block.data(), 1, block.size(), f);
        for (int i = 0; i < 16 * 16; i++) {
            // The header fills a whole block, so tile i starts at block 1 + i. Each tile is filled
            // with its own index; tile 17 is all 0x11.
            memset(block.data(), i & 0xFF, block.size());
            fwrite(block.data(), 1, block.size(), f);
        }
        fclose(f);
    }
    return path.c_str();
}

class DiskFiles : public vxFileSystemDouble {
public:
    // The arguments are ignored: whatever is asked for, the tile file is opened, or null returned
    // if that fails.
    vxFile* OpenFileReadDefault(const char*, bool, const char*) override {
        FILE* f = fopen(MegaPath(), "rb");
        if (!f) {
            return nullptr;
        }
        auto* file = new vxFile_Permanent;
        file->Attach(f, "bench.mega", MegaPath(), FILE_MODE_READ, (1 + 256) * MEGA_BLOCK_SIZE, false);
        return file;
    }
    void CloseFile(vxFile* f) override { delete f; }
};

void BM_MegaTiles_ours(benchmark::State& state) {
    DiskFiles files;
    vxFileSystem* saved = fileSystem;
    fileSystem = &files;
    auto* megaHolder = new vxMegaTexture;
    vxMegaTexture& mega = *megaHolder;
    mega.fileHandle = files.OpenFileReadDefault("", true, nullptr);
    vxTextureLevel& level = mega.levels[0];
    level.mega = &mega;
    // Skips the header block, as the leading 1 in the pread offset does.
    level.tileOffset = 1;
    level.tilesWide = level.tilesHigh = 16;
    static uint8_t tile[MEGA_BLOCK_SIZE];
    for (auto _ : state) {
        for (int x = 0; x < 16; x++) {
            for (int y = 0; y < 4; y++) {
                level.ReadTile(x, y, tile);
            }
        }
        benchmark::DoNotOptimize(tile);
    }
    state.SetBytesProcessed(state.iterations() * 64 * MEGA_BLOCK_SIZE);
    delete megaHolder;  // closes the file through the double
    // Has to follow the delete, whose close goes through this global, and has to happen before
    // files goes out of scope.
    fileSystem = saved;
}

void BM_MegaTiles_pread(benchmark::State& state) {
    const int fd = open(MegaPath(), O_RDONLY);
    static uint8_t tile[MEGA_BLOCK_SIZE];
    for (auto _ : state) {
        for (int x = 0; x < 16; x++) {
            for (int y = 0; y < 4; y++) {
                // Tile x = 2, y = 1 sits at block 1 + 16 + 2 = 19. The cast comes before the
                // multiplication, so the product is computed as off_t.
                const off_t at = static_cast<off_t>(1 + y * 16 + x) * MEGA_BLOCK_SIZE;
                benchmark::DoNotOptimize(pread(fd, tile, MEGA_BLOCK_SIZE, at));
            }
        }
        benchmark::DoNotOptimize(tile);
    }
    state.SetBytesProcessed(state.iterations() * 64 * MEGA_BLOCK_SIZE);
    close(fd);
}
BENCHMARK(BM_MegaTiles_ours);
BENCHMARK(BM_MegaTiles_pread);

}  // namespace
