// SMD and PSK to md5. BM_SmdToMd5: reading SMD text (a third of its corners equal to a corner
// before them, so welded) and building the mesh, beside assimp importing the same text; at
// 100,000 corners ours alone, as assimp's SMD import grows with the square of the corners (about
// 25 s for 9,000), and the pair at 3,000 corners.
// BM_PskToMd5: reading 100,000 wedges with four raw weights a point and building the mesh, beside a
// loop that copies each chunk in one read into packed records and weights the wedges from a
// point-indexed table, without a check.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tools/convert/ConvertSteps.h"
#include "tools/convert/PskConvert.h"
#include "tools/convert/PskReader.h"
#include "tools/convert/SmdReader.h"

#ifdef VX_BENCH_ASSIMP
#include <assimp/cimport.h>
#include <assimp/scene.h>
#endif

namespace {

// Times the turning of generated SMD text and PSK bytes into md5 mesh records, each beside a peer.
// The two generators build their input on the first call and hand back the same string afterwards;
// they are called before the timed loop, so building costs the benchmarks nothing. A pass of our
// converters starts from a new reader and a new mesh, loads, converts, and frees the sub-meshes by
// hand. The loop peer walks the same PSK bytes chunk by chunk into vectors, then makes the joints
// absolute, groups the weights by point and writes one sub-mesh a material. Rates count corners
// for SMD and wedges for PSK.
const int SMD_TRIANGLES = 33334;      // 100,002 corners
const int SMD_PEER_TRIANGLES = 1000;  // 3,000 corners
// Both generators wrap their bone numbers at this count, so the neighbour of bone 31 is bone 0.
const int BENCH_BONES = 32;
// Also the number of points, one a wedge. A third of it, rounded down, gives 33,333 faces, so
// wedge 99,999 is in no face.
const int PSK_WEDGES = 100000;

// Triangle t's first corner repeats the last corner of triangle t - 1.
const std::string& SmdText(int numTriangles) {
    // One text for each triangle count. References into a std::map stay good when other keys are
    // added, so a caller may hold the returned string while another size is built.
    static std::map<int, std::string> texts;
    std::string& text = texts[numTriangles];
    if (!text.empty()) {
        return text;
    }
    char line[256];
    text = "version 1\nnodes\n";
    for (int b = 0; b < BENCH_BONES; b++) {
        // Bone b hangs on bone b - 1, which gives bone 0 the parent -1 that marks a root.
        snprintf(line, sizeof(line), "%d \"bone%d\" %d\n", b, b, b - 1);
        text += line;
    }
    text += "end\nskeleton\ntime 0\n";
    for (int b = 0; b < BENCH_BONES; b++) {
        // Bone number, position, rotation in radians: each bone stands 2 units along its parent's
        // z and turns 0.1 about z; the root is at the origin.
        snprintf(line, sizeof(line), "%d 0.000000 0.000000 %.6f 0.000000 0.000000 0.100000\n", b, b > 0 ? 2.0f : 0.0f);
        text += line;
    }
    text += "end\ntriangles\n";
    // The line depends on n alone, so writing the same n twice gives two equal corners. Corner 100
    // has bone 4, x = 3 * 0.5 = 1.5, y = 11 * 0.25 = 2.75 and z = 1 * 0.125. As x holds n % 97 and
    // z holds n / 97, two different corners never share a position.
    auto corner = [&](int n) {
        const int bone = n % BENCH_BONES;
        // After the texture coordinates come the link count, 2, and two bone and weight pairs:
        // half on this bone, half on the next.
        snprintf(line, sizeof(line),
                 "%d %.6f %.6f %.6f 0.000000 0.000000 1.000000 %.6f %.6f 2 %d 0.500000 %d 0.500000\n", bone,
                 (n % 97) * 0.5f, (n % 89) * 0.25f, (n / 97) * 0.125f, (n % 13) * 0.05f, (n % 7) * 0.1f, bone,
                 (bone + 1) % BENCH_BONES);
        text += line;
    };
    for (int t = 0; t < numTriangles; t++) {
        text += t % 2 ? "skin\n" : "cloth\n";
        // Triangle 0 takes corners 0, 1, 2 and triangle 1 takes 2, 3, 4: the step of two is what
        // makes one corner in three a repeat.
        corner(2 * t);
        corner(2 * t + 1);
        corner(2 * t + 2);
    }
    text += "end\n";
    return text;
}

void BM_SmdToMd5_ours(benchmark::State& state) {
    const std::string& text = SmdText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        vxSmdReader smd;
        vxMd5ConvertMesh mesh;
        // The order matters: the mesh is built from what LoadText read, and the || keeps ToMd5Mesh
        // from running after a failed load.
        if (!smd.LoadText(text.c_str(), static_cast<int>(text.size()), "bench.smd") ||
            !smd.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f)) {
            state.SkipWithError("the benchmark's text did not convert");
            return;
        }
        // Hands a result of the conversion to the benchmark library, so that the compiler can't
        // drop the work.
        benchmark::DoNotOptimize(mesh.meshes[0].verts.Num());
        mesh.FreeMeshes();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 3);
}
BENCHMARK(BM_SmdToMd5_ours)->Arg(SMD_PEER_TRIANGLES)->Arg(SMD_TRIANGLES)->Unit(benchmark::kMillisecond);

