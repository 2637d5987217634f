// Event definitions: argument layout, signatures, shared names and the definition errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/gamesys/Event.h"
#include "tests/game/GameTestSupport.h"

namespace {

// Definitions live as long as the program, as static ones do.
const vxEventDef* Keep(vxEventDef* def) {
    // FindEvent hands back the definition object itself, so deleting one would leave a dead
    // pointer in the event table.
    static std::vector<std::unique_ptr<vxEventDef>> kept;
    kept.emplace_back(def);
    return def;
}

struct LayoutCase {
    const char* name;
    const char* format;
    int numArgs;
    int size;
    // Bit 8 + n gives the number of arguments, and bit i is set when argument i is a float. "fdf"
    // has three arguments, floats at 0 and 2: 0x800 + 0x5 = 0x805.
    unsigned int signature;
    // Byte offset of each argument. Entries past numArgs stay 0, and the test checks those too.
    int offsets[8];
};

TEST(EventDefTest, LaysOutArgumentsAndSignatures) {
    static const LayoutCase cases[] = {
        {"defLayout1", "vEEEsf", 6, 156, 0x4020, {0, 12, 16, 20, 24, 152}},
        {"defLayout2", "et", 2, 241, 0x400, {0, 4}},
        {"defLayout3", "ffffffff", 8, 32, 0x100FF, {0, 4, 8, 12, 16, 20, 24, 28}},
        {"defLayout4", "dddddddd", 8, 32, 0x10000, {0, 4, 8, 12, 16, 20, 24, 28}},
        {"defLayout5", nullptr, 0, 0, 0x100, {}},
        {"defLayout6", "", 0, 0, 0x100, {}},
        {"defLayout7", "fdf", 3, 12, 0x805, {0, 4, 8}},
        {"defLayout8", "tttttttt", 8, 8 * 237, 0x10000, {0, 237, 474, 711, 948, 1185, 1422, 1659}},
    };
    for (const LayoutCase& c : cases) {
        const vxEventDef* ev = Keep(new vxEventDef(c.name, c.format));
        SCOPED_TRACE(c.name);
        // A null format reads back as an empty string, not as null.
        EXPECT_STREQ(ev->GetArgFormat(), c.format ? c.format : "");
        EXPECT_EQ(ev->GetNumArgs(), c.numArgs);
        EXPECT_EQ(ev->GetArgSize(), c.size);
        EXPECT_EQ(ev->GetSignature(), c.signature);
        for (int i = 0; i < 8; i++) {
            EXPECT_EQ(ev->GetArgOffset(i), c.offsets[i]) << i;
        }
        EXPECT_EQ(vxEventDef::FindEvent(c.name), ev);
        EXPECT_EQ(vxEventDef::GetEventCommand(ev->GetEventNum()), ev);
    }
    // The bad definitions further down run in child processes, so none of their errors can show up
    // here.
    EXPECT_EQ(vxEventDef::DefinitionError(), nullptr);
}

TEST(EventDefTest, OneNameIsOneEventAndNamesMatchWithCase) {
    int count = vxEventDef::NumEventCommands();
    const vxEventDef* first = Keep(new vxEventDef("defEnable"));
    const vxEventDef* second = Keep(new vxEventDef("defEnable"));
    // The second definition adds no entry: it shares the first one's number, and a lookup by name
    // returns the first object.
    EXPECT_EQ(vxEventDef::NumEventCommands(), count + 1);
    EXPECT_EQ(first->GetEventNum(), second->GetEventNum());
    EXPECT_EQ(vxEventDef::FindEvent("defEnable"), first);
    EXPECT_EQ(vxEventDef::FindEvent("DefEnable"), nullptr);
    EXPECT_NE(vxEventDef::FindEvent("activate"), nullptr);
    EXPECT_EQ(vxEventDef::FindEvent("Activate"), nullptr);
}

// Each bad definition leaves an error that stops every later start of the event system, so
// each runs in a child process of its own.
struct ErrorCase {
    const char* description;
    void (*define)();
    const char* error;
};

void ExpectStartFails(void (*define)(), const std::string& error) {
    // Forks a child that makes the bad definition and starts the event system there, then exits
    // with 0 if the raised text matches exactly. With no error the text stays empty and the child
    // exits with 1.
    EXPECT_EXIT(
        {
            vxGameLocalDouble game;
            gameLocal = &game;
            define();
            std::string raised;
            try {
                // The constructors do not throw. They leave an error behind, and it is raised
                // here.
                vxEvent::Init();
            } catch (const vxTestError& e) {
                raised = e.what();
            }
            fprintf(stderr, "raised: %s\n", raised.c_str());
            _exit(raised == error ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(EventDefDeathTest, BadDefinitionsStopTheEventSystemStart) {
    static const ErrorCase cases[] = {
        {"nine letters", [] { new vxEventDef("defNine", "ddddddddd"); },
         "vxEventDef::vxEventDef : Too many args for 'defNine' event."},
        {"bad letter", [] { new vxEventDef("defBad", "dx"); },
         "vxEventDef::vxEventDef : Invalid arg format 'dx' string for 'defBad' event."},
        {"formats differ",
         [] {
             // The name may be used twice, but not with another format. The message puts the later
             // format first: 'f' against the 'd' already entered.
             new vxEventDef("defTwice", "d");
             new vxEventDef("defTwice", "f");
         },
         "vxEvent 'defTwice' defined twice with same name but differing format strings ('f'!='d')."},
        {"return types differ",
         [] {
             // The letters agree here, so the clash comes from the return type given as the third
             // argument.
             new vxEventDef("defReturns", "d", 'f');
             new vxEventDef("defReturns", "d", 'd');
         },
         "vxEvent 'defReturns' defined twice with same name but differing return types ('d'!='f')."},
        {"table full",
         [] {
             // Runs from the present count up to and including MAX_EVENTS, one definition more
             // than the table holds, so the last one fails.
             for (int i = vxEventDef::NumEventCommands(); i <= MAX_EVENTS; i++) {
                 new vxEventDef((new std::string("defMany" + std::to_string(i)))->c_str());
             }
         },
         "numEventDefs >= MAX_EVENTS"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.description);
        ExpectStartFails(c.define, c.error);
    }
}

TEST(EventDefDeathTest, AFailedDefinitionIsNotEntered) {
    EXPECT_EXIT(
        {
            new vxEventDef("defNotEntered", "dx");
            _exit(vxEventDef::FindEvent("defNotEntered") == nullptr ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
