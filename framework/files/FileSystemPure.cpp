// Pure lists: which archives a pure server lets serve files, matching a server's list against
// the local search order, the restart that puts the search list in that order, the game-pak
// checksums of "binary.conf" and the content checksums of single files.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/math/MD4.h"
#include "core/text/Lexer.h"
#include "core/text/Token.h"
#include "framework/Common.h"
#include "framework/files/File.h"
#include "framework/files/FileSystemLocal.h"

namespace {

// A test returns true when the rule covers the file, which then does not count as a reason to list
// the archive. The length is passed in so that the tests need not measure the name again.
typedef bool (*pureExclusionTest_t)(const struct vxPureExclusion& excl, int len, const char* name);

// One rule of files that never make an archive a candidate for a pure list: texts every
// client may change (GUIs, fonts, voice-overs, the defaults).
struct vxPureExclusion {
    // Both lengths are 0 in the table and are measured from name and ext by
    // vxPureExclusionLengths.
    int nameLen;
    int extLen;
    const char* name;
    const char* ext;
    pureExclusionTest_t func;
};

// Compares the tail of the name: "guis/main.gui" has 13 characters, so ".gui" is compared from
// index 9. The strict length test keeps the start of the tail inside the name and wants at least
// one character before the extension.
bool ExcludeExtension(const vxPureExclusion& excl, int len, const char* name) {
    return len > excl.extLen && vxStr::CompareNoCase(name + len - excl.extLen, excl.ext) == 0;
}

bool ExcludeFullName(const vxPureExclusion& excl, int len, const char* name) {
    return len == excl.nameLen && vxStr::CompareNoCase(name, excl.name) == 0;
}

// Both ends have to fit: for "sound/VO" with ".ogg", the name "sound/vo/a.ogg" is compared over
// its first 8 characters and from index 10 on.
bool ExcludeFolderAndExtension(const vxPureExclusion& excl, int len, const char* name) {
    return len > excl.nameLen && len >= excl.extLen && vxStr::CompareNoCase(name + len - excl.extLen, excl.ext) == 0 &&
           vxStr::ComparePathN(name, excl.name, excl.nameLen) == 0;
}

// The row with a null func ends the table for both loops that walk it, so new rules go above it.
// The table is not const because the lengths are written into it.
vxPureExclusion pureExclusions[] = {
    {0, 0, "", "/", ExcludeExtension},
    {0, 0, "", "\\", ExcludeExtension},
    {0, 0, "", ".pda", ExcludeExtension},
    {0, 0, "", ".gui", ExcludeExtension},
    {0, 0, "", ".pd", ExcludeExtension},
    {0, 0, "", ".lang", ExcludeExtension},
    {0, 0, "sound/VO", ".ogg", ExcludeFolderAndExtension},
    {0, 0, "sound/VO", ".wav", ExcludeFolderAndExtension},
    {0, 0, "sound/ed/ostrelcity/vo_intro_cutscene.ogg", "", ExcludeFullName},
    {0, 0, "sound/weapons/homingcube/energize_01.ogg", "", ExcludeFullName},
    {0, 0, "sound/rova/creepy/vocal_fx", ".ogg", ExcludeFolderAndExtension},
    {0, 0, "sound/rova/creepy/vocal_fx", ".wav", ExcludeFolderAndExtension},
    {0, 0, "sound/feedback", ".ogg", ExcludeFolderAndExtension},
    {0, 0, "sound/feedback", ".wav", ExcludeFolderAndExtension},
    {0, 0, "guis/assets/mainmenu/chnote.tga", "", ExcludeFullName},
    {0, 0, "sound/levels/ostrellabs2/taskel_better_place.ogg", "", ExcludeFullName},
    {0, 0, "textures/bigchars.tga", "", ExcludeFullName},
    {0, 0, "dds/textures/bigchars.dds", "", ExcludeFullName},
    {0, 0, "fonts", ".tga", ExcludeFolderAndExtension},
    {0, 0, "dds/fonts", ".dds", ExcludeFolderAndExtension},
    {0, 0, "default.cfg", "", ExcludeFullName},
    {0, 0, "fonts", ".dat", ExcludeFolderAndExtension},
    {0, 0, "guis/temp.guied", "", ExcludeFullName},
    {0, 0, nullptr, nullptr, nullptr},
};

// The lengths are filled in before the engine starts, as the table is read from then on.
struct vxPureExclusionLengths {
    // With extLen left at 0, ExcludeExtension would compare an empty tail with ".gui" and never
    // match, so no file would be excluded by its extension.
    vxPureExclusionLengths() {
        for (vxPureExclusion* excl = pureExclusions; excl->func; excl++) {
            excl->nameLen = static_cast<int>(strlen(excl->name));
            excl->extLen = static_cast<int>(strlen(excl->ext));
        }
    }
} pureExclusionLengths;

bool IsExcludedFromPure(const vxStr& name) {
    for (const vxPureExclusion* excl = pureExclusions; excl->func; excl++) {
        if (excl->func(*excl, name.Length(), name.c_str())) {
            return true;
        }
    }
    return false;
}

// Appends a formatted piece to a debug line.
template <class T>
void AppendFormatted(vxStr& text, const char* format, T value) {
    // The pieces are short: a 32-bit checksum as "%x " takes at most 8 digits, a space and the
    // terminator. The format has to suit the type of value, as nothing here checks it.
    char piece[32];
    vxStr::snPrintf(piece, sizeof(piece), format, value);
    text += piece;
}

// The returned pointer belongs to text, so it is good only while the caller keeps that string
// alive and unchanged.
const char* PackChecksumsText(const vxList<vxPack*>& paks, vxStr& text) {
    text.Clear();
    for (int i = 0; i < paks.Num(); i++) {
        AppendFormatted(text, "%x ", paks[i]->checksum);
    }
    return text.c_str();
}

// Gives the first position of the value, or -1. OrderForPureRestart relies on the position itself:
// 0 means the pack is the next one wanted.
int IndexOf(const vxList<int>& list, int value) {
    for (int i = 0; i < list.Num(); i++) {
        if (list[i] == value)
            return i;
    }
    return -1;
}

}  // namespace

