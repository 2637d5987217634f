// The entity script events: their definitions against the script declarations, and the
// handlers called from compiled scripts against the recording doubles.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "core/math/Random.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Event.h"
#include "game/items/EntityFx.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"
#include "game/script/ScriptThread.h"
#include "tests/game/ScriptDeclarationsSupport.h"
#include "tests/game/entities/EntityTestSupport.h"
#include "tests/game/script/ScriptRunSupport.h"
#include "tests/support/DeclRecordDouble.h"

namespace {

// ---- the definitions ----

enum Binding { BY_ENTITY, BY_SUBCLASSES, BY_NO_CLASS, BY_ANIMATED };

// One row of the expected event table. Only BY_ENTITY predicts a positive answer from
// vxEntity::Type; the other three bindings all mean that the base entity class itself must not
// respond to the event.
struct DefinitionCase {
    const char* name;
    // One letter per parameter, in call order, so "esf" is three parameters and an empty string
    // none.
    const char* args;
    // 0 means the event returns nothing, which the raw form of a bracketed name shows as "-".
    char returns;
    Binding binding;
};

// Row order matters: row i is compared with the i-th entry of the declarations section, so a new
// event goes at the same position in both, and both counts of 82 in the test change with it.
const DefinitionCase definitions[] = {
    {"<postspawn>", "", 0, BY_SUBCLASSES},
    {"<findTargets>", "", 0, BY_ENTITY},
    {"<touch>", "et", 0, BY_SUBCLASSES},
    {"getName", "", 's', BY_ENTITY},
    {"setName", "s", 0, BY_ENTITY},
    {"activate", "e", 0, BY_SUBCLASSES},
    {"activateTargets", "e", 0, BY_ENTITY},
    {"numTargets", "", 'f', BY_ENTITY},
    {"getTarget", "f", 'e', BY_ENTITY},
    {"randomTarget", "s", 'e', BY_ENTITY},
    {"bind", "e", 0, BY_ENTITY},
    {"bindPosition", "e", 0, BY_ENTITY},
    {"bindToJoint", "esf", 0, BY_ENTITY},
    {"unbind", "", 0, BY_ENTITY},
    {"removeBinds", "", 0, BY_ENTITY},
    {"<spawnbind>", "", 0, BY_ENTITY},
    {"setOwner", "e", 0, BY_ENTITY},
    {"setModel", "s", 0, BY_ENTITY},
    {"setSkin", "s", 0, BY_ENTITY},
    {"getWorldOrigin", "", 'v', BY_ENTITY},
    {"setWorldOrigin", "v", 0, BY_ENTITY},
    {"getOrigin", "", 'v', BY_ENTITY},
    {"setOrigin", "v", 0, BY_ENTITY},
    {"getAngles", "", 'v', BY_ENTITY},
    {"setAngles", "v", 0, BY_ENTITY},
    {"getLinearVelocity", "", 'v', BY_ENTITY},
    {"setLinearVelocity", "v", 0, BY_ENTITY},
    {"getAngularVelocity", "", 'v', BY_ENTITY},
    {"setAngularVelocity", "v", 0, BY_ENTITY},
    {"getSize", "", 'v', BY_ENTITY},
    {"setSize", "vv", 0, BY_ENTITY},
    {"getMins", "", 'v', BY_ENTITY},
    {"getMaxs", "", 'v', BY_ENTITY},
    {"isHidden", "", 'd', BY_ENTITY},
    {"hide", "", 0, BY_ENTITY},
    {"show", "", 0, BY_ENTITY},
    {"platformover", "", 0, BY_ENTITY},
    {"platformunder", "", 0, BY_ENTITY},
    {"touches", "E", 'd', BY_ENTITY},
    {"clearSignal", "d", 0, BY_NO_CLASS},
    {"getShaderParm", "d", 'f', BY_ENTITY},
    {"setShaderParm", "df", 0, BY_ENTITY},
    {"setShaderParms", "ffff", 0, BY_ENTITY},
    {"setColor", "fff", 0, BY_ENTITY},
    {"getColor", "", 'v', BY_ENTITY},
    {"cacheSoundShader", "s", 0, BY_ENTITY},
    {"startSoundShader", "sd", 'f', BY_ENTITY},
    {"startSound", "sdd", 'f', BY_ENTITY},
    {"stopSound", "dd", 0, BY_ENTITY},
    {"fadeSound", "dff", 0, BY_ENTITY},
    {"setGuiParm", "ss", 0, BY_ENTITY},
    {"setGuiFloat", "sf", 0, BY_ENTITY},
    {"getNextKey", "ss", 's', BY_ENTITY},
    {"setKey", "ss", 0, BY_ENTITY},
    {"getKey", "s", 's', BY_ENTITY},
    {"getIntKey", "s", 'f', BY_ENTITY},
    {"getFloatKey", "s", 'f', BY_ENTITY},
    {"getVectorKey", "s", 'v', BY_ENTITY},
    {"getEntityKey", "s", 'e', BY_ENTITY},
    {"restorePosition", "", 0, BY_ENTITY},
    {"<updateCameraTarget>", "", 0, BY_ENTITY},
    {"distanceTo", "E", 'f', BY_ENTITY},
    {"distanceToPoint", "v", 'f', BY_ENTITY},
    {"startFx", "s", 0, BY_ENTITY},
    {"hasFunction", "s", 'd', BY_ENTITY},
    {"callFunction", "s", 0, BY_ENTITY},
    {"setNeverDormant", "d", 0, BY_ENTITY},
    {"interact", "ed", 0, BY_SUBCLASSES},
    {"getClosestTargetTypePrefix", "ss", 'e', BY_ENTITY},
    {"getRandomTargetTypePrefix", "ss", 'e', BY_ENTITY},
    {"guiNamedEvent", "ds", 0, BY_ENTITY},
    {"startRandomSound", "sdd", 'f', BY_ENTITY},
    {"addSoundSkin", "s", 0, BY_ENTITY},
    {"getMass", "d", 'f', BY_ENTITY},
    {"isInLiquid", "", 'd', BY_ENTITY},
    {"getJointHandle", "s", 'd', BY_ANIMATED},
    {"clearAllJoints", "", 0, BY_ANIMATED},
    {"clearJoint", "d", 0, BY_ANIMATED},
    {"setJointPos", "ddv", 0, BY_ANIMATED},
    {"setJointAngle", "ddv", 0, BY_ANIMATED},
    {"getJointPos", "d", 'v', BY_ANIMATED},
    {"getJointAngle", "d", 'v', BY_ANIMATED},
};

class EntityEventDefinitionsTest : public GameSystemTest {};

TEST_F(EntityEventDefinitionsTest, TheVocabularyInOrderWithItsLettersAndBindings) {
    const std::vector<std::string> declared = SectionOfTheDefinitionsFile("entities");
    // An assertion rather than an expectation, because the loop below indexes both lists up to 82
    // and would read past the end of a shorter declared list.
    ASSERT_EQ(declared.size(), 82u);
    for (size_t i = 0; i < 82; i++) {
        const DefinitionCase& c = definitions[i];
        const vxEventDef* ev = vxEventDef::FindEvent(c.name);
        ASSERT_NE(ev, nullptr) << c.name;
        EXPECT_STREQ(ev->GetArgFormat(), c.args) << c.name;
        EXPECT_EQ(ev->GetReturnType(), c.returns) << c.name;

        std::string expected;
        // Names in angle brackets are expected in raw letters, so <touch> with "et" becomes
        // "<touch>(et) -". Other names are expected as a script prototype, with the return type in
        // front and the type of each letter in the parentheses.
        if (c.name[0] == '<') {
            expected = std::string(c.name) + "(" + c.args + ") " + (c.returns ? std::string(1, c.returns) : "-");
        } else {
            // ScriptType is asked for the return letter even when it is 0, so it has to supply the
            // word for "no value" as well.
            expected = std::string(ScriptType(c.returns)) + " " + c.name + "(";
            for (const char* a = c.args; *a; a++) {
                // The separator goes in front of every parameter but the first, so "vv" gives two
                // types with one comma and an empty format gives "()".
                expected += std::string(a == c.args ? "" : ", ") + ScriptType(*a);
            }
            expected += ")";
        }
        EXPECT_EQ(declared[i], expected) << "definition " << i + 1;

        // Compared with a bool, so the check works both ways: an entity that starts answering
        // <touch> or getJointPos fails here just as one that stops answering getName does.
        EXPECT_EQ(vxEntity::Type.RespondsTo(*ev), c.binding == BY_ENTITY) << c.name;
    }
    // The thread's own two, answered by entities as well.
    EXPECT_TRUE(vxEntity::Type.RespondsTo(*vxEventDef::FindEvent("wait")));
    EXPECT_TRUE(vxEntity::Type.RespondsTo(*vxEventDef::FindEvent("waitFrame")));
    EXPECT_EQ(vxEventDef::DefinitionError(), nullptr);
}

// ---- the handlers ----

// Entity definitions exist for every class name asked for, so entities know their definition.
class vxEntityDefDecls : public vxEntityDecls {
public:
    // One more than DECL_ENTITYDEF, so that type counts as a valid index.
    int GetNumDeclTypes() const override { return DECL_ENTITYDEF + 1; }
    // Finds the definition by exact, case-sensitive name, or creates it on first request, so
    // asking twice for one name gives the same pointer. Other declaration types give null. The
    // caller doesn't own the result; it lives as long as this manager.
    const vxDecl* FindType(declType_t type, const char* name, bool) override {
        if (type != DECL_ENTITYDEF) {
            return nullptr;
        }
        for (const auto& decl : decls) {
            if (strcmp(decl->GetName(), name) == 0) {
                return decl.get();
            }
        }
        // The declaration goes in first because its record needs the pointer and the index. The
        // index is the size after insertion less one: the first definition gets 0, the second 1,
        // which are the positions DeclByIndex reads.
        decls.emplace_back(new vxDecl);
        records.emplace_back(
            new vxDeclRecordDouble(decls.back().get(), name, DECL_ENTITYDEF, static_cast<int>(decls.size()) - 1));
        return decls.back().get();
    }
    // The index is not checked; it must come from a definition that FindType has already created.
    const vxDecl* DeclByIndex(declType_t, int index, bool) override { return decls[index].get(); }

private:
    // Declared before decls and therefore destroyed after them. Both lists hold pointers, so the
    // objects keep their addresses when a vector grows, and pointers handed out earlier stay
    // valid.
    std::vector<std::unique_ptr<vxDeclRecordDouble>> records;
    std::vector<std::unique_ptr<vxDecl>> decls;
};

// A running game with room for spawned entities and with the render world, model and declaration
// globals replaced by doubles. Tests spawn entities through Spawn, then act on them from a
// compiled script through Script, or directly on the returned pointers.
class EntityEventsTest : public ScriptRunTest {
protected:
    EntityEventsTest()
        : installedWorld(gameRenderWorld, &renderWorld),
          installedModels(renderModelManager, &models),
          installedDecls(declManager, &decls),
          noCollisionModels(collisionModelManager, nullptr) {
        // Spawned entities are to take slots from MAX_CLIENTS upward, leaving the client slots
        // empty.
        game.spawnCount = 1;
        game.firstFreeEntityIndex = MAX_CLIENTS;
        game.numEntities = MAX_CLIENTS;
        game.gameState = GAME_STATE_RUNNING;
        game.isNewFrame = true;
        game.time = 1000;
        // All five definitions share one spawn class, so entities of different definitions differ
        // in definition name alone. The prefix searches and the target_null test depend on that,
        // and so does the cast in Spawn.
        for (const char* def : {"test_ent", "info_a", "info_b", "monster_c", "target_null"}) {
            game.defs[def] = Keys({{"spawnclass", "vxSpawnTestEntity"}});
        }
    }
    // The body runs before any member is destroyed, so the entities are removed while the doubles
    // are still installed. Threads are ended first, while the entities that scripts may refer to
    // still exist.
    ~EntityEventsTest() override {
        vxThread::Restart();
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
    }

