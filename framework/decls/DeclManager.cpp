// The declaration manager: the type and folder tables, the files read, and per type the
// records with a hash on their canonical names. Level loads, reloads, generated declarations
// and the console commands are in DeclCommands.cpp.
#include <cstdint>

#include "core/lib/Heap.h"
#include "core/math/MD5.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/decls/DeclAF.h"
#include "framework/decls/DeclEntityDef.h"
#include "framework/decls/DeclFX.h"
#include "framework/decls/DeclHuffman.h"
#include "framework/decls/DeclLocal.h"
#include "framework/decls/DeclPDA.h"
#include "framework/decls/DeclParticle.h"
#include "framework/decls/DeclSkin.h"
#include "framework/decls/DeclTable.h"
#include "framework/files/FileSystem.h"
#include "renderer/Material.h"
#include "sound/SoundShader.h"

// Keeps a record for each named declaration, per type, and hands out its typed object, parsed when
// first asked for. Init fills the type table and then the folder table, and registering a folder
// at once reads its files. A lookup canonicalizes the name, walks a hash chain to a record and, in
// FindType, creates the object, parses the text and marks the use. For each type, the record list,
// the check hash list and the hash index share one numbering, so they must change together.
// Shutdown releases the records, files and tables.
vxDeclManagerLocal declManagerLocal;
vxDeclManager* declManager = &declManagerLocal;

namespace {

// Serves as the initial hash and index size and as the growth step of the lists for each type.
const int NAME_HASH_SIZE = 1024;
// Buffer size for canonical names, including the final zero, so names are cut to 1023 characters
// and longer ones that agree that far become the same name.
const int MAX_DECL_NAME = 1024;

// Gives each typed class a plain function that matches declAllocator_t, so the type table can
// create objects without knowing their class.
template <class T>
vxDecl* Alloc() {
    return new T;
}

}  // namespace

// The implicit file stands as the source of records no file declares. DECL_MAX_TYPES means it has
// no default type, and since it is never put in the files list, FindFile can't return it.
vxDeclManagerLocal::vxDeclManagerLocal() : implicitFile("<implicit file>", DECL_MAX_TYPES) {
    for (int i = 0; i < DECL_MAX_TYPES; i++) {
        nameHashes[i].Init(NAME_HASH_SIZE, NAME_HASH_SIZE);
        nameHashes[i].SetGranularity(NAME_HASH_SIZE);
        declLists[i].SetGranularity(NAME_HASH_SIZE);
        nameCheckHashes[i].SetGranularity(NAME_HASH_SIZE);
    }
}

void vxDeclManagerLocal::Init() {
    common->Printf("----- Initializing Decls -----\n");
    // The prefix code must exist before any text is stored, and the folder registrations below
    // already load texts.
    BuildDeclHuffmanTree();

    RegisterDeclType("table", DECL_TABLE, Alloc<vxDeclTable>);
    RegisterDeclType("material", DECL_MATERIAL, Alloc<vxMaterial>);
    RegisterDeclType("skin", DECL_SKIN, Alloc<vxDeclSkin>);
    RegisterDeclType("sound", DECL_SOUND, Alloc<vxSoundShader>);
    RegisterDeclType("entityDef", DECL_ENTITYDEF, Alloc<vxDeclEntityDef>);
    // Map definitions use the entity definition class under their own type number. Registering
    // number 14 here grows the table from 5 to 15 slots, with null in the gaps; the calls below
    // fill most of them, while 5 and 13 stay null.
    RegisterDeclType("mapDef", DECL_MAPDEF, Alloc<vxDeclEntityDef>);
    RegisterDeclType("fx", DECL_FX, Alloc<vxDeclFX>);
    RegisterDeclType("particle", DECL_PARTICLE, Alloc<vxDeclParticle>);
    RegisterDeclType("articulatedFigure", DECL_AF, Alloc<vxDeclAF>);
    RegisterDeclType("pda", DECL_PDA, Alloc<vxDeclPDA>);
    RegisterDeclType("email", DECL_EMAIL, Alloc<vxDeclEmail>);
    RegisterDeclType("video", DECL_VIDEO, Alloc<vxDeclVideo>);
    RegisterDeclType("audio", DECL_AUDIO, Alloc<vxDeclAudio>);

    // Folders come after the types because each call reads its files immediately, and a lookup
    // with an unregistered type is a fatal error.
    RegisterDeclFolder("materials", ".mtr", DECL_MATERIAL);
    RegisterDeclFolder("skins", ".skin", DECL_SKIN);
    RegisterDeclFolder("sound", ".sndshd", DECL_SOUND);

    RegisterCommands();
    common->Printf("------------------------------\n");
}