// The answer is kept in pak->pureStatus, so the files are walked once per pack. One file outside
// the exclusion table is enough to make the pack a candidate; its file name then decides between
// always and neutral.
int vxFileSystemLocal::GetPackStatus(vxPack* pak) {
    if (pak->pureStatus != PURE_STATE_UNKNOWN) {
        return pak->pureStatus;
    }
    // Bucket by bucket, each chain from its newest entry, so the candidate named is stable.
    std::vector<std::vector<int>> buckets(FILE_HASH_SIZE);
    for (int i = 0; i < pak->numfiles; i++) {
        if (pak->buildBuffer[i].hashKey >= 0) {
            buckets[HashFileName(pak->buildBuffer[i].name.c_str())].push_back(i);
        }
    }
    int excluded = 0;
    bool candidate = false;
    // The candidate flag is tested here because the break below leaves only the chain of one
    // bucket.
    for (int b = 0; b < FILE_HASH_SIZE && !candidate; b++) {
        for (int k = static_cast<int>(buckets[b].size()) - 1; k >= 0; k--) {
            const vxStr& name = pak->buildBuffer[buckets[b][k]].name;
            if (!IsExcludedFromPure(name)) {
                common->DeveloperPrintf("pak '%s' candidate for pure: '%s'\n", pak->pakFilename.c_str(), name.c_str());
                candidate = true;
                break;
            }
            excluded++;
        }
    }
    // A pack without files also lands here, as 0 equals 0, and is never listed.
    if (excluded == pak->numfiles) {
        pak->pureStatus = PURE_STATE_NEVER;
    } else {
        vxStr fileName = pak->pakFilename;
        fileName.StripPath();
        // "pak004.pk4" with a map in it is always listed, while "town.pk4" with the same map is
        // neutral and is listed once something has referenced it.
        pak->pureStatus = vxStr::ComparePathN(fileName.c_str(), "pak", 3) == 0 ? PURE_STATE_ALWAYS : PURE_STATE_NEUTRAL;
    }
    return pak->pureStatus;
}

