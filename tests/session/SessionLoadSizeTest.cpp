// The map load sizes in the maps' "mapDef" declarations: the key per machine class, the
// defaults without a declaration, and the declaration text written back after a load.
#include <gtest/gtest.h>

#include "framework/CVarSystem.h"
#include "framework/decls/DeclEntityDef.h"
#include "session/SessionLocal.h"
#include "tests/framework/decls/DeclFixture.h"

// Checks sessionLocal's GetMapLoadSize and SetMapLoadSize against real declaration parsing, with
// one map that has a mapDef and one, "nowhere", that has none. A test picks the machine class,
// stores a size, then compares the file's text and the size read back.
std::vector<std::string> vxTestDecl::parsed;

namespace {

// One tab stands between key and value here, while a rewrite puts two, so even a rewrite with the
// same values would show. Only machine class 2 has a size.
const char* const mapDefText = "mapDef two_rooms {\n\t\"name\"\t\"Two rooms\"\n\t\"size2\"\t\"123456\"\n}\n";

class SessionLoadSizeTest : public DeclFixture {
protected:
    void SetUp() override {
        DeclFixture::SetUp();
        // The file is put in place before Start registers the folder that it is read from.
        PutGame("def/maps.def", mapDefText);
        Start();
    }
    // The game adds the folder of entity and map definitions.
    void Start() {
        StartDecls();
        declManagerLocal.RegisterDeclFolder("def", ".def", DECL_ENTITYDEF);
    }
    void TearDown() override {
        cvarSystem->SetCVarInteger("com_machineSpec", -1);
        cvarSystem->SetCVarBool("com_updateLoadSize", false);
        DeclFixture::TearDown();
    }
    void Machine(int level) { cvarSystem->SetCVarInteger("com_machineSpec", level); }
    std::string Current() { return ReadText("def/maps.def"); }
};

// A mapDef without the key for the machine class gives 0, not the default. The defaults are for
// maps with no mapDef: 200 MB (209715200 bytes) below class 2 and 400 MB from there on.
TEST_F(SessionLoadSizeTest, ExpectedSizesByMachineClass) {
    struct Case {
        const char* map;
        int machine;
        int expected;
    } const cases[] = {
        {"two_rooms", 2, 123456},  {"two_rooms", 3, 0},       {"two_rooms", -1, 0},      {"nowhere", 0, 209715200},
        {"nowhere", 1, 209715200}, {"nowhere", 2, 419430400}, {"nowhere", 3, 419430400}, {"nowhere", -1, 209715200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.map) + " machine " + std::to_string(c.machine));
        Machine(c.machine);
        EXPECT_EQ(sessionLocal.GetMapLoadSize(c.map), c.expected);
    }
}

TEST_F(SessionLoadSizeTest, WritesTheLoadBackOnlyWhenAskedAndOnlyIntoAMapDef) {
    Machine(1);
    sessionLocal.SetMapLoadSize("two_rooms", 777);
    EXPECT_EQ(Current(), mapDefText);

    cvarSystem->SetCVarBool("com_updateLoadSize", true);
    sessionLocal.SetMapLoadSize("nowhere", 777);
    // Still the default, so storing a size for an undeclared map did not create a declaration.
    EXPECT_EQ(sessionLocal.GetMapLoadSize("nowhere"), 209715200);

    // The new key goes behind the existing ones, which keep their values, and the size reads back
    // without a reload.
    sessionLocal.SetMapLoadSize("two_rooms", 777);
    EXPECT_EQ(
        Current(),
        "\nmapDef two_rooms {\n\t\"name\"\t\t\"Two rooms\"\n\t\"size2\"\t\t\"123456\"\n\t\"size1\"\t\t\"777\"\n}\n");
    EXPECT_EQ(sessionLocal.GetMapLoadSize("two_rooms"), 777);
}

TEST_F(SessionLoadSizeTest, AnUndetectedMachineClassWritesTheKeyItReads) {
    cvarSystem->SetCVarBool("com_updateLoadSize", true);
    Machine(-1);
    sessionLocal.SetMapLoadSize("two_rooms", 4242);
    // The class number cannot simply be added to the key when it is -1: reading uses another key,
    // and the stored size would never be found.
    EXPECT_EQ(Current().find("size-1"), std::string::npos);
    EXPECT_EQ(sessionLocal.GetMapLoadSize("two_rooms"), 4242);
}

TEST_F(SessionLoadSizeTest, AValueThatCannotBeQuotedLeavesTheFileAsItWas) {
    cvarSystem->SetCVarBool("com_updateLoadSize", true);
    Machine(0);
    // Either character would break the quoted value in the written text, so the write is refused
    // as a whole, with one warning that names the map.
    const char* const badValues[] = {"Two \"rooms\"", "two\nlines"};
    for (const char* bad : badValues) {
        SCOPED_TRACE(bad);
        const vxDecl* decl = declManagerLocal.FindType(DECL_MAPDEF, "two_rooms", false);
        ASSERT_NE(decl, nullptr);
        // As a script or a tool could leave it: the declaration text has no escapes for it.
        const_cast<vxDeclEntityDef*>(static_cast<const vxDeclEntityDef*>(decl))->keyValues.Set("name", bad);
        // Forgets the warning of the previous value, so that the count of one holds for each.
        testCommon.Reset();
        sessionLocal.SetMapLoadSize("two_rooms", 1);
        EXPECT_EQ(Current(), mapDefText);
        ASSERT_EQ(testCommon.warnings.size(), 1u);
        EXPECT_NE(testCommon.warnings[0].find("two_rooms"), std::string::npos);
    }
}

}  // namespace
