// libFuzzer target for GUI input: a fixed menu (overlapping, modal, bordered, hidden and
// focusable windows, a slider, timeline events and a transition) is driven by arbitrary events: keys,
// characters, mouse moves with wild deltas and -2000, named events, state changes, redraws and
// clock jumps. Warnings are how bad input is reported; a crash, a hang, a leak or undefined
// behaviour is a finding.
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
#include "tests/support/NullDrawContext.h"
#include "ui/DeviceContext.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/UserInterfaceManagerLocal.h"
#include "ui/Window.h"

namespace {

// Back and Front share the square from 100 to 200 on both axes, so a click there has to choose
// between them. The gui::show and gui::quiet variables are the keys that the state-change step
// below can set by name, so renaming one means changing both places.
const char menu[] =
    "windowDef Desktop { rect 0, 0, 640, 480 menugui 1"
    " onAction { set \"cmd\" \"desk\" } onActionRelease { set \"cmd\" \"up\" } onESC { set \"cmd\" \"esc\" }"
    " onNamedEvent go { set \"cmd\" \"go\" ; resetTime \"0\" }"
    " windowDef Back { rect 0, 0, 200, 200 onAction { set \"cmd\" \"back\" } }"
    " windowDef Front { rect 100, 100, 200, 200 visible \"gui::show\" onAction { set \"cmd\" \"front\" }"
    "   onMouseEnter { transition \"forecolor\" \"0 0 0 0\" \"1 1 1 1\" \"300\" \"0.4\" \"0.4\" }"
    "   onMouseExit { set \"cmd\" \"exit\" } }"
    " windowDef Modal { rect 500, 300, 100, 100 modal 1 onAction { set \"cmd\" \"modal\" } }"
    " windowDef Bordered { rect 300, 0, 200, 100 bordersize 10 wantenter 1 onAction { set \"cmd\" \"b\" } }"
    " windowDef Hidden { rect 0, 400, 50, 50 visible 0 onAction { set \"cmd\" \"hidden\" } }"
    " windowDef Quiet { rect 60, 400, 50, 50 noevents \"gui::quiet\" onAction { set \"cmd\" \"quiet\" } }"
    " sliderDef Volume { rect 20, 300, 200, 20 low 0 high 10 step 3 cvar \"s_none\" }"
    " windowDef Branch { rect 200, 400, 200, 60 onTime 100 { set \"cmd\" \"t100\" }"
    "   onTime 50 { transition \"rect\" \"200 400 200 60\" \"0 0 640 480\" \"0\" }"
    "   windowDef One { rect 0, 0, 50, 50 onAction { set \"forecolor\" \"1 0 0 1\" } }"
    "   windowDef Two { rect 60, 0, 50, 50 onAction { setFocus \"One\" } } } }";

// Global because the engine keeps pointers to both after LLVMFuzzerInitialize returns. The file
// table starts empty, so a lookup finds nothing.
vxNullDrawContext dc;
vxFuzzFiles files;

// Reads the input a little at a time; zeros once it runs out.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    // Past the end this returns 0 without advancing, so steps can read operands without checking
    // what is left.
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    int16_t Short() {
        // The low byte is read in its own statement, which fixes the order: bytes 0x30, 0xF8 give
        // 0xF830, or -2000.
        const int lo = Byte();
        return static_cast<int16_t>(lo | (Byte() << 8));
    }
    // Up to 15 characters, fewer if the input ends. Zero bytes are kept in the string, but callers
    // pass c_str(), so the text ends at the first one.
    std::string Text() {
        const int length = Byte() % 16;
        std::string text;
        for (int i = 0; i < length && More(); i++) {
            text += static_cast<char>(Byte());
        }
        return text;
    }
};

const int keys[] = {9, 13, 27, 142, 187, 188, 189, 135, 136, 'a', 0, 255};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
    declManager = nullptr;
    uiManagerLocal.SetDrawContext(&dc);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testCommon.Reset();
    vxUserInterfaceLocal gui;
    gui.SetSourceFile("guis/fuzz.gui");
    // Never deleted here: after SetDesktop the gui has to free it, or each run would leak a window
    // tree.
    vxWindow* desktop = new vxWindow(&gui);
    gui.SetDesktop(desktop);
    // The size leaves out the literal's terminating zero. The menu is parsed again for every
    // input, so changes to focus, visibility or rectangles don't carry over.
    vxParser src(menu, static_cast<int>(sizeof(menu) - 1), "guis/fuzz.gui", 0x180C);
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
    gui.Activate(true, 0);
    Reader in{data, size};
    int time = 0;
    // The engine's error path (an exception) is an allowed answer to bad input.
    try {
        // Each step uses at least one byte, so the loop ends with the input; the cap also limits
        // how long one large input can run.
        for (int steps = 0; in.More() && steps < 4096; steps++) {
            // The low three bits choose the action and the higher bits vary it. For example, 0x95
            // is action 5 with 0x10 set, so it changes "show", and 0x80 then moves the cursor as
            // well.
            const uint8_t op = in.Byte();
            sysEvent_t ev = {SYSEV_KEY, 0, 0, 0, nullptr};
            switch (op % 8) {
                case 0:
                case 1:
                    ev.value = keys[in.Byte() % (sizeof(keys) / sizeof(keys[0]))];
                    ev.value2 = op & 0x10 ? 1 : 0;
                    gui.HandleEvent(&ev, time);
                    break;
                case 2: {
                    ev.type = SYSEV_MOUSE;
                    // A random 16-bit value would seldom be exactly -2000, so a bit for each axis
                    // forces it, and that axis then reads no input.
                    ev.value = op & 0x10 ? -2000 : in.Short();
                    ev.value2 = op & 0x20 ? -2000 : in.Short();
                    gui.HandleEvent(&ev, time);
                    break;
                }
                case 3:
                    // The type can be any byte value, including ones that match no event type.
                    ev.type = op & 0x10 ? SYSEV_CHAR : static_cast<int>(in.Byte());
                    ev.value = in.Byte();
                    gui.HandleEvent(&ev, time);
                    break;
                // The temporary string lives until the end of the whole statement, so the pointer
                // is good during the call.
                case 4: gui.HandleNamedEvent(op & 0x10 ? "go" : in.Text().c_str()); break;
                case 5: {
                    // Built in a separate statement so that the key's bytes are always read before
                    // the value's.
                    const std::string key = op & 0x10 ? "show" : (op & 0x20 ? "quiet" : in.Text());
                    gui.SetStateString(key.c_str(), in.Text().c_str());
                    gui.StateChanged(time, op & 0x40);
                    break;
                }
                case 6:
                    gui.Redraw(time);
                    gui.DrawCursor();
                    break;
                case 7:
                    time += op & 0x10 ? in.Short() * 1000 : in.Byte();
                    if (op & 0x20) {
                        gui.Activate(op & 0x40, time);
                    }
                    break;
            }
            if (op & 0x80) {
                gui.SetCursor(static_cast<float>(in.Short()), static_cast<float>(in.Short()));
            }
        }
    } catch (const vxException&) {
    }
    // Clipping must be balanced by the end of the run. The context is shared by all runs, so a
    // leftover level would carry into the next input.
    if (dc.clipDepth != 0) {
        __builtin_trap();
    }
    return 0;
}
