// The physics interface's own rules and static physics: frame snapping, the abstract class,
// the fixed answers of an immovable object, clip models, binding to a master, and its network
// and save-game forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "core/lib/BitMsgDelta.h"
#include "core/math/Angles.h"
#include "core/math/Rotation.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/physics/Clip.h"
#include "game/physics/Force.h"
#include "game/physics/Physics_Static.h"
#include "tests/game/physics/PhysicsTestSupport.h"

namespace {

// A force that records which physics objects it was told to forget.
class vxRecordingForce : public vxForce {
public:
    // Holds addresses for comparison only. An object is being destroyed when its address arrives
    // here, so nothing may be read through these pointers later.
    std::vector<const vxPhysics*> removed;
    void RemovePhysics(const vxPhysics* phys) override { removed.push_back(phys); }
};

// The message writes into the buffer beside it, so the two must live together and the tests keep a
// vxMsg as a named local. A test writes through msg, calls msg.BeginReading() and then reads the
// same bits back.
struct vxMsg {
    byte buffer[1024];
    vxBitMsg msg;
    vxMsg() {
        // Cleared first so that a byte comparison sees known values even where the last byte is
        // only partly filled with written bits.
        memset(buffer, 0, sizeof(buffer));
        msg.Init(buffer, sizeof(buffer));
        msg.BeginWriting();
    }
    // The size is in whole bytes with the last one padded: 198 written bits come back as 25 bytes,
    // 12 bits as 2.
    std::vector<unsigned char> Bytes() const { return std::vector<unsigned char>(buffer, buffer + msg.GetSize()); }
};

// Pairs one entity with one static physics object. The physics is a member of this class, so it is
// destroyed before the base destructor removes the entities and shuts the clip world down; a clip
// model it still holds goes while the clip world exists.
class PhysicsStaticTest : public PhysicsTest {
protected:
    PhysicsStaticTest() {
        LoadMap("maps/physics/room.map");
        ent = SpawnEntity(12, "statue");
        // The link has two directions: SetSelf tells the physics which entity it moves, and
        // ReplacePhysicsObject makes the entity use this physics in place of its own.
        physics.SetSelf(ent);
        ent->ReplacePhysicsObject(&physics);
    }
    // The entity outlives the physics member, so it has to let go of the pointer before that
    // member is destroyed.
    ~PhysicsStaticTest() override { ent->ReplacePhysicsObject(nullptr); }

    // Takes half the edge length: NewBox(4) spans -4 to 4 on each axis. The caller hands the model
    // to SetClipModel or PlaceClipModel, and the physics then deletes it when another model
    // replaces it.
    vxClipModel* NewBox(float half) {
        return new vxClipModel(BoxTrm(vxVec3(-half, -half, -half), vxVec3(half, half, half)));
    }

    vxTestEntity* ent;
    vxPhysics_Static physics;
};

TEST(PhysicsFrames, SnapTimeToPhysicsFrame) {
    // Times are rounded up to a multiple of 16, and a multiple stays as it is: 17 gives 32, and
    // 1000, which is 62.5 frames, gives 63 * 16 = 1008.
    const int cases[][2] = {{0, 0}, {1, 16}, {15, 16}, {16, 16}, {17, 32}, {1000, 1008}};
    for (const auto& c : cases) {
        EXPECT_EQ(vxPhysics::SnapTimeToPhysicsFrame(c[0]), c[1]) << c[0];
    }
}

TEST_F(PhysicsStaticTest, TheInterfaceIsAbstract) {
    // The text is compared whole, so the message in the class system and this string have to
    // change together.
    EXPECT_EQ(ErrorOf([] { vxClass::CreateByName("vxPhysics"); }), "Cannot instanciate abstract class vxPhysics.");
    vxClass* made = vxClass::CreateByName("vxPhysics_Static");
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->ClassName(), "vxPhysics_Static");
    EXPECT_STREQ(made->SuperClassName(), "vxPhysics");
    // An object made by name belongs to the caller.
    delete made;
}

