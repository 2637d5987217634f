// The parametric physics' snapshot and save game: the bits and bytes in their order, a reader
// that evaluates what the writer does, damaged input kept out, and a restored run that goes on
// with the bits of an uninterrupted one.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "core/lib/BitMsgDelta.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics_Parametric.h"
#include "tests/game/physics/PhysicsTestSupport.h"

namespace {

// A bit message that writes into storage of its own. The largest snapshot written here is a few
// hundred bytes: 42 delta values at 33 bits each are 1386 bits, about 174 bytes, so 1024 leave
// ample room.
struct vxMsg {
    byte buffer[1024];
    vxBitMsg msg;
    vxMsg() {
        // Cleared before writing, so the unused bits of a last partial byte hold no stack
        // leftovers when two messages are compared by their bytes.
        memset(buffer, 0, sizeof(buffer));
        msg.Init(buffer, sizeof(buffer));
        msg.BeginWriting();
    }
    std::vector<unsigned char> Bytes() const { return std::vector<unsigned char>(buffer, buffer + msg.GetSize()); }
};

// The float's pattern as the int that WriteBits takes. Comparing patterns also tells 0 from -0,
// which == does not.
int Bits(float f) {
    int b;
    memcpy(&b, &f, 4);
    return b;
}

// A value sent as a delta to 0 without a base: one bit for 0, else a bit and the pattern.
void ExpectDeltaToZero(vxBitMsg& msg, float f) {
    // The pattern is tested and not the value: -0.0f equals 0 but has its sign bit set, so it
    // counts as a change and takes 33 bits.
    if (Bits(f) == 0) {
        msg.WriteBits(0, 1);
    } else {
        msg.WriteBits(1, 1);
        msg.WriteBits(Bits(f), 32);
    }
}

// Appends pitch, yaw and roll in that order and returns the buffer, so further values can be
// chained to the call.
vxBytes& Angles(vxBytes& b, const vxAngles& a) { return b.Vec3(vxVec3(a.pitch, a.yaw, a.roll)); }

// Gives each test a loaded room, a clock at 1600 and one entity named platform that every mover of
// the test shares as its self.
class PhysicsParametricSaveTest : public PhysicsTest {
protected:
    PhysicsParametricSaveTest() {
        LoadMap("maps/physics/room.map");
        // Set before a mover exists: a mover that was never evaluated carries this time, and
        // StateRecordBytes expects 1600 as its first value.
        game.time = 1600;
        ent = SpawnEntity(21, "platform");
    }

    // The fixture keeps ownership; the raw pointer is good until the test ends and must not be
    // deleted by the caller.
    vxPhysics_Parametric* NewMover() {
        vxPhysics_Parametric* m = new vxPhysics_Parametric;
        m->SetSelf(ent);
        movers.emplace_back(m);
        return m;
    }

    // An accelerating move with shrunk phases, a turning extrapolation.
    void SetUpMotions(vxPhysics_Parametric* m) {
        // Both phases ask for 300 of a duration of only 400, so they are scaled by 400 / 600 to
        // 200 each and no linear part is left. The tests below expect 200 wherever these phases
        // are read.
        m->SetLinearInterpolation(1600, 300, 300, 400, vxVec3(1, 2, 3), vxVec3(101, -2, 33));
        // The arguments run base, speed, base speed. The snapshot keeps that order, the save game
        // puts the base speed before the speed.
        m->SetAngularExtrapolation(EXTRAP_ACCEL_SINE, 1600, 800, vxAngles(0, 10, 0), vxAngles(5, 45, 0),
                                   vxAngles(0, 0, 2));
    }

    // The whole save of a mover as bytes. The save game object is gone before the length is taken,
    // so whatever it writes up to its end is counted.
    std::vector<unsigned char> SaveBytes(const vxPhysics_Parametric& m) {
        std::vector<char> buffer(1 << 14);
        vxFile_Memory out("save", buffer.data(), 1 << 14);
        {
            vxSaveGame savefile(&out);
            m.Save(&savefile);
        }
        return std::vector<unsigned char>(buffer.begin(), buffer.begin() + out.Tell());
    }

