// Reading a window from a ".gui" definition: the body with its children, event scripts,
// named and timeline events, variable declarations, built-in keys and register keys; the
// fix-up after the whole GUI is read; settings from a dictionary.
#include <cstdlib>
#include <cstring>

#include "core/lib/Dict.h"
#include "core/text/Parser.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "ui/BindWindow.h"
#include "ui/ChoiceWindow.h"
#include "ui/DeviceContext.h"
#include "ui/EditWindow.h"
#include "ui/FieldWindow.h"
#include "ui/GuiScript.h"
#include "ui/ListWindow.h"
#include "ui/SimpleWindow.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"
#include "ui/WindowNameIndex.h"

// 1 outlines every window, 2 writes its text and rectangles.
vxCVar gui_debug("gui_debug", "0", CVF_INTEGER | CVF_GUI, "", 0.0f, 2.0f);
// While set, the input code lets a press on a child's border capture that child and lets K_MOUSE3
// toggle WIN_SELECTED.
vxCVar gui_edit("gui_edit", "0", CVF_BOOL | CVF_GUI, "");

namespace {

// The kind keywords and the constructors the kinds fill in as they are built.
struct KindSlot {
    const char* keyword;
    // Null means the kind has no constructor: ParseKindChild then warns and reads the body as a
    // plain window.
    vxWindowKindConstructor make;
};

// Not const, because SetKindConstructor replaces entries at run time. Keywords are matched with
// their case.
KindSlot kindSlots[] = {
    {"editDef", vxEditWindow::Make},
    {"choiceDef", vxChoiceWindow::Make},
    {"sliderDef", nullptr},
    {"markerDef", nullptr},
    {"bindDef", vxBindWindow::Make},
    {"listDef", vxListWindow::Make},
    {"fieldDef", vxFieldWindow::Make},
    {"renderDef", nullptr},
    {"gameZVKDef", nullptr},
    {"gamePlomShootDef", nullptr},
    {"gameZorBrikDef", nullptr},
};

// The body loop uses the null result as its test for "not a kind keyword"; otherwise the pointer
// leads into the table itself, so writing through it changes the kind.
KindSlot* FindKindSlot(const char* keyword) {
    for (KindSlot& slot : kindSlots) {
        if (strcmp(slot.keyword, keyword) == 0) {
            return &slot;
        }
    }
    return nullptr;
}

// ParseEventScriptKey uses the position of a name here as the index into eventScripts, so the
// order must stay that of the ON_ constants.
const char* const scriptNames[SCRIPT_COUNT] = {"onMouseEnter",    "onMouseExit", "onAction",      "onActivate",
                                               "onDeactivate",    "onESC",       "onEvent",       "onTrigger",
                                               "onActionRelease", "onEnter",     "onEnterRelease"};

// These keys take a register, read by the kind given here, instead of a single literal token. An
// entry has effect only on a window where GetWinVarByName finds a variable of that name.
const struct {
    const char* key;
    int kind;
} registerKeys[] = {
    {"forecolor", RK_VEC4},   {"hovercolor", RK_VEC4},   {"backcolor", RK_VEC4},   {"bordercolor", RK_VEC4},
    {"rect", RK_RECT},        {"matcolor", RK_VEC4},     {"scale", RK_VEC2},       {"translate", RK_VEC2},
    {"rotate", RK_FLOAT},     {"textscale", RK_FLOAT},   {"visible", RK_BOOL},     {"noevents", RK_BOOL},
    {"text", RK_STRING},      {"background", RK_STRING}, {"runscript", RK_STRING}, {"varbackground", RK_STRING},
    {"cvar", RK_STRING},      {"choices", RK_STRING},    {"choiceVar", RK_STRING}, {"bind", RK_STRING},
    {"modelRotate", RK_VEC4}, {"modelOrigin", RK_VEC4},  {"lightOrigin", RK_VEC4}, {"lightColor", RK_VEC4},
    {"viewOffset", RK_VEC4},  {"hideCursor", RK_BOOL},
};

// Flag keys: a true value sets the bit, a false one leaves it.
const struct {
    const char* key;
    uint32_t flag;
} flagKeys[] = {
    {"showtime", WIN_SHOWTIME}, {"showcoords", WIN_SHOWCOORDS}, {"scaleto43", WIN_SCALETO43},
    {"nowrap", WIN_NOWRAP},     {"wantenter", WIN_WANT_ENTER},  {"naturalmatscale", WIN_NATURALMAT},
    {"noclip", WIN_NOCLIP},     {"nocursor", WIN_NOCURSOR},     {"menugui", WIN_MENUGUI},
    {"modal", WIN_MODAL},       {"invertrect", WIN_INVERTRECT},
};

// Nesting of window bodies and script blocks across the recursive readers.
int windowParseDepth = 0;
int scriptParseDepth = 0;

bool IsToken(const vxToken& token, const char* text) { return strcmp(token.c_str(), text) == 0; }

// The name index of the GUI whose tree is being read; the outermost parse or resolution owns it.
thread_local vxWindowNameIndex* readNames = nullptr;

// Gives the outermost reading of a GUI's tree (its parse, then the resolution of its scripts'
// names) a name index; nested readings of the same GUI's windows share it.
class vxReadNamesScope {
public:
    // A reading of another GUI that starts inside this one gets its own index, and the outer index
    // returns when it ends. readNames points into this object, so it must live on the stack of the
    // reading it serves.
    explicit vxReadNamesScope(const vxUserInterfaceLocal* gui) : own(gui), outer(readNames) {
        owning = !outer || outer->Gui() != gui;
        if (owning) {
            readNames = &own;
        }
    }
    ~vxReadNamesScope() {
        if (owning) {
            readNames = outer;
        }
    }
    bool Owning() const { return owning; }

private:
    vxWindowNameIndex own;
    vxWindowNameIndex* outer;
    bool owning;
};

// Drops the braced body that follows (if any) when nesting is too deep to read it.
void SkipTooDeep(vxParser* src, const char* what) {
    src->Error("%s nested more than %d deep", what, vxWindow::MAX_PARSE_DEPTH);
    // The callers have already consumed the window's name, so the brace is the next token. Once it
    // is taken, the section is skipped as already opened.
    if (src->CheckTokenString("{")) {
        src->SkipBracedSection(false);
    }
}

}  // namespace

