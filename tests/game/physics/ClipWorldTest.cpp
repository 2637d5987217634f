// The clip world's sector tree and gatherings: the split rule, linking on both sides of a
// split, gathering against brute force on random scenes, the maximum count, the pass-entity
// filter, and what happens without a tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "core/geometry/TraceModel.h"
#include "core/math/Angles.h"
#include "game/physics/Clip.h"
#include "game/physics/Physics_Static.h"
#include "tests/game/physics/ClipModelTestAccess.h"
#include "tests/game/physics/PhysicsTestSupport.h"

namespace {

// Tests load a box world first, because linking needs a sector tree, then add boxes with AddBox
// and compare what the gather calls return with the models they placed. The fixture owns the boxes
// through the models vector, so the raw pointers AddBox hands out stay valid while the vector
// grows. As a member of the derived class, the vector is destroyed before anything in PhysicsTest.
class ClipWorldTest : public PhysicsTest {
protected:
    // A box clip model of the given half size linked at the origin under the entity.
    vxClipModel* AddBox(vxEntity* ent, const vxVec3& origin, float half, int id = 0) {
        models.emplace_back(new vxClipModel(BoxTrm(vxVec3(-half, -half, -half), vxVec3(half, half, half))));
        models.back()->Link(game.clip, ent, id, origin, mat3Identity);
        return models.back().get();
    }

    // Counts the leaves the model is linked in, by following nextLink, which chains the links of
    // one model. The other chain, nextInSector, runs through the models of one sector.
    int NumLinks(const vxClipModel* cm) const {
        int n = 0;
        for (const vxClipLink* link = vxClipModelTestAccess::Links(*cm); link; link = link->nextLink) {
            n++;
        }
        return n;
    }

