// File listings of the file system: ListFiles and ListFilesTree merge what every folder and
// permitted pk4 of the search list holds, without duplicates; host folders are read through a
// small ring cache; and the console commands "dir", "dirtree", "touchFile" and "touchFileList".

#include <cstdint>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/text/Parser.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/files/FileSystemLocal.h"

namespace {

// The length test comes first because the pointer would otherwise start before the name. An empty
// extension matches any name, and "/" matches the folder entries of a pack, which end in a slash.
bool EndsWithNoCase(const char* name, int nameLength, const vxStr& extension) {
    return extension.Length() <= nameLength &&
           vxStr::CompareNoCase(name + nameLength - extension.Length(), extension.c_str()) == 0;
}

// "folder/name", or just the name for the root folder.
vxStr JoinListedName(const char* relativePath, bool fullRelativePath, const char* name) {
    vxStr joined;
    if (fullRelativePath && relativePath[0]) {
        joined = relativePath;
        joined += "/";
    }
    joined += name;
    return joined;
}

// Case counts here, and the loop ends at the first match, since removing an entry shifts the ones
// behind it.
void RemoveFirst(vxList<vxStr>& names, const char* name) {
    for (int i = 0; i < names.Num(); i++) {
        if (vxStr::Compare(names[i].c_str(), name) == 0) {
            names.RemoveIndex(i);
            return;
        }
    }
}

int ComparePaths(const vxStr* a, const vxStr* b) { return vxStr::ComparePath(a->c_str(), b->c_str()); }

}  // namespace

// Splits at '|' and appends to the list without clearing it: ".tga|.dds" gives two pieces. The
// last piece is added after the loop even when it is empty, so "" gives one empty extension, which
// matches any name, rather than an empty list, for which GetFileList would return nothing.
void vxFileSystemLocal::GetExtensionList(const char* extension, vxList<vxStr>& extensionList) const {
    vxStr piece;
    for (const char* p = extension; *p; p++) {
        if (*p == '|') {
            extensionList.Append(piece);
            piece.Clear();
        } else {
            piece.Append(*p);
        }
    }
    extensionList.Append(piece);
}

// The key keeps letter case; equal names are found without case inside one chain. The list
// and the index chain double as they fill, so a listing of many names stays linear.
int vxFileSystemLocal::AddUnique(const char* name, vxList<vxStr>& list, vxHashIndex& hashIndex) const {
    // The name is read as unsigned bytes so that characters above 127 do not sign-extend, and the
    // mask below keeps the key non-negative.
    uint32_t hash = 2166136261u;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; c++) {
        hash = (hash ^ *c) * 16777619u;
    }
    const int key = static_cast<int>(hash & 0x7fffffffu);
    for (int i = hashIndex.First(key); i >= 0; i = hashIndex.Next(i)) {
        if (vxStr::CompareNoCase(list[i].c_str(), name) == 0) {
            return i;
        }
    }
    // Both growth tests are strict: with a granularity of 4096, a list that is full at 4096
    // entries keeps its step, while one that is full at 8192 has it raised to 8192.
    if (list.Num() == list.NumAllocated() && list.Num() > list.GetGranularity()) {
        list.SetGranularity(list.Num());
    }
    if (list.Num() >= hashIndex.GetIndexSize() && list.Num() > hashIndex.GetGranularity()) {
        hashIndex.SetGranularity(list.Num());
    }
    // The hash index stores positions in this list, so the two must be filled together, and
    // entries must not be moved or removed while more names are still to be added.
    const int index = list.Append(name);
    hashIndex.Add(key, index);
    return index;
}

// Buckets for a listing: the names of every pack on the search list bound what it can find in
// them, and host folders rarely hold as many.
int vxFileSystemLocal::ListingHashSize() const {
    int packEntries = 0;
    for (const vxSearchPath* search = searchPaths; search; search = search->next) {
        // Packs stop being added once the sum has reached 16777216, which keeps the int from
        // creeping towards overflow on a long search list.
        if (search->pack && packEntries < (1 << 24)) {
            packEntries += search->pack->numfiles;
        }
    }
    const int size = PackHashSize(packEntries);
    return size < 4096 ? 4096 : size;
}

