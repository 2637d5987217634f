// vxListGUI: a list of texts with identifiers that the program fills and a GUI shows, mirrored
// into the GUI's state as "<name>_item_<i>" keys; the selection is read back the same way.
#ifndef VX_UI_LISTGUI_H
#define VX_UI_LISTGUI_H

class vxStr;
class vxUserInterface;

class vxListGUI {
public:
    virtual ~vxListGUI() {}

    // Binds the list to a GUI and a key prefix; writes nothing yet.
    virtual void Config(vxUserInterface* gui, const char* name) = 0;
    // Replaces the text of the item with this identifier, or appends a new item.
    virtual void Add(int id, const vxStr& s) = 0;
    // Appends an item whose identifier is the number of identifiers held before it.
    virtual void Push(const vxStr& s) = 0;
    virtual bool Del(int id) = 0;
    virtual void Clear() = 0;
    virtual int Num() = 0;
    // The identifier of the selected item number sel, -1 when there is none; its text goes to s.
    virtual int GetSelection(char* s, int size, int sel = 0) const = 0;
    virtual void SetSelection(int sel) = 0;
    virtual int GetNumSelections() = 0;
    virtual bool IsConfigured() const = 0;
    // While off, changes leave the GUI alone; turning it on writes the whole list.
    virtual void SetStateChanges(bool enable) = 0;
    virtual void Shutdown() = 0;
};

#endif