    std::vector<std::unique_ptr<vxClipModel>> models;
};

TEST_F(ClipWorldTest, SplitsTheLongestAxisWithTiesToXThenY) {
    struct Case {
        vxVec3 maxs;
        int axes[3];  // root, its child 0, that child's child 0
    };
    // Each split halves the longest side of the sector and the next split looks at what is left.
    // For 512 x 1024 x 512, y is halved to 512, which makes a three-way tie that x wins; then y
    // and z tie at 512 and y wins, giving 1, 0, 1. For 256 x 256 x 1024, z goes to 512 and then
    // 256 before x wins the tie.
    const Case cases[] = {
        {vxVec3(512, 512, 512), {0, 1, 2}},   // a cube: x, then y, then z
        {vxVec3(512, 1024, 512), {1, 0, 1}},  // twice as long in y: y first
        {vxVec3(256, 256, 1024), {2, 2, 0}},
    };
    for (const Case& c : cases) {
        // The previous case's tree and map have to go first, so that LoadBoxWorld builds the
        // sectors for the new size.
        game.clip.Shutdown();
        collisionModelManager->FreeMap();
        LoadBoxWorld(vxVec3(0, 0, 0), c.maxs);
        // 8191 is 2^13 - 1, a full binary tree with twelve levels of splits and 4096 leaves,
        // whatever the size of the map. This is an assertion because the lines below follow child
        // pointers three levels down.
        ASSERT_EQ(game.clip.NumSectors(), 8191);
        const vxClipSector* root = game.clip.Sectors();
        // Depth first: child 0's subtree directly follows its parent.
        EXPECT_EQ(root->children[0], root + 1);
        EXPECT_EQ(root->axis, c.axes[0]) << c.maxs.ToString(0);
        EXPECT_EQ(root->children[0]->axis, c.axes[1]) << c.maxs.ToString(0);
        EXPECT_EQ(root->children[0]->children[0]->axis, c.axes[2]) << c.maxs.ToString(0);
        // The mins are zero, so the middle of the sector is half its maxs: 256 for the cube, 512
        // along the long axis of the other two.
        EXPECT_FLOAT_EQ(root->dist, 0.5f * c.maxs[root->axis]);
    }
    // The printed text piles up over the cases; this looks for the line of the last one.
    EXPECT_NE(game.printed.find("map bounds are (256.0, 256.0, 1024.0)\n"), std::string::npos) << game.printed;
    EXPECT_NE(game.printed.find("max clip sector is ("), std::string::npos);
}

TEST_F(ClipWorldTest, LinksOnBothSidesOfASplitItTouches) {
    LoadBoxWorld(vxVec3(-4096, -4096, -4096), vxVec3(4096, 4096, 4096));
    vxEntity* ent = SpawnEntity(1, "box");
    // The root splits x at 0: bounds grown by the epsilon ending exactly there touch both halves.
    vxClipModel* touching = AddBox(ent, vxVec3(-8, 100, 100), 7);
    // One unit decides it: -8 + 7 is -1, which the link grows to 0, on the plane, while -9 + 7 is
    // -2 and grows to -1, short of it. In y and z both boxes keep well within a single leaf.
    vxClipModel* inside = AddBox(ent, vxVec3(-9, 100, 100), 7);
    EXPECT_EQ(NumLinks(touching), 2);
    EXPECT_EQ(NumLinks(inside), 1);
    EXPECT_FLOAT_EQ(touching->GetAbsBounds()[1].x, 0.0f);

    // Gathered once however many leaves it spans.
    vxClipModel* list[16];
    vxClipModel* wide = AddBox(ent, vxVec3(0, 0, 0), 1000);
    // 2002 units across leaves 512 wide: at least four a side.
    EXPECT_GE(NumLinks(wide), 64);
    // The query covers all three boxes. The wide one is met again in leaf after leaf, at least 4 *
    // 4 * 4 = 64 times, so the gathering has to remember which models it has already put in the
    // list.
    const int n = game.clip.ClipModelsTouchingBounds(vxBounds(vxVec3(-900, -900, -900), vxVec3(900, 900, 900)),
                                                     MASK_ALL, list, 16);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(std::count(list, list + n, wide), 1);
}

TEST_F(ClipWorldTest, NewLinksGoToTheHeadOfTheLeaf) {
    LoadBoxWorld(vxVec3(-4096, -4096, -4096), vxVec3(4096, 4096, 4096));
    vxEntity* ent = SpawnEntity(1, "box");
    vxClipModel* first = AddBox(ent, vxVec3(100, 100, 100), 1);
    // Both boxes lie between 98 and 103 in x once grown, inside one leaf, so the order of the
    // result is the order of that leaf's list.
    vxClipModel* second = AddBox(ent, vxVec3(101, 100, 100), 1);
    vxClipModel* list[4];
    ASSERT_EQ(
        game.clip.ClipModelsTouchingBounds(vxBounds(vxVec3(99, 99, 99), vxVec3(101, 101, 101)), MASK_ALL, list, 4), 2);
    EXPECT_EQ(list[0], second);
    EXPECT_EQ(list[1], first);
}

// Random scenes over an 8192-unit map against a brute-force pass over every model.
TEST_F(ClipWorldTest, GatheringMatchesBruteForce) {
    LoadBoxWorld(vxVec3(-4096, -4096, -512), vxVec3(4096, 4096, 512));
    vxEntity* ent = SpawnEntity(1, "scene");
    // The fixed seed gives the same scene on each run of one build, so a failing query number can
    // be looked up again. The expected sets are computed from the models as placed, so the
    // comparison doesn't depend on particular coordinates.
    std::mt19937 rng(1234);
    // The ranges go past the map's 4096 and 512, so boxes and queries can also lie partly or
    // wholly outside the root sector.
    std::uniform_real_distribution<float> coord(-4200, 4200);
    std::uniform_real_distribution<float> height(-600, 600);
    std::uniform_real_distribution<float> size(0, 300);
    for (int i = 0; i < 600; i++) {
        // Some sit on split planes: every fourth is placed on a multiple of 512.
        vxVec3 origin(coord(rng), coord(rng), height(rng));
        if (i % 4 == 0) {
            // The cast truncates toward zero: 1300 becomes 1024 and -1300 becomes -1024. The drawn
            // amount, up to 300, then moves the box below that plane, and a half size larger than
            // the amount carries it back across.
            origin.x = 512.0f * static_cast<int>(origin.x / 512.0f) - size(rng);
        }
        vxClipModel* cm = AddBox(ent, origin, size(rng) + 0.5f, i);
        // Every third box is linked a second time, turned, so its absolute bounds enclose a
        // rotated box and its links replace those made by AddBox.
        if (i % 3 == 0) {
            vxMat3 axis = vxAngles(0, static_cast<float>(i), 30).ToMat3();
            cm->Link(game.clip, ent, i, origin, axis);
        }
        // Contents and the enabled flag change after the link, so a gathering has to read them
        // from the model when it runs. Even-numbered queries ask for CONTENTS_BODY alone and must
        // leave the water boxes out.
        cm->SetContents((i % 5 == 0) ? CONTENTS_WATER : CONTENTS_BODY);
        cm->SetEnabled((i % 7 != 0));
    }
    static vxClipModel* list[MAX_GATHER];
    for (int q = 0; q < 300; q++) {
        vxVec3 mins(coord(rng), coord(rng), height(rng));
        const vxVec3 maxs = mins + vxVec3(size(rng) * 4, size(rng) * 4, size(rng));
        const int mask = (q % 2) ? MASK_ALL : CONTENTS_BODY;
        const int n = game.clip.ClipModelsTouchingBounds(vxBounds(mins, maxs), mask, list, MAX_GATHER);
        std::set<const vxClipModel*> got(list, list + n);
        // A set drops duplicates, so a smaller size than n means the list held a model more than
        // once.
        ASSERT_EQ(got.size(), static_cast<size_t>(n)) << "a model came twice";
        std::set<const vxClipModel*> expected;
        // The query is grown as well as the models' absolute bounds, and the comparisons below
        // include equality, so boxes that merely touch after both growths count as gathered.
        const vxVec3 lo = mins - vec3_boxEpsilon;
        const vxVec3 hi = maxs + vec3_boxEpsilon;
        for (const auto& cm : models) {
            const vxBounds& b = cm->GetAbsBounds();
            if (cm->IsEnabled() && (cm->GetContents() & mask) && b[0].x <= hi.x && b[0].y <= hi.y && b[0].z <= hi.z &&
                b[1].x >= lo.x && b[1].y >= lo.y && b[1].z >= lo.z) {
                expected.insert(cm.get());
            }
        }
        ASSERT_EQ(got, expected) << "query " << q;
    }
}

TEST_F(ClipWorldTest, FullOutputWarnsAndKeepsExactlyTheMaximum) {
    LoadBoxWorld(vxVec3(-1024, -1024, -1024), vxVec3(1024, 1024, 1024));
    vxEntity* ents[4];
    for (int i = 0; i < 4; i++) {
        ents[i] = SpawnEntity(i + 1, "sharer");
    }
    for (int i = 0; i < 100; i++) {
        // The boxes stand 4 units apart from x = -200 to 196 and go to the four entities in turn,
        // 25 each, all inside the query.
        AddBox(ents[i % 4], vxVec3(static_cast<float>(i * 4 - 200), 0, 0), 2, i);
    }
    vxClipModel* list[100];
    const vxBounds all(vxVec3(-1000, -1000, -1000), vxVec3(1000, 1000, 1000));
    // Exactly filling the list isn't an overflow: room for 100 with 100 models gives no warning.
    EXPECT_EQ(game.clip.ClipModelsTouchingBounds(all, MASK_ALL, list, 100), 100);
    EXPECT_TRUE(game.warnings.empty());
    EXPECT_EQ(game.clip.ClipModelsTouchingBounds(all, MASK_ALL, list, 37), 37);
    // The number of warnings is left open here, while the entity query below must give exactly
    // one.
    ASSERT_FALSE(game.warnings.empty());
    EXPECT_EQ(game.warnings[0], "vxClip::ClipModelsTouchingBounds_r: max count");

    game.warnings.clear();
    vxEntity* entList[8];
    // The 100 models fold into their 4 entities, so a list of 8 is enough. The limit applies to
    // distinct entities and not to the models behind them, which is why no warning may appear.
    EXPECT_EQ(game.clip.EntitiesTouchingBounds(all, MASK_ALL, entList, 8), 4);
    EXPECT_TRUE(game.warnings.empty());
    EXPECT_EQ(game.clip.EntitiesTouchingBounds(all, MASK_ALL, entList, 3), 3);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "vxClip::EntitiesTouchingBounds: max count");
}

