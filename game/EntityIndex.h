// vxEntityIndex: where the registered entities stand, for the game's radius questions. Entities
// whose physics tells the game of every change to its whole bounds (TrackedAbsBounds) sit in a
// uniform grid over x and y; the rest (unknown physics, unions of several clip models, bounds
// too large or not finite) stay on a short list that every question walks. A question gathers
// candidates only: the caller tests each exactly and orders them by Order, the place each
// entity holds on the spawn list, so the answer is the list walk's.
#ifndef VX_GAME_ENTITYINDEX_H
#define VX_GAME_ENTITYINDEX_H

#include "core/geometry/Bounds.h"
#include "core/lib/HashIndex.h"
#include "core/lib/LinkList.h"
#include "core/lib/List.h"
#include "game/EntityLimits.h"

class vxEntity;

class vxEntityIndex {
public:
    vxEntityIndex();

    // Empty and current: the table holds no entity.
    void Clear();
    // Built again from the spawn list before the next question (a restore refills the table).
    void Invalidate() { current = false; }
    // Builds from the spawn list; an entity on it outside its slot leaves the index unusable.
    void Rebuild(vxEntity* const* table, const vxLinkList<vxEntity>& spawned);
    bool IsCurrent() const { return current; }
    bool IsUsable() const { return current && usable; }

    // A registered entity, last on the spawn list.
    void Add(vxEntity* ent);
    void Remove(int entityNumber);
    // The entity's bounds may have changed, or where they are read from.
    void Refresh(vxEntity* ent);
    // True when Refresh would change nothing: the entity is gridded and its physics answers
    // from the same place with the bounds filed, bit for bit. A model linked again where it
    // stood reports so every frame.
    bool FiledAsTracked(const vxEntity* ent) const;

    // The numbers of the entities that may touch the box, each once and in no order, into a
    // table-sized array; -1 when the box spans too many cells and the list walk is cheaper.
    int Candidates(const vxBounds& box, int* numbers);
    // The same for the entities whose physics origin may lie in the box: every filed entity but
    // the points trusted to stand where they are filed (OriginIsTrackedPoint), and those in the
    // box's cells. -1 as for Candidates.
    int OriginCandidates(const vxBounds& box, int* numbers);
    int Order(int entityNumber) const { return entries[entityNumber].order; }
    // Sorts keys made as (Order << GENTITYNUM_BITS | entity number), each entity once, into
    // rising order: std::sort's answer.
    void SortByOrder(long long* keys, int count);
    // A gridded entity's whole bounds as last reported, which are its physics' answer: the
    // question tests them here instead of reading the entity and its physics. Null for the
    // entities on the walk list.
    const vxBounds* FiledBounds(int entityNumber) const {
        const vxEntry& entry = entries[entityNumber];
        return entry.place == PLACE_GRID ? &entry.bounds : nullptr;
    }

private:
    enum vxPlace { PLACE_NONE, PLACE_GRID, PLACE_WALK };
    // What a question reads of each candidate leads, on one cache line.
    struct alignas(64) vxEntry {
        vxBounds bounds;  // the tracked bounds, while gridded
        int order;
        int place;
        int cells[4];    // x0, y0, x1, y1 of the grid cells it occupies
        int walkSlot;    // where it stands on the walk list
        int originSlot;  // where it stands on the list of untrusted origins, -1 for a trusted point
    };
    struct vxCell {
        int x;
        int y;
        vxList<int> members;
    };

    void Place(int number, vxEntity* ent);
    void FileBounds(int number, vxEntity* ent);
    void FileOrigin(int number, const vxEntity* ent);
    void UnfileOrigin(int number);
    // The box's cells, false when the question is better the list walk.
    bool QuestionRange(const vxBounds& box, int range[4]) const;
    int Gather(const vxBounds& box, const vxList<int>& always, bool trustedPoints, int* numbers);
    void Unplace(int number);
    vxCell& CellAt(int x, int y);
    vxCell* FindCell(int x, int y);
    static bool CellRange(const vxBounds& b, int range[4]);

    // Orders within this span of each other are sorted by marking them in a bitmap.
    static const int SORT_SPAN = 4 * MAX_GENTITIES;

    bool current;
    bool usable;
    int nextOrder;
    int stamp;
    vxEntry entries[MAX_GENTITIES];
    int seen[MAX_GENTITIES];
    vxList<int> walk;
    vxList<int> untrustedOrigins;
    vxList<vxCell> cells;
    vxHashIndex cellHash;
    // Clear between sorts.
    unsigned long long orderBits[SORT_SPAN / 64];
    unsigned short orderNumbers[SORT_SPAN];
};

// Tells the game that the entity's whole bounds may have changed; nothing without a game.
void ReportEntityBounds(vxEntity* ent);
// The same for an entity a clip model has just left, which may be gone already.
void ReportFormerOwnerBounds(const vxEntity* ent);

#endif