// Listings refuse what reads refuse: a folder that could lead out of the game folders.
bool vxFileSystemLocal::RefuseListing(const char* operation, const char* relativePath) {
    if (!strstr(relativePath, "..") && !strstr(relativePath, "::")) {
        return false;
    }
    common->Warning("vxFileSystem::%s: refused folder '%s'", operation, relativePath);
    return true;
}

// Without server packs any pack may be listed. Otherwise a pack passes if its status is
// PURE_STATE_NEVER or if the server list holds this very object, as pointers are compared and not
// names.
bool vxFileSystemLocal::PackAllowedByPureList(vxPack* pak) {
    if (!serverPaks.Num()) {
        return true;
    }
    if (GetPackStatus(pak) == PURE_STATE_NEVER) {
        return true;
    }
    for (int i = 0; i < serverPaks.Num(); i++) {
        if (serverPaks[i] == pak) {
            return true;
        }
    }
    return false;
}

// Adds the pack's entries that lie directly in the folder. For "maps", folderLength is 4 and
// pathLength 5: "maps/e1.map" passes, "maps/game/e1.map" fails at its second slash, and "maps/"
// itself is too short. The root folder has pathLength 0, so the prefix test is skipped.
// relativePath must carry no trailing slash.
void vxFileSystemLocal::AddPackEntries(const vxPack* pak, const char* relativePath, const vxList<vxStr>& extensions,
                                       vxList<vxStr>& list, vxHashIndex& hashIndex, bool fullRelativePath) const {
    const int folderLength = static_cast<int>(strlen(relativePath));
    const int pathLength = folderLength ? folderLength + 1 : 0;
    for (int i = 0; i < pak->numfiles; i++) {
        const vxStr& stored = pak->buildBuffer[i].name;
        const char* name = stored.c_str();
        const int length = stored.Length();
        // This also keeps the later read of name[folderLength] inside the string and the byte
        // count given to memchr from going negative.
        if (length <= pathLength) {
            continue;
        }
        if (folderLength &&
            (vxStr::CompareNoCaseN(name, relativePath, folderLength) != 0 || name[folderLength] != '/')) {
            continue;
        }
        // Only names directly inside the folder; a last '/' marks the archive's folder entry.
        if (memchr(name + pathLength, '/', static_cast<size_t>(length - 1 - pathLength)) != nullptr) {
            continue;
        }
        bool matches = false;
        for (int e = 0; e < extensions.Num() && !matches; e++) {
            matches = EndsWithNoCase(name, length, extensions[e]);
        }
        if (!matches) {
            continue;
        }
        vxStr listed = JoinListedName(relativePath, fullRelativePath, name + pathLength);
        // Folder entries lose their slash so that they equal the bare folder names listed from
        // host folders, and AddUnique can merge the two.
        listed.StripTrailing('/');
        AddUnique(listed.c_str(), list, hashIndex);
    }
}

