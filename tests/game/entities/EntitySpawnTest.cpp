// Spawning from spawn arguments: the keys every entity reads, the clip model rules with their
// errors, names, localisation, curves, both editor parsers, and the half-spawned entity an
// error leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/geometry/Curve.h"
#include "core/geometry/TraceModel.h"
#include "core/lib/LangDict.h"
#include "core/math/Angles.h"
#include "game/GameEdit.h"
#include "game/gamesys/Event.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"
#include "sound/SoundShader.h"
#include "tests/game/entities/EntityTestSupport.h"

namespace {

// What a clip model spawn key leaves: an error, or the clip model's shape and bounds.
struct ClipCase {
    // Printed with each failed check, since all cases share the same lines below.
    const char* what;
    // Holds no name; the test adds the name "e", which the expected errors quote.
    vxDict keys;
    const char* error;   // "" for none
    traceModel_t shape;  // TRACEMODEL_INVALID: no clip model
    // Tells apart shapes with equal bounds. It is checked only when a clip model is expected, so
    // the error cases leave it at 0.
    int vertices;
    vxVec3 mins, maxs;
};

// Spawns one entity for each row and compares the clip model, or the error, that its keys lead to.
TEST_F(EntityTest, ClipModelKeys) {
    // A size is centred in x and y and stands on z 0: "32 32 64" gives -16 -16 0 to 16 16 64. One
    // bad component spoils the whole key. A cylinder of 2 sides is raised to 3, whose two
    // triangles have 6 vertices; a cone of 5 sides has 5 base vertices and a tip, also 6.
    const ClipCase cases[] = {
        {"size", Keys({{"size", "32 32 64"}}), "", TRACEMODEL_BOX, 8, vxVec3(-16, -16, 0), vxVec3(16, 16, 64)},
        {"negative size", Keys({{"size", "32 -1.5 64"}}), "Invalid size '32 -1.5 64' on entity 'e'", TRACEMODEL_INVALID,
         0, vxVec3(), vxVec3()},
        {"equal mins and maxs", Keys({{"mins", "1 2 3"}, {"maxs", "1 2 3"}}), "", TRACEMODEL_BOX, 8, vxVec3(1, 2, 3),
         vxVec3(1, 2, 3)},
        {"mins over maxs", Keys({{"mins", "1 0 0.25"}, {"maxs", "0 4 4"}}),
         "Invalid bounds '1 0 0.25'-'0 4 4' on entity 'e'", TRACEMODEL_INVALID, 0, vxVec3(), vxVec3()},
        {"mins and maxs win over size", Keys({{"mins", "0 0 0"}, {"maxs", "2 2 2"}, {"size", "64 64 64"}}), "",
         TRACEMODEL_BOX, 8, vxVec3(0, 0, 0), vxVec3(2, 2, 2)},
        {"cylinder 2 has 3 sides", Keys({{"size", "32 32 32"}, {"cylinder", "2"}}), "", TRACEMODEL_CYLINDER, 6,
         vxVec3(-16, -16, 0), vxVec3(16, 16, 32)},
        {"cylinder 0 falls to the cone", Keys({{"size", "32 32 32"}, {"cylinder", "0"}, {"cone", "5"}}), "",
         TRACEMODEL_CONE, 6, vxVec3(-16, -16, 0), vxVec3(16, 16, 32)},
        {"cone 0 is a box", Keys({{"size", "32 32 32"}, {"cone", "0"}}), "", TRACEMODEL_BOX, 8, vxVec3(-16, -16, 0),
         vxVec3(16, 16, 32)},
        {"noclipmodel", Keys({{"size", "32 32 32"}, {"noclipmodel", "1"}}), "", TRACEMODEL_INVALID, 0, vxVec3(),
         vxVec3()},
        {"nothing", Keys({}), "", TRACEMODEL_INVALID, 0, vxVec3(), vxVec3()},
    };
    for (const ClipCase& c : cases) {
        // A copy, because the table is const and the name still has to be added.
        vxDict keys = c.keys;
        keys.Set("name", "e");
        game.errors.clear();
        // Stays null when the spawn ends in an error, as the assignment inside the lambda is then
        // not reached.
        vxSpawnTestEntity* ent = nullptr;
        const std::string error = ErrorOf([&] { ent = SpawnTest(keys); });
        EXPECT_EQ(error, c.error) << c.what;
        if (!error.empty()) {
            // The half-built entity is gone with its name.
            EXPECT_EQ(game.FindEntityByName("e"), nullptr) << c.what;
            continue;
        }
        ASSERT_NE(ent, nullptr) << c.what;
        const vxClipModel* cm = ent->PhysicsObject()->GetClipModel();
        // The clip model count is asked here, because no clip model at all is expected, not one
        // with an empty shape.
        if (c.shape == TRACEMODEL_INVALID) {
            EXPECT_EQ(ent->PhysicsObject()->GetNumClipModels(), 0) << c.what;
        } else {
            ASSERT_NE(cm, nullptr) << c.what;
            ASSERT_NE(cm->GetTraceModel(), nullptr) << c.what;
            EXPECT_EQ(cm->GetTraceModel()->type, c.shape) << c.what;
            EXPECT_EQ(cm->GetTraceModel()->numVertices, c.vertices) << c.what;
            // The tolerance leaves room for rounding in the computed corners of cylinders and
            // cones.
            EXPECT_TRUE(cm->GetBounds()[0].Compare(c.mins, 0.01f)) << c.what;
            EXPECT_TRUE(cm->GetBounds()[1].Compare(c.maxs, 0.01f)) << c.what;
        }
        // Frees the name "e" for the next case.
        game.RemoveEntity(ent->entityNumber);
    }
}

TEST_F(EntityTest, SpawnKeys) {
    struct Case {
        const char* what;
        vxDict keys;
        // A plain function pointer: the lambdas in the table capture nothing, so the entity and
        // the game come in as arguments.
        void (*check)(vxSpawnTestEntity* ent, vxGameLocalDouble& game);
    };
    const Case cases[] = {
        {"no neverDormant key drops the constructor's flag", Keys({}),
         [](vxSpawnTestEntity* e, vxGameLocalDouble&) { EXPECT_FALSE(e->entityFlags.neverDormant); }},
        {"neverDormant", Keys({{"neverDormant", "1"}}),
         [](vxSpawnTestEntity* e, vxGameLocalDouble&) { EXPECT_TRUE(e->entityFlags.neverDormant); }},
        {"solidForTeam and cinematic", Keys({{"solidForTeam", "2"}, {"cinematic", "1"}}),
         [](vxSpawnTestEntity* e, vxGameLocalDouble&) {
             // The key is "2", so for this flag a number other than 1 also reads as true.
             EXPECT_TRUE(e->entityFlags.solidForTeam);
             EXPECT_TRUE(e->cinematic);
         }},
        {"garbage reads 0", Keys({{"health", "lots"}, {"neverDormant", "yes"}}),
         [](vxSpawnTestEntity* e, vxGameLocalDouble&) {
             // Text that does not start with a number reads as 0, and for a flag as false, so
             // "yes" does not switch anything on.
             EXPECT_EQ(e->health, 0);
             EXPECT_FALSE(e->entityFlags.neverDormant);
         }},
        {"health", Keys({{"health", "75"}}),
         [](vxSpawnTestEntity* e, vxGameLocalDouble&) { EXPECT_EQ(e->health, 75); }},
        {"dormant start 2920 ms back", Keys({}),
         [](vxSpawnTestEntity* e, vxGameLocalDouble& g) { EXPECT_EQ(e->dormantStart, g.time - 2920); }},
        {"listener and render entity numbers", Keys({}),
         [](vxSpawnTestEntity* e, vxGameLocalDouble&) {
             // The listener id is one above the entity number, while the render record carries the
             // number itself.
             EXPECT_EQ(e->GetListenerId(), e->entityNumber + 1);
             EXPECT_EQ(e->Render().entityNum, e->entityNumber);
         }},
        {"origin and angle place the physics", Keys({{"origin", "1 2 3"}, {"angle", "90"}}),
         [](vxSpawnTestEntity* e, vxGameLocalDouble&) {
             EXPECT_TRUE(e->PhysicsObject()->GetOrigin().Compare(vxVec3(1, 2, 3)));
             EXPECT_TRUE(e->PhysicsObject()->GetAxis().Compare(vxAngles(0, 90, 0).ToMat3(), 1e-5f));
             // One origin key has to reach three places: the physics, the render record and the
             // sound record.
             EXPECT_TRUE(e->Render().origin.Compare(vxVec3(1, 2, 3)));
             EXPECT_TRUE(e->Sound().origin.Compare(vxVec3(1, 2, 3)));
         }},
        {"a fractional origin places the sound too", Keys({{"origin", "1.5 -2.25 3e1"}}),
         [](vxSpawnTestEntity* e, vxGameLocalDouble&) {
             // The exponent form is accepted, so "3e1" is 30.
             EXPECT_TRUE(e->Render().origin.Compare(vxVec3(1.5f, -2.25f, 30.0f)));
             EXPECT_TRUE(e->Sound().origin.Compare(vxVec3(1.5f, -2.25f, 30.0f)));
         }},
        {"networkSync only when the key exists", Keys({{"networkSync", "1"}}),
         [](vxSpawnTestEntity* e, vxGameLocalDouble&) { EXPECT_TRUE(e->entityFlags.networkSync); }},
    };
    for (const Case& c : cases) {
        vxSpawnTestEntity* ent = SpawnTest(c.keys);
        ASSERT_NE(ent, nullptr) << c.what;
        // Names the case in failures raised inside the lambda, which does not know it.
        SCOPED_TRACE(c.what);
        c.check(ent, game);
        game.RemoveEntity(ent->entityNumber);
    }
}

TEST_F(EntityTest, Names) {
    struct Case {
        const char* what;
        vxDict keys;
        const char* error;
        // Null marks an entity that must be refused, and "" one that spawns but stays without a
        // name.
        const char* name;
    };
    // Without a name key the name is made up and ends in the slot number, so slots of two, three
    // and four digits are tried. An empty name key is not the same as a missing one: no name is
    // made up for it.
    const Case cases[] = {
        {"slot 57 without a name", Keys({{"spawn_entnum", "57"}}), "", "vxSpawnTestEntity_test_ent_57"},
        {"slot 100 without a name", Keys({{"spawn_entnum", "100"}}), "", "vxSpawnTestEntity_test_ent_100"},
        {"slot 4000 without a name", Keys({{"spawn_entnum", "4000"}}), "", "vxSpawnTestEntity_test_ent_4000"},
        {"a name key", Keys({{"name", "door"}}), "", "door"},
        {"an empty name leaves it unnamed", Keys({{"name", ""}}), "", ""},
        {"null_entity is reserved", Keys({{"name", "null_entity"}}),
         "Cannot name entity 'null_entity'.  'null_entity' is reserved for script.", nullptr},
        {"NULL is reserved", Keys({{"name", "NULL"}}), "Cannot name entity 'NULL'.  'NULL' is reserved for script.",
         nullptr},
    };
    for (const Case& c : cases) {
        vxSpawnTestEntity* ent = nullptr;
        EXPECT_EQ(ErrorOf([&] { ent = SpawnTest(c.keys); }), c.error) << c.what;
        if (!c.name) {
            // Nothing of the refused entity stays in the table.
            for (int i = MAX_CLIENTS; i < 64; i++) {
                // Every case removes its own entity, so the slots from MAX_CLIENTS up to 63 have
                // to be empty after a refusal.
                EXPECT_EQ(game.entities[i], nullptr) << c.what;
            }
            continue;
        }
        ASSERT_NE(ent, nullptr) << c.what;
        EXPECT_STREQ(ent->Name(), c.name) << c.what;
        // An empty name is not looked up, as it identifies no entity.
        if (c.name[0]) {
            EXPECT_EQ(game.FindEntityByName(c.name), ent) << c.what;
        }
        game.RemoveEntity(ent->entityNumber);
    }
}

TEST_F(EntityTest, AnEndlessNameIsCutWithAWarning) {
    // 100,000 characters once ended the map with a buffer overflow that named no entity.
    const std::string endless = "door_" + std::string(100000, 'x');
    game.warnings.clear();
    vxSpawnTestEntity* ent = SpawnTest(Keys({{"name", endless.c_str()}}));
    ASSERT_NE(ent, nullptr);
    // The first MAX_ENTITY_NAME_LENGTH characters are what the entity, its name key and the lookup
    // must all agree on.
    const std::string kept = endless.substr(0, MAX_ENTITY_NAME_LENGTH);
    EXPECT_EQ(ent->Name(), kept);
    // The spawn argument is cut as well, so code that reads the key later sees the same name as
    // the entity has.
    EXPECT_EQ(ent->spawnArgs.GetString("name"), kept);
    EXPECT_EQ(game.FindEntityByName(kept.c_str()), ent);
    ASSERT_EQ(game.warnings.size(), 1u);
    // The warning quotes 40 characters to stay readable and gives the full length: "door_" is 5,
    // plus 100000, makes 100005.
    EXPECT_EQ(game.warnings[0], "entity name '" + endless.substr(0, 40) + "...' is 100005 characters long; its first " +
                                    std::to_string(MAX_ENTITY_NAME_LENGTH) + " are used");
    game.RemoveEntity(ent->entityNumber);
}

// Long names alike in their first characters once became one name, which ended the map: each
// later one takes a numbered suffix within the length, and says so.
TEST_F(EntityTest, LongNamesAlikeStayUniqueWhenCut) {
    // The common part fills the whole limit, so the three names differ only in what gets cut off.
    const std::string common = std::string(MAX_ENTITY_NAME_LENGTH, 'n');
    std::vector<vxSpawnTestEntity*> spawned;
    // The suffix takes the place of the last two characters instead of lengthening the name. The
    // first entity keeps the plain cut name.
    const std::string kept[] = {common, common.substr(0, MAX_ENTITY_NAME_LENGTH - 2) + "_1",
                                common.substr(0, MAX_ENTITY_NAME_LENGTH - 2) + "_2"};
    for (int i = 0; i < 3; i++) {
        game.warnings.clear();
        const std::string full = common + "_tail_" + std::to_string(i);
        vxSpawnTestEntity* ent = SpawnTest(Keys({{"name", full.c_str()}}));
        ASSERT_NE(ent, nullptr) << i;
        // All three stay in the game until the end; removing one early would free its name, and
        // the next would need no suffix.
        spawned.push_back(ent);
        EXPECT_EQ(ent->Name(), kept[i]);
        // The suffixed names are exactly at the limit too, neither over it nor cut twice.
        EXPECT_EQ(std::string(ent->Name()).size(), static_cast<size_t>(MAX_ENTITY_NAME_LENGTH));
        EXPECT_EQ(game.FindEntityByName(kept[i].c_str()), ent);
        ASSERT_EQ(game.warnings.size(), 1u) << i;
        EXPECT_NE(game.warnings[0].find("characters long"), std::string::npos) << game.warnings[0];
        // The first entity gets the warning about the length without the part about the suffix.
        if (i > 0) {
            EXPECT_NE(game.warnings[0].find("with '_" + std::to_string(i) + "' to keep it unique"), std::string::npos)
                << game.warnings[0];
        }
    }
    for (vxSpawnTestEntity* ent : spawned) {
        game.RemoveEntity(ent->entityNumber);
    }
}

TEST_F(EntityTest, LocalisedValuesAreReplacedBeforeAnyKeyIsRead) {
    vxLangDict strings;
    strings.AddKeyVal("#str_00042", "Big Door");
    // A number as a localised text shows the order of steps: were health read before the
    // replacement, it would not be 75.
    strings.AddKeyVal("#str_00043", "75");
    testCommon.languageDict = &strings;
    vxSpawnTestEntity* ent = SpawnTest(Keys({{"name", "#str_00042"}, {"health", "#str_00043"}, {"note", "#STR_1"}}));
    // Reset before the ASSERT below, which may leave the test early, while the dictionary is a
    // local that ends with it.
    testCommon.languageDict = nullptr;
    ASSERT_NE(ent, nullptr);
    EXPECT_STREQ(ent->Name(), "Big Door");
    EXPECT_EQ(ent->health, 75);
    EXPECT_STREQ(ent->spawnArgs.GetString("note"), "#STR_1");  // exact case only
}

TEST_F(EntityTest, TargetsResolveAndATargetOnItselfIsAnError) {
    // Spawned before the button, because outside map loading the targets are looked up while the
    // button spawns.
    SpawnTest(Keys({{"name", "lamp"}}));
    SpawnTest(Keys({{"name", "bulb"}}));
    // Target keys are found without regard to letter case.
    vxSpawnTestEntity* button = SpawnTest(Keys(
        {{"name", "button"}, {"target", "lamp"}, {"target2", "missing"}, {"TARGET3", "bulb"}, {"atarget", "bulb"}}));
    // Four keys look like targets and two count: "target2" names no entity and adds no empty
    // entry, and "atarget" does not begin with "target".
    ASSERT_EQ(button->targets.Num(), 2);
    EXPECT_STREQ(button->targets[0].GetEntity()->Name(), "lamp");
    EXPECT_STREQ(button->targets[1].GetEntity()->Name(), "bulb");
    EXPECT_EQ(ErrorOf([&] {
                  SpawnTest(Keys({{"name", "loop"}, {"target", "loop"}}));
              }),
              "Entity 'loop' is targeting itself");
    // The failed entity must give up its name, as in the clip model errors.
    EXPECT_EQ(game.FindEntityByName("loop"), nullptr);

    // While the map loads, the targets are found at the next event service.
    game.gameState = GAME_STATE_MAP_LOADING;
    // The target named here does not exist yet, which is why the lookup has to wait while a map
    // loads.
    vxSpawnTestEntity* early = SpawnTest(Keys({{"name", "early"}, {"target", "late"}}));
    SpawnTest(Keys({{"name", "late"}}));
    // Still empty although "late" is already there: the lookup hangs on the event and not on the
    // spawning of the target.
    EXPECT_EQ(early->targets.Num(), 0);
    vxEvent::ServiceEvents();
    EXPECT_EQ(early->targets.Num(), 1);
}

TEST_F(EntityTest, SoundSkinKeysReplaceTheEntitysOwn) {
    // The skin holds one sound key and one other key, to show that only the sound key is taken
    // over.
    game.defs["skin_metal"] = Keys({{"snd_step", "metal_step"}, {"other", "x"}});
    vxSpawnTestEntity* ent =
        SpawnTest(Keys({{"def_sound_skin", "skin_metal"}, {"snd_step", "wood_step"}, {"snd_open", "creak"}}));
    // The skin wins over the entity's own value for the same key; a sound key the skin lacks, such
    // as snd_open, stays as it was.
    EXPECT_STREQ(ent->spawnArgs.GetString("snd_step"), "metal_step");
    EXPECT_STREQ(ent->spawnArgs.GetString("snd_open"), "creak");
    EXPECT_EQ(ent->spawnArgs.FindKey("other"), nullptr);
}

TEST_F(EntityTest, CurvesFromSpawnKeys) {
    // The value is a point count followed by that many x y z triples in brackets, here 3 points
    // and 9 numbers. The key's ending picks the curve class.
    vxSpawnTestEntity* ent = SpawnTest(Keys({{"curve_CatmullRomSpline", "3 ( 0 0 0 10 0 0 10 10 0 )"}}));
    // The caller owns the returned curve, hence the unique_ptr here and the delete in the error
    // case below.
    std::unique_ptr<vxCurve_Spline<vxVec3>> curve(ent->CurveFromSpawnArgs());
    ASSERT_NE(curve, nullptr);
    EXPECT_NE(dynamic_cast<vxCurve_CatmullRomSpline<vxVec3>*>(curve.get()), nullptr);
    ASSERT_EQ(curve->NumValues(), 3);
    EXPECT_EQ(curve->TimeAt(0), 0.0f);
    // The key gives no times, so the points are set 100 apart, starting at 0.
    EXPECT_EQ(curve->TimeAt(1), 100.0f);
    EXPECT_EQ(curve->TimeAt(2), 200.0f);
    EXPECT_TRUE(curve->ValueAt(2).Compare(vxVec3(10, 10, 0)));
    EXPECT_EQ(curve->GetBoundaryType(), BoundaryClamped);

    // A count above the points given is the lexer's error, not an allocation of that count.
    ent->spawnArgs.Delete("curve_CatmullRomSpline");
    // Two thousand million points are announced and one is given, so the count must not be
    // believed before the points are read.
    ent->spawnArgs.Set("curve_nubs", "2000000000 ( 1 2 3 )");
    EXPECT_NE(ErrorOf([&] { delete ent->CurveFromSpawnArgs(); }), "");

    // No points: no curve, and the warning names the entity.
    ent->spawnArgs.Set("curve_nubs", "0 ( )");
    game.warnings.clear();
    EXPECT_EQ(ent->CurveFromSpawnArgs(), nullptr);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0],
              std::string("entity '") + ent->Name() + "': 'curve_nubs' has no points; the entity has no curve");

    ent->spawnArgs.Delete("curve_nubs");
    // With no curve key left the result is null as well, so null covers both a missing curve and
    // one without points.
    EXPECT_EQ(ent->CurveFromSpawnArgs(), nullptr);
}