    // Spawns an entity of the definition (default "test_ent") with the keys.
    vxSpawnTestEntity* Spawn(vxDict keys) {
        if (!keys.FindKey("classname")) {
            keys.Set("classname", "test_ent");
        }
        vxEntity* ent = nullptr;
        // The qualified name calls the vxGameLocal implementation itself, even where the class of
        // game overrides it.
        game.vxGameLocal::SpawnEntityFromDict(keys, &ent, true);
        // The cast is unchecked, so a classname passed in must belong to a definition with the
        // spawnclass set up in the constructor. A spawn that yields no entity comes back as null.
        return static_cast<vxSpawnTestEntity*>(ent);
    }

    // Runs the statements in main with "a" and "b" bound to those entities; what was printed, or
    // "error: " and the error.
    std::string Script(const std::string& body, const std::string& before = "") {
        const std::string text = before +
                                 "string nameOf(entity x) { if (!x) { return \"null\"; } return x.getName(); }\n"
                                 "void main() {\n entity a = sys.getEntity(\"a\");\n"
                                 " entity b = sys.getEntity(\"b\");\n" +
                                 body + "\n}\n";
        // An error replaces whatever was printed before it, so a test that expects "" also proves
        // that the script ran without error.
        const std::string error = Run(text);
        if (!error.empty()) {
            return "error: " + error;
        }
        return game.printed;
    }

