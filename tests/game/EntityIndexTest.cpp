// The entity index against the list walk it stands in for: on random scenes of boxed and
// point entities, physics that answer from their own field, unions of two clip models, moves,
// small moves within their cells, lifts, removals, reused slots and a reordered spawn list,
// every radius question answers the same entities in the same order as walking the spawn list
// and testing each one's bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/geometry/TraceModel.h"
#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "core/math/Angles.h"
#include "game/entities/Entity.h"
#include "game/movers/Target.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics_Static.h"
#include "game/physics/Physics_StaticMulti.h"
#include "tests/game/GameTestSupport.h"

namespace {

// A physics that answers from its own field and tells nobody when it changes.
class vxFieldPhysics : public vxPhysics_Static {
public:
    const vxBounds& GetAbsBounds(int) const override { return box; }
    vxBounds box;
};

class vxFieldEntity : public vxEntity {
public:
    vxFieldEntity() {
        field.SetSelf(this);
        ReplacePhysicsObject(&field);
    }
    ~vxFieldEntity() override { ReplacePhysicsObject(nullptr); }
    vxFieldPhysics field;
};

// A figure's kind of bounds: the union of two clip models a gap apart.
class vxUnionEntity : public vxEntity {
public:
    explicit vxUnionEntity(const vxVec3& origin) {
        multi.SetSelf(this);
        for (int id = 0; id < 2; id++) {
            vxTraceModel trm;
            trm.SetupBox(vxBounds(vxVec3(-8, -8, -8), vxVec3(8, 8, 8)));
            multi.SetClipModel(new vxClipModel(trm), 1.0f, id);
        }
        ReplacePhysicsObject(&multi);
        Place(origin);
    }
    ~vxUnionEntity() override { ReplacePhysicsObject(nullptr); }
    void Place(const vxVec3& origin) {
        multi.SetOrigin(origin, 0);
        multi.SetOrigin(origin + vxVec3(300, 0, 0), 1);
    }
    vxPhysics_StaticMulti multi;
};

enum vxKind { KIND_BOX, KIND_POINT, KIND_FIELD, KIND_UNION, NUM_KINDS };

class EntityIndexTest : public GameSystemTest {
protected:
    EntityIndexTest() : random(1212) {
        game.spawnForReal = true;
        // Nothing else here names the class: the type test links it in.
        game.defs["index_entity"].Set("spawnclass", vxTarget::Type.classname);
        game.spawnCount = 1;
        game.firstFreeEntityIndex = MAX_CLIENTS;
        game.numEntities = MAX_CLIENTS;
        game.clip.Init();
    }
    ~EntityIndexTest() override {
        for (vxEntity*& ent : game.entities) {
            delete ent;
        }
        game.clip.Shutdown();
    }

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
    vxVec3 Somewhere() { return vxVec3(Uniform(-1500, 1500), Uniform(-1500, 1500), Uniform(-200, 200)); }

    vxEntity* SpawnOne(int kind) {
        const vxVec3 origin = Somewhere();
        if (kind == KIND_FIELD) {
            vxFieldEntity* ent = new vxFieldEntity;
            game.RegisterEntity(ent);
            ent->field.box = vxBounds(origin, origin + vxVec3(20, 20, 20));
            kinds[ent] = kind;
            return ent;
        }
        if (kind == KIND_UNION) {
            vxUnionEntity* ent = new vxUnionEntity(origin);
            game.RegisterEntity(ent);
            kinds[ent] = kind;
            return ent;
        }
        vxDict args;
        args.Set("classname", "index_entity");
        args.Set("origin", origin.ToString(2));
        if (kind == KIND_BOX) {
            // Now and then larger than the grid files, the rest a few units to a few cells.
            const float half = random() % 10 == 0 ? Uniform(300, 900) : Uniform(1, 150);
            args.Set("mins", vxVec3(-half, -half, -16).ToString(2));
            args.Set("maxs", vxVec3(half, half * 0.5f, 16).ToString(2));
        }
        vxEntity* ent = nullptr;
        EXPECT_TRUE(game.SpawnEntityFromDict(args, &ent, true));
        kinds[ent] = kind;
        return ent;
    }

    void Move(vxEntity* ent) {
        const vxVec3 to = Somewhere();
        const int kind = kinds[ent];
        if (kind == KIND_FIELD) {
            static_cast<vxFieldEntity*>(ent)->field.box = vxBounds(to, to + vxVec3(20, 20, 20));
        } else if (kind == KIND_UNION) {
            static_cast<vxUnionEntity*>(ent)->Place(to);
        } else {
            ent->PlaceAt(to);
        }
    }

