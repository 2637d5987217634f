// libFuzzer target for breakable glass and the trail table: the input's first byte picks what is
// read. Raw bytes or a valid save mutated by the input are restored into the trail table or into
// a pane, then saved again and drawn; or the input is cut into entity network events that a
// client pane receives. A damaged record must end in the save-game error path (caught here);
// a crash, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "collision/CollisionModel.h"
#include "core/lib/BitMsg.h"
#include "core/simd/Simd.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/System.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/items/BrittleFracture.h"
#include "game/items/TrailGenerator.h"
#include "game/physics/ClipModel.h"
#include "tests/game/items/GlassTestSupport.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/RenderWorldDouble.h"
#include "tests/support/TestCommon.h"

// In this file only common is set from the start. Start() later points declManager at noDecls,
// while the console, command, file and collision pointers stay null here.
vxCommon* common = &testCommon;
vxDeclManager* declManager = nullptr;
vxCVarSystem* cvarSystem = nullptr;
vxCmdSystem* cmdSystem = nullptr;
vxFileSystem* fileSystem = nullptr;
vxCollisionModelManager* collisionModelManager = nullptr;
vxCollisionMaterials* collisionMaterials = nullptr;
unsigned int Sys_Milliseconds() { return 0; }
// The test model frees its own triangles: the double's destructor finds none left.
void R_FreeStaticTriSurfNow(triSurf_t*) {}
// The game object's other slots are GameFuzzGlobals.cpp's.

namespace {

struct vxFuzzError : std::runtime_error {
    vxFuzzError() : std::runtime_error("game error") {}
};

class vxFuzzGame : public vxGameLocal {
public:
    void Print(const char*, ...) override {}
    void PrintWarning(const char*, ...) override {}
    // Throwing is what makes this [[noreturn]]: a restore that hits damaged data unwinds from
    // wherever it is to the catch in RestoreTrails, RestorePane or ClientEvents, instead of
    // carrying on with a bad value.
    [[noreturn]] void RaiseError(const char*, ...) override { throw vxFuzzError(); }
    // Start() fills defs before the first spawn and nothing here changes it later, so the returned
    // pointers stay good. An unknown name gives null.
    const vxDict* FindEntityDefDict(const char* name, bool) const override {
        auto it = defs.find(name);
        return it == defs.end() ? nullptr : &it->second;
    }
    const vxMaterial* FindMaterial(const char*) override { return nullptr; }
    std::map<std::string, vxDict> defs;
};

vxFuzzGame fuzzGame;
vxRenderWorldDouble renderWorld;
vxSurfaceModels models;
vxDeclManagerDouble noDecls;
vxTrailManagerLocal trails;
// Valid saves made once by Start(). Mutated() works on copies, so the seeds are the same for every
// input.
std::vector<char> paneSeed;
std::vector<char> trailSeed;

enum { TRAIL_RAW, TRAIL_MUTATED, PANE_RAW, PANE_MUTATED, PANE_EVENTS, NUM_CHOICES };

// Puts the counters, clock and random seed back to fixed values, so an input gives the same result
// alone or after others. The clock starts at 10000 with the previous frame at 9984, one 16 ms step
// earlier.
void ResetGame() {
    fuzzGame.spawnCount = 1;
    fuzzGame.firstFreeEntityIndex = MAX_CLIENTS;
    fuzzGame.numEntities = MAX_CLIENTS;
    fuzzGame.time = 10000;
    fuzzGame.previousTime = fuzzGame.time - 16;
    fuzzGame.random.SetSeed(0);
}

// Deletes whatever the run spawned; empty slots are null, which delete accepts. The loop doesn't
// null the slots itself, so it counts on the entity destructor to clear its slot and leave both
// lists. An entity still listed afterwards stops the run, since it would be a dangling pointer for
// the next one.
void ClearGame() {
    for (int i = 0; i < MAX_GENTITIES; i++) {
        delete fuzzGame.entities[i];
    }
    if (fuzzGame.spawnedEntities.Num() != 0 || fuzzGame.activeEntities.Num() != 0) {
        __builtin_trap();
    }
    // Events still queued at this point belong to the finished run and must not fire in the next.
    vxEvent::ClearEventList();
    vxClipModel::ClearTraceModelCache();
}

// A 48 x 48 pane of two triangles per 16-unit square.
std::unique_ptr<vxSurfaceModel> paneModel;

void AddPaneModel() {
    paneModel.reset(new vxSurfaceModel);
    vxSurfaceModel* model = paneModel.get();
    model->name = "models/pane";
    // Nine squares with their own four corners and six indexes need 36 vertices and 54 indexes,
    // which is exactly what the loop writes. Adding squares means raising both numbers.
    triSurf_t* tri = model->AllocSurfaceTriangles(4 * 9, 6 * 9);
    for (int q = 0; q < 9; q++) {
        // The column gives y and the row gives z: square 5 starts at y = 32, z = 16.
        const float y = static_cast<float>(q % 3) * 16.0f;
        const float z = static_cast<float>(q / 3) * 16.0f;
        const vxVec3 corners[4] = {vxVec3(0, y, z), vxVec3(0, y + 16, z), vxVec3(0, y + 16, z + 16),
                                   vxVec3(0, y, z + 16)};
        for (int i = 0; i < 4; i++) {
            tri->verts[tri->numVerts + i] = vxDrawVert();
            tri->verts[tri->numVerts + i].position = corners[i];
        }
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int k : order) {
            // numVerts still counts only the earlier squares here, so it is the base of this one.
            // Square 2 has base 8 and gets indexes 8, 9, 10, 8, 10, 11. That is why it grows by
            // four only after the indexes are written.
            tri->indexes[tri->numIndexes++] = tri->numVerts + k;
        }
        tri->numVerts += 4;
    }
    model->AddSurface({0, nullptr, tri});
    // The table gets a plain pointer; paneModel keeps ownership and must stay alive as long as
    // panes can be spawned.
    models.models[model->name] = model;
}