TEST_F(PhysicsStaticTest, AnImmovableObjectsFixedAnswers) {
    vxImpactInfo info;
    // Filled with a non-zero pattern so that the comparison below proves GetImpactInfo clears the
    // whole record and does not just leave it alone.
    memset(&info, 0x55, sizeof(info));
    physics.GetImpactInfo(0, vxVec3(1, 2, 3), &info);
    const vxImpactInfo zero{};
    EXPECT_EQ(memcmp(&info, &zero, sizeof(info)), 0);
    // SetOrigin is the one call here that moves the object. The impulse, the force and the
    // velocity after it must leave no trace, which the origin and the zero velocity show.
    physics.SetOrigin(vxVec3(5, 5, 5));
    physics.ApplyImpulse(0, vxVec3(5, 5, 5), vxVec3(100, 0, 0));
    physics.AddForce(0, vxVec3(5, 5, 5), vxVec3(100, 0, 0));
    physics.SetLinearVelocity(vxVec3(1, 0, 0));
    EXPECT_EQ(physics.GetOrigin(), vxVec3(5, 5, 5));
    EXPECT_EQ(physics.GetLinearVelocity(), zeroVec3);
    EXPECT_TRUE(physics.IsAtRest());
    EXPECT_FALSE(physics.IsPushable());
    EXPECT_EQ(physics.GetMass(), 0.0f);
    EXPECT_EQ(physics.GetClipMask(), 0);
    // No contact was ever made, yet an index of 3 has to give an empty contact rather than fail.
    EXPECT_EQ(physics.GetContact(3).entityNum, 0);
    EXPECT_EQ(physics.GetGravityNormal(), vxVec3(0, 0, -1));
    EXPECT_EQ(physics.GetBlockingEntity(), nullptr);
    EXPECT_EQ(physics.GetLiquid(), nullptr);
    // Without a clip model the absolute bounds are the origin.
    EXPECT_EQ(physics.GetAbsBounds(), vxBounds(vxVec3(5, 5, 5)));
    EXPECT_EQ(physics.GetBounds(), bounds_zero);
}

TEST_F(PhysicsStaticTest, GravityIsFixedAtTheFirstCall) {
    // The cvar is global to the test program, so its value is put back at the end. The check in
    // between is an EXPECT, which does not return early and skip that.
    const float saved = g_gravity.GetFloat();
    g_gravity.SetFloat(1066.0f);
    const vxVec3 first = physics.GetGravity();
    g_gravity.SetFloat(50.0f);
    // Compared with the first answer and not with 1066, so the test holds even if gravity was
    // already fixed by an earlier call in the same run.
    EXPECT_EQ(physics.GetGravity(), first);
    g_gravity.SetFloat(saved);
}

TEST_F(PhysicsStaticTest, ClipModels) {
    // None: the default clip model, the 16-unit box.
    EXPECT_EQ(physics.GetClipModel(), game.clip.DefaultClipModel());
    EXPECT_EQ(physics.GetClipModel()->GetBounds(), vxBounds(vxVec3(-8, -8, -8), vxVec3(8, 8, 8)));
    EXPECT_EQ(physics.GetNumClipModels(), 0);
    EXPECT_EQ(physics.GetContents(), 0);

    // The origin is set before there is a model, so the box has to pick up the placement when it
    // is installed.
    physics.SetOrigin(vxVec3(0, 0, 100));
    vxClipModel* box = NewBox(4);
    physics.SetClipModel(box, 1.0f);
    EXPECT_TRUE(box->IsLinked());
    EXPECT_EQ(box->GetEntity(), ent);
    EXPECT_EQ(box->GetOrigin(), vxVec3(0, 0, 100));
    // The installed model again, free old: kept and relinked.
    box->Unlink();
    // Passing the installed model with the free flag set is the dangerous case: deleting the old
    // model first would destroy the new one too. The Unlink before it makes the relinking visible.
    physics.SetClipModel(box, 1.0f, 0, true);
    EXPECT_EQ(physics.GetClipModel(), box);
    EXPECT_TRUE(box->IsLinked());

    // A clip box replaces it and deletes the old one: its cache reference goes.
    const int boxIndex = box->GetTraceModelIndex();
    // The index was read while the box still existed, because SetClipBox deletes it and only the
    // cache can be asked afterwards. The count is 1 although the same box was installed twice.
    EXPECT_EQ(vxClipModel::TraceModelRefCount(boxIndex), 1);
    physics.SetClipBox(vxBounds(vxVec3(-2, -2, -2), vxVec3(2, 2, 2)), 1.0f);
    EXPECT_EQ(vxClipModel::TraceModelRefCount(boxIndex), 0);
    EXPECT_EQ(physics.GetBounds(), vxBounds(vxVec3(-2, -2, -2), vxVec3(2, 2, 2)));
    EXPECT_EQ(physics.GetNumClipModels(), 1);

    physics.SetContents(CONTENTS_SOLID);
    EXPECT_EQ(physics.GetContents(), CONTENTS_SOLID);
    // Enabled and linked are separate states: DisableClip and EnableClip switch the first,
    // UnlinkClip and LinkClip the second.
    physics.DisableClip();
    EXPECT_FALSE(physics.GetClipModel()->IsEnabled());
    physics.EnableClip();
    physics.UnlinkClip();
    EXPECT_FALSE(physics.GetClipModel()->IsLinked());
    physics.LinkClip();
    EXPECT_TRUE(physics.GetClipModel()->IsLinked());
}

