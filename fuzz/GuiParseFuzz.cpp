// libFuzzer target for GUI definitions: the input is read as a ".gui" text into a desktop, its
// tree is fixed up and one frame is drawn into a drawing context that draws nothing. Warnings
// are how bad input is reported; a crash, a hang, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>

#include "core/math/Matrix.h"
#include "core/text/Parser.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "tests/support/NullDrawContext.h"
#include "ui/DeviceContext.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"

namespace {

vxFuzzFiles files;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
    // No materials here: background names stay names. Render windows draw a 3D scene, which
    // needs the renderer's declarations, so this target reads them as plain windows.
    declManager = nullptr;
    vxWindow::SetKindConstructor("renderDef", nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testCommon.Reset();
    vxNullDrawContext dc;
    vxUserInterfaceLocal gui;
    gui.SetSourceFile("guis/fuzz.gui");
    vxWindow* desktop = new vxWindow(&gui);
    gui.SetDesktop(desktop);
    gui.SetTime(100);
    // The flags the GUI loader uses: errors are reported and reading goes on.
    vxParser src(reinterpret_cast<const char*>(data), static_cast<int>(size), "guis/fuzz.gui", 0x180C);
    // The engine's error path (an exception) is an allowed answer to bad input.
    try {
        vxToken token;
        while (src.ReadToken(&token)) {
            if (vxStr::CompareNoCase(token.c_str(), "windowDef") == 0) {
                desktop->SetDrawContext(&dc);
                if (desktop->Parse(&src, true)) {
                    desktop->SetFlags(WIN_DESKTOP);
                    desktop->ResolveScriptParameters();
                }
            }
        }
    } catch (const vxException&) {
    }
    desktop->SetDrawContext(&dc);
    try {
        desktop->Redraw(0.0f, 0.0f);
    } catch (const vxException&) {
    }
    if (dc.clipDepth != 0) {
        __builtin_trap();
    }
    return 0;
}
