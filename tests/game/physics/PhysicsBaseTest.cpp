// The moving-physics base and actor physics: gravity and the upright axis, contacts along
// gravity and the entities they tell, stale handles, the world-bounds test, liquids, the mass
// guard and the save blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/items/Physics_Liquid.h"
#include "game/physics/Clip.h"
#include "game/physics/Physics_Actor.h"
#include "tests/game/physics/PhysicsTestSupport.h"

namespace {

// Counts wake-ups; bounds and origin are whatever a test sets.
class vxProbePhysics : public vxPhysics_Actor {
public:
    // Place resets this to 0 once the probe is wired to its entity, so a test counts the wake-ups
    // it causes itself and none from the setup.
    int activations = 0;
    // Counting replaces the inherited wake-up altogether: the base version is not called, so
    // nothing but the counter changes.
    void Activate() override { activations++; }
    // Writes the inherited field directly, without binding to the master or computing a local
    // position. MassGuardAndPushable needs no more than a non-null master to see IsPushable
    // change.
    void SetMasterEntity(vxEntity* master) { masterEntity = master; }
    // The two velocities are plain test inputs. The getters below ignore the body id and return
    // references to these fields, so DrawVelocity sees a new value as soon as a test assigns it.
    vxVec3 linear = vxVec3(0, 0, 0);
    vxVec3 angular = vxVec3(0, 0, 0);
    const vxVec3& GetLinearVelocity(int) const override { return linear; }
    const vxVec3& GetAngularVelocity(int) const override { return angular; }
    // Puts a hand-made contact in the list without any trace, which lets SaveBytes know the value
    // of every field it expects in the file.
    void AppendContact(const vxContactInfo& contact) { contacts.Append(contact); }
    // Stores a raw spawn id with no entity behind it and without the duplicate check of
    // AddContactEntity. Tests use it to build lists that normal calls would not produce, such as
    // the same entity twice.
    void AppendHandle(int handle) {
        vxEntityPtr<vxEntity> ptr;
        ptr.SetSpawnId(handle);
        contactEntities.Append(ptr);
    }
};

// Probes are locals of the test bodies, so they die before this fixture's destructor runs, while
// the entities outlive them. The destructor then resets the physics of the entities still in the
// owned list, before the PhysicsTest part of the fixture is destroyed.
class PhysicsBaseTest : public PhysicsTest {
protected:
    PhysicsBaseTest() { LoadMap("maps/physics/room.map"); }
    ~PhysicsBaseTest() override {
        for (auto* e : owned) {
            e->ReplacePhysicsObject(nullptr);
        }
    }

    // An entity standing with a box of the given half width and height at origin.
    vxProbePhysics* Place(vxProbePhysics& phys, int number, const char* name, const vxVec3& origin, float half,
                          float height) {
        // The entity comes first because the probe needs an owner: its number is what contacts
        // report and its name is what warnings print.
        vxTestEntity* ent = SpawnEntity(number, name);
        owned.push_back(ent);
        phys.SetSelf(ent);
        phys.SetClipMask(CONTENTS_SOLID);
        // The box starts at z 0, so the origin is the point between the feet. A half width of 8
        // and a height of 32 span (-8 -8 0) to (8 8 32).
        vxClipModel* model = new vxClipModel(BoxTrm(vxVec3(-half, -half, 0), vxVec3(half, half, height)));
        model->SetPosition(origin, mat3Identity);
        // The contents match the clip mask set above, so placed probes are solid to each other.
        // Without this a walker would find no ground on a crate.
        model->SetContents(CONTENTS_SOLID);
        phys.SetClipModel(model, 1.0f);
        ent->ReplacePhysicsObject(&phys);
        phys.activations = 0;
        return &phys;
    }

