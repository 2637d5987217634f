// The name index of a GUI's window tree while the tree is read.
#include "ui/WindowNameIndex.h"

#include "ui/SimpleWindow.h"
#include "ui/Window.h"

namespace {

// Scroll bars are named by the list and edit windows that own them, which may rename an adopted
// bar when they are parsed again: the index cannot follow that, the walk can.
bool IsPartName(const char* name) { return vxStr::CompareNoCaseN(name, "_scrollerWin", 12) == 0; }

bool IsBelow(const vxWindow* owner, const vxWindow* root) {
    for (const vxWindow* w = owner; w; w = w->GetParent()) {
        if (w == root) {
            return true;
        }
    }
    return false;
}

}  // namespace

void vxWindowNameIndex::Add(vxWindow* owner, vxWindow* win, vxSimpleWindow* simp, int drawIndex) {
    Place place;
    place.owner = owner;
    place.win = win;
    place.simp = win ? nullptr : simp;
    place.drawIndex = drawIndex;
    if (win) {
        place.name = win->GetName();
    } else if (simp) {
        place.name = simp->name;
    } else {
        return;
    }
    hash.Add(vxStr::HashNoCase(place.name.c_str()), places.Append(place));
}

bool vxWindowNameIndex::FindBelow(const vxWindow* root, const char* name, const Place** place) const {
    if (!valid || IsPartName(name)) {
        return false;
    }
    *place = nullptr;
    for (int i = hash.First(vxStr::HashNoCase(name)); i != -1; i = hash.Next(i)) {
        const Place& candidate = places[i];
        const char* current = candidate.win ? candidate.win->GetName() : candidate.name.c_str();
        if (vxStr::CompareNoCase(current, name) != 0 || !IsBelow(candidate.owner, root)) {
            continue;
        }
        if (*place) {
            return false;
        }
        *place = &candidate;
    }
    return true;
}
