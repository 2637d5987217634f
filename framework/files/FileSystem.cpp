// The file-system object: its console variables, the building of the search list (game folders
// with their pk4 archives and the addon packs held back from it), start-up, restart and
// shutdown, and the "path" command.

#include <cstring>

#include "core/lib/CmdArgs.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/files/FileSystemLocal.h"

namespace {

// Keeps one linked search list of game folders and packs, in which the entry added last is
// searched first. Startup puts the game layers on it from least to most important, SortAddonPaks
// then moves unwanted addon packs to a second list, and Shutdown frees both. Init settles the
// paths before the first Startup, while Restart runs Shutdown and Startup again with the paths as
// they are; both then probe "default.cfg" to prove that usable data was found. The console
// commands are static functions, so Path_f reads this state through the global object.
void ArgCompletion_Debug(const vxCmdArgs& args, void (*callback)(const char* s)) {
    ArgCompletion_Integer(args, callback, 0, 2);
}

// 4 is a valid value but is not offered.
void ArgCompletion_CopyFiles(const vxCmdArgs& args, void (*callback)(const char* s)) {
    ArgCompletion_Integer(args, callback, 0, 3);
}

// The game folder searched when none is set; "fs_game_base" has none by default.
const char* const DEFAULT_GAME_FOLDER = "korvath";

}  // namespace

vxCVar fs_restrict("fs_restrict", "", CVF_SYSTEM | CVF_INIT | CVF_BOOL, "");
vxCVar fs_debug("fs_debug", "0", CVF_SYSTEM | CVF_INTEGER, "", 0, 2, ArgCompletion_Debug);
vxCVar fs_copyfiles("fs_copyfiles", "0", CVF_SYSTEM | CVF_INIT | CVF_INTEGER, "", 0, 4, ArgCompletion_CopyFiles);
vxCVar fs_basepath("fs_basepath", "", CVF_SYSTEM | CVF_INIT, "");
vxCVar fs_configpath("fs_configpath", "", CVF_SYSTEM | CVF_INIT, "");
vxCVar fs_savepath("fs_savepath", "", CVF_SYSTEM | CVF_INIT, "");
vxCVar fs_cdpath("fs_cdpath", "", CVF_SYSTEM | CVF_INIT, "");
vxCVar fs_devpath("fs_devpath", "", CVF_SYSTEM | CVF_INIT, "");
vxCVar fs_game("fs_game", DEFAULT_GAME_FOLDER, CVF_SYSTEM | CVF_INIT | CVF_SERVERINFO, "mod path");
// Empty means that there is no middle layer between "base" and fs_game.
vxCVar fs_game_base("fs_game_base", "", CVF_SYSTEM | CVF_INIT | CVF_SERVERINFO,
                    "alternate mod path, searched after the main fs_game path, before the basedir");
// Linux folders are case-sensitive: with 1, a name that is not found as written is looked up
// again without case in its folder, so data written with mixed-case names still opens. Game
// folders themselves are expected in lower case (the lookup lowers folder names).
vxCVar fs_caseSensitiveOS("fs_caseSensitiveOS", "1", CVF_SYSTEM | CVF_BOOL, "");
vxCVar fs_searchAddons("fs_searchAddons", "0", CVF_SYSTEM | CVF_BOOL,
                       "search all addon pk4s ( disables addon functionality )");

vxFileSystemLocal fileSystemLocal;
vxFileSystem* fileSystem = &fileSystemLocal;

vxFileSystemLocal::vxFileSystemLocal()
    : searchPaths(nullptr),
      readCount(0),
      loadCount(0),
      loadStack(0),
      addonPaks(nullptr),
      backgroundDownloads(nullptr),
      backgroundThreadExit(false),
      loadedFileFromDir(false),
      restartGamePakChecksum(0),
      gameDLLChecksum(0),
      gamePakChecksum(0),
      gamePakForOS(),
      dir_cache_index(0),
      dir_cache_count(0),
      d3xp(0),
      allPacksFreedCount(-1),
      packsFreedCount(0),
      osPathBuffer(),
      relativePathBuffer() {
    // Opcode 1 is a read from an open file; the struct's own default of 0 would make this request
    // a URL download.
    defaultBackgroundDownload.opcode = 1;
}