TEST_F(PhysicsStaticTest, ClipTranslationIsBlockedExactlyBelowFractionOne) {
    physics.SetOrigin(vxVec3(0, -200, 40));
    physics.SetClipModel(NewBox(8), 1.0f);
    vxTraceResult tr;
    // The box is 8 units to each side of its centre, so from z 40 it can sink 32 of the 100 units
    // before its underside meets the floor at 0. The centre then rests near 8 and the fraction is
    // about 0.32; the tolerance leaves room for the gap that collision keeps.
    EXPECT_TRUE(physics.ClipTranslation(tr, vxVec3(0, 0, -100), nullptr));
    EXPECT_LT(tr.fraction, 1.0f);
    EXPECT_NEAR(tr.endpos.z, 8.0f, 0.5f);
    EXPECT_FALSE(physics.ClipTranslation(tr, vxVec3(0, 0, 10), nullptr));
    EXPECT_EQ(tr.fraction, 1.0f);

    // Against one given model only: the crate, missed and hit.
    vxClipModel crate("crate");
    // With a model given, the trace tests that model alone: the same downward move that the floor
    // stopped above now runs free.
    EXPECT_FALSE(physics.ClipTranslation(tr, vxVec3(0, 0, -100), &crate));
    physics.SetOrigin(vxVec3(0, 200, 32));
    // The crate's near face is at y 256, so the centre of the box stops 8 units before it, at 248,
    // instead of reaching 300.
    EXPECT_TRUE(physics.ClipTranslation(tr, vxVec3(0, 100, 0), &crate));
    EXPECT_NEAR(tr.endpos.y, 248.0f, 0.5f);

    // Turning about its own centre, the box sweeps a radius of about 11.3 (8 times the square root
    // of 2), far from the crate's face 56 units away.
    vxRotation turn(vxVec3(0, 200, 32), vxVec3(0, 0, 1), 90);
    EXPECT_FALSE(physics.ClipRotation(tr, turn, nullptr));
    EXPECT_EQ(physics.ClipContents(nullptr), CONTENTS_BODY);
    // At y 260 the box covers 252 to 268 and so overlaps the crate from 256 on.
    physics.SetOrigin(vxVec3(0, 260, 32));
    EXPECT_EQ(physics.ClipContents(&crate), CONTENTS_SOLID);
}

TEST_F(PhysicsStaticTest, FollowsAnOrientedMaster) {
    physics.SetOrigin(vxVec3(10, 0, 0));
    physics.SetClipModel(NewBox(2), 1.0f);
    // The entity stands in as its own master. The placement followed is the one set by hand in
    // masterOrigin and masterAxis, so the test moves the master by changing those fields.
    ent->bound = true;
    ent->masterOrigin = vxVec3(0, 0, 0);
    physics.SetMaster(ent, true);
    EXPECT_EQ(physics.GetPlacement().localOrigin, vxVec3(10, 0, 0));

    // The master turns 90 degrees about z.
    ent->masterAxis = vxAngles(0, 90, 0).ToMat3();
    // The local offset (10, 0, 0) turned by the master's 90 degrees gives the world origin (0, 10,
    // 0). Evaluate returns true because the object moved, and false below when the master has
    // stood still since.
    EXPECT_TRUE(physics.Evaluate(16, 16));
    EXPECT_NEAR((physics.GetOrigin() - vxVec3(0, 10, 0)).Length(), 0.0f, 1e-4f);
    EXPECT_TRUE(physics.GetAxis().Compare(ent->masterAxis, 1e-6f));
    // The clip model must follow in the same step, or traces would still hit the object at its old
    // place.
    EXPECT_EQ(physics.GetClipModel()->GetOrigin(), physics.GetOrigin());
    EXPECT_FALSE(physics.Evaluate(16, 32));

    // A second binding keeps the first one's local placement.
    ent->masterOrigin = vxVec3(100, 0, 0);
    // Were the binding made anew, the world origin (0, 10, 0) seen from the master at (100, 0, 0)
    // would give the local origin (10, 100, 0), and the orientation flag would be cleared.
    physics.SetMaster(ent, false);
    EXPECT_TRUE(physics.IsOrientated());
    EXPECT_EQ(physics.GetPlacement().localOrigin, vxVec3(10, 0, 0));

    physics.SetMaster(nullptr);
    EXPECT_FALSE(physics.HasMaster());
    // The world placement still differs from what the old master would give, but without a master
    // there is nothing to follow and so no move to report.
    EXPECT_FALSE(physics.Evaluate(16, 48));
}

