// The map compiler's vertex weld of one area's triangles against meshoptimizer's remap, and the
// writing of a rooms grid's render and portal file against the same numbers formatted with
// snprintf into one buffer and written with fwrite.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/lib/Lib.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "game/GameEdit.h"
#include "renderer/Material.h"
#include "renderer/shadows/TriSurf.h"
#include "tests/support/BoxMap.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/DeclRecordDouble.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/GameEditDouble.h"
#include "tests/support/TestCommon.h"
#include "tools/mapcompiler/Dmap.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/MapLoad.h"
#include "tools/mapcompiler/OutputFile.h"

#if VX_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

namespace {

// A floor of 100 x 100 quads: 20,000 triangles whose corners are shared.
vxMapTri* FloorTris() {
    vxMapTri* list = nullptr;
    for (int y = 0; y < 100; y++) {
        for (int x = 0; x < 100; x++) {
            // Shared corners come from the same exact products, so they match bit for bit: the
            // 60,000 triangle corners hold 101 × 101 = 10,201 distinct vertices.
            const vxVec3 c[4] = {vxVec3(x * 16.0f, y * 16.0f, 0), vxVec3(x * 16.0f, (y + 1) * 16.0f, 0),
                                 vxVec3((x + 1) * 16.0f, (y + 1) * 16.0f, 0), vxVec3((x + 1) * 16.0f, y * 16.0f, 0)};
            const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (const auto& corners : tris) {
                vxMapTri* t = NewMapTri();
                for (int i = 0; i < 3; i++) {
                    t->verts[i].position = c[corners[i]];
                    t->verts[i].texCoord.Set(c[corners[i]].x / 64.0f, c[corners[i]].y / 64.0f);
                    t->verts[i].normal = vxVec3(0, 0, 1);
                }
                t->next = list;
                list = t;
            }
        }
    }
    return list;
}

struct triSurfData_t {
    bool started = false;
};

// Both the weld benchmark and ProcWriteWork call this, and either may run first or alone, so the
// flag keeps the initialisation to a single run.
void StartTriSurfs() {
    static triSurfData_t data;
    if (!data.started) {
        R_InitTriSurfData();
        data.started = true;
    }
}

void BM_TriSurfWeld_ours(benchmark::State& state) {
    StartTriSurfs();
    vxMapTri* list = FloorTris();
    for (auto _ : state) {
        triSurf_t* tri = MapTriListToTriSurface(list);
        benchmark::DoNotOptimize(tri->numVerts);
        // Freed in every iteration, so surfaces do not pile up; the input list is reused and
        // released after the loop.
        R_FreeStaticTriSurf(tri);
    }
    ReleaseTriList(list);
    // An item is one input triangle, here and in the peer, which makes the two rates comparable.
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_TriSurfWeld_ours)->Unit(benchmark::kMillisecond);

#if VX_HAVE_MESHOPTIMIZER
void BM_TriSurfWeld_meshopt(benchmark::State& state) {
    vxMapTri* list = FloorTris();
    struct weldVertex_t {
        // Eight floats without padding. The remap compares vertices as raw bytes, so padding with
        // stray values would keep equal corners apart.
        float p[3], st[2], n[3];
    };
    std::vector<weldVertex_t> vertexes;
    for (const vxMapTri* t = list; t; t = t->next) {
        for (const vxDrawVert& v : t->verts) {
            vertexes.push_back({{v.position.x, v.position.y, v.position.z},
                                {v.texCoord.x, v.texCoord.y},
                                {v.normal.x, v.normal.y, v.normal.z}});
        }
    }
    ReleaseTriList(list);
    // Both arrays are sized for the worst case, where no two vertices match.
    std::vector<unsigned int> remap(vertexes.size());
    std::vector<weldVertex_t> welded(vertexes.size());
    for (auto _ : state) {
        // With a null index buffer the vertices are taken in sequence, three to a triangle, so the
        // index count equals the vertex count. The remap table then gives each corner its welded
        // index.
        const size_t unique = meshopt_generateVertexRemap(remap.data(), nullptr, vertexes.size(), vertexes.data(),
                                                          vertexes.size(), sizeof(weldVertex_t));
        meshopt_remapVertexBuffer(welded.data(), vertexes.data(), vertexes.size(), sizeof(weldVertex_t), remap.data());
        benchmark::DoNotOptimize(unique);
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_TriSurfWeld_meshopt)->Unit(benchmark::kMillisecond);
#endif

// Where both sides of the file benchmark write: a file of this process's own, since CI runs
// several benchmark processes at once and the peer's process would write over our file.
const char* ProcBenchPath() {
    // The string is static, so the returned pointer stays valid after the call and the path is the
    // same each time.
    static const std::string path = "/tmp/vx_bench_procwrite_" + std::to_string(getpid()) + ".proc";
    return path.c_str();
}

// The map text from memory; the written file goes to ProcBenchPath() through a host stream.
class vxProcBenchFiles : public vxFileSystemDouble {
public:
    std::string mapText;
    // Only the grid map is served; another path returns -1. A null buffer asks for the size alone.
    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override {
        if (timestamp) {
            *timestamp = 0;
        }
        if (strcmp(relativePath, "maps/grid.map") != 0) {
            return -1;
        }
        if (buffer) {
            // The extra byte holds the terminator, which the returned size leaves out.
            char* block = new char[mapText.size() + 1];
            memcpy(block, mapText.c_str(), mapText.size() + 1);
            *buffer = block;
        }
        return static_cast<int>(mapText.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
    // The caller owns the returned file and hands it back through CloseFile, which deletes it. The
    // relative path is passed on as a name but does not choose where the data goes.
    vxFile* OpenFileWrite(const char* relativePath, const char*) override {
        FILE* handle = fopen(ProcBenchPath(), "wb");
        if (!handle) {
            return nullptr;
        }
        vxFile_Permanent* file = new vxFile_Permanent;
        file->Attach(handle, relativePath, ProcBenchPath(), FILE_MODE_WRITE, 0, false);
        return file;
    }
    // The ".proc" is written whole, as the file system's whole-file write does it.
    int WriteFile(const char*, const void* buffer, int size, const char*) override {
        // Opening with "wb" truncates, so repeated writes replace the file instead of growing it.
        FILE* handle = fopen(ProcBenchPath(), "wb");
        if (!handle) {
            return -1;
        }
        const bool written = fwrite(buffer, 1, static_cast<size_t>(size), handle) == static_cast<size_t>(size);
        // fclose comes first in the condition, so the handle is closed even after a short write.
        // Its result counts too, because buffered data may fail to reach the file only then.
        return fclose(handle) == 0 && written ? size : -1;
    }
    void CloseFile(vxFile* file) override { delete file; }
};

// Every material opaque and solid, each with a record carrying its name.
class vxProcBenchDecls : public vxDeclManagerDouble {
public:
    // The first request for a name builds its entry; later ones return the same pointer, which
    // stays valid as long as this manager lives. The second argument has no effect.
    const vxMaterial* FindMaterial(const char* name, bool) override {
        std::unique_ptr<entry_t>& slot = materials[name];
        if (!slot) {
            slot.reset(new entry_t);
            slot->material.coverage = COVERAGE_OPAQUE;
            slot->material.contentFlags = CONTENTS_SOLID;
            slot->material.surfaceFlags = 0;
            slot->record.reset(new vxDeclRecordDouble(&slot->material, name, DECL_MATERIAL));
        }
        return &slot->material;
    }

private:
    // The record is given the address of the material beside it, so the entry is held by pointer
    // and does not move. Being declared last, the record is destroyed before the material.
    struct entry_t {
        vxMaterial material;
        std::unique_ptr<vxDeclRecordDouble> record;
    };
    std::map<std::string, std::unique_ptr<entry_t>> materials;
};

// One piece of the written text: a literal run, an integer or a value of the number rule.
struct procPiece_t {
    // Selects which of the values below is meaningful; PiecesOf leaves the others empty or zero.
    enum kind_t { TEXT, INT, FLOAT } kind;
    std::string text;
    int i;
    float f;
};

// The global interface pointers are aimed at the members of this object, so it has to outlive all
// use of the compiler; ProcWriteWork keeps it static.
struct procWriteWork_t {
    vxProcBenchFiles files;
    vxProcBenchDecls decls;
    vxGameEditDouble edit;
    std::string written;              // the file of the first write
    std::vector<procPiece_t> pieces;  // the same text as pieces for the peer
    bool ready = false;
};

// Returns an empty string when the file cannot be opened, so a missing file fails the comparison
// with a non-empty reference.
std::string ReadHostFile(const char* path) {
    std::string text;
    FILE* f = fopen(path, "rb");
    if (!f) {
        return text;
    }
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) {
        text.append(buffer, n);
    }
    fclose(f);
    return text;
}

// Splits the file into literal runs, the integers outside tuples and the values inside them.
std::vector<procPiece_t> PiecesOf(const std::string& text) {
    std::vector<procPiece_t> pieces;
    std::string literal;
    bool inTuple = false;
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        // Numbers start only at the beginning of the text or after a space or newline, so digits
        // inside a name stay literal.
        const bool tokenStart = at == 0 || text[at - 1] == ' ' || text[at - 1] == '\n';
        if (tokenStart && (isdigit(static_cast<unsigned char>(c)) || c == '-')) {
            size_t end = at + 1;
            while (end < text.size() && text[end] != ' ' && text[end] != '\n') {
                end++;
            }
            const std::string token = text.substr(at, end - at);
            const bool isInt = token.find('.') == std::string::npos;
            // The peer prints a space after each number, so only tokens followed by one are taken;
            // a number before a newline stays literal, as does a decimal outside a tuple. "( 16
            // 0.5 )" becomes the literal "( ", the values 16 and 0.5, and the literal ")".
            if (end < text.size() && text[end] == ' ' && (inTuple || isInt)) {
                if (!literal.empty()) {
                    pieces.push_back({procPiece_t::TEXT, literal, 0, 0.0f});
                    literal.clear();
                }
                if (inTuple) {
                    pieces.push_back({procPiece_t::FLOAT, "", 0, strtof(token.c_str(), nullptr)});
                } else {
                    pieces.push_back({procPiece_t::INT, "", atoi(token.c_str()), 0.0f});
                }
                // Steps over the space as well, since the peer writes it together with the number.
                at = end + 1;
                continue;
            }
        }
        inTuple = c == '(' ? true : (c == ')' ? false : inTuple);
        literal += c;
        at++;
    }
    // Flushes what follows the last number, without which the rebuilt text would lose its end.
    if (!literal.empty()) {
        pieces.push_back({procPiece_t::TEXT, literal, 0, 0.0f});
    }
    return pieces;
}

// A 1,000-brush rooms grid compiled up to its output.
procWriteWork_t& ProcWriteWork() {
    // Built on the first call and shared by both write benchmarks. They call it ahead of their
    // loops, so loading and compiling are not timed.
    static procWriteWork_t work;
    if (work.ready) {
        return work;
    }
    StartTriSurfs();
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::Init();  // the fast square roots' tables
    // The interfaces and the map text must be in place before LoadDMapFile, which gets the map
    // through them.
    fileSystem = &work.files;
    vxLib::fileSystem = &work.files;
    declManager = &work.decls;
    gameEdit = &work.edit;
    work.files.mapText = vxBoxMapRoomsGrid(1000).Text();
    ResetDmapState();
    // Set after ResetDmapState, so the reset cannot undo these settings.
    vxStr::Copynz(dmapGlobals.mapBaseName, "maps/grid", sizeof(dmapGlobals.mapBaseName));
    dmapGlobals.fragmentSurfaces = true;
    if (!LoadDMapFile("maps/grid", true)) {
        abort();
    }
    for (int e = 0; e < dmapGlobals.numEntities; e++) {
        dmapGlobals.currentEntity = e;
        // Entities without primitives are skipped, and only entity 0 is compiled with true as the
        // second argument.
        if (dmapGlobals.entities[e].primitives && !CompileEntity(&dmapGlobals.entities[e], e == 0)) {
            abort();
        }
    }
    // This first write sets the reference: it is read back, then cut into pieces for the peer.
    WriteOutputFile();
    work.written = ReadHostFile(ProcBenchPath());
    work.pieces = PiecesOf(work.written);
    // Set last, once both the reference and its pieces exist.
    work.ready = true;
    return work;
}

// Every group unwritten again, so the next write does the same work.
void MarkGroupsUnwritten() {
    for (int e = 0; e < dmapGlobals.numEntities; e++) {
        const vxDmapEntity& entity = dmapGlobals.entities[e];
        // The pointer is tested along with the index because an entity may have no area array.
        for (int a = 0; entity.areas && a < entity.numAreas; a++) {
            for (vxOptimizeGroup* g = entity.areas[a].groups; g; g = g->next) {
                g->written = false;
            }
        }
    }
}

void BM_ProcWrite_ours(benchmark::State& state) {
    procWriteWork_t& work = ProcWriteWork();
    for (auto _ : state) {
        // Must precede each write, and is timed with it.
        MarkGroupsUnwritten();
        testCommon.Reset();
        WriteOutputFile();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(work.written.size()));
    // Compares the last file with the first, which would reveal state carried from one write to
    // the next. The check sits outside the timing.
    if (ReadHostFile(ProcBenchPath()) != work.written) {
        state.SkipWithError("the file written again differs from the first");
    }
    // The peer needs only the text and pieces held in memory, so the file can go.
    std::remove(ProcBenchPath());
}
BENCHMARK(BM_ProcWrite_ours)->Unit(benchmark::kMillisecond);

// The same text: literal runs copied, integers with "%i", values by the same rule and
// trimming with snprintf, into one buffer written with fwrite.
void BM_ProcWrite_fwrite(benchmark::State& state) {
    procWriteWork_t& work = ProcWriteWork();
    // Declared outside the loop so its capacity is kept between iterations and the last text is
    // still there for the check.
    std::vector<char> buffer;
    for (auto _ : state) {
        buffer.clear();
        // The longest float printed with ten decimals takes 51 characters, sign included, so 64
        // leaves room for the added space.
        char number[64];
        for (const procPiece_t& piece : work.pieces) {
            int length = 0;
            if (piece.kind == procPiece_t::TEXT) {
                buffer.insert(buffer.end(), piece.text.begin(), piece.text.end());
                continue;
            }
            if (piece.kind == procPiece_t::INT) {
                length = snprintf(number, sizeof(number), "%i ", piece.i);
            } else {
                const float rounded = std::floor(piece.f + 0.5f);
                // Values within 0.001 of a whole number print as integers: 15.9996 rounds to 16,
                // differs by 0.0004 and gives "16 ". A tiny negative such as -0.0004 gives "0 ",
                // without a sign.
                if (std::fabs(piece.f - rounded) < 0.001f) {
                    length = snprintf(number, sizeof(number), "%i ", static_cast<int>(rounded));
                } else {
                    length = snprintf(number, sizeof(number), "%1.10f", static_cast<double>(piece.f));
                    // 0.25 prints as "0.2500000000" and is cut to "0.25". The decimal point stops
                    // the loop before it can reach zeros of the whole part.
                    while (length > 0 && number[length - 1] == '0') {
                        length--;
                    }
                    if (length > 0 && number[length - 1] == '.') {
                        length--;
                    }
                    // The space may overwrite the terminator, which is fine because the append
                    // below goes by length.
                    number[length++] = ' ';
                }
            }
            buffer.insert(buffer.end(), number, number + length);
        }
        FILE* f = fopen(ProcBenchPath(), "wb");
        if (f) {
            fwrite(buffer.data(), 1, buffer.size(), f);
            fclose(f);
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
    // The whole text has to match byte for byte, or the two timings would not describe the same
    // output.
    if (std::string(buffer.begin(), buffer.end()) != work.written) {
        state.SkipWithError("the peer's text differs from the compiler's");
    }
    std::remove(ProcBenchPath());
}
BENCHMARK(BM_ProcWrite_fwrite)->Unit(benchmark::kMillisecond);

}  // namespace
