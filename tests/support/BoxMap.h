// Test maps made of boxes: entities with key/value pairs and axial box brushes (or any convex
// brush given by its planes), written as a "Version 2" map text through the map writer. The
// map compiler's and the AAS compiler's tests, fuzz seeds and benchmarks build on it.
#ifndef VX_TESTS_SUPPORT_BOXMAP_H
#define VX_TESTS_SUPPORT_BOXMAP_H

#include <string>
#include <utility>
#include <vector>

#include "core/math/Plane.h"
#include "core/math/Vector.h"

class vxBoxMap {
public:
    typedef std::vector<std::pair<std::string, std::string>> keys_t;

    struct brush_t {
        std::vector<vxPlane> planes;  // outward normals, a·x + b·y + c·z + d = 0
        std::vector<std::string> materials;
    };
    struct patch_t {
        std::string material;
        int width = 3;
        int height = 3;
        std::vector<vxVec3> points;  // width × height, row by row
        bool explicitSubdivision = false;
        int horizontal = 0;
        int vertical = 0;
    };
    struct entity_t {
        keys_t keys;
        std::vector<brush_t> brushes;
        std::vector<patch_t> patches;
    };

    // Starts with the world entity ("classname" "worldspawn").
    vxBoxMap();

    // A new entity; its index.
    int AddEntity(const keys_t& keys);
    // Sides in the order +x, -x, +y, -y, +z, -z.
    void AddBox(int entity, const vxVec3& mins, const vxVec3& maxs, const char* material);
    void AddBox(int entity, const vxVec3& mins, const vxVec3& maxs, const char* const materials[6]);
    void AddBrush(int entity, const brush_t& brush);
    void AddPatch(int entity, const patch_t& patch);
    // A hollow room: six walls of the thickness around the inside box.
    void AddRoom(int entity, const vxVec3& insideMins, const vxVec3& insideMaxs, float thickness, const char* material);

    std::vector<entity_t> entities;

    // The map text, "Version 2" first.
    std::string Text() const;
};

// The shipped two rooms' world: the west room y 8 to 256, the east room y -256 to -8, both x
// -128 to 128 and z 0 to 128, walls 8 thick, the doorway x -32 to 32 and z 0 to 96 between y -8
// and 8 holding an area-portal brush, and the lit box of the east room; a player start at
// (0, 224, 0) and the light "light_1" at (0, -128, 96).
vxBoxMap vxBoxMapTwoRooms();
// A sealed grid of rooms of about the given number of brushes, with a player start in the first.
// With a door material the doorways between blocks of 3 by 3 rooms hold a brush of it (area
// portals join the blocks).
vxBoxMap vxBoxMapRoomsGrid(int brushes, const char* doorMaterial = nullptr);
// One sealed hall with a square grid of the given number of pillars from floor to ceiling, and a
// player start in a corner.
vxBoxMap vxBoxMapPillarHall(int pillars);
// A field of the given number of boxes 16 x 16 x 32 standing on a 96-unit grid inside one sealed
// hull of six brushes, with a light, a player start and a "monster_demo" in the aisle round them.
vxBoxMap vxBoxMapBoxField(int boxes);

#endif
