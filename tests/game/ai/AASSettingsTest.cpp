// The navigation type's settings: the entity-definition keys, the settings block's reader and
// writer, the derived gravity and the test of which entities belong to the type.
#include "core/text/Lexer.h"
#include "framework/files/File.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/ai/AASTestSupport.h"

namespace {

// The 18 keys of a navigation type's entity definition, in the order they are read.
const char* const settingKeys[] = {"mins",
                                   "maxs",
                                   "usePatches",
                                   "writeBrushMap",
                                   "playerFlood",
                                   "allowSwimReachabilities",
                                   "allowFlyReachabilities",
                                   "fileExtension",
                                   "gravity",
                                   "maxStepHeight",
                                   "maxBarrierHeight",
                                   "maxWaterJumpHeight",
                                   "maxFallHeight",
                                   "minFloorCos",
                                   "tt_barrierJump",
                                   "tt_startCrouching",
                                   "tt_waterJump",
                                   "tt_startWalkOffLedge"};

// Pairs settingKeys with values by index, so a key added to one array needs its value at the same
// place in the other, and the loop bound of 18 must follow. Most values differ from the defaults
// that the first test lists, such as maxStepHeight 18 against 14, so a key that is never read
// shows up as a wrong number.
vxDict FullDefinition() {
    vxDict dict;
    const char* const values[] = {"-24 -24 0", "24 24 82", "1",  "0",  "1",   "1", "0", "aas96", "0 0 -800",
                                  "18",        "40",       "24", "96", "0.5", "7", "8", "9",     "10"};
    for (int i = 0; i < 18; i++) {
        dict.Set(settingKeys[i], values[i]);
    }
    return dict;
}

// Runs the settings reader on a text in memory. With LEXER_NO_FATAL_ERRORS a syntax error comes
// back as a false result and a warning instead of ending the test. The name "block" is what the
// warnings give as the file, and the gravity test looks for it.
bool ParseBlock(vxAASSettings& settings, const char* text) {
    vxLexer src(LEXER_NO_FATAL_ERRORS | LEXER_NO_STRING_CONCAT | LEXER_NO_STRING_ESCAPES | LEXER_ALLOW_PATH_NAMES);
    src.LoadMemory(text, static_cast<int>(strlen(text)), "block");
    return settings.FromParser(src);
}

class AASSettingsTest : public AASFileTest {
protected:
    // The slot below takes this double's address, so the double has to be declared first; it is
    // then also destroyed last, after the slot has let go of it.
    vxGameLocalDouble game;
    vxScopedGlobal<vxGameLocal> gameSlot{gameLocal, &game};
};

}  // namespace

TEST_F(AASSettingsTest, DefaultsAndTheDerivedGravity) {
    vxAASSettings s;
    EXPECT_EQ(1, s.numBoundingBoxes);
    // The default box is 32 units wide and 72 high with its floor at z 0. ValidEntity and
    // ContainsBounds are measured against it further down.
    EXPECT_EQ(vxBounds(vxVec3(-16, -16, 0), vxVec3(16, 16, 72)), s.boundingBoxes[0]);
    EXPECT_EQ(std::string("aas48"), s.fileExtension.c_str());
    EXPECT_EQ(vxVec3(0, 0, -1066), s.gravity);
    EXPECT_EQ(vxVec3(0, 0, -1), s.gravityDir);
    EXPECT_EQ(vxVec3(0, 0, 1), s.invGravityDir);
    // A tolerance is allowed because the value is computed from the gravity vector's length, while
    // the directions must come out exact.
    EXPECT_NEAR(1066.0f, s.gravityValue, 0.01f);
    EXPECT_EQ(14.0f, s.maxStepHeight);
    EXPECT_EQ(0.7f, s.minFloorCos);
    EXPECT_EQ(100, s.tt_startWalkOffLedge);
    EXPECT_FALSE(s.noOptimize || s.usePatches || s.playerFlood || s.allowFlyReachabilities);

    // Gives only the gravity, so the derived fields must be worked out again by the block reader
    // itself: the length drops from 1066 to 800 and both directions stay unit vectors along z.
    ASSERT_TRUE(ParseBlock(s, "{ gravity = (0 0 -800) }"));
    EXPECT_EQ(vxVec3(0, 0, -1), s.gravityDir);
    EXPECT_EQ(vxVec3(0, 0, 1), s.invGravityDir);
    EXPECT_NEAR(800.0f, s.gravityValue, 0.01f);
}

