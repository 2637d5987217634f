// Declarations: named blocks of text of one type ("material", "entityDef", ...) read from the
// game's declaration files. vxDecl is the base of every typed declaration; vxDeclBase is the
// record behind it (name, text, state); vxDeclManager owns them all and finds them by type and
// name, parsing each on first use.
#ifndef VX_FRAMEWORK_DECLS_DECLMANAGER_H
#define VX_FRAMEWORK_DECLS_DECLMANAGER_H

#include <cstddef>

#include "core/lib/Lib.h"

class vxCmdArgs;
class vxDeclSkin;
class vxDict;
class vxFile;
class vxMaterial;
class vxSoundShader;

// Declaration type numbers.
enum declType_t {
    DECL_TABLE = 0,
    DECL_MATERIAL = 1,
    DECL_SKIN = 2,
    DECL_SOUND = 3,
    DECL_ENTITYDEF = 4,
    DECL_MODELDEF = 5,
    DECL_FX = 6,
    DECL_PARTICLE = 7,
    DECL_AF = 8,
    DECL_PDA = 9,
    DECL_VIDEO = 10,
    DECL_AUDIO = 11,
    DECL_EMAIL = 12,
    DECL_MODELEXPORT = 13,
    DECL_MAPDEF = 14,
    DECL_MAX_TYPES = 32  // also "no type"
};

enum vxDeclState { UNPARSED = 0, DEFAULTED = 1, PARSED = 2 };

class vxDeclBase {
public:
    virtual ~vxDeclBase() {}
    virtual const char* GetName() const = 0;
    virtual int GetType() const = 0;
    virtual vxDeclState GetState() const = 0;
    virtual bool IsImplicit() const = 0;
    virtual bool IsValid() const = 0;
    virtual void Invalidate() = 0;
    virtual void Reload() = 0;
    virtual void EnsureNotPurged() = 0;
    virtual int Index() const = 0;
    virtual int GetLineNum() const = 0;
    virtual const char* GetFileName() const = 0;
    // text needs GetTextLength() + 1 bytes.
    virtual void GetText(char* text) const = 0;
    virtual int GetTextLength() const = 0;
    virtual void SetText(const char* text) = 0;
    virtual bool ReplaceSourceFileText() = 0;
    virtual bool SourceFileChanged() const = 0;
    virtual void MakeDefault() = 0;
    virtual bool EverReferenced() const = 0;
    // The base behaviour of the typed operations of the same names.
    virtual bool SetDefaultText() = 0;
    virtual const char* DefaultDefinition() const = 0;
    virtual bool Parse(const char* text, int textLength) = 0;
    virtual void FreeData() = 0;
    virtual size_t Size() const = 0;
    virtual void List() const = 0;
    virtual void Print() const = 0;
};

// The base of every typed declaration. Its own operations forward to the record; a typed
// class overrides what it needs.
class vxDecl {
public:
    virtual ~vxDecl() {}
    // May generate a text (through SetText) for a declaration that has none.
    virtual bool SetDefaultText() { return record->SetDefaultText(); }
    // A braced text that always parses, used for missing and broken declarations.
    virtual const char* DefaultDefinition() const { return record->DefaultDefinition(); }
    // FreeData has run before; a class that wants default data after an error calls MakeDefault.
    virtual bool Parse(const char* text, int textLength) { return record->Parse(text, textLength); }
    virtual void FreeData() { record->FreeData(); }
    virtual size_t Size() const { return record->Size(); }
    virtual void List() const { record->List(); }
    virtual void Print() const { record->Print(); }

