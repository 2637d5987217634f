// md5mesh text of version 10: writing 50,000 vertices on 64 joints through the converters'
// writer beside the same numbers through fmt, and reading that text back through the
// converters' reader beside a plain strtol / strtof tokenizer.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "bench/tools/convert/PlainTokens.h"
#include "renderer/models/MD5Converted.h"
#include "tools/convert/Md5Readers.h"

#ifdef VX_HAVE_FMT
#include <fmt/format.h>
#endif

namespace {

// With two weights and one triangle a vertex, the text carries 50,000 vert lines, 50,000 tri lines
// and 100,000 weight lines.
const int BENCH_VERTS = 50000;
const int BENCH_JOINTS = 64;

// A chain of joints and one sub-mesh whose vertices each hang on two of them.
const vxMd5ConvertMesh& BenchMesh() {
    // Built on the first call, with an empty joint list as the mark for that, and then shared by
    // the writers and, through BenchText, the readers.
    static vxMd5ConvertMesh mesh;
    if (mesh.joints.Num() == 0) {
        for (int j = 0; j < BENCH_JOINTS; j++) {
            vxMd5ConvertJoint joint;
            char name[32];
            snprintf(name, sizeof(name), "joint%d", j);
            joint.name = name;
            // The root gets -1, which the fmt writer tests for before it looks up a parent's name.
            joint.parent = j - 1;
            joint.position.Set(0.5f * j, 0.25f * j, 3.0f * j);
            // A unit quaternion: the squares of x, y and z add up to 0.14, so w is the root of
            // 0.86, about 0.927. The text carries x, y and z alone, and a reader has to derive w
            // again.
            joint.orientation = vxQuat(0.1f, 0.2f, 0.3f, sqrtf(1.0f - 0.14f));
            mesh.joints.Append(joint);
        }
        vxMd5ConvertSubMesh sub;
        sub.shader = "models/bench/skin";
        sub.verts.SetNum(BENCH_VERTS);
        sub.weights.SetNum(BENCH_VERTS * 2);
        sub.tris.SetNum(BENCH_VERTS);
        for (int v = 0; v < BENCH_VERTS; v++) {
            sub.verts[v].texCoord.Set((v % 97) / 97.0f, (v % 89) / 89.0f);
            // Vertex v owns weights 2v and 2v + 1, which lie next to each other, so the weight
            // array must hold twice the vertex count.
            sub.verts[v].firstWeight = v * 2;
            sub.verts[v].numWeights = 2;
            for (int k = 0; k < 2; k++) {
                vxMd5ConvertWeight& w = sub.weights[v * 2 + k];
                // The joints wrap around: vertex 63 hangs on joints 63 and 0.
                w.joint = (v + k) % BENCH_JOINTS;
                // The two biases add up to 1, as a vertex's influences should.
                w.bias = k == 0 ? 0.75f : 0.25f;
                w.offset.Set(v * 0.001f, -v * 0.002f, k + v * 0.0005f);
            }
            sub.tris[v].indexes[0] = v;
            // The wrap keeps the last triangles within the array: triangle 49,999 uses vertices
            // 49,999, 0 and 1.
            sub.tris[v].indexes[1] = (v + 1) % BENCH_VERTS;
            sub.tris[v].indexes[2] = (v + 2) % BENCH_VERTS;
        }
        mesh.meshes.Append(sub);
    }
    return mesh;
}

// Formatted once by the converters' own writer, so both readers parse the same text and the
// writing stays outside their measured time.
const vxStr& BenchText() {
    static vxStr text;
    if (text.Length() == 0) {
        vxMd5MeshWriter::Format(BenchMesh(), text);
    }
    return text;
}

void BM_Md5MeshWrite_ours(benchmark::State& state) {
    const vxMd5ConvertMesh& mesh = BenchMesh();
    for (auto _ : state) {
        // A new string in each pass, so the cost of growing it is measured, as it is for the
        // buffer in the fmt benchmark.
        vxStr text;
        vxMd5MeshWriter::Format(mesh, text);
        benchmark::DoNotOptimize(text.c_str());
    }
    // An item is a vertex, but the time also covers the joint, triangle and weight lines that go
    // with it.
    state.SetItemsProcessed(state.iterations() * BENCH_VERTS);
}
BENCHMARK(BM_Md5MeshWrite_ours)->Unit(benchmark::kMillisecond);

#ifdef VX_HAVE_FMT
// The same lines and numbers formatted by fmt into one growing buffer.
void BM_Md5MeshWrite_fmt(benchmark::State& state) {
    const vxMd5ConvertMesh& mesh = BenchMesh();
    for (auto _ : state) {
        fmt::memory_buffer out;
        // Appends through the buffer, which grows as needed, so no length has to be worked out
        // beforehand.
        auto it = std::back_inserter(out);
        fmt::format_to(it, "MD5Version {}\ncommandline \"{}\"\n\nnumJoints {}\nnumMeshes {}\n\njoints {{\n",
                       mesh.version, mesh.commandLine.c_str(), mesh.joints.Num(), mesh.meshes.Num());
        for (int i = 0; i < mesh.joints.Num(); i++) {
            const vxMd5ConvertJoint& j = mesh.joints[i];
            // Ten decimals a number. The quaternion's w is left out, since the format carries
            // three components.
            fmt::format_to(it, "\t\"{}\" {} ( {:.10f} {:.10f} {:.10f} ) ( {:.10f} {:.10f} {:.10f} )", j.name.c_str(),
                           j.parent, j.position.x, j.position.y, j.position.z, j.orientation.x, j.orientation.y,
                           j.orientation.z);
            // The comment after a joint names its parent. The root's parent is -1, which would
            // index outside the array.
            if (j.parent >= 0) {
                fmt::format_to(it, " // {} {}", i, mesh.joints[j.parent].name.c_str());
            }
            fmt::format_to(it, "\n");
        }
        // Doubled braces are fmt's escape and print a single one.
        fmt::format_to(it, "}}\n\n");
        for (int m = 0; m < mesh.meshes.Num(); m++) {
            const vxMd5ConvertSubMesh& sub = mesh.meshes[m];
            fmt::format_to(it, "mesh {{\n\tshader \"{}\"\n\n\tnumverts {}\n", sub.shader.c_str(), sub.verts.Num());
            for (int i = 0; i < sub.verts.Num(); i++) {
                const vxMd5ConvertVert& v = sub.verts[i];
                fmt::format_to(it, "\tvert {} ( {:.10f} {:.10f} ) {} {}\n", i, v.texCoord.x, v.texCoord.y,
                               v.firstWeight, v.numWeights);
            }
            fmt::format_to(it, "\n\tnumtris {}\n", sub.tris.Num());
            for (int i = 0; i < sub.tris.Num(); i++) {
                const int* t = sub.tris[i].indexes;
                fmt::format_to(it, "\ttri {} {} {} {}\n", i, t[0], t[1], t[2]);
            }
            fmt::format_to(it, "\n\tnumweights {}\n", sub.weights.Num());
            for (int i = 0; i < sub.weights.Num(); i++) {
                const vxMd5ConvertWeight& w = sub.weights[i];
                fmt::format_to(it, "\tweight {} {} {:.10f} ( {:.10f} {:.10f} {:.10f} )\n", i, w.joint, w.bias,
                               w.offset.x, w.offset.y, w.offset.z);
            }
            fmt::format_to(it, "\n}}\n\n");
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * BENCH_VERTS);
}
BENCHMARK(BM_Md5MeshWrite_fmt)->Unit(benchmark::kMillisecond);
#endif

void BM_Md5MeshRead_ours(benchmark::State& state) {
    const vxStr& text = BenchText();
    for (auto _ : state) {
        // Starts from an empty mesh in each pass, so the time includes allocating the arrays and
        // freeing them.
        vxMd5ConvertMesh mesh;
        if (!vxMd5MeshReader::ParseText(mesh, text.c_str(), text.Length(), "bench.md5mesh")) {
            state.SkipWithError("the benchmark's text did not parse");
            // Returning is enough here, as no global was swapped that would need restoring.
            return;
        }
        benchmark::DoNotOptimize(mesh.meshes.Num());
    }
    state.SetItemsProcessed(state.iterations() * BENCH_VERTS);
}
BENCHMARK(BM_Md5MeshRead_ours)->Unit(benchmark::kMillisecond);

// Walks the text in the fixed order in which the writer puts it out. It checks the opening word
// and the result of each sub-mesh and lets the other words pass unchecked, so it suits the
// benchmark's own text and not arbitrary files.
bool ParsePlain(const char* text, vxMd5ConvertMesh& mesh) {
    vxPlainTokens t(text);
    if (!t.Word("MD5Version")) {
        return false;
    }
    mesh.version = t.Int();
    t.Word("commandline");
    t.Quoted(mesh.commandLine);
    t.Word("numJoints");
    // The counts in the header size the arrays, and the loops below then read exactly that many
    // records.
    mesh.joints.SetNum(t.Int());
    t.Word("numMeshes");
    mesh.meshes.SetNum(t.Int());
    t.Word("joints");
    t.Word("{");
    for (int i = 0; i < mesh.joints.Num(); i++) {
        vxMd5ConvertJoint& j = mesh.joints[i];
        t.Quoted(j.name);
        j.parent = t.Int();
        float q[3];
        t.Floats(3, j.position.ToFloatPtr());
        t.Floats(3, q);
        // Rebuilds w from the unit length: for 0.1, 0.2 and 0.3 it is sqrt(0.86), about 0.927.
        // fabsf keeps the root's argument from going below zero when rounding pushes the sum of
        // squares slightly past 1.
        j.orientation = vxQuat(q[0], q[1], q[2], sqrtf(fabsf(1.0f - q[0] * q[0] - q[1] * q[1] - q[2] * q[2])));
    }
    t.Word("}");
    for (int m = 0; m < mesh.meshes.Num(); m++) {
        vxMd5ConvertSubMesh& sub = mesh.meshes[m];
        t.Word("mesh");
        t.Word("{");
        // No closing brace is read in this loop, so the helper has to consume it along with the
        // sub-mesh's arrays.
        if (!ParsePlainSubMesh(t, true, sub.shader, sub.verts, sub.tris, sub.weights)) {
            return false;
        }
    }
    return true;
}

void BM_Md5MeshRead_strtof(benchmark::State& state) {
    const vxStr& text = BenchText();
    for (auto _ : state) {
        vxMd5ConvertMesh mesh;
        // Takes no length: the walk depends on the string's terminating zero.
        if (!ParsePlain(text.c_str(), mesh)) {
            state.SkipWithError("the peer did not parse the benchmark's text");
            return;
        }
        benchmark::DoNotOptimize(mesh.meshes.Num());
    }
    state.SetItemsProcessed(state.iterations() * BENCH_VERTS);
}
BENCHMARK(BM_Md5MeshRead_strtof)->Unit(benchmark::kMillisecond);

}  // namespace