// Rebuilds serverPaks from nothing in search order. SetPureServerChecksums compares position by
// position, so that order is part of the result.
void vxFileSystemLocal::UpdatePureServerChecksums() {
    CheckInitialized();
    serverPaks.Clear();
    for (vxSearchPath* search = searchPaths; search; search = search->next) {
        vxPack* pak = search->pack;
        if (!pak) {
            continue;
        }
        const int status = GetPackStatus(pak);
        // Neutral packs depend on the referenced flag, so the list can differ between two calls as
        // more files are used.
        if (status == PURE_STATE_NEVER || (status == PURE_STATE_NEUTRAL && !pak->referenced)) {
            continue;
        }
        serverPaks.Append(pak);
        // Tested after the append, so at most MAX_PURE_PAKS - 1 packs pass. That leaves a slot for
        // the zero that ends a checksum array.
        if (serverPaks.Num() >= MAX_PURE_PAKS) {
            common->FatalError("MAX_PURE_PAKS ( %d ) exceeded\n", MAX_PURE_PAKS);
        }
    }
    if (fs_debug.GetInteger()) {
        vxStr checksums;
        common->Printf("set pure list - %d paks ( %s)\n", serverPaks.Num(), PackChecksumsText(serverPaks, checksums));
    }
}

// Walks the server's list with j as the matching position in serverPaks. Missing packs outrank a
// restart, and a restart outranks OK. Packs inserted on the way stay in serverPaks whatever the
// reply is.
fsPureReply_t vxFileSystemLocal::SetPureServerChecksums(const int pureChecksums[MAX_PURE_PAKS],
                                                        int missingChecksums[MAX_PURE_PAKS]) {
    CheckInitialized();
    // Set before any return, so the caller can read the array as a zero-terminated list after
    // every reply.
    missingChecksums[0] = 0;
    // A list that starts with the zero is empty: the server asks for no restriction, and the local
    // lock is lifted.
    if (pureChecksums[0] == 0) {
        ClearPureChecksums();
        return PURE_REPLY_OK;
    }
    if (!serverPaks.Num()) {
        UpdatePureServerChecksums();
    }
    const bool debug = fs_debug.GetInteger() != 0;
    bool success = true;
    bool canPrepend = true;
    int missing = 0;
    int j = 0;
    // The list comes from the network: it is read no further than its array, terminated or not.
    for (int i = 0; i < MAX_PURE_PAKS && pureChecksums[i]; i++) {
        const int checksum = pureChecksums[i];
        // The first match ends prepending, as packs may only be put in front of the local list.
        // With A B locally, X A B inserts X at 0 and then matches both; A X B matches A, cannot
        // place X and asks for a restart.
        if (j < serverPaks.Num() && serverPaks[j]->checksum == checksum) {
            canPrepend = false;
            j++;
            continue;
        }
        vxPack* pak = FindPackByChecksum(checksum, true);
        if (!pak) {
            // The last slot is kept for the terminating zero; checksums beyond that are not
            // reported but still make the check fail.
            if (missing < MAX_PURE_PAKS - 1) {
                missingChecksums[missing++] = checksum;
                missingChecksums[missing] = 0;
            }
            if (debug)
                common->Printf("checksum not found - 0x%x\n", checksum);
            // The walk goes on after a missing pack so that the caller learns of the others in one
            // reply.
            success = false;
            continue;
        }
        // An addon outside the search order, like a new download below, needs a restart to serve
        // files. It may still be inserted, which keeps the positions that follow comparable.
        if (pak->addon && !pak->addon_search) {
            success = false;
            if (debug) {
                common->Printf("pak %s checksumed 0x%x is on addon list. Restart required.\n", pak->pakFilename.c_str(),
                               pak->checksum);
            }
        }
        if (pak->isNew) {
            success = false;
            if (debug) {
                common->Printf("pak %s checksumed 0x%x is a newly downloaded file. Restart required.\n",
                               pak->pakFilename.c_str(), pak->checksum);
            }
        }
        if (canPrepend) {
            if (debug) {
                common->Printf("prepend pak %s checksumed 0x%x at index %d\n", pak->pakFilename.c_str(), pak->checksum,
                               j);
            }
            serverPaks.Insert(pak, j);
            j++;
            continue;
        }
        success = false;
        // This search only picks the message to print; the restart is already decided.
        if (debug) {
            int found = -1;
            for (int k = 0; k < serverPaks.Num() && found < 0; k++) {
                if (serverPaks[k] == pak)
                    found = k;
            }
            if (found >= 0) {
                common->Printf(
                    "pak %s checksumed 0x%x is in the pure list at wrong index. Current index is %d, found at %d\n",
                    pak->pakFilename.c_str(), pak->checksum, j, found);
            } else {
                common->Printf("pak %s checksumed 0x%x can't be added to pure list because of search order\n",
                               pak->pakFilename.c_str(), pak->checksum);
            }
        }
    }
    // Local packs past the last match are ones the server did not name in this order, so they have
    // to go, which takes a restart.
    for (int k = j; k < serverPaks.Num(); k++) {
        success = false;
        if (debug) {
            common->Printf("pak %s checksumed 0x%x is an extra reference at the end of local pure list\n",
                           serverPaks[k]->pakFilename.c_str(), serverPaks[k]->checksum);
        }
    }
    // A restart could not help yet: SetRestartChecksums stops with a fatal error on a checksum
    // that no pack has.
    if (missing) {
        return PURE_REPLY_MISSING;
    }
    if (!success) {
        return PURE_REPLY_RESTART;
    }
    // The lists agree, but a file already loaded from a plain folder did not come from a listed
    // pack, so a restart is still needed.
    if (loadedFileFromDir) {
        if (debug)
            common->Printf("SetPureServerChecksums: there are files loaded from dir\n");
        return PURE_REPLY_RESTART;
    }
    return PURE_REPLY_OK;
}