// Affects windows parsed afterwards. An unknown keyword changes nothing and returns false; a null
// make puts the kind back to being read as a plain window.
bool vxWindow::SetKindConstructor(const char* keyword, vxWindowKindConstructor make) {
    KindSlot* slot = FindKindSlot(keyword);
    if (!slot) {
        return false;
    }
    slot->make = make;
    return true;
}

// Flags set before Parse do not survive it, so anything that marks a window by its flags has to do
// so after the parse.
void vxWindow::PrepareForParse(const char* newName) {
    name = newName;
    forceAspectWidth = 640.0f;
    forceAspectHeight = 480.0f;
    matScalex = 1.0f;
    matScaley = 1.0f;
    noTime = false;
    visible = true;
    flags = 0;
}

// Reads the name, then the body up to its closing brace. With rebuild false an existing window is
// added to: its children and event scripts stay, while its time events, named events, transitions
// and flags start afresh.
bool vxWindow::Parse(vxParser* src, bool rebuild) {
    if (rebuild) {
        ClearContents();
    }
    vxReadNamesScope names(gui);
    // The tree may already hold windows when it is being added to. Without recording them first,
    // the index would report such a name as absent and a second window would be made.
    if (names.Owning()) {
        IndexDrawTree();
    }
    for (int i = 0; i < timeEvents.Num(); i++) {
        delete timeEvents[i];
    }
    timeEvents.Clear();
    transitions.Clear();
    for (int i = 0; i < namedEvents.Num(); i++) {
        delete namedEvents[i];
    }
    namedEvents.Clear();

    vxToken token;
    src->ExpectTokenType(TOKEN_NAME, 0, &token);
    PrepareForParse(token.c_str());
    src->ExpectTokenString("{");

    if (!src->ReadToken(&token)) {
        src->Error("Unexpected end of file");
        FinishParse();
        return false;
    }
    // The order of tests matters, since ParseVariableKey accepts whatever is left. The structural
    // keywords are compared with their case, script and window keys without it, so "WindowDef"
    // ends up as a variable.
    while (!IsToken(token, "}")) {
        if (IsToken(token, "windowDef") || IsToken(token, "animationDef")) {
            ParseChildWindow(src, IsToken(token, "animationDef"), rebuild);
        } else if (FindKindSlot(token.c_str())) {
            ParseKindChild(src, token.c_str(), rebuild);
        } else if (IsToken(token, "onNamedEvent")) {
            vxToken eventName;
            if (!src->ReadToken(&eventName)) {
                src->Error("Expected event name");
                return false;
            }
            vxWindowNamedEvent* ev = new vxWindowNamedEvent;
            ev->name = eventName.c_str();
            ev->event = new vxGuiScriptList(4);
            src->ResetMarker();
            // The event joins the list only once its script has been read; until then it belongs
            // to this function, which deletes it on failure.
            if (!ParseScript(src, *ev->event)) {
                delete ev;
                FinishParse();
                return false;
            }
            namedEvents.Append(ev);
        } else if (IsToken(token, "onTime")) {
            vxToken timeToken;
            if (!src->ReadToken(&timeToken)) {
                src->Error("Unexpected end of file");
                return false;
            }
            vxWindowTimeEvent* ev = new vxWindowTimeEvent;
            // A token that is not a number gives time 0.
            ev->time = atoi(timeToken.c_str());
            ev->event = new vxGuiScriptList(4);
            src->ResetMarker();
            if (!ParseScript(src, *ev->event, &ev->time)) {
                delete ev;
                FinishParse();
                return false;
            }
            ev->pending = true;
            timeEvents.Append(ev);
        } else if (IsToken(token, "definefloat") || IsToken(token, "float")) {
            DefineVariable(src, false);
        } else if (IsToken(token, "definevec4")) {
            DefineVariable(src, true);
        } else if (!ParseEventScriptKey(token.c_str(), src)) {
            if (!ParseWindowKey(token.c_str(), src)) {
                ParseVariableKey(token.c_str(), src);
            }
        }
        if (!src->ReadToken(&token)) {
            src->Error("Unexpected end of file");
            FinishParse();
            return false;
        }
    }
    FinishParse();
    return true;
}

