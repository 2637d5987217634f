// What the weapon tests share: the shipped fists and pistol (definitions, scripts and the
// pistol's joints as a render model) on the real script runtime, a test script object, a
// declaration manager that hands out entity definitions as declarations, a render world that
// records lights, and a weapon class whose state and status events stand in for the event
// handlers of their own source file.
#ifndef VX_TESTS_GAME_PLAYER_WEAPONTESTSUPPORT_H
#define VX_TESTS_GAME_PLAYER_WEAPONTESTSUPPORT_H

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/decls/DeclEntityDef.h"
#include "game/player/Weapon.h"
#include "game/script/ScriptInterpreter.h"
#include "tests/game/player/PlayerTestSupport.h"

namespace weapontest {

inline std::string SourceText(const std::string& path) {
    std::ifstream in(std::string(VX_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every "entityDef" of a definitions file, by name; other declarations are skipped.
inline std::map<std::string, vxDict> DefsOfText(const std::string& text, const char* name) {
    vxParser parser(text.c_str(), static_cast<int>(text.size()), name,
                    LEXER_NO_STRING_CONCAT | LEXER_NO_STRING_ESCAPES | LEXER_ALLOW_PATH_NAMES);
    std::map<std::string, vxDict> defs;
    vxToken token;
    while (parser.ReadToken(&token)) {
        const bool entityDef = token == "entityDef";
        if (!parser.ReadToken(&token)) {
            break;
        }
        if (entityDef) {
            defs[token.c_str()].Parse(parser);
        } else {
            parser.SkipBracedSection();
        }
    }
    return defs;
}

// A weapon script object whose states count their runs: "Spin" asks for itself again on every
// run, "Rest" waits for ever.
const char* const TEST_WEAPON_SCRIPT =
    "float testInits;\n"
    "float testSpins;\n"
    "float testSkins;\n"
    "float testDestroys;\n"
    "float testDeaths;\n"
    "float testCinematics;\n"
    "object weapon_test {\n"
    "    boolean WEAPON_ATTACK;\n"
    "    boolean WEAPON_SPECIAL;\n"
    "    boolean WEAPON_SPECIAL_HOLD;\n"
    "    boolean WEAPON_RELOAD;\n"
    "    boolean WEAPON_NETRELOAD;\n"
    "    boolean WEAPON_NETENDRELOAD;\n"
    "    boolean WEAPON_NETFIRING;\n"
    "    boolean WEAPON_RAISEWEAPON;\n"
    "    boolean WEAPON_LOWERWEAPON;\n"
    "    void init();\n"
    "    void destroy();\n"
    "    void Spin();\n"
    "    void Rest();\n"
    "    void OwnerDied();\n"
    "    void EnterCinematic();\n"
    "    void ExitCinematic();\n"
    "    void UpdateSkin();\n"
    "};\n"
    "void weapon_test::init() { testInits = testInits + 1; }\n"
    "void weapon_test::destroy() { testDestroys = testDestroys + 1; }\n"
    "void weapon_test::Spin() { testSpins = testSpins + 1; self.weaponState(\"Spin\", 0); }\n"
    "void weapon_test::Rest() { while (1) { sys.waitFrame(); } }\n"
    "void weapon_test::OwnerDied() { testDeaths = testDeaths + 1; }\n"
    "void weapon_test::EnterCinematic() { testCinematics = testCinematics + 1; }\n"
    "void weapon_test::ExitCinematic() { testCinematics = testCinematics + 10; }\n"
    "void weapon_test::UpdateSkin() { testSkins = testSkins + 1; }\n"
    // Lacks a boolean, and a constructor.
    "object weapon_short { boolean WEAPON_ATTACK; void init(); };\n"
    "void weapon_short::init() { }\n"
    "object weapon_noinit {\n"
    "    boolean WEAPON_ATTACK; boolean WEAPON_SPECIAL; boolean WEAPON_SPECIAL_HOLD; boolean WEAPON_RELOAD;\n"
    "    boolean WEAPON_NETRELOAD; boolean WEAPON_NETENDRELOAD; boolean WEAPON_NETFIRING;\n"
    "    boolean WEAPON_RAISEWEAPON; boolean WEAPON_LOWERWEAPON;\n"
    "    void UpdateSkin();\n"
    "};\n"
    "void weapon_noinit::UpdateSkin() { }\n"
    // Has no skin function.
    "object weapon_noskin {\n"
    "    boolean WEAPON_ATTACK; boolean WEAPON_SPECIAL; boolean WEAPON_SPECIAL_HOLD; boolean WEAPON_RELOAD;\n"
    "    boolean WEAPON_NETRELOAD; boolean WEAPON_NETENDRELOAD; boolean WEAPON_NETFIRING;\n"
    "    boolean WEAPON_RAISEWEAPON; boolean WEAPON_LOWERWEAPON;\n"
    "    void init();\n"
    "};\n"
    "void weapon_noskin::init() { }\n";

// Entity definitions of the game double as declarations of their own, refreshed at each look-up;
// a missing one made on request is empty.
class vxWeaponDecls : public playertest::vxPlayerDecls {
public:
    const vxDecl* FindType(declType_t type, const char* name, bool makeDefault) override {
        if (type != DECL_ENTITYDEF) {
            return vxPlayerDecls::FindType(type, name, makeDefault);
        }
        if (const vxDecl* added = vxPlayerDecls::FindType(type, name, makeDefault)) {
            return added;
        }
        auto it = game->defs.find(name);
        if (it == game->defs.end() && !makeDefault) {
            return nullptr;
        }
        std::unique_ptr<Entry>& entry = entityDefs[name];
        if (!entry) {
            entry.reset(new Entry);
            entry->record.reset(new vxDeclRecordDouble(&entry->def, name, DECL_ENTITYDEF));
        }
        entry->def.keyValues = it == game->defs.end() ? vxDict() : it->second;
        return &entry->def;
    }

private:
    struct Entry {
        vxDeclEntityDef def;
        std::unique_ptr<vxDeclRecordDouble> record;
    };
    std::map<std::string, std::unique_ptr<Entry>> entityDefs;
};

// Lights by handle from 1, and what was done with them.
class vxWeaponWorld : public vxSplatWorld {
public:
    std::vector<renderLight_t> lights{renderLight_t()};
    std::vector<std::string> lightCalls;

    int AddLightDef(const renderLight_t* light) override {
        lights.push_back(*light);
        lightCalls.push_back("add " + std::to_string(lights.size() - 1));
        return static_cast<int>(lights.size()) - 1;
    }
    void UpdateLightDef(int handle, const renderLight_t* light) override {
        lights[handle] = *light;
        lightCalls.push_back("update " + std::to_string(handle));
    }
    void FreeLightDef(int handle) override { lightCalls.push_back("free " + std::to_string(handle)); }
};

// The weapon with the state and status events the script talks to; every other event is the
// weapon's own.
class vxStateWeapon : public vxWeapon {
public:
    static vxClassRecord* type;
    static const vxEventCallback callbacks[];  // WeaponTestSupport.cpp
    static vxClass* Create() {
        vxStateWeapon* weapon = new vxStateWeapon;
        weapon->OnCreated();
        return weapon;
    }
    vxClassRecord* GetType() const override { return type; }

    void State(const char* statename, int blendFrames) {
        if (!scriptObject.GetFunction(statename)) {
            gameLocal->RaiseError("Can't find function '%s' in object '%s'", statename, scriptObject.GetTypeName());
        }
        idealState = statename;
        isFiring = vxStr::CompareNoCase(statename, "Fire") == 0;
        animBlendFrames = blendFrames;
        thread->GetInterpreter().doneProcessing = true;
    }
    void SetStatus(int value, int* clears) {
        status = value;
        if (isLinked && clears) {
            *clears = false;
        }
    }
    void Ready() { SetStatus(WP_READY, WEAPON_RAISEWEAPON); }
    void OutOfAmmo() { SetStatus(WP_OUTOFAMMO, WEAPON_RAISEWEAPON); }
    void Reloading() { SetStatus(WP_RELOADING, nullptr); }
    void Holstered() { SetStatus(WP_HOLSTERED, WEAPON_LOWERWEAPON); }
    void Rising() { SetStatus(WP_RISING, WEAPON_LOWERWEAPON); }
    void Lowering() { SetStatus(WP_LOWERING, WEAPON_RAISEWEAPON); }
    void InClip() { vxThread::ReturnFloat(static_cast<float>(ammoClip)); }
    void Available() { vxThread::ReturnFloat(static_cast<float>(AmmoAvailable())); }
    void Size() { vxThread::ReturnFloat(static_cast<float>(clipSize)); }
    void Add(int amount) { AddToClip(amount); }
};

class WeaponTest : public playertest::PlayerTest {
protected:
    WeaponTest()
        : weaponCvars({"g_debugWeapon"}),
          stateClass(new vxClassRecord("vxStateWeapon", "vxWeapon", vxStateWeapon::callbacks, vxStateWeapon::Create,
                                       static_cast<classSpawnFunc_t>(&vxWeapon::Spawn),
                                       static_cast<classSaveFunc_t>(&vxWeapon::Save),
                                       static_cast<classRestoreFunc_t>(&vxWeapon::Restore), false, false)) {
        vxClass::ShutdownClasses();
        vxClass::InitClasses();
        vxStateWeapon::type = stateClass.get();

        weaponDecls.game = &game;
        weaponDecls.Define("player_body", actortest::BODY_DEF);
        weaponDecls.Add(DECL_ENTITYDEF, "info_player_start");
        weaponDecls.Add(DECL_ENTITYDEF, "player_test");
        weaponDecls.AddDecl(DECL_PARTICLE, "demo/smoke");
        pistolModel =
            new vxFigureModel("models/md5/weapons/pistol.md5mesh",
                              {{"origin", -1}, {"barrel", 0}, {"flash", 1}, {"eject", 1}, {"melee", 0}},
                              {PoseJoint(0, 0, 0, 0, 0, 0), PoseJoint(2, 0, 1.5f, 0, 0, 0), PoseJoint(8, 0, 0, 0, 0, 0),
                               PoseJoint(3, 0, 1.5f, 0, 0, 0), PoseJoint(0, 0, -5, 0, 0, 0)});
        models.models["models/md5/weapons/pistol.md5mesh"] = pistolModel;
        weaponDecls.Define("weapon_pistol_world", "{\n    mesh models/md5/weapons/pistol.md5mesh\n}\n");

        for (const char* file : {"base/def/weapon_fists.def", "base/def/weapon_pistol.def"}) {
            for (auto& def : DefsOfText(SourceText(file), file)) {
                game.defs[def.first] = def.second;
            }
        }
        game.defs["weapon_test"] = Keys({{"weapon_scriptobject", "weapon_test"}});
        game.defs["player_weapon"] = Keys({{"spawnclass", "vxStateWeapon"}});

        // The shipped declarations, so the scripts can call the weapon's events by name.
        files.files["script/vorn_defs.script"] = SourceText("base/script/vorn_defs.script");
        vxThread::Restart();
        program->Startup(nullptr);
        const std::string playerScript = playertest::FixtureText("player_test.script");
        program->CompileText("player_test.script", playerScript.c_str(), false);
        for (const char* file : {"base/script/weapon_fists.script", "base/script/weapon_pistol.script"}) {
            const std::string text = SourceText(file);
            EXPECT_TRUE(program->CompileText(file, text.c_str(), false)) << file;
        }
        program->CompileText("weapon_test.script", TEST_WEAPON_SCRIPT, false);
        vxThread::Restart();
        game.gameState = GAME_STATE_RUNNING;
        game.isNewFrame = true;
        game.time = 10000;
    }
    ~WeaponTest() override {
        // The entities go while the world of their lights and the weapon class are still there.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        vxThread::Restart();
        weaponDecls.Clear();
        models.models.erase("models/md5/weapons/pistol.md5mesh");
        delete pistolModel;
        vxClass::ShutdownClasses();
        stateClass.reset();
        vxStateWeapon::type = nullptr;
        vxClass::InitClasses();
    }

    static vxDict Keys(std::initializer_list<std::pair<const char*, const char*>> pairs) {
        vxDict dict;
        for (const auto& kv : pairs) {
            dict.Set(kv.first, kv.second);
        }
        return dict;
    }

    // A spawned weapon owned by a spawned fixture player with 30 bullets.
    vxPlayer* Owner() {
        if (!owner) {
            SpawnStart();
            owner = SpawnFixturePlayer();
            owner->inventory.ammo[1] = 30;
            // The tests make the owner's weapons themselves, under the name of its own.
            delete owner->weapon.GetEntity();
            owner->weapon = nullptr;
        }
        return owner;
    }
    // A second weapon of the owner keeps its spawn name: two entities cannot share one.
    vxWeapon* OwnedWeapon(bool named = true) {
        Owner();
        vxEntity* ent = nullptr;
        game.vxGameLocal::SpawnEntityFromDict(Keys({{"classname", "player_weapon"}}), &ent, true);
        vxWeapon* weapon = static_cast<vxWeapon*>(ent);
        if (named) {
            weapon->SetOwner(owner);
        } else {
            weapon->owner = owner;
        }
        return weapon;
    }
    float Global(const char* name) const { return *game.program->GetDefList(name)->value.floatPtr; }
    // Runs the weapon for a number of 16 ms frames.
    void Frames(vxWeapon* weapon, int count) {
        for (int i = 0; i < count; i++) {
            game.time += 16;
            weapon->PresentWeapon();
        }
    }

    vxWeaponDecls weaponDecls;
    vxScopedGlobal<vxDeclManager> weaponDeclsSwap{declManager, &weaponDecls};
    vxWeaponWorld world;
    vxScopedGlobal<vxRenderWorld> weaponWorldSwap{gameRenderWorld, &world};
    vxCVarSnapshot weaponCvars;
    std::unique_ptr<vxClassRecord> stateClass;
    vxFigureModel* pistolModel;
    vxPlayer* owner = nullptr;
};

}  // namespace weapontest

#endif
