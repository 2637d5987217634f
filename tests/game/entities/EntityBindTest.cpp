// Binding and the bind team chain: the chain against a tree model under random binds, unbinds
// and removals, the insertion points of the worked example, refused loops, the master-space
// conversions, world velocities and the bind state of snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/lib/BitMsgDelta.h"
#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "game/physics/Physics_Static.h"
#include "tests/game/entities/EntityTestSupport.h"

namespace {

// Static physics with velocities and an origin a test sets.
class vxMovingPhysics : public vxPhysics_Static {
public:
    vxVec3 linear = vxVec3(0, 0, 0);
    vxVec3 angular = vxVec3(0, 0, 0);
    vxVec3 where = vxVec3(0, 0, 0);
    const vxVec3& GetLinearVelocity(int) const override { return linear; }
    const vxVec3& GetAngularVelocity(int) const override { return angular; }
    const vxVec3& GetOrigin(int) const override { return where; }
};

class EntityBindTest : public EntityTest {
protected:
    std::vector<vxSpawnTestEntity*> SpawnNamed(const std::vector<std::string>& names) {
        std::vector<vxSpawnTestEntity*> ents;
        for (const std::string& n : names) {
            ents.push_back(SpawnTest(Keys({{"name", n.c_str()}})));
        }
        return ents;
    }
    // The names along the chain from the entity's team master, "" without a team.
    static std::string Chain(const vxEntity* ent) {
        std::string text;
        for (const vxEntity* e = ent->GetTeamMaster(); e; e = e->GetNextTeamEntity()) {
            text += text.empty() ? "" : " ";
            text += e->Name();
        }
        return text;
    }
};

TEST_F(EntityBindTest, TheWorkedExampleInsertsAfterEachMastersRun) {
    auto e = SpawnNamed({"A", "B", "C", "D", "E"});
    vxEntity *a = e[0], *b = e[1], *c = e[2], *d = e[3], *x = e[4];
    a->Bind(b, true);
    EXPECT_EQ(Chain(a), "B A");
    c->Bind(a, true);
    EXPECT_EQ(Chain(c), "B A C");
    d->Bind(b, true);
    EXPECT_EQ(Chain(d), "B A C D");
    x->Bind(a, true);
    EXPECT_EQ(Chain(x), "B A C E D");
    for (vxEntity* ent : {a, b, c, d, x}) {
        EXPECT_EQ(ent->GetTeamMaster(), b);
    }
    // The team master gets the physics bit for the whole team.
    EXPECT_TRUE(b->thinkFlags & THINK_PHYSICS);
    EXPECT_TRUE(game.sortTeamMasters);

    // A leaves with its subtree and leads it; B keeps D.
    a->Unbind();
    EXPECT_EQ(Chain(a), "A C E");
    EXPECT_EQ(Chain(b), "B D");
    EXPECT_FALSE(a->IsBound());
}

TEST_F(EntityBindTest, UnbindingTheOnlyOtherSubtreeLeavesTheMasterAlone) {
    auto e = SpawnNamed({"A", "B", "C"});
    e[0]->Bind(e[1], true);
    e[2]->Bind(e[0], true);
    ASSERT_EQ(Chain(e[1]), "B A C");
    e[0]->Unbind();
    EXPECT_EQ(e[1]->GetTeamMaster(), nullptr);
    EXPECT_EQ(e[1]->GetNextTeamEntity(), nullptr);
    EXPECT_EQ(Chain(e[0]), "A C");
}

TEST_F(EntityBindTest, QuitTeamHandsTheTeamToTheNextMember) {
    auto e = SpawnNamed({"M", "F1", "F2", "F3"});
    for (int i = 1; i < 4; i++) {
        e[i]->Bind(e[0], true);
    }
    e[0]->QuitTeam();
    EXPECT_EQ(e[0]->GetTeamMaster(), nullptr);
    EXPECT_EQ(e[0]->GetNextTeamEntity(), nullptr);
    EXPECT_EQ(Chain(e[1]), "F1 F2 F3");
    for (int i = 1; i < 4; i++) {
        EXPECT_EQ(e[i]->GetTeamMaster(), e[1]);
    }

    auto pair = SpawnNamed({"P", "Q"});
    pair[1]->Bind(pair[0], true);
    pair[0]->QuitTeam();
    EXPECT_EQ(pair[1]->GetTeamMaster(), nullptr);
}

// An entity bound to a master from outside the master's team must not keep the removed master,
// however its bind was last set; a master nothing is bound to any more leaves it alone.
TEST_F(EntityBindTest, ARemovedMasterLeavesNothingBoundToIt) {
    struct Case {
        const char* what;
        bool boundElsewhereFirst;
        bool unboundAgain;
    };
    const Case cases[] = {
        {"bound once", false, false},
        {"moved from another master", true, false},
        {"bound and let go", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = SpawnNamed({"M", "T", "X", "N"});
        vxSpawnTestEntity *m = e[0], *team = e[1], *x = e[2], *other = e[3];
        if (c.boundElsewhereFirst) {
            x->Bind(other, true);
            x->Unbind();
        }
        x->JoinAfter(team, m);
        ASSERT_EQ(x->GetBindMaster(), m);
        if (c.unboundAgain) {
            x->Unbind();
        }
        delete other;
        EXPECT_EQ(x->GetBindMaster(), c.unboundAgain ? nullptr : m);
        delete m;
        EXPECT_EQ(x->GetBindMaster(), nullptr);
        EXPECT_FALSE(x->IsBound());
        delete x;
        delete team;
    }
}

TEST_F(EntityBindTest, RefusedBindsLeaveTheEntityAsItWas) {
    auto e = SpawnNamed({"A", "B", "C"});
    EXPECT_ANY_THROW(e[0]->Bind(e[0], true));
    EXPECT_EQ(game.errors.back(), "Tried to bind an object to itself.");

    e[1]->Bind(e[0], true);
    e[2]->Bind(e[1], true);
    // A bound to its own descendant would loop every team walk.
    game.warnings.clear();
    e[0]->Bind(e[2], true);
    EXPECT_FALSE(e[0]->IsBound());
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_NE(game.warnings[0].find("'A'"), std::string::npos);
    EXPECT_NE(game.warnings[0].find("'C'"), std::string::npos);
    EXPECT_EQ(Chain(e[0]), "A B C");

    // A null master leaves the entity unbound without error.
    e[2]->Bind(nullptr, true);
    EXPECT_FALSE(e[2]->IsBound());
    EXPECT_EQ(Chain(e[0]), "A B");
}

TEST_F(EntityBindTest, AMasterBindingToAMemberOfItsOwnTeamIsRefused) {
    // Movers of one "team" share a chain without binds; the first binding to the second closed it.
    auto e = SpawnNamed({"door_a", "door_b", "door_c"});
    e[1]->JoinTeam(e[0]);
    e[2]->JoinTeam(e[0]);
    ASSERT_EQ(Chain(e[0]), "door_a door_b door_c");
    for (vxEntity* master : {e[1], e[2]}) {
        game.warnings.clear();
        e[0]->Bind(master, true);
        EXPECT_FALSE(e[0]->IsBound());
        ASSERT_EQ(game.warnings.size(), 1u);
        EXPECT_NE(game.warnings[0].find("'door_a' cannot bind to '" + std::string(master->Name())), std::string::npos);
        EXPECT_EQ(Chain(e[0]), "door_a door_b door_c");
    }
    // A member may still bind to another member: it leaves and joins behind it.
    e[1]->Bind(e[2], true);
    EXPECT_TRUE(e[1]->IsBound());
    EXPECT_EQ(Chain(e[0]), "door_a door_c door_b");
}

TEST_F(EntityBindTest, BindToBodyWarnsOnANegativeBodyAndStillBinds) {
    auto e = SpawnNamed({"A", "B"});
    game.warnings.clear();
    e[0]->BindToBody(e[1], -2, false);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "vxEntity::BindToBody: body '-2' not found.");
    EXPECT_TRUE(e[0]->IsBoundTo(e[1]));
    EXPECT_EQ(e[0]->GetBindBody(), -2);

    // Without an animator a joint bind does not happen.
    e[0]->BindToJoint(e[1], "head", true);
    EXPECT_FALSE(e[0]->IsBound());
    EXPECT_EQ(game.warnings.back(), "vxEntity::BindToJoint: entity 'B' cannot support skeletal models.");
}

// The tree the binds describe; a team is a root's tree in pre-order, children in bind order.
struct BindModel {
    std::vector<int> parent;
    std::vector<std::vector<int>> children;

