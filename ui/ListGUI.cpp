// The list GUI: items and identifiers, their state keys, and the selection read back.
#include <cstdlib>

#include "core/lib/Dict.h"
#include "framework/Common.h"
#include "ui/ListGUILocal.h"
#include "ui/UserInterface.h"

// Keeps two parallel lists, texts and identifiers, and mirrors the texts into the GUI state under
// keys built from the configured name. Changes go through StateChanged, which does nothing until
// Config has given a GUI and while updates are switched off. Selection travels the other way: the
// GUI stores an index, and GetSelection turns it into an identifier.
vxListGUILocal::vxListGUILocal() : vxList<vxStr>(16), ids(16) {}

vxListGUILocal::~vxListGUILocal() {}

void vxListGUILocal::Config(vxUserInterface* pGUI, const char* pName) {
    gui = pGUI;
    name = pName;
}

// Writes every item key, blanks the keys of items that are gone, and tells the GUI.
void vxListGUILocal::StateChanged() {
    if (!stateUpdates || !gui) {
        return;
    }
    const int count = vxList<vxStr>::Num();
    for (int i = 0; i < count; i++) {
        gui->SetStateString(FormatTempString("%s_item_%i", name.c_str(), i), (*this)[i].c_str());
    }
    // After five items shrink to three, keys 3 and 4 are set to empty text, since the GUI would
    // otherwise go on showing them.
    for (int i = count; i < keysWritten; i++) {
        gui->SetStateString(FormatTempString("%s_item_%i", name.c_str(), i), "");
    }
    keysWritten = count;
    gui->StateChanged(frameTime, false);
}

void vxListGUILocal::Add(int id, const vxStr& s) {
    int i = 0;
    while (i < ids.Num() && ids[i] != id) {
        i++;
    }
    if (i < ids.Num()) {
        (*this)[i] = s;
    } else {
        Append(s);
        ids.Append(id);
    }
    StateChanged();
}

void vxListGUILocal::Push(const vxStr& s) {
    Append(s);
    ids.Append(ids.Num());
    StateChanged();
}

bool vxListGUILocal::Del(int id) {
    int i = 0;
    while (i < ids.Num() && ids[i] != id) {
        i++;
    }
    if (i == ids.Num()) {
        return false;
    }
    // Both lists lose the same index, which keeps each text beside its identifier.
    ids.RemoveIndex(i);
    RemoveIndex(i);
    StateChanged();
    return true;
}

void vxListGUILocal::Clear() {
    ids.Clear();
    vxList<vxStr>::Clear();
    if (gui) {
        StateChanged();
    }
}

int vxListGUILocal::StateInt(const char* key, const char* missing) const {
    // Callers make sure that gui is set.
    const vxKeyValue* kv = gui->State().FindKey(key);
    return atoi(kv ? kv->GetValue().c_str() : missing);
}

int vxListGUILocal::GetSelection(char* s, int size, int sel) const {
    // Emptied first, so that a return of -1 leaves an empty string and not old text.
    if (s && size > 0) {
        s[0] = '\0';
    }
    if (!gui) {
        return -1;
    }
    const int index = StateInt(FormatTempString("%s_sel_%i", name.c_str(), sel), "-1");
    // The index comes from the state and may be older than the last removal.
    if (index < 0 || index >= ids.Num()) {
        return -1;
    }
    if (s && size > 0) {
        const vxKeyValue* kv = gui->State().FindKey(FormatTempString("%s_item_%i", name.c_str(), index));
        vxStr::snPrintf(s, size, "%s", kv ? kv->GetValue().c_str() : "");
    }
    gui->SetStateInt(FormatTempString("%s_selid_0", name.c_str()), ids[index]);
    return ids[index];
}

void vxListGUILocal::SetSelection(int sel) {
    if (!gui) {
        return;
    }
    // sel is an item index, not an identifier.
    gui->SetStateInt(FormatTempString("%s_sel_0", name.c_str()), sel);
    StateChanged();
}

int vxListGUILocal::GetNumSelections() {
    if (!gui) {
        return 0;
    }
    return StateInt(FormatTempString("%s_numsel", name.c_str()), "0");
}

void vxListGUILocal::SetStateChanges(bool enable) {
    stateUpdates = enable;
    StateChanged();
}

void vxListGUILocal::Shutdown() {
    // Unbound before Clear, so the item keys already in the GUI state are left as they are.
    gui = nullptr;
    name.Clear();
    Clear();
}
