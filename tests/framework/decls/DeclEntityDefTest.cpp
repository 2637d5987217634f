// Entity definitions: pairs, inheritance order, cycles, the default definition, the media
// precache and the manager's key edits.
#include <gtest/gtest.h>

#include "framework/decls/DeclEntityDef.h"
#include "tests/framework/decls/DeclTypesFixture.h"

namespace {

// Writes small declaration texts into a temporary game folder, starts the real manager on them and
// checks the pairs, state and warnings a definition ends up with. A lookup through Def parses a
// definition when needed, and its parents on the way, so the order of lookups decides where a
// warning or a recorded dictionary shows up. Key edits change the parsed pairs, which later
// lookups and heirs then see.
class DeclEntityDefTest : public DeclTypesFixture {
protected:
    const vxDeclEntityDef* Def(const char* name) {
        return static_cast<const vxDeclEntityDef*>(declManagerLocal.FindType(DECL_ENTITYDEF, name, false));
    }
};

// Children come before their parents in the file: a parent is parsed when first inherited.
const char* const INHERIT_FILE =
    "entityDef empty { }\n"
    "entityDef child { \"a\" \"2\" \"inherit\" \"parent\" \"classname\" \"other\" }\n"
    "entityDef twoparents { \"inherit\" \"p1\" \"inherit2\" \"p2\" }\n"
    "entityDef grandchild { \"inheritWeapon\" \"child\" \"z\" \"9\" }\n"
    "entityDef orphan { \"k\" \"v\"\n \"inherit\" \"nothere\" }\n"
    "entityDef cyc_a { \"a\" \"1\" \"inherit\" \"cyc_b\" }\n"
    "entityDef cyc_b { \"b\" \"2\" \"INHERIT\" \"cyc_a\" }\n"
    "entityDef self { \"s\" \"1\" \"inherit\" \"self\" }\n"
    "entityDef numberkey { \"a\" \"1\" 5 \"x\" }\n"
    "entityDef twice { \"a\" \"1\" \"A\" \"2\" }\n"
    "entityDef bracevalue { \"k\" }\n"
    "entityDef parent { \"a\" \"1\" \"b\" \"3\" }\n"
    "entityDef p1 { \"b\" \"1\" }\n"
    "entityDef p2 { \"b\" \"2\" \"c\" \"3\" }\n";

// A definition's own pairs come first, classname is forced to its own name, and parents add just
// the keys still missing, in the order they are named. So child keeps a=2 over the parent's 1,
// loses "other" and gains b=3, while twoparents takes b=1 from p1 and then c=3 from p2. A key that
// merely starts with "inherit", such as inheritWeapon, names a parent too.
TEST_F(DeclEntityDefTest, InheritanceAndBadPairs) {
    PutGame("def/t.def", INHERIT_FILE);
    // The missing brace makes this text run to the end of its file, so in t.def it would swallow
    // what follows.
    PutGame("def/u.def", "entityDef cut { \"a\" \"1\"\n\"b\"");
    StartTypes();
    struct Case {
        const char* name;
        const char* pairs;
        const char* warning;  // "" for none
    } cases[] = {
        {"empty", "classname=empty;", ""},
        {"child", "a=2;classname=child;b=3;", ""},
        {"twoparents", "classname=twoparents;b=1;c=3;", ""},
        {"grandchild", "z=9;classname=grandchild;a=2;b=3;", ""},
        {"orphan", "k=v;classname=orphan;",
         "file def/t.def, line 6: Unknown entityDef 'nothere' inherited by 'orphan'"},
        // cyc_a parses cyc_b, which finds cyc_a already on the way.
        {"cyc_a", "a=1;classname=cyc_a;b=2;",
         "file def/t.def, line 8: entityDef inheritance cycle: cyc_a -> cyc_b -> cyc_a"},
        {"cyc_b", "b=2;classname=cyc_b;a=1;", ""},
        {"self", "s=1;classname=self;", "file def/t.def, line 9: entityDef inheritance cycle: self -> self"},
        {"numberkey", "DEFAULTED=1;classname=numberkey;",
         "file def/t.def, line 10: Expected quoted string, but found '5'"},
        {"cut", "DEFAULTED=1;classname=cut;", "file def/u.def, line 2: Unexpected end of file"},
        {"twice", "a=2;classname=twice;", "file def/t.def, line 11: 'A' already defined"},
        {"bracevalue", "k=};classname=bracevalue;", ""},
    };
    // Row order matters for the cycle: looking up cyc_a parses cyc_b as well and reports the loop
    // there, so the later cyc_b row expects no warning.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testCommon.Reset();
        const vxDeclEntityDef* def = Def(c.name);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(Pairs(def->keyValues), c.pairs);
        EXPECT_EQ(Warnings(), c.warning[0] ? std::string(c.warning) + "\n" : "");
    }
    // A bad token throws away the pairs already read: numberkey had a=1 but ends with the default
    // definition's DEFAULTED=1.
    EXPECT_EQ(Def("numberkey")->GetState(), DEFAULTED);
    EXPECT_EQ(Def("child")->GetState(), PARSED);
}

