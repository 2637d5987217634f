// What the GUI window fuzz targets share: the GUI's desktop read from fuzzed text.
#ifndef VX_FUZZ_GUIFUZZSUPPORT_H
#define VX_FUZZ_GUIFUZZSUPPORT_H

#include <string>

#include "core/text/Parser.h"
#include "framework/Common.h"
#include "ui/DeviceContext.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"

// A new desktop of the GUI, read from the text's first windowDef (as "guis/fuzz.gui") and drawn
// through dc; false when the reading took the error path.
inline bool ReadFuzzDesktop(vxUserInterfaceLocal& gui, vxGuiDrawContext* dc, const std::string& text) {
    gui.SetSourceFile("guis/fuzz.gui");
    vxWindow* desktop = new vxWindow(&gui);
    gui.SetDesktop(desktop);
    vxParser src(text.c_str(), static_cast<int>(text.size()), "guis/fuzz.gui", 0x180C);
    try {
        vxToken token;
        if (src.ReadToken(&token)) {
            desktop->SetDrawContext(dc);
            if (desktop->Parse(&src, true)) {
                desktop->SetFlags(WIN_DESKTOP);
                desktop->ResolveScriptParameters();
            }
        }
    } catch (const vxException&) {
        return false;
    }
    return true;
}

#endif
