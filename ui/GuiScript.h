// GUI script records as the window layer holds them: a script with its parameter variables and
// its "if" branches, and a list of scripts owned by a window's event slot, timeline event or
// named event. Parsing and running them belong to the GUI script layer.
#ifndef VX_UI_GUISCRIPT_H
#define VX_UI_GUISCRIPT_H

#include "core/lib/List.h"

class vxWinVar;
class vxGuiScriptList;

class vxGuiScript {
public:
    vxGuiScript() = default;
    ~vxGuiScript();
    vxGuiScript(const vxGuiScript&) = delete;
    vxGuiScript& operator=(const vxGuiScript&) = delete;

    // Memory of the parameters, for the window's estimate.
    int ParmsSize() const;

    int conditionReg = -1;
    vxGuiScriptList* ifList = nullptr;    // owned
    vxGuiScriptList* elseList = nullptr;  // owned
    vxList<vxWinVar*> parms;              // owned
};

class vxGuiScriptList {
public:
    explicit vxGuiScriptList(int granularity = 4) : list(granularity) {}
    ~vxGuiScriptList();
    vxGuiScriptList(const vxGuiScriptList&) = delete;
    vxGuiScriptList& operator=(const vxGuiScriptList&) = delete;

    void Append(vxGuiScript* script) { list.Append(script); }
    int Num() const { return list.Num(); }
    vxGuiScript* operator[](int index) const { return list[index]; }

private:
    vxList<vxGuiScript*> list;  // owned
};

#endif
