// "exportFont" of DejaVu Sans at its three sizes into 1024-wide textures, beside FreeType alone
// loading and rendering the same glyphs at the same sizes: what the packing, the coverage
// images and the file writing add to the rasterising.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "renderer/world/FontExport.h"
#include "tests/support/FileSystemDouble.h"

namespace {

// Times R_ExportFont against bare FreeType calls on the same font bytes. FontBytes() reads the
// file once and both sides work from that copy, so reading the disk is not part of the loops.
// ExportFiles stands in for the global file system during the export benchmark, serving the font
// from memory and discarding output.
const char* const DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

const std::string& FontBytes() {
    // Runs once, on the first call. A font that cannot be opened leaves the string empty, which
    // both benchmarks test before their loops.
    static const std::string bytes = [] {
        std::ifstream in(DEJAVU, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

// Hands out the font and drops whatever is written.
class ExportFiles : public vxFileSystemDouble {
public:
    // Ignores the name and answers every read with the font. A null buffer asks for the size only.
    int ReadFile(const char*, void** buffer, int* timestamp) override {
        const std::string& font = FontBytes();
        if (timestamp) {
            *timestamp = 0;
        }
        if (buffer) {
            // The caller gets its own copy and must return it through FreeFile, whose delete[]
            // matches this new[].
            char* copy = new char[font.size()];
            memcpy(copy, font.data(), font.size());
            *buffer = copy;
        }
        return static_cast<int>(font.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
    // Reports the full size as written, so the caller sees a success.
    int WriteFile(const char*, const void*, int size, const char*) override { return size; }
    // The caller owns the memory file until CloseFile deletes it.
    vxFile* OpenFileWrite(const char* name, const char*) override { return new vxFile_Memory(name); }
    void CloseFile(vxFile* f) override { delete f; }
};

void BM_FontExport_ours(benchmark::State& state) {
    if (FontBytes().empty()) {
        state.SkipWithError("DejaVuSans.ttf missing");
        return;
    }
    ExportFiles files;
    vxFileSystem* saved = fileSystem;
    // The double is a local object, so the old pointer must be put back before returning. The
    // missing-font return comes earlier and leaves the global untouched.
    fileSystem = &files;
    for (auto _ : state) {
        benchmark::DoNotOptimize(R_ExportFont("fonts/DejaVuSans.ttf", nullptr, "english", 1024));
    }
    fileSystem = saved;
}
BENCHMARK(BM_FontExport_ours)->Unit(benchmark::kMillisecond);

void BM_FontExport_freetype(benchmark::State& state) {
    const std::string& font = FontBytes();
    if (font.empty()) {
        state.SkipWithError("DejaVuSans.ttf missing");
        return;
    }
    for (auto _ : state) {
        FT_Library library;
        FT_Init_FreeType(&library);
        size_t ink = 0;
        for (int size : {12, 24, 48}) {
            FT_Face face;
            // FreeType reads from this memory without copying it, so the bytes must outlive the
            // face; the static string does.
            FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(font.data()),
                               static_cast<FT_Long>(font.size()), 0, &face);
            FT_Select_Charmap(face, FT_ENCODING_UNICODE);
            // Sizes are in 64ths of a point: 12 becomes 768. At 72 dpi a point is one pixel, so
            // this gives 12 pixels.
            FT_Set_Char_Size(face, size << 6, size << 6, 72, 72);
            FT_UInt index = 0;
            // Walks the mapped characters, with index 0 marking the end. A glyph reached from
            // several codes is rendered for each.
            for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0;
                 code = FT_Get_Next_Char(face, code, &index)) {
                if (FT_Load_Glyph(face, index, 0) == 0 && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
                    // Gives the rendering a result that is used after the loop.
                    ink += face->glyph->bitmap.rows;
                }
            }
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
        benchmark::DoNotOptimize(ink);
    }
}
BENCHMARK(BM_FontExport_freetype)->Unit(benchmark::kMillisecond);

}  // namespace