    // A few units: most boxes and points keep their cells, while their bounds move all the same.
    void Nudge(vxEntity* ent) {
        if (kinds[ent] == KIND_BOX || kinds[ent] == KIND_POINT) {
            ent->PlaceAt(ent->PhysicsObject()->GetOrigin() + vxVec3(Uniform(-6, 6), Uniform(-6, 6), Uniform(-40, 40)));
        }
    }

    // Straight up or down, as a lift goes: the cells stay, the bounds the questions test move.
    void Lift(vxEntity* ent) {
        if (kinds[ent] == KIND_BOX || kinds[ent] == KIND_POINT) {
            ent->PlaceAt(ent->PhysicsObject()->GetOrigin() + vxVec3(0, 0, Uniform(-300, 300)));
        }
    }

    // What the query answered before the index: the spawn list, each entity's bounds tested.
    std::vector<vxEntity*> ListWalk(const vxVec3& origin, float radius, int maxCount) {
        const vxBounds box(origin - vxVec3(radius, radius, radius), origin + vxVec3(radius, radius, radius));
        std::vector<vxEntity*> found;
        for (vxEntity* ent = game.spawnedEntities.Next(); ent && static_cast<int>(found.size()) < maxCount;
             ent = ent->spawnNode.Next()) {
            const vxPhysics* phys = ent->PhysicsObject();
            if (phys && Touch(phys->GetAbsBounds(-1), box)) {
                found.push_back(ent);
            }
        }
        return found;
    }

    // Asks a spread of questions; returns how many found anything.
    int ExpectSameAnswers(const char* stage) {
        static vxEntity* list[MAX_GENTITIES];
        const float radii[] = {0.0f, 16.0f, 100.0f, 300.0f, 1200.0f, 5000.0f};
        int nonEmpty = 0;
        for (int q = 0; q < 60; q++) {
            const vxVec3 origin = Somewhere();
            const float radius = radii[q % 6];
            const int maxCount = q % 5 == 4 ? 3 : MAX_GENTITIES;
            const int count = game.EntitiesInRadius(origin, radius, list, maxCount);
            const std::vector<vxEntity*> expected = ListWalk(origin, radius, maxCount);
            EXPECT_EQ(std::vector<vxEntity*>(list, list + count), expected)
                << stage << ": question " << q << " at " << origin.ToString(1) << " radius " << radius;
            nonEmpty += count > 0;
        }
        return nonEmpty;
    }

    // What the marker pass walked before the index: the spawn list, each physics origin tested.
    std::vector<vxEntity*> OriginWalk(const vxBounds& box) {
        std::vector<vxEntity*> found;
        for (vxEntity* ent = game.spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
            const vxPhysics* phys = ent->PhysicsObject();
            if (!phys) {
                continue;
            }
            const vxVec3& p = phys->GetOrigin(0);
            if (p.x >= box[0].x && p.x <= box[1].x && p.y >= box[0].y && p.y <= box[1].y && p.z >= box[0].z &&
                p.z <= box[1].z) {
                found.push_back(ent);
            }
        }
        return found;
    }

    // Marker boxes around random places, around entities, and with an entity on each edge.
    int ExpectSameOrigins(const char* stage) {
        static vxEntity* list[MAX_GENTITIES];
        const std::vector<vxEntity*> all = Registered();
        const vxVec3 range(512, 512, 512);
        int nonEmpty = 0;
        for (int q = 0; q < 60; q++) {
            vxVec3 centre = Somewhere();
            if (!all.empty() && q % 3 != 0) {
                const vxVec3 at = all[random() % all.size()]->PhysicsObject()->GetOrigin(0);
                const vxVec3 edges[] = {vxVec3(0, 0, 0), vxVec3(512, 0, 0), vxVec3(0, -512, 0), vxVec3(0, 0, 512)};
                centre = at + edges[q % 4];
            }
            const vxBounds box(centre - range, centre + range);
            const int count = game.EntitiesWithOriginIn(box, list);
            EXPECT_EQ(std::vector<vxEntity*>(list, list + count), OriginWalk(box))
                << stage << ": question " << q << " at " << centre.ToString(1);
            nonEmpty += count > 0;
        }
        return nonEmpty;
    }

