// vxWindow: a node of a GUI's window tree, with its built-in variables, flags, event scripts,
// children and draw list, registers and expression operations. Every window kind derives from
// it and replaces some of its virtual operations.
#ifndef VX_UI_WINDOW_H
#define VX_UI_WINDOW_H

#include <cstdint>

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Vector.h"
#include "ui/Rectangle.h"
#include "ui/RegExp.h"
#include "ui/Transition.h"
#include "ui/WinVar.h"

class vxDemoFile;
class vxFile;
class vxGuiDrawContext;
class vxGuiScriptList;
class vxMaterial;
class vxParser;
class vxToken;
class vxSimpleWindow;
class vxUserInterfaceLocal;
class vxWindow;
struct sysEvent_t;

enum vxWindowFlags : uint32_t {
    WIN_BORDER = 0x00000004,   // bordered
    WIN_FOCUS = 0x00000020,    // hasFocus
    WIN_CAPTURE = 0x00000040,  // hasCapture
    WIN_MODAL = 0x00000200,
    WIN_INTRANSITION = 0x00000400,
    WIN_CANFOCUS = 0x00000800,
    WIN_SELECTED = 0x00001000,     // editSelected
    WIN_HOLDCAPTURE = 0x00004000,  // captureOnClick
    WIN_NOWRAP = 0x00008000,
    WIN_NOCLIP = 0x00010000,
    WIN_INVERTRECT = 0x00020000,
    WIN_NATURALMAT = 0x00040000,  // naturalmatscale
    WIN_NOCURSOR = 0x00080000,
    WIN_MENUGUI = 0x00100000,
    WIN_SHOWCOORDS = 0x00400000,
    WIN_SHOWTIME = 0x00800000,
    WIN_WANT_ENTER = 0x01000000,
    WIN_DESKTOP = 0x10000000,
    WIN_SCALETO43 = 0x20000000
};

// Event-script slots.
enum {
    ON_MOUSEENTER = 0,
    ON_MOUSEEXIT,
    ON_ACTION,
    ON_ACTIVATE,
    ON_DEACTIVATE,
    ON_ESC,
    ON_FRAME,  // "onEvent"
    ON_TRIGGER,
    ON_ACTIONRELEASE,
    ON_ENTER,
    ON_ENTERRELEASE,
    SCRIPT_COUNT
};

// One drawing-order entry: a full child or the simple window made from one.
struct vxWindowDrawEntry {
    vxWindow* win = nullptr;
    vxSimpleWindow* simp = nullptr;  // owned
};

struct vxWindowTimeEvent {
    ~vxWindowTimeEvent();
    int time = 0;
    vxGuiScriptList* event = nullptr;  // owned
    bool pending = true;
};

struct vxWindowNamedEvent {
    ~vxWindowNamedEvent();
    vxStr name;
    vxGuiScriptList* event = nullptr;  // owned
};

enum vxWindowOpType {
    EXPR_ADD = 0,
    EXPR_SUBTRACT,
    EXPR_MULTIPLY,
    EXPR_DIVIDE,
    EXPR_MODULO,
    EXPR_TABLE,
    EXPR_GREATER,
    EXPR_GREATER_EQUAL,
    EXPR_LESS,
    EXPR_LESS_EQUAL,
    EXPR_EQUAL,
    EXPR_NOT_EQUAL,
    EXPR_AND,
    EXPR_OR,
    EXPR_VECTOR_VAR,
    EXPR_STRING_VAR,
    EXPR_FLOAT_VAR,
    EXPR_INT_VAR,
    EXPR_BOOL_VAR,
    EXPR_CONDITIONAL
};

// One three-address operation. `a` is host-sized: the variable operations keep a pointer there.
struct vxWindowExpressionOp {
    int opType = 0;
    intptr_t a = 0;  // register, table index, vxWinVar*, or (b == -2) an owned name copy
    int b = 0;       // -2: name not yet resolved; -1: no component
    int c = 0;
    int d = 0;

    vxWinVar* Var() const { return reinterpret_cast<vxWinVar*>(a); }
    char* PendingName() const { return reinterpret_cast<char*>(a); }
};

class vxWindow;
class vxDict;

// Makes a window of one kind for a kind keyword of a definition body.
typedef vxWindow* (*vxWindowKindConstructor)(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui);

