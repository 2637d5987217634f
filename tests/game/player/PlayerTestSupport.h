// What the player tests share: the fixture definitions and script of tests/data/game/player,
// a GUI manager that hands out recording GUIs by name, and a fixture that spawns the test player
// through the game's own spawn at a start, against the animated-entity doubles.
#ifndef VX_TESTS_GAME_PLAYER_PLAYERTESTSUPPORT_H
#define VX_TESTS_GAME_PLAYER_PLAYERTESTSUPPORT_H

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "core/text/Parser.h"
#include "framework/decls/DeclEntityDef.h"
#include "game/SysCvar.h"
#include "game/entities/PlayerStart.h"
#include "game/player/Player.h"
#include "tests/game/actors/ActorAnimTestSupport.h"
#include "tests/support/NullGuiManager.h"
#include "ui/UserInterface.h"

namespace playertest {

inline std::string FixtureText(const char* name) {
    std::ifstream in(std::string(VX_TEST_DATA) + "/game/player/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every "entityDef <name> { ... }" of a fixture file, by name.
inline std::map<std::string, vxDict> FixtureDefs(const char* name) {
    const std::string text = FixtureText(name);
    vxParser parser(text.c_str(), static_cast<int>(text.size()), name,
                    LEXER_NO_STRING_CONCAT | LEXER_NO_STRING_ESCAPES | LEXER_ALLOW_PATH_NAMES);
    std::map<std::string, vxDict> defs;
    vxToken token;
    while (parser.ReadToken(&token)) {
        if (token != "entityDef" || !parser.ReadToken(&token)) {
            break;
        }
        vxDict& dict = defs[token.c_str()];
        dict.Parse(parser);
    }
    return defs;
}

// Hands out one recording GUI per name and notes each request with its flags.
class vxGuiManagerDouble : public vxNullGuiManager {
public:
    std::map<std::string, std::unique_ptr<vxGuiDouble>> guis;
    std::vector<std::string> requests;  // "name autoLoad needUnique forceUnique"

    vxUserInterface* FindGui(const char* qpath, bool autoLoad, bool needUnique, bool forceUnique) override {
        requests.push_back(std::string(qpath) + " " + std::to_string(autoLoad) + std::to_string(needUnique) +
                           std::to_string(forceUnique));
        std::unique_ptr<vxGuiDouble>& gui = guis[qpath];
        if (!gui) {
            gui.reset(new vxGuiDouble);
        }
        return gui.get();
    }
    bool CheckGui(const char*) const override { return true; }
};

// The animated-entity declarations with entity definitions numbered, so that an entity knows the
// definition it was spawned from (the game finds the map's start by it).
// The game's entity definitions double as declarations, refreshed at each look-up, so the
// player's weapon loads the fixture's weapon definitions; a missing one made on request is empty.
class vxPlayerDecls : public vxAnimatedDecls {
public:
    int GetNumDeclTypes() const override { return DECL_MAX_TYPES; }
    const vxDecl* FindType(declType_t type, const char* name, bool makeDefault) override {
        const vxDecl* added = vxAnimatedDecls::FindType(type, name, makeDefault);
        if (type != DECL_ENTITYDEF || added || !game) {
            return added;
        }
        auto it = game->defs.find(name);
        if (it == game->defs.end() && !makeDefault) {
            return nullptr;
        }
        std::unique_ptr<EntityDefEntry>& entry = entityDefs[name];
        if (!entry) {
            entry.reset(new EntityDefEntry);
            entry->record.reset(new vxDeclRecordDouble(&entry->def, name, DECL_ENTITYDEF));
        }
        entry->def.keyValues = it == game->defs.end() ? vxDict() : it->second;
        return &entry->def;
    }

private:
    struct EntityDefEntry {
        vxDeclEntityDef def;
        std::unique_ptr<vxDeclRecordDouble> record;
    };
    std::map<std::string, std::unique_ptr<EntityDefEntry>> entityDefs;
};

class PlayerTest : public actortest::ActorAnimTest {
protected:
    PlayerTest()
        : playerCvars({"g_skill", "g_armorProtection", "g_damageScale", "g_useDynamicProtection", "g_healthTakeTime",
                       "pm_stamina", "pm_walkspeed", "pm_thirdPersonRange", "pm_thirdPersonHeight", "ui_chat"}) {
        const std::string script = FixtureText("player_test.script");
        program->CompileText("player_test.script", script.c_str(), false);
        vxThread::Restart();
        playerDecls.game = &game;
        playerDecls.Define("player_body", actortest::BODY_DEF);
        playerDecls.Add(DECL_ENTITYDEF, "info_player_start");
        playerDecls.Add(DECL_ENTITYDEF, "player_test");
        for (const char* file : {"player.def", "spawnpoint.def"}) {
            for (auto& def : FixtureDefs(file)) {
                game.defs[def.first] = def.second;
            }
        }
        game.localClientNum = 0;
        game.isMultiplayer = false;
        g_skill.SetInteger(1);
    }
    ~PlayerTest() override {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        playerDecls.Clear();
    }

    // The map's start with the keys of "start_keys" and the given ones over them.
    vxEntity* SpawnStart(vxDict keys = vxDict()) {
        vxDict args = game.defs["start_keys"];
        args.Copy(keys);
        args.Set("classname", "info_player_start");
        args.Set("name", "start");
        vxEntity* ent = nullptr;
        game.vxGameLocal::SpawnEntityFromDict(args, &ent, true);
        return ent;
    }
    // The fixture player in the client's slot, with extra keys over its definition.
    vxPlayer* SpawnFixturePlayer(vxDict keys = vxDict(), int client = 0) {
        keys.Set("classname", "player_test");
        keys.Set("spawn_entnum", std::to_string(client).c_str());
        if (!keys.FindKey("name")) {
            keys.Set("name", ("player" + std::to_string(client + 1)).c_str());
        }
        vxEntity* ent = nullptr;
        game.vxGameLocal::SpawnEntityFromDict(keys, &ent, true);
        return static_cast<vxPlayer*>(ent);
    }
    float ScriptGlobal(const char* name) const { return *game.program->GetDefList(name)->value.floatPtr; }

    vxPlayerDecls playerDecls;
    vxScopedGlobal<vxDeclManager> playerDeclsSwap{declManager, &playerDecls};
    vxGuiManagerDouble guis;
    vxScopedGlobal<vxUserInterfaceManager> guisSwap{userInterfaceManager, &guis};
    vxCVarSnapshot playerCvars;
};

}  // namespace playertest

#endif