    std::vector<vxEntity*> Registered() {
        std::vector<vxEntity*> all;
        for (vxEntity* ent = game.spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
            all.push_back(ent);
        }
        return all;
    }

    void Delete(vxEntity* ent) {
        kinds.erase(ent);
        delete ent;
    }

    static bool Touch(const vxBounds& a, const vxBounds& b) {
        for (int axis = 0; axis < 3; axis++) {
            if (a[0][axis] > b[1][axis] || a[1][axis] < b[0][axis]) {
                return false;
            }
        }
        return true;
    }

    std::mt19937 random;
    std::map<vxEntity*, int> kinds;
};

TEST_F(EntityIndexTest, RadiusQuestionsAnswerAsTheListWalkThroughMovesRemovalsAndReorders) {
    const struct {
        int entities;
        int kindsInUse;  // the first this many kinds
    } scenes[] = {{40, 2}, {400, 2}, {300, NUM_KINDS}, {1500, NUM_KINDS}};
    int nonEmpty = 0;
    for (const auto& scene : scenes) {
        for (int i = 0; i < scene.entities; i++) {
            ASSERT_NE(SpawnOne(static_cast<int>(random() % scene.kindsInUse)), nullptr);
        }
        nonEmpty += ExpectSameAnswers("spawned");

        std::vector<vxEntity*> all = Registered();
        for (size_t i = 0; i < all.size(); i += 3) {
            Move(all[i]);
        }
        nonEmpty += ExpectSameAnswers("moved");

        for (size_t i = 1; i < all.size(); i += 2) {
            Nudge(all[i]);
        }
        nonEmpty += ExpectSameAnswers("nudged");

        for (size_t i = 0; i < all.size(); i += 2) {
            Lift(all[i]);
        }
        nonEmpty += ExpectSameAnswers("lifted");

        // Removed entities free slots that new ones take, last on the spawn list.
        for (size_t i = 1; i < all.size(); i += 7) {
            Delete(all[i]);
        }
        for (int i = 0; i < scene.entities / 10; i++) {
            SpawnOne(static_cast<int>(random() % scene.kindsInUse));
        }
        nonEmpty += ExpectSameAnswers("removed and refilled");

        // A restore refills the list in its saved order: the index is built again from it.
        all = Registered();
        for (size_t i = 0; i < all.size(); i += 2) {
            all[i]->spawnNode.Remove();
            all[i]->spawnNode.AddToEnd(game.spawnedEntities);
        }
        game.entityIndex.Invalidate();
        nonEmpty += ExpectSameAnswers("reordered");

        for (vxEntity* ent : game.entities) {
            if (ent) {
                Delete(ent);
            }
        }
        game.firstFreeEntityIndex = MAX_CLIENTS;
    }
    // The questions were not all empty ones.
    EXPECT_GT(nonEmpty, 400);
}

// The origin question against the list walk of origins, through each way an origin and the
// bounds filed for it part: clip models offset from their origin, points, bounds from a field,
// unions, entities bound to a moving master, clip models linked away from their physics, a
// crowd in one cell, removals, refills and a reordered spawn list.
TEST_F(EntityIndexTest, OriginQuestionsAnswerAsTheListWalkOfOrigins) {
    const struct {
        const char* name;
        int entities;
        int kindsInUse;
        bool crowd;  // many points on one spot and on cell corners
    } scenes[] = {{"boxes and points", 400, 2, false},
                  {"every kind", 1200, NUM_KINDS, false},
                  {"a crowd in one cell", 300, NUM_KINDS, true}};
    int nonEmpty = 0;
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.name);
        for (int i = 0; i < scene.entities; i++) {
            ASSERT_NE(SpawnOne(static_cast<int>(random() % scene.kindsInUse)), nullptr);
        }
        // Boxes whose clip model lies beside their origin, never over it.
        for (int i = 0; i < scene.entities / 10; i++) {
            vxDict args;
            args.Set("classname", "index_entity");
            args.Set("origin", Somewhere().ToString(2));
            const float off = Uniform(20, 700);
            args.Set("mins", vxVec3(off, -off, 10).ToString(2));
            args.Set("maxs", vxVec3(off + 30, -off + 30, 40).ToString(2));
            vxEntity* ent = nullptr;
            ASSERT_TRUE(game.SpawnEntityFromDict(args, &ent, true));
            kinds[ent] = KIND_BOX;
            EXPECT_GT(ent->PhysicsObject()->GetAbsBounds(-1)[0].x, ent->PhysicsObject()->GetOrigin(0).x);
        }
        if (scene.crowd) {
            for (int i = 0; i < 200; i++) {
                vxEntity* ent = SpawnOne(KIND_POINT);
                ent->PlaceAt(i % 2 ? vxVec3(256, -384, 0) : vxVec3(128.0f * (i % 7 - 3), -128.0f * (i % 5), 0));
            }
        }
        nonEmpty += ExpectSameOrigins("spawned");

