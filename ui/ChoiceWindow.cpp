// The choice widget: its lists, its bindings to a console variable and the GUI state, input
// and drawing.
#include "ui/ChoiceWindow.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/lib/LangDict.h"
#include "core/text/Lexer.h"
#include "core/text/Parser.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/KeyInput.h"
#include "framework/Sys.h"
#include "ui/DeviceContext.h"
#include "ui/DeviceContextLocal.h"
#include "ui/UserInterfaceLocal.h"

// The render system's video-mode lists for the main menu's mode choice; its header is the
// renderer's own, so only these two are named here.
vxStr R_CustomResolutionList();
vxStr R_ModeChoiceValues();

namespace {

// Serves both as the entry put into an empty list and as the text shown for an index out of range.
const char NO_CHOICES[] = "No Choices Defined";

const char* Translate(const char* text) {
    vxLangDict* dict = common ? common->GetLanguageDict() : nullptr;
    return dict ? dict->GetString(text) : text;
}

// Ends an entry: trailing blanks go, empty entries are dropped.
void FinishEntry(vxStr& entry, vxList<vxStr>& list, bool translate) {
    entry.StripTrailingWhitespace();
    if (entry.Length()) {
        list.Append(vxStr(translate ? Translate(entry.c_str()) : entry.c_str()));
    }
    entry = "";
}

}  // namespace

vxChoiceWindow::vxChoiceWindow(vxUserInterfaceLocal* g) : vxWindow(g) { ResetChoiceState(); }

vxChoiceWindow::vxChoiceWindow(vxGuiDrawContext* d, vxUserInterfaceLocal* g) : vxWindow(d, g) { ResetChoiceState(); }

vxChoiceWindow::~vxChoiceWindow() {}

void vxChoiceWindow::ResetChoiceState() {
    currentChoice = 0;
    choiceType = 0;
    cvar = nullptr;
    liveUpdate = true;
    choices.Clear();
}

// The window's own names are matched first, ignoring case; other names go to the base class.
vxWinVar* vxChoiceWindow::GetWinVarByName(const char* varName, bool fixup, vxWindowDrawEntry** owner) {
    struct {
        const char* name;
        vxWinVar* var;
    } const own[] = {{"choices", &choicesStr}, {"values", &choiceVals},     {"cvar", &cvarStr},
                     {"gui", &guiStr},         {"liveUpdate", &liveUpdate}, {"updateGroup", &updateGroup}};
    for (const auto& v : own) {
        if (vxStr::CompareNoCase(varName, v.name) == 0) {
            return v.var;
        }
    }
    return vxWindow::GetWinVarByName(varName, fixup, owner);
}

bool vxChoiceWindow::ParseWindowKey(const char* key, vxParser* src) {
    if (vxStr::CompareNoCase(key, "choicetype") == 0) {
        choiceType = src->ParseInt();
        return true;
    }
    if (vxStr::CompareNoCase(key, "currentchoice") == 0) {
        currentChoice = src->ParseInt();
        return true;
    }
    return vxWindow::ParseWindowKey(key, src);
}

// Appends to choices without clearing it, which is left to the caller. Entries are split at
// semicolons and translated one by one.
void vxChoiceWindow::ParseChoiceText(const char* text) {
    vxStr entry;
    int encoding = 0;
    const int len = static_cast<int>(strlen(text));
    if (vxGuiDrawContextLocal::IsWideCharFontLoaded() && bren_gui_wideCharLang.GetInteger() != 0 &&
        vxStr::IsValidUTF8(text, len, encoding)) {
        // UTF8Char moves index past the character it reads, which is what advances this loop.
        // Blanks inside an entry are kept as written here, while the lexer path below joins tokens
        // with single blanks.
        int index = 0;
        while (index < len) {
            const uint32_t c = vxStr::UTF8Char(text, index);
            if (c == 0) {
                break;
            }
            if (c == ';') {
                FinishEntry(entry, choices, true);
            } else {
                entry.AppendUTF8(c);
            }
        }
    } else {
        vxLexer src(text, len, "<ChoiceList>", 0x1884);
        vxToken token;
        while (src.ReadToken(&token)) {
            if (strcmp(token.c_str(), ";") == 0) {
                FinishEntry(entry, choices, true);
                continue;
            }
            entry += token.c_str();
            entry += " ";
        }
    }
    // The last entry needs no closing semicolon. If the text does end in one, the entry is empty
    // here and is dropped.
    FinishEntry(entry, choices, true);
}

