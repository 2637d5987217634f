// The demo media scripts/make_game_media.py writes under base/: the figure's mesh and its five
// anims and the walker's mesh and its six load and fit each other, the rest poses are the
// meshes', the idle anim's root motion carries over cycles, and the walker walks on the spot.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/text/Lexer.h"
#include "game/anim/MD5Anim.h"
#include "renderer/models/ModelMD5.h"
#include "tests/game/anim/AnimTestSupport.h"
#include "tests/support/ModelManagerDouble.h"

namespace {

const char* const kDemoFolder = "models/md5/demo/";
const char* const kWalkerFolder = "models/md5/walker/";
const char* const kWalkerAnims[] = {"af_pose", "ik_pose", "walk", "idle", "blink", "pain"};

// A file that can't be opened yields an empty string rather than an error, so the tests check the
// joint counts before they rely on the contents.
std::string BaseFile(const std::string& path) {
    std::ifstream in(std::string(VX_TEST_DATA) + "/../../base/" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The mesh's joints block: names, parents and model-space positions.
struct vxDemoJoint {
    std::string name;
    int parent;
    vxVec3 position;
};

// Each entry is read as a name, a parent index and two bracketed triples, up to the closing brace
// or the end of the text. Without a joints block the list comes back empty.
std::vector<vxDemoJoint> MeshJoints(const std::string& text) {
    std::vector<vxDemoJoint> joints;
    vxLexer lex(text.c_str(), static_cast<int>(text.size()), "demo.md5mesh", LEXER_ALLOW_PATH_NAMES);
    if (!lex.SkipUntilString("joints") || !lex.ExpectTokenString("{")) {
        return joints;
    }
    vxToken token;
    while (lex.ReadToken(&token) && token != "}") {
        vxDemoJoint joint;
        joint.name = token.c_str();
        joint.parent = lex.ParseInt();
        float quat[3];
        lex.Parse1DMatrix(3, joint.position.ToFloatPtr());
        // The rotation is not kept, but it has to be read to bring the lexer to the next joint's
        // name.
        lex.Parse1DMatrix(3, quat);
        joints.push_back(joint);
    }
    return joints;
}

// The mesh's skeleton as the model check sees it.
class vxDemoSkeleton : public vxModelDouble {
public:
    std::vector<vxMD5Joint> joints;
    explicit vxDemoSkeleton(const std::vector<vxDemoJoint>& mesh) {
        name = "models/md5/demo/demo.md5mesh";
        // Sized once before any parent pointer is taken: the pointers lead into this same vector,
        // and growing it later would leave them dangling. A negative parent index becomes null,
        // which marks a root.
        joints.resize(mesh.size());
        for (size_t i = 0; i < mesh.size(); i++) {
            joints[i].name = mesh[i].name.c_str();
            joints[i].parent = mesh[i].parent >= 0 ? &joints[mesh[i].parent] : nullptr;
        }
    }
    int NumJoints() const override { return static_cast<int>(joints.size()); }
    const vxMD5Joint* GetJoints() const override { return joints.data(); }
};

class GameMediaTest : public AnimTest {
protected:
    // The real files are copied into the test's file table, where the anim cache finds them, so
    // this has to happen before the first call to Anim. The meshes are parsed directly and do not
    // pass through the model manager.
    GameMediaTest() {
        for (const char* name : {"idle", "af_pose", "ik_pose", "pain", "blink"}) {
            const std::string path = std::string(kDemoFolder) + name + ".md5anim";
            files.files[path] = BaseFile(path);
        }
        for (const char* name : kWalkerAnims) {
            const std::string path = std::string(kWalkerFolder) + name + ".md5anim";
            files.files[path] = BaseFile(path);
        }
        mesh = MeshJoints(BaseFile(std::string(kDemoFolder) + "demo.md5mesh"));
        walkerMesh = MeshJoints(BaseFile(std::string(kWalkerFolder) + "walker.md5mesh"));
    }
    vxMD5Anim* Anim(const char* name, const char* folder = kDemoFolder) {
        return animCache.GetAnim((std::string(folder) + name + ".md5anim").c_str());
    }

    std::vector<vxDemoJoint> mesh;
    std::vector<vxDemoJoint> walkerMesh;
};

TEST_F(GameMediaTest, EveryAnimLoadsAndFitsTheMesh) {
    // Also catches a mesh that could not be read, which would arrive here with no joints.
    ASSERT_EQ(mesh.size(), 4u);
    const vxDemoSkeleton skeleton(mesh);
    const struct {
        const char* name;
        int frames;
        // Milliseconds from the first frame to the last, so one interval fewer than there are
        // frames: 25 frames at 24 a second make 24 * 1000 / 24 = 1000, 13 make 500, 7 make 250,
        // and a single frame 0.
        int length;
    } cases[] = {{"idle", 25, 1000}, {"af_pose", 1, 0}, {"ik_pose", 1, 0}, {"pain", 13, 500}, {"blink", 7, 250}};
    for (const auto& c : cases) {
        vxMD5Anim* anim = Anim(c.name);
        ASSERT_NE(anim, nullptr) << c.name;
        EXPECT_EQ(anim->NumFrames(), c.frames) << c.name;
        EXPECT_EQ(anim->Length(), c.length) << c.name;
        vxStr reason;
        EXPECT_TRUE(anim->MatchModel(&skeleton, reason)) << c.name << ": " << reason.c_str();
    }
    EXPECT_TRUE(game.warnings.empty());
}

TEST_F(GameMediaTest, EveryWalkerAnimLoadsAndFitsItsMesh) {
    ASSERT_EQ(walkerMesh.size(), 13u);
    const vxDemoSkeleton skeleton(walkerMesh);
    for (const char* name : kWalkerAnims) {
        vxMD5Anim* anim = Anim(name, kWalkerFolder);
        ASSERT_NE(anim, nullptr) << name;
        vxStr reason;
        EXPECT_TRUE(anim->MatchModel(&skeleton, reason)) << name << ": " << reason.c_str();
    }
    EXPECT_EQ(Anim("walk", kWalkerFolder)->Length(), 1000) << "a step of each foot a second";
    EXPECT_TRUE(game.warnings.empty());
}

// The rest pose's joints, placed along the chain (no joint is turned), are the mesh's.
TEST_F(GameMediaTest, TheRestPoseIsTheMeshsPose) {
    const struct {
        const char* folder;
        const std::vector<vxDemoJoint>& mesh;
    } figures[] = {{kDemoFolder, mesh}, {kWalkerFolder, walkerMesh}};
    for (const auto& figure : figures) {
        SCOPED_TRACE(figure.folder);
        const int count = static_cast<int>(figure.mesh.size());
        ASSERT_GT(count, 0);
        vxMD5Anim* rest = Anim("af_pose", figure.folder);
        ASSERT_NE(rest, nullptr);
        std::vector<vxJointQuat> joints(count);
        // Joints missing from the index list would keep the base frame instead of taking the
        // frame's values, so every index is listed.
        std::vector<int> all(count);
        for (int i = 0; i < count; i++) {
            all[i] = i;
        }
        rest->GetSingleFrame(0, joints.data(), all.data(), count);
        std::vector<vxVec3> placed(count);
        for (int i = 0; i < count; i++) {
            // A w of exactly 1 means no turn. The sum below depends on it: with a turned parent,
            // the child's offset would first have to be rotated.
            EXPECT_EQ(joints[i].q.w, 1.0f) << i;
            const int parent = figure.mesh[i].parent;
            // Works in one pass because a parent comes before its children, so its place is
            // already known. With a parent placed at z 10 and a child offset of 5, the child lands
            // at z 15.
            placed[i] = joints[i].t + (parent >= 0 ? placed[parent] : vxVec3(0, 0, 0));
            EXPECT_TRUE(placed[i].Compare(figure.mesh[i].position, 1e-5f)) << i;
        }
    }
}

// The walk keeps the origin where it is (the actor would slide otherwise) and lifts one foot
// while the other stays down: the left thigh turns in the first half of the step, the right in
// the second.
TEST_F(GameMediaTest, TheWalkerWalksOnTheSpot) {
    vxMD5Anim* walk = Anim("walk", kWalkerFolder);
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(walk->TotalMovementDelta().Compare(vxVec3(0, 0, 0), 1e-5f));
    const int count = static_cast<int>(walkerMesh.size());
    ASSERT_EQ(count, 13);
    int leftHip = -1, rightHip = -1;
    for (int i = 0; i < count; i++) {
        // The index stays -1 when no joint has the name, which the assertions after the loop turn
        // into a failure before it is used as a subscript.
        leftHip = walkerMesh[i].name == "l_hip" ? i : leftHip;
        rightHip = walkerMesh[i].name == "r_hip" ? i : rightHip;
    }
    ASSERT_GE(leftHip, 0);
    ASSERT_GE(rightHip, 0);
    std::vector<vxJointQuat> joints(count);
    std::vector<int> all(count);
    for (int i = 0; i < count; i++) {
        all[i] = i;
    }
    // The middles of the two halves of the 1000 ms cycle, where first the left and then the right
    // leg is lifted.
    for (const int ms : {250, 750}) {
        SCOPED_TRACE(ms);
        walk->GetInterpolatedFrame(walk->TimeToFrameBlend(ms, 0), joints.data(), all.data(), count);
        EXPECT_TRUE(joints[0].t.Compare(vxVec3(0, 0, 0), 1e-5f));
        // The y part of a rotation about y is the sine of half the angle, so the 0.2 asked for
        // below is a turn of about 23 degrees. The absolute value accepts a turn either way.
        const float up = ms == 250 ? std::fabs(joints[leftHip].q.y) : std::fabs(joints[rightHip].q.y);
        const float down = ms == 250 ? std::fabs(joints[rightHip].q.y) : std::fabs(joints[leftHip].q.y);
        EXPECT_GT(up, 0.2f) << "the lifted leg's thigh is turned";
        EXPECT_LT(down, 1e-5f) << "the planted leg's is not";
    }
}

TEST_F(GameMediaTest, IdleWalksEightUnitsEachCycle) {
    vxMD5Anim* idle = Anim("idle");
    ASSERT_NE(idle, nullptr);
    EXPECT_TRUE(idle->TotalMovementDelta().Compare(vxVec3(8, 0, 0), 1e-5f));
    for (int cycle = 0; cycle <= 3; cycle++) {
        // Each finished cycle adds the whole movement of 8 and the half cycle another 4, so x runs
        // 4, 12, 20, 28. If the root jumped back at each loop, it would be 4 every time.
        EXPECT_NEAR(idle->GetOrigin(cycle * 1000 + 500, 0).x, cycle * 8.0f + 4.0f, 1e-3f) << cycle;
    }
    std::vector<vxJointQuat> joints(4);
    const int all[] = {0, 1, 2, 3};
    // The full pose must agree with the root query: 2500 ms is two cycles and a half, 2 * 8 + 4 =
    // 20.
    idle->GetInterpolatedFrame(idle->TimeToFrameBlend(2500, 0), joints.data(), all, 4);
    EXPECT_NEAR(joints[0].t.x, 20.0f, 1e-3f);
    // The head nods about x: at the half cycle it is back upright.
    EXPECT_NEAR(joints[2].q.x, 0.0f, 1e-5f);
}

}  // namespace
