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
#include "tests/support/StateGui.h"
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
class vxPdaStateGui : public vxStateGui {};

}  // namespace pdatest

#endif
