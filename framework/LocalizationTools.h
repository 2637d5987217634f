// The localisation tools: console commands that move the texts of GUI and map files into the
// language file, and the map-file completion the map tool commands share.
#ifndef VX_FRAMEWORK_LOCALIZATIONTOOLS_H
#define VX_FRAMEWORK_LOCALIZATIONTOOLS_H

class vxCmdArgs;

// Completes a command's argument with the ".map" files under "maps/", without the folder.
void ArgCompletion_MapFile(const vxCmdArgs& args, void (*callback)(const char* s));

#endif
