// The entity's save record: save, restore into a fresh entity and save again give the same
// bytes; the flag bytes, the signal handlers and the refused records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/entities/Entity.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"
#include "tests/game/TestEntities.h"
#include "tests/game/script/ScriptRunSupport.h"

namespace {

const char* const kScript =
    "void a() { }\n"
    "void b() { }\n";

class EntitySaveTest : public ScriptRunTest {
protected:
    EntitySaveTest() { EXPECT_EQ(Compile(kScript), ""); }

    // The record of one entity, alone in an object table.
    std::vector<char> Record(const vxEntity& ent) {
        std::vector<char> bytes(1 << 16);
        vxFile_Memory out("save", bytes.data(), static_cast<int>(bytes.size()));
        vxSaveGame savefile(&out);
        savefile.WriteObjectTable();
        ent.Save(&savefile);
        bytes.resize(out.Tell());
        return bytes;
    }
    // Restores a record into a fresh entity.
    void RestoreInto(vxEntity& ent, const std::vector<char>& bytes) {
        vxFile_Memory in("save", bytes.data(), static_cast<int>(bytes.size()));
        vxRestoreGame restore(&in);
        restore.CreateObjects();
        ent.Restore(&restore);
    }
    // An entity with a value in most parts of its record: pairs, a name, a target, flags,
    // render fields of every kind and a signal handler.
    void Fill(vxEntity& ent) {
        ent.spawnArgs.Set("classname", "func_static");
        ent.spawnArgs.Set("model", "models/crate");
        ent.spawnArgs.Set("origin", "128 -64 32");
        ent.SetName("crate_1");
        ent.health = 0x01020304;
        ent.thinkFlags = THINK_PHYSICS;
        ent.entityFlags.hidden = true;
        vxEntityPtr<vxEntity> target;
        target.SetSpawnId((7 << 12) | 40);
        ent.targets.Append(target);
        renderEntity_t& render = *ent.GetRenderEntity();
        render.bounds[0].Set(-8.0f, -8.0f, 0.0f);
        render.bounds[1].Set(8.0f, 8.0f, 16.0f);
        render.origin.Set(128.0f, -64.0f, 32.0f);
        render.shaderParms[0] = 0.5f;
        render.shaderParms[3] = -1.0f;
        render.noShadow = true;
        render.forceUpdate = 1;
        ent.AttachSignalHandler(2, new vxThread(), program->FindFunction("b"));
    }
};

// The bytes a saved game holds, one field a line; comments after '#'.
std::vector<char> ReadHex(const char* path) {
    std::ifstream in(path);
    std::vector<char> bytes;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string word;
        while (words >> word) {
            bytes.push_back(static_cast<char>(std::stoi(word, nullptr, 16)));
        }
    }
    return bytes;
}

TEST_F(EntitySaveTest, SaveRestoreSaveGivesTheSameBytes) {
    vxAnimTestEntity ent;
    ent.spawnArgs.Set("classname", "func_door");
    ent.spawnArgs.Set("speed", "100");
    ent.health = 42;
    ent.thinkFlags = THINK_PHYSICS;
    ent.entityFlags.hidden = true;
    ent.entityFlags.takedamage = true;
    vxEntityPtr<vxEntity> target;
    target.SetSpawnId((7 << 12) | 40);
    ent.targets.Append(target);
    ent.AttachSignalHandler(2, new vxThread(), program->FindFunction("a"));
    ent.AttachSignalHandler(2, new vxThread(), program->FindFunction("b"));
    ent.AttachSignalHandler(5, new vxThread(), program->FindFunction("a"));
    const std::vector<char> first = Record(ent);

    vxAnimTestEntity back;
    RestoreInto(back, first);
    EXPECT_EQ(back.health, 42);
    EXPECT_TRUE(back.IsHidden());
    EXPECT_STREQ(back.spawnArgs.GetString("speed"), "100");
    ASSERT_EQ(back.targets.Num(), 1);
    EXPECT_EQ(back.targets[0].GetSpawnId(), (7 << 12) | 40);
    EXPECT_TRUE(back.HasSignal(2));
    EXPECT_TRUE(back.HasSignal(5));
    EXPECT_FALSE(back.HasSignal(0));
    EXPECT_EQ(back.PhysicsObject() != nullptr, true);
    EXPECT_EQ(Record(back), first);
}

