// vxPVS, the game's potentially-visible sets. So far the object the game holds and its
// shutdown at every reset; the sets are built by the map load.
#ifndef VX_GAME_PVS_H
#define VX_GAME_PVS_H

// A current set: its slot (-1 for none) and the hash that must match the slot's.
struct vxPVSHandle {
    int i;
    unsigned int h;
};

enum vxPVSType { PVS_TYPE_NORMAL = 0, PVS_TYPE_ALL_PORTALS_OPEN = 1, PVS_TYPE_CONNECTED_AREAS = 2 };

class vxPVS {
public:
    vxPVS() {}
    ~vxPVS() { Shutdown(); }
    // Frees the sets of the map; nothing to free until a map builds them.
    void Shutdown() {}
};

#endif
