// The demo media scripts/make_game_media.py writes under base/: the figure's mesh and its five
// anims load and fit each other, the rest pose is the mesh's, and the idle anim's root motion
// carries over cycles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/Lexer.h"
#include "game/anim/MD5Anim.h"
#include "renderer/models/ModelMD5.h"
#include "tests/game/anim/AnimTestSupport.h"
#include "tests/support/ModelManagerDouble.h"

namespace {

const char* const kDemoFolder = "models/md5/demo/";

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
    GameMediaTest() {
        for (const char* name : {"idle", "af_pose", "ik_pose", "pain", "blink"}) {
            const std::string path = std::string(kDemoFolder) + name + ".md5anim";
            files.files[path] = BaseFile(path);
        }
        mesh = MeshJoints(BaseFile(std::string(kDemoFolder) + "demo.md5mesh"));
    }
    vxMD5Anim* Anim(const char* name) {
        return animCache.GetAnim((std::string(kDemoFolder) + name + ".md5anim").c_str());
    }

    std::vector<vxDemoJoint> mesh;
};

TEST_F(GameMediaTest, EveryAnimLoadsAndFitsTheMesh) {
    ASSERT_EQ(mesh.size(), 4u);
    const vxDemoSkeleton skeleton(mesh);
    const struct {
        const char* name;
        int frames;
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

// The rest pose's joints, placed along the chain (no joint is turned), are the mesh's.
TEST_F(GameMediaTest, TheRestPoseIsTheMeshsPose) {
    ASSERT_EQ(mesh.size(), 4u);
    vxMD5Anim* rest = Anim("af_pose");
    ASSERT_NE(rest, nullptr);
    std::vector<vxJointQuat> joints(4);
    const int all[] = {0, 1, 2, 3};
    rest->GetSingleFrame(0, joints.data(), all, 4);
    std::vector<vxVec3> placed(4);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(joints[i].q.w, 1.0f) << i;
        placed[i] = joints[i].t + (mesh[i].parent >= 0 ? placed[mesh[i].parent] : vxVec3(0, 0, 0));
        EXPECT_TRUE(placed[i].Compare(mesh[i].position, 1e-5f)) << i;
    }
}

TEST_F(GameMediaTest, IdleWalksEightUnitsEachCycle) {
    vxMD5Anim* idle = Anim("idle");
    ASSERT_NE(idle, nullptr);
    EXPECT_TRUE(idle->TotalMovementDelta().Compare(vxVec3(8, 0, 0), 1e-5f));
    for (int cycle = 0; cycle <= 3; cycle++) {
        EXPECT_NEAR(idle->GetOrigin(cycle * 1000 + 500, 0).x, cycle * 8.0f + 4.0f, 1e-3f) << cycle;
    }
    std::vector<vxJointQuat> joints(4);
    const int all[] = {0, 1, 2, 3};
    idle->GetInterpolatedFrame(idle->TimeToFrameBlend(2500, 0), joints.data(), all, 4);
    EXPECT_NEAR(joints[0].t.x, 20.0f, 1e-3f);
    // The head nods about x: at the half cycle it is back upright.
    EXPECT_NEAR(joints[2].q.x, 0.0f, 1e-5f);
}

}  // namespace
