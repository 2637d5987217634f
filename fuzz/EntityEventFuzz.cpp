// libFuzzer target for the entity script events and the light's network state (and the map
// classes' snapshot readers on the same bits): a light and a
// plain entity are spawned, the light reads the input's first part as a snapshot and a network
// event, an animated entity with four joints reads the same bits as a splat event, then the
// rest is a list of events, each picked by number among those the light answers, with
// arguments of its letters made from the input (numbers, texts from a table or raw, the two
// entities), and a few more of those the animated entity answers (its joint events among them) and
// of those an actor answers (its pain, leg, sound and head events among them). A game error is caught
// here, as a script thread would end; a crash, a leak, an entity left in the table, or undefined behaviour is a
// finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include "collision/CollisionModel.h"
#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "framework/CVarSystem.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/entities/AnimatedEntity.h"
#include "game/entities/Beam.h"
#include "game/entities/Light.h"
#include "game/entities/PlayerStart.h"
#include "game/entities/StaticEntity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/physics/ClipModel.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"
#include "renderer/ModelManager.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/DeclRecordDouble.h"
#include "tests/support/RenderWorldDouble.h"
#include "tests/support/TestCommon.h"

vxCommon* common = &testCommon;
vxDeclManager* declManager = nullptr;
vxCVarSystem* cvarSystem = nullptr;  // declarations wait in their list
#include "framework/CmdSystem.h"
#include "framework/System.h"
#include "framework/files/FileSystem.h"
vxCmdSystem* cmdSystem = nullptr;
vxFileSystem* fileSystem = nullptr;
vxCollisionModelManager* collisionModelManager = nullptr;
vxCollisionMaterials* collisionMaterials = nullptr;
unsigned int Sys_Milliseconds() { return 0; }

class vxFuzzEventEntity : public vxEntity {
public:
    CLASS_PROTOTYPE(vxFuzzEventEntity);
};

CLASS_DECLARATION(vxEntity, vxFuzzEventEntity)
END_CLASS

// An animated entity whose render entity has the four joints a skeletal model would give it.
class vxFuzzAnimatedEntity : public vxAnimatedEntity {
public:
    CLASS_PROTOTYPE(vxFuzzAnimatedEntity);
    void GiveJoints() {
        for (int i = 0; i < 4; i++) {
            joints[i].SetRotation(mat3Identity);
            joints[i].SetTranslation(vxVec3(0, 0, 8.0f * i));
        }
        renderEntity.numJoints = 4;
        renderEntity.joints = joints;
    }

private:
    vxJointMat joints[4];
};

CLASS_DECLARATION(vxAnimatedEntity, vxFuzzAnimatedEntity)
END_CLASS

