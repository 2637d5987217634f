// pk4 archives of the file system: loading a zip archive's central directory into a pack
// record with its file-name hash table and checksum, reopening one entry as a file, appending
// a downloaded archive, the expansion test, the mod list and the check of a pack a client
// asks to download.
#include <climits>
#include <cstring>

#include <unzip.h>

#include "core/math/MD4.h"
#include "framework/Common.h"
#include "framework/files/File.h"
#include "framework/files/FileSystemLocal.h"
#include "framework/files/ZipReaderPool.h"

namespace {

// Longest entry name read from the central directory, terminator included.
const int MAX_ZIPPED_FILE_NAME = 2048;
// Smallest central-directory record and end record: an entry count above what the archive's
// size can hold is a damaged or hostile archive, refused before anything is allocated for it.
const int ZIP_CENTRAL_RECORD_SIZE = 46;
const int ZIP_END_RECORD_SIZE = 22;

// Stored names are lower case: ASCII capitals and the Latin-1 capitals 0xC0..0xDF.
void LowerPackName(vxStr& name) {
    for (int i = 0; i < name.Length(); i++) {
        const int c = static_cast<unsigned char>(name[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF)) {
            name[i] = static_cast<char>(c + 32);
        } else if (c == '\\') {
            name[i] = '/';
        }
    }
}

// An entry that could reach outside the game folders if it were ever written out or joined to
// a host path.
bool IsUnsafePackName(const vxStr& name) {
    return name[0] == '/' || strchr(name.c_str(), ':') != nullptr || strstr(name.c_str(), "..") != nullptr;
}

void AppendLittleEndian32(vxList<byte>& bytes, uint32_t value) {
    for (int i = 0; i < 4; i++) {
        bytes.Append(static_cast<byte>(value >> (8 * i)));
    }
}

// The host length of an archive, or -1 when it does not fit the pack's 32-bit length.
int ArchiveLength(FILE* f) {
    if (fseek(f, 0, SEEK_END) != 0) {
        return -1;
    }
    const long end = ftell(f);
    return (end < 0 || end > INT_MAX) ? -1 : static_cast<int>(end);
}

}  // namespace

// Smallest power of two with at least two buckets per entry: most lookups of a name a pack
// does not hold then meet an empty bucket.
int vxFileSystemLocal::PackHashSize(int entries) {
    int size = FILE_HASH_SIZE;
    while (size < 2 * entries && size < (1 << 24)) {
        size *= 2;
    }
    return size;
}

// FNV-1a over the whole name, folded as HashFileName folds it. The 1024-bucket hash is a
// weighted sum of the characters before the first dot: ten thousand names of one folder
// take only a few thousand different sums, and "wall.tga" and "wall.jpg" take the same one,
// so it cannot keep the chains of a large pack short.
int vxFileSystemLocal::HashKeyFileName(const char* fname) {
    uint32_t hash = 2166136261u;
    for (const unsigned char* t = reinterpret_cast<const unsigned char*>(fname); *t; t++) {
        uint32_t c = *t;
        if (c >= 'A' && c <= 'Z') {
            c += 'a' - 'A';
        } else if (c == '\\') {
            c = '/';
        }
        hash = (hash ^ c) * 16777619u;
    }
    return static_cast<int>(hash & 0x7fffffffu);
}

int vxFileSystemLocal::HashFileName(const char* fname) { return vxStr(fname).FileNameHash(); }

const vxPackEntry* vxFileSystemLocal::FindPackEntry(const vxPack* pak, const char* name, int hashKey) const {
    for (int i = pak->hashIndex.First(hashKey); i != -1; i = pak->hashIndex.Next(i)) {
        const vxPackEntry& entry = pak->buildBuffer[i];
        if (entry.hashKey == hashKey && SamePackName(entry.name.c_str(), name)) {
            return &entry;
        }
    }
    return nullptr;
}

bool vxFileSystemLocal::AllPacksIndexIsCurrent() const {
    if (allPacksFreedCount != packsFreedCount) {
        return false;
    }
    int n = 0;
    for (const vxSearchPath* search = searchPaths; search; search = search->next) {
        if (search->pack) {
            if (n == allPacksOrder.Num() || allPacksOrder[n] != search->pack) {
                return false;
            }
            n++;
        }
    }
    return n == allPacksOrder.Num();
}