// The render world numbers its definitions in the order they are added, which a load does not
// repeat: the record says only whether the entity has them.
TEST_F(EntitySaveTest, TheRecordHoldsWhetherDefinitionsAreHeldNotTheirHandles) {
    vxSpawnTestEntity early;
    vxSpawnTestEntity late;
    vxSpawnTestEntity bare;
    early.SetHandles(3, 4);
    late.SetHandles(12, 40);
    const std::vector<char> earlyRecord = Record(early);
    const std::vector<char> lateRecord = Record(late);
    const std::vector<char> bareRecord = Record(bare);
    early.SetHandles(-1, -1);
    late.SetHandles(-1, -1);
    EXPECT_EQ(earlyRecord, lateRecord);
    EXPECT_NE(earlyRecord, bareRecord);
}

// Saves stay loadable: the record is the stored bytes to the byte, and those bytes restore to an
// entity that saves them again.
TEST_F(EntitySaveTest, TheRecordIsItsStoredBytesAndTheyLoad) {
    vxAnimTestEntity ent;
    Fill(ent);
    const std::vector<char> golden = ReadHex(VX_TEST_DATA "/game/entityRecord.hex");
    ASSERT_FALSE(golden.empty());
    const std::vector<char> bytes = Record(ent);
    EXPECT_EQ(bytes, golden);

    vxAnimTestEntity back;
    RestoreInto(back, golden);
    EXPECT_EQ(back.health, 0x01020304);
    EXPECT_STREQ(back.Name(), "crate_1");
    EXPECT_STREQ(back.spawnArgs.GetString("model"), "models/crate");
    EXPECT_EQ(back.GetRenderEntity()->shaderParms[3], -1.0f);
    EXPECT_EQ(back.GetRenderEntity()->origin.y, -64.0f);
    EXPECT_TRUE(back.HasSignal(2));
    EXPECT_EQ(Record(back), golden);
}

TEST_F(EntitySaveTest, FlagBytesAndSignalTableAsStored) {
    vxAnimTestEntity ent;
    ent.entityFlags.hidden = true;
    ent.entityFlags.neverDormant = true;
    std::vector<char> bytes = Record(ent);
    // Without handlers the record ends with one false bool, then the network state.
    ASSERT_GE(bytes.size(), 5u);
    EXPECT_EQ(bytes[bytes.size() - 5], 0);

    vxEntity plain;
    plain.entityFlags.neverDormant = false;  // on from construction
    const std::vector<char> plainBytes = Record(plain);
    // Find the two flag bytes: the only bytes where the records differ.
    std::vector<int> diff;
    ASSERT_EQ(bytes.size(), plainBytes.size());
    for (size_t i = 0; i < bytes.size(); i++) {
        if (bytes[i] != plainBytes[i]) {
            diff.push_back(static_cast<int>(i));
        }
    }
    ASSERT_EQ(diff.size(), 2u);
    EXPECT_EQ(diff[1], diff[0] + 1);
    EXPECT_EQ(static_cast<unsigned char>(bytes[diff[0]]), 0x10);
    EXPECT_EQ(static_cast<unsigned char>(bytes[diff[1]]), 0x80);

    // Three handlers on signal 2: the count, then thread number and name for each.
    for (int i = 0; i < 3; i++) {
        ent.AttachSignalHandler(2, new vxThread(), program->FindFunction(i == 1 ? "b" : "a"));
    }
    bytes = Record(ent);
    // The table: true, then ten counts, the handlers after the third.
    const int tail = 1 + 10 * 4 + 3 * (4 + 4 + 1) + 4;
    const char* table = bytes.data() + bytes.size() - tail;
    EXPECT_EQ(table[0], 1);
    EXPECT_EQ(table[1 + 2 * 4], 3);
    EXPECT_EQ(std::string(table + 1 + 3 * 4 + 4 + 4, 1), "a");
    EXPECT_EQ(std::string(table + 1 + 3 * 4 + 9 + 4 + 4, 1), "b");
}

