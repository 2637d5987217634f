// Names of files the tools read or write from outside input (parameter files, material
// text): only plain relative names below the game folders are taken.
#ifndef VX_TOOLS_TOOLPATHS_H
#define VX_TOOLS_TOOLPATHS_H

// False for an absolute path, a ".." part or a "NAME:" prefix.
bool Tool_IsRelativeFileName(const char* name);

#endif
