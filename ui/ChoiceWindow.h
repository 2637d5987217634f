// vxChoiceWindow: shows one entry of a list of choices and steps through it by keys, mouse
// buttons or a typed first letter; bound to a console variable, a GUI state key or both.
#ifndef VX_UI_CHOICEWINDOW_H
#define VX_UI_CHOICEWINDOW_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "ui/WinVar.h"
#include "ui/Window.h"

class vxCVar;

class vxChoiceWindow : public vxWindow {
public:
    // The parser's constructor for "choiceDef" blocks.
    static vxWindow* Make(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui) { return new vxChoiceWindow(dc, gui); }

    explicit vxChoiceWindow(vxUserInterfaceLocal* gui);
    vxChoiceWindow(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui);
    ~vxChoiceWindow() override;

    int Allocated() override { return vxWindow::Allocated(); }
    vxWinVar* GetWinVarByName(const char* varName, bool fixup = false, vxWindowDrawEntry** owner = nullptr) override;
    const char* HandleEvent(const sysEvent_t* event, bool* updateVisuals) override;
    void PostParse() override;
    void Activate(bool activate, vxStr& act) override;
    void Draw(int time, float x, float y) override;
    void RunNamedEvent(const char* eventName) override;
    bool ParseWindowKey(const char* key, vxParser* src) override;

    int CurrentChoice() const { return currentChoice; }
    int NumChoices() const { return choices.Num(); }
    const vxStr& Choice(int index) const { return choices[index]; }
    int NumValues() const { return values.Num(); }
    const vxStr& Value(int index) const { return values[index]; }

private:
    void ResetChoiceState();
    void ParseChoiceLists();
    void ParseChoiceText(const char* text);
    void ParseValueText(const char* text);
    void InitVars();
    void ReadChoiceFromVars();
    void ClampChoice();
    void TransferVars(bool read, bool force);
    // The text stored for the current entry; null when there is none to store.
    const char* StoredText() const;
    // The entry drawn; "No Choices Defined" when the index finds none.
    const char* ShownText() const;

    int currentChoice = 0;
    int choiceType = 0;
    vxStr latchedChoices;
    vxWinStr choicesStr;
    vxStr latchedVals;
    vxWinStr choiceVals;
    vxList<vxStr> choices;
    vxList<vxStr> values;
    vxWinStr guiStr;
    vxWinStr cvarStr;
    vxCVar* cvar = nullptr;
    vxWinVarList updateVars;
    vxWinBool liveUpdate;
    vxWinStr updateGroup;
};

#endif