    explicit BindModel(int n) : parent(n, -1), children(n) {}
    void Detach(int i) {
        if (parent[i] >= 0) {
            auto& sib = children[parent[i]];
            sib.erase(std::find(sib.begin(), sib.end(), i));
            parent[i] = -1;
        }
    }
    bool IsAncestor(int anc, int i) const {
        for (int p = parent[i]; p >= 0; p = parent[p]) {
            if (p == anc) {
                return true;
            }
        }
        return false;
    }
    int Root(int i) const {
        while (parent[i] >= 0) {
            i = parent[i];
        }
        return i;
    }
    void PreOrder(int i, std::vector<int>& out) const {
        out.push_back(i);
        for (int c : children[i]) {
            PreOrder(c, out);
        }
    }
};

TEST_F(EntityBindTest, TeamChainsFollowTheBindTreeUnderRandomOperations) {
    const int count = 7;
    std::vector<std::string> names;
    for (int i = 0; i < count; i++) {
        names.push_back("e" + std::to_string(i));
    }
    auto ents = SpawnNamed(names);
    auto index = [&](const vxEntity* ent) -> int {
        for (int i = 0; i < count; i++) {
            if (ents[i] == ent) {
                return i;
            }
        }
        return -1;
    };
    BindModel model(count);
    std::mt19937 rng(61);
    for (int step = 0; step < 3000; step++) {
        const int op = static_cast<int>(rng() % 6);
        const int a = static_cast<int>(rng() % count);
        const int b = static_cast<int>(rng() % count);
        std::string what;
        if (op < 3) {
            what = "bind " + names[a] + " to " + names[b];
            if (a == b) {
                EXPECT_ANY_THROW(ents[a]->Bind(ents[b], true));
            } else {
                ents[a]->Bind(ents[b], (rng() & 1) != 0);
                if (!model.IsAncestor(a, b)) {
                    model.Detach(a);
                    model.parent[a] = b;
                    model.children[b].push_back(a);
                }
            }
        } else if (op < 5) {
            what = "unbind " + names[a];
            ents[a]->Unbind();
            model.Detach(a);
        } else {
            // What destruction does to the team, without the deletion.
            what = "remove " + names[a];
            ents[a]->RemoveBinds();
            ents[a]->Unbind();
            ents[a]->QuitTeam();
            std::vector<int> kids = model.children[a];
            for (int c : kids) {
                model.Detach(c);
                ents[c]->CancelEvents(&EV_ImmediateRemove);
            }
            model.Detach(a);
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
        for (int i = 0; i < count; i++) {
            ASSERT_EQ(index(ents[i]->GetBindMaster()), model.parent[i]);
            ASSERT_TRUE(ents[i]->GetBindJoint() == -1 || ents[i]->GetBindBody() == -1);
            std::vector<int> expected;
            const int root = model.Root(i);
            model.PreOrder(root, expected);
            if (expected.size() == 1) {
                ASSERT_EQ(ents[i]->GetTeamMaster(), nullptr);
                ASSERT_EQ(ents[i]->GetNextTeamEntity(), nullptr);
                continue;
            }
            ASSERT_EQ(ents[i]->GetTeamMaster(), ents[root]);
            std::vector<int> chain;
            for (const vxEntity* e = ents[root]; e && chain.size() <= static_cast<size_t>(count);
                 e = e->GetNextTeamEntity()) {
                chain.push_back(index(e));
            }
            ASSERT_EQ(chain, expected);
        }
    }
}

TEST_F(EntityBindTest, ConversionsUseTheMastersRenderPlace) {
    auto e = SpawnNamed({"rider", "car"});
    vxSpawnTestEntity* car = e[1];
    const vxVec3 point(1, 2, 3);
    EXPECT_EQ(e[0]->WorldToMasterLocal(point), point);
    vxVec3 origin;
    vxMat3 axis;
    EXPECT_FALSE(e[0]->GetMasterPosition(origin, axis));

    e[0]->Bind(car, true);
    car->Render().origin = vxVec3(10, 0, 0);
    car->Render().axis = vxAngles(0, 90, 0).ToMat3();
    ASSERT_TRUE(e[0]->GetMasterPosition(origin, axis));
    EXPECT_EQ(origin, vxVec3(10, 0, 0));
    // One unit forward of a car turned to face +y is one unit along y.
    const vxVec3 world = e[0]->MasterLocalToWorld(vxVec3(1, 0, 0));
    EXPECT_NEAR(world.x, 10, 1e-5);
    EXPECT_NEAR(world.y, 1, 1e-5);
    const vxVec3 back = e[0]->WorldToMasterLocal(world);
    EXPECT_NEAR(back.x, 1, 1e-5);
    EXPECT_NEAR(back.y, 0, 1e-5);
    const vxVec3 dir = e[0]->MasterLocalToWorldDirection(vxVec3(1, 0, 0));
    EXPECT_NEAR(dir.y, 1, 1e-5);
    EXPECT_NEAR(e[0]->WorldToMasterLocalDirection(dir).x, 1, 1e-5);
}

TEST_F(EntityBindTest, WorldVelocitiesAddTheMastersMotion) {
    auto e = SpawnNamed({"rider", "car"});
    vxMovingPhysics riderPhysics, carPhysics;
    riderPhysics.SetSelf(e[0]);
    carPhysics.SetSelf(e[1]);
    e[0]->ReplacePhysicsObject(&riderPhysics);
    e[1]->ReplacePhysicsObject(&carPhysics);
    e[0]->Bind(e[1], true);
    e[1]->Render().origin = vxVec3(0, 0, 0);
    e[1]->Render().axis = vxAngles(0, 90, 0).ToMat3();
    carPhysics.linear = vxVec3(1, 0, 0);
    carPhysics.angular = vxVec3(0, 0, 1);
    riderPhysics.linear = vxVec3(1, 0, 0);
    riderPhysics.angular = vxVec3(0, 0, 5);
    riderPhysics.where = vxVec3(10, 0, 0);

    vxVec3 linear, angular;
    e[0]->GetWorldVelocities(linear, angular);
    // Own (1,0,0) turned to (0,1,0), plus the car's (1,0,0), plus (0,0,1) x (10,0,0).
    EXPECT_NEAR(linear.x, 1, 1e-5);
    EXPECT_NEAR(linear.y, 11, 1e-5);
    EXPECT_NEAR(linear.z, 0, 1e-5);
    EXPECT_EQ(angular, vxVec3(0, 0, 5));
    e[0]->Unbind();
    e[0]->ReplacePhysicsObject(nullptr);
    e[1]->ReplacePhysicsObject(nullptr);
}

// The 24 bits a state writes, as the full value the new base receives.
int WrittenBindState(const vxEntity* ent) {
    byte deltaBuf[64], baseBuf[64];
    vxBitMsg delta, base;
    delta.Init(deltaBuf, sizeof(deltaBuf));
    base.Init(baseBuf, sizeof(baseBuf));
    vxBitMsgDelta msg;
    msg.InitWriting(nullptr, &base, &delta);
    ent->WriteBindToSnapshot(msg);
    base.BeginReading();
    return base.ReadBits(24);
}

void ReadBindState(vxEntity* ent, int state) {
    byte buf[64];
    vxBitMsg full;
    full.Init(buf, sizeof(buf));
    vxBitMsgDelta writer;
    writer.InitWriting(nullptr, nullptr, &full);
    writer.WriteBits(state, 24);
    full.BeginReading();
    vxBitMsgDelta reader;
    reader.InitReading(nullptr, nullptr, &full);
    ent->ReadBindFromSnapshot(reader);
}

TEST_F(EntityBindTest, BindStateBitsInSnapshots) {
    auto e = SpawnNamed({"rider", "car", "other"});
    EXPECT_EQ(WrittenBindState(e[0]), 4095);

    e[0]->BindToJointHandle(e[1], 5, true);
    const int car = e[1]->entityNumber;
    EXPECT_EQ(WrittenBindState(e[0]), car | 1 << 12 | 1 << 13 | 5 << 15);
    e[0]->BindToBody(e[1], 300, false);
    EXPECT_EQ(WrittenBindState(e[0]), car | 1 << 14 | 300 << 15);

    // Read back into another entity: the same bind.
    ReadBindState(e[2], car | 1 << 12 | 1 << 14 | 7 << 15);
    EXPECT_EQ(e[2]->GetBindMaster(), e[1]);
    EXPECT_EQ(e[2]->GetBindBody(), 7);
    EXPECT_EQ(e[2]->GetBindJoint(), -1);
    EXPECT_TRUE(e[2]->entityFlags.bindOrientated);

    // 4095 unbinds a bound entity and leaves an unbound one alone.
    ReadBindState(e[2], 4095);
    EXPECT_FALSE(e[2]->IsBound());
    ReadBindState(e[2], 4095);
    EXPECT_FALSE(e[2]->IsBound());

    // A snapshot binding the car to its own rider is dropped.
    game.warnings.clear();
    ReadBindState(e[1], e[0]->entityNumber);
    EXPECT_FALSE(e[1]->IsBound());
    EXPECT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(e[0]->GetBindMaster(), e[1]);
}

}  // namespace