class vxWindow {
public:
    // How deep windows, and script blocks inside one event, may nest in a definition.
    static constexpr int MAX_PARSE_DEPTH = 64;
    static constexpr int MAX_EXPRESSION_OPS = 4096;
    static constexpr int MAX_EXPRESSION_REGISTERS = 4096;
    // How deep "(", "[" and "?" may nest in one expression.
    static constexpr int MAX_EXPRESSION_DEPTH = 64;
    static constexpr int TIME_REGISTER_PLACEHOLDER = -9999999;

    vxWindow(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui);
    explicit vxWindow(vxUserInterfaceLocal* gui);
    vxWindow(const vxWindow&) = delete;
    vxWindow& operator=(const vxWindow&) = delete;

    // ---- virtual operations, in the order every kind relies on ----
    virtual ~vxWindow();
    virtual int Allocated();
    // Built-in and defined variables by name; with fixup also "window::variable" paths, and the
    // register of the name stops driving the variable.
    virtual vxWinVar* GetWinVarByName(const char* varName, bool fixup = false, vxWindowDrawEntry** owner = nullptr);
    virtual bool Parse(vxParser* src, bool rebuild = true);
    virtual const char* HandleEvent(const sysEvent_t* event, bool* updateVisuals);
    virtual void Redraw(float x, float y);
    virtual void RecurseA(int value, bool flag);
    virtual void RecurseB(int value, bool flag);
    virtual void PostParse() {}
    virtual void Activate(bool activate, vxStr& act);
    virtual void Trigger();
    virtual void FocusGained() {}
    virtual void FocusLost() {}
    virtual void CaptureGained() {}
    virtual void LoseCapture() { flags &= ~WIN_CAPTURE; }
    virtual void EmptyHookA() {}
    virtual void EmptyHookB() {}
    virtual void Draw(int time, float x, float y);
    virtual void MouseExit();
    virtual void MouseEnter();
    virtual void DrawBackground(const vxRectangle& drawRect);
    virtual const char* HandleMouseMove(float dx, float dy);
    virtual void SetBuddy(vxWindow*) {}
    virtual void BuddyChanged(vxWindow*) {}
    virtual void StateChanged(bool redraw);
    virtual vxWindow* ReadFromDemoFile(vxDemoFile*) { return this; }
    virtual vxWindow* WriteToDemoFile(vxDemoFile*) { return this; }
    virtual void WriteToSaveGame(vxFile* file);
    // Reads over the tree parsed from the same file; false, with a warning naming the GUI, at
    // the first value that cannot belong to it.
    virtual bool ReadFromSaveGame(vxFile* file);
    virtual void EmptyHookC() {}
    virtual void EmptyHookD() {}
    virtual void RunNamedEvent(const char* eventName);
    virtual bool ParseWindowKey(const char* key, vxParser* src);

    // ---- save games ----
    static void WriteSaveGameString(const char* str, vxFile* file);
    // False for a negative length or one past the bytes left.
    static bool ReadSaveGameString(vxStr& str, vxFile* file);
    void WriteSaveGameTransition(const vxTransitionData& trans, vxFile* file);
    bool ReadSaveGameTransition(vxTransitionData& trans, vxFile* file);
    // Re-links restored transitions of the tree to their targets, once the whole tree is read.
    void FixupTransitions();
    // A full window's variable for a transition save-game code; null for other codes.
    vxWinVar* VariableForCode(int code);

    // ---- definition parsing ----
    // Fills the constructor slot of a kind keyword ("editDef", ...); false for a keyword that
    // names no kind. A keyword without a constructor reads its body into a plain window.
    static bool SetKindConstructor(const char* keyword, vxWindowKindConstructor make);
    bool ParseString(vxParser* src, vxStr& out);
    void ParseVec4(vxParser* src, vxVec4& out);
    bool ParseVariableKey(const char* key, vxParser* src);
    bool ParseEventScriptKey(const char* key, vxParser* src);
    bool ParseScript(vxParser* src, vxGuiScriptList& list, int* timeParm = nullptr, bool elseBlock = false);
    void PrepareForParse(const char* newName);
    void ResolveScriptParameters();
    bool InitFromDict(const vxDict* dict);
    void FinishSetup();

