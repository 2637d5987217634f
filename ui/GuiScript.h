// GUI scripts: one command of the fixed command table with its text parameters, or an "if"
// on an expression register with its branches; and a list of them, owned by a window's event
// slot, timeline event or named event. Parsed from the window file, fixed up once the whole
// GUI is read, run on a window.
#ifndef VX_UI_GUISCRIPT_H
#define VX_UI_GUISCRIPT_H

#include "core/lib/List.h"

class vxFile;
class vxParser;
class vxSoundWorld;
class vxWinVar;
class vxWindow;
class vxGuiScriptList;

// One parameter; a parameter resolved to a window's variable is not owned by the script.
struct vxGuiScriptParm {
    vxWinVar* var = nullptr;
    bool owned = true;
};

typedef void (*vxGuiScriptHandler)(vxWindow* window, vxList<vxGuiScriptParm>* parms);

struct vxGuiScriptCommand {
    const char* name;
    vxGuiScriptHandler handler;
    int minParms;
    int maxParms;
};

class vxGuiScript {
public:
    vxGuiScript() : parms(2) {}
    ~vxGuiScript();
    vxGuiScript(const vxGuiScript&) = delete;
    vxGuiScript& operator=(const vxGuiScript&) = delete;

    // Reads one command up to ";" or "}"; false only at the end of the text.
    bool Parse(vxParser* src);
    void Execute(vxWindow* win);
    void FixupParms(vxWindow* win);

    // Memory of the parameters, for the window's estimate.
    int ParmsSize() const;
    // Save form: the branches' statements, the condition register, the owned parameters; no
    // counts, so reading relies on the statements parsed from the same file.
    void WriteToSaveGame(vxFile* file) const;
    // False at the first value the stream cannot give or that is out of range.
    bool ReadFromSaveGame(vxFile* file);
    // The table row the command matched, null for an "if" or an unknown name.
    const vxGuiScriptCommand* Command() const { return command; }
    int NumParms() const { return parms.Num(); }
    vxWinVar* Parm(int index) const { return parms[index].var; }
    bool ParmOwned(int index) const { return parms[index].owned; }

    // The first table row named so, case ignored; null for none.
    static const vxGuiScriptCommand* FindCommand(const char* name);
    // The ten commands, in the order names are searched.
    static const vxGuiScriptCommand COMMANDS[];
    static const int NUM_COMMANDS;
    // The world "localSound" plays in; set by the session, none until then.
    static vxSoundWorld* localSoundWorld;

    int conditionReg = -1;
    vxGuiScriptList* ifList = nullptr;    // owned
    vxGuiScriptList* elseList = nullptr;  // owned

private:
    void ReplaceParm(int index, vxWinVar* var, bool owned);
    void FixupSet(vxWindow* win);
    void FixupTransition(vxWindow* win);

    const vxGuiScriptCommand* command = nullptr;
    vxList<vxGuiScriptParm> parms;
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

    void Execute(vxWindow* win);
    void ResolveParameters(vxWindow* win);
    // Each statement's save form in order, without a count.
    void WriteToSaveGame(vxFile* file) const;
    bool ReadFromSaveGame(vxFile* file);

private:
    vxList<vxGuiScript*> list;  // owned
};

#endif