void vxFileSystemLocal::BuildAllPacksIndex() {
    int total = 0;
    for (const vxSearchPath* search = searchPaths; search; search = search->next) {
        total += search->pack ? search->pack->numfiles : 0;
    }
    const int hashSize = PackHashSize(total);
    allPacksIndex.Free();
    allPacksIndex.Init(hashSize, total > 0 ? total : 1);
    allPacksIndex.SetGranularity(hashSize);
    allPacksEntries.Clear();
    allPacksEntries.Resize(total > 0 ? total : 1);
    allPacksOrder.Clear();
    for (const vxSearchPath* search = searchPaths; search; search = search->next) {
        vxPack* pak = search->pack;
        if (!pak) {
            continue;
        }
        allPacksOrder.Append(pak);
        for (int i = 0; i < pak->numfiles; i++) {
            const vxPackEntry& entry = pak->buildBuffer[i];
            if (entry.hashKey >= 0) {
                const int index = allPacksEntries.Append(vxPackEntryRef{entry.hashKey, entry.name.c_str(), pak});
                allPacksIndex.Add(entry.hashKey, index);
            }
        }
    }
    allPacksFreedCount = packsFreedCount;
}

vxPack* vxFileSystemLocal::LoadZipFile(const char* path) {
    vxStr hostPath;
    FILE* f = OpenOSFile(path, "rb", &hostPath);
    if (!f) {
        common->Warning("LoadZipFile: cannot open %s", path);
        return nullptr;
    }
    const int length = ArchiveLength(f);
    fclose(f);
    if (length < 0) {
        common->Warning("LoadZipFile: %s is too large", hostPath.c_str());
        return nullptr;
    }

    unzFile z = unzOpen64(hostPath.c_str());
    unz_global_info64 global;
    if (!z || unzGetGlobalInfo64(z, &global) != UNZ_OK) {
        if (z)
            unzClose(z);
        common->Warning("LoadZipFile: %s is not a readable pk4 archive", hostPath.c_str());
        return nullptr;
    }
    const uint64_t mostEntries = length > ZIP_END_RECORD_SIZE
                                     ? static_cast<uint64_t>(length - ZIP_END_RECORD_SIZE) / ZIP_CENTRAL_RECORD_SIZE
                                     : 0;
    if (global.number_entry > mostEntries) {
        unzClose(z);
        common->Warning("LoadZipFile: %s claims %llu entries in %d bytes, skipped", hostPath.c_str(),
                        static_cast<unsigned long long>(global.number_entry), length);
        return nullptr;
    }

    vxPack* pak = new vxPack;
    pak->pakFilename = hostPath;
    pak->handle = z;
    pak->numfiles = static_cast<int>(global.number_entry);
    pak->length = length;
    pak->buildBuffer = new vxPackEntry[pak->numfiles];
    const int hashSize = PackHashSize(pak->numfiles);
    pak->hashIndex.Init(hashSize, pak->numfiles > 0 ? pak->numfiles : 1);
    pak->hashIndex.SetGranularity(hashSize);
    pak->readers = new vxZipReaderPool(hostPath.c_str());

    vxList<byte> crcs;
    crcs.SetGranularity(4 * (pak->numfiles + 1));
    // A damaged directory record ends the indexing: the entries read before it still serve.
    const int indexed = IndexZipEntries(pak, crcs);
    if (indexed < pak->numfiles) {
        common->Warning("LoadZipFile: the central directory of %s is damaged after %d of %d entries", hostPath.c_str(),
                        indexed, pak->numfiles);
    }

    const vxPackEntry* addonConf = FindPackEntry(pak, "addon.conf", HashKeyFileName("addon.conf"));
    if (addonConf) {
        pak->addon = true;
        pak->addon_info = ReadAddonDef(pak, addonConf);
    }

    // MD4_BlockChecksum folds each digest word most significant byte first on every host; the
    // archive checksum folds them least significant first, which is the same value reversed.
    const byte none = 0;
    const uint32_t folded = MD4_BlockChecksum(crcs.Num() ? &crcs[0] : &none, static_cast<unsigned int>(crcs.Num()));
    pak->checksum =
        static_cast<int>((folded >> 24) | ((folded >> 8) & 0xff00u) | ((folded << 8) & 0xff0000u) | (folded << 24));
    return pak;
}

