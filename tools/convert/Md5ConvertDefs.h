// md5convert entity definitions: conversions described once in an entityDef, run by name, all
// at once, or on demand when a requested md5mesh file is missing; and their outputs removed.
#ifndef VX_TOOLS_CONVERT_MD5CONVERTDEFS_H
#define VX_TOOLS_CONVERT_MD5CONVERTDEFS_H

class vxCmdArgs;
class vxDecl;
class vxMd5ConvertSettings;

// Fills the settings from the definition's keys; converting (true) needs a mesh and a type.
bool ParseMd5ConvertEntityDef(vxMd5ConvertSettings& settings, const vxDecl* entityDef, bool converting);
// Runs the handler of the definition's type.
bool ConvertMd5EntityDef(const vxDecl* entityDef);
// The definition by name, or under "md5convert/", converted.
bool FindMd5ConvertEntityDef(const char* name);
// Whether FindMd5ConvertEntityDef would find a definition that describes a conversion (a mesh
// and a known type), whatever its batch mark; says nothing.
bool HasMd5ConvertEntityDef(const char* name);
// Removes the files the definition's conversion writes, from the save folder only.
void CleanConvertedMd5EntityDef(const vxDecl* entityDef);

void ConvertMd5Def_f(const vxCmdArgs& args);
void ConvertMd5AllDefs_f(const vxCmdArgs& args);
void CleanConvertedMd5_f(const vxCmdArgs& args);

#endif
