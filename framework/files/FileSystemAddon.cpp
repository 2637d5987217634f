// Addon archives: the "addon.conf" definition of the packs an addon needs and the maps it
// declares, following those dependencies at start-up, the map lookups of the menus and the
// network layer, the splash image of a map, and where the game library lies.
#include <cstdio>
#include <cstring>

#include "core/lib/Dict.h"
#include "core/text/Lexer.h"
#include "core/text/Token.h"
#include "framework/Common.h"
#include "framework/Sys.h"
#include "framework/System.h"
#include "framework/decls/DeclEntityDef.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "framework/files/FileSystemLocal.h"

namespace {

// Lexer flags of "addon.conf": no fatal errors, no string concatenation or escapes, path names,
// multi-character literals and backslash concatenation allowed.
const int ADDON_CONF_LEXER_FLAGS = LEXER_NO_FATAL_ERRORS | LEXER_NO_STRING_CONCAT | LEXER_NO_STRING_ESCAPES |
                                   LEXER_ALLOW_PATH_NAMES | LEXER_ALLOW_MULTI_CHAR_LITERALS |
                                   LEXER_ALLOW_BACKSLASH_STRING_CONCAT;

bool ParseHexChecksum(const char* text, int& checksum) {
    unsigned int value = 0;
    if (sscanf(text, "0x%x", &value) != 1 && sscanf(text, "%x", &value) != 1) {
        return false;
    }
    checksum = static_cast<int>(value);
    return true;
}

// Reads one map block after "mapDef"; false after a warning.
bool ParseMapDef(vxLexer& src, vxAddonInfo& info) {
    vxToken token;
    vxToken token2;
    if (!src.ReadToken(&token)) {
        src.Warning("Expected map path");
        return false;
    }
    vxDict* dict = new vxDict;
    info.mapDecls.Append(dict);
    dict->Set("path", token.c_str());
    if (!src.ReadToken(&token)) {
        src.Warning("Expected {");
        return false;
    }
    // A block cut off by the end of the text keeps what it read.
    while (src.ReadToken(&token)) {
        if (vxStr::CompareNoCase(token.c_str(), "}") == 0) {
            break;
        }
        if (token.type != TOKEN_STRING) {
            src.Warning("Expected quoted string, but found '%s'", token.c_str());
            return false;
        }
        if (!src.ReadToken(&token2)) {
            src.Warning("Unexpected end of file");
            return false;
        }
        if (dict->FindKey(token.c_str())) {
            src.Warning("'%s' already defined", token.c_str());
        }
        dict->Set(token.c_str(), token2.c_str());
    }
    return true;
}

}  // namespace

vxAddonInfo* vxFileSystemLocal::ParseAddonDef(const char* buf, int len) {
    vxLexer src;
    src.SetFlags(ADDON_CONF_LEXER_FLAGS);
    if (!src.LoadMemory(buf, len, "<addon.conf>")) {
        return nullptr;
    }
    if (!src.SkipUntilString("addonDef")) {
        src.Warning("ParseAddonDef: no addonDef");
        return nullptr;
    }
    vxToken token;
    if (!src.ReadToken(&token)) {
        src.Warning("Expected {");
        return nullptr;
    }
    vxAddonInfo* info = new vxAddonInfo;
    for (;;) {
        if (!src.ReadToken(&token)) {
            delete info;
            return nullptr;
        }
        if (vxStr::CompareNoCase(token.c_str(), "}") == 0) {
            break;
        }
        int checksum = 0;
        if (token.type != TOKEN_STRING) {
            src.Warning("Expected quoted string, but found '%s'", token.c_str());
        } else if (!ParseHexChecksum(token.c_str(), checksum)) {
            src.Warning("Could not parse checksum '%s'", token.c_str());
        } else {
            info->depends.Append(checksum);
            continue;
        }
        delete info;
        return nullptr;
    }
    while (src.SkipUntilString("mapDef")) {
        if (!ParseMapDef(src, *info)) {
            delete info;
            return nullptr;
        }
    }
    return info;
}

void vxFileSystemLocal::FollowAddonDependencies(vxPack* pak) {
    if (!pak->addon_info) {
        return;
    }
    const vxList<int>& depends = pak->addon_info->depends;
    for (int i = 0; i < depends.Num(); i++) {
        vxPack* dependency = FindPackByChecksum(depends[i], true);
        if (!dependency) {
            common->Printf("Addon pk4 %s 0x%x depends on unknown pak 0x%x\n", pak->pakFilename.c_str(), pak->checksum,
                           depends[i]);
            continue;
        }
        if (dependency->addon_search) {
            continue;
        }
        for (int k = 0; k < addonChecksums.Num(); k++) {
            if (addonChecksums[k] == dependency->checksum) {
                addonChecksums.RemoveIndex(k);
                break;
            }
        }
        dependency->addon_search = true;
        common->Printf("Addon pk4 %s 0x%x depends on pak %s 0x%x, will be searched\n", pak->pakFilename.c_str(),
                       pak->checksum, dependency->pakFilename.c_str(), dependency->checksum);
        FollowAddonDependencies(dependency);
    }
}

