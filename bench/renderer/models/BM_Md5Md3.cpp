// Skinning an md5 mesh and interpolating an MD3 surface, each beside a plain loop over the same
// data: glm for the skinning peer, a straightforward blend for the MD3 one.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/renderer/BenchStart.h"
#include "core/geometry/DrawVert.h"
#include "core/lib/Lib.h"
#include "core/simd/Simd.h"
#include "framework/decls/DeclManager.h"
#include "renderer/models/MD5Converted.h"
#include "renderer/models/ModelMD3.h"
#include "renderer/models/ModelMD5.h"
#include "renderer/shadows/TriSurf.h"
#include "tests/support/DeclManagerDouble.h"

#if defined(VX_HAVE_GLM)
#include <glm/glm.hpp>
#endif

namespace {

// Times two model paths on made-up data and reports throughput in vertices per second. Both
// skinning benchmarks take their mesh and joint matrices from Skin(), which builds them on its
// first call by writing a mesh to text and parsing it back. Both MD3 benchmarks read the one
// surface that Md3Surface() fills on its first call. Each benchmark allocates its output before
// its timed loop, so setup and allocation stay out of the figures. The results of a pair are not
// compared with each other.
const int SKIN_JOINTS = 64;
const int SKIN_VERTS = 2000;
const int SKIN_WEIGHTS_PER_VERT = 3;

// A mesh read through the md5mesh reader, with joint matrices of a made-up pose.
struct SkinFixture {
    vxMD5MeshText text;
    std::vector<vxJointMat> joints;

