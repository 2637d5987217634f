// Map loading: the parsed map source into the compiler's entities, brushes with shared planes,
// patch triangles and static lights; the shared plane lookup; the release of a compile's data.
#ifndef VX_TOOLS_MAPCOMPILER_MAPLOAD_H
#define VX_TOOLS_MAPCOMPILER_MAPLOAD_H

class vxPlane;
class vxMaterial;

// Reads "<name>.map" (or "<name>.reg" unless ignoreRegion) and builds the entities; false when
// no source could be read.
bool LoadDMapFile(const char* filename, bool ignoreRegion = false);
// The number of an equal plane, adding the plane and its opposite when there is none; a nearly
// axial normal is snapped first, and fixedDegeneracies is set when that changed it.
int FindOrAddMapPlane(const vxPlane& plane, bool* fixedDegeneracies = nullptr);
// Releases entities, trees, primitives, areas and lights; the map source and planes stay.
void ReleaseCompileData();
// Whether triangles of this material must never merge with another primitive's.
bool MaterialIsDiscrete(const vxMaterial* material);

#endif