    // The two state records the save game begins with: the current state, then the saved one.
    void SplitStateRecords(const vxPhysics_Parametric& m, std::vector<unsigned char>& current,
                           std::vector<unsigned char>& saved) {
        // The size of one record is measured by writing the current state alone; the mover's full
        // save is then cut at that size and at twice that size. This holds because both records
        // have the same layout and length.
        std::vector<char> buffer(4096);
        vxFile_Memory out("save", buffer.data(), 4096);
        {
            vxSaveGame savefile(&out);
            WriteParametricState(&savefile, m.GetState());
        }
        const size_t size = static_cast<size_t>(out.Tell());
        const std::vector<unsigned char> bytes = SaveBytes(m);
        // A failed assertion leaves only this helper; the caller goes on with its two vectors
        // unchanged.
        ASSERT_GE(bytes.size(), 2 * size);
        current.assign(bytes.begin(), bytes.begin() + size);
        saved.assign(bytes.begin() + size, bytes.begin() + 2 * size);
    }

    void Restore(vxPhysics_Parametric& m, const std::vector<unsigned char>& bytes) {
        vxFile_Memory in("save", reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
        vxRestoreGame restore(&in);
        m.Restore(&restore);
    }

    vxTestEntity* ent;
    std::vector<std::unique_ptr<vxPhysics_Parametric>> movers;
};

}  // namespace

TEST_F(PhysicsParametricSaveTest, SnapshotBitsWithoutABase) {
    // At rest where it was made: local equals world, every motion value 0.
    vxPhysics_Parametric* m = NewMover();
    vxMsg still;
    vxBitMsgDelta writer;
    writer.InitWriting(nullptr, nullptr, &still.msg);
    m->WriteToSnapshot(writer);
    // Time, a second integer, origin and angles take 8 * 32 = 256 bits, the six local values one
    // bit each, the two extrapolation types 8 each. The 42 are the values of two extrapolations
    // (11 each) and two interpolations (10 each), all 0 and so one bit each: 320 bits in all.
    EXPECT_EQ(still.msg.GetNumBitsWritten(), 8 * 32 + 6 + 2 * 8 + 42);

    // Every row in its place: speed before base speed, the interpolations' durations.
    SetUpMotions(m);
    // Setting the extrapolation does not clear the linear interpolation from SetUpMotions; both
    // are expected in the message below.
    m->SetLinearExtrapolation(EXTRAP_DECEL_LINEAR, 1700, 500, vxVec3(4, 5, 6), vxVec3(7, 8, 9), vxVec3(-1, -2, -3));
    game.time = 1800;
    m->Evaluate(16, 1800);
    vxMsg moving;
    writer.InitWriting(nullptr, nullptr, &moving.msg);
    m->WriteToSnapshot(writer);

    // Origin and angles are taken from the mover itself, since Evaluate computed them. The test
    // pins where they stand in the message, not how the motion is worked out.
    const vxParametricState& s = m->GetState();
    vxMsg expected;
    vxBitMsg& e = expected.msg;
    e.WriteBits(1800, 32);
    e.WriteBits(-1, 32);
    for (int i = 0; i < 3; i++) {
        e.WriteBits(Bits(s.origin[i]), 32);
    }
    for (int i = 0; i < 3; i++) {
        e.WriteBits(Bits(s.angles[i]), 32);
    }
    for (int i = 0; i < 6; i++) {
        e.WriteBits(0, 1);  // local equals world
    }
    e.WriteBits(EXTRAP_DECEL_LINEAR, 8);
    // Start time, duration, base, speed, base speed. All three vectors differ, so two swapped rows
    // would change the bytes.
    for (float f : {1700.0f, 500.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, -1.0f, -2.0f, -3.0f}) {
        ExpectDeltaToZero(e, f);
    }
    e.WriteBits(EXTRAP_ACCEL_SINE, 8);
    for (float f : {1600.0f, 800.0f, 0.0f, 10.0f, 0.0f, 5.0f, 45.0f, 0.0f, 0.0f, 0.0f, 2.0f}) {
        ExpectDeltaToZero(e, f);
    }
    // Start time, acceleration, deceleration, duration, then start and end value. The phases
    // travel as the shrunk 200, not as the 300 that was asked for.
    for (float f : {1600.0f, 200.0f, 200.0f, 400.0f, 1.0f, 2.0f, 3.0f, 101.0f, -2.0f, 33.0f}) {
        ExpectDeltaToZero(e, f);
    }
    // The angular interpolation was never set: four times and two angle triples, all 0.
    for (int i = 0; i < 10; i++) {
        ExpectDeltaToZero(e, 0.0f);
    }
    // The bit count is compared as well as the bytes, because the message ends in ten zero bits
    // and a missing one could hide in the padding of the last byte.
    EXPECT_EQ(moving.msg.GetNumBitsWritten(), e.GetNumBitsWritten());
    EXPECT_EQ(moving.Bytes(), expected.Bytes());
}

// The client sets the motions up again and evaluates what the server does.
TEST_F(PhysicsParametricSaveTest, AClientEvaluatesTheServersPositions) {
    vxPhysics_Parametric* server = NewMover();
    SetUpMotions(server);
    game.time = 1700;
    server->Evaluate(16, 1700);
    vxMsg base, delta;
    vxBitMsgDelta writer;
    // No old base is given, so the delta holds everything and the client can read it without a
    // base as well.
    writer.InitWriting(nullptr, &base.msg, &delta.msg);
    server->WriteToSnapshot(writer);

    vxPhysics_Parametric* client = NewMover();
    // Attached before the snapshot is read, so the check below can see that reading moves the clip
    // model along with the origin.
    client->SetClipModel(new vxClipModel(BoxTrm(vxVec3(-4, -4, -4), vxVec3(4, 4, 4))), 1.0f);
    delta.msg.BeginReading();
    vxBitMsgDelta reader;
    reader.InitReading(nullptr, nullptr, &delta.msg);
    client->ReadFromSnapshot(reader);
    EXPECT_EQ(client->GetOrigin(), server->GetOrigin());
    EXPECT_EQ(client->GetClipModel()->GetOrigin(), server->GetOrigin());
    // The client gets phases that are already shrunk. 200 + 200 fits the duration of 400, so
    // setting the motion up again must leave them alone.
    EXPECT_EQ(client->GetState().linearMove.accelTime, 200.0f);
    // The move ends at 2000 and the turn at 2400, so the frames cover both motions running, the
    // turn alone, and the rest after both.
    for (int t = 1716; t <= 2500; t += 16) {
        server->Evaluate(16, t);
        client->Evaluate(16, t);
        ASSERT_EQ(client->GetOrigin(), server->GetOrigin()) << t;
        ASSERT_EQ(client->GetAxis(), server->GetAxis()) << t;
    }
}

TEST_F(PhysicsParametricSaveTest, ANonFiniteSnapshotKeepsTheState) {
    vxPhysics_Parametric* sender = NewMover();
    sender->SetLinearExtrapolation(EXTRAP_LINEAR, 0, 100, vxVec3(0, 0, 0),
                                   vxVec3(std::numeric_limits<float>::infinity(), 0, 0), vxVec3(0, 0, 0));
    vxMsg delta;
    vxBitMsgDelta writer;
    writer.InitWriting(nullptr, nullptr, &delta.msg);
    sender->WriteToSnapshot(writer);

    vxPhysics_Parametric* receiver = NewMover();
    // An origin that the sender does not have, so a state taken over even in part would show.
    receiver->SetOrigin(vxVec3(5, 5, 5));
    delta.msg.BeginReading();
    vxBitMsgDelta reader;
    reader.InitReading(nullptr, nullptr, &delta.msg);
    // Drops warnings from the setup, so the single one counted below belongs to the read.
    game.warnings.clear();
    receiver->ReadFromSnapshot(reader);
    EXPECT_EQ(receiver->GetOrigin(), vxVec3(5, 5, 5));
    EXPECT_EQ(receiver->GetState().linearMotion.speed, vxVec3(0, 0, 0));
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_NE(game.warnings[0].find("'platform'"), std::string::npos);
    // Stopping at the bad value would leave the read position in the middle of this mover's data,
    // and whatever is read next from a message would start at the wrong bit.
    EXPECT_EQ(delta.msg.GetReadCount(), delta.msg.GetSize());  // every value was read all the same
}

TEST_F(PhysicsParametricSaveTest, StateRecordBytes) {
    vxPhysics_Parametric* m = NewMover();
    SetUpMotions(m);
    m->SetLinearExtrapolation(EXTRAP_LINEAR, 1650, 100, vxVec3(4, 5, 6), vxVec3(7, 8, 9), vxVec3(-1, -2, -3));
    // A straight path of 100 units from 2000 to 3000, so the path distance should start at 2000
    // and last 1000.
    vxCurve_CatmullRomSpline<vxVec3>* path = new vxCurve_CatmullRomSpline<vxVec3>;
    path->AddValue(2000, vxVec3(0, 0, 0));
    path->AddValue(3000, vxVec3(100, 0, 0));
    m->SetSpline(path, 100, 300, true);
    const vxParametricState& s = m->GetState();

    std::vector<char> buffer(4096);
    vxFile_Memory out("save", buffer.data(), 4096);
    {
        vxSaveGame savefile(&out);
        WriteParametricState(&savefile, s);
    }
    vxBytes b;
    b.Int(1600).Int(-1).Bool(true).Vec3(s.origin);
    Angles(b, s.angles).Mat3(s.axis).Vec3(s.localOrigin);
    Angles(b, s.localAngles);
    // The same extrapolation as in a snapshot, but here the base speed (-1, -2, -3) comes before
    // the speed (7, 8, 9).
    b.Int(EXTRAP_LINEAR).Float(1650).Float(100).Vec3(vxVec3(4, 5, 6)).Vec3(vxVec3(-1, -2, -3)).Vec3(vxVec3(7, 8, 9));
    b.Int(EXTRAP_ACCEL_SINE).Float(1600).Float(800);
    Angles(b, vxAngles(0, 10, 0));
    Angles(b, vxAngles(0, 0, 2));  // base speed before speed
    Angles(b, vxAngles(5, 45, 0));
    b.Float(1600).Float(200).Float(200).Float(400).Vec3(vxVec3(1, 2, 3)).Vec3(vxVec3(101, -2, 33));
    b.Float(0).Float(0).Float(0).Float(0);
    Angles(b, vxAngles(0, 0, 0));
    Angles(b, vxAngles(0, 0, 0));
    // The path distance: its duration before its deceleration.
    b.Float(2000).Float(100).Float(1000).Float(300).Float(0).Float(s.pathDistance.endValue);
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + out.Tell()), b.bytes);
    // The length is measured numerically along the curve, so it is held to 100 only within a
    // tolerance; the byte comparison above uses the measured value itself.
    EXPECT_NEAR(s.pathDistance.endValue, 100, 1e-3f);
}