void vxWindow::FinishParse() {
    // Evaluating once makes this the window last evaluated and gives it its first values.
    UpdateRegisters(-1, true);
    // The setup loads the background and lays out rectangles, so it has to follow the evaluation
    // that gives the variables their values. PostParse comes last and finds both done.
    FinishSetup();
    PostParse();
}

void vxWindow::FinishSetup() {
    background = nullptr;
    LoadBackground();
    if (borderSize != 0.0f) {
        flags |= WIN_BORDER;
    }
    LayoutRects(0.0f, 0.0f);
    // Depends on the body having been read. The cursor kind is shown while the pointer hovers over
    // the window, and WIN_CANFOCUS lets Tab stop here.
    if (eventScripts[ON_ACTION]) {
        cursorKind = 1;
        flags |= WIN_CANFOCUS;
    }
}

void vxWindow::DefineVariable(vxParser* src, bool vec4) {
    vxToken varName;
    if (!src->ReadToken(&varName)) {
        src->Error("Unexpected end of file");
        return;
    }
    // ParseVariableKey looks names up in lower case, so a variable stored with capitals could be
    // missed.
    varName.ToLower();
    vxWindow* owner = this;
    // A vec4 belongs to the desktop when there is one, so its name is shared by the whole GUI. A
    // float stays with the window that defines it, and two windows can each have their own.
    if (vec4 && gui && gui->GetDesktop()) {
        owner = gui->GetDesktop();
    }
    vxWinVar* var;
    if (vec4) {
        var = new vxWinVec4();
    } else {
        var = new vxWinFloat();
    }
    var->SetName(varName.c_str());
    owner->definedVariables.Append(var);
    src->ResetMarker();
    owner->registerList.AddRegister(varName.c_str(), vec4 ? RK_VEC4 : RK_FLOAT, src, owner, var);
}

