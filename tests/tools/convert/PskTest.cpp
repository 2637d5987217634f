// PSK and PSA: the semaphore written as PSK/PSA converts to the reference, with and without the
// transform and origin options; the readers' chunk rules and refusals; the material grouping
// and OBJ objects; the builders' conventions, weights and refusals; the driver and commands.
#include <gtest/gtest.h>

#include <cmath>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/math/Angles.h"
#include "renderer/models/ModelObj.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/convert/ConvertFixtures.h"
#include "tools/convert/ConvertSettings.h"
#include "tools/convert/ConvertSteps.h"
#include "tools/convert/PskConvert.h"
#include "tools/convert/PskReader.h"

namespace {

// Fixture with the semaphore as binary PSK and PSA data in an in-memory file system. As installed
// holds the address of files, it is declared second and therefore destroyed first.
class Psk : public testing::Test {
protected:
    // Clears the collected warnings and output, then writes both sources afresh. The tests that
    // load shipped files overwrite these two entries under the same names.
    void SetUp() override {
        testCommon.Reset();
        files.files["models/sources/semaphore.psk"] = semaphore::Psk();
        files.files["models/sources/semaphore_wave.psa"] = semaphore::Psa();
    }
    vxConvertFiles files;
    vxScopedGlobal<vxFileSystem> installed{fileSystem, &files};
};

// Reads a PSK straight from a string without going through the file system. The length is passed
// along because the data is binary and full of zero bytes; "test.psk" is the name that the
// reader's warnings quote.
bool LoadBytes(vxPskReader& psk, const std::string& bytes) {
    return psk.LoadMemory(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), "test.psk");
}

// The same for a PSA, chosen by the reader's type, so that the cases can call one name for both
// formats.
bool LoadBytes(vxPsaReader& psa, const std::string& bytes) {
    return psa.LoadMemory(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), "test.psa");
}

// A small PSK: points, one wedge a point, faces, materials, bones and raw weights as given.
struct pskParts_t {
    // The defaults form a mesh that the builder accepts: four points, one triangle, one material,
    // one bone and a full weight for each point. A test then changes one list, so a refusal can be
    // put down to that change.
    std::vector<vxVec3> points = {vxVec3(0, 0, 0), vxVec3(1, 0, 0), vxVec3(0, 1, 0), vxVec3(0, 0, 1)};
    std::vector<std::vector<int>> faces = {{0, 1, 2, 0}};  // three wedges and a material
    std::vector<std::string> materials = {"m"};
    struct bone_t {
        const char* name;
        int parent;
        vxQuat q;
        vxVec3 position;
    };
    // The first bone names itself, index 0, as its parent and is still the root. A later bone with
    // parent 0 is a child of the root, so a parent of 0 means something different in the first
    // place.
    std::vector<bone_t> bones = {{"root", 0, vxQuat(0, 0, 0, 1), vxVec3(0, 0, 0)}};
    struct raw_t {
        float weight;
        int point, bone;
    };
    std::vector<raw_t> raws = {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}};

    // Writes the chunks in an order the reader takes. Wedges have to precede faces, which are
    // refused otherwise. The record sizes passed to Chunk have to match the bytes written: 12 for
    // three floats, 12 again for a raw weight's float and two integers. Nothing is checked here,
    // so a test can write indexes that point nowhere.
    std::string Bytes() const {
        vxPskChunks out;
        out.Chunk("PNTS0000", 12, static_cast<int>(points.size()));
        for (const vxVec3& p : points) {
            out.F32(p.x), out.F32(p.y), out.F32(p.z);
        }
        out.Chunk("VTXW0000", 16, static_cast<int>(points.size()));
        for (size_t i = 0; i < points.size(); i++) {
            // Wedge i names point i and has the first texture coordinate 0.25 times i, so wedge 1
            // carries (0.25, 0.5). The distinct values let a test tell which wedge a converted
            // vertex came from.
            out.Wedge(static_cast<uint32_t>(i), 0.25f * i, 0.5f, 0);
        }
        out.Chunk("FACE0000", 12, static_cast<int>(faces.size()));
        for (const auto& f : faces) {
            out.Face(f[0], f[1], f[2], static_cast<uint8_t>(f[3]));
        }
        out.Chunk("MATT0000", 88, static_cast<int>(materials.size()));
        for (const std::string& m : materials) {
            out.Material(m);
        }
        out.Chunk("REFSKELT", 120, static_cast<int>(bones.size()));
        for (const bone_t& b : bones) {
            out.Bone(b.name, b.parent, 0, b.q, b.position);
        }
        out.Chunk("RAWW0000", 12, static_cast<int>(raws.size()));
        for (const raw_t& r : raws) {
            out.F32(r.weight), out.I32(r.point), out.I32(r.bone);
        }
        return out.bytes;
    }
};

}  // namespace