    // Plain pointers that the fixture's destructor dereferences. A test that removes an entity
    // from the game before it ends must take it out of this list too, as LiquidLevelsInThePool
    // does.
    std::vector<vxEntity*> owned;
};

// A base object without a clip model must give neutral answers: at rest, pushable, no model, and
// gravity straight down with the length of the game's gravity.
TEST_F(PhysicsBaseTest, ClassRecordsAndDefaultAnswers) {
    EXPECT_STREQ(vxPhysics_Base::Type.classname, "vxPhysics_Base");
    EXPECT_STREQ(vxPhysics_Base::Type.superclass, "vxPhysics");
    EXPECT_STREQ(vxPhysics_Actor::Type.superclass, "vxPhysics_Base");
    vxPhysics_Base base;
    EXPECT_EQ(base.GetGravity(), vxVec3(0, 0, -game.GetGravity().Length()));
    EXPECT_EQ(base.GetGravityNormal(), vxVec3(0, 0, -1));
    EXPECT_TRUE(base.IsAtRest());
    EXPECT_TRUE(base.IsPushable());
    EXPECT_EQ(base.GetClipModel(), nullptr);
    vxTraceResult trace;
    // The trace is filled with other values first, so the zeros checked below prove that
    // ClipTranslation writes the result itself. With no model to move it reports a block at
    // fraction 0. The inverse mass of 3 serves the same purpose for GetImpactInfo.
    trace.fraction = 0.5f;
    trace.endpos.Set(1, 2, 3);
    EXPECT_TRUE(base.ClipTranslation(trace, vxVec3(10, 0, 0), nullptr));
    EXPECT_EQ(trace.fraction, 0.0f);
    EXPECT_EQ(trace.endpos, vxVec3(0, 0, 0));
    vxImpactInfo info;
    info.invMass = 3.0f;
    base.GetImpactInfo(0, vxVec3(1, 1, 1), &info);
    EXPECT_EQ(info.invMass, 0.0f);
}

// The walker hovers 0.1 above the floor, close enough to find ground under normal gravity. With a
// zero vector there is no direction to probe in, so the normal stays zero, the axis falls back to
// identity and no ground contact appears.
TEST_F(PhysicsBaseTest, ZeroGravityHasNoGroundAndNoNormal) {
    vxProbePhysics walker;
    Place(walker, 20, "walker", vxVec3(0, -100, 0.1f), 8, 32);
    walker.SetGravity(vxVec3(0, 0, 0));
    EXPECT_EQ(walker.GetGravityNormal(), vxVec3(0, 0, 0));
    EXPECT_EQ(walker.GetGravityAxis(), mat3Identity);
    walker.EvaluateContacts();
    EXPECT_FALSE(walker.HasGroundContacts());
}

TEST_F(PhysicsBaseTest, GroundContactsTellTheEntityStoodOn) {
    vxProbePhysics crate, walker;
    // The crate's top is at z 16 and the walker starts at 16.1, leaving a gap of 0.1 that the
    // contact probe has to bridge.
    Place(crate, 30, "crate", vxVec3(0, -200, 0), 16, 16);
    Place(walker, 31, "walker", vxVec3(0, -200, 16.1f), 8, 32);
    ASSERT_TRUE(walker.EvaluateContacts());
    EXPECT_TRUE(walker.HasGroundContacts());
    EXPECT_TRUE(walker.IsGroundEntity(30));
    EXPECT_FALSE(walker.IsGroundEntity(ENTITYNUM_WORLD));
    EXPECT_TRUE(walker.IsGroundClipModel(30, 0));
    EXPECT_FALSE(walker.IsGroundClipModel(30, 1));
    // Finding ground has a side effect on the other object: the walker's EvaluateContacts enters
    // the walker in the crate's contact entity list. That entry is what lets the crate wake it
    // later.
    ASSERT_EQ(crate.NumContactEntities(), 1);
    EXPECT_EQ(crate.ContactEntityHandle(0).GetEntity(), game.entities[31]);

    // Moving the crate wakes the walker; clearing the contacts forgets it.
    crate.ActivateContactEntities();
    EXPECT_EQ(walker.activations, 1);
    walker.ClearContacts();
    EXPECT_EQ(walker.GetNumContacts(), 0);
    // Clearing works on both sides. If the crate kept its entry, it would go on waking a walker
    // that no longer stands on it.
    EXPECT_EQ(crate.NumContactEntities(), 0);

    // The walker on the floor: the world is ground, and a probe upwards finds none.
    walker.GetClipModel()->Link(game.clip, game.entities[31], 0, vxVec3(0, -300, 0.1f), mat3Identity);
    walker.EvaluateContacts();
    EXPECT_TRUE(walker.IsGroundEntity(ENTITYNUM_WORLD));
    walker.SetGravity(vxVec3(0, 0, 1066));
    walker.EvaluateContacts();
    EXPECT_FALSE(walker.HasGroundContacts());
}

TEST_F(PhysicsBaseTest, ContactEntityListDropsStaleHandles) {
    vxProbePhysics phys;
    Place(phys, 40, "platform", vxVec3(0, -400, 0), 8, 8);
    // This entity is not put in the owned list, because the test removes it from the game and the
    // fixture's destructor would then follow a dangling pointer.
    vxEntity* a = SpawnEntity(41, "a");
    vxProbePhysics bPhys;
    Place(bPhys, 42, "b", vxVec3(100, -400, 0), 8, 8);
    vxEntity* b = game.entities[42];
    // Adding is idempotent for a live entity: a, a, b leaves two entries.
    phys.AddContactEntity(a);
    phys.AddContactEntity(a);
    phys.AddContactEntity(b);
    ASSERT_EQ(phys.NumContactEntities(), 2);

    game.RemoveEntity(41);
    // The walk wakes b and leaves the list without the handle of the removed entity, so the count
    // is 1 afterwards. The pointer a must not be used from here on.
    phys.ActivateContactEntities();
    ASSERT_EQ(phys.NumContactEntities(), 1);
    EXPECT_EQ(phys.ContactEntityHandle(0).GetEntity(), b);
    EXPECT_EQ(bPhys.activations, 1);

    // Only the first live match goes.
    phys.AppendHandle(game.EntityHandle(b));
    // The list holds b twice at this point, which AddContactEntity would have prevented. One
    // removal has to leave the other entry in place.
    phys.RemoveContactEntity(b);
    ASSERT_EQ(phys.NumContactEntities(), 1);
    EXPECT_EQ(phys.ContactEntityHandle(0).GetEntity(), b);
}

// A model counts as outside once its whole box is more than 128 units past the world bounds. With
// a half width of 8, an origin 127 past the edge leaves the near side at 119, still inside, and
// 138 puts it at 130, outside. Below the world the top counts: 168 down with a height of 32 puts
// it at 136, outside, while 158 gives 126.
TEST_F(PhysicsBaseTest, OutsideWorldTable) {
    const vxBounds& world = game.clip.GetWorldBounds();
    // Ordered comparisons with NaN are false, so a plain check for being beyond a limit would call
    // this origin inside. The table demands the opposite answer.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        vxVec3 origin;
        bool outside;
    } cases[] = {
        {vxVec3(0, 0, 0), false},
        {vxVec3(world[1].x + 127, 0, 0), false},
        {vxVec3(world[1].x + 138, 0, 0), true},
        {vxVec3(0, 0, world[0].z - 128 - 40), true},
        {vxVec3(0, 0, world[0].z - 128 - 30), false},
        {vxVec3(nan, 0, 0), true},
    };
    vxProbePhysics phys;
    Place(phys, 50, "faller", vxVec3(0, 0, 0), 8, 32);
    for (const Case& c : cases) {
        // Linking the model directly moves it without running any other physics code, so the
        // bounds test is the one thing under examination.
        phys.GetClipModel()->Link(game.clip, game.entities[50], 0, c.origin, mat3Identity);
        EXPECT_EQ(phys.IsOutsideWorld(), c.outside) << c.origin.ToString();
    }
}

