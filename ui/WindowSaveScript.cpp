// The save form of GUI script statements and lists: what running scripts change (condition
// registers and the values of parameters they own), read back into the statements parsed from
// the same definition file.
#include "framework/files/File.h"
#include "ui/GuiScript.h"
#include "ui/WinVar.h"
#include "ui/Window.h"

void vxGuiScript::WriteToSaveGame(vxFile* file) const {
    if (ifList) {
        ifList->WriteToSaveGame(file);
    }
    if (elseList) {
        elseList->WriteToSaveGame(file);
    }
    file->WriteInt(conditionReg);
    for (int i = 0; i < parms.Num(); i++) {
        if (parms[i].owned) {
            parms[i].var->WriteToSaveGame(file);
        }
    }
}

bool vxGuiScript::ReadFromSaveGame(vxFile* file) {
    if (ifList && !ifList->ReadFromSaveGame(file)) {
        return false;
    }
    if (elseList && !elseList->ReadFromSaveGame(file)) {
        return false;
    }
    int reg = 0;
    if (file->ReadInt(reg) != 4) {
        return false;
    }
    // A plain command stays plain and a condition stays inside the register file.
    if (reg < -1 || reg >= vxWindow::MAX_EXPRESSION_REGISTERS || (conditionReg == -1) != (reg == -1)) {
        return false;
    }
    conditionReg = reg;
    for (int i = 0; i < parms.Num(); i++) {
        if (parms[i].owned && !parms[i].var->ReadFromSaveGame(file)) {
            return false;
        }
    }
    return true;
}

void vxGuiScriptList::WriteToSaveGame(vxFile* file) const {
    for (int i = 0; i < list.Num(); i++) {
        list[i]->WriteToSaveGame(file);
    }
}

bool vxGuiScriptList::ReadFromSaveGame(vxFile* file) {
    for (int i = 0; i < list.Num(); i++) {
        if (!list[i]->ReadFromSaveGame(file)) {
            return false;
        }
    }
    return true;
}
