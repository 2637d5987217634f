// The trail pool: 32 slots kept with the lowest free and the highest used index, uids counted
// from 1 after each map load, and the save of the used range.
#include "game/items/TrailManager.h"

#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/items/TrailGenerator.h"

namespace {

// Keeps a fixed table in which slots holds the trails and uids, at the same index, their numbers;
// a uid of 0 marks an empty slot. AllocateTrail fills the lowest free slot and FreeTrail empties
// one, and both keep nextFreeSlot and highestSlot in step, since other methods stop their loops at
// highestSlot. Reset starts the uid count afresh and turns on the warning for trails nobody gave
// back. Restore replaces the table with a saved one, after which FindTrailByUID leads from a uid
// to its trail again.
vxTrailManager* NewTrailManager() { return new vxTrailManagerLocal; }

// The least a saved trail block takes: its ints and bools, its vector and two empty names.
const int MIN_TRAIL_BLOCK_BYTES = 4 * 7 + 4 + 12;

}  // namespace

vxTrailManager* (*vxTrailManager::Alloc)() = NewTrailManager;

// A highestSlot of -1 means no trail, so loops that run up to it do nothing. The pointers must be
// null from the start, because FreeAll deletes whatever it finds in a slot.
vxTrailManagerLocal::vxTrailManagerLocal() : initialised(false), lastUid(0), nextFreeSlot(0), highestSlot(-1) {
    for (int i = 0; i < MAX_TRAILS; i++) {
        slots[i] = nullptr;
        uids[i] = 0;
    }
}

vxTrailManagerLocal::~vxTrailManagerLocal() { FreeAll(false); }

void vxTrailManagerLocal::Init() { initialised = false; }

// Leaves nextFreeSlot and highestSlot alone: a caller that goes on using the table has to set them
// itself.
void vxTrailManagerLocal::FreeAll(bool warn) {
    for (int i = 0; i < MAX_TRAILS; i++) {
        if (!slots[i]) {
            continue;
        }
        if (warn) {
            gameLocal->PrintWarning(
                "Someone created a trail (uid: %d), but never removed it!\nTrailManager will now take care to free "
                "the memory...but check your code!",
                uids[i]);
        }
        delete slots[i];
        slots[i] = nullptr;
        uids[i] = 0;
    }
}

void vxTrailManagerLocal::Reset() {
    // Trails allocated before the first reset are freed too, only without the warning.
    FreeAll(initialised);
    // The count can start over because no trail with an older uid is left; the next trail gets uid
    // 1.
    lastUid = 0;
    nextFreeSlot = 0;
    highestSlot = -1;
    initialised = true;
}

// Does nothing unless a Reset came before. Clearing the flag at the end makes the next Reset free
// quietly.
void vxTrailManagerLocal::FreeLeftoverTrails() {
    if (initialised) {
        FreeAll(true);
        nextFreeSlot = 0;
        highestSlot = -1;
    }
    initialised = false;
}

void vxTrailManagerLocal::Shutdown() {
    FreeAll(false);
    nextFreeSlot = 0;
    highestSlot = -1;
}

void vxTrailManagerLocal::Think() {
    for (int i = 0; i <= highestSlot; i++) {
        if (slots[i] && slots[i]->IsFading()) {
            slots[i]->ThinkFade();
        }
    }
}

// The new trail goes into the lowest free slot, so the search for the next one can start just
// above it. With slots 0, 1 and 3 taken, the trail lands in 2, nextFreeSlot becomes 4 and
// highestSlot stays 3. A nextFreeSlot of MAX_TRAILS means the pool is full.
vxTrailGenerator* vxTrailManagerLocal::AllocateTrail() {
    if (nextFreeSlot >= MAX_TRAILS) {
        // A game error would drop the map; every owner copes with no trail.
        gameLocal->PrintWarning("No free slots for another trail!");
        return nullptr;
    }
    const int slot = nextFreeSlot;
    vxTrailGeneratorLocal* trail = new vxTrailGeneratorLocal;
    lastUid++;
    trail->Init(lastUid, slot);
    slots[slot] = trail;
    uids[slot] = lastUid;
    if (slot > highestSlot) {
        highestSlot = slot;
    }
    nextFreeSlot = MAX_TRAILS;
    for (int i = slot + 1; i < MAX_TRAILS; i++) {
        if (!slots[i]) {
            nextFreeSlot = i;
            break;
        }
    }
    return trail;
}

