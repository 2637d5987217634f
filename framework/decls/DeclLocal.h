// The declaration manager's implementation classes, private to framework/decls/: the record of
// one declaration (vxDeclLocal), the record of one declaration file (vxDeclFile), the type and
// folder tables and the manager itself.
#ifndef VX_FRAMEWORK_DECLS_DECLLOCAL_H
#define VX_FRAMEWORK_DECLS_DECLLOCAL_H

#include "core/lib/HashIndex.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "framework/decls/DeclManager.h"

class vxCVar;
class vxDeclFile;
class vxLexer;

// Lexer flags of declaration files: errors are warnings, strings are neither joined nor
// escaped, paths are one token, multi-character literals pass, a backslash joins strings.
const int DECL_LEXER_FLAGS = 6300;

inline bool SameNoCase(const vxStr& a, const char* b) { return vxStr::CompareNoCase(a.c_str(), b) == 0; }

class vxDeclLocal : public vxDeclBase {
public:
    vxDeclLocal();
    ~vxDeclLocal() override;

    const char* GetName() const override { return name.c_str(); }
    int GetType() const override { return type; }
    vxDeclState GetState() const override { return state; }
    bool IsImplicit() const override;
    bool IsValid() const override { return state != UNPARSED; }
    void Invalidate() override { state = UNPARSED; }
    void Reload() override;
    void EnsureNotPurged() override;
    int Index() const override { return index; }
    int GetLineNum() const override { return lineNumber; }
    const char* GetFileName() const override;
    void GetText(char* text) const override;
    int GetTextLength() const override { return textLength; }
    void SetText(const char* text) override;
    bool ReplaceSourceFileText() override;
    bool SourceFileChanged() const override;
    void MakeDefault() override;
    bool EverReferenced() const override { return everReferenced; }

    bool SetDefaultText() override { return false; }
    const char* DefaultDefinition() const override { return "{ }"; }
    bool Parse(const char* text, int textLength) override;
    void FreeData() override {}
    size_t Size() const override;
    void List() const override;
    void Print() const override {}

    void EnsureTypedObject();
    void ParseFromText();
    void PurgeForLevel();
    void StoreText(const char* text, int length);
    void FreeText();
    bool HasText() const { return compressedText != nullptr; }
    // MD5_BlockChecksum of the text, worked out when first asked for: only the manager's
    // checksum reads it, and loading a file should not hash every text twice.
    int GetChecksum() const;

    vxDecl* typedObject = nullptr;
    vxStr name;
    byte* compressedText = nullptr;
    int textLength = 0;
    int compressedLength = 0;
    vxDeclFile* sourceFile = nullptr;
    int sourceOffset = 0;
    int sourceLength = 0;
    int lineNumber = 0;
    mutable int checksum = 0;
    mutable bool checksumValid = false;
    int type = DECL_ENTITYDEF;
    vxDeclState state = UNPARSED;
    int index = 0;
    bool loadedOutsideLevel = false;
    bool everReferenced = false;
    bool referencedThisLevel = false;
    bool seenInLastLoad = false;
    vxDeclLocal* nextInFile = nullptr;

private:
    // Writes the new file bytes through a temporary file renamed over the old one.
    bool WriteSourceFile(const char* buffer, int length) const;
};

class vxDeclFile {
public:
    vxDeclFile() = default;
    vxDeclFile(const char* fileName, int defaultType) : fileName(fileName), defaultType(defaultType) {}

    // Reads and splits the whole file; returns its checksum.
    int LoadAndParse();
    // Splits a text that holds the whole file; returns its checksum.
    int ParseText(const char* bytes, int textLength);
    // Reads the file again when forced, never read, or changed on disk.
    void Reload(bool force);

    vxStr fileName;
    int defaultType = DECL_MAX_TYPES;
    int timeStamp = 0;
    int checksum = 0;
    int length = 0;
    int lineCount = 0;
    vxDeclLocal* firstDecl = nullptr;

private:
    void SplitDeclarations(vxLexer& src, const char* bytes);
    void DefaultRemovedDeclarations();
};

struct vxDeclType {
    vxStr typeName;
    declType_t type;
    declAllocator_t allocator;
};

struct vxDeclFolder {
    vxStr folder;
    vxStr extension;
    declType_t defaultType;
};

class vxDeclManagerLocal : public vxDeclManager {
public:
    vxDeclManagerLocal();