// The first three cases stand on the same spot and differ in box height alone. A taller box puts
// its waist and head higher above the same water, so the level drops from head to waist to feet.
TEST_F(PhysicsBaseTest, LiquidLevelsInThePool) {
    struct Case {
        vxVec3 origin;
        float height;
        int level;
    } cases[] = {
        {vxVec3(352, 352, 0), 40, WATERLEVEL_HEAD},
        {vxVec3(352, 352, 0), 72, WATERLEVEL_WAIST},
        {vxVec3(352, 352, 0), 120, WATERLEVEL_FEET},
        {vxVec3(0, -100, 0), 72, WATERLEVEL_NONE},
    };
    for (const Case& c : cases) {
        {
            // The physics goes before its entity, as an entity's own physics does.
            vxProbePhysics phys;
            Place(phys, 60, "swimmer", c.origin, 8, c.height);
            phys.UpdateLiquidLevel();
            EXPECT_EQ(phys.GetLiquidLevel(), c.level) << c.height;
            // The conditional relies on WATERLEVEL_NONE being 0: any other level must come with
            // water contents.
            EXPECT_EQ(phys.GetLiquidContents(), c.level ? CONTENTS_WATER : 0);
            // The entity lets go of the probe while the probe still exists. After the block the
            // entity can be removed, which frees number 60 for the next case, and popping it keeps
            // the destructor away from it.
            owned.back()->ReplacePhysicsObject(nullptr);
        }
        game.RemoveEntity(60);
        owned.pop_back();
    }
}