// Each frame saves the state before it moves. Whatever changed the motions since the frame
// before, the saved record is then the current one byte for byte, and so after a restore.
TEST_F(PhysicsParametricSaveTest, TheFramesSavedStateIsTheWholeCurrentState) {
    // One mover supplies both the save and the snapshot that the "restore" and "snapshot" cases
    // feed to others. Its motions differ from those of SetUpMotions, so taking them over is a real
    // change.
    vxPhysics_Parametric* donor = NewMover();
    donor->SetLinearExtrapolation(EXTRAP_LINEAR, 1500, 900, vxVec3(9, 8, 7), vxVec3(1, 1, 1), vxVec3(0, 0, 2));
    donor->SetAngularInterpolation(1500, 100, 100, 700, vxAngles(0, 0, 0), vxAngles(20, 30, 40));
    donor->Evaluate(16, 1616);
    const std::vector<unsigned char> donorSave = SaveBytes(*donor);
    vxMsg base, delta;
    vxBitMsgDelta writer;
    writer.InitWriting(nullptr, &base.msg, &delta.msg);
    donor->WriteToSnapshot(writer);

    // A way to change a mover between two frames, and the name that a failure reports.
    struct vxWriterCase {
        const char* name;
        std::function<void(vxPhysics_Parametric&)> change;
    };
    const vxWriterCase cases[] = {
        {"nothing", [](vxPhysics_Parametric&) {}},
        {"linear extrapolation",
         [](vxPhysics_Parametric& m) {
             m.SetLinearExtrapolation(EXTRAP_LINEAR, 1640, 100, vxVec3(1, 1, 1), vxVec3(3, 0, 0), vxVec3(0, 0, 0));
         }},
        {"angular extrapolation",
         [](vxPhysics_Parametric& m) {
             m.SetAngularExtrapolation(EXTRAP_LINEAR, 1640, 100, vxAngles(0, 5, 0), vxAngles(0, 9, 0),
                                       vxAngles(0, 0, 0));
         }},
        {"linear interpolation",
         [](vxPhysics_Parametric& m) {
             m.SetLinearInterpolation(1640, 50, 50, 300, vxVec3(0, 0, 0), vxVec3(0, 50, 0));
         }},
        {"angular interpolation",
         [](vxPhysics_Parametric& m) {
             m.SetAngularInterpolation(1640, 50, 50, 300, vxAngles(0, 0, 0), vxAngles(0, 90, 0));
         }},
        {"spline",
         [](vxPhysics_Parametric& m) {
             vxCurve_CatmullRomSpline<vxVec3>* path = new vxCurve_CatmullRomSpline<vxVec3>;
             path->AddValue(1640, vxVec3(0, 0, 0));
             path->AddValue(2640, vxVec3(100, 0, 0));
             m.SetSpline(path, 100, 100, true);
         }},
        {"update time", [](vxPhysics_Parametric& m) { m.UpdateTime(1700); }},
        {"origin", [](vxPhysics_Parametric& m) { m.SetOrigin(vxVec3(5, 6, 7)); }},
        {"axis", [](vxPhysics_Parametric& m) { m.SetAxis(vxAngles(0, 30, 0).ToMat3()); }},
        {"linear velocity", [](vxPhysics_Parametric& m) { m.SetLinearVelocity(vxVec3(0, 0, 40)); }},
        {"angular velocity", [](vxPhysics_Parametric& m) { m.SetAngularVelocity(vxVec3(0, 0, 1)); }},
        {"bind and unbind",
         [this](vxPhysics_Parametric& m) {
             // The test entity serves as the mover's self and as its master at once.
             ent->bound = true;
             ent->masterOrigin = vxVec3(100, 0, 0);
             m.SetMaster(ent, true);
             ent->bound = false;
             m.SetMaster(nullptr);
         }},
        {"bind",
         [this](vxPhysics_Parametric& m) {
             ent->bound = true;
             ent->masterOrigin = vxVec3(50, 0, 0);
             m.SetMaster(ent, true);
             // The entity is shared by all cases, so bound is put back before the next one. The
             // remaining frames of this case run with it false too, while the mover keeps its
             // master.
             ent->bound = false;
         }},
        {"restore", [this, &donorSave](vxPhysics_Parametric& m) { Restore(m, donorSave); }},
        {"snapshot",
         [&delta](vxPhysics_Parametric& m) {
             // Starts the message from the beginning again before it is read.
             delta.msg.BeginReading();
             vxBitMsgDelta reader;
             reader.InitReading(nullptr, nullptr, &delta.msg);
             m.ReadFromSnapshot(reader);
         }},
        {"restored state", [](vxPhysics_Parametric& m) { m.RestoreState(); }},
    };
    for (const vxWriterCase& c : cases) {
        vxPhysics_Parametric* m = NewMover();
        SetUpMotions(m);
        // Two ordinary frames come first, so at the change the saved record still holds the old
        // motions. A SaveState that copied only part of the state would leave some of them behind.
        m->SaveState();
        m->Evaluate(16, 1616);
        m->SaveState();
        m->Evaluate(16, 1632);
        c.change(*m);
        std::vector<unsigned char> current, saved;
        // Saving comes before Evaluate, so the records are compared while they should be equal.
        // After the last pass the current state is at 1680 and the saved one at 1664.
        for (int t = 1648; t <= 1680; t += 16) {
            m->SaveState();
            SplitStateRecords(*m, current, saved);
            EXPECT_EQ(saved, current) << c.name << " at " << t;
            m->Evaluate(16, t);
        }
        // A blocked frame takes the saved state back whole.
        SplitStateRecords(*m, current, saved);
        const std::vector<unsigned char> before = saved;
        m->RestoreState();
        SplitStateRecords(*m, current, saved);
        EXPECT_EQ(current, before) << c.name;
        // Restoring copies the saved state and does not use it up, so a second restore would give
        // the same result.
        EXPECT_EQ(saved, before) << c.name;
    }
}

