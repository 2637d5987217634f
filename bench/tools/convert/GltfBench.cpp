// glTF loads: a GLB container of 200,000 skinned vertices read and its md5 mesh built, beside
// tinygltf's load of the same bytes with a loop over the same accessors; and a ".gltf" whose
// 4 MB buffer is a base64 data URI loaded for its geometry, beside assimp's import.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "framework/Common.h"
#include "renderer/models/MD5Converted.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/convert/ConvertFixtures.h"
#include "tools/convert/GltfReader.h"

#ifdef VX_HAVE_TINYGLTF
#include <nlohmann/json.hpp>
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_INCLUDE_JSON
#include <tiny_gltf.h>
#endif
#ifdef VX_HAVE_ASSIMP
#include <assimp/cimport.h>
#include <assimp/scene.h>
#endif

namespace {

// 400 x 500 gives the 200,000 vertices of the GLB. The joint count must stay small enough for a
// joint number to fit the single byte that GridDoc writes for it.
const int GLB_BENCH_COLUMNS = 400;
const int GLB_BENCH_ROWS = 500;
const int GLB_BENCH_JOINTS = 64;

// A grid of columns x rows vertices standing up z, each row on two joints of a chain.
vxGltfDocBuilder GridDoc(int columns, int rows, bool skinned) {
    vxGltfDocBuilder d;
    std::vector<float> xyz, st, weights;
    std::string joints;
    for (int r = 0; r < rows; r++) {
        // Scaling by joints - 1 leaves room for the second influence, joint + 1. With 500 rows the
        // last row gets 499 * 63 / 500 = 62, so its partner is 63, the last joint.
        const int joint = r * (GLB_BENCH_JOINTS - 1) / rows;
        for (int c = 0; c < columns; c++) {
            xyz.insert(xyz.end(), {static_cast<float>(c), 0.0f, static_cast<float>(r)});
            st.insert(st.end(), {c / static_cast<float>(columns), r / static_cast<float>(rows)});
            // The list form keeps the zero bytes as characters, so each vertex adds exactly four
            // bytes. The two unused influences name joint 0 and have weight 0.
            joints += std::string{static_cast<char>(joint), static_cast<char>(joint + 1), 0, 0};
            weights.insert(weights.end(), {0.5f, 0.5f, 0.0f, 0.0f});
        }
    }
    // Each builder call returns the number of the accessor it added, and the JSON below refers to
    // the arrays by these numbers.
    const int ia = d.GridIndexes(columns, rows);
    const int pa = d.Floats(xyz, "VEC3", 3);
    const int ta = d.Floats(st, "VEC2", 2);
    std::string skin;
    if (skinned) {
        // 5121 is glTF's component type for unsigned bytes. The joint and weight arrays enter the
        // document only when it is skinned; otherwise the vectors filled above are dropped.
        const int ja = d.Accessor(joints, 5121, "VEC4", columns * rows);
        const int wa = d.Floats(weights, "VEC4", 4);
        skin = ", \"JOINTS_0\": " + std::to_string(ja) + ", \"WEIGHTS_0\": " + std::to_string(wa);
    }
    d.meshes = "[{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(pa) +
               ", \"TEXCOORD_0\": " + std::to_string(ta) + skin + "}, \"indices\": " + std::to_string(ia) + "}]}]";
    d.materials = "[{\"name\": \"bench\"}]";
    // Node 0 carries the mesh, which shifts the joints by one: joint j is node j + 1. The child
    // lists, the skin and the scene all depend on that shift.
    std::string nodes = "[{\"mesh\": 0" + std::string(skinned ? ", \"skin\": 0" : "") + "}";
    std::string skinJoints;
    // Spreads the chain over the height of the grid. For 500 rows the step is 7.8125, and as
    // translations are relative to the parent, joint 63 ends at z = 492.1875.
    const float step = static_cast<float>(rows) / GLB_BENCH_JOINTS;
    for (int j = 0; j < GLB_BENCH_JOINTS; j++) {
        // Joint j names node j + 2, the next joint, as its child. The last joint has no child
        // entry, since that node would not exist. The root stays at the origin and the others move
        // up by one step.
        nodes += ", {\"name\": \"joint" + std::to_string(j) + "\", \"translation\": [0, 0, " +
                 std::to_string(j > 0 ? step : 0.0f) + "]" +
                 (j + 1 < GLB_BENCH_JOINTS ? ", \"children\": [" + std::to_string(j + 2) + "]" : "") + "}";
        skinJoints += (j ? ", " : "") + std::to_string(j + 1);
    }
    d.nodes = nodes + "]";
    // The roots are the mesh node and joint 0; the other joints are reached through their parents'
    // child lists.
    d.scenes = "[{\"nodes\": [0, 1]}]";
    if (skinned) {
        d.skins = "[{\"joints\": [" + skinJoints + "]}]";
    }
    return d;
}

// Built on the first call and kept, so both GLB benchmarks load identical bytes. Callers fetch it
// before their loops, which keeps the building out of the measured time.
const std::string& GlbBytes() {
    static const std::string bytes = GridDoc(GLB_BENCH_COLUMNS, GLB_BENCH_ROWS, true).Glb();
    return bytes;
}

// About 4 MB of base64: 200,000 positions and texture coordinates with their indexes.
const std::string& GltfText() {
    // 400 x 250 is 100,000 vertices, without a skin; the joint nodes are still in the document.
    static const std::string text = GridDoc(400, 250, false).Gltf();
    return text;
}

void BM_GlbToMd5_ours(benchmark::State& state) {
    common = &testCommon;
    vxConvertFiles files;
    files.files["bench.glb"] = GlbBytes();
    // The global file system is swapped for the in-memory one, which is local to this function. It
    // must be put back before returning, so a failure below leaves the loop with break and not
    // with return.
    vxFileSystem* saved = fileSystem;
    fileSystem = &files;
    for (auto _ : state) {
        // Reader and mesh are new for each iteration, so nothing loaded earlier is reused, and
        // their construction and destruction are measured too.
        vxGltfReader reader;
        vxMd5ConvertMesh mesh;
        if (!reader.LoadGlb("bench.glb", 2) || !reader.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f)) {
            state.SkipWithError("the generated container did not convert");
            break;
        }
        benchmark::DoNotOptimize(mesh.meshes.Num());
        // Releasing the built meshes inside the loop counts it as part of the conversion's cost.
        mesh.FreeMeshes();
    }
    fileSystem = saved;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(GlbBytes().size()));
}
BENCHMARK(BM_GlbToMd5_ours)->Unit(benchmark::kMillisecond);