// The diver's box lies wholly within the water box, which spans x and y from -232 to -168, and
// CheckLiquid answers 1. Moved to (0 -300 0) it touches no water but still answers 1, because the
// liquid found earlier is remembered. SetLiquid(nullptr) ends that.
TEST_F(PhysicsBaseTest, CheckLiquidRemembersTheLiquidUntilCleared) {
    vxEntity* pool = SpawnEntity(70, "pool");
    owned.push_back(pool);
    vxPhysics_Liquid water;
    water.SetSelf(pool);
    water.SetClipModel(new vxClipModel(BoxTrm(vxVec3(-32, -32, 0), vxVec3(32, 32, 32))), 1.0f);
    water.SetOrigin(vxVec3(-200, -200, 0));
    water.SetContents(CONTENTS_WATER);
    pool->ReplacePhysicsObject(&water);

    vxProbePhysics phys;
    Place(phys, 71, "diver", vxVec3(-200, -200, 0), 8, 32);
    EXPECT_EQ(phys.CheckLiquid(), 1.0f);
    EXPECT_EQ(phys.GetLiquid(), &water);
    phys.GetClipModel()->Link(game.clip, game.entities[71], 0, vxVec3(0, -300, 0), mat3Identity);
    EXPECT_EQ(phys.CheckLiquid(), 1.0f);
    phys.SetLiquid(nullptr);
    EXPECT_EQ(phys.CheckLiquid(), 0.0f);
    EXPECT_EQ(phys.IsInLiquid(), 0.0f);
}

// The third row is the up direction, opposite to gravity, and the rows stay right-handed. For
// gravity (0 0 1) up is (0 0 -1), so the second row flips to (0 -1 0); flipping the third alone
// would mirror the box. Zero gravity gives identity.
TEST_F(PhysicsBaseTest, AxisForGravityTable) {
    struct Case {
        vxVec3 g;
        vxVec3 rows[3];
    } cases[] = {
        {vxVec3(0, 0, -1), {vxVec3(1, 0, 0), vxVec3(0, 1, 0), vxVec3(0, 0, 1)}},
        {vxVec3(0, 0, 0), {vxVec3(1, 0, 0), vxVec3(0, 1, 0), vxVec3(0, 0, 1)}},
        {vxVec3(0, 0, 1), {vxVec3(1, 0, 0), vxVec3(0, -1, 0), vxVec3(0, 0, -1)}},
        {vxVec3(1, 0, 0), {vxVec3(0, -1, 0), vxVec3(0, 0, 1), vxVec3(-1, 0, 0)}},
    };
    for (const Case& c : cases) {
        const vxMat3 axis = vxPhysics_Actor::AxisForGravity(c.g);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(axis[i], c.rows[i]) << c.g.ToString() << " row " << i;
        }
    }
    vxProbePhysics phys;
    Place(phys, 80, "turned", vxVec3(0, -100, 40), 8, 32);
    // The length of 500 must not matter: the normal comes out as (1 0 0) and the axis equals the
    // one for the unit vector.
    phys.SetGravity(vxVec3(500, 0, 0));
    EXPECT_EQ(phys.GetAxis(), vxPhysics_Actor::AxisForGravity(vxVec3(1, 0, 0)));
    EXPECT_EQ(phys.GetGravityNormal(), vxVec3(1, 0, 0));
}