    // ---- layout and drawing ----
    void LayoutRects(float xOffset, float yOffset);
    void LayoutTree(float x, float y);
    void ApplyTransform(float x, float y);
    void DrawFrame(const vxRectangle& r);
    void DrawDebugInfo();
    void SetRectAndLayout(float x, float y, float w, float h);
    // Rotation and shear about a pivot into the context, only when they change anything.
    static void SetTransform(vxGuiDrawContext* dc, const vxVec3& pivot, float angle, const vxVec2& shearXY);
    // The per-frame work of the window and its subtree.
    bool RunFrame(int time);

    // ---- what the script commands call ----
    // Gives w the desktop's focus; returns the previous holder (null when w cannot focus).
    vxWindow* SetFocusChild(vxWindow* w);
    // Gives w the capture; returns the child of this window that held it before.
    vxWindow* SetCaptureChild(vxWindow* w);
    // Moves a modal child to the end of the children, so it is offered input first.
    void RaiseChild(vxWindow* w);
    void ResetTime(int t);
    void ResetCinematics();
    bool RunScriptList(vxGuiScriptList* list);
    bool RunScript(unsigned int slot);
    void AddTransition(vxWinVar* target, const vxVec4& from, const vxVec4& to, int time, float accel, float decel);
    void StartTransition() { flags |= WIN_INTRANSITION; }
    // Moves every transition to the GUI time; clears them once all have reached their end.
    void Transition();
    void RunTimelineEvents();
    void RunTimelineIfActive();
    bool RunFrameIfDue(int time);

    // ---- construction and clean-up ----
    void ResetDefaults();
    // Frees what the definition built; running transitions and the register file stay.
    void ClearContents();

    // ---- tree, flags and small operations ----
    void SetParent(vxWindow* w) { parent = w; }
    vxWindow* GetParent() const { return parent; }
    uint32_t GetFlags() const { return flags; }
    void SetFlags(uint32_t f) { flags |= f; }
    void ClearFlags(uint32_t f) { flags &= ~f; }
    vxWindow* GetFocusChild() const { return (flags & WIN_DESKTOP) ? focusChild : nullptr; }
    vxWindow* GetCaptureChild() const { return (flags & WIN_DESKTOP) ? captureChild : nullptr; }
    void SetDrawContext(vxGuiDrawContext* context);
    vxGuiDrawContext* GetDrawContext() const { return dc; }
    vxUserInterfaceLocal* GetGui() const { return gui; }
    const char* GetGuiSourceFile() const;
    const char* GetName() const { return name.c_str(); }
    void SetName(const char* newName) { name = newName; }
    const char* GetComment() const { return comment.c_str(); }
    void AddBoundVariable(vxWinVar* var);
    void RefreshBoundVariables();
    void AppendCommand(const char* cmd);
    // Appends without a separator.
    void AppendCommandText(const char* text) { commandText += text; }
    void ClearCommandText() { commandText = ""; }
    const vxStr& GetCommandText() const { return commandText; }
    void SelectFont();
    float FontLineHeight();
    float FontCharWidth();
    bool ContainsPoint(float x, float y) const;
    bool RectContainsPoint(const vxRectangle& r, float x, float y) const;
    void DisableRegister(const char* regName);
    void MoveTo(float x, float y);
    vxWindowDrawEntry* SearchChildByName(const char* childName);
    int GetBuiltinVariableCode(const vxWinVar* var, vxWindowDrawEntry* owner);
    int GetVariableCode(const vxWinVar* var, vxWindowDrawEntry* owner);
    void SaveExpressionParseState();
    void RestoreExpressionParseState();
    void LoadBackground();
    int TreeSize(vxWindow* win);

