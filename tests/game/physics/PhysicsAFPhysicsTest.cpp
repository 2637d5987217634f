// The figure as a physics object: impulses and forces, moving it with its world-bound
// constraints, binding and pushes, the network snapshot with its sent body count, and the
// save record with its restore into a rebuilt figure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "core/math/Angles.h"
#include "core/math/Math.h"
#include "core/math/Rotation.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "tests/game/physics/PhysicsAFTestSupport.h"

namespace {

// A message and the storage it writes into, zeroed first so that the bytes can be compared
// exactly. The message works on this object's own array, so the object must stay in place for as
// long as the message is used. The largest payload measured here, 1064 bits, takes 133 of the 4096
// bytes.
struct vxSnapshotBuffer {
    byte buffer[4096];
    vxBitMsg msg;
    vxSnapshotBuffer() {
        memset(buffer, 0, sizeof(buffer));
        msg.Init(buffer, sizeof(buffer));
        msg.BeginWriting();
    }
};

// Builds the three-body test figure, turns a figure into a byte record and back, and flattens its
// motion state so that two runs can be compared bit for bit.
class PhysicsAFPhysicsTest : public PhysicsAFFigureTest {
protected:
    // Three bodies in a row: a hinge, a universal joint and, hooked, a world-bound ball-and-socket
    // joint, each with the given friction.
    void ThreeBodies(float friction = 0.0f, bool hooked = true) {
        // The sizes are half extents, so the boxes span x from -4 to 4, 4 to 12 and 12 to 20, and
        // the joints sit on the shared faces at 4 and 12. The tests rely on the order of adding:
        // bodies a, b, c are 0, 1, 2 and knee, waist, hook are constraints 0, 1, 2.
        vxAFBody* a = AddBox("a", vxVec3(0, 0, 40), vxVec3(4, 2, 2));
        vxAFBody* b = AddBox("b", vxVec3(8, 0, 40), vxVec3(4, 2, 2));
        vxAFBody* c = AddBox("c", vxVec3(16, 0, 40), vxVec3(4, 2, 2));
        vxAFConstraint_Hinge* hinge = new vxAFConstraint_Hinge(vxStr("knee"), b, a);
        hinge->SetAnchor(vxVec3(4, 0, 40));
        hinge->SetAxis(vxVec3(0, 1, 0));
        // Limit angles are full cone angles: 90 lets the hinge go 45 degrees to either side, and
        // the 60 of the universal joint below allows 30.
        hinge->SetLimit(vxVec3(1, 0, 0), vxVec3(1, 0, 0), 90);
        hinge->SetFriction(friction);
        af->AddConstraint(hinge);
        vxAFConstraint_UniversalJoint* universal = new vxAFConstraint_UniversalJoint(vxStr("waist"), c, b);
        universal->SetAnchor(vxVec3(12, 0, 40));
        universal->SetShafts(vxVec3(1, 0, 0), vxVec3(-1, 0, 0));
        universal->SetConeLimit(vxVec3(1, 0, 0), 60);
        universal->SetFriction(friction);
        af->AddConstraint(universal);
        // Without the hook nothing ties the figure to the world and it can fall.
        if (hooked) {
            AddBall("hook", a, nullptr, vxVec3(-4, 0, 40))->SetFriction(friction);
        }
    }

    // Returns just the bytes written, cut at the file position, from a 65536-byte scratch buffer.
    // The inner scope ends the save game object before the position is read, so whatever it may
    // still write on destruction is counted too.
    std::vector<unsigned char> SaveFigure(const vxPhysics_AF& figure) {
        std::vector<char> buffer(1 << 16);
        vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
        {
            vxSaveGame savefile(&out);
            figure.Save(&savefile);
        }
        return std::vector<unsigned char>(buffer.begin(), buffer.begin() + out.Tell());
    }

