// md5anim files as the animator uses them: loading with the root made relative, times turned
// into frames against a double-precision reference, poses, root queries and bounds, the model
// check, a failed reload, and every broken copy of a fixture refused with its file and line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/anim/MD5Anim.h"
#include "renderer/models/ModelMD5.h"
#include "tests/game/anim/AnimTestSupport.h"
#include "tests/support/ModelManagerDouble.h"

namespace {

const float EPSILON = 1e-5f;
// The joint blend's slerp works with approximations.
const float SLERP_EPSILON = 2e-3f;

// The frames and weights at a time, worked out in doubles from the definition: a cycle is
// numFrames - 1 frame intervals, and a limited anim holds its last frame once it has ended.
struct RefBlend {
    long long cycleCount;
    int frame1;
    int frame2;
    double backlerp;
};

RefBlend ReferenceBlend(double time, int rate, int frames, int limit) {
    if (frames <= 1) {
        return {0, 0, 0, 0.0};
    }
    if (time <= 0) {
        return {0, 0, 1, 0.0};
    }
    const double frameTime = time * rate;
    const double frameNum = std::floor(frameTime / 1000.0);
    const long long cycles = static_cast<long long>(std::floor(frameNum / (frames - 1)));
    if (limit > 0 && cycles >= limit) {
        return {limit - 1, frames - 1, frames - 1, 0.0};
    }
    const int frame1 = static_cast<int>(std::fmod(frameNum, frames - 1));
    return {cycles, frame1, frame1 + 1, std::fmod(frameTime, 1000.0) / 1000.0};
}

// The shorter-arc slerp in doubles.
vxQuat ReferenceSlerp(const vxQuat& a, const vxQuat& b, double t) {
    double ax = a.x, ay = a.y, az = a.z, aw = a.w;
    double bx = b.x, by = b.y, bz = b.z, bw = b.w;
    double cosom = ax * bx + ay * by + az * bz + aw * bw;
    if (cosom < 0) {
        cosom = -cosom;
        bx = -bx, by = -by, bz = -bz, bw = -bw;
    }
    double s0 = 1.0 - t;
    double s1 = t;
    if (1.0 - cosom > 1e-9) {
        const double omega = std::acos(cosom);
        s0 = std::sin((1.0 - t) * omega) / std::sin(omega);
        s1 = std::sin(t * omega) / std::sin(omega);
    }
    return vxQuat(static_cast<float>(s0 * ax + s1 * bx), static_cast<float>(s0 * ay + s1 * by),
                  static_cast<float>(s0 * az + s1 * bz), static_cast<float>(s0 * aw + s1 * bw));
}

vxQuat Rebuilt(float x, float y, float z) {
    return vxQuat(x, y, z, std::sqrt(std::fabs(1.0f - x * x - y * y - z * z)));
}

void ExpectVec(const vxVec3& got, const vxVec3& want, float epsilon = EPSILON) {
    EXPECT_NEAR(got.x, want.x, epsilon);
    EXPECT_NEAR(got.y, want.y, epsilon);
    EXPECT_NEAR(got.z, want.z, epsilon);
}

void ExpectQuat(const vxQuat& got, const vxQuat& want, float epsilon = EPSILON) {
    EXPECT_NEAR(got.x, want.x, epsilon);
    EXPECT_NEAR(got.y, want.y, epsilon);
    EXPECT_NEAR(got.z, want.z, epsilon);
    EXPECT_NEAR(got.w, want.w, epsilon);
}

const int ALL_JOINTS[] = {0, 1};

class MD5AnimTest : public AnimTest {
protected:
    vxMD5Anim walk;
};

TEST_F(MD5AnimTest, LoadMakesTheRootRelativeAndMeasuresOneCycle) {
    ASSERT_TRUE(walk.LoadAnim("anims/walk.md5anim"));
    EXPECT_STREQ(walk.Name(), "anims/walk.md5anim");
    EXPECT_EQ(walk.NumFrames(), 3);
    EXPECT_EQ(walk.NumJoints(), 2);
    EXPECT_EQ(walk.FrameRate(), 24);
    // The last frame's time, 2000 / 24 ms, rounded up.
    EXPECT_EQ(walk.Length(), 84);
    ExpectVec(walk.TotalMovementDelta(), vxVec3(4, 1, 0));
    EXPECT_STREQ(animCache.JointName(walk.JointInfo()[1].nameIndex), "head");
    EXPECT_EQ(walk.JointInfo()[1].parentNum, 0);
    EXPECT_EQ(walk.NumRefs(), 0);

    // Frame 0 alone gives the base frame, whose root now stands at the origin.
    vxJointQuat joints[2];
    walk.GetSingleFrame(0, joints, ALL_JOINTS, 2);
    ExpectVec(joints[0].t, vxVec3(0, 0, 0));
    ExpectVec(joints[1].t, vxVec3(0, 0, 4));
    ExpectQuat(joints[1].q, Rebuilt(0.5f, 0, 0));
    // Frame 2 carries the root's offset from its start and the head's stored x and z.
    walk.GetSingleFrame(2, joints, ALL_JOINTS, 2);
    ExpectVec(joints[0].t, vxVec3(4, 1, 0));
    ExpectQuat(joints[1].q, Rebuilt(0.2f, 0, 0.1f));
    // Only listed joints take frame values.
    const int headOnly[] = {1};
    walk.GetSingleFrame(2, joints, headOnly, 1);
    ExpectVec(joints[0].t, vxVec3(0, 0, 0));
    ExpectQuat(joints[1].q, Rebuilt(0.2f, 0, 0.1f));
}

TEST_F(MD5AnimTest, TimeToFrameBlendFollowsTheReference) {
    vxMD5Anim second;
    ASSERT_TRUE(second.LoadAnim("anims/second.md5anim"));
    struct Case {
        int time;
        int limit;
    };
    const Case cases[] = {
        {-5, 0},   {0, 0},        {1, 0},        {41, 0},         {42, 0},   {999, 0},
        {1000, 0}, {1000, 1},     {1000, 2},     {2001, 2},       {2500, 3}, {123456, 0},
        {1041, 1}, {90000000, 0}, {90000000, 5}, {2147483647, 0}, {-1, 4},
    };
    // Each case against the reference; the frame commands' first frame is the blend's.
    auto expectReference = [](const vxMD5Anim& anim, int rate, const Case& c) {
        SCOPED_TRACE(testing::Message() << anim.Name() << ", time " << c.time << ", cycle limit " << c.limit);
        const vxAnimFrameBlend blend = anim.TimeToFrameBlend(c.time, c.limit);
        const RefBlend ref = ReferenceBlend(c.time, rate, 25, c.limit);
        EXPECT_EQ(blend.cycleCount, ref.cycleCount);
        EXPECT_EQ(blend.frame1, ref.frame1);
        EXPECT_EQ(blend.frame2, ref.frame2);
        EXPECT_NEAR(blend.backlerp, ref.backlerp, 1e-6);
        EXPECT_NEAR(blend.frontlerp + blend.backlerp, 1.0f, 1e-6f);
        EXPECT_EQ(anim.TimeToFrame(c.time, c.limit), blend.frame1);
    };
    for (const Case& c : cases) {
        expectReference(second, 24, c);
    }
    // At 3000 frames a second the frame count passes 32 bits after 1431655765 ms: the blends on
    // both sides of that agree with the reference.
    vxMD5Anim fast;
    std::string fastText = AnimFixture("second.md5anim");
    fastText.replace(fastText.find("frameRate 24"), 12, "frameRate 3000");
    ASSERT_TRUE(fast.LoadAnimText(fastText.c_str(), static_cast<int>(fastText.size()), "fast.md5anim"));
    const Case fastCases[] = {
        {1, 0},          {1000, 0},       {1431655765, 0},         {1431655766, 0}, {1431655767, 0},
        {2147483647, 0}, {1431655766, 2}, {2147483647, 300000000}, {-7, 0},         {1431655765, 178956971}};
    for (const Case& c : fastCases) {
        expectReference(fast, 3000, c);
    }

    // The cases the format names: a whole cycle starts again at frame 0; a limit of one holds
    // the last frame in cycle 0.
    EXPECT_EQ(second.TimeToFrameBlend(1000, 0).cycleCount, 1);
    EXPECT_EQ(second.TimeToFrameBlend(1000, 1).frame1, 24);
    EXPECT_EQ(second.TimeToFrameBlend(1000, 1).cycleCount, 0);
    // 25 hours in: a 32-bit product of time and rate would have turned negative.
    const vxAnimFrameBlend late = second.TimeToFrameBlend(25 * 3600 * 1000, 0);
    EXPECT_EQ(late.cycleCount, 90000);
    EXPECT_GE(late.frame1, 0);

    // A one-frame anim shows frame 0 at any time.
    vxMD5Anim single;
    std::string text = AnimFixture("still.md5anim");
    text.replace(text.find("numFrames 2"), 11, "numFrames 1");
    text.replace(text.find("\t( -2 -2 0 ) ( 2 2 4 )\n"), 23, "");
    text.replace(text.find("frame 1 {\n}\n"), 12, "");
    ASSERT_TRUE(single.LoadAnimText(text.c_str(), static_cast<int>(text.size()), "single.md5anim"));
    for (int time : {-10, 0, 500, 100000}) {
        const vxAnimFrameBlend blend = single.TimeToFrameBlend(time, 0);
        EXPECT_EQ(blend.frame1, 0);
        EXPECT_EQ(blend.frame2, 0);
        EXPECT_EQ(blend.cycleCount, 0);
        EXPECT_EQ(blend.frontlerp, 1.0f);
    }
    EXPECT_EQ(single.Length(), 0);
}

TEST_F(MD5AnimTest, FrameBlendForFrameClampsToTheFrames) {
    ASSERT_TRUE(walk.LoadAnim("anims/walk.md5anim"));
    const int frames[][2] = {{1, 0}, {3, 2}, {0, 0}, {-7, 0}, {99, 2}};
    for (const auto& f : frames) {
        const vxAnimFrameBlend blend = walk.FrameBlendForFrame(f[0]);
        EXPECT_EQ(blend.frame1, f[1]);
        EXPECT_EQ(blend.frame2, f[1]);
        EXPECT_EQ(blend.frontlerp, 1.0f);
        EXPECT_EQ(blend.backlerp, 0.0f);
        EXPECT_EQ(blend.cycleCount, 0);
    }
}

TEST_F(MD5AnimTest, InterpolatedPosesMatchTheReferenceOverThreeCycles) {
    ASSERT_TRUE(walk.LoadAnim("anims/walk.md5anim"));
    // Root x and y per frame, relative to the base; head quaternion x and z per frame.
    const float rootX[] = {0, 2, 4};
    const float rootY[] = {0, 0, 1};
    const float headX[] = {0, 0.1f, 0.2f};
    const float headZ[] = {0, 0, 0.1f};
    for (int time = 0; time <= 260; time += 13) {
        SCOPED_TRACE(testing::Message() << "time " << time);
        const RefBlend ref = ReferenceBlend(time, 24, 3, 0);
        const vxAnimFrameBlend blend = walk.TimeToFrameBlend(time, 0);
        vxJointQuat joints[2];
        walk.GetInterpolatedFrame(blend, joints, ALL_JOINTS, 2);
        const double back = ref.backlerp;
        const vxVec3 cycleMove = vxVec3(4, 1, 0) * static_cast<float>(ref.cycleCount);
        const vxVec3 root(static_cast<float>(rootX[ref.frame1] * (1 - back) + rootX[ref.frame2] * back),
                          static_cast<float>(rootY[ref.frame1] * (1 - back) + rootY[ref.frame2] * back), 0);
        ExpectVec(joints[0].t, root + cycleMove, 1e-4f);
        ExpectVec(joints[1].t, vxVec3(0, 0, 4));
        const vxQuat head = ReferenceSlerp(Rebuilt(headX[ref.frame1], 0, headZ[ref.frame1]),
                                           Rebuilt(headX[ref.frame2], 0, headZ[ref.frame2]), back);
        ExpectQuat(joints[1].q, head, SLERP_EPSILON);
        // The root queries agree with the pose.
        ExpectVec(walk.GetOrigin(time, 0), root + cycleMove, 1e-4f);
        ExpectQuat(walk.GetOriginRotation(time, 0), vxQuat(0, 0, 0, 1));
    }
    // Three cycles in, at the start of the fourth: three whole movements.
    ExpectVec(walk.GetOrigin(250, 0), vxVec3(12, 3, 0));
    // With a limit of two cycles the root holds the end of the second.
    ExpectVec(walk.GetOrigin(250, 2), vxVec3(8, 2, 0));
    // A joint left out of the list keeps the base frame.
    vxJointQuat joints[2];
    const int rootOnly[] = {0};
    walk.GetInterpolatedFrame(walk.TimeToFrameBlend(70, 0), joints, rootOnly, 1);
    ExpectQuat(joints[1].q, Rebuilt(0.5f, 0, 0));
}

TEST_F(MD5AnimTest, BoundsAreRelativeToTheRootWithoutCycleMovement) {
    ASSERT_TRUE(walk.LoadAnim("anims/walk.md5anim"));
    const vxBounds frames[] = {vxBounds(vxVec3(-1, -1, 0), vxVec3(1, 1, 2)),
                               vxBounds(vxVec3(0, -1, 0), vxVec3(2, 1, 2)),
                               vxBounds(vxVec3(1, -1, 0), vxVec3(3, 1, 2))};
    const float rootX[] = {0, 2, 4};
    const float rootY[] = {0, 0, 1};
    for (int time : {0, 20, 62, 83, 100, 250}) {
        SCOPED_TRACE(testing::Message() << "time " << time);
        const RefBlend ref = ReferenceBlend(time, 24, 3, 0);
        const double back = ref.backlerp;
        const vxVec3 root(static_cast<float>(rootX[ref.frame1] * (1 - back) + rootX[ref.frame2] * back),
                          static_cast<float>(rootY[ref.frame1] * (1 - back) + rootY[ref.frame2] * back), 0);
        vxBounds want = frames[ref.frame1];
        want.AddBounds(frames[ref.frame2]);
        const vxBounds got = walk.GetBounds(time, 0);
        ExpectVec(got[0], want[0] - root, 1e-4f);
        ExpectVec(got[1], want[1] - root, 1e-4f);
    }
}

// A root claiming translation bits in a file without stored components has nothing to read.
TEST_F(MD5AnimTest, NoAnimatedComponentsReadsNone) {
    vxMD5Anim still;
    ASSERT_TRUE(still.LoadAnim("anims/still.md5anim"));
    EXPECT_EQ(still.Length(), 34);
    ExpectVec(still.TotalMovementDelta(), vxVec3(0, 0, 0));
    const int root[] = {0};
    for (int time : {0, 20, 33, 50, 1000}) {
        ExpectVec(still.GetOrigin(time, 0), vxVec3(0, 0, 0));
        ExpectQuat(still.GetOriginRotation(time, 0), vxQuat(0, 0, 0, 1));
        const vxBounds bounds = still.GetBounds(time, 0);
        ExpectVec(bounds[0], vxVec3(-2, -2, 0));
        ExpectVec(bounds[1], vxVec3(2, 2, 4));
        vxJointQuat joint;
        still.GetInterpolatedFrame(still.TimeToFrameBlend(time, 0), &joint, root, 1);
        ExpectVec(joint.t, vxVec3(0, 0, 0));
        still.GetSingleFrame(1, &joint, root, 1);
        ExpectVec(joint.t, vxVec3(0, 0, 0));
    }
}

// A reload keeps the count of the anim's users, loaded or not: the next flush of unused anims
// would free one still in use.
TEST_F(MD5AnimTest, AReloadKeepsItsUsersCount) {
    ASSERT_TRUE(walk.LoadAnim("anims/walk.md5anim"));
    walk.IncreaseRefs();
    walk.IncreaseRefs();
    EXPECT_TRUE(walk.Reload());
    EXPECT_EQ(walk.NumRefs(), 2);
    files.files.erase("anims/walk.md5anim");
    EXPECT_FALSE(walk.Reload());
    EXPECT_EQ(walk.NumRefs(), 2);
}

// After a reload whose file has gone the anim is empty but keeps the base frame its users were
// sized for: every pose request gives that frame and reads none of the emptied lists.
TEST_F(MD5AnimTest, AFailedReloadAnswersTheBaseFrame) {
    ASSERT_TRUE(walk.LoadAnim("anims/walk.md5anim"));
    files.files.erase("anims/walk.md5anim");
    EXPECT_FALSE(walk.Reload());
    EXPECT_EQ(walk.NumFrames(), 0);
    EXPECT_EQ(walk.NumJoints(), 0);
    EXPECT_EQ(walk.Length(), 0);
    EXPECT_STREQ(walk.Name(), "");
    for (int time : {0, 50, 1000}) {
        const vxAnimFrameBlend blend = walk.TimeToFrameBlend(time, 0);
        EXPECT_EQ(blend.frame1, 0);
        EXPECT_EQ(blend.frame2, 0);
        vxJointQuat joints[2];
        walk.GetInterpolatedFrame(blend, joints, ALL_JOINTS, 2);
        ExpectVec(joints[0].t, vxVec3(0, 0, 0));
        ExpectVec(joints[1].t, vxVec3(0, 0, 4));
        ExpectQuat(joints[1].q, Rebuilt(0.5f, 0, 0));
        walk.GetSingleFrame(2, joints, ALL_JOINTS, 2);
        ExpectVec(joints[1].t, vxVec3(0, 0, 4));
        ExpectVec(walk.GetOrigin(time, 0), vxVec3(0, 0, 0));
        ExpectQuat(walk.GetOriginRotation(time, 0), vxQuat(0, 0, 0, 1));
        const vxBounds bounds = walk.GetBounds(time, 0);
        ExpectVec(bounds[0], vxVec3(0, 0, 0));
        ExpectVec(bounds[1], vxVec3(0, 0, 0));
    }
    // A missing file leaves a loaded anim as it was.
    vxMD5Anim still;
    ASSERT_TRUE(still.LoadAnim("anims/still.md5anim"));
    EXPECT_FALSE(still.LoadAnim("anims/gone.md5anim"));
    EXPECT_EQ(still.NumFrames(), 2);
    EXPECT_STREQ(still.Name(), "anims/still.md5anim");
}

// Each broken copy of a fixture: the message names the file and the line of the fault.
TEST_F(MD5AnimTest, BrokenFilesAreLexerErrors) {
    struct Case {
        const char* fixture;
        const char* from;
        const char* to;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"walk", "MD5Version 10", "MD5Version 11", 1, "Invalid version 11.  Should be version 10\n"},
        {"walk", "MD5Version", "MD5version", 1, "expected 'MD5Version' but found 'MD5version'"},
        {"walk", "numFrames 3", "numFrames 0", 4, "Invalid number of frames: 0"},
        {"walk", "numFrames 3", "numFrames -2", 4, "Invalid number of frames: -2"},
        {"walk", "numFrames 3", "numFrames 2000000000", 4, "Invalid number of frames: 2000000000"},
        {"walk", "numJoints 2", "numJoints 0", 5, "Invalid number of joints: 0"},
        {"walk", "numJoints 2", "numJoints 1000000", 5, "Invalid number of joints: 1000000"},
        {"walk", "frameRate 24", "frameRate -1", 6, "Invalid frame rate: -1"},
        {"walk", "frameRate 24", "frameRate 0", 6, "Invalid frame rate: 0"},
        {"walk", "numAnimatedComponents 4", "numAnimatedComponents 13", 7, "Invalid number of animated components: 13"},
        {"walk", "numAnimatedComponents 4", "numAnimatedComponents -1", 7, "Invalid number of animated components: -1"},
        {"walk", "\"head\"\t0 40 2", "\"head\"\t1 40 2", 11, "Invalid parent num: 1"},
        {"walk", "\"origin\"\t-1 3 0", "\"origin\"\t0 3 0", 10, "Invalid parent num: 0"},
        {"walk", "\"head\"\t0 40 2", "\"head\"\t-1 40 2", 11, "Animations may have only one root joint"},
        {"walk", "\"head\"\t0 40 2", "\"head\"\t0 64 2", 11, "Invalid anim bits: 64"},
        {"walk", "\"head\"\t0 40 2", "\"head\"\t0 40 4", 11, "Invalid first component: 4"},
        {"walk", "\"head\"\t0 40 2", "\"head\"\t0 40 -1", 11, "Invalid first component: -1"},
        {"walk", "\"head\"\t0 40 2", "\"head\"\t0 40 3", 11,
         "Animated components of joint 1 pass numAnimatedComponents: 5"},
        {"walk", "\"origin\"\t-1 3 0", "\"origin\"\t-1 7 2", 10,
         "Animated components of joint 0 pass numAnimatedComponents: 5"},
        {"walk", "frame 1 {", "frame 5 {", 29, "Expected frame number 1"},
        {"walk", "( 0 -1 0 ) ( 2 1 2 )", "( 0 -1 0 ) 2 1 2 )", 16, "expected '(' but found '2'"},
        {"walk", "7 1 0.1 0", "7 1 x 0", 30, "expected float value, found 'x'"},
        // Values that are not finite numbers: past float's range, a NaN, an infinity.
        {"walk", "7 1 0.1 0", "7 1e39 0.1 0", 30, "number out of range or not finite"},
        {"walk", "7 1 0.1 0", "7 1 nan 0", 30, "expected float value, found 'nan'"},
        {"walk", "7 1 0.1 0", "7 1 0.1 inf", 30, "expected float value, found 'inf'"},
        {"walk", "( 0 -1 0 ) ( 2 1 2 )", "( 0 -1 0 ) ( 2 -1e39 2 )", 16, "number out of range or not finite"},
        {"walk", "( 0 -1 0 ) ( 2 1 2 )", "( 0 nan 0 ) ( 2 1 2 )", 16, "expected float value, found 'nan'"},
        {"walk", "( 5 1 0 ) ( 0 0 0 )", "( 5 1 1e39 ) ( 0 0 0 )", 21, "number out of range or not finite"},
        {"walk", "( 0 0 4 ) ( 0.5 0 0 )", "( 0 0 4 ) ( 0.5 0 1e39 )", 22, "number out of range or not finite"},
        {"walk", "( 0 0 4 ) ( 0.5 0 0 )", "( 0 0 4 ) ( inf 0 0 )", 22, "expected float value, found 'inf'"},
        {"walk", "frameRate 24", "frameRate 1e39", 6, "Invalid frame rate"},
        {"walk", "frameRate 24", "frameRate nan", 6, "expected integer value, found 'nan'"},
        {"walk", "frameRate 24", "frameRate inf", 6, "expected integer value, found 'inf'"},
        {"walk", "\nframe 2 {\n\t9 2 0.2 0.1\n}\n", "\nframe 2 {\n\t9 2", 34,
         "couldn't read expected floating point number"},
        {"still", "numAnimatedComponents 0", "numAnimatedComponents 7", 7, "Invalid number of animated components: 7"},
        {"still", "baseframe {", "baseframe", 19, "expected '{' but found '('"},
        {"second", "frame 24 { 24 }", "frame 24 { 24", 70, "couldn't find expected '}'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fixture << ": " << c.to);
        std::string text = AnimFixture((std::string(c.fixture) + ".md5anim").c_str());
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, strlen(c.from), c.to);
        const std::string fileName = std::string("anims/") + c.fixture + ".md5anim";
        files.files[fileName] = text;
        vxMD5Anim anim;
        const std::string error = ErrorOf([&] { anim.LoadAnim(fileName.c_str()); });
        const std::string where = "file " + fileName + ", line " + std::to_string(c.line) + ": ";
        EXPECT_EQ(error.compare(0, where.size(), where), 0) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Abandoned half-way, the anim claims no frames.
        EXPECT_EQ(anim.NumFrames(), 0);
        vxJointQuat joints[2];
        anim.GetInterpolatedFrame(anim.TimeToFrameBlend(40, 0), joints, ALL_JOINTS, 0);
    }
}