// Gives null if the spawn threw or made another class, so callers must check. The pane belongs to
// the game's entity table and is freed by ClearGame(), not by the caller.
vxBrittleFracture* SpawnPane(bool withModel) {
    vxDict args;
    args.Set("classname", "def_pane");
    if (withModel) {
        args.Set("model", "models/pane");
    }
    vxEntity* ent = nullptr;
    try {
        fuzzGame.SpawnEntityFromDict(args, &ent);
    } catch (const std::exception&) {
        ent = nullptr;
    }
    return ent && ent->IsOfClass(vxBrittleFracture::Type) ? static_cast<vxBrittleFracture*>(ent) : nullptr;
}

std::vector<char> Saved(const std::function<void(vxSaveGame*)>& write) { return SaveBytes(write, 1 << 21); }

// Runs once, before the first input. The global pointers, class tables, definitions and pane model
// have to be in place before the seeds are made, because making them spawns a pane and starts
// trails.
void Start() {
    vxLib::common = &testCommon;
    if (!simdProcessor) {
        vxSIMD::Init();
    }
    gameLocal = &fuzzGame;
    gameRenderWorld = &renderWorld;
    renderModelManager = &models;
    declManager = &noDecls;
    vxEvent::Init();
    vxClass::InitClasses();
    fuzzGame.defs["def_pane"].Set("spawnclass", "vxBrittleFracture");
    fuzzGame.defs["trails/fuzz"].Set("numFrames", "4");
    fuzzGame.gameState = GAME_STATE_RUNNING;
    fuzzGame.trailManager = &trails;
    AddPaneModel();

    ResetGame();
    if (vxBrittleFracture* pane = SpawnPane(true)) {
        // A decal and a hit go in before saving, so the seed comes from a pane that has been used
        // and not from a fresh one.
        pane->AddDecal(vxVec3(0, 8, 8), vxVec3(1, 0, 0), fuzzGame.time, nullptr, nullptr);
        pane->ShatterAt(vxVec3(0, 40, 40), vxVec3(5, 0, 0), fuzzGame.time);
        // The qualified name skips virtual dispatch and runs exactly this class's Save.
        // RestorePane uses the qualified Restore in the same way, and the two must stay paired.
        paneSeed = Saved([&](vxSaveGame* s) { pane->vxBrittleFracture::Save(s); });
    }
    ClearGame();
    trails.Reset();
    for (int i = 0; i < 3; i++) {
        vxTrailGenerator* trail = trails.AllocateTrail();
        trail->StartFromDef("trails/fuzz");
        trail->AddPoints(vxVec3(0, 0, 0), vxVec3(0, 0, 10));
    }
    // One trail is freed and another set fading before the save, so the seed isn't made of three
    // trails in the same state.
    trails.FreeTrail(trails.GetTrail(1));
    trails.GetTrail(2)->FadeOut();
    trailSeed = Saved([&](vxSaveGame* s) { trails.Save(s); });
}

// The seed with the input laid over it: pairs of (offset, value) bytes replace seed bytes, and
// a first byte below 8 cuts the seed short.
std::vector<char> Mutated(const std::vector<char>& seed, const uint8_t* data, size_t size) {
    // With a 1000-byte seed and input 4, 1, 2, 255, the seed is cut to 1000 * 4 / 8 = 500 bytes,
    // then byte 258 (1 * 256 + 2) becomes 255. A first byte of 0 leaves nothing, and the loop's
    // empty test then prevents a modulo by zero. One or two leftover bytes are ignored, and
    // two-byte offsets reach only the first 65536 bytes.
    std::vector<char> out = seed;
    if (out.empty()) {
        return out;
    }
    size_t i = 0;
    if (size > 0 && data[0] < 8) {
        out.resize(out.size() * data[0] / 8);
        i = 1;
    }
    for (; i + 2 < size && !out.empty(); i += 3) {
        const size_t offset = (static_cast<size_t>(data[i]) << 8 | data[i + 1]) % out.size();
        out[offset] = static_cast<char>(data[i + 2]);
    }
    return out;
}

