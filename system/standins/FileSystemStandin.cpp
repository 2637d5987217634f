// Stands in for the file system until it lands: plain host folders only, searched in the
// order configuration path, save path, base path, each with the game folder and then "base".
// Enough to execute configuration files, write the user's configuration and list the
// language files.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>

#include "core/lib/Heap.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "system/System.h"

// Maps relative paths onto host folders and does the file work with C stdio and directory calls.
// Init settles the path variables first, because every search and every built path reads them
// afresh. Reads and listings go through SearchPaths, which turns one relative path into an ordered
// list of candidates, while writes go to the single folder that the caller's variable names.
// Opened files are handed out as vxHostFile objects.
static vxCVar fs_basepath("fs_basepath", "", CVF_SYSTEM | CVF_INIT, "");
static vxCVar fs_configpath("fs_configpath", "", CVF_SYSTEM | CVF_INIT, "");
static vxCVar fs_savepath("fs_savepath", "", CVF_SYSTEM | CVF_INIT, "");
static vxCVar fs_devpath("fs_devpath", "", CVF_SYSTEM | CVF_INIT, "");
static vxCVar fs_game("fs_game", "korvath", CVF_SYSTEM | CVF_INIT | CVF_SERVERINFO, "mod path");

// Owns the stdio handle: deleting the object closes the file, so the handle must be open and must
// not be closed elsewhere.
class vxHostFile : public vxFile {
public:
    vxHostFile(FILE* file, const char* path) : handle(file), name(path) {}
    ~vxHostFile() override { fclose(handle); }
    const char* GetName() override { return name.c_str(); }
    // A count below len, down to 0, means end of file or a read error; the two are not told apart.
    int Read(void* buffer, int len) override { return static_cast<int>(fread(buffer, 1, static_cast<size_t>(len), handle)); }
    int Write(const void* buffer, int len) override {
        return static_cast<int>(fwrite(buffer, 1, static_cast<size_t>(len), handle));
    }

private:
    FILE* handle;
    vxStr name;
};

class vxFileSystemStandin : public vxFileSystem {
public:
    void Init() override {
        // Startup values are requested before the defaults below, which fill only variables that
        // are still empty.
        static const char* const names[] = {"fs_basepath", "fs_configpath", "fs_savepath", "fs_devpath", "fs_game"};
        for (const char* name : names) {
            common->StartupVariable(name, false);
        }
        vxStr path;
        if (fs_basepath.GetString()[0] == '\0' && Sys_GetPath(PATH_BASE, path)) fs_basepath.SetString(path.c_str());
        if (fs_savepath.GetString()[0] == '\0' && Sys_GetPath(PATH_SAVE, path)) fs_savepath.SetString(path.c_str());
        if (fs_configpath.GetString()[0] == '\0' && Sys_GetPath(PATH_CONFIG, path)) fs_configpath.SetString(path.c_str());
        // Must follow the save path's default, since it copies that value.
        if (fs_devpath.GetString()[0] == '\0') fs_devpath.SetString(fs_savepath.GetString());
        common->Printf("----- Initializing File System -----\n");
        common->Printf("base path: %s, save path: %s, configuration path: %s\n", fs_basepath.GetString(),
                       fs_savepath.GetString(), fs_configpath.GetString());
        initialized = true;
    }

    void Shutdown(bool reloading) override {
        (void)reloading;
        initialized = false;
    }

    // Returns the length, or -1 when no file is found or its size is out of range. A null buffer
    // asks for the length alone, and the timestamp is always reported as 0.
    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override {
        if (buffer) *buffer = nullptr;
        if (timestamp) *timestamp = 0;
        FILE* f = OpenSearched(relativePath);
        if (!f) return -1;
        fseek(f, 0, SEEK_END);
        const long length = ftell(f);
        fseek(f, 0, SEEK_SET);
        // The upper limit keeps the extra byte below within an int: 2147483632 + 1 still fits
        // under 2147483647.
        if (length < 0 || length > 0x7ffffff0L) {
            fclose(f);
            return -1;
        }
        if (buffer) {
            // One byte more than the file holds, for the terminating zero that lets text be used
            // as a C string. An empty file thus still gets a one-byte buffer.
            char* data = static_cast<char*>(Mem_Alloc(static_cast<int>(length) + 1));
            const size_t got = fread(data, 1, static_cast<size_t>(length), f);
            data[got] = '\0';
            *buffer = data;
        }
        fclose(f);
        return static_cast<int>(length);
    }

    void FreeFile(void* buffer) override { Mem_Free(buffer); }

    // basePath is the name of a variable, not a folder: "fs_savepath" holding "/s", with game
    // folder "korvath" and file "a.cfg", opens "/s/korvath/a.cfg". An existing file is truncated,
    // and the caller owns the result.
    vxFile* OpenFileWrite(const char* relativePath, const char* basePath) override {
        vxStr path = BuildPath(cvarSystem->GetCVarString(basePath), GameFolder(), relativePath);
        CreateFolders(path);
        FILE* f = fopen(path.c_str(), "wb");
        return f ? new vxHostFile(f, path.c_str()) : nullptr;
    }

    vxFile* OpenExplicitFileRead(const char* osPath) override {
        FILE* f = fopen(osPath, "rb");
        return f ? new vxHostFile(f, osPath) : nullptr;
    }

    // The pointer refers to the osPath member, which BuildOSPath shares, so the next call to
    // either replaces the text.
    const char* RelativePathToOSPath(const char* relativePath, const char* basePath) override {
        osPath = BuildPath(cvarSystem->GetCVarString(basePath), GameFolder(), relativePath);
        return osPath.c_str();
    }