void vxWindow::ParseChildWindow(vxParser* src, bool animation, bool rebuild) {
    if (animation) {
        visible = false;
        rect = vxRectangle(0.0f, 0.0f, 0.0f, 0.0f);
    }
    vxToken childName;
    if (!src->ReadToken(&childName)) {
        return;  // the body loop reports the end of the file
    }
    // The name was only peeked at; Parse reads it again as the first token of the definition.
    src->UnreadToken(&childName);
    if (windowParseDepth >= MAX_PARSE_DEPTH) {
        src->ReadToken(&childName);
        SkipTooDeep(src, "Windows");
        return;
    }
    vxParser::NestingGuard depth(windowParseDepth);

    // A definition naming this window or a full window below it adds to that window.
    vxWindow* existing = nullptr;
    if (vxStr::CompareNoCase(childName.c_str(), name.c_str()) == 0) {
        existing = this;
    } else if (vxWindowDrawEntry* entry = SearchChildByName(childName.c_str())) {
        // A simple window's entry has a null win, so a definition reusing its name makes a new
        // window instead of adding to it.
        existing = entry->win;
    }
    if (existing) {
        existing->Parse(src, false);
        return;
    }

    vxWindow* child = new vxWindow(dc, gui);
    // Reading the child works on expression state of its own. Saving it here lets later
    // expressions in this body continue where they stopped.
    SaveExpressionParseState();
    child->Parse(src, rebuild);
    RestoreExpressionParseState();
    // Until this call the child has no parent, so searches from above do not find what it
    // contains, just as a walk would not reach it.
    child->SetParent(this);
    AdoptParsedChild(child);
}

// An answer from the index is final when it says the name is absent. The walk takes over when
// there is no index for this GUI, the index declines, or the recorded entry has gone. The result
// points into a draw list, so use it before that list changes.
vxWindowDrawEntry* vxWindow::SearchChildByName(const char* childName) {
    const vxWindowNameIndex::Place* place = nullptr;
    if (readNames && readNames->Gui() == gui && readNames->FindBelow(this, childName, &place)) {
        if (!place) {
            return nullptr;
        }
        if (vxWindowDrawEntry* entry = place->owner->EntryAt(place->win, place->simp, place->drawIndex)) {
            return entry;
        }
    }
    return WalkChildByName(childName);
}

// The recorded index is only a hint. If an entry was noted at 3 and another was then inserted in
// front, slot 3 no longer matches and the scan finds it at 4.
vxWindowDrawEntry* vxWindow::EntryAt(vxWindow* win, vxSimpleWindow* simp, int drawIndex) {
    if (drawIndex < drawList.Num() && drawList[drawIndex].win == win && drawList[drawIndex].simp == simp) {
        return &drawList[drawIndex];
    }
    for (int i = 0; i < drawList.Num(); i++) {
        if (drawList[i].win == win && drawList[i].simp == simp) {
            return &drawList[i];
        }
    }
    return nullptr;
}

void vxWindow::IndexDrawEntry(int drawIndex) {
    if (!readNames || readNames->Gui() != gui) {
        return;
    }
    const vxWindowDrawEntry& entry = drawList[drawIndex];
    readNames->Add(this, entry.win, entry.simp, drawIndex);
    // The record keeps plain pointers to both the owner and the window, so both are marked:
    // LeaveNameIndex can then drop the index if either goes.
    inNameIndex = true;
    if (entry.win) {
        entry.win->inNameIndex = true;
    }
}

void vxWindow::IndexDrawTree() {
    for (int i = 0; i < drawList.Num(); i++) {
        IndexDrawEntry(i);
        if (drawList[i].win) {
            drawList[i].win->IndexDrawTree();
        }
    }
}

// A mark left over from an earlier reading does no harm beyond speed, as it merely sends searches
// back to the walk.
void vxWindow::LeaveNameIndex() {
    // Windows are not taken out of a parse normally: when one is, the walk answers again.
    if (inNameIndex && readNames && readNames->Gui() == gui) {
        readNames->Invalidate();
    }
}

void vxWindow::AdoptParsedChild(vxWindow* child) {
    // The simple window is built from the child, which is deleted right after, so no pointer to
    // the child may be kept. It returns before the child could be recorded in the index.
    if (child->QualifiesAsSimple()) {
        AppendSimpleChild(new vxSimpleWindow(child));
        delete child;
        return;
    }
    // A full window goes into two lists: children, which input and frames walk, and drawList,
    // which holds simple windows as well.
    child->childIndex = children.Append(child);
    if (child->flags & WIN_CANFOCUS) {
        SetFocusChild(child);
    }
    vxWindowDrawEntry entry;
    entry.win = child;
    IndexDrawEntry(drawList.Append(entry));
}

