// The answer a key remembers against the dictionary's own lookup, through the changes that move,
// remove or add what it remembers, and the parsed values against vxDict's getters.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/entities/Entity.h"
#include "game/entities/EntityKey.h"
#include "tests/game/GameTestSupport.h"

namespace {

// Compares faster ways of reading a vxDict with the dictionary's own plain lookups. One test puts
// a single shared key to entities whose pairs are edited between questions; the others ask hashed
// keys, and letters taken from a dictionary, for the values the string getters return. The
// dictionary is the reference, so most expectations compare two answers instead of naming a fixed
// one. The edits build on each other, so their order is part of what is tested.
class EntityKeyTest : public GameSystemTest {};

TEST_F(EntityKeyTest, TheRememberedPlaceAnswersAsTheDictionaryThroughEveryChange) {
    const vxEntityKey colorAlt("color_alt");
    vxEntity changing;
    vxEntity steady;
    changing.entityNumber = 7;
    steady.entityNumber = 8;
    // Both dictionaries start with the same pairs in the same order, so a place remembered for one
    // entity would fit the other until the first edit separates them.
    for (vxEntity* ent : {&changing, &steady}) {
        ent->spawnArgs.Set("classname", "thing");
        ent->spawnArgs.Set("name", "a");
        ent->spawnArgs.Set("color_alt", "1 0 0");
        ent->spawnArgs.Set("origin", "0 0 0");
    }
    const struct {
        const char* what;
        // Each change works on what the previous one left, so moving or dropping an entry alters
        // what the later ones test. For example, "set again, last" adds the key anew only because
        // "the key deleted" ran before it.
        std::function<void(vxDict&)> apply;
    } changes[] = {{"unchanged", [](vxDict&) {}},
                   {"a key ahead of it deleted", [](vxDict& d) { d.Delete("classname"); }},
                   {"the key deleted", [](vxDict& d) { d.Delete("color_alt"); }},
                   {"another key where it stood", [](vxDict& d) { d.Set("snd_alt", "x"); }},
                   {"set again, last", [](vxDict& d) { d.Set("color_alt", "0 1 0"); }},
                   {"its value replaced", [](vxDict& d) { d.Set("color_alt", "0 0 1"); }},
                   {"set again in another case",
                    [](vxDict& d) {
                        // Removing the old spelling first makes the capital spelling a new pair,
                        // so the lower-case key has to match it without regard to case.
                        d.Delete("color_alt");
                        d.Delete("name");
                        d.Set("COLOR_ALT", "1 1 1");
                    }},
                   {"emptied", [](vxDict& d) { d.Clear(); }},
                   {"refilled",
                    [](vxDict& d) {
                        d.Set("name", "b");
                        d.Set("color_alt", "2 2 2");
                    }},
                   {"assigned one without it",
                    [](vxDict& d) {
                        vxDict other;
                        other.Set("origin", "1 2 3");
                        d = other;
                    }},
                   {"copied one with it",
                    [](vxDict& d) {
                        vxDict other;
                        other.Set("model", "m");
                        other.Set("color_alt", "5 5 5");
                        d.Copy(other);
                    }},
                   {"handed its pairs away",
                    [](vxDict& d) {
                        vxDict other;
                        // The receiving dictionary is local, so the pairs it takes are destroyed
                        // when the lambda returns. A remembered pointer into them would dangle by
                        // the time the key is asked.
                        other.TransferKeyValues(d);
                    }},
                   {"handed other pairs",
                    [](vxDict& d) {
                        vxDict other;
                        other.Set("name", "c");
                        d.TransferKeyValues(other);
                    }},
                   {"given it as a default", [](vxDict& d) {
                        vxDict other;
                        other.Set("color_alt", "6 6 6");
                        // The dictionary holds only "name" here, so the default is really added.
                        // That gives the loop a last state in which the key exists.
                        d.SetDefaults(other);
                    }}};
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply(changing.spawnArgs);
        // The second question takes the place the first one found.
        for (int ask = 0; ask < 2; ask++) {
            // This compares the addresses of pairs, not their text, so an equal value in a stale
            // or foreign pair would still fail.
            EXPECT_EQ(colorAlt.Find(&changing), changing.spawnArgs.FindKey("color_alt"));
            // The steady entity is never edited. Asking it in turn shows that one key object keeps
            // its answers for the two entities apart.
            EXPECT_EQ(colorAlt.Find(&steady), steady.spawnArgs.FindKey("color_alt"));
        }
    }
    // The checks below need a found answer already given for number 7; with a null one they would
    // prove less.
    ASSERT_NE(colorAlt.Find(&changing), nullptr);

    // A later entity in the same slot has a dictionary of its own.
    vxEntity newcomer;
    newcomer.entityNumber = 7;
    newcomer.spawnArgs.Set("color_alt", "3 3 3");
    EXPECT_EQ(colorAlt.Find(&newcomer), newcomer.spawnArgs.FindKey("color_alt"));
    vxEntity without;
    without.entityNumber = 7;
    // Number 7 has just answered with the newcomer's pair. This entity has pairs but not the key,
    // so the expected answer is null and not whatever stands at a remembered position.
    without.spawnArgs.Set("name", "c");
    without.spawnArgs.Set("origin", "1 1 1");
    EXPECT_EQ(colorAlt.Find(&without), nullptr);
    vxEntity outside;
    // A number of -1 cannot index a slot, so the answer has to come from the dictionary without
    // one.
    outside.entityNumber = -1;
    outside.spawnArgs.Set("color_alt", "4 4 4");
    EXPECT_EQ(colorAlt.Find(&outside), outside.spawnArgs.FindKey("color_alt"));
}

