// Lookup tables: wrapping, clamping, snapping, the copied first value, degenerate tables and
// the parse errors that give the default table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/decls/DeclTable.h"
#include "tests/framework/decls/DeclTypesFixture.h"

namespace {

// Gives the table tests one lookup helper on top of the shared fixture. Tests write declaration
// text with PutGame, call StartTypes, and then fetch each table by name, which parses it on first
// use.
class DeclTableTest : public DeclTypesFixture {
protected:
    // Passes false for makeDefault, so a name that no file declares gives null. Callers
    // dereference the result directly, so the names must match the text they wrote.
    const vxDeclTable* Table(const char* name) {
        return static_cast<const vxDeclTable*>(declManagerLocal.FindType(DECL_TABLE, name, false));
    }
};

TEST_F(DeclTableTest, LookupsWrapClampAndSnap) {
    // SNAP in capitals and "snap clamp" together show that the keywords ignore case and can be
    // combined.
    PutGame("materials/t.mtr",
            "table deflt { { 0 } }\n"
            "table empty { }\n"
            "table periodic { { 0, 1 } }\n"
            "table clamped { clamp { 0, 1 } }\n"
            "table snapped { SNAP { 0, 1, 2, 3 } }\n"
            "table clampsnap { snap clamp { 0, 10, 20 } }\n"
            "table ramp { { 0, 4, 8 } }\n");
    StartTypes();
    // A wrapping table scales the fraction of the index by its value count, a clamped one by the
    // count minus one. For ramp, 0.5 * 3 = 1.5 lies halfway between 4 and 8, giving 6; 5/6 * 3 =
    // 2.5 lies between 8 and the copied 0, giving 4. For clampsnap, 0.49 * 2 = 0.98 snaps down to
    // entry 0.
    struct Case {
        const char* table;
        float index;
        float expected;
    } cases[] = {
        {"deflt", 0.0f, 1.0f},      {"deflt", 0.7f, 1.0f},      {"empty", 0.5f, 1.0f},     {"periodic", 0.0f, 0.0f},
        {"periodic", 0.25f, 0.5f},  {"periodic", 0.5f, 1.0f},   {"periodic", 0.75f, 0.5f}, {"periodic", 1.0f, 0.0f},
        {"periodic", -0.25f, 0.5f}, {"periodic", -3.25f, 0.5f}, {"clamped", -1.0f, 0.0f},  {"clamped", 0.5f, 0.5f},
        {"clamped", 2.0f, 1.0f},    {"snapped", 0.3f, 1.0f},    {"snapped", 0.99f, 3.0f},  {"snapped", 1.0f, 0.0f},
        {"clampsnap", 0.49f, 0.0f}, {"clampsnap", 0.5f, 10.0f}, {"ramp", 0.5f, 6.0f},      {"ramp", 5.0f / 6.0f, 4.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Table(c.table)->TableLookup(c.index), c.expected) << c.table << " at " << c.index;
    }
    // Inputs a material expression can feed: never out of the table, never a crash.
    const float wild[] = {1e30f, -1e30f, std::numeric_limits<float>::infinity(), std::nanf("")};
    // The results are dropped, because the check is that each call returns.
    for (float index : wild) {
        Table("periodic")->TableLookup(index);
        Table("clamped")->TableLookup(index);
    }
}

TEST_F(DeclTableTest, BlocksAccumulateWithTheFirstValueCopied) {
    // The second block extends the first, giving 1, 2, 3 and the copied 1. Its clamp applies to
    // the whole table.
    PutGame("materials/t.mtr", "table two { { 1, 2 } clamp { 3 } }");
    StartTypes();
    const vxDeclTable* table = Table("two");
    ASSERT_EQ(table->values.Num(), 4);
    EXPECT_EQ(table->values[0], 1.0f);
    EXPECT_EQ(table->values[2], 3.0f);
    EXPECT_EQ(table->values[3], 1.0f);
    EXPECT_TRUE(table->clamp);
    EXPECT_FALSE(table->snap);
}

TEST_F(DeclTableTest, BrokenTablesWarnAndDefault) {
    // One table per line lets the line in each warning identify its table. The unterminated one
    // must stay last, or it would swallow what follows.
    PutGame("materials/t.mtr",
            "table nocomma { { 1 2 } }\n"
            "table word { smooth { 1, 2 } }\n"
            "table notnumber { { 1, x } }\n"
            "table cut { { 1,");
    StartTypes();
    struct Case {
        const char* name;
        const char* warning;
    } cases[] = {
        {"nocomma", "file materials/t.mtr, line 1: expected comma or brace\n"},
        {"word", "file materials/t.mtr, line 2: unknown token 'smooth'\n"},
        {"notnumber", "file materials/t.mtr, line 3: expected float value, found 'x'\n"},
        {"cut", "file materials/t.mtr, line 4: couldn't read expected floating point number\n"},
    };
    for (const Case& c : cases) {
        // Clears earlier output, so Warnings() holds just what parsing this table prints.
        testCommon.Reset();
        const vxDeclTable* table = Table(c.name);
        EXPECT_EQ(Warnings(), c.warning) << c.name;
        EXPECT_EQ(table->GetState(), DEFAULTED) << c.name;
        ASSERT_EQ(table->values.Num(), 2) << c.name;  // the default "{ { 0 } }"
        EXPECT_EQ(table->values[0], 0.0f);
        // A table with one value of its own answers 1, not that value.
        EXPECT_EQ(table->TableLookup(0.5f), 1.0f);
    }
}

}  // namespace