    // The doubles are declared ahead of the scoped globals that point at them, so they are
    // constructed earlier and destroyed later than those. Keep that order.
    vxEntityDefRecordingWorld renderWorld;
    vxModelManagerDouble models;
    vxEntityDefDecls decls;

private:
    vxScopedGlobal<vxRenderWorld> installedWorld;
    vxScopedGlobal<vxRenderModelManager> installedModels;
    vxScopedGlobal<vxDeclManager> installedDecls;
    vxScopedGlobal<vxCollisionModelManager> noCollisionModels;
};

struct ScriptCase {
    const char* body;
    const char* printed;
};

TEST_F(EntityEventsTest, KeysNamesAndTargetsFromAScript) {
    Spawn(Keys({{"name", "t1"}, {"origin", "100 0 0"}}));
    Spawn(Keys({{"name", "t2"}, {"origin", "50 0 0"}}));
    Spawn(Keys({{"name", "a"},
                {"target", "t1"},
                {"target2", "t2"},
                {"count", "3.7"},
                {"speed", "2.5"},
                {"dir", "1 2 3"},
                {"snd_one", "x"},
                {"buddy", "t2"},
                {"friend", "nobody"}}));
    // The target indices are cut toward zero: 1.9 becomes 1 and gives t2, -0.5 becomes 0 and gives
    // t1, while 2 and -1 lie outside the two targets and give null. For the nearest target, t2 at
    // 50 units beats t1 at 100, although t1 comes first in the list.
    const ScriptCase cases[] = {
        {"sys.print(a.getKey(\"count\") + \"|\" + a.getKey(\"missing\") + \"|\");", "3.7||"},
        {"sys.print(a.getIntKey(\"count\") + \" \" + a.getIntKey(\"missing\"));", "3 0"},
        {"sys.print(a.getFloatKey(\"speed\") + \" \" + a.getVectorKey(\"dir\") + \" \" + a.getVectorKey(\"no\"));",
         "2.500000 1 2 3 0 0 0"},
        {"sys.print(nameOf(a.getEntityKey(\"buddy\")) + \" \" + nameOf(a.getEntityKey(\"missing\")));", "t2 null"},
        // In the dictionary's order, from the pair after the last key.
        {"sys.print(a.getNextKey(\"target\", \"\") + \" \" + a.getNextKey(\"target\", \"target\") + \" [\" +"
         " a.getNextKey(\"target\", \"target2\") + \"]\");",
         "target target2 []"},
        {"sys.print(a.numTargets() + \" \" + nameOf(a.getTarget(1.9)) + \" \" + nameOf(a.getTarget(-0.5)) + \" \" +"
         " nameOf(a.getTarget(2)) + \" \" + nameOf(a.getTarget(-1)));",
         "2 t2 t1 null null"},
        // Two empty strings: the nearest live target.
        {"sys.print(nameOf(a.getClosestTargetTypePrefix(\"\", \"\")));", "t2"},
        {"sys.print(nameOf(a.getClosestTargetTypePrefix(\"monster\", \"\")));", "null"},
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(Script(c.body), c.printed) << c.body;
    }
    // Covers every case above: a missing key, even one read as an entity, is answered with an
    // empty or zero value and no warning. Only a key that is present but names no entity warns, as
    // the next script shows.
    EXPECT_TRUE(game.warnings.empty());
    EXPECT_EQ(Script("a.getEntityKey(\"friend\");"), "");
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "Couldn't find entity 'nobody' specified in 'friend' key in entity 'a'");
    // Renaming moves the entity in the name lookup at once: the new name finds it and the old one
    // finds nothing. It comes last because later scripts could no longer reach the entity as "a".
    EXPECT_EQ(Script("a.setName(\"renamed\"); sys.print(nameOf(sys.getEntity(\"renamed\")) + \" \" +"
                     " nameOf(sys.getEntity(\"a\")));"),
              "renamed null");
}

