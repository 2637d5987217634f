// The projectile's snapshot fields bit by bit, the client's replay of the server's state (first
// seen exploded, states that do not exist, a removed owner, non-finite values), the impact event
// and the save record with its reversed flag byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "game/items/Projectile.h"
#include "tests/game/items/ProjectileTestSupport.h"

namespace {

// Copies the float's raw bits, so values can be written and compared exactly: 1.5 gives
// 0x3FC00000. memcpy avoids reading a float through an int pointer, which the language does not
// allow.
int Bits(float f) {
    int b;
    memcpy(&b, &f, sizeof(b));
    return b;
}

// A snapshot of the given fields in the projectile's layout, origin form.
struct vxFields {
    int owner = 0;
    int state = 0;
    int hidden = 0;
    vxVec3 origin{0, 0, 0};
    vxVec3 velocity{0, 0, 0};
};

class ProjectileNetTest : public ProjectileTest {
protected:
    // Writes by hand the layout that the next test checks on the sending side, then lets the
    // projectile read it. The two must change together: the fields carry no tags, so one bit too
    // many or too few shifts everything after it.
    void Read(vxProjectile* p, const vxFields& f) {
        byte buffer[256];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.BeginWriting();
        vxBitMsgDelta writer;
        // With no base and no new base there is no earlier snapshot to compare with, so plain
        // fields go out whole.
        writer.InitWriting(nullptr, nullptr, &msg);
        writer.WriteBits(f.owner, 32);
        writer.WriteBits(f.state, 3);
        writer.WriteBits(f.hidden, 1);
        // The form bit: 0 says that an origin follows.
        writer.WriteBits(0, 1);
        // One sign bit, 5 of exponent and 10 of mantissa make the 16 bits of a velocity component.
        // Each is sent as a difference from the packed zero, and the reader has to use the same
        // base.
        const int zero = vxMath::FloatToBits(0.0f, 5, 10);
        for (int i = 0; i < 3; i++) {
            writer.WriteBits(Bits(f.origin[i]), 32);
        }
        for (int i = 0; i < 3; i++) {
            writer.WriteDelta(zero, vxMath::FloatToBits(f.velocity[i], 5, 10), 16);
        }
        // Turns the message round, so that the bytes just written are read from their start.
        msg.BeginReading();
        vxBitMsgDelta reader;
        reader.InitReading(nullptr, nullptr, &msg);
        p->ReadFromSnapshot(reader);
    }
};

TEST_F(ProjectileNetTest, TheSnapshotFieldsComeInOrder) {
    vxEntity* owner = Plain("owner");
    vxProjectile* p = Fire({{"fuse", "5"}}, owner);
    // These origins are exact in binary and cross as raw 32-bit floats. The velocity loses
    // precision in 16 bits, which is why it is compared in its packed form below, and its zero
    // component tests a delta that did not change.
    p->Body().SetOrigin(vxVec3(1.5f, -2.0f, 3.25f));
    p->Body().SetLinearVelocity(vxVec3(100.0f, 0.0f, -50.0f));
    vxSnapshotBits snap(*p);
    snap.msg.BeginReading();
    vxBitMsgDelta reader;
    reader.InitReading(nullptr, nullptr, &snap.msg);
    // Each read moves on through the message, so the order of these lines is itself the check.
    EXPECT_EQ(game.EntityHandle(owner), reader.ReadBits(32));
    EXPECT_EQ(vxProjectile::LAUNCHED, reader.ReadBits(3));
    EXPECT_EQ(0, reader.ReadBits(1)) << "shown";
    EXPECT_EQ(0, reader.ReadBits(1)) << "origin form";
    EXPECT_EQ(Bits(1.5f), reader.ReadBits(32));
    EXPECT_EQ(Bits(-2.0f), reader.ReadBits(32));
    EXPECT_EQ(Bits(3.25f), reader.ReadBits(32));
    const int zero = vxMath::FloatToBits(0.0f, 5, 10);
    EXPECT_EQ(vxMath::FloatToBits(100.0f, 5, 10), reader.ReadDelta(zero, 16));
    EXPECT_EQ(zero, reader.ReadDelta(zero, 16));
    EXPECT_EQ(vxMath::FloatToBits(-50.0f, 5, 10), reader.ReadDelta(zero, 16));
}

TEST_F(ProjectileNetTest, AClientFirstSeeingAnExplodedProjectileReplaysTheChain) {
    game.isClient = true;
    vxProjectile* p = Make({{"fuse", "5"}, {"snd_explode", "boom"}});
    // Empties the record of sounds, so the next call returns only what the snapshot causes.
    Sounds();
    vxFields f;
    f.state = vxProjectile::EXPLODED;
    f.origin = vxVec3(10, 20, 30);
    // The projectile was never launched here. One read has to take it through each state on the
    // way to exploded.
    Read(p, f);
    EXPECT_EQ(vxProjectile::EXPLODED, p->State());
    EXPECT_EQ(std::vector<std::string>{"3 boom"}, Sounds()) << "launched and exploded in one read";
    EXPECT_EQ(-1, PostedAt(p, &EV_Fizzle)) << "a client posts no fuse";
    // A reused projectile starts over: back to spawned, then launched afresh.
    f.state = vxProjectile::LAUNCHED;
    Read(p, f);
    EXPECT_EQ(vxProjectile::LAUNCHED, p->State());
    game.isClient = false;
}

TEST_F(ProjectileNetTest, StatesAboveFourAreRefusedAndTheRestIsRead) {
    game.isClient = true;
    vxProjectile* p = Make({{"fuse", "5"}});
    // Three bits carry 0 to 7, so these are the values a message can hold that name no state.
    for (int bad : {5, 6, 7}) {
        vxFields f;
        f.state = bad;
        // The origin differs in each round, which shows that this very read was taken in and not
        // an earlier one.
        f.origin = vxVec3(static_cast<float>(bad), 0, 0);
        f.hidden = 1;
        Read(p, f);
        EXPECT_EQ(vxProjectile::SPAWNED, p->State()) << bad;
        EXPECT_FLOAT_EQ(static_cast<float>(bad), p->Body().GetOrigin().x) << bad;
        EXPECT_TRUE(p->IsHidden()) << bad;
    }
    game.isClient = false;
}

TEST_F(ProjectileNetTest, ARemovedOwnerAndNonFiniteValuesLeaveTheOldOnes) {
    game.isClient = true;
    vxEntity* owner = Plain("owner");
    vxEntity* gone = Plain("gone");
    // The handle has to be taken while the entity exists; after the removal it names something
    // that is no longer there.
    const int goneHandle = game.EntityHandle(gone);
    game.RemoveEntity(gone->entityNumber);
    vxProjectile* p = Make({{"fuse", "5"}});
    vxFields f;
    f.owner = game.EntityHandle(owner);
    // The state stays at spawned, so neither read launches anything and only the owner and the
    // body can change.
    f.state = vxProjectile::SPAWNED;
    f.origin = vxVec3(1, 2, 3);
    f.velocity = vxVec3(8, 0, 0);
    Read(p, f);
    EXPECT_EQ(owner, p->Owner());
    f.owner = goneHandle;
    // One NaN component is enough. The x of 1 from the first read has to survive it.
    f.origin = vxVec3(std::numeric_limits<float>::quiet_NaN(), 0, 0);
    Read(p, f);
    EXPECT_EQ(owner, p->Owner()) << "a removed owner leaves the owner";
    EXPECT_FLOAT_EQ(1.0f, p->Body().GetOrigin().x);
    game.isClient = false;
}

TEST_F(ProjectileNetTest, TheImpactEventDrawsTheEffectAndRefusesBadValues) {
    game.defs["damage_test"] = Keys({{"mtr_wound", "marks/any"}});
    vxProjectile* p = Fire({{"fuse", "5"}, {"def_damage", "damage_test"}});
    // Packs an impact event in the order the handler reads it: the point as three full floats, a
    // direction in 24 bits, the material index in 32, then the velocity as three 16-bit floats.
    auto send = [&](const vxVec3& point, int material) {
        byte buffer[MAX_EVENT_PARAM_SIZE];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.BeginWriting();
        msg.WriteFloat(point.x);
        msg.WriteFloat(point.y);
        msg.WriteFloat(point.z);
        msg.WriteDir(vxVec3(-1, 0, 0), 24);
        msg.WriteBits(material, 32);
        msg.WriteFloat(1.0f, 5, 10);
        msg.WriteFloat(0.0f, 5, 10);
        msg.WriteFloat(0.0f, 5, 10);
        msg.BeginReading();
        return p->ClientReceiveEvent(vxProjectile::EVENT_DAMAGE_EFFECT, game.time, msg);
    };
    EXPECT_TRUE(send(vxVec3(64, 0, 0), -1));
    EXPECT_EQ(1, world.decals);
    EXPECT_TRUE(send(vxVec3(64, 0, 0), 123456)) << "an unknown material is none";
    EXPECT_EQ(2, world.decals);
    // The event still returns true, so it counts as handled although nothing is drawn.
    EXPECT_TRUE(send(vxVec3(std::numeric_limits<float>::quiet_NaN(), 0, 0), -1));
    EXPECT_EQ(2, world.decals) << "a point that is not finite draws nothing";
}

TEST_F(ProjectileNetTest, TheFlagByteIsStoredInReversedBitOrder) {
    struct Case {
        int flags;
        unsigned char stored;
    };
    // Each row is converted both ways, so the two functions are held to being inverses. The values
    // are fixed because they are the format of the saved record.
    for (const Case& c : {Case{vxProjectile::FLAG_DETONATE_ON_WORLD | vxProjectile::FLAG_RANDOM_SPIN, 0x05},
                          Case{vxProjectile::FLAG_DETONATE_ON_ACTOR, 0x02}, Case{vxProjectile::FLAG_OWN_WOUND, 0x10},
                          Case{vxProjectile::FLAG_CAMERA_FUSE, 0x20}}) {
        EXPECT_EQ(c.stored, vxProjectile::FlagsToSaveByte(c.flags)) << c.flags;
        EXPECT_EQ(c.flags, vxProjectile::FlagsFromSaveByte(c.stored)) << c.flags;
    }
    // The same two flags as the table's first row, now set through the keys, hence 0x05 again.
    vxProjectile* p = Fire({{"fuse", "5"}, {"detonate_on_world", "1"}, {"random_shader_spin", "1"}});
    const std::vector<char> bytes = SavedRecord(*p);
    // The owner (none) as four bytes, then the flag byte.
    const std::vector<char> ownerAndFlags = {0, 0, 0, 0, 0x05};
    // The five bytes are searched for anywhere in the record, so the test does not depend on how
    // much is written before them.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), ownerAndFlags.begin(), ownerAndFlags.end()), bytes.end());
}

TEST_F(ProjectileNetTest, SaveRestoreSaveGivesTheSameBytes) {
    vxEntity* owner = Plain("owner");
    for (bool exploded : {false, true}) {
        // The thrust, light, owner and damage scale are given so that the record holds more than
        // defaults, which a lost field could not be told from.
        vxProjectile* p = Fire({{"fuse", "5"},
                                {"thrust", "3"},
                                {"thrust_end", "1"},
                                {"light_radius", "40"},
                                {"mtr_light_shader", "lights/l"},
                                {"light_offset", "1 2 3"}},
                               owner, 0.0f, 2.5f);
        if (exploded) {
            p->Explode(p->SynthesisedCollision(), nullptr);
        }
        const std::vector<char> first = SavedRecord(*p);
        // The copy is only made, never launched, so its state, owner and scale must all come from
        // the record.
        vxProjectile* copy = Make({{"fuse", "5"}});
        RestoreRecord(*copy, first);
        // Equal bytes also cover the fields that no getter shows.
        EXPECT_EQ(first, SavedRecord(*copy)) << exploded;
        EXPECT_EQ(p->State(), copy->State());
        EXPECT_FLOAT_EQ(2.5f, copy->DamageScale());
        EXPECT_EQ(owner, copy->Owner());
        EXPECT_EQ(copy->PhysicsObject(), &copy->Body()) << "the restored body is the physics object";
    }
}

}  // namespace
