// The converters' written md5 text, byte for byte: the shipped semaphore sources in every format
// and two generated skinned grids (shared vertices, partial weights, two sub-meshes, more frames
// than one measuring batch), with and without the transform options, against the files under
// tests/data/models/converted, also with the unconstructed record storage filled with a pattern.
// A file that differs is written into the test's folder beside its name, for a diff.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/math/Angles.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/convert/ConvertFixtures.h"
#include "tools/convert/GltfConvert.h"
#include "tools/convert/IqmConvert.h"
#include "tools/convert/Md5V6Convert.h"
#include "tools/convert/PskConvert.h"
#include "tools/convert/SmdConvert.h"

namespace {

// Binary mode keeps line ends as stored, which a comparison byte for byte needs. A file that
// cannot be opened reads as an empty string, so a missing stored file shows up as a mismatch
// against 0 bytes.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Shipped(const char* name) { return ReadWhole(std::string(VX_SOURCE_DIR) + "/base/models/sources/" + name); }

// A columns x rows grid up z, row r on joints r * (joints - 1) / rows and the next with weights
// that vary along the row (some rows on one joint only); the upper half of the rows is a second
// sub-mesh. The chain bends a little more each frame.
vxIqmFileBuilder IqmGrid(int columns, int rows, int numJoints, int numFrames) {
    vxIqmFileBuilder b;
    const uint32_t lower = b.Name("grid_lower"), upper = b.Name("grid_upper");
    b.numVertexes = static_cast<uint32_t>(columns * rows);
    std::vector<float> xyz, st;
    std::vector<uint8_t> indexes, weights;
    for (int r = 0; r < rows; r++) {
        // Integer division keeps joint + 1 inside the skeleton: with 12 rows and 6 joints the last
        // row gives 11 * 5 / 12 = 4, and its second joint is 5, the last.
        const int joint = r * (numJoints - 1) / rows;
        for (int c = 0; c < columns; c++) {
            xyz.insert(xyz.end(), {c * 1.25f, 0.1f * c, r * 0.75f});
            st.insert(st.end(), {c / static_cast<float>(columns), r / static_cast<float>(rows)});
            // The two weight bytes add up to 255. The value has to fit a byte, so columns may go
            // up to 19: column 18 gives 128 + 126 = 254. The grid used here has 9 columns and ends
            // at 184. Each third row has 255 and 0, a vertex on one joint.
            const uint8_t first = r % 3 == 0 ? 255 : static_cast<uint8_t>(128 + c * 7);
            indexes.insert(indexes.end(), {static_cast<uint8_t>(joint), static_cast<uint8_t>(joint + 1), 0, 0});
            weights.insert(weights.end(), {first, static_cast<uint8_t>(255 - first), 0, 0});
        }
    }
    b.FloatArray(0, 3, xyz);
    b.FloatArray(1, 2, st);
    b.ByteArray(4, 4, indexes);
    b.ByteArray(5, 4, weights);
    std::vector<uint32_t> firstTriangle;
    for (int r = 0; r + 1 < rows; r++) {
        // Notes where the upper half's triangles start. The loop ends at rows - 2, so this is
        // reached when rows is at least 3, and the read of firstTriangle[0] below needs that. With
        // 9 columns and 12 rows the mark is at 6 * 16 = 96 of 176 triangles.
        if (r == rows / 2) {
            firstTriangle.push_back(static_cast<uint32_t>(b.triangles.size()));
        }
        for (int c = 0; c + 1 < columns; c++) {
            const int v = r * columns + c;
            b.triangles.push_back({v, v + 1, v + columns});
            b.triangles.push_back({v + 1, v + 1 + columns, v + columns});
        }
    }
    const uint32_t split = firstTriangle[0];
    // Both sub-meshes name the whole vertex range and differ in their triangles alone, so the row
    // of vertices between the halves belongs to both, and a converter has to pick the vertices
    // each one uses.
    b.meshes.push_back({0, lower, 0, b.numVertexes, 0, split});
    b.meshes.push_back({0, upper, 0, b.numVertexes, split, static_cast<uint32_t>(b.triangles.size()) - split});
    const float step = static_cast<float>(rows) * 0.75f / numJoints;
    for (int j = 0; j < numJoints; j++) {
        const uint32_t name = b.Name("joint" + std::to_string(j));
        b.joints.push_back({name, j - 1, {0, 0, j > 0 ? step : 0.0f}, {0, 0, 0, 1}, {1, 1, 1}});
        // The mask 0x4C has bits 2, 3 and 6 set, the places where the scale list below is not
        // zero: z, the quaternion's x and its w. The frame data must hold those three values for
        // each joint in that order.
        b.poses.push_back({j - 1,
                           0x4C,
                           {0, 0, j > 0 ? step : 0.0f, 0, 0, 0, 0, 1, 1, 1},
                           {0, 0, 0.5f / 65535.0f, 0.3f / 65535.0f, 0, 0, 1.0f / 65535.0f, 0, 0, 0}});
    }
    b.numFrames = static_cast<uint32_t>(numFrames);
    // Has to equal the values pushed per frame below, three for each joint; for 6 joints that is
    // 18.
    b.numFrameChannels = static_cast<uint32_t>(3 * numJoints);
    for (int f = 0; f < numFrames; f++) {
        const float half = 0.3f * f / numFrames;
        for (int j = 0; j < numJoints; j++) {
            b.frames.push_back(static_cast<uint16_t>(lroundf((f % 4) / 4.0f * 65535.0f)));
            // The half angle stays below 0.3 and a sine is no larger than its angle, so the
            // quotient stays below 1 and the product fits 16 bits. The reader's scale of 0.3 /
            // 65535 brings the sine back.
            b.frames.push_back(static_cast<uint16_t>(lroundf(sinf(half) / 0.3f * 65535.0f)));
            b.frames.push_back(static_cast<uint16_t>(lroundf(cosf(half) * 65535.0f)));
        }
        b.bounds.push_back({{0, 0, 0}, {1, 1, 1}, 0, 0});
    }
    b.anims.push_back({b.Name("bend"), 0, static_cast<uint32_t>(numFrames), 24.0f, 0});
    return b;
}

// The same kind of grid as a skinned glTF container in one primitive, four weights a vertex
// with zeros after the used ones, and an animation of the chain's rotations.
std::string GlbGrid(int columns, int rows, int numJoints, int numFrames) {
    vxGltfDocBuilder d;
    std::vector<float> xyz, st, weights;
    std::string joints;
    for (int r = 0; r < rows; r++) {
        const int joint = r * (numJoints - 1) / rows;
        for (int c = 0; c < columns; c++) {
            xyz.insert(xyz.end(), {c * 1.5f, 0.2f * r, r * 0.5f});
            st.insert(st.end(), {c / static_cast<float>(columns), r / static_cast<float>(rows)});
            // Built from a list of characters, because the bytes include zeros and a C string
            // would end at the first of them.
            joints += std::string{static_cast<char>(joint), static_cast<char>(joint + 1), 0, 0};
            const float first = r % 4 == 0 ? 1.0f : 0.25f + 0.05f * c;
            weights.insert(weights.end(), {first, 1.0f - first, 0.0f, 0.0f});
        }
    }
    const int ia = d.GridIndexes(columns, rows);
    const int pa = d.Floats(xyz, "VEC3", 3);
    const int ta = d.Floats(st, "VEC2", 2);
    const int ja = d.Accessor(joints, 5121, "VEC4", columns * rows);
    const int wa = d.Floats(weights, "VEC4", 4);
    std::vector<float> times, rotations;
    for (int f = 0; f < numFrames; f++) {
        times.push_back(f / 24.0f);
        const float half = 0.2f * f / numFrames;
        for (int j = 0; j < numJoints; j++) {
            rotations.insert(rotations.end(), {sinf(half), 0.0f, 0.0f, cosf(half)});
        }
    }
    const int timeAccessor = d.Floats(times, "SCALAR", 1);
    d.meshes = "[{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(pa) +
               ", \"TEXCOORD_0\": " + std::to_string(ta) + ", \"JOINTS_0\": " + std::to_string(ja) +
               ", \"WEIGHTS_0\": " + std::to_string(wa) + "}, \"indices\": " + std::to_string(ia) + "}]}]";
    d.materials = "[{\"name\": \"grid\"}]";
    std::string nodes = "[{\"mesh\": 0, \"skin\": 0}";
    std::string skinJoints, channels, samplers;
    const float step = rows * 0.5f / numJoints;
    for (int j = 0; j < numJoints; j++) {
        // Node 0 is the mesh, so joint j is node j + 1 and its child is node j + 2. The last joint
        // gets no children, as the next node does not exist.
        nodes += ", {\"name\": \"joint" + std::to_string(j) + "\", \"translation\": [0, 0, " +
                 std::to_string(j > 0 ? step : 0.0f) + "]" +
                 (j + 1 < numJoints ? ", \"children\": [" + std::to_string(j + 2) + "]" : "") + "}";
        skinJoints += (j ? ", " : "") + std::to_string(j + 1);
        std::vector<float> keys;
        for (int f = 0; f < numFrames; f++) {
            // The rotations lie frame by frame, one quaternion per joint, while a channel needs
            // one joint over all frames. Frame 2 of joint 3 in a chain of 5 starts at (2 * 5 + 3)
            // * 4 = 52.
            keys.insert(keys.end(), rotations.begin() + (f * numJoints + j) * 4,
                        rotations.begin() + (f * numJoints + j) * 4 + 4);
        }
        const int keyAccessor = d.Floats(keys, "VEC4", 4);
        channels += (j ? ", " : "") + std::string("{\"sampler\": ") + std::to_string(j) +
                    ", \"target\": {\"node\": " + std::to_string(j + 1) + ", \"path\": \"rotation\"}}";
        samplers += (j ? ", " : "") + std::string("{\"input\": ") + std::to_string(timeAccessor) +
                    ", \"output\": " + std::to_string(keyAccessor) + "}";
    }
    d.nodes = nodes + "]";
    d.scenes = "[{\"nodes\": [0, 1]}]";
    d.skins = "[{\"joints\": [" + skinJoints + "]}]";
    d.animations = "[{\"name\": \"bend\", \"channels\": [" + channels + "], \"samplers\": [" + samplers + "]}]";
    return d.Glb();
}

// A function type rather than a pointer: the table holds convert_t*, and the five converters fit
// it because they share this signature.
typedef int convert_t(const char* mesh, int writeMesh, const vxList<vxStr>* animations, int flags, const vxVec3* offset,
                      const vxMat3* rotation, const char* saveFolder, float scale);

// Converts every case and compares each written file with the stored one.
void ExpectEveryConverterWritesTheStoredBytes() {
    testCommon.Reset();
    vxConvertFiles files;
    // Declared after files, so it is destroyed first and fileSystem is put back before the object
    // it points to is gone.
    vxScopedGlobal<vxFileSystem> installed{fileSystem, &files};
    files.files["models/sources/semaphore.glb"] = Shipped("semaphore.glb");
    files.files["models/sources/semaphore.gltf"] = Shipped("semaphore.gltf");
    files.files["models/sources/semaphore.iqm"] = Shipped("semaphore.iqm");
    files.files["models/sources/semaphore.smd"] = Shipped("semaphore.smd");
    files.files["models/sources/semaphore_wave.smd"] = Shipped("semaphore_wave.smd");
    files.files["models/sources/semaphore.psk"] = Shipped("semaphore.psk");
    files.files["models/sources/semaphore_wave.psa"] = Shipped("semaphore_wave.psa");
    files.files["models/sources/semaphore_v6.md5mesh"] = Shipped("semaphore_v6.md5mesh");
    files.files["models/sources/semaphore_v6_wave.md5anim"] = Shipped("semaphore_v6_wave.md5anim");
    files.files["models/sources/grid.iqm"] = IqmGrid(9, 12, 6, 19).Build();
    files.files["models/sources/grid.glb"] = GlbGrid(8, 10, 5, 13);
    const vxVec3 offset(3.0f, -2.0f, 0.5f);
    const vxMat3 turn = vxAngles(10.0f, 90.0f, 0.0f).ToMat3();
    const struct {
        const char* folder;
        convert_t* convert;
        const char* source;
        std::vector<const char*> animations;
        int flags;
        bool transformed;
    } cases[] = {
        {"glb", ConvertGltfToMd5, "models/sources/semaphore.glb", {}, 0, false},
        {"gltf", ConvertGltfToMd5, "models/sources/semaphore.gltf", {}, MD5_CONVERT_ADD_ORIGIN, true},
        {"iqm", ConvertIqmToMd5, "models/sources/semaphore.iqm", {}, 0, false},
        {"smd", ConvertSmdToMd5, "models/sources/semaphore.smd", {"models/sources/semaphore_wave.smd"}, 0, false},
        {"psk", ConvertPskToMd5, "models/sources/semaphore.psk", {"models/sources/semaphore_wave.psa"}, 0, true},
        {"v6",
         ConvertMd5V6ToMd5,
         "models/sources/semaphore_v6.md5mesh",
         {"models/sources/semaphore_v6_wave.md5anim"},
         MD5_CONVERT_RENAME_ORIGIN,
         false},
        {"grid_iqm", ConvertIqmToMd5, "models/sources/grid.iqm", {}, 0, false},
        {"grid_iqm_moved", ConvertIqmToMd5, "models/sources/grid.iqm", {}, MD5_CONVERT_ADD_ORIGIN, true},
        {"grid_glb", ConvertGltfToMd5, "models/sources/grid.glb", {}, 0, false},
        {"grid_glb_moved", ConvertGltfToMd5, "models/sources/grid.glb", {}, MD5_CONVERT_ADD_ORIGIN, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        vxList<vxStr> animations;  // none named: every animation the source holds
        for (const char* a : c.animations) {
            animations.Append(a);
        }
        const std::string folder = std::string("converted/") + c.folder;
        // All cases write into the same map, so it is emptied first; otherwise the count of two
        // files would include the case before.
        files.saved.clear();
        // More than 1 means the mesh and at least one animation. The scale of -1 stands for no
        // scale, and the two null pointers for no offset and no turn.
        EXPECT_GT(c.convert(c.source, 1, &animations, c.flags, c.transformed ? &offset : nullptr,
                            c.transformed ? &turn : nullptr, folder.c_str(), c.transformed ? 2.5f : -1.0f),
                  1)
            << AllWarnings();
        EXPECT_EQ(files.saved.size(), 2u) << AllWarnings();
        for (const auto& written : files.saved) {
            const std::string name = written.first.substr(folder.size() + 1);
            const std::string want = ReadWhole(std::string(VX_TEST_DATA) + "/models/" + folder + "/" + name);
            // Compared into a bool, so that a mismatch prints the two sizes and not two whole
            // files.
            const bool same = written.second == want;
            EXPECT_TRUE(same) << written.first << ": " << written.second.size() << " bytes, the stored file "
                              << want.size();
            if (!same) {
                // The case's folder goes in front because grid_iqm and grid_iqm_moved write files
                // of the same name, and the second would overwrite the first.
                const std::string diffName = std::string(c.folder) + "_" + name;
                std::ofstream(diffName, std::ios::binary) << written.second;
            }
        }
    }
}

TEST(ConvertedText, EveryConverterWritesTheSameBytes) { ExpectEveryConverterWritesTheStoredBytes(); }

// The mesh records some converters size without constructing hold a pattern here before they
// are written, so a field a converter leaves unset changes the written text.
TEST(ConvertedText, RecordsSizedUnconstructedAreWrittenWhole) {
    // Over four bytes 0xA5 makes a float of about -2.9e-16, which ten decimals would show as zero,
    // while 0xFF makes a float that is no number and an int of -1. An unset field that one pattern
    // hides can show under the other.
    for (const int fill : {0xA5, 0xFF}) {
        SCOPED_TRACE(fill);
        vxListUninitializedFill = fill;
        ExpectEveryConverterWritesTheStoredBytes();
        // Put back in each pass so that tests run later do not get the pattern. The call above
        // uses non-fatal EXPECT checks, so this line is reached after a mismatch too.
        vxListUninitializedFill = -1;
    }
}

}  // namespace
