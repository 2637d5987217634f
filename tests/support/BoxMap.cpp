// Test maps made of boxes, written through the map writer.
#include "tests/support/BoxMap.h"

#include <cmath>
#include <cstring>

#include "core/geometry/MapFile.h"
#include "core/lib/LibServices.h"

namespace {

// Collects what the writer writes.
class vxStringLibFile : public vxLibFile {
public:
    // Gathers the whole map. Text puts the version line in first, and each entity's output follows
    // through Write.
    std::string text;
    const char* GetName() override { return "boxmap"; }
    int Read(void*, int) override { return 0; }
    // Appends by length, so the buffer needs no terminating zero, and reports the full length as
    // written, so a write here never comes up short.
    int Write(const void* buffer, int len) override {
        text.append(static_cast<const char*>(buffer), static_cast<size_t>(len));
        return len;
    }
};

// Returns a brush made with new, which Text hands straight to the entity through AddPrimitive.
// Sides keep the order of brush.planes.
vxMapBrush* MakeBrush(const vxBoxMap::brush_t& brush) {
    vxMapBrush* mapBrush = new vxMapBrush;
    for (size_t i = 0; i < brush.planes.size(); i++) {
        vxMapBrushSide* side = new vxMapBrushSide;
        side->plane = brush.planes[i];
        // When there are fewer materials than planes, the last one serves the remaining sides:
        // with 6 planes and 2 materials, side 0 takes material 0 and sides 1 to 5 take material 1.
        // A brush with planes must therefore have at least one material, since the fallback index
        // is size() - 1.
        side->material = brush.materials[i < brush.materials.size() ? i : brush.materials.size() - 1].c_str();
        // A plain scale of 1/32 on both texture axes, with no rotation and no shift.
        side->textureMatrix[0] = vxVec3(0.03125f, 0.0f, 0.0f);
        side->textureMatrix[1] = vxVec3(0.0f, 0.03125f, 0.0f);
        mapBrush->AddSide(side);
    }
    return mapBrush;
}

// Expects patch.points to hold at least width * height points, row by row with x running fastest.
vxMapPatch* MakePatch(const vxBoxMap::patch_t& patch) {
    vxMapPatch* mapPatch = new vxMapPatch(patch.width, patch.height);
    mapPatch->material = patch.material.c_str();
    // The size has to be in place before the loop, which indexes vertices up to width * height -
    // 1.
    mapPatch->SetSize(patch.width, patch.height);
    for (int i = 0; i < patch.width * patch.height; i++) {
        vxDrawVert& v = mapPatch->vertices[i];
        // Zeroes whatever the two assignments below don't set, so that the vertex holds no
        // leftover memory.
        memset(static_cast<void*>(&v), 0, sizeof(v));
        v.position = patch.points[static_cast<size_t>(i)];
        // Half a texture per control point, by column and row: in a patch 3 wide, vertex 5 is
        // column 2 of row 1 and gets (1.0, 0.5).
        v.texCoord.Set(static_cast<float>(i % patch.width) * 0.5f, static_cast<float>(i / patch.width) * 0.5f);
    }
    mapPatch->explicitSubdivision = patch.explicitSubdivision;
    mapPatch->horizontalSubdivisions = patch.horizontal;
    mapPatch->verticalSubdivisions = patch.vertical;
    return mapPatch;
}

}  // namespace

// Entity 0 is the world from the start, which is why the map builders below pass 0 to AddBox
// without adding an entity first.
vxBoxMap::vxBoxMap() { entities.push_back(entity_t{{{"classname", "worldspawn"}}, {}, {}}); }

// The returned index is what AddBox, AddBrush, AddPatch and AddRoom take as their entity; the
// first call on a new map returns 1.
int vxBoxMap::AddEntity(const keys_t& keys) {
    entities.push_back(entity_t{keys, {}, {}});
    return static_cast<int>(entities.size()) - 1;
}

void vxBoxMap::AddBox(int entity, const vxVec3& mins, const vxVec3& maxs, const char* material) {
    const char* const materials[6] = {material, material, material, material, material, material};
    AddBox(entity, mins, maxs, materials);
}

