// An entity's spawn arguments read a number that no entity can use (a float not finite, an
// integer beyond an int) as the caller's default, as if the key were absent, with one warning
// naming the entity; integer keys read the whole number, where the dictionary's own reading
// stops at an exponent.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "game/entities/Entity.h"
#include "game/entities/EntityKey.h"
#include "tests/game/GameTestSupport.h"

namespace {

class SpawnArgsTest : public GameSystemTest {};

TEST_F(SpawnArgsTest, UnusableNumbersTakeTheDefaultAsIfAbsent) {
    struct {
        const char* value;
        float asFloat;    // GetFloat with the default "8"
        bool floatFound;  // what the float getter with an out value answers
        int asInt;        // GetInt with the default "100"
        bool intFound;
        const char* warning;  // "" when both read the value
    } cases[] = {
        {"32", 32.0f, true, 32, true, ""},
        {"-2.5", -2.5f, true, -2, true, ""},
        {"1e3", 1000.0f, true, 1000, true, ""},
        {"2147483647", 2147483647.0f, true, 2147483647, true, ""},
        {"0x10", 16.0f, true, 0, true, ""},  // as the dictionary reads it
        {"wide", 0.0f, true, 0, true, ""},   // no number at all: as the dictionary reads it
        {"nan", 8.0f, false, 100, false, "is not a number; 8 is used"},
        {"-inf", 8.0f, false, 100, false, "is not a number; 8 is used"},
        {"1e39", 8.0f, false, 100, false, "is not a number; 8 is used"},  // beyond a float
        // A huge float may mean "for good"; no int holds it.
        {"1e30", 1e30f, true, 100, false, "is out of range; 100 is used"},
        {"-3e9", -3e9f, true, 100, false, "is out of range; 100 is used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Not spawned yet: the warning names the entity by its key.
        vxEntity ent;
        ent.spawnArgs.Set("name", "plat_1");
        ent.spawnArgs.Set("height", c.value);
        game.warnings.clear();
        EXPECT_FLOAT_EQ(ent.spawnArgs.GetFloat("height", "8"), c.asFloat);
        EXPECT_EQ(ent.spawnArgs.GetInt("height", "100"), c.asInt);
        float f = -1.0f;
        int i = -1;
        EXPECT_EQ(ent.spawnArgs.GetFloat("height", "8", f), c.floatFound);
        EXPECT_EQ(ent.spawnArgs.GetInt("height", "100", i), c.intFound);
        EXPECT_FLOAT_EQ(f, c.asFloat);
        EXPECT_EQ(i, c.asInt);
        const vxDictKey key("height");
        EXPECT_FLOAT_EQ(ent.spawnArgs.GetFloat(key, "8"), c.asFloat);
        EXPECT_EQ(ent.spawnArgs.GetInt(key, "100"), c.asInt);
        if (c.warning[0] == '\0') {
            EXPECT_TRUE(game.warnings.empty()) << game.warnings[0];
            continue;
        }
        // Read six times, reported once: a key read every frame warns once.
        ASSERT_EQ(game.warnings.size(), 1u);
        EXPECT_EQ(game.warnings[0], std::string("entity 'plat_1': \"height\" \"") + c.value + "\" " + c.warning);
    }
}

// A key its reader can use only within bounds (a frequency above 0, a level count of at least 1)
// takes the default outside them, with the one warning; a missing key reads its default unwarned.
TEST_F(SpawnArgsTest, ABoundedKeyOutsideItsBoundsTakesTheDefault) {
    struct {
        const char* value;  // "" for no key
        float asFloat;      // GetFloatWithin with the default "2" and bounds [0.5, 100]
        bool floatFound;
        int asInt;  // GetIntWithin with the default "1" and bounds [1, 10]
        bool intFound;
        const char* floatWarning;  // "" for none
        const char* intWarning;
    } cases[] = {
        {"", 2.0f, false, 1, false, "", ""},
        {"0.5", 0.5f, true, 1, false, "", "is out of range; 1 is used"},  // the whole number 0
        {"10", 10.0f, true, 10, true, "", ""},
        {"100", 100.0f, true, 1, false, "", "is out of range; 1 is used"},
        {"-1", 2.0f, false, 1, false, "is out of range; 2 is used", "is out of range; 1 is used"},
        {"1e30", 2.0f, false, 1, false, "is out of range; 2 is used", "is out of range; 1 is used"},
        {"nan", 2.0f, false, 1, false, "is not a number; 2 is used", "is not a number; 1 is used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        for (bool asInt : {false, true}) {
            vxEntity ent;
            ent.spawnArgs.Set("name", "pendulum_1");
            if (c.value[0]) {
                ent.spawnArgs.Set("freq", c.value);
            }
            game.warnings.clear();
            const char* warning = asInt ? c.intWarning : c.floatWarning;
            if (asInt) {
                int i = -1;
                EXPECT_EQ(ent.spawnArgs.GetIntWithin("freq", "1", 1, 10, i), c.intFound);
                EXPECT_EQ(i, c.asInt);
                EXPECT_EQ(ent.spawnArgs.GetIntWithin("freq", "1", 1, 10), c.asInt);
            } else {
                float f = -1.0f;
                EXPECT_EQ(ent.spawnArgs.GetFloatWithin("freq", "2", 0.5f, 100.0f, f), c.floatFound);
                EXPECT_FLOAT_EQ(f, c.asFloat);
                EXPECT_FLOAT_EQ(ent.spawnArgs.GetFloatWithin("freq", "2", 0.5f, 100.0f), c.asFloat);
            }
            if (!warning[0]) {
                EXPECT_TRUE(game.warnings.empty()) << game.warnings[0];
                continue;
            }
            // The bool form names "the default", the value form the default's value: the first
            // reading's text stands, and the key is reported once.
            ASSERT_EQ(game.warnings.size(), 1u);
            const std::string expected = std::string("entity 'pendulum_1': \"freq\" \"") + c.value + "\" ";
            EXPECT_EQ(game.warnings[0].rfind(expected, 0), 0u) << game.warnings[0];
            const std::string problem = std::string(warning).substr(0, std::string(warning).find(';'));
            EXPECT_NE(game.warnings[0].find(problem), std::string::npos) << game.warnings[0];
        }
    }
}

TEST_F(SpawnArgsTest, AVectorWithOneUnusableComponentIsTheDefaultWhole) {
    vxEntity ent;
    ent.spawnArgs.Set("origin", "1 nan 3");
    ent.spawnArgs.Set("angles", "0 1e39 0");
    ent.spawnArgs.Set("size", "2 2");
    ent.spawnArgs.Set("color", "1 1 inf 1");
    ent.spawnArgs.Set("rotation", "1 0 0 0 1 0 0 0 nan");
    ent.spawnArgs.Set("mins", "-4 -4 -4");
    vxVec3 v;
    EXPECT_FALSE(ent.spawnArgs.GetVector("origin", "5 6 7", v));
    EXPECT_EQ(v, vxVec3(5, 6, 7));
    vxAngles a;
    EXPECT_FALSE(ent.spawnArgs.GetAngles("angles", nullptr, a));
    EXPECT_EQ(a, vxAngles(0, 0, 0));
    vxVec2 v2;
    EXPECT_TRUE(ent.spawnArgs.GetVec2("size", "9 9", v2));
    EXPECT_EQ(v2, vxVec2(2, 2));
    vxVec4 v4;
    EXPECT_FALSE(ent.spawnArgs.GetVec4("color", "1 1 1 1", v4));
    EXPECT_EQ(v4, vxVec4(1, 1, 1, 1));
    vxMat3 m;
    EXPECT_FALSE(ent.spawnArgs.GetMatrix("rotation", nullptr, m));
    EXPECT_TRUE(m == mat3Identity);
    EXPECT_TRUE(ent.spawnArgs.GetVector("mins", nullptr, v));
    EXPECT_EQ(v, vxVec3(-4, -4, -4));
    EXPECT_EQ(game.warnings.size(), 4u);

    // The same dictionary handed on as a plain one reads as it always did.
    const vxDict& plain = ent.spawnArgs;
    EXPECT_TRUE(plain.GetVector("origin", "5 6 7", v));
    EXPECT_TRUE(std::isnan(v.y));
    EXPECT_EQ(plain.GetInt("missing", "1e3"), 1);
}

// A key read at each touch, through its remembered place, as the entity's getters read it.
TEST_F(SpawnArgsTest, AKeyReadAtEachTouchTakesItsAbsentValueForAnUnusableOne) {
    const vxEntityKey angleLimit("angleLimit");
    vxEntity ent;
    ent.spawnArgs.Set("name", "hostile_trigger_1");
    ent.spawnArgs.Set("angleLimit", "45");
    EXPECT_EQ(angleLimit.Float(&ent, 30.0f), 45.0f);
    ent.spawnArgs.Set("angleLimit", "nan");
    EXPECT_EQ(angleLimit.Float(&ent, 30.0f), 30.0f);
    EXPECT_EQ(angleLimit.Float(&ent, 30.0f), 30.0f);
    ent.spawnArgs.Set("angleLimit", "-inf");
    EXPECT_EQ(angleLimit.Float(&ent, 2.5f), 2.5f);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "entity 'hostile_trigger_1': \"angleLimit\" \"nan\" is not a number; 30 is used");
}

}  // namespace