TEST_F(ClipWorldTest, InvertedBoundsGatherNothingAZeroBoxIsValid) {
    LoadBoxWorld(vxVec3(-1024, -1024, -1024), vxVec3(1024, 1024, 1024));
    AddBox(SpawnEntity(1, "box"), vxVec3(0, 0, 0), 4);
    vxClipModel* list[4];
    // The box spans -5 to 5 once grown, so a plain overlap test would accept these bounds: -5 lies
    // below the maximum of -1 and 5 above the minimum of 1. The query needs its own check for a
    // minimum above its maximum.
    EXPECT_EQ(game.clip.ClipModelsTouchingBounds(vxBounds(vxVec3(1, 0, 0), vxVec3(-1, 0, 0)), MASK_ALL, list, 4), 0);
    // The point is past the box's face at 4 and past its grown edge at 5, so it is found through
    // the growth of the query itself.
    EXPECT_EQ(game.clip.ClipModelsTouchingBounds(vxBounds(vxVec3(5.5f, 0, 0)), MASK_ALL, list, 4), 1);
}

TEST_F(ClipWorldTest, PassEntityRules) {
    LoadBoxWorld(vxVec3(-1024, -1024, -1024), vxVec3(1024, 1024, 1024));
    vxEntity* owner = SpawnEntity(1, "owner");
    vxEntity* projectile = SpawnEntity(2, "projectile");
    vxEntity* other = SpawnEntity(3, "other");
    vxClipModel* ownerBody = AddBox(owner, vxVec3(0, 0, 0), 4);
    vxClipModel* projectileBody = AddBox(projectile, vxVec3(10, 0, 0), 4);
    projectileBody->SetOwner(owner);
    vxClipModel* ownedByOwner = AddBox(other, vxVec3(20, 0, 0), 4);
    ownedByOwner->SetOwner(owner);
    vxClipModel* plain = AddBox(other, vxVec3(30, 0, 0), 4, 1);

    // The projectile's physics: its clip model 0 names the owner.
    vxPhysics_Static projectilePhysics;
    projectilePhysics.SetSelf(projectile);
    // The copy takes over the place and the owner of projectileBody and is gathered too, as the
    // fifth model in the world. It is the physics object's clip model 0, where the filter finds
    // the projectile's owner.
    projectilePhysics.SetClipModel(new vxClipModel(projectileBody), 1.0f);
    projectile->ReplacePhysicsObject(&projectilePhysics);

    struct Case {
        const char* name;
        vxEntity* pass;
        std::set<const vxClipModel*> kept;
    };
    // With the owner passed, its own body goes by entity, and both projectile models and
    // ownedByOwner go by their owner, which leaves plain. With the other entity passed, its two
    // models go, and the three that belong to different entities stay.
    const Case cases[] = {
        {"no pass entity",
         nullptr,
         {ownerBody, projectileBody, ownedByOwner, plain, projectilePhysics.GetClipModel(0)}},
        {"the owner skips what it owns", owner, {plain}},
        {"the projectile skips itself, its owner and what the owner owns", projectile, {plain}},
        {"another entity skips its own", other, {ownerBody, projectileBody, projectilePhysics.GetClipModel(0)}},
    };
    // GetTraceClipModels is given no capacity, so the list has to hold MAX_GATHER entries.
    vxClipModel* list[MAX_GATHER];
    for (const Case& c : cases) {
        const int n =
            game.clip.GetTraceClipModels(vxBounds(vxVec3(-50, -50, -50), vxVec3(50, 50, 50)), MASK_ALL, c.pass, list);
        EXPECT_EQ(n, 5) << c.name << ": the count keeps the filtered entries";
        std::set<const vxClipModel*> kept;
        for (int i = 0; i < n; i++) {
            // Filtered entries are set to null in place and the rest don't move up, so a caller
            // has to walk all n entries and test each one.
            if (list[i]) {
                kept.insert(list[i]);
            }
        }
        EXPECT_EQ(kept, c.kept) << c.name;
    }
    // projectilePhysics is a local, so the entity must let go of it before it is destroyed at the
    // end of the test.
    projectile->ReplacePhysicsObject(nullptr);
}