// An empty "addon.conf" still makes an addon, one without definition.
vxAddonInfo* vxFileSystemLocal::ReadAddonDef(vxPack* pak, const vxPackEntry* entry) {
    vxFile* file = ReadFileFromZip(pak, entry, "addon.conf");
    if (!file) {
        return nullptr;
    }
    const int length = file->Length();
    vxAddonInfo* info = nullptr;
    if (length > 0) {
        vxList<char> text;
        text.SetNum(length + 1);
        if (file->Read(&text[0], length) == length) {
            text[length] = '\0';
            info = ParseAddonDef(&text[0], length);
            if (!info) {
                common->Warning("LoadZipFile: %s: addon.conf is not read, the addon declares no maps or dependencies",
                                pak->pakFilename.c_str());
            }
        } else {
            common->Warning("LoadZipFile: %s: addon.conf cannot be read", pak->pakFilename.c_str());
        }
    }
    CloseFile(file);
    return info;
}

int vxFileSystemLocal::IndexZipEntries(vxPack* pak, vxList<byte>& crcs) {
    unzFile z = static_cast<unzFile>(pak->handle);
    if (pak->numfiles == 0 || unzGoToFirstFile(z) != UNZ_OK) {
        return 0;
    }
    char name[MAX_ZIPPED_FILE_NAME];
    for (int i = 0; i < pak->numfiles; i++) {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(z, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) {
            return i;
        }
        // Empty entries (folders) leave the checksum alone, so repacking with or without folder
        // entries gives the same value.
        if (info.uncompressed_size != 0) {
            AppendLittleEndian32(crcs, static_cast<uint32_t>(info.crc));
        }
        if (info.size_filename >= sizeof(name)) {
            common->Warning("LoadZipFile: %s: skipped an entry with a name of %lu bytes", pak->pakFilename.c_str(),
                            static_cast<unsigned long>(info.size_filename));
        } else {
            name[info.size_filename] = '\0';
            vxPackEntry& entry = pak->buildBuffer[i];
            entry.name = name;
            LowerPackName(entry.name);
            if (IsUnsafePackName(entry.name)) {
                common->Warning("LoadZipFile: %s: skipped the unsafe entry '%s'", pak->pakFilename.c_str(), name);
                entry.name.Clear();
            } else {
                entry.hashKey = HashKeyFileName(name);
                entry.position = unzGetOffset64(z);
                pak->hashIndex.Add(entry.hashKey, i);
            }
        }
        if (i + 1 < pak->numfiles && unzGoToNextFile(z) != UNZ_OK) {
            return i + 1;
        }
    }
    return pak->numfiles;
}

void vxFileSystemLocal::FreePack(vxPack* pack) {
    packsFreedCount++;
    if (pack->handle) {
        unzClose(static_cast<unzFile>(pack->handle));
    }
    if (pack->readers) {
        pack->readers->Detach();
    }
    delete[] pack->buildBuffer;
    delete pack->addon_info;
    delete pack;
}

vxFile* vxFileSystemLocal::ReadFileFromZip(vxPack* pak, const vxPackEntry* entry, const char* relativePath) {
    vxFile_InZip* file = new vxFile_InZip;
    if (!file->OpenArchive(pak->readers)) {
        delete file;
        common->FatalError("Couldn't reopen %s", pak->pakFilename.c_str());
        return nullptr;
    }
    vxStr fullPath = pak->pakFilename;
    fullPath += "/";
    fullPath += relativePath;
    // A damaged local header is reported by the entry and the file counts as missing.
    if (!file->OpenEntry(entry->position, relativePath, fullPath.c_str())) {
        delete file;
        return nullptr;
    }
    return file;
}

