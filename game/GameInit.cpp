// The game object's start-up and shutdown, the engine's slots that the later parts of the game
// fill in (until then they answer with nothing), and the one static game object.
#include "game/GameServices.h"

#include <cstdio>
#include <cstring>

#include "collision/CollisionModel.h"
#include "core/geometry/MapFile.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "game/GameCommands.h"
#include "game/GameEdit.h"
#include "game/SysCvar.h"
#include "game/ai/AAS.h"
#include "game/anim/Anim.h"
#include "game/anim/AnimCache.h"
#include "game/anim/ModelExport.h"
#include "game/entities/SmokeParticles.h"
#include "game/entities/WorldSpawn.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/items/TrailManager.h"
#include "game/physics/Force.h"
#include "game/player/Player.h"
#include "game/script/ScriptProgram.h"
#include "sound/SoundSystem.h"
#include "sound/SoundWorld.h"

namespace {

const int GAME_API_VERSION = 9;

// What the game hands out when it is built as a library; the executable fills it at start-up.
struct vxGameExport {
    int version;
    vxGame* game;
    vxGameEdit* gameEdit;
};

vxGameExport gameExport;

void InitGameExport() {
    gameExport.version = GAME_API_VERSION;
    gameExport.game = game;
    gameExport.gameEdit = gameEdit;
}

// Model definitions and exports are plain declarations until the animation code brings their
// classes.
#ifdef VX_GAME_CORE_ONLY
// The build over the core library alone has no render models, so no model definitions.
vxDecl* AllocModelDefDecl() { return new vxDecl; }
#else
vxDecl* AllocModelDefDecl() { return new vxDeclModelDef; }
#endif
vxDecl* AllocExportDecl() { return new vxDecl; }

// The game's own sound world, made on the first sound played outside a map.
vxSoundWorld* ownSoundWorld = nullptr;

}  // namespace

void vxGameLocal::InitGame() {
    gameEdit = &gameEditLocal;
    InitGameExport();

    Print("----- Initializing Game -----\n");
    Print("gamename: %s\n", "baseVORN-1");
    Print("gamedate: %s\n", __DATE__);

    declManager->RegisterDeclType("model", DECL_MODELDEF, AllocModelDefDecl);
    declManager->RegisterDeclType("export", DECL_MODELEXPORT, AllocExportDecl);
    declManager->RegisterDeclFolder("def", ".def", DECL_ENTITYDEF);
    declManager->RegisterDeclFolder("fx", ".fx", DECL_FX);
    declManager->RegisterDeclFolder("particles", ".prt", DECL_PARTICLE);
    declManager->RegisterDeclFolder("af", ".af", DECL_AF);
    declManager->RegisterDeclFolder("newpdas", ".pda", DECL_PDA);

    cmdSystem->AddCommand("listModelDefs", vxGameCommands::ListModelDefs, CMDF_SYSTEM | CMDF_GAME, "lists model defs");
    cmdSystem->AddCommand("printModelDefs", vxGameCommands::PrintModelDefs, CMDF_SYSTEM | CMDF_GAME,
                          "prints a model def", vxGameCommands::ModelDefNameCompletion);

    Clear();

    vxEvent::Init();
    vxClass::InitClasses();
    vxGameCommands::Register();

    // Every control is bound from the default configuration once per user configuration.
    if (!korvath_bind_run_once.GetBool()) {
        cmdSystem->BufferCommandText(EXEC_APPEND, "exec default.cfg\n");
        cmdSystem->BufferCommandText(EXEC_APPEND, "seta korvath_bind_run_once 1\n");
        cmdSystem->ExecuteCommandBuffer();
    }

    if (!program) {
        ownProgram = new vxScriptProgram;
        program = ownProgram;
    }
    program->Startup("script/vorn_main.script");

    smokeParticles = new vxSmokeParticles;
    trailManager = vxTrailManager::Alloc();
    if (trailManager) {
        trailManager->Init();
    }

    InitAASTypes();

    gameState = GAME_STATE_NO_MAP;
    Print("...%d aas types\n", aasList.Num());
}