TEST_F(EntityEventsTest, ReservedAndEmptyNames) {
    vxEntity* a = Spawn(Keys({{"name", "a"}}));
    // Searched for within the result, since Script puts "error: " in front of the message.
    EXPECT_NE(Script("a.setName(\"null_entity\");")
                  .find("Cannot name entity 'null_entity'.  'null_entity' is "
                        "reserved for script."),
              std::string::npos);
    // Puts the name back, so that the lookup of "a" in the next script finds the entity whatever
    // the refused call left behind.
    a->SetName("a");
    // An empty name is accepted and takes the entity out of the lookup; its name then reads as an
    // empty string, not null.
    EXPECT_EQ(Script("a.setName(\"\"); sys.print(nameOf(sys.getEntity(\"a\")));"), "null");
    EXPECT_STREQ(a->Name(), "");
}

TEST_F(EntityEventsTest, RandomTargetsDrawFromTheGamesGenerator) {
    Spawn(Keys({{"name", "t1"}}));
    Spawn(Keys({{"name", "t2"}}));
    Spawn(Keys({{"name", "t3"}}));
    Spawn(Keys({{"name", "a"}, {"target", "t1"}, {"target2", "t2"}, {"target3", "t3"}}));
    Spawn(Keys({{"name", "b"}, {"target", "t1"}}));
    // Seeded after the spawns, so draws made while spawning can't shift the sequence. The
    // reference generator starts from the same seed and has to be advanced exactly as often as the
    // handlers draw.
    game.random.SetSeed(12345);
    vxRandomGenerator reference(12345);
    // Avoiding t2 (index 1): draws below 2, moved up past it.
    std::string expected;
    for (int i = 0; i < 6; i++) {
        // With index 1 avoided, a draw of 0 stays at index 0, t1, and a draw of 1 is moved up to
        // index 2, t3.
        const int r = reference.RandomInt() % 2;
        expected += std::string(r == 0 ? "t1" : "t3") + " ";
    }
    // One target: the name is ignored, one draw below 1.
    reference.RandomInt();
    expected += "t1";
    EXPECT_EQ(Script("float i; for (i = 0; i < 6; i++) { sys.print(nameOf(a.randomTarget(\"t2\")) + \" \"); }"
                     "sys.print(nameOf(b.randomTarget(\"t1\")));"),
              expected);
    // Equal seeds show that the script made as many draws as the reference, seven in all; an extra
    // or a missing one would pass unnoticed in the names alone.
    EXPECT_EQ(game.random.GetSeed(), reference.GetSeed());
}

TEST_F(EntityEventsTest, PrefixSearchesByDefinitionName) {
    Spawn(Keys({{"name", "p1"}, {"classname", "info_a"}, {"origin", "300 0 0"}}));
    Spawn(Keys({{"name", "p2"}, {"classname", "monster_c"}, {"origin", "10 0 0"}}));
    Spawn(Keys({{"name", "p3"}, {"classname", "info_b"}, {"origin", "200 0 0"}}));
    Spawn(Keys({{"name", "p4"}, {"classname", "info_a"}, {"origin", "-200 0 0"}}));
    // From the default origin the distances are 300, 10, 200 and 200. For "info", p2 is nearest
    // but has the wrong definition, so p3 wins the tie with p4. Excluding "info_b" leaves p4 ahead
    // of p1. "Info" matches nothing because case counts, and excluding "info" removes nothing
    // because no definition has exactly that name.
    Spawn(Keys({{"name", "a"}, {"target", "p1"}, {"target2", "p2"}, {"target3", "p3"}, {"target4", "p4"}}));
    // Closest: p3 and p4 are equally far; the earlier in the list wins. The exclusion is exact.
    EXPECT_EQ(Script("sys.print(nameOf(a.getClosestTargetTypePrefix(\"info\", \"\")) + \" \" +"
                     " nameOf(a.getClosestTargetTypePrefix(\"info\", \"info_b\")) + \" \" +"
                     " nameOf(a.getClosestTargetTypePrefix(\"Info\", \"\")) + \" \" +"
                     " nameOf(a.getClosestTargetTypePrefix(\"info\", \"info\")));"),
              "p3 p4 null p3");
    // Random: one draw below the number qualifying, in list order (p1, p3, p4).
    game.random.SetSeed(99);
    vxRandomGenerator reference(99);
    // The list order of the matching targets is part of the expectation: the draw modulo 3 is an
    // index into it, so a draw of 1 must give p3, not the second target p2.
    const char* qualifying[] = {"p1", "p3", "p4"};
    std::string expected;
    for (int i = 0; i < 5; i++) {
        expected += std::string(qualifying[reference.RandomInt() % 3]) + " ";
    }
    EXPECT_EQ(Script("float i; for (i = 0; i < 5; i++) {"
                     " sys.print(nameOf(a.getRandomTargetTypePrefix(\"info_\", \"\")) + \" \"); }"
                     " sys.print(nameOf(a.getRandomTargetTypePrefix(\"none\", \"\")));"),
              expected + "null");
    // Nothing qualifying draws nothing.
    EXPECT_EQ(game.random.GetSeed(), reference.GetSeed());
}