namespace {

struct vxFuzzError : std::runtime_error {
    vxFuzzError() : std::runtime_error("game error") {}
};

class vxFuzzGame : public vxGameLocal {
public:
    void Print(const char*, ...) override {}
    void PrintWarning(const char*, ...) override {}
    [[noreturn]] void RaiseError(const char*, ...) override { throw vxFuzzError(); }
    const vxDict* FindEntityDefDict(const char* name, bool) const override {
        auto it = defs.find(name);
        return it == defs.end() ? nullptr : &it->second;
    }
    const vxMaterial* FindMaterial(const char*) override { return nullptr; }
    std::map<std::string, vxDict> defs;
};

vxFuzzGame fuzzGame;
vxRenderWorldDouble renderWorld;
vxScriptProgram program;

// What a splat event's indexes name: two damage definitions and two materials. Installed only
// around the splat events, so that the other entities run as they always have.
class vxSplatDecls : public vxDeclManagerDouble {
public:
    vxSplatDecls() : record(&def, "damage_fuzz", DECL_ENTITYDEF) {}
    int GetNumDecls(declType_t type) override { return type == DECL_ENTITYDEF || type == DECL_MATERIAL ? 2 : 0; }
    const vxDecl* DeclByIndex(declType_t type, int index, bool) override {
        return type == DECL_ENTITYDEF && index >= 0 && index < 2 ? &def : nullptr;
    }

private:
    vxDecl def;
    vxDeclRecordDouble record;
};
vxSplatDecls splatDecls;

void Start() {
    vxLib::common = &testCommon;
    gameLocal = &fuzzGame;
    gameRenderWorld = &renderWorld;
    vxEvent::Init();
    vxClass::InitClasses();
    // Events that answer a value hand it to the program's return slot.
    program.Startup(nullptr);
    fuzzGame.program = &program;
    fuzzGame.defs["fuzz_ent"].Set("spawnclass", "vxFuzzEventEntity");
    fuzzGame.defs["light"].Set("spawnclass", "vxLight");
    fuzzGame.defs["func_static"].Set("spawnclass", "vxStaticEntity");
    fuzzGame.defs["func_emitter"].Set("spawnclass", "vxFuncEmitter");
    fuzzGame.defs["func_beam"].Set("spawnclass", "vxBeam");
    fuzzGame.defs["info_player_start"].Set("spawnclass", "vxPlayerStart");
    fuzzGame.defs["sounds"].Set("snd_step", "step");
    fuzzGame.defs["animated"].Set("spawnclass", "vxFuzzAnimatedEntity");
    fuzzGame.defs["actor"].Set("spawnclass", "vxActor");
    // A wound overlay and smoke: the splat keys that need no world to project onto.
    fuzzGame.defs["damage_fuzz"].Set("mtr_wound", "wound");
    fuzzGame.defs["damage_fuzz"].Set("mtr_splatSelf_metal", "self");
    fuzzGame.defs["damage_fuzz"].Set("smoke_wound", "puff");
    // The server's materials 0 and 1 are the client's; its 2 maps past the client's table.
    for (int local : {0, 1, 5}) {
        fuzzGame.clientDeclRemap[fuzzGame.localClientNum][DECL_MATERIAL].Append(local);
    }
    fuzzGame.gameState = GAME_STATE_RUNNING;
    fuzzGame.isNewFrame = true;
}

const char* const texts[] = {"",           "a",           "lamp", "target", "snd_", "gui_x", "s_shader", "sounds",
                             "worldspawn", "null_entity", "NULL", "origin", "bind", "init",  "main",     "*unknown*"};

class vxInput {
public:
    vxInput(const uint8_t* data, size_t size) : data(data), size(size), pos(0) {}
    bool AtEnd() const { return pos >= size; }
    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    int Int() {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++) {
            v |= static_cast<uint32_t>(Byte()) << (8 * i);
        }
        return static_cast<int>(v);
    }
    float Float() {
        const int bits = Int();
        float f;
        memcpy(&f, &bits, sizeof(f));
        return f;
    }
    // A table text, or with 0xFF first a raw one of up to 127 bytes.
    std::string Text() {
        const uint8_t pick = Byte();
        if (pick != 0xFF) {
            return texts[pick % (sizeof(texts) / sizeof(texts[0]))];
        }
        std::string text;
        while (!AtEnd() && data[pos] != 0 && text.size() < 127) {
            text += static_cast<char>(data[pos++]);
        }
        pos++;
        return text;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// The events the light answers that keep both entities alive, in definition order.
const vxEventDef* PickEvent(const vxEntity* ent, uint8_t pick) {
    const int count = vxEventDef::NumEventCommands();
    int candidates = 0;
    const vxEventDef* list[MAX_EVENTS];
    for (int i = 0; i < count; i++) {
        const vxEventDef* ev = vxEventDef::GetEventCommand(i);
        if (!ent->RespondsTo(*ev) || strchr(ev->GetArgFormat(), D_EVENT_TRACE) ||
            strcmp(ev->GetName(), "remove") == 0 || strcmp(ev->GetName(), "<immediateremove>") == 0) {
            continue;
        }
        list[candidates++] = ev;
    }
    return candidates ? list[pick % candidates] : nullptr;
}

void CallEvent(vxEntity* ent, vxEntity* other, vxInput& in) {
    const vxEventDef* ev = PickEvent(ent, in.Byte());
    if (!ev) {
        return;
    }
    const char* format = ev->GetArgFormat();
    const int numArgs = ev->GetNumArgs();
    vxEventArg args[D_EVENT_MAXARGS];
    const vxEventArg* argPtrs[D_EVENT_MAXARGS];
    std::string strings[D_EVENT_MAXARGS];
    vxVec3 vectors[D_EVENT_MAXARGS];
    for (int i = 0; i < numArgs; i++) {
        switch (format[i]) {
            case D_EVENT_INTEGER: args[i] = vxEventArg(in.Int()); break;
            case D_EVENT_FLOAT: args[i] = vxEventArg(in.Float()); break;
            case D_EVENT_STRING:
                strings[i] = in.Text();
                args[i] = vxEventArg(strings[i].c_str());
                break;
            case D_EVENT_VECTOR:
                vectors[i].Set(in.Float(), in.Float(), in.Float());
                args[i] = vxEventArg(vectors[i]);
                break;
            case D_EVENT_ENTITY: args[i] = vxEventArg(in.Byte() & 1 ? other : ent); break;
            default: {
                // An entity or null.
                const uint8_t pick = in.Byte() % 3;
                args[i] = vxEventArg(pick == 0 ? nullptr : (pick == 1 ? other : ent));
                args[i].type = D_EVENT_ENTITY_NULL;
                break;
            }
        }
        argPtrs[i] = &args[i];
    }
    try {
        ent->ProcessEventVarArgs(ev, numArgs, argPtrs);
    } catch (const std::exception&) {
    }
}

vxEntity* SpawnOrNull(const vxDict& args) {
    vxEntity* ent = nullptr;
    try {
        fuzzGame.SpawnEntityFromDict(args, &ent);
    } catch (const std::exception&) {
        return nullptr;
    }
    return ent;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (Start(), true);
    (void)started;
    fuzzGame.spawnCount = 1;
    fuzzGame.firstFreeEntityIndex = MAX_CLIENTS;
    fuzzGame.numEntities = MAX_CLIENTS;
    fuzzGame.random.SetSeed(static_cast<int>(size));
    fuzzGame.time = 1000;

    vxDict otherArgs;
    otherArgs.Set("classname", "fuzz_ent");
    otherArgs.Set("name", "a");
    otherArgs.Set("snd_step", "step");
    vxEntity* other = SpawnOrNull(otherArgs);
    vxDict lightArgs;
    lightArgs.Set("classname", "light");
    lightArgs.Set("name", "lamp");
    lightArgs.Set("target", "a");
    lightArgs.Set("levels", "3");
    vxLight* light = static_cast<vxLight*>(SpawnOrNull(lightArgs));
    vxFuzzAnimatedEntity* animated = nullptr;
    if (light && other && size > 0) {
        vxInput in(data, size);
        // A snapshot of the first part's length, then a network event.
        const size_t snapshotBytes = in.Byte();
        const size_t taken = snapshotBytes < size - 1 ? snapshotBytes : size - 1;
        vxBitMsg snapshot;
        snapshot.Init(data + 1, static_cast<int>(taken));
        snapshot.SetSize(static_cast<int>(taken));
        snapshot.BeginReading();
        vxBitMsgDelta reader;
        reader.InitReading(nullptr, nullptr, &snapshot);
        try {
            light->ReadFromSnapshot(reader);
        } catch (const std::exception&) {
        }
        // The same bits through the map classes' snapshot readers and the start's network event.
        for (const char* classname : {"func_static", "func_emitter", "func_beam", "info_player_start"}) {
            vxDict args;
            args.Set("classname", classname);
            vxEntity* ent = SpawnOrNull(args);
            if (!ent) {
                continue;
            }
            snapshot.BeginReading();
            vxBitMsgDelta mapReader;
            mapReader.InitReading(nullptr, nullptr, &snapshot);
            try {
                ent->ReadFromSnapshot(mapReader);
                snapshot.BeginReading();
                ent->ClientReceiveEvent(vxPlayerStart::EVENT_TELEPORTPLAYER, fuzzGame.time, snapshot);
            } catch (const std::exception&) {
            }
        }
        // The same bits as a splat event on a skeletal entity.
        vxDict animatedArgs;
        animatedArgs.Set("classname", "animated");
        animatedArgs.Set("name", "prop");
        animated = static_cast<vxFuzzAnimatedEntity*>(SpawnOrNull(animatedArgs));
        if (animated) {
            animated->GiveJoints();
            declManager = &splatDecls;
            snapshot.BeginReading();
            try {
                animated->ClientReceiveEvent(vxAnimatedEntity::EVENT_ADD_DAMAGE_EFFECT, fuzzGame.time, snapshot);
                animated->Think();
            } catch (const std::exception&) {
            }
            declManager = nullptr;
        }
        vxInput rest(data + 1 + taken, size - 1 - taken);
        vxBitMsg empty;
        empty.Init(data, 0);
        try {
            light->ClientReceiveEvent(rest.Byte() % 4, fuzzGame.time, empty);
        } catch (const std::exception&) {
        }
        for (int i = 0; i < 16 && !rest.AtEnd(); i++) {
            vxEntity* target = rest.Byte() & 1 ? static_cast<vxEntity*>(light) : other;
            CallEvent(target, target == light ? other : light, rest);
        }
        // The animated entity and the actor find models through a declaration manager, as in the
        // game (one that knows no model).
        declManager = &splatDecls;
        for (int i = 0; i < 4 && animated && !rest.AtEnd(); i++) {
            CallEvent(animated, other, rest);
        }
        // An actor without a model: its events on whatever the input gives.
        vxDict actorArgs;
        actorArgs.Set("classname", "actor");
        actorArgs.Set("name", "grunt");
        actorArgs.Set("snd_pain_small", "pain");
        actorArgs.Set("snd_footstep", "step");
        vxEntity* actor = rest.AtEnd() ? nullptr : SpawnOrNull(actorArgs);
        for (int i = 0; i < 6 && actor && !rest.AtEnd(); i++) {
            CallEvent(actor, other, rest);
        }
        declManager = nullptr;
        light->Think();
        try {
            vxEvent::ServiceEvents();
        } catch (const std::exception&) {
        }
    }
    vxThread::Restart();
    for (int i = 0; i < MAX_GENTITIES; i++) {
        delete fuzzGame.entities[i];
    }
    if (fuzzGame.spawnedEntities.Num() != 0 || fuzzGame.activeEntities.Num() != 0) {
        __builtin_trap();
    }
    vxEvent::ClearEventList();
    vxClipModel::ClearTraceModelCache();
    return 0;
}
