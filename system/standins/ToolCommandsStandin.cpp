// Stands in for the offline tools and the AAS compiler until they land:
// each command says that its tool is missing.
#include "core/lib/CmdArgs.h"
#include "framework/Common.h"
#include "tools/ToolCommands.h"

static void ToolMissing(const vxCmdArgs& args) {
    common->Printf("%s: this tool is not part of this build yet\n", args.Argv(0));
}

void RunSingleAASCommand(const vxCmdArgs& args) { ToolMissing(args); }
void RunAASCommand(const vxCmdArgs& args) { ToolMissing(args); }
void RunAASDirCommand(const vxCmdArgs& args) { ToolMissing(args); }
void RunReachCommand(const vxCmdArgs& args) { ToolMissing(args); }