TEST_F(ClipWorldTest, DisabledModelsAreNeverGathered) {
    LoadBoxWorld(vxVec3(-1024, -1024, -1024), vxVec3(1024, 1024, 1024));
    vxClipModel* cm = AddBox(SpawnEntity(1, "box"), vxVec3(0, 0, 0), 4);
    cm->Disable();
    vxClipModel* list[4];
    EXPECT_EQ(game.clip.ClipModelsTouchingBounds(vxBounds(vxVec3(-8, -8, -8), vxVec3(8, 8, 8)), MASK_ALL, list, 4), 0);
    // Disabling keeps the links and hides the model at query time, so a disabled model still takes
    // up its places in the sector lists.
    EXPECT_TRUE(cm->IsLinked());
}

TEST_F(ClipWorldTest, NonFiniteOriginStaysUnlinkedWithAWarning) {
    LoadBoxWorld(vxVec3(-1024, -1024, -1024), vxVec3(1024, 1024, 1024));
    vxEntity* ent = SpawnEntity(7, "lost");
    vxClipModel* cm = AddBox(ent, vxVec3(0, 0, 0), 4);
    ASSERT_TRUE(cm->IsLinked());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The model is linked at this point, and a refused link must not leave it at its old place:
    // the old links go even though no new ones are made.
    cm->Link(game.clip, ent, 0, vxVec3(nan, 0, 0), mat3Identity);
    EXPECT_FALSE(cm->IsLinked());
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_NE(game.warnings[0].find("'lost'"), std::string::npos) << game.warnings[0];
    vxMat3 axis = mat3Identity;
    // One infinite element in the axis is enough to refuse the link, with an origin that is in
    // order.
    axis[1][2] = std::numeric_limits<float>::infinity();
    cm->Link(game.clip, ent, 0, vxVec3(0, 0, 0), axis);
    EXPECT_FALSE(cm->IsLinked());
}

