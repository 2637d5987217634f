// Image file reading: our TGA (plain and run-length), BMP, PNG (libpng) and JPG (stb_image)
// readers through R_LoadImageFile against stb_image and libjpeg-turbo decoding the same bytes
// from memory into RGBA. Files are 512 by 512, made in memory once; the file system hands the
// readers the bytes without a copy, as the peers get them.
#include <benchmark/benchmark.h>

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <stb_image.h>

#include "bench/renderer/BenchStart.h"
#include "core/lib/Lib.h"
#include "framework/Common.h"
#include "framework/files/File.h"
#include "renderer/images/ImageFiles.h"
#include "renderer/world/RenderCommon.h"
#include "tests/support/FileSystemDouble.h"

namespace {

// Builds one synthetic picture in five encoded forms and times how fast each is turned back into
// pixels. The Make functions draw the picture through Texel and return the file bytes, which Files
// stores once for the process. LoadOurs installs that store as the global fileSystem and goes
// through R_LoadImageFile, while LoadStb and the libjpeg-turbo benchmark take the bytes straight
// from it. Rates count encoded bytes, so they compare readers of one file rather than one format
// with another.
typedef std::vector<unsigned char> vxBytes;

const int EDGE = 512;

// A texture-like picture: flat tiles with a thin grout grid and a little grain, so run-length
// coding finds runs and the PNG filters have work.
void Texel(int x, int y, unsigned char out[4]) {
    // Grout covers the first two texels of each 64-texel cell in both directions.
    const bool grout = (x % 64) < 2 || (y % 64) < 2;
    const int tile = ((x / 64) + (y / 64)) % 3;
    const int grain = ((x * 7919 + y * 104729) >> 3) % 5;
    // Grain, 0 to 4, is added to red only and only where x has bit 16 set, so columns alternate
    // between flat stretches of 16 and grainy ones. The largest value is 120 + 60 + 4 = 184, which
    // fits a byte.
    out[0] = static_cast<unsigned char>(grout ? 40 : 120 + tile * 30 + ((x & 16) ? grain : 0));
    out[1] = static_cast<unsigned char>(grout ? 40 : 90 + tile * 20);
    out[2] = static_cast<unsigned char>(grout ? 44 : 70 + tile * 10);
    out[3] = 255;
}

// Low byte first, as TGA and BMP store their numbers: 512 becomes 0x00 0x02.
void Put16(vxBytes& b, int v) {
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

vxBytes MakeTGA(bool runLength) {
    // The twelve bytes before the width: id length, colour map type, image type, colour map
    // description and origin. Type 10 is run-length true colour and 2 is plain.
    vxBytes b = {0, 0, static_cast<unsigned char>(runLength ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(b, EDGE);
    Put16(b, EDGE);
    b.push_back(24);
    b.push_back(0);
    std::vector<unsigned char> texels;
    // The zero descriptor byte above means the bottom row is stored first, so rows are written
    // from the last to the first.
    for (int y = EDGE - 1; y >= 0; y--) {
        for (int x = 0; x < EDGE; x++) {
            unsigned char t[4];
            Texel(x, y, t);
            // TGA stores blue, green, red.
            texels.insert(texels.end(), {t[2], t[1], t[0]});
        }
    }
    if (!runLength) {
        b.insert(b.end(), texels.begin(), texels.end());
        return b;
    }
    const size_t count = texels.size() / 3;
    auto same = [&](size_t i, size_t j) { return memcmp(&texels[i * 3], &texels[j * 3], 3) == 0; };
    for (size_t i = 0; i < count;) {
        size_t run = 1;
        // A packet's count field has seven bits and holds the length less one, so a run ends at
        // 128 texels and a longer one continues in the next packet. Row ends play no part in the
        // scan.
        while (i + run < count && run < 128 && same(i, i + run)) {
            run++;
        }
        if (run > 1) {
            // A run of 2 gives 0x81 and a run of 128 gives 0xFF.
            b.push_back(static_cast<unsigned char>(0x80 | (run - 1)));
            b.insert(b.end(), &texels[i * 3], &texels[i * 3] + 3);
            i += run;
            continue;
        }
        size_t raw = 1;
        // Raw texels are gathered until the next two are equal, since those start a run. For A B C
        // C the packet takes A and B and stops at the first C. The bound is tested before same
        // looks one texel ahead, and the very last texel may join the raw packet.
        while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1))) {
            raw++;
        }
        b.push_back(static_cast<unsigned char>(raw - 1));
        b.insert(b.end(), &texels[i * 3], &texels[(i + raw) * 3]);
        i += raw;
    }
    return b;
}

vxBytes MakeBMP() {
    // BMP rows are padded to a multiple of four bytes. 512 * 3 = 1536 already is one, so no
    // padding is written; another EDGE could need it.
    const int stride = EDGE * 3;
    // 54 is the 14-byte file header plus the 40-byte info header, and also the offset at which the
    // texels start.
    const int size = 54 + stride * EDGE;
    vxBytes b = {'B', 'M'};
    auto put32 = [&](uint32_t v) {
        Put16(b, static_cast<int>(v & 0xFFFF));
        Put16(b, static_cast<int>(v >> 16));
    };
    put32(static_cast<uint32_t>(size));
    put32(0);
    put32(54);
    put32(40);
    put32(EDGE);
    // A positive height means the bottom row comes first, which the loop below follows.
    put32(EDGE);
    Put16(b, 1);
    Put16(b, 24);
    // The remaining info header fields, from compression to the count of important colours. Zero
    // stands for uncompressed data without a palette.
    for (int i = 0; i < 6; i++) {
        put32(0);
    }
    for (int y = EDGE - 1; y >= 0; y--) {
        for (int x = 0; x < EDGE; x++) {
            unsigned char t[4];
            Texel(x, y, t);
            b.insert(b.end(), {t[2], t[1], t[0]});
        }
    }
    return b;
}

// libpng calls this with each piece of output. The io pointer is the vector that MakePNG passed to
// png_set_write_fn.
void AppendPNG(png_structp png, png_bytep data, png_size_t length) {
    vxBytes* out = static_cast<vxBytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is held back between writes, so there is nothing to flush.
void FlushPNG(png_structp) {}

vxBytes MakePNG() {
    vxBytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where the structures are released and an empty
    // file is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendPNG, FlushPNG);
    png_set_IHDR(png, info, EDGE, EDGE, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(EDGE * 4);
    for (int y = 0; y < EDGE; y++) {
        for (int x = 0; x < EDGE; x++) {
            Texel(x, y, &row[x * 4]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

vxBytes MakeJPG() {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer and may replace it as the output grows, so buffer and size are
    // final only after jpeg_finish_compress. The memory then belongs to the caller, hence the copy
    // and the free at the end.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = EDGE;
    cinfo.image_height = EDGE;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(EDGE * 3);
    // jpeg_write_scanlines advances next_scanline, which drives the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < EDGE; x++) {
            unsigned char t[4];
            Texel(x, static_cast<int>(cinfo.next_scanline), t);
            memcpy(&row[x * 3], t, 3);
        }
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&cinfo, &rowPointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    vxBytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

// The files by name; ReadFile hands out the stored bytes themselves.
class vxBenchFileSystem : public vxFileSystemDouble {
public:
    std::map<std::string, vxBytes> files;

    // Either pointer may be null, which turns the call into a query for size or time. An unknown
    // name gives -1 as the length, -1 as the time and a null buffer.
    int ReadFile(const char* name, void** buffer, int* timestamp) override {
        auto it = files.find(name);
        if (timestamp) {
            *timestamp = it == files.end() ? -1 : 1;
        }
        if (buffer) {
            *buffer = it == files.end() ? nullptr : it->second.data();
        }
        return it == files.end() ? -1 : static_cast<int>(it->second.size());
    }
    // The buffers belong to the map and are used again by later reads, so they must not be
    // released.
    void FreeFile(void*) override {}
    vxFile* OpenFileReadDefault(const char* name, bool, const char*) override {
        auto it = files.find(name);
        if (it == files.end()) {
            return nullptr;
        }
        return new vxFile_Memory(name, reinterpret_cast<const char*>(it->second.data()),
                                 static_cast<int>(it->second.size()));
    }
};

vxBenchFileSystem& Files() {
    static vxBenchFileSystem files;
    static bool made = false;
    if (!made) {
        made = true;
        files.files["plain.tga"] = MakeTGA(false);
        files.files["runs.tga"] = MakeTGA(true);
        files.files["image.bmp"] = MakeBMP();
        files.files["image.png"] = MakePNG();
        files.files["image.jpg"] = MakeJPG();
    }
    return files;
}

void LoadOurs(benchmark::State& state, const char* name) {
    // Stands before the assignment to fileSystem, because it puts the globals back when the
    // function ends.
    const vxBenchGlobalsScope scope;
    vxBenchFileSystem& files = Files();
    fileSystem = &files;
    // The name has to be one stored by Files; operator[] would add an empty entry for another.
    const size_t bytes = files.files[name].size();
    for (auto _ : state) {
        byte* pic = nullptr;
        int width = 0;
        int height = 0;
        R_LoadImageFile(name, &pic, &width, &height, nullptr, false);
        if (!pic || width != EDGE) {
            state.SkipWithError("our reader failed");
            return;
        }
        benchmark::DoNotOptimize(pic[width * height * 4 - 1]);
        R_StaticFree(pic);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void LoadStb(benchmark::State& state, const char* name) {
    const vxBytes& file = Files().files[name];
    for (auto _ : state) {
        int width = 0;
        int height = 0;
        int components = 0;
        unsigned char* pic =
            stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &components, 4);
        if (!pic || width != EDGE) {
            state.SkipWithError("stb_image failed");
            return;
        }
        benchmark::DoNotOptimize(pic[width * height * 4 - 1]);
        stbi_image_free(pic);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

void BM_LoadTGAPlain_ours(benchmark::State& state) { LoadOurs(state, "plain.tga"); }
void BM_LoadTGAPlain_stb(benchmark::State& state) { LoadStb(state, "plain.tga"); }
void BM_LoadTGARunLength_ours(benchmark::State& state) { LoadOurs(state, "runs.tga"); }
void BM_LoadTGARunLength_stb(benchmark::State& state) { LoadStb(state, "runs.tga"); }
void BM_LoadBMP_ours(benchmark::State& state) { LoadOurs(state, "image.bmp"); }
void BM_LoadBMP_stb(benchmark::State& state) { LoadStb(state, "image.bmp"); }
void BM_LoadPNG_ours(benchmark::State& state) { LoadOurs(state, "image.png"); }
void BM_LoadPNG_stb(benchmark::State& state) { LoadStb(state, "image.png"); }
void BM_LoadJPG_ours(benchmark::State& state) { LoadOurs(state, "image.jpg"); }
void BM_LoadJPG_stb(benchmark::State& state) { LoadStb(state, "image.jpg"); }

void BM_LoadJPG_libjpegturbo(benchmark::State& state) {
    const vxBytes& file = Files().files["image.jpg"];
    // One buffer serves all iterations, whereas the other two JPG benchmarks free a picture each
    // time round.
    std::vector<unsigned char> pic(EDGE * EDGE * 4);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr jerr;
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&cinfo, TRUE);
        // Set after jpeg_read_header, which fills in default output settings, and before
        // jpeg_start_decompress, which uses them. This libjpeg-turbo colour space writes four
        // bytes per pixel directly.
        cinfo.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            // output_scanline moves on with each row read, so the pointer steps 2048 bytes at a
            // time through pic.
            JSAMPROW row = &pic[cinfo.output_scanline * EDGE * 4];
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pic.back());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

BENCHMARK(BM_LoadTGAPlain_ours);
BENCHMARK(BM_LoadTGAPlain_stb);
BENCHMARK(BM_LoadTGARunLength_ours);
BENCHMARK(BM_LoadTGARunLength_stb);
BENCHMARK(BM_LoadBMP_ours);
BENCHMARK(BM_LoadBMP_stb);
BENCHMARK(BM_LoadPNG_ours);
BENCHMARK(BM_LoadPNG_stb);
BENCHMARK(BM_LoadJPG_ours);
BENCHMARK(BM_LoadJPG_stb);
BENCHMARK(BM_LoadJPG_libjpegturbo);

}  // namespace