TEST_F(AASSettingsTest, FromDictReadsEveryKeyAndNamesAMissingOne) {
    vxAASSettings s;
    // noOptimize is not among the 18 keys. It is set here so that the check at the end can show
    // that reading a definition leaves it alone.
    s.noOptimize = true;
    const vxDict full = FullDefinition();
    EXPECT_TRUE(s.FromDict("aas_big", &full));
    EXPECT_EQ(vxBounds(vxVec3(-24, -24, 0), vxVec3(24, 24, 82)), s.boundingBoxes[0]);
    EXPECT_TRUE(s.usePatches && !s.writeBrushMap && s.playerFlood && s.allowSwimReachabilities);
    EXPECT_EQ(std::string("aas96"), s.fileExtension.c_str());
    EXPECT_NEAR(800.0f, s.gravityValue, 0.01f);
    EXPECT_EQ(96.0f, s.maxFallHeight);
    EXPECT_EQ(0.5f, s.minFloorCos);
    EXPECT_EQ(7, s.tt_barrierJump);
    EXPECT_EQ(10, s.tt_startWalkOffLedge);
    EXPECT_TRUE(s.noOptimize);

    // Takes one key away per round from an otherwise full definition, so the one error must come
    // from that key and no other.
    for (const char* key : settingKeys) {
        vxDict dict = FullDefinition();
        dict.Delete(key);
        vxAASSettings missing;
        // Errors pile up in the shared recorder, so it is emptied each round; otherwise the count
        // of 1 below would hold for the first key only.
        testCommon.Reset();
        EXPECT_THROW(missing.FromDict("aas_big", &dict), vxTestError) << key;
        ASSERT_EQ(1u, testCommon.errors.size()) << key;
        EXPECT_EQ(std::string("Missing '") + key + "' in entityDef 'aas_big'", testCommon.errors[0]);
    }
    // What a missing key leaves: the getter's default text, read before the error.
    vxDict noGravity = FullDefinition();
    // The extension is read before the gravity, so the stopped read has already stored "aas96"
    // when the error is thrown. A definition that fails thus leaves the settings half filled.
    noGravity.Delete("gravity");
    vxAASSettings partial;
    EXPECT_THROW(partial.FromDict("aas_big", &noGravity), vxTestError);
    EXPECT_EQ(vxVec3(0, 0, -1066), partial.gravity);
    EXPECT_EQ(std::string("aas96"), partial.fileExtension.c_str());
}

// A gravity of no length, or with a part that is not finite, has no direction to fall in: the
// compiler refuses the definition naming it and the key, the loader the file and its line.
TEST_F(AASSettingsTest, AGravityOfNoLengthOrNotFiniteIsRefused) {
    // The last two have finite parts and fail by their length in single precision: 1e-30 squared
    // is 1e-60, which underflows to 0, and 3e38 squared is far above the float limit of about
    // 3.4e38 and becomes infinite. Testing the parts alone would let both through.
    const char* const gravities[] = {"0 0 0", "nan 0 -1066", "0 0 inf", "1e-30 0 0", "0 3e38 3e38"};
    for (const char* gravity : gravities) {
        vxDict dict = FullDefinition();
        dict.Set("gravity", gravity);
        vxAASSettings s;
        testCommon.Reset();
        EXPECT_THROW(s.FromDict("aas_big", &dict), vxTestError) << gravity;
        ASSERT_EQ(1u, testCommon.errors.size()) << gravity;
        // Checks the definition's name and the key as one piece, so the message must name them
        // side by side and in this order.
        EXPECT_NE(std::string::npos, testCommon.errors[0].find("entityDef 'aas_big': 'gravity'"))
            << testCommon.errors[0];
    }
    const char* const blocks[] = {"{\n gravity = (0 0 0) }", "{\n gravity = (1e-30 0 0) }",
                                  "{\n gravity = (0 3e38 3e38) }"};
    for (const char* block : blocks) {
        vxAASSettings s;
        testCommon.Reset();
        EXPECT_FALSE(ParseBlock(s, block)) << block;
        EXPECT_TRUE(Warned("block")) << AllWarnings();
        EXPECT_TRUE(Warned("line 2")) << AllWarnings();
        // A refused block must not leave a half-written vector: the settings were fresh, so the
        // default is the old value.
        EXPECT_EQ(vxVec3(0, 0, -1066), s.gravity) << "the old gravity stays";
    }
    // What the compiler wrote before: "nan" is no number to the loader, which names the line.
    vxAASSettings s;
    testCommon.Reset();
    ParseBlock(s, "{\n gravity = (nan 0 -1066) }");
    EXPECT_TRUE(Warned("line 2")) << AllWarnings();
}

