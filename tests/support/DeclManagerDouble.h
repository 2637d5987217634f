// A do-nothing vxDeclManager for tests: no types, no declarations, every lookup null, so a
// test's fake overrides only the few operations it exercises.
#ifndef VX_TESTS_SUPPORT_DECLMANAGERDOUBLE_H
#define VX_TESTS_SUPPORT_DECLMANAGERDOUBLE_H

#include "framework/decls/DeclManager.h"

// Answers declaration-manager calls with constants and keeps no record of what was registered or
// created. Lookups do not go through one another: overriding FindType leaves FindMaterial,
// FindSkin and FindSoundShader returning null, so a fake overrides exactly the entry points its
// code under test calls.
class vxDeclManagerDouble : public vxDeclManager {
public:
    void Init() override {}
    void Shutdown() override {}
    void Reload(bool) override {}
    void BeginLevelLoad() override {}
    void EndLevelLoad() override {}
    void RegisterDeclType(const char*, declType_t, declAllocator_t) override {}
    void RegisterDeclFolder(const char*, const char*, declType_t) override {}
    int GetChecksum() const override { return 0; }
    int GetNumDeclTypes() const override { return 0; }
    const char* GetDeclNameFromType(declType_t) const override { return ""; }
    // DECL_MAX_TYPES stands for "no such type" here, whatever the name, which agrees with the
    // count of 0 from GetNumDeclTypes.
    declType_t GetDeclTypeFromName(const char*) const override { return DECL_MAX_TYPES; }
    // The bool is ignored, so null comes back whichever value is passed; code that uses the result
    // unchecked needs an override.
    const vxDecl* FindType(declType_t, const char*, bool) override { return nullptr; }
    const vxDecl* FindDeclWithoutParsing(declType_t, const char*, bool) override { return nullptr; }
    void ReloadFile(const char*, bool) override {}
    // With a count of 0, a loop over the indexes never reaches DeclByIndex. A fake that raises the
    // count must override DeclByIndex as well.
    int GetNumDecls(declType_t) override { return 0; }
    const vxDecl* DeclByIndex(declType_t, int, bool) override { return nullptr; }
    void ListType(const vxCmdArgs&, declType_t) override {}
    void PrintType(const vxCmdArgs&, declType_t) override {}
    // Nothing is allocated, so the caller has no new declaration to fill or free.
    vxDecl* CreateNewDecl(declType_t, const char*, const char*) override { return nullptr; }
    bool RenameDecl(declType_t, const char*, const char*) override { return false; }
    void MediaPrint(const char*, ...) override {}
    void WritePrecacheCommands(vxFile*) override {}
    const vxMaterial* FindMaterial(const char*, bool) override { return nullptr; }
    const vxDeclSkin* FindSkin(const char*, bool) override { return nullptr; }
    const vxSoundShader* FindSoundShader(const char*, bool) override { return nullptr; }
    const vxMaterial* MaterialByIndex(int, bool) override { return nullptr; }
    const vxDeclSkin* SkinByIndex(int, bool) override { return nullptr; }
    const vxDecl* SoundByIndex(int, bool) override { return nullptr; }
    const vxDecl* GenerateDeclaration(declType_t, const char*, const vxDict&, bool) override { return nullptr; }
    bool SetEntityDefKey(const char*, const char*, const char*) override { return false; }
};

#endif