    void Init() override;
    void Shutdown() override;
    void Reload(bool force) override;
    void BeginLevelLoad() override;
    void EndLevelLoad() override;
    void RegisterDeclType(const char* typeName, declType_t type, declAllocator_t allocator) override;
    void RegisterDeclFolder(const char* folder, const char* extension, declType_t defaultType) override;
    int GetChecksum() const override;
    int GetNumDeclTypes() const override { return types.Num(); }
    const char* GetDeclNameFromType(declType_t type) const override;
    declType_t GetDeclTypeFromName(const char* typeName) const override;
    const vxDecl* FindType(declType_t type, const char* name, bool makeDefault = true) override;
    const vxDecl* FindDeclWithoutParsing(declType_t type, const char* name, bool makeDefault = true) override;
    void ReloadFile(const char* filename, bool force) override;
    int GetNumDecls(declType_t type) override;
    const vxDecl* DeclByIndex(declType_t type, int index, bool forceParse = true) override;
    void ListType(const vxCmdArgs& args, declType_t type) override;
    void PrintType(const vxCmdArgs& args, declType_t type) override;
    vxDecl* CreateNewDecl(declType_t type, const char* name, const char* fileName) override;
    bool RenameDecl(declType_t type, const char* oldName, const char* newName) override;
    void MediaPrint(const char* fmt, ...) override VX_PRINTF_LIKE(2, 3);
    void WritePrecacheCommands(vxFile* f) override;
    const vxMaterial* FindMaterial(const char* name, bool makeDefault = true) override;
    const vxDeclSkin* FindSkin(const char* name, bool makeDefault = true) override;
    const vxSoundShader* FindSoundShader(const char* name, bool makeDefault = true) override;
    const vxMaterial* MaterialByIndex(int index, bool forceParse = true) override;
    const vxDeclSkin* SkinByIndex(int index, bool forceParse = true) override;
    const vxDecl* SoundByIndex(int index, bool forceParse = true) override;
    const vxDecl* GenerateDeclaration(declType_t type, const char* name, const vxDict& dict, bool overwrite) override;
    bool SetEntityDefKey(const char* name, const char* key, const char* value) override;

    vxDeclLocal* FindTypeWithoutParsing(declType_t type, const char* name, bool makeDefault = true);
    const vxDeclType* GetDeclType(int type) const;
    const vxDeclFolder* GetDeclFolder(int index) const { return folders[index]; }
    int GetNumDeclFolders() const { return folders.Num(); }
    vxDeclFile* GetImplicitFile() { return &implicitFile; }
    vxDeclFile* FindFile(const char* fileName) const;
    const vxList<vxDeclLocal*>& GetDeclList(int type) const { return declLists[type]; }
    int GetNumFiles() const { return files.Num(); }
    const vxDeclFile* GetFile(int index) const { return files[index]; }
    void IndentMediaPrint(int delta) { printIndent += delta; }

    // Lower case, forward slashes, everything from the last dot dropped.
    static void CanonicalDeclName(const char* name, char* result, int maxLength);
    static int DeclNameHash(const char* canonicalName);

private:
    void RegisterCommands();
    void RemoveCommands();
    vxDeclLocal* NewRecord(declType_t type, const char* canonicalName);
    void AddToType(vxDeclLocal* decl);
    vxDeclLocal* FindInHash(int type, const char* canonicalName, int hash) const;
    static unsigned int NameCheckHash(const char* canonicalName);

    vxList<vxDeclType*> types;
    vxList<vxDeclFolder*> folders;
    vxList<vxDeclFile*> files;
    vxHashIndex nameHashes[DECL_MAX_TYPES];
    vxList<vxDeclLocal*> declLists[DECL_MAX_TYPES];
    // A second, wider hash of each record's name beside its list: the name hash above spreads
    // similar names (wall_1, wall_2, ...) over few values, so a chain walk compares names only
    // when this one matches too.
    vxList<unsigned int> nameCheckHashes[DECL_MAX_TYPES];
    vxDeclFile implicitFile;
    int printIndent = 0;
    bool levelLoading = false;
};

extern vxDeclManagerLocal declManagerLocal;
extern vxCVar decl_show;
// Nested MakeDefault calls; a default definition that keeps defaulting ends the program.
extern int makeDefaultDepth;

#endif