void RestoreTrails(const std::vector<char>& bytes) {
    vxFile_Memory file("save", bytes.data(), static_cast<int>(bytes.size()));
    // Only the game's own error is an accepted answer to bad bytes. Any other exception leaves the
    // target and is reported as a finding.
    try {
        vxRestoreGame savefile(&file);
        savefile.CreateObjects();
        trails.Restore(&savefile);
    } catch (const vxFuzzError&) {
        // The error may come halfway through the table, so it is emptied before the next input
        // uses it.
        trails.Reset();
        return;
    }
    // The bytes are thrown away; the call checks that whatever the restore accepted can also be
    // saved.
    Saved([&](vxSaveGame* s) { trails.Save(s); });
    renderView_t view = {};
    for (int frame = 0; frame < 3; frame++) {
        fuzzGame.time += 16;
        trails.Think();
        for (int i = 0; i < vxTrailManagerLocal::MAX_TRAILS; i++) {
            vxTrailGenerator* trail = trails.GetTrail(i);
            if (trail && trail->IsRunning()) {
                trail->AddPoints(vxVec3(static_cast<float>(frame), 0, 0), vxVec3(0, 1, 0));
                // The callback is called directly, as no renderer runs here. It gets a local copy
                // of the render entity.
                renderEntity_t re = static_cast<vxTrailGeneratorLocal*>(trail)->RenderEntity();
                vxTrailGeneratorLocal::ModelCallback(&re, &view);
            }
        }
    }
    trails.Reset();
}

// With overShards the pane is spawned with its model first, so the restore lands on one that is
// already built; otherwise it has no model key. Early returns are fine because the entry point
// calls ClearGame() afterwards.
void RestorePane(const std::vector<char>& bytes, bool overShards) {
    vxBrittleFracture* pane = SpawnPane(overShards);
    if (!pane) {
        return;
    }
    vxFile_Memory file("save", bytes.data(), static_cast<int>(bytes.size()));
    try {
        vxRestoreGame savefile(&file);
        savefile.CreateObjects();
        pane->vxBrittleFracture::Restore(&savefile);
    } catch (const vxFuzzError&) {
        return;
    }
    Saved([&](vxSaveGame* s) { pane->vxBrittleFracture::Save(s); });
    try {
        pane->AddDecal(vxVec3(0, 8, 8), vxVec3(1, 0, 0), fuzzGame.time, nullptr, nullptr);
        // No game frame runs in this target, so the flag is set by hand before Present().
        pane->SetActivityFlags(THINK_PRESENT);
        pane->Present();
        renderEntity_t re = *pane->GetRenderEntity();
        renderView_t view = {};
        pane->BuildRenderModel(&re, &view);
    } catch (const std::exception&) {
    }
}

// Events of one id byte and a payload of up to 24 bytes, as a client receives them.
void ClientEvents(const uint8_t* data, size_t size) {
    vxBrittleFracture* pane = SpawnPane(true);
    if (!pane) {
        return;
    }
    size_t i = 0;
    while (i < size) {
        const int event = data[i++] % 4;
        // Bytes 6 and 30 mean event 6 % 4 = 2 with 30 % 25 = 5 payload bytes. The next line
        // shortens that to what is left of the input.
        const size_t length = i < size ? data[i++] % 25 : 0;
        const size_t take = length < size - i ? length : size - i;
        // Larger than the 24-byte maximum and zeroed, so the bytes behind a short payload have a
        // fixed value.
        byte buffer[32] = {};
        for (size_t k = 0; k < take; k++) {
            buffer[k] = data[i + k];
        }
        i += take;
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.SetSize(static_cast<int>(take));
        msg.BeginReading();
        // Caught per event, so a rejected one doesn't keep later events from reaching the same
        // pane.
        try {
            pane->ClientReceiveEvent(event, fuzzGame.time, msg);
        } catch (const std::exception&) {
        }
    }
    // Drawn once, after all events have left their mark. No catch surrounds this, so an error here
    // is a finding.
    pane->SetActivityFlags(THINK_PRESENT);
    pane->Present();
    renderEntity_t re = *pane->GetRenderEntity();
    renderView_t view = {};
    pane->BuildRenderModel(&re, &view);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (Start(), true);
    (void)started;
    if (size < 1) {
        return 0;
    }
    ResetGame();
    const int choice = data[0] % NUM_CHOICES;
    const std::vector<char> rest(reinterpret_cast<const char*>(data + 1), reinterpret_cast<const char*>(data + size));
    switch (choice) {
        case TRAIL_RAW: RestoreTrails(rest); break;
        case TRAIL_MUTATED: RestoreTrails(Mutated(trailSeed, data + 1, size - 1)); break;
        case PANE_RAW: RestorePane(rest, false); break;
        // The parity of the input size chooses whether the pane has a model, which saves spending
        // an input byte on it.
        case PANE_MUTATED: RestorePane(Mutated(paneSeed, data + 1, size - 1), (size & 1) != 0); break;
        default: ClientEvents(data + 1, size - 1); break;
    }
    ClearGame();
    return 0;
}
