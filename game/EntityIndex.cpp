// The grid of vxEntityIndex: square cells over x and y, found through a hash of their
// coordinates; a cell once made stays until Clear, so moving entities allocate nothing.
#include "game/EntityIndex.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/physics/Physics.h"

namespace {

const float CELL_SIZE = 128.0f;
// Larger entities cost more to file than to walk.
const int MAX_ENTITY_CELLS = 16;
// A larger question is cheaper as the list walk.
const int MAX_QUESTION_CELLS = 1024;
// Beyond this a coordinate is not a place in a map; it stays on the walk list.
const float MAX_COORDINATE = 1.0e6f;

// In unsigned arithmetic: the products overflow.
int CellKey(int x, int y) {
    return static_cast<int>(static_cast<unsigned int>(x) * 73856093u ^ static_cast<unsigned int>(y) * 19349663u);
}

}  // namespace

vxEntityIndex::vxEntityIndex() : current(true), usable(true), nextOrder(0), stamp(0) {
    for (vxEntry& e : entries) {
        e.place = PLACE_NONE;
        e.order = 0;
        e.walkSlot = -1;
        e.originSlot = -1;
    }
    for (int& s : seen) {
        s = 0;
    }
    for (unsigned long long& bits : orderBits) {
        bits = 0;
    }
}

void vxEntityIndex::Clear() {
    for (vxEntry& e : entries) {
        e.place = PLACE_NONE;
        e.walkSlot = -1;
        e.originSlot = -1;
    }
    walk.SetNum(0);
    untrustedOrigins.SetNum(0);
    for (int i = 0; i < cells.Num(); i++) {
        cells[i].members.SetNum(0);
    }
    nextOrder = 0;
    current = true;
    usable = true;
}

void vxEntityIndex::Rebuild(vxEntity* const* table, const vxLinkList<vxEntity>& spawned) {
    Clear();
    for (vxEntity* ent = spawned.Next(); ent; ent = ent->spawnNode.Next()) {
        const int number = ent->entityNumber;
        if (number < 0 || number >= MAX_GENTITIES || table[number] != ent || entries[number].place != PLACE_NONE) {
            usable = false;
            return;
        }
        Add(ent);
    }
}

void vxEntityIndex::Add(vxEntity* ent) {
    if (!current || !usable) {
        return;
    }
    const int number = ent->entityNumber;
    Unplace(number);
    // The order only grows; starting again from the spawn list keeps it in range.
    if (nextOrder == 0x7fffffff) {
        current = false;
        return;
    }
    entries[number].order = nextOrder++;
    Place(number, ent);
}

void vxEntityIndex::Remove(int entityNumber) {
    if (current && usable) {
        Unplace(entityNumber);
    }
}

void vxEntityIndex::Refresh(vxEntity* ent) {
    if (!current || !usable) {
        return;
    }
    const int number = ent->entityNumber;
    if (number < 0 || number >= MAX_GENTITIES || entries[number].place == PLACE_NONE) {
        return;
    }
    Place(number, ent);
}

bool vxEntityIndex::FiledAsTracked(const vxEntity* ent) const {
    const int number = ent->entityNumber;
    if (!current || !usable || number < 0 || number >= MAX_GENTITIES || entries[number].place != PLACE_GRID) {
        return false;
    }
    const vxPhysics* phys = ent->PhysicsObject();
    if (!phys) {
        return false;
    }
    const vxBounds* tracked = phys->TrackedAbsBounds(ent);
    return tracked && tracked == &phys->GetAbsBounds(-1) &&
           memcmp(tracked, &entries[number].bounds, sizeof(vxBounds)) == 0;
}

bool vxEntityIndex::CellRange(const vxBounds& b, int range[4]) {
    for (int axis = 0; axis < 2; axis++) {
        const float lo = b[0][axis];
        const float hi = b[1][axis];
        // Written so that NaN fails too.
        if (!(lo <= hi && lo > -MAX_COORDINATE && hi < MAX_COORDINATE)) {
            return false;
        }
        range[axis] = static_cast<int>(std::floor(lo / CELL_SIZE));
        range[axis + 2] = static_cast<int>(std::floor(hi / CELL_SIZE));
    }
    return true;
}

// Files the entity where its physics says it stands now, and whether its origin is that place.
void vxEntityIndex::Place(int number, vxEntity* ent) {
    FileBounds(number, ent);
    FileOrigin(number, ent);
}