TEST_F(EntityEventsTest, TransformsTouchesAndDistances) {
    vxSpawnTestEntity* master = Spawn(Keys({{"name", "b"}, {"origin", "100 0 0"}, {"angle", "90"}}));
    vxSpawnTestEntity* a =
        Spawn(Keys({{"name", "a"}, {"origin", "100 10 0"}, {"mins", "-8 -8 -8"}, {"maxs", "8 8 8"}}));
    ASSERT_NE(master, nullptr);
    ASSERT_NE(a, nullptr);
    // Bound with orientation, so the local origin is measured along the master's turned axes. The
    // offset is (0, 10, 0) in the world, and at yaw 90 the master's forward is world y: 10 forward
    // and nothing sideways, which prints as -0.
    a->Bind(master, true);
    // Ten units along the world's y is ten along the master's forward after its quarter turn.
    const std::string printed = Script("sys.print(a.getOrigin() + \" | \" + a.getWorldOrigin());");
    EXPECT_EQ(printed, "10 -0 0 | 100 10 0");

    // The touch checks below use a at its world position, (100, 10, 0), free of the master.
    a->Unbind();
    Spawn(Keys({{"name", "c"}, {"origin", "116 10 0"}, {"mins", "-8 -8 -8"}, {"maxs", "8 8 8"}}));
    Spawn(Keys({{"name", "d"}, {"origin", "119 10 0"}, {"mins", "-8 -8 -8"}, {"maxs", "8 8 8"}}));
    // The box of a spans x from 92 to 108. That of c starts at 108, and sharing a face counts as
    // touching; that of d starts at 111, which leaves a gap of 3. A null entity is touched by
    // nothing and raises no error.
    EXPECT_EQ(Script("sys.print(a.touches(sys.getEntity(\"none\")) + \" \" + a.touches(sys.getEntity(\"c\")) + \" \" +"
                     " a.touches(sys.getEntity(\"d\")) + \" \" + a.getSize() + \" \" + a.getMins());"),
              "0 1 0 16 16 16 -8 -8 -8");
    // For a null entity the distance is this fixed large value, again without an error, so a
    // script comparing distances sees it as far away.
    EXPECT_EQ(Script("sys.print(a.distanceTo(sys.getEntity(\"none\")) + \"\");"), "262144");
}

// Pins the approximate length to exact floats. A true square root would give 100 and 5 for the
// first two vectors and fail, and so would a change in the order of the arithmetic that alters the
// rounding.
TEST_F(EntityEventsTest, TheFastRootsGoldenValues) {
    struct RootCase {
        vxVec3 delta;
        float length;
    };
    // 100 reads short, as the one Newton step leaves it; zero stays zero.
    const RootCase cases[] = {
        {vxVec3(100, 0, 0), 99.8361206f}, {vxVec3(3, 4, 0), 4.99224424f},           {vxVec3(0, 0, 0), 0.0f},
        {vxVec3(1, 0, 0), 0.998307168f},  {vxVec3(1000, 2000, -3000), 3741.60742f},
    };
    for (const RootCase& c : cases) {
        EXPECT_EQ(vxEntity::FastLength(c.delta), c.length) << c.delta.x << " " << c.delta.y << " " << c.delta.z;
    }
    Spawn(Keys({{"name", "a"}}));
    Spawn(Keys({{"name", "b"}, {"origin", "100 0 0"}}));
    // Both distance events must agree with each other, and the bounds 99.7 and 99.9 leave out the
    // exact answer 100, which shows that the script events take the approximate path too.
    EXPECT_EQ(Script("sys.print((a.distanceTo(b) == a.distanceToPoint('100 0 0')) + \" \" +"
                     " (a.distanceTo(b) < 99.9) + \" \" + (a.distanceTo(b) > 99.7));"),
              "1 1 1");
}

TEST_F(EntityEventsTest, ShaderParmsAndVisuals) {
    vxSpawnTestEntity* a = Spawn(Keys({{"name", "a"}}));
    // setShaderParms fills parms 0 to 3, then setColor replaces the first three. Parm 3 still
    // reads 0.125, so setting a colour leaves the fourth value alone.
    EXPECT_EQ(Script("a.setShaderParm(5, 0.25); a.setShaderParms(1, 0.5, 0.25, 0.125); a.setColor(0.5, 1, 0);"
                     "sys.print(a.getShaderParm(5) + \" \" + a.getShaderParm(3) + \" \" + a.getColor());"),
              "0.250000 0.125000 0.5 1 0");
    // Writing out of range only warns and the script runs on, while reading out of range ends the
    // script with an error, as the next two checks show for 12 and -1.
    EXPECT_EQ(Script("a.setShaderParm(12, 1);"), "");
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "shader parm index (12) out of range");
    EXPECT_NE(Script("a.getShaderParm(12);").find("shader parm index (12) out of range"), std::string::npos);
    EXPECT_NE(Script("a.getShaderParm(-1);").find("shader parm index (-1) out of range"), std::string::npos);
    EXPECT_EQ(Script("a.hide(); sys.print(a.isHidden() + \" \"); a.show(); sys.print(a.isHidden());"), "1 0");
    // The refused write to index 12 must not have landed in the last slot, 11.
    EXPECT_EQ(a->Render().shaderParms[12 - 1], 0.0f);
}

