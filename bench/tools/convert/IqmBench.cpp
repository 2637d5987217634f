// An IQM file of 100,000 skinned vertices, 64 joints and 100 frames: loaded in mode 4, its mesh
// built and one animation converted (bounds from the posed mesh every frame), beside assimp's
// import of the same bytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "framework/Common.h"
#include "framework/files/File.h"
#include "renderer/models/MD5Converted.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/convert/ConvertFixtures.h"
#include "tools/convert/IqmReader.h"

#ifdef VX_HAVE_ASSIMP
#include <assimp/cimport.h>
#include <assimp/scene.h>
#endif

namespace {

// 250 x 400 gives the 100,000 vertices. Joint numbers are stored as bytes below, so the joint
// count has to stay within that range.
const int IQM_BENCH_COLUMNS = 250;
const int IQM_BENCH_ROWS = 400;
const int IQM_BENCH_JOINTS = 64;
const int IQM_BENCH_FRAMES = 100;

// A grid standing up the z axis, each row on two neighbouring joints of a chain that bends a
// little more every frame.
const std::string& IqmBenchFile() {
    // An empty string means not built yet. The first caller pays for the building, before its
    // timed loop, and both benchmarks then share the same bytes.
    static std::string bytes;
    if (!bytes.empty()) {
        return bytes;
    }
    vxIqmFileBuilder b;
    const uint32_t material = b.Name("bench");
    b.numVertexes = IQM_BENCH_COLUMNS * IQM_BENCH_ROWS;
    std::vector<float> xyz, st;
    std::vector<uint8_t> indexes, weights;
    for (int r = 0; r < IQM_BENCH_ROWS; r++) {
        // The last row gets 399 * 63 / 400 = 62, so the second influence, joint + 1, never passes
        // joint 63.
        const int joint = r * (IQM_BENCH_JOINTS - 1) / IQM_BENCH_ROWS;
        for (int c = 0; c < IQM_BENCH_COLUMNS; c++) {
            xyz.insert(xyz.end(), {static_cast<float>(c), 0.0f, static_cast<float>(r)});
            st.insert(st.end(), {c / static_cast<float>(IQM_BENCH_COLUMNS), r / static_cast<float>(IQM_BENCH_ROWS)});
            indexes.insert(indexes.end(), {static_cast<uint8_t>(joint), static_cast<uint8_t>(joint + 1), 0, 0});
            // The byte weights add up to 255, which stands for a full weight of 1.
            weights.insert(weights.end(), {128, 127, 0, 0});
        }
    }
    // The first argument is IQM's vertex array type (0 position, 1 texture coordinate, 4 blend
    // indexes, 5 blend weights), the second the number of components a vertex.
    b.FloatArray(0, 3, xyz);
    b.FloatArray(1, 2, st);
    b.ByteArray(4, 4, indexes);
    b.ByteArray(5, 4, weights);
    // Stops one row and one column short, as each cell reaches to the next of both. That makes 249
    // x 399 cells of two triangles, 198,702 in all, wound the same way.
    for (int r = 0; r + 1 < IQM_BENCH_ROWS; r++) {
        for (int c = 0; c + 1 < IQM_BENCH_COLUMNS; c++) {
            const int v = r * IQM_BENCH_COLUMNS + c;
            b.triangles.push_back({v, v + 1, v + IQM_BENCH_COLUMNS});
            b.triangles.push_back({v + 1, v + 1 + IQM_BENCH_COLUMNS, v + IQM_BENCH_COLUMNS});
        }
    }
    b.meshes.push_back({0, material, 0, b.numVertexes, 0, static_cast<uint32_t>(b.triangles.size())});
    // 400 / 64 = 6.25 units between neighbouring joints, each placed relative to its parent.
    const float step = static_cast<float>(IQM_BENCH_ROWS) / IQM_BENCH_JOINTS;
    for (int j = 0; j < IQM_BENCH_JOINTS; j++) {
        const uint32_t name = b.Name("joint" + std::to_string(j));
        // Joint 0 gets parent -1, IQM's mark for a root. The rest pose has no rotation and unit
        // scale.
        b.joints.push_back({name, j - 1, {0, 0, j > 0 ? step : 0.0f}, {0, 0, 0, 1}, {1, 1, 1}});
        // Rotation x and w animated.
        b.poses.push_back({j - 1,
                           0x48,
                           {0, 0, j > 0 ? step : 0.0f, 0, 0, 0, 0, 1, 1, 1},
                           {0, 0, 0, 0.1f / 65535.0f, 0, 0, 1.0f / 65535.0f, 0, 0, 0}});
    }
    b.numFrames = IQM_BENCH_FRAMES;
    // Must equal the number of bits set in the pose masks: 0x48 has two, for each joint.
    b.numFrameChannels = 2 * IQM_BENCH_JOINTS;
    for (int f = 0; f < IQM_BENCH_FRAMES; f++) {
        const float half = 0.05f * f / IQM_BENCH_FRAMES;
        for (int j = 0; j < IQM_BENCH_JOINTS; j++) {
            // Inverts the pose record's decoding, offset + stored * scale, where x has the scale
            // 0.1 / 65535. The largest half angle is 0.0495, whose sine is stored as about 32,427,
            // well inside 16 bits. A half angle above about 0.1 would overflow. x goes before w
            // because channels follow the order of the mask's bits.
            b.frames.push_back(static_cast<uint16_t>(lroundf(sinf(half) / 0.1f * 65535.0f)));
            b.frames.push_back(static_cast<uint16_t>(lroundf(cosf(half) * 65535.0f)));
        }
        b.bounds.push_back({{0, 0, 0}, {250, 1, 400}, 0, 0});
    }
    // One animation covering frames 0 to 99 at 24 frames a second. Its name is added here, so this
    // has to come before Build.
    b.anims.push_back({b.Name("bend"), 0, IQM_BENCH_FRAMES, 24.0f, 0});
    bytes = b.Build();
    return bytes;
}

void BM_IqmToMd5_ours(benchmark::State& state) {
    common = &testCommon;
    vxFileSystemDouble files;
    // The replacement is a local object, so the saved pointer must be restored on the way out;
    // failures therefore break rather than return.
    vxFileSystem* saved = fileSystem;
    fileSystem = &files;
    const std::string& bytes = IqmBenchFile();
    for (auto _ : state) {
        vxIqmReader reader;
        // The bytes are handed to the reader directly, so no file lookup is measured, and a new
        // file object starts each pass at the beginning.
        reader.file = new vxFile_Memory("bench.iqm", bytes.data(), static_cast<int>(bytes.size()));
        vxMd5ConvertMesh mesh;
        vxMd5ConvertAnim anim;
        // The order matters: the mesh is built from the parsed file, and the animation is
        // converted against that mesh. A failed step stops the ones after it.
        if (!reader.Parse("bench.iqm", 4) || !reader.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f) ||
            !reader.ToMd5Anim(anim, mesh, 0, 0, nullptr, nullptr, -1.0f)) {
            state.SkipWithError("the generated file did not convert");
            break;
        }
        benchmark::DoNotOptimize(anim.frames.Num());
        mesh.FreeMeshes();
    }
    fileSystem = saved;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_IqmToMd5_ours)->Unit(benchmark::kMillisecond);

#ifdef VX_HAVE_ASSIMP
void BM_IqmToMd5_assimp(benchmark::State& state) {
    const std::string& bytes = IqmBenchFile();
    for (auto _ : state) {
        // No post-processing flags, and the "iqm" hint names the format in place of a file
        // extension.
        const aiScene* scene = aiImportFileFromMemory(bytes.data(), static_cast<unsigned int>(bytes.size()), 0, "iqm");
        if (scene == nullptr || scene->mNumMeshes != 1) {
            state.SkipWithError("assimp did not import the generated file");
            break;
        }
        benchmark::DoNotOptimize(scene->mMeshes[0]->mNumVertices);
        // Frees the scene in each pass, as the importer hands it over to the caller.
        aiReleaseImport(scene);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_IqmToMd5_assimp)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