// Unlike ParseChildWindow, this always makes a new window, even if the name is taken, and never
// reduces it to a simple one. Both share one depth count, so mixed nesting meets the same limit.
void vxWindow::ParseKindChild(vxParser* src, const char* keyword, bool rebuild) {
    if (windowParseDepth >= MAX_PARSE_DEPTH) {
        vxToken skipped;
        src->ReadToken(&skipped);
        SkipTooDeep(src, "Windows");
        return;
    }
    vxParser::NestingGuard depth(windowParseDepth);
    // Not null, because the body loop calls this only after finding the keyword in the table.
    const KindSlot* slot = FindKindSlot(keyword);
    vxWindow* child;
    if (slot->make) {
        child = slot->make(dc, gui);
    } else {
        src->Warning("%s is not available; its body is read as a plain window", keyword);
        child = new vxWindow(dc, gui);
    }
    SaveExpressionParseState();
    child->Parse(src, rebuild);
    RestoreExpressionParseState();
    child->SetParent(this);
    child->childIndex = children.Append(child);
    vxWindowDrawEntry entry;
    entry.win = child;
    IndexDrawEntry(drawList.Append(entry));
}

// Always true, so ParseWindowKey can return it as "key recognised"; at the end of the input, out
// keeps its old value.
bool vxWindow::ParseString(vxParser* src, vxStr& out) {
    vxToken token;
    if (src->ReadToken(&token)) {
        out = token.c_str();
    }
    return true;
}

// Commas are expected between the numbers but not after the last, as in "1, 0, 0, 1".
void vxWindow::ParseVec4(vxParser* src, vxVec4& out) {
    vxToken token;
    for (int i = 0; i < 4; i++) {
        src->ReadToken(&token);
        out[i] = static_cast<float>(atof(token.c_str()));
        if (i < 3) {
            src->ExpectTokenString(",");
        }
    }
}

// True means the key was known and handled here; false passes it on to ParseVariableKey.
bool vxWindow::ParseWindowKey(const char* key, vxParser* src) {
    for (const auto& f : flagKeys) {
        if (vxStr::CompareNoCase(key, f.key) == 0) {
            if (src->ParseBool()) {
                flags |= f.flag;
            }
            return true;
        }
    }
    // Built on each call, because the entries point at the fields of this particular window.
    struct FloatKey {
        const char* key;
        float* field;
    } const floatKeys[] = {
        {"forceaspectwidth", &forceAspectWidth},
        {"forceaspectheight", &forceAspectHeight},
        {"matscalex", &matScalex},
        {"matscaley", &matScaley},
        {"bordersize", &borderSize},
        {"textalignx", &textAlignx},
        {"textaligny", &textAligny},
    };
    for (const FloatKey& f : floatKeys) {
        if (vxStr::CompareNoCase(key, f.key) == 0) {
            *f.field = src->ParseFloat();
            return true;
        }
    }
    if (vxStr::CompareNoCase(key, "shadow") == 0) {
        // Stored in a signed char, so only -128 to 127 survive: 200 would become -56.
        textShadow = static_cast<signed char>(src->ParseInt());
        return true;
    }
    if (vxStr::CompareNoCase(key, "textalign") == 0) {
        textAlign = static_cast<signed char>(src->ParseInt());
        return true;
    }
    if (vxStr::CompareNoCase(key, "shear") == 0) {
        shear.x = src->ParseFloat();
        vxToken comma;
        if (!src->ReadToken(&comma) || !IsToken(comma, ",")) {
            src->Error("Expected comma in shear definiation");
            // The token goes back so the rest of the body still reads in step.
            if (comma.Length()) {
                src->UnreadToken(&comma);
            }
            return false;
        }
        shear.y = src->ParseFloat();
        return true;
    }
    // A new child enters the name index after its body is read, so it is recorded under the name
    // given here.
    if (vxStr::CompareNoCase(key, "name") == 0) {
        return ParseString(src, name);
    }
    if (vxStr::CompareNoCase(key, "play") == 0) {
        src->Warning("the window key 'play' is not supported; its sound is ignored");
        // The value still has to be read, or it would be taken for the next key.
        vxStr dropped;
        return ParseString(src, dropped);
    }
    if (vxStr::CompareNoCase(key, "comment") == 0) {
        return ParseString(src, comment);
    }
    if (vxStr::CompareNoCase(key, "font") == 0) {
        vxStr fontName;
        ParseString(src, fontName);
        // Without a device context the window gets font 0. The number is kept in an unsigned char,
        // so it wraps above 255.
        fontNum = static_cast<unsigned char>(dc ? dc->FindFont(fontName.c_str()) : 0);
        return true;
    }
    return false;
}

