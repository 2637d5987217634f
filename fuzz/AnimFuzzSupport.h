// What the model-definition and animator fuzz targets share: the engine globals they link
// against, a six-joint figure as the only render model, one md5anim text served for every anim
// file name, a declaration manager holding the definitions parsed, and a game object whose
// errors throw.
#ifndef VX_FUZZ_ANIMFUZZSUPPORT_H
#define VX_FUZZ_ANIMFUZZSUPPORT_H

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "collision/CollisionModel.h"
#include "core/lib/Lib.h"
#include "core/simd/Simd.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/System.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/anim/Anim.h"
#include "game/anim/AnimCache.h"
#include "renderer/ModelManager.h"
#include "renderer/models/ModelMD5.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ModelDefDoubles.h"
#include "tests/support/TestCommon.h"

vxCommon* common = &testCommon;
vxDeclManager* declManager = nullptr;
vxCVarSystem* cvarSystem = nullptr;  // declarations wait in their list
vxCmdSystem* cmdSystem = nullptr;
vxFileSystem* fileSystem = nullptr;
vxCollisionModelManager* collisionModelManager = nullptr;
vxCollisionMaterials* collisionMaterials = nullptr;
unsigned int Sys_Milliseconds() { return 0; }
// The engine systems beyond the core (the render model manager among them) are in
// GameFuzzGlobals.cpp.
// The model double frees surfaces; none are ever added here.
void R_FreeStaticTriSurfNow(triSurf_t*) {}

namespace {

struct vxFuzzError : std::runtime_error {
    vxFuzzError() : std::runtime_error("game error") {}
};

class vxAnimFuzzGame : public vxGameLocal {
public:
    void Print(const char*, ...) override {}
    void PrintWarning(const char*, ...) override {}
    [[noreturn]] void RaiseError(const char*, ...) override { throw vxFuzzError(); }
    void ExecuteCommandText(const char*) override {}
    const vxDict* FindEntityDefDict(const char* name, bool) const override {
        return strncmp(name, "def_", 4) == 0 ? &def : nullptr;
    }
    vxDict def;
};

const char* const FUZZ_ANIM =
    "MD5Version 10\ncommandline \"\"\nnumFrames 4\nnumJoints 6\nframeRate 24\nnumAnimatedComponents 2\n"
    "hierarchy {\n\"origin\" -1 1 0\n\"hips\" 0 0 0\n\"spine\" 1 8 1\n\"chest\" 2 0 0\n\"head\" 3 0 0\n"
    "\"eyelid\" 4 0 0\n}\nbounds {\n( -1 -1 0 ) ( 1 1 2 )\n( -1 -1 0 ) ( 1 1 2 )\n( -1 -1 0 ) ( 1 1 2 )\n"
    "( -1 -1 0 ) ( 1 1 2 )\n}\nbaseframe {\n( 0 0 0 ) ( 0 0 0 )\n( 0 0 4 ) ( 0 0 0 )\n( 0 0 1 ) ( 0.1 0 0 )\n"
    "( 0 0 1 ) ( 0 0 0 )\n( 0 0 1 ) ( 0 0 0 )\n( 1 0 0 ) ( 0 0 0 )\n}\n"
    "frame 0 {\n0 0.1\n}\nframe 1 {\n1 0.2\n}\nframe 2 {\n2 0.3\n}\nframe 3 {\n3 0.1\n}\n";

class vxAnimFuzzFiles : public vxFileSystemDouble {
public:
    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        if (timestamp) {
            *timestamp = 1;
        }
        const size_t len = strlen(FUZZ_ANIM);
        if (buffer) {
            char* copy = new char[len + 1];
            memcpy(copy, FUZZ_ANIM, len + 1);
            *buffer = copy;
        }
        (void)path;
        return static_cast<int>(len);
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

// The six-joint figure every definition's mesh names.
vxFigureModel* FuzzFigure() {
    return new vxFigureModel("models/figure.md5mesh",
                             {{"origin", -1}, {"hips", 0}, {"spine", 1}, {"chest", 2}, {"head", 3}, {"eyelid", 4}},
                             {PoseJoint(0, 0, 0, 0, 0, 0), PoseJoint(0, 0, 1, 0, 0, 0), PoseJoint(0, 0, 1, 0, 0, 0),
                              PoseJoint(0, 0, 1, 0, 0, 0), PoseJoint(0, 0, 1, 0, 0, 0), PoseJoint(0, 0, 1, 0, 0, 0)});
}

// The globals every input runs against, made once.
struct vxAnimFuzzWorld {
    vxAnimFuzzGame game;
    vxAnimFuzzFiles files;
    std::unique_ptr<vxFigureModel> figure{FuzzFigure()};
    vxModelManagerDouble models;
    vxModelDeclsDouble decls;

    vxAnimFuzzWorld() {
        vxLib::common = &testCommon;
        if (simdProcessor == nullptr) {
            vxSIMD::Init();
        }
        gameLocal = &game;
        fileSystem = &files;
        models.models[figure->Name()] = figure.get();
        models.models["models/other.md5mesh"] = figure.get();
        renderModelManager = &models;
        declManager = &decls;
    }
    ~vxAnimFuzzWorld() { models.models.clear(); }
};

// Plays every anim of the definition on the channels and runs the animator over a few frames.
float Exercise(vxAnimator& animator, int firstTime) {
    float sum = 0.0f;
    vxBounds bounds;
    vxVec3 delta;
    vxMat3 axis;
    int time = firstTime;
    for (int step = 0; step < 8; step++) {
        animator.RunFrameCommands(time, time + 16);
        time += 16;
        if (animator.BuildFrame(time)) {
            int count = 0;
            vxJointMat* joints = nullptr;
            animator.GetJointList(count, joints);
            for (int i = 0; i < count; i++) {
                sum += joints[i].ToVec3().z;
            }
        }
        animator.FrameBounds(time, bounds);
        animator.GetMoveDelta(time - 16, time, delta);
        animator.GetMoveDeltaRotation(time - 16, time, axis);
        animator.GetAnimOrigin(time, delta);
        sum += delta.x + axis[0].x;
    }
    return sum;
}

}  // namespace

#endif