TEST_F(PhysicsStaticTest, SetAxisWhileBoundWithoutOrientationSetsTheWorldAxis) {
    ent->bound = true;
    ent->masterAxis = vxAngles(0, 90, 0).ToMat3();
    physics.SetMaster(ent, false);
    const vxMat3 axis = vxAngles(0, 30, 0).ToMat3();
    // Without orientation the axis is taken as a world axis: a yaw of 30 stays 30 and does not
    // become 120 through the master's 90.
    physics.SetAxis(axis);
    EXPECT_EQ(physics.GetAxis(), axis);
    // The origin is local to the master.
    physics.SetOrigin(vxVec3(1, 0, 0));
    EXPECT_NEAR((physics.GetOrigin() - vxVec3(0, 1, 0)).Length(), 0.0f, 1e-5f);
    // The master turns about z, so a shift along z is the same in world and local terms and both
    // must show 5.
    physics.Translate(vxVec3(0, 0, 5));
    EXPECT_NEAR(physics.GetOrigin().z, 5.0f, 1e-5f);
    EXPECT_NEAR(physics.GetPlacement().localOrigin.z, 5.0f, 1e-5f);
}

// A spawn's one-step placement leaves what the three steps leave, bound to a master or not.
TEST_F(PhysicsStaticTest, PlacingAClipModelEqualsSettingModelOriginAndAxis) {
    struct binding_t {
        const char* what;
        bool bound;
        bool orientated;
    };
    const binding_t bindings[] = {{"unbound", false, false}, {"bound", true, false}, {"bound, orientated", true, true}};
    // In the bound rows this is a local origin. With the master at (100, 0, 0) turned 90 degrees
    // it comes out at the world position (120, 30, 50).
    const vxVec3 origin(30, -20, 50);
    const vxMat3 axis = vxAngles(10, 30, 0).ToMat3();
    for (const binding_t& b : bindings) {
        SCOPED_TRACE(b.what);
        ent->bound = b.bound;
        ent->masterOrigin = vxVec3(100, 0, 0);
        ent->masterAxis = vxAngles(0, 90, 0).ToMat3();
        vxPhysics_Static stepped;
        stepped.SetSelf(ent);
        vxPhysics_Static placed;
        placed.SetSelf(ent);
        if (b.bound) {
            stepped.SetMaster(ent, b.orientated);
            placed.SetMaster(ent, b.orientated);
        }
        stepped.SetClipModel(NewBox(4), 1.0f);
        stepped.SetOrigin(origin);
        stepped.SetAxis(axis);
        // The model placed before is replaced and deleted, as SetClipModel does.
        vxClipModel* old = NewBox(2);
        placed.SetClipModel(old, 1.0f);
        const int oldIndex = old->GetTraceModelIndex();
        vxClipModel* box = NewBox(4);
        placed.PlaceClipModel(box, origin, axis);
        EXPECT_EQ(vxClipModel::TraceModelRefCount(oldIndex), 0);
        EXPECT_EQ(placed.GetClipModel(), box);

        const vxStaticPlacement& want = stepped.GetPlacement();
        const vxStaticPlacement& got = placed.GetPlacement();
        // Compared bit by bit, so PlaceClipModel has to reach the same float results as the
        // separate steps; a rounding difference or a negative zero would fail. Going field by
        // field keeps padding out of it.
        EXPECT_EQ(memcmp(&got.origin, &want.origin, sizeof(want.origin)), 0);
        EXPECT_EQ(memcmp(&got.axis, &want.axis, sizeof(want.axis)), 0);
        EXPECT_EQ(memcmp(&got.localOrigin, &want.localOrigin, sizeof(want.localOrigin)), 0);
        EXPECT_EQ(memcmp(&got.localAxis, &want.localAxis, sizeof(want.localAxis)), 0);
        EXPECT_TRUE(box->IsLinked());
        EXPECT_EQ(box->GetEntity(), ent);
        EXPECT_EQ(box->GetOrigin(), stepped.GetClipModel()->GetOrigin());
        EXPECT_EQ(box->GetAxis(), stepped.GetClipModel()->GetAxis());
        EXPECT_EQ(box->GetAbsBounds(), stepped.GetClipModel()->GetAbsBounds());
        if (b.bound) {
            // The origin is the master's frame's: not where it was asked to be.
            EXPECT_FALSE(got.origin == origin);
        }
        // Runs before stepped and placed are destroyed at the end of the loop body, so both go
        // while the entity is no longer bound.
        ent->bound = false;
    }
}