// A known variable listed in registerKeys gets a register, another known one takes the next token
// as a literal, and an unknown name defines a new variable.
bool vxWindow::ParseVariableKey(const char* key, vxParser* src) {
    vxStr lowered(key);
    lowered.ToLower();
    vxWinVar* var = GetWinVarByName(lowered.c_str(), false);
    if (var) {
        for (const auto& r : registerKeys) {
            if (vxStr::CompareNoCase(lowered.c_str(), r.key) == 0) {
                registerList.AddRegister(lowered.c_str(), r.kind, src, this, var);
                return true;
            }
        }
    }
    vxToken token;
    if (!src->ReadToken(&token)) {
        // Nothing is reported here; the body loop meets the end of the input on its next read.
        return true;
    }
    if (var) {
        var->Set(token.c_str());
        return true;
    }
    vxWinVar* made;
    // The first value fixes the type of the new variable: 10 makes an integer, 1.5 a float, and
    // other tokens a string.
    if (token.type == TOKEN_NUMBER && (token.subtype & NUMBER_INTEGER)) {
        vxWinInt* v = new vxWinInt();
        *v = atoi(token.c_str());
        made = v;
    } else if (token.type == TOKEN_NUMBER && (token.subtype & NUMBER_FLOAT)) {
        vxWinFloat* v = new vxWinFloat();
        *v = static_cast<float>(atof(token.c_str()));
        made = v;
    } else {
        vxWinStr* v = new vxWinStr();
        *v = token.c_str();
        made = v;
    }
    made->SetName(lowered.c_str());
    definedVariables.Append(made);
    return true;
}

bool vxWindow::ParseEventScriptKey(const char* key, vxParser* src) {
    for (int i = 0; i < SCRIPT_COUNT; i++) {
        if (vxStr::CompareNoCase(key, scriptNames[i]) == 0) {
            // A second script for the same event replaces the first rather than adding to it.
            delete eventScripts[i];
            eventScripts[i] = new vxGuiScriptList(4);
            return ParseScript(src, *eventScripts[i]);
        }
    }
    return false;
}

bool vxWindow::ParseScript(vxParser* src, vxGuiScriptList& list, int* timeParm, bool elseBlock) {
    (void)timeParm;  // carried for the script layer
    if (elseBlock) {
        vxToken next;
        if (src->ReadToken(&next)) {
            // An "else if" needs no braces: the inner "if" becomes the single statement of the
            // else list. In "if a {x} else if b {y} else {z}" the outer else list holds one
            // script, whose own branches are y and z. Each link recurses, so a long chain uses up
            // depth too.
            if (vxStr::CompareNoCase(next.c_str(), "if") == 0) {
                bool endBlock = false;
                if (scriptParseDepth >= MAX_PARSE_DEPTH) {
                    SkipTooDeep(src, "Script blocks");
                    return false;
                }
                vxParser::NestingGuard depth(scriptParseDepth);
                ParseScriptStatement(src, list, next, &endBlock);
                return true;
            }
            src->UnreadToken(&next);
        }
    }
    if (!src->ExpectTokenString("{")) {
        return false;
    }
    if (scriptParseDepth >= MAX_PARSE_DEPTH) {
        src->Error("Script blocks nested more than %d deep", MAX_PARSE_DEPTH);
        // The opening brace is already consumed, so the skip starts inside the block and ends
        // after its closing brace.
        src->SkipBracedSection(false);
        return false;
    }
    vxParser::NestingGuard depth(scriptParseDepth);
    vxToken token;
    for (;;) {
        if (!src->ReadToken(&token)) {
            src->Error("Unexpected end of file");
            return false;
        }
        if (IsToken(token, "}")) {
            return true;
        }
        if (IsToken(token, "{")) {
            src->Error("Unexpected {");
            return false;
        }
        bool endBlock = false;
        if (!ParseScriptStatement(src, list, token, &endBlock)) {
            return false;
        }
    }
}