// The search list doubles as the initialized flag: it is null until Startup adds a folder and null
// again after Shutdown.
void vxFileSystemLocal::CheckInitialized() const {
    if (!searchPaths) {
        common->FatalError("Filesystem call made without initialization\n");
    }
}

void vxFileSystemLocal::Init() {
    static const char* const startupNames[] = {"fs_basepath", "fs_configpath",  "fs_savepath",  "fs_cdpath",
                                               "fs_devpath",  "fs_game",        "fs_game_base", "fs_copyfiles",
                                               "fs_restrict", "fs_searchAddons"};
    // This has to come before the defaults below, which fill only variables that are still empty.
    for (const char* name : startupNames) {
        common->StartupVariable(name, false);
    }

    vxStr path;
    if (fs_basepath.GetString()[0] == '\0' && Sys_GetPath(PATH_BASE, path)) {
        fs_basepath.SetString(path.c_str());
    }
    if (fs_savepath.GetString()[0] == '\0' && Sys_GetPath(PATH_SAVE, path)) {
        fs_savepath.SetString(path.c_str());
    }
    if (fs_configpath.GetString()[0] == '\0' && Sys_GetPath(PATH_CONFIG, path)) {
        fs_configpath.SetString(path.c_str());
    }
    // Needs fs_savepath settled first. When both name the same folder, AddGameDirectory drops the
    // second copy, so nothing is searched twice.
    if (fs_devpath.GetString()[0] == '\0') {
        fs_devpath.SetString(fs_savepath.GetString());
    }

    Startup();
    StartBackgroundDownloadThread();

    // Without a buffer only the length comes back; an empty "default.cfg" gives 0 and counts as
    // missing.
    if (ReadFile("default.cfg", nullptr, nullptr) > 0) {
        return;
    }
    // Only an empty fs_game or "base" gets the second try with the demo data. With another game
    // folder set, a missing "default.cfg" is fatal at once.
    if (fs_game.GetString()[0] && vxStr::CompareNoCase(fs_game.GetString(), "base") != 0) {
        common->FatalError("Couldn't load default.cfg");
    }
    common->Warning("Couldn't find default.cfg in %s/, trying again with demo/\n", "base");
    fs_game.SetString("demo");
    // With both variables equal, Startup sets up "demo" once, in front of "base". Restart does its
    // own check of "default.cfg", and a failure there is fatal.
    fs_game_base.SetString("demo");
    Restart();
}

void vxFileSystemLocal::Restart() {
    // The old list must go first, because AddGameDirectory skips folders already on it and their
    // packs would not be read again. Passing true keeps the checksum lists that Startup is about
    // to use.
    Shutdown(true);
    Startup();
    StartBackgroundDownloadThread();
    if (ReadFile("default.cfg", nullptr, nullptr) <= 0) {
        common->FatalError("Couldn't load default.cfg");
    }
}

void vxFileSystemLocal::Startup() {
    common->Printf("----- Initializing File System -----\n");
    pureRestartFailure.Clear();
    if (restartChecksums.Num()) {
        common->Printf("restarting in pure mode with %d pak files\n", restartChecksums.Num());
    }
    if (addonChecksums.Num()) {
        common->Printf("restarting filesystem with %d addon pak file(s) to include\n", addonChecksums.Num());
    }

    // Joined to every base folder below: a value that is not one plain name could lead out.
    KeepPlainGameFolder(fs_game, DEFAULT_GAME_FOLDER);
    // The empty fallback leaves this layer out instead of replacing it with another folder.
    KeepPlainGameFolder(fs_game_base, "");

    // Each layer goes in front of the earlier ones, so "base" is set up first and searched last.
    // With fs_game "korvath" and no fs_game_base, files in korvath hide those of the same name in
    // base.
    SetupGameDirectories("base");
    const char* gameBase = fs_game_base.GetString();
    if (gameBase[0] && vxStr::CompareNoCase(gameBase, "base") != 0) {
        SetupGameDirectories(gameBase);
    }
    const char* game = fs_game.GetString();
    // Skips a name that already has its layer, whether as "base" or as fs_game_base.
    if (game[0] && vxStr::CompareNoCase(game, "base") != 0 && vxStr::CompareNoCase(game, gameBase) != 0) {
        SetupGameDirectories(game);
    }

    // Runs once all layers are in, so that requested addons and their dependencies can be matched
    // with packs from each of them.
    SortAddonPaks();
    if (restartChecksums.Num()) {
        OrderForPureRestart();
    }

    RegisterCommands();
    Path_f(vxCmdArgs());
    common->Printf("file system initialized.\n");
    common->Printf("--------------------------------------\n");
}

