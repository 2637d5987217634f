// md5convert entity definitions: their keys read into conversion settings, the handler of the
// model type run, and the outputs removed again.
#include "tools/convert/Md5ConvertDefs.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/math/Angles.h"
#include "framework/Common.h"
#include "framework/decls/DeclEntityDef.h"
#include "framework/files/FileSystem.h"
#include "renderer/models/ModelBuildConvert.h"
#include "renderer/models/ModelNumbers.h"
#include "tools/convert/ConvertSettings.h"
#include "tools/convert/GltfConvert.h"
#include "tools/convert/IqmConvert.h"
#include "tools/convert/Md5V6Convert.h"
#include "tools/convert/PskConvert.h"
#include "tools/convert/SmdConvert.h"

namespace {

// Turns the keys of an entity definition into conversion settings, then either runs the converter
// registered for the model type or deletes the files such a conversion writes.
// ParseMd5ConvertEntityDef fills the settings for both directions and HandlerOf picks the table
// row that the rest of the work goes through. A definition to convert is looked up under its own
// name first and under "md5convert/" second. The "md5convert" mark limits the batch conversion and
// the cleaning, while a conversion asked for by name ignores it. Nothing is kept between calls:
// each one builds its own settings.
const char* const MD5CONVERT_FOLDER = "md5convert/";

struct convertHandler_t {
    // Compared without regard to case with the "type" key or, when that key is absent, with the
    // mesh's extension, hence no dot here.
    const char* type;
    // Nonzero means success; ConvertMd5EntityDef turns it into its bool.
    int (*handler)(const vxMd5ConvertSettings& settings);
    // Sources whose animations are named inside them name their md5anim files; null: each file
    // is the animation's source with its extension replaced.
    bool (*animFileNames)(const vxMd5ConvertSettings& settings, vxList<vxStr>& paths);
};

// gltf and glb share their functions but need a row each, so that a definition without a type key
// finds the converter from either extension.
const convertHandler_t convertHandlers[] = {
    {"psk", ConvertPskEntityDef, nullptr},
    {"iqm", ConvertIqmEntityDef, IqmConvertedAnimFileNames},
    {"smd", ConvertSmdEntityDef, nullptr},
    {"gltf", ConvertGltfEntityDef, GltfConvertedAnimFileNames},
    {"glb", ConvertGltfEntityDef, GltfConvertedAnimFileNames},
    {"md5meshv6", ConvertMd5V6EntityDef, nullptr},
};

// Null for a type outside the table. Callers must test for it, since the type comes straight from
// the definition's text.
const convertHandler_t* HandlerOf(const vxMd5ConvertSettings& settings) {
    for (const convertHandler_t& row : convertHandlers) {
        if (vxStr::CompareNoCase(settings.type.c_str(), row.type) == 0) {
            return &row;
        }
    }
    return nullptr;
}

// The md5anim files a conversion of the definition writes. A source that names its animations
// and no longer loads cannot say whether a dotted name was whole: both readings are taken.
void ConvertedAnimFileNames(const vxMd5ConvertSettings& settings, vxList<vxStr>& paths) {
    const convertHandler_t* row = HandlerOf(settings);
    if (row != nullptr && row->animFileNames != nullptr && row->animFileNames(settings, paths)) {
        return;
    }
    // Reached for an unknown type too, so a definition whose type has no row still gets one
    // derived name per animation.
    for (int i = 0; i < settings.animations.Num(); i++) {
        vxStr path;
        MakeMd5AnimFileName(path, settings.animations[i].c_str(), settings.savePath.c_str());
        paths.Append(path);
        if (row != nullptr && row->animFileNames != nullptr) {
            MakeMd5AnimFileNameWhole(path, settings.animations[i].c_str(), settings.savePath.c_str());
            // Both readings often give the same path; comparing with the one just appended keeps
            // it from being listed, and later removed, twice.
            if (paths[paths.Num() - 1] != path) {
                paths.Append(path);
            }
        }
    }
}

// The cast is unchecked: the decl must be of type DECL_ENTITYDEF, as those looked up in this file
// are.
const vxDict& KeysOf(const vxDecl* entityDef) { return static_cast<const vxDeclEntityDef*>(entityDef)->keyValues; }

// A missing key, "0" and text that does not start with a number all give 0, which means unmarked.
int ConvertMark(const vxDict& keys) { return atoi(keys.GetString("md5convert", "0")); }

// Values other than these two names are passed over without a message.
void ApplyFlag(vxMd5ConvertSettings& settings, const char* value) {
    if (vxStr::CompareNoCase(value, "addOrigin") == 0) {
        settings.SetFlag(MD5_CONVERT_ADD_ORIGIN);
    } else if (vxStr::CompareNoCase(value, "renameOrigin") == 0) {
        settings.SetFlag(MD5_CONVERT_RENAME_ORIGIN);
    }
}

// A definition from a map's folders must not write or read outside the game's folders.
bool IsSafePath(const vxStr& path) {
    // ".." is refused anywhere, even inside a file name such as "a..b". An empty path passes,
    // because its first character is the terminator; empty animations are caught later by
    // ParseMd5ConvertEntityDef.
    const char* p = path.c_str();
    return strstr(p, "..") == nullptr && strchr(p, ':') == nullptr && p[0] != '/' && p[0] != '\\';
}

bool CheckPaths(const vxMd5ConvertSettings& settings, const char* name) {
    const vxStr* paths[2] = {&settings.mesh, &settings.savePath};
    for (const vxStr* path : paths) {
        if (!IsSafePath(*path)) {
            common->Warning("Unsafe path '%s' in entityDef '%s'", path->c_str(), name);
            return false;
        }
    }
    for (int i = 0; i < settings.animations.Num(); i++) {
        if (!IsSafePath(settings.animations[i])) {
            common->Warning("Unsafe path '%s' in entityDef '%s'", settings.animations[i].c_str(), name);
            return false;
        }
    }
    return true;
}

// Three numbers of a key, read only when all are there and finite: past float's range a value
// reads as an infinity, which every joint would take.
bool ReadThree(const vxDict& keys, const char* key, float out[3]) {
    // An absent key reads as three zeros and so succeeds, giving a zero offset or an unturned
    // rotation. Text with fewer numbers, such as "1 2", fails without a message and the caller
    // keeps the value the settings had.
    const char* text = keys.GetString(key, "0 0 0");
    if (sscanf(text, "%f %f %f", &out[0], &out[1], &out[2]) != 3) {
        return false;
    }
    if (!AllFinite(out, 3)) {
        common->Warning("Ignored %s '%s': a value is out of range", key, text);
        return false;
    }
    return true;
}

void ReadTransform(vxMd5ConvertSettings& settings, const vxDict& keys) {
    const char* scaleText = keys.GetString("scale", "-1.0");
    const double scale = atof(scaleText);
    // The test runs on the double, before narrowing: "1e39" fits a double but not a float. It is
    // written so that a NaN, which compares false, also falls into the warning branch.
    if (std::fabs(scale) <= FLT_MAX) {
        settings.scale = static_cast<float>(scale);
    } else {
        common->Warning("Ignored scale '%s': out of range", scaleText);
        settings.scale = -1.0f;
    }
    float v[3];
    if (ReadThree(keys, "offset", v)) {
        settings.offset.Set(v[0], v[1], v[2]);
    }
    if (ReadThree(keys, "rotation", v)) {
        settings.rotation = vxAngles(v[0], v[1], v[2]).ToMat3();
    }
}

// Flags may come from one comma-separated "allFlags" value, from any number of keys starting with
// "flag", or from both; they add up.
void ReadFlagsAndAnims(vxMd5ConvertSettings& settings, const vxDict& keys) {
    vxList<vxStr> pieces;
    vxStr::Split(pieces, keys.GetString("allFlags", ""), ',');
    for (int i = 0; i < pieces.Num(); i++) {
        ApplyFlag(settings, pieces[i].c_str());
    }
    for (const vxKeyValue* kv = keys.MatchPrefix("flag"); kv != nullptr; kv = keys.MatchPrefix("flag", kv)) {
        ApplyFlag(settings, kv->GetValue().c_str());
    }
    for (const vxKeyValue* kv = keys.MatchPrefix("anim "); kv != nullptr; kv = keys.MatchPrefix("anim ", kv)) {
        // Skips the five characters of "anim ", leaving the animation's name. With the key "anim
        // walk " the rest is " walk ", and the two trims below reduce it to "walk".
        vxStr name = kv->GetKey().c_str() + 5;
        // Drops spaces and control characters from the end. The cast matters: where char is
        // signed, bytes above 127 would be negative and would be cut off as well.
        while (name.Length() > 0 && static_cast<unsigned char>(name[name.Length() - 1]) <= 32) {
            name.StripTrailing(name[name.Length() - 1]);
        }
        name.StripLeading(' ');
        // The two lists run in parallel: animationNames[i] is the name for the source
        // animations[i], so they must be appended together.
        settings.animationNames.Append(name);
        settings.animations.Append(kv->GetValue());
    }
}

// The save folder's copy only, once; a copy found elsewhere is someone else's and stays.
void RemoveConverted(const char* path) {
    const char* osPath = fileSystem->RelativePathToOSPath(path, "fs_savepath");
    if (osPath != nullptr && osPath[0] != '\0') {
        remove(osPath);
    }
    // Asked after the removal, so a positive length means the file system still finds the path
    // somewhere, and the user is told why the file persists.
    if (fileSystem->ReadFile(path, nullptr, nullptr) > 0) {
        common->Warning("Converted file '%s' is not in the save folder, left in place", path);
    }
}

// Already parsed, or named for conversion.
const vxDecl* ConvertCandidate(int index) {
    // The first lookup does not force a parse. Only names under "md5convert/" are then parsed on
    // demand, which spares the batch commands from parsing every entity definition in the game.
    const vxDecl* decl = declManager->DeclByIndex(DECL_ENTITYDEF, index, false);
    if (decl == nullptr) {
        return nullptr;
    }
    if (decl->GetState() != PARSED) {
        // 11 is the length of "md5convert/"; the two must change together.
        if (vxStr::CompareNoCaseN(decl->GetName(), MD5CONVERT_FOLDER, 11) != 0) {
            return nullptr;
        }
        decl = declManager->DeclByIndex(DECL_ENTITYDEF, index, true);
    }
    return decl;
}

}  // namespace

