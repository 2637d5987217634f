// A declaration manager that holds PDAs, videos, audio logs and e-mails parsed from text: a PDA
// asked for with a default is made one; any other missing name stays missing, so the "not
// found" entries show; and a GUI that keeps its state and counts its events. Tests, the PDA
// fuzz target and the PDA benchmark share them.
#ifndef VX_TESTS_GAME_PLAYER_PDADECLSDOUBLE_H
#define VX_TESTS_GAME_PLAYER_PDADECLSDOUBLE_H

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "framework/decls/DeclPDA.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/DeclRecordDouble.h"
#include "ui/UserInterface.h"

namespace pdatest {

class vxPdaDecls : public vxDeclManagerDouble {
public:
    // Parses the body ("{ ... }") into a new declaration of that type and name.
    const vxDecl* Define(declType_t type, const char* name, const char* body) {
        Entry& entry = entries[{type, name}];
        entry.decl.reset(NewDecl(type));
        entry.record.reset(new vxDeclRecordDouble(entry.decl.get(), name, type));
        entry.decl->Parse(body, static_cast<int>(strlen(body)));
        return entry.decl.get();
    }
    const vxDecl* FindType(declType_t type, const char* name, bool makeDefault) override {
        auto it = entries.find({type, name});
        if (it != entries.end()) {
            return it->second.decl.get();
        }
        if (!makeDefault || type != DECL_PDA) {
            return nullptr;
        }
        const vxDecl* decl = Define(type, name, "{}");
        entries[{type, name}].record->MakeDefault();
        return decl;
    }
    const vxMaterial* FindMaterial(const char*, bool) override { return nullptr; }
    const vxSoundShader* FindSoundShader(const char*, bool) override { return nullptr; }

private:
    struct Entry {
        std::unique_ptr<vxDecl> decl;
        std::unique_ptr<vxDeclRecordDouble> record;
    };
    static vxDecl* NewDecl(declType_t type) {
        switch (type) {
            case DECL_PDA: return new vxDeclPDA;
            case DECL_VIDEO: return new vxDeclVideo;
            case DECL_AUDIO: return new vxDeclAudio;
            default: return new vxDeclEmail;
        }
    }
    std::map<std::pair<int, std::string>, Entry> entries;
};

// Keeps its state; events are counted, nothing is drawn.
class vxPdaStateGui : public vxUserInterface {
public:
    vxDict state;
    int events = 0;

    const char* Name() const override { return "pdaStateGui"; }
    const char* Comment() const override { return ""; }
    bool IsInteractive() const override { return true; }
    bool IsUniqued() const override { return false; }
    void SetUniqued(bool) override {}
    bool InitFromFile(const char*, bool, bool) override { return true; }
    const char* HandleEvent(const sysEvent_t*, int, bool*) override { return ""; }
    void HandleNamedEvent(const char*) override { events++; }
    void Redraw(int) override {}
    void DrawCursor() override {}
    const vxDict& State() const override { return state; }
    void DeleteStateVar(const char* key) override { state.Delete(key); }
    void SetStateString(const char* key, const char* value) override { state.Set(key, value); }
    void SetStateBool(const char* key, bool value) override { state.Set(key, value ? "1" : "0"); }
    void SetStateInt(const char* key, int value) override { state.Set(key, std::to_string(value).c_str()); }
    void SetStateFloat(const char* key, float value) override { state.Set(key, std::to_string(value).c_str()); }
    const char* GetStateString(const char* key, const char* d) const override { return state.GetString(key, d); }
    bool GetStateBool(const char* key, const char* d) const override { return state.GetBool(key, d); }
    int GetStateInt(const char* key, const char* d) const override { return state.GetInt(key, d); }
    float GetStateFloat(const char* key, const char* d) const override { return state.GetFloat(key, d); }
    void StateChanged(int, bool) override {}
    const char* Activate(bool, int) override { return ""; }
    void Trigger(int) override {}
    void ReadFromDemoFile(vxDemoFile*) override {}
    void WriteToDemoFile(vxDemoFile*) override {}
    bool WriteToSaveGame(vxFile*) const override { return true; }
    bool ReadFromSaveGame(vxFile*) override { return true; }
    void SetKeyBindingNames() override {}
    void SetCursor(float, float) override {}
    float CursorX() const override { return 0.0f; }
    float CursorY() const override { return 0.0f; }
};

}  // namespace pdatest

#endif