// The name comes from the network: only "<game folder>/<name>.pk4" is taken, both plain names,
// so a server cannot make the client load (or have written) a file anywhere else.
bool FS_IsDownloadPakName(const char* path) {
    const char* slash = strchr(path, '/');
    if (!slash || slash == path) {
        return false;
    }
    vxStr folder = path;
    folder.Truncate(static_cast<int>(slash - path));
    const char* name = slash + 1;
    const int nameLength = static_cast<int>(strlen(name));
    // A file name with terminal controls would print them wherever the file is listed.
    const auto plain = [](const char* text) {
        for (const char* c = text; *c; c++) {
            if (static_cast<unsigned char>(*c) < 32) {
                return false;
            }
        }
        return text[0] != '.' && !strchr(text, '/') && !strchr(text, '\\') && !strchr(text, ':') && !strstr(text, "..");
    };
    // Only a folder the search list reads is a game folder: any other plain folder of the save
    // folder (the configuration's among them) is no place for a server's file.
    const auto gameFolder = [](const char* text) {
        const char* const games[] = {"base", fs_game_base.GetString(), fs_game.GetString()};
        for (const char* game : games) {
            if (game[0] && vxStr::CompareNoCase(text, game) == 0) {
                return true;
            }
        }
        return false;
    };
    return plain(folder.c_str()) && plain(name) && gameFolder(folder.c_str()) && nameLength > 4 &&
           vxStr::CompareNoCase(name + nameLength - 4, ".pk4") == 0;
}

int vxFileSystemLocal::AddZipFile(const char* path) {
    CheckInitialized();
    if (!FS_IsDownloadPakName(path)) {
        common->Warning("AddZipFile: '%s' is not a pk4 inside a game folder", path);
        common->Warning("AddZipFile %s failed\n", path);
        return 0;
    }
    vxStr hostPath = fs_savepath.GetString();
    hostPath.AppendPath(path);
    vxPack* pak = LoadZipFile(hostPath.c_str());
    if (!pak) {
        common->Warning("AddZipFile %s failed\n", path);
        return 0;
    }
    pak->isNew = true;
    vxSearchPath* appended = new vxSearchPath;
    appended->pack = pak;
    vxSearchPath* last = searchPaths;
    while (last->next) {
        last = last->next;
    }
    last->next = appended;
    common->Printf("Appended pk4 %s with checksum 0x%x\n", pak->pakFilename.c_str(), pak->checksum);
    return pak->checksum;
}

int vxFileSystemLocal::PakChecksum(const char* OSPath) {
    vxPack* pak = LoadZipFile(OSPath);
    if (!pak) {
        return 0;
    }
    const int checksum = pak->checksum;
    FreePack(pak);
    return checksum;
}

// d3xp holds the answer once known: 1 installed, -1 not.
bool vxFileSystemLocal::HasExpansionPak() {
    if (d3xp != 0) {
        return d3xp == 1;
    }
    const vxCVar* const bases[] = {&fs_savepath, &fs_devpath, &fs_basepath, &fs_cdpath};
    for (const vxCVar* base : bases) {
        vxStr pakPath = BuildOSPath(base->GetString(), "vr3xp", "pak000.pk4");
        vxFile* f = OpenExplicitFileRead(pakPath.c_str());
        if (f) {
            CloseFile(f);
            d3xp = 1;
            return true;
        }
    }
    vxList<vxStr> folders;
    ListOSFiles(fs_basepath.GetString(), "/", folders);
    for (int i = 0; i < folders.Num(); i++) {
        if (vxStr::CompareNoCase(folders[i].c_str(), "vr3xp") != 0) {
            continue;
        }
        vxStr cfgPath = BuildOSPath(fs_configpath.GetString(), folders[i].c_str(), "default.cfg");
        vxFile* f = OpenExplicitFileRead(cfgPath.c_str());
        if (f) {
            CloseFile(f);
            d3xp = 1;
            return true;
        }
    }
    d3xp = -1;
    return false;
}

// A base folder is a prefix of a pack's path only when a separator follows it: "/d/sv" is no
// prefix of "/d/sv2/korvath/x.pk4".
static bool BaseFolderHolds(const char* base, const char* path, const char** relative) {
    int length = static_cast<int>(strlen(base));
    while (length > 0 && (base[length - 1] == '/' || base[length - 1] == '\\')) {
        length--;
    }
    if (length == 0 || vxStr::CompareNoCaseN(path, base, length) != 0 ||
        (path[length] != '/' && path[length] != '\\')) {
        return false;
    }
    *relative = path + length + 1;
    return true;
}

