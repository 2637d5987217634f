// Snapshots between a server and a client game: the golden bits of a first and a delta
// snapshot, the acknowledgement window, what the client makes of records (spawning, recycling,
// stale entities, cut and bad messages), and the lag-o-meter.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/SysCvar.h"
#include "game/gamesys/Class.h"
#include "tests/game/network/NetTestSupport.h"

namespace {

class SnapshotTest : public NetTest {
protected:
    SnapshotTest() {
        Add<vxSpawnTestEntity>(server, 0);  // the client's player: always in view, not synchronised
        Add<vxSpawnTestEntity>(client, 0);
        a = AddNet(server, 32, 7, 300);
        b = AddNet(server, 33, 8, 400);
        server.globalShaderParms[0] = 1.0f;
    }

    // The record of a test entity without a base.
    void FullRecord(vxBitWriter& w, const vxNetTestEntity* ent) {
        w.Put(ent->entityNumber, 12).Put(server.spawnIds[ent->entityNumber], 20);
        w.Put(ent->GetType()->typeNum, vxClass::typeNumberBits).Put(1, 1);  // definition -1 in one signed bit
        w.Put(ent->fields[0], 16).Put(ent->fields[1], 16);
    }
    int KeptSnapshots(const vxGameLocal& game) {
        int n = 0;
        for (const vxClientSnapshot* s = game.clientSnapshots[0]; s; s = s->next) {
            n++;
        }
        return n;
    }