// SetMass keeps the mass and its inverse in step, 50 and 0.02. A zero, negative, NaN or infinite
// mass changes neither and gives one warning naming the entity, hence four warnings for four
// values.
TEST_F(PhysicsBaseTest, MassGuardAndPushable) {
    vxProbePhysics phys;
    Place(phys, 90, "heavy", vxVec3(0, -100, 0), 8, 32);
    phys.SetMass(50);
    EXPECT_EQ(phys.GetInverseMass(), 0.02f);
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        phys.SetMass(bad);
        EXPECT_EQ(phys.GetMass(), 50.0f);
        EXPECT_EQ(phys.GetInverseMass(), 0.02f);
    }
    ASSERT_EQ(game.warnings.size(), 4u);
    EXPECT_NE(game.warnings[0].find("'heavy'"), std::string::npos) << game.warnings[0];
    EXPECT_TRUE(phys.IsPushable());
    phys.SetMasterEntity(game.entities[90]);
    EXPECT_FALSE(phys.IsPushable());
}

// ClipTranslation returns true when the move is blocked. From z 40 a move of -100 ends at the
// floor, with 0.5 allowed for the gap traces leave, while 10 units upwards are free.
TEST_F(PhysicsBaseTest, ClipTranslationHitsTheFloor) {
    vxProbePhysics phys;
    Place(phys, 95, "dropper", vxVec3(0, -100, 40), 8, 32);
    vxTraceResult trace;
    EXPECT_TRUE(phys.ClipTranslation(trace, vxVec3(0, 0, -100), nullptr));
    EXPECT_NEAR(trace.endpos.z, 0.0f, 0.5f);
    EXPECT_FALSE(phys.ClipTranslation(trace, vxVec3(0, 0, 10), nullptr));
}

TEST_F(PhysicsBaseTest, SaveBlocksInOrderAndBack) {
    vxProbePhysics crate, walker;
    Place(crate, 30, "crate", vxVec3(0, -200, 0), 16, 16);
    Place(walker, 31, "walker", vxVec3(0, -200, 16.1f), 8, 32);
    walker.EvaluateContacts();
    walker.SetMass(80);
    ASSERT_GT(walker.GetNumContacts(), 0);
    // The ground check filled the crate's list, not the walker's. This entry gives the walker's
    // save block a contact entity to carry.
    walker.AddContactEntity(game.entities[30]);

    std::vector<char> buffer(1 << 16);
    vxFile_Memory out("save", buffer.data(), 1 << 16);
    {
        vxSaveGame savefile(&out);
        // Objects must be registered before the table is written, since later blocks refer to them
        // through it. Restoring follows the same order: objects, trace models, base block, actor
        // block.
        savefile.AddObject(game.entities[30]);
        savefile.AddObject(game.entities[31]);
        savefile.WriteObjectTable();
        vxClipModel::SaveTraceModels(&savefile);
        // The qualified calls bypass virtual dispatch. Each Save writes the fields of its own
        // class alone, so the caller has to run both, base first.
        walker.vxPhysics_Base::Save(&savefile);
        walker.vxPhysics_Actor::Save(&savefile);
    }
    // The const pointer selects the constructor for reading, and out.Tell() limits the file to the
    // bytes really written.
    vxFile_Memory in("save", static_cast<const char*>(buffer.data()), out.Tell());
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    vxClipModel::RestoreTraceModels(&restore);
    vxPhysics_Actor restored;
    restored.vxPhysics_Base::Restore(&restore);
    restored.vxPhysics_Actor::Restore(&restore);
    EXPECT_EQ(restored.GetClipMask(), CONTENTS_SOLID);
    ASSERT_EQ(restored.GetNumContacts(), walker.GetNumContacts());
    for (int i = 0; i < walker.GetNumContacts(); i++) {
        EXPECT_EQ(restored.GetContact(i).point, walker.GetContact(i).point);
        EXPECT_EQ(restored.GetContact(i).normal, walker.GetContact(i).normal);
        EXPECT_EQ(restored.GetContact(i).entityNum, 30);
    }
    ASSERT_EQ(restored.NumContactEntities(), 1);
    EXPECT_EQ(restored.ContactEntityHandle(0).GetSpawnId(), game.EntityHandle(game.entities[30]));
    EXPECT_EQ(restored.GetMass(), 80.0f);
    EXPECT_EQ(restored.GetInverseMass(), 1.0f / 80.0f);
    EXPECT_EQ(restored.GetBounds(), walker.GetBounds());
    // The restored objects are the stream's: nothing may reach them afterwards.
    restored.UnlinkClip();
    restored.ClearContacts();
    restored.SetSelf(nullptr);
    restore.DeleteObjects();
}