// Prepending can grow the list past what the array carries; the checksums that do not fit
// are left out rather than written past its end.
void vxFileSystemLocal::GetPureServerChecksums(int checksums[MAX_PURE_PAKS]) {
    int i = 0;
    for (; i < serverPaks.Num() && i < MAX_PURE_PAKS - 1; i++) {
        checksums[i] = serverPaks[i]->checksum;
    }
    checksums[i] = 0;
}

// Stores the wanted order in restartChecksums, which OrderForPureRestart later uses up. Call it
// only with checksums whose packs are present, as an unknown one is fatal.
void vxFileSystemLocal::SetRestartChecksums(const int pureChecksums[MAX_PURE_PAKS]) {
    restartChecksums.Clear();
    for (int i = 0; i < MAX_PURE_PAKS && pureChecksums[i]; i++) {
        const int checksum = pureChecksums[i];
        vxPack* pak = FindPackByChecksum(checksum, true);
        if (!pak) {
            common->FatalError("SetRestartChecksums failed: no pak for checksum 0x%x\n", checksum);
        }
        // Repeated restarts for the same server would otherwise add the same addon again and
        // again.
        if (pak->addon && IndexOf(addonChecksums, checksum) < 0) {
            addonChecksums.Append(checksum);
        }
        restartChecksums.Append(checksum);
    }
}

void vxFileSystemLocal::ClearPureChecksums() {
    common->DeveloperPrintf("Cleared pure server lock\n");
    serverPaks.Clear();
    pureWrites.Clear();
}

// Bit i stands for slot i of gamePakForOS: slots 0 and 2 filled give 1 | 4 = 5. With no slot
// filled the result is -1, which has all bits set.
int vxFileSystemLocal::GetOSMask() {
    int mask = 0;
    for (int i = 0; i < 6; i++) {
        if (gamePakForOS[i]) {
            mask |= 1 << i;
        }
    }
    return mask ? mask : -1;
}

// The active search order comes first, so an addon is returned only when no searched pack has the
// checksum. Entries of searchPaths may be folders without a pack; each entry of addonPaks has to
// have one.
vxPack* vxFileSystemLocal::FindPackByChecksum(int checksum, bool searchAddons) const {
    for (const vxSearchPath* search = searchPaths; search; search = search->next) {
        if (search->pack && search->pack->checksum == checksum) {
            return search->pack;
        }
    }
    if (searchAddons) {
        for (const vxSearchPath* search = addonPaks; search; search = search->next) {
            if (search->pack->checksum == checksum) {
                return search->pack;
            }
        }
    }
    return nullptr;
}