// Compares addresses without reading the trail, and gives -1 for null or for a trail that is not
// in the table.
int vxTrailManagerLocal::SlotOf(const vxTrailGenerator* trail) const {
    for (int i = 0; trail && i <= highestSlot; i++) {
        if (slots[i] == trail) {
            return i;
        }
    }
    return -1;
}

// A pointer that is not in the table is ignored, not deleted. With slots 0, 1 and 4 taken, freeing
// 4 brings highestSlot down to 1, past the empty slots between; freeing 0 next makes nextFreeSlot
// 0.
void vxTrailManagerLocal::FreeTrail(vxTrailGenerator* trail) {
    const int slot = SlotOf(trail);
    if (slot < 0) {
        return;
    }
    delete slots[slot];
    slots[slot] = nullptr;
    uids[slot] = 0;
    if (nextFreeSlot > slot) {
        nextFreeSlot = slot;
    }
    if (slot == highestSlot) {
        highestSlot = -1;
        for (int i = slot - 1; i >= 0; i--) {
            if (slots[i]) {
                highestSlot = i;
                break;
            }
        }
    }
}

int vxTrailManagerLocal::GetTrailUID(const vxTrailGenerator* trail) const {
    const int slot = SlotOf(trail);
    return slot < 0 ? 0 : uids[slot];
}

vxTrailGenerator* vxTrailManagerLocal::FindTrailByUID(int uid) const {
    if (uid == 0) {
        return nullptr;
    }
    for (int i = 0; i < MAX_TRAILS; i++) {
        if (slots[i] && uids[i] == uid) {
            return slots[i];
        }
    }
    return nullptr;
}

vxTrailGenerator* vxTrailManagerLocal::GetTrail(int slot) const {
    return slot >= 0 && slot < MAX_TRAILS ? slots[slot] : nullptr;
}

// Writes a uid for every slot up to the highest, and a trail block only after a uid that is not 0.
// Uids 3 and 5 in slots 0 and 2 give 3, block, 0, 5, block; Restore depends on this order.
void vxTrailManagerLocal::Save(vxSaveGame* savefile) const {
    savefile->WriteBool(initialised);
    savefile->WriteInt(lastUid);
    savefile->WriteInt(nextFreeSlot);
    savefile->WriteInt(highestSlot);
    for (int i = 0; i <= highestSlot; i++) {
        savefile->WriteInt(uids[i]);
        if (uids[i] != 0) {
            slots[i]->Save(savefile);
        }
    }
}

void vxTrailManagerLocal::Restore(vxRestoreGame* savefile) {
    FreeAll(false);
    savefile->ReadBool(initialised);
    savefile->ReadInt(lastUid);
    savefile->ReadInt(nextFreeSlot);
    savefile->ReadInt(highestSlot);
    // The saved index bounds the loop over the slots, so it must lie between -1 and 31, and the
    // save must still hold a 4-byte uid for each slot: an index of 5 needs 24 bytes. The fields go
    // back to an empty table before the error is raised.
    if (highestSlot < -1 || highestSlot >= MAX_TRAILS || highestSlot + 1 > savefile->Remaining() / 4) {
        const int bad = highestSlot;
        highestSlot = -1;
        nextFreeSlot = 0;
        savefile->Error("vxTrailManager::Restore: bad highest slot %d", bad);
    }
    // highestSlot grows again as trails are put in, so at no point does it cover slots that have
    // not been read yet.
    const int savedHighest = highestSlot;
    highestSlot = -1;
    for (int i = 0; i <= savedHighest; i++) {
        int uid;
        savefile->ReadInt(uid);
        if (uid == 0) {
            continue;
        }
        if (savefile->Remaining() < MIN_TRAIL_BLOCK_BYTES) {
            savefile->Error("vxTrailManager::Restore: trail %d cut short", i);
        }
        // In the slot before reading, so a restore that fails half way still frees it.
        vxTrailGeneratorLocal* trail = new vxTrailGeneratorLocal;
        slots[i] = trail;
        uids[i] = uid;
        highestSlot = i;
        trail->Restore(savefile);
        // The block carries its own slot number, which has to agree with its place in the save.
        if (trail->Slot() != i) {
            savefile->Error("vxTrailManager::Restore: trail in slot %d says slot %d", i, trail->Slot());
        }
    }
    // The free slot is what the slots say, so a damaged save cannot make two trails share one.
    nextFreeSlot = MAX_TRAILS;
    for (int i = 0; i < MAX_TRAILS; i++) {
        if (!slots[i]) {
            nextFreeSlot = i;
            break;
        }
    }
}