        std::vector<vxEntity*> all = Registered();
        for (size_t i = 0; i < all.size(); i += 3) {
            Move(all[i]);
        }
        for (size_t i = 1; i < all.size(); i += 2) {
            Nudge(all[i]);
        }
        nonEmpty += ExpectSameOrigins("moved and nudged");

        // Points and boxes bound to a master that then moves: each follows on its evaluation.
        vxEntity* master = SpawnOne(KIND_POINT);
        for (size_t i = 2; i < all.size(); i += 11) {
            if (kinds[all[i]] == KIND_POINT || kinds[all[i]] == KIND_BOX) {
                all[i]->Bind(master, true);
            }
        }
        master->PlaceAt(master->PhysicsObject()->GetOrigin(0) + vxVec3(900, -300, 50));
        for (size_t i = 2; i < all.size(); i += 11) {
            all[i]->PhysicsObject()->Evaluate(16, game.time + 16);
        }
        nonEmpty += ExpectSameOrigins("bound");

        // A clip model linked away from its physics: the origin stays where it was.
        for (size_t i = 4; i < all.size(); i += 9) {
            vxClipModel* model = all[i]->PhysicsObject()->GetClipModel();
            if (kinds[all[i]] == KIND_BOX && model && model->GetEntity() == all[i]) {
                model->Link(game.clip, all[i], 0, Somewhere(), model->GetAxis());
            }
        }
        nonEmpty += ExpectSameOrigins("clip models linked away");

        for (size_t i = 1; i < all.size(); i += 7) {
            Delete(all[i]);
        }
        for (int i = 0; i < scene.entities / 10; i++) {
            SpawnOne(static_cast<int>(random() % scene.kindsInUse));
        }
        nonEmpty += ExpectSameOrigins("removed and refilled");

        all = Registered();
        for (size_t i = 0; i < all.size(); i += 2) {
            all[i]->spawnNode.Remove();
            all[i]->spawnNode.AddToEnd(game.spawnedEntities);
        }
        game.entityIndex.Invalidate();
        nonEmpty += ExpectSameOrigins("reordered");

        for (vxEntity* ent : game.entities) {
            if (ent) {
                Delete(ent);
            }
        }
        game.firstFreeEntityIndex = MAX_CLIENTS;
    }
    EXPECT_GT(nonEmpty, 150);
}

// A client's point entity moves by the snapshot it reads, without a link: the index hears of it
// all the same, and both questions find it where the snapshot put it.
TEST_F(EntityIndexTest, APointMovedByASnapshotIsFiledWhereTheSnapshotPutsIt) {
    vxEntity* point = SpawnOne(KIND_POINT);
    point->PlaceAt(vxVec3(-1000, -1000, 0));
    const vxVec3 to(900, 700, 30);
    vxPhysics_Static sender;
    sender.SetOrigin(to);
    byte buffer[256] = {};
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.BeginWriting();
    vxBitMsgDelta writer;
    writer.InitWriting(nullptr, nullptr, &msg);
    sender.WriteToSnapshot(writer);
    msg.BeginReading();
    vxBitMsgDelta reader;
    reader.InitReading(nullptr, nullptr, &msg);
    point->PhysicsObject()->ReadFromSnapshot(reader);
    ASSERT_TRUE(point->PhysicsObject()->GetOrigin(0) == to);

    static vxEntity* list[MAX_GENTITIES];
    const vxBounds box(to - vxVec3(1, 1, 1), to + vxVec3(1, 1, 1));
    ASSERT_EQ(game.EntitiesWithOriginIn(box, list), 1);
    EXPECT_EQ(list[0], point);
    ASSERT_EQ(game.EntitiesInRadius(to, 1.0f, list, MAX_GENTITIES), 1);
    EXPECT_EQ(list[0], point);
    EXPECT_EQ(game.EntitiesInRadius(vxVec3(-1000, -1000, 0), 1.0f, list, MAX_GENTITIES), 0);
}

