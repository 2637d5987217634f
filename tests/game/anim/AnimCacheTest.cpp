// The animation cache: one anim per file name, failures remembered with one warning, the
// joint-name pool shared by all anims, the listing in table order, reloading and flushing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "game/anim/MD5Anim.h"
#include "tests/game/anim/AnimTestSupport.h"

namespace {

using AnimCacheTest = AnimTest;

TEST_F(AnimCacheTest, LoadsEachNameOnceAndOnlyMd5anims) {
    vxMD5Anim* walk = animCache.GetAnim("anims/walk.md5anim");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->NumFrames(), 3);
    EXPECT_EQ(animCache.GetAnim("anims/walk.md5anim"), walk);
    EXPECT_EQ(files.reads, 1);
    // The extension is compared exactly; other names are refused without a trace.
    files.files["anims/walk.MD5ANIM"] = files.files["anims/walk.md5anim"];
    files.files["anims/walk"] = files.files["anims/walk.md5anim"];
    for (const char* name : {"anims/walk.MD5ANIM", "anims/walk", "anims/walk.md5mesh", "anims.md5anim/walk"}) {
        EXPECT_EQ(animCache.GetAnim(name), nullptr) << name;
    }
    EXPECT_EQ(files.reads, 1);
    EXPECT_EQ(animCache.NumEntries(), 1);
    EXPECT_TRUE(game.warnings.empty());
}

TEST_F(AnimCacheTest, AMissingAnimWarnsOnce) {
    EXPECT_EQ(animCache.GetAnim("anims/missing.md5anim"), nullptr);
    EXPECT_EQ(animCache.GetAnim("anims/missing.md5anim"), nullptr);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "Couldn't load anim: 'anims/missing.md5anim'");
    // The failure stays remembered even once the file appears.
    files.files["anims/missing.md5anim"] = files.files["anims/walk.md5anim"];
    EXPECT_EQ(animCache.GetAnim("anims/missing.md5anim"), nullptr);
    EXPECT_EQ(animCache.NumEntries(), 1);
}

TEST_F(AnimCacheTest, AMalformedAnimRaisesTheLexerError) {
    files.files["anims/bad.md5anim"] = "MD5Version 9";
    EXPECT_EQ(ErrorOf([] { animCache.GetAnim("anims/bad.md5anim"); }),
              "file anims/bad.md5anim, line 1: Invalid version 9.  Should be version 10\n");
}

TEST_F(AnimCacheTest, AnimsShareTheJointNamePool) {
    const vxMD5Anim* walk = animCache.GetAnim("anims/walk.md5anim");
    const vxMD5Anim* still = animCache.GetAnim("anims/still.md5anim");
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(walk->JointInfo()[0].nameIndex, still->JointInfo()[0].nameIndex);
    EXPECT_EQ(animCache.NumJointNames(), 2);
    EXPECT_EQ(animCache.JointIndex("head"), walk->JointInfo()[1].nameIndex);
    // Names are told apart by case, and new ones go to the end.
    EXPECT_EQ(animCache.JointIndex("Head"), 2);
    EXPECT_STREQ(animCache.JointName(2), "Head");
    EXPECT_STREQ(animCache.JointName(walk->JointInfo()[1].nameIndex), "head");
    // Flushing keeps the pool: indexes held by other anims stay valid.
    animCache.FlushUnusedAnims();
    EXPECT_EQ(animCache.NumJointNames(), 3);
    EXPECT_EQ(animCache.JointIndex("origin"), 0);
}

TEST_F(AnimCacheTest, FlushKeepsCountedAnimsAndFailures) {
    vxMD5Anim* walk = animCache.GetAnim("anims/walk.md5anim");
    vxMD5Anim* still = animCache.GetAnim("anims/still.md5anim");
    EXPECT_EQ(animCache.GetAnim("anims/missing.md5anim"), nullptr);
    walk->IncreaseRefs();
    still->IncreaseRefs();
    still->DecreaseRefs();
    animCache.FlushUnusedAnims();
    EXPECT_EQ(animCache.NumEntries(), 2);
    EXPECT_EQ(animCache.GetAnim("anims/walk.md5anim"), walk);
    EXPECT_EQ(game.warnings.size(), 1u);
    // The flushed anim is read again on its next use.
    const int reads = files.reads;
    ASSERT_NE(animCache.GetAnim("anims/still.md5anim"), nullptr);
    EXPECT_EQ(files.reads, reads + 1);
    EXPECT_EQ(animCache.GetAnim("anims/missing.md5anim"), nullptr);
    EXPECT_EQ(game.warnings.size(), 1u);

    animCache.Shutdown();
    EXPECT_EQ(animCache.NumEntries(), 0);
    EXPECT_EQ(animCache.NumJointNames(), 0);
}

