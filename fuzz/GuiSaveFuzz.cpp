// libFuzzer target for the window layer's save records: the register list of a window, the
// records of every variable kind, and a whole GUI save restored into a parsed menu. A damaged
// record must be refused (the GUI then reloads from its file); a record that is taken must
// evaluate within the register file and save back to the bytes it was read from. Anything else
// (a crash, a leak, undefined behaviour) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/lib/Lib.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/NullDrawContext.h"
#include "tests/support/TestCommon.h"
#include "ui/DeviceContext.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/UserInterfaceManagerLocal.h"
#include "ui/Window.h"

namespace {

std::vector<char> Save(const vxRegisterList& list) {
    vxFile_Memory out("out");
    list.WriteToSaveGame(&out);
    out.MakeReadOnly();
    std::vector<char> bytes(out.Length());
    out.Read(bytes.data(), out.Length());
    return bytes;
}

// One register of every kind the parser makes, each on a variable of its class.
void AddRegisters(vxWindow& win) {
    vxWinInt* count = new vxWinInt();
    vxWinVec2* offset = new vxWinVec2();
    win.AddDefinedVariable(count);
    win.AddDefinedVariable(offset);
    vxRegisterList& list = win.GetRegisterList();
    list.AddConstantRegister("rect", RK_RECT, 1, 2, 3, 4, &win, &win.rect);
    list.AddConstantRegister("forecolor", RK_VEC4, 1, 0, 0, 1, &win, &win.foreColor);
    list.AddConstantRegister("textscale", RK_FLOAT, 0.5f, 0, 0, 0, &win, &win.textScale);
    list.AddConstantRegister("visible", RK_BOOL, 1, 0, 0, 0, &win, &win.visible);
    list.AddConstantRegister("count", RK_INT, 7, 0, 0, 0, &win, count);
    list.AddConstantRegister("offset", RK_VEC2, 5, 6, 0, 0, &win, offset);
    list.AddConstantRegister("background", RK_STRING, 0, 0, 0, 0, &win, &win.backGroundName);
    list.AddConstantRegister("text", RK_STRING, 0, 0, 0, 0, &win, &win.text);
}

void ReadVariables(const uint8_t* data, size_t size) {
    vxWinBool b;
    vxWinStr s;
    vxWinInt i;
    vxWinFloat f;
    vxWinRectangle r;
    vxWinVec2 v2;
    vxWinVec4 v4;
    vxWinBackground bg;
    vxWinVar* vars[] = {&b, &s, &i, &f, &r, &v2, &v4, &bg};
    vxFile_Memory in("fuzz", reinterpret_cast<const char*>(data), static_cast<int>(size));
    for (vxWinVar* var : vars) {
        if (!var->ReadFromSaveGame(&in)) {
            break;
        }
    }
}

// A menu with what a save carries: timeline transitions on full and simple windows, scripts with
// conditions, a bound text, a defined variable, registers and a named event.
const char MENU_PATH[] = "guis/fuzz.gui";
const char MENU_TEXT[] =
    "windowDef Desktop { rect 0, 0, 640, 480 menugui 1 definevec4 \"glow\" 0, 0, 0, 0"
    "  onNamedEvent pulse { transition \"rect\" \"0 0 640 480\" \"10 10 620 460\" \"400\" }"
    "  windowDef Title { rect 20, 20, 600, 40 text \"gui::title\" }"
    "  windowDef Panel { rect 100, 100, 300 + 0, 200 backcolor 0.2, 0.2, 0.2, 1"
    "    onTime 0 { transition \"backcolor\" \"0.2 0.2 0.2 1\" \"1 0 0 1\" \"800\" \"0.2\" \"0.2\" }"
    "    onTime 300 { if (\"gui::title\" == 1) { set \"cmd\" \"a\" } else { set \"cmd\" \"b\" } }"
    "    windowDef Inner { rect 10, 10, 50, 50 visible \"gui::showInner\" onTime 200 { set \"cmd\" \"c\" } } }"
    "  windowDef Button { rect 10, 440, 100, 30 text \"Play\" onAction { set \"cmd\" \"play\" } } }";

class vxMenuFiles : public vxFileSystemDouble {
public:
    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        if (strcmp(path, MENU_PATH) != 0) {
            return vxFileSystemDouble::ReadFile(path, buffer, timestamp);
        }
        if (timestamp) {
            *timestamp = 1;
        }
        if (buffer) {
            char* data = static_cast<char*>(malloc(sizeof(MENU_TEXT)));
            memcpy(data, MENU_TEXT, sizeof(MENU_TEXT));
            *buffer = data;
        }
        return static_cast<int>(sizeof(MENU_TEXT) - 1);
    }
    void FreeFile(void* buffer) override { free(buffer); }
};

vxMenuFiles menuFiles;
vxNullDrawContext nullDrawContext(5);
vxUserInterfaceLocal* menu = nullptr;

std::vector<char> SaveGui(vxUserInterfaceLocal* gui) {
    vxFile_Memory out("out");
    gui->WriteToSaveGame(&out);
    out.MakeReadOnly();
    std::vector<char> bytes(out.Length());
    out.Read(bytes.data(), out.Length());
    return bytes;
}

bool RestoreGui(vxUserInterfaceLocal* gui, const char* data, size_t size) {
    vxFile_Memory in("save", data, static_cast<int>(size));
    return gui->ReadFromSaveGame(&in);
}

// The whole GUI save restored into the parsed menu; what is taken runs a few frames and saves
// back to what it read.
void RestoreMenu(const uint8_t* data, size_t size) {
    if (!RestoreGui(menu, reinterpret_cast<const char*>(data), size)) {
        return;
    }
    std::vector<char> first = SaveGui(menu);
    if (!RestoreGui(menu, first.data(), first.size()) || SaveGui(menu) != first) {
        abort();
    }
    for (int i = 1; i <= 4; i++) {
        menu->Redraw(menu->GetTime() + 16 * i);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::Init();
    // No materials in this harness: background names stay names.
    declManager = nullptr;
    fileSystem = &menuFiles;
    vxLib::fileSystem = &menuFiles;
    uiManagerLocal.SetDrawContext(&nullDrawContext);
    menu = new vxUserInterfaceLocal();  // listed and kept by the manager
    menu->InitFromFile(MENU_PATH);
    menu->Activate(true, 0);
    for (int t = 0; t <= 400; t += 16) {
        menu->Redraw(t);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadVariables(data, size);

    vxUserInterfaceLocal gui;
    gui.SetSourceFile("guis/fuzz.gui");
    vxWindow win(&gui);
    AddRegisters(win);
    vxFile_Memory in("fuzz", reinterpret_cast<const char*>(data), static_cast<int>(size));
    bool taken = win.GetRegisterList().ReadFromSaveGame(&in, gui.GetSourceFile());
    win.UpdateRegisters(-1, true);
    if (taken) {
        // What was taken saves, restores and saves again to the same bytes.
        std::vector<char> first = Save(win.GetRegisterList());
        vxFile_Memory back("back", static_cast<const char*>(first.data()), static_cast<int>(first.size()));
        if (!win.GetRegisterList().ReadFromSaveGame(&back, gui.GetSourceFile()) ||
            Save(win.GetRegisterList()) != first) {
            abort();
        }
    }
    RestoreMenu(data, size);
    testCommon.Reset();
    return 0;
}