// With converting false the call serves cleaning: the mark is required, but a missing mesh or type
// is tolerated so that the remaining outputs can still be named. A false result may leave the
// settings partly filled, so callers must drop them.
bool ParseMd5ConvertEntityDef(vxMd5ConvertSettings& settings, const vxDecl* entityDef, bool converting) {
    const vxDict& keys = KeysOf(entityDef);
    const char* name = entityDef->GetName();
    if (!converting && ConvertMark(keys) == 0) {
        return false;
    }
    common->Printf("Parse md5convert from '%s'\n", name);
    if (const vxKeyValue* mesh = keys.FindKey("mesh")) {
        settings.mesh = mesh->GetValue();
        if (settings.mesh.Length() == 0 && converting) {
            common->Warning("Empty mesh in entityDef '%s'", name);
            return false;
        }
    } else if (converting) {
        common->Warning("Missing mesh in entityDef '%s'", name);
        return false;
    }
    // A type key that is present but empty is taken as it is. The extension is tried only when the
    // key is absent, and DescribesConversion follows the same rule.
    if (const vxKeyValue* type = keys.FindKey("type")) {
        settings.type = type->GetValue();
    } else {
        common->Warning("Missing animation model type in entityDef '%s', try fetch from mesh name '%s'", name,
                        settings.mesh.c_str());
        settings.mesh.ExtractFileExtension(settings.type);
        if (settings.type.Length() == 0 && converting) {
            common->Warning("Unable to get animation model type by mesh '%s' in entityDef '%s'", settings.mesh.c_str(),
                            name);
            return false;
        }
        common->Printf("Found type '%s' from mesh in entityDef '%s'\n", settings.type.c_str(), name);
    }
    // Borrowed, not owned: the settings point at the decl and must not outlive it.
    settings.entityDef = entityDef;
    ReadTransform(settings, keys);
    settings.savePath = keys.GetString("savePath", "");
    ReadFlagsAndAnims(settings, keys);
    // Checked once all paths are known and before any handler or removal sees them, for converting
    // and cleaning alike.
    if (!CheckPaths(settings, name)) {
        return false;
    }
    // An empty source fails the whole definition, whereas having no animations at all, below, only
    // warns and still returns true.
    for (int i = 0; i < settings.animations.Num(); i++) {
        if (settings.animations[i].Length() == 0) {
            common->Warning("Empty animation '%s' in entityDef '%s'", settings.animationNames[i].c_str(), name);
            return false;
        }
    }
    if (settings.animations.Num() == 0) {
        common->Warning("Missing animation in entityDef '%s'", name);
    }
    return true;
}