// Walks the search list from the front; as AddUnique keeps the first spelling it meets, earlier
// search paths win. The result is the size of the whole list, including what earlier calls put
// there, not the number of names added by this call.
int vxFileSystemLocal::GetFileList(const char* relativePath, const vxList<vxStr>& extensions, vxList<vxStr>& list,
                                   vxHashIndex& hashIndex, bool fullRelativePath, const char* gamedir) {
    CheckInitialized();
    if (!extensions.Num() || !relativePath) {
        return 0;
    }
    for (const vxSearchPath* search = searchPaths; search; search = search->next) {
        if (search->pack) {
            if (PackAllowedByPureList(search->pack)) {
                AddPackEntries(search->pack, relativePath, extensions, list, hashIndex, fullRelativePath);
            }
            // Packs are finished here, so the gamedir filter below applies to host folders only.
            continue;
        }
        const vxGameDirectory* dir = search->dir;
        if (gamedir && gamedir[0] && dir->gamedir != gamedir) {
            continue;
        }
        const vxStr hostFolder = BuildOSPath(dir->path.c_str(), dir->gamedir.c_str(), relativePath);
        // Restricted or pure, a folder serves only the files opening takes from folders: a
        // listing never names a file that cannot then be opened.
        const bool restricted = fs_restrict.GetBool() || serverPaks.Num();
        // Each extension is a host listing of its own; a file that fits two of them is still
        // listed once, because AddUnique drops the second.
        for (int e = 0; e < extensions.Num(); e++) {
            vxList<vxStr> names;
            ListOSFiles(hostFolder.c_str(), extensions[e].c_str(), names);
            const bool folders = vxStr::Compare(extensions[e].c_str(), "/") == 0;
            if (folders) {
                RemoveFirst(names, ".");
                RemoveFirst(names, "..");
            }
            for (int n = 0; n < names.Num(); n++) {
                // Folders are exempt, so a tree listing can still descend to permitted files below
                // them. The check gets the path with its folder even when the caller wants bare
                // names.
                if (restricted && !folders &&
                    !FileAllowedFromDir(JoinListedName(relativePath, true, names[n].c_str()).c_str())) {
                    continue;
                }
                const vxStr listed = JoinListedName(relativePath, fullRelativePath, names[n].c_str());
                AddUnique(listed.c_str(), list, hashIndex);
            }
        }
    }
    return list.Num();
}

// Lists the sub-folders first and recurses into each, then adds this folder's own files, so
// unsorted results have the deeper files ahead. The folder list belongs to one level, while list
// and hashIndex are shared by all levels, which keeps the whole tree free of the duplicates
// AddUnique detects.
int vxFileSystemLocal::GetFileListTree(const char* relativePath, const vxList<vxStr>& extensions, vxList<vxStr>& list,
                                       vxHashIndex& hashIndex, const char* gamedir) {
    vxList<vxStr> folders(128);
    vxHashIndex folderHash(1024, 128);
    vxList<vxStr> folderExtension;
    folderExtension.Append("/");
    // Full relative paths are requested because each result is passed straight on as the folder of
    // the next level.
    GetFileList(relativePath, folderExtension, folders, folderHash, true, gamedir);
    for (int i = 0; i < folders.Num(); i++) {
        const vxStr& folder = folders[i];
        vxStr last = folder;
        last.StripPath();
        // Folders whose last part starts with a dot are left out, so "maps/.cache" is not entered.
        // An entry equal to the folder being listed is skipped too, as it would recurse without
        // end.
        if (last[0] == '.' || vxStr::CompareNoCase(folder.c_str(), relativePath) == 0) {
            continue;
        }
        GetFileListTree(folder.c_str(), extensions, list, hashIndex, gamedir);
    }
    GetFileList(relativePath, extensions, list, hashIndex, true, gamedir);
    return list.Num();
}

// The caller owns the returned list and releases it with FreeFileList. It is not null even for a
// refused folder: the list is then empty, with basePath set.
vxFileList* vxFileSystemLocal::ListFiles(const char* relativePath, const char* extension, bool sort,
                                         bool fullRelativePath, const char* gamedir) {
    vxList<vxStr> extensionList;
    vxFileList* fileList = new vxFileList;
    fileList->basePath = relativePath;
    if (RefuseListing("ListFiles", relativePath)) {
        return fileList;
    }
    vxHashIndex hashIndex(ListingHashSize(), 4096);
    GetExtensionList(extension, extensionList);
    GetFileList(relativePath, extensionList, fileList->list, hashIndex, fullRelativePath, gamedir);
    // Sorting must come last: it moves the entries, after which the positions held in hashIndex no
    // longer fit.
    if (sort && fileList->list.Num()) {
        fileList->list.Sort(ComparePaths);
    }
    return fileList;
}