int vxFileSystemLocal::GetNumMaps() {
    int count = declManager->GetNumDecls(DECL_MAPDEF);
    const vxSearchPath* const lists[] = {searchPaths, addonPaks};
    for (const vxSearchPath* list : lists) {
        for (const vxSearchPath* search = list; search; search = search->next) {
            if (search->pack && search->pack->addon && search->pack->addon_info) {
                count += search->pack->addon_info->mapDecls.Num();
            }
        }
    }
    return count;
}

const vxDict* vxFileSystemLocal::GetMapDecl(int index) {
    const int declared = declManager->GetNumDecls(DECL_MAPDEF);
    if (index < declared) {
        const vxDecl* decl = declManager->DeclByIndex(DECL_MAPDEF, index);
        if (!decl) {
            common->Error("vxFileSystemLocal::GetMapDecl %d: not found\n", index);
        }
        // A "mapDef" is an entity definition; until the manager makes it one it is a plain
        // declaration, and the map has only its path.
        const vxDeclEntityDef* def = dynamic_cast<const vxDeclEntityDef*>(decl);
        if (def) {
            mapDict = def->keyValues;
        } else {
            mapDict.Clear();
        }
        mapDict.Set("path", decl->GetName());
        return &mapDict;
    }
    index -= declared;
    const vxSearchPath* const lists[] = {searchPaths, addonPaks};
    for (const vxSearchPath* list : lists) {
        for (const vxSearchPath* search = list; search; search = search->next) {
            if (!search->pack || !search->pack->addon || !search->pack->addon_info) {
                continue;
            }
            const vxList<vxDict*>& maps = search->pack->addon_info->mapDecls;
            if (index < maps.Num()) {
                mapDict = *maps[index];
                return &mapDict;
            }
            index -= maps.Num();
        }
    }
    return nullptr;
}

void vxFileSystemLocal::FindMapScreenshot(const char* path, char* buf, int len) {
    if (len <= 0) {
        return;
    }
    vxStr mapName = path;
    mapName.StripPath();
    mapName.StripFileExtension();
    vxStr::snPrintf(buf, len, "guis/assets/splash/%s.tga", mapName.c_str());
    if (ReadFile(buf, nullptr, nullptr) != -1) {
        return;
    }
    vxFile* file = OpenFileRead(buf, FS_SEARCH_ADDONS);
    if (!file) {
        vxStr::Copynz(buf, "guis/assets/splash/pdtempa", len);
        return;
    }
    // Addons are not searched in pure mode; a copy in the save folder may be read from there.
    const int length = file->Length();
    vxList<byte> data;
    data.SetNum(length > 0 ? length : 0);
    const bool read = length <= 0 || file->Read(&data[0], length) == length;
    CloseFile(file);
    vxStr::snPrintf(buf, len, "guis/assets/splash/addon/%s.tga", mapName.c_str());
    if (!read) {
        common->Warning("FindMapScreenshot: could not read the splash image of %s from its addon", mapName.c_str());
        return;
    }
    WriteFile(buf, length > 0 ? &data[0] : nullptr, length > 0 ? length : 0, "fs_savepath");
}

bool vxFileSystemLocal::RunningExpansion() {
    return vxStr::CompareNoCase(fs_game.GetString(), "vr3xp") == 0 ||
           vxStr::CompareNoCase(fs_game_base.GetString(), "vr3xp") == 0;
}

// Only the executable's own folder is looked in: game folders and the save folder take
// downloaded files, and a library found there would run code nobody checked.
void vxFileSystemLocal::FindGameLibrary(const char* basename, char fullPath[MAX_OSPATH]) {
    fullPath[0] = '\0';
    char fileName[MAX_OSPATH];
    sys->LibraryFileName(basename, fileName, sizeof(fileName));
    vxStr folder;
    if (serverPaks.Num() || !Sys_GetPath(PATH_EXE, folder)) {
        return;
    }
    folder += "/";
    folder += fileName;
    vxFile* file = OpenExplicitFileRead(folder.c_str());
    if (!file) {
        return;
    }
    vxStr::Copynz(fullPath, file->GetFullPath(), MAX_OSPATH);
    CloseFile(file);
}