// Passes converting as true, so the mark is not consulted; a batch caller has to test it first.
bool ConvertMd5EntityDef(const vxDecl* entityDef) {
    vxMd5ConvertSettings settings;
    if (!ParseMd5ConvertEntityDef(settings, entityDef, true)) {
        return false;
    }
    if (const convertHandler_t* row = HandlerOf(settings)) {
        return row->handler(settings) != 0;
    }
    common->Warning("Unsupported animation model type '%s' in entityDef '%s'", settings.type.c_str(),
                    entityDef->GetName());
    return false;
}

namespace {

// The name a definition has in the conversion folder: "md5convert/<name>".
vxStr ConvertFolderDefName(const char* name) {
    // Slashes are unified before the leading one is stripped, so a leading backslash goes too:
    // "\monster\imp" becomes "md5convert/monster/imp".
    vxStr path = "md5convert";
    vxStr rest = name;
    rest.BackSlashesToSlashes();
    rest.StripLeading('/');
    path.AppendPath(rest.c_str());
    return path;
}

}  // namespace

namespace {

// Whether the keys describe a conversion a handler can run: a mesh and a type in the table,
// given or taken from the mesh's extension. The "md5convert" mark does not count: it only
// chooses what the batch commands take, and an alias marked "0" converts on demand all the same.
bool DescribesConversion(const vxDict& keys) {
    const vxStr mesh = keys.GetString("mesh", "");
    if (mesh.Length() == 0) {
        return false;
    }
    // Only the type is filled in, since that is all HandlerOf looks at.
    vxMd5ConvertSettings settings;
    if (const vxKeyValue* type = keys.FindKey("type")) {
        settings.type = type->GetValue();
    } else {
        mesh.ExtractFileExtension(settings.type);
    }
    return HandlerOf(settings) != nullptr;
}

}  // namespace