int vxFileSystemLocal::ValidateDownloadPak(int checksum, char path[MAX_OSPATH]) {
    CheckInitialized();
    const vxPack* pak = FindPackByChecksum(checksum, false);
    if (!pak) {
        return 0;
    }
    vxStr fileName = pak->pakFilename;
    fileName.StripPath();
    if (strncmp(fileName.c_str(), "pak", 3) == 0) {
        common->DeveloperPrintf("%s is not a donwloadable pak\n", pak->pakFilename.c_str());
        return 0;
    }
    const vxCVar* const bases[] = {&fs_savepath, &fs_devpath, &fs_basepath, &fs_cdpath};
    for (const vxCVar* base : bases) {
        const char* relative = nullptr;
        if (BaseFolderHolds(base->GetString(), pak->pakFilename.c_str(), &relative)) {
            vxStr::Copynz(path, relative, MAX_OSPATH);
            return pak->length;
        }
    }
    common->Warning("vxFileSystem::ValidateDownloadPak: failed to extract relative path for %s",
                    pak->pakFilename.c_str());
    return 0;
}

static void RemoveFirst(vxList<vxStr>& names, const char* name) {
    for (int i = 0; i < names.Num(); i++) {
        if (names[i] == name) {
            names.RemoveIndex(i);
            return;
        }
    }
}

static bool ListsName(const vxList<vxStr>& names, const vxStr& name) {
    for (int i = 0; i < names.Num(); i++) {
        if (names[i] == name)
            return true;
    }
    return false;
}

vxModList* vxFileSystemLocal::ListMods() {
    const vxCVar* const bases[] = {&fs_savepath, &fs_devpath, &fs_basepath, &fs_cdpath};
    vxModList* list = new vxModList;
    for (const vxCVar* base : bases) {
        if (!base->GetString()[0]) {
            continue;
        }
        vxList<vxStr> folders;
        if (ListOSFiles(base->GetString(), "/", folders) < 0) {
            continue;
        }
        const char* const notMods[] = {".", "..", "base", "pb"};
        for (const char* name : notMods) {
            RemoveFirst(folders, name);
        }
        for (int i = 0; i < folders.Num(); i++) {
            if (ListsName(list->mods, folders[i])) {
                continue;
            }
            vxStr folder = BuildOSPath(base->GetString(), folders[i].c_str(), "");
            vxList<vxStr> paks;
            if (ListOSFiles(folder.c_str(), ".pk4", paks) <= 0) {
                continue;
            }
            if (vxStr::CompareNoCase(folders[i].c_str(), "vr3xp") == 0 && !HasExpansionPak()) {
                continue;
            }
            list->mods.Append(folders[i]);
        }
    }
    list->mods.Sort(CompareNamesNoCase);
    for (int i = 0; i < list->mods.Num(); i++) {
        list->descriptions.Append(ModDescription(list->mods[i].c_str()));
    }
    list->mods.Insert("", 0);
    list->descriptions.Insert("Vorn 3", 0);
    return list;
}

// The first line of the mod's "description.txt" under the first base folder that has a
// readable one, line end kept; the folder name when none has.
vxStr vxFileSystemLocal::ModDescription(const char* mod) {
    const vxCVar* const bases[] = {&fs_savepath, &fs_devpath, &fs_basepath, &fs_cdpath};
    for (const vxCVar* base : bases) {
        vxStr path = BuildOSPath(base->GetString(), mod, "description.txt");
        FILE* f = OpenOSFile(path.c_str(), "r");
        if (!f) {
            continue;
        }
        char line[256];
        if (!fgets(line, sizeof(line), f)) {
            common->DeveloperWarning("Error reading %s", path.c_str());
            fclose(f);
            continue;
        }
        fclose(f);
        return line;
    }
    return mod;
}

void vxFileSystemLocal::FreeModList(vxModList* modList) { delete modList; }
