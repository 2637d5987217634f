// A 500-window menu with 50 running transitions written to a memory file and read back into the
// same tree: the cost of one GUI's save-game record both ways.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/lib/Lib.h"
#include "core/math/Matrix.h"
#include "core/text/Parser.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "session/Session.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/NullDrawContext.h"
#include "tests/support/SessionDouble.h"
#include "ui/DeviceContext.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"

namespace {

// Buttons with scripts (full windows) and labels (simple windows), half and half.
std::string Menu(int windows) {
    std::string text = "windowDef Desktop {\n\trect 0, 0, 640, 480\n\tmenugui 1\n";
    for (int i = 0; i < windows; i++) {
        const std::string n = std::to_string(i);
        text += "\twindowDef W" + n + " {\n\t\trect " + std::to_string(i % 20 * 30) + ", " +
                std::to_string(i / 20 * 18) + ", 28, 16\n\t\ttext \"Item " + n + "\"\n\t\tbackcolor 0, 0, 0, 0.5\n";
        if (i % 2 == 0) {
            text += "\t\tonAction { set \"cmd\" \"pick " + n + "\" }\n";
            text += "\t\tonTime 100 { transition \"forecolor\" \"1 1 1 1\" \"1 0.5 0 1\" \"200\" }\n";
        }
        text += "\t}\n";
    }
    return text + "}\n";
}

// What a GUI's restore runs under, for one benchmark: a session loading a save game of this
// version (the version decides what the record holds), and the GUI's source in a file system of
// its own, which a restore that does not fit reads again.
class vxGuiRestoreGlobals {
public:
    explicit vxGuiRestoreGlobals(const std::string& text)
        : savedFiles(fileSystem), savedLibFiles(vxLib::fileSystem), savedSession(session) {
        files.files["guis/bench.gui"] = text;
        fileSystem = &files;
        vxLib::fileSystem = &files;
        session = &loading;
    }
    ~vxGuiRestoreGlobals() {
        fileSystem = savedFiles;
        vxLib::fileSystem = savedLibFiles;
        session = savedSession;
    }
    vxGuiRestoreGlobals(const vxGuiRestoreGlobals&) = delete;
    vxGuiRestoreGlobals& operator=(const vxGuiRestoreGlobals&) = delete;

private:
    vxMemoryFiles files;
    vxSessionDouble loading;
    vxFileSystem* savedFiles;
    vxLibFileSystem* savedLibFiles;
    vxSession* savedSession;
};

void BM_GuiSaveRestore_ours(benchmark::State& state) {
    const std::string text = Menu(500);
    const vxGuiRestoreGlobals globals(text);
    vxNullDrawContext dc;
    vxUserInterfaceLocal gui;
    gui.SetSourceFile("guis/bench.gui");
    gui.SetDesktop(new vxWindow(&gui));
    vxParser src(text.c_str(), static_cast<int>(text.size()), "guis/bench.gui", 0x180C);
    vxToken token;
    while (src.ReadToken(&token)) {
        if (vxStr::CompareNoCase(token.c_str(), "windowDef") == 0) {
            gui.GetDesktop()->SetDrawContext(&dc);
            gui.GetDesktop()->Parse(&src, true);
            gui.GetDesktop()->SetFlags(WIN_DESKTOP);
            gui.GetDesktop()->ResolveScriptParameters();
        }
    }
    vxWindow* desk = gui.GetDesktop();
    gui.SetTime(0);
    for (int i = 0; i < 50; i++) {
        vxWindow* w = desk->GetChild(i);
        w->AddTransition(&w->backColor, vxVec4(0, 0, 0, 1), vxVec4(1, 1, 1, 1), 100000, 0.2f, 0.2f);
        w->StartTransition();
    }
    // A buffer of its own, as a save file would be: the memory file's growth is not measured.
    std::vector<char> buffer(1 << 20);
    int bytes = 0;
    for (auto _ : state) {
        vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
        gui.WriteToSaveGame(&out);
        bytes = out.Length();
        vxFile_Memory in("save", static_cast<const char*>(buffer.data()), bytes);
        if (!gui.ReadFromSaveGame(&in)) {
            state.SkipWithError("the save did not restore");
            return;
        }
    }
    state.counters["bytes"] = bytes;
    state.counters["transitions"] = desk->NumTransitions();
}
BENCHMARK(BM_GuiSaveRestore_ours)->Unit(benchmark::kMicrosecond);

}  // namespace