// One statement of a block: an "if" with its branches, or a command. False ends the block.
bool vxWindow::ParseScriptStatement(vxParser* src, vxGuiScriptList& list, const vxToken& first, bool* endBlock) {
    vxGuiScript* script = new vxGuiScript;
    if (vxStr::CompareNoCase(first.c_str(), "if") == 0) {
        script->conditionReg = ParseExpressionLevel(src, 4, nullptr, 0);
        script->ifList = new vxGuiScriptList(4);
        ParseScript(src, *script->ifList);
        // One token of lookahead decides whether an else branch follows; any other token goes
        // back, as it starts the next statement or closes the block.
        vxToken next;
        if (src->ReadToken(&next)) {
            if (IsToken(next, "else")) {
                script->elseList = new vxGuiScriptList(4);
                ParseScript(src, *script->elseList, nullptr, true);
            } else {
                src->UnreadToken(&next);
            }
        }
        list.Append(script);
        return true;
    }
    // The command parser reads the statement from its first word, so that token is returned first.
    src->UnreadToken(&first);
    bool more = script->Parse(src);
    // Appended even when the command failed to parse, so the list holds the script in both cases
    // and it is not lost.
    list.Append(script);
    *endBlock = !more;
    return more;
}

// Names in scripts may refer to windows defined further on, so this runs once the tree is
// complete. The outermost call builds the index before descending, and the calls on the children
// share it.
void vxWindow::ResolveScriptParameters() {
    vxReadNamesScope names(gui);
    if (names.Owning()) {
        IndexDrawTree();
    }
    for (int i = 0; i < children.Num(); i++) {
        children[i]->ResolveScriptParameters();
    }
    for (int i = 0; i < SCRIPT_COUNT; i++) {
        if (eventScripts[i]) {
            eventScripts[i]->ResolveParameters(this);
        }
    }
    for (int i = 0; i < timeEvents.Num(); i++) {
        timeEvents[i]->event->ResolveParameters(this);
    }
    for (int i = 0; i < namedEvents.Num(); i++) {
        namedEvents[i]->event->ResolveParameters(this);
    }
    ResolveExpressionNames();
    // The desktop gets here after its children have been resolved, so the tree is laid out once,
    // at the end.
    if (flags & WIN_DESKTOP) {
        LayoutTree(0.0f, 0.0f);
    }
}

// Starts from fixed defaults, then applies the dictionary's keys; a null dictionary leaves just
// the defaults. flags is not reset, so bits already set remain.
bool vxWindow::InitFromDict(const vxDict* dict) {
    forceAspectWidth = 640.0f;
    forceAspectHeight = 480.0f;
    matScalex = 1.0f;
    matScaley = 1.0f;
    borderSize = 0.0f;
    noTime = false;
    visible = true;
    textAlign = 0;
    textAlignx = 0.0f;
    textAligny = 0.0f;
    noEvents = false;
    rotate = 0.0f;
    textScale = 0.35f;
    shear.Set(0.0f, 0.0f);
    backColor = vxVec4(0.0f, 0.0f, 0.0f, 0.0f);
    foreColor = vxVec4(1.0f, 1.0f, 1.0f, 1.0f);
    hoverColor = vxVec4(1.0f, 1.0f, 1.0f, 1.0f);
    matColor = vxVec4(1.0f, 1.0f, 1.0f, 1.0f);
    borderColor = vxVec4(0.0f, 0.0f, 0.0f, 0.0f);
    text = "";
    backGroundName = "";
    background = nullptr;

    // Registers, pending names, operations and register values belong together, so all are emptied
    // before new keys add to them.
    registerList.Reset();
    FreePendingNames();
    ops.Clear();
    expressionRegisters.Clear();

    for (int i = 0; dict && i < dict->GetNumKeyVals(); i++) {
        const vxKeyValue* kv = dict->GetKeyVal(i);
        if (vxStr::CompareNoCase(kv->GetKey().c_str(), "name") == 0) {
            // Taken whole instead of through ParseString, which would keep only the first token of
            // a name containing spaces.
            name = kv->GetValue();
            continue;
        }
        const vxStr& value = kv->GetValue();
        vxParser src(value.c_str(), value.Length(), "window dictionary", 0x180C);
        // Each value has a parser of its own, so a malformed one cannot shift the reading of the
        // next. Only window and variable keys are tried here, not scripts or child windows.
        if (!ParseWindowKey(kv->GetKey().c_str(), &src)) {
            ParseVariableKey(kv->GetKey().c_str(), &src);
        }
    }
    FinishParse();
    return true;
}
