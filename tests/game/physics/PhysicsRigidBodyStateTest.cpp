// Rigid-body snapshots and saves: the snapshot's bits, what a client reads back, damaged
// snapshots and saves, the save's bytes, and a restored run that continues bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "core/lib/BitMsgDelta.h"
#include "core/math/Angles.h"
#include "core/math/Math.h"
#include "core/math/Rotation.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "tests/game/physics/PhysicsRigidBodyTestSupport.h"

namespace {

int Bits(float f) {
    int bits;
    memcpy(&bits, &f, 4);
    return bits;
}

// One snapshot message without a base.
struct vxSnapshot {
    unsigned char buffer[512];
    vxBitMsg msg;
    vxSnapshot() {
        msg.Init(buffer, sizeof(buffer));
        msg.BeginWriting();
    }
    void Write(const vxPhysics& phys) {
        vxBitMsgDelta delta;
        delta.InitWriting(nullptr, nullptr, &msg);
        phys.WriteToSnapshot(delta);
    }
    void Read(vxPhysics& phys) {
        msg.BeginReading();
        vxBitMsgDelta delta;
        delta.InitReading(nullptr, nullptr, &msg);
        phys.ReadFromSnapshot(delta);
    }
};

class PhysicsRigidBodyStateTest : public RigidBodyTest {
protected:
    // The bytes of a body's class save, with the entity in the object table.
    std::vector<unsigned char> SaveBytes(const vxPhysics_RigidBody& body, vxEntity* ent) {
        std::vector<char> buffer(1 << 16);
        vxFile_Memory out("save", buffer.data(), 1 << 16);
        {
            vxSaveGame savefile(&out);
            savefile.AddObject(ent);
            savefile.WriteObjectTable();
            vxClipModel::SaveTraceModels(&savefile);
            body.Save(&savefile);
        }
        return std::vector<unsigned char>(buffer.begin(), buffer.begin() + out.Tell());
    }
};

TEST_F(PhysicsRigidBodyStateTest, SnapshotBitsOfAPlacedBody) {
    vxPhysics_RigidBody* crate = Crate(20, "crate", vxVec3(1, 2, 3));
    crate->SetAxis(mat3Identity);
    // At the mass centre: exactly this momentum and no spin.
    crate->ApplyImpulse(0, crate->GetOrigin() + crate->GetCenterOfMass() * crate->GetAxis(), vxVec3(64, 0, -2));
    vxSnapshot snap;
    snap.Write(*crate);

    // The hand-built expectation: raw floats, (8, 7) momenta, then one "same" bit for each
    // local part equal to its placement and each zero push and force.
    unsigned char expectedBuffer[512];
    vxBitMsg expected;
    expected.Init(expectedBuffer, sizeof(expectedBuffer));
    expected.BeginWriting();
    expected.WriteBits(-1, 32);
    for (float f : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f}) {
        expected.WriteBits(Bits(f), 32);
    }
    const int momentum[6] = {0x0300, 0x7F01, 0x8080, 0x7F01, 0x7F01, 0x7F01};
    for (int m : momentum) {
        expected.WriteBits(m, 16);
    }
    for (int i = 0; i < 15; i++) {
        expected.WriteBits(0, 1);
    }
    EXPECT_EQ(snap.msg.GetSize(), expected.GetSize());
    EXPECT_EQ(snap.msg.GetNumBitsWritten(), 32 * 7 + 16 * 6 + 15);
    EXPECT_EQ(std::vector<unsigned char>(snap.buffer, snap.buffer + snap.msg.GetSize()),
              std::vector<unsigned char>(expectedBuffer, expectedBuffer + expected.GetSize()));
}