// The materials go by side in the order +x, -x, +y, -y, +z, -z, so index 4 is the top and index 5
// the underside.
void vxBoxMap::AddBox(int entity, const vxVec3& mins, const vxVec3& maxs, const char* const materials[6]) {
    brush_t brush;
    for (int axis = 0; axis < 3; axis++) {
        // Normals point out of the box and a point on the plane gives a*x + b*y + c*z + d = 0. For
        // x from -128 to 136 the planes are (1, 0, 0, -136) and (-1, 0, 0, -128), hence the
        // maximum is negated and the minimum is not.
        vxPlane positive(0.0f, 0.0f, 0.0f, -maxs[axis]);
        (&positive.a)[axis] = 1.0f;
        vxPlane negative(0.0f, 0.0f, 0.0f, mins[axis]);
        (&negative.a)[axis] = -1.0f;
        brush.planes.push_back(positive);
        brush.planes.push_back(negative);
    }
    for (int i = 0; i < 6; i++) {
        brush.materials.push_back(materials[i]);
    }
    AddBrush(entity, brush);
}

// The entity index isn't checked: it must be 0 or a value returned by AddEntity.
void vxBoxMap::AddBrush(int entity, const brush_t& brush) {
    entities[static_cast<size_t>(entity)].brushes.push_back(brush);
}

void vxBoxMap::AddPatch(int entity, const patch_t& patch) {
    entities[static_cast<size_t>(entity)].patches.push_back(patch);
}

// in0 and in1 are the inner corners, and the thickness t grows outwards. Floor and ceiling span
// the full outer width, the x walls fit between them, and the y walls fit between the x walls, so
// the six boxes touch without overlapping.
void vxBoxMap::AddRoom(int entity, const vxVec3& in0, const vxVec3& in1, float t, const char* material) {
    const vxVec3 out0 = in0 - vxVec3(t, t, t);
    const vxVec3 out1 = in1 + vxVec3(t, t, t);
    AddBox(entity, out0, vxVec3(out1.x, out1.y, in0.z), material);                          // floor
    AddBox(entity, vxVec3(out0.x, out0.y, in1.z), out1, material);                          // ceiling
    AddBox(entity, vxVec3(out0.x, out0.y, in0.z), vxVec3(in0.x, out1.y, in1.z), material);  // -x wall
    AddBox(entity, vxVec3(in1.x, out0.y, in0.z), vxVec3(out1.x, out1.y, in1.z), material);  // +x wall
    AddBox(entity, vxVec3(in0.x, out0.y, in0.z), vxVec3(in1.x, in0.y, in1.z), material);    // -y wall
    AddBox(entity, vxVec3(in0.x, in1.y, in0.z), vxVec3(in1.x, out1.y, in1.z), material);    // +y wall
}

std::string vxBoxMap::Text() const {
    vxStringLibFile out;
    out.text = "Version 2\n";
    for (size_t e = 0; e < entities.size(); e++) {
        // Made afresh on each pass, so that keys and primitives don't carry over into the next
        // entity.
        vxMapEntity entity;
        for (const auto& kv : entities[e].keys) {
            entity.epairs.Set(kv.first.c_str(), kv.second.c_str());
        }
        for (const brush_t& brush : entities[e].brushes) {
            entity.AddPrimitive(MakeBrush(brush));
        }
        for (const patch_t& patch : entities[e].patches) {
            entity.AddPrimitive(MakePatch(patch));
        }
        entity.Write(&out, static_cast<int>(e));
    }
    return out.text;
}