void vxEntityIndex::FileBounds(int number, vxEntity* ent) {
    vxEntry& entry = entries[number];
    const vxPhysics* phys = ent->PhysicsObject();
    int range[4];
    bool grid = false;
    const vxBounds* tracked = nullptr;
    if (phys) {
        // A union of many clip models costs a pass over them: asked only of a tracked physics.
        tracked = phys->TrackedAbsBounds(ent);
        // The cells follow from x and y alone: bounds that moved only up or down stay filed where
        // they are, without the divisions and floors of their range. Each moving lift lands here.
        if (entry.place == PLACE_GRID && tracked && (*tracked)[0].x == entry.bounds[0].x &&
            (*tracked)[0].y == entry.bounds[0].y && (*tracked)[1].x == entry.bounds[1].x &&
            (*tracked)[1].y == entry.bounds[1].y && tracked == &phys->GetAbsBounds(-1)) {
            entry.bounds = *tracked;
            return;
        }
        // A physics that answers from elsewhere (an override) is walked.
        grid = tracked && tracked == &phys->GetAbsBounds(-1) && CellRange(*tracked, range) &&
               (range[2] - range[0] + 1) * (range[3] - range[1] + 1) <= MAX_ENTITY_CELLS;
    }
    if (grid) {
        entry.bounds = *tracked;
    }
    if (grid && entry.place == PLACE_GRID && range[0] == entry.cells[0] && range[1] == entry.cells[1] &&
        range[2] == entry.cells[2] && range[3] == entry.cells[3]) {
        return;
    }
    if (!grid && entry.place == PLACE_WALK) {
        return;
    }
    Unplace(number);
    if (!grid) {
        entry.place = PLACE_WALK;
        entry.walkSlot = walk.Append(number);
        return;
    }
    entry.place = PLACE_GRID;
    for (int i = 0; i < 4; i++) {
        entry.cells[i] = range[i];
    }
    for (int y = range[1]; y <= range[3]; y++) {
        for (int x = range[0]; x <= range[2]; x++) {
            CellAt(x, y).members.Append(number);
        }
    }
}

// A trusted point is gridded in one cell; every other filed entity is on the untrusted list.
void vxEntityIndex::FileOrigin(int number, const vxEntity* ent) {
    vxEntry& entry = entries[number];
    const vxPhysics* phys = ent->PhysicsObject();
    const bool trusted = entry.place == PLACE_GRID && phys && phys->OriginIsTrackedPoint(ent);
    if (trusted) {
        assert(entry.cells[0] == entry.cells[2] && entry.cells[1] == entry.cells[3]);
        UnfileOrigin(number);
    } else if (entry.originSlot < 0) {
        entry.originSlot = untrustedOrigins.Append(number);
    }
}

void vxEntityIndex::UnfileOrigin(int number) {
    vxEntry& entry = entries[number];
    if (entry.originSlot < 0) {
        return;
    }
    const int last = untrustedOrigins[untrustedOrigins.Num() - 1];
    untrustedOrigins[entry.originSlot] = last;
    entries[last].originSlot = entry.originSlot;
    untrustedOrigins.SetNum(untrustedOrigins.Num() - 1);
    entry.originSlot = -1;
}

void vxEntityIndex::Unplace(int number) {
    UnfileOrigin(number);
    vxEntry& entry = entries[number];
    if (entry.place == PLACE_WALK) {
        const int last = walk[walk.Num() - 1];
        walk[entry.walkSlot] = last;
        entries[last].walkSlot = entry.walkSlot;
        walk.SetNum(walk.Num() - 1);
    } else if (entry.place == PLACE_GRID) {
        for (int y = entry.cells[1]; y <= entry.cells[3]; y++) {
            for (int x = entry.cells[0]; x <= entry.cells[2]; x++) {
                vxList<int>& members = FindCell(x, y)->members;
                for (int i = 0; i < members.Num(); i++) {
                    if (members[i] == number) {
                        members[i] = members[members.Num() - 1];
                        members.SetNum(members.Num() - 1);
                        break;
                    }
                }
            }
        }
    }
    entry.place = PLACE_NONE;
    entry.walkSlot = -1;
}

vxEntityIndex::vxCell* vxEntityIndex::FindCell(int x, int y) {
    for (int i = cellHash.First(CellKey(x, y)); i != -1; i = cellHash.Next(i)) {
        if (cells[i].x == x && cells[i].y == y) {
            return &cells[i];
        }
    }
    return nullptr;
}