TEST_F(PhysicsParametricSaveTest, ThePathDistanceReadsBackInItsOrder) {
    vxPhysics_Parametric* m = NewMover();
    // A copy and not a reference, since the patched record is read back into it below.
    vxParametricState s = m->GetState();
    std::vector<char> buffer(4096);
    vxFile_Memory out("save", buffer.data(), 4096);
    {
        vxSaveGame savefile(&out);
        WriteParametricState(&savefile, s);
    }
    // Patch the path distance's four times: start 0, acceleration 100, duration 1000, deceleration 200.
    const int at = out.Tell() - 24;
    // The record ends with the path distance: six floats, 24 bytes. The 16 bytes written here
    // replace its four times and leave the start and end value behind them as they were.
    vxBytes times;
    times.Float(0).Float(100).Float(1000).Float(200);
    memcpy(buffer.data() + at, times.bytes.data(), times.bytes.size());
    // The const pointer opens the buffer for reading; the length is what was written, not the
    // buffer's full size.
    vxFile_Memory in("save", static_cast<const char*>(buffer.data()), out.Tell());
    vxRestoreGame restore(&in);
    ReadParametricState(&restore, s);
    EXPECT_EQ(s.pathDistance.accelTime, 100.0f);
    EXPECT_EQ(s.pathDistance.decelTime, 200.0f);
    // 1000 - 100 - 200 = 700. With duration and deceleration swapped it would be 200 - 100 - 1000,
    // so this value catches a wrong reading order.
    EXPECT_EQ(s.pathDistance.linearTime, 700.0f);
}

