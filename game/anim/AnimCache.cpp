// The animation cache: its table of anims by file name, the joint-name pool, the listing,
// reloading and flushing.
#include "game/anim/AnimCache.h"

#include <cstring>

#include "game/GameServices.h"
#include "game/anim/MD5Anim.h"

// Stores anims in a fixed array of hash chains, each kept in name order so that a lookup can stop
// at the first greater name. GetAnim asks Find first, loads on a miss and records the outcome
// through Set, a null result included. The joint-name pool is separate from that table: a list
// hands out the indexes and a hash index over the list finds them again. Listing, reloading,
// flushing and shutdown walk the chains directly.
vxAnimCache animCache;

// Every chain walk ends at a null pointer, so the heads must be zero before the first lookup.
vxAnimCache::vxAnimCache() : numEntries(0), jointNamesHash(1024, 1024) { memset(heads, 0, sizeof(heads)); }

vxAnimCache::~vxAnimCache() { Shutdown(); }

vxAnimCache::vxAnimEntry* vxAnimCache::Find(const char* name) const {
    for (vxAnimEntry* entry = heads[BucketOf(name)]; entry != nullptr; entry = entry->next) {
        const int order = vxStr::Compare(entry->name.c_str(), name);
        if (order == 0) {
            return entry;
        }
        if (order > 0) {
            break;
        }
    }
    return nullptr;
}

void vxAnimCache::Set(const char* name, vxMD5Anim* anim) {
    // link holds the address of the pointer that led to entry. A new node therefore goes in before
    // the first greater name, or at the tail, with no special case for the chain's head.
    vxAnimEntry** link = &heads[BucketOf(name)];
    for (vxAnimEntry* entry = *link; entry != nullptr; link = &entry->next, entry = *link) {
        const int order = vxStr::Compare(entry->name.c_str(), name);
        if (order == 0) {
            entry->anim = anim;
            return;
        }
        if (order > 0) {
            break;
        }
    }
    *link = new vxAnimEntry{name, anim, *link};
    numEntries++;
}

vxMD5Anim* vxAnimCache::GetAnim(const char* fileName) {
    // A remembered failure also returns here, with null, so the file is not tried again.
    if (const vxAnimEntry* entry = Find(fileName)) {
        return entry->anim;
    }
    const char* dot = strrchr(fileName, '.');
    // This return comes before Set, so a name with another extension leaves no entry and Holds
    // stays false for it.
    if (dot == nullptr || strcmp(dot + 1, MD5_ANIM_EXT) != 0) {
        return nullptr;
    }
    vxMD5Anim* anim = new vxMD5Anim;
    bool loaded;
    try {
        loaded = anim->LoadAnim(fileName);
    } catch (...) {
        // A malformed file ends the game; the anim must not outlive the message.
        delete anim;
        throw;
    }
    if (!loaded) {
        gameLocal->PrintWarning("Couldn't load anim: '%s'", fileName);
        delete anim;
        anim = nullptr;
    }
    Set(fileName, anim);
    return anim;
}

int vxAnimCache::JointIndex(const char* jointName) {
    const int key = vxStr::Hash(jointName);
    for (int i = jointNamesHash.First(key); i != -1; i = jointNamesHash.Next(i)) {
        // Different names can share a hash key, so the string compare decides.
        if (jointNames[i] == jointName) {
            return i;
        }
    }
    const int index = jointNames.Append(jointName);
    jointNamesHash.Add(key, index);
    return index;
}

const char* vxAnimCache::JointName(int index) const {
    return index >= 0 && index < jointNames.Num() ? jointNames[index].c_str() : "";
}

void vxAnimCache::ListAnims() const {
    size_t totalSize = 0;
    int count = 0;
    for (int i = 0; i < TABLE_SIZE; i++) {
        for (const vxAnimEntry* entry = heads[i]; entry != nullptr; entry = entry->next) {
            // Remembered failures have no size to report; the printed count can therefore be lower
            // than NumEntries.
            if (entry->anim == nullptr) {
                continue;
            }
            const size_t size = entry->anim->Size();
            gameLocal->Print("%8zd bytes : %2d refs : %s\n", size, entry->anim->NumRefs(), entry->anim->Name());
            totalSize += size;
            count++;
        }
    }
    // The pool's strings with the buffers that did not fit them, and both tables of its hash.
    size_t namesSize = sizeof(vxStr) * static_cast<size_t>(jointNames.NumAllocated());
    for (int i = 0; i < jointNames.Num(); i++) {
        if (jointNames[i].Allocated() > vxStr::BASE_BUFFER_SIZE) {
            namesSize += static_cast<size_t>(jointNames[i].Allocated());
        }
    }
    namesSize += sizeof(int) * static_cast<size_t>(jointNamesHash.GetHashSize() + jointNamesHash.GetIndexSize());
    gameLocal->Print("\n%zd memory used in %d anims\n", totalSize, count);
    gameLocal->Print("%zd memory used in %d joint names\n", namesSize, jointNames.Num());
}

void vxAnimCache::ReloadAnims() {
    for (int i = 0; i < TABLE_SIZE; i++) {
        for (vxAnimEntry* entry = heads[i]; entry != nullptr; entry = entry->next) {
            if (entry->anim != nullptr) {
                entry->anim->Reload();
            }
        }
    }
}

void vxAnimCache::FlushUnusedAnims() {
    for (int i = 0; i < TABLE_SIZE; i++) {
        vxAnimEntry** link = &heads[i];
        // Unlinking writes through link, which then already leads to the following entry, so link
        // moves on only past an entry that stays.
        while (vxAnimEntry* entry = *link) {
            if (entry->anim != nullptr && entry->anim->NumRefs() <= 0) {
                *link = entry->next;
                delete entry->anim;
                delete entry;
                numEntries--;
            } else {
                link = &entry->next;
            }
        }
    }
}

void vxAnimCache::Shutdown() {
    for (int i = 0; i < TABLE_SIZE; i++) {
        vxAnimEntry* entry = heads[i];
        while (entry != nullptr) {
            vxAnimEntry* next = entry->next;
            delete entry->anim;
            delete entry;
            entry = next;
        }
        // Cleared heads let the destructor call Shutdown again after an explicit call without
        // deleting anything twice.
        heads[i] = nullptr;
    }
    numEntries = 0;
    // The hash holds indexes into the list, so the two must be emptied together.
    jointNames.Clear();
    jointNamesHash.Free();
}