TEST_F(EntityKeyTest, ValuesParseAsTheDictionaryGetters) {
    vxDict args;
    args.Set("whole", "12");
    args.Set("fraction", "0.75");
    args.Set("word", "yes");
    // Plain digits take a short path; the rest (signs, spaces, suffixes, eight digits) the C library.
    const char* const texts[] = {"7", "70", "007", "9999999", "16777217", "-3", " 7", "5x", "", "1.5e3"};
    // Each text is stored under its own value with a "t" in front, so "007" is found as "t007" and
    // the empty text as plain "t". The key list below has to follow when a text is added.
    for (const char* text : texts) {
        args.Set((std::string("t") + text).c_str(), text);
    }
    const char* const keys[] = {"whole",    "fraction",  "word", "missing", "t7",  "t70", "t007",
                                "t9999999", "t16777217", "t-3",  "t 7",     "t5x", "t",   "t1.5e3"};
    // Defaults are parsed as well when a key is missing, so they also cover both paths: "70" is
    // short plain digits, "12345678" has eight and "3.5" has a point. The null default must give
    // the same result through either overload.
    const char* const defaults[] = {"0", "3.5", nullptr, "70", "12345678"};
    for (const char* key : keys) {
        const vxDictKey hashed(key);
        for (const char* defaultString : defaults) {
            SCOPED_TRACE(std::string(key) + " " + (defaultString ? defaultString : "null"));
            EXPECT_EQ(args.GetBool(hashed, defaultString), args.GetBool(key, defaultString));
            EXPECT_EQ(args.GetInt(hashed, defaultString), args.GetInt(key, defaultString));
            // The floats must be equal exactly. 16777217 is 2^24 + 1, which a float cannot hold,
            // so both ways have to round it alike.
            EXPECT_EQ(args.GetFloat(hashed, defaultString), args.GetFloat(key, defaultString));
        }
        EXPECT_STREQ(args.GetString(hashed, "none"), args.GetString(key, "none"));
    }
}

}  // namespace

// The letters never rule out a key the dictionary holds, in any case, before or after a change,
// and their readings are the getters' with the getters' defaults.
TEST_F(EntityKeyTest, KeyLettersAnswerAsTheDictionary) {
    vxDict args;
    for (const char* key : {"classname", "s_volume", "shaderParm3", "Noshadows", "x", "_color", "health"}) {
        // The value 2.5 differs from both float defaults asked below, 0 and 1, so a held key that
        // is wrongly ruled out shows up as a wrong number.
        args.Set(key, "2.5");
    }
    // Held keys stand beside other spellings of themselves and beside absent keys with the same
    // beginning, such as "clipmodel" next to "classname" and "xy" next to "x".
    const char* asked[] = {"classname",     "CLASSNAME",   "clipmodel",   "s_volume",    "S_VOLUME",
                           "s_looping",     "shaderParm3", "SHADERPARM3", "shaderparm4", "noshadows",
                           "noselfshadows", "x",           "X",           "xy",          "y",
                           "_color",        "_COLOR",      "health",      "hide",        "model",
                           "spawnclass",    "@lassname",   "Ab",          "aB"};
    // The dictionary is captured by reference, so each call compares the letters with its contents
    // at that moment, not at the time the letters were taken.
    const auto check = [&](const vxKeyLetters& letters, const char* when) {
        for (const char* key : asked) {
            SCOPED_TRACE(std::string(when) + ": " + key);
            const vxDictKey hashed(key);
            // The test goes one way only: the letters may let an absent key through, at the cost
            // of a lookup, but must not refuse one that is held.
            if (args.FindKey(hashed)) {
                EXPECT_TRUE(letters.MayHold(key));
            }
            EXPECT_EQ(letters.Find(hashed), args.FindKey(hashed));
            EXPECT_EQ(letters.Float(hashed, 0.0f), args.GetFloat(key, "0"));
            EXPECT_EQ(letters.Float(hashed, 1.0f), args.GetFloat(key, "1"));
            EXPECT_EQ(letters.Bool(hashed), args.GetBool(key, "0"));
            EXPECT_EQ(letters.Int(hashed), args.GetInt(key, "0"));
            EXPECT_STREQ(letters.String(hashed), args.GetString(key, ""));
        }
    };
    const vxKeyLetters letters(args);
    // The letters rule out what they should: a key of letters no key has.
    EXPECT_FALSE(letters.MayHold("model"));
    EXPECT_FALSE(letters.MayHold("hide"));
    EXPECT_FALSE(letters.MayHold("y"));
    check(letters, "as taken");
    // These are the three keys ruled out above. The same letters object must now find them, so an
    // earlier refusal may not outlive an addition to the dictionary.
    args.Set("model", "models/crate");
    args.Set("Hide", "1");
    args.Set("y", "3");
    check(letters, "after keys were added");
    args.Delete("classname");
    check(vxKeyLetters(args), "taken again");
}
