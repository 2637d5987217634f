// libFuzzer target for the widget windows: the input up to its first zero byte is the body of
// each widget kind in one GUI; the bytes after it are key and character events sent to every
// widget, each followed by a draw into a context that only records. Warnings are how bad
// input is reported; a crash, a hang, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/math/Matrix.h"
#include "core/text/Parser.h"
#include "framework/Common.h"
#include "framework/Sys.h"
#include "framework/decls/DeclManager.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "fuzz/GuiFuzzSupport.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/NullDrawContext.h"
#include "ui/BindWindow.h"
#include "ui/ChoiceWindow.h"
#include "ui/DeviceContext.h"
#include "ui/EditWindow.h"
#include "ui/FieldWindow.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"

namespace {

// Counts the texts drawn so the draws cannot be optimised away.
class CountingDrawContext : public vxNullDrawContext {
public:
    size_t drawnBytes = 0;
    int DrawText(const char* text, float, int, const vxVec4&, const vxRectangle&, bool, int, bool, vxList<int>*,
                 int) override {
        drawnBytes += text ? strlen(text) : 0;
        return 0;
    }
};

vxFuzzFiles files;
const char* const kinds[] = {"choiceDef", "bindDef", "fieldDef", "editDef", "listDef"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
    // The engine always has a declaration manager: here one that finds nothing.
    static vxDeclManagerDouble noDecls;
    declManager = &noDecls;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* split = static_cast<const uint8_t*>(memchr(data, 0, size));
    const size_t bodyLength = split ? static_cast<size_t>(split - data) : size;
    const std::string body(reinterpret_cast<const char*>(data), bodyLength);
    std::string text = "windowDef Desktop { rect 0, 0, 640, 480\n";
    for (const char* kind : kinds) {
        text += std::string(kind) + " W" + kind + " {\n" + body + "\n}\n";
    }
    text += "}\n";

    testCommon.Reset();
    CountingDrawContext dc;
    vxUserInterfaceLocal gui;
    if (!ReadFuzzDesktop(gui, &dc, text)) {
        return 0;
    }
    vxWindow* desktop = gui.GetDesktop();
    const uint8_t* events = split ? split + 1 : data + size;
    const uint8_t* end = data + size;
    // Two bytes per event: the kind and pressed state in the first, the key or character next.
    for (; events + 1 < end; events += 2) {
        sysEvent_t ev = {(events[0] & 1) ? SYSEV_CHAR : SYSEV_KEY, events[1], (events[0] >> 1) & 1, 0, nullptr};
        for (int i = 0; i < desktop->NumChildren(); i++) {
            vxWindow* w = desktop->GetChild(i);
            try {
                w->ClearCommandText();
                w->HandleEvent(&ev, nullptr);
                w->Draw(0, 0.0f, 0.0f);
            } catch (const vxException&) {
            }
        }
    }
    return dc.drawnBytes == SIZE_MAX ? 1 : 0;
}