// A report is passed over only while the filed bounds are the physics' own to the bit: a link
// that moves the model is filed, a link again in place finds nothing to file, and an index
// waiting for its rebuild, or an entity on the walk list, never passes one over.
TEST_F(EntityIndexTest, AReportIsPassedOverOnlyWhileTheFiledBoundsAreCurrent) {
    vxEntity* box = SpawnOne(KIND_BOX);
    vxEntity* field = SpawnOne(KIND_FIELD);
    ASSERT_TRUE(game.entityIndex.IsUsable());
    EXPECT_TRUE(game.entityIndex.FiledAsTracked(box));
    EXPECT_FALSE(game.entityIndex.FiledAsTracked(field));
    vxClipModel* model = box->PhysicsObject()->GetClipModel();
    const vxVec3 from = model->GetOrigin();
    const vxVec3 to = from + vxVec3(1000, 0, 0);
    static vxEntity* list[MAX_GENTITIES];
    for (int pass = 0; pass < 2; pass++) {
        model->Link(game.clip, box, 0, to, model->GetAxis());
        EXPECT_TRUE(game.entityIndex.FiledAsTracked(box)) << pass;
        EXPECT_EQ(game.EntitiesInRadius(to, 1.0f, list, MAX_GENTITIES), 1) << pass;
        EXPECT_EQ(list[0], box);
        EXPECT_EQ(game.EntitiesInRadius(from, 1.0f, list, MAX_GENTITIES), 0) << pass;
    }
    game.entityIndex.Invalidate();
    EXPECT_FALSE(game.entityIndex.FiledAsTracked(box));
}

// A spawn places its physics once, at its origin and axis: the index, the clip world and the
// render record hold that placement as soon as the spawn returns, and nothing is left where the
// physics stood before it was placed.
TEST_F(EntityIndexTest, ASpawnedEntityIsFiledWhereItsSpawnPlacesIt) {
    const vxVec3 origin(700.0f, -900.0f, 40.0f);
    const vxMat3 axis = vxAngles(0.0f, 90.0f, 0.0f).ToMat3();
    static vxEntity* list[MAX_GENTITIES];
    for (const bool boxed : {true, false}) {
        SCOPED_TRACE(boxed ? "a box" : "a point");
        vxDict args;
        args.Set("classname", "index_entity");
        args.Set("origin", "700 -900 40");
        args.Set("angle", "90");
        if (boxed) {
            args.Set("mins", "-8 -8 -8");
            args.Set("maxs", "24 8 8");
        }
        vxEntity* ent = nullptr;
        ASSERT_TRUE(game.SpawnEntityFromDict(args, &ent, true));
        const vxPhysics* phys = ent->PhysicsObject();
        ASSERT_NE(phys, nullptr);
        EXPECT_TRUE(phys->GetOrigin() == origin);
        EXPECT_TRUE(phys->GetAxis() == axis);
        EXPECT_TRUE(ent->GetRenderEntity()->origin == origin);
        EXPECT_TRUE(ent->GetRenderEntity()->axis == axis);

        ASSERT_TRUE(game.entityIndex.IsUsable());
        EXPECT_TRUE(game.entityIndex.FiledAsTracked(ent));
        const vxBounds* filed = game.entityIndex.FiledBounds(ent->entityNumber);
        ASSERT_NE(filed, nullptr);
        EXPECT_TRUE((*filed)[0] == phys->GetAbsBounds(-1)[0] && (*filed)[1] == phys->GetAbsBounds(-1)[1]);
        ASSERT_EQ(game.EntitiesInRadius(origin, 1.0f, list, MAX_GENTITIES), 1);
        EXPECT_EQ(list[0], ent);
        EXPECT_EQ(game.EntitiesInRadius(vxVec3(0, 0, 0), 1.0f, list, MAX_GENTITIES), 0);

        const vxClipModel* model = phys->GetClipModel();
        if (boxed) {
            // Turned a quarter: the long side lies along y, 16 units longer than the other.
            EXPECT_EQ(phys->GetNumClipModels(), 1);
            EXPECT_TRUE(model->GetOrigin() == origin);
            EXPECT_TRUE(model->GetAxis() == axis);
            const vxBounds& abs = model->GetAbsBounds();
            EXPECT_NEAR((abs[1].y - abs[0].y) - (abs[1].x - abs[0].x), 16.0f, 0.01f);
            EXPECT_EQ(game.clip.EntitiesTouchingBounds(vxBounds(origin, origin), -1, list, MAX_GENTITIES), 1);
            EXPECT_EQ(list[0], ent);
            EXPECT_EQ(
                game.clip.EntitiesTouchingBounds(vxBounds(vxVec3(0, 0, 0), vxVec3(0, 0, 0)), -1, list, MAX_GENTITIES),
                0);
        } else {
            EXPECT_EQ(phys->GetNumClipModels(), 0);
        }
        Delete(ent);
    }
}