TEST_F(PhysicsStaticTest, RotateTurnsAboutTheRotationOrigin) {
    physics.SetOrigin(vxVec3(10, 5, 0));
    const vxRotation turn(vxVec3(0, 5, 0), vxVec3(0, 0, 1), 90);
    physics.Rotate(turn);
    // A quarter turn keeps the distance to the rotation's origin and moves it off the x axis.
    EXPECT_NEAR((physics.GetOrigin() - vxVec3(0, 5, 0)).Length(), 10.0f, 1e-4f);
    EXPECT_NEAR(physics.GetOrigin().x, 0.0f, 1e-4f);
    EXPECT_TRUE(physics.GetAxis().Compare(turn.ToMat3(), 1e-6f));
    // With no master the local placement has to stay a copy of the world one.
    EXPECT_EQ(physics.GetPlacement().localOrigin, physics.GetOrigin());
    EXPECT_EQ(physics.GetPlacement().localAxis, physics.GetAxis());
}

TEST_F(PhysicsStaticTest, DestructionDetachesTheEntityAndTheForces) {
    // Constructed before the deletion; nothing registers it with the physics by hand, so existing
    // is enough for it to be told.
    vxRecordingForce force;
    vxPhysics_Static* dying = new vxPhysics_Static;
    vxEntity* owner = SpawnEntity(13, "owner");
    dying->SetSelf(owner);
    owner->ReplacePhysicsObject(dying);
    dying->SetClipModel(NewBox(1), 1.0f);
    delete dying;
    // The entity falls back to its own default physics.
    EXPECT_NE(owner->PhysicsObject(), dying);
    EXPECT_NE(owner->PhysicsObject(), nullptr);
    // An ASSERT, because the next line indexes the vector.
    ASSERT_EQ(force.removed.size(), 1u);
    EXPECT_EQ(force.removed[0], dying);
}

TEST_F(PhysicsStaticTest, SnapshotBitsWithoutABase) {
    physics.SetOrigin(vxVec3(1, 2, 3));
    vxMsg delta;
    vxBitMsgDelta writer;
    writer.InitWriting(nullptr, nullptr, &delta.msg);
    physics.WriteToSnapshot(writer);
    // Origin and axis quaternion raw; the local ones each one bit: equal to the world's.
    const std::vector<unsigned char> expected = {0, 0, 0x80, 0x3f, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40, 0,
                                                 0, 0, 0,    0,    0, 0, 0, 0,    0, 0, 0,    0};
    EXPECT_EQ(delta.Bytes(), expected);
    // Three origin floats and three quaternion parts take 32 bits each, and the six local values
    // one bit each: 198 bits.
    EXPECT_EQ(delta.msg.GetNumBitsWritten(), 6 * 32 + 6);
}