// Save, restore and go on: the bits of the run that never stopped.
TEST_F(PhysicsParametricSaveTest, ARestoredMoverGoesOnWithTheSameBits) {
    vxPhysics_Parametric* original = NewMover();
    SetUpMotions(original);
    original->SetClipModel(new vxClipModel(BoxTrm(vxVec3(-4, -4, -4), vxVec3(4, 4, 4))), 1.0f);
    for (int t = 1616; t <= 1760; t += 16) {
        original->Evaluate(16, t);
    }
    // The saved state is taken at 1760 and the current one moves on to 1776, so the two records in
    // the file differ and a mix-up would show.
    original->SaveState();
    original->Evaluate(16, 1776);
    std::vector<char> buffer(1 << 15);
    vxFile_Memory out("save", buffer.data(), 1 << 15);
    {
        vxSaveGame savefile(&out);
        // The file is one sequential stream: object table, trace models, mover. The reading below
        // has to take them in the same order, with the trace models back before the mover that has
        // a clip model.
        savefile.AddObject(ent);
        savefile.WriteObjectTable();
        vxClipModel::SaveTraceModels(&savefile);
        original->Save(&savefile);
    }
    vxFile_Memory in("save", static_cast<const char*>(buffer.data()), out.Tell());
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    vxClipModel::RestoreTraceModels(&restore);
    vxPhysics_Parametric* copy = NewMover();
    copy->Restore(&restore);
    EXPECT_EQ(copy->GetTime(), 1776);
    ASSERT_NE(copy->GetClipModel(), nullptr);
    EXPECT_EQ(copy->GetState().linearMove.accelTime, 200.0f);
    EXPECT_EQ(copy->GetState().angularMotion.extrapolationType, EXTRAP_ACCEL_SINE);
    // Runs past the end of the move at 2000 and of the turn at 2400, so the restored end
    // conditions are compared too.
    for (int t = 1792; t <= 2600; t += 16) {
        original->Evaluate(16, t);
        copy->Evaluate(16, t);
        // The pattern is compared here because the vector comparison that follows would let 0 and
        // -0 pass as equal.
        ASSERT_EQ(Bits(copy->GetOrigin().x), Bits(original->GetOrigin().x)) << t;
        ASSERT_EQ(copy->GetOrigin(), original->GetOrigin()) << t;
        ASSERT_EQ(copy->GetAxis(), original->GetAxis()) << t;
    }
    // The saved state came back too.
    copy->RestoreState();
    EXPECT_EQ(copy->GetTime(), 1760);
    restore.DeleteObjects();
}

TEST_F(PhysicsParametricSaveTest, ARestoreWithNonFiniteMotionKeepsTheState) {
    vxPhysics_Parametric* source = NewMover();
    source->SetLinearInterpolation(0, 0, 0, 1000, vxVec3(0, 0, 0),
                                   vxVec3(std::numeric_limits<float>::quiet_NaN(), 0, 0));
    const std::vector<unsigned char> bytes = SaveBytes(*source);
    vxPhysics_Parametric* target = NewMover();
    target->SetOrigin(vxVec3(9, 9, 9));
    game.warnings.clear();
    Restore(*target, bytes);
    EXPECT_EQ(target->GetOrigin(), vxVec3(9, 9, 9));
    // The duration in the file is a finite 1000. That it stays 0 shows that the record is refused
    // as a whole and not just its NaN value.
    EXPECT_EQ(target->GetState().linearMove.GetDuration(), 0.0f);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_NE(game.warnings[0].find("'platform'"), std::string::npos);
}
