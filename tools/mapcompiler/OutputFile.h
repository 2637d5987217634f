// The render and portal file "<map>.proc": the models of the entities (the world one per area),
// the inter-area portals and the area node tree of the world, and the lights' shadow models.
#ifndef VX_TOOLS_MAPCOMPILER_OUTPUTFILE_H
#define VX_TOOLS_MAPCOMPILER_OUTPUTFILE_H

#include <string>

struct vxDmapNode;
struct vxMapTri;
struct triSurf_t;

// Writes "<map>.proc"; false, after a warning, when it could not be written whole (the earlier
// file is then kept).
bool WriteOutputFile();
// Vertexes shared where position (0.01), texture coordinates (0.001) and normal (0.999) agree,
// the first match taken; the list stays the caller's.
triSurf_t* MapTriListToTriSurface(const vxMapTri* list);
int PruneAreaNodes(vxDmapNode* node);
int NumberAreaNodes(vxDmapNode* node, int nextNumber);
// One value by the file's number rule, followed by one space.
void AppendProcNumber(std::string& out, float value);

#endif