// The editor parse of render keys, each case from a fresh record.
TEST_F(EntityTest, RenderKeyParsing) {
    // Registers a model with known bounds under the name the model case uses.
    vxBoxModel* box = AddModel("models/crate", vxVec3(-4, -4, 0), vxVec3(4, 4, 8));
    struct Case {
        const char* what;
        vxDict keys;
        // The model is passed in because the lambdas capture nothing and so cannot refer to the
        // local above.
        void (*check)(const renderEntity_t& re, vxBoxModel* box);
    };
    const Case cases[] = {
        {"defaults", Keys({}),
         [](const renderEntity_t& re, vxBoxModel*) {
             EXPECT_EQ(re.hModel, nullptr);
             EXPECT_EQ(re.bounds, bounds_zero);
             EXPECT_TRUE(re.axis.Compare(mat3Identity));
             EXPECT_TRUE(re.origin.Compare(vxVec3(0, 0, 0)));
             // The first four parms default to 1 and the rest to 0, so an entity without keys is
             // not drawn black.
             for (int i = 0; i < 4; i++) {
                 EXPECT_EQ(re.shaderParms[i], 1.0f);
             }
             for (int i = 4; i < 12; i++) {
                 EXPECT_EQ(re.shaderParms[i], 0.0f);
             }
             EXPECT_EQ(re.customSkin, nullptr);
             EXPECT_FALSE(re.noShadow);
         }},
        {"angle 0 is exactly the identity", Keys({{"angle", "0"}}),
         [](const renderEntity_t& re, vxBoxModel*) { EXPECT_EQ(memcmp(&re.axis, &mat3Identity, sizeof(vxMat3)), 0); }},
        {"angle 90", Keys({{"angle", "90"}}),
         [](const renderEntity_t& re, vxBoxModel*) {
             // Compared with a tolerance, unlike angle 0, whose matrix must equal the identity bit
             // for bit.
             EXPECT_TRUE(re.axis.Compare(vxAngles(0, 90, 0).ToMat3(), 1e-6f));
         }},
        {"rotation wins over angle", Keys({{"angle", "90"}, {"rotation", "1 0 0 0 1 0 0 0 1"}}),
         [](const renderEntity_t& re, vxBoxModel*) { EXPECT_TRUE(re.axis.Compare(mat3Identity)); }},
        {"model and its bounds", Keys({{"model", "models/crate"}}),
         [](const renderEntity_t& re, vxBoxModel* b) {
             EXPECT_EQ(re.hModel, b);
             EXPECT_EQ(re.bounds, b->box);
         }},
        {"skin without a model", Keys({{"skin", "skins/rust"}}),
         [](const renderEntity_t& re, vxBoxModel*) { EXPECT_NE(re.customSkin, nullptr); }},
        {"colour and parms", Keys({{"_color", "0.5 0.25 0"}, {"shaderParm3", "0.5"}, {"shaderParm11", "7"}}),
         [](const renderEntity_t& re, vxBoxModel*) {
             // The _color key fills parms 0 to 2, and shaderParm3 sets the fourth value on its
             // own.
             EXPECT_EQ(re.shaderParms[0], 0.5f);
             EXPECT_EQ(re.shaderParms[1], 0.25f);
             EXPECT_EQ(re.shaderParms[2], 0.0f);
             EXPECT_EQ(re.shaderParms[3], 0.5f);
             EXPECT_EQ(re.shaderParms[11], 7.0f);
         }},
        {"an empty value reads 0", Keys({{"shaderParm3", ""}}),
         [](const renderEntity_t& re, vxBoxModel*) { EXPECT_EQ(re.shaderParms[3], 0.0f); }},
        {"shadow flags", Keys({{"noshadows", "1"}, {"noselfshadows", "1"}, {"noDynamicInteractions", "1"}}),
         [](const renderEntity_t& re, vxBoxModel*) {
             EXPECT_TRUE(re.noShadow);
             EXPECT_TRUE(re.noSelfShadow);
             EXPECT_TRUE(re.noDynamicInteractions);
         }},
    };
    for (const Case& c : cases) {
        renderEntity_t re;
        // Every byte starts as 0xff, so a field the parser forgets to write shows up as garbage
        // instead of passing as zero. The cast to void pointer tells the compiler that overwriting
        // a class object is meant.
        memset(static_cast<void*>(&re), 0xff, sizeof(re));
        gameEditLocal.ParseEntitySpawnArgs(&c.keys, &re);
        SCOPED_TRACE(c.what);
        c.check(re, box);
        // No key sets these two fields, so they show that the record is cleared as a whole.
        EXPECT_EQ(re.callback, nullptr);
        EXPECT_EQ(re.entityNum, 0);
    }
}

