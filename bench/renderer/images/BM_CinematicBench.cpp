// RoQ decoding against libjpeg-turbo: a generated 640 x 480 stream (codebooks, vector-quantised
// frames mixing codebook cells, 4x4 splits and motion copies) played frame by frame, beside
// decoding a 640 x 480 JPEG of the same picture once a frame. Items are frames.
#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/renderer/BenchStart.h"
#include "framework/files/File.h"
#include "renderer/Cinematic.h"
#include "tests/renderer/images/CinematicRoqWriter.h"
#include "tests/support/FileSystemDouble.h"

namespace {

// Both sizes are multiples of 8, so the picture divides exactly into 80 x 60 = 4800 cells of 8 x
// 8.
const int WIDTH = 640;
const int HEIGHT = 480;
const int FRAMES = 60;

// Writes the size, then the codebooks that the frames refer to, then the frames. The seed is
// fixed, so the stream has the same bytes in each run.
vxRoqBytes MakeStream() {
    vxRoqWriter w(30);
    w.Info(WIDTH, HEIGHT);
    std::vector<std::vector<uint8_t>> cells2, cells4;
    for (int k = 0; k < 256; k++) {
        const uint8_t y = static_cast<uint8_t>(k);
        // Each small cell is four brightness values and two colour values. The casts wrap modulo
        // 256: for k = 250, y + 9 is 259 and is stored as 3.
        cells2.push_back({y, static_cast<uint8_t>(y + 9), static_cast<uint8_t>(y + 17), static_cast<uint8_t>(y + 25),
                          static_cast<uint8_t>(k * 3), static_cast<uint8_t>(255 - k)});
        // A large cell names four small cells by index, again modulo 256, so k = 255 names 255, 0,
        // 15 and 16.
        cells4.push_back({static_cast<uint8_t>(k), static_cast<uint8_t>(k + 1), static_cast<uint8_t>(k + 16),
                          static_cast<uint8_t>(k + 17)});
    }
    w.Codebook(0, cells2, cells4);
    const int cells = (WIDTH / 8) * (HEIGHT / 8);
    unsigned seed = 12345;
    // A linear congruential generator whose unsigned arithmetic wraps by definition. It returns
    // bits 16 to 30 of the seed, a value from 0 to 32767.
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) & 0x7FFF);
    };
    for (int n = 0; n < FRAMES; n++) {
        vxRoqFrame f;
        for (int i = 0; i < cells; i++) {
            const int choice = n == 0 ? 2 : next() % 10;
            if (choice < 5) {
                f.Code(1);  // motion copy, small moves around the mean
                // Each half of the byte comes out as 7, 8 or 9, so the copies stay close to one
                // another.
                f.Byte(0x77 + (next() % 3) * 16 + next() % 3);
            } else if (choice < 8) {
                f.Code(2);
                f.Byte(next());
            } else {
                // A split cell has four quarters, each with its own code. Code 3 splits once more
                // and takes four bytes, the other two take one, so the number of bytes must follow
                // the code just written.
                f.Code(3);
                for (int q = 0; q < 4; q++) {
                    const int sub = 1 + next() % 3;
                    f.Code(sub);
                    if (sub == 3) {
                        for (int k = 0; k < 4; k++) {
                            f.Byte(next());
                        }
                    } else {
                        f.Byte(sub == 1 ? 0x88 : next());
                    }
                }
            }
        }
        // The frame's codes and bytes are gathered in f, which is new for each frame, and go out
        // as one chunk.
        w.Chunk(0x1011, 0, f.data);
    }
    w.End();
    return w.bytes;
}

// Any name opens the same bytes in memory, so no disk access enters the timing. Each open makes a
// new file object, which CloseFile deletes.
class vxBenchFileSystem : public vxFileSystemDouble {
public:
    vxRoqBytes stream;
    vxFile* OpenFileReadDefault(const char* name, bool, const char*) override {
        return new vxFile_Memory(name, reinterpret_cast<const char*>(stream.data()), static_cast<int>(stream.size()));
    }
    void CloseFile(vxFile* f) override { delete f; }
};