void vxDeclManagerLocal::Shutdown() {
    for (int i = 0; i < DECL_MAX_TYPES; i++) {
        for (int j = 0; j < declLists[i].Num(); j++) {
            delete declLists[i][j];
        }
        declLists[i].Clear();
        nameCheckHashes[i].Clear();
        nameHashes[i].Free();
    }
    for (int i = 0; i < files.Num(); i++) {
        delete files[i];
    }
    // Gaps in the type numbering are null entries, for which delete does nothing.
    for (int i = 0; i < types.Num(); i++) {
        delete types[i];
    }
    for (int i = 0; i < folders.Num(); i++) {
        delete folders[i];
    }
    files.Clear();
    types.Clear();
    folders.Clear();
    // The implicit file is a member and outlives this call, so its link to the deleted records has
    // to be cleared by hand.
    implicitFile.firstDecl = nullptr;
    levelLoading = false;
    printIndent = 0;
    FreeDeclHuffmanTree();
    RemoveCommands();

    common->Printf("Clean generated directory\n");
    if (fileSystem->IsInitialized()) {
        fileSystem->RemoveDirTree("_program_generated");
    }
}

void vxDeclManagerLocal::RegisterDeclType(const char* typeName, declType_t type, declAllocator_t allocator) {
    if (type < 0 || type >= DECL_MAX_TYPES) {
        common->Warning("vxDeclManager::RegisterDeclType: type '%s' has the bad number %i", typeName, type);
        return;
    }
    // The first registration of a number wins; a later one only warns. A null slot left by a
    // higher number still counts as free.
    if (type < types.Num() && types[type]) {
        common->Warning("vxDeclManager::RegisterDeclType: type '%s' already exists", typeName);
        return;
    }
    // Slots are indexed by type number, so types may be registered in any order. Code that walks
    // the table up to GetNumDeclTypes must expect null entries.
    while (types.Num() <= type) {
        types.Append(nullptr);
    }
    types[type] = new vxDeclType{typeName, type, allocator};
}

void vxDeclManagerLocal::RegisterDeclFolder(const char* folder, const char* extension, declType_t defaultType) {
    vxDeclFolder* declFolder = nullptr;
    for (int i = 0; i < folders.Num(); i++) {
        if (SameNoCase(folders[i]->folder, folder) && SameNoCase(folders[i]->extension, extension)) {
            declFolder = folders[i];
            break;
        }
    }
    // Registering a known folder and extension again keeps the first default type and adds no
    // entry, but still lists and reads the files below, which picks up newly added ones.
    if (!declFolder) {
        declFolder = new vxDeclFolder{folder, extension, defaultType};
        folders.Append(declFolder);
    }

    vxFileList* fileList = fileSystem->ListFiles(declFolder->folder.c_str(), declFolder->extension.c_str(), true);
    for (int i = 0; i < fileList->GetNumFiles(); i++) {
        vxStr fileName = declFolder->folder;
        fileName += "/";
        fileName += fileList->GetFile(i);
        // Reusing the file's record keeps the pointers that declarations hold to it valid and
        // avoids listing a file twice.
        vxDeclFile* file = FindFile(fileName.c_str());
        if (!file) {
            file = new vxDeclFile(fileName.c_str(), declFolder->defaultType);
            files.Append(file);
        }
        file->LoadAndParse();
    }
    fileSystem->FreeFileList(fileList);
}

// A linear search that ignores case but not the kind of slash, so callers pass paths with forward
// slashes, as RegisterDeclFolder builds them.
vxDeclFile* vxDeclManagerLocal::FindFile(const char* fileName) const {
    for (int i = 0; i < files.Num(); i++) {
        if (SameNoCase(files[i]->fileName, fileName)) {
            return files[i];
        }
    }
    return nullptr;
}

// Returns null both for numbers outside the table and for gaps in it. Other methods use this as
// the test before indexing the arrays kept per type.
const vxDeclType* vxDeclManagerLocal::GetDeclType(int type) const {
    return type >= 0 && type < types.Num() ? types[type] : nullptr;
}

const char* vxDeclManagerLocal::GetDeclNameFromType(declType_t type) const {
    const vxDeclType* declType = GetDeclType(type);
    if (!declType) {
        common->FatalError("vxDeclManager::GetDeclNameFromType: bad type: %i", type);
    }
    return declType->typeName.c_str();
}