void vxChoiceWindow::ParseValueText(const char* text) {
    // Read into a list of its own: a text the lexer refuses keeps the values there were.
    vxList<vxStr> parsed;
    vxLexer src(text, static_cast<int>(strlen(text)), "<ChoiceVals>", 0x1880 | LEXER_NO_ERRORS | LEXER_NO_WARNINGS);
    vxToken token;
    vxStr entry;
    bool negate = false;
    while (src.ReadToken(&token)) {
        // The lexer hands over a minus sign as a token of its own, so it is remembered and put
        // before the next token: "-1;0" gives the values "-1" and "0".
        if (strcmp(token.c_str(), "-") == 0) {
            negate = true;
            continue;
        }
        if (strcmp(token.c_str(), ";") == 0) {
            FinishEntry(entry, parsed, false);
        } else {
            if (negate) {
                entry += "-";
            }
            entry += token.c_str();
            entry += " ";
        }
        negate = false;
    }
    if (src.HadError()) {
        common->Warning("vxChoiceWindow:: gui '%s' window '%s': bad values text at line %d; the old values are kept",
                        GetGuiSourceFile(), GetName(), src.GetLineNum());
        return;
    }
    FinishEntry(entry, parsed, false);
    values = parsed;
    // Unequal counts only warn, because StoredText checks the index against the list it uses. With
    // three choices and two values, the third choice has no text to store.
    if (values.Num() != choices.Num()) {
        common->Warning("vxChoiceWindow:: gui '%s' window '%s' has value count unequal to choices count",
                        GetGuiSourceFile(), GetName());
    }
}

// Runs on every draw, so the latched texts are compared first and a list is parsed again only when
// its text has changed.
void vxChoiceWindow::ParseChoiceLists() {
    if (vxStr::CompareNoCase(choicesStr.c_str(), latchedChoices.c_str()) != 0) {
        choices.Clear();
        choicesStr.Update();
        ParseChoiceText(choicesStr.c_str());
        latchedChoices = choicesStr.c_str();
    }
    choiceVals.Update();
    // An empty values text is skipped, so values read earlier stay in place.
    if (choiceVals.Length() && vxStr::CompareNoCase(choiceVals.c_str(), latchedVals.c_str()) != 0) {
        choiceVals.Update();
        // The text is latched even when it is refused, so a bad text warns once.
        latchedVals = choiceVals.c_str();
        ParseValueText(latchedVals.c_str());
    }
}

// Must run while cvarStr still holds the variable's name: a later TransferVars read replaces it
// with the variable's value.
void vxChoiceWindow::InitVars() {
    vxDict* state = gui ? gui->GetStateDict() : nullptr;
    cvarStr.Update();
    if (cvarStr.Length()) {
        cvar = cvarSystem->Find(cvarStr.c_str());
        if (!cvar) {
            if (strcmp(cvarStr.c_str(), "s_driver") != 0 && strcmp(cvarStr.c_str(), "net_serverAllowServerMod") != 0) {
                common->Warning("vxChoiceWindow::InitVars: gui '%s' window '%s' references undefined cvar '%s'",
                                GetGuiSourceFile(), GetName(), cvarStr.c_str());
            }
            // Leaves updateVars empty, so ReadChoiceFromVars does nothing for this window, even if
            // a GUI key was given as well.
            return;
        }
        // Order matters: ReadChoiceFromVars takes the index from entry 0, which is the console
        // variable when there is one and otherwise the GUI key. The list holds pointers to this
        // window's members.
        updateVars.Append(&cvarStr);
    }
    guiStr.Update();
    if (guiStr.Length()) {
        updateVars.Append(&guiStr);
    }
    if (state) {
        updateVars.SetGuiInfo(state);
        updateVars.Update();
    }
}