vxBenchFileSystem files;

std::unique_ptr<vxCinematic> OpenStream() {
    if (files.stream.empty()) {
        // Built on the first call and kept, so later opens play the same stream.
        files.stream = MakeStream();
    }
    // Must be set before InitFromFile, so that the name is opened through the in-memory file
    // system.
    fileSystem = &files;
    vxCinematic::InitCinematic();
    std::unique_ptr<vxCinematic> cin(vxCinematic::Alloc());
    cin->InitFromFile("bench.roq", true);
    return cin;
}

void BM_RoqDecode_ours(benchmark::State& state) {
    // Declared before the cinematic, so it is destroyed after it; MakeJpeg keeps the same order.
    const vxBenchGlobalsScope scope;
    std::unique_ptr<vxCinematic> cin = OpenStream();
    int time = 0;
    int frames = 0;
    for (auto _ : state) {
        // 34 ms a call asks for about one new frame at 30 frames a second.
        time += 34;
        const vxCinematicFrame f = cin->ImageForTime(time);
        benchmark::DoNotOptimize(f.image);
        frames++;
    }
    // Counts calls to ImageForTime, one for each iteration.
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_RoqDecode_ours);

// The stream's first picture as a JPEG, as a per-frame JPEG video would store it.
std::vector<unsigned char> MakeJpeg() {
    const vxBenchGlobalsScope scope;
    std::unique_ptr<vxCinematic> cin = OpenStream();
    const vxCinematicFrame f = cin->ImageForTime(0);
    std::vector<unsigned char> rgb(static_cast<size_t>(WIDTH) * HEIGHT * 3);
    for (int i = 0; i < WIDTH * HEIGHT; i++) {
        // The decoded picture has four bytes a pixel and the JPEG input three, so the fourth is
        // left behind.
        memcpy(&rgb[i * 3], f.image + i * 4, 3);
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    // A null buffer with size 0 makes libjpeg allocate the output itself and grow it as needed.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = WIDTH;
    cinfo.image_height = HEIGHT;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first. The quality comes
    // after, or the defaults would overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 75, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg advances next_scanline as it takes each row, so it serves as both the loop
        // counter and the row offset.
        JSAMPROW row = &rgb[static_cast<size_t>(cinfo.next_scanline) * WIDTH * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The buffer pointer and size are final only after jpeg_finish_compress. The bytes are copied
    // out before the library's buffer is freed.
    std::vector<unsigned char> jpeg(out, out + size);
    jpeg_destroy_compress(&cinfo);
    free(out);
    return jpeg;
}

void BM_RoqDecode_libjpeg(benchmark::State& state) {
    // The picture is encoded before the loop, so just the decoding is timed.
    const std::vector<unsigned char> jpeg = MakeJpeg();
    std::vector<unsigned char> rgb(static_cast<size_t>(WIDTH) * HEIGHT * 3);
    int frames = 0;
    for (auto _ : state) {
        // The decoder is created and destroyed in each iteration, so its set-up is part of the
        // cost of a frame.
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&cinfo, TRUE);
        // The fastest settings, as the player uses for its JPEG frames.
        cinfo.dct_method = JDCT_IFAST;
        // Reading the header resets these choices to their defaults, so they are set after it and
        // before decompression starts.
        cinfo.do_fancy_upsampling = FALSE;
        cinfo.dither_mode = JDITHER_NONE;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            // Rows go straight to their place in one buffer that is reused for each frame, so no
            // allocation of it is timed.
            JSAMPROW row = &rgb[static_cast<size_t>(cinfo.output_scanline) * WIDTH * 3];
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(rgb.data());
        frames++;
    }
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_RoqDecode_libjpeg);

}  // namespace