TEST_F(PhysicsRigidBodyStateTest, AClientReadsTheServersBody) {
    vxPhysics_RigidBody* server = Crate(20, "server", vxVec3(10, -300, 100));
    server->SetAxis(vxAngles(0, 30, 10).ToMat3());
    server->SetOrigin(vxVec3(12, -300, 100));
    server->Translate(vxVec3(0, 0, 5));
    // A momentum near the largest float, at the mass centre: no velocity a script may set is this fast.
    server->ApplyImpulse(0, server->GetOrigin() + server->GetCenterOfMass() * server->GetAxis(),
                         vxVec3(8.3e36f * server->GetMass(), 0, 0));
    server->AddForce(0, server->GetOrigin(), vxVec3(0, 0, 96));
    vxSnapshot snap;
    snap.Write(*server);

    vxPhysics_RigidBody* client = Crate(21, "client", vxVec3(0, 300, 100));
    client->SaveState();
    client->Rotate(vxRotation(client->GetOrigin(), vxVec3(0, 0, 1), 10));
    client->SetPushed(16);  // an angular pushed velocity of its own
    const vxVec3 clientAngularPush = client->GetPushedAngularVelocity();
    ASSERT_NE(clientAngularPush, vxVec3(0, 0, 0));
    client->PutToRest();
    snap.Read(*client);
    const vxRigidBodyState& s = server->GetState();
    const vxRigidBodyState& c = client->GetState();
    EXPECT_EQ(c.atRest, s.atRest);
    EXPECT_EQ(client->GetOrigin(), server->GetOrigin());
    EXPECT_TRUE(client->GetAxis().Compare(server->GetAxis(), 1e-5f));
    EXPECT_EQ(c.localOrigin, vxVec3(12, -300, 105));
    EXPECT_TRUE(c.localAxis.Compare(s.localAxis, 1e-5f));
    // Beyond the momentum's range: the largest value of 8 exponent and 7 mantissa bits.
    EXPECT_EQ(c.integrated.linearMomentum.x, vxMath::BitsToFloat(0x3FFF, 8, 7));
    EXPECT_EQ(c.externalForce.z, 96.0f);
    // The angular push is not sent: the client keeps its own.
    EXPECT_EQ(client->GetPushedLinearVelocity().x, vxMath::BitsToFloat(vxMath::FloatToBits(0, 5, 10), 5, 10));
    EXPECT_EQ(client->GetPushedAngularVelocity(), clientAngularPush);
    // Placed where the server has it; the rest flag is the server's, the entity is not woken.
    EXPECT_EQ(c.atRest, -1);
    EXPECT_EQ(game.entities[21]->thinkFlags & THINK_PHYSICS, 0);
    EXPECT_EQ(client->GetClipModel()->GetOrigin(), server->GetOrigin());
}

TEST_F(PhysicsRigidBodyStateTest, ANonFiniteSnapshotKeepsTheOldState) {
    vxPhysics_RigidBody* body = Crate(20, "crate", vxVec3(4, 5, 6));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = 3e38f;
    struct Case {
        int field;  // of the seven raw floats
        float value;
    } cases[] = {{0, nan}, {2, std::numeric_limits<float>::infinity()}, {3, nan}, {4, huge}};
    for (const Case& c : cases) {
        vxSnapshot snap;
        snap.msg.WriteBits(-1, 32);
        for (int i = 0; i < 6; i++) {
            snap.msg.WriteBits(Bits(i == c.field ? c.value : 0.0f), 32);
        }
        for (int i = 0; i < 6; i++) {
            snap.msg.WriteBits(0, 16);
        }
        for (int i = 0; i < 15; i++) {
            snap.msg.WriteBits(0, 1);
        }
        game.warnings.clear();
        snap.Read(*body);
        EXPECT_EQ(body->GetOrigin(), vxVec3(4, 5, 6)) << c.field;
        EXPECT_EQ(body->GetAxis(), mat3Identity) << c.field;
        ASSERT_EQ(game.warnings.size(), 1u) << c.field;
        EXPECT_NE(game.warnings[0].find("'crate'"), std::string::npos);
    }
}

TEST_F(PhysicsRigidBodyStateTest, SaveBytesInTheirOrder) {
    vxPhysics_RigidBody* crate = Crate(20, "crate", vxVec3(1, 2, 3));
    crate->SetFriction(0.1f, 0.2f, 0.3f);
    crate->SetBouncyness(0.4f);
    crate->SetLinearVelocity(vxVec3(1, 0, 0));
    crate->SaveState();
    crate->DisableImpactUntilTouched(250);
    const std::vector<unsigned char> bytes = SaveBytes(*crate, game.entities[20]);
    const vxRigidBodyState& s = crate->GetState();

    vxBytes state;
    state.Int(-1).Float(16.0f).Vec3(vxVec3(1, 2, 3)).Mat3(vxMat3(0, 0, 0, 0, 0, 0, 0, 0, 0));
    for (int i = 0; i < 6; i++) {
        state.Float(0);
    }
    state.Vec3(vxVec3(0, 0, 0)).Vec3(vxVec3(0, 0, 0)).Vec3(vxVec3(1, 2, 3)).Mat3(mat3Identity);
    state.Vec3(s.integrated.linearMomentum).Vec3(vxVec3(0, 0, 0));
    vxBytes head;
    head.bytes = state.bytes;
    head.bytes.insert(head.bytes.end(), state.bytes.begin(), state.bytes.end());
    head.Float(0.1f).Float(0.2f).Float(0.3f).Float(0.4f).Bool(true);

    vxBytes tail;
    tail.Float(crate->GetMass()).Float(crate->GetVolume()).Float(1.0f).Float(crate->GetInverseMass());
    tail.Vec3(crate->GetCenterOfMass()).Mat3(crate->GetInertiaTensor()).Mat3(crate->GetInverseInertiaTensor());
    tail.Bool(false).Bool(false).Bool(true).Bool(false).Bool(false).Bool(false).Int(250).Bool(true);

    // After the object table and the trace models: the states, settings and the clip model's flag.
    const size_t start = bytes.size() - tail.bytes.size();
    ASSERT_GT(bytes.size(), head.bytes.size() + tail.bytes.size());
    EXPECT_EQ(std::vector<unsigned char>(bytes.end() - tail.bytes.size(), bytes.end()), tail.bytes);
    bool foundHead = false;
    for (size_t at = 0; at + head.bytes.size() <= start; at++) {
        foundHead |= std::equal(head.bytes.begin(), head.bytes.end(), bytes.begin() + at);
    }
    EXPECT_TRUE(foundHead);
}