TEST_F(EntityTest, SoundKeyParsing) {
    struct Case {
        const char* what;
        vxDict keys;
        void (*check)(const soundReference_t& ref);
    };
    const Case cases[] = {
        {"defaults", Keys({}),
         [](const soundReference_t& ref) {
             // The negative default matters: a sound with it draws from the random generator at
             // spawn, as the last test counts.
             EXPECT_EQ(ref.diversity, -1.0f);
             EXPECT_EQ(ref.parms.soundShaderFlags, 0);
             EXPECT_EQ(ref.shader, nullptr);
             EXPECT_EQ(ref.listenerId, 0);
             EXPECT_FALSE(ref.waitfortrigger);
         }},
        {"occlusion sets the no-occlusion bit", Keys({{"s_occlusion", "1"}, {"s_looping", "0"}}),
         [](const soundReference_t& ref) { EXPECT_EQ(ref.parms.soundShaderFlags, SSF_NO_OCCLUSION); }},
        {"every flag",
         Keys({{"s_omni", "1"}, {"s_looping", "1"}, {"s_occlusion", "1"}, {"s_global", "1"}, {"s_unclamped", "1"}}),
         [](const soundReference_t& ref) { EXPECT_EQ(ref.parms.soundShaderFlags, 0x10 | 0x20 | 0x04 | 0x08 | 0x80); }},
        {"sound class truncates", Keys({{"s_soundClass", "2.9"}}),
         [](const soundReference_t& ref) { EXPECT_EQ(ref.parms.soundClass, 2); }},
        {"values as written",
         Keys({{"s_mindistance", "2"},
               {"s_maxdistance", "30"},
               {"s_volume", "-3"},
               {"s_shakes", "0.5"},
               {"s_diversity", "0.25"},
               {"s_waitfortrigger", "1"},
               {"origin", "1 2 3"},
               {"s_shader", "door_open"}}),
         [](const soundReference_t& ref) {
             // The volume of -3 is kept as written, so these values are not clamped when parsed.
             EXPECT_EQ(ref.parms.minDistance, 2.0f);
             EXPECT_EQ(ref.parms.maxDistance, 30.0f);
             EXPECT_EQ(ref.parms.volume, -3.0f);
             EXPECT_EQ(ref.parms.shakes, 0.5f);
             EXPECT_EQ(ref.diversity, 0.25f);
             EXPECT_TRUE(ref.waitfortrigger);
             EXPECT_TRUE(ref.origin.Compare(vxVec3(1, 2, 3)));
             EXPECT_NE(ref.shader, nullptr);
         }},
    };
    for (const Case& c : cases) {
        soundReference_t ref;
        // Filled with 0xff for the same reason as the render record above.
        memset(static_cast<void*>(&ref), 0xff, sizeof(ref));
        gameEditLocal.ParseSoundSpawnArgs(&c.keys, &ref);
        SCOPED_TRACE(c.what);
        c.check(ref);
        EXPECT_EQ(ref.referenceSound, nullptr);
    }
}

