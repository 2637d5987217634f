// Version-6 animations converted with 64 and with 640 joints, six channels a joint and 240
// frames: ten times the joints should cost about ten times as much, not a hundred (a linear
// name or channel lookup would show here). And the version-6 reader on a 20,000-vertex mesh
// and a 64-joint, 240-frame anim beside a plain strtol / strtof tokenizer over the same texts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/tools/convert/PlainTokens.h"
#include "tools/convert/Md5V6Convert.h"
#include "tools/convert/Md5V6Reader.h"

namespace {

// Shared by the generated animations and by the texts for the readers, so a change here alters
// both kinds of benchmark.
const int V6_BENCH_FRAMES = 240;

// A chain of joints, each turning a little about its parent, with every channel keyed.
void MakeChain(int numJoints, vxMd5V6Mesh& mesh, vxMd5V6Anim& anim) {
    static const char* const attributes[6] = {"x", "y", "z", "pitch", "yaw", "roll"};
    mesh.bones.SetNum(numJoints);
    for (int j = 0; j < numJoints; j++) {
        vxMd5V6Bone& bone = mesh.bones[j];
        bone.name = ("joint" + std::to_string(j)).c_str();
        // Parents are given by name, not by number, so the converter has to resolve each name.
        // That lookup is what the two joint counts put to the test. An empty name makes joint 0
        // the root.
        bone.parentName = j > 0 ? ("joint" + std::to_string(j - 1)).c_str() : "";
        bone.bindPos[2] = 2.0f * j;
    }
    // Six channels a joint and one more for the timing: 385 for 64 joints, 3,841 for 640.
    anim.channels.SetNum(numJoints * 6 + 1);
    for (int j = 0; j < numJoints; j++) {
        for (int a = 0; a < 6; a++) {
            // Channels lie grouped by joint in the order of the attribute table, so the yaw (a =
            // 4) of joint 2 is channel 16.
            vxMd5V6Channel& c = anim.channels[j * 6 + a];
            c.joint = mesh.bones[j].name;
            c.attribute = attributes[a];
            c.rangeStart = 0;
            // The range ends one past the number of keys: 241 for 240 keys. The reader texts
            // follow the same pattern.
            c.rangeEnd = V6_BENCH_FRAMES + 1;
            c.keys.SetNum(V6_BENCH_FRAMES);
            for (int f = 0; f < V6_BENCH_FRAMES; f++) {
                // x and y stay 0 and z stays 2, the same distance as between neighbouring bind
                // positions, so the chain keeps its bone lengths. The three angles grow by 0.1 a
                // frame, up to 23.9.
                c.keys[f] = a < 3 ? (a == 2 ? 2.0f : 0.0f) : 0.1f * f;
            }
        }
    }
    // The last channel belongs to no bone. It is the one channel here that is given a frame rate,
    // and it holds a single key.
    vxMd5V6Channel& timing = anim.channels[numJoints * 6];
    timing.joint = "boundsMin";
    timing.attribute = "x";
    timing.frameRate = 24.0f;
    timing.rangeEnd = V6_BENCH_FRAMES + 1;
    timing.keys.SetNum(1);
    timing.keys[0] = 0.0f;
}

// Builds the skeleton once, outside the loop, because the animation is converted against the
// finished mesh and only that conversion is to be measured.
void RunChain(benchmark::State& state, int numJoints) {
    vxMd5V6Mesh source;
    vxMd5V6Anim sourceAnim;
    MakeChain(numJoints, source, sourceAnim);
    vxMd5ConvertMesh mesh;
    if (!BuildMd5V6Mesh(source, mesh, 0, nullptr, nullptr, -1.0f)) {
        state.SkipWithError("the benchmark's skeleton did not build");
        return;
    }
    for (auto _ : state) {
        vxMd5ConvertAnim anim;
        BuildMd5V6Anim(sourceAnim, source, anim, mesh, 0, nullptr, nullptr, -1.0f);
        benchmark::DoNotOptimize(anim.frames.Num());
    }
    // An item is one joint in one frame: 15,360 a pass for 64 joints and 153,600 for 640. If the
    // cost is linear, both benchmarks report about the same items per second; a quadratic lookup
    // would make the larger one fall behind.
    state.SetItemsProcessed(state.iterations() * numJoints * V6_BENCH_FRAMES);
}

void BM_Md5V6AnimJoints64_ours(benchmark::State& state) { RunChain(state, 64); }
BENCHMARK(BM_Md5V6AnimJoints64_ours)->Unit(benchmark::kMillisecond);

void BM_Md5V6AnimJoints640_ours(benchmark::State& state) { RunChain(state, 640); }
BENCHMARK(BM_Md5V6AnimJoints640_ours)->Unit(benchmark::kMillisecond);

// Sizes for the reader benchmarks alone; the conversion benchmarks take their joint count as an
// argument.
const int V6_READ_VERTS = 20000;
const int V6_READ_JOINTS = 64;

// The texts both readers take: a chain of 64 bones skinning a strip of 20,000 vertices, and
// six channels a bone of 240 keys each, with the bounds channel.
struct v6Texts_t {
    std::string mesh;
    std::string anim;
};

// Both texts are built in the first call, with the mesh text serving as the mark for that, so the
// anim text must be complete before this returns. Later calls cost a single test.
const v6Texts_t& V6Texts() {
    static v6Texts_t texts;
    if (!texts.mesh.empty()) {
        return texts;
    }
    // A shared scratch line. snprintf would cut off anything longer; the longest piece, a
    // channel's header, takes about 130 characters.
    char line[256];
    std::string& m = texts.mesh;
    m = "MD5Version 6\ncommandline \"bench\"\n\nnumbones " + std::to_string(V6_READ_JOINTS) + "\n";
    for (int b = 0; b < V6_READ_JOINTS; b++) {
        snprintf(line, sizeof(line), "bone %d {\n\tname \"joint%d\"\n\tbindpos 0.0 0.0 %.6f\n", b, b, 2.0f * b);
        m += line;
        m += "\tbindmat 1.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 1.0\n";
        // The root bone has no parent line at all, so a reader must treat that line as optional.
        if (b > 0) {
            snprintf(line, sizeof(line), "\tparent \"joint%d\"\n", b - 1);
            m += line;
        }
        m += "}\n";
    }
    m += "nummeshes 1\nmesh 0 {\n\tshader \"bench\"\n\n\tnumverts " + std::to_string(V6_READ_VERTS) + "\n";
    for (int v = 0; v < V6_READ_VERTS; v++) {
        // The texture coordinates lay the vertices out in rows of 100; the integer division v /
        // 100 gives the row, 0 to 199. The last two numbers are the first weight and the weight
        // count, so vertex v uses weight v alone.
        snprintf(line, sizeof(line), "\tvert %d %.6f %.6f %d 1\n", v, (v % 100) * 0.01f, (v / 100) * 0.005f, v);
        m += line;
    }
    // A strip of n vertices has n - 2 triangles. The last, t = 19,997, uses vertices 19,997,
    // 19,999 and 19,998, which is still within range.
    const int numTris = V6_READ_VERTS - 2;
    m += "\n\tnumtris " + std::to_string(numTris) + "\n";
    for (int t = 0; t < numTris; t++) {
        snprintf(line, sizeof(line), "\ttri %d %d %d %d\n", t, t, t + 2, t + 1);
        m += line;
    }
    m += "\n\tnumweights " + std::to_string(V6_READ_VERTS) + "\n";
    for (int w = 0; w < V6_READ_VERTS; w++) {
        // Each vertex has one weight with the full bias of 1, and the joints are taken in turn, so
        // the vertices are spread over all 64 bones.
        snprintf(line, sizeof(line), "\tweight %d %d 1.000000 %.6f %.6f %.6f\n", w, w % V6_READ_JOINTS, (w % 7) * 0.25f,
                 (w % 5) * -0.5f, (w % 3) * 0.125f);
        m += line;
    }
    m += "}\n";

    static const char* const attributes[6] = {"x", "y", "z", "pitch", "yaw", "roll"};
    std::string& a = texts.anim;
    a = "MD5Version 6\ncommandline \"bench\"\nnumchannels " + std::to_string(V6_READ_JOINTS * 6 + 1) + "\n";
    // Appends one whole channel. The frames argument sets the number of keys, while the range is
    // the same for each channel, so the bounds channel states the full range but has one key.
    auto channel = [&](int index, const std::string& joint, const char* attribute, int frames) {
        snprintf(line, sizeof(line),
                 "channel %d {\n\tjoint \"%s\"\n\tattribute \"%s\"\n\tstarttime 0.0\n\tendtime 10.0\n"
                 "\tframerate 24.0\n\tstrings 0\n\trange 0 %d\n\tkeys %d\n",
                 index, joint.c_str(), attribute, V6_BENCH_FRAMES + 1, frames);
        a += line;
        for (int f = 0; f < frames; f++) {
            snprintf(line, sizeof(line), "\t\t%.6f\n", 0.1f * f);
            a += line;
        }
        a += "}\n";
    };
    for (int j = 0; j < V6_READ_JOINTS; j++) {
        for (int s = 0; s < 6; s++) {
            channel(j * 6 + s, "joint" + std::to_string(j), attributes[s], V6_BENCH_FRAMES);
        }
    }
    // Index 384 is the last of the 385 channels announced in the header. It has to be written, or
    // a reader that trusts the count would run out of text.
    channel(V6_READ_JOINTS * 6, "boundsMin", "x", 1);
    return texts;
}

void BM_Md5V6Read_ours(benchmark::State& state) {
    const v6Texts_t& texts = V6Texts();
    for (auto _ : state) {
        vxMd5V6Mesh mesh;
        vxMd5V6Anim anim;
        // The anim is read only if the mesh was read. Both get their length passed in, unlike the
        // peer, which stops at the terminating zero.
        if (!vxMd5V6Reader::ParseMeshText(mesh, texts.mesh.c_str(), static_cast<int>(texts.mesh.size()), "bench") ||
            !vxMd5V6Reader::ParseAnimText(anim, texts.anim.c_str(), static_cast<int>(texts.anim.size()), "bench")) {
            state.SkipWithError("the benchmark's texts did not read");
            return;
        }
        // Using both counts keeps either parse from being optimized away.
        benchmark::DoNotOptimize(mesh.meshes.Num() + anim.channels.Num());
    }
    // Throughput over the two texts together, the same figure the peer reports, so the two can be
    // compared directly.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(texts.mesh.size() + texts.anim.size()));
}
BENCHMARK(BM_Md5V6Read_ours)->Unit(benchmark::kMillisecond);

// The peer's walk of the same grammar into the same records.
bool ParsePlainV6Mesh(const char* text, vxMd5V6Mesh& mesh) {
    vxPlainTokens t(text);
    if (!t.Word("MD5Version")) {
        return false;
    }
    t.Space();
    mesh.version = t.Int();
    t.Word("commandline");
    t.Quoted(mesh.commandLine);
    t.Word("numbones");
    mesh.bones.SetNum(t.Int());
    for (int b = 0; b < mesh.bones.Num(); b++) {
        vxMd5V6Bone& bone = mesh.bones[b];
        t.Word("bone");
        // The number from the text is stored as it stands; the record's place in the array follows
        // the order of reading.
        bone.index = t.Int();
        t.Word("{");
        t.Word("name");
        t.Quoted(bone.name);
        t.Word("bindpos");
        for (float& v : bone.bindPos) {
            v = t.Float();
        }
        t.Word("bindmat");
        // Nine numbers, read in the order in which they stand in the text.
        for (float& v : bone.bindMat) {
            v = t.Float();
        }
        // Word reports whether the text matched, which is what makes the line optional: for the
        // root bone it has to leave the closing brace in place for the test that follows.
        if (t.Word("parent")) {
            t.Quoted(bone.parentName);
        }
        // The words before this go unchecked, so the closing brace serves as the test that the
        // bone's fields were read in step.
        if (!t.Word("}")) {
            return false;
        }
    }
    t.Word("nummeshes");
    mesh.meshes.SetNum(t.Int());
    for (int m = 0; m < mesh.meshes.Num(); m++) {
        vxMd5V6SubMesh& sub = mesh.meshes[m];
        t.Word("mesh");
        sub.index = t.Int();
        t.Word("{");
        // The helper also takes the sub-mesh's closing brace, as nothing here reads it.
        if (!ParsePlainSubMesh(t, false, sub.shader, sub.verts, sub.tris, sub.weights)) {
            return false;
        }
    }
    return true;
}

// Follows the field order of the generated text exactly; a channel with its fields in another
// order would not be read correctly.
bool ParsePlainV6Anim(const char* text, vxMd5V6Anim& anim) {
    vxPlainTokens t(text);
    if (!t.Word("MD5Version")) {
        return false;
    }
    t.Space();
    anim.version = t.Int();
    t.Word("commandline");
    // The command line has to be consumed to reach the next word, but its text is not kept.
    vxStr dropped;
    t.Quoted(dropped);
    t.Word("numchannels");
    anim.channels.SetNum(t.Int());
    for (int c = 0; c < anim.channels.Num(); c++) {
        vxMd5V6Channel& channel = anim.channels[c];
        t.Word("channel");
        channel.index = t.Int();
        t.Word("{");
        t.Word("joint");
        t.Quoted(channel.joint);
        t.Word("attribute");
        t.Quoted(channel.attribute);
        t.Word("starttime");
        channel.startTime = t.Float();
        t.Word("endtime");
        channel.endTime = t.Float();
        t.Word("framerate");
        channel.frameRate = t.Float();
        t.Word("strings");
        // Read as a float and truncated to an integer, so a value written with a decimal point is
        // also consumed whole.
        channel.strings = static_cast<int32_t>(t.Float());
        t.Word("range");
        channel.rangeStart = t.Int();
        channel.rangeEnd = t.Int();
        t.Word("keys");
        // The array takes its size from the text, and the loop then reads that many keys. With a
        // wrong count the closing brace would not be next, and the check below would return false.
        channel.keys.SetNum(t.Int());
        for (int k = 0; k < channel.keys.Num(); k++) {
            channel.keys[k] = t.Float();
        }
        if (!t.Word("}")) {
            return false;
        }
    }
    return true;
}

void BM_Md5V6Read_strtof(benchmark::State& state) {
    const v6Texts_t& texts = V6Texts();
    for (auto _ : state) {
        vxMd5V6Mesh mesh;
        vxMd5V6Anim anim;
        // Mesh first, then anim, as in the other benchmark, with new records in each pass so that
        // allocation counts for both readers.
        if (!ParsePlainV6Mesh(texts.mesh.c_str(), mesh) || !ParsePlainV6Anim(texts.anim.c_str(), anim)) {
            state.SkipWithError("the peer did not parse the benchmark's texts");
            return;
        }
        benchmark::DoNotOptimize(mesh.meshes.Num() + anim.channels.Num());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(texts.mesh.size() + texts.anim.size()));
}
BENCHMARK(BM_Md5V6Read_strtof)->Unit(benchmark::kMillisecond);

}  // namespace