void vxGameLocal::InitAASTypes() {
    const vxDict* dict = nullptr;
    if (isMultiplayer) {
        char mpName[64];
        snprintf(mpName, sizeof(mpName), "%s_mp", "aas_types");
        dict = FindEntityDefDict(mpName, false);
    }
    if (!dict) {
        dict = FindEntityDefDict("aas_types", true);
    }
    if (!dict) {
        RaiseError("Unable to find entityDef for 'aas_types'");
    }
    for (const vxKeyValue* kv = dict->MatchPrefix("type"); kv; kv = dict->MatchPrefix("type", kv)) {
        vxAAS* aas = vxAAS::Alloc();
        // Without the navigation runtime the type has no object and is left out.
        if (!aas) {
            continue;
        }
        aasList.Append(aas);
        aasNames.Append(kv->GetValue());
    }
}

void vxGameLocal::ShutdownGame() {
    if (!common) {
        return;
    }
    Print("----- Game Shutdown -----\n");

    mpGame.Clear();
    EndMap();

    for (int i = 0; i < aasList.Num(); i++) {
        delete aasList[i];
    }
    aasList.Clear();
    aasNames.Clear();

    if (modelExporter) {
        modelExporter->Shutdown();
    }
    vxEvent::Shutdown();

    delete[] locationEntities;
    locationEntities = nullptr;

    delete smokeParticles;
    smokeParticles = nullptr;
    if (trailManager) {
        trailManager->Shutdown();
        delete trailManager;
        trailManager = nullptr;
    }

    vxClass::ShutdownClasses();
    animCache.Shutdown();
    vxForce::ClearForceList();
    if (program) {
        program->FreeData();
    }

    delete mapFile;
    mapFile = nullptr;
    if (collisionModelManager) {
        collisionModelManager->FreeMap();
    }

    vxGameCommands::Unregister();
    Clear();
}

// The client's entity when it is a player.
static vxPlayer* ClientPlayer(const vxGameLocal& gameObject, int clientNum) {
    if (clientNum < 0 || clientNum >= MAX_CLIENTS) {
        return nullptr;
    }
    vxEntity* ent = gameObject.entities[clientNum];
    return ent && ent->IsOfClass(vxPlayer::Type) ? static_cast<vxPlayer*>(ent) : nullptr;
}

// The client's player draws its own view with its own HUD; a match draws its own.
bool vxGameLocal::DrawClientView(int clientNum) {
    if (isMultiplayer) {
        return mpGame.Draw(clientNum);
    }
    vxPlayer* player = ClientPlayer(*this, clientNum);
    if (!player) {
        return false;
    }
    player->screenView.DrawView(player->hud);
    return true;
}

void vxGameLocal::HandleMenuCommand(const char* menuCommand) {
    if (isMultiplayer) {
        mpGame.HandleGuiCommands(menuCommand);
    }
}

void vxGameLocal::CopyCommandText(const char*, const char* gameType, char buffer[MAX_GAME_COMMAND_TEXT]) {
    strncpy(buffer, gameType ? gameType : "", MAX_GAME_COMMAND_TEXT - 1);
    buffer[MAX_GAME_COMMAND_TEXT - 1] = '\0';
}

void vxGameLocal::PlayInOwnSoundWorld(const char* shaderName) {
    if (!soundSystem) {
        return;
    }
    if (!ownSoundWorld) {
        ownSoundWorld = soundSystem->AllocSoundWorld(nullptr);
        if (!ownSoundWorld) {
            return;
        }
    }
    soundSystem->SetMute(false);
    soundSystem->SetPlayingSoundWorld(ownSoundWorld);
    ownSoundWorld->PlayLocalShader(shaderName, -1);
}

static vxGameLocal gameLocalObject;
vxGameLocal* gameLocal = &gameLocalObject;
vxGame* game = &gameLocalObject;