    SkinFixture() {
        if (simdProcessor == nullptr) {
            vxSIMD::Init();
        }
        R_InitTriSurfData();
        // Static, so the address stored in the global declManager stays valid after the
        // constructor returns.
        static vxDeclManagerDouble decls;
        declManager = &decls;
        vxMd5ConvertMesh mesh;
        for (int j = 0; j < SKIN_JOINTS; j++) {
            vxMd5ConvertJoint joint;
            joint.name = "joint";
            // The joints form one chain: joint 0 gets parent -1 and is the root, joint 5 hangs
            // from joint 4.
            joint.parent = j - 1;
            joint.position = vxVec3(0.1f * j, 0.0f, 1.0f * j);
            joint.orientation = vxQuat(0.0f, 0.0f, 0.0f, 1.0f);
            mesh.joints.Append(joint);
        }
        vxMd5ConvertSubMesh sub;
        sub.shader = "bench";
        for (int v = 0; v < SKIN_VERTS; v++) {
            vxMd5ConvertVert vert;
            // Weights lie in vertex order, so vertex 10 owns weights 30 to 32. The inner loop must
            // append exactly SKIN_WEIGHTS_PER_VERT of them for this to hold.
            vert.firstWeight = v * SKIN_WEIGHTS_PER_VERT;
            vert.numWeights = SKIN_WEIGHTS_PER_VERT;
            sub.verts.Append(vert);
            for (int k = 0; k < SKIN_WEIGHTS_PER_VERT; k++) {
                vxMd5ConvertWeight w;
                // Spreads a vertex over three different joints: vertex 10 gives 70, 83 and 96,
                // which wrap to joints 6, 19 and 32.
                w.joint = (v * 7 + k * 13) % SKIN_JOINTS;
                // The three shares add up to one: 0.5 + 0.25 + 0.25.
                w.bias = k == 0 ? 0.5f : 0.25f;
                w.offset = vxVec3(0.01f * v, 1.0f + k, -0.5f * k);
                sub.weights.Append(w);
            }
        }
        mesh.meshes.Append(sub);
        vxStr written;
        vxMd5MeshWriter::Format(mesh, written);
        ParseMD5MeshText(written.c_str(), written.Length(), "bench.md5mesh", text);
        joints.resize(SKIN_JOINTS);
        for (int j = 0; j < SKIN_JOINTS; j++) {
            // Tilts repeat every five joints. The quaternion stays close to unit length without
            // being normalised.
            vxMat3 rotation = vxQuat(0.1f, 0.05f * (j % 5), 0.0f, 0.99f).ToMat3();
            joints[j].SetRotation(rotation);
            joints[j].SetTranslation(vxVec3(1.0f * j, 2.0f, -0.5f * j));
        }
    }
};

SkinFixture& Skin() {
    // The declarations double serves the mesh conversion only.
    const vxBenchGlobalsScope scope;
    // Built on the first call only, while the scope above is alive; later calls return the same
    // object.
    static SkinFixture fixture;
    return fixture;
}

void BM_Md5Skin_ours(benchmark::State& state) {
    SkinFixture& f = Skin();
    const vxMD5Mesh& mesh = *f.text.meshes[0];
    std::vector<vxDrawVert> verts(SKIN_VERTS);
    for (auto _ : state) {
        mesh.TransformVerts(verts.data(), f.joints.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SKIN_VERTS);
}
BENCHMARK(BM_Md5Skin_ours);

#if defined(VX_HAVE_GLM)
// The same packed weights and 3x4 matrices, summed with glm vectors.
void BM_Md5Skin_glm(benchmark::State& state) {
    SkinFixture& f = Skin();
    const vxMD5Mesh& mesh = *f.text.meshes[0];
    std::vector<glm::mat3x4> matrices(SKIN_JOINTS);
    for (int j = 0; j < SKIN_JOINTS; j++) {
        // A glm mat3x4 is three columns of four floats, so each row of the joint's 3x4 matrix
        // lands in one glm column. The product below depends on this layout.
        std::memcpy(&matrices[j][0][0], f.joints[j].ToFloatPtr(), sizeof(float) * 12);
    }
    // The cast needs each scaled weight to be four packed floats. The loop never multiplies by a
    // bias, so the first three must already be scaled by it and the fourth must carry it for the
    // translation.
    const glm::vec4* weights = reinterpret_cast<const glm::vec4*>(mesh.scaledWeights);
    const int32_t* index = mesh.weightIndex;
    std::vector<vxDrawVert> verts(SKIN_VERTS);
    for (auto _ : state) {
        // Runs on through all the weights and is not reset per vertex, as the vertices' weights
        // follow one another.
        int w = 0;
        for (int v = 0; v < SKIN_VERTS; v++) {
            glm::vec3 sum(0.0f);
            for (;;) {
                // The first number of a pair is a byte offset into the joint matrices. A matrix
                // takes 12 floats, 48 bytes, so offset 96 selects matrix 2.
                const glm::mat3x4& m = matrices[index[w * 2] / 48];
                // With the vector on the left, glm dots it with each of the three columns, giving
                // x, y and z.
                sum += glm::vec4(weights[w]) * m;
                // A nonzero second number marks the vertex's last weight. With three weights,
                // vertex 0 stops at w = 2 and the increment after the loop puts vertex 1 at w = 3.
                if (index[w * 2 + 1] != 0) {
                    break;
                }
                w++;
            }
            w++;
            verts[v].position.Set(sum.x, sum.y, sum.z);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SKIN_VERTS);
}
BENCHMARK(BM_Md5Skin_glm);
#endif

const int MD3_VERTS = 1000;

md3Surface_t& Md3Surface() {
    static md3Surface_t surface;
    // Static storage starts zeroed, so a vertex count of zero means the surface has not been
    // filled yet.
    if (surface.numVerts == 0) {
        surface.numVerts = MD3_VERTS;
        surface.numFrames = 2;
        surface.numTris = MD3_VERTS - 2;
        surface.texCoords.SetNum(MD3_VERTS);
        // Two frames of four shorts per vertex, 8,000 in all; frame 1 starts at element 4,000.
        surface.xyzNormals.SetNum(MD3_VERTS * 2 * 4);
        surface.indexes.SetNum(surface.numTris * 3);
        for (int i = 0; i < surface.xyzNormals.Num(); i++) {
            // Stays within -2048 to 2047, which fits a short: element 100 gives 3700 - 2048 =
            // 1652.
            surface.xyzNormals[i] = static_cast<int16_t>((i * 37) % 4096 - 2048);
        }
        for (int i = 0; i < surface.indexes.Num(); i++) {
            // Each triangle starts one vertex after the last: triangle 5 is 5, 6, 7, and the final
            // one, 997, ends at vertex 999.
            surface.indexes[i] = i / 3 + i % 3;
        }
        for (int i = 0; i < MD3_VERTS; i++) {
            surface.texCoords[i].Set(0.001f * i, 1.0f - 0.001f * i);
        }
    }
    return surface;
}

// What instantiation writes per surface: blended positions, texture coordinates, indexes.
void BM_Md3Instantiate_ours(benchmark::State& state) {
    const md3Surface_t& surface = Md3Surface();
    std::vector<vxDrawVert> verts(MD3_VERTS);
    std::vector<int32_t> indexes(static_cast<size_t>(surface.indexes.Num()));
    for (auto _ : state) {
        MD3_LerpPositions(surface, 1, 0, 0.25f, verts.data());
        for (int i = 0; i < MD3_VERTS; i++) {
            verts[i].texCoord = surface.texCoords[i];
        }
        std::memcpy(indexes.data(), &surface.indexes[0], indexes.size() * sizeof(int32_t));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * MD3_VERTS);
}
BENCHMARK(BM_Md3Instantiate_ours);

void BM_Md3Instantiate_lerp(benchmark::State& state) {
    const md3Surface_t& surface = Md3Surface();
    std::vector<vxDrawVert> verts(MD3_VERTS);
    std::vector<int32_t> indexes(static_cast<size_t>(surface.indexes.Num()));
    const int16_t* oldXyz = &surface.xyzNormals[0];
    const int16_t* newXyz = &surface.xyzNormals[MD3_VERTS * 4];
    const float backLerp = 0.25f;
    for (auto _ : state) {
        for (int i = 0; i < MD3_VERTS; i++) {
            for (int k = 0; k < 3; k++) {
                const float a = oldXyz[i * 4 + k] / 64.0f;
                const float b = newXyz[i * 4 + k] / 64.0f;
                // A back lerp of 0.25 keeps a quarter of the old frame: stored values 64 and 192
                // become 1 and 3, and the blend is 1 + 2 * 0.75 = 2.5. The fourth short of each
                // vertex is not read.
                verts[i].position[k] = a + (b - a) * (1.0f - backLerp);
            }
            verts[i].texCoord = surface.texCoords[i];
        }
        for (size_t i = 0; i < indexes.size(); i++) {
            indexes[i] = surface.indexes[static_cast<int>(i)];
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * MD3_VERTS);
}
BENCHMARK(BM_Md3Instantiate_lerp);

}  // namespace