// True when none of the count values is infinite or NaN, so also for a count of 0. The caller
// answers for the array being that long.
bool AllFinite(const float* values, int count) {
    for (int i = 0; i < count; i++) {
        if (!std::isfinite(values[i])) {
            return false;
        }
    }
    return true;
}

// The whole line has to match, so a warning that names another entity or another default does not
// count.
bool Warned(const std::vector<std::string>& warnings, const std::string& line) {
    for (const std::string& warning : warnings) {
        if (warning == line) {
            return true;
        }
    }
    return false;
}

// The render, light and sound records an entity's keys fill: a number there that is not finite
// once reached the renderer and the sound system. Read as if the key were absent, with one
// warning each naming the entity; the same keys as a plain dictionary (a GUI's render window, a
// tool's map) read as they always did.
TEST_F(EntityTest, RenderLightAndSoundRecordsOfAnEntityTakeTheDefaultsOfUnusableKeys) {
    // Fifteen pairs, of which only the angle is usable. The bad ones cover NaN, both infinities, a
    // number too large for a float ("1e39") and one too large for an int ("1e30").
    const char* const keys[][2] = {
        {"origin", "1e39 0 0"},
        {"rotation", "1 0 0 0 nan 0 0 0 1"},
        {"angle", "90"},
        {"_color", "1 nan 1"},
        {"shaderParm3", "inf"},
        {"shaderParm7", "nan"},
        {"s_volume", "inf"},
        {"s_mindistance", "nan"},
        {"s_maxdistance", "-inf"},
        {"s_shakes", "nan"},
        {"s_diversity", "nan"},
        {"s_soundClass", "1e30"},
        {"light_radius", "nan 300 300"},
        {"light_center", "0 nan 0"},
        {"shaderParm5", "nan"},
    };
    // Not spawned: the parsers only need its spawn arguments. The name is set because the warnings
    // quote it.
    vxEntity ent;
    ent.spawnArgs.Set("name", "lamp_1");
    vxDict plain;
    for (const auto& kv : keys) {
        // Both dictionaries get the same text, so any difference in the results comes from one of
        // them belonging to an entity.
        ent.spawnArgs.Set(kv[0], kv[1]);
        plain.Set(kv[0], kv[1]);
    }

    renderEntity_t re;
    gameEditLocal.ParseEntitySpawnArgs(&ent.spawnArgs, &re);
    // One bad component refuses the whole vector: "1e39 0 0" gives the default and not a mix of
    // default and written numbers.
    EXPECT_EQ(re.origin, vxVec3(0, 0, 0));
    // The rotation refused, the angle gives the axis, as without a rotation.
    EXPECT_TRUE(re.axis.Compare(vxAngles(0, 90, 0).ToMat3(), 1e-6f));
    EXPECT_TRUE(AllFinite(re.shaderParms, MAX_ENTITY_SHADER_PARMS));
    // The red and blue of "1 nan 1" were good, but the default 1 1 1 replaces all three.
    EXPECT_EQ(re.shaderParms[1], 1.0f);
    EXPECT_EQ(re.shaderParms[3], 1.0f);
    // Each parm falls back to its own default, 1 for the fourth and 0 for this one.
    EXPECT_EQ(re.shaderParms[7], 0.0f);

    soundReference_t ref;
    gameEditLocal.ParseSoundSpawnArgs(&ent.spawnArgs, &ref);
    EXPECT_EQ(ref.origin, vxVec3(0, 0, 0));
    EXPECT_EQ(ref.parms.volume, 0.0f);
    EXPECT_EQ(ref.parms.minDistance, 0.0f);
    EXPECT_EQ(ref.parms.maxDistance, 0.0f);
    EXPECT_EQ(ref.parms.shakes, 0.0f);
    // The default here is -1, so a refused diversity behaves like a missing one and not like 0.
    EXPECT_EQ(ref.diversity, -1.0f);
    // 1e30 is a finite number but does not fit an int, so it gets the "out of range" warning
    // instead of the "not a number" one.
    EXPECT_EQ(ref.parms.soundClass, 0);

    renderLight_t light;
    gameEditLocal.ParseLightSpawnArgs(&ent.spawnArgs, &light);
    EXPECT_EQ(light.lightRadius, vxVec3(300, 300, 300));
    EXPECT_EQ(light.lightCenter, vxVec3(0, 0, 0));
    EXPECT_EQ(light.origin, vxVec3(0, 0, 0));
    // Includes shaderParm5 and shaderParm7, which the render parse has already read and warned
    // about.
    EXPECT_TRUE(AllFinite(light.shaderParms, 8));
    EXPECT_TRUE(AllFinite(light.axis.ToFloatPtr(), 9));

    // Each key once, though the three parses read several twice.
    EXPECT_EQ(game.warnings.size(), 14u);
    // Fifteen keys less the good angle give the fourteen warnings counted above; ten of them are
    // compared word for word. Scalars name the value used, while vectors and the matrix say "the
    // default".
    for (const std::string line :
         {"\"origin\" \"1e39 0 0\" is not a number; the default is used",
          "\"rotation\" \"1 0 0 0 nan 0 0 0 1\" is not a number; the default is used",
          "\"_color\" \"1 nan 1\" is not a number; the default is used",
          "\"shaderParm3\" \"inf\" is not a number; 1 is used", "\"shaderParm7\" \"nan\" is not a number; 0 is used",
          "\"s_volume\" \"inf\" is not a number; 0 is used", "\"s_diversity\" \"nan\" is not a number; -1 is used",
          "\"s_soundClass\" \"1e30\" is out of range; 0 is used",
          "\"light_radius\" \"nan 300 300\" is not a number; the default is used",
          "\"light_center\" \"0 nan 0\" is not a number; the default is used"}) {
        EXPECT_TRUE(Warned(game.warnings, "entity 'lamp_1': " + line)) << line;
    }

    game.warnings.clear();
    // The records from the first half are reused, so the values checked below must have been
    // written anew by these parses.
    gameEditLocal.ParseEntitySpawnArgs(&plain, &re);
    gameEditLocal.ParseSoundSpawnArgs(&plain, &ref);
    gameEditLocal.ParseLightSpawnArgs(&plain, &light);
    EXPECT_TRUE(std::isinf(re.origin.x));
    EXPECT_TRUE(std::isinf(ref.parms.volume));
    // The plain reading stops at the "e" of "1e30" and yields 1, where the entity's own dictionary
    // gave 0.
    EXPECT_EQ(ref.parms.soundClass, 1);
    EXPECT_TRUE(std::isnan(light.lightRadius.x));
    EXPECT_TRUE(game.warnings.empty());
}