declType_t vxDeclManagerLocal::GetDeclTypeFromName(const char* typeName) const {
    for (int i = 0; i < types.Num(); i++) {
        if (types[i] && SameNoCase(types[i]->typeName, typeName)) {
            return types[i]->type;
        }
    }
    return DECL_MAX_TYPES;
}

// For example, "Textures\Wall.TGA" becomes "textures/wall". Room is kept for the final zero, so at
// most maxLength - 1 characters are read.
void vxDeclManagerLocal::CanonicalDeclName(const char* name, char* result, int maxLength) {
    int lastDot = -1;
    int i = 0;
    for (; name[i] && i < maxLength - 1; i++) {
        char c = name[i];
        if (c == '\\') {
            c = '/';
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        } else if (c == '.') {
            lastDot = i;
        }
        result[i] = c;
    }
    // The cut is at the last dot anywhere in the name, even one in a folder part: "a.b/c" becomes
    // "a". Without a dot the name ends where copying stopped.
    result[lastDot >= 0 ? lastDot : i] = '\0';
}

// Weighting each character by its position makes order count: "ab" gives 97 * 119 + 98 * 120 =
// 23303, "ba" gives 23302. The sum is unsigned so that long names wrap in a defined way, and
// characters are read as unsigned so bytes above 127 hash alike on all platforms.
int vxDeclManagerLocal::DeclNameHash(const char* canonicalName) {
    uint32_t hash = 0;
    for (int i = 0; canonicalName[i]; i++) {
        unsigned int c = static_cast<unsigned char>(canonicalName[i]);
        if (c >= 'A' && c <= 'Z') {
            c += 'a' - 'A';
        }
        hash += c * static_cast<uint32_t>(i + 119);
    }
    return static_cast<int>(hash);
}

// The name and type must be set before this call, since both hashes are taken from the name. The
// index is read before the append, so it equals the record's position in both lists and the value
// stored in the hash index.
void vxDeclManagerLocal::AddToType(vxDeclLocal* decl) {
    const int hash = DeclNameHash(decl->name.c_str());
    decl->index = declLists[decl->type].Num();
    declLists[decl->type].Append(decl);
    nameCheckHashes[decl->type].Append(NameCheckHash(decl->name.c_str()));
    nameHashes[decl->type].Add(hash, decl->index);
}

