// The Collada and Maya ASCII loads: a generated Collada document of 100k triangles with
// positions, normals and texture coordinates (about 20 MB) beside libxml2's text reader
// converting every number of every text node with strtof, and a generated Maya ASCII mesh of
// 200k triangles with normals, every fourth edge hard, under two transforms, beside
// tinyobjloader reading the same mesh as OBJ text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#ifdef VX_HAVE_TINYOBJ
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>
#pragma GCC diagnostic pop
#endif

#include "core/lib/Lib.h"
#include "framework/Common.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/TestCommon.h"
#include "tools/importers/ColladaParser.h"
#include "tools/importers/MayaReader.h"
// After the engine's headers: libxml2 defines a macro of the same name as a member of vxStr.
#ifdef VX_HAVE_LIBXML2
#include <libxml/xmlreader.h>
#endif

namespace {

// Times the loading of Collada and Maya ASCII scenes from generated text, beside libxml2 and
// tinyobjloader when those are built in. StartScenes sets the engine's common pointers and comes
// first in each of our benchmarks. The Collada loader takes a file name, so its benchmark swaps an
// in-memory file system into the global pointer for the length of the run. The Maya parser takes
// the text itself and reports failure by throwing. The byte rates are each taken over the text
// that the benchmark reads, so Maya and OBJ rates rest on texts of different length.
void StartScenes() {
    common = &testCommon;
    vxLib::common = &testCommon;
}

const int DAE_TRIANGLES = 100000;

// Appends count numbers, each followed by a space, in a ramp that starts again after 1,000 values.
// A scale of 0.0123 runs from -3.0000 to 999 * 0.0123 - 3 = 9.2877.
void AppendNumbers(std::string& text, int count, double scale) {
    char number[32];
    for (int i = 0; i < count; i++) {
        snprintf(number, sizeof(number), "%.4f ", (i % 1000) * scale - 3.0);
        text += number;
    }
}

// Every corner its own position, normal and texture coordinate.
const std::string& DaeText() {
    static std::string text;
    if (!text.empty()) {
        return text;
    }
    // 300,000 corners. As no data is shared between them, this is also the number of positions, of
    // normals and of texture coordinates.
    const int corners = DAE_TRIANGLES * 3;
    text.reserve(32u << 20);
    text += "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\"><library_geometries><geometry id=\"g\"><mesh>\n";
    const char* const names[3] = {"pos", "nor", "uv"};
    for (int s = 0; s < 3; s++) {
        // Texture coordinates have two numbers a corner, the other sources three.
        const int stride = s == 2 ? 2 : 3;
        // The array's count is in single numbers, 900,000 for positions, while the accessor's
        // count below is in corners, 300,000.
        text += "<source id=\"" + std::string(names[s]) + "\"><float_array id=\"" + names[s] + "-a\" count=\"" +
                std::to_string(corners * stride) + "\">";
        AppendNumbers(text, corners * stride, s == 1 ? 0.002 : 0.0123);
        // The accessor finds its array by id, "#pos-a" for "pos-a", so both must be built from the
        // same name.
        text += "</float_array><technique_common><accessor source=\"#" + std::string(names[s]) + "-a\" count=\"" +
                std::to_string(corners) + "\" stride=\"" + std::to_string(stride) + "\">";
        text += stride == 2 ? "<param name=\"S\" type=\"float\"/><param name=\"T\" type=\"float\"/>"
                            : "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
                              "<param name=\"Z\" type=\"float\"/>";
        text += "</accessor></technique_common></source>\n";
    }
    // The triangles reach the positions in two steps: their VERTEX input names "v", and "v" names
    // the source "pos".
    text += "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>\n";
    text += "<triangles count=\"" + std::to_string(DAE_TRIANGLES) +
            "\"><input semantic=\"VERTEX\" source=\"#v\" "
            "offset=\"0\"/><input semantic=\"NORMAL\" source=\"#nor\" offset=\"1\"/><input semantic=\"TEXCOORD\" "
            "source=\"#uv\" offset=\"2\"/><p>";
    // One index for each of the three input offsets, all equal here: corner 5 is written as "5 5
    // 5".
    for (int i = 0; i < corners; i++) {
        const std::string index = std::to_string(i);
        text += index + " " + index + " " + index + " ";
    }
    text +=
        "</p></triangles></mesh></geometry></library_geometries>\n<library_visual_scenes><visual_scene "
        "id=\"s\"><node id=\"n\"><instance_geometry url=\"#g\"/></node></visual_scene></library_visual_scenes>"
        "<scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>\n";
    return text;
}

void BM_ColladaLoad_ours(benchmark::State& state) {
    StartScenes();
    vxMemoryFiles files;
    files.files["bench.dae"] = DaeText();
    // The loader opens its file through this global, so the old pointer is kept and put back after
    // the loop.
    vxFileSystem* saved = fileSystem;
    fileSystem = &files;
    for (auto _ : state) {
        ColladaParser* dae = LoadColladaFile("bench.dae");
        // The null test comes first, so the library is looked at only when there is a parser. The
        // document holds a single geometry, so another count means it was misread.
        if (!dae || dae->meshLibrary.Num() != 1) {
            state.SkipWithError("the generated document did not load");
            // Leaves by break and not by return: files dies with this function, and a return would
            // leave the global pointing at it.
            break;
        }
        benchmark::DoNotOptimize(dae);
        // The parser belongs to the caller, and deleting it is part of the timed pass.
        delete dae;
    }
    fileSystem = saved;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(DaeText().size()));
}
BENCHMARK(BM_ColladaLoad_ours)->Unit(benchmark::kMillisecond);