// The render and sound records the spawn parse fills are, byte for byte, what the dictionary's
// own getters read from the same keys, each key by name with its default text.
TEST_F(EntityTest, TheSpawnParseReadsWhatTheGettersRead) {
    // The second case names this model; its bounds go into the expected record.
    AddModel("models/crate", vxVec3(-4, -4, 0), vxVec3(4, 4, 8));
    // Covers absent, empty, short and malformed values, each family of keys, and keys in another
    // letter case. Many origins sit at an edge of whole-number reading: a sign, leading zeros,
    // double or trailing blanks, a tab, an exponent, and seven against eight digits.
    const vxDict cases[] = {
        Keys({}),
        Keys({{"origin", "1.5 -2 1e3"}, {"_color", "0.1 0.2"}, {"angle", "33.3"}, {"model", "models/crate"}}),
        Keys({{"origin", ""}, {"_color", "x"}, {"rotation", "0 1 0 -1 0 0 0 0 1"}, {"angle", "90"}}),
        Keys({{"shaderParm3", "0.3"},
              {"shaderParm4", "4"},
              {"shaderParm5", "5.5"},
              {"shaderParm6", "-6"},
              {"shaderParm7", "7e-3"},
              {"shaderParm8", "8"},
              {"shaderParm9", "9"},
              {"shaderParm10", "10"},
              {"shaderParm11", "11"},
              {"noshadows", "1"},
              {"noselfshadows", "2"},
              {"noDynamicInteractions", "1"}}),
        Keys({{"s_mindistance", "2.5"},
              {"s_maxdistance", "40"},
              {"s_volume", "-3"},
              {"s_shakes", "0.5"},
              {"s_diversity", "0.75"},
              {"s_waitfortrigger", "1"},
              {"s_omni", "1"},
              {"s_looping", "1"},
              {"s_occlusion", "1"},
              {"s_global", "1"},
              {"s_unclamped", "1"},
              {"s_soundClass", "3"},
              {"origin", "-7 8.25 9"}}),
        // Keys in another case, and one key of a family alone.
        Keys({{"S_VOLUME", "0.5"}, {"ShaderParm7", "2"}, {"NOSHADOWS", "1"}}),
        Keys({{"s_shakes", "0.25"}, {"shaderParm3", "0"}}),
        // Whole-number vectors and the near misses of their short reading.
        Keys({{"origin", "10 20 30"}, {"_color", "1 0 0"}}),
        Keys({{"origin", "-0 -5 1234567"}, {"_color", "007 -0 0"}}),
        Keys({{"origin", "12345678 1 2"}, {"_color", "1 2"}}),
        Keys({{"origin", "1 2 3 4"}, {"_color", "1  2 3"}}),
        Keys({{"origin", "1 2 3 "}, {"_color", " 1 2 3"}}),
        Keys({{"origin", "+1 2 3"}, {"_color", "-1 -2 -"}}),
        Keys({{"origin", "1 2 3e2"}, {"_color", "1\t2 3"}}),
        Keys({{"origin", "-16777217 0 9999999"}, {"_color", "1 2 3x"}}),
    };
    for (const vxDict& keys : cases) {
        renderEntity_t expected;
        // Zeroed to the last byte, padding included, because the records are compared with memcmp
        // and not field by field.
        memset(static_cast<void*>(&expected), 0, sizeof(expected));
        // An empty model name is left out, so the model pointer stays null as in the parser's
        // record.
        if (keys.GetString("model")[0]) {
            expected.hModel = renderModelManager->FindModel(keys.GetString("model"));
        }
        if (expected.hModel) {
            expected.bounds = expected.hModel->Bounds(&expected);
        }
        keys.GetVector("origin", "0 0 0", expected.origin);
        // The same order of choice as the parser is held to: rotation first, then a nonzero angle,
        // else the identity. An angle of 0 takes the last branch, which keeps the matrix exact.
        if (keys.FindKey("rotation")) {
            keys.GetMatrix("rotation", "1 0 0 0 1 0 0 0 1", expected.axis);
        } else if (keys.GetFloat("angle", "0") != 0.0f) {
            expected.axis = vxAngles(0.0f, keys.GetFloat("angle", "0"), 0.0f).ToMat3();
        } else {
            expected.axis.Identity();
        }
        vxVec3 color;
        keys.GetVector("_color", "1 1 1", color);
        expected.shaderParms[0] = color.x;
        expected.shaderParms[1] = color.y;
        expected.shaderParms[2] = color.z;
        // Set apart from the loop below because its default is 1 and not 0.
        expected.shaderParms[3] = keys.GetFloat("shaderParm3", "1");
        for (int i = 4; i < MAX_ENTITY_SHADER_PARMS; i++) {
            expected.shaderParms[i] = keys.GetFloat(("shaderParm" + std::to_string(i)).c_str(), "0");
        }
        expected.noDynamicInteractions = keys.GetBool("noDynamicInteractions", "0");
        expected.noShadow = keys.GetBool("noshadows", "0");
        expected.noSelfShadow = keys.GetBool("noselfshadows", "0");
        renderEntity_t re;
        // The parser starts from 0xff bytes and the expected record from zeros, so the two can be
        // equal only if the parser overwrites everything, padding too.
        memset(static_cast<void*>(&re), 0xff, sizeof(re));
        gameEditLocal.ParseEntitySpawnArgs(&keys, &re);
        EXPECT_EQ(memcmp(&re, &expected, sizeof(re)), 0) << keys.GetString("origin");

        soundReference_t expectedRef;
        memset(static_cast<void*>(&expectedRef), 0, sizeof(expectedRef));
        expectedRef.parms.minDistance = keys.GetFloat("s_mindistance", "0");
        expectedRef.parms.maxDistance = keys.GetFloat("s_maxdistance", "0");
        expectedRef.parms.volume = keys.GetFloat("s_volume", "0");
        expectedRef.parms.shakes = keys.GetFloat("s_shakes", "0");
        keys.GetVector("origin", "0 0 0", expectedRef.origin);
        // The only default here that is not 0; left at 0, the first case, without keys, would
        // already differ.
        expectedRef.diversity = keys.GetFloat("s_diversity", "-1");
        expectedRef.waitfortrigger = keys.GetBool("s_waitfortrigger", "0");
        const struct {
            const char* key;
            int flag;
        } flags[] = {{"s_omni", SSF_OMNIDIRECTIONAL},
                     {"s_looping", SSF_LOOPING},
                     {"s_occlusion", SSF_NO_OCCLUSION},
                     {"s_global", SSF_GLOBAL},
                     {"s_unclamped", SSF_UNCLAMPED}};
        for (const auto& f : flags) {
            // The flags are gathered bit by bit, so any mix of the five keys can be compared.
            expectedRef.parms.soundShaderFlags |= keys.GetBool(f.key, "0") ? f.flag : 0;
        }
        expectedRef.parms.soundClass = keys.GetInt("s_soundClass", "0");
        soundReference_t ref;
        memset(static_cast<void*>(&ref), 0xff, sizeof(ref));
        gameEditLocal.ParseSoundSpawnArgs(&keys, &ref);
        EXPECT_EQ(memcmp(&ref, &expectedRef, sizeof(ref)), 0) << keys.GetString("origin");
    }
}