#ifdef VX_BENCH_ASSIMP
void BM_SmdToMd5_assimp(benchmark::State& state) {
    const std::string& text = SmdText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Zero flags ask for no post-processing, so the import alone is timed. Memory has no file
        // name, so the "smd" hint tells assimp which importer to pick.
        const aiScene* scene = aiImportFileFromMemory(text.c_str(), static_cast<unsigned int>(text.size()), 0, "smd");
        if (scene == nullptr) {
            state.SkipWithError("assimp did not import the benchmark's text");
            return;
        }
        // Must be read before the release below, which frees the scene.
        benchmark::DoNotOptimize(scene->mNumMeshes);
        aiReleaseImport(scene);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 3);
}
BENCHMARK(BM_SmdToMd5_assimp)->Arg(SMD_PEER_TRIANGLES)->Unit(benchmark::kMillisecond);
#endif

// A chain of bones each a little turned on its parent; a point and a wedge a corner, four raw
// weights a point on neighbouring bones.
const std::string& PskBytes() {
    static std::string bytes;
    if (!bytes.empty()) {
        return bytes;
    }
    // Writes the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
    auto u32 = [](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; i++) {
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        }
    };
    auto f32 = [&](std::string& out, float f) {
        uint32_t v;
        memcpy(&v, &f, sizeof(v));
        u32(out, v);
    };
    // Writes a 32-byte chunk header: the id padded with zeros to 20 bytes, then type, record size
    // and record count. The caller must append exactly size * count bytes after it, or a reader
    // finds the next header in the wrong place.
    auto chunk = [&](const char* id, int size, int count) {
        std::string header(20, '\0');
        header.replace(0, strlen(id), id);
        bytes += header;
        u32(bytes, 0), u32(bytes, static_cast<uint32_t>(size)), u32(bytes, static_cast<uint32_t>(count));
    };
    chunk("PNTS0000", 12, PSK_WEDGES);
    for (int p = 0; p < PSK_WEDGES; p++) {
        f32(bytes, (p % 97) * 0.5f), f32(bytes, (p % 89) * 0.25f), f32(bytes, (p / 97) * 0.125f);
    }
    chunk("VTXW0000", 16, PSK_WEDGES);
    for (int w = 0; w < PSK_WEDGES; w++) {
        // 16 bytes: the point's number, u, v, then the material byte and three of padding, all
        // zero. The loop peer takes materials from the faces instead.
        u32(bytes, static_cast<uint32_t>(w)), f32(bytes, (w % 13) * 0.05f), f32(bytes, (w % 7) * 0.1f);
        u32(bytes, 0);
    }
    const int numFaces = PSK_WEDGES / 3;
    chunk("FACE0000", 18, numFaces);
    for (int f = 0; f < numFaces; f++) {
        // 12 bytes of wedge numbers, the material, a zero byte and the smoothing groups make 18.
        // Even faces get material 0, "cloth", odd ones 1, "skin", by the order of the MATT
        // records.
        u32(bytes, 3 * f), u32(bytes, 3 * f + 1), u32(bytes, 3 * f + 2);
        bytes.push_back(static_cast<char>(f % 2)), bytes.push_back(0);
        u32(bytes, 0);
    }
    chunk("MATT0000", 88, 2);
    for (const char* name : {"cloth", "skin"}) {
        std::string record(88, '\0');
        record.replace(0, strlen(name), name);
        bytes += record;
    }
    chunk("REFSKELT", 120, BENCH_BONES);
    for (int b = 0; b < BENCH_BONES; b++) {
        std::string name(64, '\0');
        const std::string text = "bone" + std::to_string(b);
        name.replace(0, text.size(), text);
        bytes += name;
        // The root stores parent 0, not -1, so a reader has to tell it by its place as the first
        // bone.
        u32(bytes, 0), u32(bytes, 1), u32(bytes, static_cast<uint32_t>(b > 0 ? b - 1 : 0));
        // A unit quaternion with w last: 0.05 squared is 0.0025, so w is the root of 0.9975. It
        // turns about 0.1 radians around z.
        f32(bytes, 0.0f), f32(bytes, 0.0f), f32(bytes, 0.05f), f32(bytes, sqrtf(1.0f - 0.0025f));
        f32(bytes, 0.0f), f32(bytes, 0.0f), f32(bytes, b > 0 ? 2.0f : 0.0f);
        f32(bytes, 1.0f), f32(bytes, 1.0f), f32(bytes, 1.0f), f32(bytes, 1.0f);
    }
    chunk("RAWWEIGHTS", 12, PSK_WEDGES * 4);
    for (int p = 0; p < PSK_WEDGES; p++) {
        for (int k = 0; k < 4; k++) {
            // Four quarters add up to 1. Point 30 is held by bones 30, 31, 0 and 1.
            f32(bytes, 0.25f), u32(bytes, static_cast<uint32_t>(p)),
                u32(bytes, static_cast<uint32_t>((p + k) % BENCH_BONES));
        }
    }
    return bytes;
}