TEST_F(AnimCacheTest, ReloadReadsEveryAnimInPlace) {
    vxMD5Anim* walk = animCache.GetAnim("anims/walk.md5anim");
    EXPECT_EQ(animCache.GetAnim("anims/missing.md5anim"), nullptr);
    std::string text = files.files["anims/walk.md5anim"];
    text.replace(text.find("frameRate 24"), 12, "frameRate 12");
    files.files["anims/walk.md5anim"] = text;
    files.files["anims/missing.md5anim"] = text;
    animCache.ReloadAnims();
    EXPECT_EQ(animCache.GetAnim("anims/walk.md5anim"), walk);
    EXPECT_EQ(walk->FrameRate(), 12);
    EXPECT_EQ(walk->Length(), 167);
    // A remembered failure has no anim to reload.
    EXPECT_EQ(animCache.GetAnim("anims/missing.md5anim"), nullptr);
}

// The bucket of a name as the table spreads them: each byte times its position plus 119.
int Bucket(const std::string& name) {
    unsigned int sum = 0;
    for (size_t i = 0; i < name.size(); i++) {
        sum += static_cast<unsigned char>(name[i]) * static_cast<unsigned int>(i + 119);
    }
    return static_cast<int>(sum & 255);
}

TEST_F(AnimCacheTest, ListingFollowsTheTableOrder) {
    // Names chosen so that two share a bucket and sort against their load order.
    std::vector<std::string> names = {"anims/walk.md5anim", "anims/still.md5anim", "anims/second.md5anim"};
    std::string base = "anims/b.md5anim";
    std::string twin;
    for (char c = 'a'; c <= 'z' && twin.empty(); c++) {
        for (char d = 'a'; d <= 'z' && twin.empty(); d++) {
            std::string candidate = std::string("anims/") + c + d + ".md5anim";
            if (candidate != base && Bucket(candidate) == Bucket(base)) {
                twin = candidate;
            }
        }
    }
    ASSERT_FALSE(twin.empty());
    names.push_back(std::max(base, twin));
    names.push_back(std::min(base, twin));
    for (const std::string& name : names) {
        files.files[name] = files.files["anims/walk.md5anim"];
        ASSERT_NE(animCache.GetAnim(name.c_str()), nullptr);
    }
    EXPECT_EQ(animCache.GetAnim("anims/missing.md5anim"), nullptr);
    animCache.GetAnim(names[0].c_str())->IncreaseRefs();
    animCache.GetAnim(names[0].c_str())->IncreaseRefs();

    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return Bucket(a) != Bucket(b) ? Bucket(a) < Bucket(b) : a < b;
    });
    std::string want;
    size_t total = 0;
    for (const std::string& name : names) {
        const vxMD5Anim* anim = animCache.GetAnim(name.c_str());
        char line[256];
        snprintf(line, sizeof(line), "%8zd bytes : %2d refs : %s\n", anim->Size(), anim->NumRefs(), name.c_str());
        want += line;
        total += anim->Size();
        EXPECT_GT(anim->Size(), sizeof(vxMD5Anim));
    }
    want += "\n" + std::to_string(total) + " memory used in 5 anims\n";
    game.printed.clear();
    animCache.ListAnims();
    const std::string listed = game.printed;
    ASSERT_GE(listed.size(), want.size());
    EXPECT_EQ(listed.substr(0, want.size()), want);
    // The pool line counts the names; its bytes cover at least the name strings.
    const std::string pool = listed.substr(want.size());
    EXPECT_NE(pool.find(" memory used in 2 joint names\n"), std::string::npos) << pool;
    EXPECT_GE(std::stoul(pool), 2 * sizeof(vxStr));
}

}  // namespace
