// libFuzzer target for declaration files: the input is one material file, split into
// declarations at start-up (any type keyword may appear in it), then every declaration of every
// type is parsed, listed and printed. Errors that end an operation are the engine's error path
// and are caught; anything else (a crash, a hang, a leak, undefined behaviour) is a finding.
#include "fuzz/DeclFuzzSupport.h"

namespace {

vxDeclFuzzFile fuzzFileSystem("materials", ".mtr");

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&fuzzFileSystem);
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
        for (int type = 0; type < declManager->GetNumDeclTypes(); type++) {
            const declType_t declType = static_cast<declType_t>(type);
            if (type == DECL_MODELDEF || type == DECL_MODELEXPORT) {
                continue;  // registered by the game
            }
            for (int i = 0; i < declManager->GetNumDecls(declType); i++) {
                FuzzPrintDecl(declType, declManager->DeclByIndex(declType, i, true));
            }
            FuzzListAll(declType);
        }
        declManager->GetChecksum();
    } catch (const vxTestError&) {
    }
    declManager->Shutdown();
    testCommon.Reset();
    return 0;
}