    // ---- tree queries ----
    vxWindowDrawEntry* FindChildByName(const char* childName);
    vxSimpleWindow* FindSimpleChildByName(const char* childName);
    void AppendChild(vxWindow* child);
    bool InsertChild(vxWindow* child, vxWindow* before);
    void RemoveChild(vxWindow* child);
    int DrawEntryCount() const { return drawList.Num(); }
    vxWindow* DrawEntryWindow(int index) const { return drawList[index].win; }
    vxSimpleWindow* DrawEntrySimple(int index) const { return drawList[index].simp; }
    int DrawEntryIndex(const vxWindow* child) const;
    // Appends a draw entry holding a simple window, which the list then owns.
    void AppendSimpleChild(vxSimpleWindow* simp);
    bool QualifiesAsSimple() const;
    bool HasBoundVariablesBelow() const;
    bool HasActionScripts() const;
    void SetChildVariableValue(const char* windowName, const char* varName, const char* value);
    vxWindow* NextWindowUnderPoint(float x, float y, vxWindow* passOver);
    void ScreenToClient(float* point) const;
    void ClientToScreen(float* point) const;
    int NumChildren() const { return children.Num(); }
    vxWindow* GetChild(int index) const { return children[index]; }
    int GetChildIndex() const { return childIndex; }

    // ---- expressions ----
    int expressionConstant(float value);
    int expressionTemporary();
    vxWindowExpressionOp* expressionOp();
    int EmitOp(intptr_t a, int b, vxWindowOpType opType, vxWindowExpressionOp** opp = nullptr);
    int ParseExpression(vxParser* src, vxWinVar* var = nullptr);
    int ParseBracedExpression(vxParser* src);
    int ParseExpressionLevel(vxParser* src, int priority, vxWinVar* var, int component);
    int ParseExpressionTerm(vxParser* src, vxWinVar* var, int component);
    void EvaluateRegisters(float* registers);
    float UpdateRegisters(int regNum, bool force);
    // The expression part of the fix-up after the whole GUI is parsed: pending names resolved.
    void ResolveExpressionNames();
    int NumOps() const { return ops.Num(); }
    const vxWindowExpressionOp& GetOp(int index) const { return ops[index]; }
    int NumExpressionRegisters() const { return expressionRegisters.Num(); }
    float GetExpressionRegister(int index) const { return expressionRegisters[index]; }
    vxRegisterList& GetRegisterList() { return registerList; }
    void SetEventScript(int slot, vxGuiScriptList* list);
    vxGuiScriptList* GetEventScript(int slot) const { return eventScripts[slot]; }
    void AddTimeEvent(vxWindowTimeEvent* ev) { timeEvents.Append(ev); }
    void AddNamedEvent(vxWindowNamedEvent* ev) { namedEvents.Append(ev); }
    void AddDefinedVariable(vxWinVar* var) { definedVariables.Append(var); }
    void AddTransition(const vxTransitionData& t) { transitions.Append(t); }
    // This window's transitions and those of every window below it.
    int NumTransitions() const;
    int NumOwnTransitions() const { return transitions.Num(); }
    int NumDefinedVariables() const { return definedVariables.Num(); }
    vxWinVar* GetDefinedVariable(int index) const { return definedVariables[index]; }
    int NumTimeEvents() const { return timeEvents.Num(); }
    const vxWindowTimeEvent* GetTimeEvent(int index) const { return timeEvents[index]; }
    int NumNamedEvents() const { return namedEvents.Num(); }
    const vxWindowNamedEvent* GetNamedEvent(int index) const { return namedEvents[index]; }
    const vxTransitionData& GetTransition(int index) const { return transitions[index]; }
    int NumBoundVariables() const { return boundVariables.Num(); }

    // The process-wide evaluation state: the shared register file, the temporary flags and the
    // window last evaluated into the file.
    static float* SharedRegisters();
    static bool* TemporaryFlags();
    static const vxWindow* LastEvaluated();
    static void ResetExpressionState();

    // Window state read by layout, drawing, input and the tests.
    float screenX = 0.0f;
    float screenY = 0.0f;
    vxRectangle drawRect;
    vxRectangle clientRect;
    vxRectangle textRect;
    vxVec2 origin = vxVec2(0.0f, 0.0f);
    int timelineStart = -1;
    int lastRunTime = 0;
    float forceAspectWidth = 640.0f;
    float forceAspectHeight = 480.0f;
    float matScalex = 1.0f;
    float matScaley = 1.0f;
    float borderSize = 0.0f;
    float textAlignx = 0.0f;
    float textAligny = 0.0f;
    vxVec2 shear = vxVec2(0.0f, 0.0f);
    signed char textShadow = 0;
    unsigned char fontNum = 0;
    unsigned char cursorKind = 0;
    signed char textAlign = 0;
    bool hovered = false;

