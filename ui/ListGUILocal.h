// vxListGUILocal: the list GUI; the item texts are the list itself, the identifiers run beside.
#ifndef VX_UI_LISTGUILOCAL_H
#define VX_UI_LISTGUILOCAL_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "ui/ListGUI.h"

// Derives from the text list as protected so that outside code cannot add or remove a text without
// its identifier; the vxListGUI methods change both together.
class vxListGUILocal : protected vxList<vxStr>, public vxListGUI {
public:
    vxListGUILocal();
    ~vxListGUILocal() override;

    void Config(vxUserInterface* pGUI, const char* pName) override;
    void Add(int id, const vxStr& s) override;
    void Push(const vxStr& s) override;
    bool Del(int id) override;
    void Clear() override;
    int Num() override { return vxList<vxStr>::Num(); }
    int GetSelection(char* s, int size, int sel = 0) const override;
    void SetSelection(int sel) override;
    int GetNumSelections() override;
    bool IsConfigured() const override { return gui != nullptr; }
    void SetStateChanges(bool enable) override;
    void Shutdown() override;

    int KeysWritten() const { return keysWritten; }

private:
    void StateChanged();
    int StateInt(const char* key, const char* missing) const;

    vxUserInterface* gui = nullptr;  // not owned
    vxStr name;
    // How many item keys the last update wrote, so that the next one can blank those beyond the
    // new count.
    int keysWritten = 0;
    vxList<int> ids;
    // While false, edits still change the lists, and turning it on sends the result in one update.
    bool stateUpdates = true;
};

#endif