// Accepts a single path component: "korvath" passes, while "../other", "mods/x", "c:x" and "a..b"
// fail. The test of the first character also refuses ".", which would name the base folder itself.
// An empty name passes and means that no folder is set; Startup skips it.
bool vxFileSystemLocal::IsPlainFolderName(const char* name) {
    return name[0] != '.' && !strchr(name, '/') && !strchr(name, '\\') && !strchr(name, ':') && !strstr(name, "..");
}

void vxFileSystemLocal::KeepPlainGameFolder(vxCVar& variable, const char* defaultFolder) {
    if (IsPlainFolderName(variable.GetString())) {
        return;
    }
    common->Warning("%s '%s' is not a plain folder name: using '%s'", variable.GetName(), variable.GetString(),
                    defaultFolder);
    // The replacement is stored in the variable itself, so later readers such as Init and
    // RunningExpansion see the folder really used.
    variable.SetString(defaultFolder);
}

void vxFileSystemLocal::SetupGameDirectories(const char* gameName) {
    // Listed from last searched to first: within one game layer the config path wins over the save
    // path, and the CD path comes last. A path equal to an earlier one keeps the earlier, lower
    // place.
    const vxCVar* const paths[] = {&fs_cdpath, &fs_basepath, &fs_devpath, &fs_savepath, &fs_configpath};
    for (const vxCVar* path : paths) {
        if (path->GetString()[0]) {
            AddGameDirectory(path->GetString(), gameName);
        }
    }
}

// Decides which pack wins when two hold the same file, so a change of order here changes which
// data is loaded. Digits compare as characters: "pak10.pk4" sorts before "pak2.pk4". Only A to Z
// are folded, which keeps the result independent of the locale.
int vxFileSystemLocal::CompareNamesNoCase(const vxStr* a, const vxStr* b) {
    for (const char *s1 = a->c_str(), *s2 = b->c_str();; s1++, s2++) {
        // Plain char may be signed; without the cast, bytes above 127 would sort before the
        // letters on some platforms and after them on others.
        int c1 = static_cast<unsigned char>(*s1);
        int c2 = static_cast<unsigned char>(*s2);
        if (c1 >= 'A' && c1 <= 'Z')
            c1 += 'a' - 'A';
        if (c2 >= 'A' && c2 <= 'Z')
            c2 += 'a' - 'A';
        if (c1 != c2)
            return c1 < c2 ? -1 : 1;
        // Both characters are equal here, so one test ends both strings. If one name is the start
        // of the other, the shorter has already returned as the smaller, its 0 being below any
        // character.
        if (!c1)
            return 0;
    }
}

void vxFileSystemLocal::AddGameDirectory(const char* path, const char* dir) {
    for (const vxSearchPath* search = searchPaths; search; search = search->next) {
        // Pack entries have no dir, hence the null test before the comparison.
        if (search->dir && search->dir->path == path && search->dir->gamedir == dir) {
            return;
        }
    }
    gameFolder = dir;

    // An entry holds either a folder or a pack, and the code walking the list tells them apart by
    // which pointer is set.
    vxSearchPath* folder = new vxSearchPath;
    folder->dir = new vxGameDirectory;
    folder->dir->path = path;
    folder->dir->gamedir = dir;
    folder->next = searchPaths;
    searchPaths = folder;

    // Copied into a string of its own, because the next BuildOSPath call overwrites the returned
    // buffer.
    vxStr hostFolder = BuildOSPath(path, dir, "");
    if (hostFolder.Length()) {
        // The empty file name leaves a separator at the end: "/data/base/" becomes "/data/base"
        // for the listing.
        hostFolder.Truncate(hostFolder.Length() - 1);
    }
    vxList<vxStr> pakNames;
    // The folder entry stays on the list even without packs, so loose files in it are still found.
    if (ListOSFiles(hostFolder.c_str(), ".pk4", pakNames) <= 0) {
        return;
    }
    pakNames.Sort(CompareNamesNoCase);
    // Each pack goes directly behind its folder, so the last name sorted is searched first.
    for (int i = 0; i < pakNames.Num(); i++) {
        vxStr pakPath = BuildOSPath(path, dir, pakNames[i].c_str());
        vxPack* pak = LoadZipFile(pakPath.c_str());
        if (!pak) {
            continue;
        }
        vxSearchPath* entry = new vxSearchPath;
        entry->pack = pak;
        // With pak000 and pak001 the chain grows from folder, pak000 to folder, pak001, pak000,
        // followed by the older entries. Loose files in the folder therefore come before its own
        // packs.
        entry->next = folder->next;
        folder->next = entry;
        common->Printf("Loaded pk4 %s with checksum 0x%x\n", pakPath.c_str(), pak->checksum);
    }
}