    vxWinBool noTime;
    vxWinBool visible;
    vxWinBool noEvents;
    vxWinRectangle rect;
    vxWinVec4 backColor;
    vxWinVec4 matColor;
    vxWinVec4 foreColor;
    vxWinVec4 hoverColor;
    vxWinVec4 borderColor;
    vxWinFloat textScale;
    vxWinFloat rotate;
    vxWinStr text;
    vxWinBackground backGroundName;
    vxWinBool hideCursor;

    const vxMaterial* background = nullptr;
    vxWindow* focusChild = nullptr;
    vxWindow* captureChild = nullptr;
    vxWindow* hoverChild = nullptr;

protected:
    void CommonInit();
    // The draw entry for this window in its parent (the parent itself when the names match).
    vxWindowDrawEntry* OwnerEntryInParent();
    float EvaluateOp(const vxWindowExpressionOp& op, const float* registers) const;
    void FreePendingNames();
    // The end of a body: registers evaluated once, setup finished, the kind's post-parse.
    void FinishParse();
    void ParseChildWindow(vxParser* src, bool animation, bool rebuild);
    void ParseKindChild(vxParser* src, const char* keyword, bool rebuild);
    // Appends a parsed plain child, or the simple window made from it.
    void AdoptParsedChild(vxWindow* child);
    // The name index of a tree being read follows the draw lists: an entry placed, this
    // window's tree as it stands when the reading starts, a recorded window removed or deleted.
    void IndexDrawEntry(int drawIndex);
    void IndexDrawTree();
    void LeaveNameIndex();
    // The first entry of that name below this window in draw-list order, depth first.
    vxWindowDrawEntry* WalkChildByName(const char* childName);
    vxWindowDrawEntry* EntryAt(vxWindow* win, vxSimpleWindow* simp, int drawIndex);
    void DefineVariable(vxParser* src, bool vec4);
    // Input by event kind; null sends the event on to the common exit, any other text is the
    // result as it stands.
    const char* HandleMouse1(const sysEvent_t* event, bool* updateVisuals);
    const char* HandleMouse2(const sysEvent_t* event, bool* updateVisuals);
    const char* HandleMouse3(const sysEvent_t* event);
    const char* HandleKey(const sysEvent_t* event, bool* updateVisuals);
    bool ReleaseDesktopCapture(bool down);
    void MoveFocusOnTab();
    bool ParseScriptStatement(vxParser* src, vxGuiScriptList& list, const vxToken& first, bool* endBlock);
    vxWindow* SaveGameDesktop();
    bool ReadWindowFields(vxFile* file);
    bool ReadWindowVariables(vxFile* file);
    bool ReadWindowScripts(vxFile* file);
    // Warns, drops the tree's restored transitions that were not linked yet, and returns false.
    bool SaveGameError(const char* what);
    void DiscardRestoredTransitions();

    vxStr commandText;
    int childIndex = 0;
    uint32_t flags = 0;
    vxStr name;
    vxStr comment;
    vxList<vxWinVar*> definedVariables;  // owned
    vxList<vxWinVar*> boundVariables;    // not owned
    vxWindow* parent = nullptr;
    vxList<vxWindow*> children;  // owned
    vxList<vxWindowDrawEntry> drawList;
    // Recorded in the name index of a parse, as an entry or as the owner of entries.
    bool inNameIndex = false;
    vxGuiDrawContext* dc = nullptr;
    vxUserInterfaceLocal* gui = nullptr;
    vxGuiScriptList* eventScripts[SCRIPT_COUNT];  // owned
    bool* savedTempFlags = nullptr;               // owned while set
    vxList<vxWindowTimeEvent*> timeEvents;        // owned
    vxList<vxTransitionData> transitions;
    vxList<vxWindowExpressionOp> ops;
    vxList<float> expressionRegisters;
    vxList<vxWindowNamedEvent*> namedEvents;  // owned
    vxRegisterList registerList;
    // Nesting of "(", "[" and "?" in the expression being parsed.
    int expressionDepth = 0;
    // A division by zero is warned once per window: its expressions run every frame.
    mutable bool divideByZeroWarned = false;
    // Set between reading the transitions of a save game and linking them: their targets are
    // then owned names.
    bool restoringTransitions = false;
};

#endif