// Uses the same two lookups in the same order as FindMd5ConvertEntityDef, but without its
// warnings. If one changes, the other must follow, or the answer will no longer match what a
// conversion finds.
bool HasMd5ConvertEntityDef(const char* name) {
    const vxDecl* decl = declManager->FindType(DECL_ENTITYDEF, name, false);
    if (decl == nullptr) {
        decl = declManager->FindType(DECL_ENTITYDEF, ConvertFolderDefName(name).c_str(), false);
    }
    return decl != nullptr && DescribesConversion(KeysOf(decl));
}

// The fallback is tried only when the plain name is absent. A definition found under the plain
// name is used even if it describes no conversion, and the call then fails.
bool FindMd5ConvertEntityDef(const char* name) {
    const vxDecl* decl = declManager->FindType(DECL_ENTITYDEF, name, false);
    if (decl == nullptr) {
        const vxStr path = ConvertFolderDefName(name);
        common->Warning("Source animation model entityDef '%s' not found, try find '%s'", name, path.c_str());
        decl = declManager->FindType(DECL_ENTITYDEF, path.c_str(), false);
        if (decl == nullptr) {
            common->Warning("Source animation model entityDef '%s' not found", path.c_str());
            return false;
        }
    }
    return ConvertMd5EntityDef(decl);
}

// Works from the definition's current keys, so files written under an earlier savePath or
// animation list are not found. A definition that fails to parse removes nothing.
void CleanConvertedMd5EntityDef(const vxDecl* entityDef) {
    vxMd5ConvertSettings settings;
    if (!ParseMd5ConvertEntityDef(settings, entityDef, false) || ConvertMark(KeysOf(entityDef)) == 0) {
        return;
    }
    common->Printf("Cleaning converted md5 model from '%s'\n", entityDef->GetName());
    if (settings.mesh.Length() > 0) {
        const vxStr path = MakeConvertOutputPath(settings.mesh.c_str(), ".md5mesh", settings.savePath.c_str());
        common->Printf("Remove md5mesh '%s'\n", path.c_str());
        RemoveConverted(path.c_str());
    }
    vxList<vxStr> animPaths;
    // For a type that names its animations itself this may load the source model, so the source
    // should still be present when cleaning.
    ConvertedAnimFileNames(settings, animPaths);
    for (int i = 0; i < animPaths.Num(); i++) {
        common->Printf("Remove md5anim '%s'\n", animPaths[i].c_str());
        RemoveConverted(animPaths[i].c_str());
    }
    common->Printf("Clean done\n");
}

void ConvertMd5Def_f(const vxCmdArgs& args) {
    if (args.Argc() < 2) {
        common->Printf("Usage: %s <entityDef>\n", args.Argv(0));
        return;
    }
    if (!FindMd5ConvertEntityDef(args.Argv(1))) {
        common->ToolCommandFailed();
    }
}

void ConvertMd5AllDefs_f(const vxCmdArgs&) {
    const int count = declManager->GetNumDecls(DECL_ENTITYDEF);
    for (int i = 0; i < count; i++) {
        const vxDecl* decl = ConvertCandidate(i);
        // The mark is tested here because ConvertMd5EntityDef ignores it. A failed definition is
        // reported and the loop goes on with the next.
        if (decl != nullptr && ConvertMark(KeysOf(decl)) != 0 && !ConvertMd5EntityDef(decl)) {
            common->ToolCommandFailed();
        }
    }
}

// Without arguments it goes through all candidates. Named definitions are looked up exactly as
// typed, with no second try under "md5convert/", and names not found are skipped.
void CleanConvertedMd5_f(const vxCmdArgs& args) {
    if (args.Argc() < 2) {
        const int count = declManager->GetNumDecls(DECL_ENTITYDEF);
        for (int i = 0; i < count; i++) {
            if (const vxDecl* decl = ConvertCandidate(i)) {
                CleanConvertedMd5EntityDef(decl);
            }
        }
        return;
    }
    for (int a = 1; a < args.Argc(); a++) {
        if (const vxDecl* decl = declManager->FindType(DECL_ENTITYDEF, args.Argv(a), false)) {
            CleanConvertedMd5EntityDef(decl);
        }
    }
}
