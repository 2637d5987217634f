// The model converters' console commands: per source format one command for the mesh, one for
// the animations and one for both (and an OBJ export for four formats), and three commands for
// md5convert entity definitions. All are renderer commands.
#ifndef VX_TOOLS_CONVERT_CONVERTCOMMANDS_H
#define VX_TOOLS_CONVERT_CONVERTCOMMANDS_H

class vxCmdArgs;

void RegisterMd5V6ConvertCommands();
void RegisterPskConvertCommands();
void RegisterIqmConvertCommands();
void RegisterSmdConvertCommands();
void RegisterGltfConvertCommands();
void RegisterMd5ConvertDefCommands();

// Completion with the names of the entity definitions.
void ArgCompletion_EntityDefName(const vxCmdArgs& args, void (*callback)(const char* s));

#endif