    vxNetTestEntity* a;
    vxNetTestEntity* b;
};

// The match block's fields: its state, two tourney players and five per client slot.
const int MATCH_FIELDS = 1 + 2 + 32 * 5;

TEST_F(SnapshotTest, TheFirstSnapshotCarriesEveryFieldAndNonZeroWordsTake33Bits) {
    ASSERT_EQ(server.entityDefBits, -1);  // no entity definitions
    vxBitWriter w;
    FullRecord(w, a);
    FullRecord(w, b);
    w.Put(4095, 12);
    w.Put(1, 1).Put(1, 32);  // word 0: the client's player
    w.Put(1, 1).Put(3, 32);  // word 1: entities 32 and 33
    for (int i = 2; i < 128; i++) {
        w.Put(0, 1);
    }
    w.Put(0x3f800000, 32);  // shader parameter 0 = 1.0
    for (int i = 1; i < 12; i++) {
        w.Put(0, 32);
    }
    // The match block: INACTIVE, no tourney players, 32 empty client slots.
    w.Put(0, 8).Put(0xffff, 16).Put(0xffff, 16);
    for (int i = 0; i < 32; i++) {
        w.Put(0, 8 + 8 + 7 + 10 + 1);
    }
    const vxBytes first = Write(1);
    EXPECT_EQ(first, w.bytes);

    // The second, after the acknowledgement of the first: only b's changed field travels.
    Read(first, 1);
    Acknowledge(1);
    b->fields[1] = 401;
    vxBitWriter d;
    d.Put(33, 12).Put(0, 1).Put(0, 1).Put(0, 1).Put(0, 1).Put(1, 1).Put(401, 16);
    d.Put(4095, 12);
    for (int i = 0; i < 128 + 12 + MATCH_FIELDS; i++) {
        d.Put(0, 1);
    }
    EXPECT_EQ(Write(2), d.bytes);
    EXPECT_EQ(d.bits, 12 + 5 + 16 + 12 + 128 + 12 + MATCH_FIELDS);
}

// Entities of mixed widths with all, none, every other or only the last field changed: the
// delta carries a clear bit for each equal field and a set bit and the value for each changed
// one, wherever in its bytes they fall, and the client reads back the values.
TEST_F(SnapshotTest, ChangedAndUnchangedFieldsOfMixedWidthsKeepTheirBits) {
    const int first = 34;
    const int count = 4;
    std::vector<vxNetWideTestEntity*> wide;
    for (int i = 0; i < count; i++) {
        vxNetWideTestEntity* ent = Add<vxNetWideTestEntity>(server, first + i);
        for (int f = 0; f < vxNetWideTestEntity::NUM_FIELDS; f++) {
            const int width = vxNetWideTestEntity::WIDTHS[f];
            const int bits = width < 0 ? -width : width;
            const uint32_t value = 0x9e3779b9u * static_cast<uint32_t>(i * 7 + f + 1);
            const uint32_t mask = bits == 32 ? ~0u : (1u << bits) - 1;
            ent->fields[f] = width < 0 ? -static_cast<int>(value % 200) - 1 : static_cast<int>(value & mask);
        }
        wide.push_back(ent);
    }
    Read(Write(1), 1);
    Acknowledge(1);
    const auto changes = [](int i, int f) {
        switch (i) {
            case 0: return true;
            case 1: return false;
            case 2: return f % 2 == 1;
            default: return f == vxNetWideTestEntity::NUM_FIELDS - 1;
        }
    };
    vxBitWriter d;
    for (int i = 0; i < count; i++) {
        if (i == 1) {
            continue;  // unchanged: left out
        }
        d.Put(first + i, 12).Put(0, 1).Put(0, 1).Put(0, 1);
        for (int f = 0; f < vxNetWideTestEntity::NUM_FIELDS; f++) {
            const int width = vxNetWideTestEntity::WIDTHS[f];
            const int bits = width < 0 ? -width : width;
            if (!changes(i, f)) {
                d.Put(0, 1);
                continue;
            }
            int& field = wide[i]->fields[f];
            const uint32_t mask = bits == 32 ? ~0u : (1u << bits) - 1;
            field =
                width < 0 ? -field / 2 : static_cast<int>(static_cast<uint32_t>(field) ^ ((0x5a5a5a5au & mask) | 1));
            d.Put(1, 1).Put(static_cast<uint32_t>(field), bits);
        }
    }
    d.Put(4095, 12);
    for (int i = 0; i < 128 + 12 + MATCH_FIELDS; i++) {
        d.Put(0, 1);
    }
    const vxBytes second = Write(2);
    EXPECT_EQ(second, d.bytes);
    // Not acknowledged: the same delta again, the unchanged entity compared in place.
    EXPECT_EQ(Write(3), d.bytes);
    Read(second, 2);
    for (int i = 0; i < count; i++) {
        ASSERT_NE(client.entities[first + i], nullptr) << i;
        const vxNetWideTestEntity* copy = static_cast<vxNetWideTestEntity*>(client.entities[first + i]);
        for (int f = 0; f < vxNetWideTestEntity::NUM_FIELDS; f++) {
            EXPECT_EQ(copy->fields[f], wide[i]->fields[f]) << i << " " << f;
        }
    }
}

TEST_F(SnapshotTest, NothingChangedCostsOnlyTheMarkerAndOneBitPerWordAndParameter) {
    Read(Write(1), 1);
    Acknowledge(1);
    vxBytes bytes = Write(2);
    EXPECT_EQ(bytes.size(), static_cast<size_t>((12 + 128 + 12 + MATCH_FIELDS + 7) / 8));
    Read(bytes, 2);
    // Unchanged entities are listed with 0 bits and restored from their bases.
    vxNetTestEntity* copy = static_cast<vxNetTestEntity*>(client.entities[33]);
    ASSERT_NE(copy, nullptr);
    copy->fields[0] = -5;
    Read(Write(3), 3);
    EXPECT_EQ(copy->fields[0], 8);
    EXPECT_EQ(copy->snapshotBits, 0);
    EXPECT_EQ(copy->snapshotSequence, 3);
}

// Unchanged entities are compared with their base and left out; the ones that changed lately
// are written at once. Either way the bits are those of the delta against the acknowledged base.
TEST_F(SnapshotTest, AnEntityUnchangedForManySnapshotsIsWrittenOnceItChanges) {
    Read(Write(1), 1);
    Acknowledge(1);
    const size_t nothing = static_cast<size_t>((12 + 128 + 12 + MATCH_FIELDS + 7) / 8);
    // Unacknowledged snapshots against the base of snapshot 1, older each time.
    for (int sequence = 2; sequence < 8; sequence++) {
        const vxBytes bytes = Write(sequence);
        EXPECT_EQ(bytes.size(), nothing) << sequence;
        Read(bytes, sequence);
    }
    const auto changedB = [](int value) {
        vxBitWriter d;
        d.Put(33, 12).Put(0, 1).Put(0, 1).Put(0, 1).Put(0, 1).Put(1, 1).Put(static_cast<uint32_t>(value), 16);
        d.Put(4095, 12);
        for (int i = 0; i < 128 + 12 + MATCH_FIELDS; i++) {
            d.Put(0, 1);
        }
        return d.bytes;
    };
    b->fields[1] = 401;
    EXPECT_EQ(Write(8), changedB(401));
    // Not acknowledged: the next snapshot still carries the change, then back to the old value
    // nothing does.
    EXPECT_EQ(Write(9), changedB(401));
    b->fields[1] = 400;
    EXPECT_EQ(Write(10).size(), nothing);
    EXPECT_EQ(Write(11).size(), nothing);

    // Once a snapshot with 401 is the base, 400 is a change again, and stays one.
    b->fields[1] = 401;
    const vxBytes withChange = Write(12);
    Read(withChange, 12);
    Acknowledge(12);
    EXPECT_EQ(Write(13).size(), nothing);
    EXPECT_EQ(Write(14).size(), nothing);
    b->fields[1] = 400;
    EXPECT_EQ(Write(15), changedB(400));
    EXPECT_EQ(Write(16), changedB(400));
    Read(Write(17), 17);
    EXPECT_EQ(static_cast<vxNetTestEntity*>(client.entities[33])->fields[1], 400);
}

TEST_F(SnapshotTest, TheClientMirrorsTheServersEntities) {
    Read(Write(1), 1);
    for (const vxNetTestEntity* ent : {a, b}) {
        const int n = ent->entityNumber;
        ASSERT_NE(client.entities[n], nullptr) << n;
        ASSERT_TRUE(client.entities[n]->IsOfClass(vxNetTestEntity::Type));
        const vxNetTestEntity* copy = static_cast<vxNetTestEntity*>(client.entities[n]);
        EXPECT_EQ(client.spawnIds[n], server.spawnIds[n]);
        EXPECT_EQ(copy->fields[0], ent->fields[0]);
        EXPECT_EQ(copy->fields[1], ent->fields[1]);
        EXPECT_STREQ(copy->Name(), ("entity" + std::to_string(n)).c_str());
    }
    EXPECT_EQ(client.globalShaderParms[0], 1.0f);
    EXPECT_TRUE(client.isClient);
    EXPECT_FALSE(client.isServer);
}

TEST_F(SnapshotTest, VisibleClientsAreTheFirstWordLittleEndian) {
    a->inView = false;
    Add<vxNetTestEntity>(server, 5)->inView = true;
    byte buffer[MAX_GAME_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    unsigned char visible[8];
    memset(visible, 0xaa, sizeof(visible));
    On(server, [&] { server.WriteClientSnapshot(0, 1, msg, visible, 32); });
    const unsigned char expected[8] = {0x21, 0, 0, 0, 0xaa, 0xaa, 0xaa, 0xaa};
    EXPECT_EQ(memcmp(visible, expected, sizeof(expected)), 0);
}

TEST_F(SnapshotTest, AcknowledgementsKeepNewerSnapshotsAndTheWindowIs64) {
    for (int s : {9, 10, 11}) {
        Write(s);
    }
    bool kept = false;
    On(server, [&] { kept = server.AcknowledgeSnapshot(0, 10); });
    EXPECT_TRUE(kept);
    ASSERT_EQ(KeptSnapshots(server), 1);
    EXPECT_EQ(server.clientSnapshots[0]->sequence, 11);
    EXPECT_NE(server.clientEntityStates[0][32], nullptr);
    EXPECT_EQ(server.clientPVS[0][1], 3);
    On(server, [&] { kept = server.AcknowledgeSnapshot(0, 12); });
    EXPECT_FALSE(kept);
    EXPECT_EQ(KeptSnapshots(server), 0);

    for (int s = 100; s <= 170; s++) {
        Write(s);
    }
    EXPECT_EQ(KeptSnapshots(server), 65);  // 106 to 170
    On(server, [&] { server.DropClient(0); });
    EXPECT_EQ(KeptSnapshots(server), 0);
    EXPECT_EQ(server.snapshotAllocator.GetAllocCount(), 0);
    EXPECT_EQ(server.entityStateAllocator.GetAllocCount(), 0);
    EXPECT_EQ(server.clientPVS[0][1], 0);
    EXPECT_EQ(server.entities[0], nullptr);
}

// Past the window each snapshot's states go where the oldest one's were: acknowledged, they
// must still be the bases the client made of what it read, byte for byte.
TEST_F(SnapshotTest, SnapshotsOverRecycledStorageAcknowledgeToTheClientsBases) {
    Read(Write(1), 1);
    Acknowledge(1);
    for (int s = 2; s <= 150; s++) {
        a->fields[0] = s;
        b->fields[1] = 400 + s % 3;
        server.globalShaderParms[1] = static_cast<float>(s % 4);
        Read(Write(s), s);
        if (s % 37 == 0 || s == 150) {
            Acknowledge(s);
        }
    }
    EXPECT_EQ(KeptSnapshots(server), 0);
    // The entities' bases hold their header and both fields as written last.
    const int headerBits = 20 + vxClass::typeNumberBits + 1;
    for (const vxNetTestEntity* ent : {a, b}) {
        const vxBitMsg& base = server.clientEntityStates[0][ent->entityNumber]->state;
        ASSERT_EQ(base.GetNumBitsWritten(), headerBits + 32) << ent->entityNumber;
        base.BeginReading();
        base.ReadBits(20);
        base.ReadBits(vxClass::typeNumberBits + 1);
        EXPECT_EQ(base.ReadBits(16), ent->fields[0]);
        EXPECT_EQ(base.ReadBits(16), ent->fields[1]);
    }
    for (int n : {32, 33, ENTITYNUM_NONE}) {
        const vxNetEntityState* ours = server.clientEntityStates[0][n];
        const vxNetEntityState* theirs = client.clientEntityStates[0][n];
        ASSERT_NE(ours, nullptr) << n;
        ASSERT_NE(theirs, nullptr) << n;
        EXPECT_EQ(ours->entityNumber, n);
        ASSERT_EQ(ours->state.GetNumBitsWritten(), theirs->state.GetNumBitsWritten()) << n;
        EXPECT_EQ(memcmp(ours->stateBuf, theirs->stateBuf, static_cast<size_t>(ours->state.GetSize())), 0) << n;
    }
    // Against those bases nothing changed travels, and a change arrives.
    EXPECT_EQ(Write(151).size(), static_cast<size_t>((12 + 128 + 12 + MATCH_FIELDS + 7) / 8));
    a->fields[0] = 7;
    Read(Write(152), 152);
    EXPECT_EQ(static_cast<vxNetTestEntity*>(client.entities[32])->fields[0], 7);
    EXPECT_EQ(static_cast<vxNetTestEntity*>(client.entities[33])->fields[1], 400);
}

TEST_F(SnapshotTest, ASynchronisedEntityOutOfViewIsNotWrittenUnlessItIsTheClientsOwn) {
    a->inView = false;
    b->inView = false;
    vxNetTestEntity* own = Add<vxNetTestEntity>(server, 1);
    own->inView = false;
    vxBitWriter w;
    w.Put(1, 12);  // the first entity record: client 1's own player
    vxBytes bytes = Write(1, 1);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], w.bytes[0]);
    EXPECT_EQ(bytes[1] & 0x0f, w.bytes[1]);
    EXPECT_EQ(server.clientSnapshots[1]->pvs[0], 2);
    EXPECT_EQ(server.clientSnapshots[1]->pvs[1], 0);
}