TEST_F(ClipWorldTest, LinkingRules) {
    LoadBoxWorld(vxVec3(-1024, -1024, -1024), vxVec3(1024, 1024, 1024));
    vxEntity* ent = SpawnEntity(1, "box");
    vxClipModel* cm = AddBox(ent, vxVec3(0, 0, 0), 4);
    ASSERT_TRUE(cm->IsLinked());
    // Without an entity a relink does nothing, not even the unlink.
    cm->SetEntity(nullptr);
    // Relink looks at the entity before it unlinks anything, so the links from AddBox survive this
    // call.
    cm->Relink(game.clip);
    EXPECT_TRUE(cm->IsLinked());
    cm->SetEntity(ent);
    vxBounds cleared;
    // Clear leaves empty bounds with the minimum above the maximum. With an entity set, the relink
    // does unlink the model and then finds nothing to link, so it ends up out of the tree.
    cleared.Clear();
    vxClipModelTestAccess::SetBounds(*cm, cleared);
    cm->Relink(game.clip);
    EXPECT_FALSE(cm->IsLinked());
    // SetPosition moves it unlinked.
    vxClipModel* moved = AddBox(ent, vxVec3(0, 0, 0), 4);
    // The model has to be linked again before a gathering can find it at the new place.
    moved->SetPosition(vxVec3(50, 0, 0), mat3Identity);
    EXPECT_FALSE(moved->IsLinked());
    EXPECT_EQ(moved->GetOrigin(), vxVec3(50, 0, 0));
}