TEST_F(EntityIndexTest, AnEntityOnTheListOutsideItsSlotIsStillFound) {
    vxEntity* boxed = SpawnOne(KIND_BOX);
    ASSERT_NE(boxed, nullptr);
    // As a test double puts one there by hand: the next build finds it and walks the list.
    vxFieldEntity loose;
    loose.field.box = vxBounds(vxVec3(-1, -1, -1), vxVec3(1, 1, 1));
    loose.spawnNode.AddToEnd(game.spawnedEntities);
    game.entityIndex.Invalidate();
    static vxEntity* list[MAX_GENTITIES];
    const vxVec3 origin(0, 0, 0);
    const int count = game.EntitiesInRadius(origin, 10.0f, list, MAX_GENTITIES);
    EXPECT_EQ(std::vector<vxEntity*>(list, list + count), ListWalk(origin, 10.0f, MAX_GENTITIES));
    EXPECT_NE(std::find(list, list + count, &loose), list + count);
    loose.spawnNode.Remove();
}

// Every registration hands out a new order: after enough of them the live orders lie wider
// apart than the matches' sort marks in its bitmap, and it compares them instead.
TEST_F(EntityIndexTest, AnswersStayTheListWalksOnceOrdersSpreadWide) {
    for (int i = 0; i < 300; i++) {
        ASSERT_NE(SpawnOne(static_cast<int>(random() % NUM_KINDS)), nullptr);
    }
    EXPECT_GT(ExpectSameAnswers("before"), 10);
    for (int i = 0; i < 20000; i++) {
        vxFieldEntity* passing = new vxFieldEntity;
        game.RegisterEntity(passing);
        delete passing;
    }
    for (int i = 0; i < 300; i++) {
        ASSERT_NE(SpawnOne(static_cast<int>(random() % NUM_KINDS)), nullptr);
    }
    EXPECT_GT(ExpectSameAnswers("spread"), 10);
    std::vector<vxEntity*> all = Registered();
    for (size_t i = 0; i < all.size(); i += 2) {
        Move(all[i]);
    }
    EXPECT_GT(ExpectSameAnswers("spread and moved"), 10);
}

// The matches' order: sorted by marks in a bitmap where their orders lie close, by comparisons
// elsewhere; std::sort's answer either way, and nothing left behind for the next sort.
TEST(EntityIndexSort, SortsAsStdSortOnEveryCountAndSpan) {
    const struct {
        int count;
        long long span;  // orders drawn from [base, base + span)
    } cases[] = {{0, 10},      {1, 10},       {31, 40},           {32, 32},        {33, 5000},
                 {300, 300},   {300, 16383},  {300, 16384},       {300, 16385},    {1000, 1 << 20},
                 {4096, 4096}, {4096, 16384}, {4096, 0x7fffffff}, {64, 0x7fffffff}};
    std::unique_ptr<vxEntityIndex> index(new vxEntityIndex);
    std::mt19937 random(77);
    std::vector<long long> keys;
    for (int round = 0; round < 3; round++) {
        for (const auto& c : cases) {
            // Unique orders: a random pick of count values from the span.
            const long long base = std::min<long long>(random() % 100000, 0x7fffffff - c.span);
            std::vector<long long> orders;
            for (long long o = 0; o < c.span && static_cast<int>(orders.size()) < c.count; o++) {
                // Dense spans take every value; wide ones step over gaps.
                orders.push_back(base + o);
                o += c.span > 4 * c.count ? random() % (c.span / c.count) : 0;
            }
            if (!orders.empty()) {
                orders.back() = base + c.span - 1;
            }
            std::shuffle(orders.begin(), orders.end(), random);
            keys.clear();
            for (size_t i = 0; i < orders.size(); i++) {
                keys.push_back(orders[i] << GENTITYNUM_BITS | static_cast<long long>(random() % MAX_GENTITIES));
            }
            std::vector<long long> expected = keys;
            std::sort(expected.begin(), expected.end());
            index->SortByOrder(keys.data(), static_cast<int>(keys.size()));
            EXPECT_EQ(expected, keys) << c.count << " keys over " << c.span;
        }
    }
}

}  // namespace
