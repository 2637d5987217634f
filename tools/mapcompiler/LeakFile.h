// The map compiler's debugging outputs: the leak line file from the outside to the entity the
// flood came from, the GL view file of a tree's open faces, and the drawing hooks the stages
// call, which draw nothing.
#ifndef VX_TOOLS_MAPCOMPILER_LEAKFILE_H
#define VX_TOOLS_MAPCOMPILER_LEAKFILE_H

class vxFile;
class vxWinding;
struct vxDmapBrush;
struct vxDmapPortal;
struct vxDmapTree;

// Writes "<mapBaseName>.lin" under "fs_devpath" when the flood reached the outside node.
void LeakFile(vxDmapTree* tree);
void WriteGLViewFile(vxDmapTree* tree, const char* osPath);
void WriteGLWinding(const vxWinding* w, vxFile* file);
// 0: not between open and solid; 1: the first node is the open one; 2: the first is solid.
int PortalOpenSide(const vxDmapPortal* p);
// The grey level of the next GL view polygon, kept over the whole program run.
extern int glViewShade;

void DebugClearWindow(const void* unused);
const vxWinding* DebugDrawWinding(const vxWinding* w);
const void* DebugDrawAuxWinding(const void* w);
const vxDmapBrush* DebugBeginScene(const vxDmapBrush* brushes);
const vxWinding* DebugDrawBrushWinding(const vxWinding* w);
const vxDmapBrush* DebugEndScene(const vxDmapBrush* brushes);

#endif