void vxFileSystemLocal::ReadGamePakForOS(vxPack* pak, const vxPackEntry& entry) {
    vxFile* file = ReadFileFromZip(pak, &entry, entry.name.c_str());
    if (!file) {
        return;
    }
    const int length = file->Length();
    // The extra byte keeps the text zero-terminated and gives the lexer a valid pointer even for
    // an empty file.
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    if (length > 0 && file->Read(text.data(), length) != length) {
        common->Warning("ReadGamePakChecksums: short read of %s", file->GetFullPath());
        CloseFile(file);
        return;
    }
    // A damaged file warns with its name and line and is read as far as it goes.
    vxLexer src(text.data(), length, file->GetFullPath(), LEXER_NO_FATAL_ERRORS);
    vxToken token;
    while (src.ReadToken(&token)) {
        if (!vxStr::IsNumeric(token.c_str())) {
            continue;
        }
        const int os = atoi(token.c_str());
        // A slot that is already filled keeps its value. As ReadGamePakChecksums visits packs in
        // search order, the first pack that names an OS wins.
        if (os < 0 || os >= 6 || gamePakForOS[os]) {
            continue;
        }
        gamePakForOS[os] = pak->checksum;
        if (fs_debug.GetInteger()) {
            common->Printf("Adding game pak checksum for OS %d: %s 0x%x\n", os, file->GetFullPath(), pak->checksum);
        }
    }
    CloseFile(file);
}

bool vxFileSystemLocal::ReadGamePakChecksums() {
    CheckInitialized();
    // Old values have to go first, since ReadGamePakForOS never replaces a filled slot.
    memset(gamePakForOS, 0, sizeof(gamePakForOS));
    const int hashKey = HashKeyFileName("binary.conf");
    for (vxSearchPath* search = searchPaths; search; search = search->next) {
        vxPack* pak = search->pack;
        if (!pak) {
            continue;
        }
        pak->binary = BINARY_NO;
        for (int i = pak->hashIndex.First(hashKey); i != -1; i = pak->hashIndex.Next(i)) {
            const vxPackEntry& entry = pak->buildBuffer[i];
            // Different names can share a hash chain, so the key is compared first and then the
            // name itself.
            if (entry.hashKey == hashKey && !FilenameCompare(entry.name.c_str(), "binary.conf")) {
                pak->binary = BINARY_YES;
                ReadGamePakForOS(pak, entry);
            }
        }
    }
    // This test comes before the cvar is read: even a server that allows modified code needs a
    // pack that names the local OS.
    if (!gamePakForOS[2]) {
        common->Warning("No game code pak reference found for the local OS");
        return false;
    }
    if (cvarSystem->GetCVarBool("net_serverAllowServerMod")) {
        return true;
    }
    if (gamePakChecksum != gamePakForOS[2]) {
        common->Warning("The current game code doesn't match pak files (net_serverAllowServerMod is off)");
        return false;
    }
    return true;
}

// Looks for content, not just a name: a pack holding another version of the file is passed over
// and the search goes on to later packs. Each candidate is read whole to get its checksum.
vxPack* vxFileSystemLocal::FindArchiveForFileChecksum(const char* relativePath, int checksum, bool reference) {
    const bool debug = fs_debug.GetInteger() != 0;
    const int hashKey = HashKeyFileName(relativePath);
    for (vxSearchPath* search = searchPaths; search; search = search->next) {
        vxPack* pak = search->pack;
        if (!pak) {
            continue;
        }
        for (int i = pak->hashIndex.First(hashKey); i != -1; i = pak->hashIndex.Next(i)) {
            const vxPackEntry& entry = pak->buildBuffer[i];
            if (entry.hashKey != hashKey || !SamePackName(entry.name.c_str(), relativePath)) {
                continue;
            }
            vxFile* file = ReadFileFromZip(pak, &entry, relativePath);
            if (!file) {
                continue;
            }
            int fileChecksum = 0;
            const bool read = FileChecksum(file, fileChecksum);
            CloseFile(file);
            // The read flag matters because a failed read leaves the checksum at 0, which would
            // match a request for 0.
            if (read && fileChecksum == checksum) {
                if (debug) {
                    common->Printf("found '%s' with checksum 0x%x in pak '%s'\n", relativePath, checksum,
                                   pak->pakFilename.c_str());
                }
                // The mark makes a neutral pack eligible the next time UpdatePureServerChecksums
                // builds the list.
                if (reference) {
                    pak->referenced = true;
                }
                return pak;
            }
            if (debug) {
                common->Printf("'%s' in pak '%s' has != checksum %x\n", relativePath, pak->pakFilename.c_str(),
                               fileChecksum);
            }
        }
    }
    if (debug) {
        common->Printf("no pak file found for '%s' checksumed %x\n", relativePath, checksum);
    }
    return nullptr;
}