vxEntityIndex::vxCell& vxEntityIndex::CellAt(int x, int y) {
    if (vxCell* cell = FindCell(x, y)) {
        return *cell;
    }
    vxCell made;
    made.x = x;
    made.y = y;
    const int index = cells.Append(made);
    cellHash.Add(CellKey(x, y), index);
    return cells[index];
}

bool vxEntityIndex::QuestionRange(const vxBounds& box, int range[4]) const {
    return IsUsable() && CellRange(box, range) &&
           static_cast<long long>(range[2] - range[0] + 1) * (range[3] - range[1] + 1) <= MAX_QUESTION_CELLS;
}

int vxEntityIndex::Candidates(const vxBounds& box, int* numbers) { return Gather(box, walk, false, numbers); }

// A point whose cell is outside the box's cells lies outside the box: the cells follow from
// floors of the coordinates divided by a power of two, both of which keep their order.
int vxEntityIndex::OriginCandidates(const vxBounds& box, int* numbers) {
    return Gather(box, untrustedOrigins, true, numbers);
}

// The listed entities, then the members of the box's cells: of every member once, or of the
// trusted points only, each of which sits in one cell and so comes once.
int vxEntityIndex::Gather(const vxBounds& box, const vxList<int>& always, bool trustedPoints, int* numbers) {
    int range[4];
    if (!QuestionRange(box, range)) {
        return -1;
    }
    int count = 0;
    if (!trustedPoints && ++stamp == 0x7fffffff) {
        stamp = 1;
        for (int& s : seen) {
            s = 0;
        }
    }
    for (int i = 0; i < always.Num(); i++) {
        numbers[count++] = always[i];
    }
    for (int y = range[1]; y <= range[3]; y++) {
        for (int x = range[0]; x <= range[2]; x++) {
            const vxCell* cell = FindCell(x, y);
            if (!cell) {
                continue;
            }
            for (int i = 0; i < cell->members.Num(); i++) {
                const int number = cell->members[i];
                if (trustedPoints) {
                    if (entries[number].originSlot < 0) {
                        numbers[count++] = number;
                    }
                } else if (seen[number] != stamp) {
                    seen[number] = stamp;
                    numbers[count++] = number;
                }
            }
        }
    }
    return count;
}

// A question's matches come cell by cell, far from spawn order, and a comparison sort of them
// mispredicts about every other branch. Orders are unique, so close ones are sorted by marking
// each in a bitmap and reading the marks back in rising order.
void vxEntityIndex::SortByOrder(long long* keys, int count) {
    // Below this the comparisons cost less than the bitmap's words.
    const int MIN_MARKED_COUNT = 32;
    if (count < MIN_MARKED_COUNT) {
        std::sort(keys, keys + count);
        return;
    }
    long long lowest = keys[0] >> GENTITYNUM_BITS;
    long long highest = lowest;
    for (int i = 1; i < count; i++) {
        const long long order = keys[i] >> GENTITYNUM_BITS;
        lowest = std::min(lowest, order);
        highest = std::max(highest, order);
    }
    if (highest - lowest >= SORT_SPAN) {
        std::sort(keys, keys + count);
        return;
    }
    for (int i = 0; i < count; i++) {
        const int at = static_cast<int>((keys[i] >> GENTITYNUM_BITS) - lowest);
        orderBits[at >> 6] |= 1ull << (at & 63);
        orderNumbers[at] = static_cast<unsigned short>(keys[i] & (MAX_GENTITIES - 1));
    }
    int out = 0;
    const int lastWord = static_cast<int>(highest - lowest) >> 6;
    for (int w = 0; w <= lastWord; w++) {
        unsigned long long bits = orderBits[w];
        orderBits[w] = 0;
        while (bits) {
            const int at = w * 64 + __builtin_ctzll(bits);
            bits &= bits - 1;
            keys[out++] = (lowest + at) << GENTITYNUM_BITS | orderNumbers[at];
        }
    }
    assert(out == count);
}

void ReportEntityBounds(vxEntity* ent) {
    if (gameLocal && ent && !gameLocal->entityIndex.FiledAsTracked(ent)) {
        gameLocal->EntityBoundsChanged(ent);
    }
}

void ReportFormerOwnerBounds(const vxEntity* ent) {
    if (gameLocal && ent) {
        gameLocal->FormerOwnerBoundsChanged(ent);
    }
}