TEST_F(SnapshotTest, AChangedClientSlotIsRecycledWithTheServersSpawnIdentifier) {
    vxNetTestEntity* other = AddNet(server, 3, 1, 2);
    Add<vxSpawnTestEntity>(client, 3);  // another type in the slot
    Read(Write(1), 1);
    ASSERT_NE(client.entities[3], nullptr);
    EXPECT_TRUE(client.entities[3]->IsOfClass(vxNetTestEntity::Type));
    EXPECT_EQ(client.spawnIds[3], server.spawnIds[3]);
    EXPECT_EQ(client.numClients, 4);
    ASSERT_EQ(client.warnings.size(), 1u);
    EXPECT_EQ(client.warnings[0], "ClientReadSnapshot: recycling client entity 3\n");
    (void)other;
}

TEST_F(SnapshotTest, BadSnapshotsAreGameErrorsOnTheClient) {
    const vxBytes good = Write(1);
    struct Case {
        const char* what;
        vxBytes bytes;
        std::string error;
    };
    vxBitWriter cut;
    FullRecord(cut, a);  // a whole record, then no end marker
    vxBitWriter empty;
    vxBitWriter badType;
    badType.Put(40, 12).Put(5, 20).Put((1u << vxClass::typeNumberBits) - 1, vxClass::typeNumberBits).Put(1, 1);
    const int unknownType = (1 << vxClass::typeNumberBits) - 1;
    const bool noSuchType = vxClassRecord::FindByNumber(unknownType) == nullptr;
    std::vector<Case> cases = {
        {"cut after a record", cut.bytes, "ClientReadSnapshot: the snapshot ends inside its entity list"},
        {"empty", empty.bytes, "ClientReadSnapshot: the snapshot ends inside its entity list"},
        {"truncated", vxBytes(good.begin(), good.begin() + 10),
         "ClientReadSnapshot: the snapshot ends inside its entity list"},
    };
    if (noSuchType) {
        cases.push_back({"unknown type", badType.bytes,
                         "Unknown type number " + std::to_string(unknownType) + " for entity 40 with class number -1"});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf([&] { Read(c.bytes, 2); }), c.error) << c.what;
    }
}