    // Returns the text of the error the restore raised, or an empty string when it went through,
    // so a test can check success and failure with the same call.
    std::string RestoreFigure(vxPhysics_AF& figure, const std::vector<unsigned char>& bytes) {
        vxFile_Memory in("save", reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
        vxRestoreGame restore(&in);
        return ErrorOf([&] { figure.Restore(&restore); });
    }

    // Gives 18 floats a body: each origin component followed by the matching axis row, then the
    // six velocity components. Three bodies make 54. Callers compare with memcmp, which is
    // stricter than float equality: 0.0 and -0.0 count as different.
    std::vector<float> StateBits() const {
        std::vector<float> bits;
        for (int i = 0; i < af->bodies.Num(); i++) {
            const vxAFBodyState& s = *af->bodies[i]->current;
            for (int k = 0; k < 3; k++) {
                bits.push_back(s.worldOrigin[k]);
                for (int j = 0; j < 3; j++) {
                    bits.push_back(s.worldAxis[k][j]);
                }
            }
            for (int k = 0; k < 6; k++) {
                bits.push_back(s.spatialVelocity[k]);
            }
        }
        return bits;
    }
};

// The threshold lies between 1000 and 2000. An ignored impulse must leave the velocity at zero and
// must also not wake the figure.
TEST_F(PhysicsAFPhysicsTest, ImpulsesBelowTheThresholdAndWithoutImpactAreIgnored) {
    vxAFBody* b = AddBox("a", vxVec3(0, 0, 40), vxVec3(2, 2, 2));
    const vxVec3 point = b->GetWorldOrigin();
    struct Case {
        const char* what;
        float length;
        bool noImpact;
        bool moves;
    } cases[] = {
        {"1000", 1000.0f, false, false},
        {"2000", 2000.0f, false, true},
        {"2000 without impact", 2000.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one body, so the velocity left by the 2000 case has to be cleared and
        // the figure put back to rest before the next impulse.
        b->current->spatialVelocity.Zero();
        af->noImpact = c.noImpact;
        af->PutToRest();
        af->ApplyImpulse(0, point, vxVec3(0, c.length, 0));
        if (c.noImpact) {
            af->AddForce(0, point, vxVec3(0, 0, 10.0f));
        }
        if (c.moves) {
            // The impulse acts at the body's origin, so the linear velocity is simply impulse
            // times inverse mass.
            EXPECT_FLOAT_EQ(b->GetLinearVelocity().y, c.length * b->invMass);
            EXPECT_FALSE(af->IsAtRest());
        } else {
            EXPECT_EQ(b->GetLinearVelocity(), vxVec3(0, 0, 0));
            EXPECT_EQ(b->current->externalForce[2], 0.0f);
            EXPECT_TRUE(af->IsAtRest());
        }
    }
    // noImpact is still set from the last case, and that alone makes the figure unpushable.
    EXPECT_FALSE(af->IsPushable());
    af->noImpact = false;
    EXPECT_TRUE(af->IsPushable());

    vxImpactInfo info;
    // Body 5 does not exist in this one-body figure: the answer is a zeroed inverse mass and
    // velocity rather than an error.
    af->GetImpactInfo(5, point, &info);
    EXPECT_EQ(info.invMass, 0.0f);
    EXPECT_EQ(info.velocity, vxVec3(0, 0, 0));
    af->GetImpactInfo(0, point + vxVec3(1, 0, 0), &info);
    EXPECT_EQ(info.invMass, b->invMass);
    // The position comes back relative to the body's origin, not in world space.
    EXPECT_EQ(info.position, vxVec3(1, 0, 0));
}

TEST_F(PhysicsAFPhysicsTest, TranslateMovesWorldBoundConstraintsUnlessLocked) {
    vxAFBody* b = AddBox("a", vxVec3(0, 0, 40), vxVec3(2, 2, 2));
    vxAFConstraint_BallAndSocketJoint* hook = AddBall("hook", b, nullptr, vxVec3(0, 0, 44));
    af->Translate(vxVec3(10, 0, 0));
    EXPECT_EQ(b->GetWorldOrigin(), vxVec3(10, 0, 40));
    EXPECT_EQ(hook->GetAnchor(), vxVec3(10, 0, 44));
    // Locking keeps the anchor at x = 10 while the body goes on to 20. The clip model has to
    // follow the body in either case.
    af->worldConstraintsLocked = true;
    af->Translate(vxVec3(10, 0, 0));
    EXPECT_EQ(b->GetWorldOrigin(), vxVec3(20, 0, 40));
    EXPECT_EQ(hook->GetAnchor(), vxVec3(10, 0, 44));
    EXPECT_EQ(b->GetClipModel()->GetOrigin(), vxVec3(20, 0, 40));

    af->worldConstraintsLocked = false;
    // The turn is about the figure's own origin, so the single body changes its axis and stays
    // where it is.
    af->SetAxis(vxAngles(0, 90, 0).ToMat3());
    EXPECT_TRUE(b->GetWorldAxis().Compare(vxAngles(0, 90, 0).ToMat3(), 1e-5f));
    EXPECT_TRUE(b->GetWorldOrigin().Compare(vxVec3(20, 0, 40), 1e-4f));

    vxTraceResult trace;
    // Lowers the body from 40 to 7. With a half height of 2 it has 5 units left to the floor, so a
    // sweep of 20 stops at 5 / 20 = 0.25 with the centre near 2.
    af->Translate(vxVec3(0, 0, -40 + 2 + 5));
    EXPECT_TRUE(af->ClipTranslation(trace, vxVec3(0, 0, -20), nullptr));
    EXPECT_NEAR(trace.fraction, 0.25f, 0.02f);
    EXPECT_NEAR(trace.endpos.z, 2.0f, 0.3f);
}

TEST_F(PhysicsAFPhysicsTest, ClipTranslationWithoutTraceModelsGoesAllTheWay) {
    vxAFBody* b = new vxAFBody();
    b->name = "rendered";
    // A clip model made without a trace model has nothing to sweep, so the move counts as
    // unblocked: the call returns false with fraction 1 and the full end position, here (1, 2,
    // -97).
    b->SetClipModel(new vxClipModel());
    b->current->worldOrigin.Set(1, 2, 3);
    af->AddBody(b);
    vxTraceResult trace;
    EXPECT_FALSE(af->ClipTranslation(trace, vxVec3(0, 0, -100), nullptr));
    EXPECT_EQ(trace.fraction, 1.0f);
    EXPECT_EQ(trace.endpos, b->GetWorldOrigin() + vxVec3(0, 0, -100));
}

TEST_F(PhysicsAFPhysicsTest, BindingMovesWorldConstraintsIntoMasterSpaceAndBack) {
    vxAFBody* b = AddBox("a", vxVec3(0, 0, 40), vxVec3(2, 2, 2));
    vxAFConstraint_BallAndSocketJoint* hook = AddBall("hook", b, nullptr, vxVec3(3, 4, 44));
    vxTestEntity* master = SpawnEntity(51, "crane");
    // The figure's entity answers with the position of its bind master.
    ent->bound = true;
    // The placement must be set before SetMaster, which builds the master body from it.
    ent->masterOrigin.Set(100, 0, 0);
    ent->masterAxis = vxAngles(0, 90, 0).ToMat3();
    af->SetMaster(master);
    ASSERT_NE(af->GetMasterBody(), nullptr);
    EXPECT_EQ(af->GetMasterBody()->GetWorldOrigin(), ent->masterOrigin);
    EXPECT_FALSE(af->IsPushable());
    // In master space, read back through the master body: the same world point.
    const vxVec3 local = hook->anchor2;
    EXPECT_TRUE((local * ent->masterAxis + ent->masterOrigin).Compare(vxVec3(3, 4, 44), 1e-4f));

    af->SetMaster(nullptr);
    EXPECT_EQ(af->GetMasterBody(), nullptr);
    EXPECT_TRUE(af->IsPushable());
    EXPECT_TRUE(hook->GetAnchor().Compare(vxVec3(3, 4, 44), 1e-4f));

    // A bound origin is in master space: (0, 0, 0) is the master's own origin.
    af->DeleteConstraint(0);
    af->SetMaster(master);
    af->SetOrigin(vxVec3(0, 0, 0));
    EXPECT_TRUE(b->GetWorldOrigin().Compare(vxVec3(100, 0, 0), 1e-4f));
    af->SetOrigin(vxVec3(10, 0, 0));
    // The master's yaw of 90 turns local x into world y: (10, 0, 0) becomes (0, 10, 0), added to
    // the master's (100, 0, 0).
    EXPECT_TRUE(b->GetWorldOrigin().Compare(vxVec3(100, 10, 0), 1e-4f));
}

TEST_F(PhysicsAFPhysicsTest, PushedVelocityFromTheFirstBodysMove) {
    AddBox("a", vxVec3(0, 0, 40), vxVec3(2, 2, 2));
    // The pushed velocity is measured from the saved state to the current one, so the save has to
    // come before the move: 1.6 units in 16 ms give 100 units a second. The move has no turn,
    // hence no angular part.
    af->SaveState();
    af->Translate(vxVec3(1.6f, 0, 0));
    af->SetPushed(16);
    EXPECT_TRUE(af->GetPushedLinearVelocity().Compare(vxVec3(100, 0, 0), 1e-3f));
    EXPECT_EQ(af->GetPushedAngularVelocity(), vxVec3(0, 0, 0));
    af->RestoreState();
    EXPECT_EQ(af->GetOrigin(0), vxVec3(0, 0, 40));
}

TEST_F(PhysicsAFPhysicsTest, SnapshotCarriesItsPayloadAndReadsTheSentCount) {
    ThreeBodies();
    // Component 2 of the spatial velocity is linear z, which the reader checks below. Activating
    // the figure makes the awake state something the snapshot has to carry across.
    af->bodies[1]->current->spatialVelocity[2] = 3.5f;
    af->Activate();
    vxSnapshotBuffer payload, delta;
    vxBitMsgDelta writer;
    writer.InitWriting(nullptr, &payload.msg, &delta.msg);
    af->WriteToSnapshot(writer);
    // The figure's state takes 96 bits for three 32-bit fields and 96 for six packed velocities,
    // the body count 8. Each body adds 192 bits of raw floats and 96 of packed velocities: 200 + 3
    // * 288 = 1064.
    EXPECT_EQ(payload.msg.GetNumBitsWritten(), 32 * 3 + 6 * 16 + 8 + 3 * (6 * 32 + 6 * 16));
    EXPECT_EQ(payload.msg.GetNumBitsWritten(), 1064);
    // A marker after the figure shows where a reader stopped.
    delta.msg.WriteBits(0x5a, 8);

    struct Case {
        const char* what;
        int bodies;  // of the reading figure
    } cases[] = {{"same figure", 3}, {"fewer bodies", 2}, {"more bodies", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxPhysics_AF reader;
        for (int i = 0; i < c.bodies; i++) {
            reader.AddBody(Box(("r" + std::to_string(i)).c_str(), vxVec3(0, 0, 0), vxVec3(1, 1, 1)));
        }
        // Rewinds the message, so all the cases read the same written bits.
        delta.msg.BeginReading();
        vxBitMsgDelta in;
        in.InitReading(nullptr, nullptr, &delta.msg);
        reader.ReadFromSnapshot(in);
        EXPECT_EQ(delta.msg.ReadBits(8), 0x5a);
        const int shared = std::min(c.bodies, 3);
        for (int i = 0; i < shared; i++) {
            EXPECT_EQ(reader.GetOrigin(i), af->GetOrigin(i));
            // Origins travel as raw floats and match exactly. The axis is sent as three floats
            // instead of nine and rebuilt, so it gets a tolerance.
            EXPECT_TRUE(reader.GetAxis(i).Compare(af->GetAxis(i), 1e-5f));
        }
        if (c.bodies > 1) {
            EXPECT_EQ(reader.GetLinearVelocity(1).z, 3.5f);
        }
        if (c.bodies == 4) {
            EXPECT_EQ(reader.GetOrigin(3), vxVec3(0, 0, 0));
        }
        EXPECT_FALSE(reader.IsAtRest());
    }
}

// The payload of a one-body figure, bit for bit: the state, the count and the body record,
// floats raw and velocities packed (zero packs to 0x7801), least significant bits first.
TEST_F(PhysicsAFPhysicsTest, SnapshotPayloadBytes) {
    AddBox("a", vxVec3(1, 2, 3), vxVec3(2, 2, 2));
    vxSnapshotBuffer payload, delta;
    vxBitMsgDelta writer;
    writer.InitWriting(nullptr, &payload.msg, &delta.msg);
    af->WriteToSnapshot(writer);
    vxBytes expected;
    // The rest time of a figure that is not at rest, -1, comes first, then the two other state
    // floats.
    expected.Int(-1).Float(0).Float(0);
    for (int i = 0; i < 6; i++) {
        expected.bytes.push_back(0x01);
        expected.bytes.push_back(0x78);
    }
    expected.bytes.push_back(1);
    // The second vector is the rotation, zero for an unturned body. With it the payload is 12 + 12
    // + 1 + 24 + 12 = 61 bytes.
    expected.Vec3(vxVec3(1, 2, 3)).Vec3(vxVec3(0, 0, 0));
    for (int i = 0; i < 6; i++) {
        expected.bytes.push_back(0x01);
        expected.bytes.push_back(0x78);
    }
    ASSERT_EQ(payload.msg.GetSize(), static_cast<int>(expected.bytes.size()));
    EXPECT_EQ(std::vector<unsigned char>(payload.buffer, payload.buffer + payload.msg.GetSize()), expected.bytes);
}

TEST_F(PhysicsAFPhysicsTest, NonFiniteSnapshotValuesKeepThePreviousStateWithOneWarning) {
    AddBox("a", vxVec3(0, 0, 40), vxVec3(2, 2, 2));
    // One bad value goes into the body record and one into the figure's state, so both are
    // checked, yet the read may warn only once.
    af->bodies[0]->current->worldOrigin.x = std::numeric_limits<float>::infinity();
    af->current.noMoveElapsed = std::numeric_limits<float>::quiet_NaN();
    vxSnapshotBuffer delta;
    vxBitMsgDelta writer;
    writer.InitWriting(nullptr, nullptr, &delta.msg);
    af->WriteToSnapshot(writer);

    vxPhysics_AF reader;
    // The warning names the figure's entity, so the reader needs one.
    reader.SetSelf(ent);
    reader.AddBody(Box("r", vxVec3(5, 6, 7), vxVec3(1, 1, 1)));
    delta.msg.BeginReading();
    vxBitMsgDelta in;
    in.InitReading(nullptr, nullptr, &delta.msg);
    game.warnings.clear();
    reader.ReadFromSnapshot(in);
    // The reader's own values survive: its origin (5, 6, 7) and its zero elapsed time.
    EXPECT_EQ(reader.GetOrigin(0), vxVec3(5, 6, 7));
    EXPECT_EQ(reader.GetCurrentState().noMoveElapsed, 0.0f);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "vxPhysics_AF::ReadFromSnapshot: invalid state for entity 'ragdoll_1'");
}

TEST_F(PhysicsAFPhysicsTest, SaveHoldsTheStatesCountsAndFlagsInOrder) {
    ThreeBodies();
    af->noImpact = true;
    af->forcePushable = true;
    const std::vector<unsigned char> bytes = SaveFigure(*af);
    vxBytes head;
    head.Int(-2);  // the record's version
    for (int s = 0; s < 2; s++) {
        // Two states follow the version in the same layout, 40 bytes each. The fourth field, 16,
        // is not part of the snapshot payload. With the version and the body count the compared
        // head is 88 bytes.
        head.Int(-1).Float(0).Float(0).Float(16);
        for (int i = 0; i < 6; i++) {
            head.Float(0);
        }
    }
    head.Int(3);
    ASSERT_GT(bytes.size(), head.bytes.size());
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + head.bytes.size()), head.bytes);
    // enableCollision, selfCollision, comeToRest, linearTime, noImpact, locked, forcePushable.
    const std::vector<unsigned char> tail = {1, 1, 1, 1, 1, 0, 1};
    // The flags close the record, one byte each. The lone 0 marks the place of the lock flag
    // between the two flags set above.
    EXPECT_EQ(std::vector<unsigned char>(bytes.end() - 7, bytes.end()), tail);
}

TEST_F(PhysicsAFPhysicsTest, RestoreIntoTheRebuiltFigureStepsLikeTheUninterruptedOne) {
    ThreeBodies();
    // Keeps the figure from coming to rest, so the steps after the save go on moving it. The
    // rebuilt figure is not given this setting again: it comes back with the record's flags.
    af->comeToRest = false;
    Wake();
    Run(20);
    const std::vector<unsigned char> bytes = SaveFigure(*af);
    // The game clock is not part of the figure's record, so the test keeps it and sets it back
    // before the second run.
    const int savedTime = game.time;
    Run(20);
    const std::vector<float> uninterrupted = StateBits();

    NewFigure();
    ThreeBodies();
    ASSERT_EQ(RestoreFigure(*af, bytes), "");
    // As saved: the restore built the trees the saved figure had, so the record stays the same.
    EXPECT_FALSE(af->changedAF);
    EXPECT_EQ(SaveFigure(*af), bytes);
    game.time = savedTime;
    Run(20);
    const std::vector<float> restored = StateBits();
    ASSERT_EQ(restored.size(), uninterrupted.size());
    EXPECT_EQ(memcmp(restored.data(), uninterrupted.data(), restored.size() * sizeof(float)), 0);
}

// A death's ragdoll: frictional joints, a slow-motion start and dented friction, falling onto
// the floor; saved a few steps after it starts, restored and stepped as the uninterrupted one.
TEST_F(PhysicsAFPhysicsTest, AFrictionalFigureSavedJustAfterItStartsGoesOnAsTheUninterruptedOne) {
    // The saves fall at different stages because each stage carries different state into the next
    // step: free fall has no floor contacts, the later ones may.
    struct Case {
        const char* what;
        int before;
    } cases[] = {{"in flight", 3}, {"landing", 18}, {"on the floor", 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewFigure();
        ThreeBodies(0.5f, false);
        af->selfCollision = true;
        const float now = game.time * 0.001f;
        // The ramp and the dents are given as absolute times in seconds. The ramp began 1.6 s ago
        // and ends in 0.8 s, so the figure starts two thirds of the way through it.
        af->SetTimeScaleRamp(now - 1.6f, now + 0.8f);
        af->SetJointFrictionDent(0.1f, now + 0.2f, now + 1.2f);
        af->SetContactFrictionDent(0.1f, now + 1.0f, now + 2.0f);
        Wake();
        Run(c.before);
        const std::vector<unsigned char> bytes = SaveFigure(*af);
        const int savedTime = game.time;
        Run(60);
        const std::vector<float> uninterrupted = StateBits();
        // It fell onto the floor: the contacts and their friction took part.
        ASSERT_LT(af->bodies[0]->GetWorldOrigin().z, 4.0f);

        NewFigure();
        ThreeBodies(0.5f, false);
        // The ramp and the friction dents are deliberately not set on the new figure, so they have
        // to come out of the record for the runs to match.
        ASSERT_EQ(RestoreFigure(*af, bytes), "");
        // Those times are absolute, so the clock must be back at the save for them to apply at the
        // same steps.
        game.time = savedTime;
        Run(60);
        const std::vector<float> restored = StateBits();
        ASSERT_EQ(restored.size(), uninterrupted.size());
        EXPECT_EQ(memcmp(restored.data(), uninterrupted.data(), restored.size() * sizeof(float)), 0);
    }
}

TEST_F(PhysicsAFPhysicsTest, RestoreIntoAChangedFigureIsAnError) {
    ThreeBodies();
    const std::vector<unsigned char> bytes = SaveFigure(*af);
    struct Case {
        const char* what;
        // Runs on the figure rebuilt for its case: the lambdas look up af when called, not when
        // the table is made.
        std::function<void()> change;
        const char* error;
    } cases[] = {
        {"a body less", [&] { af->DeleteBody(2); },
         "vxPhysics_AF::Restore: entity 'ragdoll_1' has 2 bodies, the save holds 3"},
        {"a constraint less", [&] { af->DeleteConstraint(2); },
         "vxPhysics_AF::Restore: entity 'ragdoll_1' has 2 constraints, the save holds 3"},
        {"another kind",
         [&] {
             // Replaces the universal joint by a ball-and-socket joint with the same name, bodies
             // and index, so the counts agree and only the type differs. Inserting into the list
             // directly keeps index 1, and the joint must then be given its figure by hand.
             af->DeleteConstraint(1);
             vxAFConstraint_BallAndSocketJoint* j =
                 new vxAFConstraint_BallAndSocketJoint(vxStr("waist"), af->bodies[2], af->bodies[1]);
             af->constraints.Insert(j, 1);
             j->SetPhysics(af.get());
         },
         "vxAFConstraint::Restore: entity 'ragdoll_1' constraint 'waist' is of type 2, the save holds type 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewFigure();
        ThreeBodies();
        c.change();
        // The streamed restore runs only when the check fails, to show the text that was raised.
        EXPECT_NE(RestoreFigure(*af, bytes).find(c.error), std::string::npos) << RestoreFigure(*af, bytes);
    }
    // A record of the earlier form, without multipliers, opens with the rest time: refused.
    NewFigure();
    ThreeBodies();
    // Dropping the 4-byte version leaves the first state's -1 in front. The restore reads it as
    // the version and names it in the error.
    const std::vector<unsigned char> earlier(bytes.begin() + 4, bytes.end());
    EXPECT_EQ(RestoreFigure(*af, earlier),
              "vxPhysics_AF::Restore: entity 'ragdoll_1' has a figure record of another version (-1, this build reads "
              "-2)");
}

}  // namespace