TEST_F(EntityEventsTest, GuiParmsReachSpawnArgumentsOnlyThroughAGui) {
    vxSpawnTestEntity* a = Spawn(Keys({{"name", "a"}}));
    vxSpawnTestEntity* b = Spawn(Keys({{"name", "b"}}));
    vxGuiDouble gui;
    vxGuiDouble third;
    // Slots 0 and 2 are filled and slot 1 stays empty, while b has no gui at all, so the calls
    // below meet a present gui, a gap and an entity without any.
    a->Render().gui[0] = &gui;
    a->Render().gui[2] = &third;
    // setKey writes the spawn argument without telling the gui. setGuiParm writes to the guis, and
    // to the spawn arguments too when the key starts with "gui_" in any case, but b has no gui and
    // so stores nothing. Gui numbers start at 1: 3 reaches slot 2, 2 hits the gap quietly, and 4
    // and 0 are out of range.
    EXPECT_EQ(Script("a.setKey(\"gui_title\", \"k\"); b.setGuiParm(\"gui_title\", \"x\");"
                     " a.setGuiParm(\"GUI_name\", \"door\"); a.setGuiParm(\"plain\", \"p\");"
                     " a.setGuiFloat(\"level\", 0.5);"
                     " a.guiNamedEvent(3, \"open\"); a.guiNamedEvent(2, \"none\"); a.guiNamedEvent(4, \"bad\");"
                     " a.guiNamedEvent(0, \"bad\");"),
              "");
    // The default "-" tells a key that was never set from one set to an empty string.
    EXPECT_STREQ(gui.state.GetString("gui_title", "-"), "-");
    EXPECT_STREQ(b->spawnArgs.GetString("gui_title", "-"), "-");
    EXPECT_STREQ(a->spawnArgs.GetString("GUI_name"), "door");
    EXPECT_STREQ(a->spawnArgs.GetString("plain", "-"), "-");
    EXPECT_STREQ(gui.state.GetString("plain"), "p");
    EXPECT_STREQ(third.state.GetString("level"), "0.500000");
    EXPECT_STREQ(a->spawnArgs.GetString("level", "-"), "-");
    EXPECT_EQ(third.namedEvents, (std::vector<std::string>{"open"}));
    EXPECT_TRUE(gui.namedEvents.empty());
    // One warning each for gui numbers 4 and 0.
    EXPECT_EQ(game.warnings.size(), 2u);
    // The guis are locals of this test and are gone before the fixture's destructor removes the
    // entity, so the slots must not still point at them.
    a->Render().gui[0] = nullptr;
    a->Render().gui[2] = nullptr;
}

TEST_F(EntityEventsTest, SoundsByKeyAndByShader) {
    Spawn(Keys({{"name", "a"}, {"snd_a", "alpha"}, {"snd_b", "beta"}, {"empty", ""}}));
    // No sound world: nothing plays, so every length is 0, and a missing key plays nothing.
    EXPECT_EQ(Script("sys.print(a.startSound(\"snd_missing\", 0, 0) + \" \" + a.startSound(\"empty\", 0, 0) + \" \" +"
                     " a.startSoundShader(\"alpha\", 1));"),
              "0 0 0");
    game.random.SetSeed(5);
    vxRandomGenerator reference(5);
    // Two keys start with "snd_", so the draw is taken modulo 2: even picks alpha, odd picks beta.
    // The key "empty" doesn't match the prefix.
    const char* chosen = reference.RandomInt() % 2 == 0 ? "alpha" : "beta";
    // The start draws the sound's diversity.
    reference.RandomFloat();
    EXPECT_EQ(Script("a.startRandomSound(\"snd_\", 0, 0);"), std::string("Chosen shader: '") + chosen + "' \n");
    EXPECT_EQ(game.random.GetSeed(), reference.GetSeed());
}

TEST_F(EntityEventsTest, StopSoundDuringAPredictedFrameSendsNothing) {
    Spawn(Keys({{"name", "a"}}));
    game.isServer = true;
    // Overrides the true set by the fixture. The server flag is on, yet a frame that is not new
    // must leave the list of reliable messages empty.
    game.isNewFrame = false;
    EXPECT_EQ(Script("a.stopSound(1, 1);"), "");
    EXPECT_TRUE(game.reliableMessages.empty());
}

