// Creating, choosing and deleting the SIMD processor objects, and the test command's choice of
// the processor it compares with the generic one.
#include "core/simd/Simd.h"

#include <memory>

#include "core/lib/CmdArgs.h"
#include "core/lib/LibServices.h"
#include "core/lib/Str.h"
#include "core/simd/Simd_Generic.h"
#include "core/simd/Simd_Test.h"

vxSIMDProcessor* simdProcessor = nullptr;

// The object made at library start, and the one chosen for the running CPU. The chosen one is
// made once and may be the generic one itself.
static vxSIMDProcessor* generic = nullptr;
static vxSIMDProcessor* chosen = nullptr;

// Not among the system layer's names: this platform never reports it.
static const int PROCESSOR_SSE3 = 0x100;

static bool HasAll(int bits, int wanted) { return (bits & wanted) == wanted; }

// The class for the feature bits, most capable first; null when none fits.
static vxSIMDProcessor* MakeProcessorFor(int bits) {
    if (bits & PROCESSOR_ALTIVEC) {
        return new vxSIMD_AltiVec;
    }
    if (HasAll(bits, PROCESSOR_MMX | PROCESSOR_SSE | PROCESSOR_SSE2 | PROCESSOR_SSE3)) {
        return new vxSIMD_SSE3;
    }
    if (HasAll(bits, PROCESSOR_MMX | PROCESSOR_SSE | PROCESSOR_SSE2)) {
        return new vxSIMD_SSE2;
    }
    if (HasAll(bits, PROCESSOR_MMX | PROCESSOR_SSE)) {
        return new vxSIMD_SSE;
    }
    if (HasAll(bits, PROCESSOR_MMX | PROCESSOR_3DNOW)) {
        return new vxSIMD_3DNow;
    }
    if (bits & PROCESSOR_MMX) {
        return new vxSIMD_MMX;
    }
    return nullptr;
}

bool vectorUnitAvailable = false;

void vxSIMD::Init() {
    if (vectorUnitAvailable) {
        generic = new vxSIMD_AltiVec;
        generic->cpuid = PROCESSOR_ALTIVEC;
    } else {
        generic = new vxSIMD_Generic;
        generic->cpuid = PROCESSOR_GENERIC;
    }
    simdProcessor = generic;
    chosen = nullptr;
}

void vxSIMD::InitProcessor(const char* module, bool forceGeneric) {
    const int bits = vxLib::sys->GetProcessorId();

    vxSIMDProcessor* next;
    if (forceGeneric) {
        next = generic;
    } else {
        if (!chosen) {
            chosen = MakeProcessorFor(bits);
            if (chosen) {
                chosen->cpuid = bits;
            } else {
                chosen = generic;
                generic->cpuid = bits;
            }
        }
        next = chosen;
    }

    if (next != simdProcessor) {
        simdProcessor = next;
        vxLib::Printf("%s using %s for SIMD processing\n", module, next->GetName());
    }

    if (bits & PROCESSOR_SSE) {
        vxLib::sys->FPU_SetFTZ(true);
        vxLib::sys->FPU_SetDAZ(true);
    }
}

void vxSIMD::Shutdown() {
    if (chosen != generic) {
        delete chosen;
    }
    delete generic;
    generic = nullptr;
    chosen = nullptr;
    simdProcessor = nullptr;
}

namespace {

// An implementation "testSIMD" can be asked for by name, the feature bits it needs and the
// message when the CPU lacks one.
struct vxSIMDTestChoice {
    const char* name;
    int bits;
    const char* missing;
    vxSIMDProcessor* (*make)();
};

const vxSIMDTestChoice testChoices[] = {
    {"MMX", PROCESSOR_MMX, "CPU does not support MMX\n", []() -> vxSIMDProcessor* { return new vxSIMD_MMX; }},
    {"3DNow", PROCESSOR_MMX | PROCESSOR_3DNOW, "CPU does not support MMX & 3DNow\n",
     []() -> vxSIMDProcessor* { return new vxSIMD_3DNow; }},
    {"SSE", PROCESSOR_MMX | PROCESSOR_SSE, "CPU does not support MMX & SSE\n",
     []() -> vxSIMDProcessor* { return new vxSIMD_SSE; }},
    {"SSE2", PROCESSOR_MMX | PROCESSOR_SSE | PROCESSOR_SSE2, "CPU does not support MMX & SSE & SSE2\n",
     []() -> vxSIMDProcessor* { return new vxSIMD_SSE2; }},
    {"SSE3", PROCESSOR_MMX | PROCESSOR_SSE | PROCESSOR_SSE2 | PROCESSOR_SSE3,
     "CPU does not support MMX & SSE & SSE2 & SSE3\n", []() -> vxSIMDProcessor* { return new vxSIMD_SSE3; }},
    {"AltiVec", PROCESSOR_ALTIVEC, "CPU does not support AltiVec\n",
     []() -> vxSIMDProcessor* { return new vxSIMD_AltiVec; }},
};

// The arguments joined without blanks, compared without case; null when no name is equal.
const vxSIMDTestChoice* FindTestChoice(const vxCmdArgs& args) {
    vxStr name = args.Args(1, -1, false);
    name.Replace(" ", "");
    for (const vxSIMDTestChoice& choice : testChoices) {
        if (vxStr::CompareNoCase(name.c_str(), choice.name) == 0) {
            return &choice;
        }
    }
    return nullptr;
}

}  // namespace

void vxSIMD::TestCommand(const vxCmdArgs& args) {
    std::unique_ptr<vxSIMDProcessor> created;
    if (args.Argc() > 1 && args.Argv(1)[0] != '\0') {
        const int bits = vxLib::sys->GetProcessorId();
        const vxSIMDTestChoice* choice = FindTestChoice(args);
        if (!choice) {
            vxLib::Printf("invalid argument, use: MMX, 3DNow, SSE, SSE2, SSE3, AltiVec\n");
            return;
        }
        if (!HasAll(bits, choice->bits)) {
            vxLib::Printf("%s", choice->missing);
            return;
        }
        created.reset(choice->make());
    }
    // While the selection has only ever been forced to the generic processor nothing was
    // chosen; the generic processor is then compared with itself.
    vxSIMDProcessor* underTest = created ? created.get() : (chosen ? chosen : generic);
    TestProcessor(generic, underTest);
}