    const char* GetName() const { return record->GetName(); }
    int GetType() const { return record->GetType(); }
    vxDeclState GetState() const { return record->GetState(); }
    bool IsImplicit() const { return record->IsImplicit(); }
    bool IsValid() const { return record->IsValid(); }
    void Invalidate() { record->Invalidate(); }
    void Reload() { record->Reload(); }
    void EnsureNotPurged() { record->EnsureNotPurged(); }
    int Index() const { return record->Index(); }
    int GetLineNum() const { return record->GetLineNum(); }
    const char* GetFileName() const { return record->GetFileName(); }
    void GetText(char* text) const { record->GetText(text); }
    int GetTextLength() const { return record->GetTextLength(); }
    void SetText(const char* text) { record->SetText(text); }
    bool ReplaceSourceFileText() { return record->ReplaceSourceFileText(); }
    bool SourceFileChanged() const { return record->SourceFileChanged(); }
    void MakeDefault() { record->MakeDefault(); }
    bool EverReferenced() const { return record->EverReferenced(); }

    vxDeclBase* record = nullptr;  // set by the record that made this object
};

typedef vxDecl* (*declAllocator_t)();

class vxDeclManager {
public:
    virtual ~vxDeclManager() {}

    virtual void Init() = 0;
    virtual void Shutdown() = 0;
    // Reads changed declaration files again; with force every file.
    virtual void Reload(bool force) = 0;
    virtual void BeginLevelLoad() = 0;
    virtual void EndLevelLoad() = 0;
    virtual void RegisterDeclType(const char* typeName, declType_t type, declAllocator_t allocator) = 0;
    // Reads every file of the folder with the extension.
    virtual void RegisterDeclFolder(const char* folder, const char* extension, declType_t defaultType) = 0;
    // Of the texts of every declaration from a file; the same on every host.
    virtual int GetChecksum() const = 0;
    virtual int GetNumDeclTypes() const = 0;
    virtual const char* GetDeclNameFromType(declType_t type) const = 0;
    // DECL_MAX_TYPES when no type has the name.
    virtual declType_t GetDeclTypeFromName(const char* typeName) const = 0;
    // Parses on first use and marks the declaration referenced. With makeDefault a name no file
    // declares gives a defaulted declaration, without it null.
    virtual const vxDecl* FindType(declType_t type, const char* name, bool makeDefault = true) = 0;
    // Neither parses nor marks; null while the declaration has no typed object.
    virtual const vxDecl* FindDeclWithoutParsing(declType_t type, const char* name, bool makeDefault = true) = 0;
    virtual void ReloadFile(const char* filename, bool force) = 0;
    virtual int GetNumDecls(declType_t type) = 0;
    virtual const vxDecl* DeclByIndex(declType_t type, int index, bool forceParse = true) = 0;
    virtual void ListType(const vxCmdArgs& args, declType_t type) = 0;
    virtual void PrintType(const vxCmdArgs& args, declType_t type) = 0;
    // A declaration with default text, in memory only until it is saved into the file.
    virtual vxDecl* CreateNewDecl(declType_t type, const char* name, const char* fileName) = 0;
    virtual bool RenameDecl(declType_t type, const char* oldName, const char* newName) = 0;
    // Printed only while decl_show is set, indented by the nesting of parses.
    virtual void MediaPrint(const char* fmt, ...) VX_PRINTF_LIKE(2, 3) = 0;
    virtual void WritePrecacheCommands(vxFile* f) = 0;
    virtual const vxMaterial* FindMaterial(const char* name, bool makeDefault = true) = 0;
    virtual const vxDeclSkin* FindSkin(const char* name, bool makeDefault = true) = 0;
    virtual const vxSoundShader* FindSoundShader(const char* name, bool makeDefault = true) = 0;
    virtual const vxMaterial* MaterialByIndex(int index, bool forceParse = true) = 0;
    virtual const vxDeclSkin* SkinByIndex(int index, bool forceParse = true) = 0;
    virtual const vxDecl* SoundByIndex(int index, bool forceParse = true) = 0;
    // A declaration made from the dictionary's pairs; null (after a warning) on failure.
    virtual const vxDecl* GenerateDeclaration(declType_t type, const char* name, const vxDict& dict,
                                              bool overwrite) = 0;
    // Sets (or with a null value deletes) a key of a parsed entity definition.
    virtual bool SetEntityDefKey(const char* name, const char* key, const char* value) = 0;
};

extern vxDeclManager* declManager;

#endif
