// The values of some console variables, taken when made and put back by Restore (or when the
// snapshot goes), for fixtures that change settings other suites read.
#ifndef VX_TESTS_SUPPORT_CVARSNAPSHOT_H
#define VX_TESTS_SUPPORT_CVARSNAPSHOT_H

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "framework/CVarSystem.h"

class vxCVarSnapshot {
public:
    vxCVarSnapshot() = default;
    explicit vxCVarSnapshot(std::initializer_list<const char*> names) { Take(names); }
    ~vxCVarSnapshot() { Restore(); }
    vxCVarSnapshot(const vxCVarSnapshot&) = delete;
    vxCVarSnapshot& operator=(const vxCVarSnapshot&) = delete;

    void Take(std::initializer_list<const char*> names) {
        saved.clear();
        for (const char* name : names) {
            saved.emplace_back(name, cvarSystem->GetCVarString(name));
        }
    }
    // Puts every value back once; a second call does nothing.
    void Restore() {
        for (const auto& entry : saved) {
            cvarSystem->SetCVarString(entry.first.c_str(), entry.second.c_str());
        }
        saved.clear();
    }

private:
    std::vector<std::pair<std::string, std::string>> saved;
};

#endif
