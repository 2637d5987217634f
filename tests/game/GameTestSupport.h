// A recording game for the class and event tests: prints, warnings and errors are kept,
// errors throw, and materials are a small table of names. The fixture starts the event and
// class systems over it and stops them again.
#ifndef VX_TESTS_GAME_GAMETESTSUPPORT_H
#define VX_TESTS_GAME_GAMETESTSUPPORT_H

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "game/GameServices.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

class vxEntity;

class vxGameLocalDouble : public vxGameLocal {
public:
    std::string printed;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;

    void Print(const char* fmt, ...) override;
    void PrintWarning(const char* fmt, ...) override;
    [[noreturn]] void RaiseError(const char* fmt, ...) override;
    const vxMaterial* FindMaterial(const char* name) override;
    const char* MaterialName(const vxMaterial* material) override;

    // A material the double knows by name; the same name gives the same material.
    const vxMaterial* Material(const std::string& name);
    // Puts a new entity into a slot with the given spawn count.
    vxEntity* Spawn(int number, int spawnCount, const char* name);
    void RemoveEntity(int number);

private:
    std::deque<std::string> materialNames;
};

// Runs every test with the double installed and the event and class systems started.
class GameSystemTest : public testing::Test {
protected:
    GameSystemTest();
    ~GameSystemTest() override;

    // The error a call raises, "" when it raises none.
    template <class F>
    static std::string ErrorOf(F call) {
        try {
            call();
        } catch (const vxTestError& e) {
            return e.what();
        }
        return "";
    }

    vxGameLocalDouble game;
    vxScopedGlobal<vxGameLocal> installed;
};

#endif