// The same map spawned twice gives the same names and leaves the generator where it left it:
// each entity with a sound of negative diversity draws once.
TEST_F(EntityTest, TheSameMapSpawnedTwiceGivesTheSameNamesAndDraws) {
    // Only the first and the last of these draw. The second has a diversity of 0.5, and the third
    // waits for a trigger. Three have no name, so their names are made up from their slots.
    const vxDict map[] = {
        Keys({{"s_shader", "hum"}}),
        Keys({{"name", "door"}, {"s_shader", "creak"}, {"s_diversity", "0.5"}}),
        Keys({{"s_shader", "wind"}, {"s_waitfortrigger", "1"}}),
        Keys({{"s_shader", "buzz"}}),
    };
    std::vector<std::string> names[2];
    int seeds[2];
    for (int run = 0; run < 2; run++) {
        game.random.SetSeed(1234);
        for (const vxDict& keys : map) {
            // The name is copied into a string, as the entity is removed before the two runs are
            // compared.
            names[run].push_back(SpawnTest(keys)->Name());
        }
        // Taken before the removal, so that it shows what spawning alone did to the generator.
        seeds[run] = game.random.GetSeed();
        // The second run needs the same free slots as the first, because the made-up names end in
        // the slot number.
        for (int i = MAX_CLIENTS; i < 64; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
    }
    EXPECT_EQ(names[0], names[1]);
    EXPECT_EQ(seeds[0], seeds[1]);
    // A second generator with the same seed, advanced by hand once for each of the two drawing
    // entities, must end in the same state. This also catches an extra draw that both runs would
    // share.
    vxRandom expected(1234);
    expected.RandomInt();
    expected.RandomInt();
    EXPECT_EQ(seeds[0], expected.GetSeed());
}

}  // namespace