// Loads both sources once and builds without options, then with each option case, comparing
// positions against the reference moved by the same transform.
TEST_F(Psk, SemaphoreConvertsToTheReference) {
    vxPskReader psk;
    ASSERT_TRUE(psk.Load("models/sources/semaphore.psk"));
    vxPsaReader psa;
    ASSERT_TRUE(psa.Load("models/sources/semaphore_wave.psa"));
    vxMd5ConvertMesh reference;
    semaphore::Mesh(reference, "models/sources/flag_psk");
    vxMd5ConvertAnim referenceAnim;
    semaphore::Wave(referenceAnim);

    vxMd5ConvertMesh mesh;
    ASSERT_TRUE(R_LoadPSK(psk, mesh, 0, nullptr, nullptr, -1.0f));
    // The comparison goes by triangle corner, not by vertex number, because the builder numbers
    // wedges in the order the faces first use them and that order need not be the reference's.
    ExpectMeshCornersNear(mesh, reference, 1e-4f);
    EXPECT_STREQ(mesh.commandLine.c_str(), "Convert from psk file: ");
    vxMd5ConvertAnim anim;
    // Building the animation takes the PSA for the keys, the PSK for the bones and the mesh made
    // above for the joints. The mesh has to be built first and with the same options, or its
    // joints would not fit the frames.
    ASSERT_TRUE(R_LoadPSA(psa, psk, anim, mesh, 0, nullptr, nullptr, -1.0f));
    ExpectAnimNear(anim, referenceAnim, 1e-4f);
    EXPECT_STREQ(anim.commandLine.c_str(), "Convert from psa file: ");
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];

    for (const vxConvertOptionCase& c : ConvertOptionCases(false)) {
        SCOPED_TRACE(c.flags);
        testCommon.Reset();
        const vxMd5ConvertTransform transform(c.scale, c.offset, c.rotation);
        // Moves the reference's vertices first and then spreads them over the reference's own
        // triangles. The converted side is spread over its triangles in the same way, so both
        // lists run corner by corner and can be compared in order.
        auto moved = [&](const std::vector<std::vector<vxVec3>>& positions) {
            return semaphore::CornerPositions(reference, MovedPositions(positions, transform));
        };
        vxMd5ConvertMesh m;
        ASSERT_TRUE(R_LoadPSK(psk, m, c.flags, c.offset, c.rotation, c.scale));
        ASSERT_EQ(m.joints.Num(), c.numJoints);
        EXPECT_STREQ(m.joints[0].name.c_str(), c.firstName);
        // The bind pose is Positions(-1). It is checked on its own because the frames could agree
        // while the mesh file's joints were wrong.
        ExpectPositionsNear(semaphore::CornerPositions(m, BindPositions(m)), moved(semaphore::Positions(-1)), 1e-4f,
                            "bind");
        vxMd5ConvertAnim a;
        ASSERT_TRUE(R_LoadPSA(psa, psk, a, m, c.flags, c.offset, c.rotation, c.scale));
        ASSERT_EQ(a.frames.Num(), semaphore::NUM_FRAMES);
        for (int f = 0; f < semaphore::NUM_FRAMES; f++) {
            const std::string what = "frame " + std::to_string(f);
            ExpectPositionsNear(semaphore::CornerPositions(m, semaphore::PosedPositions(m, a, f)),
                                moved(semaphore::Positions(f)), 1e-4f, what);
        }
        // The first warning is streamed on failure alone, when there is one to show, so an empty
        // list is not indexed.
        EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
    }
}

