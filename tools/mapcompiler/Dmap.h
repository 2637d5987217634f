// The map compiler's command and driver: options, map name, the stages of every entity in
// their order, the counts and times, and the state reset that starts each run.
#ifndef VX_TOOLS_MAPCOMPILER_DMAP_H
#define VX_TOOLS_MAPCOMPILER_DMAP_H

class vxCmdArgs;
struct vxDmapEntity;

void RunDmap(const vxCmdArgs& args);
bool CompileAllEntities();
bool CompileEntity(vxDmapEntity* e, bool floodFill);
// Empties the compiler state; whatever an earlier run (ended early or not) left is released.
void ResetDmapState();
void PrintDmapUsage();

#endif