// A model linked again where it stands leaves every sector's list as an unlink and a link
// would: at the front of each of its sectors, the others in their order. Its bounds changed
// while linked take it through the full link; without a tree a link changes no count.
TEST_F(ClipWorldTest, LinkingAgainInPlaceOrdersTheListsAsANewLink) {
    LoadBoxWorld(vxVec3(-1024, -1024, -1024), vxVec3(1024, 1024, 1024));
    vxEntity* ent = SpawnEntity(1, "box");
    // Overlapping boxes across the splits through the origin.
    const vxVec3 origins[] = {vxVec3(0, 0, 0), vxVec3(10, 5, 0), vxVec3(-12, 3, 4), vxVec3(6, -9, -2)};
    // Takes a snapshot of every sector's list from front to back. Sectors without models give
    // empty lists, so the index in the snapshot is the sector's index and two snapshots compare
    // with ==.
    const auto lists = [this]() {
        std::vector<std::vector<const vxClipModel*>> out;
        for (int i = 0; i < game.clip.NumSectors(); i++) {
            std::vector<const vxClipModel*> list;
            for (const vxClipLink* l = game.clip.Sectors()[i].clipLinks; l; l = l->nextInSector) {
                list.push_back(l->clipModel);
            }
            out.push_back(list);
        }
        return out;
    };
    for (const vxVec3& o : origins) {
        AddBox(ent, o, 30);
    }
    // The same start each time: linked in turn, the last at the front.
    const auto restart = [&]() {
        // All four are unlinked before the first is linked, so each takes the full link and none
        // is treated as linked in place. Every shared leaf then reads 3, 2, 1, 0 from the front.
        for (const auto& cm : models) {
            cm->Unlink();
        }
        for (const auto& cm : models) {
            cm->Link(game.clip, ent, 0, cm->GetOrigin(), mat3Identity);
        }
        return lists();
    };
    for (int pick = 0; pick < 4; pick++) {
        vxClipModel* cm = models[pick].get();
        const auto start = restart();
        const int links = NumLinks(cm);
        // Both counts are read after restart, whose own links would otherwise show in them.
        const uint64_t changes = vxClipModel::ChangeCount();
        const uint64_t placements = vxClipModel::PlacementCount();
        // Linking model 1 again turns 3, 2, 1, 0 into 1, 3, 2, 0. The order of a gathering can
        // change with that, so ChangeCount must rise; the model hasn't moved, so PlacementCount
        // must stay.
        cm->Link(game.clip, ent, 0, origins[pick], mat3Identity);
        EXPECT_GT(vxClipModel::ChangeCount(), changes) << pick;
        EXPECT_EQ(vxClipModel::PlacementCount(), placements) << pick;
        EXPECT_EQ(NumLinks(cm), links) << pick;
        const auto inPlace = lists();
        // The long way from the same start.
        ASSERT_EQ(restart(), start) << pick;
        cm->Unlink();
        cm->Link(game.clip, ent, 0, origins[pick], mat3Identity);
        EXPECT_EQ(inPlace, lists()) << pick;
        // Only the last linked is at the front of all its lists already.
        EXPECT_EQ(inPlace == start, pick == 3) << pick;
    }

    // Bounds changed under a linked model: the link follows them.
    vxClipModel* grown = models[0].get();
    vxClipModelTestAccess::SetBounds(*grown, vxBounds(vxVec3(-300, -300, -300), vxVec3(300, 300, 300)));
    // Setting the bounds leaves the links alone, so this still counts the leaves of the small box.
    // Origin and axis are the same in the link that follows, which therefore has to compare the
    // bounds too before it takes the short way.
    const int small = NumLinks(grown);
    const uint64_t placements = vxClipModel::PlacementCount();
    grown->Link(game.clip, ent, 0, grown->GetOrigin(), mat3Identity);
    // The leaves are 128 wide here. The grown box reaches 301 units each way, three leaves on
    // either side of the origin, so it goes from 8 links to 6 * 6 * 6 = 216.
    EXPECT_GT(NumLinks(grown), small);
    EXPECT_GT(vxClipModel::PlacementCount(), placements);
    vxClipModel* list[8];
    EXPECT_EQ(
        game.clip.ClipModelsTouchingBounds(vxBounds(vxVec3(250, 250, 250), vxVec3(260, 260, 260)), MASK_ALL, list, 8),
        1);

    // No tree: the model stays unlinked, and nothing a query sees changed.
    game.clip.Shutdown();
    // Read after Shutdown, which unlinks the models itself, so the comparison covers the failed
    // link alone.
    const uint64_t changes = vxClipModel::ChangeCount();
    const uint64_t placed = vxClipModel::PlacementCount();
    grown->Link(game.clip, ent, 0, vxVec3(5, 0, 0), mat3Identity);
    EXPECT_FALSE(grown->IsLinked());
    EXPECT_EQ(vxClipModel::ChangeCount(), changes);
    EXPECT_EQ(vxClipModel::PlacementCount(), placed);
    game.clip.Init();
}

