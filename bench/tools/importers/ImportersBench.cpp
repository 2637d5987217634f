// The model importers' loads: a generated ASE text of 100k faces with normals and texture faces
// (about 20 MB) beside a white-space tokenizer converting every number with fast_float, and a
// generated LightWave object of 1M triangles with a "TXUV" map beside OpenMesh reading the same
// mesh from its binary ".om" file.
#include <benchmark/benchmark.h>

#ifdef VX_HAVE_OPENMESH
#include <OpenMesh/Core/IO/MeshIO.hh>
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#endif
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>
#ifdef VX_HAVE_FAST_FLOAT
#include <fast_float/fast_float.h>
#endif

#include "core/lib/Lib.h"
#include "framework/Common.h"
#include "tests/support/TestCommon.h"
#include "tools/importers/AseModel.h"
#include "tools/importers/LwoObject.h"

namespace {

// Times the ASE and LightWave importers on models generated in memory, beside peers that are built
// in when their libraries are present. StartCommon points the engine's two common pointers at the
// test object, and both of our benchmarks call it before they load. The generators keep their
// result in a static and are called ahead of the timed loop. The ASE peer reads the very same
// text, while the OpenMesh peer reads a file in /tmp that is written once from the same grid and
// removed at the end of the program. The OpenMesh benchmark reports time alone; the others add a
// byte rate.
void StartCommon() {
    common = &testCommon;
    vxLib::common = &testCommon;
}

const int ASE_FACES = 100000;
const int ASE_VERTEXES = 50000;

// One object: a strip of vertices, each face three neighbours, with texture faces and normals.
const std::string& AseText() {
    static std::string text;
    if (!text.empty()) {
        return text;
    }
    char line[256];
    // Reserves 24 MiB before the appends, so the string has to regrow and copy itself less often.
    text.reserve(24u << 20);
    text += "*COMMENT \"bench\"\n*GEOMOBJECT {\n\t*NODE_NAME \"strip\"\n\t*NODE_TM {\n";
    // Identity rows and a zero translation: the node's matrix leaves the vertices where they are.
    text += "\t\t*TM_ROW0 1.0000 0.0000 0.0000\n\t\t*TM_ROW1 0.0000 1.0000 0.0000\n";
    text += "\t\t*TM_ROW2 0.0000 0.0000 1.0000\n\t\t*TM_ROW3 0.0000 0.0000 0.0000\n\t}\n\t*MESH {\n";
    snprintf(line, sizeof(line), "\t\t*MESH_NUMVERTEX %d\n\t\t*MESH_NUMFACES %d\n\t\t*MESH_VERTEX_LIST {\n",
             ASE_VERTEXES, ASE_FACES);
    text += line;
    for (int i = 0; i < ASE_VERTEXES; i++) {
        // Vertex 10 is written as 5.0000, 3 * 1.25 = 3.7500 and 10 * 0.75 = 7.5000. x grows with
        // i, so no two vertices coincide.
        snprintf(line, sizeof(line), "\t\t\t*MESH_VERTEX %d\t%.4f\t%.4f\t%.4f\n", i, i * 0.5f, (i % 7) * 1.25f,
                 (i % 13) * 0.75f);
        text += line;
    }
    text += "\t\t}\n\t\t*MESH_FACE_LIST {\n";
    for (int f = 0; f < ASE_FACES; f++) {
        // There are more faces than strip starts, so the start wraps. The modulo of 49,998 keeps a
        // + 2 in range: the largest a is 49,997, whose face ends at vertex 49,999, and face 49,998
        // begins at vertex 0 again.
        const int a = f % (ASE_VERTEXES - 2);
        snprintf(line, sizeof(line),
                 "\t\t\t*MESH_FACE %d: A: %d B: %d C: %d AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 1 *MESH_MTLID 0\n", f, a,
                 a + 1, a + 2);
        text += line;
    }
    snprintf(line, sizeof(line), "\t\t}\n\t\t*MESH_NUMTVERTEX %d\n\t\t*MESH_TVERTLIST {\n", ASE_VERTEXES);
    text += line;
    for (int i = 0; i < ASE_VERTEXES; i++) {
        snprintf(line, sizeof(line), "\t\t\t*MESH_TVERT %d\t%.4f\t%.4f\t0.0000\n", i, (i % 100) * 0.01f,
                 (i % 37) * 0.027f);
        text += line;
    }
    snprintf(line, sizeof(line), "\t\t}\n\t\t*MESH_NUMTVFACES %d\n\t\t*MESH_TFACELIST {\n", ASE_FACES);
    text += line;
    for (int f = 0; f < ASE_FACES; f++) {
        // The same start as in the face list, so face f uses equal numbers for its vertices and
        // its texture vertices.
        const int a = f % (ASE_VERTEXES - 2);
        snprintf(line, sizeof(line), "\t\t\t*MESH_TFACE %d\t%d\t%d\t%d\n", f, a, a + 1, a + 2);
        text += line;
    }
    text += "\t\t}\n\t\t*MESH_NORMALS {\n";
    for (int f = 0; f < ASE_FACES; f++) {
        const int a = f % (ASE_VERTEXES - 2);
        snprintf(line, sizeof(line), "\t\t\t*MESH_FACENORMAL %d 0 0 1\n", f);
        text += line;
        for (int k = 0; k < 3; k++) {
            // The vertex normals follow their face normal and repeat the face's own three vertex
            // numbers in order. 0.7071 twice gives a normal of about unit length.
            snprintf(line, sizeof(line), "\t\t\t\t*MESH_VERTEXNORMAL %d 0 0.7071 0.7071\n", a + k);
            text += line;
        }
    }
    text += "\t\t}\n\t}\n\t*MATERIAL_REF 0\n}\n";
    return text;
}

void BM_AseLoad_ours(benchmark::State& state) {
    StartCommon();
    const std::string& text = AseText();
    for (auto _ : state) {
        vxAseModel* model = ParseAseText(text.c_str());
        if (!model) {
            // After SkipWithError the function must leave the loop itself; the library doesn't do
            // it.
            state.SkipWithError(ase.message);
            return;
        }
        benchmark::DoNotOptimize(model);
        FreeAseModel(model);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AseLoad_ours)->Unit(benchmark::kMillisecond);

#ifdef VX_HAVE_FAST_FLOAT
// The peer: every white-space separated token, each number converted with fast_float.
void BM_AseLoad_fastfloat(benchmark::State& state) {
    // No StartCommon here, as the peer uses none of the engine's code.
    const std::string& text = AseText();
    for (auto _ : state) {
        // Takes up each converted value and goes to DoNotOptimize at the end, so the conversions
        // can't be dropped.
        double sum = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            // Counts each byte up to 32 as white space. The cast keeps bytes above 127 from
            // turning negative and passing for spaces.
            while (p < end && static_cast<unsigned char>(*p) <= 32) {
                p++;
            }
            const char* tokenEnd = p;
            while (tokenEnd<end&& static_cast<unsigned char>(*tokenEnd)> 32) {
                tokenEnd++;
            }
            float value = 0;
            // Words such as "*MESH_VERTEX" fail to convert and add nothing. Conversion stops at
            // the first character that doesn't fit, so the face number "7:" still counts as 7.
            if (fast_float::from_chars(p, tokenEnd, value).ec == std::errc()) {
                sum += value;
            }
            // Moves on whether or not the token was a number. After trailing white space the token
            // is empty, the conversion fails and the outer loop ends.
            p = tokenEnd;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AseLoad_fastfloat)->Unit(benchmark::kMillisecond);
#endif

// A grid of points, two triangles a cell, 1M triangles in all.
const int GRID = 708;  // 707 x 707 cells x 2 = 999,698 triangles

// Row by row: PointIndex(1, 1) is 709. Both generators must write their points in this order,
// since the triangles name points by this number.
int PointIndex(int x, int y) { return y * GRID + x; }

// A growing buffer for IFF data, which stores numbers with the high byte first; LwoBytes fills one
// a chunk and nests them.
struct bytes_t {
    std::vector<uint8_t> data;
    void U2(int v) {
        data.push_back(static_cast<uint8_t>(v >> 8));
        data.push_back(static_cast<uint8_t>(v));
    }
    void U4(uint32_t v) {
        U2(static_cast<int>(v >> 16));
        U2(static_cast<int>(v & 0xffff));
    }
    void F4(float f) {
        uint32_t bits;
        memcpy(&bits, &f, 4);
        U4(bits);
    }
    // Takes four bytes and no terminator, so id must have at least four.
    void Id(const char* id) { data.insert(data.end(), id, id + 4); }
    // LightWave's index of variable length: two bytes below 0xff00, else four with 0xff on top,
    // which tells a reader the long form follows. 65,279 is fe ff, 65,280 is ff 00 ff 00, and the
    // last point, 501,263, is ff 07 a6 0f. v must stay below 0x1000000, or it would spill into the
    // marker; the largest number here is polygon 999,697.
    void VX(int v) {
        if (v < 0xff00) {
            U2(v);
        } else {
            U4(0xff000000u | static_cast<uint32_t>(v));
        }
    }
    // The stored size leaves out the padding byte. A body of 3 bytes is written with size 3 and
    // then takes 4, so that the next chunk starts at an even offset.
    void Chunk(const char* id, const bytes_t& body) {
        Id(id);
        U4(static_cast<uint32_t>(body.data.size()));
        data.insert(data.end(), body.data.begin(), body.data.end());
        if (body.data.size() & 1) {
            data.push_back(0);
        }
    }
};

const std::vector<uint8_t>& LwoBytes() {
    static bytes_t file;
    if (!file.data.empty()) {
        return file.data;
    }
    // A chunk's size stands before its body, so each body is gathered in a buffer of its own
    // first.
    bytes_t tags, layer, points, uvs, polygons, ptags, surf;
    tags.Id("grid");
    tags.U2(0);
    tags.U2(0);
    // Layer 0 without flags, with a zero pivot and an empty name.
    layer.U2(0);
    layer.U2(0);
    layer.F4(0);
    layer.F4(0);
    layer.F4(0);
    layer.U2(0);
    uvs.Id("TXUV");
    // Two values a point, then the map's name, "uv", ended by a zero and padded with another to an
    // even length.
    uvs.U2(2);
    uvs.Id("uv\0\0");
    for (int y = 0; y < GRID; y++) {
        for (int x = 0; x < GRID; x++) {
            points.F4(static_cast<float>(x));
            points.F4(0.0f);
            points.F4(static_cast<float>(y));
            // Each entry starts with its point's number, so it takes 10 bytes up to point 65,279
            // and 12 from there on.
            uvs.VX(PointIndex(x, y));
            // Dividing by GRID, not GRID - 1, ends the coordinates at 707 / 708, just below 1.
            uvs.F4(x / static_cast<float>(GRID));
            uvs.F4(y / static_cast<float>(GRID));
        }
    }
    polygons.Id("FACE");
    ptags.Id("SURF");
    int polygon = 0;
    // Stops one short of the last row and column, as a cell needs the point after it: 707 cells
    // each way.
    for (int y = 0; y + 1 < GRID; y++) {
        for (int x = 0; x + 1 < GRID; x++) {
            const int a = PointIndex(x, y), b = PointIndex(x + 1, y), c = PointIndex(x + 1, y + 1),
                      d = PointIndex(x, y + 1);
            // Both triangles share the diagonal from a to c and run round the cell the same way.
            const int tris[2][3] = {{a, b, c}, {a, c, d}};
            for (const auto& t : tris) {
                polygons.U2(3);
                for (int k : t) {
                    polygons.VX(k);
                }
                // Pairs the polygon with tag 0, "grid". The counter must advance in the order in
                // which the polygons are written.
                ptags.VX(polygon++);
                ptags.VX(0);
            }
        }
    }
    // The name must equal the tag "grid", through which the polygons find their surface. The first
    // zero word ends it; the second is an empty source name.
    surf.Id("grid");
    surf.U2(0);
    surf.U2(0);
    bytes_t body;
    body.Id("LWO2");
    // Order counts: points come before the map and polygons that number them, and polygons before
    // their tags.
    body.Chunk("TAGS", tags);
    body.Chunk("LAYR", layer);
    body.Chunk("PNTS", points);
    body.Chunk("VMAP", uvs);
    body.Chunk("POLS", polygons);
    body.Chunk("PTAG", ptags);
    body.Chunk("SURF", surf);
    file.Id("FORM");
    // The FORM's length includes the four bytes of "LWO2", which is why that id went into body.
    file.U4(static_cast<uint32_t>(body.data.size()));
    file.data.insert(file.data.end(), body.data.begin(), body.data.end());
    return file.data;
}

void BM_LwoLoad_ours(benchmark::State& state) {
    StartCommon();
    const std::vector<uint8_t>& bytes = LwoBytes();
    for (auto _ : state) {
        vxLwoObject* object = LoadLwoFromMemory(bytes.data(), static_cast<int>(bytes.size()), 0, nullptr, nullptr);
        if (!object) {
            state.SkipWithError("the generated object did not load");
            return;
        }
        benchmark::DoNotOptimize(object);
        FreeLwoObject(object);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_LwoLoad_ours)->Unit(benchmark::kMillisecond);

#ifdef VX_HAVE_OPENMESH
typedef OpenMesh::TriMesh_ArrayKernelT<> benchMesh_t;

// The temporary ".om" file, removed when the program ends.
struct omFile_t {
    std::string path;
    // Runs at exit, because OmFile keeps its one object in a static. An empty path means that no
    // file was named.
    ~omFile_t() {
        if (!path.empty()) {
            remove(path.c_str());
        }
    }
};

// The same grid written once as OpenMesh's binary file, with its texture coordinates.
const std::string& OmFile() {
    static omFile_t file;
    std::string& path = file.path;
    if (!path.empty()) {
        return path;
    }
    benchMesh_t mesh;
    // The default mesh has no texture coordinates; they must be requested before set_texcoord2D
    // can store any.
    mesh.request_vertex_texcoords2D();
    std::vector<benchMesh_t::VertexHandle> handles;
    handles.reserve(GRID * GRID);
    for (int y = 0; y < GRID; y++) {
        for (int x = 0; x < GRID; x++) {
            benchMesh_t::VertexHandle v = mesh.add_vertex(benchMesh_t::Point(x, 0.0f, y));
            mesh.set_texcoord2D(v, benchMesh_t::TexCoord2D(x / static_cast<float>(GRID), y / static_cast<float>(GRID)));
            handles.push_back(v);
        }
    }
    for (int y = 0; y + 1 < GRID; y++) {
        for (int x = 0; x + 1 < GRID; x++) {
            const int a = PointIndex(x, y), b = PointIndex(x + 1, y), c = PointIndex(x + 1, y + 1),
                      d = PointIndex(x, y + 1);
            // The corners run the other way round from the LightWave triangles: a, c, b here for
            // a, b, c there.
            mesh.add_face(handles[a], handles[c], handles[b]);
            mesh.add_face(handles[a], handles[d], handles[c]);
        }
    }
    char name[] = "/tmp/vx_bench_gridXXXXXX";
    // mkstemp is used to get an unused name; the empty file it makes is closed and removed again.
    const int fd = mkstemp(name);
    if (fd >= 0) {
        close(fd);
    }
    // OpenMesh picks the format by the file's ending, so the name needs ".om".
    path = std::string(name) + ".om";
    remove(name);
    OpenMesh::IO::Options options(OpenMesh::IO::Options::Binary | OpenMesh::IO::Options::VertexTexCoord);
    OpenMesh::IO::write_mesh(mesh, path, options);
    return path;
}

void BM_LwoLoad_openmesh(benchmark::State& state) {
    const std::string& path = OmFile();
    for (auto _ : state) {
        benchMesh_t mesh;
        // Asked for again on each new mesh; without it the coordinates in the file would have
        // nowhere to go.
        mesh.request_vertex_texcoords2D();
        // read_mesh writes back into its options what it found, so each pass starts with a fresh
        // set.
        OpenMesh::IO::Options options(OpenMesh::IO::Options::Binary | OpenMesh::IO::Options::VertexTexCoord);
        if (!OpenMesh::IO::read_mesh(mesh, path, options)) {
            state.SkipWithError("the .om file did not load");
            return;
        }
        benchmark::DoNotOptimize(mesh.n_faces());
    }
}
BENCHMARK(BM_LwoLoad_openmesh)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