// Pins the exact layout, since a field moved or resized would make existing saves unreadable. No
// clip model is set, and most values differ from each other so that swapped fields show up.
TEST_F(PhysicsBaseTest, SaveBytes) {
    vxTestEntity* ent = SpawnEntity(33, "walker");
    owned.push_back(ent);
    vxProbePhysics phys;
    phys.SetSelf(ent);
    phys.SetClipMask(5);
    phys.SetGravity(vxVec3(0, 0, -500));
    vxContactInfo contact;
    // Clears the fields the test does not set, so the saved bytes do not depend on leftover stack
    // contents.
    memset(&contact, 0, sizeof(contact));
    contact.type = 2;
    contact.point.Set(1, 2, 3);
    contact.normal.Set(0, 0, 1);
    contact.dist = 3;
    contact.contents = 1;
    contact.modelFeature = 7;
    contact.trmFeature = 8;
    contact.entityNum = ENTITYNUM_NONE;
    contact.id = 9;
    phys.AppendContact(contact);
    phys.AppendHandle(0x1234);

    std::vector<char> buffer(1 << 12);
    vxFile_Memory out("save", buffer.data(), 1 << 12);
    {
        vxSaveGame savefile(&out);
        savefile.AddObject(ent);
        savefile.WriteObjectTable();
        phys.vxPhysics_Base::Save(&savefile);
        phys.vxPhysics_Actor::Save(&savefile);
    }
    vxBytes expected;
    // First the object table with one entry, then the base block: owner as table index 1, clip
    // mask 5, gravity and its normal, the contact count with the one contact, and the handle count
    // with the raw handle. The actor block follows, with the default mass 100 and its inverse
    // 0.01.
    expected.Int(1).String("vxTestEntity");
    expected.Int(1).Int(5).Vec3(vxVec3(0, 0, -500)).Vec3(vxVec3(0, 0, -1));
    expected.Int(1).Int(2).Vec3(vxVec3(1, 2, 3)).Vec3(vxVec3(0, 0, 1)).Float(3).Int(1).String("");
    expected.Int(7).Int(8).Int(ENTITYNUM_NONE).Int(9);
    expected.Int(1).Int(0x1234);
    expected.Bool(false).Mat3(mat3Identity).Float(100).Float(0.01f).Int(0).Float(0).Float(0).Int(0).Int(0).Int(0);
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + out.Tell()), expected.bytes);
}

