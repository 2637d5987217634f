// The localisation tools.
#include "framework/LocalizationTools.h"

#include "framework/CmdSystem.h"

void ArgCompletion_MapFile(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "maps/", 1, ".map", nullptr);
}