    const char* BuildOSPath(const char* base, const char* game, const char* relativePath) override {
        osPath = BuildPath(base, game, relativePath);
        return osPath.c_str();
    }

    // Appends matches folder by folder in search order; a name present in two folders appears
    // twice.
    vxFileList* ListFiles(const char* relativePath, const char* extension, bool sort, bool fullRelativePath,
                          const char* gameDir) override {
        (void)sort;
        (void)gameDir;
        vxFileList* list = new vxFileList;
        list->basePath = relativePath;
        vxList<vxStr> paths;
        SearchPaths(relativePath, paths);
        for (int i = 0; i < paths.Num(); i++) {
            List(paths[i], relativePath, extension, fullRelativePath, false, *list);
        }
        return list;
    }

    // Unlike ListFiles, it descends into subfolders and always gives names with their relative
    // path.
    vxFileList* ListFilesTree(const char* relativePath, const char* extension, bool sort, const char* gameDir) override {
        (void)sort;
        (void)gameDir;
        vxFileList* list = new vxFileList;
        list->basePath = relativePath;
        vxList<vxStr> paths;
        SearchPaths(relativePath, paths);
        for (int i = 0; i < paths.Num(); i++) {
            List(paths[i], relativePath, extension, true, true, *list);
        }
        return list;
    }

private:
    static const char* GameFolder() { return fs_game.GetString()[0] ? fs_game.GetString() : "base"; }

    static vxStr BuildPath(const char* base, const char* game, const char* relativePath) {
        vxStr path = base;
        if (game && game[0]) {
            path += "/";
            path += game;
        }
        path += "/";
        path += relativePath;
        return path;
    }

    // Creates parents from the top down: "/s/korvath/a.cfg" makes "/s" and then "/s/korvath". The
    // leading slash is skipped, and the last part is left alone because no slash follows it.
    static void CreateFolders(const vxStr& path) {
        vxStr partial;
        for (int i = 0; i < path.Length(); i++) {
            if (path[i] == '/' && i > 0) {
                Sys_Mkdir(partial.c_str());
            }
            partial.Append(path[i]);
        }
    }

    // The host folders searched for a relative path, first searched first.
    static void SearchPaths(const char* relativePath, vxList<vxStr>& paths) {
        const char* bases[] = {fs_configpath.GetString(), fs_savepath.GetString(), fs_basepath.GetString()};
        const char* games[] = {GameFolder(), "base"};
        // When the game folder is itself "base", one pass is enough and no folder is searched
        // twice.
        const int gameCount = vxStr::Compare(games[0], games[1]) == 0 ? 1 : 2;
        for (int b = 0; b < 3; b++) {
            // Empty bases and those equal to an earlier one are skipped. With configuration and
            // save path both "/s", base path "/b" and game "korvath", the order is /s/korvath,
            // /s/base, /b/korvath, /b/base.
            bool repeated = bases[b][0] == '\0';
            for (int e = 0; e < b; e++) {
                repeated = repeated || vxStr::Compare(bases[e], bases[b]) == 0;
            }
            for (int g = 0; g < gameCount && !repeated; g++) {
                paths.Append(BuildPath(bases[b], games[g], relativePath));
            }
        }
    }

    static FILE* OpenSearched(const char* relativePath) {
        vxList<vxStr> paths;
        SearchPaths(relativePath, paths);
        for (int i = 0; i < paths.Num(); i++) {
            // A folder of the same name does not hide a file further down the order. The first
            // file found decides the result, even if opening it fails.
            if (Sys_GetPathType(paths[i].c_str()) == PATHTYPE_FILE) {
                return fopen(paths[i].c_str(), "rb");
            }
        }
        return nullptr;
    }

    static void List(const vxStr& folder, const vxStr& relative, const char* extension, bool fullRelativePath,
                     bool recurse, vxFileList& list) {
        DIR* dir = opendir(folder.c_str());
        if (!dir) return;
        while (dirent* entry = readdir(dir)) {
            // Drops "." and "..", without which the recursion would re-enter the same folder,
            // along with all other dot names.
            if (entry->d_name[0] == '.') continue;
            vxStr path = folder;
            path += "/";
            path += entry->d_name;
            vxStr name = relative;
            name += "/";
            name += entry->d_name;
            const bool isFolder = Sys_GetPathType(path.c_str()) == PATHTYPE_FOLDER;
            // When recursing, folders are entered but not listed themselves.
            if (isFolder && recurse) {
                List(path, name, extension, fullRelativePath, recurse, list);
                continue;
            }
            // The extension "/" asks for folders instead of files; an empty one accepts every
            // file.
            const bool wantFolders = vxStr::Compare(extension, "/") == 0;
            if (isFolder != wantFolders) continue;
            if (!wantFolders && extension[0] && !vxStr::EndsWithNoCase(entry->d_name, extension)) continue;
            list.list.Append(fullRelativePath ? name : vxStr(entry->d_name));
        }
        closedir(dir);
    }

    bool initialized = false;
    vxStr osPath;
};

static vxFileSystemStandin fileSystemStandin;

// fileSystem is null until the file system exists; this stand-in puts itself in place.
static struct vxFileSystemStandinInstaller {
    // Runs before main. Objects in one source file are constructed in order of definition, so the
    // path variables and fileSystemStandin already exist here.
    vxFileSystemStandinInstaller() { fileSystem = &fileSystemStandin; }
} fileSystemStandinInstaller;