TEST_F(PhysicsBaseTest, DestructionLeavesNoTraces) {
    vxProbePhysics crate;
    Place(crate, 30, "crate", vxVec3(0, -200, 0), 16, 16);
    vxEntity* walkerEnt;
    {
        vxProbePhysics walker;
        Place(walker, 31, "walker", vxVec3(0, -200, 16.1f), 8, 32);
        walkerEnt = game.entities[31];
        // Place added the walker's entity last, so this drops it from the fixture's cleanup. The
        // probe's own destructor must detach it from the entity and from the crate's list.
        owned.pop_back();
        walker.EvaluateContacts();
        ASSERT_EQ(crate.NumContactEntities(), 1);
    }
    // The crate's handle is still live but the walker's own physics is gone from it.
    EXPECT_NE(walkerEnt->PhysicsObject(), nullptr);
    EXPECT_FALSE(walkerEnt->PhysicsObject()->IsOfClass(vxPhysics_Actor::Type));
    EXPECT_EQ(crate.NumContactEntities(), 0);
}

// Values at or under 0.1 after scaling draw nothing: 0.001 times 100 is not enough. Spin is drawn
// as line pieces closed by an arrow, 2 lines for a scaled 0.35 and 17 for 100000, so the arc has
// both a least and a greatest length.
TEST_F(PhysicsBaseTest, DrawVelocity) {
    vxProbePhysics phys;
    Place(phys, 35, "spinner", vxVec3(0, -100, 0), 8, 8);
    struct Case {
        vxVec3 linear, angular;
        int lines, arrows;
    } cases[] = {
        {vxVec3(0.099f, 0, 0), vxVec3(0, 0, 0), 0, 0},
        {vxVec3(0.2f, 0, 0), vxVec3(0, 0, 0), 0, 1},
        {vxVec3(0, 0, 0), vxVec3(0, 0, 0.001f), 0, 0},
        {vxVec3(0, 0, 0), vxVec3(0, 0, 0.002f * vxMath::DegToRad * 100.0f), 2, 1},
        {vxVec3(0, 0, 0), vxVec3(0, 0, 1000), 17, 1},
    };
    for (const Case& c : cases) {
        phys.linear = c.linear;
        phys.angular = c.angular;
        game.worldCalls.clear();
        phys.DrawVelocity(0, 1.0f, 100.0f);
        int lines = 0, arrows = 0;
        for (const std::string& call : game.worldCalls) {
            // The comparison yields 0 or 1, so the sum counts the calls that start with the word.
            lines += call.compare(0, 5, "line ") == 0;
            arrows += call.compare(0, 6, "arrow ") == 0;
        }
        EXPECT_EQ(lines, c.lines) << c.angular.ToString();
        EXPECT_EQ(arrows, c.arrows) << c.linear.ToString();
    }
    // A long linear velocity is cut to 10 units.
    phys.linear.Set(1000, 0, 0);
    phys.angular.Zero();
    game.worldCalls.clear();
    phys.DrawVelocity(0, 1.0f, 1.0f);
    ASSERT_EQ(game.worldCalls.size(), 1u);
    EXPECT_NE(game.worldCalls[0].find("0 -100 0 10 -100 0 1 0"), std::string::npos) << game.worldCalls[0];
}

// The stream follows the base block of SaveBytes up to the contact count, claims a million
// contacts and ends. Restore must raise an error and leave the contact list empty instead of
// sizing it from the number read.
TEST_F(PhysicsBaseTest, RestoreRefusesContactCountsBeyondTheFile) {
    std::vector<char> buffer(1024);
    vxFile_Memory out("save", buffer.data(), 1024);
    {
        vxSaveGame savefile(&out);
        savefile.WriteObjectTable();
        savefile.WriteObject(nullptr);
        savefile.WriteInt(1);
        savefile.WriteVec3(vxVec3(0, 0, -1066));
        savefile.WriteVec3(vxVec3(0, 0, -1));
        savefile.WriteInt(1000000);
    }
    vxFile_Memory in("save", static_cast<const char*>(buffer.data()), out.Tell());
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    vxPhysics_Base restored;
    EXPECT_NE(ErrorOf([&] { restored.Restore(&restore); }), "");
    EXPECT_EQ(restored.GetNumContacts(), 0);
}

}  // namespace