// The shipped PSK and PSA (scripts/make_model_sources.py) convert to the reference.
TEST_F(Psk, ShippedSemaphoreConverts) {
    // Replaces the generated data with the files from the source tree under the same names, then
    // runs the plain conversion on them. Binary mode matters here, since a translated line ending
    // would shift the records.
    for (const char* name : {"models/sources/semaphore.psk", "models/sources/semaphore_wave.psa"}) {
        std::ifstream in(std::string(VX_SOURCE_DIR) + "/base/" + name, std::ios::binary);
        ASSERT_TRUE(in.good()) << name;
        files.files[name].assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    vxPskReader psk;
    ASSERT_TRUE(psk.Load("models/sources/semaphore.psk"));
    vxPsaReader psa;
    ASSERT_TRUE(psa.Load("models/sources/semaphore_wave.psa"));
    vxMd5ConvertMesh mesh;
    ASSERT_TRUE(R_LoadPSK(psk, mesh, 0, nullptr, nullptr, -1.0f));
    vxMd5ConvertMesh reference;
    semaphore::Mesh(reference, "models/sources/flag_psk");
    ExpectMeshCornersNear(mesh, reference, 1e-4f);
    vxMd5ConvertAnim anim;
    ASSERT_TRUE(R_LoadPSA(psa, psk, anim, mesh, 0, nullptr, nullptr, -1.0f));
    vxMd5ConvertAnim referenceAnim;
    semaphore::Wave(referenceAnim);
    ExpectAnimNear(anim, referenceAnim, 1e-4f);
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(Psk, ChunksReadByTheirRules) {
    // Makes a chunk of wedges that name points which are not in the data. Loading still succeeds,
    // as the loader does not check these indexes; that is left to the steps that use them.
    auto wedges = [](int count) {
        vxPskChunks out;
        out.Chunk("VTXW0000", 16, count);
        for (int i = 0; i < count; i++) {
            out.Wedge(i, 0, 0, 0);
        }
        return out.bytes;
    };
    // Holds two chunks of points. The second has a lower-case identifier and a single point, (7,
    // 8, 9), so a reader that appended to the list, or missed the identifier, would end up with
    // another count.
    vxPskChunks twoPoints;
    twoPoints.Chunk("PNTS0000", 12, 2);
    for (int i = 0; i < 6; i++) {
        twoPoints.F32(1.0f);
    }
    twoPoints.Chunk("pnts0000", 12, 1);
    twoPoints.F32(7.0f), twoPoints.F32(8.0f), twoPoints.F32(9.0f);
    vxPskChunks skeletons;
    skeletons.Chunk("refskelt", 120, 1);
    skeletons.Bone("a", 0, 0, vxQuat(0.1f, 0.2f, 0.3f, 0.9f), vxVec3(1, 2, 3));
    skeletons.Chunk("RefSkel0", 120, 1);
    // A name of 64 characters fills its field and leaves no room for a closing zero. The reader
    // has to end it itself, or the length check below would run on into the next field.
    skeletons.Bone(std::string(64, 'n'), 0, 0, vxQuat(0, 0, 0, 1), vxVec3(0, 0, 0));
    skeletons.Chunk("RAWWEIGHTS", 12, 1);
    skeletons.F32(0.5f), skeletons.I32(0), skeletons.I32(0);
    // Two chunks that the reader does not know. Their sizes are right, 12 bytes and twice 4, so it
    // can step over them; the warning for the second shows that the first was skipped by the
    // proper length. Names are quoted up to 8 characters, hence "SOMETHIN".
    vxPskChunks unknown;
    unknown.Chunk(std::string("RAWW\0\0\0\0XY", 10).c_str(), 12, 1);
    unknown.F32(0), unknown.I32(0), unknown.I32(0);
    unknown.Chunk("SOMETHINGELSE", 4, 2);
    unknown.U32(0), unknown.U32(0);
    // The claimed size is 12 times 2147483647, or 25769803764 bytes, which would wrap to -12 in 32
    // bits. The check therefore has to work in a wider type or compare by division to see that
    // four bytes of data are too few.
    vxPskChunks oversize;
    oversize.Chunk("PNTS0000", 12, 0x7FFFFFFF);
    oversize.F32(0.0f);
    vxPskChunks negative;
    negative.Chunk("PNTS0000", 12, -1);
    // A header is 32 bytes long, so skipping -32 bytes would return to the start of this same
    // header and read it again without end. The reader has to refuse a negative size also in a
    // chunk it merely skips.
    vxPskChunks backwards;
    backwards.Chunk("ACTRHEAD", -32, 1);
    // The face count is 0, yet the chunk is refused: the rule concerns the order of the chunks,
    // since the number of wedges decides how a face is laid out.
    vxPskChunks faceFirst;
    faceFirst.Chunk("FACE0000", 12, 0);
    vxPskChunks nanPoint;
    nanPoint.Chunk("PNTS0000", 12, 1);
    nanPoint.F32(1.0f), nanPoint.F32(NAN), nanPoint.F32(2.0f);
    vxPskChunks infBone;
    infBone.Chunk("REFSKELT", 120, 1);
    infBone.Bone("a", 0, 0, vxQuat(0, 0, 0, 1), vxVec3(INFINITY, 0, 0));

    struct chunkCase_t {
        const char* what;
        std::string bytes;
        bool loaded;
        std::vector<std::string> warnings;
    };
    // An empty file loads as an empty model without a warning. The tail case has two good chunks
    // followed by 5 bytes, too few for a 32-byte header, and the whole file is refused for it.
    const chunkCase_t cases[] = {
        {"an empty file", "", true, {}},
        {"a 5-byte tail", twoPoints.bytes + "12345", false, {"Unexpected end of file(5/32 bytes)."}},
        {"a later chunk replaces, identifiers in any case", twoPoints.bytes, true, {}},
        {"both skeleton identifiers and RAWWEIGHTS", skeletons.bytes, true, {}},
        {"RAWW and zero bytes is no identifier",
         unknown.bytes,
         true,
         {"Read unknown psk header type: RAWW", "Read unknown psk header type: SOMETHIN"}},
        {"a count beyond the file", oversize.bytes, false, {"Chunk 'PNTS0000' claims more data than the file holds"}},
        {"a negative count", negative.bytes, false, {"Chunk 'PNTS0000' has a negative record count: -1"}},
        {"a skip backwards", backwards.bytes, false, {"Chunk 'ACTRHEAD' claims more data than the file holds"}},
        {"faces before wedges", faceFirst.bytes, false, {"Wedges not read when reading face"}},
        {"a NaN point", nanPoint.bytes, false, {"Non-finite value in 'test.psk'"}},
        {"an infinite bone", infBone.bytes, false, {"Non-finite value in 'test.psk'"}},
    };
    for (const chunkCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        vxPskReader psk;
        EXPECT_EQ(LoadBytes(psk, c.bytes), c.loaded);
        EXPECT_EQ(testCommon.warnings, c.warnings);
        if (!c.loaded) {
            // A refusal has to leave nothing behind. In the tail case a point was already read
            // when the error came up, and it must be gone as well.
            EXPECT_EQ(psk.points.Num() + psk.bones.Num() + psk.faces.Num(), 0) << "emptied";
        }
    }
    vxPskReader psk;
    ASSERT_TRUE(LoadBytes(psk, twoPoints.bytes));
    ASSERT_EQ(psk.points.Num(), 1);
    EXPECT_EQ(psk.points[0], vxVec3(7, 8, 9));
    // Two chunks of the same kind set one bit, so the flags tell which kinds were read and not how
    // many chunks there were.
    EXPECT_EQ(psk.flags, 0x2u);
    ASSERT_TRUE(LoadBytes(psk, skeletons.bytes));
    // Three bits for three chunks: the two skeleton identifiers fill the same bone list but are
    // flagged separately. One bone remains because the later skeleton replaced the earlier one.
    EXPECT_EQ(psk.flags, 0x80u | 0x100u | 0x400u);
    ASSERT_EQ(psk.bones.Num(), 1);
    EXPECT_EQ(strlen(psk.bones[0].name), 64u) << "a name without a zero byte ends at 64 characters";
    // Cuts the data after one 32-byte header and one 120-byte bone, which leaves the first
    // skeleton, the one with the uneven quaternion. It was written from x, y, z, w = 0.1, 0.2,
    // 0.3, 0.9 and is held with w in front.
    ASSERT_TRUE(LoadBytes(psk, skeletons.bytes.substr(0, 32 + 120)));
    EXPECT_EQ(psk.bones[0].orientation[0], 0.9f) << "w first";
    EXPECT_EQ(psk.bones[0].orientation[1], 0.1f);
    EXPECT_EQ(psk.bones[0].position, vxVec3(1, 2, 3));
    // The previous load into this object had read a raw weight. Finding none now shows that a load
    // starts by emptying the reader.
    EXPECT_EQ(psk.rawWeights.Num(), 0);

    // 65,536 wedges or fewer: 16-bit face indices; more: 32-bit, whatever the identifier says.
    for (const int count : {65536, 65537}) {
        SCOPED_TRACE(count);
        vxPskChunks faces;
        // The identifier and the record size of 99 are misleading on purpose, and both layouts
        // still have to load. The reader goes by the number of wedges: 12 bytes with 16-bit
        // indexes up to 65536, and 18 bytes with 32-bit indexes beyond, three times 4 plus 2 plus
        // 4.
        faces.Chunk("FACE3200", 99, 1);
        if (count > 65536) {
            faces.U32(70000), faces.U32(1), faces.U32(2);
            faces.U8(3), faces.U8(4), faces.U32(5);
        } else {
            faces.Face(65535, 1, 2, 3);
        }
        ASSERT_TRUE(LoadBytes(psk, wedges(count) + faces.bytes));
        ASSERT_EQ(psk.faces.Num(), 1);
        // 65535 is the largest 16-bit index and would come out as -1 if read as signed. 70000 does
        // not fit 16 bits, and it also exceeds the 65537 wedges present, which the loader lets
        // pass.
        EXPECT_EQ(psk.faces[0].wedges[0], count > 65536 ? 70000 : 65535);
        EXPECT_EQ(psk.faces[0].material, 3);
    }
}

TEST_F(Psk, ListingsOnTheTerminal) {
    const std::string separator = "\n------------------------------------------------------\n";
    vxPskChunks bytes;
    bytes.Chunk("REFSKELT", 120, 1);
    bytes.Bone("root", 0, 2, vxQuat(0, 0, 0, 1), vxVec3(1, 2, 3));
    bytes.Chunk("MATT0000", 88, 1);
    bytes.Material("skin");
    vxPskReader psk;
    ASSERT_TRUE(LoadBytes(psk, bytes.bytes));
    testing::internal::CaptureStdout();
    psk.Print();
    // Even empty lists get a count and a separator. The quaternion is printed with w last although
    // the reader holds it with w first; printed in the stored order, this bone would show the 1 in
    // front.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "vertex num: 0\n" + separator + "wedge num: 0\n" + separator + "face num: 0\n" + separator +
                  "material num: 1\n0: skin   \n" + separator + "weight num: 0\n" + separator +
                  "bone num: 1\n0: root flags=0 children=2 parent=0 quat=(0.000000, 0.000000, 0.000000, 1.000000) "
                  "pos=(1.000000, 2.000000, 3.000000) length=1.000000 size=(1.000000, 1.000000, 1.000000)   \n" +
                  separator + "normal num: 0\n" + separator + "color num: 0\n" + separator + "extra uv num: 0\n" +
                  separator + "morph info num: 0\n" + separator + "morph data num: 0\n" + separator);
    vxPsaReader psa;
    ASSERT_TRUE(psa.Load("models/sources/semaphore_wave.psa"));
    testing::internal::CaptureStdout();
    psa.Print();
    const std::string listing = testing::internal::GetCapturedStdout();
    EXPECT_NE(listing.find("animinfo num: 1\n0: action=wave group=none bones=3 root_include=0 "
                           "key_compression_style=0 key_quotum=72 key_reduction=1.000000 track_time=24.000000 "
                           "anim_rate=24.000000 start_bone=0 first_raw_frame=0 num_raw_frames=24  \n"),
              std::string::npos)
        << listing;
    // 72 keys are 3 bones times 24 frames, the same number as the record's key_quotum.
    EXPECT_NE(listing.find("animkey num: 72\n" + separator), std::string::npos);
}

TEST_F(Psk, GroupsByNameAndObjObjects) {
    // skin, eyes, skin used by faces of materials 2, 0, 1: two groups, skin first.
    pskParts_t parts;
    // Materials 0 and 2 share a name, so the first two faces, which use 2 and then 0, fall into
    // one group. Groups follow the first use by a face and not the material list, and "Skin" stays
    // apart because case counts here.
    parts.materials = {"skin", "eyes", "skin", "Skin"};
    parts.faces = {{0, 1, 2, 2}, {0, 2, 3, 0}, {1, 2, 3, 1}, {0, 1, 3, 3}};
    vxPskReader psk;
    ASSERT_TRUE(LoadBytes(psk, parts.Bytes()));
    vxList<vxList<const vxPskFace*>> groups;
    vxList<vxStr> names;
    // The groups hold pointers into psk.faces, as the address checks below show, so they are good
    // until the reader loads again. The return value is the number of groups.
    ASSERT_EQ(psk.GroupFacesByMaterial(groups, names), 3);
    EXPECT_STREQ(names[0].c_str(), "skin");
    EXPECT_STREQ(names[1].c_str(), "eyes");
    EXPECT_STREQ(names[2].c_str(), "Skin") << "names differing in case make groups of their own";
    ASSERT_EQ(groups[0].Num(), 2);
    EXPECT_EQ(groups[0][0], &psk.faces[0]);
    EXPECT_EQ(groups[0][1], &psk.faces[1]);

    // Shared wedges within an object, or one vertex a corner; the index order first, third,
    // second; a point without a normal gets none.
    for (const bool onePerCorner : {false, true}) {
        SCOPED_TRACE(onePerCorner);
        vxObjModel model;
        ASSERT_TRUE(psk.BuildObjSurfaces(model, onePerCorner));
        ASSERT_EQ(model.objects.Num(), 3);
        const vxObjObject& skin = *model.objects[0];
        EXPECT_STREQ(skin.material.c_str(), "skin");
        // The two skin faces use wedges 0, 1, 2 and 0, 2, 3. Sharing gives 4 vertices for the 4
        // different wedges, while one vertex a corner gives 2 times 3, or 6. There are 6 indexes
        // either way.
        EXPECT_EQ(skin.vertexes.Num(), onePerCorner ? 6 : 4);
        ASSERT_EQ(skin.indexes.Num(), 6);
        // The second and third corners change places, which turns the winding of the triangle. The
        // vertexes keep the order of the face, so vertex 1 is still wedge 1 in both modes.
        EXPECT_EQ(skin.indexes[0], 0);
        EXPECT_EQ(skin.indexes[1], 2);
        EXPECT_EQ(skin.indexes[2], 1);
        EXPECT_EQ(skin.vertexes[1], vxVec3(1, 0, 0));
        EXPECT_EQ(skin.texcoords[1], vxVec2(0.25f, 0.5f));
        EXPECT_EQ(skin.normals[1], vxVec3(0, 0, 0));
        // A single index serves positions, texture coordinates and normals, so the three lists
        // need the same length; that is why a point without a normal still gets a zero entry.
        EXPECT_EQ(skin.texcoords.Num(), skin.vertexes.Num());
        EXPECT_EQ(skin.normals.Num(), skin.vertexes.Num());
    }

    // A face naming a wedge that is not there, or a material that is not there.
    parts.faces = {{0, 1, 9, 0}};
    ASSERT_TRUE(LoadBytes(psk, parts.Bytes()));
    vxObjModel model;
    EXPECT_FALSE(psk.BuildObjSurfaces(model, true));
    EXPECT_EQ(testCommon.warnings.back(), "Face 0 names wedge 9, which names no point");
    parts.faces = {{0, 1, 2, 7}};
    ASSERT_TRUE(LoadBytes(psk, parts.Bytes()));
    EXPECT_EQ(psk.GroupFacesByMaterial(groups, names), 0);
    EXPECT_EQ(testCommon.warnings.back(), "vxPskReader: 1 faces with a bad material number in 'test.psk'");
}

TEST_F(Psk, BuilderConventionsAndWeights) {
    // A unit quaternion, as 0.36 plus 0.64 is 1, that turns about x alone. Its mirrored form has
    // -0.6 in place of 0.6 and is therefore its inverse, which makes the child's expected result
    // easy to follow.
    const vxQuat turned(0.6f, 0.0f, 0.0f, 0.8f);
    pskParts_t parts;
    parts.bones = {{"root", 0, turned, vxVec3(0, 0, 0)}, {"child", 0, turned, vxVec3(0, 0, 4)}};
    vxPskReader psk;
    ASSERT_TRUE(LoadBytes(psk, parts.Bytes()));
    vxMd5ConvertMesh mesh;
    ASSERT_TRUE(R_LoadPSK(psk, mesh, 0, nullptr, nullptr, -1.0f));
    // The first bone mirrored as (-x, y, -z, w); the second as read, then after its parent.
    EXPECT_NEAR(mesh.joints[0].orientation.x, -0.6f, 1e-6f);
    EXPECT_NEAR(mesh.joints[0].orientation.w, 0.8f, 1e-6f);
    // The child's own rotation is taken as read and multiplied by the parent's mirrored one. With
    // these numbers, 0.6 and -0.6 about the same axis cancel, so the child ends up unrotated in
    // object space. Mirroring the child as well would double the turn instead.
    const vxQuat expected = (turned.ToMat3() * vxQuat(-0.6f, 0, 0, 0.8f).ToMat3()).ToQuat();
    const vxCQuat got = mesh.joints[1].orientation.ToCQuat();
    const vxCQuat want = expected.ToCQuat();
    ExpectVecNear(vxVec3(got.x, got.y, got.z), vxVec3(want.x, want.y, want.z), 1e-5f, "child");
    ASSERT_EQ(mesh.meshes.Num(), 1);
    // The one face uses three of the four wedges. The fourth is not carried over, as vertices are
    // made from the faces and not from the wedge list.
    EXPECT_EQ(mesh.meshes[0].verts.Num(), 3) << "wedges numbered in order of first use";

    // One set of raw weights for point 0 and the outcome. The numWeights and firstBias fields
    // matter when built is true; a refused mesh has neither.
    struct weightCase_t {
        const char* what;
        std::vector<pskParts_t::raw_t> raws;  // for point 0; points 1 to 3 keep a full weight
        bool built;
        int numWeights;
        float firstBias;
        std::vector<std::string> warnings;
    };
    // A vertex may have up to four weights, and two weights on the same bone stay separate.
    // Weights of zero do not count, so a point with nothing else is refused. A lone weight of 0.5
    // is raised to 1 with a warning, whereas two of 0.3 keep their values and merely cause a
    // warning about the sum of 0.6.
    const weightCase_t cases[] = {
        {"four weights", {{0.25f, 0, 0}, {0.25f, 0, 1}, {0.25f, 0, 0}, {0.25f, 0, 1}}, true, 4, 0.25f, {}},
        {"five weights",
         {{0.2f, 0, 0}, {0.2f, 0, 1}, {0.2f, 0, 0}, {0.2f, 0, 1}, {0.2f, 0, 0}},
         false,
         0,
         0,
         {"wedge weight num is overflow in wedge '0': 5"}},
        {"only zero weights", {{0.0f, 0, 0}}, false, 0, 0, {"wedge weight num is zero in wedge '0'"}},
        {"a single weight of 0.5",
         {{0.5f, 0, 1}},
         true,
         1,
         1.0f,
         {"wedge '0' only 1 bone 'child' but weight is not 1 '0.500000'"}},
        {"two weights summing to 0.6",
         {{0.3f, 0, 0}, {0.3f, 0, 1}},
         true,
         2,
         0.3f,
         {"wedge '0' weight sum is less than 1.0: 0.600000"}},
    };
    for (const weightCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        // Starts from a copy of the two-bone parts, so one case's weights do not carry over into
        // the next. Points 1 and 2 need a weight of their own, or the face would be refused on
        // their account and not for point 0.
        pskParts_t p = parts;
        p.raws = c.raws;
        for (int point = 1; point < 4; point++) {
            p.raws.push_back({1.0f, point, 0});
        }
        ASSERT_TRUE(LoadBytes(psk, p.Bytes()));
        vxMd5ConvertMesh m;
        EXPECT_EQ(R_LoadPSK(psk, m, 0, nullptr, nullptr, -1.0f), c.built);
        EXPECT_EQ(testCommon.warnings, c.warnings);
        if (c.built) {
            EXPECT_EQ(m.meshes[0].verts[0].numWeights, c.numWeights);
            EXPECT_FLOAT_EQ(m.meshes[0].weights[0].bias, c.firstBias);
        } else {
            EXPECT_EQ(m.joints.Num() + m.meshes.Num(), 0) << "a refused mesh holds nothing";
        }
    }

    // With addOrigin: an "origin" joint first, every weight's joint one higher.
    ASSERT_TRUE(LoadBytes(psk, parts.Bytes()));
    vxMd5ConvertMesh origin;
    ASSERT_TRUE(R_LoadPSK(psk, origin, MD5_CONVERT_ADD_ORIGIN, nullptr, nullptr, -1.0f));
    // Two bones and the added joint make three. The root, which would otherwise have no parent,
    // now hangs on joint 0, the child on joint 1, and a weight for bone 0 refers to joint 1.
    ASSERT_EQ(origin.joints.Num(), 3);
    EXPECT_STREQ(origin.joints[0].name.c_str(), "origin");
    EXPECT_EQ(origin.joints[1].parent, 0);
    EXPECT_EQ(origin.joints[2].parent, 1);
    EXPECT_EQ(origin.meshes[0].weights[0].joint, 1);
}

TEST_F(Psk, IndexesOutsideTheirListsAreRefused) {
    struct refusalCase_t {
        const char* what;
        pskParts_t parts;
        const char* warning;
    };
    // The list is sized first and filled by index, so its 6 has to grow with any case added. Each
    // entry starts from the default parts and then has one index put out of range.
    std::vector<refusalCase_t> cases(6);
    cases[0] = {"a face's material", {}, "Face 0 names material 3 of 1"};
    cases[0].parts.faces = {{0, 1, 2, 3}};
    cases[1] = {"a face's wedge", {}, "Face 0 names wedge 8 of 4"};
    cases[1].parts.faces = {{0, 8, 2, 0}};
    cases[2] = {"a raw weight's bone", {}, "Raw weight 1 names point 1 and bone 5 of 4 points and 1 bones"};
    // Changes the second raw weight, whose point 1 is valid; the warning still gives both numbers
    // along with the sizes of both lists, so the bad one can be picked out.
    cases[2].parts.raws[1].bone = 5;
    cases[3] = {"a raw weight's point", {}, "Raw weight 0 names point -1 and bone 0 of 4 points and 1 bones"};
    cases[3].parts.raws[0].point = -1;
    cases[4] = {
        "a parent past the bones", {}, "R_LoadPSK: '1' has bone 'b' with bad parent index 4 while numBones is 2"};
    // This is bone 1 of 2, and parent 4 lies past the end. The next case has a parent that exists
    // but stands later in the list, which is refused too, since a parent's pose has to be known
    // before its child's can be worked out from it.
    cases[4].parts.bones.push_back({"b", 4, vxQuat(0, 0, 0, 1), vxVec3(0, 0, 0)});
    cases[5] = {"a parent listed after its bone", {}, "R_LoadPSK: bone 1 'b' comes before its parent 2"};
    cases[5].parts.bones.push_back({"b", 2, vxQuat(0, 0, 0, 1), vxVec3(0, 0, 0)});
    cases[5].parts.bones.push_back({"c", 0, vxQuat(0, 0, 0, 1), vxVec3(0, 0, 0)});
    for (const refusalCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        vxPskReader psk;
        // Loading has to succeed in all six cases: the loader accepts the indexes as they are, and
        // the builder is the one to refuse them. A single warning is expected, so it stops at the
        // first bad index.
        ASSERT_TRUE(LoadBytes(psk, c.parts.Bytes()));
        vxMd5ConvertMesh mesh;
        EXPECT_FALSE(R_LoadPSK(psk, mesh, 0, nullptr, nullptr, -1.0f));
        EXPECT_EQ(testCommon.warnings, std::vector<std::string>{c.warning});
    }
}

TEST_F(Psk, AnimationsFromThePsa) {
    vxPskReader psk;
    ASSERT_TRUE(psk.Load("models/sources/semaphore.psk"));
    vxMd5ConvertMesh mesh;
    ASSERT_TRUE(R_LoadPSK(psk, mesh, 0, nullptr, nullptr, -1.0f));
    // A PSA of the given bones, the rate and frame count of its one record, identity keys.
    auto psaOf = [](const std::vector<std::string>& bones, float rate, int frames, int keys, int records = 1) {
        vxPskChunks out;
        out.Chunk("BONENAME", 120, static_cast<int>(bones.size()));
        for (const std::string& b : bones) {
            out.Bone(b, 0, 0, vxQuat(0, 0, 0, 1), vxVec3(0, 0, 1));
        }
        out.Chunk("ANIMINFO", 168, records);
        for (int r = 0; r < records; r++) {
            out.Text("a", 64), out.Text("g", 64);
            out.I32(static_cast<int>(bones.size())), out.I32(0), out.I32(0), out.I32(0);
            out.F32(0), out.F32(0), out.F32(rate);
            // The first raw frame is set to 5, and yet 6 keys are enough for 2 frames of 3 bones.
            // The builder thus reads the keys from the start and does not use this field as an
            // offset.
            out.I32(0), out.I32(5), out.I32(frames);
        }
        out.Chunk("ANIMKEYS", 32, keys);
        for (int k = 0; k < keys; k++) {
            // A key is eight floats, 32 bytes: the position (0, 0, 2), an identity rotation with w
            // last, and a time. The bones above are written at (0, 0, 1), so a result of 2 can
            // have come from a key alone.
            out.F32(0), out.F32(0), out.F32(2);
            out.F32(0), out.F32(0), out.F32(0), out.F32(1);
            out.F32(0);
        }
        return out.bytes;
    };
    struct animCase_t {
        const char* what;
        std::string bytes;
        bool built;
        int frameRate;
        int numFrames;
        std::vector<std::string> warnings;
    };
    const std::vector<std::string> all = {"base", "arm", "flag"};
    // The rate 24.9 is cut to 24, and an animation without frames is still valid. A million frames
    // of no bones would need 0 keys and pass the key count, so the bones are checked as well.
    // Three frames of 3 bones need 9 keys, and 8 are refused.
    const animCase_t cases[] = {
        {"the rate truncated", psaOf(all, 24.9f, 2, 6), true, 24, 2, {}},
        {"no frames", psaOf(all, 30.0f, 0, 0), true, 30, 0, {}},
        {"a bone missing", psaOf({"base", "flag"}, 24.0f, 2, 4), true, 24, 2, {"Bone not found in psa: arm"}},
        {"no animation record", psaOf(all, 24.0f, 1, 3, 0), false, 0, 0, {"No animation record in psa"}},
        {"frames without bones",
         psaOf({}, 24.0f, 1000000, 0),
         false,
         0,
         0,
         {"Animation 'a' has 1000000 frames of 0 bones, the psa 0 bones"}},
        {"fewer keys than frames times bones",
         psaOf(all, 24.0f, 3, 8),
         false,
         0,
         0,
         {"Animation 'a' needs 9 keys, the psa holds 8"}},
    };
    for (const animCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        vxPsaReader psa;
        ASSERT_TRUE(LoadBytes(psa, c.bytes));
        vxMd5ConvertAnim anim;
        EXPECT_EQ(R_LoadPSA(psa, psk, anim, mesh, 0, nullptr, nullptr, -1.0f), c.built);
        EXPECT_EQ(testCommon.warnings, c.warnings);
        if (c.built) {
            EXPECT_EQ(anim.frameRate, c.frameRate);
            EXPECT_EQ(anim.frames.Num(), c.numFrames);
            // There is one box a frame, none when there are no frames. The base frame has an entry
            // for each of the mesh's 3 joints, even if the PSA lacks one of the bones or has no
            // frames.
            EXPECT_EQ(anim.bounds.Num(), c.numFrames);
            EXPECT_EQ(anim.baseFrame.Num(), 3);
        }
    }
    // The missing bone holds its PSK bind pose in every frame; the others follow their keys.
    vxPsaReader psa;
    ASSERT_TRUE(LoadBytes(psa, psaOf({"base", "flag"}, 24.0f, 2, 4)));
    vxMd5ConvertAnim anim;
    ASSERT_TRUE(R_LoadPSA(psa, psk, anim, mesh, 0, nullptr, nullptr, -1.0f));
    for (int f = 0; f < 2; f++) {
        ExpectVecNear(anim.frames[f].joints[1].position, semaphore::ARM_ORIGIN, 1e-5f, "arm at its bind pose");
        // The flag is joint 2 of the mesh but the second bone of this PSA. Bones are matched by
        // name, and the keys are counted with the PSA's own 2 bones a frame; the mesh's 3 would
        // read past the four keys.
        ExpectVecNear(anim.frames[f].joints[2].position, vxVec3(0, 0, 2), 1e-5f, "flag from its key");
    }
}

TEST_F(Psk, DriverWritesAndCountsFiles) {
    vxList<vxStr> anims;
    anims.Append("models/sources/semaphore_wave.psa");
    anims.Append("models/sources/missing.psa");
    // The result counts written files, here the mesh and one animation. The missing PSA is
    // reported twice, first by the loader and then by the driver, and the rest goes on without it.
    EXPECT_EQ(ConvertPskToMd5("models/sources/semaphore.psk", 1, &anims, 0, nullptr, nullptr, "out", -1.0f), 2);
    EXPECT_NE(
        testCommon.printed.find("Convert md5mesh successful: models/sources/semaphore.psk -> out/semaphore.md5mesh\n"),
        std::string::npos);
    EXPECT_NE(testCommon.printed.find(
                  "Convert md5anim successful: models/sources/semaphore_wave.psa -> out/semaphore_wave.md5anim\n"),
              std::string::npos);
    EXPECT_EQ(testCommon.warnings, (std::vector<std::string>{"Load psa file fail: models/sources/missing.psa",
                                                             "Parse psa fail: models/sources/missing.psa"}));
    ASSERT_EQ(files.saved.count("out/semaphore.md5mesh"), 1u);
    // The builder's text ends with a space and the driver adds " - " and the source path, which
    // explains the two spaces after the colon.
    EXPECT_NE(files.saved["out/semaphore.md5mesh"].find(
                  "commandline \"Convert from psk file:  - models/sources/semaphore.psk\""),
              std::string::npos);

    // Without the mesh switch the mesh is not written; a refused write counts nothing.
    testCommon.Reset();
    // A null folder writes beside the source. The new extension keeps the output apart from the
    // PSK. The mesh is read and reported even with its switch at 0, but it is not counted, leaving
    // 1 for the animation.
    EXPECT_EQ(ConvertPskToMd5("models/sources/semaphore.psk", 0, &anims, 0, nullptr, nullptr, nullptr, -1.0f), 1);
    EXPECT_NE(testCommon.printed.find("Convert md5mesh successful: models/sources/semaphore.psk\n"), std::string::npos);
    files.refuseWrites = true;
    testCommon.Reset();
    // A null animation list is accepted and means that there are none. With the mesh refused the
    // count is 0, and no success line may appear.
    EXPECT_EQ(ConvertPskToMd5("models/sources/semaphore.psk", 1, nullptr, 0, nullptr, nullptr, nullptr, -1.0f), 0);
    EXPECT_EQ(testCommon.warnings.back(), "Write md5mesh fail: models/sources/semaphore.md5mesh");
    EXPECT_EQ(testCommon.printed.find("successful"), std::string::npos);
    files.refuseWrites = false;

    testCommon.Reset();
    vxMd5ConvertSettings settings;
    settings.mesh = "models/sources/semaphore.psk";
    settings.animations.Append("models/sources/semaphore_wave.psa");
    // A negative zero compares equal to zero though its bits differ, so the handler has to compare
    // by value. The saved command line shows the outcome: nothing stands between the colon and the
    // dash.
    settings.offset.Set(0.0f, -0.0f, 0.0f);
    EXPECT_EQ(ConvertPskEntityDef(settings), 1);
    EXPECT_NE(files.saved["models/sources/semaphore.md5mesh"].find("\"Convert from psk file:  - "), std::string::npos)
        << "an offset of zeros passes none";
    settings.animations.Append("models/sources/missing.psa");
    // One missing animation makes the handler's result 0 although the mesh and the other animation
    // could be written. Its message names the entityDef, which is empty here because the settings
    // were given no name.
    EXPECT_EQ(ConvertPskEntityDef(settings), 0);
    EXPECT_EQ(testCommon.warnings.back(), "Convert psk/psa to md5mesh/md5anim fail in entityDef ''");
    EXPECT_EQ(ConvertPskToMd5("models/none.psk", 1, nullptr, 0, nullptr, nullptr, nullptr, -1.0f), 0);
    EXPECT_EQ(testCommon.warnings.back(), "Parse psk fail: models/none.psk");
}

TEST_F(Psk, ObjCommandWritesBesideTheSource) {
    vxCmdArgs args;
    args.TokenizeString("pskToObj models/sources/semaphore.psk", false);
    PskToObj_f(args);
    EXPECT_NE(testCommon.printed.find(
                  "Convert obj successful: models/sources/semaphore.psk -> models/sources/semaphore.obj\n"),
              std::string::npos);
    ASSERT_EQ(files.saved.count("models/sources/semaphore.obj"), 1u);
    const std::string& obj = files.saved["models/sources/semaphore.obj"];
    EXPECT_NE(obj.find("usemtl models/sources/flag_psk"), std::string::npos);
    // One vertex a corner: 108 corners, "v" lines as many.
    size_t lines = 0;
    // The leading line break and the space after the letter keep "vn" and "vt" lines out of the
    // count. The 108 corners are three for each of the 24 triangles of the first mesh and the 12
    // of the flag.
    for (size_t at = obj.find("\nv "); at != std::string::npos; at = obj.find("\nv ", at + 1)) {
        lines++;
    }
    EXPECT_EQ(lines, 108u);

    testCommon.Reset();
    files.refuseWrites = true;
    // Runs the same arguments again with writes refused. The failure has to name the output file,
    // and the success line must not be printed.
    PskToObj_f(args);
    EXPECT_EQ(testCommon.warnings.back(), "Write obj fail: models/sources/semaphore.obj");
    EXPECT_EQ(testCommon.printed.find("successful"), std::string::npos);
    testCommon.Reset();
    // The command alone, with no file after it, yields a warning of its own instead of an attempt
    // to load an empty name.
    args.TokenizeString("pskToObj", false);
    PskToObj_f(args);
    EXPECT_EQ(testCommon.warnings.back(), "pskToObj: empty file name");
}
