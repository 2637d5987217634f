// vxAnimCache: loads each md5anim file once, by its file name, and hands the same anim to
// every user; owners count their uses on the anim, and anims nobody uses are deleted at map
// start. A name whose load failed is remembered without an anim, so it warns only once. The
// cache also keeps the pool of joint names every anim's joints refer to by index.
#ifndef VX_GAME_ANIM_ANIMCACHE_H
#define VX_GAME_ANIM_ANIMCACHE_H

#include "core/lib/HashIndex.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"

class vxMD5Anim;

class vxAnimCache {
public:
    static const int TABLE_SIZE = 256;

    vxAnimCache();
    ~vxAnimCache();

    vxAnimCache(const vxAnimCache&) = delete;
    vxAnimCache& operator=(const vxAnimCache&) = delete;

    // The anim of a file name ending in ".md5anim", loaded on first use; null when it is
    // missing (a warning the first time) or the name has another extension.
    vxMD5Anim* GetAnim(const char* fileName);
    // Whether the name was looked up before, with or without an anim.
    bool Holds(const char* fileName) const { return Find(fileName) != nullptr; }

    // A joint name's index in the pool, appended when new; indexes never change.
    int JointIndex(const char* jointName);
    const char* JointName(int index) const;
    int NumJointNames() const { return jointNames.Num(); }

    // The console listing of "listAnims".
    void ListAnims() const;
    // Loads every held anim again ("reloadanims").
    void ReloadAnims();
    // Deletes the anims nobody counts; remembered failures stay.
    void FlushUnusedAnims();
    // Deletes every anim and entry and empties the joint-name pool.
    void Shutdown();

    // Names held, with or without an anim.
    int NumEntries() const { return numEntries; }

private:
    struct vxAnimEntry {
        vxStr name;
        vxMD5Anim* anim;  // owned; null after a failed load
        vxAnimEntry* next;
    };

    static int BucketOf(const char* name) { return vxStr::Hash(name) & (TABLE_SIZE - 1); }
    // The entry of the name, or null.
    vxAnimEntry* Find(const char* name) const;
    // Enters the name in its chain's order, or gives an existing entry the anim.
    void Set(const char* name, vxMD5Anim* anim);

    vxAnimEntry* heads[TABLE_SIZE];
    int numEntries;
    vxList<vxStr> jointNames;
    vxHashIndex jointNamesHash;
};

extern vxAnimCache animCache;

#endif
