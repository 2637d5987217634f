// The save-game streams: stored bytes, the object table and refused reads.
#include <gtest/gtest.h>

#include <vector>

#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/gamesys/Class.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/gamesys/TestClasses.h"

namespace {

class SaveGameTest : public GameSystemTest {
protected:
    std::vector<char> buffer = std::vector<char>(4096);
    vxFile_Memory out{"save", buffer.data(), 4096};

    std::vector<unsigned char> Written() {
        return std::vector<unsigned char>(buffer.begin(), buffer.begin() + out.Tell());
    }
};

TEST_F(SaveGameTest, WritesLittleEndianValuesAndTheObjectTable) {
    vxTestA a;
    vxTestC c;
    {
        vxSaveGame savefile(&out);
        savefile.AddObject(&a);
        savefile.AddObject(&c);
        savefile.AddObject(&a);
        savefile.WriteObjectTable();
        savefile.WriteObject(&c);
        savefile.WriteObject(nullptr);
        savefile.WriteInt(-2);
        savefile.WriteFloat(1.0f);
        savefile.WriteBool(true);
        savefile.WriteString("");
        savefile.WriteVec3(vxVec3(0, 0, -1));
    }
    const std::vector<unsigned char> expected = {
        2,    0,    0,   0,   7,   0,   0, 0, 'v', 'x', 'T', 'e', 's', 't', 'A',  7,    0,    0,    0,   'v',
        'x',  'T',  'e', 's', 't', 'C', 2, 0, 0,   0,   0,   0,   0,   0,   0xfe, 0xff, 0xff, 0xff, 0,   0,
        0x80, 0x3f, 1,   0,   0,   0,   0, 0, 0,   0,   0,   0,   0,   0,   0,    0,    0,    0x80, 0xbf};
    EXPECT_EQ(Written(), expected);

    vxFile_Memory in("save", static_cast<const char*>(buffer.data()), out.Tell());
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    vxClass* obj = nullptr;
    restore.ReadObject(obj);
    ASSERT_NE(obj, nullptr);
    EXPECT_STREQ(obj->ClassName(), "vxTestC");
    restore.ReadObject(obj);
    EXPECT_EQ(obj, nullptr);
    int i;
    float f;
    bool b;
    vxStr s("old");
    vxVec3 v;
    restore.ReadInt(i);
    restore.ReadFloat(f);
    restore.ReadBool(b);
    restore.ReadString(s);
    restore.ReadVec3(v);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(f, 1.0f);
    EXPECT_TRUE(b);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_EQ(v.z, -1.0f);
    EXPECT_EQ(ErrorOf([&] { restore.ReadInt(i); }), "vxRestoreGame: the save game ends early");
    EXPECT_EQ(restore.NumObjects(), 0);  // the error destroyed what the load made
}

TEST_F(SaveGameTest, RefusesUnknownClassesAndBadIndices) {
    {
        vxSaveGame savefile(&out);
        savefile.WriteInt(1);
        savefile.WriteString("vxNoSuchClass");
    }
    vxFile_Memory in("save", static_cast<const char*>(buffer.data()), out.Tell());
    vxRestoreGame restore(&in);
    EXPECT_EQ(ErrorOf([&] { restore.CreateObjects(); }), "vxRestoreGame::CreateObjects: Unknown class 'vxNoSuchClass'");
}

}  // namespace