// The snapshot's frame and time become the client's clocks, which it then steps and subtracts
// from: a clock no server keeps (below zero, or past the time a server changes its map) is a
// game error before any of it is taken. So is a sequence below zero (a server counts them up
// from 1): the entities take the distance from the last one, which overflowed at INT_MIN.
TEST_F(SnapshotTest, ASnapshotClockNoServerKeepsIsAGameError) {
    const vxBytes good = Write(1);
    const struct {
        int frame;
        int time;
        int sequence;
        bool kept;
    } rows[] = {{2, INT_MIN, 1, false},           {2, INT_MAX, 1, false}, {INT_MAX, 32, 1, false},
                {INT_MIN, 32, 1, false},          {-1, 32, 1, false},     {2, -1, 1, false},
                {2, 32, INT_MIN, false},          {2, 32, -1, false},     {0, 0, 1, true},
                {100000000, 1600000000, 1, true}, {2, 32, 0, true},       {2, 32, INT_MAX, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.frame) + " " + std::to_string(row.time) + " " + std::to_string(row.sequence));
        client.time = 500;
        client.frameNum = 30;
        const std::string error = ErrorOf([&] {
            vxBitMsg msg;
            InitReading(msg, good);
            On(client, [&] { client.ClientReadSnapshot(0, row.sequence, row.frame, row.time, 0, 0, msg); });
        });
        if (row.sequence < 0) {
            EXPECT_EQ(error, "ClientReadSnapshot: snapshot sequence " + std::to_string(row.sequence) + " out of range");
            EXPECT_EQ(client.time, 500);
            EXPECT_EQ(client.frameNum, 30);
        } else if (row.kept) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(client.time, row.time);
            EXPECT_EQ(client.previousTime, row.time - 16);
            EXPECT_EQ(client.frameNum, row.frame);
        } else {
            EXPECT_EQ(error, "ClientReadSnapshot: game clock of frame " + std::to_string(row.frame) + ", time " +
                                 std::to_string(row.time) + " out of range");
            EXPECT_EQ(client.time, 500);
            EXPECT_EQ(client.frameNum, 30);
        }
    }
}