TEST_F(PhysicsStaticTest, SnapshotBitsAgainstABaseAndTheReadBack) {
    physics.SetOrigin(vxVec3(1, 2, 3));
    physics.SetAxis(vxAngles(0, 90, 0).ToMat3());
    // The first write is done only to fill firstBase; its delta goes into nothing and is not
    // looked at.
    vxMsg firstBase, nothing;
    vxBitMsgDelta writer;
    writer.InitWriting(nullptr, &firstBase.msg, &nothing.msg);
    physics.WriteToSnapshot(writer);

    // Unchanged: one bit a value.
    vxMsg base2, unchanged;
    // The base was just written, so it must be rewound before the writer can read it. While
    // comparing with it, the writer fills base2 as the base for the next snapshot.
    firstBase.msg.BeginReading();
    writer.InitWriting(&firstBase.msg, &base2.msg, &unchanged.msg);
    physics.WriteToSnapshot(writer);
    // Twelve values, six world and six local, cost one unchanged bit each.
    EXPECT_EQ(unchanged.msg.GetNumBitsWritten(), 12);
    EXPECT_EQ(unchanged.Bytes(), std::vector<unsigned char>({0, 0}));

    // Origin x moved: its bit and value, and the local x differs from the base but equals it.
    physics.SetOrigin(vxVec3(-7, 2, 3));
    vxMsg base3, moved;
    base2.msg.BeginReading();
    writer.InitWriting(&base2.msg, &base3.msg, &moved.msg);
    physics.WriteToSnapshot(writer);
    // Origin x takes 1 + 32 bits and the five other world values one each. Local x takes two, one
    // for differing from the base and one for equalling the world value, and the last five one
    // each: 45 in all.
    EXPECT_EQ(moved.msg.GetNumBitsWritten(), 1 + 32 + 5 + 2 + 5);

    // Another object reads the state back from the same base.
    vxPhysics_Static other;
    other.SetSelf(ent);
    vxClipModel* cm = NewBox(1);
    other.SetClipModel(cm, 1.0f);
    // Taken before the read so that the check at the end can show the model staying where it was
    // linked although the origin has changed.
    const vxBounds linkedAt = cm->GetAbsBounds();
    vxBitMsgDelta reader;
    // The writer has already read this base to its end, so it is rewound once more. A reader must
    // use the very base the delta was written against.
    base2.msg.BeginReading();
    moved.msg.BeginReading();
    reader.InitReading(&base2.msg, nullptr, &moved.msg);
    other.ReadFromSnapshot(reader);
    EXPECT_EQ(other.GetOrigin(), vxVec3(-7, 2, 3));
    EXPECT_TRUE(other.GetAxis().Compare(physics.GetAxis(), 1e-6f));
    EXPECT_EQ(other.GetPlacement().localOrigin, vxVec3(-7, 2, 3));
    // Not relinked by the read.
    EXPECT_EQ(cm->GetAbsBounds(), linkedAt);
}

TEST_F(PhysicsStaticTest, ANonFiniteSnapshotKeepsThePlacement) {
    vxPhysics_Static sender;
    sender.SetOrigin(vxVec3(std::numeric_limits<float>::quiet_NaN(), 0, 0));
    vxMsg delta;
    vxBitMsgDelta writer;
    writer.InitWriting(nullptr, nullptr, &delta.msg);
    sender.WriteToSnapshot(writer);
    // A marker behind the snapshot. It reads back intact only if the refused snapshot was consumed
    // to its last bit, which whatever follows in a real message depends on.
    delta.msg.WriteBits(0x5a, 8);

    physics.SetOrigin(vxVec3(4, 5, 6));
    vxBitMsgDelta reader;
    delta.msg.BeginReading();
    reader.InitReading(nullptr, nullptr, &delta.msg);
    physics.ReadFromSnapshot(reader);
    EXPECT_EQ(physics.GetOrigin(), vxVec3(4, 5, 6));
    // The count is asserted first because the next line reads the first warning, which has to name
    // the entity.
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_NE(game.warnings[0].find("'statue'"), std::string::npos);
    EXPECT_EQ(delta.msg.ReadBits(8), 0x5a);

    // A finite but huge quaternion part gives no rotation either.
    vxMsg huge;
    // 1e30 fits a float but its square does not, so the missing fourth part of a unit quaternion
    // cannot be worked out. The origin 1 2 3 is fine by itself and is still dropped with the rest.
    const float values[6] = {1, 2, 3, 1e30f, 0, 0};
    for (float v : values) {
        int bits;
        memcpy(&bits, &v, 4);
        huge.msg.WriteBits(bits, 32);
    }
    // Six clear bits say that each local value equals its world value.
    huge.msg.WriteBits(0, 6);
    huge.msg.BeginReading();
    reader.InitReading(nullptr, nullptr, &huge.msg);
    physics.ReadFromSnapshot(reader);
    EXPECT_EQ(physics.GetOrigin(), vxVec3(4, 5, 6));
    EXPECT_EQ(physics.GetAxis(), mat3Identity);
    EXPECT_EQ(game.warnings.size(), 2u);
}