vxBoxMap vxBoxMapTwoRooms() {
    vxBoxMap map;
    const char* wall = "textures/two_rooms/wall";
    const char* nodraw = "textures/test/nodraw";
    const char* caulk = "textures/test/caulk";
    // Index 4 is the floor box's top, the side the rooms see. The ceiling box shows its underside
    // instead, so its visible material is at index 5.
    const char* const floorSides[6] = {wall, wall, wall, wall, "textures/two_rooms/floor", caulk};
    const char* const ceilingSides[6] = {wall, wall, wall, wall, caulk, "textures/two_rooms/ceiling"};
    map.AddBox(0, vxVec3(-136, -264, -8), vxVec3(136, 264, 0), floorSides);
    map.AddBox(0, vxVec3(-136, -264, 128), vxVec3(136, 264, 136), ceilingSides);
    map.AddBox(0, vxVec3(-136, -264, 0), vxVec3(-128, 264, 128), wall);
    map.AddBox(0, vxVec3(128, -264, 0), vxVec3(136, 264, 128), wall);
    map.AddBox(0, vxVec3(-128, 256, 0), vxVec3(128, 264, 128), wall);
    map.AddBox(0, vxVec3(-128, -264, 0), vxVec3(128, -256, 128), wall);
    // This box and the next two form the dividing wall, leaving an opening 64 wide and 96 high.
    map.AddBox(0, vxVec3(32, -8, 0), vxVec3(128, 8, 128), wall);
    map.AddBox(0, vxVec3(-128, -8, 0), vxVec3(-32, 8, 128), wall);
    map.AddBox(0, vxVec3(-32, -8, 96), vxVec3(32, 8, 128), wall);
    const char* portal = "textures/test/areaportal";
    // Only the -y side carries the portal material. The box fills the doorway from y -8 to 0, half
    // the wall's depth, so that side lies flush with the wall's face.
    const char* const portalSides[6] = {nodraw, nodraw, nodraw, portal, nodraw, nodraw};
    map.AddBox(0, vxVec3(-32, -8, 0), vxVec3(32, 0, 96), portalSides);
    map.AddBox(0, vxVec3(8, -192, 0), vxVec3(40, -160, 32), wall);
    map.AddEntity({{"classname", "info_player_start"}, {"name", "info_player_start_1"}, {"origin", "0 224 0"}});
    map.AddEntity(
        {{"classname", "light"}, {"name", "light_1"}, {"origin", "0 -128 96"}, {"light_radius", "300 300 300"}});
    return map;
}

vxBoxMap vxBoxMapRoomsGrid(int brushes, const char* doorMaterial) {
    vxBoxMap map;
    // Each cell has a floor, a ceiling, and west and south walls with a doorway gap in the
    // middle (whole on the grid's border): about 6 brushes a cell. Door brushes fill the west
    // doorways of every third column and the south ones of every third row, so that blocks of
    // 3 by 3 rooms meet in them and the compiler's limit of inter-area portals holds at 10,000
    // brushes.
    const int perRooms = doorMaterial ? brushes * 3 / 20 : brushes / 6;
    // Zero or negative counts still give one room.
    const int rooms = perRooms > 1 ? perRooms : 1;
    // Rounding up makes the brush count approximate: 600 without doors asks for 100 rooms, a side
    // of 10, and yields 582 brushes; with doors it asks for 90, still a side of 10, and yields
    // 642.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(rooms))));
    // The gap runs from 96 to 160 along a wall, a doorway 64 wide and as high as the room.
    const float cell = 256.0f, wall = 8.0f, height = 128.0f, gap0 = cell * 0.375f, gap1 = cell * 0.625f;
    const char* wallMaterial = "textures/two_rooms/wall";
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            const vxVec3 o(x * cell, y * cell, 0.0f);
            map.AddBox(0, o + vxVec3(0, 0, -wall), o + vxVec3(cell, cell, 0), "textures/two_rooms/floor");
            map.AddBox(0, o + vxVec3(0, 0, height), o + vxVec3(cell, cell, height + wall),
                       "textures/two_rooms/ceiling");
            if (x == 0) {
                map.AddBox(0, o, o + vxVec3(wall, cell, height), wallMaterial);
            } else {
                map.AddBox(0, o, o + vxVec3(wall, gap0, height), wallMaterial);
                map.AddBox(0, o + vxVec3(0, gap1, 0), o + vxVec3(wall, cell, height), wallMaterial);
                // Column 0 has a whole wall and never gets here, so the first doors stand at x =
                // 3.
                if (doorMaterial && x % 3 == 0) {
                    map.AddBox(0, o + vxVec3(0, gap0, 0), o + vxVec3(wall, gap1, height), doorMaterial);
                }
            }
            if (y == 0) {
                map.AddBox(0, o, o + vxVec3(cell, wall, height), wallMaterial);
            } else {
                map.AddBox(0, o, o + vxVec3(gap0, wall, height), wallMaterial);
                map.AddBox(0, o + vxVec3(gap1, 0, 0), o + vxVec3(cell, wall, height), wallMaterial);
                if (doorMaterial && y % 3 == 0) {
                    map.AddBox(0, o + vxVec3(gap0, 0, 0), o + vxVec3(gap1, wall, height), doorMaterial);
                }
            }
        }
    }
    // Cells bring only their west and south walls, so these two boxes close the far sides. The
    // first runs one wall thickness longer to fill the corner.
    const float extent = side * cell;
    map.AddBox(0, vxVec3(extent, 0, 0), vxVec3(extent + wall, extent + wall, height), wallMaterial);
    map.AddBox(0, vxVec3(0, extent, 0), vxVec3(extent, extent + wall, height), wallMaterial);
    map.AddEntity({{"classname", "info_player_start"}, {"origin", "128 128 32"}});
    return map;
}