TEST_F(EntityEventsTest, CallFunctionAndItsErrors) {
    const std::string object =
        "object thing { void ok(); void two(float x); };\n"
        "void thing::ok() { sys.print(\"ok \" + self.getName()); }\n"
        "void thing::two(float x) { }\n";
    // The script object's type exists once the text is compiled: spawn from inside main.
    vxEntity* a = Spawn(Keys({{"name", "a"}}));
    ASSERT_EQ(Compile(TestEventDeclarations() + object + "void main() { }"), "");
    ASSERT_TRUE(a->scriptObject.SetType("thing"));
    struct CallCase {
        const char* body;
        const char* result;
    };
    // ok takes nothing besides self, so callFunction can run it, and self is the entity the event
    // was called on, hence "ok a". two wants a further float that callFunction has no way to pass,
    // so it is refused by parameter count.
    const CallCase cases[] = {
        {"sys.print(a.hasFunction(\"ok\") + \" \" + a.hasFunction(\"nope\") + \" \"); a.callFunction(\"ok\");",
         "1 0 ok a"},
        {"a.callFunction(\"nope\");", "Unknown function 'nope' in 'thing'"},
        {"a.callFunction(\"two\");", "Function 'two' has the wrong number of parameters for 'callFunction'"},
    };
    for (const CallCase& c : cases) {
        // Run recompiles: the type is named again afterwards by the entity.
        const std::string text = object +
                                 "string nameOf(entity x) { return \"\"; }\nvoid main() {\n"
                                 " entity a = sys.getEntity(\"a\");\n" +
                                 std::string(c.body) + "\n}\n";
        // Script can't be used here: the entity's script object must be given its type after the
        // compile and before main starts, and Script does both in one go.
        ASSERT_EQ(Compile(TestEventDeclarations() + text), "");
        ASSERT_TRUE(a->scriptObject.SetType("thing"));
        // Cleared by hand for each case, since the check below searches the whole printed text and
        // could otherwise match output of an earlier case.
        game.printed.clear();
        const std::string error = ErrorOf([&] {
            mainThread = new vxThread(program->FindFunction("main"));
            mainThread->Start();
        });
        EXPECT_NE((error.empty() ? game.printed : error).find(c.result), std::string::npos)
            << c.body << " gave " << error << game.printed;
    }
    a->scriptObject.Free();
    // Outside a thread both flow events refuse.
    EXPECT_EQ(ErrorOf([&] { a->ProcessEventNow1(vxEventDef::FindEvent("callFunction"), "ok"); }),
              "Event 'callFunction' called from outside thread");
    EXPECT_EQ(ErrorOf([&] { a->ProcessEventNow1(vxEventDef::FindEvent("wait"), 1.0f); }),
              "Event 'wait' called from outside thread");
    // Unlike the two above, waitFrame outside a thread is accepted and raises no error.
    EXPECT_EQ(ErrorOf([&] { a->ProcessEventNow(vxEventDef::FindEvent("waitFrame")); }), "");
}

TEST_F(EntityEventsTest, WaitSleepsTheCallingThread) {
    Spawn(Keys({{"name", "a"}}));
    // main runs as far as the first wait, so only x is out when Script returns.
    ASSERT_EQ(Script("sys.print(\"x\"); a.wait(0.05); sys.print(\"y\"); a.waitFrame(); sys.print(\"z\");"), "x");
    // The wait of 0.05 seconds outlasts three frames. Two more bring both letters: y once the
    // sleep is over, and z a frame later, because waitFrame holds it back.
    EXPECT_EQ(Frames(3), "");
    EXPECT_EQ(game.printed, "x");
    EXPECT_EQ(Frames(2), "");
    EXPECT_EQ(game.printed, "xyz");
}

TEST_F(EntityEventsTest, SpawnBindAndItsErrors) {
    vxSpawnTestEntity* master = Spawn(Keys({{"name", "m"}}));
    vxSpawnTestEntity* rider = Spawn(Keys({{"name", "r"}, {"bind", "m"}, {"bindOrientated", "0"}}));
    vxSpawnTestEntity* lost = Spawn(Keys({{"name", "l"}, {"bind", "nobody"}}));
    vxSpawnTestEntity* body = Spawn(Keys({{"name", "y"}, {"bind", "M"}, {"bindToBody", "2"}}));
    // Spawning only queues the bind, which happens when the events are serviced. That lets an
    // entity name a master that spawns after it.
    EXPECT_FALSE(rider->IsBound());
    vxEvent::ServiceEvents();
    EXPECT_EQ(rider->GetBindMaster(), master);
    EXPECT_FALSE(rider->entityFlags.bindOrientated);
    // A bind to a name that no entity has leaves the entity unbound and the game running.
    EXPECT_FALSE(lost->IsBound());
    // Names are found in any case; a body number binds to that body, orientated by default.
    EXPECT_EQ(body->GetBindMaster(), master);
    EXPECT_EQ(body->GetBindBody(), 2);
    EXPECT_TRUE(body->entityFlags.bindOrientated);

    vxSpawnTestEntity* joint = Spawn(Keys({{"name", "j"}, {"bind", "m"}, {"bindToJoint", "head"}}));
    // Run directly instead of through the queue, so that ErrorOf catches the error at this call.
    EXPECT_EQ(ErrorOf([&] { joint->ProcessEventNow(&EV_SpawnBind); }),
              "Cannot bind to joint 'head' on 'j'.  Entity does not support skeletal models.");
    // Drops the bind event that spawning j queued, so the same error can't be raised again when
    // events are next serviced.
    vxEvent::ClearEventList();
}

TEST_F(EntityEventsTest, RestorePositionGoesBackToTheSpawnKeys) {
    vxSpawnTestEntity* a = Spawn(Keys({{"name", "a"}, {"origin", "1 2 3"}, {"angle", "90"}}));
    EXPECT_EQ(Script("a.setOrigin('50 50 50'); a.setAngles('0 10 0'); a.restorePosition();"
                     " sys.print(a.getOrigin() + \" \" + a.getAngles());"),
              "1 2 3 0 90 0");
    // Nine numbers, row by row. The first row is the forward vector, here world y, so after the
    // restore the y component of axis row 0 must be 1.
    a->spawnArgs.Set("rotation", "0 1 0 -1 0 0 0 0 1");
    a->ProcessEventNow(vxEventDef::FindEvent("restorePosition"));
    EXPECT_NEAR(a->PhysicsObject()->GetAxis()[0].y, 1.0f, 1e-6f);
    EXPECT_TRUE(game.warnings.empty());
}

