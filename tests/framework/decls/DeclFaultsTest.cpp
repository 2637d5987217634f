// One broken declaration per type, read from its own fixture: each parser reports the fault
// with the lexer's file and line and keeps what its rules keep.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/framework/decls/DeclTypesFixture.h"

namespace {

// Runs a table of faulty declarations, one per type, through the real parsers and compares the
// last warning and the final state. The texts come from data files and are written into the game
// folder before the manager starts, so that it finds them there. A lookup by the shared name
// "broken" then triggers the parse.
class DeclFaultsTest : public DeclTypesFixture {
protected:
    static std::string Fixture(const char* name) {
        // Binary mode keeps the line ends as stored. A file that cannot be opened gives an empty
        // text, which the caller asserts against.
        std::ifstream in(std::string(VX_TEST_DATA) + "/decls/faults/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(DeclFaultsTest, EveryTypeReportsItsFault) {
    struct Case {
        const char* fixture;
        const char* gamePath;
        declType_t type;
        const char* lastWarning;
        vxDeclState state;
    } cases[] = {
        {"entitydef.def", "def/fault.def", DECL_ENTITYDEF,
         "file def/fault.def, line 5: Expected quoted string, but found '5'", DEFAULTED},
        {"table.mtr", "materials/fault.mtr", DECL_TABLE, "file materials/fault.mtr, line 4: expected comma or brace",
         DEFAULTED},
        {"skin.skin", "skins/fault.skin", DECL_SKIN, "file skins/fault.skin, line 5: Unexpected end of file",
         DEFAULTED},
        {"particle.prt", "particles/fault.prt", DECL_PARTICLE, "file particles/fault.prt, line 7: bad token smoke",
         DEFAULTED},
        {"fx.fx", "fx/fault.fx", DECL_FX, "file fx/fault.fx, line 7: FX decl 'broken' had a parse error", PARSED},
        {"email.pda", "newpdas/fault.pda", DECL_EMAIL,
         "file newpdas/fault.pda, line 5: Email decl 'broken' had a parse error", PARSED},
        {"af.af", "af/fault.af", DECL_AF, "file af/fault.af, line 5: expected ',' but found ')'", PARSED},
    };
    for (const Case& c : cases) {
        const std::string text = Fixture(c.fixture);
        ASSERT_FALSE(text.empty()) << c.fixture;
        PutGame(c.gamePath, text);
    }
    StartTypes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        testCommon.Reset();
        const vxDecl* decl = declManagerLocal.FindType(c.type, "broken", false);
        ASSERT_NE(decl, nullptr);
        ASSERT_FALSE(testCommon.warnings.empty());
        // A parser may warn more than once for one fault, so the closing message is the one
        // compared.
        EXPECT_EQ(testCommon.warnings.back(), c.lastWarning);
        // A fault turns the first four types into their default definition, while DECL_FX,
        // DECL_EMAIL and DECL_AF still count as PARSED.
        EXPECT_EQ(decl->GetState(), c.state);
    }
}

}  // namespace
