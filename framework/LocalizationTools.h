// The localisation tools: console commands that move the player-visible texts of GUI and map
// files into the language file and write its "#str_" identifiers in their place, two test
// commands that only list what would move, and the map-file completion the map tool commands
// share.
#ifndef VX_FRAMEWORK_LOCALIZATIONTOOLS_H
#define VX_FRAMEWORK_LOCALIZATIONTOOLS_H

#include "core/lib/HashTable.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"

class vxCmdArgs;
class vxLangDict;

// Entity class name to the keys localised in that class; "all" holds the keys of every class.
typedef vxHashTable<vxList<vxStr>> vxMapLocalizeTable;

void LocalizeGuiFile(const char* fileName, vxLangDict* langDict);
// The number of texts localised.
int LocalizeMapFile(const char* fileName, vxLangDict& langDict, const vxMapLocalizeTable& table,
                    const vxList<vxStr>& excludeList, bool writeFile);
void ReadGuiParmExcludes(vxList<vxStr>& list);
void ReadMapLocalizeTable(vxMapLocalizeTable& table);
bool IsLocalizableGuiParm(const char* value, const vxList<vxStr>& excludeList);
// Host paths of the matching files below the folder, those of sub-folders first.
void CollectFilesRecursive(const char* folder, const char* extension, vxList<vxStr>& list);

// Completes a command's argument with the ".map" files under "maps/", without the folder.
void ArgCompletion_MapFile(const vxCmdArgs& args, void (*callback)(const char* s));

void LocalizeGuis_f(const vxCmdArgs& args);
void LocalizeMaps_f(const vxCmdArgs& args);
void LocalizeMapsTest_f(const vxCmdArgs& args);
void LocalizeGuiParmsTest_f(const vxCmdArgs& args);

#endif