void vxFileSystemLocal::Shutdown(bool reloading) {
    if (backgroundThread.threadHandle) {
        // Set before the event, so that the thread finds the request when it wakes. The thread is
        // stopped before the lists below are freed.
        backgroundThreadExit = true;
        Sys_TriggerEvent(0);
        Sys_DestroyThread(backgroundThread);
        // An empty handle makes a second Shutdown skip this block.
        backgroundThread = sysThreadInfo();
    }
    backgroundThreadExit = false;

    gameFolder.Clear();
    // Holds pointers to packs that the search lists own, so it is emptied before those packs are
    // freed.
    serverPaks.Clear();
    pureWrites.Clear();
    if (!reloading) {
        restartChecksums.Clear();
        addonChecksums.Clear();
    }
    loadedFileFromDir = false;
    ClearDirCache();

    // Taken now because FreeSearchList sets searchPaths to null.
    const bool wasInitialized = searchPaths != nullptr;
    FreeSearchList(searchPaths);
    FreeSearchList(addonPaks);
    allPacksIndex.Free();
    allPacksEntries.Clear();
    allPacksOrder.Clear();
    // The commands are registered by Startup, so a Shutdown before it has none to remove.
    if (wasInitialized) {
        RemoveCommands();
    }
    mapDict.Clear();
}

// Takes the head by reference and leaves it null, which CheckInitialized and a repeated Shutdown
// rely on. The entry owns its folder object, and its pack is released through FreePack.
void vxFileSystemLocal::FreeSearchList(vxSearchPath*& list) {
    while (list) {
        vxSearchPath* next = list->next;
        if (list->pack) {
            FreePack(list->pack);
        }
        delete list->dir;
        delete list;
        list = next;
    }
}

// A command added here also belongs in RemoveCommands, since each Restart removes and registers
// them again.
void vxFileSystemLocal::RegisterCommands() {
    cmdSystem->AddCommand("dir", Dir_f, CMDF_SYSTEM, "lists a folder", ArgCompletion_DirFiles);
    cmdSystem->AddCommand("dirtree", DirTree_f, CMDF_SYSTEM, "lists a folder with subfolders");
    cmdSystem->AddCommand("path", Path_f, CMDF_SYSTEM, "lists search paths");
    cmdSystem->AddCommand("touchFile", TouchFile_f, CMDF_SYSTEM, "touches a file");
    cmdSystem->AddCommand("touchFileList", TouchFileList_f, CMDF_SYSTEM, "touches a list of files");
}

void vxFileSystemLocal::RemoveCommands() {
    cmdSystem->RemoveCommand("path");
    cmdSystem->RemoveCommand("dir");
    cmdSystem->RemoveCommand("dirtree");
    cmdSystem->RemoveCommand("touchFile");
    cmdSystem->RemoveCommand("touchFileList");
}

