// Widget tests: a GUI parsed from a file under tests/data/guis with a context that records
// every DrawText call, and small event helpers.
#ifndef VX_TESTS_UI_WIDGETTESTSUPPORT_H
#define VX_TESTS_UI_WIDGETTESTSUPPORT_H

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Sys.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/WindowDump.h"
#include "ui/BindWindow.h"
#include "ui/ChoiceWindow.h"
#include "ui/FieldWindow.h"

// Parses a widget GUI, sends it single key or character events and keeps the texts it draws. The
// recording context adds one vxDrawnText for each DrawText call, and the fixture owns such a
// context and parses against it. Loading comes first, because Widget looks names up in the parsed
// tree.
struct vxDrawnText {
    std::string text;
    vxVec4 color;
    vxRectangle rect;
    int cursor;
    bool calcOnly;
};

class vxTextRecordingContext : public vxRecordingDrawContext {
public:
    std::vector<vxDrawnText> drawn;
    int DrawText(const char* text, float, int, const vxVec4& color, const vxRectangle& r, bool, int cursor,
                 bool calcOnly, vxList<int>*, int) override {
        // Calls that only measure are kept too, marked by calcOnly.
        drawn.push_back({text ? text : "", color, r, cursor, calcOnly});
        return 0;
    }
};

class vxWidgetTest : public vxGuiTest {
protected:
    // Parses tests/data/guis/<file> as the GUI's source "guis/<file>".
    void Load(const char* file) {
        std::ifstream in(std::string(VX_TEST_DATA) + "/guis/" + file);
        std::stringstream text;
        text << in.rdbuf();
        ASSERT_FALSE(text.str().empty()) << file;
        const std::string source = std::string("guis/") + file;
        gui.SetSourceFile(source.c_str());
        ASSERT_TRUE(ParseGuiText(gui, &dc, text.str(), source.c_str()));
    }
    void LoadText(const std::string& text, const char* source = "guis/inline.gui") {
        gui.SetSourceFile(source);
        // The parse result is not checked, so text with errors does not fail the test by itself.
        ParseGuiText(gui, &dc, text, source);
    }
    template <class T>
    T* Widget(const char* name) {
        vxWindowDrawEntry* e = desktop->FindChildByName(name);
        // The cast is unchecked, so T must be the window's real class. A simple window gives null,
        // like an unknown name.
        return e ? static_cast<T*>(e->win) : nullptr;
    }
    static std::string Key(vxWindow* w, int key, bool down) {
        // Without this, a command left by an earlier event could pass as the answer to this one.
        w->ClearCommandText();
        sysEvent_t ev = {SYSEV_KEY, key, down ? 1 : 0, 0, nullptr};
        const char* r = w->HandleEvent(&ev, nullptr);
        return r ? r : "";
    }
    static std::string Char(vxWindow* w, int c) {
        w->ClearCommandText();
        sysEvent_t ev = {SYSEV_CHAR, c, 0, 0, nullptr};
        const char* r = w->HandleEvent(&ev, nullptr);
        return r ? r : "";
    }
    // The last text drawn by a window's Draw.
    std::string DrawnBy(vxWindow* w) {
        dc.drawn.clear();
        w->Draw(0, 0, 0);
        return dc.drawn.empty() ? "<nothing>" : dc.drawn.back().text;
    }

    vxTextRecordingContext dc;
};

#endif