// FNV-1a over the name with A to Z folded, as names are compared.
unsigned int vxDeclManagerLocal::NameCheckHash(const char* canonicalName) {
    uint32_t hash = 2166136261u;
    for (const char* p = canonicalName; *p; p++) {
        unsigned int c = static_cast<unsigned char>(*p);
        // The folding has to agree with SameNoCase; otherwise names differing only in case would
        // fail the check hash and never be compared.
        if (c >= 'A' && c <= 'Z') {
            c += 'a' - 'A';
        }
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

// The new record is unparsed and has no text or source file; the caller sets what it needs.
vxDeclLocal* vxDeclManagerLocal::NewRecord(declType_t type, const char* canonicalName) {
    vxDeclLocal* decl = new vxDeclLocal;
    decl->name = canonicalName;
    decl->type = type;
    AddToType(decl);
    return decl;
}

// The hash passed in must be DeclNameHash of the same name. Different names can share a chain and,
// rarely, a check hash, so the name comparison makes the final decision.
vxDeclLocal* vxDeclManagerLocal::FindInHash(int type, const char* canonicalName, int hash) const {
    const vxHashIndex& index = nameHashes[type];
    const vxList<unsigned int>& checks = nameCheckHashes[type];
    const unsigned int check = NameCheckHash(canonicalName);
    for (int i = index.First(hash); i >= 0; i = index.Next(i)) {
        if (checks[i] == check && SameNoCase(declLists[type][i]->name, canonicalName)) {
            return declLists[type][i];
        }
    }
    return nullptr;
}

vxDeclLocal* vxDeclManagerLocal::FindTypeWithoutParsing(declType_t type, const char* name, bool makeDefault) {
    if (!GetDeclType(type)) {
        common->FatalError("vxDeclManager::FindTypeWithoutParsing: bad type: %i", type);
    }
    char canonical[MAX_DECL_NAME];
    CanonicalDeclName(name, canonical, sizeof(canonical));
    if (vxDeclLocal* decl = FindInHash(type, canonical, DeclNameHash(canonical))) {
        if (decl_show.GetInteger() > 1) {
            MediaPrint("referencing %s %s\n", GetDeclNameFromType(type), name);
        }
        return decl;
    }
    if (!makeDefault) {
        return nullptr;
    }
    // The record is entered for good, so a later lookup of the same name finds it even with
    // makeDefault false. It stays unparsed here, and its implicit source keeps it out of
    // GetChecksum.
    vxDeclLocal* decl = NewRecord(type, canonical);
    decl->sourceFile = &implicitFile;
    decl->loadedOutsideLevel = !levelLoading;
    return decl;
}

const vxDecl* vxDeclManagerLocal::FindType(declType_t type, const char* name, bool makeDefault) {
    // Null and empty names all lead to one shared record instead of failing.
    if (!name || !name[0]) {
        name = "_emptyName";
    }
    vxDeclLocal* decl = FindTypeWithoutParsing(type, name, makeDefault);
    if (!decl) {
        return nullptr;
    }
    decl->EnsureTypedObject();
    if (decl->state == UNPARSED) {
        decl->ParseFromText();
    }
    decl->referencedThisLevel = true;
    decl->everReferenced = true;
    // A declaration used during a level load counts as belonging to the level, even if its record
    // was made earlier.
    if (levelLoading) {
        decl->loadedOutsideLevel = false;
    }
    return decl->typedObject;
}

const vxDecl* vxDeclManagerLocal::FindDeclWithoutParsing(declType_t type, const char* name, bool makeDefault) {
    vxDeclLocal* decl = FindTypeWithoutParsing(type, name, makeDefault);
    return decl ? decl->typedObject : nullptr;
}

int vxDeclManagerLocal::GetNumDecls(declType_t type) {
    if (!GetDeclType(type)) {
        common->FatalError("vxDeclManager::GetNumDecls: bad type: %i", type);
    }
    return declLists[type].Num();
}

// Unlike FindType, this doesn't mark the declaration as referenced, so listing code can walk all
// records without affecting what counts as used. With forceParse false the object may be returned
// unparsed.
const vxDecl* vxDeclManagerLocal::DeclByIndex(declType_t type, int index, bool forceParse) {
    if (!GetDeclType(type)) {
        common->FatalError("vxDeclManager::DeclByIndex: bad type: %i", type);
    }
    if (index < 0 || index >= declLists[type].Num()) {
        common->Error("vxDeclManager::DeclByIndex: out of range");
    }
    vxDeclLocal* decl = declLists[type][index];
    decl->EnsureTypedObject();
    if (forceParse && decl->state == UNPARSED) {
        decl->ParseFromText();
    }
    return decl->typedObject;
}

// The downcast here and in the similar methods below holds because Init registers each of these
// types with the allocator of that class; a null result stays null.
const vxMaterial* vxDeclManagerLocal::FindMaterial(const char* name, bool makeDefault) {
    return static_cast<const vxMaterial*>(FindType(DECL_MATERIAL, name, makeDefault));
}

const vxDeclSkin* vxDeclManagerLocal::FindSkin(const char* name, bool makeDefault) {
    return static_cast<const vxDeclSkin*>(FindType(DECL_SKIN, name, makeDefault));
}

const vxSoundShader* vxDeclManagerLocal::FindSoundShader(const char* name, bool makeDefault) {
    return static_cast<const vxSoundShader*>(FindType(DECL_SOUND, name, makeDefault));
}

const vxMaterial* vxDeclManagerLocal::MaterialByIndex(int index, bool forceParse) {
    return static_cast<const vxMaterial*>(DeclByIndex(DECL_MATERIAL, index, forceParse));
}

const vxDeclSkin* vxDeclManagerLocal::SkinByIndex(int index, bool forceParse) {
    return static_cast<const vxDeclSkin*>(DeclByIndex(DECL_SKIN, index, forceParse));
}

const vxDecl* vxDeclManagerLocal::SoundByIndex(int index, bool forceParse) {
    return DeclByIndex(DECL_SOUND, index, forceParse);
}

vxDecl* vxDeclManagerLocal::CreateNewDecl(declType_t type, const char* name, const char* fileName) {
    if (!GetDeclType(type)) {
        common->FatalError("vxDeclManager::CreateNewDecl: bad type: %i", type);
    }
    char canonical[MAX_DECL_NAME];
    CanonicalDeclName(name, canonical, sizeof(canonical));
    vxStr path = fileName;
    path.BackSlashesToSlashes();

    vxDeclLocal* existing = FindTypeWithoutParsing(type, canonical, false);
    // A record that is found is returned without new text or parsing, and fileName goes unused.
    if (existing) {
        existing->EnsureTypedObject();
        return existing->typedObject;
    }
    vxDeclFile* file = FindFile(path.c_str());
    if (!file) {
        file = new vxDeclFile(path.c_str(), type);
        files.Append(file);
    }

    vxDeclLocal* decl = new vxDeclLocal;
    decl->name = canonical;
    decl->type = type;
    decl->EnsureTypedObject();
    // The text has the form a file would hold: for type "skin", name "Foo.skin" and the definition
    // "{ }" it is "skin foo { }".
    vxStr text = GetDeclNameFromType(type);
    text += " ";
    text += canonical;
    text += " ";
    if (const char* defaultText = decl->typedObject->DefaultDefinition()) {
        text += defaultText;
    }
    decl->StoreText(text.c_str(), text.Length());
    decl->sourceFile = file;
    // An empty span at the end of the file: the declaration has a place there but covers none of
    // its present bytes. For a file record just made, the offset is 0.
    decl->sourceOffset = file->length;
    decl->sourceLength = 0;
    decl->lineNumber = file->lineCount;
    decl->ParseFromText();

    decl->nextInFile = file->firstDecl;
    file->firstDecl = decl;
    AddToType(decl);
    return decl->typedObject;
}

// Changes only the name in memory, not the stored text or the source file. The index stays the
// same, so positions held by callers remain valid. An unregistered type returns false here instead
// of being fatal.
bool vxDeclManagerLocal::RenameDecl(declType_t type, const char* oldName, const char* newName) {
    char oldCanonical[MAX_DECL_NAME];
    char newCanonical[MAX_DECL_NAME];
    CanonicalDeclName(oldName, oldCanonical, sizeof(oldCanonical));
    CanonicalDeclName(newName, newCanonical, sizeof(newCanonical));
    if (!GetDeclType(type)) {
        return false;
    }
    const int oldHash = DeclNameHash(oldCanonical);
    vxDeclLocal* decl = FindInHash(type, oldCanonical, oldHash);
    if (!decl) {
        return false;
    }
    const int newHash = DeclNameHash(newCanonical);
    decl->name = newCanonical;
    // The index must leave the chain of the old hash and join that of the new one, and the check
    // hash must follow, or FindInHash would miss the new name.
    nameHashes[type].Remove(oldHash, decl->index);
    nameHashes[type].Add(newHash, decl->index);
    nameCheckHashes[type][decl->index] = NameCheckHash(newCanonical);
    return true;
}

int vxDeclManagerLocal::GetChecksum() const {
    vxList<int> values;
    for (int type = 0; type < DECL_MAX_TYPES; type++) {
        // Skips the numbers 9 to 12, which are pda, video, audio and email, so differences in
        // those don't affect the result.
        if (type >= DECL_PDA && type <= DECL_EMAIL) {
            continue;
        }
        for (int i = 0; i < declLists[type].Num(); i++) {
            const vxDeclLocal* decl = declLists[type][i];
            if (decl->sourceFile != &implicitFile) {
                // Each declaration adds its running number and its text checksum. Three of them
                // give 0, c0, 1, c1, 2, c2, with the numbering continuing across types, so the
                // order of records affects the result.
                values.Append(values.Num() / 2);
                values.Append(decl->GetChecksum());
            }
        }
    }
    // Taking the address of the first element below needs a list that isn't empty.
    if (values.Num() == 0) {
        return static_cast<int>(MD5_BlockChecksum("", 0));
    }
    // Puts the integers in little-endian order, so hosts of either byte order hash the same bytes.
    LittleRevBytes(&values[0], sizeof(int), values.Num());
    return static_cast<int>(MD5_BlockChecksum(&values[0], static_cast<unsigned int>(values.Num() * sizeof(int))));
}

bool vxDeclManagerLocal::SetEntityDefKey(const char* name, const char* key, const char* value) {
    vxDeclLocal* decl = FindTypeWithoutParsing(DECL_ENTITYDEF, name, false);
    // Defaulted definitions are accepted as well as parsed ones; only unparsed ones are refused,
    // and nothing is parsed here. The edit touches the key values alone, so the stored text and
    // GetChecksum don't reflect it.
    if (!decl || !decl->typedObject || decl->state == UNPARSED) {
        return false;
    }
    vxDict& keyValues = static_cast<vxDeclEntityDef*>(decl->typedObject)->keyValues;
    if (value) {
        keyValues.Set(key, value);
    } else {
        keyValues.Delete(key);
    }
    return true;
}