TEST_F(ClipWorldTest, RelinkingReusesThePool) {
    LoadBoxWorld(vxVec3(-1024, -1024, -1024), vxVec3(1024, 1024, 1024));
    vxEntity* ent = SpawnEntity(1, "box");
    for (int i = 0; i < 50; i++) {
        AddBox(ent, vxVec3(static_cast<float>(i * 10), 0, 0), 30);
    }
    const int allocated = vxClipModel::NumLinksAllocated();
    const int used = vxClipModel::NumLinksUsed();
    // The pool grows in blocks of 1024 links, so the allocated count is a multiple of that, while
    // the used count follows the links in the tree.
    EXPECT_EQ(allocated % 1024, 0);
    for (int round = 0; round < 20; round++) {
        for (auto& cm : models) {
            // Each round moves the boxes up one unit in y. Grown, they span -31 to 31 at the start
            // and -11 to 51 after twenty rounds, which stays in the same leaves, so freed links
            // must cover all the new ones.
            cm->Link(game.clip, ent, 0, cm->GetOrigin() + vxVec3(0, 1, 0), mat3Identity);
        }
    }
    EXPECT_EQ(vxClipModel::NumLinksAllocated(), allocated);
    for (auto& cm : models) {
        // Takes back the twenty steps, so every box stands where it started and the used count has
        // to match exactly; a link lost on the way would show here.
        cm->Link(game.clip, ent, 0, cm->GetOrigin() - vxVec3(0, 20, 0), mat3Identity);
    }
    EXPECT_EQ(vxClipModel::NumLinksUsed(), used);
}

// Between Shutdown and the next Init there is no tree: nothing is gathered or linked, and a model
// linked at Shutdown is left unlinked instead of pointing into the freed pool.
TEST_F(ClipWorldTest, NoTreeBetweenShutdownAndInit) {
    LoadBoxWorld(vxVec3(-1024, -1024, -1024), vxVec3(1024, 1024, 1024));
    vxEntity* ent = SpawnEntity(1, "box");
    vxClipModel* cm = AddBox(ent, vxVec3(0, 0, 0), 4);
    game.clip.Shutdown();
    EXPECT_FALSE(cm->IsLinked());
    EXPECT_EQ(vxClipModel::NumLinksAllocated(), 0);
    cm->Link(game.clip, ent, 0, vxVec3(1, 0, 0), mat3Identity);
    EXPECT_FALSE(cm->IsLinked());
    vxClipModel* list[4];
    const vxBounds box(vxVec3(-8, -8, -8), vxVec3(8, 8, 8));
    EXPECT_EQ(game.clip.ClipModelsTouchingBounds(box, MASK_ALL, list, 4), 0);
    vxEntity* ents[4];
    EXPECT_EQ(game.clip.EntitiesTouchingBounds(box, MASK_ALL, ents, 4), 0);
    game.clip.Init();
    // The model kept its entity through Shutdown, so Relink has what it needs to put it into the
    // new tree.
    cm->Relink(game.clip);
    EXPECT_EQ(game.clip.ClipModelsTouchingBounds(box, MASK_ALL, list, 4), 1);
}

TEST_F(ClipWorldTest, StatisticsPrintAndReset) {
    LoadBoxWorld(vxVec3(-1024, -1024, -1024), vxVec3(1024, 1024, 1024));
    vxTraceResult tr;
    game.clip.Translation(tr, vxVec3(0, 0, 2000), vxVec3(0, 0, 1500), nullptr, mat3Identity, MASK_ALL, nullptr);
    game.clip.Contents(vxVec3(0, 0, 0), nullptr, mat3Identity, MASK_ALL, nullptr);
    // Loading the world prints its own lines, and they would spoil the exact comparison below.
    game.printed.clear();
    game.clip.PrintStatistics();
    EXPECT_EQ(game.printed, "t = 1  , r = 0  , m = 0  , render = 0  , contents = 1  , contacts = 0  \n");
    // Printing also resets the counters; without that the sum would be 2, from the one translation
    // and the one contents test.
    EXPECT_EQ(game.clip.numTranslations + game.clip.numRotations + game.clip.numMotions +
                  game.clip.numRenderModelTraces + game.clip.numContents + game.clip.numContacts,
              0);
}

TEST_F(ClipWorldTest, DefaultClipModelIsTheSixteenUnitBox) {
    LoadBoxWorld(vxVec3(-1024, -1024, -1024), vxVec3(1024, 1024, 1024));
    const vxClipModel* cm = game.clip.DefaultClipModel();
    ASSERT_TRUE(cm->IsTraceModel());
    EXPECT_EQ(cm->GetBounds(), vxBounds(vxVec3(-8, -8, -8), vxVec3(8, 8, 8)));
}

}  // namespace