#ifdef VX_HAVE_TINYGLTF
// Reads every accessor the converter reads, element by element, as floats or bytes.
void BM_GlbToMd5_tinygltf(benchmark::State& state) {
    const std::string& bytes = GlbBytes();
    for (auto _ : state) {
        tinygltf::TinyGLTF loader;
        tinygltf::Model model;
        std::string error, warning;
        if (!loader.LoadBinaryFromMemory(&model, &error, &warning, reinterpret_cast<const unsigned char*>(bytes.data()),
                                         static_cast<unsigned int>(bytes.size()))) {
            state.SkipWithError("tinygltf did not load the generated container");
            break;
        }
        // The sum gives the reads a visible result; without it the compiler could drop both loops.
        double sum = 0.0;
        // GridDoc writes a single mesh with a single primitive, so index 0 reaches all the
        // geometry.
        const tinygltf::Primitive& prim = model.meshes[0].primitives[0];
        for (const auto& attribute : prim.attributes) {
            const tinygltf::Accessor& a = model.accessors[attribute.second];
            const tinygltf::BufferView& v = model.bufferViews[a.bufferView];
            // An element's address is the buffer's start plus the view's offset plus the
            // accessor's offset.
            const unsigned char* data = model.buffers[v.buffer].data.data() + v.byteOffset + a.byteOffset;
            // For a view without a stride of its own this is the packed element size, such as 12
            // bytes for a VEC3 of floats.
            const int stride = a.ByteStride(v);
            for (size_t e = 0; e < a.count; e++) {
                // Takes the first byte of each element, so the loop visits each one without
                // decoding it.
                sum += data[e * stride];
            }
        }
        const tinygltf::Accessor& ia = model.accessors[prim.indices];
        const tinygltf::BufferView& iv = model.bufferViews[ia.bufferView];
        const unsigned char* index = model.buffers[iv.buffer].data.data() + iv.byteOffset + ia.byteOffset;
        for (size_t i = 0; i < ia.count; i++) {
            // The step of four relies on the builder writing 32-bit indexes; a narrower type would
            // make this run past the array.
            sum += index[i * 4];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_GlbToMd5_tinygltf)->Unit(benchmark::kMillisecond);
#endif

void BM_GltfLoad_ours(benchmark::State& state) {
    common = &testCommon;
    vxConvertFiles files;
    files.files["bench.gltf"] = GltfText();
    // Swapped and restored as in the GLB benchmark, with break on failure for the same reason.
    vxFileSystem* saved = fileSystem;
    fileSystem = &files;
    for (auto _ : state) {
        vxGltfReader reader;
        if (!reader.LoadGltf("bench.gltf", 1)) {
            state.SkipWithError("the generated document did not load");
            break;
        }
        // Buffer 0 holds the decoded bytes of the data URI, the bulk of the work here.
        benchmark::DoNotOptimize(reader.buffers[0].data.Num());
    }
    fileSystem = saved;
    // Counts the bytes of the JSON text, base64 included, and not the smaller decoded size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(GltfText().size()));
}
BENCHMARK(BM_GltfLoad_ours)->Unit(benchmark::kMillisecond);

#ifdef VX_HAVE_ASSIMP
void BM_GltfLoad_assimp(benchmark::State& state) {
    const std::string& text = GltfText();
    for (auto _ : state) {
        // Flags of 0 ask for no post-processing, so the import alone is measured. The "gltf" hint
        // stands in for a file extension, which bytes in memory lack.
        const aiScene* scene = aiImportFileFromMemory(text.data(), static_cast<unsigned int>(text.size()), 0, "gltf");
        if (scene == nullptr || scene->mNumMeshes != 1) {
            state.SkipWithError("assimp did not import the generated document");
            break;
        }
        benchmark::DoNotOptimize(scene->mMeshes[0]->mNumVertices);
        // The scene belongs to the caller and is released in each pass, so memory does not grow
        // with the iteration count.
        aiReleaseImport(scene);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_GltfLoad_assimp)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