TEST_F(SnapshotTest, AnEntityLeftOutOfViewIsStaleOnlyWhenItIsNotFromTheMapFile) {
    Read(Write(1), 1);
    Acknowledge(1);
    // Server and client agree the entities exist; the next snapshot leaves both out of view,
    // while the client still sees them in its own view.
    a->inView = false;
    b->inView = false;
    client.mapSpawnCount = server.spawnIds[33];  // entity 32 is from the map file, 33 is not
    client.warnings.clear();
    Read(Write(2), 2);
    EXPECT_TRUE(client.warnings.empty());  // the map entity's note is a developer warning
    EXPECT_NE(client.entities[32]->snapshotSequence, 2);
    EXPECT_NE(client.entities[33]->snapshotSequence, 2);
}

TEST_F(SnapshotTest, TheOverlayNamesEachRecordsBytesAndItsBase) {
    const int saved = net_clientShowSnapshot.GetInteger();
    // The overlay's region is around the player's physics: a spawned player has one.
    On(client, [&] {
        delete client.entities[0];
        vxDict args;
        args.Set("spawn_entnum", "0");
        client.CreateEntityInstance(vxSpawnTestEntity::Type, &args);
    });
    ASSERT_NE(client.entities[0], nullptr);
    Read(Write(1), 1);
    Acknowledge(1);
    b->fields[0] = 9;
    // A base holds spawn identifier, type, definition and the two fields; the size counts the
    // last partial byte.
    const int baseBits = 20 + vxClass::typeNumberBits + 1 + 32;
    const std::string base = std::to_string((baseBits + 7) / 8) + "," + std::to_string(baseBits & 7);
    const std::string text33 = "text 33: entity33 (2,5 bytes of " + base + ")\n";  // 5 flags and a field
    const std::string text32 = "text 32: entity32 (0,0 bytes of " + base + ")\n";
    const struct {
        int mode;
        std::vector<std::string> texts;  // in reading order: records first
    } cases[] = {
        {0, {}},
        {1, {text33}},  // 32 was unchanged: read with 0 bits
        {2, {text33, text32}},
    };
    const vxBytes second = Write(2);
    for (const auto& c : cases) {
        net_clientShowSnapshot.SetInteger(c.mode);
        client.worldCalls.clear();
        Read(second, 2 + c.mode);
        std::vector<std::string> texts;
        for (const std::string& call : client.worldCalls) {
            if (call.compare(0, 5, "text ") == 0) {
                texts.push_back(call.substr(0, call.find(" at ")));
            }
        }
        EXPECT_EQ(texts, c.texts) << c.mode;
    }
    net_clientShowSnapshot.SetInteger(saved);
}

