// libFuzzer target for GUI text: DrawText and TextWidth over random bytes, scales, rectangles,
// cursors and limits, drawing into a recording render system with a synthetic font. Anything
// but drawing or cutting (a crash, an overrun, undefined behaviour) is a finding.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/TestCommon.h"
#include "tests/ui/RecordingRenderSystem.h"
#include "ui/DeviceContextLocal.h"

// Each input is consumed front to back: five floats and three ints set up the draw, and the bytes
// left over become the text. One static state holds the render system, declarations and drawing
// context across inputs, so each run clears the recorded quads and pops the clip rectangles it
// pushed. The line breaks that DrawText reports are then checked against the text's length.
vxCommon* common = &testCommon;
vxCVarSystem* cvarSystem = nullptr;
vxDeclManager* declManager = nullptr;
vxRenderSystem* renderSystem = nullptr;
std::atomic<int> com_ticNumber;

namespace {

struct vxFuzzState {
    vxRecordingRenderSystem rs;
    vxDeclManagerDouble decls;
    vxGuiDrawContextLocal dc;
    vxFuzzState() {
        renderSystem = &rs;
        declManager = &decls;
        rs.fontSource = [](const char*, fontInfoEx_t& f) {
            vxFixedFont::Fill(f, 9, 17);
            return true;
        };
        dc.Init();
    }
};

// Advances the caller's pointer and size. With under four bytes left it gives 0 and consumes
// nothing, so a 10-byte input sets scale and rect.x and leaves two bytes as text. Any bit pattern
// passes, including NaN and infinity.
float TakeFloat(const uint8_t*& data, size_t& size) {
    float f = 0.0f;
    if (size >= sizeof(f)) {
        memcpy(&f, data, sizeof(f));
        data += sizeof(f);
        size -= sizeof(f);
    }
    return f;
}

int TakeInt(const uint8_t*& data, size_t& size) {
    int v = 0;
    if (size >= sizeof(v)) {
        memcpy(&v, data, sizeof(v));
        data += sizeof(v);
        size -= sizeof(v);
    }
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vxFuzzState state;
    state.rs.quads.clear();
    const float scale = TakeFloat(data, size);
    vxRectangle rect;
    rect.x = TakeFloat(data, size);
    rect.y = TakeFloat(data, size);
    rect.w = TakeFloat(data, size);
    rect.h = TakeFloat(data, size);
    const int flags = TakeInt(data, size);
    // The remainder keeps its sign, so the range is -63 to 63: -70 gives -6.
    const int cursor = TakeInt(data, size) % 64;
    const int limit = TakeInt(data, size) % 64;
    const std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated copy

    vxList<int> breaks;
    const vxVec4 color(1.0f, 1.0f, 1.0f, 1.0f);
    // Flag bits are independent: 21 (16 + 4 + 1) clips, passes 1 as alignment and sets the first
    // bool.
    state.dc.SetOverwriteMode((flags & 8) != 0);
    if (flags & 16) {
        state.dc.PushClipRect(vxRectangle(0, 0, 640, 480));
        state.dc.PushClipRect(rect);
    }
    state.dc.DrawText(text.c_str(), scale, flags & 3, color, rect, (flags & 4) != 0, cursor, (flags & 32) != 0, &breaks,
                      limit);
    state.dc.TextWidth(text.c_str(), scale, limit);
    state.dc.TextHeight(text.c_str(), scale, limit);
    if (flags & 16) {
        state.dc.PopClipRect();
        state.dc.PopClipRect();
    }
    // An offset equal to the size is allowed.
    for (int i = 0; i < breaks.Num(); i++) {
        if (breaks[i] < 0 || breaks[i] > static_cast<int>(text.size())) {
            __builtin_trap();  // a break offset outside the text
        }
    }
    return 0;
}