// Any infinity or not-a-number among the twelve values read, in an origin or a quaternion part,
// world or local, leaves the placement as it was; the largest finite value is taken.
TEST_F(PhysicsStaticTest, EveryNonFiniteValueReadIsRefused) {
    const uint32_t finite[6] = {0x3f800000u, 0x40000000u, 0x40400000u, 0, 0, 0};  // origin 1 2 3, no turn
    struct Case {
        int field;  // 0-2 origin, 3-5 axis parts, 6-8 local origin, 9-11 local axis parts
        uint32_t bits;
        bool refused;
    };
    // A float with all exponent bits set is an infinity when the rest is zero and not a number
    // otherwise. The last two rows are the largest finite magnitudes, one step below that, and
    // must pass.
    const Case cases[] = {
        {0, 0x7f800000u, true},  {1, 0xff800000u, true},  {2, 0x7f800001u, true},  {3, 0xffc00000u, true},
        {5, 0x7f800000u, true},  {6, 0x7fffffffu, true},  {8, 0xff800000u, true},  {9, 0x7f800000u, true},
        {11, 0xffffffffu, true}, {0, 0x7f7fffffu, false}, {7, 0xff7fffffu, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << " bits " << std::hex << c.bits);
        // Warnings and placement are reset for each row, since an accepted row leaves a changed
        // placement behind.
        game.warnings.clear();
        physics.SetOrigin(vxVec3(4, 5, 6));
        physics.SetAxis(mat3Identity);
        vxMsg sent;
        for (int i = 0; i < 6; i++) {
            sent.msg.WriteBits(static_cast<int>(i == c.field ? c.bits : finite[i]), 32);
        }
        for (int i = 6; i < 12; i++) {
            // A local value that differs is sent as a set bit and 32 raw bits, otherwise as one
            // clear bit. A snapshot is therefore 198 bits, or 230 when the row's field is a local
            // one.
            if (i == c.field) {
                sent.msg.WriteBits(1, 1);
                sent.msg.WriteBits(static_cast<int>(c.bits), 32);
            } else {
                sent.msg.WriteBits(0, 1);
            }
        }
        vxBitMsgDelta reader;
        sent.msg.BeginReading();
        reader.InitReading(nullptr, nullptr, &sent.msg);
        physics.ReadFromSnapshot(reader);
        // Holds for refused rows too: the values are judged without cutting the read short.
        EXPECT_EQ(sent.msg.GetNumBitsRead(), sent.msg.GetNumBitsWritten());
        if (c.refused) {
            EXPECT_EQ(physics.GetOrigin(), vxVec3(4, 5, 6));
            EXPECT_EQ(physics.GetAxis(), mat3Identity);
            EXPECT_EQ(game.warnings.size(), 1u);
        } else {
            EXPECT_NE(physics.GetOrigin(), vxVec3(4, 5, 6));
            EXPECT_TRUE(game.warnings.empty());
        }
    }
}

// One object writes and another reads a run of axes, some repeated and some differing in one
// quaternion part or one matrix row: each snapshot's bytes and each axis read equal a fresh object's.
TEST_F(PhysicsStaticTest, EachSnapshotCarriesTheAxisOfItsTime) {
    // The order matters: the repeat and the small changes between neighbours would expose a
    // conversion result kept from the previous axis and wrongly used again.
    const vxAngles turns[] = {{0, 90, 0}, {0, 90, 0}, {0, -90, 0}, {90, 0, 0},
                              {0, 90, 0}, {0, 0, 0},  {0, 0, 30},  {30, 20, 10}};
    // Lives through the whole loop, as physics does on the sending side, while the fresh pair is
    // new for each turn and has no earlier state to carry over.
    vxPhysics_Static reader;
    for (const vxAngles& turn : turns) {
        physics.SetAxis(turn.ToMat3());
        vxMsg sent, fresh;
        vxBitMsgDelta writer;
        writer.InitWriting(nullptr, nullptr, &sent.msg);
        physics.WriteToSnapshot(writer);
        vxPhysics_Static freshSender;
        freshSender.SetAxis(turn.ToMat3());
        writer.InitWriting(nullptr, nullptr, &fresh.msg);
        freshSender.WriteToSnapshot(writer);
        EXPECT_EQ(sent.Bytes(), fresh.Bytes()) << turn.ToString();

        vxBitMsgDelta delta;
        sent.msg.BeginReading();
        delta.InitReading(nullptr, nullptr, &sent.msg);
        reader.ReadFromSnapshot(delta);
        vxPhysics_Static freshReader;
        sent.msg.BeginReading();
        delta.InitReading(nullptr, nullptr, &sent.msg);
        freshReader.ReadFromSnapshot(delta);
        const vxMat3 axis = reader.GetAxis();
        const vxMat3 expected = freshReader.GetAxis();
        // Both readers took the same bits, so their axes must match exactly. The original axis is
        // matched only within a tolerance, because it passed through a quaternion.
        EXPECT_EQ(memcmp(&axis, &expected, sizeof(axis)), 0) << turn.ToString();
        EXPECT_TRUE(axis.Compare(turn.ToMat3(), 1e-5f)) << turn.ToString();
    }
}