TEST_F(SnapshotTest, TheLagOMeterMarksLeadAndDuplicates) {
    struct Case {
        int lead;
        int dupes;
        int firstRow, lastRow;  // lead rows
        bool red;               // lead rows red as well as green
        int firstDupeRow;       // 44: none
        bool dupeGreen;
    } cases[] = {
        {-48, 0, 10, 15, true, 44, true}, {-40, 0, 10, 13, true, 44, true},
        {0, 4, 10, 9, false, 36, false},  // a = 0: rows 10 to 9 none, green rows 0-9 below
        {0, 2, 10, 9, false, 40, true},   {160, 0, 0, 9, false, 44, true},
    };
    for (const Case& c : cases) {
        memset(client.lagometer, 0, sizeof(client.lagometer));
        client.UpdateLagOMeterImage(c.lead, c.dupes);
        for (int y = 0; y < 44; y++) {
            const unsigned char* p = client.lagometer[y][63];
            const bool leadRow = c.lead < 0 ? (y >= c.firstRow && y <= c.lastRow) : false;
            const bool dupeRow = y >= c.firstDupeRow;
            if (leadRow) {
                EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[3] == 255) << c.lead << " row " << y;
            } else if (dupeRow) {
                EXPECT_EQ(p[0], 255) << c.dupes << " row " << y;
                EXPECT_EQ(p[1], c.dupeGreen ? 255 : 0) << c.dupes << " row " << y;
            } else if (c.lead >= 0) {
                const int a = (c.lead + 8) / 16;
                const int first = 2 * (5 - a > 0 ? 5 - a : 0);
                const bool green = y >= first && y <= 9;
                EXPECT_EQ(p[1], green ? 255 : 0) << c.lead << " row " << y;
                EXPECT_EQ(p[0], 0) << c.lead << " row " << y;
            } else {
                EXPECT_EQ(p[3], 0) << c.lead << " row " << y;
            }
        }
    }
    // Older columns move one pixel left each time.
    memset(client.lagometer, 0, sizeof(client.lagometer));
    client.UpdateLagOMeterImage(-48, 0);
    client.UpdateLagOMeterImage(1000, 0);
    EXPECT_EQ(client.lagometer[12][62][0], 255);
    EXPECT_EQ(client.lagometer[12][63][0], 0);
    EXPECT_EQ(client.lagometer[50][63][3], 0);  // rows from 44 are never touched
}

}  // namespace