// Frames times components is sized in 64 bits and capped by what the text can hold, so a
// header cannot make the reader allocate for numbers the file does not have.
TEST_F(MD5AnimTest, FrameStorageIsCappedByTheText) {
    std::string text = AnimFixture("walk.md5anim");
    text.replace(text.find("numFrames 3"), 11, "numFrames 100000");
    text.replace(text.find("numAnimatedComponents 4"), 23, "numAnimatedComponents 12");
    // A long comment lets the frame count pass on its own: the product still does not fit.
    text += "// " + std::string(1 << 20, 'x') + "\n";
    vxMD5Anim anim;
    const std::string error =
        ErrorOf([&] { anim.LoadAnimText(text.c_str(), static_cast<int>(text.size()), "anims/big.md5anim"); });
    EXPECT_NE(error.find("file anims/big.md5anim, line 7: Invalid number of animated components: 12"),
              std::string::npos)
        << error;
    EXPECT_EQ(anim.NumFrames(), 0);
}

class vxSkeletonModel : public vxModelDouble {
public:
    std::vector<vxMD5Joint> joints;
    vxSkeletonModel(std::initializer_list<std::pair<const char*, int>> skeleton) {
        name = "models/walker.md5mesh";
        joints.resize(skeleton.size());
        size_t i = 0;
        for (const auto& joint : skeleton) {
            joints[i].name = joint.first;
            joints[i].parent = joint.second >= 0 ? &joints[joint.second] : nullptr;
            i++;
        }
    }
    int NumJoints() const override { return static_cast<int>(joints.size()); }
    const vxMD5Joint* GetJoints() const override { return joints.data(); }
};

TEST_F(MD5AnimTest, MatchModelReportsTheFirstDifference) {
    ASSERT_TRUE(walk.LoadAnim("anims/walk.md5anim"));
    struct Case {
        vxSkeletonModel model;
        const char* reason;
    };
    const Case cases[] = {
        {{{"origin", -1}, {"head", 0}}, ""},
        {{{"origin", -1}}, "Model 'models/walker.md5mesh' has different # of joints than anim 'anims/walk.md5anim'"},
        {{{"origin", -1}, {"Head", 0}},
         "Model 'models/walker.md5mesh''s joint names don't match anim "
         "'anims/walk.md5anim''s"},
        {{{"origin", -1}, {"head", -1}},
         "Model 'models/walker.md5mesh' has different joint hierarchy than anim 'anims/walk.md5anim'"},
    };
    for (const Case& c : cases) {
        vxStr reason;
        EXPECT_EQ(walk.MatchModel(&c.model, reason), c.reason[0] == '\0');
        EXPECT_STREQ(reason.c_str(), c.reason);
    }
}

}  // namespace
