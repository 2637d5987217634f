// libFuzzer target for one family of typed declarations: the input is one file of the
// family's folder (FUZZ_FOLDER, FUZZ_EXTENSION, default type FUZZ_TYPE), split at start-up;
// then every declaration of every type is parsed, listed and printed. Particles are also
// written back as text and have particles emitted from every stage; articulated figures have
// their vectors resolved and are written back as text and parsed again. Errors that end an
// operation are the engine's error path and are caught; anything else is a finding.
#include <vector>

#include "core/geometry/DrawVert.h"
#include "framework/decls/DeclAF.h"
#include "framework/decls/DeclParticle.h"
#include "fuzz/DeclFuzzSupport.h"
#include "renderer/RenderWorld.h"
#include "tests/support/ModelManagerDouble.h"

namespace {

vxDeclFuzzFile fuzzFileSystem(FUZZ_FOLDER, FUZZ_EXTENSION);

vxDecl* AllocPlain() { return new vxDecl; }

void EmitFromEveryStage(const vxDeclParticle* particle) {
    renderEntity_t entity = {};
    entity.axis.Identity();
    renderView_t view = {};
    view.viewAxis.Identity();
    std::vector<vxDrawVert> verts;
    for (int i = 0; i < particle->stages.Num(); i++) {
        const vxParticleStage* stage = particle->stages[i];
        verts.resize(static_cast<size_t>(stage->QuadsPerParticle()) * 4);
        for (int step = 0; step <= 4; step++) {
            vxParticleGen g = {};
            g.entity = &entity;
            g.view = &view;
            g.index = step;
            g.lifeFraction = step * 0.25f;
            g.age = g.lifeFraction * stage->lifeTime;
            g.seed.SetSeed(step);
            g.birthSeed.SetSeed(step);
            g.axis.Identity();
            const int count = stage->EmitParticle(&g, verts.data());
            if (count < 0 || count > static_cast<int>(verts.size())) {
                __builtin_trap();  // wrote past the buffer its own count sized
            }
        }
    }
}

// Joints named with a leading "a" exist, at a point taken from the name's length.
bool FuzzJoint(void*, const void*, const char* name, vxVec3& origin, vxMat3& axis) {
    axis.Identity();
    origin.Set(static_cast<float>(strlen(name)), 1.0f, -1.0f);
    return name[0] == 'a';
}

void ResolveWriteAndReparse(vxDeclAF* af) {
    af->ResolveVectors(FuzzJoint, nullptr, nullptr);
    af->ResolveVectors(FuzzJoint, nullptr, nullptr);
    if (af->RebuildText()) {
        std::vector<char> text(static_cast<size_t>(af->GetTextLength()) + 1);
        af->GetText(text.data());
        af->FreeData();
        af->Parse(text.data(), af->GetTextLength());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&fuzzFileSystem);
    // The declarations only ask for models by name; the real manager would need the renderer's
    // allocators started.
    static vxModelManagerDouble models;
    renderModelManager = &models;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) {
        return 0;
    }
    fuzzFileSystem.input = data;
    fuzzFileSystem.inputSize = size;
    try {
        declManager->Init();
        declManager->RegisterDeclType("model", DECL_MODELDEF, AllocPlain);
        declManager->RegisterDeclType("export", DECL_MODELEXPORT, AllocPlain);
        declManager->RegisterDeclFolder(FUZZ_FOLDER, FUZZ_EXTENSION, FUZZ_TYPE);
        for (int type = 0; type < declManager->GetNumDeclTypes(); type++) {
            const declType_t declType = static_cast<declType_t>(type);
            for (int i = 0; i < declManager->GetNumDecls(declType); i++) {
                const vxDecl* decl = declManager->DeclByIndex(declType, i, true);
                FuzzPrintDecl(declType, decl);
                if (type == DECL_PARTICLE) {
                    vxDeclParticle* particle = const_cast<vxDeclParticle*>(static_cast<const vxDeclParticle*>(decl));
                    EmitFromEveryStage(particle);
                    particle->RegenerateText();
                } else if (type == DECL_AF) {
                    ResolveWriteAndReparse(const_cast<vxDeclAF*>(static_cast<const vxDeclAF*>(decl)));
                }
            }
            FuzzListAll(declType);
        }
    } catch (const vxTestError&) {
    }
    declManager->Shutdown();
    testCommon.Reset();
    return 0;
}