void BM_PskToMd5_ours(benchmark::State& state) {
    const std::string& bytes = PskBytes();
    for (auto _ : state) {
        vxPskReader psk;
        vxMd5ConvertMesh mesh;
        if (!psk.LoadMemory(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()),
                            "bench.psk") ||
            !R_LoadPSK(psk, mesh, 0, nullptr, nullptr, -1.0f)) {
            state.SkipWithError("the benchmark's file did not convert");
            return;
        }
        benchmark::DoNotOptimize(mesh.meshes[0].verts.Num());
        mesh.FreeMeshes();
    }
    state.SetItemsProcessed(state.iterations() * PSK_WEDGES);
}
BENCHMARK(BM_PskToMd5_ours)->Unit(benchmark::kMillisecond);

// The peer's records, as the file packs them (the peer assumes a little-endian host).
#pragma pack(push, 1)
struct loopHeader_t {
    // 20 + 3 * 4 = 32 bytes. The size field is that of one record, not of the whole chunk.
    char id[20];
    int32_t type, size, count;
};
struct loopWedge_t {
    uint32_t point;
    float u, v;
    uint8_t material, pad[3];
};
struct loopFace_t {
    // Packing matters here: smoothing sits at offset 14. With normal alignment it would move to 16
    // and the record would grow from 18 to 20 bytes, shifting each face after the first.
    uint32_t wedge[3];
    uint8_t material, aux;
    uint32_t smoothing;
};
struct loopBone_t {
    // Later assigned as a C string, so it needs a zero within its 64 bytes.
    char name[64];
    int32_t flags, children, parent;
    float q[4];
    float p[3];
    float length, size[3];
};
struct loopWeight_t {
    float weight;
    int32_t point, bone;
};
#pragma pack(pop)