TEST_F(EntityEventsTest, TheCameraTargetAimsAtItsFirstTargetNull) {
    // Each candidate lies on its own axis from the camera at the origin: plain on y, aim on z and
    // aim2 on x. The direction of the forward vector therefore tells which one was chosen.
    Spawn(Keys({{"name", "plain"}, {"origin", "0 100 0"}}));
    Spawn(Keys({{"name", "aim"}, {"classname", "target_null"}, {"origin", "0 0 100"}}));
    Spawn(Keys({{"name", "aim2"}, {"classname", "target_null"}, {"origin", "100 0 0"}}));
    vxSpawnTestEntity* cam =
        Spawn(Keys({{"name", "cam"}, {"target", "plain"}, {"target2", "aim"}, {"target3", "aim2"}}));
    vxSpawnTestEntity* screen = Spawn(Keys({{"name", "screen"}, {"cameraTarget", "cam"}}));
    // Targets and the camera link are resolved by queued events, so nothing is aimed before this
    // call.
    vxEvent::ServiceEvents();
    EXPECT_EQ(screen->cameraTarget.GetEntity(), cam);
    // Up at the first target_null; the plain entity before it and the second one are skipped.
    EXPECT_NEAR(cam->PhysicsObject()->GetAxis()[0].z, 1.0f, 1e-6f);
    // The screen has no targets of its own; it ends up facing the way its camera does.
    EXPECT_NEAR(screen->PhysicsObject()->GetAxis()[0].z, 1.0f, 1e-6f);
}

TEST_F(EntityEventsTest, BindsOwnersSizesAndDormancy) {
    vxSpawnTestEntity* master = Spawn(Keys({{"name", "b"}}));
    vxSpawnTestEntity* a = Spawn(Keys({{"name", "a"}}));
    // bindPosition follows the master's position only, so the orientation flag stays off, whereas
    // the plain bind further down turns it on.
    EXPECT_EQ(Script("a.bindPosition(b); a.setSize('-1 -2 -3', '1 2 3'); a.setNeverDormant(1);"
                     " sys.print(a.getMaxs() + \"\");"),
              "1 2 3");
    EXPECT_EQ(a->GetBindMaster(), master);
    EXPECT_FALSE(a->entityFlags.bindOrientated);
    EXPECT_TRUE(a->entityFlags.neverDormant);
    EXPECT_EQ(a->dormantStart, 0);
    EXPECT_EQ(Script("a.unbind(); a.bind(b); sys.print(\"\" + a.getMass(0));"), "0");
    EXPECT_TRUE(a->entityFlags.bindOrientated);
    // Kept because removeBinds also gets rid of the bound entity. It is unbound at once, but its
    // slot is emptied only when events are serviced, and after that the pointer a must not be
    // used.
    const int aNumber = a->entityNumber;
    EXPECT_EQ(Script("b.removeBinds();"), "");
    EXPECT_FALSE(a->IsBound());
    vxEvent::ServiceEvents();
    EXPECT_EQ(game.entities[aNumber], nullptr);
}

// Kept outside the fixture because the hook is a plain function with no access to the test object;
// the test empties it before use.
std::vector<std::string> startedFx;

// Stands in for starting an effect: it notes the arguments as one line, such as "fx/sparks on a
// bound joint -1", and creates nothing, hence the null result. " placed" appears only if an origin
// or axis was passed. The entity must not be null.
vxEntityFx* RecordFx(const char* fx, const vxVec3* origin, const vxMat3* axis, vxEntity* ent, bool bind, bool,
                     int jointnum) {
    startedFx.push_back(std::string(fx) + " on " + ent->Name() + (bind ? " bound" : "") +
                        (origin || axis ? " placed" : "") + " joint " + std::to_string(jointnum));
    return nullptr;
}

TEST_F(EntityEventsTest, EventsThatForwardToTheEntity) {
    game.defs["sounds"] = Keys({{"snd_step", "step"}, {"snd_jump", "jump"}, {"other", "x"}});
    vxSpawnTestEntity* master = Spawn(Keys({{"name", "b"}, {"origin", "0 0 100"}}));
    vxSpawnTestEntity* a = Spawn(Keys({{"name", "a"}, {"size", "8 8 8"}, {"snd_step", "old"}}));
    startedFx.clear();
    vxEntityFx::startFxHook = RecordFx;
    // addSoundSkin copies only the "snd_" keys of the definition: step replaces old, jump is
    // added, other is left out, and a definition that doesn't exist changes nothing. With b at
    // height 100 and not turned, the world origin 0 0 150 becomes 0 0 50 relative to it.
    EXPECT_EQ(Script("a.setSkin(\"skins/red\"); a.startFx(\"fx/sparks\"); a.addSoundSkin(\"sounds\");"
                     " a.addSoundSkin(\"missing\"); a.setOwner(b); a.bind(b); a.setWorldOrigin('0 0 150');"
                     " sys.print(a.getOrigin() + \" \" + a.isInLiquid());"),
              "0 0 50 0");
    // The hook is static and outlives the test, so it is reset here to keep later tests from
    // recording into this list.
    vxEntityFx::startFxHook = nullptr;
    EXPECT_EQ(a->GetSkin(), decls.FindSkin("skins/red", true));
    EXPECT_EQ(startedFx, (std::vector<std::string>{"fx/sparks on a bound joint -1"}));
    EXPECT_STREQ(a->spawnArgs.GetString("snd_step"), "step");
    EXPECT_STREQ(a->spawnArgs.GetString("snd_jump"), "jump");
    EXPECT_STREQ(a->spawnArgs.GetString("other", "-"), "-");
    // Stops the test here if there is no clip model, since the next line reads the owner through
    // it.
    ASSERT_NE(a->PhysicsObject()->GetClipModel(), nullptr);
    EXPECT_EQ(a->PhysicsObject()->GetClipModel()->GetOwner(), master);
}

}  // namespace