vxFileList* vxFileSystemLocal::ListFilesTree(const char* relativePath, const char* extension, bool sort,
                                             const char* gamedir) {
    vxList<vxStr> extensionList;
    vxFileList* fileList = new vxFileList;
    fileList->basePath = relativePath;
    fileList->list.SetGranularity(4096);
    if (RefuseListing("ListFilesTree", relativePath)) {
        return fileList;
    }
    vxHashIndex hashIndex(ListingHashSize(), 4096);
    GetExtensionList(extension, extensionList);
    GetFileListTree(relativePath, extensionList, fileList->list, hashIndex, gamedir);
    if (sort && fileList->list.Num()) {
        fileList->list.Sort(ComparePaths);
    }
    return fileList;
}

// ---- Host listings and the directory cache

// The cache serves only case-correcting hosts, whose lookups list the same folders again and
// again; it is emptied whenever the file system creates or removes host files.
int vxFileSystemLocal::ListOSFiles(const char* directory, const char* extension, vxList<vxStr>& list) {
    // A null extension is treated as the empty one, because the cache lookup compares it as a
    // string.
    if (!extension) {
        extension = "";
    }
    if (!fs_caseSensitiveOS.GetBool()) {
        return Sys_ListFiles(directory, extension, list);
    }
    const vxList<vxStr>* cached = CachedOSFiles(directory, extension);
    if (!cached) {
        list.Clear();
        return -1;
    }
    // The pointer leads into a ring slot that a later listing may overwrite, so the names go into
    // the caller's list and the pointer is not handed out.
    list = *cached;
    return list.Num();
}

// Returns the cached listing or reads the folder into the next slot; null means the host could not
// list it. The pointer holds good only until the slot is reused or ClearDirCache runs.
const vxList<vxStr>* vxFileSystemLocal::CachedOSFiles(const char* directory, const char* extension) {
    // dir_cache_index is the next slot to write, so the search runs backwards from the newest
    // listing. With index 1 and count 3, i takes 0, -1 and -2; adding MAX_CACHED_DIRS before the
    // modulo turns the negative values into the last slots of the ring.
    for (int i = dir_cache_index - 1; i >= dir_cache_index - dir_cache_count; i--) {
        const vxDEntry& cached = dir_cache[(i + MAX_CACHED_DIRS) % MAX_CACHED_DIRS];
        if (vxStr::CompareNoCase(cached.GetDirectory().c_str(), directory) == 0 &&
            vxStr::CompareNoCase(cached.GetExtension().c_str(), extension) == 0) {
            return &cached;
        }
    }
    vxDEntry& slot = dir_cache[dir_cache_index];
    if (Sys_ListFiles(directory, extension, slot) < 0) {
        // The slot held the oldest listing, which is gone now.
        slot.Clear();
        // In a full ring the spoiled slot was the oldest valid one, and one less in the count
        // takes it out of the search range. In a ring that is not full it was outside that range
        // already. The index stays, so the next listing reuses the slot, and the failure itself is
        // not cached.
        if (dir_cache_count == MAX_CACHED_DIRS) {
            dir_cache_count--;
        }
        return nullptr;
    }
    slot.SetDirectory(directory);
    slot.SetExtension(extension);
    dir_cache_index = (dir_cache_index + 1) % MAX_CACHED_DIRS;
    if (dir_cache_count < MAX_CACHED_DIRS) {
        dir_cache_count++;
    }
    return &slot;
}

// Must follow a change to host files, or lookups would go on serving the old names. The zero count
// alone makes each lookup miss; the loop also empties the slots.
void vxFileSystemLocal::ClearDirCache() {
    dir_cache_index = 0;
    dir_cache_count = 0;
    for (int i = 0; i < MAX_CACHED_DIRS; i++) {
        dir_cache[i].Clear();
    }
}

// ---- Listing commands