// Runs short blocks through the reader and compares the result, the number of boxes left and the
// warning. A warning alone does not mean failure: an unknown word is skipped and the rest is read,
// and a fifth box is dropped while the first four are kept, both with a true result.
TEST_F(AASSettingsTest, TheBlockReader) {
    struct Case {
        const char* text;
        bool result;
        // Starts from the one default box. A "bboxes" list first throws that away, so an empty
        // list ends at 0 and a list broken in its first box also ends at 0, while errors outside
        // such a list leave the 1.
        int boxes;
        const char* warning;  // "" for none
    };
    const Case cases[] = {
        {"{ usePatches = 1 }", true, 1, ""},
        {"{ bboxes { } }", true, 0, "no valid bounding box"},
        {"{ bboxes { (-8 -8 0)-(8 8 16) (-32 -32 0)-(32 32 96) } }", true, 2, ""},
        {"{ bboxes { (0 0 0)-(1 1 1) (0 0 0)-(2 2 2) (0 0 0)-(3 3 3) (0 0 0)-(4 4 4) (0 0 0)-(5 5 5) } }", true, 4,
         "more than 4 bounding boxes"},
        {"{ bboxes { (0 0 0)(1 1 1) } }", false, 0, "expected '-'"},
        {"{ wobble maxStepHeight = 3 }", true, 1, "invalid token 'wobble'"},
        {"{ maxStepHeight 3 }", false, 1, "expected '='"},
        {"usePatches = 1 }", false, 1, "expected '{'"},
        {"{ fileExtension aas32 }", true, 1, "expected '='"},
    };
    for (const Case& c : cases) {
        // Fresh settings for each text, because the expected box counts assume that the default
        // box is still there.
        vxAASSettings s;
        testCommon.Reset();
        EXPECT_EQ(c.result, ParseBlock(s, c.text)) << c.text;
        EXPECT_EQ(c.boxes, s.numBoundingBoxes) << c.text;
        if (c.warning[0]) {
            EXPECT_TRUE(Warned(c.warning)) << c.text << "\n" << AllWarnings();
        } else {
            // An empty expectation is strict: the text must be read without a single warning, not
            // merely without a known one.
            EXPECT_TRUE(testCommon.warnings.empty()) << c.text << "\n" << AllWarnings();
        }
    }
    // The last value of a key wins; a written block reads back the same.
    vxAASSettings s;
    // Both assignments are read in order, so 3 is stored first and 5 replaces it. The negative
    // number shows that the sign is read with the value.
    ASSERT_TRUE(ParseBlock(s, "{ maxStepHeight = 3 maxStepHeight = 5 fileExtension = \"aas100\" tt_waterJump = -4 }"));
    EXPECT_EQ(5.0f, s.maxStepHeight);
    EXPECT_EQ(-4, s.tt_waterJump);
    EXPECT_EQ(std::string("aas100"), s.fileExtension.c_str());
}

