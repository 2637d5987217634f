// Path conversion of the file system: relative game paths to host paths and back, creating the
// folders of a host path, the file-name comparison every lookup uses, and the test that keeps
// writes and removals inside their base folder.
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/files/FileSystemLocal.h"

namespace {

// Folds a character the way file names compare: 'a'-'z' upper-cased, '\\' and ':' to '/'.
int FoldNameChar(int c) {
    if (c >= 'a' && c <= 'z') {
        return c - ('a' - 'A');
    }
    if (c == '\\' || c == ':') {
        return '/';
    }
    return c;
}

// Lower-cases ASCII and Latin-1 capitals (0xC0-0xDF), in place.
void LowerPathChars(vxStr& text) {
    for (int i = 0; i < text.Length(); i++) {
        // Read as unsigned, since a plain char may be signed and 0xC0 would then be negative and
        // miss the Latin-1 range.
        const int c = static_cast<unsigned char>(text[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF)) {
            text[i] = static_cast<char>(c + 0x20);
        }
    }
}

// Where the game-folder component name starts in a host path, or -1: not at the very start,
// with a separator on each side.
int FindFolderComponent(const char* path, const char* component) {
    const int length = static_cast<int>(strlen(component));
    // strstr finds an empty name at every position, so an unset game folder is turned away before
    // the search.
    if (length == 0) {
        return -1;
    }
    // A rejected match resumes the search one character further on. In "/vx/base2/base/x" the name
    // "base" first matches at 4, where '2' follows, and then at 10, which is returned.
    for (const char* at = strstr(path, component); at; at = strstr(at + 1, component)) {
        if (at == path) {
            continue;
        }
        const char before = at[-1];
        const char after = at[length];
        if ((before == '/' || before == '\\') && (after == '/' || after == '\\')) {
            return static_cast<int>(at - path);
        }
    }
    return -1;
}

}  // namespace

// As with strcmp, false means equal: "maps\A.map" and "Maps/a.MAP" give false, so a test for a
// match negates the result.
bool vxFileSystemLocal::FilenameCompare(const char* s1, const char* s2) const {
    for (;; s1++, s2++) {
        const int c1 = FoldNameChar(static_cast<unsigned char>(*s1));
        const int c2 = FoldNameChar(static_cast<unsigned char>(*s2));
        if (c1 != c2) {
            return true;
        }
        if (!c1) {
            return false;
        }
    }
}

// Unlike FoldNameChar this leaves ':' alone, so a drive prefix such as "C:" survives.
void vxFileSystemLocal::ReplaceSeparators(vxStr& path, char sep) {
    for (int i = 0; i < path.Length(); i++) {
        if (path[i] == '/' || path[i] == '\\') {
            path[i] = sep;
        }
    }
}

bool vxFileSystemLocal::IsSafeRelativePath(const char* relativePath) {
    return vxStr::IsPlainRelativePath(relativePath);
}

// The result points into osPathBuffer, which the next call overwrites, so a caller that needs two
// paths at once has to copy the first. Null arguments count as empty strings.
const char* vxFileSystemLocal::BuildOSPath(const char* base, const char* game, const char* relativePath) {
    if (!base)
        base = "";
    if (!game)
        game = "";
    if (!relativePath)
        relativePath = "";

    const bool caseSensitive = fs_caseSensitiveOS.GetBool();
    if (caseSensitive || cvarSystem->GetCVarBool("developer")) {
        vxStr folders;
        vxStr::Format(folders, "%s/%s", game, relativePath);
        // Capitals in the file name alone must not trigger the fix-up. With game "base",
        // "Maps/Town.map" leaves "base/Maps", and on a case-sensitive OS the path ends in
        // "base/maps/Town.map".
        folders.StripFilename();
        if (vxStr::HasUpper(folders.c_str())) {
            common->DeveloperPrintf("Non-portable: path contains uppercase characters: %s\n", folders.c_str());
            if (caseSensitive) {
                // Game folders are kept in lower case on disk; only the file name keeps its case.
                LowerPathChars(folders);
                vxStr fileName = relativePath;
                fileName.StripPath();
                vxStr fixedPath;
                vxStr::Format(fixedPath, "%s/%s/%s", base, folders.c_str(), fileName.c_str());
                ReplaceSeparators(fixedPath, '/');
                common->DeveloperPrintf("Fixed up to %s\n", fixedPath.c_str());
                vxStr::Copynz(osPathBuffer, fixedPath.c_str(), sizeof(osPathBuffer));
                return osPathBuffer;
            }
        }
    }

    vxStr trimmedBase = base;
    trimmedBase.StripTrailing('/');
    trimmedBase.StripTrailing('\\');
    vxStr path;
    vxStr::Format(path, "%s/%s/%s", trimmedBase.c_str(), game, relativePath);
    // CreateOSPath splits at '/' alone, so a backslash left in here would hide a folder from it.
    ReplaceSeparators(path, '/');
    vxStr::Copynz(osPathBuffer, path.c_str(), sizeof(osPathBuffer));
    return osPathBuffer;
}

// basePath is the name of a cvar, not a folder; an unset or empty one falls back to fs_savepath.
const char* vxFileSystemLocal::RelativePathToOSPath(const char* relativePath, const char* basePath) {
    const char* base = cvarSystem->GetCVarString(basePath);
    if (!base || !base[0]) {
        base = fs_savepath.GetString();
    }
    return BuildOSPath(base, gameFolder.c_str(), relativePath);
}

const char* vxFileSystemLocal::OSPathToRelativePath(const char* OSPath) {
    // The order decides when a path holds several of these folders: "base" wins wherever it
    // stands, then fs_game, then fs_game_base.
    const char* const games[] = {"base", fs_game.GetString(), fs_game_base.GetString()};
    int start = -1;
    for (const char* game : games) {
        start = FindFolderComponent(OSPath, game);
        if (start >= 0) {
            break;
        }
    }
    const char* relative = nullptr;
    if (start >= 0) {
        const char* component = OSPath + start;
        // A file inside an archive is relative to the archive: "/vx/base/pak000.pk4/maps/a.map"
        // gives "maps/a.map", the 5 being the length of ".pk4/".
        const char* inArchive = strstr(component, ".pk4/");
        if (inArchive) {
            relative = inArchive + 5;
        } else {
            const char* slash = strchr(component, '/');
            if (!slash) {
                slash = strchr(component, '\\');
            }
            relative = slash ? slash + 1 : nullptr;
        }
    }
    if (!relative) {
        common->Warning("vxFileSystem::OSPathToRelativePath failed on %s", OSPath);
        relativePathBuffer[0] = '\0';
        return relativePathBuffer;
    }
    vxStr::Copynz(relativePathBuffer, relative, sizeof(relativePathBuffer));
    if (fs_debug.GetInteger() > 1) {
        common->Printf("vxFileSystem::OSPathToRelativePath: %s becomes %s\n", OSPath, relativePathBuffer);
    }
    return relativePathBuffer;
}

void vxFileSystemLocal::CreateOSPath(const char* OSPath) {
    if (strstr(OSPath, "..") || strstr(OSPath, "::")) {
        return;
    }
    vxStr path = OSPath;
    // Starting at 1 skips a leading '/', which would otherwise ask for a folder with an empty
    // name.
    for (int i = 1; i < path.Length(); i++) {
        if (path[i] == '/') {
            // The string is cut at each separator in turn, so parents come before children:
            // "/vx/base/a.map" creates "/vx" and "/vx/base". The last part has no '/' after it and
            // is taken as the file.
            path[i] = '\0';
            Sys_Mkdir(path.c_str());
            path[i] = '/';
        }
    }
}