namespace {

// Folder and extension of "dir" and "dirtree"; false after the usage line.
bool ListingArguments(const vxCmdArgs& args, const char* usage, vxStr& folder, vxStr& extension) {
    // Argc counts the command name itself, so 2 means a folder alone and 3 a folder with an
    // extension.
    if (args.Argc() < 2 || args.Argc() > 3) {
        common->Printf("%s", usage);
        return false;
    }
    folder = args.Argv(1);
    extension = args.Argc() == 3 ? args.Argv(2) : "";
    // Only a warning: the listing still runs, and "tga" then matches any name with that ending.
    if (extension.Length() && extension[0] != '.') {
        common->Warning("extension should have a leading dot");
    }
    // Backslashes are turned first so that a trailing one is stripped as well. With "maps/" left
    // as it is, AddPackEntries would look for a second slash at position 5 and find no pack entry.
    folder.BackSlashesToSlashes();
    folder.StripTrailing('/');
    return true;
}

// Takes over the list and frees it, so a caller can pass a fresh listing directly and must not use
// it afterwards.
void PrintFileList(vxFileList* fileList) {
    for (int i = 0; i < fileList->GetNumFiles(); i++) {
        common->Printf("%s\n", fileList->GetFile(i));
    }
    common->Printf("%d files\n", fileList->GetNumFiles());
    fileSystemLocal.FreeFileList(fileList);
}

// Opens the file from folders or packs and closes it again without reading here; a file that
// cannot be opened is passed over.
void TouchOneFile(const char* relativePath) {
    vxFile* f =
        fileSystemLocal.OpenFileRead(relativePath, FS_SEARCH_FOLDERS | FS_SEARCH_ARCHIVES, nullptr, true, nullptr);
    if (f) {
        fileSystemLocal.CloseFile(f);
    }
}

}  // namespace

void vxFileSystemLocal::Dir_f(const vxCmdArgs& args) {
    vxStr folder, extension;
    if (!ListingArguments(args, "usage: dir <directory> [extension]\n", folder, extension)) {
        return;
    }
    common->Printf("Listing of %s/*%s\n", folder.c_str(), extension.c_str());
    common->Printf("---------------\n");
    PrintFileList(fileSystemLocal.ListFiles(folder.c_str(), extension.c_str()));
}

void vxFileSystemLocal::DirTree_f(const vxCmdArgs& args) {
    vxStr folder, extension;
    if (!ListingArguments(args, "usage: dirtree <directory> [extension]\n", folder, extension)) {
        return;
    }
    common->Printf("Listing of %s/*%s /s\n", folder.c_str(), extension.c_str());
    common->Printf("---------------\n");
    PrintFileList(fileSystemLocal.ListFilesTree(folder.c_str(), extension.c_str()));
}

void vxFileSystemLocal::TouchFile_f(const vxCmdArgs& args) {
    if (args.Argc() != 2) {
        common->Printf("Usage: touchFile <file>\n");
        return;
    }
    TouchOneFile(args.Argv(1));
}

// Reads the named file as a series of tokens and touches each one as a path, printing it first. A
// list that is absent or empty ends the command without a message.
void vxFileSystemLocal::TouchFileList_f(const vxCmdArgs& args) {
    if (args.Argc() != 2) {
        common->Printf("Usage: touchFileList <filename>\n");
        return;
    }
    void* buffer = nullptr;
    const int length = fileSystemLocal.ReadFile(args.Argv(1), &buffer);
    if (length <= 0 || !buffer) {
        if (buffer)
            fileSystemLocal.FreeFile(buffer);
        return;
    }
    {
        // The inner block ends the parser's life before the buffer it was loaded from is freed.
        vxParser parser(LEXER_NO_FATAL_ERRORS | LEXER_NO_STRING_CONCAT | LEXER_ALLOW_MULTI_CHAR_LITERALS |
                        LEXER_ALLOW_BACKSLASH_STRING_CONCAT);
        parser.loadMemory(static_cast<const char*>(buffer), length, args.Argv(1));
        vxToken token;
        while (parser.ReadToken(&token)) {
            common->Printf("%s\n", token.c_str());
            TouchOneFile(token.c_str());
        }
    }
    fileSystemLocal.FreeFile(buffer);
}

void vxFileSystemLocal::ArgCompletion_DirFiles(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "/", 1, "", nullptr);
}
