// Creating, choosing and deleting the SIMD processor objects.
#include "core/simd/Simd.h"

#include "core/simd/Simd_Generic.h"
#include "framework/Common.h"
#include "framework/Sys.h"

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

// The vector-unit flag of the platform layer would make this a vxSIMD_AltiVec with its bit;
// the core library cannot read that flag yet, and both compute the same.
void vxSIMD::Init() {
    generic = new vxSIMD_Generic;
    generic->cpuid = PROCESSOR_GENERIC;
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
        vxLib::common->Printf("%s using %s for SIMD processing\n", module, next->GetName());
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