vxBoxMap vxBoxMapPillarHall(int pillars) {
    vxBoxMap map;
    // Pillars 32 wide on a 128-unit grid, a 64-unit aisle round them.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(pillars > 1 ? pillars : 1))));
    const float spacing = 128.0f, width = 32.0f, height = 192.0f, aisle = 64.0f;
    const float extent = 2.0f * aisle + side * spacing;
    map.AddRoom(0, vxVec3(0, 0, 0), vxVec3(extent, extent, height), 16.0f, "textures/two_rooms/wall");
    int placed = 0;
    for (int y = 0; y < side && placed < pillars; y++) {
        for (int x = 0; x < side && placed < pillars; x++, placed++) {
            // Centres each pillar in its grid square: the first spans 112 to 144 on both axes,
            // well clear of the player start at 32.
            const vxVec3 o(aisle + x * spacing + (spacing - width) * 0.5f,
                           aisle + y * spacing + (spacing - width) * 0.5f, 0.0f);
            map.AddBox(0, o, o + vxVec3(width, width, height), "textures/two_rooms/wall");
        }
    }
    map.AddEntity({{"classname", "info_player_start"}, {"origin", "32 32 32"}});
    return map;
}

vxBoxMap vxBoxMapBoxField(int boxes) {
    vxBoxMap map;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(boxes > 1 ? boxes : 1))));
    const float spacing = 96.0f, width = 16.0f, height = 32.0f, aisle = 96.0f, ceiling = 128.0f;
    // Five boxes give a side of 3 and an extent of 2 * 96 + 3 * 96 = 480.
    const float extent = 2.0f * aisle + side * spacing;
    map.AddRoom(0, vxVec3(0, 0, 0), vxVec3(extent, extent, ceiling), 16.0f, "textures/two_rooms/wall");
    int placed = 0;
    for (int y = 0; y < side && placed < boxes; y++) {
        for (int x = 0; x < side && placed < boxes; x++, placed++) {
            const vxVec3 o(aisle + x * spacing + (spacing - width) * 0.5f,
                           aisle + y * spacing + (spacing - width) * 0.5f, 0.0f);
            map.AddBox(0, o, o + vxVec3(width, width, height), "textures/two_rooms/wall");
        }
    }
    // Player, light and monster all stand at x = 48, inside the aisle, as the first box begins at
    // 136. Moving them or narrowing the aisle has to keep them out of the boxes.
    map.AddEntity({{"classname", "info_player_start"}, {"name", "info_player_start_1"}, {"origin", "48 48 0"}});
    map.AddEntity(
        {{"classname", "light"}, {"name", "light_1"}, {"origin", "48 48 96"}, {"light_radius", "300 300 300"}});
    map.AddEntity({{"classname", "monster_demo"}, {"name", "monster_demo_1"}, {"origin", "48 144 0"}, {"angle", "90"}});
    return map;
}
