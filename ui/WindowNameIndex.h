// vxWindowNameIndex: the names of a GUI's draw entries while its window tree is read (parsed and
// its scripts resolved), so that a search by name needs no walk over every window read before.
// It answers only where its answer is the walk's; elsewhere the caller walks.
#ifndef VX_UI_WINDOWNAMEINDEX_H
#define VX_UI_WINDOWNAMEINDEX_H

#include "core/lib/HashIndex.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"

class vxSimpleWindow;
class vxUserInterfaceLocal;
class vxWindow;

class vxWindowNameIndex {
public:
    // Where an entry was placed: owner's draw list, at drawIndex unless entries were inserted
    // in front of it since.
    struct Place {
        vxWindow* owner;
        vxWindow* win;
        vxSimpleWindow* simp;
        int drawIndex;
        vxStr name;  // as placed; a full window's current name is checked too
    };

    explicit vxWindowNameIndex(const vxUserInterfaceLocal* ownerGui) : gui(ownerGui) {}

    const vxUserInterfaceLocal* Gui() const { return gui; }
    void Add(vxWindow* owner, vxWindow* win, vxSimpleWindow* simp, int drawIndex);
    // A recorded entry went away: the records may no longer be read.
    void Invalidate() { valid = false; }
    // True when the index can tell the walk's answer below root: place is the one entry of that
    // name there, or null for none. False when the walk must decide: two entries of the name,
    // whose order the walk gives, or a name a window kind gives its own part and may change.
    bool FindBelow(const vxWindow* root, const char* name, const Place** place) const;

private:
    const vxUserInterfaceLocal* gui;
    bool valid = true;
    vxList<Place> places;
    vxHashIndex hash;
};

#endif