// Targets are stored as a count and one spawn id each, however many runs of values they take.
TEST_F(EntitySaveTest, TargetListsOfEveryLengthComeBackInOrder) {
    for (int num : {0, 1, 63, 64, 65, 200}) {
        vxAnimTestEntity ent;
        ent.health = 0x01020304;
        for (int i = 0; i < num; i++) {
            vxEntityPtr<vxEntity> target;
            target.SetSpawnId((i << 12) | 40);
            ent.targets.Append(target);
        }
        const std::vector<char> bytes = Record(ent);
        vxAnimTestEntity bare;
        ASSERT_EQ(bytes.size(), Record(bare).size() + 4 * num) << num;

        vxAnimTestEntity back;
        RestoreInto(back, bytes);
        ASSERT_EQ(back.targets.Num(), num);
        for (int i = 0; i < num; i++) {
            ASSERT_EQ(back.targets[i].GetSpawnId(), (i << 12) | 40) << num << " " << i;
        }
        EXPECT_EQ(Record(back), bytes) << num;
    }
}

// The target count follows the health: a count the file cannot hold is refused before anything
// is made for it, and a small one that runs past the end ends the load.
TEST_F(EntitySaveTest, DamagedTargetCountsEndTheRestore) {
    vxAnimTestEntity ent;
    ent.health = 0x01020304;
    const std::vector<char> whole = Record(ent);
    const char health[4] = {0x04, 0x03, 0x02, 0x01};
    const auto at = std::search(whole.begin(), whole.end(), health, health + 4);
    ASSERT_NE(at, whole.end());
    const size_t count = static_cast<size_t>(at - whole.begin()) + 4;
    struct Case {
        int num;
        bool cut;  // the record ends after the count
        const char* error;
    };
    const Case cases[] = {
        {100000, false, "vxEntity::Restore: invalid target count 100000"},
        {-1, false, "vxEntity::Restore: invalid target count -1"},
        {3, true, "vxRestoreGame: the save game ends early"},
        {64, true, "vxRestoreGame: the save game ends early"},
        {65, true, "vxEntity::Restore: invalid target count 65"},
    };
    for (const Case& c : cases) {
        std::vector<char> bytes = whole;
        if (c.cut) {
            bytes.resize(count + 4);
        }
        for (int i = 0; i < 4; i++) {
            bytes[count + i] = static_cast<char>(static_cast<uint32_t>(c.num) >> (8 * i));
        }
        vxAnimTestEntity back;
        EXPECT_EQ(ErrorOf([&] { RestoreInto(back, bytes); }), c.error) << c.num;
    }
}

TEST_F(EntitySaveTest, DamagedRecordsEndTheRestore) {
    vxAnimTestEntity ent;
    ent.AttachSignalHandler(2, new vxThread(), program->FindFunction("a"));
    std::vector<char> bytes = Record(ent);
    // The function's name is the last string of the record: rename it to one the program lacks.
    ASSERT_EQ(bytes[bytes.size() - 4 - 7 * 4 - 1], 'a');
    bytes[bytes.size() - 4 - 7 * 4 - 1] = 'z';
    vxAnimTestEntity back;
    EXPECT_EQ(ErrorOf([&] { RestoreInto(back, bytes); }), "Function 'z' not found");

    // A record cut anywhere ends early, never past the file.
    const std::vector<char> whole = Record(ent);
    for (size_t cut = 4; cut < whole.size(); cut += 37) {
        vxAnimTestEntity part;
        const std::vector<char> shorter(whole.begin(), whole.begin() + cut);
        EXPECT_NE(ErrorOf([&] { RestoreInto(part, shorter); }), "") << cut;
    }
}

}  // namespace
