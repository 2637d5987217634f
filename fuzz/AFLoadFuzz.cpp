// libFuzzer target for articulated figures: the input is the text of a figure declaration,
// parsed by the declaration and loaded by vxAF onto the four-joint demo model (its mesh's
// skeleton, its af_pose and idle anims). After a line "%%" come spawn keys, one "key=value" a
// line: the "bindConstraint " keys are the owner's, the "body " keys its state. What loads is
// posed from the anim, started, stepped, written back into the animator, pushed, given the bind
// constraints and state keys and stopped. A broken figure must end in a warning or the game
// error; a crash, a read out of range, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/simd/Simd.h"
#include "fuzz/PhysicsFuzzSupport.h"
#include "game/SysCvar.h"
#include "game/anim/AnimCache.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "renderer/ModelManager.h"
#include "tests/game/actors/AFTestSupport.h"
#include "tests/support/FileSystemDouble.h"

vxClassRecord* vxAFTestEntity::type = nullptr;
const vxEventCallback vxAFTestEntity::eventCallbacks[] = {{nullptr, {nullptr, 0}}};
const char* vxAFTestEntity::modelName = "demo";
// The model double frees surfaces; none are ever added here.
void R_FreeStaticTriSurfNow(triSurf_t*) {}

namespace {

// The demo files, read once from the source tree and served from memory.
class vxAFFuzzFiles : public vxFileSystemDouble {
public:
    std::map<std::string, std::string> files;
    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        auto it = files.find(path);
        if (it == files.end()) {
            if (buffer) {
                *buffer = nullptr;
            }
            return -1;
        }
        if (timestamp) {
            *timestamp = 1;
        }
        if (buffer) {
            char* copy = new char[it->second.size() + 1];
            memcpy(copy, it->second.c_str(), it->second.size() + 1);
            *buffer = copy;
        }
        return static_cast<int>(it->second.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

vxFuzzGame fuzzGame;
vxFuzzCollisionModels fuzzModels;
// Made once and never destroyed: the animation cache may go first at exit.
struct vxAFFuzzWorld {
    vxAFFuzzFiles files;
    vxModelManagerDouble renderModels;
    vxAFDecls decls;
    std::unique_ptr<vxFigureModel> demoModel;
};
vxAFFuzzWorld* world = nullptr;

std::string SourceFile(const std::string& path) { return AFReadFile(std::string(VX_SOURCE_DIR) + "/" + path); }

void Start() {
    vxLib::common = &testCommon;
    vxSIMD::Init();
    gameLocal = &fuzzGame;
    world = new vxAFFuzzWorld;
    fileSystem = &world->files;
    declManager = &world->decls;
    renderModelManager = &world->renderModels;
    vxEvent::Init();
    vxClass::InitClasses();
    fuzzGame.clip.Init();
    fuzzGame.gravity.Set(0, 0, -1066);
    fuzzGame.time = 1000;
    for (const char* anim : {"af_pose", "idle"}) {
        const std::string path = std::string(AF_DEMO_FOLDER) + anim + ".md5anim";
        world->files.files[path] = SourceFile("base/" + path);
    }
    world->demoModel.reset(AFDemoModel(SourceFile(std::string("base/") + AF_DEMO_MESH)));
    world->renderModels.models[AF_DEMO_MESH] = world->demoModel.get();
    world->decls.Define("demo", AFDemoDefinition());
}

// The "key=value" lines after the figure's text.
void ReadKeys(const std::string& text, vxDict& keys) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(at, end - at);
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            keys.Set(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str());
        }
        at = end + 1;
    }
}

void Exercise(vxAFTestEntity* ent, const vxDict& keys) {
    vxAF& af = ent->af;
    vxPhysics_AF* phys = af.GetPhysics();
    ent->Animator().CycleAnim(ANIMCHANNEL_ALL, AF_DEMO_IDLE, 0, 0);
    af.SetPoseFromAnim(ent, fuzzGame.time);
    vxDict state;
    af.SaveState(state);
    af.LoadState(state);
    af.LoadState(keys);
    af.AddBindConstraints();
    af.StartFromCurrentPose(100);
    for (int step = 0; step < 4; step++) {
        fuzzGame.time += 16;
        phys->Evaluate(16, fuzzGame.time);
        af.UpdateAnimation();
    }
    for (int id = -6; id < 4; id++) {
        vxImpactInfo info;
        af.GetImpactInfo(ent, id, phys->GetOrigin(0), &info);
        af.ApplyImpulse(ent, id, phys->GetOrigin(0), vxVec3(0, 0, 2000));
        af.AddForce(ent, id, phys->GetOrigin(0), vxVec3(10, 0, 0));
    }
    af.SetConstraintPosition("hand", vxVec3(1, 2, 3));
    afTouch_t touches[4];
    af.GetTouchingEntities(touches, 4);
    af.GetBounds();
    af.RemoveBindConstraints();
    af.Stop();
    af.Rest();
    af.TestSolid();
}

}  // namespace

vxCollisionModelManager* collisionModelManager = &fuzzModels;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (Start(), true);
    (void)started;
    if (size > 4096) {
        return 0;
    }
    testCommon.Reset();
    fuzzGame.time = 1000;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find("\n%%\n");
    world->decls.DefineFigure("fuzz", input.substr(0, split));
    vxDict keys;
    if (split != std::string::npos) {
        ReadKeys(input.substr(split + 4), keys);
    }

    vxAFTestEntity* ent = new vxAFTestEntity;
    ent->entityNumber = 1;
    ent->SetName("fuzz_1");
    ent->spawnArgs.Set("bindConstraint hand", "ballAndSocket head eyelid");
    ent->spawnArgs.Set("bindConstraint lost", "universal torso tail");
    ent->spawnArgs.Set("bindConstraint fix", "fixed pelvis");
    ent->spawnArgs.Copy(keys);
    try {
        if (ent->af.Load(ent, "fuzz")) {
            Exercise(ent, keys);
        }
    } catch (const vxFuzzError&) {
    } catch (const vxTestError&) {
    }
    delete ent;
    world->decls.ClearFigures();
    return 0;
}