#ifdef VX_HAVE_LIBXML2
void BM_ColladaLoad_libxml2(benchmark::State& state) {
    const std::string& text = DaeText();
    for (auto _ : state) {
        xmlTextReaderPtr reader =
            xmlReaderForMemory(text.data(), static_cast<int>(text.size()), "bench.dae", nullptr, 0);
        double sum = 0.0;
        // Read gives 1 for a node, 0 at the end and -1 on an error, so both of the last two end
        // the walk.
        while (xmlTextReaderRead(reader) == 1) {
            // The number arrays and the index list are text nodes. Numbers in attributes, such as
            // the counts, are passed over.
            if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_TEXT) {
                continue;
            }
            // The text belongs to the reader and holds until the next read, so it must be used up
            // within this turn of the loop.
            const char* at = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader));
            char* end = nullptr;
            // strtof skips leading spaces and moves end past each number. When nothing is left to
            // convert, end stays equal to at and the loop stops.
            for (float value = strtof(at, &end); end != at; value = strtof(at, &end)) {
                sum += value;
                at = end;
            }
        }
        xmlFreeTextReader(reader);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ColladaLoad_libxml2)->Unit(benchmark::kMillisecond);
#endif

const int MA_SIDE = 317;  // 316 x 316 cells of two triangles: about 200k triangles

// A grid mesh: each triangle has three edges of its own, every fourth of them hard, and a
// normal for every corner; two transforms above it. Writes the same mesh as OBJ text too.
void MayaScene(std::string* ma, std::string* obj) {
    // One cell fewer than points each way: 316 * 316 * 2 makes 199,712 triangles and, at three
    // each, 599,136 edges.
    const int cells = MA_SIDE - 1;
    const int triangles = cells * cells * 2;
    char line[128];
    ma->reserve(48u << 20);
    obj->reserve(32u << 20);
    *ma += "createNode transform -n \"top\";\n\tsetAttr \".t\" -type \"double3\" 1 2 3;\n";
    *ma += "createNode transform -n \"mid\" -p \"top\";\n\tsetAttr \".r\" -type \"double3\" 0 45 0;\n";
    *ma += "createNode mesh -n \"gridShape\" -p \"mid\";\n";
    // Maya's ranges include their last index, so 100,489 points are written as [0:100488].
    snprintf(line, sizeof(line), "\tsetAttr -s %d \".vt[0:%d]\"", MA_SIDE * MA_SIDE, MA_SIDE * MA_SIDE - 1);
    *ma += line;
    for (int y = 0; y < MA_SIDE; y++) {
        for (int x = 0; x < MA_SIDE; x++) {
            // The height cycles through 0.0 to 0.9: x = 2, y = 1 gives 17 % 10 * 0.1 = 0.700. The
            // OBJ line below must use the same expression, or the two texts stop being the same
            // mesh.
            snprintf(line, sizeof(line), " %d %d %.3f", x, y, ((x * 7 + y * 3) % 10) * 0.1);
            *ma += line;
            snprintf(line, sizeof(line), "v %d %d %.3f\n", x, y, ((x * 7 + y * 3) % 10) * 0.1);
            *obj += line;
        }
    }
    *ma += ";\n";
    // The three attributes are filled side by side in one pass over the triangles, and then
    // appended one after the other.
    std::string edges, faces, normals;
    snprintf(line, sizeof(line), "\tsetAttr -s %d \".ed[0:%d]\"", triangles * 3, triangles * 3 - 1);
    edges = line;
    snprintf(line, sizeof(line), "\tsetAttr -s %d \".n[0:%d]\" -type \"float3\"", triangles * 3, triangles * 3 - 1);
    normals = line;
    snprintf(line, sizeof(line), "\tsetAttr -s %d \".fc[0:%d]\" -type \"polyFaces\"", triangles, triangles - 1);
    faces = line;
    int edge = 0;
    for (int y = 0; y < cells; y++) {
        for (int x = 0; x < cells; x++) {
            // a and b are neighbours in a row, and c and d lie one row on. The first cell has 0,
            // 1, 317 and 318, with the diagonal from a to d in both triangles.
            const int a = y * MA_SIDE + x, b = a + 1, c = a + MA_SIDE, d = c + 1;
            const int tris[2][3] = {{a, b, d}, {a, d, c}};
            for (const auto& t : tris) {
                // A Maya face lists edges, not vertices. Triangle 0 has edges 0, 1, 2 and triangle
                // 1 has 3, 4, 5; as none is shared, none has to be walked backwards, which a
                // negative number would say.
                snprintf(line, sizeof(line), " f 3 %d %d %d", edge, edge + 1, edge + 2);
                faces += line;
                // edge runs on across all triangles and must advance exactly three times in each
                // to match the face line just written.
                for (int k = 0; k < 3; k++, edge++) {
                    // The start and end vertex, then 1 for edges 0, 4, 8 and so on, 0 for the
                    // others. The modulo closes the triangle: 0, 1, 318 gives 0-1, 1-318 and
                    // 318-0.
                    snprintf(line, sizeof(line), " %d %d %d", t[k], t[(k + 1) % 3], edge % 4 == 0 ? 1 : 0);
                    edges += line;
                    // One entry a corner, all equal; 0.8 and 0.6 make unit length.
                    normals += " 0 0.8 0.6";
                }
                // OBJ counts from 1, hence the + 1: the first triangle is "f 1//1 2//1 319//1".
                // All corners share normal 1, the single "vn" line after the faces.
                snprintf(line, sizeof(line), "f %d//1 %d//1 %d//1\n", t[0] + 1, t[1] + 1, t[2] + 1);
                *obj += line;
            }
        }
    }
    *obj += "vn 0 0.8 0.6\n";
    *ma += edges + ";\n" + normals + ";\n" + faces + ";\n";
}