TEST_F(AASSettingsTest, ValidEntity) {
    vxDict monster;
    // Upper case here against "aas48" in the settings: the type's name is compared without regard
    // to case.
    monster.Set("use_aas", "AAS48");
    monster.Set("size", "32 32 56");
    game.defs["monster_small"] = monster;
    vxDict big;
    big.Set("use_aas", "aas48");
    // The lower x of -20 lies 4 units outside the default box's -16, which makes this monster too
    // wide though the other sides fit.
    big.Set("mins", "-20 -16 0");
    big.Set("maxs", "16 16 72");
    game.defs["monster_big"] = big;
    vxDict other;
    other.Set("use_aas", "aas96");
    game.defs["monster_other"] = other;
    vxDict bare;
    // Names the type but gives no size at all, and is accepted below.
    bare.Set("use_aas", "aas48");
    game.defs["monster_bare"] = bare;
    // The definition exists but names no type, so its result can only turn on the entity's name
    // and playerFlood.
    game.defs["info_player_start"] = vxDict();

    vxAASSettings s;
    EXPECT_TRUE(s.ValidEntity("monster_small"));
    EXPECT_TRUE(s.ValidEntity("monster_bare"));
    EXPECT_FALSE(s.ValidEntity("monster_other"));
    EXPECT_FALSE(s.ValidEntity("monster_missing"));
    EXPECT_FALSE(s.ValidEntity("info_player_start"));
    testCommon.Reset();
    // Three outcomes have to be kept apart: a fitting entity gives true, one of another type or
    // without a definition gives false, and one that asks for this type but does not fit its box
    // is an error.
    EXPECT_THROW(s.ValidEntity("monster_big"), vxTestError);
    EXPECT_EQ(std::string("monster_big cannot use aas48\n"), testCommon.errors.at(0));
    s.playerFlood = true;
    EXPECT_TRUE(s.ValidEntity("info_player_start"));
    // No definition of this name was added, so with playerFlood set the name alone decides. Unlike
    // the type's name, it is compared with regard to case, as the next check shows.
    EXPECT_TRUE(s.ValidEntity("func_teleporter"));
    EXPECT_FALSE(s.ValidEntity("Info_Player_Start"));
    // Touching sides count as inside: the box contains itself, and half a unit below its floor is
    // already too much.
    EXPECT_TRUE(s.ContainsBounds(vxBounds(vxVec3(-16, -16, 0), vxVec3(16, 16, 72))));
    EXPECT_FALSE(s.ContainsBounds(vxBounds(vxVec3(-16, -16, -0.5f), vxVec3(16, 16, 72))));
}

TEST_F(AASSettingsTest, TheShippedTypeHoldsTheDefaults) {
    // Lets the memory file system reach the real base folder of the source tree, so this test
    // depends on the definition file as it stands there.
    files.hostFolder = VX_SOURCE_DIR "/base";
    vxLexer src(LEXER_NO_STRING_CONCAT | LEXER_NO_STRING_ESCAPES | LEXER_ALLOW_PATH_NAMES);
    ASSERT_TRUE(src.LoadFile("def/aas.def"));
    // Skips to the type's name and then to its opening brace, so the loop below starts on the
    // first key of the right definition.
    ASSERT_TRUE(src.SkipUntilString("aas48"));
    ASSERT_TRUE(src.SkipUntilString("{"));
    vxDict dict;
    vxToken key, value;
    // Keys and values alternate up to the closing brace. A key without its value fails the
    // assertion rather than shifting all later pairs by one.
    while (src.ReadToken(&key) && key != "}") {
        ASSERT_TRUE(src.ReadToken(&value));
        dict.Set(key.c_str(), value.c_str());
    }
    // Guards the comparison below: with a key too few, FromDict would raise an error, and a key
    // too many would be a setting nobody reads.
    EXPECT_EQ(18, dict.GetNumKeyVals());
    vxAASSettings shipped;
    shipped.FromDict("aas48", &dict);
    vxFile_Memory shippedText("shipped"), defaultText("default");
    // Comparing the written texts covers each setting the writer puts out without naming them
    // here. A default changed in the code but not in the definition file, or the other way round,
    // makes the two differ.
    shipped.WriteToFile(&shippedText);
    vxAASSettings().WriteToFile(&defaultText);
    // Both files have been written up to their ends; this turns them over to reading before their
    // contents are fetched.
    shippedText.MakeReadOnly();
    defaultText.MakeReadOnly();
    std::string a(shippedText.Length(), '\0'), b(defaultText.Length(), '\0');
    shippedText.Read(&a[0], shippedText.Length());
    defaultText.Read(&b[0], defaultText.Length());
    EXPECT_EQ(b, a);
}
