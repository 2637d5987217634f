// The render models' services that the engine core's commands use.
#ifndef VX_RENDERER_MODELMANAGER_H
#define VX_RENDERER_MODELMANAGER_H

class vxCmdArgs;

// Completes a command's argument with the model files under "models/".
void ArgCompletion_ModelName(const vxCmdArgs& args, void (*callback)(const char* s));

#endif