// Copies h.count records and moves p, the caller's own cursor, past them. The record size comes
// from T and not from the header, so T must match the file's layout byte for byte.
template <class T>
void ReadChunk(const char*& p, const loopHeader_t& h, std::vector<T>& out) {
    out.resize(static_cast<size_t>(h.count));
    memcpy(out.data(), p, sizeof(T) * out.size());
    p += sizeof(T) * out.size();
}

// Relies on well-formed input such as PskBytes makes: point, wedge and bone numbers index the
// arrays as they come. The chunks may stand in any order, as nothing is built until all are read.
void LoopConvert(const std::string& bytes, vxMd5ConvertMesh& mesh) {
    std::vector<vxVec3> points;
    std::vector<loopWedge_t> wedges;
    std::vector<loopFace_t> faces;
    std::vector<loopBone_t> bones;
    std::vector<loopWeight_t> weights;
    std::vector<std::string> materials;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p + sizeof(loopHeader_t) <= end) {
        loopHeader_t h;
        memcpy(&h, p, sizeof(h));
        p += sizeof(h);
        // Four letters are enough to tell the chunks apart, so "REFSKELT" matches "REFS" and
        // "RAWWEIGHTS" matches "RAWW".
        if (strncmp(h.id, "PNTS", 4) == 0) {
            ReadChunk(p, h, points);
        } else if (strncmp(h.id, "VTXW", 4) == 0) {
            ReadChunk(p, h, wedges);
        } else if (strncmp(h.id, "FACE", 4) == 0) {
            ReadChunk(p, h, faces);
        } else if (strncmp(h.id, "REFS", 4) == 0) {
            ReadChunk(p, h, bones);
        } else if (strncmp(h.id, "RAWW", 4) == 0) {
            ReadChunk(p, h, weights);
        } else if (strncmp(h.id, "MATT", 4) == 0) {
            for (int i = 0; i < h.count; i++, p += 88) {
                materials.emplace_back(p, strnlen(p, 64));
            }
        } else {
            // A chunk of another kind is stepped over by its own sizes; the cast keeps the product
            // from being worked out in int.
            p += static_cast<size_t>(h.size) * h.count;
        }
    }
    mesh.joints.SetNum(static_cast<int>(bones.size()));
    // Makes each joint absolute from its parent's finished values, so a parent must come before
    // its children in the file.
    for (size_t b = 0; b < bones.size(); b++) {
        vxMd5ConvertJoint& j = mesh.joints[static_cast<int>(b)];
        const loopBone_t& bone = bones[b];
        j.name = bone.name;
        j.parent = b == 0 ? -1 : bone.parent;
        j.position.Set(bone.p[0], bone.p[1], bone.p[2]);
        // The root's x and z change sign and the other bones keep theirs: the root's (0, 0, 0.05,
        // w) becomes a turn of -0.05 in z.
        j.orientation = b == 0 ? vxQuat(-bone.q[0], bone.q[1], -bone.q[2], bone.q[3])
                               : vxQuat(bone.q[0], bone.q[1], bone.q[2], bone.q[3]);
        if (j.parent >= 0) {
            const vxMd5ConvertJoint& parent = mesh.joints[j.parent];
            // The offset is turned by the parent's axes before the parent's position is added.
            // Here the turns are about z and the offsets along z, so bone 31 ends at z = 62.
            j.position = parent.position + j.position * parent.orientation.ToMat3();
            j.orientation = (j.orientation.ToMat3() * parent.orientation.ToMat3()).ToQuat();
        }
    }
    vxList<vxMd5ConvertJointFrame> frames;
    BuildJointFrames(mesh.joints, frames);
    // Weights by point: counted, then placed.
    std::vector<int> first(points.size() + 1, 0);
    // Counts go one slot above their point, so that the running sum below leaves first[p] as the
    // start of point p's weights and first[p + 1] as their end.
    for (const loopWeight_t& w : weights) {
        first[static_cast<size_t>(w.point) + 1]++;
    }
    // With four weights a point, 0, 4, 4, 4 becomes 0, 4, 8, 12. A point without weights gets an
    // empty range.
    for (size_t i = 1; i < first.size(); i++) {
        first[i] += first[i - 1];
    }
    std::vector<int> byPoint(weights.size());
    // A second copy of the starts, moved on as slots fill; first has to stay as it is for the
    // ranges read below.
    std::vector<int> next(first.begin(), first.end() - 1);
    for (size_t i = 0; i < weights.size(); i++) {
        byPoint[static_cast<size_t>(next[static_cast<size_t>(weights[i].point)]++)] = static_cast<int>(i);
    }
    mesh.meshes.SetNum(static_cast<int>(materials.size()));
    std::vector<int> vertexOf(wedges.size());
    for (size_t m = 0; m < materials.size(); m++) {
        vxMd5ConvertSubMesh& sub = mesh.meshes[static_cast<int>(m)];
        sub.shader = materials[m].c_str();
        // Vertex numbers belong to one sub-mesh, so the map is cleared for each material; a wedge
        // used by two materials gets a vertex in both.
        std::fill(vertexOf.begin(), vertexOf.end(), -1);
        for (const loopFace_t& face : faces) {
            if (face.material != m) {
                continue;
            }
            vxMd5ConvertTri tri;
            for (int k = 0; k < 3; k++) {
                const uint32_t w = face.wedge[k];
                // A wedge becomes a vertex the first time a face of this material names it; later
                // faces reuse the number.
                if (vertexOf[w] < 0) {
                    vertexOf[w] = sub.verts.Num();
                    const loopWedge_t& wedge = wedges[w];
                    vxMd5ConvertVert vert;
                    vert.texCoord.Set(wedge.u, wedge.v);
                    // Taken before the weights are appended, so that it is the number of the first
                    // of them.
                    vert.firstWeight = sub.weights.Num();
                    vert.numWeights = first[wedge.point + 1] - first[wedge.point];
                    for (int i = first[wedge.point]; i < first[wedge.point + 1]; i++) {
                        const loopWeight_t& raw = weights[static_cast<size_t>(byPoint[static_cast<size_t>(i)])];
                        const vxMd5ConvertJointFrame& frame = frames[raw.bone];
                        const vxVec3 d = points[wedge.point] - frame.bindOrigin;
                        vxMd5ConvertWeight weight;
                        weight.joint = raw.bone;
                        weight.bias = raw.weight;
                        // The dot products with the joint's three axes turn the distance from its
                        // origin into joint space, where md5 keeps weight offsets.
                        weight.offset.Set(frame.bindAxis[0] * d, frame.bindAxis[1] * d, frame.bindAxis[2] * d);
                        sub.weights.Append(weight);
                    }
                    sub.verts.Append(vert);
                }
                tri.indexes[k] = vertexOf[w];
            }
            sub.tris.Append(tri);
        }
    }
}

void BM_PskToMd5_loop(benchmark::State& state) {
    const std::string& bytes = PskBytes();
    for (auto _ : state) {
        vxMd5ConvertMesh mesh;
        LoopConvert(bytes, mesh);
        benchmark::DoNotOptimize(mesh.meshes[0].verts.Num());
        mesh.FreeMeshes();
    }
    state.SetItemsProcessed(state.iterations() * PSK_WEDGES);
}
BENCHMARK(BM_PskToMd5_loop)->Unit(benchmark::kMillisecond);

}  // namespace