TEST_F(PhysicsStaticTest, SaveBytesAndRoundTrip) {
    std::vector<char> buffer(1 << 15);
    vxFile_Memory out("save", buffer.data(), 1 << 15);
    physics.SetOrigin(vxVec3(1, 2, 3));
    {
        vxSaveGame savefile(&out);
        // The entity has to be in the object table before the physics is saved, because the
        // physics writes it as a number referring to that table.
        savefile.AddObject(ent);
        savefile.WriteObjectTable();
        physics.Save(&savefile);
    }
    vxBytes expected;
    // The table is a count and the class name, 20 bytes. The physics adds the entity's number, two
    // origins, two axes and three flags, 103 bytes, so the file ends at 123.
    expected.Int(1).String("vxTestEntity");
    expected.Int(1)
        .Vec3(vxVec3(1, 2, 3))
        .Mat3(mat3Identity)
        .Vec3(vxVec3(1, 2, 3))
        .Mat3(mat3Identity)
        .Bool(false)
        .Bool(false)
        .Bool(false);
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + out.Tell()), expected.bytes);

    // Every field back, the clip model linked again.
    ent->bound = true;
    ent->masterOrigin = vxVec3(0, 0, 10);
    physics.SetMaster(ent, true);
    physics.SetAxis(vxAngles(0, 45, 0).ToMat3());
    physics.SetClipModel(NewBox(3), 1.0f);
    vxFile_Memory out2("save", buffer.data(), 1 << 15);
    {
        vxSaveGame savefile(&out2);
        savefile.AddObject(ent);
        savefile.WriteObjectTable();
        // The shapes are written between the object table and the physics; the restore below must
        // read in the same order, or the stream is out of step.
        vxClipModel::SaveTraceModels(&savefile);
        physics.Save(&savefile);
    }
    vxFile_Memory in("save", static_cast<const char*>(buffer.data()), out2.Tell());
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    vxClipModel::RestoreTraceModels(&restore);
    // Gets no SetSelf: its entity has to come from the stream.
    vxPhysics_Static restored;
    restored.Restore(&restore);
    EXPECT_STREQ(restored.GetClipModel()->GetEntity()->ClassName(), "vxTestEntity");
    EXPECT_EQ(restored.GetPlacement().origin, physics.GetPlacement().origin);
    EXPECT_EQ(restored.GetPlacement().axis, physics.GetPlacement().axis);
    EXPECT_EQ(restored.GetPlacement().localOrigin, physics.GetPlacement().localOrigin);
    EXPECT_EQ(restored.GetPlacement().localAxis, physics.GetPlacement().localAxis);
    EXPECT_TRUE(restored.HasMaster());
    EXPECT_TRUE(restored.IsOrientated());
    EXPECT_TRUE(restored.GetClipModel()->IsLinked());
    EXPECT_EQ(restored.GetClipModel()->GetBounds(), physics.GetClipModel()->GetBounds());
    // The restored entity goes with the stream's objects: the physics must not ask it then.
    restored.UnlinkClip();
    // This object is destroyed only at the end of the test, after DeleteObjects, so it must have
    // forgotten its entity by then.
    restored.SetSelf(nullptr);
    restore.DeleteObjects();
}

}  // namespace
