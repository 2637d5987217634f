// vxEditSelection, the edit mode behind "g_editEntityMode": the entities of one family near the
// player are marked with coloured boxes and labels, and the one under the crosshair is picked
// with attack. The selection is what the editing tools read and change through vxGameEdit.
#ifndef VX_GAME_EDITSELECTION_H
#define VX_GAME_EDITSELECTION_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Vector.h"

class vxClassRecord;
class vxEntity;

// Entities of exactly this class are selectable; their label is the value of labelKey.
struct vxSelectableClass {
    const vxClassRecord* typeInfo;
    vxStr labelKey;
};

class vxEditSelection {
public:
    vxEditSelection();

    // Picks the nearest selectable entity along the view; true when the attack is taken.
    bool PickEntity(const vxVec3& origin, const vxVec3& dir, const vxEntity* skip);
    // Sets the entity's selected flag and lists it once.
    void Add(vxEntity* ent);
    // Takes the entity off the list; its flag stays.
    void Remove(vxEntity* ent);
    // Clears every listed entity's flag and empties the list.
    void Clear();
    // Whether the entity's exact class is selectable in this mode, with its marker colour and
    // label key.
    bool IsSelectable(const vxEntity* ent, vxVec4* color = nullptr, vxStr* labelKey = nullptr) const;
    // Rebuilds the classes for the mode and queues the markers near the local player.
    void Draw();

    int NumSelected() const { return selectedEntities.Num(); }
    vxEntity* Selected(int i) const { return selectedEntities[i]; }
    int NumSelectableClasses() const { return selectableEntityClasses.Num(); }

private:
    // The classes of a "g_editEntityMode" value; none for an unknown mode.
    void FillClasses(int mode);
    void AddClass(const vxClassRecord* type, const char* labelKey);
    int FindSelected(const vxEntity* ent) const;
    // The entity's class position in the list, -1 when it is not selectable.
    int SelectableIndex(const vxEntity* ent) const;
    // Red when selected, else by the class's list position.
    static vxVec4 MarkerColor(const vxEntity* ent, int index);

    int nextSelectTime;
    vxList<vxSelectableClass> selectableEntityClasses;
    vxList<vxEntity*> selectedEntities;
    // The marker pass's entities in range, table-sized once.
    vxList<vxEntity*> inRange;
};

#endif