// Reading copies the console variable into cvarStr. Writing sends cvarStr to the console variable
// and the choice to the GUI key. Without force, nothing moves while liveUpdate is off.
void vxChoiceWindow::TransferVars(bool read, bool force) {
    if (!force && !liveUpdate) {
        return;
    }
    if (read) {
        if (cvar && cvarStr.GetDict()) {
            cvarStr = cvar->GetString();
        }
        return;
    }
    if (cvar && cvarStr.GetDict()) {
        cvar->SetString(cvarStr.c_str());
    }
    // The GUI key gets the index even when the console variable holds an entry's text.
    if (guiStr.GetDict()) {
        char num[16];
        vxStr::snPrintf(num, sizeof(num), "%i", currentChoice);
        guiStr = num;
    }
}

void vxChoiceWindow::ReadChoiceFromVars() {
    if (updateVars.Num() == 0) {
        return;
    }
    // With liveUpdate off this copies nothing, so the choice is worked out from cvarStr, where
    // HandleEvent put it, and a pending choice can outlast redraws until a write event.
    TransferVars(true, false);
    updateVars.Update();
    // Type 0 stores the index as a number; other types store an entry's text, which is looked up.
    // With the values "640;800;1024" and a variable holding "800" the choice becomes 1; a text
    // that is not found selects entry 0.
    if (choiceType == 0) {
        if (updateVars[0]->GetDict()) {
            currentChoice = atoi(updateVars[0]->c_str());
        }
    } else {
        const vxList<vxStr>& list = values.Num() ? values : choices;
        currentChoice = 0;
        for (int i = 0; i < list.Num(); i++) {
            if (vxStr::CompareNoCase(list[i].c_str(), cvarStr.c_str()) == 0) {
                currentChoice = i;
                break;
            }
        }
    }
    ClampChoice();
}

// An index out of range goes to the first entry, not the nearest one. An empty list gets the
// placeholder, so afterwards the index always names an existing entry.
void vxChoiceWindow::ClampChoice() {
    if (currentChoice < 0 || currentChoice >= choices.Num()) {
        currentChoice = 0;
    }
    if (choices.Num() == 0) {
        choices.Append(vxStr(NO_CHOICES));
    }
}

// Takes the text from values when there are any, otherwise from choices. On null, HandleEvent
// leaves cvarStr as it was.
const char* vxChoiceWindow::StoredText() const {
    const vxList<vxStr>& list = values.Num() ? values : choices;
    if (currentChoice < 0 || currentChoice >= list.Num()) {
        return nullptr;
    }
    return list[currentChoice].c_str();
}

const char* vxChoiceWindow::ShownText() const {
    if (currentChoice < 0 || currentChoice >= choices.Num()) {
        return NO_CHOICES;
    }
    return choices[currentChoice].c_str();
}

void vxChoiceWindow::PostParse() {
    vxWindow::PostParse();
    // Done before the lists are parsed, so the renderer's modes replace those in the script, and
    // before InitVars, while cvarStr still holds the variable's name.
    if (strcmp(name.c_str(), "OS2Primary") == 0 && strcmp(cvarStr.c_str(), "r_mode") == 0 &&
        vxStr::CompareNoCase(GetGuiSourceFile(), "guis/mainmenu.gui") == 0) {
        choicesStr = R_CustomResolutionList().c_str();
        choiceVals = R_ModeChoiceValues().c_str();
    }
    // The lists come first because both the text lookup and the clamping need them. The closing
    // transfer publishes the clamped index to the GUI key; cvarStr is not rewritten here, so a
    // console value missing from the list is kept.
    ParseChoiceLists();
    InitVars();
    ReadChoiceFromVars();
    TransferVars(false, false);
    flags |= WIN_CANFOCUS;
}

void vxChoiceWindow::Activate(bool activate, vxStr& act) {
    vxWindow::Activate(activate, act);
    if (activate) {
        ReadChoiceFromVars();
    }
}