// A file that cannot be read whole has no checksum: it matches nothing, and the program goes on.
bool vxFileSystemLocal::FileChecksum(vxFile* file, int& checksum) {
    // The length comes from seeking to the end, so the file has to be rewound before the read.
    // Whatever position the caller had is lost.
    file->Seek(0, SEEK_FROM_END);
    const int length = file->Tell();
    file->Seek(0, SEEK_FROM_START);
    // One byte more than needed, so an empty file still has a buffer; it reads 0 bytes and gets
    // the checksum of an empty block.
    std::vector<byte> data(static_cast<size_t>(length > 0 ? length : 0) + 1);
    if (length < 0 || file->Read(data.data(), length) != length) {
        common->Warning("Short read in vxFileSystemLocal::GetFileChecksum()");
        checksum = 0;
        return false;
    }
    checksum = static_cast<int>(MD4_BlockChecksum(data.data(), static_cast<unsigned int>(length)));
    return true;
}

int vxFileSystemLocal::GetFileChecksum(vxFile* file) {
    int checksum = 0;
    FileChecksum(file, checksum);
    return checksum;
}

// Puts the packs of the restart list in its order: each wanted pack found behind another wanted
// one moves that one to the end. When the first wanted pack is gone the others could trade
// places for ever, so a walk that moved every pack once without a match gives up.
void vxFileSystemLocal::OrderForPureRestart() {
    int packs = 0;
    // Counts the packs alone, because folders in the search order are never moved. The count
    // limits the moves made without a match.
    for (const vxSearchPath* search = searchPaths; search; search = search->next) {
        packs += search->pack ? 1 : 0;
    }
    int movesWithoutMatch = 0;
    // Points at the link that leads to the current entry, so an entry can be unhooked, the head
    // included, without tracking the one before it.
    vxSearchPath** cursor = &searchPaths;
    while (*cursor && restartChecksums.Num()) {
        vxSearchPath* search = *cursor;
        if (!search->pack) {
            cursor = &search->next;
            continue;
        }
        const int index = IndexOf(restartChecksums, search->pack->checksum);
        if (index < 0) {
            cursor = &search->next;
            continue;
        }
        // Dropping the front entry makes the next wanted checksum index 0. serverPaks is only
        // appended to, so it has to be empty when the walk starts.
        if (index == 0) {
            serverPaks.Append(search->pack);
            restartChecksums.RemoveIndex(0);
            movesWithoutMatch = 0;
            cursor = &search->next;
            continue;
        }
        // The last entry has nowhere further to go, so a pack wanted later stops the walk there.
        if (!search->next || ++movesWithoutMatch > packs) {
            if (fs_debug.GetInteger()) {
                common->Printf("found pure checksum %x at index %d, but the end of search path is reached\n",
                               search->pack->checksum, index);
            }
            break;
        }
        *cursor = search->next;
        // The cursor stays put and now leads to the entry that followed. With A B C and B A
        // wanted, A moves to the end, B matches, C is skipped and A matches: the search order is B
        // C A and the pure list B A.
        vxSearchPath* last = *cursor;
        while (last->next) {
            last = last->next;
        }
        last->next = search;
        search->next = nullptr;
    }
    // Every wanted pack was found in order, so serverPaks now holds the server's list.
    if (!restartChecksums.Num()) {
        return;
    }
    if (fs_debug.GetInteger()) {
        vxStr pure;
        for (int i = 0; i < serverPaks.Num(); i++) {
            AppendFormatted(pure, "%p ", static_cast<void*>(serverPaks[i]));
        }
        vxStr left;
        for (int i = 0; i < restartChecksums.Num(); i++) {
            AppendFormatted(left, "%x ", restartChecksums[i]);
        }
        common->Printf("%d pure paks - %s \n", serverPaks.Num(), pure.c_str());
        common->Printf("%d paks left - %s\n", restartChecksums.Num(), left.c_str());
    }
    // The connect that asked for the restart fails; the engine goes on without the restrictions.
    pureRestartFailure = "Failed to restart with pure mode restrictions for server connect";
    common->Warning("%s", pureRestartFailure.c_str());
    // Both lists are emptied so that a partly matched order does not remain as a pure lock.
    restartChecksums.Clear();
    serverPaks.Clear();
}