TEST_F(PhysicsRigidBodyStateTest, RestoreOfANonFiniteSaveKeepsTheBody) {
    vxPhysics_RigidBody* crate = Crate(20, "crate", vxVec3(1, 2, 3));
    std::vector<unsigned char> bytes = SaveBytes(*crate, game.entities[20]);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Find the state by its first bytes: atRest -1 then 16.0.
    vxBytes marker;
    marker.Int(-1).Float(16.0f).Vec3(vxVec3(1, 2, 3));
    size_t at = 0;
    for (; at + marker.bytes.size() <= bytes.size(); at++) {
        if (std::equal(marker.bytes.begin(), marker.bytes.end(), bytes.begin() + at)) {
            break;
        }
    }
    ASSERT_LT(at, bytes.size());
    // The position's x after the int, float, vec3, mat3, vec6 and two vec3s.
    memcpy(&bytes[at + 4 + 4 + 12 + 36 + 24 + 24], &nan, 4);

    vxFile_Memory in("save", reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    vxClipModel::RestoreTraceModels(&restore);
    vxPhysics_RigidBody restored;
    restored.SetFriction(0.5f, 0.5f, 0.5f);
    game.warnings.clear();
    restored.Restore(&restore);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(restored.GetOrigin(), vxVec3(0, 0, 0));
    EXPECT_EQ(restored.GetLinearFriction(), 0.5f);
    EXPECT_EQ(restored.GetMass(), 1.0f);
    EXPECT_NE(restored.GetClipModel(), nullptr);
    restored.UnlinkClip();
    restore.DeleteObjects();
}

// A crate thrown across the room: saved after 20 frames, restored into a new body on the same
// entity and run on gives the bits of the run that was never interrupted.
TEST_F(PhysicsRigidBodyStateTest, SaveRestoreAndContinueGivesTheSameBits) {
    const int total = 90, saveAt = 20;
    auto start = [&](int number) {
        game.time = 1000;
        vxPhysics_RigidBody* body = Crate(number, "thrown", vxVec3(0, -200, 60));
        body->SetAxis(vxAngles(10, 20, 30).ToMat3());
        body->SetLinearVelocity(vxVec3(150, 40, 100));
        body->SetAngularVelocity(vxVec3(3, -2, 8));
        return body;
    };
    auto step = [&](vxPhysics_RigidBody* body) {
        game.time += 16;
        body->Evaluate(16, game.time);
    };

    vxPhysics_RigidBody* uninterrupted = start(30);
    for (int i = 0; i < total; i++) {
        step(uninterrupted);
    }
    const vxRigidBodyState expected = uninterrupted->GetState();
    Remove(30);

    vxPhysics_RigidBody* first = start(31);
    for (int i = 0; i < saveAt; i++) {
        step(first);
    }
    vxEntity* ent = game.entities[31];
    std::vector<unsigned char> bytes = SaveBytes(*first, ent);
    Detach(first);
    vxFile_Memory in("save", reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    vxClipModel::RestoreTraceModels(&restore);
    vxPhysics_RigidBody* restored = new vxPhysics_RigidBody;
    bodies.emplace_back(restored);
    restored->Restore(&restore);
    restored->SetSelf(ent);
    restored->LinkClip();
    ent->ReplacePhysicsObject(restored);
    for (int i = saveAt; i < total; i++) {
        step(restored);
    }
    const vxRigidBodyState& got = restored->GetState();
    EXPECT_EQ(memcmp(&got.integrated, &expected.integrated, sizeof(expected.integrated)), 0)
        << got.integrated.position.ToString(6) << " vs " << expected.integrated.position.ToString(6);
    EXPECT_EQ(got.atRest, expected.atRest);
    restore.DeleteObjects();
}

}  // namespace