// Moves the choice, runs the action script, then stores the result. Releasing a stepping key only
// runs the release script; other keys are ignored on release, and on press they store the
// unchanged choice again.
const char* vxChoiceWindow::HandleEvent(const sysEvent_t* event, bool*) {
    bool runAction = false;
    bool runActionRelease = false;
    const int count = choices.Num();
    if (event->type == SYSEV_KEY) {
        const int key = event->value;
        const bool down = event->value2 != 0;
        if (key == K_RIGHTARROW || key == K_KP_RIGHTARROW || key == K_MOUSE1) {
            if (!down) {
                RunScript(ON_ACTIONRELEASE);
                return commandText.c_str();
            }
            // Wraps at the end: with three entries, 2 is followed by 0. Stepping left from 0 gives
            // 2.
            currentChoice = count ? (currentChoice + 1 >= count ? 0 : currentChoice + 1) : 0;
            runAction = true;
        } else if (key == K_LEFTARROW || key == K_KP_LEFTARROW || key == K_MOUSE2) {
            if (!down) {
                RunScript(ON_ACTIONRELEASE);
                return commandText.c_str();
            }
            currentChoice = currentChoice - 1 < 0 ? (count ? count - 1 : 0) : currentChoice - 1;
            runAction = true;
        } else if (!down) {
            return "";
        }
    } else if (event->type == SYSEV_CHAR) {
        const int c = tolower(static_cast<unsigned char>(event->value));
        int found = -1;
        // Searches after the current entry first, then from the top up to it, so typing a letter
        // again cycles through its matches. In "Low;Medium;Max", pressing m on entry 1 selects 2,
        // and pressing it again returns to 1.
        for (int i = currentChoice + 1; i < count && found < 0; i++) {
            if (tolower(static_cast<unsigned char>(choices[i][0])) == c) {
                found = i;
            }
        }
        for (int i = 0; i < currentChoice && i < count && found < 0; i++) {
            if (tolower(static_cast<unsigned char>(choices[i][0])) == c) {
                found = i;
            }
        }
        if (found >= 0) {
            currentChoice = found;
        }
        runAction = true;
        // A typed character has no release event of its own, so both scripts run for it, even when
        // no entry matches.
        runActionRelease = true;
    } else {
        return "";
    }

    if (runAction) {
        // Runs before the new choice is stored below, so the script still finds the previous value
        // in the variables.
        RunScript(ON_ACTION);
    }
    if (choiceType == 0) {
        char num[16];
        vxStr::snPrintf(num, sizeof(num), "%i", currentChoice);
        cvarStr = num;
    } else if (const char* stored = StoredText()) {
        cvarStr = stored;
    }
    TransferVars(false, false);
    if (runActionRelease) {
        RunScript(ON_ACTIONRELEASE);
    }
    return commandText.c_str();
}

// Lets a script move a whole group of windows at once: "cvar write video" writes each window whose
// updateGroup is exactly "video". The transfer is forced, so it also works with liveUpdate off.
void vxChoiceWindow::RunNamedEvent(const char* eventName) {
    if (strncmp(eventName, "cvar read ", 10) == 0) {
        if (strcmp(eventName + 10, updateGroup.c_str()) == 0) {
            TransferVars(true, true);
        }
    } else if (strncmp(eventName, "cvar write ", 11) == 0) {
        if (strcmp(eventName + 11, updateGroup.c_str()) == 0) {
            TransferVars(false, true);
        }
    }
}

void vxChoiceWindow::Draw(int, float, float) {
    vxVec4 color = foreColor.Value();
    // Lists and choice are refreshed on each draw, before the context check, so changes made
    // elsewhere are picked up even when nothing can be drawn.
    ParseChoiceLists();
    ReadChoiceFromVars();
    textAlign = 0;
    if (!dc) {
        return;
    }
    const char* shown = ShownText();
    if (textShadow != 0) {
        vxStr shadowText(shown);
        // Colour codes inside the text would override the black of the shadow.
        shadowText.RemoveColors();
        vxRectangle shadowRect = textRect;
        shadowRect.x += textShadow;
        shadowRect.y += textShadow;
        dc->DrawText(shadowText.c_str(), textScale, 0, vxVec4(0.0f, 0.0f, 0.0f, 1.0f), shadowRect, false, -1, false,
                     nullptr, 0);
    }
    if (hovered && !noEvents && gui && ContainsPoint(gui->CursorX(), gui->CursorY())) {
        color = hoverColor.Value();
    } else {
        hovered = false;
    }
    // Keyboard focus highlights the entry even when the cursor is elsewhere.
    if (flags & WIN_FOCUS) {
        color = hoverColor.Value();
    }
    dc->DrawText(shown, textScale, 0, color, textRect, false, -1, false, nullptr, 0);
}