TEST_F(DeclEntityDefTest, MediaPrecacheSkippedUnderTheEditorBits) {
    PutGame("def/t.def", "entityDef a { \"inherit\" \"b\" } entityDef b { } entityDef c { } entityDef d { }");
    StartTypes();
    Def("a");
    // The parent b is recorded first because it is parsed while a is still being parsed.
    EXPECT_EQ(recorder.dicts, (std::vector<std::string>{"b", "a"}));
    const int bits[] = {EDITOR_RADIANT, 0x800};
    const char* names[] = {"c", "d"};
    for (int i = 0; i < 2; i++) {
        editorFlags = bits[i];
        recorder.dicts.clear();
        // c and d are both unparsed so far, so an empty list comes from the flag and not from an
        // earlier parse.
        Def(names[i]);
        EXPECT_TRUE(recorder.dicts.empty()) << bits[i];
    }
    editorFlags = EDITOR_GUI;
    // c was parsed in the loop; without this the lookup would return it as it stands and record
    // nothing.
    Record(DECL_ENTITYDEF, "c")->Invalidate();
    Def("c");
    EXPECT_EQ(recorder.dicts, std::vector<std::string>{"c"});
}

TEST_F(DeclEntityDefTest, KeyEditsPrintsAndMapDefs) {
    PutGame("def/t.def", "entityDef e { \"a\" \"1\" }\nmapDef maps/one { \"name\" \"One\" \"inherit\" \"e\" }");
    StartTypes();
    EXPECT_FALSE(declManagerLocal.SetEntityDefKey("e", "b", "2"));  // not parsed yet
    Def("e");
    EXPECT_TRUE(declManagerLocal.SetEntityDefKey("e", "b", "2"));
    EXPECT_TRUE(declManagerLocal.SetEntityDefKey("e", "a", nullptr));
    EXPECT_FALSE(declManagerLocal.SetEntityDefKey("missing", "a", "1"));
    EXPECT_EQ(Pairs(Def("e")->keyValues), "classname=e;b=2;");
    const std::string printed = Run("printEntityDef e");
    EXPECT_EQ(printed.substr(printed.size() - 21), "\nclassname = e\nb = 2\n");

    const vxDeclEntityDef* map =
        static_cast<const vxDeclEntityDef*>(declManagerLocal.FindType(DECL_MAPDEF, "maps/one", false));
    ASSERT_NE(map, nullptr);
    // The map definition inherits e as edited above: b=2 arrives, and a, removed by the null
    // value, does not.
    EXPECT_EQ(Pairs(map->keyValues), "name=One;classname=maps/one;b=2;");
    EXPECT_GT(map->Size(), sizeof(vxDeclEntityDef));
}

}  // namespace
