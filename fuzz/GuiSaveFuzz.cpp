// libFuzzer target for the window layer's save records: the register list of a window and the
// records of every variable kind, read from the input. A damaged record must be refused; a
// record that is taken must evaluate within the register file and save back to the bytes it
// was read from. Anything else (a crash, a leak, undefined behaviour) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/lib/Lib.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "tests/support/TestCommon.h"
#include "ui/UserInterfaceLocal.h"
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::Init();
    // No materials in this harness: background names stay names.
    declManager = nullptr;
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
    testCommon.Reset();
    return 0;
}