void vxFileSystemLocal::Path_f(const vxCmdArgs& args) {
    (void)args;
    const vxFileSystemLocal& fs = fileSystemLocal;
    const bool developer = cvarSystem->GetCVarBool("developer");
    common->Printf("Current search path:\n");
    for (const vxSearchPath* search = fs.searchPaths; search; search = search->next) {
        if (search->dir) {
            common->Printf("%s/%s\n", search->dir->path.c_str(), search->dir->gamedir.c_str());
            continue;
        }
        const vxPack* pak = search->pack;
        if (developer) {
            // The last argument also supplies the closing bracket and the line end, with or
            // without the addon mark.
            common->Printf("%s (%i files - 0x%x %s%s", pak->pakFilename.c_str(), pak->numfiles, pak->checksum,
                           pak->referenced ? "referenced" : "not referenced", pak->addon ? " - addon)\n" : ")\n");
        } else {
            common->Printf("%s (%i files)\n", pak->pakFilename.c_str(), pak->numfiles);
        }
        if (fs.serverPaks.Num()) {
            bool onList = false;
            for (int i = 0; i < fs.serverPaks.Num(); i++) {
                // Compares pack pointers, not checksums, so another copy of the same pack does not
                // count as listed.
                onList = onList || fs.serverPaks[i] == pak;
            }
            common->Printf(onList ? "    on the pure list\n" : "    not on the pure list\n");
        }
    }
    common->Printf("game DLL: 0x%x in pak: 0x%x\n", fs.gameDLLChecksum, fs.gamePakChecksum);
    for (int i = 0; i < 6; i++) {
        if (fs.gamePakForOS[i]) {
            common->Printf("OS %d - pak 0x%x\n", i, fs.gamePakForOS[i]);
        }
    }
    common->Printf("Addon pk4s:\n");
    for (const vxSearchPath* search = fs.addonPaks; search; search = search->next) {
        // No null test is needed: SortAddonPaks moves only pack entries to this list.
        const vxPack* pak = search->pack;
        if (developer) {
            common->Printf("%s (%i files - 0x%x)\n", pak->pakFilename.c_str(), pak->numfiles, pak->checksum);
        } else {
            common->Printf("%s (%i files)\n", pak->pakFilename.c_str(), pak->numfiles);
        }
    }
}

// Addon packs stay on the search list only when asked for; the others move to the addon list.
void vxFileSystemLocal::SortAddonPaks() {
    // First pass: only marks packs. Nothing is moved yet, because a dependency may mark a pack
    // that this loop has already passed.
    for (vxSearchPath* search = searchPaths; search; search = search->next) {
        vxPack* pak = search->pack;
        if (!pak || !pak->addon) {
            continue;
        }
        if (fs_searchAddons.GetBool()) {
            pak->addon_search = true;
            continue;
        }
        for (int i = 0; i < addonChecksums.Num(); i++) {
            if (addonChecksums[i] == pak->checksum) {
                // Marked before its dependencies are followed, so that two addons needing each
                // other end the recursion: the walk from the second finds the first already
                // marked.
                pak->addon_search = true;
                // One requested checksum admits one pack; a second copy further down the list is
                // not matched by it.
                addonChecksums.RemoveIndex(i);
                FollowAddonDependencies(pak);
                // The loop must stop here, as FollowAddonDependencies may have removed more
                // checksums and shifted the indexes.
                break;
            }
        }
    }
    // Second pass: link points at the pointer leading to the current entry, so the head is
    // unlinked like any other entry. After a removal link stays put, since it already leads to the
    // next entry.
    vxSearchPath** link = &searchPaths;
    while (*link) {
        vxSearchPath* search = *link;
        if (!search->pack || !search->pack->addon) {
            link = &search->next;
            continue;
        }
        if (search->pack->addon_search) {
            common->Printf("Addon pk4 %s with checksum 0x%x is on the search list\n", search->pack->pakFilename.c_str(),
                           search->pack->checksum);
            link = &search->next;
            continue;
        }
        *link = search->next;
        // Overwrites the entry's next pointer, so it must follow the unlinking above. Pushing at
        // the front reverses the order: packs met as X, Y end up as Y, X on the addon list.
        search->next = addonPaks;
        addonPaks = search;
        common->Printf("Addon pk4 %s with checksum 0x%x is on addon list\n", search->pack->pakFilename.c_str(),
                       search->pack->checksum);
    }
    // Checksums that matched no pack are dropped too, so a request lasts for one start-up and must
    // be made again before the next Restart.
    addonChecksums.Clear();
}
