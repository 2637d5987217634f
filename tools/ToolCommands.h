// The console commands of the map compiler, the offline tools and the AAS compiler, which
// the common object registers, and the model importers it hands the renderer at start-up.
#ifndef VX_TOOLS_TOOLCOMMANDS_H
#define VX_TOOLS_TOOLCOMMANDS_H

class vxCmdArgs;

void DmapCommand(const vxCmdArgs& args);
void RenderBumpCommand(const vxCmdArgs& args);
void RenderBumpFlatCommand(const vxCmdArgs& args);
void RoqCommand(const vxCmdArgs& args);
void RunSingleAASCommand(const vxCmdArgs& args);
void RunAASCommand(const vxCmdArgs& args);
void RunAASDirCommand(const vxCmdArgs& args);
void RunReachCommand(const vxCmdArgs& args);

// Gives the static model's import table the model file readers of this library.
void RegisterModelImporters();

#endif