const std::string& MaText() {
    static std::string ma, obj;
    if (ma.empty()) {
        MayaScene(&ma, &obj);
    }
    return ma;
}

void BM_MayaLoad_ours(benchmark::State& state) {
    StartScenes();
    const std::string& text = MaText();
    for (auto _ : state) {
        // Declared outside the try block, so that the model can still be used and freed after it.
        vxMayaModel* model = nullptr;
        try {
            model = ParseMayaText(text.c_str(), static_cast<int>(text.size()), "bench.ma");
        } catch (vxException& e) {
            // The parser's exception is turned into a skipped benchmark with the parser's own
            // message, and doesn't end the whole program.
            state.SkipWithError(e.error);
            break;
        }
        benchmark::DoNotOptimize(model);
        FreeMayaModel(model);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_MayaLoad_ours)->Unit(benchmark::kMillisecond);

// 200,000 named nodes: 100,000 one-vertex meshes, each under a shading group of its own that a
// connection names it into.
const int MA_NAMED_MESHES = 100000;

const std::string& MaNamedText() {
    static std::string text;
    if (text.empty()) {
        char line[160];
        for (int i = 0; i < MA_NAMED_MESHES; i++) {
            // Mesh i is a lone vertex at (i, 0, 1), followed by the shading group meant for it.
            snprintf(line, sizeof(line),
                     "createNode mesh -n \"shape%d\";\n\tsetAttr -s 1 \".vt[0]\" %d 0 1;\n"
                     "createNode shadingEngine -n \"group%d\";\n",
                     i, i, i);
            text += line;
        }
        // The connections come after all of the nodes, so each name is looked up with 200,000
        // nodes already present; a search through them one by one would show up in the time.
        for (int i = 0; i < MA_NAMED_MESHES; i++) {
            snprintf(line, sizeof(line), "connectAttr \"shape%d.iog\" \"group%d.dsm\" -na;\n", i, i);
            text += line;
        }
    }
    return text;
}

void BM_MayaNamedNodes_ours(benchmark::State& state) {
    StartScenes();
    const std::string& text = MaNamedText();
    for (auto _ : state) {
        vxMayaModel* model = nullptr;
        try {
            model = ParseMayaText(text.c_str(), static_cast<int>(text.size()), "named.ma");
        } catch (vxException& e) {
            state.SkipWithError(e.error);
            break;
        }
        // The count is tested first, which makes the index of the last mesh valid. A group name on
        // that last mesh shows that the final connection was applied.
        if (model->meshes.Num() != MA_NAMED_MESHES ||
            strcmp(model->meshes[MA_NAMED_MESHES - 1]->shadingGroup, "") == 0) {
            state.SkipWithError("the named meshes did not take their groups");
            // The break passes over the call below, so the model has to be freed here.
            FreeMayaModel(model);
            break;
        }
        FreeMayaModel(model);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_MayaNamedNodes_ours)->Unit(benchmark::kMillisecond);

#ifdef VX_HAVE_TINYOBJ
void BM_MayaLoad_tinyobj(benchmark::State& state) {
    // MayaScene writes both texts at once, so the Maya text is made here as well; the peer reads
    // obj.
    std::string ma, obj;
    MayaScene(&ma, &obj);
    for (auto _ : state) {
        // The stream makes its own copy of the text in each pass, and that copy is part of the
        // measured time.
        std::istringstream in(obj);
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &in)) {
            state.SkipWithError("tinyobjloader refused the mesh");
            break;
        }
        // Uses the vertex array as the result to keep, so that the load can't be dropped as
        // unused.
        benchmark::DoNotOptimize(attrib.vertices.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(obj.size()));
}
BENCHMARK(BM_MayaLoad_tinyobj)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
