// What the entity fuzz targets over a real world share: the input's map text started as the game
// starts a map (its brushes built into the clip world by the collision model manager, its
// entities spawned by the classes of base/def), the player spawned at its start as the session
// spawns it, and the game's own frames with the player's commands from the input. The input is
// the map text up to a zero byte, then what the target makes of the bytes after it; an input
// without map text plays on a floor with a start.
#ifndef VX_FUZZ_REALWORLDFUZZSUPPORT_H
#define VX_FUZZ_REALWORLDFUZZSUPPORT_H

#define VX_FUZZ_REAL_COLLISION 1

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "collision/CollisionModel.h"
#include "core/simd/Simd.h"
#include "core/text/Parser.h"
#include "framework/UsercmdGen.h"
#include "framework/decls/DeclEntityDef.h"
#include "fuzz/EntityFuzzSupport.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"
#include "session/Session.h"
#include "tests/support/DeclRecordDouble.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/ModelDefDoubles.h"
#include "tests/support/ModelManagerDouble.h"

// No session draws the collision model's debug lines.
vxSession* session = nullptr;
// The figure model double frees surfaces; none are ever added here.
void R_FreeStaticTriSurfNow(triSurf_t*) {}

namespace {

// Every material is solid but those named for clip (the player's), triggers or nothing. Each is
// a declaration with a record, as the game names a trace's material through its declaration.
const int REAL_WORLD_MATERIALS = 4;
const int realWorldContents[REAL_WORLD_MATERIALS] = {CONTENTS_SOLID, 8 /* the player's clip */, CONTENTS_TRIGGER, 0};
const char* const realWorldMaterialNames[REAL_WORLD_MATERIALS] = {"solid", "clip", "trigger", "nodraw"};

class vxRealWorldMaterials : public vxCollisionMaterials {
public:
    vxRealWorldMaterials() {
        for (int i = 0; i < REAL_WORLD_MATERIALS; i++) {
            records[i].reset(new vxDeclRecordDouble(&decls[i], realWorldMaterialNames[i], DECL_MATERIAL, i));
        }
    }
    const vxMaterial* FindMaterial(const char* name, bool) override {
        int kind = 0;
        for (int i = 1; i < REAL_WORLD_MATERIALS; i++) {
            if (strstr(name, realWorldMaterialNames[i])) {
                kind = i;
            }
        }
        return reinterpret_cast<const vxMaterial*>(&decls[kind]);
    }
    int GetContentFlags(const vxMaterial* m) const override { return realWorldContents[Kind(m)]; }
    int GetSurfaceFlags(const vxMaterial*) const override { return 0; }
    bool IsTwoSided(const vxMaterial*) const override { return false; }
    const char* GetMaterialName(const vxMaterial* m) const override { return realWorldMaterialNames[Kind(m)]; }

private:
    int Kind(const vxMaterial* m) const {
        const vxDecl* decl = reinterpret_cast<const vxDecl*>(m);
        if (decl < decls || decl >= decls + REAL_WORLD_MATERIALS) {
            __builtin_trap();  // every material of the clip world is one of these
        }
        return static_cast<int>(decl - decls);
    }
    vxDecl decls[REAL_WORLD_MATERIALS];
    std::unique_ptr<vxDeclRecordDouble> records[REAL_WORLD_MATERIALS];
};

// Files by name, all of one time that moves on with each map, so that each is read again.
class vxRealWorldFiles : public vxMemoryFiles {
public:
    int time = 1;
    int ReadFile(const char* name, void** buffer, int* timestamp) override {
        const int length = vxMemoryFiles::ReadFile(name, buffer, timestamp);
        if (timestamp && length >= 0) {
            *timestamp = time;
        }
        return length;
    }
};

// The player's figure, a model definition of six joints (those the player aims and looks from
// among them), and the game's entity definitions as declarations numbered in the order they are
// first asked for, so that an entity knows the definition it was spawned from (the game finds
// the map's start by it). A target may answer more declarations of its own.
class vxRealWorldDecls : public vxModelDeclsDouble {
public:
    void DefineFigure() { Define("fuzz_figure", "{\n    mesh models/figure.md5mesh\n}\n"); }
    int GetNumDeclTypes() const override { return DECL_MAX_TYPES; }
    const vxDecl* FindType(declType_t type, const char* name, bool makeDefault) override {
        if (type != DECL_ENTITYDEF) {
            return vxModelDeclsDouble::FindType(type, name, makeDefault);
        }
        const vxDict* dict = fuzzGame.FindEntityDefDict(name, false);
        if (!dict) {
            return nullptr;
        }
        std::unique_ptr<EntityDefEntry>& entry = entityDefs[name];
        if (!entry) {
            entry.reset(new EntityDefEntry);
            entry->record.reset(
                new vxDeclRecordDouble(&entry->def, name, DECL_ENTITYDEF, static_cast<int>(byIndex.size())));
            byIndex.push_back(&entry->def);
        }
        entry->def.keyValues = *dict;
        return &entry->def;
    }
    int GetNumDecls(declType_t type) override { return type == DECL_ENTITYDEF ? static_cast<int>(byIndex.size()) : 0; }
    const vxDecl* DeclByIndex(declType_t type, int index, bool) override {
        const bool known = type == DECL_ENTITYDEF && index >= 0 && index < static_cast<int>(byIndex.size());
        return known ? byIndex[index] : nullptr;
    }

private:
    struct EntityDefEntry {
        vxDeclEntityDef def;
        std::unique_ptr<vxDeclRecordDouble> record;
    };
    std::map<std::string, std::unique_ptr<EntityDefEntry>> entityDefs;
    std::vector<const vxDecl*> byIndex;
};

const char* const REAL_WORLD_PLAYER_SCRIPT =
    "object fuzz_player {\n"
    "    boolean AI_FORWARD; boolean AI_BACKWARD; boolean AI_STRAFE_LEFT; boolean AI_STRAFE_RIGHT;\n"
    "    boolean AI_ATTACK_HELD; boolean AI_WEAPON_FIRED; boolean AI_JUMP; boolean AI_DEAD;\n"
    "    boolean AI_CROUCH; boolean AI_ONGROUND; boolean AI_ONLADDER; boolean AI_HARDLANDING;\n"
    "    boolean AI_SOFTLANDING; boolean AI_RUN; boolean AI_PAIN; boolean AI_RELOAD;\n"
    "    boolean AI_TELEPORT; boolean AI_TURN_LEFT; boolean AI_TURN_RIGHT;\n"
    "    void init();\n"
    "};\n"
    "void fuzz_player::init() { }\n";

// A floor 544 units square with its top at height 0, and the start above its middle.
const char* const REAL_WORLD_FLOOR =
    "Version 2\n"
    "{\n\"classname\" \"worldspawn\"\n {\n  brushDef3\n  {\n"
    "   ( 1 0 0 -272 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
    "   ( -1 0 0 -272 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
    "   ( 0 1 0 -272 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
    "   ( 0 -1 0 -272 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
    "   ( 0 0 1 0 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
    "   ( 0 0 -1 -16 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
    "  }\n }\n}\n"
    "{\n\"classname\" \"info_player_start\"\n\"name\" \"start\"\n\"origin\" \"0 0 1\"\n}\n";

// Brush models for the bodies a target spawns, "box" of 16 units and "flat", a plank one unit
// thin, of a class the game does not know (the map keeps only their collision models).
const char* const REAL_WORLD_BODIES =
    "{\n\"classname\" \"fuzz_model\"\n\"name\" \"box\"\n {\n  brushDef3\n  {\n"
    "   ( 1 0 0 -8 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
    "   ( -1 0 0 -8 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
    "   ( 0 1 0 -8 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
    "   ( 0 -1 0 -8 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
    "   ( 0 0 1 -8 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
    "   ( 0 0 -1 -8 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
    "  }\n }\n}\n"
    "{\n\"classname\" \"fuzz_model\"\n\"name\" \"flat\"\n {\n  brushDef3\n  {\n"
    "   ( 1 0 0 -1 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
    "   ( -1 0 0 0 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
    "   ( 0 1 0 -8 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
    "   ( 0 -1 0 -8 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
    "   ( 0 0 1 -8 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
    "   ( 0 0 -1 -8 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
    "  }\n }\n}\n";

vxRealWorldMaterials realWorldMaterials;
vxRealWorldFiles realWorldFiles;
vxModelManagerDouble realWorldModels;
vxRealWorldDecls realWorldDecls;
vxRenderWorld* realWorldRender = &fuzzRenderWorld;
// The map of an input without map text.
const std::string realWorldDefaultMap = std::string(REAL_WORLD_FLOOR) + REAL_WORLD_BODIES;

// Reads the rest of the input a byte at a time; past its end every byte is 0.
struct vxRealWorldInput {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    int Byte() { return pos < size ? data[pos++] : 0; }
    bool Done() const { return pos >= size; }
};

// The class of every entity definition of base/def, through its inherited definitions: the
// map's entities spawn as the game's classes, with only their map keys. Definitions of no class
// are tables the game reads, kept whole.
void DefineBaseClasses() {
    std::map<std::string, vxDict> base;
    for (const auto& entry : std::filesystem::directory_iterator(VX_SOURCE_DIR "/base/def")) {
        if (entry.path().extension() != ".def") {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        vxParser parser(source.c_str(), static_cast<int>(source.size()), entry.path().c_str(),
                        LEXER_NO_STRING_CONCAT | LEXER_NO_STRING_ESCAPES | LEXER_ALLOW_PATH_NAMES |
                            LEXER_NO_FATAL_ERRORS | LEXER_NO_ERRORS | LEXER_NO_WARNINGS);
        vxToken kind;
        vxToken name;
        while (parser.ReadToken(&kind) && parser.ReadToken(&name)) {
            if (kind == "entityDef") {
                base[name.c_str()].Parse(parser);
            } else if (!parser.SkipBracedSection()) {
                break;
            }
        }
    }
    for (const auto& def : base) {
        const vxDict* dict = &def.second;
        for (int depth = 0; depth < 8 && !dict->FindKey("spawnclass") && dict->FindKey("inherit"); depth++) {
            const auto parent = base.find(dict->GetString("inherit"));
            if (parent == base.end()) {
                break;
            }
            dict = &parent->second;
        }
        if (dict->FindKey("spawnclass")) {
            fuzzGame.defs[def.first].Set("spawnclass", dict->GetString("spawnclass"));
        } else if (!def.second.FindKey("inherit")) {
            fuzzGame.defs[def.first] = def.second;  // a table, such as the ammunition types
        }
    }
}

// The player the game spawns for the client, on the six-joint figure with its script object.
void DefinePlayer() {
    vxDict& player = fuzzGame.defs["player_vornmarine"];
    player.Clear();
    const char* const keys[][2] = {
        {"spawnclass", "vxPlayer"}, {"scriptobject", "fuzz_player"}, {"model", "fuzz_figure"}, {"bone_hips", "hips"},
        {"bone_chest", "chest"},    {"bone_head", "head"},           {"health", "100"}};
    for (const auto& kv : keys) {
        player.Set(kv[0], kv[1]);
    }
}

// Once per fuzzing process, after which a target adds its own definitions; the declarations may
// be a target's own, answering more.
void StartRealWorld(vxRealWorldDecls* decls = &realWorldDecls) {
    StartFuzzGame();
    if (!simdProcessor) {
        vxSIMD::Init();
    }
    vxLib::fileSystem = &realWorldFiles;
    fileSystem = &realWorldFiles;
    static vxFigureModel figure(
        "models/figure.md5mesh", {{"origin", -1}, {"hips", 0}, {"spine", 1}, {"chest", 2}, {"head", 3}, {"eyelid", 4}},
        {PoseJoint(0, 0, 0, 0, 0, 0), PoseJoint(0, 0, 36, 0, 0, 0), PoseJoint(0, 0, 8, 0, 0, 0),
         PoseJoint(0, 0, 8, 0, 0, 0), PoseJoint(0, 0, 12, 0, 0, 0), PoseJoint(0, 0, 4, 0, 0, 0)});
    realWorldModels.models[figure.Name()] = &figure;
    renderModelManager = &realWorldModels;
    declManager = decls;
    decls->DefineFigure();
    DefineBaseClasses();
    DefinePlayer();
    realWorldFiles.files["script/vorn_defs.script"] = "";
    realWorldFiles.files["script/fuzz_player.script"] = REAL_WORLD_PLAYER_SCRIPT;
    fuzzGame.program = new vxScriptProgram;
    fuzzGame.program->Startup("script/fuzz_player.script");
    fuzzGame.localClientNum = 0;
}

// With VX_FUZZ_TRACE set, each error that ends a map is printed: how a seed's run is read.
void TraceEnd(const char* where, const char* error) {
    static const bool trace = getenv("VX_FUZZ_TRACE") != nullptr;
    if (trace) {
        fprintf(stderr, "%s ended the map: %s\n", where, error);
    }
}

// Splits the input at its first zero byte: the map text before it (the floor when there is none)
// is started with the player, and `rest` holds the bytes after it. False when the map or the
// player is refused: the map is ended again, as the session ends a map whose start failed.
bool StartRealWorldMap(const uint8_t* data, size_t size, vxRealWorldInput& rest) {
    const void* zero = memchr(data, 0, size);
    const size_t mapLength = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) : size;
    rest = vxRealWorldInput();
    rest.data = data + (zero ? mapLength + 1 : size);
    rest.size = zero ? size - mapLength - 1 : 0;
    realWorldFiles.files["maps/fuzz.map"] =
        mapLength ? std::string(reinterpret_cast<const char*>(data), mapLength) : realWorldDefaultMap;
    realWorldFiles.time++;
    fuzzGame.lastError[0] = '\0';
    try {
        fuzzGame.StartMap("maps/fuzz", realWorldRender, nullptr, false, false, static_cast<int>(size));
        fuzzGame.SpawnPlayer(0);
        return true;
    } catch (const vxFuzzError&) {
        TraceEnd("the start", fuzzGame.lastError);
    } catch (const vxTestError& error) {
        TraceEnd("the start", error.what());
    }
    return false;
}

// Spawns the dictionary into the running map. False when the spawn raised an error, which ends
// the map.
bool SpawnInRealWorld(const vxDict& args) {
    vxEntity* ent = nullptr;
    try {
        fuzzGame.SpawnEntityFromDict(args, &ent);
        return true;
    } catch (const vxFuzzError&) {
        TraceEnd("a spawn", fuzzGame.lastError);
    } catch (const vxTestError& error) {
        TraceEnd("a spawn", error.what());
    }
    return false;
}

// Starts the input's map with the player, then, when there are bytes after the map text, spawns
// one to three more entities of the dictionaries `spawnArgs` reads from them (the index numbers
// each). False when the map, the player or a spawn was refused.
[[maybe_unused]] bool StartRealWorldRun(const uint8_t* data, size_t size, vxRealWorldInput& in,
                                        vxDict (*spawnArgs)(vxRealWorldInput&, int)) {
    if (!StartRealWorldMap(data, size, in)) {
        return false;
    }
    const int count = in.Done() ? 0 : 1 + in.Byte() % 3;
    for (int i = 0; i < count; i++) {
        if (!SpawnInRealWorld(spawnArgs(in, i))) {
            return false;
        }
    }
    return true;
}

// One game frame with the player's command from the next byte: moves along both axes, a jump
// or a crouch, attack and use. False when the frame raised an error, which ends the map.
bool RunRealWorldFrame(vxRealWorldInput& in) {
    vxUsercmd cmds[MAX_CLIENTS] = {};
    const int pick = in.Byte();
    const int8_t moves[4] = {0, 127, -127, 0};
    cmds[0].forwardMove = moves[pick & 3];
    cmds[0].rightMove = moves[(pick >> 2) & 3];
    cmds[0].upMove = moves[(pick >> 4) & 3];
    cmds[0].buttons = static_cast<uint8_t>(pick >> 6);
    cmds[0].gameFrame = fuzzGame.frameNum + 1;
    cmds[0].gameTime = fuzzGame.time + 16;
    try {
        fuzzGame.AdvanceFrame(cmds);
        return true;
    } catch (const vxFuzzError&) {
        TraceEnd("a frame", fuzzGame.lastError);
    } catch (const vxTestError& error) {
        TraceEnd("a frame", error.what());
    }
    return false;
}

[[maybe_unused]] bool AnyEntity(const vxEntity* ent) { return ent != nullptr; }

// The entity of the kind at the index (taken round the number there are); null when none is.
[[maybe_unused]] vxEntity* NthEntity(bool (*kind)(const vxEntity*), int index) {
    int count = 0;
    for (int i = 0; i < MAX_GENTITIES; i++) {
        count += kind(fuzzGame.entities[i]) ? 1 : 0;
    }
    if (count == 0) {
        return nullptr;
    }
    index %= count;
    for (int i = 0; i < MAX_GENTITIES; i++) {
        if (kind(fuzzGame.entities[i]) && index-- == 0) {
            return fuzzGame.entities[i];
        }
    }
    return nullptr;
}

// Every entity of the kind, in the table's order.
[[maybe_unused]] std::vector<vxEntity*> EntitiesOf(bool (*kind)(const vxEntity*)) {
    std::vector<vxEntity*> found;
    for (int i = 0; i < MAX_GENTITIES; i++) {
        if (kind(fuzzGame.entities[i])) {
            found.push_back(fuzzGame.entities[i]);
        }
    }
    return found;
}

// Ends the map as the session does; no entity may outlive it.
void EndRealWorldMap() {
    if (getenv("VX_FUZZ_TRACE")) {
        fprintf(stderr, "the map ends at %d ms with:", fuzzGame.time);
        for (vxEntity* ent = fuzzGame.spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
            fprintf(stderr, " %s (%s)", ent->Name(), ent->GetType()->classname);
        }
        fprintf(stderr, "\n");
    }
    fuzzGame.EndMap();
    if (fuzzGame.spawnedEntities.Num() != 0 || fuzzGame.activeEntities.Num() != 0) {
        __builtin_trap();
    }
    for (int i = 0; i < MAX_GENTITIES; i++) {
        if (fuzzGame.entities[i]) {
            __builtin_trap();
        }
    }
    vxEvent::ClearEventList();
    realWorldModels.asked.clear();
}

}  // namespace

vxCollisionMaterials* collisionMaterials = &realWorldMaterials;

#endif
